// The virtual camera: what it draws agrees with the truth it reports, and the truth with an independent
// pinhole projection and with EstimatePlanarPose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CameraTestScenes.h"
#include "sdk/ar/PlanarPose.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// World point -> frame px through the camera at `camera`, written out from the conventions: camera +Z
// forward, +Y up the image, pixel y down.
engine::Vector2 ProjectWorld(const Vector3& world, const WorldPose& camera, const CameraIntrinsics& k) {
    // The inverse rotation turns the offset from the camera into camera axes. The division needs
    // c.z above zero, so this is only for points in front. A point at (0.5, 0, 4) lands 0.125 * fx
    // right of cx; y is subtracted because rows count downwards.
    const Vector3 c = Quaternion::Inverse(camera.rotation) * (world - camera.position);
    return {k.cx + k.fx * c.x / c.z, k.cy - k.fy * c.y / c.z};
}

// Adds a 400 x 300 patterned target and returns the scene's own entry for it. The reference points
// into the scene's list, so the scene must outlive it and later additions should not be made while
// it is held.
const VirtualTarget& AddTextured(VirtualScene& scene, const std::string& name, const WorldPose& pose,
                                 float width, std::uint32_t seed = 1) {
    auto added = scene.Add(name, MakeTargetImage(seed, 400, 300), pose, width);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(added) << added.error;
    return scene.targets().back();
}

struct ViewCase {
    const char* name;
    ViewPoint view;
    float tilt;  // expected, degrees; negative: not checked
};
// gtest finds this through the argument's namespace, so it must stay beside ViewCase; otherwise a
// failing case is printed as raw bytes.
void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}  // readable in test listings

class VirtualCameraViews : public ::testing::TestWithParam<ViewCase> {};

// Checks the reported truth in three ways: its corners against ProjectWorld, the pose recovered
// from those corners, and the pose it states. The target is itself moved and turned, so a rotation
// applied in the wrong order or space would show.
TEST_P(VirtualCameraViews, TruthCornersAreTheProjectionAndGiveBackThePose) {
    VirtualScene scene = PlainScene();
    const VirtualTarget& target =
        AddTextured(scene, "t", At(0.5f, 1.2f, 3, Quaternion::Euler(5, 20, -3)), 0.8f);
    const WorldPose camera = LookAt(target, GetParam().view);
    VirtualCamera cam(scene, CameraPath::Still(camera), {}, GreyCamera());
    ASSERT_TRUE(cam.Open());
    const auto frame = cam.Read(0);
    ASSERT_TRUE(frame) << frame.error;
    ASSERT_TRUE(frame->hasTruth);
    ASSERT_EQ(frame->truth.size(), 1u);
    const TargetTruth& truth = frame->truth[0];
    EXPECT_EQ(truth.name, "t");
    EXPECT_FALSE(truth.partlyBehind);

    const float w = target.width / 2, h = target.height() / 2;
    // The corners in the target's own plane, x to the right and y up, in the order the truth lists
    // them and EstimatePlanarPose takes them.
    const Vector3 local[4] = {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};  // TL, TR, BR, BL
    for (std::size_t i = 0; i < 4; ++i) {
        const auto expected = ProjectWorld(target.pose.position + target.pose.rotation * local[i], camera,
                                           cam.info().intrinsics);
        EXPECT_NEAR(truth.corners[i].x, expected.x, 0.02f) << "corner " << i;
        EXPECT_NEAR(truth.corners[i].y, expected.y, 0.02f) << "corner " << i;
    }

    // The target as seen from the camera: both position and rotation are taken into camera space
    // by the inverse camera rotation, which is the space of the two poses compared below.
    const Vector3 position = Quaternion::Inverse(camera.rotation) * (target.pose.position - camera.position);
    const Quaternion rotation = Quaternion::Inverse(camera.rotation) * target.pose.rotation;
    const auto pose = EstimatePlanarPose(truth.corners, cam.info().intrinsics, target.width, target.height());
    ASSERT_TRUE(pose) << pose.error;
    EXPECT_LT(Vector3::Distance(pose->position, position), 0.005f * position.magnitude());
    EXPECT_LT(Quaternion::Angle(pose->rotation, rotation), 0.5f);
    // The stated pose is held to far tighter limits than the estimated one, because it does not go
    // through projected corners and back.
    EXPECT_LT(Vector3::Distance(truth.pose.position, position), 1e-4f);
    EXPECT_LT(Quaternion::Angle(truth.pose.rotation, rotation), 0.05f);
    if (GetParam().tilt >= 0) {
        EXPECT_NEAR(truth.tiltDegrees, GetParam().tilt, 0.2f);
    }
}

