// The settings store: first start from the system language, the exact file, restarts, bad files and
// the single instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UserSettingController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/io/Files.h"
#include "support/EngineFixture.h"

namespace {

using engine::SystemLanguage;
using vellora::LanguageType;
using vellora::UserSettingController;

// The tests count this message to tell whether the store holds a record: zero where one was
// created or loaded, and one for each call made on a store without one.
constexpr const char* kNoRecord = "ERROR :: Current user setting is NULL";

// The helpers go straight to the disk under dataDir() instead of through the store, so a test can
// plant bytes before the store first loads and compare exact bytes afterwards.
class UserSettingControllerTest : public testing_support::EngineTest {
protected:
    std::filesystem::path SettingsFile() const { return dataDir() / "settings.json"; }
    // An absent file reads as "<missing>", which keeps it distinct from an empty file and makes a
    // failed comparison readable.
    std::string FileText() const { return engine::ReadFileBytes(SettingsFile()).value_or("<missing>"); }
    // Binary mode keeps line ends exactly as given, and the temporary stream closes at the end of
    // the statement, so the bytes are on disk before a store is started. The folder must already
    // exist, because an ofstream does not create it.
    void WriteSettings(const std::string& bytes) const {
        std::ofstream(SettingsFile(), std::ios::binary) << bytes;
    }
    std::vector<std::string> FilesInDataDir() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Matches by prefix because the rest of a kept copy's name may differ: two bad files in the
    // same folder must end up under two names.
    std::vector<std::filesystem::path> CorruptCopies() const {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
            if (entry.path().filename().string().starts_with("settings.json.corrupt"))
                out.push_back(entry.path());
        }
        return out;
    }
};

// One device language, the language the store must choose for it, and the exact text of the
// settings file, key order included.
struct FirstStartCase {
    SystemLanguage system;
    LanguageType expected;
    const char* file;
};
// Readable in test listings and failures.
void PrintTo(const FirstStartCase& c, std::ostream* os) {
    *os << engine::ToString(c.system) << " -> " << static_cast<int>(c.expected) << " " << c.file;
}

// A separate fixture, so that GetParam() is available to the parameterized test while the TEST_F
// cases stay on the plain base.
class FirstStartTest : public UserSettingControllerTest,
                       public ::testing::WithParamInterface<FirstStartCase> {};

TEST_P(FirstStartTest, TakesTheLanguageFromTheDeviceAndLeavesTheBranchUnset) {
    // Must be set before the first Instance() call, which creates the store, picks the language
    // and writes the file in one go.
    player().application().systemLanguage = GetParam().system;

    UserSettingController* store = UserSettingController::Instance();

    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->gameObject()->name(), "UserSettingController");
    // Living in this scene is what lets the store survive a change of scene.
    EXPECT_EQ(store->gameObject()->scene(), player().dontDestroyOnLoadScene());
    EXPECT_EQ(FileText(), GetParam().file);
    EXPECT_EQ(store->Language(), GetParam().expected);
    // The pair is country and region; -1 in both means that no branch has been chosen yet.
    EXPECT_EQ(store->Museum(), std::make_pair(-1, -1));
    EXPECT_EQ(UserSettingController::Instance(), store);
    EXPECT_EQ(engine::FindObjectsOfType<UserSettingController>().size(), 1u);
    EXPECT_EQ(log_.Count(kNoRecord), 0u);
}

