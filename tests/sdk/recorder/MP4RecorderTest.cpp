// The recorder writes MP4 files that FFmpeg itself decodes back: H.264 frames at the committed times,
// AAC sound with the tone that was committed; a full queue drops frames instead of blocking.

#include "sdk/recorder/MP4Recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using sdk::recorder::MP4Recorder;
using sdk::recorder::RecorderSettings;

// Commits generated pictures and sound with explicit nanosecond stamps, finishes the file, then
// decodes it and compares the result with what was committed. Settings, Picture and Finish supply
// the input and wait for the writer, and Decode gathers stream properties, picture count and
// left-channel samples into one value. Encoding runs apart from the test's loop, so each test
// either waits for the queue to empty, lets commits wait, or provokes drops on purpose. A
// recording only becomes a file through FinishWriting, and the last test covers a recorder
// destroyed without it.
struct Decoded {
    int videoFrames = 0, width = 0, height = 0;
    double frameRate = 0, videoSeconds = 0;
    double firstPictureSeconds = -1;  // the first decoded picture's time
    AVCodecID videoCodec = AV_CODEC_ID_NONE, audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0;
    std::vector<float> leftChannel;
};

// Reads the file the way a player would: every packet decoded.
Decoded Decode(const fs::path& file) {
    Decoded out;
    AVFormatContext* format = nullptr;
    // A file that cannot be opened gives the default values: no pictures and a first picture time
    // of -1.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(format, nullptr);
    // Streams beyond the eighth get no decoder, and the loops below keep to the same limit.
    AVCodecContext* decoders[8] = {};
    for (unsigned i = 0; i < format->nb_streams && i < 8; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], p);
        avcodec_open2(decoders[i], codec, nullptr);
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.videoCodec = p->codec_id;
            out.width = p->width;
            out.height = p->height;
            out.frameRate = av_q2d(format->streams[i]->avg_frame_rate);
            // The duration is counted in ticks of the stream's time base; multiplying by the tick
            // length gives seconds.
            out.videoSeconds = format->streams[i]->duration * av_q2d(format->streams[i]->time_base);
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.audioCodec = p->codec_id;
            out.sampleRate = p->sample_rate;
            out.channels = p->ch_layout.nb_channels;
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&](unsigned stream) {
        while (avcodec_receive_frame(decoders[stream], frame) == 0) {
            if (decoders[stream]->codec_type == AVMEDIA_TYPE_VIDEO) {
                // The counter is tested before it is raised, so only the first picture out of the
                // decoder sets the time.
                if (out.videoFrames++ == 0)
                    out.firstPictureSeconds =
                        double(frame->best_effort_timestamp) * av_q2d(format->streams[stream]->time_base);
            } else if (frame->format == AV_SAMPLE_FMT_FLTP) {
                // Planar float keeps each channel in its own plane, so plane 0 is the left channel
                // alone and nb_samples counts it exactly. Sound in another format adds nothing,
                // and the size checks in the tests would then fail.
                const float* left = reinterpret_cast<const float*>(frame->data[0]);
                out.leftChannel.insert(out.leftChannel.end(), left, left + frame->nb_samples);
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        const unsigned stream = static_cast<unsigned>(packet->stream_index);
        // EAGAIN means the decoder takes no more input until its output is read, so the same
        // packet is sent again after draining; giving up on it would lose pictures or sound.
        if (stream < 8 && decoders[stream]) {
            while (avcodec_send_packet(decoders[stream], packet) == AVERROR(EAGAIN)) receive(stream);
            receive(stream);
        }
        av_packet_unref(packet);
    }
    for (unsigned i = 0; i < format->nb_streams && i < 8; ++i) {
        // The null packet flushes what the decoder still holds, which must be received before the
        // context is freed.
        avcodec_send_packet(decoders[i], nullptr);
        receive(i);
        avcodec_free_context(&decoders[i]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

class MP4RecorderTest : public testing_support::EngineTest {
protected:
    // With the default sample rate of 0 the recording has no sound.
    RecorderSettings Settings(int width, int height, int sampleRate = 0, int channels = 0) {
        RecorderSettings s;
        s.width = width;
        s.height = height;
        s.sampleRate = sampleRate;
        s.channelCount = channels;
        s.outputDirectory = dataDir() / "recordings";
        return s;
    }

    // Keeps the engine ticking until the writing task ends, and turns a failed or unfinished task
    // into an empty path, which callers check before decoding.
    std::string Finish(MP4Recorder& recorder) {
        engine::Task<std::string> writing = recorder.FinishWriting();
        EXPECT_TRUE(TickUntilReal([&] { return writing.IsCompleted(); }, 60));
        return writing.IsCompletedSuccessfully() ? writing.Result() : std::string();
    }

    // Four bytes per pixel: the shade, its complement, a ramp over the pixel index that restarts
    // every 256 pixels, and a constant 255. Shade 178 starts with 178, 77, 0, 255. The shade makes
    // frames differ, and the ramp gives the encoder some detail.
    static std::vector<std::uint8_t> Picture(int width, int height, int shade) {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<std::uint8_t>(shade);
            pixels[i + 1] = static_cast<std::uint8_t>(255 - shade);
            pixels[i + 2] = static_cast<std::uint8_t>((i / 4) % 256);
            pixels[i + 3] = 255;
        }
        return pixels;
    }
};

TEST_F(MP4RecorderTest, ThreeSecondsDecodeAsH264AtThirtyFramesWithTheToneThatPlayed) {
    constexpr int kRate = 48000, kFrames = 90;
    std::string error;
    auto recorder = MP4Recorder::Create(Settings(64, 48, kRate, 2), &error);
    ASSERT_NE(recorder, nullptr) << error;
    const double tone = 440;
    // One video frame's worth of sound: 48000 / 30 = 1600 samples for each of two channels, 3200
    // floats.
    std::vector<float> chunk(kRate / 30 * 2);
    for (int f = 0; f < kFrames; ++f) {
        // Multiplying before dividing keeps rounding from adding up: frame 1 is at 33,333,333 ns
        // and frame 3 at exactly 100,000,000.
        const std::int64_t stamp = std::int64_t(f) * 1'000'000'000 / 30;
        recorder->CommitFrame(Picture(64, 48, f * 2).data(), stamp);
        for (std::size_t i = 0; i < chunk.size() / 2; ++i) {
            // Time runs on across chunks, so the sine has no jump at their borders; sample 0 of
            // chunk 1 is at 1600 / 48000 = 1/30 s. A jump would add false zero crossings.
            const double t = (double(f) * (kRate / 30) + double(i)) / kRate;
            chunk[2 * i] = chunk[2 * i + 1] =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * tone * t));
        }
        recorder->CommitSamples(chunk.data(), chunk.size() / 2, stamp);
        // A frame loop no faster than the encoder (a real one runs at 30 fps): nothing is dropped.
        ASSERT_TRUE(TickUntilReal([&] { return recorder->queuedFrames() == 0; }));
    }
    const std::string path = Finish(*recorder);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).extension(), ".mp4");
    // The .part name must be gone once the file is finished.
    EXPECT_FALSE(fs::exists(path + ".part"));

    const Decoded decoded = Decode(path);
    EXPECT_EQ(decoded.videoCodec, AV_CODEC_ID_H264);
    EXPECT_EQ(decoded.width, 64);
    EXPECT_EQ(decoded.height, 48);
    EXPECT_EQ(recorder->droppedFrames(), 0u);
    EXPECT_EQ(decoded.videoFrames, kFrames);
    EXPECT_NEAR(decoded.frameRate, 30, 0.5);
    EXPECT_EQ(decoded.audioCodec, AV_CODEC_ID_AAC);
    EXPECT_EQ(decoded.sampleRate, kRate);
    EXPECT_EQ(decoded.channels, 2);
    // The tone's pitch from its zero crossings over the middle second (the encoder's priming aside).
    ASSERT_GE(decoded.leftChannel.size(), std::size_t(kRate * 2));
    int crossings = 0;
    // Covers 0.5 s to 1.5 s, indices 24001 to 71999, which the two seconds required above keep in
    // range.
    for (std::size_t i = kRate / 2 + 1; i < std::size_t(kRate / 2 + kRate); ++i) {
        crossings += (decoded.leftChannel[i - 1] < 0) != (decoded.leftChannel[i] < 0) ? 1 : 0;
    }
    // A sine crosses zero twice per cycle, so 440 Hz gives about 880 crossings in this second, and
    // half of them is the pitch.
    EXPECT_NEAR(crossings / 2.0, tone, 5);
}

