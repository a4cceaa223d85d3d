#pragma once
// The exhibit behaviours of the Singapore markers (m-sg-*) that are more than edits. ArContent_msg66
// skips the shader pass, adds a depth-mask object packaged with the app and hides its burst effects each
// time its content is shown.
//
// Threads: main thread only. Ownership: owned by the content root's game object; nodes are borrowed.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "exhibits/BaseArContent.h"

namespace vellora {

class ArContent_msg66 : public BaseArContent {
public:
    // An ordinary member, so each instance carries its own copy that can change at run time, while
    // the paths of ArContent_msg58 and ArContent_msg60 are fixed at compile time.
    std::string depthMaskCubePath = "DepthMaskCube_msg66";
    // Starts without a value, which is a different state from holding an empty list. Test the
    // optional first, then each handle, since the nodes are borrowed.
    std::optional<std::vector<engine::Ref<engine::Transform>>> boomParticles;  // at most two

    void SetContent(engine::GameObject* bundle) override;  // depth mask, then the set-up; no shader pass
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
    // Adding the component to an active root enables it before SetContent is called, so the first
    // run has to cope with boomParticles having no value.
    void OnEnable() override;

private:
    void SetupDepthMaskCube(engine::GameObject* bundle);
    void SetupContents(engine::GameObject* bundle);
};

class ArContent_msg68 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

}  // namespace vellora
