// The UI toolkit headless: layout resolved only on change, the raycaster's order and blocking, control
// change events as scripts rely on them, taps through the event system, and world taps.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Camera.h"
#include "engine/services/Input.h"
#include "engine/services/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using namespace engine::ui;

// Drives the UI toolkit without a window, through layout, draw lists, raycasts and fed input. The
// fixture sets a screen of half the reference size, adds an event system and one scaled canvas,
// and offers helpers that build canvases and boxes and tap in reference units. Tests either call
// CanvasUpdate and EventSystem directly or feed input and run frames, since the input reaches the
// controls while frames run. Callbacks record into local lists, so the tests can check the order
// and number of events as well as the final state.
class UiToolkitTest : public testing_support::EngineTest {
protected:
    UiToolkitTest() {
        engine::Screen::SetResolution(540, 960);  // half the reference size: scale 0.5
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas_ = MakeCanvas("Canvas", 0);
    }

    // The scaler makes 1080x1920 reference units apply on this canvas too, and the raycaster lets
    // its graphics be hit. Among canvases, the higher order lies on top.
    GameObject* MakeCanvas(const std::string& name, int order) {
        auto* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>()->sortingOrder = order;
        go->AddComponent<CanvasScaler>();
        go->AddComponent<GraphicRaycaster>();
        return go;
    }
    // A box at a point of the parent, in reference units (1080x1920), with an image that takes hits.
    GameObject* Box(const std::string& name, GameObject* parent, Vector2 center, Vector2 size) {
        auto* go = GameObject::Create(name, parent->transform());
        // Place anchors the box to the parent's lower left corner and puts the pivot there as
        // well, so the pivot is moved to the middle afterwards; that makes center the box's
        // centre.
        go->AddComponent<RectTransform>()->Place(Vector2(0, 0), size, center);
        go->GetComponent<RectTransform>()->pivot = Vector2(0.5f, 0.5f);
        go->AddComponent<Image>();
        return go;
    }
    // A tap at reference coordinates (the screen is half size).
    void Tap(Vector2 reference) {
        // Input is fed in screen pixels, so reference (540, 960) becomes (270, 480). The frames
        // that follow let the event system handle the tap before the caller checks anything.
        engine::Input::FeedTap(Vector2(reference.x / 2, reference.y / 2));
        player().RunFrames(3);
    }

    GameObject* canvas_;
};

TEST_F(UiToolkitTest, LayoutFollowsAnchorsPivotScalerAndTransformAndIsResolvedOnlyOnChange) {
    auto* panel = GameObject::Create("Panel", canvas_->transform());
    auto* rect = panel->AddComponent<RectTransform>();
    rect->anchorMin = Vector2(0, 0);
    rect->anchorMax = Vector2(1, 0.5f);
    rect->sizeDelta = Vector2(-80, 0);
    rect->pivot = Vector2(0.5f, 0);
    rect->anchoredPosition = Vector2(0, 100);
    auto* child = GameObject::Create("Child", panel->transform());
    auto* childRect = child->AddComponent<RectTransform>();
    childRect->Place(Vector2(1, 1), Vector2(200, 100), Vector2(-10, -10));

    auto first = CanvasUpdate::Layout();
    // The canvas, the panel and the child.
    EXPECT_EQ(first.resolved, 3);
    // Width is 1080 - 80 = 1000 and height 1920 * 0.5 = 960. The pivot at the bottom centre puts
    // the left edge at 540 - 500 = 40, and the anchored position lifts the bottom to 100.
    EXPECT_EQ(rect->rect(), (Rect{40, 100, 1000, 960}));
    EXPECT_EQ(rect->screenRect(), (Rect{20, 50, 500, 480}));  // scale 0.5
    // Place with anchor (1, 1) pins the child's top right corner 10 units inside the panel's, at
    // (1040, 1060): x = 1040 - 10 - 200 = 830 and y = 1060 - 10 - 100 = 950.
    EXPECT_EQ(childRect->rect(), (Rect{830, 950, 200, 100}));

    EXPECT_EQ(CanvasUpdate::Layout().resolved, 0) << "nothing changed";
    // The transform's local position (what tweens move) shifts the rect and its children.
    panel->transform()->SetLocalPosition(engine::Vector3(0, -50, 0));
    auto moved = CanvasUpdate::Layout();
    // The panel and its child are resolved again; the canvas above them is untouched.
    EXPECT_EQ(moved.resolved, 2);
    EXPECT_EQ(childRect->rect().y, 900);
    // Scale about the pivot (bottom centre): the child's screen rect shrinks vertically only.
    panel->transform()->SetLocalScale(engine::Vector3(1, 0.5f, 1));
    CanvasUpdate::Layout();
    // 960 units * 0.5 from the panel's scale * 0.5 from the canvas. The child's 100 units shrink
    // by the same factor to 25.
    EXPECT_FLOAT_EQ(rect->screenRect().height, 240);
    EXPECT_FLOAT_EQ(childRect->screenRect().height, 25);
    // The panel's pivot sits at 50 units, or 25 pixels, and does not move when scaling. The child
    // starts 850 units above it, which become 212.5 pixels, so y is 237.5.
    EXPECT_FLOAT_EQ(childRect->screenRect().y, 25 + (900 - 50) * 0.25f);
    EXPECT_EQ(CanvasUpdate::Layout(true).resolved, 3) << "forced";
}

