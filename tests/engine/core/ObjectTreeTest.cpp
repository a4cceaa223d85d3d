// Hierarchy, queries, copies and scene changes of game objects.

#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
using testing_support::EngineTest;

// Checks the object tree: queries, lookup by name, sibling order, parenting, copying and scene
// loads. Make gives each object a Tagged whose id is the object's name, so Ids can turn a query
// result into a list of names to compare. Tagged also counts its Awakes and passes its link
// through the clone map when copied; these show what a copy takes over from its original and what
// happens to it anew.
struct Tagged : engine::MonoBehaviour {
    std::string id;
    int awakes = 0;
    Ref<GameObject> link;
    void Awake() override { ++awakes; }
    void OnCloned(const engine::CloneMap& map) override { map.RemapInPlace(link); }
};

class ObjectTreeTest : public EngineTest {
protected:
    // Without a parent the object becomes a root. The id is set after AddComponent, so for an
    // active object Awake has already run and awakes is 1.
    GameObject* Make(const char* name, GameObject* parent = nullptr) {
        auto* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
        go->AddComponent<Tagged>()->id = name;
        return go;
    }
    // Keeps the order of the query, so comparing the result checks the order of the walk as well
    // as its contents.
    static std::vector<std::string> Ids(const std::vector<Tagged*>& found) {
        std::vector<std::string> out;
        for (auto* t : found) out.push_back(t->id);
        return out;
    }
};

TEST_F(ObjectTreeTest, ComponentQueriesWalkDepthFirstPreOrderAndSkipInactiveUnlessAsked) {
    auto* a = Make("a");
    auto* b = Make("b", a);
    Make("b1", b);
    auto* c = Make("c", a);
    Make("c1", c);
    // The tree is a with children b and c, which hold b1 and c1. Switching off b hides b1 too,
    // although b1's own flag stays on.
    b->SetActive(false);
    using Ids_ = std::vector<std::string>;
    EXPECT_EQ(Ids(a->GetComponentsInChildren<Tagged>()), (Ids_{"a", "c", "c1"}));
    EXPECT_EQ(Ids(a->GetComponentsInChildren<Tagged>(true)), (Ids_{"a", "b", "b1", "c", "c1"}));
    // The search starts with the object itself: b is inactive, so nothing is found, while the call
    // that includes inactive objects returns b before b1.
    EXPECT_EQ(b->GetComponentInChildren<Tagged>(), nullptr);
    EXPECT_EQ(b->GetComponentInChildren<Tagged>(true)->id, "b");
    EXPECT_EQ(Ids(engine::FindObjectsOfType<Tagged>()), (Ids_{"a", "c", "c1"}));
    EXPECT_EQ(engine::FindObjectOfType<Tagged>()->id, "a");
}

TEST_F(ObjectTreeTest, FindByNameAndBySlashPath) {
    auto* a = Make("a");
    auto* b = Make("b", a);
    auto* deep = Make("deep", b);
    EXPECT_EQ(a->transform()->Find("b/deep"), deep->transform());
    EXPECT_EQ(a->transform()->Find("deep"), nullptr);  // direct children only without a path
    // Unlike Transform::Find, the global search finds a bare name at any depth. A path is followed
    // from a root object, with or without a leading slash.
    EXPECT_EQ(GameObject::Find("deep"), deep);
    EXPECT_EQ(GameObject::Find("a/b/deep"), deep);
    EXPECT_EQ(GameObject::Find("/a/b"), b);
    b->SetActive(false);
    // deep was not switched off itself; an inactive ancestor is enough to hide it from the search.
    EXPECT_EQ(GameObject::Find("deep"), nullptr);
}

TEST_F(ObjectTreeTest, SiblingIndexFollowsInsertionAndCanBeChanged) {
    auto* p = Make("p");
    auto* x = Make("x", p);
    auto* y = Make("y", p);
    auto* z = Make("z", p);
    EXPECT_EQ(z->transform()->GetSiblingIndex(), 2);
    // Moves z to the front and shifts the others: x, y, z becomes z, x, y, so x goes from 0 to 1
    // and y from 1 to 2.
    z->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), z->transform());
    EXPECT_EQ(x->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(y->transform()->GetSiblingIndex(), 2);
}

TEST_F(ObjectTreeTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    auto* parent = Make("parent");
    parent->transform()->SetPosition(Vector3(10, 0, 0));
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale(Vector3(2, 2, 2));

    auto* kept = Make("kept");
    kept->transform()->SetPosition(Vector3(1, 2, 3));
    // With true the world position is kept, so the local one has to be worked out anew against the
    // parent's position, rotation and scale.
    kept->transform()->SetParent(parent->transform(), true);
    EXPECT_EQ(kept->transform()->position(), Vector3(1, 2, 3));

    auto* local = Make("local");
    local->transform()->SetLocalPosition(Vector3(1, 0, 0));
    // With false the local numbers are kept and the world position changes: (1, 0, 0) scaled by 2
    // is (2, 0, 0), turned it is (0, 0, -2), and the parent's position makes it (10, 0, -2).
    local->transform()->SetParent(parent->transform(), false);
    EXPECT_EQ(local->transform()->localPosition(), Vector3(1, 0, 0));
    // Left-handed, Y up: 90 degrees about Y turns +X into -Z; scale 2 doubles it.
    EXPECT_EQ(local->transform()->position(), Vector3(10, 0, -2));
    EXPECT_EQ(local->transform()->InverseTransformPoint(Vector3(10, 0, -2)), Vector3::zero());

    Make("child", kept);
    // The new parent would be kept's own child. The call leaves the tree as it was, so the earlier
    // parent is still in place.
    kept->transform()->SetParent(kept->transform()->GetChild(0));  // a cycle is refused
    EXPECT_EQ(kept->transform()->parent(), parent->transform());
}

