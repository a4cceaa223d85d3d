// The order in which behaviours get their hooks, as game code relies on it.

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Object;
using testing_support::EngineTest;

// Checks hook order by letting Recorder components write lines such as "root.Awake" through this
// one pointer. The fixture aims it at its own entries for the length of a test. A test builds
// objects, drives frames through the player and calls Take, which also empties the journal, so
// each comparison covers only what happened since the previous Take. Small local behaviours cover
// what a label can't show, such as a field's value during Awake or the number of fixed steps.
std::vector<std::string>* journal = nullptr;

class Recorder : public engine::MonoBehaviour {
public:
    std::string label = "?";
    bool logUpdates = false;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (logUpdates) Note("Update");
    }
    void LateUpdate() override {
        if (logUpdates) Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Reads the label at the moment of the hook, so a hook that runs before the label is set
    // writes "?". The pointer must be set before any Recorder is added.
    void Note(const char* hook) { journal->push_back(label + "." + hook); }
};

class LifecycleTest : public EngineTest {
protected:
    LifecycleTest() { journal = &entries; }
    // Derived members are destroyed before the base class destructor runs, so a hook fired from
    // there must not write to entries. The replacement is static and therefore outlives the
    // fixture.
    ~LifecycleTest() override { journal = &discarded; }

    // The fields are set after AddComponent returns. On an active object outside a scene build,
    // Awake and OnEnable have run by then; during a build or on an inactive object they come later
    // and see the label.
    Recorder* Add(GameObject* go, std::string label, bool logUpdates = false) {
        auto* r = go->AddComponent<Recorder>();
        r->label = std::move(label);
        r->logUpdates = logUpdates;
        return r;
    }
    // Hands over the lines and leaves an empty vector in the same place, so the journal pointer
    // stays valid.
    std::vector<std::string> Take() { return std::exchange(entries, {}); }

    std::vector<std::string> entries;
    static inline std::vector<std::string> discarded;
};

using Lines = std::vector<std::string>;

TEST_F(LifecycleTest, SceneLoadAwakensEveryObjectInPreOrderBeforeAnyStart) {
    player().RegisterScene("S", [this](engine::Scene&) {
        auto* root = GameObject::Create("root");
        auto* child = GameObject::Create("child", root->transform());
        Add(root, "root");
        Add(child, "child");
        Add(GameObject::Create("second"), "second");
    });
    player().LoadSceneNow("S");
    // Awake and OnEnable come as a pair for each object, not all Awakes first. The child comes
    // before "second" because its parent's subtree is finished first.
    EXPECT_EQ(Take(), (Lines{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable", "second.Awake",
                             "second.OnEnable"}));
    player().Tick(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"root.Start", "child.Start", "second.Start"}));
}

TEST_F(LifecycleTest, BuilderSetsFieldsBeforeAwakeRuns) {
    std::string seen;
    struct Reader : engine::MonoBehaviour {
        std::string value = "default";
        std::string* out = nullptr;
        void Awake() override { *out = value; }
    };
    player().RegisterScene("S", [&](engine::Scene&) {
        auto* r = GameObject::Create("r")->AddComponent<Reader>();
        // Awake writes through out, which is null until this line, so the test depends on Awake
        // being held back until the builder has returned.
        r->out = &seen;
        r->value = "configured";
    });
    player().LoadSceneNow("S");
    EXPECT_EQ(seen, "configured");
}