TEST_F(UiToolkitTest, DrawListsAreRebuiltOnlyWhenSomethingDrawnChanged) {
    auto* a = Box("A", canvas_, Vector2(300, 300), Vector2(200, 200));
    auto* label = GameObject::Create("Label", a->transform());
    label->AddComponent<RectTransform>()->Stretch();
    auto* text = label->AddComponent<Text>();
    text->text = "Busan";
    text->fontSize = 40;
    // Added before the first Prepare, so that the later rebuild comes from the alpha change and
    // not from a new component.
    auto* group = a->AddComponent<CanvasGroup>();

    // rebuilt counts canvases, not graphics: the image and the label share one canvas and give 1.
    EXPECT_EQ(CanvasUpdate::Prepare().rebuilt, 1);
    const Canvas* c = canvas_->GetComponent<Canvas>();
    // The parent's image comes first and its child's text second, so the text is drawn over the
    // image.
    ASSERT_EQ(c->drawList().items.size(), 2u);
    EXPECT_EQ(c->drawList().items[1].text, "Busan");
    // Font size 40 in reference units * the canvas scale of 0.5.
    EXPECT_EQ(c->drawList().items[1].fontSize, 20) << "in screen pixels";
    EXPECT_EQ(CanvasUpdate::Prepare().rebuilt, 0);
    text->text = "부산";
    EXPECT_EQ(CanvasUpdate::Prepare().rebuilt, 1);
    // Hiding the group is a change too: the list is rebuilt once, and comes out empty.
    group->alpha = 0;
    EXPECT_EQ(CanvasUpdate::Prepare().rebuilt, 1);
    EXPECT_TRUE(c->drawList().items.empty()) << "invisible graphics are not drawn";
    EXPECT_FALSE(text->IsVisible());
}

TEST_F(UiToolkitTest, BestFitPicksTheLargestSizeThatFits) {
    auto* go = GameObject::Create("Label", canvas_->transform());
    go->AddComponent<RectTransform>()->Place(Vector2(0.5f, 0.5f), Vector2(300, 60), Vector2(0, 0));
    auto* text = go->AddComponent<Text>();
    text->text = "Gyeonggi";
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 10;
    text->resizeTextMaxSize = 200;
    const int size = text->FontSizeFor(Vector2(300, 60));
    EXPECT_LT(size, 60);
    EXPECT_GE(size, 10);
    // Measuring at the chosen size and one above it proves that the size is the largest: the first
    // must fit 300x60 and the second must exceed it in width or height.
    const auto fits = engine::ui::TextMeasurer().Measure({text->text, "", size, 300, 1});
    const auto over = engine::ui::TextMeasurer().Measure({text->text, "", size + 1, 300, 1});
    EXPECT_TRUE(fits.size.x <= 300 && fits.size.y <= 60);
    EXPECT_FALSE(over.size.x <= 300 && over.size.y <= 60);
}

