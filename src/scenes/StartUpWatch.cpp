/*
 * Quits the application with a given exit code when the start-up scene is still active after a
 * time limit. A frame hook runs the check until it either sees another active scene or trips; both
 * outcomes are final.
 */
#include "scenes/StartUpWatch.h"

#include <chrono>
#include <cstdio>

#include "core/LocalizationEventSetting.h"
#include "core/SceneNames.h"
#include "engine/core/Player.h"
#include "engine/services/Application.h"

namespace vellora::scenes {

StartUpWatch::StartUpWatch(engine::Player& player, double limitSeconds,
                           std::function<void(const std::string&)> report, int exitCode,
                           std::function<double()> wallClock)
    : player_(player),
      limitSeconds_(limitSeconds),
      report_(std::move(report)),
      exitCode_(exitCode),
      wallClock_(std::move(wallClock)) {
    // Without a supplied clock, a steady one is used, which system time changes do not move.
    if (!wallClock_) {
        wallClock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    wallStart_ = wallClock_();
    hook_ = player_.AddFrameHook(engine::FramePhase::Tweens, [this] { Check(); });
}

StartUpWatch::~StartUpWatch() {
    // The hook captures this, so it must go first; the player has to outlive the watch.
    player_.RemoveFrameHook(hook_);
}

// Unreachability is tested first and hides any loader error.
std::string StartUpWatch::Reason() {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        return "the cloud does not answer";
    }
    const auto* loader = engine::FindObjectOfType<LocalizationEventSetting>(true);
    if (loader && !loader->lastError().empty()) {
        return "the localization table did not load: " + loader->lastError();
    }
    return "the localization table did not load";
}

void StartUpWatch::Check() {
    if (done_) return;
    const engine::Scene* active = player_.activeScene();
    if (active && active->name() != kStartUp) {
        done_ = true;  // the guide got past the start-up: nothing more to watch
        return;
    }
    // Both clocks must reach the limit: with 30, player time 31 and wall time 12 keep waiting.
    if (player_.time().unscaledTime < limitSeconds_ || wallClock_() - wallStart_ < limitSeconds_) return;
    // Set before reporting, so later frames cannot report twice.
    done_ = tripped_ = true;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", limitSeconds_);
    if (report_) report_("start-up failed after " + std::string(limit) + " s: " + Reason());
    engine::Application::Quit(exitCode_);
}

}  // namespace vellora::scenes