TEST_F(LifecycleTest, ComponentAddedToActiveObjectAwakensBeforeAddComponentReturns) {
    auto* go = GameObject::Create("go");
    auto* r = Add(go, "late", true);  // label set after Awake: Awake saw "?"
    EXPECT_EQ(Take(), (Lines{"?.Awake", "?.OnEnable"}));
    EXPECT_EQ(r->state(), engine::BehaviourState::Enabled);
    player().Tick(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForItsFirstActivation) {
    auto* parent = GameObject::Create("parent");
    parent->SetActive(false);
    // The child's own active flag is on; it is inactive only through its parent, and that is
    // enough to hold back Awake.
    auto* child = GameObject::Create("child", parent->transform());
    Add(child, "child", true);
    player().RunFrames(3);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->activeInHierarchy());

    parent->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"child.Awake", "child.OnEnable"}));
    player().Tick(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"child.Start", "child.Update", "child.LateUpdate"}));

    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"child.OnDisable", "child.OnEnable"}));  // Awake and Start only once
    player().Tick(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"child.Update", "child.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledBehaviourAwakensButNeitherEnablesNorStarts) {
    auto* go = GameObject::Create("go");
    go->SetActive(false);
    auto* r = Add(go, "r", true);
    // Awake depends on the object being active, OnEnable and Start on the behaviour being enabled
    // as well. Disabling it before the first activation separates the two.
    r->SetEnabled(false);
    go->SetActive(true);
    player().RunFrames(2);
    EXPECT_EQ(Take(), (Lines{"r.Awake"}));
    r->SetEnabled(true);
    player().Tick(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyRunsDisableThenDestroyAndHandlesGoNullAtTheEndOfTheFrame) {
    auto* go = GameObject::Create("go");
    auto* child = GameObject::Create("child", go->transform());
    Add(go, "go");
    Add(child, "child");
    engine::Ref<GameObject> goRef(go);
    engine::Ref<GameObject> childRef(child);
    Take();

    struct Destroyer : engine::MonoBehaviour {
        engine::Ref<GameObject> target;
        bool aliveAfterCall = false;
        void Update() override {
            if (!target) return;
            Object::Destroy(target.get());
            // Has to be read before Reset, which would empty the handle whatever Destroy did.
            aliveAfterCall = static_cast<bool>(target);
            target.Reset();
        }
    };
    auto* destroyer = GameObject::Create("destroyer")->AddComponent<Destroyer>();
    destroyer->target = go;
    player().Tick(1.0 / 60);
    EXPECT_TRUE(destroyer->aliveAfterCall);  // deferred to the end of the frame
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(childRef);
    const Lines lines = Take();
    // The same tick also writes Start lines for both objects, so only the last four are compared.
    // Each object gets its disable and destroy together, parent before child.
    const Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (Lines{"go.OnDisable", "go.OnDestroy", "child.OnDisable", "child.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyImmediateNullsHandlesAtOnceAndSkipsOnDestroyForObjectsNeverAwoken) {
    auto* sleeping = GameObject::Create("sleeping");
    sleeping->SetActive(false);
    Add(sleeping, "sleeping");
    engine::Ref<GameObject> ref(sleeping);
    Object::DestroyImmediate(sleeping);
    EXPECT_FALSE(ref);
    // The object was inactive from before the Recorder was added, so Awake never ran and neither
    // OnDisable nor OnDestroy follows.
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, ComponentDestroyLeavesTheObjectAndTransformCannotBeDestroyed) {
    auto* go = GameObject::Create("go");
    auto* r = Add(go, "r");
    Take();
    Object::DestroyImmediate(r);
    EXPECT_EQ(Take(), (Lines{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // The request is refused with a log message, and the object lives on with its transform.
    Object::DestroyImmediate(go->transform());
    EXPECT_TRUE(go->IsAlive());
    EXPECT_TRUE(log_.ContainsSubstring("Can't destroy Transform"));
}

TEST_F(LifecycleTest, ExceptionInAHookIsLoggedWithTheObjectNameAndTheFrameGoesOn) {
    struct Thrower : engine::MonoBehaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    GameObject::Create("bad")->AddComponent<Thrower>();
    auto* good = Add(GameObject::Create("good"), "good", true);
    (void)good;
    Take();
    player().Tick(1.0 / 60);
    // The message names both the hook and the object, which is how a failing behaviour can be
    // found from the log.
    EXPECT_TRUE(log_.Contains("Exception in Update of 'bad': boom"));
    EXPECT_EQ(Take(), (Lines{"good.Start", "good.Update", "good.LateUpdate"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDeactivates) {
    auto* hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    auto* go = GameObject::Create("go");
    Add(go, "go");
    Take();
    go->transform()->SetParent(hidden->transform());
    // Only the state inherited from the parent changes here; go's own flag is never touched, which
    // is why moving it back to the root enables it again. No frame has run, so no Start appears.
    EXPECT_EQ(Take(), (Lines{"go.OnDisable"}));
    go->transform()->SetParent(nullptr);
    EXPECT_EQ(Take(), (Lines{"go.OnEnable"}));
}

TEST_F(LifecycleTest, FixedUpdateRunsOncePerFixedStepOfSimulatedTime) {
    struct Counter : engine::MonoBehaviour {
        int fixed = 0, frames = 0;
        void FixedUpdate() override { ++fixed; }
        void Update() override { ++frames; }
    };
    auto* c = GameObject::Create("c")->AddComponent<Counter>();
    player().Tick(0.1);  // Start phase comes after fixed steps: the first frame's steps run before Start
    // Ten frames of 0.1 s, plus the one above, make 11 updates. Had the first frame's steps
    // counted, fixed would be 1.1 / 0.02 = 55 instead of 50.
    player().RunFor(1.0, 0.1);
    EXPECT_EQ(c->frames, 11);
    EXPECT_EQ(c->fixed, 50);  // 1 s of 0.02 s steps after the first frame
}

}  // namespace