// The three Chinese variants share one language, number 2. French, German and Unknown have no
// language of their own and fall back to English, number 1. The lambda at the end names each case
// after its device language, so those names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    SystemLanguages, FirstStartTest,
    ::testing::Values(FirstStartCase{SystemLanguage::Korean, LanguageType::Korean,
                                     R"({"localization":0,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::Chinese, LanguageType::Chinese,
                                     R"({"localization":2,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::ChineseSimplified, LanguageType::Chinese,
                                     R"({"localization":2,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::ChineseTraditional, LanguageType::Chinese,
                                     R"({"localization":2,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::Thai, LanguageType::Thai,
                                     R"({"localization":3,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::Spanish, LanguageType::Spanish,
                                     R"({"localization":4,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::Japanese, LanguageType::Japanese,
                                     R"({"localization":5,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::English, LanguageType::English,
                                     R"({"localization":1,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::French, LanguageType::English,
                                     R"({"localization":1,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::German, LanguageType::English,
                                     R"({"localization":1,"country":-1,"region":-1})"},
                      FirstStartCase{SystemLanguage::Unknown, LanguageType::English,
                                     R"({"localization":1,"country":-1,"region":-1})"}),
    [](const auto& info) { return std::string(engine::ToString(info.param.system)); });

TEST_F(UserSettingControllerTest, ChoicesAreWrittenExactlyAndRestoredAfterARestart) {
    player().application().systemLanguage = SystemLanguage::English;
    UserSettingController* store = UserSettingController::Instance();
    store->SetLanguage(LanguageType::Thai);
    store->SetMuseum({0, 4});  // Seoul
    EXPECT_EQ(FileText(), R"({"localization":3,"country":0,"region":4})");
    // Written by rename over the old file: no temporary file stays behind.
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"settings.json"});

    {
        // A second player in the same process plays the part of a restarted app. Its data path has
        // to point at the same folder before Instance() is called, or the store would not find the
        // saved file.
        engine::Player restarted;
        restarted.application().persistentDataPath = dataDir();
        restarted.application().systemLanguage = SystemLanguage::Korean;  // must not override the file
        UserSettingController* again = UserSettingController::Instance();
        ASSERT_NE(again, nullptr);
        // A different object from the one that took the choices, so the values below were read
        // back from the file.
        EXPECT_NE(again, store);
        EXPECT_EQ(again->Language(), LanguageType::Thai);
        EXPECT_EQ(again->Museum(), std::make_pair(0, 4));
    }
    EXPECT_EQ(FileText(), R"({"localization":3,"country":0,"region":4})");  // loading does not rewrite
    EXPECT_EQ(log_.Count(kNoRecord), 0u);
}

TEST_F(UserSettingControllerTest, EverySetterRewritesTheFileEvenWithTheSameValue) {
    UserSettingController* store = UserSettingController::Instance();
    store->SetLanguage(LanguageType::Spanish);
    ASSERT_EQ(FileText(), R"({"localization":4,"country":-1,"region":-1})");

    // Deleting the file makes the next write visible: saving the same value over an existing file
    // would leave identical text and prove nothing.
    std::filesystem::remove(SettingsFile());
    store->SetLanguage(LanguageType::Spanish);
    EXPECT_EQ(FileText(), R"({"localization":4,"country":-1,"region":-1})");

    std::filesystem::remove(SettingsFile());
    store->SetMuseum({2, 0});
    // The language is back in the new file as 4 although only the branch was set: a setter writes
    // the whole record, not just its own member.
    EXPECT_EQ(FileText(), R"({"localization":4,"country":2,"region":0})");
}

