// The content bundle controller against the real cloud emulator on loopback, with real bundles: the marker
// list, placement records, bundle downloads into the scene registry with progress and failures, the
// exhibit behaviour dispatch, tap interactions and the local file rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/BundleTransformData.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "content/AssetBundleCont.h"
#include "core/DataManager.h"
#include "engine/Engine.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/io/Files.h"
#include "exhibits/ArContent_Common.h"
#include "exhibits/BaseArContent.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ObjectInteraction.h"
#include "tests/src/cloud/CloudDataFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using cloud_data_test::AnswerOnce;
using UtilModule::AssetBundle::IAssetController;
using vellora::AssetBundleCont;
using vellora::BaseArContent;
using vellora::BundleTransformData;
using vellora::DataManager;
using vellora::ExhibitRegistry;
using vellora::GoogleFirebaseDataGet;
using vellora::TargetTransformData;

namespace fs = std::filesystem;

constexpr const char* kListObject = "ImageTargetList/ImageTargetListData.json";
constexpr const char* kTransformObject = "TransformData/android/BS/m-bs-18.json";
// A placement document whose root record is named "Bundle", not after the content.
const std::string kTransformDocument =
    R"({"RootData":{"name":"Bundle","filePath":"m-bs-18.jpg","position_x":1.0,"position_y":0.5,"position_z":-2.0,)"
    R"("rotation_x":0.0,"rotation_y":0.0,"rotation_z":0.0,"scale_x":1.0,"scale_y":1.0,"scale_z":1.0,"version":3},)"
    R"("ChildTransformDatas":[],"ChangeTransformData":[]})";
// Compared with the logged text byte for byte, so the escapes have to stay as written. The line is
// expected once per checked name, interactive or not.
constexpr const char* kInteractionLine =
    "Interactable Object Script \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";

// A real bundle: one asset per name, each a single root node of that name.
std::string WriteBundle(const std::vector<std::string>& assetNames) {
    // Each name gets one node and one scene holding just that node. The scene name is what the
    // tests later read back as the asset name.
    engine::AssetBundleWriter writer;
    for (const std::string& name : assetNames) {
        const int node = writer.AddNode({.name = name});
        writer.AddScene(name, {node});
    }
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failure the caller goes on with an empty string.
    std::string glb = writer.Write(&error);
    EXPECT_FALSE(glb.empty()) << error;
    return glb;
}

// Counts messages, not occurrences: a message that holds the part twice adds 1. Used where the
// rest of a log line varies.
std::size_t CountContaining(const engine::LogCapture& log, const std::string& part) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const std::string& m) { return m.find(part) != std::string::npos; }));
}

// An exhibit class registered for the duration of a test.
class RecordingExhibit : public BaseArContent {
public:
    // Records the call first and then hands on to the base class, so the base handling still takes
    // place under the recorder.
    void SetContent(engine::GameObject* bundle) override {
        ++setContentCalls;
        contentRoot = bundle;
        BaseArContent::SetContent(bundle);
    }
    // Both platform hooks raise the same counter, so the tests hold whichever platform's hook gets
    // called.
    void SetContentForAos(engine::GameObject*) override { ++platformCalls; }
    void SetContentForIos(engine::GameObject*) override { ++platformCalls; }

    int setContentCalls = 0;
    int platformCalls = 0;
    engine::GameObject* contentRoot = nullptr;
};

// Puts a recording class in place of a registered one (or of none) and restores it after.
struct ScopedExhibit {
    // The old factory is read in the initializer list, before the body changes the registration.
    // Read any later, it would be the recording class, and the destructor would restore the wrong
    // one.
    explicit ScopedExhibit(std::string name, bool unregister = false)
        : className(std::move(name)), previous(ExhibitRegistry::FactoryFor(className)) {
        if (unregister) {
            ExhibitRegistry::UnregisterExhibit(className);
        } else {
            ExhibitRegistry::RegisterExhibit(className, ExhibitRegistry::FactoryOf<RecordingExhibit>());
        }
    }
    // Runs also when a fatal assertion leaves the test early, so a changed registration does not
    // leak into the next test. An empty previous factory means the name had no class, so it is
    // unregistered again.
    ~ScopedExhibit() {
        if (previous) {
            ExhibitRegistry::RegisterExhibit(className, previous);
        } else {
            ExhibitRegistry::UnregisterExhibit(className);
        }
    }
    // Has to stay declared before previous: members are initialized in declaration order, and the
    // lookup for previous reads className.
    std::string className;
    ExhibitRegistry::Factory previous;
};

// ---- against the emulator ----

