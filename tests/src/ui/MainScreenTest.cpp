// The visitor's screen on the real main scene, in simulated time: the first run's forced branch choice,
// a later run's restore, the language selector, the exit question, the permission prompt, the five-tap
// dismiss, toasts and the download progress bar.

#include <algorithm>

#include "ar/EasyARController.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "content/AssetBundleCont.h"
#include "content/IAssetController.h"
#include "core/DataManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "sdk/android/AndroidPlatform.h"
#include "sdk/ar/session/ImageTracker.h"
#include "tests/src/ui/MainScreenFixture.h"

namespace {

using sdk::android::AndroidPlatform;
using sdk::android::PermissionState;
using testing_support::MainScreenTest;
using vellora::scenes::ScreenDriver;

// The trailing slash matters: a test appends the object name of a branch directly, as in
// kRegionList + "Phuket".
constexpr const char* kRegionList = "Canvas/OptionMenu/MenuPanel/SelectMuseum/RegionAnchor/RegionList/";
constexpr const char* kYes = "Canvas/SelectCompletionMenu/Popup/YesButton";
constexpr const char* kNo = "Canvas/SelectCompletionMenu/Popup/NoButton";

// Reads the branch groups in list order. A missing group counts as not shown instead of being
// skipped, so positions stay aligned and index 3 still means the fourth branch.
std::vector<bool> GroupsShown() {
    std::vector<bool> out;
    for (const auto& g : vellora::DataManager::Instance()->toggleableObjects)
        out.push_back(g && g->activeSelf());
    return out;
}

// No settings file is written before StartApp, and that is what makes this a first run. The tests
// of a later run call WriteSettings first, because the stored branch has to be on disk when the
// app starts.
TEST_F(MainScreenTest, AFirstRunForcesTheBranchMenuAndPhuketChosenThroughItIsStoredAndShown) {
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(log_.Contains("최초"));
    RunSeconds(0.5);  // the menu's slide and fade
    EXPECT_TRUE(Shown(ui->optionMenu));
    EXPECT_FALSE(Shown(ui->mainMenu));
    EXPECT_FALSE(ui->optionCommonButtons[0]->IsInteractable()) << "no way out before a branch is chosen";
    const auto* closeIcon =
        ui->optionCommonButtons[0]->gameObject()->GetComponentInChildren<engine::ui::Text>();
    ASSERT_NE(closeIcon, nullptr);
    EXPECT_FALSE(closeIcon->enabled()) << "a close button that cannot close is not shown";
    for (const auto& t : ui->selectMuseumButtons) EXPECT_FALSE(t->isOn());
    EXPECT_TRUE(Hidden(ui->permissionSelect)) << "no camera question before a branch is confirmed";
    EXPECT_TRUE(ui->easyARController->enabled()) << "tracking is enabled at the end of the start-up";
    // Round brackets pick the count constructor: seven groups, all off.
    EXPECT_EQ(GroupsShown(), std::vector<bool>(7, false));

    // Tap itself runs 0.1 s, so with the wait that follows the popup has 0.9 s to arrive before it
    // is checked.
    Tap(std::string(kRegionList) + "Phuket");
    RunSeconds(0.8);
    ASSERT_TRUE(Shown(ui->selectCompletionMenu));
    EXPECT_EQ(ui->selectionCompletionQuest->text, "Would you like to visit Vellora Phuket?");
    Tap(kYes);
    RunSeconds(0.5);
    // The overlay is caught in a window: it has to be there 0.6 s after the tap on Yes and gone by
    // 3.1 s. A shorter first wait or a longer load would move the checks out of that window.
    EXPECT_NE(engine::SceneManager::GetSceneByName(vellora::scenes::kLoadUIAdditive), nullptr)
        << "the loading overlay";
    RunSeconds(2.5);
    EXPECT_EQ(engine::SceneManager::GetSceneByName(vellora::scenes::kLoadUIAdditive), nullptr);
    // The file stores a branch as country and region, while the screen's lists use one flat index.
    // Phuket is country 2, region 0 in the file, but entry 3 in the groups and buttons.
    EXPECT_EQ(SettingsFile(), R"({"localization":1,"country":2,"region":0})");
    // The extra brackets around the vector are needed: without them the macro would take the
    // commas of the braced list as separators of its own arguments.
    EXPECT_EQ(GroupsShown(), (std::vector<bool>{false, false, false, true, false, false, false}));
    EXPECT_TRUE(Shown(ui->mainMenu));
    EXPECT_TRUE(Hidden(ui->optionMenu));
    EXPECT_TRUE(ui->easyARController->IsAROn());
}

TEST_F(MainScreenTest, ALaterRunRestoresTheBranchWithoutAPopupAndTracksItsMarkers) {
    WriteSettings(R"({"localization":1,"country":2,"region":0})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(log_.Contains("최초 아님"));
    RunSeconds(1);
    EXPECT_TRUE(Shown(ui->mainMenu));
    EXPECT_TRUE(Hidden(ui->optionMenu));
    EXPECT_FALSE(Shown(ui->selectCompletionMenu));
    // Country 2, region 0 from the file has to come back as flat index 3, the same entry that
    // choosing Phuket by hand switches on.
    EXPECT_TRUE(ui->selectMuseumButtons[3]->isOn());
    EXPECT_EQ(GroupsShown(), (std::vector<bool>{false, false, false, true, false, false, false}));
    EXPECT_TRUE(ui->easyARController->IsAROn());
    EXPECT_TRUE(RunUntil(
        [] { return engine::Player::Current().FindObjectOfType<sdk::ar::ImageTracker>(true) != nullptr; },
        1));
    // The start-up log reports the targets the tracker holds once they are attached.
    EXPECT_TRUE(RunUntil([&] { return log_.ContainsSubstring("[EasyARController] TargetControllers"); }, 30));
    // The count follows the text directly, so a trailing 0 would mean that no target was attached.
    // This is checked only after the wait above has seen the line, since before that the absence
    // of the text would prove nothing.
    EXPECT_FALSE(log_.Contains("[EasyARController] TargetControllers0"));
}

TEST_F(MainScreenTest, TheLanguageDropDownRewritesEveryLabelAndTheSettings) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    // Country 0, region 1 is Busan, and localization 1 gives the English label. This fixes the
    // starting language, so the Thai texts below can only come from the change.
    EXPECT_EQ(ui->selectMuseumOption[0]->text, "Busan");
    // The routine writes its failure text here while it runs over many frames, so the string has
    // to outlive it. Drive runs it to the end and then expects the string to be empty.
    std::string error;
    Drive(ScreenDriver::ChooseLanguage(3, &error), &error);  // Thai
    // Branch labels follow the flat branch order, from Busan at 0 to Gyeonggi at 6. The confirm,
    // permission and camera labels are included because they sit on other panels, hidden or not,
    // and have to change too.
    const std::vector<std::pair<engine::ui::Text*, std::string>> expected = {
        {ui->selectMuseumOption[0].get(), "ปูซาน"},    {ui->selectMuseumOption[1].get(), "เชจู"},
        {ui->selectMuseumOption[2].get(), "สิงคโปร์"},  {ui->selectMuseumOption[3].get(), "ภูเก็ต"},
        {ui->selectMuseumOption[4].get(), "คิมชอน"},   {ui->selectMuseumOption[5].get(), "โซล"},
        {ui->selectMuseumOption[6].get(), "คยองกี"},   {ui->selectCompletionLabel[0].get(), "ใช่"},
        {ui->selectCompletionLabel[1].get(), "ไม่ใช่"}, {ui->permissionExplainClose.get(), "ตกลง"},
        {ui->cameraModeLabel[0].get(), "ภาพถ่าย"},     {ui->cameraModeLabel[1].get(), "วิดีโอ"}};
    for (const auto& [label, text] : expected) EXPECT_EQ(label->text, text) << label->gameObject()->name();
    // Only localization moves, from 1 to 3. The stored branch has to survive the rewrite of the
    // file.
    EXPECT_EQ(SettingsFile(), R"({"localization":3,"country":0,"region":1})");
    EXPECT_TRUE(Hidden(ui->optionMenu)) << "the menu closed again";
    // Reopening the menu shows the stored language in the drop-down.
    Tap("Canvas/MainMenu/TopBar/MenuButton");
    RunSeconds(1);
    // The drop-down index and the stored localization number are the same value, so 3 selects Thai
    // in both.
    EXPECT_EQ(ui->selectLanguage->value(), 3);
    EXPECT_EQ(ui->selectLanguage->captionText->text, "ไทย");
}

TEST_F(MainScreenTest, TheBackKeyAsksBeforeQuittingAndQuitsOnYes) {
    // Localization 0 is Korean, hence the Korean question below, which asks whether to quit the
    // app.
    WriteSettings(R"({"localization":0,"country":0,"region":2})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    ScreenDriver::Back();
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->selectCompletionMenu));
    EXPECT_EQ(ui->selectionCompletionQuest->text, "앱을 종료하시겠습니까?");
    // The popup that confirms a branch also asks this question, with the same Yes and No buttons.
    // The mode is 4 while the quit question is open and has to fall back to 0 after No, or a later
    // answer could be taken for this one.
    EXPECT_EQ(ui->permissionMode, 4);
    Tap(kNo);
    RunSeconds(0.6);
    EXPECT_EQ(ui->permissionMode, 0);
    EXPECT_TRUE(Hidden(ui->selectCompletionMenu));
    EXPECT_FALSE(player().application().quitRequested);
    // Asking a second time shows that No left the screen able to ask again, before Yes is tried.
    ScreenDriver::Back();
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->selectCompletionMenu));
    Tap(kYes);
    // Quitting shows up as a flag on the application, so the test can read it after the tap and
    // carry on.
    EXPECT_TRUE(player().application().quitRequested);
}

