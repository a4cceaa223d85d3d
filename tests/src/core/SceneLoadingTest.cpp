// The start-up scene: the stored log switch, the connectivity polling, the minimum wait and the
// localization table, all in simulated frames. The start-up objects stand beside the real cloud data
// reader on the emulator; where a case needs the table to arrive at a chosen moment, the reader's
// localization download is held by the test, and everything else the reader does is its own.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/GoogleFirebaseDataGet.h"
#include "core/LocalizationEventSetting.h"
#include "core/LocalizationFileSettings.h"
#include "core/SceneLoading.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/tasks/Task.h"
#include "tests/src/cloud/CloudDataFixture.h"

namespace {

using vellora::GoogleFirebaseDataGet;
using vellora::LocalizationEventSetting;
using vellora::SceneLoading;
using TableText = engine::Result<std::string>;

constexpr double kFrame = engine::Player::kDefaultStep;
// The test's step to a chosen moment, a wait's last frame, the condition check and the queued load.
constexpr double kSlack = 4.5 * kFrame;
constexpr const char* kTableStart = "테이블 로딩 시작.";
constexpr const char* kTableObject = "Languages/LanguagesTypoFix_Dev.csv";
const std::string kTable = "KEY,ko,en,zh,th,es,ja\nYES_BUTTON,예,Yes,是,ใช่,Sí,はい\n";

// The localization download the test holds: when it was asked for, and its completion. Outlives the
// start-up scene.
struct HeldTable {
    engine::TaskCompletionSource<TableText> download;
    std::vector<double> requestedAt;
};

// The real reader, except that the localization download completes when the test says so.
class HeldTableReader : public GoogleFirebaseDataGet {
public:
    std::shared_ptr<HeldTable> held;

    engine::Task<TableText> GetLocalizationSetting() override {
        held->requestedAt.push_back(engine::Player::Current().time().time);
        return held->download.task();
    }
};

class SceneLoadingTest : public cloud_data_test::CloudDataTest {
protected:
    enum class Reader { Held, Real };
    enum class StartOrder { ControllerFirst, ReaderFirst };

    SceneLoadingTest() {
        engine::PlayerPrefs::SetInt(SceneLoading::LogEnableKey, 1);  // the log is what the tests read
        player().RegisterScene("StartUp", [](engine::Scene&) {});
        player().RegisterScene("Next", [this](engine::Scene&) {
            nextLoadedAt_ = Now();
            engine::GameObject::Create("Main");
        });
    }
    ~SceneLoadingTest() override { engine::Debug::SetLogEnabled(true); }

    // The start-up scene's objects, made in the order their first frames run.
    void BuildStartUp(Reader kind, StartOrder order = StartOrder::ControllerFirst) {
        if (order == StartOrder::ReaderFirst) AddReader(kind);
        controller_ = engine::GameObject::Create("SceneLoading")->AddComponent<SceneLoading>();
        controller_->loadingSceneName = "Next";
        localization_ = engine::GameObject::Create("Localization")->AddComponent<LocalizationEventSetting>();
        if (order == StartOrder::ControllerFirst) AddReader(kind);
    }

    void SetOnline(bool online) {
        player().application().forcedReachability =
            online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                   : engine::NetworkReachability::NotReachable;
    }
    double Now() { return player().time().time; }
    void RunUntilTime(double t) {
        player().RunUntil([&] { return Now() >= t; }, t - Now() + 1.0);
    }
    bool NextLoaded() const { return nextLoadedAt_.has_value(); }
    bool NoticeShown() {
        if (!notice_) {
            ADD_FAILURE() << "the start-up scene is gone";
            return false;
        }
        return notice_->activeSelf();
    }
    void ReleaseTable() { held_->download.SetResult(TableText::Ok(kTable)); }
    // When the wait began: the loader asks for the table right after the wait routine starts.
    double WaitStartedAt() const { return held_->requestedAt.at(0); }

