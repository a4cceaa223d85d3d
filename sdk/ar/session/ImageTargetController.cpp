/*
 * Holds one target's settings and passes load requests to its tracker, at Start or on demand, then
 * detaches from it when destroyed.
 */
#include "sdk/ar/session/ImageTargetController.h"

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "sdk/ar/session/ImageTracker.h"

namespace sdk::ar {

ImageTargetController::ImageTargetController(const ImageTargetController& other)
    : MonoBehaviour(other),
      tracker(other.tracker),
      sourceType(other.sourceType),
      pathType(other.pathType),
      path(other.path),
      targetName(other.targetName),
      scale(other.scale) {}

std::string ImageTargetController::ResolvedPath() const {
    if (pathType == TargetPathType::Absolute) return path;
    // Packaged paths come from data; one that climbs out of the packaged files names nothing.
    const std::filesystem::path relative = std::filesystem::path(path).lexically_normal();
    // Normalising is purely textual: "a/../b.png" becomes "b.png" and passes, while
    // "a/../../b.png" becomes "../b.png" and yields an empty path.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return {};
    return (engine::Application::streamingAssetsPath() / relative).string();
}

void ImageTargetController::LoadImageNow() {
    // Set before the tracker check, so Start does not repeat a request already made, even a failed
    // one; another try needs an explicit call.
    loadRequested_ = true;
    if (!tracker) {
        loadState_ = TargetLoadState::Failed;
        loadError_ = "no tracker";
        engine::Debug::LogError("[ImageTargetController] " + targetName + ": no tracker to load into");
        return;
    }
    // Content under the node shows only once the target is seen.
    if (!tracked_) gameObject()->SetActive(false);
    tracker->RequestLoad(*this);
}

void ImageTargetController::Start() {
    if (!loadRequested_) LoadImageNow();
}

void ImageTargetController::OnDestroy() {
    // The tracker may be destroyed before this node, hence the test of the handle.
    if (tracker) tracker->Detach(*this);
}

}  // namespace sdk::ar