TEST_F(UserSettingControllerTest, LoadsAStoredFileAsTheRecord) {
    struct Case {
        const char* file;
        LanguageType language;
        std::pair<int, int> museum;
    };
    // The cases vary key order, white space, unknown members and absent members; all of them count
    // as valid files.
    const std::vector<Case> cases = {
        {R"({"localization":0,"country":0,"region":4})", LanguageType::Korean, {0, 4}},
        {R"({"region":1,"country":0,"localization":5})", LanguageType::Japanese, {0, 1}},
        {"{ \"localization\" : 2 ,\n \"country\" : 1, \"region\" : 0, \"extra\": [true] }\n",
         LanguageType::Chinese,
         {1, 0}},
        {R"({"country":2})", LanguageType::English, {2, -1}},  // absent members keep their defaults
        {"{}", LanguageType::English, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case needs its own player, since Instance() keeps returning the store already
        // loaded in the current one.
        engine::Player run;
        run.application().persistentDataPath = dataDir();
        // No case expects Thai, so a store that took the device language instead of the file or
        // the default would fail here.
        run.application().systemLanguage = SystemLanguage::Thai;
        WriteSettings(c.file);

        UserSettingController* store = UserSettingController::Instance();
        EXPECT_EQ(store->Language(), c.language);
        EXPECT_EQ(store->Museum(), c.museum);
        // Loading leaves the bytes alone, even where members are absent or extra; the file is not
        // normalized or completed.
        EXPECT_EQ(FileText(), c.file);
    }
    EXPECT_EQ(log_.Count(kNoRecord), 0u);
}

TEST_F(UserSettingControllerTest, AFileThatDoesNotParseIsKeptAsideAndTheStoreHasNoRecord) {
    // Covers broken syntax, JSON that is not an object, and members of the wrong type or range.
    // Languages run from 0 to 5, so 6 and -1 are refused, though -1 is a normal value for country
    // and region. 4294967296 is 2^32: cut down to 32 bits it would turn into a plausible 0.
    const std::vector<std::string> files = {
        "",
        "{",
        "settings",
        "[1,2]",
        "null",
        R"({"localization":"Thai","country":0,"region":4})",
        R"({"localization":6,"country":0,"region":4})",
        R"({"localization":-1})",
        R"({"localization":1,"country":1.5})",
        R"({"localization":1,"region":4294967296})",
        R"({"localization":1,"country":true})",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes);
        // Removes the copy kept by the previous case, so the count of one below belongs to this
        // case. The folder is then made again for WriteSettings.
        std::filesystem::remove_all(dataDir());
        std::filesystem::create_directories(dataDir());
        log_.Clear();
        {
            engine::Player run;
            run.application().persistentDataPath = dataDir();
            // Differs from the English that a store without a record answers, which separates the
            // two outcomes: English in this run, Japanese after the next start.
            run.application().systemLanguage = SystemLanguage::Japanese;
            WriteSettings(bytes);

            UserSettingController* store = UserSettingController::Instance();
            EXPECT_EQ(store->Language(), LanguageType::English);
            EXPECT_EQ(store->Museum(), std::make_pair(-1, -1));
            store->SetLanguage(LanguageType::Thai);
            store->SetMuseum({0, 4});
            store->SaveSettings();
            // One message for each of the five calls above: Language, Museum, SetLanguage,
            // SetMuseum and SaveSettings.
            EXPECT_EQ(log_.Count(kNoRecord), 5u);
            EXPECT_TRUE(log_.ContainsSubstring("settings.json does not parse"));

            // The bad file was moved away, and neither the setters nor SaveSettings put a new one
            // in its place, because there is no record to write.
            EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
            const auto copies = CorruptCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(engine::ReadFileBytes(copies[0]), bytes);
        }
        // The next start is a first start again, and the visitor's old bytes are still there.
        engine::Player next;
        next.application().persistentDataPath = dataDir();
        next.application().systemLanguage = SystemLanguage::Japanese;
        UserSettingController* store = UserSettingController::Instance();
        EXPECT_EQ(store->Language(), LanguageType::Japanese);
        EXPECT_EQ(FileText(), R"({"localization":5,"country":-1,"region":-1})");
        const auto copies = CorruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(engine::ReadFileBytes(copies[0]), bytes);
    }
}

TEST_F(UserSettingControllerTest, ABadFileTwiceKeepsBothCopies) {
    for (const char* bytes : {"first broken", "second broken"}) {
        engine::Player run;
        run.application().persistentDataPath = dataDir();
        WriteSettings(bytes);
        // Called for its effect: creating the store loads the file and moves it aside, which frees
        // the name settings.json for the next round.
        UserSettingController::Instance();
    }
    std::vector<std::string> kept;
    for (const auto& copy : CorruptCopies()) kept.push_back(engine::ReadFileBytes(copy).value_or(""));
    // Directory iteration has no fixed order, so the contents are sorted before they are compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first broken", "second broken"}));
}

