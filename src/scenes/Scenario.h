#pragma once
// Scenario: a scripted visit for headless runs and demos. The visitor walks past markers branch by branch
// (the virtual camera films the walk) and the guide switches to each branch as the walk reaches it.
//
// File (JSON):
//   {"name": "...",
//    "camera": {"width": 640, "height": 480, "secondsPerTarget": 4, "fill": 0.5,
//               "blur": 0, "noise": 2, "gamma": 1},                      (all optional)
//    "walk": [{"branch": 0, "markers": ["m-bs-17", "m-bs-09"]}, ...],     (branch: region index 0..6)
//    "tailSeconds": 2,                                                    (after the last marker)
//    "taps": [{"marker": "m-sg-58", "after": 3.5, "at": [540, 960]}]}    (optional: a tap at a screen point,
//                                                                         `after` seconds after that
//                                                                         marker's content was spawned)
// Threads: any (plain values).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellora::scenes {

struct ScenarioLeg {
    int branch = 0;
    std::vector<std::string> markers;
};

struct ScenarioTap {
    std::string marker;
    double after = 3.5;
    float x = 540, y = 960;
};

struct Scenario {
    std::string name;
    int width = 640;
    int height = 480;
    double secondsPerTarget = 4;
    float fill = 0.5f;
    float blur = 0;
    float noise = 2;
    float gamma = 1;
    std::vector<ScenarioLeg> walk;
    double tailSeconds = 2;
    std::vector<ScenarioTap> taps;

    std::vector<std::string> Markers() const;  // in walking order
};

// The scenario in a file; none, with the reason in *error, for an unreadable file, bad JSON, an empty walk,
// a branch outside 0..6 or a size out of range.
std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error);

}  // namespace vellora::scenes
