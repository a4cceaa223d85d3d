// End to end on the real pieces: the virtual camera walks past a printed marker, the tracker finds it,
// the content bundle comes from the cloud emulator, is placed by its stored transform data and shows
// under the marker's node; looking away hides it, and finding the marker again spawns nothing new.

#include <gtest/gtest.h>

#include <algorithm>

#include "ar/EasyARController.h"
#include "core/DataManager.h"
#include "core/SceneNames.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "scenes/ScenarioCamera.h"
#include "scenes/ScenarioRunner.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "tests/src/ar/VirtualWalkFixture.h"
#include "tests/src/cloud/CloudDataFixture.h"
#include "ui/UIoperationConnect.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

class SpawnEndToEndTest : public ar_test::VirtualWalkTest {
protected:
    // The main scene with a scenario runner walking past m-bs-03 (its report lines go to lines), as the
    // guide runs a scenario; null, with a failure, when the walk cannot be filmed.
    scenes::ScenarioRunner* StartScenario(const std::string& name, std::vector<std::string>& lines) {
        const fs::path packaged = fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged";
        player().application().streamingAssetsPath = packaged;
        scenes::Scenario walk;
        walk.name = name;
        walk.walk = {{0, {"m-bs-03"}}};
        std::string error;
        auto camera = scenes::MakeScenarioCamera(walk, packaged, &error);
        if (!camera) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        scenes::MainSceneOptions options;
        options.camera = [camera] { return camera; };
        options.lockstepTracking = true;
        scenes::SetMainSceneOptions(options);
        scenes::RegisterAppScenes(player());
        player().LoadSceneNow(scenes::kMain);
        auto* runner = engine::GameObject::Create("ScenarioRunner")->AddComponent<scenes::ScenarioRunner>();
        runner->scenario = walk;
        runner->walkSeconds = camera->path().duration();
        runner->report = [&lines](const std::string& line) { lines.push_back(line); };
        runner->wallClock = [this] { return player().time().unscaledTime; };
        return runner;
    }
};

TEST_F(SpawnEndToEndTest, AFilmedMarkerBringsItsPlacedContentOnceAndHidesItWhenOutOfView) {
    // m-bs-03 has stored transform data (its children at version 1) and a "default_Bundle" list entry.
    scenes::Scenario walk;
    walk.name = "past m-bs-03 twice";
    walk.secondsPerTarget = 2.5;
    walk.walk = {{0, {"m-bs-03", "m-bs-03"}}};
    EasyARController* controller = StartWalk(walk, 0);
    ASSERT_NE(controller, nullptr);
    const auto& visits = camera().path().visits;
    ASSERT_EQ(visits.size(), 2u);
    const double start = player().time().unscaledTime;
    auto walkTime = [&] { return player().time().unscaledTime - start; };

    engine::Transform* node = DataManager::Instance()->toggleableObjects[0]->transform()->Find("m-bs-03");
    ASSERT_NE(node, nullptr);
    int found = 0;
    controller->Session->TargetFound +=
        [&](sdk::ar::ImageTargetController& t) { found += t.targetName == "m-bs-03"; };

    // First visit: found while the camera faces it, and the content arrives under the node.
    ASSERT_TRUE(TickUntil([&] { return node->childCount() > 0 || walkTime() > visits[0].leave; }));
    ASSERT_EQ(node->childCount(), 1) << "no content by the end of the first visit";
    EXPECT_GE(found, 1);
    engine::GameObject* content = node->GetChild(0)->gameObject();
    EXPECT_TRUE(content->activeInHierarchy());

    // Placed by the stored document: the child "Model" (version 1 there, 0 in the bundle) ends at its pose.
    const auto document =
        engine::ReadFileBytes(fs::path(VELLORA_SAMPLE_DATA_DIR) / "cloud" / "storage" /
                              "vellora-demo.appspot.com" / "TransformData/android/BS/m-bs-03.json");
    ASSERT_TRUE(document);
    const engine::Json stored = engine::Json::parse(*document);
    engine::Json model;
    for (const auto& child : stored["ChildTransformDatas"]) {
        if (child["name"] == "Model") model = child;
    }
    ASSERT_TRUE(model.is_object());
    engine::Transform* placed = content->transform()->Find("Model");
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->localPosition().y, model["position_y"].get<float>(), 1e-4f);
    EXPECT_NEAR(placed->localEulerAngles().y, model["rotation_y"].get<float>(), 1e-2f);
    EXPECT_NEAR(placed->localScale().x, model["scale_x"].get<float>(), 1e-4f);

    // Between the visits the camera looks at the floor: the node, and the content with it, hide.
    ASSERT_TRUE(TickUntil([&] { return walkTime() > visits[1].enter; }));
    EXPECT_FALSE(content->activeInHierarchy());
    const int foundBefore = found;

    // Second visit: found again, shown again, nothing spawned twice.
    ASSERT_TRUE(TickUntil([&] { return walkTime() > visits[1].dwellEnd; }));
    EXPECT_GT(found, foundBefore);
    EXPECT_TRUE(content->activeInHierarchy());
    EXPECT_EQ(node->childCount(), 1);
    EXPECT_EQ(log_.Count("증강 생성에 실패하였습니다."), 0u);
}

