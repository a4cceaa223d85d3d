/*
 * Turns a scenario into a camera that can stand in for a real one. Marker images are looked up
 * under the packaged root and gathered in a temporary scene, a corridor scene is laid out from its
 * targets, and a timed path past them is computed against that corridor. Scene, path, picture
 * effects and output format then go into the camera. A failing step ends the build with null and
 * its reason.
 */
#include "scenes/ScenarioCamera.h"

#include <algorithm>

#include "ar/EasyARController.h"
#include "sdk/ar/camera/CameraPath.h"
#include "sdk/ar/camera/FrameEffects.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/camera/VirtualScene.h"

namespace vellora::scenes {

std::shared_ptr<sdk::ar::VirtualCamera> MakeScenarioCamera(const Scenario& scenario,
                                                           const std::filesystem::path& packagedRoot,
                                                           std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<sdk::ar::VirtualCamera> {
        if (error) *error = why;
        return nullptr;
    };
    sdk::ar::VirtualScene loaded;
    // Starts at 1, so the corridor has a minimum size: markers of width 0.4 still give a
    // half-width of 2.5, while a widest marker of 2 gives 5.
    float widest = 1;
    for (const std::string& name : scenario.Markers()) {
        if (loaded.Find(name)) continue;  // a marker visited twice hangs once
        std::filesystem::path file;
        for (const char* ext : {".jpg", ".png"}) {
            const auto candidate = packagedRoot / "TargetImage" / (name + ext);
            // The error_code overload reports a missing or unreadable path as false instead of
            // throwing, so the next extension gets its turn; .jpg wins when both exist.
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                file = candidate;
                break;
            }
        }
        if (file.empty()) return fail("no packaged image for marker " + name);
        const float width = static_cast<float>(EasyARController::SetImageFileSize(name));
        widest = std::max(widest, width);
        auto added = loaded.AddImageFile(name, file.string(), {}, width);
        if (!added) return fail(added.error.message);
    }
    sdk::ar::CorridorLayout layout;
    layout.halfWidth = 2.5f * widest;
    layout.centreHeight = 1.5f;
    auto corridor = sdk::ar::VirtualScene::Corridor(loaded.targets(), 1.5f * widest, layout);
    if (!corridor) return fail(corridor.error.message);
    auto scene = std::make_shared<const sdk::ar::VirtualScene>(std::move(*corridor.value));

    sdk::ar::WalkOptions walk;
    walk.secondsPerTarget = scenario.secondsPerTarget;
    walk.fill = scenario.fill;
    // Takes the marker list with its repeats, unlike the loop above, so a marker hung once can
    // still be passed twice.
    auto path = sdk::ar::PathPastTargets(*scene, scenario.Markers(), walk);
    if (!path) return fail(path.error.message);

    sdk::ar::FrameEffects effects;
    effects.blurLength = scenario.blur;
    effects.noiseSigma = scenario.noise;
    effects.gamma = scenario.gamma;
    sdk::ar::VirtualCameraOptions options;
    options.width = scenario.width;
    options.height = scenario.height;
    options.fps = scenario.fps;
    options.rgb = true;  // the walls in colour, as a real camera films them
    return std::make_shared<sdk::ar::VirtualCamera>(scene, std::move(*path.value),
                                                    sdk::ar::EffectSchedule(effects), options);
}

}  // namespace vellora::scenes
