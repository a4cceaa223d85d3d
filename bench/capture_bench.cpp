// Capture costs on the headless renderer (llvmpipe) with the real recorder:
//   Photo: the capture camera rendered into a screen-sized target, read back and encoded as PNG (1080x1920).
//   Video: a recording at 30 fps with sound, the app paced in real time, the recorder encoding on its
//   worker behind its bounded queue (main-thread ms per frame, dropped frames), beside the obvious
//   alternative: read back and encode on the main thread, each frame waiting for its encoding (fps it
//   can sustain).
//
//   LP_NUM_THREADS=1 taskset -c 0   build/bench/capture_bench --benchmark_counters_tabular=true
//   LP_NUM_THREADS=2 taskset -c 0,1 build/bench/capture_bench --benchmark_counters_tabular=true

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "capture/ARCameraShot.h"
#include "engine/Engine.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/Renderer.h"
#include "engine/services/Screen.h"
#include "sdk/recorder/AudioInput.h"
#include "sdk/recorder/CameraInput.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"
#include "support/Mp4Decode.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// CPU time of every thread of the process (main, llvmpipe's, the encoder's), in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A player with a headless renderer, a lit scene of moving quads and a tone playing.
struct Stage {
    engine::Player player;
    std::unique_ptr<engine::render::RenderDevice> device;
    std::unique_ptr<engine::render::SceneRenderer> renderer;
    std::unique_ptr<engine::AudioMixer> mixer;
    engine::Camera* camera = nullptr;
    std::vector<engine::GameObject*> quads;
    fs::path out = fs::temp_directory_path() / "vellora-capture-bench";

    Stage(int width, int height) {
        player.application().persistentDataPath = out;
        engine::Screen::SetResolution(width, height);
        std::string error;
        device = engine::render::CreateHeadlessDevice(64, 64, &error);
        if (!device) throw std::runtime_error(error);
        renderer = std::make_unique<engine::render::SceneRenderer>(*device);
        renderer->Install();
        auto* go = engine::GameObject::Create("Camera");
        camera = go->AddComponent<engine::Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = engine::Color(0.2f, 0.3f, 0.4f, 1);
        auto* sun = engine::GameObject::Create("Sun");
        sun->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
        sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
        auto mesh = engine::Mesh::UnitQuad();
        for (int i = 0; i < 12; ++i) {
            auto* q = engine::GameObject::Create("Quad");
            q->transform()->SetPosition(engine::Vector3(float(i % 4) - 1.5f, float(i / 4) - 1.0f, 4.0f));
            q->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
            auto m = std::make_shared<engine::Material>(std::string_view("Standard"), "m");
            m->SetColor(engine::Color(float(i) / 12, 0.5f, 1 - float(i) / 12, 1));
            q->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
            quads.push_back(q);
        }
        mixer = std::make_unique<engine::AudioMixer>(player);
        auto clip = std::make_shared<engine::AudioClip>("tone", 10.0f, 48000, 1);
        clip->samples.resize(48000 * 10);
        for (std::size_t i = 0; i < clip->samples.size(); ++i) {
            clip->samples[i] = 0.3f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
        }
        auto* speaker = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
        speaker->clip = clip;
        speaker->loop = true;
        speaker->Play();
    }
    // What the app has drawn before anyone presses record: llvmpipe has compiled its shaders for a target
    // of the recording's size (the first draws of a fresh context take tens of milliseconds).
    void WarmUp(int width, int height) {
        auto target = std::make_shared<engine::RenderTexture>(width, height, 24, "warm-up");
        camera->targetTexture = target;
        for (int i = 0; i < 5; ++i) {
            Move();
            camera->Render();
        }
        camera->targetTexture = nullptr;
        device->Finish();
    }
    void Move() {
        for (auto* q : quads) q->transform()->Rotate(engine::Vector3(0, 3, 1));
    }
};