// Pictures read back a frame late reach the recorder after sound stamped later than they are; and sound
// may start before any picture at all. The file starts with its first picture either way.
TEST_F(MP4RecorderTest, TheFileStartsWithItsFirstPictureAndSoundBeforeItIsCut) {
    constexpr int kRate = 48000, kFrames = 30;
    constexpr std::int64_t kFrameNs = 1'000'000'000 / 30, kStartNs = 500'000'000;
    std::string error;
    RecorderSettings settings = Settings(64, 48, kRate, 1);
    // Nothing below waits for the encoder between commits, so a full queue has to block or
    // pictures would be dropped.
    settings.waitWhenFull = true;
    auto recorder = MP4Recorder::Create(settings, &error);
    ASSERT_NE(recorder, nullptr) << error;
    // Two levels far apart make it possible to tell from the decoded samples which sound was kept.
    const std::vector<float> loud(kRate / 30, 0.9f), quiet(kRate / 30, 0.1f);
    for (std::int64_t t = 0; t < kStartNs; t += kFrameNs)
        recorder->CommitSamples(loud.data(), loud.size(), t);
    for (int f = 0; f < kFrames; ++f) {
        const std::int64_t stamp = kStartNs + f * kFrameNs;
        // For the first picture, stamped 500,000,000 ns, the sound committed before it carries
        // 533,333,333.
        recorder->CommitSamples(quiet.data(), quiet.size(), stamp + kFrameNs);  // ahead of its picture
        recorder->CommitFrame(Picture(64, 48, f * 4).data(), stamp);
    }
    const std::string path = Finish(*recorder);
    ASSERT_FALSE(path.empty());
    const Decoded decoded = Decode(path);
    EXPECT_EQ(decoded.videoFrames, kFrames);
    // The picture stamped 0.5 s is shown at 0, so times in the file count from the first picture.
    EXPECT_NEAR(decoded.firstPictureSeconds, 0, 1e-6);
    // Without enough samples the loop below would find nothing loud and pass for no reason.
    ASSERT_GT(decoded.leftChannel.size(), std::size_t(kRate / 2));
    // AAC's priming and its low-pass ring a little round the level; the loud start would be 0.9.
    float loudest = 0;
    for (std::size_t i = 2048; i < decoded.leftChannel.size(); ++i)
        loudest = std::max(loudest, std::abs(decoded.leftChannel[i]));
    EXPECT_LT(loudest, 0.3f) << "sound from before the first picture is in the file";
    // Thirty quiet chunks of 1600 samples make one second; keeping the half second before the
    // first picture would give about 1.5.
    EXPECT_NEAR(double(decoded.leftChannel.size()) / kRate, 1.0, 0.1);
}

