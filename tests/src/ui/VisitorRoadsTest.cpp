// Roads through the visitor's screen that used to get stuck or lie, each played as a visitor would
// (taps and keys through Input, in simulated time): the staff gesture over the first run's forced
// branch menu, the back key held or pressed within one frame, photos and videos that could not be
// taken or that the gallery refused, a recording that never started, taps on controls nobody can
// press, and a camera that stops.

#include <fstream>
#include <set>

#include "capture/ARCameraShot.h"
#include "engine/core/Player.h"
#include "engine/services/Input.h"
#include "engine/services/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "sdk/android/AndroidPlatform.h"
#include "sdk/ar/camera/ImageFolderSource.h"
#include "sdk/gallery/NativeGallery.h"
#include "tests/src/devmode/DevelopModeFixture.h"
#include "ui/ScreenNotices.h"

namespace {

namespace fs = std::filesystem;
using sdk::android::AndroidPlatform;
using sdk::android::PermissionState;
using sdk::gallery::NativeGallery;
using testing_support::DevelopModeTest;
using testing_support::MainScreenTest;
using testing_support::RenderedMainScreenTest;
using vellora::scenes::ScreenDriver;

constexpr const char* kRegionList = "Canvas/OptionMenu/MenuPanel/SelectMuseum/RegionAnchor/RegionList/";
constexpr const char* kCloseMenu =
    "Canvas/OptionMenu/MenuPanel/SelectMuseum/BackAnchor/BackButtons/CloseButton";
constexpr const char* kYes = "Canvas/SelectCompletionMenu/Popup/YesButton";
constexpr const char* kShutter = "Canvas/MainMenu/BottomBar/CameraButton";
constexpr const char* kVideoSide = "Canvas/MainMenu/BottomBar/CameraMode/VideoSide";
constexpr const char* kStop = "Canvas/RecordUI/RecordStopButton";
constexpr const char* kPermissionButton = "Canvas/PermissionSelect/PermissionPanel/PermissionCloseButton";

TEST_F(DevelopModeTest, OnAFirstRunTheStaffGestureLeavesTheForcedBranchMenuOpenAndUsable) {
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->optionMenu));
    for (int i = 0; i < 5; ++i) Tap(vellora::scenes::kDevelopModeButtonPath);
    RunSeconds(0.8);
    ASSERT_NE(Find("DevelopCanvas/PasswordPanel"), nullptr);
    EXPECT_TRUE(Shown(ui->optionMenu)) << "the disabled close button closes nothing";
    TypeCode("9071");
    RunSeconds(0.1);
    ASSERT_NE(Find("DevelopCanvas/DevelopPanel"), nullptr);
    Tap(std::string(kControls) + "CloseButton");
    RunSeconds(0.5);
    // The branch can still be chosen, and the main screen comes with it.
    Tap(std::string(kRegionList) + "Busan");
    RunSeconds(0.8);
    ASSERT_TRUE(Shown(ui->selectCompletionMenu));
    Tap(kYes);
    RunSeconds(3);
    EXPECT_TRUE(Shown(ui->mainMenu));
    EXPECT_TRUE(Hidden(ui->optionMenu));
}

TEST_F(MainScreenTest, TheBackKeyActsOncePerPressHeldOrWithinOneFrame) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    AndroidPlatform::SetPermission("android.permission.READ_MEDIA_IMAGES", PermissionState::Denied);
    AndroidPlatform::SetPermission("android.permission.WRITE_EXTERNAL_STORAGE", PermissionState::Denied);
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(kShutter);
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->permissionSelect));
    ASSERT_EQ(ui->permissionMode, 1);

    // Held for 300 ms over the media prompt: one press of the prompt's button, one request.
    engine::Input::FeedKeyDown(engine::KeyCode::Escape);
    RunSeconds(0.3);
    engine::Input::FeedKeyUp(engine::KeyCode::Escape);
    RunSeconds(1);
    EXPECT_EQ(log_.Count("권한 묻는 버튼 기능 실행"), 1u);
    EXPECT_EQ(AndroidPlatform::RequestCount("android.permission.READ_MEDIA_IMAGES"), 1);
    EXPECT_EQ(AndroidPlatform::settingsOpenCount(), 0);
    EXPECT_TRUE(Hidden(ui->permissionSelect));
    EXPECT_FALSE(Shown(ui->selectCompletionMenu)) << "the same press does not also ask to quit";

    // Pressed and released within one frame (as a fast finger on a slow frame): still a press.
    engine::Input::FeedKeyDown(engine::KeyCode::Escape);
    engine::Input::FeedKeyUp(engine::KeyCode::Escape);
    RunSeconds(1);
    EXPECT_TRUE(Shown(ui->selectCompletionMenu));
    EXPECT_EQ(ui->permissionMode, 4);
}

TEST_F(MainScreenTest, APhotoNothingCouldDrawGivesTheScreenBackAndSaysSo) {
    // No renderer here: the capture camera draws nothing.
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(kShutter);
    const auto toasts = ToastsDuring(ui, 1.5);
    EXPECT_TRUE(log_.ContainsSubstring("photo not taken"));
    EXPECT_TRUE(Shown(ui->mainMenu)) << "the camera controls come back";
    EXPECT_EQ(toasts, std::set<std::string>{"The photo could not be saved."});
    EXPECT_TRUE(NativeGallery::Files(vellora::ARCameraShot::kImagesAlbum).empty());
}

