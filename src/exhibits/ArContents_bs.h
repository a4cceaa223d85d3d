#pragma once
// The exhibit behaviours of the Busan markers (m-bs-*): one-time corrections of single objects of each
// content (shaders, positions, scales, shadows, particle parameters).
//
// Threads: main thread only. Ownership: owned by the content root's game object.

#include "exhibits/BaseArContent.h"

namespace vellora {

class ArContent_mbs09 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void UpdateContents(engine::GameObject* bundle);
};

}  // namespace vellora