TEST_F(MP4RecorderTest, AFullQueueDropsAndCountsFramesInsteadOfWaiting) {
    RecorderSettings settings = Settings(640, 480);
    // With room for a single waiting frame, the burst below outruns the encoder.
    settings.maxQueuedFrames = 1;
    auto recorder = MP4Recorder::Create(settings);
    ASSERT_NE(recorder, nullptr);
    const auto picture = Picture(640, 480, 90);
    for (int f = 0; f < 60; ++f) recorder->CommitFrame(picture.data(), std::int64_t(f + 1) * 33'333'333);
    EXPECT_GT(recorder->droppedFrames(), 0u);
    // A commit is counted either as taken or as dropped, so the two add up to the calls made.
    EXPECT_EQ(recorder->committedFrames() + recorder->droppedFrames(), 60u);
    // Once the encoder catches up, frames are taken again.
    const std::size_t droppedInTheBurst = recorder->droppedFrames();
    // Stamps carry on from the burst, so time never runs backwards. Waiting for an empty queue
    // before each commit guarantees a free place.
    for (int f = 60; f < 70; ++f) {
        ASSERT_TRUE(TickUntilReal([&] { return recorder->queuedFrames() == 0; }));
        recorder->CommitFrame(picture.data(), std::int64_t(f + 1) * 33'333'333);
    }
    EXPECT_EQ(recorder->droppedFrames(), droppedInTheBurst);
    const std::string path = Finish(*recorder);
    ASSERT_FALSE(path.empty());
    // Every taken frame is in the file (FFmpeg's decoder may hold back one after a two-second gap).
    EXPECT_NEAR(Decode(path).videoFrames, int(recorder->committedFrames()), 1);
}

