// The app's start-up scene on a real emulator: offline it waits behind the notice, online it loads the
// localization table and moves on to the AR scene.

#include <chrono>
#include <future>
#include <thread>

#include "core/SceneNames.h"
#include "engine/Engine.h"
#include "engine/web/HttpTransport.h"
#include "scenes/AppScenes.h"
#include "scenes/StartUpWatch.h"
#include "sdk/cloud/client/CloudReachability.h"
#include "sdk/cloud/client/CloudServices.h"
#include "sdk/cloud/emulator/CloudEmulator.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;

class StartUpFlowTest : public testing_support::EngineTest {
protected:
    StartUpFlowTest() {
        StartCloud(0);
        config_ = sdk::cloud::CloudConfig::ForEmulator(emulator_->baseUrl());
        sdk::cloud::CloudServicesOptions options;
        options.transport = &transport_;
        options.auth.signInWhenNeeded = true;
        services_ = std::make_unique<sdk::cloud::CloudServices>(config_, dataDir(), options);
        sdk::cloud::CloudServices::SetDefault(services_.get());
        reachability_ = std::make_unique<sdk::cloud::CloudReachability>(
            config_, sdk::cloud::CloudReachabilityOptions{std::chrono::milliseconds(0), 1.0, &transport_});
        player().application().reachabilityProvider = [this] {
            return reachability_->IsReachable() ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                : engine::NetworkReachability::NotReachable;
        };
        vellora::scenes::RegisterAppScenes(player());
    }
    ~StartUpFlowTest() override {
        engine::Debug::SetLogEnabled(true);
        sdk::cloud::CloudServices::SetDefault(nullptr);
        if (emulator_) emulator_->Stop();
        transport_.Shutdown();
        engine::MainThread::DiscardPending();
    }

    void StartCloud(std::uint16_t port) {
        sdk::cloud::EmulatorOptions options;
        options.dataDir = cloudDir_.path();
        options.seedDir = std::filesystem::path(VELLORA_SOURCE_DIR) / "data" / "cloud";
        options.port = port;
        options.log = [](std::string_view) {};
        std::string error;
        emulator_ = sdk::cloud::CloudEmulator::Start(std::move(options), &error);
        ASSERT_TRUE(emulator_) << error;
    }