TEST_F(UserSettingControllerTest, ASettingsPathThatIsNotAFileIsLeftAlone) {
    // A folder under the file's name: the path exists but cannot be read as settings. The store
    // then has no record, and it neither moves the folder aside nor replaces it.
    std::filesystem::create_directories(SettingsFile());
    UserSettingController* store = UserSettingController::Instance();
    EXPECT_EQ(store->Language(), LanguageType::English);
    EXPECT_EQ(log_.Count(kNoRecord), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFile()));
    EXPECT_TRUE(CorruptCopies().empty());
}

TEST_F(UserSettingControllerTest, AFailedSaveIsLoggedAndTheChoiceStillHolds) {
    // An ordinary file stands where a parent folder is needed, so the data folder below it cannot
    // be created, whatever the user's permissions.
    const std::filesystem::path blocker = dataDir() / "not-a-folder";
    std::ofstream(blocker) << "x";
    player().application().persistentDataPath = blocker / "data";

    UserSettingController* store = UserSettingController::Instance();
    // Logged before any setter runs, since a first start already tries to save its new record.
    EXPECT_TRUE(log_.ContainsSubstring("[UserSettingController] Cannot save settings.json"));
    store->SetLanguage(LanguageType::Korean);
    EXPECT_EQ(store->Language(), LanguageType::Korean);
    // A failed save is not a missing record: the choice lives on in memory and the getters keep
    // answering from it.
    EXPECT_EQ(log_.Count(kNoRecord), 0u);
}

TEST_F(UserSettingControllerTest, ASecondStoreInALaterSceneDestroysItselfAndTheFirstKeepsItsRecord) {
    player().RegisterScene("Later", [](engine::Scene&) {
        engine::GameObject::Create("AnotherStore")->AddComponent<UserSettingController>();
    });
    UserSettingController* first = UserSettingController::Instance();
    first->SetLanguage(LanguageType::Thai);
    // Taken before the scene change, to show at the end that the newcomer did not overwrite the
    // file with first-start values.
    const std::string saved = FileText();

    player().LoadSceneNow("Later");
    // The newcomer is only gone at the end of the frame; the store in use is still the first.
    EXPECT_EQ(UserSettingController::Instance(), first);
    player().RunFrames(1);

    ASSERT_EQ(engine::FindObjectsOfType<UserSettingController>(true).size(), 1u);
    EXPECT_EQ(UserSettingController::Instance(), first);
    EXPECT_EQ(first->Language(), LanguageType::Thai);
    EXPECT_EQ(engine::GameObject::Find("AnotherStore"), nullptr);
    EXPECT_EQ(FileText(), saved);
    EXPECT_EQ(log_.Count(kNoRecord), 0u);
}

TEST_F(UserSettingControllerTest, TwoStoresInOneSceneLeaveExactlyOne) {
    player().RegisterScene("Twice", [](engine::Scene&) {
        engine::GameObject::Create("StoreA")->AddComponent<UserSettingController>();
        engine::GameObject::Create("StoreB")->AddComponent<UserSettingController>();
    });
    player().LoadSceneNow("Twice");
    // Destruction takes effect at the end of a frame, so the surplus store can still be found
    // until one has run.
    player().RunFrames(1);

    const auto stores = engine::FindObjectsOfType<UserSettingController>(true);
    ASSERT_EQ(stores.size(), 1u);
    // The test does not fix which of the two survives, only that Instance() returns the one that
    // is left.
    EXPECT_EQ(UserSettingController::Instance(), stores[0]);
    EXPECT_EQ(stores[0]->Language(), LanguageType::English);
    EXPECT_EQ(log_.Count(kNoRecord), 0u);
}

}  // namespace
