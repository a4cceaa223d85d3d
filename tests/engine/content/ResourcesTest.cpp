// Packaged prefabs by name: built once on first load, shared, null for unknown names.

#include "engine/content/Resources.h"

#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Resources;

// Exercises the name-to-prefab registry: a test registers a builder under a name, loads by that
// name, and compares pointers, build counts and handles. The registry is reached through static
// calls and outlives a single test, so the destructor unloads everything; otherwise builders that
// capture a test's locals by reference would still be registered when the next test runs.
class ResourcesTest : public testing_support::EngineTest {
protected:
    ~ResourcesTest() override { Resources::UnloadAll(); }
};

struct Marker : engine::MonoBehaviour {
    int value = 7;
};

TEST_F(ResourcesTest, ABuilderRunsOnceOnFirstLoadAndEveryLoadSharesTheTemplate) {
    int builds = 0;
    Resources::Register("Path", [&builds] {
        ++builds;
        auto prefab = GameObject::CreateDetached("Path");
        prefab->AddComponent<Marker>();
        GameObject::Create("Point", prefab->transform());
        return prefab;
    });
    EXPECT_EQ(builds, 0);  // lazily

    GameObject* first = Resources::Load<GameObject>("Path");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Path");
    EXPECT_EQ(first->scene(), nullptr);  // a detached template, not part of the running scene
    EXPECT_EQ(first->transform()->childCount(), 1);
    EXPECT_EQ(Resources::Load<GameObject>("Path"), first);
    // Asking for a component type returns the one on the shared template, so three loads in a row
    // still leave builds at 1.
    EXPECT_EQ(Resources::Load<Marker>("Path"), first->GetComponent<Marker>());
    EXPECT_EQ(builds, 1);

    // Unloading destroys the template, so first must not be dereferenced after it; the handle is
    // what can still be asked.
    engine::Ref<GameObject> handle(first);
    Resources::UnloadAll();
    EXPECT_FALSE(handle);
    EXPECT_FALSE(Resources::IsRegistered("Path"));
    EXPECT_EQ(Resources::Load<GameObject>("Path"), nullptr);
}

TEST_F(ResourcesTest, UnknownNamesAndFailingBuildersGiveNull) {
    EXPECT_EQ(Resources::Load<GameObject>("Nowhere"), nullptr);
    EXPECT_EQ(Resources::Load<Marker>("Nowhere"), nullptr);

    int builds = 0;
    Resources::Register("Empty", [&builds] {
        ++builds;
        return std::unique_ptr<GameObject>();
    });
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    Resources::Register("Throws",
                        []() -> std::unique_ptr<GameObject> { throw std::runtime_error("no mesh"); });
    Resources::Register("Plain", [] { return GameObject::CreateDetached("Plain"); });

    EXPECT_EQ(Resources::Load<GameObject>("Empty"), nullptr);
    EXPECT_EQ(Resources::Load<GameObject>("Empty"), nullptr);
    EXPECT_EQ(builds, 1);  // a failure is not retried on every load
    EXPECT_EQ(Resources::Load<GameObject>("Throws"), nullptr);
    EXPECT_TRUE(log_.ContainsSubstring("no mesh"));
    EXPECT_EQ(Resources::Load<Marker>("Plain"), nullptr);  // the prefab has no such component
    EXPECT_NE(Resources::Load<GameObject>("Plain"), nullptr);
}

TEST_F(ResourcesTest, RegisteringANameAgainReplacesItsTemplate) {
    Resources::Register("Cube", [] { return GameObject::CreateDetached("Old"); });
    engine::Ref<GameObject> old(Resources::Load<GameObject>("Cube"));
    ASSERT_TRUE(old);
    // The old template dies at registration, before the new builder has run. The prefab names
    // differ from the key to show which builder made the result.
    Resources::Register("Cube", [] { return GameObject::CreateDetached("New"); });
    EXPECT_FALSE(old);
    ASSERT_NE(Resources::Load<GameObject>("Cube"), nullptr);
    EXPECT_EQ(Resources::Load<GameObject>("Cube")->name(), "New");
}

}  // namespace
