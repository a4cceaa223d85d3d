// The visitor's main screen per frame: layout + a pointer raycast + draw preparation, resolving and
// rebuilding only what changed (the toolkit's way) beside re-laying-out and rebuilding everything every
// frame (the obvious way). Three frames: a still screen, the branch menu sliding in (one subtree moves),
// and a label changing its text (one graphic's data).
//
//   build/bench/ui_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/core/Transform.h"
#include "engine/services/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "scenes/MainScreen.h"
#include "ui/UIoperationConnect.h"

namespace {

using engine::ui::CanvasUpdate;

enum class Change { None, Slide, Text };

struct Screen {
    engine::Player player;
    vellora::UIoperationConnect* ui = nullptr;

    Screen() {
        engine::Debug::SetStderrEnabled(false);
        engine::Screen::SetResolution(1080, 1920);
        engine::GameObject* notice = nullptr;
        ui = vellora::scenes::BuildMainScreen(nullptr, &notice);
        // Everything shown, as on a busy screen.
        for (auto* g : {ui->mainMenu.get(), ui->optionMenu.get(), ui->selectCompletionMenu.get(),
                        ui->permissionSelect.get(), ui->recordUI.get()}) {
            g->alpha = 1;
            g->blocksRaycasts = g->interactable = true;
        }
        for (auto& t : ui->tweenUIs) t->SetLocalPosition(engine::Vector3(0, 0, 0));
        CanvasUpdate::Prepare(true);
    }
};

void RunFrames(benchmark::State& state, bool everything, Change change) {
    Screen screen;
    engine::Transform* sliding = screen.ui->tweenUIs[1].get();
    engine::ui::Text* label = screen.ui->cameraModeLabel[0].get();
    CanvasUpdate::Stats stats;
    long frame = 0, hits = 0;
    for (auto _ : state) {
        ++frame;
        if (change == Change::Slide)
            sliding->SetLocalPosition(engine::Vector3(0, -static_cast<float>(frame % 1700), 0));
        if (change == Change::Text) label->text = (frame & 1) ? "Photo" : "ภาพถ่าย";
        stats = CanvasUpdate::Prepare(everything);
        hits += static_cast<long>(engine::ui::EventSystem::RaycastAll(engine::Vector2(540, 1800)).size());
        benchmark::DoNotOptimize(hits);
    }
    state.counters["rects"] = stats.rects;
    state.counters["resolved"] = stats.resolved;
    state.counters["graphics"] = stats.graphics;
    state.counters["rebuilt_layers"] = stats.rebuilt;
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Changed_Still(benchmark::State& s) {
    RunFrames(s, false, Change::None);
}
void BM_Everything_Still(benchmark::State& s) {
    RunFrames(s, true, Change::None);
}
void BM_Changed_MenuSliding(benchmark::State& s) {
    RunFrames(s, false, Change::Slide);
}
void BM_Everything_MenuSliding(benchmark::State& s) {
    RunFrames(s, true, Change::Slide);
}
void BM_Changed_LabelText(benchmark::State& s) {
    RunFrames(s, false, Change::Text);
}
void BM_Everything_LabelText(benchmark::State& s) {
    RunFrames(s, true, Change::Text);
}

// The parts alone: one pointer raycast, and the still screen's walk without it.
void BM_RaycastOnly(benchmark::State& state) {
    Screen screen;
    long hits = 0;
    for (auto _ : state)
        hits += static_cast<long>(engine::ui::EventSystem::RaycastAll(engine::Vector2(540, 1800)).size());
    benchmark::DoNotOptimize(hits);
}
void BM_PrepareOnly_Still(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) benchmark::DoNotOptimize(CanvasUpdate::Prepare(false));
}
void BM_PrepareOnly_Everything(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) benchmark::DoNotOptimize(CanvasUpdate::Prepare(true));
}
BENCHMARK(BM_RaycastOnly);
BENCHMARK(BM_PrepareOnly_Still);
BENCHMARK(BM_PrepareOnly_Everything);

BENCHMARK(BM_Changed_Still);
BENCHMARK(BM_Everything_Still);
BENCHMARK(BM_Changed_MenuSliding);
BENCHMARK(BM_Everything_MenuSliding);
BENCHMARK(BM_Changed_LabelText);
BENCHMARK(BM_Everything_LabelText);

}  // namespace

BENCHMARK_MAIN();
