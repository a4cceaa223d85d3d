#pragma once
// Synthetic camera views for tracker tests: seeded, richly textured target images, and frames that show
// one through a known pinhole camera, with the ground-truth corners.

#include <cstdint>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"
#include "sdk/ar/PlanarPose.h"

namespace sdk::ar::testing {

// Rectangles, discs and strokes of random grey on a random gradient; distinct for each seed.
GrayImage MakeTargetImage(std::uint32_t seed, int width = 400, int height = 300);
// A cluttered scene of the same kind of shapes, from its own seed, to stand behind targets.
GrayImage MakeBackground(std::uint32_t seed, int width = 640, int height = 480);

struct ViewPose {
    float distance = 1.0f;   // target centre's depth, in target widths
    float yawDegrees = 0;    // about the camera's vertical axis
    float pitchDegrees = 0;  // about the camera's horizontal axis
    float offsetX = 0;       // target centre's offset in the camera frame, in target widths (right)
    float offsetY = 0;       // (down the image)
};

// Homography from target pixels to frame pixels for a target of the given pixel size and width 1 seen
// from pose through camera.
Homography ViewHomography(const ViewPose& pose, const CameraIntrinsics& camera, int targetWidth,
                          int targetHeight);

struct View {
    GrayImage frame;
    Homography homography{};
    Quad corners;  // ground truth, frame px
};

// Warps target into background (bilinear), then blurs with a 3x3 box and adds Gaussian noise of
// noiseSigma grey levels.
View Render(const GrayImage& target, const GrayImage& background, const Homography& homography,
            std::uint32_t noiseSeed, float noiseSigma = 3.0f, bool blur = true);

float MaxCornerError(const Quad& a, const Quad& b);  // px

}  // namespace sdk::ar::testing
