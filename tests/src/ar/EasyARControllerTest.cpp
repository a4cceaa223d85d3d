// The AR tracking controller: its routing, scale and exhibit tables, the branch groups, and the spawn road
// in the real main scene on the cloud emulator seeded with the sample museum.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ar/EasyARController.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "content/AssetBundleCont.h"
#include "core/DataManager.h"
#include "core/SceneNames.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "exhibits/AudioSourceSync.h"
#include "exhibits/BaseArContent.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "tests/src/cloud/CloudDataFixture.h"
#include "tests/support/EngineFixture.h"

namespace vellora {

// Three rule tests feed tables of names to static functions of EasyARController, one wiring test
// builds a controller by hand, and the rest load the main scene through MainSceneTest. In those,
// SetRegionIndex shows a branch, Find switches a marker's node on and raises its found event, and
// SpawnSettles ticks until the busy flag drops. The checks then read the node's children, the log
// or the stored spawn task. The branch has to be shown first, because a found event in a hidden
// group is ignored. The peer struct gives the tests the controller's node creation and its list of
// spawn tasks.
struct EasyARControllerTestPeer {
    static void Found(EasyARController& c, engine::GameObject* node) { c.TrackingObjectSetting(node); }
    // Makes a node for a marker the list did not supply, so that NodeOf and Find can reach it
    // under the group its name routes to.
    static sdk::ar::ImageTargetController* Node(EasyARController& c, const std::string& name) {
        return c.CreateTargetNode(name);
    }
    // The outcome the last spawn completed with.
    static const engine::Task<engine::Result<void>>& LastSpawn(const EasyARController& c) {
        // Needs at least one started spawn, since back() has nothing to give on an empty list.
        return c.spawns.back();
    }
};

namespace {

using Peer = EasyARControllerTestPeer;
using EasyARControllerWiring = testing_support::EngineTest;

// A branch code counts wherever it stands, so "x-m-pk-5" goes to 3, while common markers are
// matched by their whole name: "m-bs-18" gives -1 but "m-bs-18x" falls through to its code and
// gives 0. A name with no known code, the empty one included, also gives -1.
TEST(EasyARControllerRules, RoutesMarkersToBranchGroupsBySubstring) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"m-bs-18", -1}, {"m-bs-04", -1}, {"m-kc-42", -1},  // common markers, whatever their code
        {"m-bs-17", 0},  {"m-jj-01", 1},  {"m-sg-58", 2},  {"x-m-pk-5", 3}, {"m-kc-25", 4},
        {"m-hd-90", 5},  {"m-gy-01", 6},  {"m-mx-01", -1}, {"", -1},        {"m-bs-18x", 0},
    };
    for (const auto& [name, group] : cases) EXPECT_EQ(EasyARController::RegionGroupOf(name), group) << name;
}

// One differing character is enough to lose the entry: "m-jj10" gives 10 while "m-jj-10" gets the
// default of 20, and so do the upper-case "M-BS-17" and "m-bs-17 " with its trailing space.
TEST(EasyARControllerRules, ScalesTargetsByExactName) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"m-jj10", 10},  {"m-jj-10", 20}, {"m-hd-82", 1},  {"m-kc-39", 3},   {"m-sg-74", 8},  {"m-kc-34", 11},
        {"m-bs-04", 12}, {"m-pk-06", 13}, {"m-jj-72", 14}, {"m-pk-23", 15},  {"m-pk-12", 16}, {"m-jj-47", 30},
        {"m-pk-20", 40}, {"m-bs-17", 50}, {"M-BS-17", 20}, {"m-bs-17 ", 20}, {"", 20},
    };
    for (const auto& [name, scale] : cases)
        EXPECT_EQ(EasyARController::SetImageFileSize(name), scale) << name;
}

// Several names sit on either side of an edge: 55 passes and 56 does not, 66 passes and 67 does
// not. A number that is missing or malformed, as in "m-sg-", "m-sg-5a" and "m-sg-+5", gets no
// behaviour.
TEST(EasyARControllerRules, ExhibitBehaviourRule) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"m-sg-59", true},  {"m-sg-62", false}, {"m-sg-58", true},   {"m-sg-5a", false}, {"m-kc-13", true},
        {"m-kc-14", false}, {"m-bs-09", true},  {"m-hd-109", false}, {"m-sg-55", true},  {"m-sg-56", false},
        {"m-sg-66", true},  {"m-sg-67", false}, {"m-kc-00", true},   {"m-kc-25", true},  {"m-sg-+5", false},
        {"sg", false},      {"m-sg-", false},   {"m-gy-01", true},
    };
    for (const auto& [name, attached] : cases)
        EXPECT_EQ(EasyARController::HasExhibitBehaviour(name), attached) << name;
}

