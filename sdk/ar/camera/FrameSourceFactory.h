#pragma once
// The frame source a camera argument names, as the app's --camera option gives it:
//   "virtual"      the virtual camera (the scene and path come with the options)
//   "/dev/videoN"  a live V4L2 camera (any path under /dev/)
//   a directory    a folder of images
//   anything else  a video file
// Thread safety: pure functions, any thread; the sources they make are one-thread objects.

#include <memory>
#include <string>

#include "sdk/ar/camera/CameraPath.h"
#include "sdk/ar/camera/FrameEffects.h"
#include "sdk/ar/camera/FrameSource.h"
#include "sdk/ar/camera/ImageFolderSource.h"
#include "sdk/ar/camera/LiveCameraSource.h"
#include "sdk/ar/camera/VideoFileSource.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/camera/VirtualScene.h"

namespace sdk::ar {

enum class FrameSourceKind { Virtual, LiveCamera, ImageFolder, VideoFile };

struct FrameSourceOptions {
    VideoFileOptions video;
    ImageFolderOptions folder;
    LiveCameraOptions live;
    // The virtual camera's; without a scene "virtual" fails.
    std::shared_ptr<const VirtualScene> scene;
    CameraPath path;
    EffectSchedule effects;
    VirtualCameraOptions virtualCamera;
};

// Looks at the disk only to tell a directory from a file.
FrameSourceKind KindOfCameraArgument(const std::string& argument);

// The source, not yet open. Fails for an empty argument, or "virtual" without a scene.
Result<std::unique_ptr<FrameSource>> MakeFrameSource(const std::string& argument,
                                                     const FrameSourceOptions& options = {});
// The source, opened: fails also with Open's reason.
Result<std::unique_ptr<FrameSource>> OpenFrameSource(const std::string& argument,
                                                     const FrameSourceOptions& options = {});

}  // namespace sdk::ar
