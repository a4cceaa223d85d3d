#include "sdk/ar/MarkerQuality.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "sdk/ar/detail/OrbFeatures.h"

namespace sdk::ar {
namespace {

float Clamp01(double v) {
    return float(std::clamp(v, 0.0, 1.0));
}

std::string Percent(float share) {
    return std::to_string(int(std::lround(share * 100))) + "%";
}

}  // namespace

MarkerQuality AssessMarker(const GrayImage& image, const TrackingOptions& o) {
    MarkerQuality q;
    if (!image.valid()) {
        q.advice.push_back("not an image");
        return q;
    }
    q.width = image.width;
    q.height = image.height;
    // The features exactly as a target gets them.
    const cv::Mat gray = detail::AsMat(image);
    const double scale = std::min(1.0, double(o.targetMaxSide) / std::max(image.width, image.height));
    cv::Mat work = gray;
    if (scale < 1.0) cv::resize(gray, work, cv::Size(), scale, scale, cv::INTER_AREA);
    const int maxFeatures = std::min(o.targetFeatures, int(detail::LshIndex::kMaxFeatures));
    const detail::Features f = detail::ExtractOrb(work, maxFeatures, o.targetLevels, o.scaleFactor,
                                                  o.targetGrid, cv::Mat(), o.targetEdge);
    q.features = static_cast<int>(f.points.size());

    constexpr int kGrid = 8;
    std::vector<char> occupied(kGrid * kGrid, 0);
    for (const auto& p : f.points) {
        const int cx = std::clamp(int(p.x * kGrid / work.cols), 0, kGrid - 1);
        const int cy = std::clamp(int(p.y * kGrid / work.rows), 0, kGrid - 1);
        occupied[std::size_t(cy * kGrid + cx)] = 1;
    }
    q.spread = float(std::count(occupied.begin(), occupied.end(), 1)) / float(kGrid * kGrid);

    // A feature whose nearest other feature of the same image is nearly as close as a true match would be
    // fails the ratio test in a frame: repetitive texture.
    // The same corner found again at another pyramid level is not a look-alike: features this near each
    // other are left out of the comparison.
    const float near = 0.04f * float(std::max(image.width, image.height));
    int distinct = 0;
    for (std::size_t i = 0; i < f.descriptors.size(); ++i) {
        int nearest = 256;
        for (std::size_t j = 0; j < f.descriptors.size(); ++j) {
            if (std::hypot(f.points[i].x - f.points[j].x, f.points[i].y - f.points[j].y) <= near) continue;
            nearest = std::min(nearest, detail::Hamming(f.descriptors[i], f.descriptors[j]));
        }
        // A true match under a change of view is typically 20-40 bits off, so a look-alike nearer than this
        // beats it or fails Lowe's test.
        distinct += nearest > int(o.ratio * 60);
    }
    q.distinct = q.features > 0 ? float(distinct) / float(q.features) : 0.0f;

    int textured = 0;
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            const cv::Rect cell(work.cols * i / kGrid, work.rows * j / kGrid, work.cols / kGrid,
                                work.rows / kGrid);
            cv::Scalar mean, dev;
            cv::meanStdDev(work(cell), mean, dev);
            textured += dev[0] >= 8;
        }
    }
    q.textured = float(textured) / float(kGrid * kGrid);

    const float shortSide = float(std::min(image.width, image.height));
    const float parts[] = {Clamp01(q.features / 300.0), Clamp01(q.spread / 0.6),
                           Clamp01((q.distinct - 0.2) / 0.5), Clamp01(q.textured / 0.6),
                           Clamp01((shortSide - 60) / 180.0)};
    // Mostly the weakest part: any one thing missing spoils the marker whatever the rest.
    double weakest = 1, sum = 0;
    for (float p : parts) weakest = std::min(weakest, double(p)), sum += p;
    q.score = int(std::lround(100 * (0.7 * weakest + 0.3 * sum / 5)));

    if (parts[0] < 1)
        q.advice.push_back("too few features (" + std::to_string(q.features) + "; 300 or more track well)");
    // Without features, where they lie and how alike they are says nothing.
    const bool some = q.features >= 20;
    if (some && parts[1] < 1)
        q.advice.push_back("features clustered in one area (they reach " + Percent(q.spread) +
                           " of the picture; 60% or more track well)");
    if (some && parts[2] < 1)
        q.advice.push_back("repetitive texture (" + Percent(q.distinct) +
                           " of the features are unlike the rest; 70% or more track well)");
    if (parts[3] < 1)
        q.advice.push_back("low contrast (" + Percent(q.textured) +
                           " of the picture has texture; 60% or more)");
    if (parts[4] < 1)
        q.advice.push_back("too small (" + std::to_string(image.width) + "x" + std::to_string(image.height) +
                           " px; 240 px or more on the shorter side)");
    return q;
}

}  // namespace sdk::ar
