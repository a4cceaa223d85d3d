#pragma once
// BaseArContent: the base of the exhibit behaviours that the content controller adds to a spawned content
// root (see ExhibitRegistry for which class a root gets). SetContent runs once, right after the component
// was added to the active root: the shader re-binding pass, then the set-up of the platform the app runs
// on (Application::platform(): the build's platform, IPhonePlayer for iOS builds).
//
// Threads: main thread only. Ownership: owned by the content root's game object.

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

namespace vellora {

class BaseArContent : public engine::MonoBehaviour {
public:
    virtual void SetContent(engine::GameObject* bundle);
    virtual void SetContentForAos(engine::GameObject* bundle) = 0;
    virtual void SetContentForIos(engine::GameObject* bundle) = 0;

    // True when the iOS set-ups apply (an iOS build, or a player told it runs on iOS).
    static bool IsIosPlatform();

protected:
    BaseArContent() = default;
    BaseArContent(const BaseArContent&) = default;

    // Points every material of the content at the app's shader of the same name, with fall-backs.
    void SetStandardShader(engine::GameObject* root);
    // SetContentForIos or SetContentForAos, by platform.
    void SetContentForPlatform(engine::GameObject* bundle);
};

}  // namespace vellora