class AssetBundleContTest : public cloud_data_test::CloudDataTest {
protected:
    AssetBundleContTest() {
        notice_ = engine::GameObject::Create("InternetLost");
        reader_ = engine::GameObject::Create("GoogleFirebaseDataGet")->AddComponent<GoogleFirebaseDataGet>();
        // Reader and controller are given the fixture's transport here, before the first frame,
        // because the reader begins sending in that frame.
        reader_->httpTransport = &transport();
        reader_->objInternetLost = notice_;
        cont_ = engine::GameObject::Create("AssetBundleCont")->AddComponent<AssetBundleCont>();
        cont_->httpTransport = &transport();
        cont_->_googleFirebaseDataGet = reader_;
        cont_->registry = engine::Ref(DataManager::Instance());
        // Keeps each reported value in order of arrival, so that tests can check the whole course
        // of a transfer and not just its end.
        controller().AddTransferUIShow([this](float value) { progress_.push_back(value); });
    }

    // The first frame starts the reader; what it sends and logs then is left behind.
    void StartReader() {
        player().RunFrames(1);
        ASSERT_TRUE(TickUntil([&] { return !Requests("app_menu/0").empty(); }));
        // Cleared only once the reader's request has been seen; cleared earlier, start-up lines
        // could still arrive and spoil the counts of a test.
        log_.Clear();
    }

    // Tests call through the interface, as a user of the controller would, and touch cont_ itself
    // only for wiring and activation.
    IAssetController& controller() { return *cont_; }

    // Asks the cloud for the download address of an object. A failure is recorded without ending
    // the test, and the empty string returned then makes the following download fail as well.
    std::string LinkOf(const std::string& objectPath) {
        auto link = cloud().storage().GetDownloadUrlAsync(objectPath);
        if (!Settle(link) || !link.Result().ok()) {
            ADD_FAILURE() << "no link for " << objectPath;
            return {};
        }
        return link.Result().url;
    }
    // Stores the object before asking for its link, so that the lookup finds it.
    std::string SeedBundle(const std::string& objectPath, const std::vector<std::string>& assetNames) {
        Seed(objectPath, WriteBundle(assetNames));
        return LinkOf(objectPath);
    }

    // Downloads through the controller and waits for the template (null for a failure, whose error is
    // kept in lastError_).
    engine::GameObject* Download(const std::string& url, const std::string& bundlename,
                                 const std::string& assetBundleName) {
        auto task = controller().DownloadBundle(url, bundlename, assetBundleName);
        if (!TickUntil([&] { return task.IsCompleted(); }, 3000)) {
            ADD_FAILURE() << "the download did not complete";
            return nullptr;
        }
        const engine::Result<engine::GameObject*>& result = task.Result();
        // Copied for each completed download, so it belongs to the latest one. A download that
        // times out returns earlier and leaves the previous error in place.
        lastError_ = result.error;
        if (result) {
            EXPECT_NE(*result, nullptr) << "success always holds the template";
        }
        // A failed result holds no value and becomes null here, so callers test one pointer and
        // look into lastError_ for the reason.
        return result.value.value_or(nullptr);
    }
    engine::Error lastError_;

    // Uses find because indexing the map would insert an empty entry for an unknown name, and the
    // check itself would then change the registry. Null means that no bundle is registered under
    // the name.
    std::shared_ptr<engine::AssetBundle> Loaded(const std::string& bundlename) {
        auto& bundles = DataManager::Instance()->BundleData();
        auto it = bundles.find(bundlename);
        return it == bundles.end() ? nullptr : it->second;
    }

    engine::Ref<engine::GameObject> notice_;
    engine::Ref<GoogleFirebaseDataGet> reader_;
    engine::Ref<AssetBundleCont> cont_;
    std::vector<float> progress_;
};

TEST_F(AssetBundleContTest, TheMarkerMapKeepsTheFirstRecordOfANameAndTheCallbackGetsTheWholeList) {
    StartReader();
    // The name m-bs-18 appears twice with different bundle names, which tells first-wins from
    // last-wins.
    Seed(kListObject, R"({"targets":[{"name":"m-bs-18","filePath":"first.jpg","assetBundleName":"first"},)"
                      R"({"name":"m-jj-05","filePath":"jj.jpg","assetBundleName":"jj"},)"
                      R"({"name":"m-bs-18","filePath":"second.jpg","assetBundleName":"second"}]})");

    // An optional keeps a callback that has not come apart from one that came with an empty list.
    std::optional<std::vector<TargetTransformData>> received;
    controller().GetAllAssetTransform(
        [&](std::vector<TargetTransformData> list) { received = std::move(list); });
    ASSERT_TRUE(TickUntil([&] { return received.has_value(); }, 3000));

    // The callback's list keeps the duplicate, 3 records with "second" at index 2, while the
    // lookup by name answers with "first".
    ASSERT_EQ(received->size(), 3u);
    EXPECT_EQ((*received)[2].AssetBundleName(), "second");
    const TargetTransformData* first = controller().GetAssetTransform("m-bs-18");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->AssetBundleName(), "first");
    ASSERT_NE(controller().GetAssetTransform("m-jj-05"), nullptr);
    EXPECT_EQ(controller().GetAssetTransform("m-kc-01"), nullptr);
}