// Roll turns the view about its own axis and adds no tilt, so a pitch of -15 with a roll of 10
// still expects 15. The last case mixes yaw, pitch and a shift and leaves its tilt unchecked.
// gtest builds test names from these strings, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(Views, VirtualCameraViews,
                         ::testing::Values(ViewCase{"FaceOn", {1.5f}, 0}, ViewCase{"Yawed", {2.0f, 25}, 25},
                                           ViewCase{"PitchedAndRolled", {1.2f, 0, -15, 10}, 15},
                                           ViewCase{
                                               "ObliqueAndShifted", {3.0f, -35, 10, 0, {0.2f, -0.1f}}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A grey-and-white target on black: the lit pixels are those whose centres lie in the truth quad, and the
// step between its halves lands where the projection puts it, at every pyramid level.
TEST(VirtualCamera, DrawsTheTargetExactlyInsideItsTruthQuad) {
    // The left half is 60 and the right half 255. Both are far above the black background, and
    // their midpoint, 157.5, marks the step between them.
    GrayImage split(400, 300, 255);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x) split.at(x, y) = 60;
    VirtualScene scene = PlainScene(0);
    ASSERT_TRUE(scene.Add("t", split, At(0, 0, 0), 1.0f));
    const VirtualTarget& target = scene.targets()[0];
    struct Case {
        float fill, yaw;
    };
    // The fills run from enlarging to strong shrinking: at 0.9 the 400 px image spans about 576 of
    // 640 px, at 0.08 only about 51, or nearly 8 image px to a frame px. The yawed cases make the
    // scale vary across the target.
    for (const Case c :
         {Case{0.9f, 0}, Case{0.45f, 0}, Case{0.45f, 40}, Case{0.2f, 40}, Case{0.08f, 0}, Case{0.08f, 40}}) {
        SCOPED_TRACE("fill " + std::to_string(c.fill) + " yaw " + std::to_string(c.yaw));
        const WorldPose camera = LookAt(target, {DistanceToFill(1.0f, c.fill), c.yaw});
        const auto frame = Film(scene, camera);
        ASSERT_EQ(frame.truth.size(), 1u);
        const Quad& q = frame.truth[0].corners;
        ASSERT_FLOAT_EQ(frame.truth[0].visibleFraction, 1.0f);
        int lit = 0;
        // 30 is half the darker level, so both halves count as lit and the background does not.
        for (auto v : frame.image.bytes) lit += v >= 30;
        double perimeter = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            perimeter += std::hypot(q[(i + 1) % 4].x - q[i].x, q[(i + 1) % 4].y - q[i].y);
        }
        // A count of pixel centres differs from the true area only along the outline, so the
        // allowance grows with the perimeter. At fill 0.08 face-on, the quad is about 51 x 38 px:
        // area 1966, perimeter 179, allowance about 94.
        EXPECT_NEAR(lit, QuadArea(q), 0.5 * perimeter + 4);

        // Pixel centres 199 and 200 of the image hold the two levels: halfway between them is the step.
        const Vector3 step = target.pose.rotation * Vector3(-0.5f / 400, 0, 0) + target.pose.position;
        // Image px x lies at x / 400 - 0.5 across the target of width 1, so 199.5, midway between
        // the two centres, is at -0.5 / 400.
        const auto expected = ProjectWorld(step, camera, IntrinsicsForFieldOfView(640, 480));
        const int row = int(std::lround(expected.y));
        // Stays -1 if no crossing is found, which then fails the comparison below.
        float crossing = -1;
        for (int x = 1; x < 640 && crossing < 0; ++x) {
            const float a = frame.image.at(x - 1, row), b = frame.image.at(x, row);
            // Interpolates between two neighbouring pixels: 60 and 255 put the crossing exactly
            // halfway. The outer edge, from 0 to 60, does not reach 157.5, so the first crossing
            // from the left is the step itself. The condition also keeps b - a above zero.
            if (a < 157.5f && b >= 157.5f) crossing = float(x - 1) + (157.5f - a) / (b - a);
        }
        EXPECT_NEAR(crossing, expected.x, 0.3f);
    }
}

