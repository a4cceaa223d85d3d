// Application facts, preferences, input and the log switch.

#include <map>
#include <set>

#include "engine/Engine.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::SystemLanguage;
using testing_support::EngineTest;

// The encoding and modifier after the locale name do not affect the result. For Chinese the region
// picks the script: TW and HK give traditional, CN and SG simplified, and a bare zh stays generic.
// Engine names are accepted too, even in lower case. An unrecognised locale gives Unknown, while C
// and POSIX give English.
TEST(SystemLanguageTest, DesktopLocalesAndNamesMapToTheEngineLanguages) {
    const std::vector<std::pair<const char*, SystemLanguage>> cases = {
        {"ko_KR.UTF-8", SystemLanguage::Korean},
        {"en_US.UTF-8", SystemLanguage::English},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::Chinese},
        {"th_TH", SystemLanguage::Thai},
        {"es_MX.UTF-8@euro", SystemLanguage::Spanish},
        {"ja_JP", SystemLanguage::Japanese},
        {"C", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},
        {"Korean", SystemLanguage::Korean},
        {"chinesetraditional", SystemLanguage::ChineseTraditional},
        {"xx_YY", SystemLanguage::Unknown},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(engine::ParseSystemLanguage(text), expected) << text;
    }
}

TEST(SystemLanguageTest, TheFirstSetVariableWinsInLocaleOrder) {
    // LC_ALL is present but empty and must count as unset, so LC_MESSAGES wins over LANG. Once
    // LC_ALL has a value it beats both.
    std::map<std::string, std::string> env = {
        {"LANG", "ko_KR.UTF-8"}, {"LC_MESSAGES", "th_TH"}, {"LC_ALL", ""}};
    // This stands in for the real getenv: null for an absent name, otherwise a pointer into the
    // map's string, valid until that entry changes. The map is captured by reference, so the edits
    // between the calls below take effect.
    auto getenv = [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(engine::DetectSystemLanguage(getenv), SystemLanguage::Thai);
    env["LC_ALL"] = "ja_JP";
    EXPECT_EQ(engine::DetectSystemLanguage(getenv), SystemLanguage::Japanese);
    env.clear();
    // With no variable set the answer is English, not the Unknown that an unrecognised locale
    // gives.
    EXPECT_EQ(engine::DetectSystemLanguage(getenv), SystemLanguage::English);
}

// The empty class gives these tests a suite name of their own. The player, data folder and
// captured log they use come from EngineTest, and GoogleTest builds a new fixture object for each
// test.
class ServicesTest : public EngineTest {};

TEST_F(ServicesTest, TheDefaultDataFolderIsNamedByTheAppAndEachPlayerHasItsOwnServiceState) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The text is copied before setenv runs, because changing the environment may invalidate the
    // pointer that getenv returned.
    const std::string kept = old ? old : "";
    setenv("XDG_DATA_HOME", dataDir().c_str(), 1);
    {
        engine::PlayerOptions options;
        options.applicationName = "some-app";
        // From here to the end of the block the static Application calls act on this player. The
        // block ends before the environment is restored and the outer player is checked.
        engine::Player inner(options);
        EXPECT_EQ(engine::Application::persistentDataPath(), dataDir() / "some-app");
        engine::Application::Quit(3);
        EXPECT_TRUE(inner.application().quitRequested);
    }
    // Only whether the pointer was null matters here; its text is read from the copy. A variable
    // that was unset is removed again, not left behind as an empty one.
    if (old) {
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    // The outer player's state is current again, untouched by the inner one.
    EXPECT_EQ(engine::Application::persistentDataPath(), dataDir());
    EXPECT_FALSE(engine::Application::isQuitRequested());
}

TEST_F(ServicesTest, PreferencesSurviveARestartAndKeepTheirTypes) {
    engine::PlayerPrefs::SetInt("DebugLog", 1);
    engine::PlayerPrefs::SetString("name", "한국어");
    engine::PlayerPrefs::SetFloat("f", 0.5f);
    {
        engine::Player restarted;  // a new app run over the same data folder
        // The path must be set before the first preference is read, or the lookups would not be
        // directed at the folder the outer player wrote to.
        restarted.application().persistentDataPath = dataDir();
        EXPECT_EQ(engine::PlayerPrefs::GetInt("DebugLog"), 1);
        EXPECT_EQ(engine::PlayerPrefs::GetString("name"), "한국어");
        EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("f"), 0.5f);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("name", 7), 7);  // a string is not an int
        EXPECT_EQ(engine::PlayerPrefs::GetInt("absent", 3), 3);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
        EXPECT_EQ(entry.path().filename(), "PlayerPrefs.json");  // no temporary files left behind
    }
}

