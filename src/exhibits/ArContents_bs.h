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

class ArContent_mbs17 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

    // Shared with m-pk-20: velocity modifiers to 2, start sizes of "_Splash_Drops" doubled.
    static void Process(engine::GameObject* bundle);
};

}  // namespace vellora
