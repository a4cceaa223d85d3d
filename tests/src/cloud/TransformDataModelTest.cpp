// Placement records on live object trees: capture, merge with a downloaded document, apply, edit and reset.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cloud/BundleTransformData.h"
#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using vellora::BundleTransformData;
using vellora::TargetTransformElementData;

// The image path that the captures in these tests are given. It comes back as the root record's
// FilePath, and a merge checks it along with the root name: a download whose filePath is
// "m-bs-19.jpg" is ignored.
constexpr const char* kImage = "m-bs-18.jpg";
// Logged when the root's record is applied at version 0. The name is the recorded "Bundle",
// although the live object is called "Bundle(Clone)". Apply and reset-all write the same line, so
// both tests compare against it.
constexpr const char* kRootLine = "zmt -- SetupObjectTransform -- RootData Name: Bundle, Version: 0";

struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// Copies the values out, so a Pose taken before a test moves the object still holds the old
// placement afterwards.
Pose PoseOf(const Transform* t) {
    return {t->localPosition(), t->localRotation(), t->localScale()};
}

// Within the engine's tolerance: setting a rotation normalizes it, which may move the last bit.
void ExpectPose(const Transform* t, const Pose& expected) {
    EXPECT_EQ(t->localPosition(), expected.position) << t->name();
    EXPECT_LT(Quaternion::Angle(t->localRotation(), expected.rotation), 0.001f) << t->name();
    EXPECT_EQ(t->localScale(), expected.scale) << t->name();
}

