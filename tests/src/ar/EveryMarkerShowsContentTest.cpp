// Every sample marker, filmed frontally by the virtual camera from a fixed pose, spawns content that
// covers its printed marker (at least a quarter of the marker's outline lies inside the content's projected
// bounds, whatever the marker's printed scale) and draws no pixel in the error colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "ar/EasyARController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/io/Files.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/ShaderFamilies.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "sdk/ar/camera/CameraPath.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "tests/src/ar/VirtualWalkFixture.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using engine::Vector3;

// One long test takes the tracker's targets in turn, films each with a still virtual camera and
// waits for its content to spawn. Coverage is measured in pixels of the tracked frame by
// projecting the content's bounds through the AR camera, while the search for the error colour
// reads the smaller rendered screen. For each target the session is stopped, given a new frame
// source and started again, and nothing is measured until both tracking and the spawn have
// settled. The coverage figures are gathered along the way and printed as a table at the end.
constexpr int kFrameWidth = 360, kFrameHeight = 640;  // portrait, as the phone films
// Half the frame each way, which keeps the same 9 to 16 shape and leaves a quarter of the pixels
// to scan per marker.
constexpr int kScreenWidth = 180, kScreenHeight = 320;
// The position in this list is the index handed to SetRegionIndex, so the order must match the
// controller's groups; swapping two entries would show the wrong branch and no content would
// spawn.
constexpr const char* kBranchCodes[] = {"m-bs-", "m-jj-", "m-sg-", "m-pk-", "m-kc-", "m-hd-", "m-gy-"};

// Unlike RegionGroupOf, this gives a branch to common markers as well: "m-bs-18" returns 0 here.
// That does no harm, because the region index leaves the common group alone.
int BranchOf(const std::string& marker) {
    for (int i = 0; i < 7; ++i) {
        if (marker.find(kBranchCodes[i]) != std::string::npos) return i;
    }
    return -1;
}