TEST(VirtualCamera, VisibleFractionCountsWhatIsInTheFrameAndUncovered) {
    VirtualScene scene = PlainScene(0);
    ASSERT_TRUE(scene.Add("t", GrayImage(400, 300, 255), At(0, 0, 5), 1.0f));
    // Far off to the side and out of view. It is there so that an occlusion can name a target
    // other than \"t\" and be shown to leave \"t\" alone.
    ASSERT_TRUE(scene.Add("other", GrayImage(40, 40, 255), At(50, 0, 5), 1.0f));
    const VirtualTarget& target = scene.targets()[0];
    const float distance = DistanceToFill(1.0f, 0.5f);
    const CameraIntrinsics k = IntrinsicsForFieldOfView(640, 480);
    struct Case {
        const char* name;
        engine::Vector2 shift;
        std::vector<Occlusion> occlusions;
        float visible;
    };
    // The second case shifts by cx * distance / fx, which projects to fx * (cx * distance / fx) /
    // distance = cx pixels. That moves the target's centre from the middle of the frame onto its
    // left edge and leaves half in view.
    const Case cases[] = {
        {"whole", {}, {}, 1.0f},
        {"half beyond the left edge", {k.cx * distance / k.fx, 0}, {}, 0.5f},
        {"a third hidden from the left", {}, {{"t", 0.3f, OcclusionSide::Left}}, 0.7f},
        {"half hidden in the centre", {}, {{"", 0.5f, OcclusionSide::Centre}}, 0.5f},
        {"a quarter hidden from the bottom", {}, {{"t", 0.25f, OcclusionSide::Bottom}}, 0.75f},
        {"another target's occluder", {}, {{"other", 0.5f, OcclusionSide::Right}}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameEffects effects;
        effects.occlusions = c.occlusions;
        const auto frame = Film(scene, LookAt(target, {distance, 0, 0, 0, c.shift}), EffectSchedule(effects));
        // Looked up by name, since the truth is in drawing order and need not hold every target.
        const TargetTruth* truth = TruthFor(frame.truth, "t");
        ASSERT_NE(truth, nullptr);
        EXPECT_NEAR(truth->visibleFraction, c.visible, 0.035f);
        // What is drawn agrees: the share of the truth quad still pure white.
        int white = 0;
        // Only uncovered target pixels are pure white: the background is black, and an occluder
        // drawn in 255 would spoil this count. The quad's area includes what lies beyond the
        // frame, so the share drops for that part too.
        for (auto v : frame.image.bytes) white += v == 255;
        EXPECT_NEAR(white / QuadArea(truth->corners), c.visible, 0.05);
    }
}

TEST(VirtualCamera, NearerTargetHidesTheOneBehindIt) {
    VirtualScene scene = PlainScene(0);
    ASSERT_TRUE(scene.Add("far", GrayImage(200, 200, 255), At(0, 0, 4), 2.0f));
    // Half as wide at half the distance, shifted left: its shadow covers the far one's left half.
    ASSERT_TRUE(scene.Add("near", GrayImage(200, 200, 100), At(-0.5f, 0, 2), 1.0f));
    // Seen from the origin, the far target spans x / z from -0.25 to 0.25 and the near one from
    // -0.5 to 0. Both reach 0.25 up and down, so exactly the far one's left half is hidden.
    const auto frame = Film(scene, At(0, 0, 0));
    ASSERT_EQ(frame.truth.size(), 2u);
    EXPECT_EQ(frame.truth[0].name, "far");  // drawing order: farthest first
    EXPECT_NEAR(frame.truth[0].visibleFraction, 0.5f, 0.035f);
    EXPECT_NEAR(frame.truth[1].visibleFraction, 1.0f, 0.001f);
    const CameraIntrinsics k = IntrinsicsForFieldOfView(640, 480);
    // The two probes sit at x / z = 0.125 and -0.125, the middle of the far target's right and
    // left halves: the right one shows the far target's 255, the left one the near target's 100.
    EXPECT_EQ(frame.image.at(int(k.cx + k.fx * 0.5f / 4), 240), 255);
    EXPECT_EQ(frame.image.at(int(k.cx - k.fx * 0.5f / 4), 240), 100);
}

TEST(VirtualCamera, TargetsItCannotSeeAreNeitherDrawnNorReported) {
    struct Case {
        const char* name;
        WorldPose pose;
    };
    // A target with no rotation faces a camera looking along +Z, so a half turn shows its back and
    // 89.5 degrees leaves it nearly edge-on. The one to the side has its nearer edge at 9.5 / 2 =
    // 4.75, some 78 degrees off the axis.
    const Case cases[] = {
        {"behind the camera", At(0, 0, -2)},
        {"seen from the back", At(0, 0, 2, Quaternion::Euler(0, 180, 0))},
        {"edge-on", At(0, 0, 2, Quaternion::Euler(0, 89.5f, 0))},
        {"off to the side", At(10, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so one target cannot affect the next. With a flat background
        // of 77 and a target of 255, a single stray pixel is enough to fail the check below.
        VirtualScene scene = PlainScene(77);
        ASSERT_TRUE(scene.Add("t", GrayImage(100, 100, 255), c.pose, 1.0f));
        const auto frame = Film(scene, At(0, 0, 0));
        EXPECT_TRUE(frame.truth.empty());
        EXPECT_TRUE(
            std::all_of(frame.image.bytes.begin(), frame.image.bytes.end(), [](auto v) { return v == 77; }));
    }
}

TEST(VirtualCamera, TargetReachingBehindTheCameraIsClippedNotMirrored) {
    // A wall on the camera's right, its face towards it, running from behind the camera to ahead of it.
    VirtualScene scene = PlainScene(0);
    // Turned by 90 degrees, the wall of width 4 runs from z = -2 to z = 2 at x = 1. Its far end
    // projects to cx + fx / 2, and from there it should fill the row to the right edge.
    ASSERT_TRUE(scene.Add("wall", GrayImage(400, 100, 255), At(1, 0, 0, Quaternion::Euler(0, 90, 0)), 4.0f));
    const auto frame = Film(scene, At(0, 0, 0));
    ASSERT_EQ(frame.truth.size(), 1u);
    EXPECT_TRUE(frame.truth[0].partlyBehind);
    EXPECT_GT(frame.truth[0].visibleFraction, 0.0f);
    EXPECT_LT(frame.truth[0].visibleFraction, 0.25f);
    EXPECT_EQ(frame.image.at(639, 240), 255);
    // Dividing by a negative z would flip the part behind the camera to the left: the end at z =
    // -2 would land at cx - fx / 2. Black pixels here show that it was cut off before projection.
    for (int x = 0; x < 500; ++x) ASSERT_EQ(frame.image.at(x, 240), 0) << "x " << x;
}

// The wall behind everything is at infinity: moving the camera leaves it be, turning it slides it across.
TEST(VirtualCamera, BackgroundWallTurnsWithTheCameraButDoesNotMoveWithIt) {
    VirtualScene scene;
    scene.background.seed = 4;
    const float fx = IntrinsicsForFieldOfView(640, 480).fx;
    // Turns a shift in pixels into a yaw: pixels / fx is the angle in radians.
    const auto yawed = [&](float pixels, Vector3 position = {}) {
        return WorldPose{position, Quaternion::Euler(0, pixels / fx * engine::Mathf::Rad2Deg, 0)};
    };
    // 5.25 and 15.25 differ by exactly 10 px and share the same fraction, so both frames sample
    // the wall alike and can be compared byte for byte. The quarter pixel keeps samples away from
    // a rounding boundary.
    const auto base = Film(scene, yawed(5.25f));
    EXPECT_EQ(Film(scene, yawed(5.25f, {3, -1, 7})).image.bytes, base.image.bytes);
    const auto turned = Film(scene, yawed(15.25f));
    // Turning right slides the picture left, so column x now shows what was at x + 10; the bound
    // on x keeps that inside the row. Every seventh row is enough and keeps the test quick.
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x + 10 < 640; ++x)
            ASSERT_EQ(turned.image.at(x, y), base.image.at(x + 10, y)) << x << "," << y;
    }
    scene.background.seed = 5;
    EXPECT_NE(Film(scene, yawed(5.25f)).image.bytes, base.image.bytes);
}

// Three targets, named target-1 to target-3, each 0.4 wide. Their poses are left at the default
// because Corridor does the placing. Both the repeatability test and the recognition walk rely on
// these names or on the scene's list.
VirtualScene ClutteredCorridor() {
    std::vector<VirtualTarget> targets;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        targets.push_back({"target-" + std::to_string(k), MakeTargetImage(k, 400, 300), {}, {}, 0.4f});
    }
    auto scene = VirtualScene::Corridor(std::move(targets), 1.5f);
    EXPECT_TRUE(scene) << scene.error;
    // A failed EXPECT does not stop the function, so a failed result must not be dereferenced;
    // callers get an empty scene instead.
    return scene ? *scene : VirtualScene{};
}

