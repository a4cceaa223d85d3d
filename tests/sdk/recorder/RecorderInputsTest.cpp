// A recording of a real scene in simulated time: the camera input renders what the camera sees at 30
// frames a second whatever the app's frame rate, the audio input records the mixer's very samples, and
// a paused clock records nothing. What was written is decoded with FFmpeg.

#include "sdk/recorder/AudioInput.h"
#include "sdk/recorder/CameraInput.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderFixture.h"
#include "support/Mp4Decode.h"

namespace {

namespace fs = std::filesystem;
using namespace sdk::recorder;

class RecorderInputsTest : public render_test::RenderTest {
protected:
    // The recording's clock reads the player's simulated time.
    RealtimeClock SimulatedClock() {
        return RealtimeClock(
            [] { return std::chrono::nanoseconds(std::int64_t(engine::Time::state().unscaledTime * 1e9)); });
    }

    // A 32x32 recording without sound.
    static std::unique_ptr<MP4Recorder> SmallRecorder() {
        RecorderSettings settings;
        settings.width = 32;
        settings.height = 32;
        return MP4Recorder::Create(settings);
    }

    std::string Finish(MP4Recorder& recorder) {
        engine::Task<std::string> writing = recorder.FinishWriting();
        EXPECT_TRUE(TickUntilReal([&] { return writing.IsCompleted(); }, 60));
        return writing.IsCompletedSuccessfully() ? writing.Result() : std::string();
    }
};

TEST_F(RecorderInputsTest, ThreeSecondsOfASceneWithSoundAreNinetyFramesAndTheTone) {
    engine::Camera* camera = MakeCamera(engine::Color(0.1f, 0.2f, 0.9f, 1));
    (void)camera;
    engine::AudioMixer mixer(player());
    auto clip = std::make_shared<engine::AudioClip>("tone", 4.0f, 48000, 1);
    clip->samples.resize(48000 * 4);
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        clip->samples[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 660 * double(i) / 48000));
    }
    auto* speaker = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
    speaker->playOnAwake = false;
    speaker->clip = clip;
    speaker->Play();

    RecorderSettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.sampleRate = engine::AudioMixer::kSampleRate;
    settings.channelCount = engine::AudioMixer::kChannels;
    settings.outputDirectory = dataDir() / "recordings";
    std::string error;
    auto recorder = MP4Recorder::Create(settings, &error);
    ASSERT_NE(recorder, nullptr) << error;
    RealtimeClock clock = SimulatedClock();
    {
        CameraInput video(*recorder, clock, {camera}, player());
        AudioInput audio(*recorder, clock, mixer);
        // 60 app frames a second; the recording takes every second one.
        for (int frame = 0; frame < 180; ++frame) {
            player().RunFrames(1, 1.0 / 60);
            // The encoder is a real thread: let it keep up without advancing the scene's time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (recorder->queuedFrames() > 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_EQ(video.framesUnread(), 0);
        EXPECT_NEAR(video.framesCommitted(), 90, 1);
    }
    const std::string path = Finish(*recorder);
    ASSERT_FALSE(path.empty());
    const testing_support::DecodedMp4 decoded = testing_support::DecodeMp4(path);
    EXPECT_NEAR(decoded.videoFrames, 90, 1);
    EXPECT_NEAR(decoded.audioSeconds, 3.0, 0.1);
    EXPECT_NEAR(decoded.audioCrossings / 2.0 / decoded.audioSeconds, 660, 15);
}

TEST_F(RecorderInputsTest, APausedClockRecordsNothing) {
    engine::Camera* camera = MakeCamera();
    auto recorder = SmallRecorder();
    ASSERT_NE(recorder, nullptr);
    RealtimeClock clock = SimulatedClock();
    CameraInput video(*recorder, clock, {camera}, player());
    player().RunFor(0.5);
    const int before = video.framesCommitted();
    EXPECT_GT(before, 10);
    clock.setPaused(true);
    player().RunFor(0.5);
    EXPECT_EQ(video.framesCommitted(), before);
    clock.setPaused(false);
    video.Dispose();
    player().RunFor(0.5);
    EXPECT_EQ(video.framesCommitted(), before) << "a disposed input feeds nothing";
}

TEST_F(RecorderInputsTest, SlotsThatASlowAppLetsPassAreCountedAsSkipped) {
    engine::Camera* camera = MakeCamera();
    auto recorder = SmallRecorder();
    ASSERT_NE(recorder, nullptr);
    RealtimeClock clock = SimulatedClock();
    CameraInput video(*recorder, clock, {camera}, player());
    // 30 fps: no slot passes by.
    player().RunFrames(30, 1.0 / 30);
    EXPECT_EQ(video.framesSkipped(), 0);
    const int before = video.framesCommitted();
    // 20 fps for a second: 20 frames into 30 slots, so 10 slots stay empty.
    player().RunFrames(20, 1.0 / 20);
    EXPECT_EQ(video.framesCommitted() - before, 20);
    EXPECT_NEAR(video.framesSkipped(), 10, 1);
}

TEST_F(RecorderInputsTest, AnAppAtTheRecordingsRateWhoseFramesJitterAroundTheSlotEdgesFillsEverySlot) {
    engine::Camera* camera = MakeCamera();
    auto recorder = SmallRecorder();
    ASSERT_NE(recorder, nullptr);
    // Every second frame comes 0.3 ms before its 1/30 s edge of the recording's time line.
    int frame = 0;
    RealtimeClock clock([&frame] {
        const double jitter = frame % 2 ? -0.0003 : 0.0;
        return std::chrono::nanoseconds(std::int64_t((frame / 30.0 + jitter) * 1e9));
    });
    CameraInput video(*recorder, clock, {camera}, player());
    for (frame = 0; frame < 30; ++frame) player().RunFrames(1, 1.0 / 30);
    EXPECT_EQ(video.framesSkipped(), 0);
    EXPECT_EQ(video.framesCommitted(), 30);
}

}  // namespace