void BM_Photo(benchmark::State& state) {
    Stage stage(1080, 1920);
    auto* shot = engine::GameObject::Create("Shot")->AddComponent<vellora::ARCameraShot>();
    shot->screenshotCam = engine::Ref(stage.camera);
    std::size_t bytes = 0;
    for (auto _ : state) {
        stage.Move();
        auto image = shot->CaptureScreenshot();
        if (!image) {
            state.SkipWithError("nothing drew the capture camera");
            return;
        }
        bytes = image->EncodeToPNG().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_Photo)->Name("Photo/1080x1920")->Unit(benchmark::kMillisecond)->Iterations(10);

// The recorder's RGBA to YUV 4:2:0 conversion (libswscale, no scaling) with each filter, on a frame of
// the scene: ms per 1080x1920 frame and how far each lands from the bilinear reference (max difference
// of a luma or chroma sample, and the mean chroma difference, in 8-bit steps).
void BM_Convert(benchmark::State& state) {
    constexpr int w = 1080, h = 1920;
    const int flags = int(state.range(0));
    Stage stage(w, h);
    auto target = std::make_shared<engine::RenderTexture>(w, h, 24, "convert");
    stage.camera->targetTexture = target;
    stage.camera->Render();
    stage.camera->targetTexture = nullptr;
    engine::Texture2D frame(w, h);
    engine::RenderTexture::SetActive(target.get());
    frame.ReadPixels(0, 0, w, h, 0, 0);
    engine::RenderTexture::SetActive(nullptr);
    auto convert = [&](int with, AVFrame* out) {
        SwsContext* sws =
            sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, with, nullptr, nullptr, nullptr);
        const std::uint8_t* src[1] = {frame.GetRawTextureData().data()};
        const int stride[1] = {w * 4};
        sws_scale(sws, src, stride, 0, h, out->data, out->linesize);
        return sws;
    };
    auto alloc = [&] {
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        av_frame_get_buffer(f, 0);
        return f;
    };
    AVFrame* reference = alloc();
    AVFrame* out = alloc();
    sws_freeContext(convert(SWS_BILINEAR, reference));
    SwsContext* sws = convert(flags, out);
    const std::uint8_t* src[1] = {frame.GetRawTextureData().data()};
    const int stride[1] = {w * 4};
    for (auto _ : state) sws_scale(sws, src, stride, 0, h, out->data, out->linesize);
    int lumaDiff = 0, chromaDiff = 0;
    double chromaSum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) {
                const int d = std::abs(int(out->data[plane][y * out->linesize[plane] + x]) -
                                       int(reference->data[plane][y * reference->linesize[plane] + x]));
                (plane ? chromaDiff : lumaDiff) = std::max(plane ? chromaDiff : lumaDiff, d);
                if (plane) chromaSum += d;
            }
        }
    }
    state.counters["max_luma_diff"] = lumaDiff;
    state.counters["max_chroma_diff"] = chromaDiff;
    state.counters["mean_chroma_diff"] = chromaSum / (2.0 * (w / 2) * (h / 2));
    sws_freeContext(sws);
    av_frame_free(&reference);
    av_frame_free(&out);
}
BENCHMARK(BM_Convert)
    ->Name("Convert/rgba_to_yuv420p_1080x1920")
    ->ArgName("sws_flags")
    ->Arg(SWS_BILINEAR)
    ->Arg(SWS_FAST_BILINEAR)
    ->Arg(SWS_POINT)
    ->Arg(SWS_AREA)
    ->Unit(benchmark::kMillisecond);

constexpr int kFrames = 90;  // 3 s at 30 fps

std::unique_ptr<sdk::recorder::MP4Recorder> MakeRecorder(Stage& stage, int w, int h, int encoderThreads = 0) {
    sdk::recorder::RecorderSettings s;
    s.encoderThreads = encoderThreads;
    s.width = w;
    s.height = h;
    s.sampleRate = engine::AudioMixer::kSampleRate;
    s.channelCount = engine::AudioMixer::kChannels;
    s.outputDirectory = stage.out;
    return sdk::recorder::MP4Recorder::Create(s);
}

