#pragma once
// AnimationClip: keyframed node poses and morph weights (what a glTF animation holds), sampled onto a
// tree of transforms. An Animator state that has a clip poses its tree with it at the state's time.
//
// Tracks address their transform by the route of child indices from the animator's object, so copies
// made by Instantiate and siblings with the same name animate correctly. Values are in engine space
// (the importer converts). Interpolation as glTF defines it: STEP holds, LINEAR lerps (rotations slerp),
// CUBICSPLINE is a Hermite spline with in- and out-tangents per key. Before the first key the first
// value holds, after the last the last.
//
// Ownership: shared through std::shared_ptr (a bundle owns its clips, controllers share them). Thread
// safety: immutable once built; Sample touches the given tree, so main thread only.

#include <string>
#include <vector>

namespace engine {

class Transform;

struct AnimationTrack {
    enum class Path { Translation, Rotation, Scale, Weights };
    enum class Interpolation { Step, Linear, CubicSpline };
    std::vector<int> route;  // child indices from the animator's object; empty: the object itself
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;   // ascending seconds
    std::vector<float> values;  // per key: width floats, or three times that for CUBICSPLINE
    int width = 3;              // 3 (translation, scale), 4 (rotation x, y, z, w), the morph target count

    // The value at time, width floats into out.
    void Evaluate(float time, float* out) const;
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;  // the last key's time
    std::vector<AnimationTrack> tracks;

    // Poses root's tree at time (seconds, clamped to the clip); weights go to the skinned renderer of the
    // track's object.
    void Sample(Transform& root, float time) const;
};

}  // namespace engine
