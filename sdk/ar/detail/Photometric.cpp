#include "sdk/ar/detail/Photometric.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace sdk::ar::detail {
namespace {

// The kept image at the size the target has on screen (capped), and the part of the frame around the
// target at the same resolution: frame detail finer than the kept image cannot be compared.
struct Sampling {
    cv::Mat templ;            // kept image, resized
    cv::Mat work;             // frame around the target, resized by `a`
    cv::Matx33d toWork;       // frame px -> work px
    cv::Matx33d fromTempl;    // template px -> target px
    cv::Matx33d templToWork;  // template px -> work px under h
};

bool Prepare(const Target& target, const cv::Mat& kept, const Homography& h, const cv::Mat& frame,
             int maxSide, float marginShare, Sampling& s) {
    if (kept.empty() || frame.empty()) return false;
    const float width = float(target.info.imageWidth), height = float(target.info.imageHeight);
    const Quad q = ProjectRect(h, width, height);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& c : q) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    const auto edge = [](engine::Vector2 a, engine::Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // Frame px per target px, the larger of the two directions.
    const float onScreen = std::max(std::max(edge(q[0], q[1]), edge(q[3], q[2])) / width,
                                    std::max(edge(q[0], q[3]), edge(q[1], q[2])) / height);
    const int side = std::max(kept.cols, kept.rows);
    const float longSide = std::max(width, height) * onScreen;
    const float templSide = std::clamp(longSide, 16.0f, float(std::min(side, maxSide)));
    const double t = double(templSide) / side;  // template px per kept px
    const int tw = std::max(8, int(std::lround(kept.cols * t))),
              th = std::max(8, int(std::lround(kept.rows * t)));
    cv::resize(kept, s.templ, cv::Size(tw, th), 0, 0, t < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    const double sx = width / tw, sy = height / th;
    s.fromTempl = cv::Matx33d(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);

    const double framePerTempl = double(onScreen) * std::max(sx, sy);
    const double a = framePerTempl > 1.5 ? 1.0 / framePerTempl : 1.0;
    const float margin = marginShare * std::max(x1 - x0, y1 - y0) + 2;
    const cv::Rect roi = cv::Rect(cv::Point(int(std::floor(x0 - margin)), int(std::floor(y0 - margin))),
                                  cv::Point(int(std::ceil(x1 + margin)), int(std::ceil(y1 + margin)))) &
                         cv::Rect(0, 0, frame.cols, frame.rows);
    if (roi.width * a < 8 || roi.height * a < 8) return false;
    if (a < 1) {
        cv::resize(frame(roi), s.work, cv::Size(), a, a, cv::INTER_AREA);
    } else {
        s.work = frame(roi);
    }
    const double shift = 0.5 * a - 0.5;
    s.toWork = cv::Matx33d(a, 0, -a * roi.x + shift, 0, a, -a * roi.y + shift, 0, 0, 1);
    s.templToWork = s.toWork * cv::Matx33d(h.data()) * s.fromTempl;
    return true;
}

bool InsideWork(const cv::Matx33d& m, double x, double y, const cv::Size& size) {
    const cv::Vec3d p = m * cv::Vec3d(x, y, 1);
    if (p[2] <= 0) return false;
    const double u = p[0] / p[2], v = p[1] / p[2];
    return u >= 0 && v >= 0 && u <= size.width - 1 && v <= size.height - 1;
}

struct Cell {
    cv::Rect rect;
    double meanA, devA, meanB, devB;
    int i, j;  // on the grid
};

// How far (frame px) the farthest corner moves under the affine correction that lines the agreeing textured
// cells up best: each is searched for within shiftSearch px around where the outline puts it.
float CornerShift(const cv::Mat& a, const cv::Mat& b, const std::vector<Cell>& cells,
                  const std::vector<int>& verdict, int gx, const Sampling& s, const PhotometricParams& p,
                  cv::Matx33d& correction) {
    // At most 128 px across: the search costs with the area, and a pixel there is still a pixel or less of
    // the frame's for markers up to that size.
    const double down = std::min(1.0, 128.0 / std::max(a.cols, a.rows));
    cv::Mat sa = a, sb = b;
    if (down < 1) {
        cv::resize(a, sa, cv::Size(), down, down, cv::INTER_AREA);
        cv::resize(b, sb, sa.size(), 0, 0, cv::INTER_AREA);
    }
    const int r = p.shiftSearch;
    std::vector<cv::Point2f> from, to;
    for (const auto& c : cells) {
        if (c.devA < p.minCellDev || verdict[std::size_t(c.j * gx + c.i)] != 1) continue;
        const cv::Rect cell(int(c.rect.x * down), int(c.rect.y * down), int(c.rect.width * down),
                            int(c.rect.height * down));
        const cv::Rect inner(cell.x + r, cell.y + r, cell.width - 2 * r, cell.height - 2 * r);
        if (inner.width < 5 || inner.height < 5) continue;
        const cv::Rect around =
            cv::Rect(inner.x - r, inner.y - r, inner.width + 2 * r, inner.height + 2 * r) &
            cv::Rect(0, 0, sb.cols, sb.rows);
        if (around.width != inner.width + 2 * r || around.height != inner.height + 2 * r) continue;
        cv::Mat score;
        cv::matchTemplate(sb(around), sa(inner), score, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(score, nullptr, &best, nullptr, &at);
        if (!(best >= p.minCellNcc)) continue;
        // Sub-pixel: a parabola through the peak and its neighbours, each way.
        const auto vertex = [](float l, float m, float h) {
            const float d = l - 2 * m + h;
            return d < 0 ? std::clamp(0.5f * (l - h) / d, -0.5f, 0.5f) : 0.0f;
        };
        float dx = float(at.x - r), dy = float(at.y - r);
        if (at.x > 0 && at.x < score.cols - 1)
            dx += vertex(score.at<float>(at.y, at.x - 1), score.at<float>(at.y, at.x),
                         score.at<float>(at.y, at.x + 1));
        if (at.y > 0 && at.y < score.rows - 1)
            dy += vertex(score.at<float>(at.y - 1, at.x), score.at<float>(at.y, at.x),
                         score.at<float>(at.y + 1, at.x));
        const cv::Point2f centre(float(inner.x) + 0.5f * float(inner.width - 1),
                                 float(inner.y) + 0.5f * float(inner.height - 1));
        from.push_back(centre * float(1 / down));
        to.push_back((centre + cv::Point2f(dx, dy)) * float(1 / down));
    }
    if (from.size() < 4) return 0;
    cv::Mat affine = cv::estimateAffine2D(from, to, cv::noArray(), cv::LMEDS);
    if (affine.empty()) return 0;
    const cv::Matx33d toFrame = s.toWork.inv() * s.templToWork;
    cv::Matx33d fix = cv::Matx33d::eye();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) fix(i, j) = affine.at<double>(i, j);
    float worst = 0;
    const float w = float(a.cols - 1), h = float(a.rows - 1);
    for (const cv::Point2f q : {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h)}) {
        const cv::Vec3d was = toFrame * cv::Vec3d(q.x, q.y, 1), now = toFrame * fix * cv::Vec3d(q.x, q.y, 1);
        if (was[2] <= 0 || now[2] <= 0) return std::numeric_limits<float>::infinity();
        worst = std::max(
            worst, float(std::hypot(was[0] / was[2] - now[0] / now[2], was[1] / was[2] - now[1] / now[2])));
    }
    correction = s.fromTempl * fix * s.fromTempl.inv();
    return worst;
}

}  // namespace