// Starts inside out, so the first Add sets all four sides and a box that was given no point counts
// as empty.
struct Box {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void Add(float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < x0 || y1 < y0; }
    // The empty check is needed because two inverted sides would multiply to a positive area.
    float area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
    // Boxes that do not meet give an inverted result: spans 0 to 10 and 20 to 30 yield x0 = 20 and
    // x1 = 10, which area() reports as 0.
    Box Intersect(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// A renderer the visitor can see: enabled, shown, drawing colour.
bool Drawn(const engine::Renderer& r) {
    if (!r.enabled() || !r.gameObject()->activeInHierarchy()) return false;
    // One colour-drawing material is enough. Depth masks and shadow catchers are passed over,
    // since their bounds would count as coverage where the visitor sees no content. A renderer
    // with no material, or only null ones, is not drawn.
    for (const auto& m : r.sharedMaterials()) {
        if (!m) continue;
        const auto family = engine::render::ResolvePassState(*m).family;
        if (family != engine::render::ShaderFamily::DepthMask &&
            family != engine::render::ShaderFamily::ShadowCatcher)
            return true;
    }
    return false;
}

class EveryMarkerShowsContentTest : public ar_test::VirtualWalkTest {
protected:
    // Where a world point lands in the filmed frame, through the AR camera placed by tracking.
    bool Project(const engine::Transform& cameraPose, const sdk::ar::CameraIntrinsics& k, const Vector3& p,
                 float* u, float* v) const {
        // Brings the point into the camera's own axes, with z pointing forward. The vertical term
        // below is subtracted because image rows count downwards while y points up; a point
        // straight ahead lands on (cx, cy).
        const Vector3 q = engine::Quaternion::Inverse(cameraPose.rotation()) * (p - cameraPose.position());
        // A point at or behind the camera would divide by zero or come out mirrored. On false, u
        // and v keep their old values, so callers must check the result.
        if (q.z <= 1e-4f) return false;
        *u = k.cx + k.fx * q.x / q.z;
        *v = k.cy - k.fy * q.y / q.z;
        return true;
    }
};

TEST_F(EveryMarkerShowsContentTest, EachSampleMarkerFilmedFrontallyIsCoveredByItsContentInColour) {
    // The walk only opens the session; each marker is then filmed by a camera of its own.
    scenes::Scenario walk;
    walk.name = "every marker, frontally";
    walk.width = kFrameWidth;
    walk.height = kFrameHeight;
    walk.walk = {{0, {"m-bs-09"}}};
    EasyARController* controller = StartWalk(walk, 0);
    ASSERT_NE(controller, nullptr);
    sdk::ar::ARSession* session = controller->Session.get();
    std::map<std::string, sdk::ar::ImageTargetController*> byName;
    // The map leaves one entry per name and sorts them, so the markers are filmed in a steady
    // order.
    for (sdk::ar::ImageTargetController* c : session->imageTracker()->controllers())
        byName[c->targetName] = c;
    std::vector<sdk::ar::ImageTargetController*> targets;
    for (auto& [name, c] : byName) targets.push_back(c);
    // Guards the loop below, which would pass without checking anything if the list came back
    // empty or cut short.
    ASSERT_GE(targets.size(), 128u);

    std::string why;
    auto device = engine::render::CreateHeadlessDevice(kScreenWidth, kScreenHeight, &why);
    ASSERT_TRUE(device) << why;
    engine::render::SceneRenderer renderer(*device);
    ASSERT_TRUE(renderer.valid()) << renderer.error();

    struct Row {
        std::string marker;
        float scale;
        float coverage;
    };
    std::vector<Row> rows;
    const char* shots = std::getenv("VELLORA_MARKER_SHOTS");
    constexpr int kSheetColumns = 13;
    // Rounds up so that a part-filled last row still fits: 128 markers give (128 + 12) / 13 = 10
    // rows, and a sheet 1170 pixels wide and 1600 high at half-size pictures.
    const int sheetRows = (int(targets.size()) + kSheetColumns - 1) / kSheetColumns;
    engine::Texture2D sheet(kSheetColumns * kScreenWidth / 2, sheetRows * kScreenHeight / 2);
    for (sdk::ar::ImageTargetController* target : targets) {
        const std::string name = target->targetName;
        SCOPED_TRACE(name);
        // A one-marker scene filmed from straight in front, the marker across 60% of the frame's width.
        sdk::ar::VirtualScene scene;
        fs::path file = packaged_ / "TargetImage" / (name + ".jpg");
        if (!fs::exists(file)) file.replace_extension(".png");
        auto added = scene.AddImageFile(name, file.string(), {}, target->scale);
        ASSERT_TRUE(added) << added.error;
        sdk::ar::ViewPoint view;
        // The distance follows the printed scale, so a small marker and a large one both fill
        // about 216 of the 360 pixels across and their coverage can be compared.
        view.distance = sdk::ar::DistanceToFill(target->scale, 0.6f);
        // Worked out before the scene is moved into the camera below, after which its targets can
        // no longer be read here.
        const auto pose = sdk::ar::LookAt(scene.targets().front(), view);
        sdk::ar::VirtualCameraOptions options;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        // The session stays off while the source is swapped and the branch is shown. Were it
        // running, the marker could be found while its group is still hidden, and that event would
        // start no spawn.
        session->SetEnabled(false);
        session->SetFrameSource(std::make_shared<sdk::ar::VirtualCamera>(
            std::move(scene), sdk::ar::CameraPath::Still(pose), sdk::ar::EffectSchedule{}, options));
        const int branch = BranchOf(name);
        // A name without a code, such as "m-mx-01", leaves the previous branch showing; its node
        // is in the common group and does not depend on it.
        if (branch >= 0) controller->SetRegionIndex(branch);
        session->SetEnabled(true);

        engine::Transform* node = target->transform();
        ASSERT_TRUE(TickUntil([&] { return node->childCount() > 0 && target->isTracked(); }, 600))
            << "no content spawned";
        // A child under the node does not by itself mean that the spawn has finished, so the flag
        // is waited for as well.
        ASSERT_TRUE(TickUntil([&] { return !controller->IsProgressARObjectSpawn(); }, 600));
        player().RunFrames(2);
        ASSERT_TRUE(target->isTracked());
        const sdk::ar::CameraFrame* frame = session->latestFrame();
        ASSERT_NE(frame, nullptr);
        // The scene holds a single marker, and the calls to truth.front() below rely on there
        // being exactly one entry.
        ASSERT_EQ(frame->truth.size(), 1u);
        const sdk::ar::CameraIntrinsics k = session->cameraInfo()->intrinsics;
        const engine::Transform& camera = *session->cameraTransform;

        // Every part, shown or not, has a shader the renderer draws.
        for (engine::Renderer* r : node->GetComponentsInChildren<engine::Renderer>(true)) {
            for (const auto& m : r->sharedMaterials()) {
                if (!m) continue;
                EXPECT_NE(engine::render::ResolvePassState(*m).family, engine::render::ShaderFamily::Error)
                    << r->gameObject()->name() << ": " << m->shader()->name();
            }
        }

        Box marker;
        for (const auto& c : frame->truth.front().corners) marker.Add(c.x, c.y);
        // The node is the printed marker: its corners one node unit wide land on the filmed outline.
        float u = 0, v = 0;
        // Height over width of the filmed outline, taken from corner 0 down to corner 3 and across
        // to corner 1. The node is one unit wide, so the upper right corner lies at (0.5, 0.5 *
        // aspect): a square marker gives (0.5, 0.5).
        const float aspect = float(frame->truth.front().corners[3].y - frame->truth.front().corners[0].y) /
                             float(frame->truth.front().corners[1].x - frame->truth.front().corners[0].x);
        ASSERT_TRUE(Project(camera, k, node->TransformPoint(Vector3(0.5f, 0.5f * aspect, 0)), &u, &v));
        // Area over height is simply the width, so the tolerance is 5% of it: about 10.8 pixels
        // for a marker 216 wide. The next check does the same with the height.
        EXPECT_NEAR(u, frame->truth.front().corners[1].x, 0.05f * marker.area() / (marker.y1 - marker.y0));
        EXPECT_NEAR(v, frame->truth.front().corners[1].y, 0.05f * marker.area() / (marker.x1 - marker.x0));

        Box content;
        auto addWorld = [&](const Vector3& p) {
            // Points that cannot be projected are left out, so they do not stretch the box.
            if (Project(camera, k, p, &u, &v)) content.Add(u, v);
        };
        auto addBounds = [&](const engine::Bounds& b, const engine::Transform& t) {
            // The three bits of the index pick the sign on each axis: 5 is binary 101, which gives
            // +x, -y, +z. All eight corners are needed because a rotated box may have any of them
            // outermost on screen.
            for (int corner = 0; corner < 8; ++corner) {
                const Vector3 e = b.extents();
                const Vector3 local = b.center + Vector3(corner & 1 ? e.x : -e.x, corner & 2 ? e.y : -e.y,
                                                         corner & 4 ? e.z : -e.z);
                addWorld(t.TransformPoint(local));
            }
        };
        // Inactive parts are left out this time, unlike in the shader check above, since only what
        // is visible can cover the marker.
        for (engine::Renderer* r : node->GetComponentsInChildren<engine::Renderer>()) {
            if (!Drawn(*r)) continue;
            if (auto* filter = r->gameObject()->GetComponent<engine::MeshFilter>();
                filter && filter->sharedMesh && dynamic_cast<engine::MeshRenderer*>(r)) {
                addBounds(filter->sharedMesh->bounds, *r->transform());
            } else if (auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(r);
                       skinned && skinned->sharedMesh) {
                // These are the bounds stored with the shared mesh, not those of the current
                // animated pose.
                addBounds(skinned->sharedMesh->bounds, *r->transform());
            } else if (auto* ps = r->gameObject()->GetComponent<engine::ParticleSystem>()) {
                // Local particles move with their system and need its transform, while the others
                // are already in world space. Only their centres are added, so particle size does
                // not enlarge the box.
                const bool local = ps->main.simulationSpace == engine::ParticleSystemSimulationSpace::Local;
                for (const auto& p : ps->particles())
                    addWorld(local ? ps->transform()->TransformPoint(p.position) : p.position);
            }
        }
        // The share runs from 0 to 1, and the floor of one pixel avoids a division by zero. For a
        // box of 216 by 216 the limit of 0.25 means an overlap of at least 11664 square pixels.
        const float coverage = content.Intersect(marker).area() / std::max(1.0f, marker.area());
        // Stored before the check, so a marker that falls short still appears in the table.
        rows.push_back({name, target->scale, coverage});
        EXPECT_GE(coverage, 0.25f) << "the content covers " << coverage * 100 << "% of the marker";

        renderer.RenderFrame();
        const auto screen = renderer.ReadScreen();
        int magenta = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const engine::Color32 c = screen->GetPixel(x, y);
                // The small margins on each channel let a pixel count even if rounding has shifted
                // it slightly from pure magenta.
                if (c.r >= 250 && c.g <= 5 && c.b >= 250) ++magenta;
            }
        }
        EXPECT_EQ(magenta, 0) << "pixels in the error colour";
        // To look at them: VELLORA_MARKER_SHOTS=folder keeps every picture and a sheet of them all.
        if (shots) {
            engine::WriteFileAtomically(fs::path(shots) / (name + ".png"), screen->EncodeToPNG());
            // The row for this marker is already stored, hence the minus one. Cell 14 lands in
            // column 1 of row 1, with its corner at pixel (90, 160), and takes every second pixel
            // of the screen each way.
            const int cell = int(rows.size()) - 1, cx = cell % kSheetColumns, cy = cell / kSheetColumns;
            for (int y = 0; y < kScreenHeight / 2; ++y)
                for (int x = 0; x < kScreenWidth / 2; ++x)
                    sheet.SetPixel(cx * kScreenWidth / 2 + x, cy * kScreenHeight / 2 + y,
                                   screen->GetPixel(2 * x, 2 * y));
        }
    }

