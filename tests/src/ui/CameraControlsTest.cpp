// The camera controls of the visitor's screen, tapped through Input in simulated time: the photo/video
// switch and its slider, the permissions a video needs by API level, the shutter's debounce and the stop
// pressed too early, a recording sent to the background, the failure toasts and the camera switch's
// loading overlay.

#include <fstream>
#include <set>

#include "engine/core/SceneManager.h"
#include "engine/services/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "sdk/android/AndroidPlatform.h"
#include "tests/src/ui/MainScreenFixture.h"

namespace {

using sdk::android::AndroidPlatform;
using sdk::android::PermissionState;
using testing_support::MainScreenTest;
using testing_support::RenderedMainScreenTest;
using vellora::UIoperationConnect;
using Mode = vellora::UIoperationConnect::CameraMode;

constexpr const char* kShutter = "Canvas/MainMenu/BottomBar/CameraButton";
// Ends with a slash because the tests append the name of the part to tap, such as "VideoSide".
constexpr const char* kMode = "Canvas/MainMenu/BottomBar/CameraMode/";
constexpr const char* kStop = "Canvas/RecordUI/RecordStopButton";
constexpr const char* kSwitchCamera = "Canvas/MainMenu/TopBar/CameraSwitch";

// The taps go through the screen, while the odd slider values are handed straight to the handler,
// since a tap only ever moves the knob between its two ends.
TEST_F(MainScreenTest, TheModeSwitchFlipsOnATapAnywhereAndItsSliderTakesWholeModesOnly) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    EXPECT_EQ(ui->_cameraMode, Mode::Capture);
    // The video label, the knob's track, the photo label: each tap flips the mode.
    const std::pair<const char*, Mode> taps[] = {
        {"VideoSide", Mode::Record}, {"CameraModeSlider", Mode::Capture}, {"PhotoSide", Mode::Record}};
    // Each row depends on the one before it: the mode starts at Capture and flips three times,
    // ending at Record. Reordering the rows breaks the expected modes.
    for (const auto& [part, after] : taps) {
        Tap(std::string(kMode) + part);
        EXPECT_EQ(ui->_cameraMode, after) << part;
        // The slider has to follow the mode even when a label was tapped: 1 stands for video and 0
        // for photo.
        EXPECT_EQ(ui->cameraModeSlider->value(), after == Mode::Record ? 1.0f : 0.0f) << part;
    }
    // In either position the knob stays clear of both labels.
    for (const float value : {0.0f, 1.0f}) {
        ui->cameraModeSlider->SetValue(value);
        RunSeconds(0.1);
        const auto knob = ui->cameraModeSlider->handleRect->screenRect();
        for (const auto& label : ui->cameraModeLabel) {
            const auto side = label->GetComponent<engine::ui::RectTransform>()->screenRect();
            // Only the horizontal extents are compared: the two are apart when one ends at or
            // before the point where the other begins, so touching edges pass.
            const bool apart = knob.xMax() <= side.x || side.xMax() <= knob.x;
            EXPECT_TRUE(apart) << label->gameObject()->name() << " at " << value;
        }
    }
    // The value is not rounded: 0.7 is nearer to 1 and still counts as photo, because only a whole
    // 1 selects video.
    ui->OnChangeCameraModeSliderValue(0.7f);
    EXPECT_EQ(ui->_cameraMode, Mode::Capture) << "0.7 counts as photo";
    // 2 lies outside the slider's two positions, so the handler logs it and leaves the mode alone.
    ui->OnChangeCameraModeSliderValue(2);
    EXPECT_TRUE(log_.Contains("ERROR :: Camera node slider value is wrong (2)"));
    EXPECT_EQ(ui->_cameraMode, Mode::Capture) << "a wrong value keeps the mode";
}

// On that API level, with `missing` denied (and `irrelevant` denied too, which that level does not ask
// for), a video asks for the media permission first and the microphone next.
class VideoPermissionTest : public MainScreenTest {
protected:
    void VideoAsksForMediaThenMicrophone(int level, const char* missing, const char* irrelevant);
};

