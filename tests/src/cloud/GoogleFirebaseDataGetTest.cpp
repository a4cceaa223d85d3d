// The cloud data reader against the real cloud emulator on loopback: asset names to cloud folders,
// download links, the three HTTP downloads with their shared retry budget and time-out, the
// connectivity check and its notice, and database reads.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "cloud/CloudDataSupport.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "cloud/NetworkRequestSupport.h"
#include "engine/Engine.h"
#include "engine/web/HttpClient.h"
#include "tests/src/cloud/CloudDataFixture.h"

namespace {

using cloud_data_test::AnswerOnce;
using cloud_data_test::PassOnce;
using vellora::BundleTransformData;
using vellora::GoogleFirebaseDataGet;
using Text = std::optional<std::string>;

// The path of the list as the emulator stores it. The tests seed it with Seed and then expect
// GetImageTargetList to fetch that object.
constexpr const char* kListObject = "ImageTargetList/ImageTargetListData.json";
// The same object as a request path, with * standing for the bucket. The request for the link and
// the download itself both match this pattern, so a fault meant for the download needs a PassOnce
// added before it.
constexpr const char* kListPattern = "/v0/b/*/o/ImageTargetList/ImageTargetListData.json";
constexpr const char* kListDocument = R"({"TargetTransformDatas":[{"name":"m-bs-18"}]})";
// The folder and name that m-bs-18 maps to: StorageTrasnformDataPath gives BS/m-bs-18.json, and
// the object lies under TransformData/android/.
constexpr const char* kTransformObject = "TransformData/android/BS/m-bs-18.json";
constexpr const char* kTransformPattern = "/v0/b/*/o/TransformData/android/BS/m-bs-18.json";
// A complete placement document that parses. Its version of 3 is read back through
// RootData->Version() in the parsing test, so the two must change together.
const std::string kTransformDocument =
    R"({"RootData":{"name":"Bundle","filePath":"m-bs-18.jpg","position_x":1.0,"position_y":0.5,"position_z":-2.0,)"
    R"("rotation_x":0.0,"rotation_y":0.0,"rotation_z":0.0,"scale_x":1.0,"scale_y":1.0,"scale_z":1.0,"version":3},)"
    R"("ChildTransformDatas":[],"ChangeTransformData":[]})";

using engine::ErrorCode;

// Puts a reader, its offline notice and a connection counter into the player of the base fixture.
// The base constructor has already started the emulator and signed in the default cloud clients,
// so the reader can send requests from its first frame on.
class GoogleFirebaseDataGetTest : public cloud_data_test::CloudDataTest {
protected:
    // The notice, the transport and the callback are set before any frame runs, because the check
    // on the first frame already uses the notice and calls the callback. The transport is the one
    // the cloud clients use, which the base fixture shuts down at the end.
    GoogleFirebaseDataGetTest() {
        notice_ = engine::GameObject::Create("InternetLost");
        reader_ = engine::GameObject::Create("GoogleFirebaseDataGet")->AddComponent<GoogleFirebaseDataGet>();
        reader_->httpTransport = &transport();
        reader_->objInternetLost = notice_;
        // Counts the checks that found a connection; a failed check, or one without a notice,
        // leaves the number as it is.
        reader_->connectCallback = [this] { ++connected_; };
    }

    // The first frame starts the reader; what it sends and logs then is left behind.
    void StartReader() {
        player().RunFrames(1);
        // Waits until the emulator has logged the start-up read of app_menu/0. Without this the
        // request could arrive after a test has noted Requests().size() and break its comparison
        // of "nothing sent".
        ASSERT_TRUE(TickUntil([&] { return !Requests("app_menu/0").empty(); }));
        log_.Clear();
        // The start-up check has already called the callback once, so the counter goes back to 0
        // and tests can expect exact numbers.
        connected_ = 0;
    }

