#pragma once
// TrackingOptions: every tunable of image recognition and tracking, with its default, in one place.
//
// Sections: target features, frame features, the retrieval index, geometric verification, tracking.
// Changing the feature or index sections only affects targets added afterwards. Plain value.

#include "sdk/ar/Geometry.h"

namespace sdk::ar {

struct TrackingOptions {
    // --- target features (computed once per target, on whichever thread adds it) ---
    int targetMaxSide = 640;   // px; larger target images are scaled down before detection
    int targetFeatures = 500;  // ORB keypoints kept per target (at most 1024), spread over a grid
    int targetGrid = 8;        // grid cells per side for the spread
    // ORB pyramid levels on the target: enough that its coarsest is about as small as the smallest marker
    // to be found on screen (a 480 px image: 8 levels at 1.3 reach 75 px).
    int targetLevels = 8;
    // px kept clear of the border at each target level (the frame keeps 31): less, so the coarse levels
    // still have room for keypoints.
    int targetEdge = 16;
    float scaleFactor = 1.3f;  // ORB pyramid step, target and frame alike
    // Steep views: each target's features also as a view simulatedTilt times narrower across shows them
    // (1/cos of the viewing angle: 2 is 60 degrees), from simulatedRotations directions, simulatedFeatures
    // each (affine simulation); all within the 1024 a target may have.
    float simulatedTilt = 2.0f;  // <= 1: none (2 costs ~30 KB a target and ~20% more recognition time)
    int simulatedRotations = 4;
    int simulatedFeatures = 120;
    // A second, steeper set of views the same way (2.9 is 70 degrees); <= 1: none.
    float simulatedSteepTilt = 1.0f;
    int simulatedSteepFeatures = 60;
    // The target image is kept for aligning to frames, scaled down to keptImageSide px (longer side) and
    // JPEG-compressed into at most keptImageBytes (lower quality first, then fewer pixels): without the
    // cap it would be most of a target's memory.
    int keptImageSide = 256;
    int keptImageBytes = 12288;

    // --- frame features (every recognition) ---
    int frameMaxSide = 1280;  // px; larger frames are scaled down to find features (alignment uses all)
    int frameFeatures = 1000;
    int frameLevels = 6;
    int frameGrid = 1;  // cells per side the frame's features are spread over (1: strongest anywhere)
    // A frame where nothing is found is searched once more, whole, enlarged by upscaleFactor, at its
    // upscaleLevels finest levels: markers below ~75 px wide on screen. Whole, so that a single frame's
    // result never depends on the frames before it.
    float upscaleFactor = 2.0f;  // <= 1: no second search
    int upscaleFeatures = 1000;
    int upscaleLevels = 1;
    int upscaleCandidates = 4;  // targets verified in it (a frame without a marker pays for both searches)

    // --- retrieval: multi-probe LSH over all targets' descriptors ---
    int lshTables = 8;                // independent hash tables
    int lshKeyBits = 16;              // descriptor bits sampled per key (buckets: 2^bits per table)
    bool lshProbeNeighbours = false;  // also probe every key one bit away: better recall, ~3x the cost
    // Larger buckets hold patterns common to many targets and are not probed: more entries than this, and
    // than this share of the number of targets.
    int lshMaxBucket = 32;
    float lshMaxBucketShare = 0.25f;
    int voteMaxDistance = 64;  // Hamming bits (of 256); nearer neighbours vote for their target
    int minVotes = 8;          // a target needs this many to be verified
    // Targets verified per search, most votes first. Votes barely tell the shown target from chance ones, and
    // a chance one is turned away in about half a millisecond (too few inliers of a quick fit).
    int maxCandidates = 8;

    // --- geometric verification of a candidate ---
    float ratio = 0.8f;         // Lowe's test: best over second-best distance, against one target
    int matchMaxDistance = 80;  // Hamming bits
    int minMatches = 12;
    double ransacThreshold = 3.0;  // px, reprojection
    int minInliers = 10;  // few: small and steep views have few, and the photometric check stands behind them
    float minInlierRatio = 0.25f;  // inliers over ratio-tested matches
    QuadLimits quad;               // the warped target outline must look like a real view
    // The inliers' convex hull must cover this share of the target: a homography fitted on one small part
    // of it puts the far corners anywhere.
    float minInlierCoverage = 0.1f;
    // And below this, unless lowCoverageMinInliers or more back it, the photometric check must find at least
    // lowCoverageMinAgreeing of the cells agreeing: an outline extrapolated from a corner of the target on a
    // few inliers is most often a little off.
    float lowInlierCoverage = 0.2f;
    int lowCoverageMinInliers = 40;
    float lowCoverageMinAgreeing = 0.9f;
    int maxDetections = 4;         // per recognition
    bool refine = true;            // sharpen each homography by optical flow from the warped target
    int refinePoints = 150;        // target keypoints followed for that, spread over the target
    double refineThreshold = 1.0;  // px, for the refit after refinement
    // Aligning the kept image to the frame (refinement and tracking) works on a coarser scale of the frame
    // where the kept image would be enlarged more than this: blurred that much beside the frame, it aligns
    // less exactly.
    float alignMaxZoom = 2.5f;

