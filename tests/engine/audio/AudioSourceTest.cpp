// Audio sources in simulated frames.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using testing_support::EngineTest;

// Sources driven by the player's simulated time, with a clip of one second so that positions in
// the clip read as seconds.
class AudioSourceTest : public EngineTest {
protected:
    AudioSource* Make(bool loop, bool playOnAwake) {
        auto* go = engine::GameObject::Create("Sound");
        // Kept inactive while its fields are set, so activation finds the clip and playOnAwake in
        // place; on an active object the component would wake with its defaults.
        go->SetActive(false);
        auto* source = go->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = loop;
        source->playOnAwake = playOnAwake;
        go->SetActive(true);
        return source;
    }
    std::shared_ptr<AudioClip> clip = std::make_shared<AudioClip>("chime", 1.0f);
};

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabledAndAOneShotSourceStopsAtTheEnd) {
    auto* source = Make(false, true);
    EXPECT_TRUE(source->isPlaying());
    player().RunFor(0.5, 0.05);
    EXPECT_NEAR(source->time(), 0.5f, 0.06f);
    // Brings the total to 1.1 s, just past the clip's end, where a source that does not loop stops
    // and rewinds.
    player().RunFor(0.6, 0.05);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, LoopWrapsPauseHoldsAndStopRewinds) {
    auto* source = Make(true, false);
    EXPECT_FALSE(source->isPlaying());
    source->pitch = 2.0f;
    source->Play();
    player().RunFor(0.8, 0.05);  // 1.6 s of clip
    EXPECT_TRUE(source->isPlaying());
    // 0.8 s at pitch 2 is 1.6 s of clip, which wraps to 0.6. One step of 0.05 s moves 0.1 s of
    // clip, and the tolerance allows for that.
    EXPECT_NEAR(source->time(), 0.6f, 0.12f);
    source->Pause();
    const float paused = source->time();
    player().RunFrames(5);
    EXPECT_FLOAT_EQ(source->time(), paused);
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, NoClipNeverPlaysAndDeactivationStops) {
    auto* silent = Make(true, false);
    silent->clip = nullptr;
    silent->Play();
    EXPECT_FALSE(silent->isPlaying());

    auto* source = Make(true, false);
    source->SetTime(0.4f);
    source->Play();
    source->gameObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

}  // namespace
