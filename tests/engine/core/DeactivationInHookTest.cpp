// Objects switched off by a hook while their parent is being deactivated still end up disabled, so that
// nothing of a hidden subtree keeps running or misses its next OnEnable.

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;

struct Counter : engine::MonoBehaviour {
    int enables = 0, disables = 0, updates = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    void Update() override { ++updates; }
};

// Switches another object off when it is disabled.
struct HidesOnDisable : engine::MonoBehaviour {
    engine::Ref<GameObject> other;
    void OnDisable() override {
        if (other) other->SetActive(false);
    }
};

class DeactivationInHookTest : public testing_support::EngineTest {};

TEST_F(DeactivationInHookTest, ChildSwitchedOffByItsParentsOnDisableIsDisabledAndStopsRunning) {
    struct Case {
        const char* name;
        bool grandchild;  // the switched-off object sits one level deeper
    };
    for (const Case& c : {Case{"a direct child", false}, Case{"a grandchild", true}}) {
        SCOPED_TRACE(c.name);
        auto* parent = GameObject::Create("parent");
        auto* middle = GameObject::Create("middle", parent->transform());
        auto* hidden = c.grandchild ? GameObject::Create("hidden", middle->transform()) : middle;
        auto* counter = hidden->AddComponent<Counter>();
        parent->AddComponent<HidesOnDisable>()->other = hidden;
        player().Tick(0.1);
        ASSERT_EQ(counter->updates, 1);

        parent->SetActive(false);
        EXPECT_FALSE(hidden->activeSelf());
        EXPECT_EQ(counter->disables, 1);
        player().RunFrames(3, 0.1);
        EXPECT_EQ(counter->updates, 1);

        parent->SetActive(true);
        hidden->SetActive(true);
        EXPECT_EQ(counter->enables, 2);
        player().Tick(0.1);
        EXPECT_EQ(counter->updates, 2);
        GameObject::DestroyImmediate(parent);
    }
}

}  // namespace
