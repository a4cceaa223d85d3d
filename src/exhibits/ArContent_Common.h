#pragma once
// ArContent_Common: the exhibit behaviour of every content without a class of its own; the base set-up
// only. Threads: main thread only. Ownership: owned by the content root's game object.

#include "exhibits/BaseArContent.h"

namespace vellora {

class ArContent_Common : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

}  // namespace vellora
