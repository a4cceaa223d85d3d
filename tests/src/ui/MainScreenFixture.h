#pragma once
// The real app on a real emulator: the start-up scene loads the table and moves on to the main scene,
// whose screen is driven through Input as a visitor would, in simulated time.

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/SceneNames.h"
#include "core/UserSettingController.h"
#include "engine/Engine.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/services/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/web/HttpTransport.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "scenes/ScreenDriver.h"
#include "sdk/cloud/client/CloudReachability.h"
#include "sdk/cloud/client/CloudServices.h"
#include "sdk/cloud/emulator/CloudEmulator.h"
#include "tests/support/EngineFixture.h"
#include "ui/UIoperationConnect.h"

namespace testing_support {

// Runs driver routines (they need a behaviour to run on).
class RoutineHost : public engine::MonoBehaviour {};

class MainScreenTest : public EngineTest {
protected:
    MainScreenTest() {
        sdk::cloud::EmulatorOptions options;
        options.dataDir = cloudDir_.path();
        options.seedDir = std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "cloud";
        options.log = [](std::string_view) {};
        std::string error;
        emulator_ = sdk::cloud::CloudEmulator::Start(std::move(options), &error);
        EXPECT_TRUE(emulator_) << error;
        // Needs the running emulator, because the address comes from it.
        config_ = sdk::cloud::CloudConfig::ForEmulator(emulator_->baseUrl());
        sdk::cloud::CloudServicesOptions serviceOptions;
        serviceOptions.transport = &transport_;
        serviceOptions.auth.signInWhenNeeded = true;
        services_ = std::make_unique<sdk::cloud::CloudServices>(config_, dataDir(), serviceOptions);
        sdk::cloud::CloudServices::SetDefault(services_.get());
        player().application().forcedReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        player().application().streamingAssetsPath =
            std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "packaged";
        engine::PlayerPrefs::SetInt("DebugLog", 1);
        vellora::scenes::RegisterAppScenes(player());
    }
    ~MainScreenTest() override {
        engine::Debug::SetLogEnabled(true);
        // The default is a plain pointer to services_, so it is cleared before that member is
        // destroyed. Queued main-thread work is dropped last, after emulator and transport have
        // stopped, so that it cannot run in a later test.
        sdk::cloud::CloudServices::SetDefault(nullptr);
        if (emulator_) emulator_->Stop();
        transport_.Shutdown();
        engine::MainThread::DiscardPending();
    }

    // Call it before StartApp if the start-up is to find the file; a test that skips it gets a
    // first run.
    void WriteSettings(const std::string& json) { std::ofstream(dataDir() / "settings.json") << json; }
    // Gives an empty string when the file does not exist.
    std::string SettingsFile() {
        std::ifstream in(dataDir() / "settings.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Simulated seconds; loopback answers arrive in real time, and each frame waits for them (Frame).
    void RunSeconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Frame();
    }
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && !done(); ++i) Frame();
        return done();
    }
    // A frame ends only once every request sent so far is answered and handed to the main thread (each
    // ends by its own time-out at the latest): on a busy machine a loopback answer costs wall time, never
    // simulated time, so no test's outcome depends on the load.
    void Frame() {
        player().Tick(1.0 / 60);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        transport_.WaitUntilIdle(deadline);
        engine::HttpTransport::Shared().WaitUntilIdle(deadline);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Start-up scene, then the main scene, until the screen finished its start-up.
    vellora::UIoperationConnect* StartApp() {
        player().LoadSceneNow(vellora::scenes::kStartUp);
        const bool ready = RunUntil(
            [] {
                auto* ui = vellora::scenes::ScreenDriver::Controller();
                return ui && ui->started();
            },
            120);
        EXPECT_TRUE(ready) << "the screen never finished its start-up";
        // And until its first panel has come in: a visitor taps what is shown.
        auto* ui = vellora::scenes::ScreenDriver::Controller();
        if (ui) RunUntil([ui] { return Shown(ui->mainMenu) || Shown(ui->optionMenu); }, 3);
        return ui;
    }
    void Tap(const std::string& path) {
        std::string error;
        ASSERT_TRUE(vellora::scenes::ScreenDriver::TapPath(path, &error)) << error;
        RunSeconds(0.1);
    }
    // Runs a driver routine to its end.
    void Drive(engine::Routine routine, std::string* error, double maxSeconds = 20) {
        auto* host = engine::GameObject::Create("Driver")->AddComponent<RoutineHost>();
        engine::Coroutine c = host->StartCoroutine(std::move(routine));
        EXPECT_TRUE(RunUntil([&] { return !c.isRunning(); }, maxSeconds));
        engine::Object::Destroy(host->gameObject());
        EXPECT_TRUE(error->empty()) << *error;
    }
    // Every toast text the screen shows while `seconds` pass.
    std::set<std::string> ToastsDuring(vellora::UIoperationConnect* ui, double seconds) {
        std::set<std::string> seen;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Frame();
            if (ui->toastPanel->gameObject()->activeSelf()) seen.insert(ui->toastText->text);
        }
        return seen;
    }
    static bool Shown(const engine::Ref<engine::ui::CanvasGroup>& g) {
        return vellora::scenes::ScreenDriver::IsShown(g.get());
    }
    static bool Hidden(const engine::Ref<engine::ui::CanvasGroup>& g) {
        return g && g->alpha == 0 && !g->blocksRaycasts;
    }

    TempDir cloudDir_;
    // Declared before services_, which receives its address: members are destroyed in reverse
    // order, so the services go first.
    engine::HttpTransport transport_;
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator_;
    sdk::cloud::CloudConfig config_;
    std::unique_ptr<sdk::cloud::CloudServices> services_;
};

// The main screen drawn by the real headless renderer, so photos and videos have pictures.
class RenderedMainScreenTest : public MainScreenTest {
protected:
    void SetUp() override {
        std::string error;
        device_ = engine::render::CreateHeadlessDevice(64, 64, &error);
        ASSERT_TRUE(device_) << error;
        renderer_ = std::make_unique<engine::render::SceneRenderer>(*device_);
        ASSERT_TRUE(renderer_->valid()) << renderer_->error();
        renderer_->Install();
        engine::Screen::SetResolution(270, 480);
        // Captures follow the simulated clock (a recording's length among them).
        vellora::scenes::MainSceneOptions options;
        options.simulatedTime = true;
        vellora::scenes::SetMainSceneOptions(options);
    }
    void TearDown() override {
        vellora::scenes::SetMainSceneOptions({});
        renderer_.reset();
        device_.reset();
    }
    std::unique_ptr<engine::render::RenderDevice> device_;
    std::unique_ptr<engine::render::SceneRenderer> renderer_;
};

}  // namespace testing_support
