/*
 * Turns a camera argument into a frame source in steps: classify the string, construct the
 * matching source with its share of the options and, through OpenFrameSource, open it.
 * MakeFrameSource does not check that a path exists, so a missing video file shows only when the
 * source is opened.
 */
#include "sdk/ar/camera/FrameSourceFactory.h"

#include <filesystem>
#include <system_error>

namespace sdk::ar {

FrameSourceKind KindOfCameraArgument(const std::string& argument) {
    // The name is tested before the disk, so a folder called virtual has to be given as ./virtual.
    if (argument == "virtual") return FrameSourceKind::Virtual;
    if (argument.rfind("/dev/", 0) == 0) return FrameSourceKind::LiveCamera;
    std::error_code ec;
    // This overload returns false instead of throwing, so a path that is missing or cannot be
    // examined counts as a video file and fails in that source's Open.
    if (std::filesystem::is_directory(argument, ec)) return FrameSourceKind::ImageFolder;
    return FrameSourceKind::VideoFile;
}

Result<std::unique_ptr<FrameSource>> MakeFrameSource(const std::string& argument,
                                                     const FrameSourceOptions& options) {
    using R = Result<std::unique_ptr<FrameSource>>;
    if (argument.empty()) return R::Fail("no camera given");
    switch (KindOfCameraArgument(argument)) {
        case FrameSourceKind::Virtual:
            if (!options.scene) return R::Fail("the virtual camera needs a scene");
            return R::Ok(std::make_unique<VirtualCamera>(options.scene, options.path, options.effects,
                                                         options.virtualCamera));
        case FrameSourceKind::LiveCamera:
            return R::Ok(std::make_unique<LiveCameraSource>(argument, options.live));
        case FrameSourceKind::ImageFolder:
            return R::Ok(std::make_unique<ImageFolderSource>(argument, options.folder));
        case FrameSourceKind::VideoFile:
            break;
    }
    return R::Ok(std::make_unique<VideoFileSource>(argument, options.video));
}

Result<std::unique_ptr<FrameSource>> OpenFrameSource(const std::string& argument,
                                                     const FrameSourceOptions& options) {
    using R = Result<std::unique_ptr<FrameSource>>;
    auto made = MakeFrameSource(argument, options);
    if (!made) return made;
    std::unique_ptr<FrameSource> source = std::move(*made.value);
    auto opened = source->Open();
    if (!opened) return R::Fail(opened.error);
    return R::Ok(std::move(source));
}

}  // namespace sdk::ar
