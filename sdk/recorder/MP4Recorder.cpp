/*
 * Turns RGBA pictures and interleaved float sound into an MP4 file on a worker thread, so the
 * committing thread pays only for a copy. Create checks the settings, opens muxer and encoders and
 * starts the worker; commits then put items on one queue, which the worker takes in order.
 * FinishWriting queues a last marker behind them, and the worker reaching it flushes the encoders
 * and renames the temporary file to its final name. The queue, its counters and the spare buffers
 * are shared under one mutex, while the FFmpeg objects belong to the worker from its start until
 * it is joined. Destroying the recorder before the finish task has completed abandons the
 * recording.
 */
#include "sdk/recorder/MP4Recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace sdk::recorder {

namespace fs = std::filesystem;

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FrameItem {
    std::vector<std::uint8_t> pixels;
    std::int64_t timestampNs;
};
struct SamplesItem {
    std::vector<float> samples;
    std::int64_t timestampNs;
};
// Travels through the same queue as the media, so the worker meets it only after everything
// committed before it.
struct FinishItem {};
using Item = std::variant<FrameItem, SamplesItem, FinishItem>;

// Ticks of 1/90000 s give common frame rates whole steps: a frame at 30 fps lasts 3000 ticks, at
// 60 fps 1500.
constexpr AVRational kVideoTimeBase{1, 90000};

// Half the cores this process may run on (taskset, cgroups' cpusets), 1 to 4: the frame loop and the
// renderer's threads need the rest, and the fastest preset keeps up with 1080x1920 at 30 fps on one.
int DefaultEncoderThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed query counts as one core. After halving and clamping, 1 core gives 1 thread, 6 give
    // 3, and 16 give 4.
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores / 2, 1, 4);
}

}  // namespace

// Holds all the state behind the recorder. It lives on the heap and keeps its address when the
// owning pointer moves, which the worker relies on, since it runs on a raw pointer to it.
struct MP4Recorder::Impl {
    RecorderSettings settings;
    fs::path finalPath, tempPath;

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* yuv = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;

    // Shared with the committing thread.
    std::mutex mutex;
    // Signalled when an item is queued or the recorder is being destroyed; the worker sleeps on
    // it.
    std::condition_variable wake;
    std::condition_variable space;  // a frame left the queue (for waitWhenFull)
    std::deque<Item> queue;
    // Counts the FrameItems in the queue, not sound and not the frame being encoded. With a limit
    // of 3, three pictures can wait while a fourth is in the encoder.
    std::size_t queuedFrames = 0;
    // finishing turns new commits away but lets the queue run out; aborting makes the worker leave
    // at once, with whatever is still queued.
    bool finishing = false, aborting = false;
    std::atomic<std::size_t> committed{0}, dropped{0};
    // Starts at -1 so that a first frame stamped 0 is accepted.
    std::int64_t lastFrameStamp = -1;  // committing thread only
    // Frame buffers the worker is done with: reused, so a frame's copy does not fault in 8 fresh MB.
    std::vector<std::vector<std::uint8_t>> spare;
    static constexpr std::size_t kSpareFrames = 2;  // a frame loop that keeps up needs one or two

    // Worker only.
    std::vector<std::vector<float>> pending;  // per channel, not yet a whole AAC frame
    // Position of the next AAC frame, counted in samples since the time base is 1/sampleRate; -1
    // until the first sound is placed on the time line.
    std::int64_t audioPts = -1;
    // The file's time line starts at the first picture; sound that comes before it waits here (the
    // newest two seconds of it) and is cut to start with the picture.
    std::int64_t originNs = -1;
    std::deque<SamplesItem> early;
    // The first encoding error. Once it is set the worker discards media, and the finish marker
    // reports it through the task.
    std::string failure;

    // Settled once: by the worker with the path or an error, or by the destructor as cancelled.
    engine::TaskCompletionSource<std::string> finished;
    std::thread worker;