// Collaborators come from the scene that builds the controller, never from a search: one left unset stays
// unset (and is named in the log) even when the scene holds a component that would fit.
TEST_F(EasyARControllerWiring, AControllerUsesWhatItIsGivenAndSearchesForNothing) {
    // These two components would satisfy a search by type, so the null checks on dataLink and
    // assetbundleOperator below prove that none took place.
    engine::GameObject::Create("GoogleFirebaseDataGet")->AddComponent<GoogleFirebaseDataGet>();
    engine::GameObject::Create("AssetBundleCont")->AddComponent<AssetBundleCont>();
    auto* session = engine::GameObject::Create("ARSession")->AddComponent<sdk::ar::ARSession>();
    engine::GameObject::Create("ImageTracker", session->transform())->AddComponent<sdk::ar::ImageTracker>();

    auto* object = engine::GameObject::Create("EasyARController");
    // The object stays inactive until Session is assigned. The log check below expects no
    // complaint about a missing session, so the field has to be filled before the controller
    // wakes.
    object->SetActive(false);
    auto* controller = object->AddComponent<EasyARController>();
    controller->Session = engine::Ref(session);
    object->SetActive(true);

    EXPECT_EQ(controller->imageTracker.get(), session->imageTracker()) << "the session's own tracker";
    EXPECT_EQ(controller->dataLink, nullptr);
    EXPECT_EQ(controller->assetbundleOperator, nullptr);
    EXPECT_TRUE(log_.Contains("[EasyARController] no scene registry was set"));
    EXPECT_FALSE(log_.Contains("[EasyARController] no AR session was set"));
    controller->SetRegionIndex(2);  // no registry: nothing to show, nothing made
    EXPECT_EQ(engine::FindObjectOfType<DataManager>(), nullptr);
}

// The main scene on the sample museum: targets from the packaged images, content from the emulator.
class MainSceneTest : public cloud_data_test::CloudDataTest {
protected:
    // The base fixture gets the cloud half of the sample data; SetUp points the streaming assets
    // at the packaged half.
    MainSceneTest() : CloudDataTest(std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "cloud") {}

    // The asset path, the options and the scene registration all come before LoadSceneNow, so the
    // scene is built with them in place. The wait at the end matters because tests look up nodes
    // and image paths straight away.
    void SetUp() override {
        player().application().streamingAssetsPath =
            std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "packaged";
        scenes::MainSceneOptions options;
        options.lockstepTracking = true;
        scenes::SetMainSceneOptions(options);
        scenes::RegisterAppScenes(player());
        player().LoadSceneNow(scenes::kMain);
        controller_ = player().FindObjectOfType<EasyARController>();
        // A fatal failure in SetUp keeps the test body from running, so the tests use controller_
        // without a null check of their own.
        ASSERT_NE(controller_, nullptr);
        ASSERT_TRUE(TickUntil([&] { return log_.Contains("[AssetBundleMarker] Start UpdateMarkerData"); }))
            << "the marker list and the marker update did not finish";
        controller_->SetIsAROn(true);  // no camera here: the tests raise found events themselves
    }
    // The options are set through a free function rather than on this fixture's player, so the
    // defaults are put back for whichever test runs next in the process.
    void TearDown() override { scenes::SetMainSceneOptions({}); }

    // Takes 0 to 6 only. A -1 from RegionGroupOf would turn into a huge size_t here, which is why
    // NodeOf sends negative groups to Common().
    engine::GameObject* Group(int index) {
        return DataManager::Instance()->toggleableObjects[std::size_t(index)].get();
    }
    engine::GameObject* Common() { return DataManager::Instance()->commonObjects.get(); }
    // Looks only in the group the name routes to: "m-sg-58" under group 2, "m-kc-39" under the
    // common group. Null means that there is no such node there, which the failure test uses to
    // decide whether to create one.
    engine::GameObject* NodeOf(const std::string& name) {
        const int group = EasyARController::RegionGroupOf(name);
        engine::Transform* node = (group < 0 ? Common() : Group(group))->transform()->Find(name);
        return node ? node->gameObject() : nullptr;
    }
    // What the tracker does when it finds a target: the node shows, then the found event.
    void Find(const std::string& name) {
        engine::GameObject* node = NodeOf(name);
        ASSERT_NE(node, nullptr) << name;
        // This switches on the node alone. If its branch group is hidden the node stays inactive
        // in the hierarchy, the very case the hidden branch test sets up.
        node->SetActive(true);
        node->GetComponent<sdk::ar::ImageTargetController>()->TargetFound.Invoke();
    }
    // True means only that no spawn is running. A failed spawn clears the flag too, and so does an
    // event that started nothing, so callers go on to check the children or the log.
    bool SpawnSettles() {
        return TickUntil([&] { return !controller_->IsProgressARObjectSpawn(); });
    }