// Each unreadable copy is kept under its own name; a valid but 200,000-deep document counts as
// unreadable (writing it back would recurse once per level) and the next write works.
TEST_F(ServicesTest, UnreadablePreferencesFilesAreEachSetAsideAndNeverOverwritten) {
    // The object adds one level to the 200,000 arrays. The text is well-formed JSON, so only its
    // depth can make it unreadable.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    const std::vector<std::string> documents = {"{not json", deep};
    for (const std::string& document : documents) {
        ASSERT_TRUE(engine::WriteFileAtomically(dataDir() / "PlayerPrefs.json", document));
        // Each document is met by a new player, as on a fresh start, so values known to an earlier
        // one cannot answer the read below.
        engine::Player restarted;
        restarted.application().persistentDataPath = dataDir();
        EXPECT_EQ(engine::PlayerPrefs::GetInt("DebugLog", 0), 0);
        engine::PlayerPrefs::SetInt("DebugLog", 1);  // the write that crashed on the deep document
        EXPECT_EQ(engine::PlayerPrefs::GetInt("DebugLog", 0), 1);
        ASSERT_TRUE(engine::WriteFileAtomically(dataDir() / "PlayerPrefs.json", "{}"));
    }
    // Directory order is unspecified, so the copies are compared without regard to order. A
    // multiset also keeps duplicates, so a document set aside twice would be noticed.
    std::multiset<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
        if (entry.path().filename().string().starts_with("PlayerPrefs.json.corrupt-")) {
            // A copy that cannot be read enters as an empty string, which matches neither document
            // and so fails the comparison.
            kept.insert(engine::ReadFileBytes(entry.path()).value_or(""));
        }
    }
    EXPECT_EQ(kept, std::multiset<std::string>(documents.begin(), documents.end()));
}

TEST(JsonDepthTest, DeepDocumentsAreRefusedBeforeParsingAndBracketsInStringsDoNotCount) {
    // The outer object, the array and the inner object make three; the four brackets inside the
    // string add nothing.
    EXPECT_EQ(engine::JsonNestingDepth(R"({"a":[1,{"b":"[[[["}]})"), 3u);
    // 512 levels are the deepest accepted and 513 the first refused, so the two calls pin the
    // limit from both sides.
    EXPECT_TRUE(engine::ParseJson(std::string(512, '[') + std::string(512, ']')));
    std::string error;
    EXPECT_FALSE(engine::ParseJson(std::string(513, '[') + std::string(513, ']'), &error));
    EXPECT_NE(error.find("nested deeper than 512"), std::string::npos) << error;
    EXPECT_FALSE(engine::ParseJson(std::string(400000, '['), &error));  // no crash, one pass
}

TEST_F(ServicesTest, PointerDownReadsTrueForExactlyOneFrame) {
    // The tap is fed once and then plays out over frames: down with phase Began in the first, up
    // with phase Ended in the second, and no touch left in the third.
    engine::Input::FeedTap(engine::Vector2(10, 20));
    player().Tick(1.0 / 60);
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    EXPECT_EQ(engine::Input::touchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Began);
    EXPECT_EQ(engine::Input::mousePosition(), engine::Vector3(10, 20, 0));
    player().Tick(1.0 / 60);
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(0));
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    player().Tick(1.0 / 60);
    EXPECT_EQ(engine::Input::touchCount(), 0);

    engine::Input::FeedKeyDown(engine::KeyCode::Escape);
    player().Tick(1.0 / 60);
    // Escape and Back are the same key to the reader: feeding one is seen through the other.
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Back));
    player().Tick(1.0 / 60);
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    // No key-up was fed, so the key is still held although its down edge has passed.
    EXPECT_TRUE(engine::Input::GetKey(engine::KeyCode::Escape));
}

TEST_F(ServicesTest, QuitIsARequestThePlayerHonours) {
    struct Quitter : engine::MonoBehaviour {
        int updates = 0;
        void Update() override {
            // The request comes from inside the third update. RunFrames was asked for ten frames,
            // so a count still at three shows that it stopped early.
            if (++updates == 3) engine::Application::Quit(4);
        }
    };
    auto* q = engine::GameObject::Create("q")->AddComponent<Quitter>();
    player().RunFrames(10);
    EXPECT_EQ(q->updates, 3);
    EXPECT_TRUE(engine::Application::isQuitRequested());
    EXPECT_EQ(player().Run(5), 4);  // returns at once with the code
}

TEST_F(ServicesTest, OpenUrlIsRecordedAndTheLogSwitchSilencesEveryLevel) {
    engine::Application::OpenURL("https://example.org/a b;rm -rf /");
    // The address holds a space and shell characters and must be recorded unchanged, as plain
    // text.
    EXPECT_EQ(player().application().openedUrls.back(), "https://example.org/a b;rm -rf /");

    engine::Debug::SetLogEnabled(false);
    engine::Debug::Log("hidden");
    engine::Debug::LogWarning("hidden");
    engine::Debug::LogError("hidden");
    // Logging has to be on again before the last warning. A count of one then shows that the
    // hidden warning was dropped and not held back, which would have made two.
    engine::Debug::SetLogEnabled(true);
    EXPECT_FALSE(log_.Contains("hidden"));
    engine::Debug::LogWarning("shown");
    EXPECT_EQ(log_.CountOf(engine::LogType::Warning), 1u);
}

TEST_F(ServicesTest, SeededRandomRepeatsAndIntRangeExcludesItsMaximum) {
    engine::Random::InitState(7);
    const float a = engine::Random::value();
    engine::Random::InitState(7);
    // Exact equality is right for floats here, because the same seed must give the same sequence
    // and not just a close one.
    EXPECT_EQ(engine::Random::value(), a);
    // If 3 could be drawn at all evenly, a thousand draws would almost surely show it.
    for (int i = 0; i < 1000; ++i) {
        const int v = engine::Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
    }
    EXPECT_EQ(engine::LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Nope"), -1);
}

}  // namespace