    engine::Ref<SceneLoading> controller_;
    engine::Ref<LocalizationEventSetting> localization_;
    engine::Ref<GoogleFirebaseDataGet> reader_;
    engine::Ref<engine::GameObject> notice_;
    std::shared_ptr<HeldTable> held_;
    std::optional<double> nextLoadedAt_;

private:
    void AddReader(Reader kind) {
        notice_ = engine::GameObject::Create("InternetLost");
        notice_->SetActive(false);
        auto* holder = engine::GameObject::Create("GoogleFirebaseDataGet");
        if (kind == Reader::Held) {
            held_ = std::make_shared<HeldTable>();
            auto* held = holder->AddComponent<HeldTableReader>();
            held->held = held_;
            reader_ = held;
        } else {
            reader_ = holder->AddComponent<GoogleFirebaseDataGet>();
        }
        reader_->httpTransport = &transport();
        reader_->objInternetLost = notice_;
    }
};

TEST_F(SceneLoadingTest, TheStoredDebugLogSwitchTurnsTheLogOnOnlyForTheNumberOne) {
    struct Case {
        const char* name;
        void (*store)();
        bool enabled;
    };
    const Case cases[] = {
        {"1", [] { engine::PlayerPrefs::SetInt("DebugLog", 1); }, true},
        {"0", [] { engine::PlayerPrefs::SetInt("DebugLog", 0); }, false},
        {"absent", [] { engine::PlayerPrefs::DeleteKey("DebugLog"); }, false},
        {"2", [] { engine::PlayerPrefs::SetInt("DebugLog", 2); }, false},
        {"-1", [] { engine::PlayerPrefs::SetInt("DebugLog", -1); }, false},
        {"the text \"1\"", [] { engine::PlayerPrefs::SetString("DebugLog", "1"); }, false},
        {"the float 1.0", [] { engine::PlayerPrefs::SetFloat("DebugLog", 1.0f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayerPrefs::DeleteKey("DebugLog");
        c.store();
        engine::Debug::SetLogEnabled(!c.enabled);
        engine::GameObject::Create("SceneLoading")->AddComponent<SceneLoading>();
        EXPECT_EQ(engine::Debug::logEnabled(), c.enabled);
    }
}

TEST_F(SceneLoadingTest, TheNextSceneComesAfterTheMinimumWaitAndOnceTheTableIsLoaded) {
    struct Case {
        const char* name;
        int waitSeconds;
        double tableAfter;
        double nextAfter;  // both measured from the start of the wait
    };
    const Case cases[] = {
        {"table early: the wait decides", 2, 0.5, 2.0},
        {"table late: right after it loads", 2, 5.0, 5.0},
        {"a longer wait set by the scene", 4, 1.0, 4.0},
        {"no wait: the table decides", 0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player().LoadSceneNow("StartUp");  // a fresh start-up scene, and a fresh table, for every case
        nextLoadedAt_.reset();
        BuildStartUp(Reader::Held);
        localization_->localizeFile = std::make_shared<vellora::LocalizationFileSettings>();
        controller_->waitSeconds = c.waitSeconds;
        player().RunFrames(1);
        ASSERT_EQ(held_->requestedAt.size(), 1u) << "the reader's own first check starts the wait";
        const double start = WaitStartedAt();

        RunUntilTime(start + c.tableAfter);
        ReleaseTable();
        player().RunUntil([&] { return NextLoaded(); }, c.nextAfter + 1.0);
        ASSERT_TRUE(NextLoaded());
        EXPECT_GE(*nextLoadedAt_ - start, c.nextAfter);
        EXPECT_LE(*nextLoadedAt_ - start, c.nextAfter + kSlack);
        EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Next");
    }
}

TEST_F(SceneLoadingTest, WhenTheReaderStartsFirstTheWaitBeginsWithTheFirstPollAfterThreeSeconds) {
    BuildStartUp(Reader::Held, StartOrder::ReaderFirst);
    player().RunFor(2.9);
    EXPECT_TRUE(held_->requestedAt.empty());

    player().RunUntil([&] { return !held_->requestedAt.empty(); }, 1.0);
    ASSERT_EQ(held_->requestedAt.size(), 1u);
    EXPECT_NEAR(WaitStartedAt(), kFrame + 3.0, kSlack);
    ReleaseTable();
    player().RunUntil([&] { return NextLoaded(); }, 3.0);
    ASSERT_TRUE(NextLoaded());
    EXPECT_NEAR(*nextLoadedAt_ - WaitStartedAt(), 2.0, kSlack);
}

TEST_F(SceneLoadingTest, RepeatedSuccessfulChecksStartTheWaitOnlyOnce) {
    BuildStartUp(Reader::Held);
    player().RunFrames(1);

    // Polls at 3 s and 6 s find the device online again; a restarted wait would end only at 8 s.
    RunUntilTime(7.0);
    const std::string onlineCheck =
        std::string("CheckInternet False ") +
        engine::ToString(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(log_.Count(onlineCheck), 3u);
    EXPECT_FALSE(NextLoaded());
    ReleaseTable();
    player().RunUntil([&] { return NextLoaded(); }, 2.0);
    ASSERT_TRUE(NextLoaded());
    EXPECT_LE(*nextLoadedAt_, 7.0 + kSlack);
    EXPECT_EQ(held_->requestedAt.size(), 1u);
    EXPECT_EQ(log_.Count(kTableStart), 1u);
}

TEST_F(SceneLoadingTest, GoingOfflineStopsTheWaitAndComingBackStartsAFreshOne) {
    BuildStartUp(Reader::Held);
    player().RunFrames(1);
    ASSERT_EQ(held_->requestedAt.size(), 1u);
    EXPECT_FALSE(NoticeShown());

    SetOnline(false);
    RunUntilTime(3.5);  // the poll at 3 s finds the device offline
    EXPECT_TRUE(NoticeShown());
    ReleaseTable();
    RunUntilTime(5.0);
    ASSERT_FALSE(NextLoaded()) << "the stopped wait would have loaded the scene as soon as the table came";

    SetOnline(true);
    RunUntilTime(6.0 + 2.0 - 0.1);  // the poll at 6 s starts a new two-second wait
    ASSERT_FALSE(NextLoaded());
    EXPECT_FALSE(NoticeShown());
    player().RunUntil([&] { return NextLoaded(); }, 1.0);
    ASSERT_TRUE(NextLoaded());
    EXPECT_NEAR(*nextLoadedAt_, kFrame + 6.0 + 2.0, kSlack);
    EXPECT_EQ(held_->requestedAt.size(), 1u) << "the table is downloaded once";
}

TEST_F(SceneLoadingTest, OfflineAtStartTheAppStaysThenLoadsTheTableFromTheCloudOnceOnline) {
    Seed(kTableObject, kTable);
    SetOnline(false);
    BuildStartUp(Reader::Real);

    player().RunFrames(1);
    EXPECT_TRUE(NoticeShown());
    RunUntilTime(4.0);  // the poll at 3 s is offline too
    EXPECT_TRUE(NoticeShown());
    ASSERT_FALSE(NextLoaded());
    EXPECT_EQ(log_.Count(kTableStart), 0u);
    EXPECT_TRUE(Requests(kTableObject).empty());

    SetOnline(true);
    RunUntilTime(6.2);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(log_.Count(kTableStart), 1u);

    ASSERT_TRUE(TickUntil([&] { return NextLoaded(); }));
    EXPECT_GE(*nextLoadedAt_, 6.0 + 2.0);
    const auto& table = vellora::LocalizationFileSettings::ForThisRun()->LocalizeFile();
    ASSERT_TRUE(table.contains("YES_BUTTON"));
    EXPECT_EQ(table.at("YES_BUTTON").at(1), "Yes");
    EXPECT_EQ(Requests(kTableObject).size(), 2u) << "the link and the download, once";
}

TEST_F(SceneLoadingTest, WithoutALocalizationLoaderTheSceneIsRequestedEveryWaitUntilItLoads) {
    controller_ = engine::GameObject::Create("SceneLoading")->AddComponent<SceneLoading>();
    controller_->loadingSceneName = "Later";
    const std::string refused = "Scene 'Later' couldn't be loaded because it has not been registered";

    RunUntilTime(6.5);
    EXPECT_EQ(log_.Count(refused), 3u) << "requests at 2, 4 and 6 s";

    std::optional<double> laterAt;
    player().RegisterScene("Later", [&](engine::Scene&) { laterAt = Now(); });
    RunUntilTime(9.0);
    ASSERT_TRUE(laterAt.has_value());
    EXPECT_NEAR(*laterAt, kFrame + 8.0, kSlack);
    EXPECT_EQ(log_.Count(refused), 3u);
}

}  // namespace
