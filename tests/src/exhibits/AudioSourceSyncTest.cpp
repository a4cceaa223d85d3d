// The sound synchroniser of spawned content: which sounds it takes at creation and how it restarts them
// each time the content is shown. Sources do not play on their own here (playOnAwake off), so every
// restart seen is the synchroniser's.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "exhibits/AudioSourceSync.h"
#include "support/EngineFixture.h"

namespace {

using engine::AudioSource;
using engine::GameObject;
using vellora::AudioSourceSync;
using Names = std::vector<std::string>;

// Builds a target node with content under it by hand, adds the synchroniser to the content, and
// reads each source's playing state and time. The order matters: sounds are laid out first and the
// synchroniser added last, because it chooses its sources once, at creation. Afterwards the tests
// hide and show the target node or switch the component off and on, and check which sounds start
// again.
class AudioSourceSyncTest : public testing_support::EngineTest {
protected:
    // The target node the AR session shows and hides, and the content under it.
    AudioSourceSyncTest() {
        target_ = GameObject::Create("Target");
        content_ = GameObject::Create("Content", target_->transform());
        clip_ = std::make_shared<engine::AudioClip>("ambience", 10.0f);
    }

    // Without a parent the sound hangs directly under the content.
    AudioSource* Sound(const char* name, bool loop, GameObject* parent = nullptr) {
        auto* go = GameObject::Create(name, (parent ? parent : content_.get())->transform());
        auto* source = go->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->loop = loop;
        source->clip = clip_;
        return source;
    }
    AudioSourceSync* AddSync() { return content_->AddComponent<AudioSourceSync>(); }
    // Switches the parent, so the content's own active flag stays on. No frame runs after the
    // showing, which lets callers expect a restarted sound at exactly 0.
    void HideAndShow() {
        target_->SetActive(false);
        player().RunFrames(10);
        target_->SetActive(true);
    }
    static Names NamesOf(const AudioSourceSync& sync) {
        Names names;
        for (const auto& source : sync.sources) names.push_back(source ? source->name() : "<null>");
        return names;
    }

    engine::Ref<GameObject> target_, content_;
    std::shared_ptr<engine::AudioClip> clip_;
};

TEST_F(AudioSourceSyncTest, TakesTheLoopingSourcesWhoseOwnObjectIsOnAtCreationInTreeOrder) {
    auto* rootSound = content_->AddComponent<AudioSource>();
    rootSound->playOnAwake = false;
    rootSound->loop = true;
    Sound("ambience", true);
    Sound("oneShot", false);
    Sound("offAtCreation", true)->gameObject()->SetActive(false);
    auto* offGroup = GameObject::Create("offGroup", content_->transform());
    Sound("underOffGroup", true, offGroup);  // its own object is on
    offGroup->SetActive(false);
    // The inner call runs first: fountain is created under the content, then water under fountain.
    Sound("water", true, Sound("fountain", true)->gameObject());

    const AudioSourceSync* sync = AddSync();

    // A parent comes before its children, and siblings follow in creation order. Missing are
    // oneShot, which does not loop, and offAtCreation, whose own object is off; underOffGroup
    // stays in although its parent is off.
    EXPECT_EQ(NamesOf(*sync), (Names{"Content", "ambience", "underOffGroup", "fountain", "water"}));
}

TEST_F(AudioSourceSyncTest, LoopingSoundsRestartFromTheBeginningEachTimeTheContentIsEnabled) {
    enum class Way { HideAndShowTheTargetNode, DisableAndEnableTheComponent };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {
        {"the target node hidden and shown", Way::HideAndShowTheTargetNode},
        {"the component disabled and enabled while the sounds play", Way::DisableAndEnableTheComponent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* a = Sound("a", true);
        AudioSource* b = Sound("b", true);
        // Moved to 4 s beforehand, so the zero checked below shows that creation rewinds a sound
        // as well as starting it.
        b->SetTime(4.0f);
        AudioSourceSync* sync = AddSync();
        // Added to content already shown: created and enabled at once.
        for (AudioSource* s : {a, b}) {
            EXPECT_TRUE(s->isPlaying());
            EXPECT_EQ(s->time(), 0.0f);
        }
        // The second round shows that the restart happens on every enabling, not only the first
        // one after creation.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            player().RunFor(1.5);
            // Guards the check below: a time of 0 means a rewind only if the sound had moved on
            // before.
            ASSERT_GT(a->time(), 1.0f);
            if (c.way == Way::HideAndShowTheTargetNode) {
                HideAndShow();
            } else {
                // The sources' objects stay active here, so the rewind can come only from the
                // component being enabled.
                sync->SetEnabled(false);
                sync->SetEnabled(true);
            }
            for (AudioSource* s : {a, b}) {
                EXPECT_TRUE(s->isPlaying());
                EXPECT_EQ(s->time(), 0.0f);
            }
        }
        // Removes this case's sounds and synchroniser, so the next case starts with an empty
        // content node.
        GameObject::DestroyImmediate(content_.get());
        content_ = GameObject::Create("Content", target_->transform());
    }
}

// The list is fixed at creation: switching the object on later does not add its sound, and with
// playOnAwake off nothing else starts it.
TEST_F(AudioSourceSyncTest, ASoundSwitchedOffAtCreationIsNotRestartedAfterItIsSwitchedOn) {
    AudioSource* synced = Sound("synced", true);
    AudioSource* late = Sound("late", true);
    late->gameObject()->SetActive(false);
    AddSync();
    late->gameObject()->SetActive(true);

    HideAndShow();

    EXPECT_TRUE(synced->isPlaying());
    EXPECT_FALSE(late->isPlaying());
}

TEST_F(AudioSourceSyncTest, NonLoopingSoundsAreLeftToTheExhibitBehaviour) {
    AudioSource* oneShot = Sound("oneShot", false);
    AudioSourceSync* sync = AddSync();
    EXPECT_FALSE(oneShot->isPlaying());

    oneShot->Play();  // the exhibit plays it when it wants
    player().RunFor(1.0);
    const float playedFor = oneShot->time();
    ASSERT_GT(playedFor, 0.5f);
    // No frame runs between reading playedFor and the checks, so an untouched sound must show
    // exactly the same time; a restart would put it back to 0.
    sync->SetEnabled(false);
    sync->SetEnabled(true);
    EXPECT_TRUE(oneShot->isPlaying());
    EXPECT_EQ(oneShot->time(), playedFor);

    HideAndShow();
    // Hiding stopped the sound, and showing the content again does not bring it back, since the
    // synchroniser never took it.
    EXPECT_FALSE(oneShot->isPlaying());
}

TEST_F(AudioSourceSyncTest, ASourceDestroyedSinceCreationIsSkipped) {
    AudioSource* kept = Sound("kept", true);
    AudioSource* gone = Sound("gone", true);
    AddSync();
    // Destroyed at once, so the synchroniser's list already holds a dead entry when the content is
    // next shown.
    GameObject::DestroyImmediate(gone->gameObject());

    HideAndShow();

    EXPECT_TRUE(kept->isPlaying());
    EXPECT_EQ(log_.CountOf(engine::LogType::Error), 0u);
}

}  // namespace