TEST_F(AssetBundleContTest, AMarkerListThatDoesNotParseLeavesTheMapEmptyAndCallsNothing) {
    StartReader();
    // The object exists and downloads normally; the failure lies in the parsing alone.
    Seed(kListObject, "{not json");

    int calls = 0;
    controller().GetAllAssetTransform([&](std::vector<TargetTransformData>) { ++calls; });
    // The callback is expected to stay silent, so it cannot serve as the signal. The log line for
    // the finished read is awaited instead, and two more frames let the parsing follow.
    ASSERT_TRUE(TickUntil([&] { return log_.Contains("로딩 성공"); }, 3000));
    player().RunFrames(2);

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(controller().GetAssetTransform("m-bs-18"), nullptr);
    EXPECT_TRUE(log_.ContainsSubstring("[AssetBundleCont] Cannot read the marker list"));
}

// A first read that fails (the cloud drops the connection at start-up) is reported and tried again after
// 1 s, then 2 s of simulated time; the list then arrives once. A read that never succeeds gives up after
// kMarkerListAttempts with the reason, and the list callback is never called.
TEST_F(AssetBundleContTest, AFailedMarkerListReadIsReportedAndTriedAgainWithBackOff) {
    struct Case {
        const char* name;
        // How many matching requests the fault drops. 100 is far more than the attempts need, so
        // in the second case no read gets through.
        int drops;
        bool arrives;
    };
    const Case cases[] = {{"two dropped reads", 2, true}, {"a cloud that never answers", 100, false}};
    StartReader();
    Seed(kListObject, R"({"targets":[{"name":"m-bs-18","filePath":"m-bs-18.jpg"}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        // The handle is kept so the fault can be removed after the round; most of the 100 drops
        // would otherwise remain in force.
        const auto dropped = emulator().faults().Add(
            sdk::cloud::Fault::Drop("/v0/b/*/o/ImageTargetList/*").OnMethod("GET").Times(c.drops));
        std::vector<double> startedAt;
        int calls = 0;
        controller().GetAllAssetTransform([&](std::vector<TargetTransformData>) { ++calls; });
        // Counts the line logged at the start of each read. The log is cleared per case, so the
        // count begins at zero.
        const auto attempts = [&] { return log_.Count("로딩:ImageTargetList 시작."); };
        std::vector<double> failedAt;
        // The condition also does the recording. On each tick it stamps every new start or failure
        // line with the current simulated time, so the stamps are exact to about one tick. Both
        // loops must run before the return, or the last events would be missed.
        ASSERT_TRUE(TickUntil([&] {
            while (startedAt.size() < attempts()) startedAt.push_back(player().time().time);
            while (failedAt.size() < CountContaining(log_, "Marker list not read:"))
                failedAt.push_back(player().time().time);
            return calls > 0 || log_.ContainsSubstring("[AssetBundleCont] Cannot read the marker list");
        }));
        // A few more frames would reveal a second callback or one that comes after giving up.
        player().RunFrames(3);
        emulator().faults().Remove(dropped);

        // The cloud client may spend more than one drop on a read of its own; what counts is that reads
        // failed, were reported, and were tried again.
        if (c.arrives) {
            EXPECT_GE(failedAt.size(), 1u);
        } else {
            EXPECT_EQ(startedAt.size(), std::size_t(AssetBundleCont::kMarkerListAttempts));
        }
        // Holds for both endings. If the list arrives, the last read has no failure. If the
        // controller gives up, its last failure is logged as the final message and not as "Marker
        // list not read:", so 5 starts stand against 4 such lines.
        ASSERT_EQ(startedAt.size(), failedAt.size() + 1);
        EXPECT_EQ(calls, c.arrives ? 1 : 0);
        // Each wait doubles, in simulated time, from the failure to the next read.
        for (std::size_t i = 0; i + 1 < startedAt.size(); ++i) {
            // The shift doubles the wait with each failure. Starting from 1 s, the four waits
            // between 5 attempts are 1, 2, 4 and 8 s.
            const double wait = AssetBundleCont::kMarkerListFirstRetrySeconds * double(1 << i);
            // The tolerance absorbs the stamping once per tick; the waits differ by at least a
            // second, so a wrong step still shows.
            EXPECT_NEAR(startedAt[i + 1] - failedAt[i], wait, 0.05) << "wait " << i;
        }
        // Expected in both cases, since each of them has at least one failed read before a further
        // try.
        EXPECT_TRUE(log_.ContainsSubstring("; trying again in 1 s"));
        EXPECT_EQ(log_.ContainsSubstring("[AssetBundleCont] Cannot read the marker list"), !c.arrives);
        if (c.arrives) {
            EXPECT_NE(controller().GetAssetTransform("m-bs-18"), nullptr);
        } else {
            EXPECT_TRUE(log_.ContainsSubstring("(5 attempts)"));
        }
    }
}