TEST_F(MainScreenTest, ADeniedCameraShowsThePromptAndThreeRequestsLaterTheSettingsPageOpens) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    // Set before the app starts, so that the start-up already meets a denied camera. A branch is
    // stored as well, because the prompt does not come up before one is chosen.
    AndroidPlatform::SetPermission("android.permission.CAMERA", PermissionState::Denied);
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->permissionSelect));
    EXPECT_EQ(ui->permissionQuest->text, "Camera access is required.\nPlease allow the camera in Settings.");
    const std::string button = "Canvas/PermissionSelect/PermissionPanel/PermissionCloseButton";
    // One pass is a full circle: the button sends a request and hides the prompt, the permission
    // stays denied, and the photo button brings the prompt back. The third pass therefore ends
    // with three requests counted and the prompt open for the fourth tap.
    for (int request = 1; request <= 3; ++request) {
        Tap(button);
        RunSeconds(1);
        EXPECT_EQ(AndroidPlatform::RequestCount("android.permission.CAMERA"), request);
        EXPECT_TRUE(Hidden(ui->permissionSelect));
        Tap("Canvas/MainMenu/BottomBar/CameraButton");  // the photo checks the camera again
        RunSeconds(1);
        // Fatal on purpose, since the next tap needs the prompt on screen.
        ASSERT_TRUE(Shown(ui->permissionSelect)) << "request " << request;
    }
    // Checked before the fourth tap, so that the single opening counted below belongs to that tap
    // and not to one of the three requests.
    EXPECT_EQ(AndroidPlatform::settingsOpenCount(), 0);
    Tap(button);
    RunSeconds(1);
    EXPECT_EQ(AndroidPlatform::RequestCount("android.permission.CAMERA"), 3) << "no fourth request";
    EXPECT_EQ(AndroidPlatform::settingsOpenCount(), 1);
    EXPECT_TRUE(log_.Contains("앱 설정 띄우기 함수 호출"));
}

