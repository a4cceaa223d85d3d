#pragma once
// CameraBackground: the picture a camera draws behind everything it sees (the AR camera's video frame),
// with the pinhole intrinsics it was taken with. When set, the camera's projection comes from those
// intrinsics, so content placed from the same frame's poses lines up with the picture. The picture fills
// the camera's target and is centre-cropped, as phone AR views do.
//
// Ownership: a component of the camera's object; the image is shared. Whoever owns the frames (the AR
// session) sets it once per applied frame. Thread safety: main thread only.

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

class CameraBackground : public Behaviour {
public:
    CameraBackground() = default;
    CameraBackground(const CameraBackground& other) = default;

    std::shared_ptr<Texture2D> image;  // the frame, top row first
    // Pixels of `image`: focal lengths and principal point (x from the left, y from the top). fx <= 0: no
    // intrinsics, the camera's own fieldOfView is used.
    float fx = 0, fy = 0, cx = 0, cy = 0;
    std::int64_t frameIndex = -1;  // the source's number of the frame shown

    bool hasIntrinsics() const { return fx > 0 && fy > 0 && image && image->width() > 0; }
    // Copies a packed RGB frame (top row first) into `image`, reusing its storage.
    void SetFrame(const std::uint8_t* rgb, int width, int height, std::int64_t index);
};

}  // namespace engine