TEST_F(ObjectTreeTest, InstantiateCopiesTheWholeTreeAndRemapsInnerReferences) {
    auto* original = Make("Prefab");
    auto* inner = Make("Inner", original);
    auto* outside = Make("Outside");
    // One link points inside the copied tree and one outside it, to cover both results of the
    // remapping.
    original->GetComponent<Tagged>()->link = inner;
    inner->GetComponent<Tagged>()->link = outside;
    inner->SetLayer(5);
    inner->transform()->SetLocalPosition(Vector3(0, 1, 0));

    auto* copy = engine::Instantiate(original);
    EXPECT_EQ(copy->name(), "Prefab(Clone)");
    ASSERT_EQ(copy->transform()->childCount(), 1);
    GameObject* copiedInner = copy->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(copiedInner->name(), "Inner");  // only the root is renamed
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(copiedInner->layer(), 5);
    EXPECT_EQ(copiedInner->transform()->localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(copy->GetComponent<Tagged>()->link.get(), copiedInner);     // inside: the copy
    EXPECT_EQ(copiedInner->GetComponent<Tagged>()->link.get(), outside);  // outside: unchanged
    EXPECT_EQ(copiedInner->GetComponent<Tagged>()->id, "Inner");
    // Fields are copied as they are; the copy then gets its own Awake.
    EXPECT_EQ(copy->GetComponent<Tagged>()->awakes, original->GetComponent<Tagged>()->awakes + 1);
}

TEST_F(ObjectTreeTest, AnInactiveCopyRunsNoHookUntilActivatedAndTemplatesNeverRunHooks) {
    auto templ = GameObject::CreateDetached("Content");
    templ->AddComponent<Tagged>();
    EXPECT_EQ(templ->GetComponent<Tagged>()->awakes, 0);

    auto* anchor = Make("anchor");
    // The anchor is active, so only the copy's own inactive state holds Awake back.
    auto* copy = engine::Instantiate(templ.get(), anchor->transform(), {.inactive = true});
    EXPECT_EQ(copy->transform()->parent(), anchor->transform());
    EXPECT_EQ(copy->GetComponent<Tagged>()->awakes, 0);
    copy->SetActive(true);
    EXPECT_EQ(copy->GetComponent<Tagged>()->awakes, 1);
    EXPECT_EQ(templ->GetComponent<Tagged>()->awakes, 0);
}

TEST_F(ObjectTreeTest, InstantiateAtAPoseSetsItBeforeAwake) {
    struct PoseReader : engine::MonoBehaviour {
        Vector3 seen;
        void Awake() override { seen = transform()->position(); }
    };
    auto templ = GameObject::CreateDetached("T");
    templ->AddComponent<PoseReader>();
    auto* copy = engine::Instantiate(templ.get(), Vector3(4, 5, 6), Quaternion::identity());
    // The template never awoke, so the value can't have been copied from it; it was read by the
    // copy's own Awake with the pose already set.
    EXPECT_EQ(copy->GetComponent<PoseReader>()->seen, Vector3(4, 5, 6));
}

TEST_F(ObjectTreeTest, DontDestroyOnLoadSurvivesASingleLoadAndTheRestIsDestroyed) {
    player().RegisterScene("First", [](engine::Scene&) {
        auto* keeper = GameObject::Create("Keeper");
        keeper->AddComponent<Tagged>();
        GameObject::Create("Temporary")->AddComponent<Tagged>();
        engine::DontDestroyOnLoad(keeper);  // during the build: applied when the build ends
    });
    player().RegisterScene("Second", [](engine::Scene&) { GameObject::Create("Fresh"); });
    player().LoadSceneNow("First");
    Ref<GameObject> keeper = GameObject::Find("Keeper");
    Ref<GameObject> temporary = GameObject::Find("Temporary");
    ASSERT_TRUE(keeper && temporary);

    auto op = engine::SceneManager::LoadSceneAsync("Second");
    ASSERT_TRUE(op);
    // The call only requests the load; the next tick carries it out, so the old scene is still
    // there at this point.
    EXPECT_FALSE(op->isDone());
    player().Tick(1.0 / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(keeper);
    // A count of 1 shows that the object was carried over, not built or awoken again.
    EXPECT_EQ(keeper->GetComponent<Tagged>()->awakes, 1);
    EXPECT_FALSE(temporary);
    EXPECT_NE(GameObject::Find("Fresh"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Second");
    // Only the keeper's component is left: Temporary's went with its scene, and Fresh never had
    // one.
    EXPECT_EQ(engine::FindObjectsOfType<Tagged>().size(), 1u);
}

TEST_F(ObjectTreeTest, AdditiveLoadsKeepTheOthersAndUnknownScenesAreRefused) {
    player().RegisterScene("A", [](engine::Scene&) { GameObject::Create("fromA"); });
    player().RegisterScene("B", [](engine::Scene&) { GameObject::Create("fromB"); });
    player().LoadSceneNow("A");
    player().LoadSceneNow("B", engine::LoadSceneMode::Additive);
    EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
    // An additive load doesn't change the active scene, so A stays active although B came later.
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "A");
    EXPECT_NE(GameObject::Find("fromA"), nullptr);
    EXPECT_NE(GameObject::Find("fromB"), nullptr);
    engine::SceneManager::UnloadSceneAsync("B");
    player().Tick(1.0 / 60);
    EXPECT_EQ(GameObject::Find("fromB"), nullptr);
    // An unknown name is refused at the call itself, with a null operation and a log line, not in
    // a later frame.
    EXPECT_EQ(engine::SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(log_.ContainsSubstring("'Nowhere' couldn't be loaded"));
}

}  // namespace
