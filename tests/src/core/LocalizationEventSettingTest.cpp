// The localization table: how a file is parsed, and how the loader gets it from the cloud reader once
// per run.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ILocalizationLink.h"
#include "core/LanguageType.h"
#include "core/LocalizationEventSetting.h"
#include "core/LocalizationFileSettings.h"
#include "core/UserSettingController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/tasks/Task.h"
#include "support/EngineFixture.h"

namespace {

using vellora::LanguageType;
using vellora::LocalizationEventSetting;
using vellora::LocalizationFileSettings;
using Texts = std::vector<std::string>;
using Rows = std::map<std::string, Texts>;  // ordered, so that failures print readably
using Text = engine::Result<std::string>;
using TextTask = engine::Task<Text>;

// Checks the localization table from raw text to a finished load. The parsing tests hand strings
// straight to LoadFromString and compare the whole table. The loading tests put a fake reader in
// the scene, call Initialize and step frames or simulated seconds until the loader reports
// completion. Loaders of one player run share a settings asset that holds the table, so a test
// that needs a separate table assigns its own asset or starts another player. This log line and
// the reader's call count show how many loads really began.
constexpr const char* kStartLine = "테이블 로딩 시작.";

Rows Sorted(const LocalizationFileSettings::Table& table) {
    return Rows(table.begin(), table.end());
}

// Stands in for the cloud data reader: answers each request with whatever `respond` gives.
class FakeLocalizationReader : public engine::MonoBehaviour, public UtilModule::Network::ILocalizationLink {
public:
    // The default answer is an already completed task with one row, so a load can finish inside
    // Initialize without a frame being run.
    std::function<TextTask()> respond = [] { return TextTask::FromResult(Text::Ok("K,v")); };
    int calls = 0;

