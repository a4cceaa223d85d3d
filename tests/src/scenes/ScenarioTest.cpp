// Scenario files: the shipped walk is playable (every marker has a packaged image and is shown in the
// branch the walk is in), and broken files are refused with a reason; the walk's camera films on the
// walk's own beat.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "ar/EasyARController.h"
#include "scenes/Scenario.h"
#include "scenes/ScenarioCamera.h"
#include "scenes/WalkClockSource.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "tests/support/EngineFixture.h"

namespace vellora::scenes {
namespace {

namespace fs = std::filesystem;

// The shipped file is checked in two ways: every marker against the region group the AR controller
// gives it, then the whole walk through MakeScenarioCamera, which returns null with a reason when
// the packaged files lack a marker.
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
            // A marker in group -1 passes in whichever branch its leg is. Any other group must
            // equal the leg's branch, so a group 2 marker in a leg of branch 3 fails here.
            EXPECT_TRUE(group == leg.branch || group == -1)
                << marker << " is not shown in branch " << leg.branch;
        }
    }
    // The set drops repeats, so the walk may come back to a branch. Seven distinct values fill the
    // whole range 0..6 that the parser accepts for "walk.branch".
    EXPECT_EQ(branches.size(), 7u);
    auto camera = MakeScenarioCamera(*scenario, fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error);
    ASSERT_NE(camera, nullptr) << error;
    // The path must hold one visit for each marker of the walk, so none may be dropped while the
    // camera is built.
    EXPECT_EQ(camera->path().visits.size(), scenario->Markers().size());
    // Filmed at a phone camera's rate unless the file says otherwise.
    EXPECT_DOUBLE_EQ(camera->options().fps, 30);
    const auto faster = ParseScenario(
        R"({"camera": {"fps": 60}, "walk": [{"branch": 2, "markers": ["m-sg-58"]}]})", "x", &error);
    ASSERT_TRUE(faster) << error;
    EXPECT_DOUBLE_EQ(faster->fps, 60);
    // The rate is followed from the parsed scenario through to what the opened camera reports, so
    // a value lost between the two shows up as something other than 60.
    auto camera60 = MakeScenarioCamera(*faster, fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error);
    ASSERT_NE(camera60, nullptr) << error;
    auto opened = camera60->Open();
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_DOUBLE_EQ(opened->fps, 60);
}

// The source is asked with session times of 7.0 and 9.0 while the test moves the walk's clock by
// hand, so an answer that followed the session's time would give a quite different frame number.
TEST(ScenarioTest, TheWalksCameraFilmsItsFramesOnTheWalksClockAndNoneWhileTheWalkIsHeld) {
    std::string error;
    const auto scenario =
        ParseScenario(R"({"walk": [{"branch": 2, "markers": ["m-sg-58"]}]})", "look", &error);
    ASSERT_TRUE(scenario) << error;
    auto camera = MakeScenarioCamera(*scenario, fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error);
    ASSERT_NE(camera, nullptr) << error;
    // The clock is shared with the source: writing its seconds here changes the source's next
    // answer without any call to the source.
    auto clock = std::make_shared<WalkClock>();
    WalkClockSource source(camera, clock);
    ASSERT_TRUE(source.Open());
    // Whatever time the session asks for, the frame is the walk's: at 30 a second, its frame's own time.
    clock->seconds = 0.05;
    // 0.05 s at 30 frames a second is 1.5 frames, so frame 1 is the one under way. Its timestamp
    // below is 1/30 s, the frame's own time, and neither 0.05 nor 7.0.
    EXPECT_EQ(source.FrameNumberAt(7.0), 1);
    auto frame = source.Read(7.0);
    ASSERT_TRUE(frame) << frame.error;
    EXPECT_DOUBLE_EQ(frame->timestamp, 1.0 / 30);
    // A held walk brings no new frame however long the session runs.
    EXPECT_EQ(source.FrameNumberAt(9.0), 1);
    clock->seconds = 1.0;
    // The session time is the same 9.0 that gave frame 1 a moment ago. Only the clock has moved,
    // and 1.0 s times 30 gives frame 30.
    EXPECT_EQ(source.FrameNumberAt(9.0), 30);
}

