// What the screen says on its own, in simulated time: the hint when the camera finds nothing, the
// camera's picture kept behind the branch menu, the start-up screen, the offline notice in the visitor's
// language, the branch menu's title, and branch names that can be read on their panel.

#include <cmath>
#include <fstream>
#include <set>

#include "ar/EasyARController.h"
#include "engine/rendering/Sprite.h"
#include "engine/rendering/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "scenes/MainScene.h"
#include "sdk/ar/camera/ImageFolderSource.h"
#include "tests/src/ui/MainScreenFixture.h"
#include "ui/LoadingSpinner.h"
#include "ui/OfflineNotice.h"
#include "ui/ScreenNotices.h"
#include "ui/ToggleEvent.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MainScreenTest;
using vellora::ScreenNotices;
using vellora::scenes::ScreenDriver;

// A camera that films a plain wall (no marker), for as long as the test runs.
class PlainWallTest : public MainScreenTest {
protected:
    PlainWallTest() {
        // Red runs 0 to 159 and blue 0 to 239, so no channel overflows its byte. The 320x240 size
        // matters later: the still-picture test checks this width and this 4:3 shape.
        engine::Texture2D wall(320, 240, engine::TextureFormat::RGB24);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                wall.SetPixel(x, y, engine::Color32(uint8_t(x / 2), 120, uint8_t(y), 255));
        // The stream is a temporary, closed at the end of this statement, so the whole PNG is on
        // disk before the source below is given the folder.
        std::ofstream(frames_.path() / "wall.png", std::ios::binary) << wall.EncodeToPNG();
        sdk::ar::ImageFolderOptions options;
        // The folder holds one picture; without looping the clip would run out and the screen
        // would report a stopped camera.
        options.loop = true;
        std::shared_ptr<sdk::ar::FrameSource> source =
            std::make_shared<sdk::ar::ImageFolderSource>(frames_.path().string(), options);
        vellora::scenes::MainSceneOptions scene;
        scene.camera = [source] { return source; };
        // These options outlive the test object, so they are set before StartApp() builds the
        // scene and put back in the destructor.
        vellora::scenes::SetMainSceneOptions(scene);
    }
    // This body runs before frames_ is destroyed, so the options let go of the source while its
    // folder still exists.
    ~PlainWallTest() override { vellora::scenes::SetMainSceneOptions({}); }
    static ScreenNotices* Notices() { return engine::Player::Current().FindObjectOfType<ScreenNotices>(); }

    testing_support::TempDir frames_;
};

TEST_F(PlainWallTest, AfterAFewSecondsWithNothingFoundTheScreenSaysWhereToPointTheCamera) {
    WriteSettings(R"({"localization":3,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(Notices(), nullptr);
    // Checks at 3 and then 6 simulated seconds bracket the hint's delay without pinning its exact
    // value.
    RunSeconds(3);
    EXPECT_FALSE(Notices()->hintShown()) << "not at once";
    RunSeconds(3);
    ASSERT_TRUE(Notices()->hintShown());
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("หันกล้องไปที่ภาพของชิ้นงานที่จัดแสดง")) << "in the visitor's language";
    // Not over the branch menu; and it counts again from there.
    Tap("Canvas/MainMenu/TopBar/MenuButton");
    RunSeconds(1);
    EXPECT_FALSE(Notices()->hintShown());
    EXPECT_FALSE(Notices()->cameraStoppedShown()) << "the AR view off is no stopped camera";
}

TEST_F(PlainWallTest, TheCameraPictureStaysBehindTheBranchMenu) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    // The still must be absent first, so that finding it later shows the menu brought it up.
    EXPECT_FALSE(Notices()->cameraStillShown()) << "the live picture is drawn";
    Tap("Canvas/MainMenu/TopBar/MenuButton");
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->optionMenu));
    EXPECT_FALSE(ui->easyARController->IsAROn());
    ASSERT_TRUE(Notices()->cameraStillShown());
    const auto* still = Notices()->cameraStill.get();
    ASSERT_NE(still->sprite, nullptr);
    // 320 is the width of the wall picture, which ties the sprite to the camera's frame.
    EXPECT_EQ(still->sprite->texture()->width(), 320);
    const auto& size = still->GetComponent<engine::ui::RectTransform>()->sizeDelta;
    // Filling a 1080x1920 screen at 4:3 takes a height of 1920 and so a width of 2560, cropped at
    // the sides. Fitting the width instead would give 1080x810 and fail the height check. The 1
    // allows for rounding.
    EXPECT_GE(size.x, 1080 - 1);
    EXPECT_GE(size.y, 1920 - 1) << "it covers the screen";
    EXPECT_NEAR(size.x / size.y, 320.0 / 240.0, 0.01) << "at the picture's own shape";
    Tap("Canvas/OptionMenu/MenuPanel/SelectMuseum/BackAnchor/BackButtons/CloseButton");
    RunSeconds(1);
    EXPECT_TRUE(ui->easyARController->IsAROn());
    EXPECT_FALSE(Notices()->cameraStillShown());
}

