// The camera input's asynchronous read-back records the same pictures as the synchronous one, in order,
// each with its own time: a scene whose grey changes every frame, recorded in simulated time both ways and
// decoded with FFmpeg. Disposing commits the frames still being read back, so none is lost.

#include "sdk/recorder/CameraInput.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/render/RenderFixture.h"

namespace {

using namespace sdk::recorder;

// Records one scene twice, with synchronous and with asynchronous read-back, and compares the
// decoded files picture by picture. Record drives the camera, the clock and the recorder through a
// fixed number of simulated frames, and DecodeFrames reduces the finished file to one centre
// brightness and one timestamp per picture. Since every frame has its own grey, brightness
// identifies a picture, so a lost, repeated or swapped one shows up. Timestamps stay in stream
// ticks until the test multiplies them by the tick length.
struct DecodedFrame {
    int luma;               // the picture's centre
    std::int64_t ptsTicks;  // in the stream's time base
};

// Every video frame of the file with its presentation time, in presentation order.
std::vector<DecodedFrame> DecodeFrames(const std::string& file, double* tick) {
    std::vector<DecodedFrame> out;
    AVFormatContext* format = nullptr;
    // On failure the list is empty and *tick is left as the caller set it.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        return out;
    }
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    *tick = av_q2d(format->streams[stream]->time_base);
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, par);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no picture or several, so the decoder is emptied after each send.
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            // Plane 0 holds the luma, and its rows are linesize bytes apart, which may be more
            // than the width. For 64x48 this reads row 24, column 32.
            const int luma = frame->data[0][(frame->height / 2) * frame->linesize[0] + frame->width / 2];
            out.push_back({luma, frame->best_effort_timestamp});
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the stream has ended; without it the pictures it still
    // holds back would be missing from the list.
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return out;
}

class CameraInputReadBackTest : public render_test::RenderTest {
protected:
    static constexpr int kFrames = 20;

    // kFrames app frames at 30 fps, each drawing a lighter grey; the decoded frames of the file.
    std::vector<DecodedFrame> Record(ReadBack readBack, double* tick) {
        engine::Camera* camera = MakeCamera();
        RecorderSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.outputDirectory = dataDir() / "recordings";
        auto recorder = MP4Recorder::Create(settings);
        EXPECT_NE(recorder, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the null case needs its own
        // exit.
        if (!recorder) return {};
        // Timestamps follow simulated time, so the waits for the encoder below do not stretch the
        // recording.
        RealtimeClock clock(
            [] { return std::chrono::nanoseconds(std::int64_t(engine::Time::state().unscaledTime * 1e9)); });
        // Declared after the recorder and the clock, so it is destroyed before them.
        CameraInput video(*recorder, clock, {camera}, player(), readBack);
        for (int frame = 0; frame < kFrames; ++frame) {
            // Runs from 30 to 220 in steps of 10, which stays below 255, so no two frames share a
            // grey.
            const float grey = float(30 + 10 * frame) / 255.0f;
            camera->backgroundColor = engine::Color(grey, grey, grey, 1);
            // One step is one slot at 30 fps. The real-time wait that follows lets the encoder
            // empty its queue without moving the scene on.
            player().RunFrames(1, 1.0 / 30);
            while (recorder->queuedFrames() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(video.framesCommitted(), kFrames);
        EXPECT_EQ(video.framesSkipped(), 0);
        if (readBack == ReadBack::Asynchronous) {
            EXPECT_GT(video.framesInFlight(), 0) << "the last frame is still being read";
            EXPECT_LT(int(recorder->committedFrames()), kFrames);
        }
        // Has to come before FinishWriting, while the recorder can still take the frames in
        // flight.
        video.Dispose();
        EXPECT_EQ(video.framesInFlight(), 0);
        EXPECT_EQ(int(recorder->committedFrames()), kFrames) << "Dispose commits what was in flight";
        EXPECT_EQ(video.framesUnread(), 0);
        EXPECT_EQ(recorder->droppedFrames(), 0u);
        engine::Task<std::string> writing = recorder->FinishWriting();
        EXPECT_TRUE(TickUntilReal([&] { return writing.IsCompleted(); }, 60));
        if (!writing.IsCompletedSuccessfully()) return {};
        return DecodeFrames(writing.Result(), tick);
    }
};

TEST_F(CameraInputReadBackTest, AsynchronousReadBackRecordsTheSameFramesInOrderWithTheirOwnTimes) {
    double syncTick = 0, asyncTick = 0;
    const std::vector<DecodedFrame> sync = Record(ReadBack::Synchronous, &syncTick);
    const std::vector<DecodedFrame> async = Record(ReadBack::Asynchronous, &asyncTick);
    // Both sizes are fatal checks because the loop indexes the two lists together.
    ASSERT_EQ(int(sync.size()), kFrames);
    ASSERT_EQ(int(async.size()), kFrames) << "every frame, the ones in flight at the end too";
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_NEAR(async[i].luma, sync[i].luma, 2) << "frame " << i;
        if (i > 0) {
            // Neighbouring source greys differ by 10, so a margin of 4 leaves room for encoding
            // loss, while a repeated picture would differ by about 0.
            EXPECT_GT(async[i].luma, async[i - 1].luma + 4) << "frame " << i << " is its own picture";
            // Measured from the first picture, so only the spacing counts: frame 3 must come 0.1 s
            // after frame 0, within 2 ms.
            EXPECT_NEAR((async[i].ptsTicks - async[0].ptsTicks) * asyncTick, i / 30.0, 0.002)
                << "frame " << i << " keeps the time it was drawn at";
        }
    }
}

}  // namespace
