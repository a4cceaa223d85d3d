#pragma once
// ScenarioRunner: plays a scenario in the main scene. Once the guide is ready to track (the marker list
// has come, every marker image is loaded and the refreshed ones are swapped in) it chooses the first leg's
// branch on the screen (through the branch menu and its popup) and starts the walk, so the walk films the
// same frames whatever the clock; it chooses each later leg's branch as the walk reaches its first marker,
// holding the walk clock meanwhile; it plays the scenario's timed actions; and it reports what happens:
// actions, targets found and lost (checked against what the virtual camera filmed), content spawned with
// its placement, failed spawns, and a summary at the end, after which it asks the app to quit (exit code 1
// when an action failed). A guide not ready after kReadyLimitSeconds, in the player's time and on the wall
// clock (the cloud never sent the marker list), reports why and quits with kNotReadyExitCode.
// Threads: main thread only. Ownership: a component of the main scene.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"
#include "scenes/Scenario.h"
#include "scenes/WalkClockSource.h"
#include "sdk/ar/camera/CameraPath.h"

namespace engine {
class LogCapture;
}
namespace sdk::ar {
class ARSession;
}

namespace vellora {
class EasyARController;
}

namespace vellora::scenes {

class ScenarioRunner : public engine::MonoBehaviour {
public:
    ScenarioRunner();
    ~ScenarioRunner() override;
    // A copy has the same scenario, walk and report, and starts from the beginning.
    static const engine::FieldTable& Fields();

    Scenario scenario;
    std::vector<sdk::ar::TargetVisit> visits;        // of the camera's walk, in walking order
    double walkSeconds = 0;                          // the path's duration
    std::function<void(const std::string&)> report;  // where lines go; the debug log when unset
    bool quitWhenDone = true;
    std::shared_ptr<WalkClock> walkClock;  // the camera's clock, advanced here; may be null
    // Writes the screen as drawn to a file; unset while the build draws nothing.
    std::function<bool(const std::string& file, std::string* error)> screenshot;
    std::function<double()> wallClock;  // seconds; null: the steady clock (tests pass the player's time)

    static constexpr double kReadyLimitSeconds = 30;
    static constexpr int kNotReadyExitCode = 4;

    struct Outcome {
        std::set<std::string> found, spawned, falseFinds;
        int failures = 0;
        int taps = 0, handledTaps = 0;  // handled: an interactive content was ready for it
        int actionsDone = 0, actionsFailed = 0;
        int photos = 0, videos = 0;  // files the run added to the gallery's albums
        int uploads = 0;             // placements the cloud stored for every platform asked
    };
    const Outcome& outcome() const { return outcome_; }
    bool finished() const { return finished_; }
    bool walking() const { return walking_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Say(const std::string& line) const;
    void ReportSpawns();
    void PlayTaps();
    void PlayShots();
    double Elapsed() const;
    engine::Routine PlayActions();
    engine::Routine RunAction(const ScenarioAction& action);
    engine::Routine ChooseLegBranch(int branch);
    engine::Routine Capture(const ScenarioAction& action);
    // The album's files that were not there when the run started.
    std::vector<std::string> NewInAlbum(const std::string& album) const;
    void ActionFailed(const std::string& what);
    bool BranchIsCurrent(int branch) const;
    // Empty when ready to track; otherwise what the guide still waits for.
    std::string NotReadyBecause() const;

    engine::Ref<EasyARController> controller_;
    engine::Ref<sdk::ar::ARSession> session_;
    std::shared_ptr<engine::LogCapture> failureLog_;
    std::vector<std::pair<double, int>> branchSwitches_;  // (walk time, branch), in time order
    std::size_t nextSwitch_ = 0;
    double startedAt_ = 0;
    double walkTime_ = 0;
    bool walking_ = false;   // the first leg's branch is chosen
    bool holdWalk_ = false;  // a branch choice is on the screen
    bool actionsDone_ = false;
    double actionsEndedAt_ = 0;
    std::string actionError_;
    std::shared_ptr<engine::LogCapture> runLog_;
    std::uint64_t foundToken_ = 0, lostToken_ = 0;
    Outcome outcome_;
    std::map<std::string, double> spawnedAt_;
    std::vector<bool> tapped_;
    std::vector<bool> shot_;
    bool finished_ = false;
    bool ready_ = false;  // the guide can track: the first leg's branch may be chosen
    double createdAt_ = 0, createdAtWall_ = 0;
    std::set<std::string> galleryAtStart_;  // album/file
    bool captures_ = false;                 // the scenario takes photos or videos
};

}  // namespace vellora::scenes
