// UI layout and visibility data, and the main camera lookup UI code relies on.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/rendering/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using testing_support::EngineTest;

// Checks UI values that are computed on request from component fields: rectangle size from
// anchors, effective alpha from nested groups, an image's material, event trigger entries and the
// main camera. The tests build small object trees, set fields and read the result straight away,
// without running frames. The event trigger test goes through the component registry, so it also
// covers creation from JSON and its error report.
class UiDataTest : public EngineTest {};

TEST_F(UiDataTest, RectSizeFollowsAnchorsAndGroupsMultiplyAlphaUpToAnIgnoringGroup) {
    auto* canvas = GameObject::Create("Canvas");
    auto* panel = GameObject::Create("Panel", canvas->transform());
    auto* icon = GameObject::Create("Icon", panel->transform());
    canvas->AddComponent<engine::ui::RectTransform>()->sizeDelta = Vector2(800, 600);
    auto* panelRect = panel->AddComponent<engine::ui::RectTransform>();
    panelRect->anchorMin = Vector2(0, 0);
    panelRect->anchorMax = Vector2(1, 0.5f);
    panelRect->sizeDelta = Vector2(-20, 0);
    // The anchors span the full width and half the height of the 800x600 parent, and sizeDelta is
    // added: 800 * 1 - 20 = 780 and 600 * 0.5 + 0 = 300.
    EXPECT_EQ(panelRect->size(), Vector2(780, 300));

    canvas->AddComponent<engine::ui::CanvasGroup>()->alpha = 0.5f;
    auto* mid = panel->AddComponent<engine::ui::CanvasGroup>();
    mid->alpha = 0.5f;
    auto* leaf = icon->AddComponent<engine::ui::CanvasGroup>();
    // The leaf keeps its default alpha of 1, so the product is 1 * 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(leaf->EffectiveAlpha(), 0.25f);
    // The walk up now ends at mid, whose own alpha still counts: 1 * 0.5, without the canvas's
    // factor.
    mid->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(leaf->EffectiveAlpha(), 0.5f);
}

TEST_F(UiDataTest, ImagesShareTheDefaultMaterialUntilGivenTheirOwn) {
    auto* a = GameObject::Create("a")->AddComponent<engine::ui::Image>();
    auto* b = GameObject::Create("b")->AddComponent<engine::ui::Image>();
    EXPECT_EQ(a->material(), b->material());
    EXPECT_EQ(a->material()->shader()->name(), "UI/Default");
    // material() falls back to the shared default while customMaterial() stays null, so the two
    // tell whether an image has its own.
    EXPECT_EQ(a->customMaterial(), nullptr);
    auto own = std::make_shared<engine::Material>("UI/Unlit/Transparent");
    a->SetMaterial(own);
    EXPECT_EQ(a->material(), own);
}

TEST_F(UiDataTest, EventTriggerEntriesComeFromContentAndRaiseTheirHandlers) {
    engine::ComponentRegistry registry;
    engine::RegisterEngineComponentTypes(registry);
    auto* go = GameObject::Create("Hotspot");
    auto result = registry.Create(
        *go, engine::Json::parse(R"({"type": "EventTrigger", "triggers": ["PointerDown", "PointerClick"]})"),
        {});
    ASSERT_TRUE(result) << result.error;
    auto* trigger = dynamic_cast<engine::ui::EventTrigger*>(result.component);
    int clicks = 0;
    trigger->Get(engine::ui::EventTriggerType::PointerClick).callback += [&] { ++clicks; };
    // Get adds the entry when there is none, so asking for Drag here could disturb the
    // PointerClick handler if entries were rebuilt.
    trigger->Get(engine::ui::EventTriggerType::Drag);  // adding an entry keeps the others' handlers
    EXPECT_EQ(trigger->Raise(engine::ui::EventTriggerType::PointerClick), 1);
    // Submit has no entry, so nothing is raised and the click count stays at 1.
    EXPECT_EQ(trigger->Raise(engine::ui::EventTriggerType::Submit), 0);
    EXPECT_EQ(clicks, 1);

    // An unknown trigger name makes creation fail with a message that lists the accepted names.
    auto bad =
        registry.Create(*go, engine::Json::parse(R"({"type": "EventTrigger", "triggers": ["Hover"]})"), {});
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error.find("expected one of PointerEnter"), std::string::npos) << bad.error;
}

TEST_F(UiDataTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    EXPECT_EQ(engine::Camera::main(), nullptr);
    // Created first but left untagged, so it shows that the tag decides before the creation order
    // does.
    auto* other = GameObject::Create("Other")->AddComponent<engine::Camera>();
    auto* first = GameObject::Create("Main")->AddComponent<engine::Camera>();
    auto* second = GameObject::Create("Main2")->AddComponent<engine::Camera>();
    first->gameObject()->SetTag("MainCamera");
    second->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(engine::Camera::main(), first);
    // Disabling the first camera moves the lookup to the next tagged one, so the result may change
    // between calls.
    first->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), second);
    other->Render();
    EXPECT_EQ(other->renderRequests(), 1);
}

}  // namespace