    EasyARController* controller_ = nullptr;
};

TEST_F(MainSceneTest, EveryListedMarkerGetsANodeInItsGroupAndTheCountIsLogged) {
    EXPECT_TRUE(log_.ContainsSubstring("[EasyARController] TargetControllers"));
    // "m-bs-18" and "m-kc-39" carry a branch code and still belong to the common group, while
    // "m-mx-01" lands there for want of a code.
    const std::vector<std::pair<std::string, engine::GameObject*>> placed = {
        {"m-bs-18", Common()}, {"m-bs-17", Group(0)}, {"m-sg-58", Group(2)},
        {"m-kc-39", Common()}, {"m-mx-01", Common()}, {"m-gy-01", Group(6)}};
    for (const auto& [name, parent] : placed) {
        engine::GameObject* node = NodeOf(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->transform()->parent(), parent->transform()) << name;
        auto* target = node->GetComponent<sdk::ar::ImageTargetController>();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->scale, float(EasyARController::SetImageFileSize(name)));
        EXPECT_EQ(node->GetComponents<sdk::ar::ImageTargetController>().size(), 1u) << "one target per node";
    }
    // The marker update replaced the images with the downloaded ones: same nodes, absolute paths.
    auto* target = NodeOf("m-bs-17")->GetComponent<sdk::ar::ImageTargetController>();
    EXPECT_EQ(target->pathType, sdk::ar::TargetPathType::Absolute);
    EXPECT_TRUE(log_.ContainsSubstring("ChangeMarker: m-bs-17 / Path: "));
    // Refreshed only as a PNG: the listed JPEG name has no file, so the packaged image stays.
    EXPECT_EQ(NodeOf("m-mx-01")->GetComponent<sdk::ar::ImageTargetController>()->pathType,
              sdk::ar::TargetPathType::StreamingAssets);
    EXPECT_TRUE(log_.ContainsSubstring("m-mx-01 keeps its image"));
}

TEST_F(MainSceneTest, RegionIndexShowsOneBranchAndLeavesTheCommonGroup) {
    controller_->SetRegionIndex(4);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Group(i)->activeSelf(), i == 4) << i;
    // Switched on by hand so that the check after SetRegionIndex(-1) has a known state to compare
    // with.
    Common()->SetActive(true);
    controller_->SetRegionIndex(-1);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(Group(i)->activeSelf()) << i;
    EXPECT_TRUE(Common()->activeSelf());
    EXPECT_EQ(controller_->RegionIndex(), -1);
    // Seven is one past the last group index, and it has to show no branch, just as -1 does.
    controller_->SetRegionIndex(7);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(Group(i)->activeSelf()) << i;
}

TEST_F(MainSceneTest, AFoundEventInAHiddenBranchDoesNothing) {
    controller_->SetRegionIndex(0);
    // The marker belongs to group 2 while only group 0 is shown.
    Find("m-sg-58");
    // A few frames give a wrongly started spawn the chance to show itself before the checks.
    player().RunFrames(3);
    EXPECT_FALSE(controller_->IsProgressARObjectSpawn());
    EXPECT_EQ(NodeOf("m-sg-58")->transform()->childCount(), 0);
}

