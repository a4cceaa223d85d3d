#pragma once
// FrameEffects: how the virtual camera spoils a clean render, the way a phone does: motion blur, sensor
// noise, exposure (gain, gamma) and things standing in front of targets. EffectSchedule varies them along a
// path, by keyframes or by time ranges.
//
// Deterministic: the same effects, image and seed give the same bytes. Ownership: plain values. Thread
// safety: none of their own; const use from any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/ar/GrayImage.h"

namespace sdk::ar {

enum class OcclusionSide { Left, Right, Top, Bottom, Centre };

// A patch of clutter in front of a target, in its plane.
struct Occlusion {
    std::string target{};                      // the target it covers; empty: every target
    float share = 0.25f;                       // of the target's area, 0..1
    OcclusionSide from = OcclusionSide::Left;  // a strip in from that edge; Centre: a centred rectangle of
                                               // the target's aspect

    bool operator==(const Occlusion&) const = default;
};

struct FrameEffects {
    float blurLength = 0;        // px of linear motion blur; 0 for none
    float blurAngleDegrees = 0;  // direction of the motion in the frame: 0 along +x, 90 along +y (down)
    float noiseSigma = 0;        // grey levels of Gaussian noise, the same on every colour channel
    float gamma = 1;             // out = 255 (in / 255)^gamma, 0.5..2: above 1 darkens the mid-tones
    float gain = 1;              // brightness factor, applied before gamma
    std::vector<Occlusion> occlusions{};  // drawn by the virtual camera, with the scene

    bool operator==(const FrameEffects&) const = default;

    // Blur, then gain and gamma, then noise drawn from `seed`. With rgb (packed, the image's size) the
    // effects apply to it and the image becomes its luma; otherwise to the image alone. Occlusions are not
    // drawn here (they need the scene).
    void Apply(GrayImage& image, std::vector<std::uint8_t>* rgb, std::uint64_t seed) const;

    // The numbers eased from a to b. Occlusions that pair up (same targets and sides) ease their shares;
    // otherwise a's hold until t reaches 1.
    static FrameEffects Lerp(const FrameEffects& a, const FrameEffects& b, float t);
};

class EffectSchedule {
public:
    EffectSchedule() = default;
    explicit EffectSchedule(const FrameEffects& always);  // the same effects at every time

    void AddKey(double time, const FrameEffects& effects);
    // Effects in [from, to) regardless of the keys; a later range wins where ranges overlap.
    void AddRange(double from, double to, const FrameEffects& effects);

    // The covering range's effects, else the keys eased linearly (held before the first and after the
    // last), else none.
    FrameEffects At(double seconds) const;
    bool empty() const { return keys_.empty() && ranges_.empty(); }

private:
    struct Key {
        double time;
        FrameEffects effects;
    };
    struct Range {
        double from, to;
        FrameEffects effects;
    };
    std::vector<Key> keys_;
    std::vector<Range> ranges_;
};

}  // namespace sdk::ar
