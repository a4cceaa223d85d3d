// The small platform helpers of the screen: the gallery app and the settings page through the Android
// stand-in, the permission table by API level, and the two label-colouring components.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/services/Application.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "sdk/android/AndroidPlatform.h"
#include "tests/support/EngineFixture.h"
#include "ui/AndroidTools.h"
#include "ui/PermissionController.h"
#include "ui/ToggleEvent.h"

namespace {

using engine::Color;
using engine::GameObject;
using sdk::android::AndroidPlatform;
using sdk::android::PermissionState;
using testing_support::EngineTest;

// Adds nothing to EngineTest. It gives these tests a suite name of their own and passes on the
// player and the captured log.
class PlatformHelpersTest : public EngineTest {};

TEST_F(PlatformHelpersTest, TheGalleryAppOpensOnAndroidAfterAYieldAndElsewhereAnswersFalseAtOnce) {
    player().application().platform = engine::RuntimePlatform::LinuxPlayer;
    std::vector<bool> answers;
    vellora::AndroidTools::OpenNativeGalleryTask([&](bool opened) { answers.push_back(opened); });
    // No frame has run yet, so the callback must have been called inside the call itself.
    EXPECT_EQ(answers, std::vector<bool>{false}) << "at once";
    EXPECT_EQ(AndroidPlatform::galleryOpenCount(), 0) << "the Android bridge is not touched";

    player().application().platform = engine::RuntimePlatform::Android;
    // Cleared so that the answer from the other platform cannot be mistaken for an early one here.
    answers.clear();
    vellora::AndroidTools::OpenNativeGalleryTask([&](bool opened) { answers.push_back(opened); });
    // The gallery opens within the call and only the answer waits for the scheduler. Callers
    // cannot count on the callback having run when the call returns.
    EXPECT_EQ(AndroidPlatform::galleryOpenCount(), 1);
    EXPECT_TRUE(answers.empty()) << "the answer comes after one turn of the scheduler";
    player().RunFrames(2);
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Without a callback it opens all the same.
    vellora::AndroidTools::OpenNativeGalleryTask();
    player().RunFrames(2);
    // One opening for each of the two calls made as Android; the Linux call added none.
    EXPECT_EQ(AndroidPlatform::galleryOpenCount(), 2);
}

TEST_F(PlatformHelpersTest, TheSettingsPageOpensEachTime) {
    vellora::AndroidTools::OpenSettings();
    // A second call straight away shows that nothing limits the page to one opening.
    vellora::AndroidTools::OpenSettings();
    EXPECT_EQ(AndroidPlatform::settingsOpenCount(), 2);
}

TEST_F(PlatformHelpersTest, ThePermissionTableTestsTheMediaPermissionFromApiLevel33) {
    // "write" and "read" are the names really tested when the old storage permissions are asked
    // for at that level.
    struct Case {
        int level;
        const char* write;
        const char* read;
    };
    // Levels 32 and 33 lie on either side of the change, so a limit that is off by one fails one
    // of the two cases.
    for (const Case c :
         {Case{32, "android.permission.WRITE_EXTERNAL_STORAGE", "android.permission.READ_EXTERNAL_STORAGE"},
          Case{33, "android.permission.READ_MEDIA_IMAGES", "android.permission.READ_MEDIA_IMAGES"}}) {
        // Set before the controller is created, and a new controller is made for each level,
        // because it takes the level during its start-up.
        AndroidPlatform::SetApiLevel(c.level);
        auto* controller = GameObject::Create("Permissions")->AddComponent<vellora::PermissionController>();
        player().RunFrames(1);
        EXPECT_EQ(controller->apiLevel(), c.level);
        EXPECT_TRUE(log_.Contains("AOS 버전 " + std::to_string(c.level)));
        EXPECT_EQ(controller->permissionType.at("android.permission.CAMERA"), "android.permission.CAMERA");
        // The keys keep the old storage names at both levels and only the values change. Callers
        // can go on asking by the old name.
        EXPECT_EQ(controller->permissionType.at("android.permission.WRITE_EXTERNAL_STORAGE"), c.write);
        EXPECT_EQ(controller->permissionType.at("android.permission.READ_EXTERNAL_STORAGE"), c.read);
        EXPECT_EQ(controller->permissionType.at("android.permission.RECORD_AUDIO"),
                  "android.permission.RECORD_AUDIO");
        // Reading is kind 2 and writing, below, kind 1. The kind still tells them apart at level
        // 33, where both map to the same media permission.
        EXPECT_EQ(controller->permissionMode.at("android.permission.READ_EXTERNAL_STORAGE"), 2);

        // Granted: nothing to ask. Missing: the name tested and its kind.
        EXPECT_EQ(controller->PermissionUISet("android.permission.WRITE_EXTERNAL_STORAGE"),
                  (std::pair<std::string, int>{"", -1}));
        AndroidPlatform::SetPermission(c.write, PermissionState::Denied);
        // The question uses the old name but the answer carries the tested one. At level 33,
        // asking for WRITE_EXTERNAL_STORAGE returns READ_MEDIA_IMAGES with kind 1.
        EXPECT_EQ(controller->PermissionUISet("android.permission.WRITE_EXTERNAL_STORAGE"),
                  (std::pair<std::string, int>{c.write, 1}));
        // Permission states belong to the platform and not to the controller, so this one is put
        // back before the next pass.
        AndroidPlatform::SetPermission(c.write, PermissionState::Granted);
        // A name that is not in the table throws; it is not reported as granted.
        EXPECT_THROW(controller->PermissionUISet("android.permission.BLUETOOTH"), std::out_of_range);
        engine::Object::Destroy(controller->gameObject());
        player().RunFrames(1);
    }
}

TEST_F(PlatformHelpersTest, APermissionRequestRunsOnlyTheActionItsKindHas) {
    auto* controller = GameObject::Create("Permissions")->AddComponent<vellora::PermissionController>();
    player().RunFrames(1);
    int ran = 0;
    controller->permissionFunctionMap[3] = [&] { ++ran; };
    // Kind 0 was given no action here. The call has to return quietly and leave the action stored
    // under 3 alone.
    controller->PermissionRequest(0);
    EXPECT_EQ(ran, 0);
    controller->PermissionRequest(3);
    EXPECT_EQ(ran, 1);
}

TEST_F(PlatformHelpersTest, AToggleEventColoursItsLabelByTheToggle) {
    auto* go = GameObject::Create("Branch");
    go->AddComponent<engine::ui::RectTransform>();
    auto* toggle = go->AddComponent<engine::ui::Toggle>();
    auto* label = GameObject::Create("Label", go->transform())->AddComponent<engine::ui::Text>();
    auto* colouring = go->AddComponent<vellora::ToggleEvent>();
    colouring->m_Text = engine::Ref(label);
    // The label is checked right after the switch with no frame in between, so the colouring has
    // to follow the toggle's change directly.
    toggle->SetIsOn(true);
    EXPECT_EQ(label->color, Color(1, 1, 1, 1));
    toggle->SetIsOn(false);
    EXPECT_EQ(label->color, Color(1, 0, 0, 1));
    // The first colour is for on, the second for off. The toggle was left off above, so switching
    // it on is a real change and picks the green.
    colouring->m_Col = {Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    toggle->SetIsOn(true);
    EXPECT_EQ(label->color, Color(0, 1, 0, 1)) << "the colours are the component's";
}

TEST_F(PlatformHelpersTest, ADropDownEventMarksTheSelectedItemOfItsListWhite) {
    // The component finds its list through the current event system's selection, so one has to
    // exist first.
    GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    auto* list = GameObject::Create("List");
    std::vector<engine::ui::Text*> labels;
    std::vector<GameObject*> items;
    for (const char* name : {"Item 0: 한국어", "Item 1: English", "Item 2: ไทย"}) {
        auto* item = GameObject::Create(name, list->transform());
        item->AddComponent<engine::ui::Toggle>();
        labels.push_back(
            GameObject::Create("Item Label", item->transform())->AddComponent<engine::ui::Text>());
        items.push_back(item);
    }
    // An item without a label is passed over.
    GameObject::Create("Item 3", list->transform())->AddComponent<engine::ui::Toggle>();
    // A toggle with a label outside the list, painted blue beforehand, so that a search through
    // the whole scene would give itself away.
    auto* outsider = GameObject::Create("Elsewhere");
    outsider->AddComponent<engine::ui::Toggle>();
    auto* outsiderLabel =
        GameObject::Create("Label", outsider->transform())->AddComponent<engine::ui::Text>();
    outsiderLabel->color = Color(0, 0, 1, 1);
    auto* events = GameObject::Create("DropDown")->AddComponent<vellora::DropDownEvent>();
    player().RunFrames(1);
    // Selecting Item 1 also decides which list is coloured: the one the item sits in. The
    // component's own object is not part of it.
    engine::ui::EventSystem::current()->SetSelectedGameObject(items[1]);
    events->OnUpdateList();
    EXPECT_EQ(labels[0]->color, Color(1, 0.094f, 0.094f, 1));
    EXPECT_EQ(labels[1]->color, Color(1, 1, 1, 1));
    EXPECT_EQ(labels[2]->color, Color(1, 0.094f, 0.094f, 1));
    EXPECT_EQ(outsiderLabel->color, Color(0, 0, 1, 1)) << "only the selected object's list";
    // Nothing selected: nothing changes.
    engine::ui::EventSystem::current()->SetSelectedGameObject(nullptr);
    // Black is neither the selected nor the unselected colour, so any repainting would show.
    labels[0]->color = Color(0, 0, 0, 1);
    events->OnUpdateList();
    EXPECT_EQ(labels[0]->color, Color(0, 0, 0, 1));
}

}  // namespace