    // Simulated seconds, while loopback answers arrive in real time.
    void RunSeconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            player().Tick(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // Simulated time until the AR scene is active; the cap only bounds a broken run.
    bool RunUntilMainScene(double maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && ActiveScene() != vellora::scenes::kMain;
             ++i) {
            player().Tick(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return ActiveScene() == vellora::scenes::kMain;
    }
    std::string ActiveScene() { return engine::SceneManager::GetActiveScene()->name(); }
    bool NoticeShown() { return GameObject::Find("Canvas/InternetLostPanel") != nullptr; }

    testing_support::TempDir cloudDir_;
    engine::HttpTransport transport_;
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator_;
    sdk::cloud::CloudConfig config_;
    std::unique_ptr<sdk::cloud::CloudServices> services_;
    std::unique_ptr<sdk::cloud::CloudReachability> reachability_;
};

TEST_F(StartUpFlowTest, OnlineItLoadsTheTableAndEntersTheArSceneAfterTheMinimumWait) {
    engine::PlayerPrefs::SetInt("DebugLog", 1);
    player().LoadSceneNow(vellora::scenes::kStartUp);
    RunSeconds(1.5);
    EXPECT_EQ(ActiveScene(), vellora::scenes::kStartUp);  // the 2 s minimum has not passed
    EXPECT_TRUE(RunUntilMainScene(120));
    EXPECT_TRUE(log_.Contains("테이블 로딩 시작."));
    EXPECT_FALSE(NoticeShown());
    // The registry and the settings store came along; the table stays loaded for the run.
    EXPECT_NE(GameObject::Find("DataManager"), nullptr);
    EXPECT_NE(GameObject::Find("UserSettingController"), nullptr);
}

TEST_F(StartUpFlowTest, OfflineItWaitsBehindTheNoticeAndMovesOnOnceTheCloudIsBack) {
    engine::PlayerPrefs::SetInt("DebugLog", 1);
    const std::uint16_t port = emulator_->port();
    emulator_->Stop();
    emulator_.reset();
    reachability_->ProbeNow();

    player().LoadSceneNow(vellora::scenes::kStartUp);
    RunSeconds(10);
    EXPECT_EQ(ActiveScene(), vellora::scenes::kStartUp);
    EXPECT_TRUE(NoticeShown());
    EXPECT_FALSE(log_.Contains("테이블 로딩 시작."));

    StartCloud(port);
    EXPECT_TRUE(RunUntilMainScene(120));
    EXPECT_TRUE(log_.Contains("테이블 로딩 시작."));
}

// One 503 on the table's download link used to leave the start-up waiting forever.
TEST_F(StartUpFlowTest, ASingle503AtStartUpIsRetriedAndTheGuideMovesOn) {
    engine::PlayerPrefs::SetInt("DebugLog", 1);
    emulator_->faults().Add(sdk::cloud::Fault::Answer("/v0/b/*/o/Languages*", 503).OnMethod("GET").Times(1));
    player().LoadSceneNow(vellora::scenes::kStartUp);
    EXPECT_TRUE(RunUntilMainScene(120));
    EXPECT_TRUE(log_.ContainsSubstring("[LocalizationEventSetting] Localization table not loaded"));
    EXPECT_TRUE(emulator_->faults().List().empty());  // the fault was hit
}

// The cloud no longer knows the remembered guest: the launch signs in a new one and goes on.
TEST_F(StartUpFlowTest, ARefusedRememberedGuestIsReplacedByANewGuestInTheSameLaunch) {
    std::promise<std::string> signedIn;
    services_->auth().SignInAnonymously([&](sdk::cloud::AuthResult result) {
        signedIn.set_value(result.ok() ? result.user->localId : std::string());
    });
    const std::string first = signedIn.get_future().get();
    ASSERT_FALSE(first.empty());
    // A new launch over the same data folder: only the refresh token is remembered.
    sdk::cloud::CloudServices::SetDefault(nullptr);
    sdk::cloud::CloudServicesOptions options;
    options.transport = &transport_;
    options.auth.signInWhenNeeded = true;
    services_ = std::make_unique<sdk::cloud::CloudServices>(config_, dataDir(), options);
    sdk::cloud::CloudServices::SetDefault(services_.get());
    ASSERT_TRUE(services_->auth().currentUser());
    emulator_->faults().Add(
        sdk::cloud::Fault::Answer("*/v1/token", 400,
                                  R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN"}})")
            .OnMethod("POST")
            .Times(1));

    player().LoadSceneNow(vellora::scenes::kStartUp);
    EXPECT_TRUE(RunUntilMainScene(120));
    EXPECT_TRUE(emulator_->faults().List().empty());  // the refresh was refused
    const auto now = services_->auth().currentUser();
    ASSERT_TRUE(now);
    EXPECT_NE(now->localId, first);
}

// A scripted run with the cloud down for good: one line with the reason, then a non-zero quit.
TEST_F(StartUpFlowTest, AScriptedRunWithTheCloudDownStopsWithAReasonAfterTheLimit) {
    emulator_->Stop();
    emulator_.reset();
    reachability_->ProbeNow();
    std::vector<std::string> lines;
    vellora::scenes::StartUpWatch watch(
        player(), 20, [&](const std::string& line) { lines.push_back(line); },
        vellora::scenes::StartUpWatch::kExitCode, [this] { return player().time().unscaledTime; });
    player().LoadSceneNow(vellora::scenes::kStartUp);
    RunSeconds(19);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(engine::Application::isQuitRequested());
    RunSeconds(2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "start-up failed after 20 s: the cloud does not answer");
    EXPECT_TRUE(engine::Application::isQuitRequested());
    EXPECT_EQ(player().application().exitCode, vellora::scenes::StartUpWatch::kExitCode);
}

// The table that keeps failing while the cloud is reachable is named with its last error.
TEST_F(StartUpFlowTest, AScriptedRunWhoseTableNeverLoadsNamesTheLastError) {
    emulator_->faults().Add(sdk::cloud::Fault::Answer("/v0/b/*/o/Languages*", 503).OnMethod("GET"));
    std::vector<std::string> lines;
    vellora::scenes::StartUpWatch watch(
        player(), 30, [&](const std::string& line) { lines.push_back(line); },
        vellora::scenes::StartUpWatch::kExitCode, [this] { return player().time().unscaledTime; });
    player().LoadSceneNow(vellora::scenes::kStartUp);
    RunSeconds(31);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("start-up failed after 30 s: the localization table did not load: "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("503"), std::string::npos) << lines[0];
}

}  // namespace