TEST_F(AssetBundleContTest, AStoredPlacementRecordIsReturnedAtOnceWithProgressOneEvenWithoutAUrl) {
    StartReader();
    auto stored = std::make_shared<BundleTransformData>();
    controller().SetLocalAssetBundleTransformData("m-bs-18", stored);
    // Taken after the start-up request, so that a growth of this number could come only from the
    // call under test.
    const auto requestsBefore = Requests().size();

    auto task = controller().DownloadAssetBundleTransformData("m-bs-18", "");
    // No frame has run since the call, so the stored record has to be answered inside the call
    // itself. The empty address would not allow a download anyway.
    ASSERT_TRUE(task.IsCompletedSuccessfully());  // before any frame
    ASSERT_TRUE(task.Result());
    // Compares pointers: the caller gets the very record that was stored, not an equal copy.
    EXPECT_EQ(*task.Result(), stored);
    EXPECT_EQ(progress_, std::vector<float>{1.0f});
    // A request sent late would need frames to go out, so some are run before the count is
    // compared.
    player().RunFrames(3);
    EXPECT_EQ(Requests().size(), requestsBefore);

    // Setting again replaces the record under that name.
    auto replacement = std::make_shared<BundleTransformData>();
    controller().SetLocalAssetBundleTransformData("m-bs-18", replacement);
    EXPECT_EQ(controller().GetAssetBundleTransformData("m-bs-18"), replacement);
    EXPECT_EQ(controller().GetAssetBundleTransformData("m-bs-19"), nullptr);
}

TEST_F(AssetBundleContTest, ADownloadedPlacementRecordIsStoredUnderItsRootNameNotTheContentName) {
    StartReader();
    Seed(kTransformObject, kTransformDocument);
    const std::string url = LinkOf(kTransformObject);

    auto task = controller().DownloadAssetBundleTransformData("m-bs-18", url);
    ASSERT_TRUE(TickUntil([&] { return task.IsCompleted(); }, 3000));
    ASSERT_TRUE(task.Result()) << task.Result().error;
    ASSERT_NE(*task.Result(), nullptr);
    // The key comes from the name in the document's root record, "Bundle", and not from the
    // requested "m-bs-18". A later lookup by the content name therefore finds nothing, as the next
    // line shows.
    EXPECT_EQ(controller().GetAssetBundleTransformData("Bundle"), *task.Result());
    EXPECT_EQ(controller().GetAssetBundleTransformData("m-bs-18"), nullptr);
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back(), 1.0f);
}

TEST_F(AssetBundleContTest, APlacementDocumentThatCannotBeReadFailsWithTheReasonAndEndsProgress) {
    StartReader();
    // The transfer succeeds and the document fails to parse, which is why the code below is
    // BadData and not a transfer error.
    Seed(kTransformObject, "{broken");
    const std::string url = LinkOf(kTransformObject);

    auto task = controller().DownloadAssetBundleTransformData("m-bs-18", url);
    ASSERT_TRUE(TickUntil([&] { return task.IsCompleted(); }, 3000));
    ASSERT_FALSE(task.Result());
    EXPECT_EQ(task.Result().error.code, engine::ErrorCode::BadData);
    EXPECT_NE(task.Result().error.message.find("is not a placement document"), std::string::npos);
    // The list holds a single value: even a failure has to report 1, or a progress display would
    // stay open.
    EXPECT_EQ(progress_, std::vector<float>{1.0f});
    EXPECT_EQ(controller().GetAssetBundleTransformData("Bundle"), nullptr);
}

TEST_F(AssetBundleContTest, TheBundleAssetIsChosenByTheAssetBundleNameWithDefaultMeaningTheMarker) {
    StartReader();
    struct Case {
        const char* bundlename;
        const char* assetBundleName;
        const char* expectedAsset;  // null: none
    };
    // Each bundle holds two assets, one named like the marker and one named "Other".
    // "default_Bundle" stands for the marker's own asset, another name is looked up literally, and
    // "Missing" is in neither.
    const Case cases[] = {
        {"m-bs-18", "default_Bundle", "m-bs-18"},
        {"m-bs-19", "Other", "Other"},
        {"m-bs-20", "Missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundlename);
        const std::string url =
            SeedBundle(std::string("Bundles/") + c.bundlename + ".assetbundle", {c.bundlename, "Other"});
        engine::GameObject* asset = Download(url, c.bundlename, c.assetBundleName);
        if (c.expectedAsset) {
            ASSERT_NE(asset, nullptr);
            EXPECT_EQ(asset->name(), c.expectedAsset);
        } else {
            EXPECT_EQ(asset, nullptr);
            // The message has to name the missing asset, so that the log tells which one was asked
            // for.
            EXPECT_EQ(lastError_.code, engine::ErrorCode::NotFound);
            EXPECT_NE(lastError_.message.find(c.assetBundleName), std::string::npos) << lastError_;
        }
        // The bundle is registered whether or not it held the asset.
        const auto bundle = Loaded(c.bundlename);
        // A missing asset does not undo the loading: the download reports NotFound while the
        // bundle stays in the registry.
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{c.bundlename, "Other"}));
    }
}

