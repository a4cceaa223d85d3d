#pragma once
// ScenarioCamera: the virtual camera that films a scenario's walk: the walk's markers, from the packaged
// marker images, hung along a corridor at their printed widths (the tracker's scale for each), and a path
// that dwells on each in turn. Threads: main thread (build), then the camera's own rules.

#include <memory>
#include <string>

#include "scenes/Scenario.h"

namespace sdk::ar {
class VirtualCamera;
}

namespace vellora::scenes {

// Null, with the reason in *error, when a marker has no packaged image ("TargetImage/<name>.jpg" or .png).
std::shared_ptr<sdk::ar::VirtualCamera> MakeScenarioCamera(const Scenario& scenario,
                                                           const std::filesystem::path& packagedRoot,
                                                           std::string* error);

}  // namespace vellora::scenes