    // --- photometric check: the frame under the homography sampled back onto the target and compared with
    // the kept image cell by cell (normalised cross-correlation), so that no wrong outline is reported ---
    bool photometricCheck = true;
    int checkGrid = 6;              // cells per side
    float checkMinCellNcc = 0.7f;   // a cell agrees at this correlation or more
    float checkMinAgreeing = 0.6f;  // share of the textured cells in view that must agree, to report a find
    // Or this share when the cells that disagree are all of one piece, as under a hand or a visitor in front
    // (a wrong outline disagrees all over); <= 0: never.
    float checkMinAgreeingOccluded = 0.5f;
    // Where the agreeing cells line up best within checkShiftSearch px (of a compared image at most 128 px
    // across) gives an affine correction of the outline; a find whose corners it moves more than
    // checkMaxCornerShift frame px is moved there and aligned again, and turned away if it still does not
    // line up (an outline fitted to one part of the target is often off at the far corners).
    // checkShiftSearch 0: not measured.
    int checkShiftSearch = 3;
    float checkMaxCornerShift = 3.0f;
    float trackMinAgreeing = 0.35f;  // and to keep a tracked target
    int trackCheckFailures = 3;      // frames in a row failing it before a tracked target is dropped
    int trackCheckSide = 128;        // px, longer side compared while tracking (finds use the kept image's)
    // A find failing the check is aligned densely (ECC on the kept image at most denseMaxSide px) and
    // checked again.
    bool denseRefine = true;
    // Also a find that passes but correlates less than this (blur or a slightly wrong outline), keeping
    // whichever alignment correlates better. 1: every find (about 1 ms each; fewer outlines a little off).
    float denseBelowNcc = 1.0f;
    int denseMaxSide = 128;
    int denseIterations = 30;

    // --- tracking: each frame the kept image is aligned to the view, falling back to optical flow from the
    // previous frame (with a forward-backward check) where it no longer lines up ---
    int maxTrackedTargets = 4;  // recognition stops looking for more beyond this
    int redetectInterval = 15;  // frames between recognitions while something is tracked
    // Every this many frames a tracked target is also found afresh near its outline (features and
    // verification against it alone), and moved where the find puts it when that is more than
    // trackRecheckMinShift px away and agrees at least as well: drift is put back. One target a frame at
    // most; each find that leaves the outline where it was doubles that target's interval, up to
    // trackRecheckMaxInterval. <= 0: never.
    int trackRecheckInterval = 10;
    int trackRecheckMaxInterval = 20;
    float trackRecheckMinShift = 3.0f;
    // A tracked outline agreeing less than a find must is aligned densely (ECC, as for finds) on the kept
    // image at most this many px on its longer side: while tracking it is near, and a small image is cheap.
    // 0: never.
    int trackDenseSide = 64;
    // And a tracked outline correlating less than this on average (textured cells) is aligned again from
    // the last frame's outline and densely, keeping whichever correlates best.
    float trackRealignBelowNcc = 0.85f;
    int maxTrackPoints = 100;     // per target
    int lkWindow = 21;            // px, side of the optical flow window
    int lkLevels = 3;             // pyramid levels above the base, for the flow between frames
    int alignLevels = 2;          // and for aligning the kept image, where the motion is predicted
    int lkIterations = 10;        // per level and point
    float lkEpsilon = 0.03f;      // px; a smaller step ends the iterations
    float lkMaxBackError = 1.0f;  // px, forward-backward check of the fallback; <= 0 turns it off
    // Frames in a row a target may be followed by the fallback alone before it is lost: from frame to
    // frame errors add up (a weakly textured target slides off), so it must line up with its own image
    // again soon.
    int trackMaxFlowFrames = 4;
    double trackRansacThreshold = 2.5;
    int minTrackPoints = 12;           // fewer inliers and the target is lost
    float minVisibleFraction = 0.25f;  // of the target's keypoints projecting inside the frame
};

}  // namespace sdk::ar