// Only the first and third actions carry "at", so the field may be left out. The file has no
// "walk" key at all, which is accepted because there are actions.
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
    // This has to stop the test on a mismatch, since the lines below index the list up to 6.
    ASSERT_EQ(s->actions.size(), 7u);
    EXPECT_TRUE(s->actions[0].hasPoint);
    EXPECT_FLOAT_EQ(s->actions[0].y, 960);
    EXPECT_EQ(s->actions[1].path, "Canvas/MainMenu/TopBar/MenuButton");
    // The language's name becomes a number while the file is read, so code that runs the action
    // gets 5 for "Japanese". A name that has no number is refused at load time, as the "Klingon"
    // case in the next test shows.
    EXPECT_EQ(s->actions[2].number, 5);
    EXPECT_DOUBLE_EQ(s->actions[2].at, 3);
    EXPECT_EQ(s->actions[3].state, "never");
    EXPECT_DOUBLE_EQ(s->actions[4].seconds, 2);
    EXPECT_EQ(s->actions[5].kind, "photo");
    EXPECT_DOUBLE_EQ(s->actions[6].seconds, 3.5);
    EXPECT_TRUE(s->walk.empty());
}

// Each case pairs a file's text with a piece of the expected error. Checking the piece as well as
// the refusal keeps a case from passing because some other rule turned the file down first.
TEST(ScenarioTest, BrokenFilesAreRefusedWithAReason) {
    testing_support::TempDir dir;
    // Several values sit just past a limit: branch 7 for 0..6, and 0 and 61 seconds for a
    // recording in (0, 60]. 4294967296 is 2 to the 32nd, which cut to 32 bits would become 0, a
    // valid branch, so the range has to be checked before the conversion. 1e39 is finite as a
    // double but beyond the largest float, about 3.4e38. The last case nests 100000 lists, which
    // must end in an error about depth and not in an exhausted stack.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "parse"},
        {R"({"walk": []})", "no marker"},
        {R"({"walk": [{"branch": 9, "markers": ["m-bs-17"]}]})",
         "\"walk.branch\" is 9; expected a whole number in 0..6"},
        {R"({"walk": [{"branch": 0}]})", "markers"},
        {R"({"camera": {"width": 10}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})",
         "\"camera.width\" is 10"},
        {R"({"camera": {"gamma": 9}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})",
         "\"camera.gamma\" is 9"},
        {R"({"camera": {"fps": 0}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})", "\"camera.fps\" is 0"},
        {R"({"camera": {"fps": 500}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})",
         "\"camera.fps\" is 500"},
        {R"({"actions": [{"do": "dance"}]})", "unknown \"do\" 'dance'"},
        {R"({"actions": [{"at": 1, "do": "tap"}]})", "action 0: tap needs"},
        {R"({"actions": [{"do": "back"}, {"do": "choose-branch", "branch": 7}]})",
         "action 1: \"branch\" is 7"},
        {R"({"actions": [{"do": "language", "name": "Klingon"}]})", "unknown language"},
        {R"({"actions": [{"do": "permission", "name": "android.permission.CAMERA", "state": "maybe"}]})",
         "maybe"},
        {R"({"actions": [{"do": "ar"}]})", "\"on\""},
        {R"({"actions": [{"do": "record"}]})", "record needs \"seconds\""},
        {R"({"actions": [{"do": "record", "seconds": 0}]})", "not in (0, 60]"},
        {R"({"actions": [{"do": "record", "seconds": 61}]})", "\"seconds\" is 61"},
        // Numbers past any use are refused by name before they are converted (or run forever).
        {R"({"camera": {"width": 6.5e37}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})",
         "\"camera.width\" is 6.5e+37"},
        {R"({"camera": {"secondsPerTarget": 1e308}, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})",
         "\"camera.secondsPerTarget\" is 1e+308"},
        {R"({"actions": [{"at": 1e308, "do": "back"}]})", "action 0: \"at\" is 1e+308"},
        {R"({"actions": [{"do": "wait", "seconds": 1e308}]})", "\"seconds\" is 1e+308"},
        {R"({"actions": [{"do": "choose-branch", "branch": 4294967296}]})", "\"branch\" is 4.29497e+09"},
        {R"({"actions": [{"do": "tap", "x": 1e39, "y": 0}]})", "\"x\" is 1e+39"},
        {R"({"actions": [{"do": "nudge", "mode": "POSITION", "value": [0, 1e39, 0]}]})", "\"value[1]\""},
        {R"({"taps": [{"marker": "m-bs-17", "after": 1e308}], "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})",
         "\"taps.after\""},
        {R"({"tailSeconds": -1, "walk": [{"branch": 0, "markers": ["m-bs-17"]}]})", "\"tailSeconds\" is -1"},
        // Screenshots stay inside the data folder.
        {R"({"actions": [{"do": "screenshot", "file": "../../etc/cron.d/x"}]})",
         "not a relative path inside"},
        {R"({"actions": [{"do": "screenshot", "file": "/tmp/x.png"}]})", "not a relative path inside"},
        {R"({"actions": {"do": "back"}})", "must be a list"},
        {R"({"walk": [{"branch": 0, "markers": ["m-bs-17"]}], "shots": [{"marker": "m-bs-09", "file": "a.png"}]})",
         "the walk does not pass"},
        {R"({"walk": [{"branch": 0, "markers": ["m-bs-17"]}], "shots": [{"marker": "m-bs-17", "file": ""}]})",
         "no \"file\""},
        {R"({"walk": [{"branch": 0, "markers": ["m-bs-17"]}], "shots": [{"marker": "m-bs-17", "file": "../a.png"}]})",
         "not a relative path inside the data folder"},
        {R"(["walk"])", "expected a JSON object"},
        {R"({"walk": )" + std::string(100000, '[') + std::string(100000, ']') + "}", "nested deeper"},
    };
    for (const auto& [text, reason] : cases) {
        const fs::path file = dir.path() / "s.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load. Opening it also truncates the file, so nothing of the previous case is left
        // under the shared name.
        std::ofstream(file) << text;
        // A fresh string for each case keeps the reason of an earlier one from satisfying the
        // search below.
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
    // The third shot is read below, so a shorter list must end the test here.
    ASSERT_EQ(tour->shots.size(), 7u);
    EXPECT_EQ(tour->shots[2].marker, "m-sg-66");
    EXPECT_EQ(tour->shots[2].after, 2.0);
    EXPECT_EQ(tour->shots[2].file, "museum-3-sg.png");
    EXPECT_FALSE(ParseScenario("{", "x", &error));
    // ParseScenario was given the name "x" but must not put it in front of the reason.
    EXPECT_EQ(error.find("x:"), std::string::npos) << error;
    EXPECT_FALSE(LoadScenario(dir.path() / "missing.json", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // A device or a file past the cap is refused without being read to its end.
    EXPECT_FALSE(LoadScenario("/dev/zero", &error));
    // /dev/zero has no end, so the load can return only if it gives up at the cap.
    EXPECT_NE(error.find("larger than 1024 KB"), std::string::npos) << error;
    // The padding is whitespace inside the list, which JSON allows, so the size is the only thing
    // wrong with this file. The spaces alone fill the cap and the text around them goes over it.
    std::ofstream(dir.path() / "huge.json")
        << R"({"actions": [)" << std::string(kMaxScenarioBytes, ' ') << R"({"do": "back"}]})";
    EXPECT_FALSE(LoadScenario(dir.path() / "huge.json", &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    // This is the accepted counterpart of the refused screenshot paths above: a relative path may
    // name a subfolder as long as it stays inside.
    EXPECT_TRUE(ParseScenario(R"({"actions": [{"do": "screenshot", "file": "shots/a.png"}]})", "x", &error))
        << error;

    // A marker the packaged files lack cannot be filmed.
    Scenario unknown;
    // The scenario is filled in directly, without the parser, so the refusal has to come from
    // building the camera.
    unknown.walk = {{0, {"m-bs-99"}}};
    EXPECT_EQ(MakeScenarioCamera(unknown, fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error), nullptr);
    EXPECT_NE(error.find("m-bs-99"), std::string::npos);
}

}  // namespace
}  // namespace vellora::scenes