TEST_F(MainScreenTest, FiveTapsCloseTheMenuOnlyOnceABranchIsStored) {
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    // A spot of the menu's own background, above the sliding panel.
    auto tapBackground = [&] {
        ScreenDriver::TapPoint(engine::Vector2(540, 1800));
        RunSeconds(0.1);
    };
    // Six taps, one more than the gesture needs, so that the menu staying open cannot be blamed on
    // too few of them.
    for (int i = 0; i < 6; ++i) tapBackground();
    RunSeconds(1);
    EXPECT_TRUE(Shown(ui->optionMenu)) << "before a branch is stored the gesture does nothing";

    std::string error;
    // Stores a branch through the screen itself, which arms the gesture. The wait after it lets
    // the loading finish before the menu button is tapped.
    Drive(ScreenDriver::ChooseBranch(0, &error), &error);
    RunSeconds(2.5);
    Tap("Canvas/MainMenu/TopBar/MenuButton");
    RunSeconds(1);
    ASSERT_TRUE(Shown(ui->optionMenu));
    // Four taps, a check after one second, then a fifth tap that closes the menu. The pause does
    // not start the count again: 4 + 1 reaches five although more than a second lies between the
    // last two.
    for (int i = 0; i < 4; ++i) tapBackground();
    RunSeconds(1);
    EXPECT_TRUE(Shown(ui->optionMenu)) << "four taps are not enough";
    tapBackground();
    RunSeconds(1.5);
    EXPECT_TRUE(Hidden(ui->optionMenu));
    EXPECT_TRUE(Shown(ui->mainMenu));
}