TEST_F(UiToolkitTest, TheTopmostHitFollowsCanvasOrderThenSiblingOrderAndGroupsCanStopHits) {
    // All three boxes are centred on (500, 500): Back spans 300 to 700, Front 400 to 600 and Top
    // 450 to 550. Moving the probe outward therefore leaves them one after another.
    auto* back = Box("Back", canvas_, Vector2(500, 500), Vector2(400, 400));
    auto* front = Box("Front", canvas_, Vector2(500, 500), Vector2(200, 200));
    auto* overlay = MakeCanvas("Overlay", 5);
    auto* top = Box("Top", overlay, Vector2(500, 500), Vector2(100, 100));
    CanvasUpdate::Layout();
    // Takes reference units and names the first hit, which is the topmost; a dash means that
    // nothing was hit.
    auto at = [](Vector2 reference) {
        auto hits = EventSystem::RaycastAll(Vector2(reference.x / 2, reference.y / 2));
        return hits.empty() ? std::string("-") : hits.front()->gameObject()->name();
    };
    EXPECT_EQ(at(Vector2(500, 500)), "Top");
    EXPECT_EQ(at(Vector2(560, 560)), "Front");
    EXPECT_EQ(at(Vector2(680, 680)), "Back");
    EXPECT_EQ(at(Vector2(900, 900)), "-");
    // The new order counts for the very next raycast, without a Layout call in between.
    overlay->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(at(Vector2(500, 500)), "Front") << "a lower canvas is under";
    front->transform()->SetAsFirstSibling();
    EXPECT_EQ(at(Vector2(500, 500)), "Back") << "an earlier sibling is under";
    auto* group = back->AddComponent<CanvasGroup>();
    group->alpha = 0;
    EXPECT_EQ(at(Vector2(500, 500)), "Back") << "an invisible group still takes hits";
    // Hits ignore alpha but respect this flag, so the probe now passes through Back to Front, its
    // earlier sibling.
    group->blocksRaycasts = false;
    EXPECT_EQ(at(Vector2(500, 500)), "Front");
    top->GetComponent<Image>()->raycastTarget = false;
    // The overlay is on top again, yet Top no longer takes hits, so Front is still the first.
    overlay->GetComponent<Canvas>()->sortingOrder = 9;
    EXPECT_EQ(at(Vector2(500, 500)), "Front");
}

