// Staff access on the real main scene: the five-tap gesture on the branch menu, the access code (a
// wrong one keeps the editor closed and shows the error, the right one opens it), the log switch and
// what the next start does with it.

#include "core/SceneLoading.h"
#include "core/SceneNames.h"
#include "devmode/DevelopLogEnableButton.h"
#include "devmode/DevelopModeActiveButton.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "tests/src/devmode/DevelopModeFixture.h"

namespace {

using testing_support::DevelopModeTest;
using vellora::DevelopLogEnableButton;
using vellora::scenes::kDevelopModeButtonPath;

TEST_F(DevelopModeTest, FiveQuickTapsOpenTheCodePanelAWrongCodeKeepsTheEditorClosedAndTheRightOneOpensIt) {
    WriteSettings(R"({"localization":1,"country":1,"region":0})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Find("DevelopCanvas/DevelopPanel"), nullptr)
        << "the editor is hidden until the code is entered";
    EXPECT_EQ(Find("DevelopCanvas/PasswordPanel"), nullptr);

    // Four quick taps, a pause longer than 0.5 s, one more: the count started again.
    Tap(kMenuButton);
    RunSeconds(0.8);
    for (int i = 0; i < 4; ++i) Tap(kDevelopModeButtonPath);
    RunSeconds(0.6);
    Tap(kDevelopModeButtonPath);
    RunSeconds(0.2);
    EXPECT_EQ(Find("DevelopCanvas/PasswordPanel"), nullptr);
    auto* gesture = Find(kDevelopModeButtonPath)->GetComponent<vellora::DevelopModeActiveButton>();
    EXPECT_EQ(gesture->touchCount, 1);

    // Four more within 0.5 s of each other make five: the panel opens, the branch menu closes.
    for (int i = 0; i < 4; ++i) Tap(kDevelopModeButtonPath);
    RunSeconds(0.8);
    ASSERT_NE(Find("DevelopCanvas/PasswordPanel"), nullptr);
    EXPECT_EQ(gesture->touchCount, 0);
    EXPECT_TRUE(Hidden(ui->optionMenu)) << "the branch menu closes with the gesture";

    auto* input = Find(std::string(kPassword) + "PasswordInput")->GetComponent<engine::ui::InputField>();
    auto* error = Find(std::string(kPassword) + "ErrorMessage/Label")->GetComponent<engine::ui::Text>();
    // Two wrong codes (the third would start a wait, below).
    for (const std::string wrong : {"1234", "9071 "}) {
        TypeCode(wrong);
        EXPECT_NE(Find("DevelopCanvas/PasswordPanel"), nullptr) << wrong;
        EXPECT_EQ(Find("DevelopCanvas/DevelopPanel"), nullptr) << wrong;
        EXPECT_EQ(error->text, "비밀번호가 다릅니다.") << wrong;
        EXPECT_EQ(input->text(), "") << "a wrong code clears the input";
    }
    // Typing again clears the error text.
    Tap(std::string(kPassword) + "PasswordInput");
    engine::Input::FeedText("9");
    RunSeconds(0.1);
    EXPECT_EQ(error->text, "");
    input->SetText("");

    TypeCode("9071");
    RunSeconds(0.1);
    EXPECT_NE(Find("DevelopCanvas/DevelopPanel"), nullptr) << "the right code opens the editor";
    EXPECT_EQ(Find("DevelopCanvas/PasswordPanel"), nullptr);
    EXPECT_FALSE(log_.ContainsSubstring("9071")) << "the access code is never logged";

    // Closing the editor hides it again; the next opening starts with an empty code field.
    Tap(std::string(kControls) + "CloseButton");
    EXPECT_EQ(Find("DevelopCanvas/DevelopPanel"), nullptr);
    Editor()->ActivePasswordPanel();
    RunSeconds(0.1);
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(error->text, "");
}

TEST_F(DevelopModeTest, TheAccessCodeIsASettingOfTheScene) {
    vellora::scenes::MainSceneOptions options;
    options.developerAccessCode = "4455";
    vellora::scenes::SetMainSceneOptions(options);
    WriteSettings(R"({"localization":1,"country":1,"region":0})");
    ASSERT_NE(StartApp(), nullptr);
    EnterDeveloperMode("9071");
    EXPECT_EQ(Find("DevelopCanvas/DevelopPanel"), nullptr) << "the default code no longer opens it";
    TypeCode("4455");
    EXPECT_NE(Find("DevelopCanvas/DevelopPanel"), nullptr);
}

TEST_F(DevelopModeTest, FromTheThirdWrongCodeInARowTheCodePanelMakesAGrowingWaitShownButNeverLogged) {
    WriteSettings(R"({"localization":1,"country":1,"region":0})");
    ASSERT_NE(StartApp(), nullptr);
    auto* error = [&] {
        EnterDeveloperMode("1111");
        return Find(std::string(kPassword) + "ErrorMessage/Label")->GetComponent<engine::ui::Text>();
    }();
    auto* shown = Find(std::string(kPassword) + "PasswordInput/Label")->GetComponent<engine::ui::Text>();
    // Typed digits show as marks.
    Tap(std::string(kPassword) + "PasswordInput");
    engine::Input::FeedText("90");
    RunSeconds(0.1);
    EXPECT_EQ(shown->text, "**");
    Find(std::string(kPassword) + "PasswordInput")->GetComponent<engine::ui::InputField>()->SetText("");

    TypeCode("2222");
    EXPECT_EQ(error->text, "비밀번호가 다릅니다.") << "two wrong codes: no wait yet";
    TypeCode("3333");
    EXPECT_EQ(error->text, "잠시 후 다시 입력하세요: 5초");
    TypeCode("9071");
    EXPECT_EQ(Find("DevelopCanvas/DevelopPanel"), nullptr) << "not even the right code during the wait";
    RunSeconds(3);
    EXPECT_EQ(error->text, "잠시 후 다시 입력하세요: 2초") << "counted down on the panel";
    RunSeconds(2);
    EXPECT_EQ(error->text, "");
    TypeCode("4444");
    EXPECT_EQ(error->text, "잠시 후 다시 입력하세요: 10초") << "each further wrong code doubles the wait";
    RunSeconds(10.1);
    TypeCode("9071");
    EXPECT_NE(Find("DevelopCanvas/DevelopPanel"), nullptr);
    EXPECT_FALSE(log_.ContainsSubstring("잠시 후"));
    EXPECT_FALSE(log_.ContainsSubstring("9071"));

    // The right code ends the series: two wrong codes later there is again no wait.
    Tap(std::string(kControls) + "CloseButton");
    Editor()->ActivePasswordPanel();
    RunSeconds(0.1);
    TypeCode("5555");
    TypeCode("6666");
    EXPECT_EQ(error->text, "비밀번호가 다릅니다.");
}

TEST_F(DevelopModeTest, TheLogSwitchStoresDebugLogWithItsLabelAndColourAndTheNextStartFollowsIt) {
    WriteSettings(R"({"localization":1,"country":1,"region":0})");
    ASSERT_NE(StartApp(), nullptr);
    EnterDeveloperMode("9071");
    ASSERT_NE(Find("DevelopCanvas/DevelopPanel"), nullptr);
    const std::string button = std::string(kControls) + "Buttons/LogButton";
    auto* label = Find(button + "/Label")->GetComponent<engine::ui::Text>();
    auto* image = Find(button)->GetComponent<engine::ui::Image>();
    ASSERT_TRUE(engine::Debug::logEnabled());
    EXPECT_EQ(label->text, "Log\nUnActive") << "the log is on: the button offers to switch it off";
    EXPECT_EQ(image->color, DevelopLogEnableButton::logEnableColor);

    Tap(button);
    EXPECT_FALSE(engine::Debug::logEnabled());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DebugLog", -1), 0);
    EXPECT_EQ(label->text, "Log\nActive");
    EXPECT_EQ(image->color, engine::Color(1, 0, 0, 1));

    Tap(button);
    EXPECT_TRUE(engine::Debug::logEnabled());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DebugLog", -1), 1);
    EXPECT_EQ(label->text, "Log\nUnActive");

    // Off again, and the next start comes up silent.
    Tap(button);
    ASSERT_EQ(engine::PlayerPrefs::GetInt("DebugLog", -1), 0);
    engine::Debug::SetLogEnabled(true);
    const std::size_t before = log_.entries().size();
    player().LoadSceneNow(vellora::scenes::kStartUp);
    RunSeconds(0.5);
    EXPECT_FALSE(engine::Debug::logEnabled());
    EXPECT_LE(log_.entries().size(), before + 1) << "nothing but the switch itself is logged after it";
}

}  // namespace
