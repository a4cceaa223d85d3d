/*
 * Spoils an image in place and decides which effects hold at a given time. Apply wraps the
 * caller's buffers in OpenCV headers and runs blur, tone curve and noise over them, each step
 * taking the previous one's output. The noise comes from one field shared by all calls, shifted by
 * the seed. EffectSchedule keeps its keys sorted by time and its ranges in the order added; At
 * returns a covering range's effects as they are, or blends two neighbouring keys through Lerp.
 */
#include "sdk/ar/camera/FrameEffects.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace sdk::ar {
namespace {

// A line of length `length` px through the centre at `angle`, splatted bilinearly so that fractional
// lengths and angles blur by exactly that much; sums to 1.
cv::Mat MotionKernel(float length, float angleDegrees) {
    // The spare cell keeps the 2x2 splat of the end samples inside the kernel: length 5 gives half
    // 4 and size 9, with samples from 1.625 to 6.375 when the line is horizontal.
    const int half = int(std::ceil(length / 2)) + 1;
    const int size = 2 * half + 1;
    cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
    const float rad = angleDegrees * float(M_PI) / 180.0f;
    const float dx = std::cos(rad), dy = std::sin(rad);
    // At least four samples per pixel of length, so the line has no gaps.
    const int samples = std::max(8, int(std::ceil(length)) * 4);
    for (int i = 0; i < samples; ++i) {
        // Midpoints of equal steps, symmetric about 0, so the blur does not shift the image.
        const float s = (float(i) + 0.5f) / float(samples) - 0.5f;
        const float x = float(half) + s * length * dx, y = float(half) + s * length * dy;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        kernel.at<float>(y0, x0) += (1 - fx) * (1 - fy);
        kernel.at<float>(y0, x0 + 1) += fx * (1 - fy);
        kernel.at<float>(y0 + 1, x0) += (1 - fx) * fy;
        kernel.at<float>(y0 + 1, x0 + 1) += fx * fy;
    }
    // Each sample added 1 in total, so this divides by the sample count and keeps the brightness.
    kernel /= cv::sum(kernel)[0];
    return kernel;
}

// Unit Gaussian noise in steps of 1/kNoiseUnit, drawn once: fresh noise for every frame would cost more than
// the rest of a render. A frame takes a window at an offset drawn from its seed; frames wider or taller than
// the field see it repeat.
constexpr int kNoisePeriod = 1024;
constexpr double kNoiseUnit = 64;

// Built on first use; the language makes that initialisation happen once even with several
// threads. The fixed seed gives the same field in every run, and the signed type holds the
// negative half of the noise.
const cv::Mat& NoiseField() {
    static const cv::Mat field = [] {
        cv::Mat f(kNoisePeriod, kNoisePeriod, CV_16SC1);
        cv::RNG rng(0x5eedULL);
        rng.fill(f, cv::RNG::NORMAL, 0, kNoiseUnit);
        return f;
    }();
    return field;
}

// Copies the window tile by tile, wrapping at the field's edges: with ox 1000 and width 100 the
// first tile takes 24 columns, the next 76 from column 0.
cv::Mat NoiseFor(int width, int height, std::uint64_t seed) {
    const cv::Mat& field = NoiseField();
    cv::RNG rng(seed);
    const int ox = rng.uniform(0, kNoisePeriod), oy = rng.uniform(0, kNoisePeriod);
    cv::Mat noise(height, width, CV_16SC1);
    for (int y = 0; y < height;) {
        const int sy = (oy + y) % kNoisePeriod, rows = std::min(kNoisePeriod - sy, height - y);
        for (int x = 0; x < width;) {
            const int sx = (ox + x) % kNoisePeriod, cols = std::min(kNoisePeriod - sx, width - x);
            field(cv::Rect(sx, sy, cols, rows)).copyTo(noise(cv::Rect(x, y, cols, rows)));
            x += cols;
        }
        y += rows;
    }
    return noise;
}

}  // namespace