TEST_F(MP4RecorderTest, WaitingWhenFullKeepsEveryFrameOfABurst) {
    RecorderSettings settings = Settings(640, 480);
    settings.maxQueuedFrames = 1;
    // The only setting that differs from the dropping test; the same burst now blocks in
    // CommitFrame until there is room.
    settings.waitWhenFull = true;
    auto recorder = MP4Recorder::Create(settings);
    ASSERT_NE(recorder, nullptr);
    const auto picture = Picture(640, 480, 90);
    for (int f = 0; f < 60; ++f) recorder->CommitFrame(picture.data(), std::int64_t(f + 1) * 33'333'333);
    EXPECT_EQ(recorder->droppedFrames(), 0u);
    EXPECT_EQ(recorder->committedFrames(), 60u);
    const std::string path = Finish(*recorder);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(Decode(path).videoFrames, 60);
}

TEST_F(MP4RecorderTest, UnusableSettingsAreRefusedWithAReason) {
    struct Case {
        const char* label;
        RecorderSettings settings;
    };
    // Each case spoils one thing in otherwise usable settings. A sample rate of 48000 asks for
    // sound, so 0 channels contradicts it, while 0 for both is accepted elsewhere as a silent
    // recording.
    RecorderSettings odd = Settings(641, 480), tiny = Settings(8, 8), noChannels = Settings(64, 64, 48000, 0),
                     noRate = Settings(64, 64);
    noRate.frameRate = 0;
    for (const Case& c : {Case{"odd width", odd}, Case{"too small", tiny},
                          Case{"sound without channels", noChannels}, Case{"no frame rate", noRate}}) {
        // Fresh for each case, so a reason left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_EQ(MP4Recorder::Create(c.settings, &error), nullptr) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
}

TEST_F(MP4RecorderTest, ARecordingDroppedBeforeItsEndLeavesNoFile) {
    {
        // The inner scope destroys the recorder before the folder is listed, with a frame
        // committed and FinishWriting never called.
        auto recorder = MP4Recorder::Create(Settings(64, 64));
        ASSERT_NE(recorder, nullptr);
        recorder->CommitFrame(Picture(64, 64, 1).data(), 1);
    }
    std::size_t files = 0;
    // The iterator throws if the folder is absent, so the test counts on the folder itself
    // remaining.
    for (const auto& item : fs::directory_iterator(dataDir() / "recordings")) {
        ++files;
        // Not fatal, so every leftover is named before the test ends.
        ADD_FAILURE() << "left behind: " << item.path();
    }
    EXPECT_EQ(files, 0u);
}

}  // namespace