    // A download link of a seeded object, as the content controller gets it.
    std::string LinkOf(const std::string& objectPath) {
        // Sends a logged request of its own, so tests that compare request counts call this first
        // or count it in. It also needs the object to be seeded before.
        auto link = cloud().storage().GetDownloadUrlAsync(objectPath);
        if (!Settle(link) || !link.Result().ok()) {
            // ADD_FAILURE is used because the ASSERT macros return without a value and cannot
            // stand in a function that returns a string. The empty string handed back would make
            // GetAssetBundleTransformData report no placement, so the failure recorded here is the
            // one to look at.
            ADD_FAILURE() << "no link for " << objectPath;
            return {};
        }
        return link.Result().url;
    }

    // Changes only the reachability the application reports; the emulator keeps answering. A test
    // that finds no new request while offline therefore shows that the reader held it back, not
    // that the connection failed.
    void SetOnline(bool online) {
        player().application().forcedReachability =
            online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                   : engine::NetworkReachability::NotReachable;
    }

    engine::Ref<engine::GameObject> notice_;
    engine::Ref<GoogleFirebaseDataGet> reader_;
    int connected_ = 0;
};

// ---- names to cloud folders ----

TEST_F(GoogleFirebaseDataGetTest, AssetNamesMapToTheFoldersOfTheFirstRegionCodeTheyContain) {
    struct Case {
        const char* name;
        const char* bundlePath;
        const char* transformPath;
    };
    // The folder need not equal the code: sg maps to SP. An extension already in the name is not
    // doubled, but the other one is still added: m-sg-12.assetbundle keeps its name as a bundle
    // and becomes m-sg-12.assetbundle.json as a document, and m-sg-12.json the other way round.
    const Case cases[] = {
        {"m-bs-18", "BS/2020_1_17/android/m-bs-18.assetbundle", "BS/m-bs-18.json"},
        {"m-hd-02", "HD/2020_1_17/android/m-hd-02.assetbundle", "HD/m-hd-02.json"},
        {"m-jj-05", "JJ/2020_1_17/android/m-jj-05.assetbundle", "JJ/m-jj-05.json"},
        {"m-kc-11", "KC/2020_1_17/android/m-kc-11.assetbundle", "KC/m-kc-11.json"},
        {"m-mx-01", "MX/2020_1_17/android/m-mx-01.assetbundle", "MX/m-mx-01.json"},
        {"m-pk-07", "PK/2020_1_17/android/m-pk-07.assetbundle", "PK/m-pk-07.json"},
        {"m-sg-73", "SP/2020_1_17/android/m-sg-73.assetbundle", "SP/m-sg-73.json"},
        {"m-gy-04", "GY/2020_1_17/android/m-gy-04.assetbundle", "GY/m-gy-04.json"},
        {"m-kc-bs-3", "BS/2020_1_17/android/m-kc-bs-3.assetbundle",
         "BS/m-kc-bs-3.json"},  // bs is tested first
        {"m-sg-12.assetbundle", "SP/2020_1_17/android/m-sg-12.assetbundle", "SP/m-sg-12.assetbundle.json"},
        {"m-sg-12.json", "SP/2020_1_17/android/m-sg-12.json.assetbundle", "SP/m-sg-12.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader_->SetStoragePath(c.name);
        reader_->SetStorageTrasnformDataPath(c.name);
        EXPECT_EQ(reader_->StoragePath(), c.bundlePath);
        EXPECT_EQ(reader_->StorageTrasnformDataPath(), c.transformPath);
    }
    // The database folder carries a slash on both sides, unlike the storage folders above, and
    // follows the same mapping from sg to SP.
    EXPECT_EQ(vellora::RequireCloudRegion("m-sg-73").databaseFolder, std::string("/SP/"));
    EXPECT_EQ(vellora::RequireCloudRegion("m-mx-01").databaseFolder, std::string("/MX/"));
}

TEST_F(GoogleFirebaseDataGetTest,
       NamesWithoutARegionCodeOrThatCouldLeaveTheirFolderAreRefusedBeforeAnythingIsSent) {
    StartReader();
    // Valid paths are set first, so that the loop can see that a refused name leaves both of them
    // unchanged.
    reader_->SetStoragePath("m-bs-18");
    reader_->SetStorageTrasnformDataPath("m-bs-18");
    const auto sent = Requests().size();
    // The first two names have no region code. The others contain bs and would find a folder, but
    // hold a separator, two dots or a control character. The literal with \x01 is split in two
    // because a hex escape takes in all hex digits that follow, so an unsplit "\x0118" would be a
    // single escape.
    const char* names[] = {"m-xx-01",
                           "",
                           "../m-bs-18",
                           "m-bs-18/../../secret",
                           "m-bs\\18",
                           "m-bs-..",
                           "m-bs-18\n",
                           "m-bs-\x01"
                           "18",
                           "m-bs-18\x7f"};
    for (const char* name : names) {
        // PrintToString escapes the control characters, so the trace of a failing name stays
        // readable.
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        EXPECT_THROW(reader_->SetStoragePath(name), std::invalid_argument);
        EXPECT_THROW(reader_->SetStorageTrasnformDataPath(name), std::invalid_argument);
        EXPECT_EQ(reader_->StoragePath(), "BS/2020_1_17/android/m-bs-18.assetbundle");
        EXPECT_EQ(reader_->StorageTrasnformDataPath(), "BS/m-bs-18.json");

        // Every request fails with the reason (the transform data link does not turn this into empty text).
        auto link = reader_->GetARObjectLink(name);
        auto transformLink = reader_->GetARObjectTransformDataLink(name);
        auto node = reader_->GetARObjectRotation(name);
        // No frame runs between the calls and this check, so the refusal has to be complete when
        // the call returns. The task itself succeeds and the error travels in its Result.
        ASSERT_TRUE(link.IsCompletedSuccessfully() && transformLink.IsCompletedSuccessfully() &&
                    node.IsCompletedSuccessfully());
        EXPECT_EQ(link.Result().error.code, ErrorCode::BadInput);
        EXPECT_EQ(transformLink.Result().error.code, ErrorCode::BadInput);
        EXPECT_EQ(node.Result().error.code, ErrorCode::BadInput);
        EXPECT_FALSE(link.Result().error.message.empty());
    }
    EXPECT_EQ(Requests().size(), sent);
    // That log line belongs to a link lookup that failed in the cloud; a refused name must not get
    // that far.
    EXPECT_FALSE(log_.ContainsSubstring("GetARObjectTransformDataLink - Exception"));
}

// ---- start-up ----

TEST_F(GoogleFirebaseDataGetTest,
       TheFirstFrameChecksTheNetworkLogsTheStartPathAndReadsTheFirstHomepageLinks) {
    // Shown on purpose beforehand, so that finding it inactive after the frame proves the check
    // has hidden it.
    notice_->SetActive(true);
    player().RunFrames(1);
    EXPECT_FALSE(notice_->activeSelf());
    EXPECT_EQ(connected_, 1);
    EXPECT_TRUE(log_.Contains("CheckInternet False ReachableViaLocalAreaNetwork"));
    EXPECT_TRUE(log_.Contains("BS/2020_1_17/android/m-bs-01.assetbundle"));
    EXPECT_TRUE(log_.Contains("m-bs-01.assetbundle"));
    // The request reaches the emulator in real time on another thread, so a single frame is not
    // enough and the log is polled.
    EXPECT_TRUE(TickUntil([&] { return !Requests("GET /newdata/app_menu/0.json").empty(); }));
}

// ---- connectivity ----

TEST_F(GoogleFirebaseDataGetTest, OfflineTheNoticeShowsAndLinkRequestsCompleteAbsentWithoutSendingAnything) {
    StartReader();
    Seed(kTransformObject, kTransformDocument);
    // The link is fetched while still online and before the count is taken, so that the download
    // below has a real address and only the connectivity check can stop it.
    const std::string url = LinkOf(kTransformObject);
    const auto sent = Requests().size();
    SetOnline(false);

    // The two calls answer in opposite senses: CheckConnectionStatus is true when connected,
    // IsInternetDisconnected when not. The True in the log line is the disconnected state.
    EXPECT_FALSE(reader_->CheckConnectionStatus());
    EXPECT_TRUE(reader_->IsInternetDisconnected());
    EXPECT_TRUE(notice_->activeSelf());
    EXPECT_TRUE(log_.Contains("CheckInternet True NotReachable"));

    auto link = reader_->GetARObjectLink("m-bs-18");
    auto transformLink = reader_->GetARObjectTransformDataLink("m-bs-18");
    auto download = reader_->GetAssetBundleTransformData(url);
    // The two link tasks share a result type and can be checked in one loop; the download yields a
    // parsed document and is checked on its own below. None of them needs a frame to complete.
    for (const auto* task : {&link, &transformLink}) {
        ASSERT_TRUE(task->IsCompletedSuccessfully());
        EXPECT_EQ(task->Result().error.code, ErrorCode::Offline);
    }
    ASSERT_TRUE(download.IsCompletedSuccessfully());
    ASSERT_FALSE(download.Result());
    EXPECT_EQ(download.Result().error.code, ErrorCode::Offline);
    EXPECT_EQ(connected_, 0);
    EXPECT_EQ(Requests().size(), sent);

    SetOnline(true);
    // A new check after the connection returns hides the notice and calls the callback, which
    // brings the counter from 0 to 1.
    reader_->CheckConnection();
    EXPECT_FALSE(notice_->activeSelf());
    EXPECT_EQ(connected_, 1);
    EXPECT_TRUE(log_.Contains("CheckInternet False ReachableViaLocalAreaNetwork"));
}

TEST_F(GoogleFirebaseDataGetTest, WithoutANoticeTheCheckPassesWithoutTestingEvenOffline) {
    // The notice is what switches the check on: without one it returns true, logs nothing and does
    // not call the callback. No frame has run here, so the counter and the log hold nothing from
    // start-up.
    reader_->objInternetLost = nullptr;
    SetOnline(false);
    EXPECT_TRUE(reader_->CheckConnectionStatus());
    EXPECT_EQ(connected_, 0);
    EXPECT_FALSE(log_.ContainsSubstring("CheckInternet"));
}

// ---- storage links ----

TEST_F(GoogleFirebaseDataGetTest, ABundleLinkPointsAtTheStoredBundleAndAMissingBundleFailsTheRequest) {
    StartReader();
    Seed("AssetBundles/BS/2020_1_17/android/m-bs-18.assetbundle", "glTF bytes");

    auto link = reader_->GetARObjectLink("m-bs-18");
    ASSERT_TRUE(Settle(link));
    const engine::Result<std::string>& url = link.Result();
    ASSERT_TRUE(url && !url->empty()) << url.error;
    // Downloads through the link to show that it leads to the stored bytes and is not merely a
    // well-formed address.
    auto body = engine::HttpClient(&transport()).GetAsync(*url, 5.0);
    ASSERT_TRUE(Settle(body));
    EXPECT_EQ(body.Result().status, 200);
    EXPECT_EQ(body.Result().body, "glTF bytes");

    auto missing = reader_->GetARObjectLink("m-bs-19");
    ASSERT_TRUE(Settle(missing));
    // A missing bundle does not fault the task: it completes normally, and the Result in it
    // carries NotFound. Callers have to test the Result as well as the task.
    ASSERT_TRUE(missing.IsCompletedSuccessfully());
    ASSERT_FALSE(missing.Result()) << "a missing bundle gave a link";
    EXPECT_EQ(missing.Result().error.code, ErrorCode::NotFound);
    EXPECT_NE(missing.Result().error.message.find("NotFound"), std::string::npos) << missing.Result().error;
    // The path is set when the request is made and is not put back when it fails, so it shows the
    // last accepted name.
    EXPECT_EQ(reader_->StoragePath(), "BS/2020_1_17/android/m-bs-19.assetbundle");
}

TEST_F(GoogleFirebaseDataGetTest, ATransformDataLinkOfABundleWithoutADocumentFailsNotFoundWithAWarning) {
    StartReader();
    Seed(kTransformObject, kTransformDocument);

    auto present = reader_->GetARObjectTransformDataLink("m-bs-18");
    ASSERT_TRUE(Settle(present));
    ASSERT_TRUE(present.Result().ok());
    // The parameter alt=media makes the storage service answer with the content of the object
    // instead of its metadata.
    EXPECT_NE(present.Result()->find("alt=media"), std::string::npos);
    EXPECT_EQ(log_.CountOf(engine::LogType::Warning), 0u);

    auto missing = reader_->GetARObjectTransformDataLink("m-jj-05");
    ASSERT_TRUE(Settle(missing));
    ASSERT_TRUE(missing.IsCompletedSuccessfully());
    ASSERT_FALSE(missing.Result());
    EXPECT_EQ(missing.Result().error.code, ErrorCode::NotFound);
    EXPECT_TRUE(log_.Contains("GetARObjectTransformDataLink - Exception AssetBundleName: m-jj-05"));
    EXPECT_EQ(log_.CountOf(engine::LogType::Warning), 1u);
    EXPECT_EQ(log_.CountOf(engine::LogType::Error), 1u);
    // The request was really sent, so NotFound is the answer of the cloud and not a refusal of the
    // name beforehand.
    EXPECT_FALSE(Requests("TransformData/android/JJ/m-jj-05.json").empty());
}

// ---- HTTP downloads and the retry budget ----

TEST_F(GoogleFirebaseDataGetTest,
       TheImageTargetListIsRepeatedAfterFailedAnswersAndReportedOnceWithTheDocument) {
    StartReader();
    Seed(kListObject, kListDocument);
    // Each attempt asks for the link, then downloads: the first two downloads answer 404.
    for (int i = 0; i < 2; ++i) {
        // The four faults are used up in order: link 1 passes, download 1 gets 404, link 2 passes,
        // download 2 gets 404. The third attempt finds no fault left and succeeds.
        emulator().faults().Add(PassOnce(kListPattern));
        emulator().faults().Add(AnswerOnce(kListPattern, 404));
    }

    auto task = reader_->GetImageTargetList();
    ASSERT_TRUE(Settle(task));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    ASSERT_TRUE(task.Result()) << task.Result().error;
    EXPECT_EQ(*task.Result(), kListDocument);
    // The budget starts at 3 and each of the two failed answers takes one: 3 - 2 = 1.
    EXPECT_EQ(reader_->retryNumber, 1);
    EXPECT_FALSE(engine::Application::isQuitRequested());

    // Three attempts start, ask for a link and download, so these lines come three times. Two of
    // them fail and are repeated, one succeeds, which gives the counts of 2 and 1 below.
    EXPECT_EQ(log_.Count("로딩:ImageTargetList 시작."), 3u);
    EXPECT_EQ(log_.Count("로딩:storageRef.GetDownloadUrlAsync."), 3u);
    EXPECT_EQ(log_.Count("로딩:client.GetAsync."), 3u);
    EXPECT_EQ(log_.Count("로딩:재시도."), 2u);
    EXPECT_EQ(log_.Count("로딩:상태 코드 다운로드 완료."), 1u);
    EXPECT_EQ(log_.Count("로딩 성공"), 1u);
    EXPECT_EQ(log_.Count("로딩 실패."), 2u);
    // The emulator logs a pass-through as a fault too, so two passes and two 404 answers make 4.
    EXPECT_EQ(Requests("fault on GET").size(), 4u);
}

TEST_F(GoogleFirebaseDataGetTest,
       TheBudgetIsSharedAndWhenItIsGoneTheAppIsAskedToQuitAndTheDownloadReportsNothing) {
    StartReader();
    Seed(kTransformObject, kTransformDocument);
    Seed("Languages/LanguagesTypoFix_Dev.csv", "KEY,ko,en\n");
    // Fetched before the faults are added, so the download below sends a single request. This link
    // request is the first of the two counted at the end.
    const std::string url = LinkOf(kTransformObject);
    reader_->retryNumber = 1;

    // The localization table spends the last retry...
    emulator().faults().Add(PassOnce("/v0/b/*/o/Languages/*"));
    // The table goes through link and download twice: the 404 takes the budget from 1 to 0, and
    // the repeated attempt meets no fault and delivers the text.
    emulator().faults().Add(AnswerOnce("/v0/b/*/o/Languages/*", 404));
    auto table = reader_->GetLocalizationSetting();
    ASSERT_TRUE(Settle(table));
    ASSERT_TRUE(table.Result()) << table.Result().error;
    EXPECT_EQ(*table.Result(), "KEY,ko,en\n");
    EXPECT_EQ(reader_->retryNumber, 0);

    // ...so the next failed answer, for a transform document, gives up at once.
    emulator().faults().Add(AnswerOnce(kTransformPattern, 500));
    // Removes the loading lines of the table, which would otherwise fail the check that the
    // transform download logs none.
    log_.Clear();
    auto download = reader_->GetAssetBundleTransformData(url);
    ASSERT_TRUE(Settle(download));
    EXPECT_TRUE(engine::Application::isQuitRequested());
    ASSERT_TRUE(download.Result()) << "the app is quitting: the spawn goes on as if nothing were stored";
    // A successful Result holding a null pointer means "no stored placement". With the budget
    // gone, the transform download ends this way, while the localization table reports a failure.
    EXPECT_EQ(*download.Result(), nullptr);
    EXPECT_EQ(
        Requests("fault on GET /v0/b/vellora-demo.appspot.com/o/" + std::string(kTransformObject)).size(),
        1u);
    EXPECT_EQ(Requests(kTransformObject).size(), 2u) << "the link and one download, nothing repeated";
    EXPECT_FALSE(log_.ContainsSubstring("로딩")) << "the transform download logs nothing";
}

TEST_F(GoogleFirebaseDataGetTest, TheLocalizationTableGivesUpWithAFailureWhenTheBudgetIsGone) {
    StartReader();
    Seed("Languages/LanguagesTypoFix_Dev.csv", "KEY,ko,en\n");
    // With nothing left in the budget the first failed answer is final, so no second link request
    // follows.
    reader_->retryNumber = 0;
    emulator().faults().Add(PassOnce("/v0/b/*/o/Languages/*"));
    emulator().faults().Add(AnswerOnce("/v0/b/*/o/Languages/*", 503));

    auto table = reader_->GetLocalizationSetting();
    ASSERT_TRUE(Settle(table));
    ASSERT_FALSE(table.Result()) << "no table is not an empty table";
    EXPECT_EQ(table.Result().error.code, ErrorCode::Refused);
    EXPECT_NE(table.Result().error.message.find("503"), std::string::npos) << table.Result().error;
    EXPECT_TRUE(engine::Application::isQuitRequested());
    // The whole sequence is compared, so an extra, missing or reordered line fails the test. There
    // is no retry line in it, because the app is asked to quit instead.
    const std::vector<std::string> expected = {"로딩:GetLocalizationSetting 시작.",
                                               "로딩:storageRef.GetDownloadUrlAsync.",
                                               "로딩:client.GetAsync.",
                                               "로딩 result 완료",
                                               "로딩:앱 종료.",
                                               "로딩 실패."};
    std::vector<std::string> loading;
    for (const auto& line : log_.messages()) {
        if (line.starts_with("로딩")) loading.push_back(line);
    }
    EXPECT_EQ(loading, expected);
}

TEST_F(GoogleFirebaseDataGetTest, TransformDocumentsAreReadParsedOrRefused) {
    StartReader();
    struct Case {
        const char* name;
        std::string body;
        bool parses;
    };
    // A document that does not parse is a failure (BadData), not "no stored placement".
    const Case cases[] = {
        {"a stored document", kTransformDocument, true},
        {"text that is not JSON", "{\"RootData\":", false},
        {"a root record without its keys", R"({"RootData":{"name":"Bundle"}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the same object in every round, and the link is then fetched anew for the new
        // content.
        Seed(kTransformObject, c.body);
        auto download = reader_->GetAssetBundleTransformData(LinkOf(kTransformObject));
        ASSERT_TRUE(Settle(download));
        const auto& outcome = download.Result();
        ASSERT_EQ(outcome.ok(), c.parses) << outcome.error;
        if (c.parses) {
            // Two levels are checked: the Result is ok, and the pointer in it is not null, since
            // null would mean that no placement is stored.
            ASSERT_NE(*outcome, nullptr);
            ASSERT_TRUE((*outcome)->RootData.has_value());
            EXPECT_EQ((*outcome)->RootData->Version(), 3);
        } else {
            EXPECT_EQ(outcome.error.code, ErrorCode::BadData);
            EXPECT_NE(outcome.error.message.find("is not a placement document"), std::string::npos);
        }
    }
    // Three downloads, two of them refused as BadData, leave the budget at its starting 3: the
    // retries are for failed answers, not for unreadable content.
    EXPECT_EQ(reader_->retryNumber, 3) << "refused documents are not retried";
}

TEST_F(GoogleFirebaseDataGetTest, AnEmptyTransformAddressReportsNoPlacementWithoutAnyTrafficOrCheck) {
    StartReader();
    SetOnline(false);  // a check would fail and show the notice
    const auto sent = Requests().size();
    auto download = reader_->GetAssetBundleTransformData("");
    // Complete on return, without a frame. The null pointer below is the same "no placement"
    // answer as for a document that is not there.
    ASSERT_TRUE(download.IsCompletedSuccessfully());
    ASSERT_TRUE(download.Result());
    EXPECT_EQ(*download.Result(), nullptr);
    EXPECT_FALSE(notice_->activeSelf());
    EXPECT_FALSE(log_.ContainsSubstring("CheckInternet"));
    // Gives a request that was only queued the chance to go out before the count is compared.
    player().RunFrames(5);
    EXPECT_EQ(Requests().size(), sent);
}

TEST_F(GoogleFirebaseDataGetTest, ADownloadThatOutlastsFiveSecondsFailsWithoutARetry) {
    StartReader();
    Seed(kListObject, kListDocument);
    // Lets the link through, so that the delay of 7 seconds hits the download and exceeds its
    // limit of 5 seconds.
    emulator().faults().Add(PassOnce(kListPattern));
    emulator().faults().Add(
        sdk::cloud::Fault::Delay(kListPattern, std::chrono::seconds(7)).OnMethod("GET").Times(1));

    auto task = reader_->GetImageTargetList();
    ASSERT_TRUE(Settle(task));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    ASSERT_FALSE(task.Result());
    EXPECT_EQ(task.Result().error.code, ErrorCode::Timeout);
    // A time-out ends the request at once and leaves the shared budget at 3, unlike a 404 or 500
    // answer, which spends a retry.
    EXPECT_EQ(reader_->retryNumber, 3);
    EXPECT_FALSE(log_.Contains("로딩 실패."));
}

TEST_F(GoogleFirebaseDataGetTest, AReaderDestroyedWhileItWaitsReportsNothingAndTextRequestsAreCancelled) {
    StartReader();
    Seed(kListObject, kListDocument);
    Seed("Languages/LanguagesTypoFix_Dev.csv", "KEY,ko,en\n");
    // Hold both link answers, so that the reader is surely gone before either arrives.
    emulator().faults().Add(sdk::cloud::Fault::Delay("/v0/b/*", std::chrono::milliseconds(300)).Times(2));
    auto list = reader_->GetImageTargetList();
    auto table = reader_->GetLocalizationSetting();
    // Destroyed before any frame runs, so both requests are still waiting for their links. From
    // here on only the tasks may be used, not reader_.
    engine::Object::DestroyImmediate(reader_->gameObject());

    // Settle also holds for a task that ends in a fault; what it rules out is a task left hanging
    // after its reader is gone.
    ASSERT_TRUE(Settle(list));
    ASSERT_TRUE(Settle(table));
    // The reader's tasks end where they waited, as canceled, whatever their result type.
    ASSERT_TRUE(list.IsFaulted());
    // Here the task itself is faulted, so reading the result throws. This differs from network
    // errors, which arrive as an error inside the Result.
    EXPECT_THROW(list.Result(), engine::TaskCanceledError);
    ASSERT_TRUE(table.IsFaulted());
    EXPECT_THROW(table.Result(), engine::TaskCanceledError);
    EXPECT_EQ(log_.Count("로딩:client.GetAsync."), 0u) << "nothing goes on after the link";
}

// ---- database ----

TEST_F(GoogleFirebaseDataGetTest, HomepageLinksAreTheRawRecordOfTheCountryAndAbsentForAnUnknownOne) {
    const nlohmann::json links = {{"url_homepage", "https://vellora.example/"},
                                  {"url_instagram", "https://instagram.example/vellora"}};
    SeedNode("newdata/app_menu/2", links);
    StartReader();

    auto record = reader_->GetHomepageLink(2);
    ASSERT_TRUE(Settle(record));
    // Two layers are tested: whether the read succeeded, and whether the database has a record at
    // that place.
    ASSERT_TRUE(record.Result() && record.Result()->has_value()) << record.Result().error;
    // Compared as parsed JSON, so the order of the keys and the spacing of the raw text do not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(**record.Result()), links);

    auto unknown = reader_->GetHomepageLink(9);
    ASSERT_TRUE(Settle(unknown));
    ASSERT_TRUE(unknown.Result());
    // A country without a record is a successful read with no value, not an error.
    EXPECT_EQ(*unknown.Result(), std::nullopt);
}

TEST_F(GoogleFirebaseDataGetTest, ExhibitNodesAreFoundByRegionFolderAndNumberOneLowerForBusan) {
    SeedNode("newdata/assets/BS/17", {{"rotation", 90}});
    // A decoy: m-bs-18 must read node 17, and if the number were not lowered by one the result
    // would be -1 instead of 90.
    SeedNode("newdata/assets/BS/18", {{"rotation", -1}});
    SeedNode("newdata/assets/JJ/5", {{"rotation", 45}});
    SeedNode("newdata/assets/SP/0", {{"rotation", 7}});
    StartReader();
    struct Case {
        const char* name;
        Text node;
    };
    // Busan reads 18 - 1 = 17, while jj keeps its number, with 05 read as 5. For m-pk-03 nothing
    // is seeded, so the read succeeds without a value.
    const Case cases[] = {
        {"m-bs-18", R"({"rotation":90})"},
        {"m-jj-05", R"({"rotation":45})"},
        {"m-sg-x", R"({"rotation":7})"},  // a number that does not parse reads 0
        {"m-pk-03", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = reader_->GetARObjectRotation(c.name);
        ASSERT_TRUE(Settle(node));
        ASSERT_TRUE(node.Result()) << node.Result().error;
        // Compares the raw text, so the expected strings have to be compact JSON without spaces.
        EXPECT_EQ(*node.Result(), c.node);
    }
}

TEST_F(GoogleFirebaseDataGetTest, ADatabaseReadTheCloudRefusesFailsTheRequest) {
    StartReader();
    // Added after StartReader, since the start-up read of app_menu/0 matches the pattern too and
    // would use up the single fault. As the fault works once, a repeated read would succeed, so
    // the failure expected below also shows that database reads are not retried.
    emulator().faults().Add(AnswerOnce("/newdata/app_menu/*", 500));
    auto record = reader_->GetHomepageLink(0);
    ASSERT_TRUE(Settle(record));
    ASSERT_TRUE(record.IsCompletedSuccessfully());
    ASSERT_FALSE(record.Result());
    EXPECT_EQ(record.Result().error.code, ErrorCode::Refused);
}

}  // namespace