std::string Finish(Stage& stage, sdk::recorder::MP4Recorder& recorder) {
    auto task = recorder.FinishWriting();
    while (!task.IsCompleted()) {
        stage.player.Tick(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return task.IsCompletedSuccessfully() ? task.Result() : std::string();
}

// The recorder as built: the app paced at 30 frames a second in real time. A frame is lost when the
// recorder drops it (its queue was full) or when a slow app frame lets a 1/30 s slot pass with nothing
// in it (CameraInput's skipped slots); the file is decoded to count what is really there.
void BM_VideoQueued(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto readBack =
        state.range(2) ? sdk::recorder::ReadBack::Asynchronous : sdk::recorder::ReadBack::Synchronous;
    Stage stage(w, h);
    stage.WarmUp(w, h);
    double mainSeconds = 0, worstSeconds = 0, dropped = 0, skipped = 0, late = 0, finishSeconds = 0;
    double inFile = 0, committed = 0, cpuSeconds = 0, wallSeconds = 0, startSeconds = 0;
    for (auto _ : state) {
        const double cpuBegin = ProcessCpuSeconds();
        const auto wallBegin = Clock::now();
        auto recorder = MakeRecorder(stage, w, h, int(state.range(3)));
        sdk::recorder::RealtimeClock clock;
        {
            const auto starting = Clock::now();
            sdk::recorder::CameraInput video(*recorder, clock, {stage.camera}, stage.player, readBack);
            startSeconds += std::chrono::duration<double>(Clock::now() - starting).count();
            sdk::recorder::AudioInput audio(*recorder, clock, *stage.mixer);
            auto next = Clock::now();
            for (int f = 0; f < kFrames; ++f) {
                const auto begin = Clock::now();
                stage.Move();
                stage.player.Tick(1.0 / 30);
                const double took = std::chrono::duration<double>(Clock::now() - begin).count();
                mainSeconds += took;
                worstSeconds = std::max(worstSeconds, took);
                if (took > 1.0 / 30) ++late;
                next += std::chrono::microseconds(33'333);
                std::this_thread::sleep_until(next);
            }
            video.Dispose();
            skipped += video.framesSkipped();
        }
        dropped += double(recorder->droppedFrames());
        committed += double(recorder->committedFrames());
        const auto begin = Clock::now();
        const std::string path = Finish(stage, *recorder);
        finishSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        cpuSeconds += ProcessCpuSeconds() - cpuBegin;
        wallSeconds += std::chrono::duration<double>(Clock::now() - wallBegin).count();
        if (path.empty()) {
            state.SkipWithError("the recording was not written");
            return;
        }
        inFile += testing_support::DecodeMp4(path).videoFrames;
        std::error_code ec;
        fs::remove(path, ec);
    }
    const double runs = double(state.iterations());
    state.counters["main_ms_per_frame"] = mainSeconds * 1000 / (runs * kFrames);
    state.counters["worst_ms"] = worstSeconds * 1000;
    state.counters["late_frames"] = late / runs;
    state.counters["dropped"] = dropped / runs;
    state.counters["skipped_slots"] = skipped / runs;
    state.counters["lost"] = (dropped + skipped) / runs;
    state.counters["committed"] = committed / runs;
    state.counters["in_file"] = inFile / runs;
    state.counters["finish_ms"] = finishSeconds * 1000 / runs;
    // Making the camera input (its targets and read buffers), in the frame that starts a recording.
    state.counters["start_ms"] = startSeconds * 1000 / runs;
    // Of the cores the process may use: near their number, the machine (not the main thread) is the limit.
    state.counters["cores_busy"] = cpuSeconds / wallSeconds;
    state.counters["cpu_ms_per_frame"] = cpuSeconds * 1000 / (runs * kFrames);
}
BENCHMARK(BM_VideoQueued)
    ->Name("Video/queued_on_worker")
    // encoder_threads 0: the recorder's default; the others show what the default is chosen from.
    ->ArgNames({"w", "h", "async_readback", "encoder_threads"})
    ->Args({1080, 1920, 1, 0})
    ->Args({1080, 1920, 0, 0})
    ->Args({1080, 1920, 1, 1})
    ->Args({1080, 1920, 1, 2})
    ->Args({1080, 1920, 1, 4})
    ->Args({720, 1280, 1, 0})
    ->Args({720, 1280, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The obvious alternative: each frame read back and encoded before the frame loop goes on.
void BM_VideoSynchronous(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Stage stage(w, h);
    stage.WarmUp(w, h);
    double seconds = 0, committed = 0;
    for (auto _ : state) {
        auto recorder = MakeRecorder(stage, w, h);
        // Unpaced: the recording's time is the frames' own, so every frame is recorded.
        sdk::recorder::RealtimeClock clock([&stage] {
            return std::chrono::nanoseconds(std::int64_t(stage.player.time().unscaledTime * 1e9));
        });
        const auto begin = Clock::now();
        {
            sdk::recorder::CameraInput video(*recorder, clock, {stage.camera}, stage.player,
                                             sdk::recorder::ReadBack::Synchronous);
            sdk::recorder::AudioInput audio(*recorder, clock, *stage.mixer);
            for (int f = 0; f < kFrames; ++f) {
                stage.Move();
                stage.player.Tick(1.0 / 30);
                while (recorder->queuedFrames() > 0) std::this_thread::yield();
            }
        }
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        committed += double(recorder->committedFrames());
        const std::string path = Finish(stage, *recorder);
        std::error_code ec;
        fs::remove(path, ec);
    }
    state.counters["fps"] = committed / seconds;
    state.counters["frames"] = committed / double(state.iterations());
    state.counters["main_ms_per_frame"] = seconds * 1000 / (double(state.iterations()) * kFrames);
}
BENCHMARK(BM_VideoSynchronous)
    ->Name("Video/synchronous_on_main")
    ->Args({1080, 1920})
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