TEST_F(AssetBundleContTest, ASecondRequestForALoadedBundleTakesTheBundleNameAssetFromTheLoadedBundle) {
    StartReader();
    const std::string url = SeedBundle("Bundles/m-bs-18.assetbundle", {"m-bs-18", "Other"});
    // Loads and registers the bundle while asking for "Other", so the second request below can be
    // seen to answer with a different asset.
    ASSERT_NE(Download(url, "m-bs-18", "Other"), nullptr);
    const auto first = Loaded("m-bs-18");
    ASSERT_NE(first, nullptr);

    // The second download is fetched but not opened: even a body that is no bundle does not matter.
    Seed("Bundles/again.assetbundle", "not a bundle");
    const std::string againUrl = LinkOf("Bundles/again.assetbundle");
    // Shows that the second request really goes over the network, although its body is then left
    // unused.
    const auto downloadsBefore = Requests("again.assetbundle").size();
    engine::GameObject* asset = Download(againUrl, "m-bs-18", "Other");

    EXPECT_GT(Requests("again.assetbundle").size(), downloadsBefore);
    // The request names "Other" again, yet for a bundle already loaded the asset called like the
    // bundle is returned, and the asset name argument has no effect.
    EXPECT_EQ(asset, first->LoadAsset("m-bs-18"));
    // Same pointer as before: the registered bundle is kept, not replaced by the second download.
    EXPECT_EQ(Loaded("m-bs-18"), first);
}

TEST_F(AssetBundleContTest, FailedAnswersAndBodiesThatAreNoBundleCheckTheConnectionEndProgressAndFail) {
    StartReader();
    struct Case {
        const char* name;
        int status;  // 0: a 200 answer whose body is no bundle
        engine::ErrorCode code;
    };
    // Two cases fail by the HTTP status and one by the content: 404 gives NotFound, 500 gives
    // Refused, and a 200 with a useless body gives BadData.
    const Case cases[] = {{"m-bs-04", 404, engine::ErrorCode::NotFound},
                          {"m-bs-05", 500, engine::ErrorCode::Refused},
                          {"m-bs-06", 0, engine::ErrorCode::BadData}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string objectPath = std::string("Bundles/") + c.name + ".assetbundle";
        if (c.status == 0) {
            // Starts with the four letters that open a binary glTF file, so a check of the first
            // bytes alone would accept it. The rest has to be rejected too.
            Seed(objectPath, std::string("glTF") + std::string(40, '\x01'));
        } else {
            // For the status cases the stored bundle is sound, so the injected answer is the sole
            // cause of the failure.
            Seed(objectPath, WriteBundle({c.name}));
        }
        const std::string url = LinkOf(objectPath);
        // Added after the link was fetched. The path pattern also fits the link lookup, which
        // could otherwise use up the one-time answer before the download starts.
        if (c.status != 0) emulator().faults().Add(AnswerOnce("/v0/b/*/o/" + objectPath, c.status));
        // The log is not cleared between cases, so the check is for a growth of exactly one
        // connection check per failure.
        const std::size_t checksBefore = CountContaining(log_, "CheckInternet");
        // Without this the closing 1 of the previous case would satisfy the progress check below.
        progress_.clear();

        EXPECT_EQ(Download(url, c.name, "default_Bundle"), nullptr);
        EXPECT_EQ(lastError_.code, c.code) << lastError_;
        EXPECT_EQ(CountContaining(log_, "CheckInternet"), checksBefore + 1);
        ASSERT_FALSE(progress_.empty());
        EXPECT_EQ(progress_.back(), 1.0f);
        // Unlike a missing asset, a failed transfer or an unreadable body must leave no entry; one
        // left behind would make the next request treat the bundle as loaded.
        EXPECT_EQ(Loaded(c.name), nullptr);
    }
}

TEST_F(AssetBundleContTest, TransferProgressRisesWhileTheBundleArrivesAndTheSpawnRoadEndsItAtOne) {
    StartReader();
    const std::string url = SeedBundle("Bundles/m-bs-18.assetbundle", {"m-bs-18"});
    Seed(kTransformObject, kTransformDocument);
    const std::string transformUrl = LinkOf(kTransformObject);
    // A slow answer, so that the download is seen in flight for several frames.
    sdk::cloud::Fault slow =
        sdk::cloud::Fault::Delay("/v0/b/*/o/Bundles/m-bs-18.assetbundle", std::chrono::milliseconds(150));
    // Added after both links were fetched and limited to one use, so the delay falls on the bundle
    // download itself.
    emulator().faults().Add(slow.Times(1));

    ASSERT_NE(Download(url, "m-bs-18", "default_Bundle"), nullptr);
    ASSERT_GE(progress_.size(), 2u);
    // The first value has to lie below 1, which shows that progress was reported while the
    // transfer was still under way.
    EXPECT_LT(progress_.front(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));

    auto placement = controller().DownloadAssetBundleTransformData("m-bs-18", transformUrl);
    ASSERT_TRUE(TickUntil([&] { return placement.IsCompleted(); }, 3000));
    EXPECT_TRUE(placement.Result()) << placement.Result().error;
    // Checked again over the values of both steps together: the placement download must not make
    // the progress fall back after the bundle download.
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
    EXPECT_EQ(progress_.back(), 1.0f);
}