    TextTask GetLocalizationSetting() override {
        // Counted before the answer is made, so failed attempts are included.
        ++calls;
        return respond();
    }
};

class LocalizationTest : public testing_support::EngineTest {
protected:
    // Nothing hands the reader to the loader; being in the scene is enough for the loader to use
    // it.
    FakeLocalizationReader* AddReader() {
        return engine::GameObject::Create("GoogleFirebaseDataGet")->AddComponent<FakeLocalizationReader>();
    }
    LocalizationEventSetting* AddLoader(const std::string& name = "Localization") {
        return engine::GameObject::Create(name)->AddComponent<LocalizationEventSetting>();
    }
    // Each call gets a new asset. The first row with a key wins, so with a shared table the "K" of
    // one case would hide the "K" of the next.
    Rows Parse(const std::string& text) {
        LocalizationEventSetting* loader = AddLoader("Parser");
        loader->localizeFile = std::make_shared<LocalizationFileSettings>();
        loader->LoadFromString(text);
        return Sorted(loader->LocalizationTable());
    }
};

TEST_F(LocalizationTest, ParsesLinesAndFieldsExactlyAsStored) {
    struct Case {
        const char* name;
        std::string file;
        Rows expected;
    };
    // The first field is the key and the rest are its texts: "K,,b,," splits into K, "", b, "" and
    // "", which leaves four texts. "A,1\n\nB,2\n" has two empty lines, one in the middle and one
    // after the last line end; both have the empty key, so they make one entry.
    const std::vector<Case> cases = {
        {"a key and six texts",
         "YES_BUTTON,예,Yes,是,ใช่,Sí,はい",
         {{"YES_BUTTON", {"예", "Yes", "是", "ใช่", "Sí", "はい"}}}},
        {"windows line ends keep the carriage return on the last field",
         "KEY,ko,en,zh,th,es,ja\r\nNO_BUTTON,아니요,No,否,ไม่,No,いいえ\r\nOK,1,2,3,4,5,6",
         {{"KEY", {"ko", "en", "zh", "th", "es", "ja\r"}},
          {"NO_BUTTON", {"아니요", "No", "否", "ไม่", "No", "いいえ\r"}},
          {"OK", {"1", "2", "3", "4", "5", "6"}}}},
        {"a lone carriage return does not end a line", "A,1\rB,2", {{"A", {"1\rB", "2"}}}},
        {"a short row gives a short list", "SHORT,짧다,short", {{"SHORT", {"짧다", "short"}}}},
        {"a line without a comma is a key with no texts", "HEADER", {{"HEADER", {}}}},
        {"a trailing comma adds an empty text", "K,", {{"K", {""}}}},
        {"empty fields stay", "K,,b,,", {{"K", {"", "b", "", ""}}}},
        {"the first of two rows with one key wins",
         "K,first\nOTHER,x\nK,second",
         {{"K", {"first"}}, {"OTHER", {"x"}}}},
        {"empty lines are entries with the empty key",
         "A,1\n\nB,2\n",
         {{"A", {"1"}}, {"", {}}, {"B", {"2"}}}},
        {"an empty file is the empty key", "", {{"", {}}}},
        {"nothing is trimmed", " K , a ,b ", {{" K ", {" a ", "b "}}}},
        {"quotes are plain characters", "\"K\",\"a,b\"", {{"\"K\"", {"\"a", "b\""}}}},
        {"the line-break marker is kept as stored",
         "PERMISSION_NO_CAMERA_ANDROID,카메라</ br>권한",
         {{"PERMISSION_NO_CAMERA_ANDROID", {"카메라</ br>권한"}}}},
        {"a row may have more than six texts",
         "K,1,2,3,4,5,6,7",
         {{"K", {"1", "2", "3", "4", "5", "6", "7"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.file), c.expected);
    }
}

TEST_F(LocalizationTest, TextsAreReadByKeyAndLanguageColumn) {
    LocalizationEventSetting* loader = AddLoader();
    // No asset is assigned here, so the rows go into the one the loader already has.
    loader->LoadFromString(
        "KEY,Korean,English,Chinese,Thai,Spanish,Japanese\n"
        "YES_BUTTON,예,Yes,是,ใช่,Sí,はい\n"
        "M_EXIT_POPUP,종료할까요?,Quit?,退出?,ออก?,¿Salir?,終了しますか?\n"
        "SHORT,짧다,short");
    const auto& table = loader->LocalizationTable();

    // The enum value is a zero-based index into the texts after the key: Korean is 0, English 1,
    // and so on up to Japanese at 5. Reordering either the enum or the file's columns would show
    // the wrong language.
    const std::vector<std::pair<LanguageType, std::string>> yes = {
        {LanguageType::Korean, "예"}, {LanguageType::English, "Yes"}, {LanguageType::Chinese, "是"},
        {LanguageType::Thai, "ใช่"},   {LanguageType::Spanish, "Sí"},  {LanguageType::Japanese, "はい"},
    };
    for (const auto& [language, text] : yes) {
        EXPECT_EQ(table.at("YES_BUTTON").at(static_cast<int>(language)), text);
    }
    EXPECT_EQ(table.at("KEY").at(static_cast<int>(LanguageType::Thai)), "Thai");  // the header is a row too

    // The language the visitor chose picks the column.
    vellora::UserSettingController::Instance()->SetLanguage(LanguageType::Japanese);
    const int column = static_cast<int>(vellora::UserSettingController::Instance()->Language());
    EXPECT_EQ(table.at("M_EXIT_POPUP").at(column), "終了しますか?");

    // Two texts fill only indices 0 and 1, and Thai is 3. The checked at() throws there, whereas
    // operator[] would be undefined behaviour, so code that reads a short row has to allow for the
    // missing column.
    EXPECT_EQ(table.at("SHORT").size(), 2u);
    EXPECT_THROW(table.at("SHORT").at(static_cast<int>(LanguageType::Thai)), std::out_of_range);
    EXPECT_FALSE(table.contains("NO_SUCH_KEY"));
}

TEST_F(LocalizationTest, ALaterFileDoesNotReplaceKeysAlreadyLoaded) {
    LocalizationEventSetting* loader = AddLoader();
    loader->localizeFile = std::make_shared<LocalizationFileSettings>();
    loader->LoadFromString("K,old\nA,1");
    loader->LoadFromString("K,new\nB,2");
    // Loading merges: B is added and A stays, while the second K is dropped because the key is
    // already present.
    EXPECT_EQ(Sorted(loader->LocalizationTable()), (Rows{{"K", {"old"}}, {"A", {"1"}}, {"B", {"2"}}}));
}

TEST_F(LocalizationTest, InitializeDownloadsOnceAndIsReadyWhenTheTaskCompletes) {
    FakeLocalizationReader* reader = AddReader();
    // Keeps the download pending until the test sets a result, so the state in between can be
    // examined.
    engine::TaskCompletionSource<Text> download;
    reader->respond = [&] { return download.task(); };
    LocalizationEventSetting* loader = AddLoader();
    // Read through the interface, so the checks cover what a user of the table sees rather than
    // the loader's own members.
    const vellora::ILocalizeLanguage& language = *loader;

    loader->Initialize();
    EXPECT_TRUE(log_.Contains(kStartLine));
    player().RunFrames(5);
    loader->Initialize();  // already loading: no second request
    EXPECT_FALSE(language.LoadedCompleted());
    EXPECT_TRUE(language.LocalizationTable().empty());

    download.SetResult(Text::Ok("YES_BUTTON,예,Yes\r\nNO_BUTTON,아니요,No"));
    EXPECT_FALSE(language.LoadedCompleted());  // the routine looks once per frame
    player().RunFrames(1);

    EXPECT_TRUE(language.LoadedCompleted());
    // Lines end at "\n" alone, so "Yes" keeps its "\r", while the last row has no line end to
    // leave one behind.
    EXPECT_EQ(Sorted(language.LocalizationTable()),
              (Rows{{"YES_BUTTON", {"예", "Yes\r"}}, {"NO_BUTTON", {"아니요", "No"}}}));
    // A call after completion must not download again either; the two counts below cover all three
    // calls.
    loader->Initialize();
    player().RunFrames(1);
    EXPECT_EQ(reader->calls, 1);
    EXPECT_EQ(log_.Count(kStartLine), 1u);
}

TEST_F(LocalizationTest, AnEmptyDownloadGivesTheEmptyKeyAndCountsAsLoaded) {
    // The read succeeds with an empty text, which is parsed like any other file and is not treated
    // as a failed download.
    AddReader()->respond = [] { return TextTask::FromResult(Text::Ok("")); };
    LocalizationEventSetting* loader = AddLoader();
    loader->Initialize();
    player().RunFrames(1);
    EXPECT_TRUE(loader->LoadedCompleted());
    EXPECT_EQ(Sorted(loader->LocalizationTable()), (Rows{{"", {}}}));
}

TEST_F(LocalizationTest, ALaterLoaderOfTheSameRunIsReadyAtOnceWithoutAReader) {
    FakeLocalizationReader* reader = AddReader();
    LocalizationEventSetting* first = AddLoader("First");
    first->Initialize();
    player().RunFrames(1);
    ASSERT_TRUE(first->LoadedCompleted());

    // With the reader gone, the later loader can't get its rows from a new download.
    engine::Object::DestroyImmediate(reader->gameObject());
    LocalizationEventSetting* later = AddLoader("Later");
    EXPECT_EQ(later->localizeFile, first->localizeFile);
    later->Initialize();
    // No frame runs between Initialize and this check: the shared table is already loaded, so
    // there is nothing to wait for.
    EXPECT_TRUE(later->LoadedCompleted());
    EXPECT_EQ(Sorted(later->LocalizationTable()), (Rows{{"K", {"v"}}}));
    EXPECT_EQ(log_.Count(kStartLine), 1u);
}

TEST_F(LocalizationTest, ANewRunStartsWithAnEmptyTable) {
    AddReader();
    LocalizationEventSetting* loader = AddLoader();
    loader->Initialize();
    ASSERT_TRUE(loader->LoadedCompleted());

    // A second Player begins a new run, and ForThisRun() then gives that run's asset. The loader
    // still holds the old one, so the two pointers can be compared.
    engine::Player restarted;
    auto asset = LocalizationFileSettings::ForThisRun();
    EXPECT_NE(asset, loader->localizeFile);
    EXPECT_TRUE(asset->LocalizeFile().empty());
}

// Simulated time: the retries come 1, 2 and 4 s apart, and the table loads once the cloud answers.
TEST_F(LocalizationTest, AFailedDownloadIsLoggedAndRetriedWithBackOffUntilTheCloudAnswers) {
    struct Case {
        const char* name;
        // A download can fail in two ways: the task itself ends with an exception, or it completes
        // normally with a failed Result. Both must lead to the same retries.
        std::function<TextTask()> failure;
    };
    const std::vector<Case> cases = {
        {"an error",
         [] {
             return TextTask::FromException(
                 std::make_exception_ptr(std::runtime_error("503 Service Unavailable")));
         }},
        {"a failed read", [] { return TextTask::FromResult(Text::Fail("503", engine::ErrorCode::Refused)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own player, so simulated time and the table start afresh. It has to
        // exist before the reader and the loader are created.
        engine::Player run;
        run.application().persistentDataPath = dataDir();
        // The log belongs to the fixture and outlives a case; without this, the second case would
        // also count the errors of the first.
        log_.Clear();
        FakeLocalizationReader* reader = AddReader();
        int failuresLeft = 3;
        reader->respond = [&] {
            // The counter is tested before it drops: calls one to three see 3, 2 and 1 and fail,
            // and the fourth sees 0 and succeeds.
            if (failuresLeft-- > 0) return c.failure();
            return TextTask::FromResult(Text::Ok("K,v"));
        };
        LocalizationEventSetting* loader = AddLoader();

        loader->Initialize();
        run.RunFor(0.5);
        EXPECT_FALSE(loader->LoadedCompleted());
        EXPECT_TRUE(loader->LocalizationTable().empty());
        EXPECT_TRUE(log_.ContainsSubstring("[LocalizationEventSetting] Localization table not loaded"));
        EXPECT_FALSE(loader->lastError().empty());
        EXPECT_EQ(reader->calls, 1);
        loader->Initialize();  // a second call while retrying starts no second load
        // Now at 1.1 s, just past the first wait of 1 s. The next retry is due at 1 + 2 = 3 s, and
        // the last at 3 + 4 = 7 s.
        run.RunFor(0.6);
        EXPECT_EQ(reader->calls, 2);
        run.RunFor(1.7);              // 2.8 s
        EXPECT_EQ(reader->calls, 2);  // the second wait is 2 s
        run.RunFor(0.4);              // 3.2 s
        EXPECT_EQ(reader->calls, 3);
        EXPECT_FALSE(loader->LoadedCompleted());
        run.RunFor(4.1);  // 7.3 s: the third wait is 4 s
        EXPECT_EQ(reader->calls, 4);
        EXPECT_TRUE(loader->LoadedCompleted());
        // Success clears the error left by the failed attempts.
        EXPECT_TRUE(loader->lastError().empty());
        // One error for each failed attempt; neither the extra Initialize nor the final success
        // adds another.
        EXPECT_EQ(log_.CountOf(engine::LogType::Error), 3u);
    }
}

TEST_F(LocalizationTest, WithoutAReaderNothingLoadsUntilOneIsThere) {
    LocalizationEventSetting* loader = AddLoader();
    loader->Initialize();
    player().RunFrames(1);
    EXPECT_FALSE(loader->LoadedCompleted());
    EXPECT_TRUE(log_.Contains("[LocalizationEventSetting] No cloud data reader in the scene"));

    AddReader();
    // The attempt without a reader must not leave the loader marked as loading, or this call would
    // be ignored.
    loader->Initialize();
    EXPECT_TRUE(loader->LoadedCompleted());
}

TEST_F(LocalizationTest, AnInactiveLoaderCanStartLaterOnceActive) {
    FakeLocalizationReader* reader = AddReader();
    LocalizationEventSetting* loader = AddLoader();
    loader->gameObject()->SetActive(false);
    // Must neither ask the reader nor count as a started load, so that the same call works once
    // the object is active.
    loader->Initialize();
    EXPECT_EQ(reader->calls, 0);
    EXPECT_FALSE(loader->LoadedCompleted());

    loader->gameObject()->SetActive(true);
    loader->Initialize();
    EXPECT_TRUE(loader->LoadedCompleted());
    EXPECT_EQ(reader->calls, 1);
}

}  // namespace
