// Hiding a chosen object together with the component's own object, as the effect-sound objects of the
// content use it: their first child goes with them.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/services/Debug.h"
#include "support/EngineFixture.h"
#include "util/TargetObjectDisable.h"

namespace {

using engine::GameObject;
using vellora::TargetObjectDisable;

// Runs the component on a small tree of real engine objects and reads back which of them are still
// active by their own flag. One test goes through a table of targets and ways of disabling; the
// others follow a looping sound through hiding and showing, and a copy made by Instantiate. The
// fixture puts the component on effectSound without a target, and each test sets the target it
// needs. An object under a hidden parent is inactive in the hierarchy anyway, so only its own flag
// shows that the component acted.
class TargetObjectDisableTest : public testing_support::EngineTest {
protected:
    // Content/effectSound/sound, and an unrelated Content/other.
    TargetObjectDisableTest() {
        content_ = GameObject::Create("Content");
        owner_ = GameObject::Create("effectSound", content_->transform());
        child_ = GameObject::Create("sound", owner_->transform());
        other_ = GameObject::Create("other", content_->transform());
        component_ = owner_->AddComponent<TargetObjectDisable>();
    }

    engine::Ref<GameObject> content_, owner_, child_, other_;
    engine::Ref<TargetObjectDisable> component_;
};

// Destroyed differs from None: the component is given a real transform, whose object is gone by
// the time it is disabled.
enum class Target { None, OwnFirstChild, Elsewhere, Destroyed };
// The component can be disabled through its own object, through an ancestor, or alone while its
// object stays active.
enum class Way { HideOwnObject, HideContent, DisableComponent };

TEST_F(TargetObjectDisableTest, DisablingHidesTheTargetWhenThereIsOne) {
    struct Case {
        const char* name;
        Target target;
        Way way;
    };
    // Eight of the twelve combinations; only the component's own first child is tried with all
    // three ways.
    const Case cases[] = {
        {"no target, own object hidden", Target::None, Way::HideOwnObject},
        {"no target, component disabled", Target::None, Way::DisableComponent},
        {"target destroyed, own object hidden", Target::Destroyed, Way::HideOwnObject},
        {"own first child, own object hidden", Target::OwnFirstChild, Way::HideOwnObject},
        {"own first child, content hidden", Target::OwnFirstChild, Way::HideContent},
        {"own first child, component disabled", Target::OwnFirstChild, Way::DisableComponent},
        {"object elsewhere, own object hidden", Target::Elsewhere, Way::HideOwnObject},
        {"object elsewhere, component disabled", Target::Elsewhere, Way::DisableComponent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tree, so each starts by undoing the last. The child needs its own
        // call, because showing a parent does not set the flag of a child that was hidden itself.
        content_->SetActive(true);
        owner_->SetActive(true);
        child_->SetActive(true);
        other_->SetActive(true);
        component_->SetEnabled(true);
        switch (c.target) {
            case Target::None:
                component_->SetTarget(nullptr);
                break;
            case Target::OwnFirstChild:
                component_->SetTarget(child_->transform());
                break;
            case Target::Elsewhere:
                component_->SetTarget(other_->transform());
                break;
            case Target::Destroyed: {
                auto* gone = GameObject::Create("gone", content_->transform());
                component_->SetTarget(gone->transform());
                GameObject::DestroyImmediate(gone);
                break;
            }
        }
        // Cleared after the target is set up, so the error count below covers only the disabling.
        log_.Clear();

        switch (c.way) {
            case Way::HideOwnObject:
                owner_->SetActive(false);
                break;
            case Way::HideContent:
                content_->SetActive(false);
                break;
            case Way::DisableComponent:
                component_->SetEnabled(false);
                break;
        }

        // Only the chosen target may lose its flag. With Elsewhere the child stays true and other_
        // turns false; with None and Destroyed both stay true. Hiding Content leaves the flag of
        // other_ alone, although it is no longer visible.
        EXPECT_EQ(child_->activeSelf(), c.target != Target::OwnFirstChild);
        EXPECT_EQ(other_->activeSelf(), c.target != Target::Elsewhere);
        EXPECT_EQ(log_.CountOf(engine::LogType::Error), 0u);
    }
}

TEST_F(TargetObjectDisableTest, AHiddenChildStopsItsSoundAndStaysHiddenWhenItsParentIsShownAgain) {
    auto* sound = child_->AddComponent<engine::AudioSource>();
    sound->clip = std::make_shared<engine::AudioClip>("effect", 10.0f);
    // A looping clip cannot run out, so a stop can only come from the hiding.
    sound->loop = true;
    sound->Play();
    component_->SetTarget(child_->transform());
    player().RunFrames(30);
    ASSERT_TRUE(sound->isPlaying());

    owner_->SetActive(false);
    EXPECT_FALSE(sound->isPlaying());
    owner_->SetActive(true);
    EXPECT_FALSE(child_->activeSelf());
    EXPECT_FALSE(child_->activeInHierarchy());
    EXPECT_FALSE(sound->isPlaying());

    child_->SetActive(true);  // the exhibit shows it when it wants the sound again
    // No Play call is made here: showing the child has to be enough to start the sound again.
    EXPECT_TRUE(sound->isPlaying());
}

TEST_F(TargetObjectDisableTest, ACopyHidesItsOwnCopyOfTheTarget) {
    component_->SetTarget(child_->transform());
    GameObject* copy = engine::Instantiate(owner_.get(), content_->transform());
    auto* copied = copy->GetComponent<TargetObjectDisable>();
    ASSERT_NE(copied, nullptr);
    GameObject* copiedChild = copy->transform()->Find("sound")->gameObject();
    // The copied reference must point into the copied tree. Were it still the original's child,
    // hiding the copy would silence the original, which the last check rules out.
    ASSERT_EQ(copied->target.get(), copiedChild->transform());

    copy->SetActive(false);
    EXPECT_FALSE(copiedChild->activeSelf());
    EXPECT_TRUE(child_->activeSelf());
}

}  // namespace