TEST_F(AssetBundleContTest, ADownloadCutShortByDeactivatingTheControllerFailsCanceled) {
    StartReader();
    const std::string url = SeedBundle("Bundles/m-bs-18.assetbundle", {"m-bs-18"});
    sdk::cloud::Fault slow =
        sdk::cloud::Fault::Delay("/v0/b/*/o/Bundles/m-bs-18.assetbundle", std::chrono::milliseconds(300));
    emulator().faults().Add(slow.Times(1));

    auto task = controller().DownloadBundle(url, "m-bs-18", "default_Bundle");
    // Two frames let the request start, while the delay of 300 ms keeps it unfinished; the next
    // line confirms this before the controller is switched off.
    player().RunFrames(2);
    ASSERT_FALSE(task.IsCompleted());
    cont_->gameObject()->SetActive(false);  // stops the controller's routines
    // Stopping the routines must still complete the task. A task left open would keep its caller
    // waiting for good.
    ASSERT_TRUE(TickUntil([&] { return task.IsCompleted(); }, 600));
    ASSERT_FALSE(task.Result());
    EXPECT_EQ(task.Result().error.code, engine::ErrorCode::Canceled);
    // A canceled download leaves nothing in the registry, so a later request starts afresh.
    EXPECT_EQ(Loaded("m-bs-18"), nullptr);

    // An inactive controller sends nothing: the caller still gets an answer.
    const auto sent = Requests().size();
    auto refused = controller().DownloadBundle(url, "m-bs-18", "default_Bundle");
    // No frame has run since the call: an inactive controller answers Canceled immediately, as
    // there is no routine that could finish the task later.
    ASSERT_TRUE(refused.IsCompleted());
    ASSERT_FALSE(refused.Result());
    EXPECT_EQ(refused.Result().error.code, engine::ErrorCode::Canceled);
    player().RunFrames(3);
    EXPECT_EQ(Requests().size(), sent);
}

TEST_F(AssetBundleContTest, ARemovedProgressHandlerHearsNothingMore) {
    std::vector<float> heard;
    const auto token = controller().AddTransferUIShow([&](float value) { heard.push_back(value); });
    // The first removal succeeds and the second returns false, so a token removed twice does no
    // harm to other handlers.
    EXPECT_TRUE(controller().RemoveTransferUIShow(token));
    EXPECT_FALSE(controller().RemoveTransferUIShow(token));
    controller().SetLocalAssetBundleTransformData("m-bs-18", std::make_shared<BundleTransformData>());
    // The stored record makes the call report 1 before it returns, so no frame is needed, and the
    // task's result can be dropped.
    controller().DownloadAssetBundleTransformData("m-bs-18", "").Forget();
    EXPECT_TRUE(heard.empty());
    // The fixture's own handler still hears the value, which shows that the event was raised and
    // just the removed handler was left out.
    EXPECT_EQ(progress_, std::vector<float>{1.0f});
}

// ---- dispatch, interactions and files: no cloud needed ----

class AssetBundleContLocalTest : public testing_support::EngineTest {
protected:
    AssetBundleContLocalTest() {
        cont_ = engine::GameObject::Create("AssetBundleCont")->AddComponent<AssetBundleCont>();
    }
    IAssetController& controller() { return *cont_; }
    IFileControl& files() { return *cont_; }

    // Gives up at the limit instead of hanging. An unfinished task counts as not successful and
    // returns false, like a failed one.
    bool Finish(const engine::Task<void>& task) {
        player().RunUntil([&] { return task.IsCompleted(); }, 10.0);
        return task.IsCompletedSuccessfully();
    }
    // An empty result means the task did not finish in time. For Load, which itself yields an
    // optional, this makes two layers: the outer says that the task finished, the inner whether a
    // record was read.
    template <typename T>
    std::optional<T> Run(engine::Task<T> task) {
        player().RunUntil([&] { return task.IsCompleted(); }, 10.0);
        if (!task.IsCompleted()) return std::nullopt;
        return task.Result();
    }

    engine::Ref<AssetBundleCont> cont_;
};

