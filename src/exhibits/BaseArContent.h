#pragma once
// BaseArContent: the base of the exhibit behaviours that the content controller adds to a spawned content
// root (see ExhibitRegistry for which class a root gets). SetContent runs once, right after the component
// was added to the active root.
//
// Threads: main thread only. Ownership: owned by the content root's game object.

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

namespace vellora {

class BaseArContent : public engine::MonoBehaviour {
public:
    // The shader pass, then the set-up of the platform the app is built for.
    virtual void SetContent(engine::GameObject* bundle);
    virtual void SetContentForAos(engine::GameObject* bundle) = 0;
    virtual void SetContentForIos(engine::GameObject* bundle) = 0;

protected:
    BaseArContent() = default;
    BaseArContent(const BaseArContent&) = default;

    void SetStandardShader(engine::GameObject* root);
};

}  // namespace vellora
