/*
 * Keeps a list of frame sources and the index of the one in use. Both Switch overloads and Toggle
 * end in the indexed Switch, the one place where a source is opened and the active index set. Read
 * and Close act on whatever that index names. An index of -1 stands for no camera and goes through
 * the same range check as any other bad index.
 */
#include "sdk/ar/camera/CameraRig.h"

namespace sdk::ar {
namespace {

const char* FacingName(CameraFacing facing) {
    return facing == CameraFacing::Front ? "front" : "back";
}

}  // namespace

int CameraRig::Add(std::shared_ptr<FrameSource> source, CameraFacing facing) {
    cameras_.push_back({std::move(source), facing});
    return int(cameras_.size()) - 1;
}

std::shared_ptr<FrameSource> CameraRig::camera(int index) const {
    return index >= 0 && index < cameraCount() ? cameras_[std::size_t(index)].source : nullptr;
}

CameraFacing CameraRig::facing(int index) const {
    return index >= 0 && index < cameraCount() ? cameras_[std::size_t(index)].facing : CameraFacing::Back;
}

std::optional<int> CameraRig::IndexOf(CameraFacing facing) const {
    for (int i = 0; i < cameraCount(); ++i) {
        if (cameras_[std::size_t(i)].facing == facing) return i;
    }
    return std::nullopt;
}

std::optional<CameraFacing> CameraRig::activeFacing() const {
    if (active_ < 0) return std::nullopt;
    return facing(active_);
}

Result<CameraInfo> CameraRig::Switch(int index) {
    using R = Result<CameraInfo>;
    const auto next = camera(index);
    if (!next)
        return R::Fail("no camera " + std::to_string(index) + " (" + std::to_string(cameraCount()) +
                       " in all)");
    // The IsOpen test matters: an active source that has since been closed falls through and is
    // opened again.
    if (index == active_ && next->IsOpen()) return R::Ok(next->info());
    auto opened = next->Open();
    if (!opened) return opened;
    // One source may be listed under two indexes; closing it here would shut what was just opened.
    if (const auto previous = active(); previous && previous != next) previous->Close();
    active_ = index;
    return opened;
}

Result<CameraInfo> CameraRig::Switch(CameraFacing facing) {
    const auto index = IndexOf(facing);
    if (!index) return Result<CameraInfo>::Fail(std::string("no ") + FacingName(facing) + " camera");
    return Switch(*index);
}

Result<CameraInfo> CameraRig::Toggle() {
    // With no camera active Front is assumed, so the first toggle asks for the back camera.
    const CameraFacing current = activeFacing().value_or(CameraFacing::Front);
    return Switch(current == CameraFacing::Back ? CameraFacing::Front : CameraFacing::Back);
}

Result<CameraFrame> CameraRig::Read(double seconds) {
    const auto source = active();
    if (!source) return Result<CameraFrame>::Fail("no camera is active");
    return source->Read(seconds);
}

void CameraRig::Close() {
    if (const auto source = active()) source->Close();
    active_ = -1;
}

}  // namespace sdk::ar