TEST_F(MainScreenTest, ARecordingThatNeverStartedLeavesTheBackKeyToTheExitQuestion) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    // Where the recorder writes is taken by a file: the recording cannot start.
    std::ofstream(dataDir() / "Recordings") << "not a folder";
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(kVideoSide);
    RunSeconds(0.3);
    ASSERT_EQ(ui->_cameraMode, vellora::UIoperationConnect::CameraMode::Record);
    Tap(kShutter);
    RunSeconds(1.5);
    ASSERT_TRUE(log_.ContainsSubstring("SaveVideo Failed : "));
    EXPECT_TRUE(Shown(ui->mainMenu));
    ScreenDriver::Back();
    RunSeconds(1);
    EXPECT_TRUE(Shown(ui->selectCompletionMenu)) << "the back key asks to quit";
    EXPECT_EQ(ui->permissionMode, 4);
}

TEST_F(MainScreenTest, TapsOnControlsNobodyCanPressFailWithTheirReason) {
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    std::string error;
    // The first run's close button is there but switched off.
    EXPECT_FALSE(ScreenDriver::TapPath(kCloseMenu, &error));
    EXPECT_EQ(error, "CloseButton is not interactable");
    // The permission panel's button sits on the screen, in a panel that is not shown.
    ASSERT_TRUE(Hidden(ui->permissionSelect));
    EXPECT_FALSE(ScreenDriver::TapPath(kPermissionButton, &error));
    EXPECT_EQ(error, "PermissionCloseButton is not visible");
    // What can be pressed still is.
    EXPECT_TRUE(ScreenDriver::TapPath(std::string(kRegionList) + "Jeju", &error)) << error;
}

TEST_F(MainScreenTest, AClipThatEndsSaysTheCameraStoppedInTheVisitorsLanguage) {
    WriteSettings(R"({"localization":0,"country":0,"region":1})");
    // Two marker pictures shown for a second each, then the clip is over.
    testing_support::TempDir clip;
    const fs::path markers = fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged" / "TargetImage";
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(markers)) {
        if (copied == 2) break;
        if (entry.path().extension() != ".jpg" && entry.path().extension() != ".png") continue;
        fs::copy_file(entry.path(), clip.path() / ("frame" + std::to_string(copied++) + ".png"));
    }
    ASSERT_EQ(copied, 2);
    sdk::ar::ImageFolderOptions options;
    options.fps = 1;
    std::shared_ptr<sdk::ar::FrameSource> source =
        std::make_shared<sdk::ar::ImageFolderSource>(clip.path().string(), options);
    vellora::scenes::MainSceneOptions sceneOptions;
    sceneOptions.camera = [source] { return source; };
    vellora::scenes::SetMainSceneOptions(sceneOptions);
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    auto* notices = player().FindObjectOfType<vellora::ScreenNotices>();
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->cameraStoppedShown());
    ASSERT_TRUE(RunUntil([&] { return notices->cameraStoppedShown(); }, 10));
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("카메라가 멈췄습니다."));
    vellora::scenes::SetMainSceneOptions({});
}

TEST_F(RenderedMainScreenTest, PhotosAndVideosTheGalleryRefusesAreNeverCalledSaved) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    // Where the albums go is taken by a file: the gallery takes nothing.
    std::ofstream(dataDir() / "Gallery") << "not a folder";
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(kShutter);
    auto toasts = ToastsDuring(ui, 1.5);
    EXPECT_FALSE(log_.ContainsSubstring("photo not taken")) << "the photo was taken";
    EXPECT_TRUE(log_.ContainsSubstring("NativeGallery: image not saved"));
    EXPECT_EQ(toasts, std::set<std::string>{"The photo could not be saved."});
    EXPECT_TRUE(Shown(ui->mainMenu));

    Tap(kVideoSide);
    RunSeconds(0.3);
    Tap(kShutter);
    RunSeconds(2);
    ASSERT_TRUE(ui->recordStopButton->gameObject()->activeInHierarchy());
    Tap(kStop);
    toasts = ToastsDuring(ui, 0.1);
    ASSERT_TRUE(RunUntil(
        [&] {
            if (ui->toastPanel->gameObject()->activeSelf()) toasts.insert(ui->toastText->text);
            return log_.ContainsSubstring("NativeGallery: video not saved") && Shown(ui->mainMenu);
        },
        30))
        << [&] {
               std::string all;
               for (const auto& m : log_.messages()) all += m + "\n";
               return all;
           }();
    for (const std::string& more : ToastsDuring(ui, 1)) toasts.insert(more);
    EXPECT_EQ(toasts, std::set<std::string>{"The video could not be saved."});
}

TEST_F(RenderedMainScreenTest, APhotoIsCalledSavedOnceTheGalleryHoldsIt) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(kShutter);
    const auto toasts = ToastsDuring(ui, 1.5);
    EXPECT_EQ(NativeGallery::Files(vellora::ARCameraShot::kImagesAlbum).size(), 1u);
    EXPECT_EQ(toasts, std::set<std::string>{"The photo has been saved to your gallery."});
    EXPECT_TRUE(Shown(ui->mainMenu));
}

}  // namespace
