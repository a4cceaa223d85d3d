// The mixer's sound on a real SDL audio device: SDL's "disk" driver, which plays at the device's pace on
// SDL's audio thread and writes the raw samples (the device's format: float stereo) to a file, so no sound
// card is needed. Devices that cannot open leave the app silent; the queue never passes its bound.

#include "engine/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using engine::AudioMixer;
using engine::AudioOutput;
using engine::AudioSource;
using Clock = std::chrono::steady_clock;

// SDL reads its driver settings from the environment when its audio starts; this puts them back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<float> ReadFloats(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

std::uintmax_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Waits for the real device, not for a timed rule: false if it did not come within the limit.
bool PollFor(const std::function<bool()>& done, double seconds = 2) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AudioOutputTest : public testing_support::EngineTest {
protected:
    AudioOutputTest() : deviceFile_(dataDir() / "device.raw") {}

    AudioSource* PlayTone(double hz, double seconds, float volume) {
        auto clip = std::make_shared<engine::AudioClip>("tone", float(seconds), AudioMixer::kSampleRate, 1);
        clip->samples.resize(std::size_t(seconds * AudioMixer::kSampleRate));
        for (std::size_t i = 0; i < clip->samples.size(); ++i) {
            clip->samples[i] =
                0.5f * float(std::sin(2 * std::numbers::pi * hz * double(i) / AudioMixer::kSampleRate));
        }
        auto* source = engine::GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = std::move(clip);
        source->volume = volume;
        source->Play();
        return source;
    }

    std::filesystem::path deviceFile_;
    ScopedEnv driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv file_{"SDL_DISKAUDIOFILE", deviceFile_.string()};
    AudioMixer mixer_{player()};
};

TEST_F(AudioOutputTest, TheDevicePlaysExactlyTheMixedToneAtItsPitchAndLevel) {
    std::vector<float> mixed;
    {
        // A roomy queue, so a busy test machine that stalls this thread does not starve the device.
        engine::AudioOutputOptions options;
        options.maxQueuedSeconds = 0.5;
        AudioOutput output(mixer_, options);
        ASSERT_TRUE(output.isOpen()) << testing::PrintToString(log_.messages());
        mixer_.AddTap([&](const float* block, std::size_t frames, double) {
            mixed.insert(mixed.end(), block, block + frames * AudioMixer::kChannels);
        });
        PlayTone(440, 1.0, 0.8f);
        // Frames at the device's pace, as the window's frame loop runs them.
        for (int frame = 0; frame < 66; ++frame) {
            player().RunFrames(1);
            ASSERT_TRUE(PollFor([&] { return output.queuedSeconds() < 0.4; })) << "the device does not play";
        }
        ASSERT_TRUE(PollFor([&] { return output.queuedSeconds() == 0; }));
        // Once our last block has left the queue, silence after it shows it reached the file.
        const auto written = FileSize(deviceFile_);
        ASSERT_TRUE(PollFor([&] { return FileSize(deviceFile_) >= written + 32 * 1024; }));
        EXPECT_EQ(output.droppedFrames(), 0u);
        EXPECT_EQ(output.timesRanDry(), 0);
        EXPECT_EQ(output.queuedFrames(), mixed.size() / AudioMixer::kChannels);
    }
    const std::vector<float> device = ReadFloats(deviceFile_);
    auto firstSound = [](const std::vector<float>& s) {
        return std::size_t(std::find_if(s.begin(), s.end(), [](float v) { return v != 0; }) - s.begin());
    };
    const std::size_t from = firstSound(device), mixedFrom = firstSound(mixed);
    ASSERT_LT(mixedFrom, mixed.size()) << "the mix is silent";
    ASSERT_GE(device.size(), from + (mixed.size() - mixedFrom)) << "the device file lacks samples";
    EXPECT_TRUE(std::equal(mixed.begin() + std::ptrdiff_t(mixedFrom), mixed.end(),
                           device.begin() + std::ptrdiff_t(from)))
        << "the device plays the mix sample for sample, in order, with no gap";

    // The tone itself, read from the device's file: 440 Hz at 0.8 × 0.5 on both channels.
    const std::size_t second = AudioMixer::kSampleRate;
    int crossings = 0;
    double sum = 0;
    for (std::size_t i = 1; i < second; ++i) {
        const float left = device[from + 2 * i], right = device[from + 2 * i + 1];
        crossings += (device[from + 2 * (i - 1)] < 0) != (left < 0) ? 1 : 0;
        sum += double(left) * left;
        EXPECT_EQ(left, right) << "a centred source sounds the same on both sides";
        if (left != right) break;
    }
    EXPECT_NEAR(crossings / 2.0, 440, 3);
    EXPECT_NEAR(std::sqrt(sum / double(second)), 0.8 * 0.5 / std::numbers::sqrt2, 0.005);
}

