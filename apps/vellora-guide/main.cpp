// vellora-guide: the museum AR guide on the desktop.

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Player.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "scenes/AppScenes.h"
#include "scenes/SceneNames.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

std::filesystem::path DefaultPackagedDir() {
#ifdef VELLORA_DEFAULT_PACKAGED_DIR
    return VELLORA_DEFAULT_PACKAGED_DIR;
#else
    return "packaged";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Vellora Guide: the museum augmented-reality guide, running on this desktop."};
    std::string dataDir;
    std::string packagedDir = DefaultPackagedDir().string();
    std::string systemLanguage;
    std::string logFile;
    double seconds = 0;
    bool headless = false;
    cli.add_option("--data-dir", dataDir, "Persistent data folder (default: $XDG_DATA_HOME/vellora-guide)");
    cli.add_option("--packaged-dir", packagedDir, "Files packed with the app")->capture_default_str();
    cli.add_option("--system-language", systemLanguage,
                   "Override the desktop's language: a name (Korean) or a locale (ko_KR.UTF-8)");
    cli.add_flag("--headless", headless, "Run without a window");
    cli.add_option("--seconds", seconds, "Quit after this many seconds of frames (0: run until quit)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--log-file", logFile, "Also append the debug log to this file");
    CLI11_PARSE(cli, argc, argv);

    if (!logFile.empty() && !engine::Debug::SetLogFile(logFile)) {
        std::fprintf(stderr, "vellora-guide: cannot open log file %s\n", logFile.c_str());
        return 2;
    }

    engine::Player player;
    engine::ApplicationState& app = player.application();
    if (!dataDir.empty()) app.persistentDataPath = dataDir;
    app.streamingAssetsPath = packagedDir;
    if (!systemLanguage.empty()) {
        app.systemLanguage = engine::ParseSystemLanguage(systemLanguage);
        if (app.systemLanguage == engine::SystemLanguage::Unknown) {
            std::fprintf(stderr, "vellora-guide: unknown language '%s'\n", systemLanguage.c_str());
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(app.persistentDataPath, ec);
    if (ec) {
        std::fprintf(stderr, "vellora-guide: cannot create data folder %s: %s\n",
                     app.persistentDataPath.c_str(), ec.message().c_str());
        return 2;
    }
    (void)headless;  // the only mode until the window lands

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    player.AddFrameHook(engine::FramePhase::Tweens, [] {
        if (stopRequested) engine::Application::Quit(0);
    });

    vellora::scenes::RegisterAppScenes(player);
    if (!player.LoadSceneAsync(vellora::scenes::kStartUp, engine::LoadSceneMode::Single)) return 1;
    const int code = player.Run(seconds);
    engine::Debug::Log("Vellora Guide stopped");
    return code;
}
