#pragma once
// DevelopDriver: plays the staff's gestures on the developer screen through the same Input service a
// window feeds (taps by hierarchy path, typed text), for scenarios: the access gesture and code, a pick
// in the hierarchy view, a nudge through the sliders, the editor's buttons and the upload popup. Each
// routine reports failure in *error and what it did in *done (never the access code).
// Threads: main thread only.

#include <array>
#include <string>

#include "engine/routines/Routine.h"

namespace vellora::scenes {

class DevelopDriver {
public:
    static engine::Routine EnterDeveloperMode(std::string code, std::string* error);
    static engine::Routine Select(std::string path, std::string* error, std::string* done);
    // mode: "POSITION", "ROTATION" or "SCALE"; the offsets are added to the sliders' values.
    static engine::Routine Nudge(std::string mode, std::array<float, 3> offsets, std::string* error,
                                 std::string* done);
    // button: "apply", "reset" or "all-reset".
    static engine::Routine Press(std::string button, std::string* error, std::string* done);
    // platforms: "android" or "both"; waits for the cloud's answers and reports the editor's toast.
    static engine::Routine Upload(std::string platforms, std::string* error, std::string* done);

    static bool IsModeName(const std::string& mode);
};

}  // namespace vellora::scenes