TEST_F(UiToolkitTest, TapsClickButtonsOnlyWhenInteractableAndMissesGoToTheWorld) {
    auto* panel = Box("Panel", canvas_, Vector2(540, 960), Vector2(1080, 600));
    // The panel's lower edge lies at 960 - 300 = 660, so 300 units above it puts the button's
    // centre at (540, 960), the middle of the screen.
    auto* buttonObject = Box("Button", panel, Vector2(540, 300), Vector2(300, 150));
    auto* button = buttonObject->AddComponent<Button>();
    button->targetGraphic = engine::Ref<Graphic>(buttonObject->GetComponent<Image>());
    int clicks = 0;
    button->onClick += [&] { ++clicks; };
    Tap(Vector2(540, 960));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), buttonObject);

    button->SetInteractable(false);
    Tap(Vector2(540, 960));
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(true);
    auto* group = panel->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap(Vector2(540, 960));
    EXPECT_EQ(clicks, 1) << "a group that is not interactable disables its controls";
    // The state of the control shows on its target graphic: the image takes the alpha of the
    // disabled colour.
    EXPECT_FLOAT_EQ(buttonObject->GetComponent<Image>()->tint.a, button->colors.disabledColor.a);
    group->interactable = true;
    // A press that leaves the button before the release is no click.
    engine::Input::FeedPointerDown(Vector2(270, 480));
    // The press needs a frame of its own, so that it lands on the button before the release
    // arrives elsewhere. These calls take screen pixels, so (270, 480) is the button's centre.
    player().RunFrames(1);
    engine::Input::FeedPointerUp(Vector2(10, 10));
    player().RunFrames(1);
    EXPECT_EQ(clicks, 1);

    // The world: a collider in front of the main camera.
    struct Tappable : engine::MonoBehaviour {
        int taps = 0;
        void OnMouseDown() override { ++taps; }
    };
    auto* cam = GameObject::Create("Camera");
    // World taps are cast from the main camera, which is found by this tag.
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    auto* cube = GameObject::Create("Cube");
    cube->transform()->SetPosition(engine::Vector3(0, 0, 5));
    cube->AddComponent<engine::BoxCollider>();
    auto* tappable = cube->AddComponent<Tappable>();
    Tap(Vector2(540, 960));  // over the button: the UI takes it
    EXPECT_EQ(tappable->taps, 0);
    // With the panel gone, the same tap finds no graphic and reaches the cube straight ahead of
    // the camera.
    panel->SetActive(false);
    Tap(Vector2(540, 960));
    EXPECT_EQ(tappable->taps, 1);
    Tap(Vector2(50, 50));  // misses the cube
    EXPECT_EQ(tappable->taps, 1);
}

TEST_F(UiToolkitTest, ToggleEventsFollowTheScriptingRules) {
    auto* groupObject = GameObject::Create("Group", canvas_->transform());
    auto* group = groupObject->AddComponent<ToggleGroup>();
    group->allowSwitchOff = false;
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i) {
        // The centres lie at x 200, 500 and 800, so the tap at (800, 500) further down lands on
        // the third toggle.
        auto* go = Box("T" + std::to_string(i), groupObject, Vector2(200 + 300 * i, 500), Vector2(200, 200));
        auto* t = go->AddComponent<Toggle>();
        t->SetGroup(group);
        t->onValueChanged +=
            [&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); };
        toggles.push_back(t);
    }
    toggles[0]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(events.empty());
    toggles[1]->SetIsOn(true);
    // The toggle that loses its place reports before the one that was switched on.
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "1+"}));
    events.clear();
    toggles[1]->SetIsOn(true);
    EXPECT_TRUE(events.empty()) << "no change, no event";
    toggles[1]->SetIsOn(false);
    EXPECT_TRUE(toggles[1]->isOn()) << "the group keeps its last toggle on";
    // Switching off the last toggle is refused, but listeners still get an event with the value
    // that stands, so a script can see an "on" without a change.
    EXPECT_EQ(events, (std::vector<std::string>{"1+"}));
    events.clear();
    group->allowSwitchOff = true;
    toggles[1]->SetIsOn(false);
    EXPECT_EQ(events, (std::vector<std::string>{"1-"}));
    events.clear();
    Tap(Vector2(800, 500));
    EXPECT_TRUE(toggles[2]->isOn());
    // No toggle was on before this tap, so there is no "off" event ahead of it.
    EXPECT_EQ(events, (std::vector<std::string>{"2+"}));
}

