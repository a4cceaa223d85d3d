// vellora-guide: the museum AR guide on the desktop.
//
// Boot order: options -> player and data folder -> the cloud (the embedded emulator unless --cloud names
// one) -> reachability -> scenes -> frames until quit.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/ARCameraShot.h"
#include "content/AssetBundleMarker.h"
#include "core/SceneNames.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/render/Display.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/web/HttpTransport.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "scenes/Scenario.h"
#include "scenes/ScenarioCamera.h"
#include "scenes/ScenarioRunner.h"
#include "scenes/StartUpWatch.h"
#include "scenes/WalkClockSource.h"
#include "sdk/android/AndroidPlatform.h"
#include "sdk/ar/camera/FrameSourceFactory.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/session/ImageTracker.h"
#include "sdk/cloud/client/CloudConfig.h"
#include "sdk/cloud/client/CloudReachability.h"
#include "sdk/cloud/client/CloudServices.h"
#include "sdk/cloud/emulator/CloudEmulator.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) {
    stopRequested = true;
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "vellora-guide: %s\n", reason.c_str());
    return 2;
}

void Say(const std::string& line) {
    std::printf("vellora-guide: %s\n", line.c_str());
    std::fflush(stdout);
}

bool DownloadsInFlight() {
    return engine::HttpTransport::Shared().inFlight() > 0;
}

// Marker images decode on the loader's threads, which the frames cannot hurry: while no download is under
// way, wait for the images themselves rather than stepping frames (or sleeping them) meanwhile. Not while
// the markers are being refreshed: each refreshed image takes a few frames of requests one after the
// other, and waiting for the packaged copies between them held the refresh back behind the very images it
// replaces.
void WaitForMarkerImages() {
    for (const auto* updater : engine::FindObjectsOfType<vellora::AssetBundleMarker>(true)) {
        if (updater->IsUpdating()) return;
    }
    for (const auto* tracker : engine::FindObjectsOfType<sdk::ar::ImageTracker>(true)) {
        while (!DownloadsInFlight() && tracker->WaitForLoadProgress(0.05)) {
        }
    }
}