TEST_F(MainScreenTest, ANewerToastReplacesTheOlderAndGetsItsFullTwoSeconds) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    engine::GameObject* panel = ui->toastPanel->gameObject();
    ui->ShowToast("first");
    RunSeconds(1);
    ui->ShowToast("second");
    // The timing separates the two toasts. The first started at 0 s and would end at 2 s, the
    // second started at 1 s and ends at 3 s. At 2.5 s the panel is still up only if the first
    // one's timer was dropped, and at 3.1 s it has to be gone.
    RunSeconds(1.5);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(ui->toastText->text, "second");
    EXPECT_TRUE(ScreenDriver::IsLabelVisible("second"));
    RunSeconds(0.6);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(MainScreenTest, TheProgressBarFollowsABundleDownloadFromTheCloud) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    engine::ui::Slider* bar = ui->loadingProgressBar.get();
    // The limit is tried from both sides: 0.89 shows the bar and 0.9 already hides it.
    ui->ShowAssetLoadProgressBar(0.89f);
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    ui->ShowAssetLoadProgressBar(0.9f);
    EXPECT_FALSE(bar->gameObject()->activeSelf());

    std::vector<std::pair<float, bool>> seen;
    // Notes the value together with the bar's visibility at the moment of the change. The check at
    // the end thus also fixes the order: the bar has to be switched on or off before its new value
    // is announced.
    bar->onValueChanged += [&](float v) { seen.emplace_back(v, bar->gameObject()->activeSelf()); };
    auto* reader = player().FindObjectOfType<vellora::GoogleFirebaseDataGet>();
    UtilModule::AssetBundle::IAssetController* content =
        player().FindObjectOfType<vellora::AssetBundleCont>();
    // A link answered late, as on a busy machine, costs wall time and no simulated time.
    emulator_->faults().Add(
        sdk::cloud::Fault::Delay("/v0/b/*", std::chrono::milliseconds(300)).OnMethod("GET").Times(1));
    // The delay has to be in place before this request, as it applies to a single GET. The answer
    // takes 300 ms of real time, yet the wait below allows only 0.1 s, or 6 frames, of simulated
    // time. It passes because Frame holds the clock until the answer is in.
    auto link = reader->GetARObjectLink("m-bs-17");
    ASSERT_TRUE(RunUntil([&] { return link.IsCompleted(); }, 0.1));
    ASSERT_TRUE(link.Result()) << link.Result().error;
    auto download =
        content->DownloadBundle(*link.Result(), "m-bs-17", vellora::AssetBundleCont::kDefaultAssetBundleName);
    // Progress is reported while these frames run, so the handler above has to be attached before
    // the download starts.
    ASSERT_TRUE(RunUntil([&] { return download.IsCompleted(); }, 60));
    ASSERT_TRUE(download.Result()) << download.Result().error;
    // The placement document that follows ends the transfer.
    auto transformLink = reader->GetARObjectTransformDataLink("m-bs-17");
    ASSERT_TRUE(RunUntil([&] { return transformLink.IsCompleted(); }, 30));
    // The sample stores no placement for it: the spawn road then asks with no address.
    auto placement =
        content->DownloadAssetBundleTransformData("m-bs-17", transformLink.Result().value.value_or(""));
    ASSERT_TRUE(RunUntil([&] { return placement.IsCompleted(); }, 30));
    // Guards the next line, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.back().first, 1.0f);
    EXPECT_FALSE(bar->gameObject()->activeSelf()) << "hidden once the download is done";
    // For example, a report of 0.5 has to be paired with a visible bar and the final 1.0 with a
    // hidden one.
    for (const auto& [value, shown] : seen) EXPECT_EQ(shown, value < 0.9f) << value;
}