TEST_F(UiToolkitTest, SlidersClampAndRoundAndDropdownsChooseThroughTheirList) {
    auto* sliderObject = Box("Slider", canvas_, Vector2(540, 300), Vector2(800, 100));
    auto* fill = GameObject::Create("Fill", sliderObject->transform())->AddComponent<RectTransform>();
    auto* slider = sliderObject->AddComponent<Slider>();
    slider->fillRect = engine::Ref(fill);
    std::vector<float> values;
    slider->onValueChanged += [&](float v) { values.push_back(v); };
    slider->SetWholeNumbers(true);
    slider->SetValue(0.7f);
    // The default range is 0 to 1, and whole numbers round 0.7 up to 1.
    EXPECT_EQ(slider->value(), 1);
    slider->SetValue(5);
    EXPECT_EQ(slider->value(), 1) << "clamped";
    slider->SetValueWithoutNotify(0);
    // One event in all: 5 was clamped to the value already set, and the last call is silent. The
    // fill still follows the silent change.
    EXPECT_EQ(values, (std::vector<float>{1}));
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0);
    // The slider spans x 140 to 940, so the tap is at (900 - 140) / 800 = 0.95, which rounds to 1.
    Tap(Vector2(900, 300));  // right part of the slider
    EXPECT_EQ(slider->value(), 1);

    auto* dropdownObject = Box("Dropdown", canvas_, Vector2(540, 1600), Vector2(600, 120));
    auto* caption = GameObject::Create("Label", dropdownObject->transform());
    caption->AddComponent<RectTransform>()->Stretch();
    auto* dropdown = dropdownObject->AddComponent<Dropdown>();
    dropdown->captionText = engine::Ref(caption->AddComponent<Text>());
    dropdown->options = {{"한국어", nullptr}, {"English", nullptr}, {"ไทย", nullptr}};
    std::vector<int> chosen;
    dropdown->onValueChanged += [&](int v) { chosen.push_back(v); };
    dropdown->SetValueWithoutNotify(1);
    // Setting without notify skips the event but still updates the caption.
    EXPECT_EQ(caption->GetComponent<Text>()->text, "English");
    Tap(Vector2(540, 1600));
    ASSERT_TRUE(dropdown->IsExpanded());
    // The list holds one item per option; the tap below counts on that to find the third.
    ASSERT_EQ(dropdown->items().size(), 3u);
    // Items hang below the caption, 120 units each: the third is centred 1600 - 60 - 2 * 120 - 60.
    Tap(Vector2(540, 1600 - 60 - 240 - 60));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_EQ(caption->GetComponent<Text>()->text, "ไทย");
    Tap(Vector2(540, 1600));
    Tap(Vector2(100, 100));  // outside: the blocker closes it without a choice
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(chosen.size(), 1u);
    dropdown->SetValue(2);
    EXPECT_EQ(chosen.size(), 1u) << "same value, no event";
}

TEST_F(UiToolkitTest, EventTriggersTakeTapsOnTheirPanelAndBecomeTheSelectedObject) {
    auto* panel = Box("Panel", canvas_, Vector2(540, 960), Vector2(1080, 1920));
    auto* trigger = panel->AddComponent<EventTrigger>();
    // Records the selection from inside the click handler, which shows that the panel is selected
    // before its click is raised.
    std::vector<GameObject*> selectedAtClick;
    trigger->Get(EventTriggerType::PointerClick).callback +=
        [&] { selectedAtClick.push_back(EventSystem::current()->currentSelectedGameObject()); };
    auto* buttonObject = Box("Button", panel, Vector2(540, 960), Vector2(200, 200));
    buttonObject->AddComponent<Button>();
    Tap(Vector2(100, 100));
    Tap(Vector2(540, 960));  // the button takes this one
    // The button is a child of the panel, and its click does not pass up to the panel's trigger as
    // well.
    ASSERT_EQ(selectedAtClick.size(), 1u);
    EXPECT_EQ(selectedAtClick[0], panel);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), buttonObject);

    // Added to the canvas after the full-size panel, so it lies above it and takes the tap.
    auto* fieldObject = Box("Field", canvas_, Vector2(540, 200), Vector2(400, 100));
    auto* field = fieldObject->AddComponent<InputField>();
    std::string ended;
    field->onEndEdit += [&](std::string t) { ended = t; };
    Tap(Vector2(540, 200));
    EXPECT_TRUE(field->isFocused());
    engine::Input::FeedText("12a");
    // One frame for each input keeps the order clear: "12a" is typed, Backspace leaves "12", and
    // Return ends the edit and drops the focus.
    player().RunFrames(1);
    engine::Input::FeedKeyDown(engine::KeyCode::Backspace);
    player().RunFrames(1);
    engine::Input::FeedKeyDown(engine::KeyCode::Return);
    player().RunFrames(1);
    EXPECT_EQ(ended, "12");
    EXPECT_FALSE(field->isFocused());
}

