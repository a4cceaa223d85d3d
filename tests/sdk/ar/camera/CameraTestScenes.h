/*
 * Builds small scenes, films single frames from them and reduces images and corners to numbers
 * that a test can compare. The scene, pose and option builders feed Film, which runs a virtual
 * camera once and hands back its frame. The measuring functions work on any image or quad and keep
 * no state.
 */
#pragma once
// Small scenes and measurements shared by the camera suites.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/ar/SyntheticView.h"
#include "sdk/ar/camera/VirtualCamera.h"

namespace sdk::ar::testing {

inline VirtualScene PlainScene(std::uint8_t grey = 0) {
    VirtualScene scene;
    scene.background = {SceneBackground::Kind::Plain, 1, grey};
    return scene;
}

inline WorldPose At(float x, float y, float z, engine::Quaternion rotation = {}) {
    return {{x, y, z}, rotation};
}

inline VirtualCameraOptions GreyCamera() {
    VirtualCameraOptions options;
    options.rgb = false;
    return options;
}

// The frame of a camera standing still at `pose`, read at `seconds`.
inline CameraFrame Film(const VirtualScene& scene, const WorldPose& pose, const EffectSchedule& effects = {},
                        VirtualCameraOptions options = GreyCamera(), double seconds = 0) {
    VirtualCamera camera(scene, CameraPath::Still(pose), effects, options);
    auto opened = camera.Open();
    // Failures are recorded without stopping, since a function that returns a value can't use
    // ASSERT. The caller then gets an empty frame.
    if (!opened) ADD_FAILURE() << opened.error;
    auto frame = camera.Read(seconds);
    if (!frame) ADD_FAILURE() << frame.error;
    return frame ? *frame : CameraFrame{};
}

// The result points into `truth`, so that vector must outlive it. A name that isn't there gives
// nullptr.
inline const TargetTruth* TruthFor(const std::vector<TargetTruth>& truth, const std::string& name) {
    for (const auto& t : truth) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

// Sum of squared differences between neighbours along x (or y), per pixel.
inline double GradientEnergy(const GrayImage& image, bool alongX) {
    double sum = 0;
    // Stopping one short on both axes keeps either neighbour inside the image and sums both
    // directions over the same pixels.
    for (int y = 0; y + 1 < image.height; ++y) {
        for (int x = 0; x + 1 < image.width; ++x) {
            const int d = alongX ? image.at(x + 1, y) - image.at(x, y) : image.at(x, y + 1) - image.at(x, y);
            sum += double(d) * d;
        }
    }
    return sum / double(image.width * image.height);
}

inline double Mean(const GrayImage& image) {
    double sum = 0;
    for (auto v : image.bytes) sum += v;
    return sum / double(image.bytes.size());
}

// Shoelace formula: a 4 by 3 rectangle sums to 24, half of which is 12. The absolute value makes
// the corner order, clockwise or not, irrelevant.
inline double QuadArea(const Quad& q) {
    double twice = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        twice += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    }
    return std::abs(twice) / 2;
}

}  // namespace sdk::ar::testing
