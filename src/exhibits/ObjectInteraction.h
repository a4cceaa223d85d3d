#pragma once
// ObjectInteraction: the tap interactions of a content root (the Singapore exhibits and m-hd-109). At
// creation it finds the touch-point hints, the animators with an "Interaction" parameter, the sounds and
// the exhibit's own objects, and picks the tap handler the museum table gives the marker (core/Museum.h).
// Each time the content is shown the hints appear after waitSecondsForShowUI seconds and every later tap
// anywhere on the screen runs the handler: the default one triggers "Interaction", hides the hints, shows
// the touch effect at the finger and plays the sounds; the turtle, butterfly, screen, dragons (then
// shields), balloons and coins exhibits have their own.
//
// Threads: main thread only. Ownership: owned by the content root's game object; everything it lists is
// borrowed from the content (handles read null once gone).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Museum.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/rendering/Material.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Image.h"

namespace vellora {

class ObjectInteraction : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::Animator>> targetlist;
    std::vector<engine::Ref<engine::ui::Image>> touchpointUIs;
    std::vector<engine::Ref<engine::ParticleSystem>> targetParticles;
    engine::Ref<engine::ui::Image> touchEffect;
    std::function<void()> InteractionFunction;
    bool firstTouch = false;
    bool interactable = false;
    std::shared_ptr<engine::Material> changeableScreen;
    int waitSecondsForShowUI = 3;
    std::vector<engine::Ref<engine::GameObject>> balloons;

    // Fixed at creation.
    std::vector<engine::Ref<engine::AudioSource>> audios;
    std::vector<engine::Ref<engine::AudioSource>> dragos, shields;  // m-sg-65
    std::vector<engine::Ref<engine::ui::Image>> touchsecond;        // m-sg-65
    std::vector<engine::Ref<engine::Animator>> remains;             // m-sg-65

    // The balloon return request: the balloon comes back 0.5 to 3 s later (dropped while hidden).
    void ReturnBalloon(engine::GameObject* balloon);

    const std::string& markerName() const { return markerName_; }
    engine::GameObject* butterfly() const { return butterfly_.get(); }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    void FindHints(const std::vector<engine::ui::Image*>& images);
    void PrepareExhibitObjects();
    void ChooseHandler();

    void AnimationSetTrigger(const std::vector<engine::Ref<engine::Animator>>& list, const std::string& name);
    void AnimationResetTrigger(const std::vector<engine::Ref<engine::Animator>>& list);
    void AudioPlay(const std::vector<engine::Ref<engine::AudioSource>>& list);
    void ButtonSetActive(bool state);
    void ActivePoint();
    void DefaultActions();

    void DefaultHandler();
    void TurtleHandler();
    void CoinsHandler();
    void BalloonsHandler();
    void ButterflyHandler();
    void ScreenHandler();
    void DragonHandler();

    engine::Routine WaitSecondsUI();
    engine::Routine ActiveDelay(engine::Ref<engine::GameObject> balloon);
    engine::Routine ChangeMarkers();
    engine::Routine WaitForEnd(engine::Ref<engine::Animator> controller);
    engine::Routine WaitForSecondHints();
    engine::Routine WaitAll(std::vector<engine::Ref<engine::Animator>> list);

    std::string markerName_;
    TapHandler tap_ = TapHandler::None;  // the marker's, from the museum table
    engine::Ref<engine::GameObject> butterfly_;
};

}  // namespace vellora