void FrameEffects::Apply(GrayImage& image, std::vector<std::uint8_t>* rgb, std::uint64_t seed) const {
    if (!image.valid()) return;
    const bool colour = rgb != nullptr && rgb->size() == image.bytes.size() * 3;
    // These headers share the caller's memory, so each step below has to end by writing into the
    // same buffers.
    cv::Mat grey(image.height, image.width, CV_8UC1, image.bytes.data());
    cv::Mat pixels = colour ? cv::Mat(image.height, image.width, CV_8UC3, rgb->data()) : grey;

    if (blurLength > 0.05f && std::isfinite(blurLength)) {
        cv::Mat blurred;
        // The cap of 200 px bounds the kernel at 203x203. Replicated borders keep the edges from
        // darkening. The result goes to a separate image and is then copied back into the caller's
        // pixels.
        cv::filter2D(pixels, blurred, -1, MotionKernel(std::min(blurLength, 200.0f), blurAngleDegrees),
                     cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        blurred.copyTo(pixels);
    }
    if (gain != 1 || gamma != 1) {
        // A negative or non-finite gain, or a gamma that is not positive and finite, counts as 1.
        const double g = gain >= 0 && std::isfinite(gain) ? gain : 1;
        const double exponent = gamma > 0 && std::isfinite(gamma) ? gamma : 1;
        cv::Mat lut(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i) {
            // Clipped before the power, so bright values stay white whatever the gamma. With gain
            // 2 and gamma 2, 64 becomes 128, then 64 again; 200 clips to 255.
            const double v = std::min(1.0, double(i) * g / 255.0);
            lut.at<std::uint8_t>(i) = cv::saturate_cast<std::uint8_t>(255.0 * std::pow(v, exponent));
        }
        cv::LUT(pixels, lut, pixels);
    }
    if (noiseSigma > 0 && std::isfinite(noiseSigma)) {
        // One field for all channels: luma noise of exactly sigma, as a sensor's mostly is.
        const cv::Mat noise = NoiseFor(image.width, image.height, seed);
        cv::Mat perChannel = noise;
        if (colour) cv::merge(std::vector<cv::Mat>{noise, noise, noise}, perChannel);
        cv::Mat noisy;
        // Scales field steps to grey levels: at sigma 4 a field value of 64 adds 4. The output
        // depth must be given because the inputs differ in depth; sums saturate to 0..255.
        cv::addWeighted(pixels, 1.0, perChannel, double(noiseSigma) / kNoiseUnit, 0.0, noisy, CV_8U);
        noisy.copyTo(pixels);
    }
    // Size and type already match, so this writes straight into the image's own bytes.
    if (colour) cv::cvtColor(pixels, grey, cv::COLOR_RGB2GRAY);
}

FrameEffects FrameEffects::Lerp(const FrameEffects& a, const FrameEffects& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const auto mix = [t](float x, float y) { return x + (y - x) * t; };
    FrameEffects out;
    out.blurLength = mix(a.blurLength, b.blurLength);
    out.blurAngleDegrees = mix(a.blurAngleDegrees, b.blurAngleDegrees);
    out.noiseSigma = mix(a.noiseSigma, b.noiseSigma);
    out.gamma = mix(a.gamma, b.gamma);
    out.gain = mix(a.gain, b.gain);
    // Pairs by position: the same occlusions listed in another order do not pair.
    bool paired = a.occlusions.size() == b.occlusions.size();
    for (std::size_t i = 0; paired && i < a.occlusions.size(); ++i) {
        paired =
            a.occlusions[i].target == b.occlusions[i].target && a.occlusions[i].from == b.occlusions[i].from;
    }
    if (paired) {
        out.occlusions = a.occlusions;
        for (std::size_t i = 0; i < out.occlusions.size(); ++i) {
            out.occlusions[i].share = mix(a.occlusions[i].share, b.occlusions[i].share);
        }
    } else {
        out.occlusions = t < 1 ? a.occlusions : b.occlusions;
    }
    return out;
}

EffectSchedule::EffectSchedule(const FrameEffects& always) {
    AddKey(0, always);
}

void EffectSchedule::AddKey(double time, const FrameEffects& effects) {
    // Searching past equal times keeps keys with the same time in the order they were added.
    const auto at =
        std::upper_bound(keys_.begin(), keys_.end(), time, [](double t, const Key& k) { return t < k.time; });
    keys_.insert(at, Key{time, effects});
}

void EffectSchedule::AddRange(double from, double to, const FrameEffects& effects) {
    ranges_.push_back(Range{from, to, effects});
}

FrameEffects EffectSchedule::At(double seconds) const {
    for (auto r = ranges_.rbegin(); r != ranges_.rend(); ++r) {
        if (seconds >= r->from && seconds < r->to) return r->effects;
    }
    if (keys_.empty()) return {};
    // Written as a negation so that a NaN time also ends here. Past the next check the time lies
    // strictly between the first and last keys, so the search has a key on both sides.
    if (!(seconds > keys_.front().time)) return keys_.front().effects;
    if (seconds >= keys_.back().time) return keys_.back().effects;
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), seconds,
                                       [](double t, const Key& k) { return t < k.time; });
    const Key& a = *(next - 1);
    const Key& b = *next;
    const double span = b.time - a.time;
    // Between keys at 2 s and 6 s, a time of 3 s gives t = 0.25.
    return FrameEffects::Lerp(a.effects, b.effects, span > 0 ? float((seconds - a.time) / span) : 1.0f);
}

}  // namespace sdk::ar
