// Frame cost of the renderer on llvmpipe: the main AR view (the camera picture, the largest sample exhibit
// with its particles, a screen of UI panels and text in five scripts) beside the obvious renderer (draws in
// hierarchy order with every GL state set on every draw, a draw per UI element, text re-shaped every frame),
// the physically based Standard family ("renderer") beside plain Lambert shading ("lambert"), and "filming":
// the renderer with a new camera picture uploaded every frame, as the guide's AR view has.
//
// all_threads_cpu_ms is the CPU time of every thread per frame: on a busy machine the wall time also holds
// the waits for a core.
//
//   LP_NUM_THREADS=1 taskset -c 0   build/bench/render_bench --benchmark_counters_tabular=true
//   LP_NUM_THREADS=2 taskset -c 0,1 build/bench/render_bench --benchmark_counters_tabular=true
// (llvmpipe reads LP_NUM_THREADS once per process: one run per core count.)

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/content/AssetBundle.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/io/Files.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/CameraBackground.h"
#include "engine/rendering/Light.h"

namespace {

namespace fs = std::filesystem;

struct MainView {
    engine::Player player;
    std::shared_ptr<engine::AssetBundle> bundle;
    std::vector<engine::render::UiCommand> ui;
    std::string exhibit;
    std::vector<int> owners = std::vector<int>(64);
    engine::CameraBackground* background = nullptr;
    std::vector<std::uint8_t> picture;

    MainView() {
        // The largest sample bundle that has particles.
        const fs::path root = fs::path(VELLORA_SAMPLE_DATA_DIR) / "cloud";
        std::uintmax_t best = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.path().extension() != ".assetbundle" || e.file_size() <= best) continue;
            auto bytes = engine::ReadFileBytes(e.path());
            auto candidate = bytes ? engine::AssetBundle::LoadFromMemory(*bytes) : nullptr;
            if (!candidate || candidate->GetAllAssetNames().empty()) continue;
            engine::GameObject* t = candidate->LoadAsset(candidate->GetAllAssetNames().front());
            if (!t || !t->GetComponentInChildren<engine::ParticleSystem>(true)) continue;
            best = e.file_size();
            bundle = candidate;
            exhibit = e.path().filename().string();
        }
        auto* cameraObject = engine::GameObject::Create("AR Camera");
        cameraObject->SetTag("MainCamera");
        auto* camera = cameraObject->AddComponent<engine::Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        auto* bg = cameraObject->AddComponent<engine::CameraBackground>();
        std::vector<std::uint8_t> rgb(640 * 480 * 3);
        // A smooth picture, like a camera's view of a wall (the cost is the same for any picture).
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                std::uint8_t* p = &rgb[static_cast<std::size_t>(y * 640 + x) * 3];
                p[0] = static_cast<std::uint8_t>(90 + x / 8);
                p[1] = static_cast<std::uint8_t>(80 + y / 6);
                p[2] = static_cast<std::uint8_t>(120 + (x + y) / 20);
            }
        }
        bg->SetFrame(rgb.data(), 640, 480, 0);
        background = bg;
        picture = rgb;
        bg->fx = bg->fy = 554.3f;
        bg->cx = 320;
        bg->cy = 240;
        auto* sun = engine::GameObject::Create("Sun");
        sun->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
        auto* light = sun->AddComponent<engine::Light>();
        light->type = engine::LightType::Directional;
        light->shadows = engine::LightShadows::Hard;
        if (bundle) {
            engine::GameObject* content =
                engine::Instantiate(bundle->LoadAsset(bundle->GetAllAssetNames().front()));
            content->transform()->SetPosition(engine::Vector3(0, -0.2f, 1.6f));
            content->transform()->SetRotation(engine::Quaternion::Euler(-35, 20, 0));
        }
        player.RunFor(2.0);  // particles fill up
        // A screen of panels and labels (in 1080x1920 layout units, scaled to the screen).
        const char* labels[] = {"전시 안내",
                                "ยินดีต้อนรับสู่พิพิธภัณฑ์",
                                "Welcome to the museum",
                                "博物館へようこそ",
                                "欢迎来到博物馆",
                                "다음 전시실로 이동하세요",
                                "แตะเพื่อดูรายละเอียด",
                                "Tap the marker to learn more"};
        for (int i = 0; i < 12; ++i) {
            engine::render::UiCommand panel;
            panel.x = 40;
            panel.y = 60 + i * 150.0f;
            panel.width = 1000;
            panel.height = 130;
            panel.color = engine::Color(0.1f, 0.1f, 0.15f, 0.6f);
            ui.push_back(panel);
            for (int k = 0; k < 2; ++k) {
                engine::render::UiCommand text;
                text.kind = engine::render::UiCommand::Kind::Text;
                text.x = 60 + k * 480.0f;
                text.y = panel.y + 10;
                text.width = 460;
                text.height = 110;
                text.text.text = labels[(i * 2 + k) % 8];
                text.text.fontSize = 34;
                text.text.alignment = engine::text::TextAnchor::MiddleLeft;
                text.owner = &owners[static_cast<std::size_t>(i * 2 + k)];
                ui.push_back(text);
            }
        }
    }
};