TEST_F(MainScreenTest, TheStartUpScreenShowsTheMuseumsNameAndASpinnerThatTurns) {
    player().LoadSceneNow(vellora::scenes::kStartUp);
    player().Tick(1.0 / 60);
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("Vellora"));
    auto* spinner = player().FindObjectOfType<vellora::LoadingSpinner>();
    ASSERT_NE(spinner, nullptr);
    std::set<int> leading;
    // Sixty ticks of 1/60 s make one second. The set drops repeats, so its size reaches kDots only
    // if that many different dots have led.
    for (int i = 0; i < 60; ++i) {
        player().Tick(1.0 / 60);
        leading.insert(spinner->leadingDot());
    }
    EXPECT_EQ(leading.size(), std::size_t(vellora::LoadingSpinner::kDots)) << "every dot leads once a second";
}

TEST_F(MainScreenTest, TheOfflineNoticeSpeaksTheVisitorsLanguage) {
    WriteSettings(R"({"localization":5,"country":0,"region":1})");
    // Set before the scene loads, so the start-up screen finds no network from its first frame.
    player().application().forcedReachability = engine::NetworkReachability::NotReachable;
    player().LoadSceneNow(vellora::scenes::kStartUp);
    ASSERT_TRUE(RunUntil([] { return engine::GameObject::Find("Canvas/InternetLostPanel") != nullptr; }, 10));
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("インターネットに接続されていません"));
    // Indexed by the settings' localization number: 0 Korean, 1 English, 2 Chinese, 3 Thai, 4
    // Spanish, 5 Japanese. A new language needs its entry here and a higher loop bound.
    const char* expected[] = {
        "인터넷에 연결되어 있지 않습니다", "No internet connection",  "没有网络连接",
        "ไม่มีการเชื่อมต่ออินเทอร์เน็ต",           "Sin conexión a internet", "インターネットに接続されていません"};
    for (int language = 0; language < 6; ++language)
        EXPECT_EQ(vellora::OfflineNotice::TextFor(language), expected[language]);
}

// WCAG's contrast ratio of two opaque colours.
double Contrast(engine::Color a, engine::Color b) {
    // Relative luminance: each channel is made linear, then weighted. The weights add up to 1, so
    // black gives 0 and white 1. Alpha is ignored, so see-through colours must be flattened with
    // Over() first.
    auto lum = [](engine::Color c) {
        auto lin = [](float v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    const double la = lum(a), lb = lum(b);
    // Taking max and min makes the argument order irrelevant, and 0.05 keeps the divisor above
    // zero. White on black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lower colour is taken as opaque and the result has alpha 1, so layers are stacked from the
// bottom up. White at alpha 0.5 over black gives 0.5 in each channel.
engine::Color Over(engine::Color top, engine::Color under) {
    return engine::Color(top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
                         top.b * top.a + under.b * (1 - top.a), 1);
}

TEST_F(MainScreenTest, TheFirstRunMenuSaysWhatToDoAndItsBranchNamesCanBeRead) {
    // With -1 for country and region no branch is chosen yet, so the menu is expected without a
    // tap.
    WriteSettings(R"({"localization":0,"country":-1,"region":-1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("방문할 박물관을 선택하세요"));
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("지금 계신 박물관을 누르세요."));
    // Each name, off and on, on its toggle over the menu's panel over a black camera picture.
    const auto* panel =
        engine::GameObject::Find("Canvas/OptionMenu/MenuPanel")->GetComponent<engine::ui::Image>();
    for (const auto& toggle : ui->selectMuseumButtons) {
        const auto* colours = toggle->gameObject()->GetComponent<vellora::ToggleEvent>();
        const auto* back = toggle->gameObject()->GetComponent<engine::ui::Image>();
        // The inner call puts the panel on black, the outer one the toggle on that. The result is
        // opaque, as Contrast() needs.
        const engine::Color under = Over(back->color, Over(panel->color, engine::Color(0, 0, 0, 1)));
        // 4.5 is WCAG's AA minimum for text of normal size; every colour in m_Col has to reach it
        // on the same background.
        for (const engine::Color text : colours->m_Col)
            EXPECT_GE(Contrast(text, under), 4.5) << toggle->gameObject()->name();
    }
}

}  // namespace
