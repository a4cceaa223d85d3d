#pragma once
// ScenarioRunner: plays a scenario in the main scene. Once the guide is ready to track (the marker list
// has come, every marker image is loaded and the refreshed ones are swapped in) it turns AR on, so the
// walk films the same frames whatever the clock, switches to each leg's branch as the walk reaches its
// first marker, and reports what happens: targets found and lost (checked against what the virtual
// camera filmed), content spawned with its placement, failed spawns, and a summary at the end, after
// which it asks the app to quit. A guide not ready after kReadyLimitSeconds, in the player's time and on
// the wall clock (the cloud never sent the marker list), reports why and quits with kNotReadyExitCode.
// Threads: main thread only. Ownership: a component of the main scene.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "scenes/Scenario.h"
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
    std::vector<sdk::ar::TargetVisit> visits;  // of the camera's walk, in walking order
    double walkSeconds = 0;                    // the path's duration
    std::function<void(const std::string&)> report;  // where lines go; the debug log when unset
    bool quitWhenDone = true;
    std::function<double()> wallClock;  // seconds; null: the steady clock (tests pass the player's time)

    static constexpr double kReadyLimitSeconds = 30;
    static constexpr int kNotReadyExitCode = 4;

    struct Outcome {
        std::set<std::string> found, spawned, falseFinds;
        int failures = 0;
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
    double Elapsed() const;
    // Empty when ready to track; otherwise what the guide still waits for.
    std::string NotReadyBecause() const;
    void StartWalking();

    engine::Ref<EasyARController> controller_;
    engine::Ref<sdk::ar::ARSession> session_;
    std::shared_ptr<engine::LogCapture> failureLog_;
    std::vector<std::pair<double, int>> branchSwitches_;  // (time, branch), in time order
    std::size_t nextSwitch_ = 0;
    double startedAt_ = 0;
    std::uint64_t foundToken_ = 0, lostToken_ = 0;
    Outcome outcome_;
    bool finished_ = false;
    bool walking_ = false;
    double createdAt_ = 0, createdAtWall_ = 0;
};

}  // namespace vellora::scenes