// A virtual walk is replayed in fixed steps at the target rate, so both clocks film the same frames.
// With the real clock each frame waits for its time; with --fast a frame waits only while a download is
// in flight, and only until it is answered, so a download takes the frames it takes in real time and the
// run tells the same story, only without sleeping through the rest; marker images are waited for without
// stepping.
int RunFixedSteps(engine::Player& player, double maxSeconds, bool fast) {
    using Clock = std::chrono::steady_clock;
    engine::ApplicationState& app = player.application();
    while (!app.quitRequested) {
        const int fps = app.targetFrameRate > 0 ? app.targetFrameRate : 60;
        const auto frameLength = std::chrono::duration<double>(1.0 / fps);
        const auto frameStart = Clock::now();
        player.Tick(frameLength.count());
        if (maxSeconds > 0 && player.time().unscaledTime + 1e-9 >= maxSeconds) break;
        const auto frameEnd = frameStart + std::chrono::duration_cast<Clock::duration>(frameLength);
        if (!fast) {
            std::this_thread::sleep_until(frameEnd);
        } else {
            WaitForMarkerImages();
            // A download is waited for until its answer is in, at most until the frame's end: the next
            // frame then hands it on, so it takes no fewer frames than on the real clock, and no sleep is
            // spent after it came.
            if (DownloadsInFlight()) engine::HttpTransport::Shared().WaitUntilIdle(frameEnd);
        }
    }
    return app.quitRequested ? app.exitCode : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A peer that resets a socket (ours, or the embedded cloud's) costs that connection, never the guide.
    std::signal(SIGPIPE, SIG_IGN);
    const auto wallStart = std::chrono::steady_clock::now();
    CLI::App cli{"Vellora Guide: the museum augmented-reality guide, running on this desktop."};
    std::string dataDir;
    std::string packagedDir = VELLORA_DEFAULT_PACKAGED_DIR;
    std::string cloudConfig;
    std::string cloudSeed = VELLORA_DEFAULT_CLOUD_SEED;
    std::string systemLanguage;
    std::string logFile;
    std::optional<bool> debugLog;
    double seconds = 0;
    bool headless = false;
    std::string camera;
    std::string scenarioFile;
    bool window = false;
    bool mute = false;
    std::string screen = "1080x1920";
    std::vector<std::string> screenshots;
    int androidApi = sdk::android::AndroidPlatform::kDefaultApiLevel;
    double maxFrameStep = engine::TimeState{}.maximumDeltaTime;
    std::optional<bool> fast;
    float cameraFov = sdk::ar::kDefaultFieldOfViewDegrees;
    cli.add_option("--data-dir", dataDir, "Persistent data folder (default: $XDG_DATA_HOME/vellora-guide)");
    cli.add_option("--packaged-dir", packagedDir, "Files packed with the app")->capture_default_str();
    cli.add_option(
        "--cloud", cloudConfig,
        "Cloud config file (JSON) of a real or external cloud; without it an embedded emulator runs");
    cli.add_option("--cloud-seed", cloudSeed, "Data folder copied into the embedded emulator at start")
        ->capture_default_str();
    cli.add_option("--system-language", systemLanguage,
                   "Override the desktop's language: a name (Korean) or a locale (ko_KR.UTF-8)");
    cli.add_option("--debug-log", debugLog, "Store the debug log switch (the staff toggle) before starting");
    cli.add_flag("--headless", headless, "Run without a window (the default)");
    cli.add_flag("--window", window, "Show the guide in a window (540x960 portrait, resizable)");
    cli.add_flag("--mute", mute, "Keep the window silent (headless runs are always silent)");
    cli.add_option("--screen", screen, "Headless screen size WIDTHxHEIGHT")->capture_default_str();
    cli.add_option("--screenshot", screenshots,
                   "SECONDS:FILE: after that many seconds of frames, write the screen as PNG (repeatable)");
    cli.add_option("--seconds", seconds, "Quit after this many seconds of frames (0: run until quit)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--log-file", logFile, "Also append the debug log to this file");
    cli.add_option(
        "--camera", camera,
        "Camera: virtual (films the scenario's walk), a video file, a folder of images or /dev/videoN "
        "(default: virtual with a scenario, none without)");
    cli.add_option("--camera-fov", cameraFov,
                   "Horizontal field of view in degrees of a video file, image folder or live camera (the AR "
                   "projection and poses use it; the virtual camera knows its own)")
        ->check(CLI::Range(1.0f, 179.0f))
        ->capture_default_str();
    cli.add_option(
        "--scenario", scenarioFile,
        "Scripted visit (JSON): the branches and markers the visitor walks past; see data/scenarios/");
    cli.add_option("--android-api", androidApi, "Android API level the platform stand-in reports")
        ->capture_default_str()
        ->check(CLI::Range(21, 99));
    cli.add_option("--max-frame-step", maxFrameStep,
                   "Largest frame step in seconds (a slower frame counts as this long); also the shortest "
                   "video kept")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 1.0));
    // Two flags, not one negatable one: CLI11 stores false into the optional when neither is given.
    bool fastFlag = false, realClockFlag = false;
    auto* fastOption = cli.add_flag("--fast", fastFlag,
                                    "Step frames at the target rate in simulated time, waiting only for "
                                    "downloads and image decoding (the default with the virtual camera)");
    cli.add_flag("--real-clock", realClockFlag,
                 "Pace frames by the clock (the default without the virtual camera)")
        ->excludes(fastOption);
    CLI11_PARSE(cli, argc, argv);
    if (fastFlag) fast = true;
    if (realClockFlag) fast = false;

    if (!logFile.empty() && !engine::Debug::SetLogFile(logFile))
        return Fail("cannot open log file " + logFile);
    if (window && headless) return Fail("--window and --headless exclude each other");
    engine::render::DisplayOptions displayOptions;
    displayOptions.window = window;
    displayOptions.title = "Vellora Guide";
    {
        std::string why;
        const auto size = engine::render::ParseScreenSize(screen, &why);
        if (!size) return Fail(why);
        displayOptions.width = size->first;
        displayOptions.height = size->second;
        for (const std::string& option : screenshots) {
            auto shot = engine::render::ParseScreenshot(option, &why);
            if (!shot) return Fail(why);
            displayOptions.screenshots.push_back(*shot);
        }
    }

    engine::PlayerOptions playerOptions;
    playerOptions.applicationName = "vellora-guide";  // the default data folder: $XDG_DATA_HOME/vellora-guide
    engine::Player player(playerOptions);
    engine::ApplicationState& app = player.application();
    sdk::android::AndroidPlatform::SetApiLevel(androidApi);
    player.time().maximumDeltaTime = maxFrameStep;
    if (!dataDir.empty()) app.persistentDataPath = dataDir;
    app.streamingAssetsPath = packagedDir;
    if (!systemLanguage.empty()) {
        app.systemLanguage = engine::ParseSystemLanguage(systemLanguage);
        if (app.systemLanguage == engine::SystemLanguage::Unknown)
            return Fail("unknown language '" + systemLanguage + "'");
    }
    std::error_code ec;
    // Without its markers the guide would run and find nothing, and say so only in the debug log.
    if (!std::filesystem::is_directory(packagedDir, ec))
        return Fail("--packaged-dir " + packagedDir + ": no such folder");
    // A clip, a folder or a device is opened once before anything starts, so one that is not there or
    // cannot be read stops the start with its reason instead of a session that never films.
    std::shared_ptr<sdk::ar::FrameSource> recordedCamera;
    if (!camera.empty() && camera != "virtual") {
        sdk::ar::FrameSourceOptions sourceOptions;
        sourceOptions.video.fovDegrees = cameraFov;
        sourceOptions.live.fovDegrees = cameraFov;
        sourceOptions.folder.fovDegrees = cameraFov;
        auto made = sdk::ar::OpenFrameSource(camera, sourceOptions);
        if (!made) return Fail("camera " + camera + ": " + made.error.message);
        (*made.value)->Close();
        recordedCamera = std::shared_ptr<sdk::ar::FrameSource>(std::move(*made.value));
    }
    std::filesystem::create_directories(app.persistentDataPath, ec);
    if (ec) return Fail("cannot create data folder " + app.persistentDataPath.string() + ": " + ec.message());
    if (debugLog) engine::PlayerPrefs::SetInt("DebugLog", *debugLog ? 1 : 0);

    // The cloud: an external one from a config file, or the embedded emulator over the data folder.
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator;
    std::optional<sdk::cloud::CloudConfig> config;
    std::string error;
    if (!cloudConfig.empty()) {
        config = sdk::cloud::CloudConfig::LoadFile(cloudConfig, &error);
        if (!config) return Fail(error);
    } else {
        sdk::cloud::EmulatorOptions options;
        options.dataDir = app.persistentDataPath / "embedded-cloud";
        if (!cloudSeed.empty()) options.seedDir = cloudSeed;
        options.log = [](std::string_view line) { engine::Debug::Log(std::string(line)); };
        emulator = sdk::cloud::CloudEmulator::Start(options, &error);
        if (!emulator) return Fail("cannot start the embedded cloud: " + error);
        config = sdk::cloud::CloudConfig::ForEmulator(emulator->baseUrl(), emulator->projectId(),
                                                      emulator->bucket());
    }
    if (!config->ApplyEmulatorHosts([](const char* name) { return std::getenv(name); }, &error))
        return Fail(error);
    sdk::cloud::CloudServicesOptions serviceOptions;
    // The backend's rules need a signed-in user: a guest sign-in that failed offline is made up for
    // by the first read once the cloud answers again.
    serviceOptions.auth.signInWhenNeeded = true;
    sdk::cloud::CloudServices services(*config, app.persistentDataPath, serviceOptions);
    sdk::cloud::CloudServices::SetDefault(&services);

    sdk::cloud::CloudReachability reachability(*config);
    reachability.ProbeNow();
    app.reachabilityProvider = [&reachability] {
        return reachability.IsReachable() ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                          : engine::NetworkReachability::NotReachable;
    };

    // The camera and the scenario.
    std::optional<vellora::scenes::Scenario> scenario;
    if (!scenarioFile.empty()) {
        scenario = vellora::scenes::LoadScenario(scenarioFile, &error);
        if (!scenario) return Fail(error);
    }
    if (camera.empty() && scenario) camera = "virtual";
    std::shared_ptr<sdk::ar::FrameSource> frameSource;
    std::shared_ptr<sdk::ar::VirtualCamera> virtualCamera;
    std::shared_ptr<vellora::scenes::WalkClock> walkClock;
    if (camera == "virtual") {
        if (!scenario) {
            scenario = vellora::scenes::LoadScenario(VELLORA_DEFAULT_SCENARIO, &error);
            if (!scenario) return Fail(error);
        }
        virtualCamera = vellora::scenes::MakeScenarioCamera(*scenario, app.streamingAssetsPath, &error);
        if (!virtualCamera) return Fail("cannot set up the virtual camera: " + error);
        // The walk goes on its own clock, which the scenario runner holds while a branch is being chosen.
        walkClock = std::make_shared<vellora::scenes::WalkClock>();
        frameSource = std::make_shared<vellora::scenes::WalkClockSource>(virtualCamera, walkClock);
    } else if (!camera.empty()) {
        frameSource = std::move(recordedCamera);
    }
    vellora::scenes::MainSceneOptions sceneOptions;
    sceneOptions.camera = [frameSource] { return frameSource; };
    // Frames stepped without waiting for the clock: captures follow the player's time instead.
    const bool unpaced = virtualCamera ? fast.value_or(!window) : fast.value_or(false);
    // A virtual walk in simulated time is a replay: each camera frame's result is waited for, so every
    // run of a scenario tells the same story. On the real clock (a window, --real-clock) the virtual
    // camera is like a real one: the frame loop never waits for the tracker.
    sceneOptions.lockstepTracking = virtualCamera != nullptr && unpaced;
    sceneOptions.simulatedTime = unpaced;
    // From the environment, not the command line: arguments are visible to every user of the machine.
    if (const char* code = std::getenv("VELLORA_DEVELOPER_CODE"); code && *code)
        sceneOptions.developerAccessCode = code;
    // What the app sounds like; videos record it.
    engine::AudioMixer mixer(player);
    sceneOptions.sound = &mixer;
    vellora::scenes::SetMainSceneOptions(sceneOptions);
    // Made before the scenes load; the scenario's screenshots are written through it.
    std::unique_ptr<engine::render::Display> display;
    if (scenario) {
        // Photos, videos and screenshots need pictures drawn, headless too.
        displayOptions.renderer =
            std::any_of(scenario->actions.begin(), scenario->actions.end(),
                        [](const auto& a) {
                            return a.kind == "photo" || a.kind == "record" || a.kind == "screenshot";
                        }) ||
            !scenario->shots.empty();
        const double walkSeconds = virtualCamera ? virtualCamera->path().duration() : 0;
        std::vector<sdk::ar::TargetVisit> visits;
        if (virtualCamera) visits = virtualCamera->path().visits;
        player.sceneLoaded.Add([scenario = *scenario, visits, walkSeconds, walkClock, &display,
                                dataFolder = app.persistentDataPath](engine::Scene* scene,
                                                                     engine::LoadSceneMode) {
            if (scene->name() != vellora::scenes::kMain) return;
            auto* runner =
                engine::GameObject::Create("ScenarioRunner")->AddComponent<vellora::scenes::ScenarioRunner>();
            runner->scenario = scenario;
            runner->visits = visits;
            runner->walkSeconds = walkSeconds;
            runner->walkClock = walkClock;
            runner->report = Say;
            // Inside the data folder, like every other file the guide writes; the scenario's path is
            // checked to be relative and without "..".
            runner->screenshot = [&display, dataFolder](const std::string& file, std::string* error) {
                if (!display) {
                    if (error) *error = "no display";
                    return false;
                }
                display->QueueScreenshot(dataFolder / file);
                return true;
            };
        });
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    player.AddFrameHook(engine::FramePhase::Tweens, [] {
        if (stopRequested) engine::Application::Quit(0);
    });
    // Scene changes go to stdout whatever the debug log switch says: they are the run's progress.
    player.sceneLoaded.Add([](engine::Scene* scene, engine::LoadSceneMode) {
        std::printf("vellora-guide: scene %s loaded\n", scene->name().c_str());
        std::fflush(stdout);
    });

    std::string displayError;
    display = engine::render::Display::Open(player, displayOptions, &displayError);
    if (!display) return Fail("cannot open the display: " + displayError);
    display->report = [](const std::string& line) {
        std::printf("vellora-guide: %s\n", line.c_str());
        std::fflush(stdout);
    };
    // The window is heard on the desktop's audio device; headless, nothing but a recording listens.
    std::unique_ptr<engine::AudioOutput> speaker;
    if (window && !mute) speaker = std::make_unique<engine::AudioOutput>(mixer);

    // A scripted run does not wait forever for a cloud that does not come: it says why and stops.
    std::optional<vellora::scenes::StartUpWatch> startUpWatch;
    if (scenario || seconds > 0) {
        const double limit = seconds > 0
                                 ? std::min(seconds, vellora::scenes::StartUpWatch::kDefaultLimitSeconds)
                                 : vellora::scenes::StartUpWatch::kDefaultLimitSeconds;
        startUpWatch.emplace(player, limit, Say);
    }

    vellora::scenes::RegisterAppScenes(player);
    player.LoadSceneNow(vellora::scenes::kStartUp);
    // Live cameras and clips run on the real clock; a virtual walk in fixed steps, by default without
    // sleeping (in a window, at the frame rate, so a person can watch).
    const int code = virtualCamera ? RunFixedSteps(player, seconds, unpaced)
                     : unpaced     ? RunFixedSteps(player, seconds, true)
                                   : player.Run(seconds);
    display.reset();
    speaker.reset();  // before the mixer it taps
    // The mixer goes before the player's scenes: a recording still running lets go of it first.
    for (auto* capture : player.FindObjectsOfType<vellora::ARCameraShot>(true)) capture->CleanUpRecorder();
    sdk::cloud::CloudServices::SetDefault(nullptr);
    // The guide's clock is simulated in a fast run (it counts the start-up and every branch choice),
    // so both are said.
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("vellora-guide: stopped after %.1f s of the guide's time (%.1f s on the wall clock)\n",
                player.time().unscaledTime, wallSeconds);
    return code;
}