// A bundle whose glTF JSON nests 200,000 levels deep and a transform document of garbage, both as any
// signed-in guest could upload them: each spawn fails with a line naming the document and the fault,
// and the walk goes on to place the next marker's content.
TEST_F(SpawnEndToEndTest,
       ADeepBundleAndAGarbageTransformDocumentFailTheirSpawnsWithAReasonAndTheGuideGoesOn) {
    std::string json =
        R"({"asset":{"version":"2.0"},"scenes":[{"name":"S","nodes":[0]}],"nodes":[{"name":"N","extras":)" +
        std::string(200000, '[') + std::string(200000, ']') + "}]}";
    while (json.size() % 4 != 0) json += ' ';
    auto word = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string deepBundle = "glTF" + word(2) + word(static_cast<std::uint32_t>(20 + json.size())) +
                                   word(static_cast<std::uint32_t>(json.size())) + "JSON" + json;
    Seed("AssetBundles/BS/2020_1_17/android/m-bs-08.assetbundle", deepBundle);
    Seed("TransformData/android/BS/m-bs-09.json", "\x01garbage{{{");

    scenes::Scenario walk;
    walk.name = "past a deep bundle, a garbage document and a good marker";
    walk.secondsPerTarget = 2.5;
    walk.walk = {{0, {"m-bs-08", "m-bs-09", "m-bs-03"}}};
    ASSERT_NE(StartWalk(walk, 0), nullptr);
    const auto visits = camera().path().visits;
    ASSERT_EQ(visits.size(), 3u);
    const double start = player().time().unscaledTime;
    engine::Transform* group = DataManager::Instance()->toggleableObjects[0]->transform();
    engine::Transform* good = group->Find("m-bs-03");
    ASSERT_NE(good, nullptr);
    ASSERT_TRUE(TickUntil(
        [&] { return good->childCount() > 0 || player().time().unscaledTime - start > visits[2].leave; }));
    EXPECT_EQ(good->childCount(), 1) << "the guide did not go on to the good marker";
    EXPECT_EQ(group->Find("m-bs-08")->childCount(), 0);
    EXPECT_EQ(group->Find("m-bs-09")->childCount(), 0);
    EXPECT_EQ(log_.Count("증강 생성에 실패하였습니다."), 2u);
    EXPECT_TRUE(log_.ContainsSubstring("glTF JSON is nested deeper than 512 levels"));
    EXPECT_TRUE(
        log_.ContainsSubstring("[EasyARController] m-bs-08: the content bundle "
                               "AssetBundles/BS/2020_1_17/android/m-bs-08.assetbundle"));
    EXPECT_TRUE(log_.ContainsSubstring(
        "TransformData/android/BS/m-bs-09.json is not a placement document: not JSON"));
    EXPECT_TRUE(log_.ContainsSubstring(
        "[EasyARController] m-bs-09: the transform data TransformData/android/BS/m-bs-09.json"));
}

// The cloud goes away before the AR scene gets its marker list: a scenario run says so on its report and
// quits with its own code once the limit has passed, instead of walking past markers it cannot track.
TEST_F(SpawnEndToEndTest, AScenarioWhoseCloudIsDownStopsWithAReasonInsteadOfWalking) {
    emulator().Stop();
    std::vector<std::string> lines;
    scenes::ScenarioRunner* runner = StartScenario("past a marker with no cloud", lines);
    ASSERT_NE(runner, nullptr);

    player().RunFor(scenes::ScenarioRunner::kReadyLimitSeconds - 1);
    EXPECT_FALSE(runner->walking());
    EXPECT_FALSE(engine::Application::isQuitRequested());
    player().RunFor(2);
    EXPECT_FALSE(runner->walking());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "scenario: not ready to track after 30 s: no marker list from the cloud");
    EXPECT_TRUE(engine::Application::isQuitRequested());
    EXPECT_EQ(player().application().exitCode, scenes::ScenarioRunner::kNotReadyExitCode);
}

// The start-up stall: the cloud refuses the first two reads of the marker list. The content controller
// reports each failure and reads again after a short wait, so the scenario is ready to track well within its
// limit instead of waiting out the 30 s with no marker list.
TEST_F(SpawnEndToEndTest, AMarkerListReadTheCloudRefusesAtStartUpIsTriedAgainAndTheWalkGoesOn) {
    emulator().faults().Add(
        sdk::cloud::Fault::Answer("/v0/b/*/o/ImageTargetList/*", 503).OnMethod("GET").Times(2));
    std::vector<std::string> lines;
    scenes::ScenarioRunner* runner = StartScenario("past a marker after a refused list", lines);
    ASSERT_NE(runner, nullptr);

    const double start = player().time().unscaledTime;
    const auto CountOf = [&](const std::string& part) {
        const auto messages = log_.messages();
        return static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(),
                          [&](const std::string& m) { return m.find(part) != std::string::npos; }));
    };
    const auto notReady = [&] {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("not ready") != std::string::npos;
        });
    };
    ASSERT_TRUE(TickUntil([&] { return runner->walking() || notReady(); }));
    EXPECT_TRUE(runner->walking());
    EXPECT_LT(player().time().unscaledTime - start, 10.0);
    EXPECT_EQ(CountOf("[AssetBundleCont] Marker list not read: "), 2u);
    EXPECT_TRUE(log_.ContainsSubstring("[EasyARController] TargetControllers"));
    EXPECT_FALSE(notReady());
    EXPECT_FALSE(engine::Application::isQuitRequested());
}

}  // namespace
}  // namespace vellora
