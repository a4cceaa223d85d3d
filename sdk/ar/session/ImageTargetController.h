#pragma once
// ImageTargetController: one image target on a scene object (the target node). Content placed under the
// node follows the target: the session shows the node and moves it while its target is tracked, and
// hides it otherwise.
//
// Set the tracker, the image source (an image file at an absolute path or relative to the packaged
// files), the target's name and scale (its width in scene units), then the image loads when the node
// starts, or at once with LoadImageNow(). While tracked the node's local scale is the target's scale (its
// parent is expected unscaled), so its children are laid out in units of the target's width. Loading (decode
// and features) runs on the tracker's loader thread; a failed load is logged and leaves the target without an
// image. Ownership: a component of its node; the tracker refers to it by handle only. Thread safety: main
// thread.

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/services/Event.h"

namespace sdk::ar {

class ImageTracker;

enum class TargetSourceType { ImageFile };
enum class TargetPathType { Absolute, StreamingAssets };  // StreamingAssets: relative to the packaged files

enum class TargetLoadState { NotLoaded, Loading, Loaded, Failed };

class ImageTargetController : public engine::MonoBehaviour {
public:
    ImageTargetController() = default;
    // A copy keeps the settings but is a new target: not loaded, no subscribers.
    ImageTargetController(const ImageTargetController& other);

    engine::Ref<ImageTracker> tracker;
    TargetSourceType sourceType = TargetSourceType::ImageFile;
    TargetPathType pathType = TargetPathType::StreamingAssets;
    std::string path;
    std::string targetName;
    float scale = 1.0f;

    engine::Event<> TargetFound;
    engine::Event<> TargetLost;

    // Loads (or reloads) the image with the current settings, whether or not the node is active.
    void LoadImageNow();

    TargetLoadState loadState() const { return loadState_; }
    const std::string& loadError() const { return loadError_; }
    bool isTracked() const { return tracked_; }
    std::string ResolvedPath() const;  // the file the settings name

    void Start() override;
    void OnDestroy() override;

private:
    friend class ImageTracker;
    friend class ARSession;

    TargetLoadState loadState_ = TargetLoadState::NotLoaded;
    std::string loadError_;
    bool tracked_ = false;
    bool loadRequested_ = false;
};

}  // namespace sdk::ar