TEST_F(MainScreenTest, OfflineLinkRequestsFailOfflineBehindTheNotice) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    ASSERT_NE(StartApp(), nullptr);
    // Switched only after the start-up, which runs with the network reachable. The link request is
    // then the first thing this test asks for offline.
    player().application().forcedReachability = engine::NetworkReachability::NotReachable;
    auto* reader = player().FindObjectOfType<vellora::GoogleFirebaseDataGet>();
    auto link = reader->GetARObjectLink("m-bs-17");
    ASSERT_TRUE(RunUntil([&] { return link.IsCompleted(); }, 1))
        << "answered at once, not after a network time-out";
    // Being offline is an ordinary outcome: the task completes normally and the result carries an
    // error code, so callers have to look at the result and not wait for a fault.
    EXPECT_FALSE(link.IsFaulted());
    ASSERT_FALSE(link.Result());
    EXPECT_EQ(link.Result().error.code, engine::ErrorCode::Offline);
    EXPECT_NE(engine::GameObject::Find("Canvas/InternetLostPanel"), nullptr);
}

}  // namespace

namespace {

TEST_F(MainScreenTest, PanelTransitionsTakeTheirTimesAndAQuickShowEndsAHideWithoutItsCompletion) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    RunSeconds(1);
    engine::ui::CanvasGroup* popup = ui->selectCompletionMenu.get();
    // Both start at -1, a time that cannot occur, so a completion that never runs fails the checks
    // below instead of passing as zero.
    double shownAt = -1, hiddenAt = -1;
    const double t0 = player().time().unscaledTime;
    // Measured from t0 on the unscaled clock, which advances by 1/60 s a frame. Times are
    // therefore exact to about a frame, well inside the 0.05 s allowed below.
    auto now = [&] { return player().time().unscaledTime - t0; };
    ui->SetCanvasGroupState(popup, true, false, [&] { shownAt = now(); });
    RunSeconds(0.15);
    EXPECT_LT(ui->tweenUIs[2]->localPosition().y, -100) << "still sliding in";
    EXPECT_FLOAT_EQ(ui->tweenUIs[2]->localScale().y, 0.8f) << "the bounce starts at 0.2 s";
    // Now at 0.35 s: the slide ended at 0.3 s while the bounce has been running since 0.2 s, so
    // the two overlap and are checked separately.
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(ui->tweenUIs[2]->localPosition().y, 0) << "in its place at 0.3 s";
    EXPECT_GT(ui->tweenUIs[2]->localScale().y, 0.8f);
    RunSeconds(0.5);
    // The completion belongs to the whole entrance, bounce included, and not to the end of the
    // slide at 0.3 s.
    EXPECT_NEAR(shownAt, 0.7, 0.05);
    EXPECT_FLOAT_EQ(ui->tweenUIs[2]->localPosition().y, 0);
    EXPECT_FLOAT_EQ(ui->tweenUIs[2]->localScale().y, 1);

    const double t1 = now();
    ui->SetCanvasGroupState(popup, false, false, [&] { hiddenAt = now() - t1; });
    RunSeconds(0.5);
    EXPECT_NEAR(hiddenAt, 0.3, 0.05);
    EXPECT_EQ(popup->alpha, 0);

    // The hide would complete at 0.3 s, but the show comes at 0.1 s. Running one second more goes
    // well past that point, so a completion that was merely late would still be noticed.
    bool oldHideCompleted = false;
    ui->SetCanvasGroupState(popup, false, false, [&] { oldHideCompleted = true; });
    RunSeconds(0.1);
    ui->SetCanvasGroupState(popup, true, false);
    RunSeconds(1);
    EXPECT_FALSE(oldHideCompleted) << "the show killed the hide";
    EXPECT_EQ(popup->alpha, 1);

    // A panel without an animation controller appears 0.7 s after the request.
    engine::ui::CanvasGroup* permission = ui->permissionSelect.get();
    ui->SetCanvasGroupState(permission, true, false);
    // The two checks, at 0.65 s and 0.75 s, enclose the 0.7 s delay. Alpha goes from 0 to 1
    // between them.
    RunSeconds(0.65);
    EXPECT_EQ(permission->alpha, 0);
    RunSeconds(0.1);
    EXPECT_EQ(permission->alpha, 1);
}

}  // namespace

