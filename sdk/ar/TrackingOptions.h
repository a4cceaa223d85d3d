#pragma once
// TrackingOptions: every tunable of image recognition and tracking, with its default, in one place.
//
// Sections: target features, the retrieval index, geometric verification, frame-to-frame tracking.
// Changing the feature or index sections only affects targets added afterwards. Plain value.

#include "sdk/ar/Geometry.h"

namespace sdk::ar {

struct TrackingOptions {
    // --- target features (computed once per target, on whichever thread adds it) ---
    int targetMaxSide = 640;   // px; larger target images are scaled down before detection
    int targetFeatures = 500;  // ORB keypoints kept per target, spread over a grid
    int targetGrid = 8;        // grid cells per side for the spread
    int targetLevels = 5;      // ORB pyramid levels on the target
    float scaleFactor = 1.3f;  // ORB pyramid step, target and frame alike

    // --- frame features (every recognition) ---
    int frameFeatures = 1000;
    int frameLevels = 6;

    // --- retrieval: multi-probe LSH over all targets' descriptors ---
    int lshTables = 8;                // independent hash tables
    int lshKeyBits = 16;              // descriptor bits sampled per key (buckets: 2^bits per table)
    bool lshProbeNeighbours = false;  // also probe every key one bit away: better recall, ~3x the cost
    int lshMaxBucket = 32;            // larger buckets hold patterns common to many targets: not probed
    int voteMaxDistance = 64;         // Hamming bits (of 256); nearer neighbours vote for their target
    int minVotes = 8;                 // a target needs this many to be verified
    int maxCandidates = 4;            // targets verified per frame, most votes first

    // --- geometric verification of a candidate ---
    float ratio = 0.8f;         // Lowe's test: best over second-best distance, against one target
    int matchMaxDistance = 80;  // Hamming bits
    int minMatches = 12;
    double ransacThreshold = 3.0;  // px, reprojection
    int minInliers = 15;
    float minInlierRatio = 0.25f;  // inliers over ratio-tested matches
    QuadLimits quad;               // the warped target outline must look like a real view
    int maxDetections = 4;         // per recognition
    bool refine = true;            // sharpen each homography by optical flow from the warped target
    double refineThreshold = 1.0;  // px, for the refit after refinement

    // --- frame-to-frame tracking ---
    int maxTrackedTargets = 4;    // recognition stops looking for more beyond this
    int redetectInterval = 10;    // frames between recognitions while something is tracked
    int maxTrackPoints = 200;     // per target
    int lkWindow = 21;            // px, side of the optical flow window
    int lkLevels = 3;             // pyramid levels above the base
    float lkMaxBackError = 1.0f;  // px, forward-backward check; <= 0 turns it off
    double trackRansacThreshold = 2.5;
    int minTrackPoints = 12;           // fewer inliers and the target is lost
    float minVisibleFraction = 0.25f;  // of the target's keypoints projecting inside the frame
};

}  // namespace sdk::ar