TEST_F(AssetBundleContLocalTest, ExhibitMarkersDispatchToTheirClassNameAndOtherNamesToTheCommonClass) {
    struct Case {
        const char* objectName;
        const char* className;
    };
    // The "(Clone)" ending is taken off first, so "m-sg-73(Clone)" becomes "m-sg-73" and then
    // ArContent_msg73. After that the match is exact: capitals, a trailing space, the shorter
    // "m-sg-7" and the unlisted "m-sg-70" lead to the common class.
    const Case cases[] = {
        {"m-sg-73", "ArContent_msg73"},        {"m-sg-73(Clone)", "ArContent_msg73"},
        {"m-bs-03", "ArContent_mbs03"},        {"m-hd-102", "ArContent_mhd102"},
        {"m-pk-32(Clone)", "ArContent_mpk32"}, {"m-sg-70", "ArContent_Common"},
        {"m-sg-7", "ArContent_Common"},        {"M-SG-73", "ArContent_Common"},
        {"m-sg-73 ", "ArContent_Common"},      {"", "ArContent_Common"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectName);
        EXPECT_EQ(ExhibitRegistry::ClassNameFor(ExhibitRegistry::AssetNameOf(c.objectName)), c.className);
    }
    const auto& names = ExhibitRegistry::ExhibitMarkerNames();
    // Adding or removing an exhibit marker changes this number, so it has to be updated together
    // with the list.
    EXPECT_EQ(names.size(), 60u);
    std::vector<std::string> classes;
    for (const std::string& name : names) classes.push_back(ExhibitRegistry::ClassNameFor(name));
    // Sorting puts equal names side by side, so adjacent_find reaching the end proves that no two
    // markers share a class.
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(std::adjacent_find(classes.begin(), classes.end()), classes.end());
    // A marker that maps to the common class would be listed without having an exhibit class of
    // its own.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "ArContent_Common"), 0);
}

TEST_F(AssetBundleContLocalTest, AnExhibitClassNobodyRegisteredResolvesToTheCommonClass) {
    EXPECT_EQ(ExhibitRegistry::ResolveClassName("m-sg-73"), "ArContent_msg73");
    EXPECT_EQ(ExhibitRegistry::ResolveClassName("m-sg-70"), "ArContent_Common");
    // Takes the class out of the registry for the rest of the test. The name still maps to
    // ArContent_msg73, but resolving checks the registration and falls back.
    ScopedExhibit removed("ArContent_msg73", true);
    EXPECT_EQ(ExhibitRegistry::ResolveClassName("m-sg-73"), "ArContent_Common");
    // Removing the common class has no effect. It is the fallback for every unresolved name, so it
    // has to remain registered.
    ExhibitRegistry::UnregisterExhibit("ArContent_Common");
    EXPECT_TRUE(ExhibitRegistry::IsRegistered("ArContent_Common"));

    auto* root = engine::GameObject::Create("m-sg-73(Clone)");
    auto* child = engine::GameObject::Create("Body", root->transform());
    // The child is passed, but the behaviour has to land on the root of its tree, as the two
    // component checks show. The text argument does not decide the class.
    controller().ForceShader("ignored", child);
    const auto behaviours = root->GetComponents<BaseArContent>();
    ASSERT_EQ(behaviours.size(), 1u);
    EXPECT_NE(dynamic_cast<vellora::ArContent_Common*>(behaviours[0]), nullptr);
    EXPECT_TRUE(child->GetComponents<BaseArContent>().empty());
}

TEST_F(AssetBundleContLocalTest, ForceShaderAddsTheRegisteredClassToTheRootAndRetiresTheOldBehaviour) {
    // Puts the recorder under the class name that the root's name resolves to, so the dispatch
    // creates it and its calls can be counted.
    ScopedExhibit exhibit("ArContent_msg73");
    auto* root = engine::GameObject::Create("m-sg-73(Clone)");
    auto* child = engine::GameObject::Create("Body", root->transform());
    // Held as a Ref because the component is destroyed during the test; the Ref then tests false,
    // where a raw pointer would dangle.
    engine::Ref<BaseArContent> old = root->AddComponent<vellora::ArContent_Common>();

    controller().ForceShader("m-bs-01", child);  // the name passed is not the one that counts

    RecordingExhibit* added = root->GetComponent<RecordingExhibit>();
    ASSERT_NE(added, nullptr);
    // Exactly one call each: a dispatch that set the content twice would build the exhibit twice.
    EXPECT_EQ(added->setContentCalls, 1);
    EXPECT_EQ(added->platformCalls, 1);
    // The behaviour is given the root although ForceShader received the child.
    EXPECT_EQ(added->contentRoot, root);
    // The old behaviour goes away with the next frame, not inside ForceShader, so its absence can
    // be checked only after this.
    player().RunFrames(1);
    EXPECT_FALSE(old);
    engine::Ref<RecordingExhibit> kept = added;
    EXPECT_TRUE(kept);
    // Counted through the base class, so neither the old behaviour nor a duplicate of the new one
    // may remain.
    EXPECT_EQ(root->GetComponents<BaseArContent>().size(), 1u);
}

