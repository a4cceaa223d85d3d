// Scenario files: the shipped walk is playable (every marker has a packaged image and is shown in the
// branch the walk is in), and broken files are refused with a reason.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "ar/EasyARController.h"
#include "scenes/Scenario.h"
#include "scenes/ScenarioCamera.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "tests/support/EngineFixture.h"

namespace vellora::scenes {
namespace {

namespace fs = std::filesystem;

TEST(ScenarioTest, TheShippedWalkVisitsEveryBranchWithMarkersShownThere) {
    std::string error;
    const auto scenario =
        LoadScenario(fs::path(VELLORA_SOURCE_DIR) / "data/scenarios/walk-every-branch.json", &error);
    ASSERT_TRUE(scenario) << error;
    std::set<int> branches;
    for (const auto& leg : scenario->walk) {
        branches.insert(leg.branch);
        for (const auto& marker : leg.markers) {
            const int group = EasyARController::RegionGroupOf(marker);
            EXPECT_TRUE(group == leg.branch || group == -1)
                << marker << " is not shown in branch " << leg.branch;
        }
    }
    EXPECT_EQ(branches.size(), 7u);
    auto camera = MakeScenarioCamera(*scenario, fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error);
    ASSERT_NE(camera, nullptr) << error;
    EXPECT_EQ(camera->path().visits.size(), scenario->Markers().size());
}

TEST(ScenarioTest, ActionsReadWithTheirFieldsAndAWalkIsOptionalWithThem) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "s.json";
    std::ofstream(file) << R"({"actions": [{"at": 1, "do": "tap", "x": 540, "y": 960},
        {"do": "tap", "path": "Canvas/MainMenu/TopBar/MenuButton"}, {"at": 3, "do": "language", "name": "Japanese"},
        {"do": "permission", "name": "android.permission.CAMERA", "state": "never"}, {"do": "wait", "seconds": 2},
        {"do": "photo"}, {"do": "record", "seconds": 3.5}]})";
    std::string error;
    const auto s = LoadScenario(file, &error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->actions.size(), 7u);
    EXPECT_TRUE(s->actions[0].hasPoint);
    EXPECT_FLOAT_EQ(s->actions[0].y, 960);
    EXPECT_EQ(s->actions[1].path, "Canvas/MainMenu/TopBar/MenuButton");
    EXPECT_EQ(s->actions[2].number, 5);
    EXPECT_DOUBLE_EQ(s->actions[2].at, 3);
    EXPECT_EQ(s->actions[3].state, "never");
    EXPECT_DOUBLE_EQ(s->actions[4].seconds, 2);
    EXPECT_EQ(s->actions[5].kind, "photo");
    EXPECT_DOUBLE_EQ(s->actions[6].seconds, 3.5);
    EXPECT_TRUE(s->walk.empty());
}

TEST(ScenarioTest, BrokenFilesAreRefusedWithAReason) {
    testing_support::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "parse"},
        {R"({"walk": []})", "no marker"},
        {R"({"walk": [{"branch": 9, "markers": ["m-bs-17"]}]})", "branch 9"},
        {R"({"walk": [{"branch": 0}]})", "markers"},
        {R"({"camera": {"width": 10}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})", "size"},
        {R"({"camera": {"gamma": 9}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})", "effects"},
        {R"({"actions": [{"do": "dance"}]})", "unknown \"do\" 'dance'"},
        {R"({"actions": [{"at": 1, "do": "tap"}]})", "action 0: tap needs"},
        {R"({"actions": [{"do": "back"}, {"do": "choose-branch", "branch": 7}]})", "action 1: branch 7"},
        {R"({"actions": [{"do": "language", "name": "Klingon"}]})", "unknown language"},
        {R"({"actions": [{"do": "permission", "name": "android.permission.CAMERA", "state": "maybe"}]})",
         "maybe"},
        {R"({"actions": [{"do": "ar"}]})", "\"on\""},
        {R"({"actions": [{"do": "record"}]})", "record needs \"seconds\""},
        {R"({"actions": [{"do": "record", "seconds": 0}]})", "not in (0, 60]"},
        {R"({"actions": [{"do": "record", "seconds": 61}]})", "not in (0, 60]"},
        {R"({"actions": {"do": "back"}})", "must be a list"},
        {R"({"walk": [{"branch": 0, "markers": ["m-bs-17"]}], "shots": [{"marker": "m-bs-09", "file": "a.png"}]})",
         "the walk does not pass"},
        {R"({"walk": [{"branch": 0, "markers": ["m-bs-17"]}], "shots": [{"marker": "m-bs-17", "file": ""}]})",
         "no \"file\""},
        {R"(["walk"])", "expected a JSON object"},
        {R"({"walk": )" + std::string(100000, '[') + std::string(100000, ']') + "}", "nested deeper"},
    };
    for (const auto& [text, reason] : cases) {
        const fs::path file = dir.path() / "s.json";
        std::ofstream(file) << text;
        std::string error;
        EXPECT_FALSE(LoadScenario(file, &error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
    }
    std::string error;
    // The parse itself, on a buffer: what a file gives, without the file name.
    const auto parsed =
        ParseScenario(R"({"walk": [{"branch": 2, "markers": ["m-sg-58"]}]})", "unnamed", &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->name, "unnamed");
    const auto tour = LoadScenario(fs::path(VELLORA_SOURCE_DIR) / "data/scenarios/museum-tour.json", &error);
    ASSERT_TRUE(tour) << error;
    ASSERT_EQ(tour->shots.size(), 7u);
    EXPECT_EQ(tour->shots[2].marker, "m-sg-66");
    EXPECT_EQ(tour->shots[2].after, 2.0);
    EXPECT_EQ(tour->shots[2].file, "museum-3-sg.png");
    EXPECT_FALSE(ParseScenario("{", "x", &error));
    EXPECT_EQ(error.find("x:"), std::string::npos) << error;
    EXPECT_FALSE(LoadScenario(dir.path() / "missing.json", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);

    // A marker the packaged files lack cannot be filmed.
    Scenario unknown;
    unknown.walk = {{0, {"m-bs-99"}}};
    EXPECT_EQ(MakeScenarioCamera(unknown, fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error), nullptr);
    EXPECT_NE(error.find("m-bs-99"), std::string::npos);
}

}  // namespace
}  // namespace vellora::scenes
