/*
 * Turns a spec string into a frame source in stages. KindOfSpec classifies the string,
 * MakeFrameSource builds the matching class with its share of the options, and OpenFrameSource
 * does both and then opens the result. Failures travel back as a Result with a reason.
 */
#include "sdk/ar/camera/FrameSourceFactory.h"

#include <filesystem>
#include <system_error>

namespace sdk::ar {

// The first match wins, so a folder named exactly "virtual" has to be given as "./virtual".
FrameSourceKind KindOfSpec(const std::string& spec) {
    if (spec == "virtual") return FrameSourceKind::Virtual;
    if (spec.rfind("/dev/", 0) == 0) return FrameSourceKind::LiveCamera;
    // The error code form does not throw; a path that is missing or cannot be examined counts as a
    // video file.
    std::error_code ec;
    if (std::filesystem::is_directory(spec, ec)) return FrameSourceKind::ImageFolder;
    return FrameSourceKind::VideoFile;
}

Result<std::unique_ptr<FrameSource>> MakeFrameSource(const std::string& spec,
                                                     const FrameSourceOptions& options) {
    using R = Result<std::unique_ptr<FrameSource>>;
    if (spec.empty()) return R::Fail("no camera given");
    switch (KindOfSpec(spec)) {
        case FrameSourceKind::Virtual:
            if (!options.scene) return R::Fail("the virtual camera needs a scene");
            return R::Ok(std::make_unique<VirtualCamera>(options.scene, options.path, options.effects,
                                                         options.virtualCamera));
        case FrameSourceKind::LiveCamera:
            return R::Ok(std::make_unique<LiveCameraSource>(spec, options.live));
        case FrameSourceKind::ImageFolder:
            return R::Ok(std::make_unique<ImageFolderSource>(spec, options.folder));
        case FrameSourceKind::VideoFile:
            break;
    }
    return R::Ok(std::make_unique<VideoFileSource>(spec, options.video));
}

Result<std::unique_ptr<FrameSource>> OpenFrameSource(const std::string& spec,
                                                     const FrameSourceOptions& options) {
    using R = Result<std::unique_ptr<FrameSource>>;
    auto made = MakeFrameSource(spec, options);
    if (!made) return made;
    std::unique_ptr<FrameSource> source = std::move(*made.value);
    auto opened = source->Open();
    // Open's result carries camera info, not a source, so only its reason is passed on; the source
    // is destroyed on return.
    if (!opened) return R::Fail(opened.error);
    return R::Ok(std::move(source));
}

}  // namespace sdk::ar