    // The figures, by branch and by printed scale: the share of the marker's outline the content covers.
    std::map<std::string, std::vector<float>> byFamily;
    for (const Row& row : rows) {
        // Each marker is counted twice, once by the first five characters of its name and once by
        // its scale: "m-bs-17" goes under "m-bs-" and "scale 50".
        byFamily[row.marker.substr(0, 5)].push_back(row.coverage);
        byFamily["scale " + std::to_string(int(row.scale))].push_back(row.coverage);
    }
    std::ostringstream table;
    table << "coverage of the marker by its content (markers, min, mean):\n";
    for (auto& [family, values] : byFamily) {
        // Each list holds at least one value, because a key is created only by adding to it, so
        // the minimum and the mean are well defined. The percentages are cut, not rounded: 0.256
        // prints as 25%.
        float sum = 0;
        for (float c : values) sum += c;
        table << "  " << family << ": " << values.size() << ", "
              << int(100 * *std::min_element(values.begin(), values.end())) << "%, "
              << int(100 * sum / float(values.size())) << "%\n";
    }
    std::cout << table.str();
    // Looks over the log of the whole run, so it also catches a part drawn in the error colour
    // that left no such pixel on the screens read above.
    EXPECT_FALSE(log_.ContainsSubstring("drawn in the error colour"));
    if (shots) engine::WriteFileAtomically(fs::path(shots) / "sheet.png", sheet.EncodeToPNG());
}

}  // namespace
}  // namespace vellora