// The API level is set before the app starts, because the screen is expected to hold it in
// sdkVersion right after. The permissions are denied later, but before the first press of the
// shutter that checks them.
void VideoPermissionTest::VideoAsksForMediaThenMicrophone(int level, const char* missing,
                                                          const char* irrelevant) {
    AndroidPlatform::SetApiLevel(level);
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->sdkVersion, level);
    // This permission stays denied to the end. If the level did ask for it, the second press would
    // bring up the media prompt again and not the microphone's.
    AndroidPlatform::SetPermission(irrelevant, PermissionState::Denied);
    AndroidPlatform::SetPermission(missing, PermissionState::Denied);
    AndroidPlatform::SetPermission("android.permission.RECORD_AUDIO", PermissionState::Denied);
    RunSeconds(1);
    Tap(std::string(kMode) + "VideoSide");
    Tap(kShutter);
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->permissionSelect));
    // Mode 1 goes with the media prompt and mode 3, further down, with the microphone's. Both
    // permissions are denied at this point, so the number shows which is asked for first.
    EXPECT_EQ(ui->permissionMode, 1);
    EXPECT_EQ(ui->permissionQuest->text,
              "Access to photos and media is required.\nPlease allow it in Settings.");
    // Only the media permission is granted, so the next press gets past that check and stops at
    // the microphone.
    AndroidPlatform::SetPermission(missing, PermissionState::Granted);
    vellora::scenes::ScreenDriver::Back();  // presses the prompt's button
    RunSeconds(1);
    Tap(kShutter);
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->permissionSelect)) << "the microphone comes next";
    EXPECT_EQ(ui->permissionMode, 3);
    EXPECT_FALSE(ui->recordStopButton->gameObject()->activeSelf()) << "nothing recorded";
}

// Levels 33 and 32 are neighbours, and the two tests swap the needed and the irrelevant
// permission, so together they pin the exact level where the rule changes.
TEST_F(VideoPermissionTest, OnApiLevel33AVideoNeedsTheVideoMediaPermissionAndTheMicrophone) {
    VideoAsksForMediaThenMicrophone(33, "android.permission.READ_MEDIA_VIDEO",
                                    "android.permission.WRITE_EXTERNAL_STORAGE");
}

TEST_F(VideoPermissionTest, OnApiLevel32TheStorageWritePermissionTakesTheMediaOnesPlace) {
    VideoAsksForMediaThenMicrophone(32, "android.permission.WRITE_EXTERNAL_STORAGE",
                                    "android.permission.READ_MEDIA_VIDEO");
}

TEST_F(RenderedMainScreenTest, ADoubleTapStartsOneRecordingAndAStopWithinHalfASecondIsIgnored) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(std::string(kMode) + "VideoSide");
    std::string error;
    // The taps are driven frame by frame from here: the stop comes a couple of frames after the
    // start, well inside the half second in which it is ignored.
    ASSERT_TRUE(vellora::scenes::ScreenDriver::TapPath(kShutter, &error)) << error;
    Frame();
    Frame();
    // The second tap lands on the stop button that now covers the shutter; it is too early.
    ASSERT_TRUE(ui->recordStopButton->gameObject()->activeSelf());
    Tap(kStop);
    EXPECT_TRUE(log_.Contains("zmt -- CoClickRecordStop Exception"));
    EXPECT_TRUE(ui->recordStopButton->gameObject()->activeSelf()) << "still recording";
    // The handler is called directly because the stop button now covers the shutter. It has to
    // refuse by itself while a recording is running.
    ui->OnClickCameraButton();  // the shutter pressed again by other means
    EXPECT_TRUE(log_.Contains("Record Start Failed :: Recording is already progress "));
    // Takes the recording past the half second, so the same stop button now counts.
    RunSeconds(1.5);
    Tap(kStop);
    // The toasts are gathered over three seconds and compared as a whole set, so an extra message
    // fails the test as surely as a missing one.
    const auto toasts = ToastsDuring(ui, 3);
    // The shutter's handler was reached twice, yet only one recording may have started.
    EXPECT_EQ(log_.Count("SaveVideo Method --> Recording Start"), 1u);
    EXPECT_TRUE(log_.Contains("녹화 종료 버튼 누름"));
    EXPECT_EQ(toasts, std::set<std::string>{"The video has been saved to your gallery."});
    EXPECT_TRUE(Shown(ui->mainMenu));
}