TEST_F(AudioOutputTest, ADeviceThatCannotOpenWarnsOnceAndTheAppGoesOnSilent) {
    struct Case {
        const char* what;
        const char* driver;
        std::string file;
    };
    for (const Case& c : {Case{"an audio driver that does not exist", "no-such-driver", deviceFile_.string()},
                          Case{"a device that cannot be opened", "disk", "/nonexistent-folder/device.raw"}}) {
        SCOPED_TRACE(c.what);
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnv file("SDL_DISKAUDIOFILE", c.file);
        engine::LogCapture log;
        {
            AudioOutput output(mixer_);
            EXPECT_FALSE(output.isOpen());
            PlayTone(440, 1.0, 1.0f);
            player().RunFrames(30);
            EXPECT_EQ(output.queuedSeconds(), 0);
            EXPECT_EQ(output.queuedFrames(), 0u);
        }
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u) << testing::PrintToString(log.messages());
        EXPECT_EQ(entries[0].type, engine::LogType::Warning);
        EXPECT_EQ(entries[0].message.rfind("[AudioOutput] no audio device, sound stays off: ", 0), 0u)
            << entries[0].message;
    }
    // A device that opens after one that could not: the failures left SDL's audio in a usable state.
    AudioOutput output(mixer_);
    EXPECT_TRUE(output.isOpen());
}

TEST_F(AudioOutputTest, FramesFasterThanTheDeviceNeverQueueMoreThanTheBound) {
    engine::AudioOutputOptions options;
    AudioOutput output(mixer_, options);
    ASSERT_TRUE(output.isOpen());
    const auto bound = std::size_t(options.maxQueuedSeconds * AudioMixer::kSampleRate);

    // A hitch: one frame longer than the bound plays only its newest part.
    mixer_.Mix(0.5);
    EXPECT_EQ(output.queuedFrames(), bound);
    EXPECT_EQ(output.droppedFrames(), std::size_t(0.5 * AudioMixer::kSampleRate) - bound);

    // Three seconds of frames as fast as they come: the device drains at most what the wall clock allows.
    std::size_t pushed = std::size_t(0.5 * AudioMixer::kSampleRate), mostQueued = 0;
    mixer_.AddTap([&](const float*, std::size_t frames, double) {
        pushed += frames;
        mostQueued =
            std::max(mostQueued, std::size_t(std::lround(output.queuedSeconds() * AudioMixer::kSampleRate)));
    });
    PlayTone(440, 3.0, 1.0f);
    const auto start = Clock::now();
    player().RunFor(3.0);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LE(mostQueued, bound);
    EXPECT_EQ(output.queuedFrames() + output.droppedFrames(), pushed) << "every frame is played or dropped";
    const double drainable = (wall + 0.1) * AudioMixer::kSampleRate;  // 0.1 s: the device's own buffers
    EXPECT_GE(double(output.droppedFrames()), double(pushed) - double(bound) - drainable)
        << "the rest is skipped, not kept (" << wall << " s of wall clock)";
}

}  // namespace