TEST_F(AssetBundleContLocalTest, InteractionGoesToSingaporeContentAndToMhd109Only) {
    struct Case {
        const char* name;
        bool interactive;
    };
    // The Singapore rule looks for "m-sg" anywhere in the name, hence "xm-sg-5" matches, while
    // "m-hd-109" has to match as a whole: "m-hd-1090" and "m-hd-10" do not. Both rules are
    // case-sensitive.
    const Case cases[] = {
        {"m-sg-01", true},    {"m-sg-73", true},  {"xm-sg-5", true},  {"m-hd-109", true},
        {"m-hd-1090", false}, {"m-hd-10", false}, {"m-bs-18", false}, {"M-SG-01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = engine::GameObject::Create(c.name);
        content->SetActive(false);
        log_.Clear();
        controller().CheckObjectIneteraction(c.name, content);
        EXPECT_EQ(content->GetComponent<vellora::ObjectInteraction>() != nullptr, c.interactive);
        // The line appears for names without interaction too, so it cannot be used to tell whether
        // the component was added.
        EXPECT_EQ(log_.Count(kInteractionLine), 1u);
    }
}

TEST_F(AssetBundleContLocalTest, FileExistAppendsTheBundleExtensionUnlessTheNameHasIt) {
    const fs::path folder = dataDir() / "Bundle";
    ASSERT_TRUE(engine::WriteFileAtomically(folder / "a.assetbundle", "x"));
    // This file has no extension on purpose: the lookup turns "c" into "c.assetbundle", so it must
    // not be found.
    ASSERT_TRUE(engine::WriteFileAtomically(folder / "c", "x"));
    struct Case {
        const char* name;
        bool exists;
    };
    // "a" and "a.assetbundle" lead to the same file. "../Bundle/a" would also reach it if the path
    // were followed, so its false shows that names with folder parts are refused; the empty name
    // is false as well.
    const Case cases[] = {
        {"a.assetbundle", true}, {"a", true}, {"b", false}, {"c", false}, {"../Bundle/a", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files().FileExist(c.name), c.exists);
    }
}

TEST_F(AssetBundleContLocalTest, SavedRecordsLoadBackAndMissingOrRefusedFilesLoadAsNothing) {
    const std::map<std::string, int> record{{"version", 3}, {"count", 2}};
    ASSERT_TRUE(Finish(files().SaveBundle("m-bs-18", record)));
    const fs::path file = dataDir() / "Bundle" / "m-bs-18.assetbundle";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(log_.Contains("Asset Bundle Path " + file.string()));

    // Saved as "m-bs-18" and loaded with the extension written out: both spellings lead to one
    // file.
    const auto loaded = Run(files().Load<std::map<std::string, int>>("m-bs-18.assetbundle"));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, record);
    // The star opens the outer optional; the inner one is empty because the file holds a map and
    // not a string. A wrong type is reported like a missing file, with no error raised.
    EXPECT_EQ(*Run(files().Load<std::string>("m-bs-18")), std::nullopt);  // not that type
    EXPECT_EQ(*Run(files().Load<std::map<std::string, int>>("m-bs-99")), std::nullopt);

    // A refused name still completes the task normally. The caller learns of it only from the log
    // line and from the file that is not there.
    EXPECT_TRUE(Finish(files().SaveBundle("../escape", record)));
    // This is where the file would land if the ".." were followed out of the Bundle folder.
    EXPECT_FALSE(fs::exists(dataDir() / "escape.assetbundle"));
    EXPECT_TRUE(log_.ContainsSubstring("Refused file name"));
}

TEST_F(AssetBundleContLocalTest, ALocalBundleFileGivesACopyOfItsAssetAtTheSceneRoot) {
    ASSERT_TRUE(
        engine::WriteFileAtomically(dataDir() / "Bundle" / "m-bs-18.assetbundle", WriteBundle({"m-bs-18"})));
    // A file that exists but holds no bundle, next to m-bs-20 below, which has no file at all.
    // Both are expected to give null.
    ASSERT_TRUE(engine::WriteFileAtomically(dataDir() / "Bundle" / "m-bs-19.assetbundle", "no bundle"));

    const auto copy = Run(files().LoadBundle("m-bs-18"));
    ASSERT_TRUE(copy.has_value());
    ASSERT_NE(*copy, nullptr);
    // The "(Clone)" ending shows that a copy was made and not the bundle's own template, which
    // further copies are made from.
    EXPECT_EQ((*copy)->name(), "m-bs-18(Clone)");
    EXPECT_EQ((*copy)->transform()->parent(), nullptr);

    // The task finishes in both of these cases and yields null, so a caller has to test the
    // pointer before using it.
    EXPECT_EQ(*Run(files().LoadBundle("m-bs-19")), nullptr);
    EXPECT_EQ(*Run(files().LoadBundle("m-bs-20")), nullptr);
}

}  // namespace