TEST_F(RenderedMainScreenTest, ARecordingSentToTheBackgroundEndsOnReturnWithTheBackgroundToast) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(std::string(kMode) + "VideoSide");
    Tap(kShutter);
    RunSeconds(1.5);
    // A second and a half has been recorded by now, so the recording is not one that would end as
    // too short. The pause only marks it in isRecordingToPause, and the return to the foreground
    // ends it and clears the mark.
    engine::Input::FeedPause(true);
    RunSeconds(1);
    EXPECT_TRUE(ui->isRecordingToPause);
    engine::Input::FeedPause(false);
    const auto toasts = ToastsDuring(ui, 3);
    EXPECT_FALSE(ui->isRecordingToPause);
    EXPECT_EQ(toasts, std::set<std::string>{"Saving your video. Please wait a moment."});
    EXPECT_FALSE(ui->recordStopButton->gameObject()->activeSelf());
}

TEST_F(RenderedMainScreenTest, ARecordingEndedAtOnceByTheBackKeyIsTooShort) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(std::string(kMode) + "VideoSide");
    Tap(kShutter);
    // No time is run between the shutter and the back key. Unlike the stop button, which ignores
    // an early press, the back key ends the recording at once, and the toast then says it was too
    // short.
    vellora::scenes::ScreenDriver::Back();
    const auto toasts = ToastsDuring(ui, 2);
    EXPECT_EQ(toasts, std::set<std::string>{"The recording is too short."});
    EXPECT_TRUE(Shown(ui->mainMenu));
    EXPECT_FALSE(Shown(ui->selectCompletionMenu)) << "the press ended the recording, nothing more";
}

TEST_F(MainScreenTest, ARecordingThatCannotStartAsksForTheScreenCapturePermission) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    // A plain file takes the name of the folder, so no recording can be written there. It has to
    // exist before the shutter is pressed.
    std::ofstream(dataDir() / "Recordings") << "not a folder";
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(std::string(kMode) + "VideoSide");
    Tap(kShutter);
    const auto toasts = ToastsDuring(ui, 1.5);
    EXPECT_EQ(toasts, std::set<std::string>{"Please allow the Screen Capture permission"});
    EXPECT_FALSE(ui->recordStopButton->gameObject()->activeSelf());
}

TEST_F(MainScreenTest, SwitchingTheCameraShowsTheLoadingOverlayForTwoSecondsAndBlocksTheMenu) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    Tap(kSwitchCamera);
    EXPECT_NE(engine::SceneManager::GetSceneByName(vellora::scenes::kLoadUIAdditive), nullptr);
    // The menu is switched off in both ways, so it neither reacts nor catches touches while the
    // overlay is up.
    EXPECT_FALSE(ui->mainMenu->interactable);
    EXPECT_FALSE(ui->mainMenu->blocksRaycasts);
    // The two waits bracket the two seconds: at about 1.5 s the overlay scene must still be
    // loaded, and at about 2.5 s it must be gone and the menu back.
    RunSeconds(1.5);
    EXPECT_NE(engine::SceneManager::GetSceneByName(vellora::scenes::kLoadUIAdditive), nullptr);
    RunSeconds(1);
    EXPECT_EQ(engine::SceneManager::GetSceneByName(vellora::scenes::kLoadUIAdditive), nullptr);
    EXPECT_TRUE(Shown(ui->mainMenu));
}

}  // namespace
