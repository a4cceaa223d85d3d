/*
 * Turns keyed tracks into a pose. Sample clamps the time, walks a track's route from the given
 * root to its target transform, has Evaluate write the interpolated floats into a shared scratch
 * buffer, and hands them to the setter that matches the track's path. Evaluate knows nothing of
 * transforms; Sample does no interpolation. A track whose route does not fit the tree is skipped,
 * so the others still apply.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/rendering/SkinnedMeshRenderer.h"

namespace engine {

void AnimationTrack::Evaluate(float time, float* out) const {
    const auto w = static_cast<std::size_t>(width);
    const bool cubic = interpolation == Interpolation::CubicSpline;
    // With width 3, a cubic key takes 9 floats and its value starts at offset 3, so key 1's value
    // is at 9 + 3 = 12.
    const std::size_t stride = cubic ? w * 3 : w;
    const std::size_t valueAt = cubic ? w : 0;  // a cubic key is in-tangent, value, out-tangent
    const std::size_t keys = times.size();
    // Without keys, or with fewer values than the keys need, the output is zeros; this check keeps
    // the reads below inside values.
    if (keys == 0 || values.size() < keys * stride) {
        std::fill(out, out + w, 0.0f);
        return;
    }
    auto value = [&](std::size_t k) { return values.data() + k * stride + valueAt; };
    if (time <= times.front() || keys == 1) {
        std::copy(value(0), value(0) + w, out);
        return;
    }
    if (time >= times.back()) {
        std::copy(value(keys - 1), value(keys - 1) + w, out);
        return;
    }
    // The early returns leave time strictly between the first and last key, so k1 is at least 1
    // and a valid index. With times 0, 1, 2 and time 1, k1 is 2 and k0 is 1: a time exactly on a
    // key starts the segment at that key.
    const std::size_t k1 =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const std::size_t k0 = k1 - 1;
    const float dt = times[k1] - times[k0];
    const float t = dt > 0 ? (time - times[k0]) / dt : 0.0f;
    const float* a = value(k0);
    const float* b = value(k1);
    switch (interpolation) {
        case Interpolation::Step:
            std::copy(a, a + w, out);
            return;
        case Interpolation::Linear:
            if (path == Path::Rotation) {
                const Quaternion q = Quaternion::Slerp(Quaternion(a[0], a[1], a[2], a[3]),
                                                       Quaternion(b[0], b[1], b[2], b[3]), t);
                out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
                return;
            }
            for (std::size_t i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
            return;
        case Interpolation::CubicSpline: {
            const float* outTangent = a + w;  // of key k0
            const float* inTangent = b - w;   // of key k1
            const float t2 = t * t, t3 = t2 * t;
            const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2,
                        h11 = t3 - t2;
            // Tangents are per second, hence the factor dt. At t = 0.5 the weights are 0.5, 0.125,
            // 0.5 and -0.125.
            for (std::size_t i = 0; i < w; ++i)
                out[i] = h00 * a[i] + h10 * dt * outTangent[i] + h01 * b[i] + h11 * dt * inTangent[i];
            // Blending components separately does not keep unit length, so the quaternion is
            // rescaled; a zero one is left alone to avoid dividing by zero.
            if (path == Path::Rotation) {
                const float len =
                    std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
                if (len > 0)
                    for (std::size_t i = 0; i < 4; ++i) out[i] /= len;
            }
            return;
        }
    }
}

void AnimationClip::Sample(Transform& root, float time) const {
    time = std::clamp(time, 0.0f, length);
    std::vector<float> scratch;
    for (const AnimationTrack& track : tracks) {
        Transform* target = &root;
        for (int child : track.route) {
            target = child < target->childCount() ? target->GetChild(child) : nullptr;
            if (!target) break;
        }
        if (!target) continue;
        scratch.resize(static_cast<std::size_t>(track.width));
        track.Evaluate(time, scratch.data());
        const float* v = scratch.data();
        switch (track.path) {
            case AnimationTrack::Path::Translation:
                target->SetLocalPosition(Vector3(v[0], v[1], v[2]));
                break;
            case AnimationTrack::Path::Rotation:
                target->SetLocalRotation(Quaternion(v[0], v[1], v[2], v[3]).normalized());
                break;
            case AnimationTrack::Path::Scale:
                target->SetLocalScale(Vector3(v[0], v[1], v[2]));
                break;
            case AnimationTrack::Path::Weights:
                // Scratch was resized to this track's width, so the renderer receives exactly that
                // many weights.
                if (auto* renderer = target->gameObject()->GetComponent<SkinnedMeshRenderer>())
                    renderer->blendShapeWeights.assign(scratch.begin(), scratch.end());
                break;
        }
    }
}

}  // namespace engine
