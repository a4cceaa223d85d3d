#pragma once
// Photometric check and dense alignment of a homography against a target's kept image, for sdk/ar (OpenCV
// inside; include from sdk/ar .cpp files only). Feature inliers only say that some points agree; comparing
// the pixels over the whole target says whether the outline is right.

#include <opencv2/core.hpp>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/detail/TargetStore.h"

namespace sdk::ar::detail {

struct PhotometricParams {
    int grid = 6;              // cells per side over the target
    float minCellDev = 8;      // grey levels: plainer cells of the target are judged by brightness alone
    float minCellNcc = 0.5f;   // a cell agrees at this normalised cross-correlation or more
    float minAgreeing = 0.5f;  // share of the judged cells that must agree
    // Or this share, when the cells that disagree are all of one piece (side by side on the grid), as under
    // a hand or a visitor in front: a wrong outline disagrees all over. <= 0 or >= minAgreeing: never.
    float minAgreeingOccluded = 0;
    float minOccludedNcc = 0.85f;   // and the cells that agree then must correlate this well on average
    int minCells = 4;               // textured cells in view needed for any verdict
    float maxPlainDifference = 24;  // grey levels between a plain cell and what the target's predicts there
    float smoothing = 1.0f;  // px of the compared scale: a Gaussian over both, for small residual shifts
    int maxSide = 256;       // px, the compared image's longer side at most (the cost goes with its area)
    // Each agreeing cell is also matched at small shifts around where the outline puts it, and an affine
    // correction fitted to where the cells line up best: how far that moves the target's corners (frame px)
    // is reported, so that an outline right in the middle and off at the corners can be turned away. 0: not
    // measured.
    int shiftSearch = 0;  // px of the compared scale (at most 128 px across), either way
};

struct PhotometricResult {
    int cells = 0;          // judged: in view
    bool occluded = false;  // passed as partly covered: the cells that disagree are all of one piece
    int textured = 0;       // of those, textured in the target
    int agreeing = 0;       // of all judged
    float meanNcc = 0;      // over the textured ones
    bool passed = false;
    float cornerShift = 0;  // frame px the cells' best alignment moves the farthest corner (when passed)
    // That alignment as a correction of the homography checked: h * correction (target px -> target px).
    cv::Matx33d correction = cv::Matx33d::eye();
    float share() const { return cells > 0 ? float(agreeing) / float(cells) : 0.0f; }
};

inline PhotometricParams CheckParams(const TrackingOptions& o, float minAgreeing, int maxSide) {
    PhotometricParams p;
    p.maxSide = maxSide;
    p.grid = o.checkGrid;
    p.minCellNcc = o.checkMinCellNcc;
    p.minAgreeing = minAgreeing;
    p.minAgreeingOccluded = o.checkMinAgreeingOccluded;
    return p;
}

// The frame under h (target px -> frame px) sampled back onto the target at about its size on screen (at
// most the kept image's), compared with the kept image cell by cell.
PhotometricResult CheckPhotometric(const Target& target, const cv::Mat& kept, const Homography& h,
                                   const cv::Mat& frame, const PhotometricParams& params);

// Dense alignment of the kept image to the frame (enhanced correlation coefficient, coarse to fine) from h;
// false (h unchanged) when it does not converge. maxSide bounds the compared image, and so the cost.
bool AlignDense(const Target& target, const cv::Mat& kept, const cv::Mat& frame, int maxSide, int iterations,
                Homography& h);

}  // namespace sdk::ar::detail