TEST_F(MainSceneTest, TwoFoundEventsInQuickSuccessionSpawnOnceAndTheSecondLater) {
    controller_->SetRegionIndex(0);
    // No frame runs between the two events, so the second arrives while the first spawn still
    // holds the flag.
    Find("m-bs-17");
    Find("m-bs-09");
    EXPECT_TRUE(controller_->IsProgressARObjectSpawn());
    ASSERT_TRUE(SpawnSettles());
    EXPECT_EQ(NodeOf("m-bs-17")->transform()->childCount(), 1);
    EXPECT_EQ(NodeOf("m-bs-09")->transform()->childCount(), 0) << "dropped, not queued";
    EXPECT_TRUE(log_.Contains("ARObject \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDm-bs-17"));

    // The same event that was dropped a moment ago is accepted now that the flag is down.
    Find("m-bs-09");
    ASSERT_TRUE(SpawnSettles());
    EXPECT_EQ(NodeOf("m-bs-09")->transform()->childCount(), 1);
    // Found again: nothing new under the node.
    Find("m-bs-17");
    // The node already has its content, so the flag does not even rise; the two frames that follow
    // confirm that no second child turns up late.
    EXPECT_FALSE(controller_->IsProgressARObjectSpawn());
    player().RunFrames(2);
    EXPECT_EQ(NodeOf("m-bs-17")->transform()->childCount(), 1);
}

TEST_F(MainSceneTest, SpawnedContentIsPlacedActiveWithItsBehaviourAndSound) {
    controller_->SetRegionIndex(2);
    Find("m-sg-58");
    ASSERT_TRUE(SpawnSettles());
    engine::Transform* node = NodeOf("m-sg-58")->transform();
    ASSERT_EQ(node->childCount(), 1);
    engine::GameObject* content = node->GetChild(0)->gameObject();
    EXPECT_TRUE(content->activeSelf());
    EXPECT_NE(content->GetComponent<AudioSourceSync>(), nullptr);
    EXPECT_NE(content->GetComponent<BaseArContent>(), nullptr) << "m-sg-58 gets its exhibit behaviour";
    // Only the presence of each line is checked, not the order in which they were logged.
    for (const char* line :
         {"AR Object : m-sg-58 다운 완료", "ARObject Asset 다운 완료", "ARObject 기본 설정!!",
          "오브젝트 회전 적용", "ARObject 상호작용 강제 조정", "ARObject 셰이더 강제 지정"}) {
        EXPECT_TRUE(log_.Contains(line)) << line;
    }

    // The counter-case: the rule table gives "m-kc-14" no behaviour, so its content arrives
    // without a BaseArContent. That shows the component above was attached by the rule and not to
    // everything.
    controller_->SetRegionIndex(4);
    Find("m-kc-14");
    ASSERT_TRUE(SpawnSettles());
    ASSERT_EQ(NodeOf("m-kc-14")->transform()->childCount(), 1);
    EXPECT_EQ(NodeOf("m-kc-14")->transform()->GetChild(0)->gameObject()->GetComponent<BaseArContent>(),
              nullptr);
}

TEST_F(MainSceneTest, AMarkerWithoutARecordSpawnsTheBundleNamedAfterItWithoutPlacement) {
    // A node the marker list never named, for a bundle in storage whose one asset bears the marker's name.
    engine::AssetBundleWriter writer;
    const int root = writer.AddNode("m-bs-77");
    // A height of 0.5 is easy to recognise later: if the node's child still has it, nothing moved
    // the content after it was loaded.
    writer.SetPose(root, {0, 0.5f, 0});
    writer.AddScene("m-bs-77", {root});
    std::string error;
    const std::string glb = writer.Write(&error);
    ASSERT_FALSE(glb.empty()) << error;
    Seed("AssetBundles/BS/2020_1_17/android/m-bs-77.assetbundle", glb);
    controller_->SetRegionIndex(0);
    // Without this call NodeOf would return null and Find would stop on its assertion, as the
    // marker list was read before this bundle was seeded.
    Peer::Node(*controller_, "m-bs-77");

    Find("m-bs-77");
    ASSERT_TRUE(SpawnSettles());
    engine::Transform* node = NodeOf("m-bs-77")->transform();
    ASSERT_EQ(node->childCount(), 1) << "the template is the one named after the bundle (default_Bundle)";
    EXPECT_EQ(node->GetChild(0)->localPosition(), engine::Vector3(0, 0.5f, 0))
        << "the bundle's own placement";
    auto* contents = player().FindObjectOfType<AssetBundleCont>();
    // A null record confirms that the position checked above can only have come from the bundle
    // itself.
    EXPECT_EQ(static_cast<UtilModule::AssetBundle::IAssetController*>(contents)->GetAssetBundleTransformData(
                  "m-bs-77"),
              nullptr);
}

