// Finding a descendant by name in the guide's depth-first order, and setting a layer over a subtree.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Layers.h"
#include "support/EngineFixture.h"
#include "util/Utility.h"

namespace {

using engine::GameObject;
using vellora::Utility;

// root
// ├── A
// │   ├── A1
// │   │   ├── A11
// │   │   │   └── deep        (three levels below A, the only one)
// │   │   └── twice
// │   └── twice               (A's direct child, after A1: found first)
// ├── B                       (inactive)
// │   └── X
// │       └── pair
// └── C
//     └── pair
class UtilityTest : public testing_support::EngineTest {
protected:
    UtilityTest() {
        root_ = GameObject::Create("root");
        auto* a = Child(root_, "A");
        auto* a1 = Child(a, "A1");
        Child(Child(a1, "A11"), "deep");
        Child(a1, "twice");
        Child(a, "twice");
        auto* b = Child(root_, "B");
        Child(Child(b, "X"), "pair");
        b->SetActive(false);
        Child(Child(root_, "C"), "pair");
    }

    static GameObject* Child(GameObject* parent, const char* name) {
        return GameObject::Create(name, parent->transform());
    }
    // "A/A1/twice" for the object found, relative to the root; "" for none.
    std::string PathOf(const GameObject* found) const {
        if (!found) return "";
        std::string path = found->name();
        for (auto* t = found->transform()->parent(); t && t != root_->transform(); t = t->parent()) {
            path = t->gameObject()->name() + "/" + path;
        }
        return path;
    }

    engine::Ref<GameObject> root_;
};

TEST_F(UtilityTest, GetChildSearchesDepthFirstAndReturnsTheFirstMatchInThatOrder) {
    struct Case {
        std::string_view name;
        const char* found;
    };
    const Case cases[] = {
        {"", ""},
        {"A", "A"},
        {"deep", "A/A1/A11/deep"},
        // A child's direct children come before its deeper descendants (a plain pre-order walk would
        // reach A/A1/twice first).
        {"twice", "A/twice"},
        // The deep match under an earlier child beats the shallow one under a later child; inactive
        // objects count.
        {"pair", "B/X/pair"},
        {"C/pair", "C/pair"},
        {"A1/A11", "A/A1/A11"},
        {"root", ""},
        {"missing", ""},
        {"A/missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(PathOf(Utility::GetChild(root_, c.name)), c.found);
    }
    EXPECT_EQ(Utility::GetChild(nullptr, "A"), nullptr);
}

TEST_F(UtilityTest, SetLayerReachesEveryDescendantAndNothingAbove) {
    const int layer = engine::LayerMask::NameToLayer("Water");
    ASSERT_GT(layer, 0);
    auto* a = root_->transform()->Find("A")->gameObject();

    Utility::SetLayer(a, layer);

    std::vector<std::string> onLayer;
    root_->VisitPreOrder(true, [&](const GameObject& go) {
        if (go.layer() == layer) onLayer.push_back(PathOf(&go));
        return true;
    });
    EXPECT_EQ(onLayer,
              (std::vector<std::string>{"A", "A/A1", "A/A1/A11", "A/A1/A11/deep", "A/A1/twice", "A/twice"}));

    const int ui = engine::LayerMask::NameToLayer("UI");
    Utility::SetLayer(root_, ui);
    Utility::SetLayer(nullptr, layer);
    int visited = 0;
    root_->VisitPreOrder(true, [&](const GameObject& go) {
        ++visited;
        EXPECT_EQ(go.layer(), ui) << PathOf(&go);  // the inactive branch too
        return true;
    });
    EXPECT_EQ(visited, 12);
}

}  // namespace