MainView& View() {
    static MainView view;
    return view;
}

// Filming: a new camera picture every frame (uploaded, as the guide's AR view does at the camera's rate).
enum class Mode { Renderer, Filming, Lambert, Plain };

void BM_Frame(benchmark::State& state, Mode mode) {
    const bool plain = mode == Mode::Plain;
    MainView& view = View();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::string error;
    auto device = engine::render::CreateHeadlessDevice(width, height, &error);
    if (!device) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::render::RenderOptions options;
    options.plain = plain;
    options.lambert = mode == Mode::Lambert;
    engine::render::SceneRenderer renderer(*device, options);
    const float scale = static_cast<float>(width) / 1080.0f;
    renderer.SetUiSource([&view, scale](std::vector<engine::render::UiCommand>& out) {
        for (engine::render::UiCommand c : view.ui) {
            c.x *= scale;
            c.y *= scale;
            c.width *= scale;
            c.height *= scale;
            c.text.fontSize *= scale;
            out.push_back(c);
        }
    });
    renderer.RenderFrame();  // uploads and the glyph atlas out of the way
    device->Finish();
    if (const char* shot = std::getenv("VELLORA_RENDER_BENCH_SHOT")) {
        // The picture measured, for looking at: VELLORA_RENDER_BENCH_SHOT=prefix
        engine::WriteFileAtomically(std::string(shot) +
                                        (plain                   ? "-plain-"
                                         : options.lambert       ? "-lambert-"
                                         : mode == Mode::Filming ? "-filming-"
                                                                 : "-renderer-") +
                                        std::to_string(width) + ".png",
                                    renderer.ReadScreen()->EncodeToPNG());
    }
    double draws = 0, changes = 0, shapes = 0;
    // CPU time of every thread (llvmpipe's rasterisers included): what the frame costs whatever else the
    // machine is doing, unlike wall time on a shared machine.
    auto processCpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    const double cpuStart = processCpu();
    std::int64_t frame = 0;
    for (auto _ : state) {
        view.player.Tick(1.0 / 30);  // particles move
        if (mode == Mode::Filming) {
            view.picture[static_cast<std::size_t>(frame % 640)] ^= 1;
            view.background->SetFrame(view.picture.data(), 640, 480, ++frame);
        }
        renderer.RenderFrame();
        device->Finish();
        draws += renderer.stats().drawCalls;
        changes += renderer.stats().stateChanges;
        shapes += renderer.stats().textShapes;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["all_threads_cpu_ms"] = (processCpu() - cpuStart) / n;
    state.counters["draws"] = draws / n;
    state.counters["state_changes"] = changes / n;
    state.counters["text_shapes"] = shapes / n;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(view.exhibit + ", LP_NUM_THREADS=" + (threads ? threads : "default"));
}

BENCHMARK_CAPTURE(BM_Frame, renderer, Mode::Renderer)
    ->Args({1080, 1920})
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, filming, Mode::Filming)
    ->Args({1080, 1920})
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, lambert, Mode::Lambert)
    ->Args({1080, 1920})
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, plain, Mode::Plain)
    ->Args({1080, 1920})
    ->Args({720, 1280})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