TEST(VirtualCamera, FramesArePureFunctionsOfTheirInputsAndTime) {
    const VirtualScene scene = ClutteredCorridor();
    auto path = PathPastTargets(scene, {"target-1", "target-2"}, 3.0);
    ASSERT_TRUE(path) << path.error;
    FrameEffects effects;
    effects.noiseSigma = 4;
    effects.blurLength = 3;
    effects.occlusions = {{"target-1", 0.2f, OcclusionSide::Top}};
    // Cameras made here differ only in their seed; scene, path and effects are shared. Noise, blur
    // and an occlusion are all on, so each of them has to be repeatable.
    const auto camera = [&](std::uint64_t seed) {
        VirtualCameraOptions options;
        options.seed = seed;
        auto cam = std::make_unique<VirtualCamera>(scene, *path, EffectSchedule(effects), options);
        EXPECT_TRUE(cam->Open());
        return cam;
    };
    auto a = camera(7), b = camera(7), other = camera(8);
    const auto first = a->Read(1.3);
    ASSERT_TRUE(first);
    // Makes sure a target is in view at 1.3 s, so the comparisons cover more than background.
    ASSERT_FALSE(first->truth.empty());
    (void)b->Read(0.2);
    (void)b->Read(2.9);
    // Camera b has already read a later and an earlier time, while a came to 1.3 directly. Equal
    // bytes show that neither the number nor the order of reads leaks into the noise.
    const auto again = b->Read(1.3);
    ASSERT_TRUE(again);
    EXPECT_EQ(first->image.bytes, again->image.bytes);
    EXPECT_EQ(first->rgb, again->rgb);
    EXPECT_EQ(first->truth.size(), again->truth.size());
    EXPECT_NE(first->image.bytes, other->Read(1.3)->image.bytes);  // the seed moves the noise
    EXPECT_NE(first->image.bytes, a->Read(1.31)->image.bytes);
}

