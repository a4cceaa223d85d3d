#pragma once
// ScenarioRunner: plays a scenario in the main scene. Turns AR on, switches to each leg's branch as the
// walk reaches its first marker, and reports what happens: targets found and lost (checked against what
// the virtual camera filmed), content spawned with its placement, failed spawns, and a summary at the end,
// after which it asks the app to quit.
// Threads: main thread only. Ownership: a component of the main scene.

#include <functional>
#include <map>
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
    ScenarioRunner(const ScenarioRunner& other);
    ~ScenarioRunner() override;

    Scenario scenario;
    std::vector<sdk::ar::TargetVisit> visits;  // of the camera's walk, in walking order
    double walkSeconds = 0;                    // the path's duration
    std::function<void(const std::string&)> report;  // where lines go; the debug log when unset
    bool quitWhenDone = true;

    struct Outcome {
        std::set<std::string> found, spawned, falseFinds;
        int failures = 0;
        int taps = 0, handledTaps = 0;  // handled: an interactive content was ready for it
    };
    const Outcome& outcome() const { return outcome_; }
    bool finished() const { return finished_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Say(const std::string& line) const;
    void ReportSpawns();
    void PlayTaps();
    double Elapsed() const;

    engine::Ref<EasyARController> controller_;
    engine::Ref<sdk::ar::ARSession> session_;
    std::shared_ptr<engine::LogCapture> failureLog_;
    std::vector<std::pair<double, int>> branchSwitches_;  // (time, branch), in time order
    std::size_t nextSwitch_ = 0;
    double startedAt_ = 0;
    std::uint64_t foundToken_ = 0, lostToken_ = 0;
    Outcome outcome_;
    std::map<std::string, double> spawnedAt_;
    std::vector<bool> tapped_;
    bool finished_ = false;
};

}  // namespace vellora::scenes