TEST_F(UiToolkitTest, FocusAndPauseReachEveryActiveBehaviour) {
    struct Watcher : engine::MonoBehaviour {
        std::vector<std::string> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    };
    auto* w = GameObject::Create("W")->AddComponent<Watcher>();
    engine::Input::FeedPause(true);
    engine::Input::FeedFocus(false);
    player().RunFrames(1);
    engine::Input::FeedFocus(true);
    player().RunFrames(1);
    // Pause and blur were fed before the same frame and arrive in that order; gaining focus does
    // not raise a resume.
    EXPECT_EQ(w->seen, (std::vector<std::string>{"pause", "blur", "focus"}));
    EXPECT_TRUE(player().application().isFocused);
}

}  // namespace

namespace {

TEST_F(UiToolkitTest, ControlsCloneThroughTheirFieldTablesWithReferencesIntoTheCopy) {
    auto* root = Box("Root", canvas_, Vector2(540, 960), Vector2(600, 600));
    auto* groupObject = GameObject::Create("Group", root->transform());
    auto* group = groupObject->AddComponent<ToggleGroup>();
    group->allowSwitchOff = true;
    auto* toggleObject = Box("Toggle", groupObject, Vector2(100, 100), Vector2(100, 100));
    auto* toggle = toggleObject->AddComponent<Toggle>();
    toggle->targetGraphic = engine::Ref<Graphic>(toggleObject->GetComponent<Image>());
    toggle->SetGroup(group);
    // Set silently after joining the group, so the copy has both an "on" state and a group
    // reference to carry over.
    toggle->SetIsOnWithoutNotify(true);
    auto* labelObject = GameObject::Create("Label", root->transform());
    labelObject->AddComponent<RectTransform>();
    auto* text = labelObject->AddComponent<Text>();
    text->text = "서울";
    text->resizeTextForBestFit = true;
    auto* sliderObject = Box("Slider", root, Vector2(300, 50), Vector2(400, 40));
    auto* slider = sliderObject->AddComponent<Slider>();
    slider->SetWholeNumbers(true);
    // The maximum is raised first, because the default of 1 would clamp the value 2 set next.
    slider->SetMaxValue(3);
    slider->SetValueWithoutNotify(2);

    auto* copy = engine::Instantiate(root, canvas_->transform());
    // The search starts at the copy's own transform, so it cannot return a control of the
    // original.
    auto* toggleCopy = copy->transform()->Find("Group/Toggle")->gameObject()->GetComponent<Toggle>();
    EXPECT_TRUE(toggleCopy->isOn());
    // Compares addresses: a reference copied as it stands would still point to the original's
    // image, and changing the copy would then tint the original.
    EXPECT_EQ(toggleCopy->targetGraphic.get(), toggleCopy->gameObject()->GetComponent<Image>())
        << "re-pointed into the copy";
    // The group was assigned through a setter, and this reference too must lead to the group
    // inside the copy.
    EXPECT_EQ(toggleCopy->group(),
              copy->transform()->Find("Group")->gameObject()->GetComponent<ToggleGroup>());
    EXPECT_TRUE(toggleCopy->group()->allowSwitchOff);
    auto* textCopy = copy->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    EXPECT_EQ(textCopy->text, "서울");
    EXPECT_TRUE(textCopy->resizeTextForBestFit);
    auto* sliderCopy = copy->transform()->Find("Slider")->gameObject()->GetComponent<Slider>();
    EXPECT_EQ(sliderCopy->value(), 2);
    EXPECT_TRUE(sliderCopy->wholeNumbers());
}

}  // namespace