PhotometricResult CheckPhotometric(const Target& target, const cv::Mat& kept, const Homography& h,
                                   const cv::Mat& frame, const PhotometricParams& p) {
    PhotometricResult result;
    Sampling s;
    if (!Prepare(target, kept, h, frame, p.maxSide, 0, s)) return result;
    cv::Mat seen;
    cv::warpPerspective(s.work, seen, cv::Mat(s.templToWork), s.templ.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    cv::Mat a, b;
    s.templ.convertTo(a, CV_32F);
    seen.convertTo(b, CV_32F);
    if (p.smoothing > 0) {
        cv::GaussianBlur(a, a, cv::Size(), p.smoothing);
        cv::GaussianBlur(b, b, cv::Size(), p.smoothing);
    }
    const int gx = std::clamp(a.cols / 6, 1, p.grid), gy = std::clamp(a.rows / 6, 1, p.grid);
    std::vector<Cell> cells;
    for (int j = 0; j < gy; ++j) {
        for (int i = 0; i < gx; ++i) {
            const int cx0 = a.cols * i / gx, cx1 = a.cols * (i + 1) / gx;
            const int cy0 = a.rows * j / gy, cy1 = a.rows * (j + 1) / gy;
            // Judged only where the whole cell is in the frame.
            if (!InsideWork(s.templToWork, cx0, cy0, s.work.size()) ||
                !InsideWork(s.templToWork, cx1 - 1, cy0, s.work.size()) ||
                !InsideWork(s.templToWork, cx1 - 1, cy1 - 1, s.work.size()) ||
                !InsideWork(s.templToWork, cx0, cy1 - 1, s.work.size()))
                continue;
            Cell c{cv::Rect(cx0, cy0, cx1 - cx0, cy1 - cy0), 0, 0, 0, 0, i, j};
            cv::Scalar ma, sa, mb, sb;
            cv::meanStdDev(a(c.rect), ma, sa);
            cv::meanStdDev(b(c.rect), mb, sb);
            c.meanA = ma[0], c.devA = sa[0], c.meanB = mb[0], c.devB = sb[0];
            cells.push_back(c);
        }
    }
    if (cells.empty()) return result;
    // The camera's exposure, as a gain and offset from the target's grey levels to the frame's, fitted on
    // the cell means (a hand or glare over some cells moves it less than a fit on pixels).
    double sa = 0, sb = 0, saa = 0, sab = 0;
    for (const auto& c : cells)
        sa += c.meanA, sb += c.meanB, saa += c.meanA * c.meanA, sab += c.meanA * c.meanB;
    const double n = double(cells.size());
    const double varA = saa / n - (sa / n) * (sa / n);
    double gain = varA > 1 ? (sab / n - (sa / n) * (sb / n)) / varA : 1.0;
    gain = std::clamp(gain, 1.0 / 3, 3.0);
    const double offset = sb / n - gain * sa / n;
    double nccSum = 0, agreeingNcc = 0;
    int textured = 0, agreeingTextured = 0;
    // Per grid cell: -1 not judged, 0 disagrees, 1 agrees.
    std::vector<int> verdict(std::size_t(gx * gy), -1);
    for (const auto& c : cells) {
        bool agrees;
        if (c.devA >= p.minCellDev) {
            double ncc = 0;
            if (c.devB >= 1) {
                const cv::Mat da = a(c.rect) - c.meanA, db = b(c.rect) - c.meanB;
                ncc = da.dot(db) / (double(c.rect.area()) * c.devA * c.devB);
            }
            nccSum += ncc;
            ++textured;
            agrees = ncc >= p.minCellNcc;
            if (agrees) agreeingNcc += ncc, ++agreeingTextured;
        } else {
            // A plain part of the target must look plain, and about as bright, in the frame.
            const double expected = gain * c.meanA + offset;
            agrees = c.devB <= std::max(2.0 * p.minCellDev, 2.0 * gain * c.devA + 4) &&
                     std::abs(c.meanB - expected) <= p.maxPlainDifference;
        }
        ++result.cells;
        result.agreeing += agrees;
        verdict[std::size_t(c.j * gx + c.i)] = agrees ? 1 : 0;
    }
    result.textured = textured;
    result.passed = textured >= p.minCells && result.share() >= p.minAgreeing;
    // What is in view of a partly covered target lines up as well as an uncovered one would; a slightly
    // wrong outline agrees only loosely where it agrees at all.
    if (!result.passed && p.minAgreeingOccluded > 0 && agreeingTextured >= p.minCells &&
        result.share() >= p.minAgreeingOccluded && agreeingNcc / agreeingTextured >= p.minOccludedNcc) {
        // One piece each: the cells that disagree (the cover) and those that agree (the rest of the target in
        // view), every cell of a kind reached from the first through neighbours of its kind.
        std::vector<int> seen = verdict;
        const auto piece = [&](int kind) {
            std::vector<int> stack;
            int reached = 0;
            for (int k = 0; k < gx * gy && stack.empty(); ++k) {
                if (seen[std::size_t(k)] == kind) {
                    seen[std::size_t(k)] = -2;
                    stack.push_back(k);
                }
            }
            while (!stack.empty()) {
                const int k = stack.back();
                stack.pop_back();
                ++reached;
                const int i = k % gx, j = k / gx;
                for (const auto& [di, dj] :
                     {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int ni = i + di, nj = j + dj;
                    if (ni < 0 || nj < 0 || ni >= gx || nj >= gy) continue;
                    int& v = seen[std::size_t(nj * gx + ni)];
                    if (v != kind) continue;
                    v = -2;
                    stack.push_back(nj * gx + ni);
                }
            }
            return reached;
        };
        result.occluded = piece(0) == result.cells - result.agreeing && piece(1) == result.agreeing;
        result.passed = result.occluded;
    }
    if (textured > 0) result.meanNcc = float(nccSum / textured);
    if (result.passed && p.shiftSearch > 0)
        result.cornerShift = CornerShift(a, b, cells, verdict, gx, s, p, result.correction);
    return result;
}

bool AlignDense(const Target& target, const cv::Mat& kept, const cv::Mat& frame, int maxSide, int iterations,
                Homography& h) {
    Sampling s;
    if (!Prepare(target, kept, h, frame, maxSide, 0.15f, s)) return false;
    cv::Mat warp;
    cv::Mat(s.templToWork).convertTo(warp, CV_32F);
    try {
        cv::findTransformECC(
            s.templ, s.work, warp, cv::MOTION_HOMOGRAPHY,
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, iterations, 1e-4),
            cv::noArray(), 1);
    } catch (const cv::Exception&) {
        return false;  // did not converge
    }
    cv::Matx33d m;
    warp.convertTo(cv::Mat(3, 3, CV_64F, m.val), CV_64F);
    const cv::Matx33d out = s.toWork.inv() * m * s.fromTempl.inv();
    if (std::abs(out(2, 2)) < 1e-12) return false;
    for (int i = 0; i < 9; ++i) h[std::size_t(i)] = out(i / 3, i % 3) / out(2, 2);
    return true;
}

}  // namespace sdk::ar::detail