TEST(VirtualCamera, ColourFramesCarryTheTargetsColoursAndTheirLuma) {
    VirtualScene scene = PlainScene(90);
    // The grey level matches the colour set below: 0.299 * 255 = 76.2. The colours start at zero,
    // so only red has to be filled in.
    VirtualTarget red{"red", GrayImage(100, 100, 76), std::vector<std::uint8_t>(100 * 100 * 3, 0),
                      At(0, 0, 2), 1};
    for (std::size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 255;
    ASSERT_TRUE(scene.Add(red));
    const auto frame = Film(scene, At(0, 0, 0), {}, VirtualCameraOptions{});
    ASSERT_EQ(frame.rgb.size(), 640u * 480 * 3);
    const std::size_t centre = (240 * 640 + 320) * 3;
    EXPECT_EQ(frame.rgb[centre], 255);
    EXPECT_EQ(frame.rgb[centre + 1], 0);
    EXPECT_EQ(frame.rgb[0], 90);
    // Samples about 309 pixels. 997 shares no factor with the 640 px row, so the columns vary from
    // sample to sample and the check is not confined to one strip.
    for (std::size_t i = 0; i < frame.image.bytes.size(); i += 997) {
        const double luma =
            0.299 * frame.rgb[3 * i] + 0.587 * frame.rgb[3 * i + 1] + 0.114 * frame.rgb[3 * i + 2];
        EXPECT_NEAR(frame.image.bytes[i], luma, 1.0);
    }
}

TEST(VirtualCamera, EffectsFollowTheSchedule) {
    VirtualScene scene = PlainScene(128);
    FrameEffects dark;
    dark.gamma = 2;
    EffectSchedule schedule;
    // Active from 1 up to but not including 2. Gamma 2 takes the flat 128 to 255 * 0.502 * 0.502 =
    // 64, and at exactly 2.0 the frame is back to 128.
    schedule.AddRange(1, 2, dark);
    VirtualCamera cam(scene, CameraPath{}, schedule, GreyCamera());
    ASSERT_TRUE(cam.Open());
    EXPECT_EQ(cam.Read(0.5)->image.at(10, 10), 128);
    EXPECT_EQ(cam.Read(1.5)->image.at(10, 10), 64);
    EXPECT_EQ(cam.Read(2.0)->image.at(10, 10), 128);

    // Blur smears a textured view along its direction.
    VirtualScene textured = PlainScene(0);
    const VirtualTarget& t = AddTextured(textured, "t", At(0, 0, 0), 1.0f);
    FrameEffects blur;
    blur.blurLength = 9;
    const auto sharp = Film(textured, LookAt(t, {1.0f}));
    const auto smeared = Film(textured, LookAt(t, {1.0f}), EffectSchedule(blur));
    // The blur angle is left at its default, which smears horizontally, so the gradient is
    // measured along x.
    EXPECT_LT(GradientEnergy(smeared.image, true), 0.4 * GradientEnergy(sharp.image, true));
}

TEST(VirtualCamera, RefusesToOpenWithImpossibleOptionsAndToReadClosed) {
    const auto options = [](int width, float fov) {
        VirtualCameraOptions o;
        o.width = width;
        o.fovDegrees = fov;
        return o;
    };
    // A pinhole's focal length is half the width over tan(fov / 2): a view of 0 degrees makes it
    // infinite and one of 180 makes it zero. A width of 0 leaves no pixels at all.
    for (const auto& o : {options(0, 60), options(640, 0), options(640, 180)}) {
        VirtualCamera cam(PlainScene(), CameraPath{}, {}, o);
        const auto opened = cam.Open();
        EXPECT_FALSE(opened);
        EXPECT_FALSE(opened.error.message.empty());
        EXPECT_FALSE(cam.IsOpen());
    }
    VirtualCamera cam(PlainScene(), CameraPath{});
    // Reading needs an open camera: it fails before Open and again after Close.
    EXPECT_FALSE(cam.Read(0));
    ASSERT_TRUE(cam.Open());
    const auto frame = cam.Read(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->index, 0);
    EXPECT_EQ(cam.Read(0.1)->index, 1);
    cam.Close();
    EXPECT_FALSE(cam.Read(0.2));
}

// The recognizer, shown the virtual camera's walk past three database targets, finds each one while the
// camera dwells on it, where the truth says it is.
TEST(VirtualCameraRecognition, FindsEachTargetOfAWalk) {
    const VirtualScene scene = ClutteredCorridor();
    TargetDatabase database;
    // The database gets the very images and widths the scene draws, so a match can be compared
    // with the truth by name and by corners.
    for (const auto& t : scene.targets()) ASSERT_TRUE(database.Add(t.name, t.image, t.width));
    std::vector<std::string> names;
    for (const auto& t : scene.targets()) names.push_back(t.name);
    auto path = PathPastTargets(scene, names, 4.0);
    ASSERT_TRUE(path) << path.error;
    FrameEffects effects;
    // Mild noise and blur, so recognition is tried on less than perfect frames; the fixed seed
    // keeps the outcome repeatable.
    effects.noiseSigma = 2;
    effects.blurLength = 1.5f;
    VirtualCameraOptions options = GreyCamera();
    options.seed = 3;
    VirtualCamera camera(scene, *path, EffectSchedule(effects), options);
    ASSERT_TRUE(camera.Open());
    Recognizer recognizer(database);
    for (const auto& visit : path->visits) {
        SCOPED_TRACE(visit.name);
        // The middle of the dwell, as far as possible from arriving and leaving.
        const auto frame = camera.Read((visit.dwellStart + visit.dwellEnd) / 2);
        ASSERT_TRUE(frame);
        const TargetTruth* truth = TruthFor(frame->truth, visit.name);
        ASSERT_NE(truth, nullptr);
        const auto found = recognizer.Recognize(frame->image);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].name, visit.name);
        // The worst of the four corners must be within 4 px. The right name alone would also pass
        // for a match in the wrong place.
        EXPECT_LT(MaxCornerError(found[0].corners, truth->corners), 4.0f);
    }
    // And nothing while the camera points at the floor between targets.
    const auto gap = camera.Read(path->visits[0].leave + 0.1);
    ASSERT_TRUE(gap);
    // The empty truth comes first: it proves that no target is in view, so anything the recognizer
    // reported next would be a false find.
    EXPECT_TRUE(gap->truth.empty());
    EXPECT_TRUE(recognizer.Recognize(gap->image).empty());
}

}  // namespace
}  // namespace sdk::ar::testing