    // The order matters. The flag is set under the mutex so a thread about to wait cannot miss it,
    // and the worker is joined before Close frees the codecs it uses. If the worker is already
    // inside Finish, the join waits for that to end; the cancel then changes nothing, and the
    // temporary name is already gone after a successful rename.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            aborting = true;
        }
        wake.notify_all();
        space.notify_all();
        if (worker.joinable()) worker.join();
        finished.TrySetCanceled();  // nobody is left to finish it
        Close();
        std::error_code ec;
        fs::remove(tempPath, ec);
    }

    // Also copes with an Open that threw halfway, because the FFmpeg free calls used here accept
    // null. The output is closed first, since freeing the format context does not close its pb;
    // after a completed Finish pb is already null and is not closed again.
    void Close() {
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&yuv);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
    }

    // FFmpeg reports failure as a negative code. The exception ends up in Create's catch during
    // Open, and in Run's on the worker.
    void Check(int code, const char* what) {
        if (code < 0) throw std::runtime_error(std::string(what) + ": " + AvError(code));
    }

    // Each encoder is opened before its stream copies the parameters, because opening fills in
    // values such as the extradata and the AAC frame size. The header comes last, as it needs both
    // streams described.
    void Open() {
        Check(avformat_alloc_output_context2(&format, nullptr, "mp4", tempPath.c_str()), "mp4 muxer");
        packet = av_packet_alloc();

        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!h264) throw std::runtime_error("no H.264 encoder in this FFmpeg");
        video = avcodec_alloc_context3(h264);
        video->width = settings.width;
        video->height = settings.height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->time_base = kVideoTimeBase;
        video->framerate = av_d2q(settings.frameRate, 1000);
        video->bit_rate = settings.videoBitRate;
        // Rounds the interval to whole frames, at least one: 2 s at 30 fps gives 60.
        video->gop_size =
            std::max(1, static_cast<int>(settings.keyframeInterval * settings.frameRate + 0.5f));
        // Without B-frames the packets leave the encoder in display order.
        video->max_b_frames = 0;
        video->thread_count = settings.encoderThreads > 0 ? settings.encoderThreads : DefaultEncoderThreads();
        // MP4 keeps the codec's parameter sets in the file header rather than in the packets, so
        // the flag has to be set before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Real time on a phone-sized screen needs the fastest preset; no look-ahead keeps memory flat.
        av_opt_set(video->priv_data, "preset", "ultrafast", 0);
        // The results of setting preset and tune are not checked, so an H.264 encoder that lacks
        // these options still opens.
        av_opt_set(video->priv_data, "tune", "zerolatency", 0);
        Check(avcodec_open2(video, h264, nullptr), "H.264 encoder");
        videoStream = avformat_new_stream(format, nullptr);
        videoStream->time_base = kVideoTimeBase;
        Check(avcodec_parameters_from_context(videoStream->codecpar, video), "video stream");

        if (settings.sampleRate > 0) {
            const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (!aac) throw std::runtime_error("no AAC encoder in this FFmpeg");
            audio = avcodec_alloc_context3(aac);
            audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
            audio->sample_rate = settings.sampleRate;
            av_channel_layout_default(&audio->ch_layout, settings.channelCount);
            audio->bit_rate = 128'000;
            audio->time_base = AVRational{1, settings.sampleRate};
            if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            Check(avcodec_open2(audio, aac, nullptr), "AAC encoder");
            audioStream = avformat_new_stream(format, nullptr);
            audioStream->time_base = audio->time_base;
            Check(avcodec_parameters_from_context(audioStream->codecpar, audio), "audio stream");
            audioFrame = av_frame_alloc();
            audioFrame->format = audio->sample_fmt;
            // The encoder dictates how many samples a frame holds, and av_frame_get_buffer sizes
            // the planes from the format, count and layout set here.
            audioFrame->nb_samples = audio->frame_size;
            audioFrame->sample_rate = audio->sample_rate;
            Check(av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout), "audio layout");
            Check(av_frame_get_buffer(audioFrame, 0), "audio frame");
            pending.assign(static_cast<std::size_t>(settings.channelCount), {});
        }

        yuv = av_frame_alloc();
        yuv->format = AV_PIX_FMT_YUV420P;
        yuv->width = settings.width;
        yuv->height = settings.height;
        Check(av_frame_get_buffer(yuv, 0), "video frame");
        // Same sizes: point sampling keeps every luma sample and gives 4:2:0 chroma as the area filter
        // does, a third faster than bilinear (capture_bench's Convert rows).
        scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width,
                                settings.height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler) throw std::runtime_error("no RGBA to YUV converter");

        Check(avio_open(&format->pb, tempPath.c_str(), AVIO_FLAG_WRITE), "opening the output file");
        Check(avformat_write_header(format, nullptr), "mp4 header");
        headerWritten = true;
    }

    // Writes out the packets the encoder has ready. EAGAIN means it wants more input, EOF that a
    // flush is complete; both are normal ends of the loop.
    void Drain(AVCodecContext* codec, AVStream* stream) {
        while (true) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            Check(got, "encoding");
            // The muxer may change a stream's time base when it writes the header, so stamps are
            // converted to the stream's current one.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(format, packet), "writing");
        }
    }

    // Converts one picture and stamps it relative to the first, which gets 0. A frame 33,333,333
    // ns after it rounds to tick 3000.
    void EncodeFrame(const FrameItem& frame) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame a buffer of its own in that case, so the conversion does not overwrite it.
        Check(av_frame_make_writable(yuv), "video frame");
        const std::uint8_t* source[1] = {frame.pixels.data()};
        // Rows are tightly packed at four bytes a pixel: 4320 bytes for a width of 1080.
        const int stride[1] = {settings.width * 4};
        sws_scale(scaler, source, stride, 0, settings.height, yuv->data, yuv->linesize);
        const bool first = originNs < 0;
        if (first) originNs = frame.timestampNs;
        yuv->pts = av_rescale_q(frame.timestampNs - originNs, AVRational{1, 1'000'000'000}, kVideoTimeBase);
        Check(avcodec_send_frame(video, yuv), "H.264 encoder");
        Drain(video, videoStream);
        if (first) FlushEarlySound();
    }

    // Needs originNs to be set first; otherwise EncodeSamples would put every block straight back
    // into early.
    void FlushEarlySound() {
        std::deque<SamplesItem> waiting;
        waiting.swap(early);
        for (SamplesItem& item : waiting) EncodeSamples(std::move(item));
    }

    // Sends one full AAC frame, taking up to the given number of samples from each channel and
    // filling the rest with silence. With a frame size of 1024 and 300 samples left at the end,
    // 724 zeros follow them.
    void SendAudioFrame(int samples) {
        Check(av_frame_make_writable(audioFrame), "audio frame");
        for (std::size_t c = 0; c < pending.size(); ++c) {
            float* plane = reinterpret_cast<float*>(audioFrame->data[c]);
            const std::size_t have =
                std::min<std::size_t>(pending[c].size(), static_cast<std::size_t>(samples));
            std::memcpy(plane, pending[c].data(), have * sizeof(float));
            std::fill(plane + have, plane + audio->frame_size, 0.0f);
            pending[c].erase(pending[c].begin(), pending[c].begin() + static_cast<std::ptrdiff_t>(have));
        }
        audioFrame->pts = audioPts;
        audioPts += audio->frame_size;
        Check(avcodec_send_frame(audio, audioFrame), "AAC encoder");
        Drain(audio, audioStream);
    }

    // Splits an interleaved block into the per-channel queues and encodes each whole frame that
    // results. Only the block that starts the track is placed by its stamp; later ones are laid
    // end to end after it, whatever their stamps say.
    void EncodeSamples(SamplesItem item) {
        if (!audio) return;
        const std::size_t channels = pending.size();
        if (originNs < 0) {
            // With a new block at 5.0 s, a waiting one at 2.9 s is dropped and one at 3.0 s is
            // kept.
            const std::int64_t keepNs = 2'000'000'000;
            while (!early.empty() && item.timestampNs - early.front().timestampNs > keepNs) early.pop_front();
            early.push_back(std::move(item));
            return;
        }
        std::size_t skip = 0;  // samples from before the first picture
        if (audioPts < 0) {
            const std::int64_t lateNs = item.timestampNs - originNs;
            if (lateNs < 0) {
                // At 48000 Hz, a block stamped 10 ms before the picture loses its first 480
                // samples and the track starts at 0. One stamped 10 ms after it loses nothing and
                // starts at sample 480.
                skip = static_cast<std::size_t>(av_rescale(-lateNs, audio->sample_rate, 1'000'000'000));
                // The whole block precedes the picture. audioPts stays -1, so the next block is
                // judged afresh.
                if (skip >= item.samples.size() / channels) return;
            }
            audioPts = std::max<std::int64_t>(
                0, av_rescale_q(lateNs, AVRational{1, 1'000'000'000}, audio->time_base));
        }
        const std::size_t count = item.samples.size() / channels;
        for (std::size_t c = 0; c < channels; ++c) {
            auto& plane = pending[c];
            plane.reserve(plane.size() + count - skip);
            for (std::size_t i = skip; i < count; ++i) plane.push_back(item.samples[i * channels + c]);
        }
        // The channels grow and shrink together, so the first one's length stands for all. At a
        // frame size of 1024, 600 waiting samples plus 800 new ones make one frame and leave 376.
        while (pending[0].size() >= static_cast<std::size_t>(audio->frame_size))
            SendAudioFrame(audio->frame_size);
    }

    // Completes the file: the leftover sound goes out padded, a null frame makes each encoder give
    // up what it still holds, and only then can the trailer be written.
    void Finish() {
        if (originNs < 0 && !early.empty()) {  // sound without a picture: its own start
            originNs = early.front().timestampNs;
            FlushEarlySound();
        }
        if (audio) {
            if (!pending[0].empty()) SendAudioFrame(static_cast<int>(pending[0].size()));
            Check(avcodec_send_frame(audio, nullptr), "AAC encoder");
            Drain(audio, audioStream);
        }
        Check(avcodec_send_frame(video, nullptr), "H.264 encoder");
        Drain(video, videoStream);
        Check(av_write_trailer(format), "mp4 trailer");
        Check(avio_closep(&format->pb), "closing the file");
        // Syncs the contents to disk before the rename. If the file cannot be reopened, the sync
        // is skipped and the recording still gets its name.
        const int fd = ::open(tempPath.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        std::error_code ec;
        // Both names lie in the same directory, so the rename replaces the name in one step and
        // the ".mp4" name appears only once the trailer is written.
        fs::rename(tempPath, finalPath, ec);
        if (ec)
            throw std::runtime_error("cannot name the recording " + finalPath.string() + ": " + ec.message());
    }

    // The worker's loop. The mutex is held to take an item and to hand back a buffer, not while
    // encoding, so commits are not held up by a slow picture.
    void Run() {
        pthread_setname_np(pthread_self(), "mp4-recorder");
        while (true) {
            Item item;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return aborting || !queue.empty(); });
                if (aborting) return;
                item = std::move(queue.front());
                queue.pop_front();
                if (std::holds_alternative<FrameItem>(item)) --queuedFrames;
            }
            // The slot frees as soon as the frame is taken, before it is encoded, so a committer
            // blocked by waitWhenFull resumes early.
            if (std::holds_alternative<FrameItem>(item)) space.notify_one();
            if (std::holds_alternative<FinishItem>(item)) {
                try {
                    if (!failure.empty()) throw std::runtime_error(failure);
                    Finish();
                    finished.TrySetResult(finalPath.string());
                } catch (const std::exception& e) {
                    std::error_code ec;
                    fs::remove(tempPath, ec);
                    finished.TrySetException(std::make_exception_ptr(std::runtime_error(e.what())));
                }
                return;
            }
            // Frames are still taken off the queue after a failure; a committer waiting for space
            // would otherwise never wake.
            if (!failure.empty()) continue;  // keep draining until asked to finish
            try {
                if (auto* frame = std::get_if<FrameItem>(&item)) {
                    EncodeFrame(*frame);
                    // EncodeFrame only reads the pixels, so their buffer can go back to
                    // CommitFrame afterwards; beyond kSpareFrames it is freed instead.
                    std::lock_guard lock(mutex);
                    if (spare.size() < kSpareFrames) spare.push_back(std::move(frame->pixels));
                }
                if (auto* samples = std::get_if<SamplesItem>(&item)) EncodeSamples(std::move(*samples));
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
    }
};

MP4Recorder::MP4Recorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
MP4Recorder::~MP4Recorder() = default;

// Returns null on failure, with the reason in error if the caller passed one. When Open throws,
// destroying impl closes whatever was opened and removes the temporary file.
std::unique_ptr<MP4Recorder> MP4Recorder::Create(const RecorderSettings& settings, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<MP4Recorder> {
        if (error) *error = reason;
        return nullptr;
    };
    // The sides must be even because 4:2:0 chroma has half the picture's width and height.
    if (settings.width < 16 || settings.height < 16 || settings.width % 2 || settings.height % 2 ||
        settings.width > 8192 || settings.height > 8192) {
        return fail("a recording needs even sides of 16 to 8192 pixels, not " +
                    std::to_string(settings.width) + "x" + std::to_string(settings.height));
    }
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(settings.frameRate > 0 && settings.frameRate <= 240)) return fail("frame rate out of range");
    if (settings.sampleRate < 0 ||
        (settings.sampleRate > 0 && (settings.channelCount < 1 || settings.channelCount > 2))) {
        return fail("a sound track needs a sample rate and 1 or 2 channels");
    }
    // With no room at all, CommitFrame would drop every picture, or with waitWhenFull wait for
    // space that never comes.
    if (settings.maxQueuedFrames == 0) return fail("the frame queue needs room for one frame");

    // The encoders' own chatter (x264's settings banner, statistics) is not the app's log.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    const fs::path dir =
        settings.outputDirectory.empty() ? fs::temp_directory_path() : settings.outputDirectory;
    std::error_code ec;
    // The error code is not looked at: a directory that could not be made shows up as the mkstemp
    // failure below.
    fs::create_directories(dir, ec);
    std::string pattern = (dir / "recording-XXXXXX").string();
    // mkstemp replaces the six X's inside pattern itself, so the names built from it below carry
    // the unique part.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail("cannot create a recording in " + dir.string() + ": " + std::strerror(errno));
    ::close(fd);
    // The mkstemp name reserves the final name; the bytes go to a ".part" beside it until complete.
    impl->finalPath = pattern + ".mp4";
    impl->tempPath = pattern + ".mp4.part";
    ::unlink(pattern.c_str());
    try {
        impl->Open();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    Impl* raw = impl.get();
    // Started only after Open has succeeded, so the FFmpeg objects are not touched by two threads
    // at once.
    impl->worker = std::thread([raw] { raw->Run(); });
    return std::unique_ptr<MP4Recorder>(new MP4Recorder(std::move(impl)));
}

const RecorderSettings& MP4Recorder::settings() const {
    return impl_->settings;
}

// Takes width * height * 4 bytes and copies them, so the caller may reuse its memory on return.
// Stamps must strictly increase; a repeated or older one counts as dropped. A frame turned away by
// a full queue leaves lastFrameStamp alone, and one that arrives after FinishWriting is ignored
// without being counted.
void MP4Recorder::CommitFrame(const std::uint8_t* pixels, std::int64_t timestampNs) {
    Impl& s = *impl_;
    if (timestampNs <= s.lastFrameStamp) {
        ++s.dropped;
        return;
    }
    std::unique_lock lock(s.mutex);
    if (s.finishing) return;
    if (s.settings.waitWhenFull) {
        // Also ends on abort, so that the destructor can release a blocked committer.
        s.space.wait(lock, [&] { return s.aborting || s.queuedFrames < s.settings.maxQueuedFrames; });
    }
    if (s.queuedFrames >= s.settings.maxQueuedFrames) {
        ++s.dropped;
        return;
    }
    std::vector<std::uint8_t> buffer;
    // A reused buffer already has the capacity for a picture, so the assign below need not
    // allocate.
    if (!s.spare.empty()) {
        buffer = std::move(s.spare.back());
        s.spare.pop_back();
    }
    lock.unlock();
    // The copy happens outside the lock: the worker keeps encoding meanwhile.
    buffer.assign(pixels, pixels + std::size_t(s.settings.width) * s.settings.height * 4);
    FrameItem frame{std::move(buffer), timestampNs};
    // The room found earlier still holds after relocking: with a single committing thread, the
    // worker is the only other one to change queuedFrames, and it only lowers it.
    lock.lock();
    s.queue.emplace_back(std::move(frame));
    ++s.queuedFrames;
    ++s.committed;
    s.lastFrameStamp = timestampNs;
    lock.unlock();
    s.wake.notify_one();
}

// sampleCount is per channel: 800 in stereo means 1600 interleaved floats are copied. Sound is not
// held to maxQueuedFrames and never waits for space. A sample rate of 0 means there is no sound
// track, and the call does nothing.
void MP4Recorder::CommitSamples(const float* samples, std::size_t sampleCount, std::int64_t timestampNs) {
    Impl& s = *impl_;
    if (s.settings.sampleRate == 0 || sampleCount == 0) return;
    SamplesItem item{
        std::vector<float>(samples, samples + sampleCount * std::size_t(s.settings.channelCount)),
        timestampNs};
    {
        std::lock_guard lock(s.mutex);
        if (s.finishing) return;
        s.queue.emplace_back(std::move(item));
    }
    s.wake.notify_one();
}

// Returns without waiting; the task completes with the file's path or fails with the first error.
// Calling it again queues no second marker and returns the same source's task.
engine::Task<std::string> MP4Recorder::FinishWriting() {
    Impl& s = *impl_;
    {
        std::lock_guard lock(s.mutex);
        if (!s.finishing) {
            s.finishing = true;
            s.queue.emplace_back(FinishItem{});
        }
    }
    s.wake.notify_one();
    return s.finished.task();
}

std::size_t MP4Recorder::committedFrames() const {
    return impl_->committed;
}
std::size_t MP4Recorder::queuedFrames() const {
    // Unlike the two atomic counters, queuedFrames is a plain number that both threads change, so
    // reading it takes the lock.
    std::lock_guard lock(impl_->mutex);
    return impl_->queuedFrames;
}
std::size_t MP4Recorder::droppedFrames() const {
    return impl_->dropped;
}

}  // namespace sdk::recorder
