// The app's start-up scene on a real emulator: offline it waits behind the notice, online it loads the
// localization table and moves on to the AR scene.

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "engine/web/HttpTransport.h"
#include "scenes/AppScenes.h"
#include "scenes/SceneNames.h"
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
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && ActiveScene() != vellora::scenes::kMain; ++i) {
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

}  // namespace
