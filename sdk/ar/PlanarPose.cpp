#include "sdk/ar/PlanarPose.h"

#include <opencv2/calib3d.hpp>

#include <cmath>

namespace sdk::ar {

Result<PlanarPose> EstimatePlanarPose(const Quad& corners, const CameraIntrinsics& camera, float targetWidth,
                                      float targetHeight) {
    using R = Result<PlanarPose>;
    if (!(targetWidth > 0) || !(targetHeight > 0)) return R::Fail("target size must be positive");
    if (!(camera.fx > 0) || !(camera.fy > 0)) return R::Fail("focal lengths must be positive");
    for (const auto& c : corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return R::Fail("corner is not finite");
    }
    // Solved in OpenCV's right-handed frames (camera y down; target y down its image, z into it), then
    // both are mirrored in y, which turns them into the engine's frames above.
    const float w = targetWidth / 2, h = targetHeight / 2;
    const std::vector<cv::Point3f> object{{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
    std::vector<cv::Point2f> image;
    for (const auto& c : corners) image.emplace_back(c.x, c.y);
    const cv::Matx33d k(camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1);
    cv::Mat rvec, tvec;
    bool solved = false;
    try {
        solved = cv::solvePnP(object, image, k, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE);
    } catch (const cv::Exception& e) {
        return R::Fail(std::string("pose: ") + e.what());
    }
    if (!solved) return R::Fail("pose: no solution");

    std::vector<cv::Point2f> projected;
    cv::projectPoints(object, rvec, tvec, k, cv::noArray(), projected);
    double squared = 0;
    for (std::size_t i = 0; i < 4; ++i) squared += std::pow(cv::norm(projected[i] - image[i]), 2);

    cv::Matx33d rot;
    cv::Rodrigues(rvec, rot);
    const cv::Vec3d t(tvec.at<double>(0), tvec.at<double>(1), tvec.at<double>(2));
    if (t[2] <= 0) return R::Fail("pose: target behind the camera");
    // Engine rotation = F * rot * F with F = diag(1, -1, 1): the columns are the target's axes.
    const engine::Vector3 forward(float(rot(0, 2)), float(-rot(1, 2)), float(rot(2, 2)));
    const engine::Vector3 up(float(-rot(0, 1)), float(rot(1, 1)), float(-rot(2, 1)));
    PlanarPose pose;
    pose.position = {float(t[0]), float(-t[1]), float(t[2])};
    pose.rotation = engine::Quaternion::LookRotation(forward, up);
    pose.reprojectionError = float(std::sqrt(squared / 4));
    return R::Ok(pose);
}

}  // namespace sdk::ar