TEST_F(MainSceneTest, FailedLinksAndBundlesClearTheSpawnFlag) {
    controller_->SetRegionIndex(0);
    // The bundle's download answers 500: no content, the flag clears, the next found event is accepted.
    emulator().faults().Add(cloud_data_test::AnswerOnce("/v0/b/*/o/AssetBundles*m-bs-17*", 500));
    Find("m-bs-17");
    ASSERT_TRUE(SpawnSettles());
    EXPECT_EQ(log_.Count("증강 생성에 실패하였습니다."), 1u);
    EXPECT_EQ(NodeOf("m-bs-17")->transform()->childCount(), 0);

    // A name without a region code: the link request fails with an error.
    Peer::Node(*controller_, "plaque");
    Find("plaque");
    ASSERT_TRUE(SpawnSettles());
    EXPECT_EQ(log_.Count("증강 생성에 실패하였습니다."), 2u);

    Find("m-bs-17");
    ASSERT_TRUE(SpawnSettles());
    EXPECT_EQ(NodeOf("m-bs-17")->transform()->childCount(), 1);
}

// Each way a spawn can fail completes its task with the error, clears the flag and logs the failure line
// and the reason; nothing is placed.
TEST_F(MainSceneTest, AFailedSpawnCompletesWithTheErrorAndTheFailureLine) {
    controller_->SetRegionIndex(0);
    // Deliberately broken JSON for one marker, so that its spawn fails on reading the placement
    // and reports BadData.
    Seed("TransformData/android/BS/m-bs-19.json", "{not a placement");
    struct Case {
        const char* marker;
        // Runs just before the found event of its own case, so a fault queued here cannot be used
        // up by an earlier case.
        std::function<void()> arrange;
        engine::ErrorCode code;
        const char* reason;  // in the error and the warning line
    };
    const Case cases[] = {
        {"m-bs-78", [] {}, engine::ErrorCode::NotFound, "NotFound (404)"},  // no bundle in storage
        {"m-bs-17",
         [&] {  // the link passes, the download answers 500
             // Two faults are queued on the same pattern and taken in order: the first matching
             // request passes, the second gets the 500. Without the pass in front, the failure
             // would hit the link request instead of the download.
             emulator().faults().Add(cloud_data_test::PassOnce("/v0/b/*/o/AssetBundles*m-bs-17*"));
             emulator().faults().Add(cloud_data_test::AnswerOnce("/v0/b/*/o/AssetBundles*m-bs-17*", 500));
         },
         engine::ErrorCode::Refused, "did not download, open or hold the content: download answered 500"},
        {"m-bs-19", [] {}, engine::ErrorCode::BadData, "is not a placement document"},
        {"plaque", [] {}, engine::ErrorCode::BadInput, "has no region code"},
    };
    std::size_t failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        // Only markers that have no node yet get one, so a listed marker is not given a second
        // node of the same name.
        if (!NodeOf(c.marker)) Peer::Node(*controller_, c.marker);
        c.arrange();
        Find(c.marker);
        ASSERT_TRUE(SpawnSettles());
        const auto& spawn = Peer::LastSpawn(*controller_);
        // The task itself completes normally even when the spawn fails; the failure travels inside
        // the Result<void>, so the outcome has to be read from there.
        ASSERT_TRUE(spawn.IsCompletedSuccessfully());
        const engine::Result<void>& outcome = spawn.Result();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error.code, c.code) << outcome.error;
        EXPECT_NE(outcome.error.message.find(c.reason), std::string::npos) << outcome.error;
        // The log is not cleared between cases, so the running total must grow by exactly one each
        // time: 1 after the first case, 4 after the last.
        EXPECT_EQ(log_.Count("증강 생성에 실패하였습니다."), ++failures);
        EXPECT_TRUE(log_.ContainsSubstring("[EasyARController] " + std::string(c.marker) + ": " +
                                           outcome.error.message));
        EXPECT_EQ(NodeOf(c.marker)->transform()->childCount(), 0);
    }
    // A spawn that works completes with success.
    Find("m-bs-17");
    // The faults for this marker were used up in its failing case, and the single child shows that
    // the failed attempt left nothing behind.
    ASSERT_TRUE(SpawnSettles());
    ASSERT_TRUE(Peer::LastSpawn(*controller_).Result()) << Peer::LastSpawn(*controller_).Result().error;
    EXPECT_EQ(NodeOf("m-bs-17")->transform()->childCount(), 1);
}

}  // namespace
}  // namespace vellora