namespace {

// Each moving part: half-way at 0.15 s (strictly between its two places), in its place at 0.35 s.
TEST_F(MainScreenTest, TheMenuButtonSlidesTheMenuUpAndTheBranchListAndCloseButtonInAndCloseSlidesItAway) {
    WriteSettings(R"({"localization":1,"country":0,"region":1})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(Shown(ui->mainMenu));
    engine::Transform* body = ui->tweenUIs[1].get();
    engine::Transform* list = ui->tweenUIs[3].get();
    engine::Transform* back = ui->tweenUIs[4].get();
    ASSERT_TRUE(body && list && back);
    // "in" is the place with the menu open and "out" the place with it closed, both as local
    // positions.
    struct Part {
        const char* name;
        engine::Transform* t;
        engine::Vector3 in, out;
    };
    const Part parts[] = {
        {"menu body", body, {0, -270, 0}, {0, -1970, 0}},
        {"branch list", list, {1100, 400, 0}, {-1100, 400, 0}},
        {"close button", back, {-1794, 950, 0}, {-390, 950, 0}},
    };
    // Takes its ends in either order, since the close button moves towards smaller x (-390 to
    // -1794) while the branch list moves towards larger x (-1100 to 1100).
    auto between = [](float v, float a, float b) { return v > std::min(a, b) && v < std::max(a, b); };
    // Looks only at the axis a part moves on. On the other one both places are equal, and a strict
    // comparison could not hold: 0 does not lie between 0 and 0.
    auto expectMidway = [&](const Part& p) {
        const engine::Vector3 at = p.t->localPosition();
        if (p.in.x != p.out.x) {
            EXPECT_TRUE(between(at.x, p.in.x, p.out.x)) << p.name << " x " << at.x;
        }
        if (p.in.y != p.out.y) {
            EXPECT_TRUE(between(at.y, p.in.y, p.out.y)) << p.name << " y " << at.y;
        }
    };
    auto expectAt = [](const Part& p, const engine::Vector3& where) {
        EXPECT_FLOAT_EQ(p.t->localPosition().x, where.x) << p.name;
        EXPECT_FLOAT_EQ(p.t->localPosition().y, where.y) << p.name;
    };

    std::string error;
    // TapPath is called directly because Tap would run another 0.1 s, and the check meant for 0.15
    // s would then happen at 0.25 s.
    ASSERT_TRUE(vellora::scenes::ScreenDriver::TapPath("Canvas/MainMenu/TopBar/MenuButton", &error)) << error;
    RunSeconds(0.15);
    for (const Part& p : parts) expectMidway(p);
    EXPECT_GT(ui->optionMenu->alpha, 0);
    EXPECT_LT(ui->optionMenu->alpha, 1) << "fading in";
    RunSeconds(0.2);
    for (const Part& p : parts) expectAt(p, p.in);
    EXPECT_EQ(ui->optionMenu->alpha, 1);
    EXPECT_TRUE(Shown(ui->optionMenu));

    ASSERT_TRUE(vellora::scenes::ScreenDriver::TapPath(
        "Canvas/OptionMenu/MenuPanel/SelectMuseum/BackAnchor/BackButtons/CloseButton", &error))
        << error;
    RunSeconds(0.15);
    // On closing, only the menu body and the fade are followed. The body alone has to travel back,
    // from -270 to -1970.
    expectMidway(parts[0]);
    EXPECT_LT(ui->optionMenu->alpha, 1) << "fading out";
    RunSeconds(0.2);
    expectAt(parts[0], parts[0].out);
    EXPECT_EQ(ui->optionMenu->alpha, 0);
}

TEST_F(MainScreenTest, LinkButtonsOpenTheCountrysWebPagesAndNothingElse) {
    WriteSettings(R"({"localization":1,"country":1,"region":0})");
    vellora::UIoperationConnect* ui = StartApp();
    ASSERT_NE(ui, nullptr);
    // The link table can fill after the screen reports itself started. A tap made before the entry
    // exists would have no address to open.
    ASSERT_TRUE(RunUntil([&] { return ui->homepageLink.count("url_homepage") > 0; }, 30));
    RunSeconds(1);
    Tap("Canvas/MainMenu/HomePageButtons/Homepage");
    Tap("Canvas/MainMenu/HomePageButtons/Instagram");
    // A reference, not a copy, so the last check sees whatever the third tap may have added.
    const auto& opened = player().application().openedUrls;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://www.vellora.museum/sg");
    EXPECT_EQ(opened[1], "https://www.instagram.com/vellora.singapore");
    // Replaces the stored entry with an address of another scheme. The count staying at 2 shows
    // that the refusal happens at the tap, whatever the table holds.
    ui->homepageLink["url_twitter"] = "file:///etc/passwd";
    Tap("Canvas/MainMenu/HomePageButtons/Twitter");
    EXPECT_EQ(opened.size(), 2u) << "a link that is not a web page is refused";
}

}  // namespace