// A template because the root record and the child records have different types that share these
// accessors. The comparison goes component by component with exact float equality, since its
// caller works with differences of a single float step that a tolerance would hide.
template <typename Record>
void ExpectRecordedExactly(const Record& record, const Transform* t) {
    const Pose pose = PoseOf(t);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record.Position()[i], pose.position[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record.Rotation()[i], pose.rotation[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record.Scale()[i], pose.scale[i]);
}

struct Triple {
    std::string name;
    std::string parentName;
    int siblingIndex;
    // Compares all three fields, which lets a whole vector of triples be checked with one
    // EXPECT_EQ that covers order and count as well.
    bool operator==(const Triple&) const = default;
};

// m-bs-18 (the target node)
//   Bundle(Clone)          root
//     Body   [0]
//       Arm  [0]
//     Body   [1]           same name as its elder sibling
//     Part(Clone) [2]      inactive
//       Tip  [0]
struct Tree {
    // The parent of the captured root. It lies outside the capture, which starts at root, so no
    // record is expected for it.
    Transform* target;
    Transform* root;
    Transform* body0;
    Transform* arm;
    Transform* body1;
    Transform* part;
    Transform* tip;
};

// The tests share one cycle: MakeTree builds live objects, the BundleTransformData constructor
// captures them, Downloaded turns that capture into a second document with some changes, and
// UpdateBundleTransformData merges it back. SetupObjectTransform then moves the live objects.
// Records are addressed by capture index: 0 first Body, 1 Arm, 2 second Body, 3 Part(Clone), 4
// Tip.
class TransformDataModelTest : public testing_support::EngineTest {
protected:
    // Siblings get their index from the order of the calls, so the three calls under root in
    // MakeTree yield 0, 1 and 2. Reordering them would change the identities that the records are
    // matched by.
    static Transform* Make(const char* name, Transform* parent, const Vector3& position) {
        Transform* t = GameObject::Create(name, parent)->transform();
        t->SetLocalPosition(position);
        return t;
    }

    static Tree MakeTree() {
        Tree tree{};
        tree.target = GameObject::Create("m-bs-18")->transform();
        tree.root = Make("Bundle(Clone)", tree.target, {0.0f, 0.5f, 0.0f});
        // The root gets a rotation and a scale that differ from the defaults, so a record that
        // lost them, or a reset to identity, would show up in the pose checks.
        tree.root->SetLocalRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
        tree.root->SetLocalScale({2.0f, 2.0f, 2.0f});
        tree.body0 = Make("Body", tree.root, {1.0f, 0.0f, 0.0f});
        tree.arm = Make("Arm", tree.body0, {0.0f, 1.0f, 0.0f});
        tree.body1 = Make("Body", tree.root, {-1.0f, 0.0f, 0.0f});
        tree.part = Make("Part(Clone)", tree.root, {0.0f, 0.0f, 2.0f});
        tree.tip = Make("Tip", tree.part, {0.0f, 0.0f, 0.25f});
        // Switches off Part(Clone) and with it the branch that holds Tip. Capture, apply and reset
        // therefore have to reach objects that are not active in the scene.
        tree.part->gameObject()->SetActive(false);
        return tree;
    }

    // The capture's own document, changed by edit, read back as a download.
    static std::unique_ptr<BundleTransformData> Downloaded(const BundleTransformData& local,
                                                           const std::function<void(engine::Json&)>& edit) {
        // Goes through JSON text in both directions, so the download is a separate set of records
        // that shares nothing with local. The parse result is dereferenced without a check, which
        // relies on ToJson producing a readable document.
        engine::Json document = *engine::ParseJson(local.ToJson());
        edit(document);
        std::string error;
        // A failed read is reported here with its error text, but EXPECT_NE does not end the
        // helper, so the caller receives the null pointer.
        auto data = BundleTransformData::DeserializeObject(document.dump(), &error);
        EXPECT_NE(data, nullptr) << error;
        return data;
    }

    // Element i of the download raised to version with a new position.
    static std::function<void(engine::Json&)> Raise(int i, int version, const Vector3& position) {
        // Captures by value, because position is a reference to what is often a temporary in the
        // caller, and the returned function may run after that temporary is gone.
        return [=](engine::Json& document) {
            engine::Json& element = document["ChildTransformDatas"][i];
            element["version"] = version;
            element["position_x"] = position.x;
            element["position_y"] = position.y;
            element["position_z"] = position.z;
        };
    }
};

// Compares the flattened tree with a list written out by hand. Pre-order means a child follows its
// parent before the next sibling: Body, Arm, then the second Body. The other tests index into
// ChildTransformDatas by this order, so a change here breaks them too.
TEST_F(TransformDataModelTest, CaptureRecordsTheRootAndEveryDescendantInPreOrderAtVersionZero) {
    const Tree tree = MakeTree();
    const BundleTransformData data(tree.root, kImage);

    // A fatal check, because the lines below dereference the optional root record.
    ASSERT_TRUE(data.RootData.has_value());
    EXPECT_EQ(data.RootData->Name(), "Bundle");
    EXPECT_EQ(data.RootData->FilePath(), kImage);
    EXPECT_EQ(data.RootData->Position(), Vector3(0.0f, 0.5f, 0.0f));
    // Compared with the live rotation and not with the Euler angles from MakeTree, since the
    // engine may have altered the last bit when the value was set.
    EXPECT_EQ(data.RootData->Rotation(), tree.root->localRotation());
    EXPECT_EQ(data.RootData->Scale(), Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(data.RootData->Version(), 0);

    std::vector<Triple> triples;
    for (const auto& record : data.ChildTransformDatas) {
        triples.push_back({*record->Name(), *record->ParentName(), record->SiblingIndex()});
        EXPECT_EQ(record->Version(), 0);
    }
    // "Part(Clone)" keeps its own name; its child records the parent without "(Clone)".
    const std::vector<Triple> expected = {{"Body", "Bundle", 0},
                                          {"Arm", "Body", 0},
                                          {"Body", "Bundle", 1},
                                          {"Part(Clone)", "Bundle", 2},
                                          {"Tip", "Part", 0}};
    EXPECT_EQ(triples, expected);
    // Record 4 is Tip, below the inactive Part(Clone), so this also shows that the inactive branch
    // was captured with its real values.
    EXPECT_EQ(data.ChildTransformDatas[4]->Position(), Vector3(0.0f, 0.0f, 0.25f));
    EXPECT_TRUE(data.ChangeTransformData.empty());
    EXPECT_EQ(data.bundleTransform(), tree.root);
}

// A fresh capture has an empty ChangeTransformData, and apply takes the child records to place
// from that list. The root is placed regardless, which leaves exactly one log line and no object
// moved.
TEST_F(TransformDataModelTest, ApplyRightAfterCaptureOnlyReappliesTheRoot) {
    const Tree tree = MakeTree();
    BundleTransformData data(tree.root, kImage);
    const std::vector<Transform*> all = {tree.root, tree.body0, tree.arm, tree.body1, tree.part, tree.tip};
    std::vector<Pose> before;
    for (auto* t : all) before.push_back(PoseOf(t));
    log_.Clear();

    data.SetupObjectTransform();

    for (std::size_t i = 0; i < all.size(); ++i) ExpectPose(all[i], before[i]);
    EXPECT_EQ(log_.messages(), std::vector<std::string>{kRootLine});
}

// The local records stand at version 0 after the capture, so the cases lie below, at and above 0.
// Equal is not enough: with 0 against 0 the downloaded position (5, 6, 7) is dropped and the local
// (-1, 0, 0) stays.
TEST_F(TransformDataModelTest, MergeTakesOnlyHigherDownloadedVersions) {
    struct Case {
        const char* what;
        int version;
        bool taken;
    };
    const Case cases[] = {
        {"equal", 0, false}, {"lower", -1, false}, {"higher", 1, true}, {"much higher", 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree and capture for each case, because a taken merge raises the local version and
        // fills the change list, which would decide the next case.
        const Tree tree = MakeTree();
        BundleTransformData local(tree.root, kImage);
        // Index 2 is the second Body. Its elder sibling has the same name and parent name, so the
        // merge has to use the sibling index to find the right record.
        const auto downloaded = Downloaded(local, Raise(2, c.version, {5.0f, 6.0f, 7.0f}));
        log_.Clear();

        local.UpdateBundleTransformData(downloaded.get());

        const auto& record = local.ChildTransformDatas[2];
        if (c.taken) {
            EXPECT_EQ(record->Version(), c.version);
            EXPECT_EQ(record->Position(), Vector3(5.0f, 6.0f, 7.0f));
            // Fatal, because the next line reads element 0.
            ASSERT_EQ(local.ChangeTransformData.size(), 1u);
            EXPECT_EQ(local.ChangeTransformData[0], record);  // the same record, not a copy
            EXPECT_EQ(log_.messages(), std::vector<std::string>{"zmt -- Update :: Body, Version: " +
                                                                std::to_string(c.version) + " -- "});
        } else {
            EXPECT_EQ(record->Version(), 0);
            EXPECT_EQ(record->Position(), Vector3(-1.0f, 0.0f, 0.0f));
            EXPECT_TRUE(local.ChangeTransformData.empty());
            EXPECT_TRUE(log_.entries().empty());
        }
    }
}

// The download holds the identity ("Body", "Bundle", 0) twice: at index 0 with version 2 and at
// the end with version 9. The merge stops at the first one, so the local record reaches 2 and not
// 9.
TEST_F(TransformDataModelTest, MergeLooksAtTheFirstDownloadedRecordOfAnIdentityOnlyAndAddsItOnce) {
    const Tree tree = MakeTree();
    BundleTransformData local(tree.root, kImage);
    const auto downloaded = Downloaded(local, [](engine::Json& document) {
        auto& children = document["ChildTransformDatas"];
        children[0]["version"] = 2;
        // Copied after the version was raised, so the two entries differ only in version and
        // position_x. The 42 would reveal that the later entry had been used.
        engine::Json later = children[0];
        later["version"] = 9;
        later["position_x"] = 42.0;
        children.push_back(later);
    });
    log_.Clear();

    local.UpdateBundleTransformData(downloaded.get());
    local.UpdateBundleTransformData(downloaded.get());  // equal versions now: nothing more

    EXPECT_EQ(local.ChildTransformDatas[0]->Version(), 2);
    EXPECT_EQ(local.ChildTransformDatas[0]->Position().x, 1.0f);
    // The second merge compares 2 with 2, which is not higher, so the record is neither listed nor
    // logged again.
    EXPECT_EQ(local.ChangeTransformData.size(), 1u);
    EXPECT_EQ(log_.Count("zmt -- Update :: Body, Version: 2 -- "), 1u);
    EXPECT_EQ(log_.messages().size(), 1u);
}

// The root record is replaced in place. Unlike a child it does not enter ChangeTransformData,
// which is enough because apply places the root without consulting that list.
TEST_F(TransformDataModelTest, MergeTakesAHigherRootVersionWithoutLogging) {
    const Tree tree = MakeTree();
    BundleTransformData local(tree.root, kImage);
    const auto downloaded = Downloaded(local, [](engine::Json& document) {
        document["RootData"]["version"] = 3;
        document["RootData"]["scale_y"] = 4.0;
    });
    log_.Clear();

    local.UpdateBundleTransformData(downloaded.get());

    EXPECT_EQ(local.RootData->Version(), 3);
    // Only scale_y was changed in the document, so x and z keep the captured 2 while y becomes 4.
    EXPECT_EQ(local.RootData->Scale(), Vector3(2.0f, 4.0f, 2.0f));
    EXPECT_TRUE(local.ChangeTransformData.empty());
    EXPECT_TRUE(log_.entries().empty());
}

// A document belongs to the same root only if both its name and its filePath match. Each case
// changes one of the two, and either is enough to have the whole document ignored, child records
// included.
TEST_F(TransformDataModelTest, MergeIgnoresAbsentDocumentsAndDocumentsOfAnotherRoot) {
    struct Case {
        const char* what;
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"another root name", "name", "Other"},
                          {"another image", "filePath", "m-bs-19.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tree tree = MakeTree();
        BundleTransformData local(tree.root, kImage);
        const auto downloaded = Downloaded(local, [&](engine::Json& document) {
            document["RootData"][c.key] = c.value;
            // The root and the Arm are both raised to 5, well above the local 0. Without the
            // identity check the merge would take them, so the versions staying at 0 can only come
            // from that check.
            document["RootData"]["version"] = 5;
            Raise(1, 5, {9.0f, 9.0f, 9.0f})(document);
        });
        log_.Clear();

        local.UpdateBundleTransformData(downloaded.get());

        EXPECT_EQ(local.RootData->Version(), 0);
        EXPECT_EQ(local.ChildTransformDatas[1]->Version(), 0);
        EXPECT_TRUE(local.ChangeTransformData.empty());
        EXPECT_TRUE(log_.entries().empty());
    }
    const Tree tree = MakeTree();
    BundleTransformData local(tree.root, kImage);
    // A null pointer and a default-constructed document are both accepted as input and change
    // nothing. No exception or crash is expected from either.
    local.UpdateBundleTransformData(nullptr);
    const BundleTransformData empty;
    local.UpdateBundleTransformData(&empty);
    EXPECT_TRUE(local.ChangeTransformData.empty());
}

// Runs the path from download to live object: the merge puts records 2 and 4 on the change list,
// and apply looks up the objects they describe by name, parent name and sibling index.
TEST_F(TransformDataModelTest, ApplyPlacesMergedRecordsTellingSameNamedSiblingsApartByIndex) {
    const Tree tree = MakeTree();
    const Pose body0 = PoseOf(tree.body0);
    BundleTransformData local(tree.root, kImage);
    const auto downloaded = Downloaded(local, [](engine::Json& document) {
        Raise(2, 1, {5.0f, 6.0f, 7.0f})(document);  // the second Body
        Raise(4, 3, {0.0f, 0.0f, 0.5f})(document);  // Tip, under the inactive "Part(Clone)"
    });
    local.UpdateBundleTransformData(downloaded.get());
    log_.Clear();

    local.SetupObjectTransform();

    EXPECT_EQ(tree.body1->localPosition(), Vector3(5.0f, 6.0f, 7.0f));
    // The first Body shares name and parent with the moved one and differs only in index 0 against
    // 1. It has to stay where it was.
    ExpectPose(tree.body0, body0);
    EXPECT_EQ(tree.tip->localPosition(), Vector3(0.0f, 0.0f, 0.5f));
    // The root line comes first, then the children in the order of the change list. The root is
    // logged at version 0 although the merge did not touch it.
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{
                  kRootLine, "zmt -- SetupObjectTransform -- childTransform Name: Body, Version: 1",
                  "zmt -- SetupObjectTransform -- childTransform Name: Tip, Version: 3"}));
}

// Both operations compare the live root's name, without "(Clone)", with the recorded one before
// they place anything. After the rename "Other" meets "Bundle", so a single error is logged and
// neither the root nor a child is moved.
TEST_F(TransformDataModelTest, ApplyAndResetAllStopWhenTheLiveRootHasAnotherName) {
    const std::vector<std::function<void(BundleTransformData&)>> operations = {
        [](BundleTransformData& d) { d.SetupObjectTransform(); },
        [](BundleTransformData& d) { d.AllResetTransformData(); }};
    for (const auto& operation : operations) {
        const Tree tree = MakeTree();
        BundleTransformData data(tree.root, kImage);
        // The records are set to (9, 9, 9) while the live objects keep their positions, so a write
        // that slipped past the name check would be visible. The child is also put on the change
        // list, since apply would otherwise skip it.
        data.RootData->SetPosition({9.0f, 9.0f, 9.0f});
        data.ChildTransformDatas[0]->SetPosition({9.0f, 9.0f, 9.0f});
        data.ChangeTransformData.push_back(data.ChildTransformDatas[0]);
        tree.root->gameObject()->SetName("Other(Clone)");
        log_.Clear();

        operation(data);

        EXPECT_EQ(tree.root->localPosition(), Vector3(0.0f, 0.5f, 0.0f));
        EXPECT_EQ(tree.body0->localPosition(), Vector3(1.0f, 0.0f, 0.0f));
        ASSERT_EQ(log_.entries().size(), 1u);
        EXPECT_EQ(log_.entries()[0].type, engine::LogType::Error);
        EXPECT_EQ(log_.entries()[0].message,
                  "The Name of RootObject is different from the Name of BundleTransformData. :: Other");
    }
}

// An edit copies the live pose into the matching record and adds one to its version. The step
// counts per call, not per value: Arm changes position and scale, yet goes from 0 to 1.
TEST_F(TransformDataModelTest, EditRecordsTheNewPoseRaisesTheVersionAndLogs) {
    const Tree tree = MakeTree();
    BundleTransformData data(tree.root, kImage);
    log_.Clear();

    tree.root->SetLocalPosition({1.0f, 2.0f, 3.0f});
    data.EditTransformData(tree.root);
    tree.arm->SetLocalPosition({0.0f, 3.0f, 0.0f});
    tree.arm->SetLocalScale({1.0f, 1.5f, 1.0f});
    data.EditTransformData(tree.arm);

    EXPECT_EQ(data.RootData->Version(), 1);
    EXPECT_EQ(data.RootData->Position(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(data.ChildTransformDatas[1]->Version(), 1);
    EXPECT_EQ(data.ChildTransformDatas[1]->Scale(), Vector3(1.0f, 1.5f, 1.0f));
    // An edit changes the record in ChildTransformDatas but does not put it on the change list; in
    // these tests a merge does that.
    EXPECT_TRUE(data.ChangeTransformData.empty());
    EXPECT_EQ(
        log_.messages(),
        (std::vector<std::string>{
            "zmt -- RootData Edit : name: Bundle, position: (1.00, 2.00, 3.00), rotation: (0.00, 30.00, "
            "0.00), scale: (2.00, 2.00, 2.00), version: 1",
            "zmt -- ElementData Edit : name: Arm, position: (0.00, 3.00, 0.00), rotation: (0.00, 0.00, "
            "0.00), scale: (1.00, 1.50, 1.00), version: 1"}));

    // Nothing differs any more: no version step, no log, for the root as for the element.
    log_.Clear();
    // The records now equal the live objects, so these calls find no difference and the versions
    // stay at 1.
    data.EditTransformData(tree.root);
    data.EditTransformData(tree.arm);
    EXPECT_EQ(data.RootData->Version(), 1);
    EXPECT_EQ(data.ChildTransformDatas[1]->Version(), 1);
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(TransformDataModelTest, EditSeesADifferenceInAnySingleFloatComponent) {
    // The record is nudged by one step of the float grid so that the engine's normalization of the live
    // rotation plays no part; the edit must copy the object's value back and count a change.
    using Nudge = std::function<void(Vector3&, Quaternion&, Vector3&)>;
    // Moves a float to the next representable value. For Arm's position.x, which is 0, that is the
    // smallest positive float, so a comparison with a tolerance would miss it. The lambdas below
    // hold this one by reference, so it has to stay in scope as long as they are used.
    auto up = [](float& f) { f = std::nextafter(f, INFINITY); };
    const std::vector<std::pair<const char*, Nudge>> nudges = {
        {"position.x", [&](Vector3& p, Quaternion&, Vector3&) { up(p.x); }},
        {"position.y", [&](Vector3& p, Quaternion&, Vector3&) { up(p.y); }},
        {"position.z", [&](Vector3& p, Quaternion&, Vector3&) { up(p.z); }},
        {"rotation.x", [&](Vector3&, Quaternion& r, Vector3&) { up(r.x); }},
        {"rotation.y", [&](Vector3&, Quaternion& r, Vector3&) { up(r.y); }},
        {"rotation.z", [&](Vector3&, Quaternion& r, Vector3&) { up(r.z); }},
        {"rotation.w", [&](Vector3&, Quaternion& r, Vector3&) { up(r.w); }},
        {"scale.x", [&](Vector3&, Quaternion&, Vector3& s) { up(s.x); }},
        {"scale.y", [&](Vector3&, Quaternion&, Vector3& s) { up(s.y); }},
        {"scale.z", [&](Vector3&, Quaternion&, Vector3& s) { up(s.z); }}};
    const Tree tree = MakeTree();
    // One capture serves all the nudges, because a successful edit puts the record back to the
    // live value. The versions keep rising meanwhile, which is why each round compares with the
    // version it read at its own start.
    BundleTransformData data(tree.root, kImage);
    for (const auto& [what, nudge] : nudges) {
        SCOPED_TRACE(what);
        auto& root = *data.RootData;
        auto& arm = *data.ChildTransformDatas[1];
        Vector3 p = root.Position(), s = root.Scale();
        Quaternion r = root.Rotation();
        nudge(p, r, s);
        // Here the record is changed and the live object is left alone, the reverse of an ordinary
        // edit. The difference EditData sees is the same.
        root.SetPosition(p), root.SetRotation(r), root.SetScale(s);
        p = arm.Position(), s = arm.Scale(), r = arm.Rotation();
        nudge(p, r, s);
        arm.SetPosition(p), arm.SetRotation(r), arm.SetScale(s);
        const int rootVersion = root.Version(), armVersion = arm.Version();

        // Called on the records directly, so the search by identity takes no part and the result
        // depends on the comparison alone.
        EXPECT_TRUE(root.EditData(tree.root));
        EXPECT_TRUE(arm.EditData(tree.arm));

        EXPECT_EQ(root.Version(), rootVersion + 1);
        EXPECT_EQ(arm.Version(), armVersion + 1);
        ExpectRecordedExactly(root, tree.root);
        ExpectRecordedExactly(arm, tree.arm);
    }
}

// The merge puts the same shared record on both lists. It takes version 1 from the download and
// the edit raises it to 2, and both lists must show the 2 and the new position.
TEST_F(TransformDataModelTest, AnEditIsSeenThroughBothListsAfterAMerge) {
    const Tree tree = MakeTree();
    BundleTransformData local(tree.root, kImage);
    // The download is destroyed at the end of this statement, so what is read afterwards has to be
    // held by local itself.
    local.UpdateBundleTransformData(Downloaded(local, Raise(2, 1, {5.0f, 6.0f, 7.0f})).get());

    tree.body1->SetLocalPosition({8.0f, 0.0f, 0.0f});
    local.EditTransformData(tree.body1);

    ASSERT_EQ(local.ChangeTransformData.size(), 1u);
    EXPECT_EQ(local.ChangeTransformData[0]->Version(), 2);
    EXPECT_EQ(local.ChangeTransformData[0]->Position(), Vector3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(local.ChildTransformDatas[2]->Version(), 2);
}

// Captured in pre-order, the records are Group 0, Item 1, Group 2, Item 3. Records 1 and 3 have
// the same identity, because only the parent's name is stored and not the parent's own index.
// Lookups therefore end at record 1, or at the first Item in the tree.
TEST_F(TransformDataModelTest, SameIdentityUnderSameNamedParentsGoesToTheFirstRecordInCaptureOrder) {
    // Twin -> Group[0] -> Item[0] and Twin -> Group[1] -> Item[0]: both Items are ("Item", "Group", 0).
    Transform* root = GameObject::Create("Twin")->transform();
    Transform* group0 = Make("Group", root, {});
    Transform* item0 = Make("Item", group0, {1.0f, 0.0f, 0.0f});
    Transform* group1 = Make("Group", root, {});
    Transform* item1 = Make("Item", group1, {2.0f, 0.0f, 0.0f});
    BundleTransformData data(root, kImage);
    ASSERT_EQ(data.ChildTransformDatas.size(), 4u);

    // An unchanged object ends the search at its first record, though the second one also matches it.
    data.EditTransformData(item0);
    EXPECT_EQ(data.ChildTransformDatas[3]->Version(), 0);
    EXPECT_EQ(data.ChildTransformDatas[3]->Position(), Vector3(2.0f, 0.0f, 0.0f));

    // Merge: a raise of the second Item's record is never looked at.
    const auto second = Downloaded(data, Raise(3, 4, {7.0f, 0.0f, 0.0f}));
    // The first downloaded record of that identity is number 1, still at version 0, so the version
    // 4 on number 3 has no effect.
    data.UpdateBundleTransformData(second.get());
    EXPECT_TRUE(data.ChangeTransformData.empty());

    // Edit: moving the second Item lands in the first Item's record.
    item1->SetLocalPosition({3.0f, 0.0f, 0.0f});
    // The live (3, 0, 0) is compared with record 1, which holds (1, 0, 0). They differ, so record
    // 1 takes the value although it was captured from the other Item.
    data.EditTransformData(item1);
    EXPECT_EQ(data.ChildTransformDatas[1]->Position(), Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(data.ChildTransformDatas[3]->Position(), Vector3(2.0f, 0.0f, 0.0f));

    // Apply: the record goes to the first Item in the tree.
    data.ChangeTransformData.push_back(data.ChildTransformDatas[1]);
    data.SetupObjectTransform();
    EXPECT_EQ(item0->localPosition(), Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(item1->localPosition(), Vector3(3.0f, 0.0f, 0.0f));  // unchanged since its move
}

// Three objects are moved and reset one by one. A reset looks up the object's record and writes
// the captured pose back, leaving the others alone: after body1 is reset the root is still at (4,
// 4, 4).
TEST_F(TransformDataModelTest, ResetPutsOneObjectBackWithoutLogging) {
    const Tree tree = MakeTree();
    const Pose root = PoseOf(tree.root), body1 = PoseOf(tree.body1);
    BundleTransformData data(tree.root, kImage);
    tree.root->SetLocalPosition({4.0f, 4.0f, 4.0f});
    tree.body1->SetLocalRotation(Quaternion::Euler(10.0f, 20.0f, 30.0f));
    tree.body1->SetLocalScale({3.0f, 3.0f, 3.0f});
    Transform* extra = Make("Extra", tree.root, {6.0f, 0.0f, 0.0f});  // added after the capture
    log_.Clear();

    data.ResetTransformData(tree.body1);
    ExpectPose(tree.body1, body1);
    EXPECT_EQ(tree.root->localPosition(), Vector3(4.0f, 4.0f, 4.0f));

    data.ResetTransformData(tree.root);
    ExpectPose(tree.root, root);

    // Extra has no record, because it was added after the capture, so its reset leaves it in
    // place. A null object is accepted in the same way.
    data.ResetTransformData(extra);
    EXPECT_EQ(extra->localPosition(), Vector3(6.0f, 0.0f, 0.0f));
    data.ResetTransformData(nullptr);
    EXPECT_TRUE(log_.entries().empty());
}

// Unlike apply, reset-all does not depend on the change list, which is empty here: the child
// records are written back as well. Five children move back, but the root's line remains the only
// log entry.
TEST_F(TransformDataModelTest, ResetAllPutsEveryRecordedObjectBackAndLogsOnlyTheRoot) {
    const Tree tree = MakeTree();
    const std::vector<Transform*> all = {tree.root, tree.body0, tree.arm, tree.body1, tree.part, tree.tip};
    std::vector<Pose> before;
    for (auto* t : all) before.push_back(PoseOf(t));
    BundleTransformData data(tree.root, kImage);
    for (auto* t : all) {
        // Moves the inactive Part(Clone) and Tip as well, so the reset has to find them too.
        t->SetLocalPosition(t->localPosition() + Vector3(1.0f, 1.0f, 1.0f));
        t->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 45.0f));
    }
    log_.Clear();

    data.AllResetTransformData();

    for (std::size_t i = 0; i < all.size(); ++i) ExpectPose(all[i], before[i]);
    EXPECT_EQ(log_.messages(), std::vector<std::string>{kRootLine});
}

TEST_F(TransformDataModelTest, ApplyAndResetAllDoNothingOnceTheRootIsGone) {
    const Tree tree = MakeTree();
    BundleTransformData data(tree.root, kImage);
    // Destroys the root at once, not at the end of a frame, so the next line already sees it gone.
    engine::Object::DestroyImmediate(tree.root->gameObject());
    log_.Clear();

    // The record object outlives the tree. It has to report null here and not a stale pointer, and
    // apply and reset-all then return without logging, unlike the case of a renamed root, which
    // logs an error.
    EXPECT_EQ(data.bundleTransform(), nullptr);
    data.SetupObjectTransform();
    data.AllResetTransformData();
    EXPECT_TRUE(log_.entries().empty());
}

}  // namespace
