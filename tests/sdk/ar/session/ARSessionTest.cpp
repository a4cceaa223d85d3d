// The AR session on the real tracker: targets load from files on the loader thread, frames go through
// the recognition worker, and found/lost reach the nodes in the frame the result is applied.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "../SyntheticView.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/TargetDatabase.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "support/EngineFixture.h"

namespace sdk::ar {
namespace {

using namespace sdk::ar::testing;
using engine::GameObject;

// Drives an AR session with scripted camera frames and checks what reaches the scene nodes.
// ScriptedSource renders a picture for each requested time, and the fixture writes target images
// to a temporary packaged directory and builds a disabled session with a tracker and a camera
// under it. Order matters: nodes are added, a player frame lets them queue their images, the loads
// are awaited, and the session is enabled after that. The tests then step player frames and read
// the nodes, the tracker's database and the session's counters.
constexpr int kW = 400, kH = 300;
// The last two values are half of the 640x480 frame that the source announces, so a pose without
// an offset lands in the middle of the picture.
const CameraIntrinsics kCam{500, 500, 320, 240};

// Frames from a script: from each start time on, a view of one target (or plain clutter).
class ScriptedSource : public FrameSource {
public:
    // List shots by ascending start time, because Read takes the last one in the list whose start
    // has been reached.
    struct Shot {
        double from;
        int target;  // -1: no target
        ViewPose pose;
    };
    explicit ScriptedSource(std::vector<Shot> shots) : shots_(std::move(shots)) {
        info_.name = "scripted";
        info_.width = 640;
        info_.height = 480;
        info_.intrinsics = kCam;
    }
    Result<CameraInfo> Open() override {
        if (failOpen) return Result<CameraInfo>::Fail("no such camera");
        open_ = true;
        return Result<CameraInfo>::Ok(info_);
    }
    void Close() override { open_ = false; }
    // Set the rate before the source is opened, since the info that Open returns carries it.
    void SetRate(double fps) { info_.fps = fps; }
    std::int64_t reads() const { return reads_.load(); }
    bool IsOpen() const override { return open_; }
    const CameraInfo& info() const override { return info_; }
    Result<CameraFrame> Read(double seconds) override {
        const Shot* shot = nullptr;
        for (const auto& s : shots_) {
            // There is no break, so a later shot overrides an earlier one. With {0, 1, pose} and
            // {0.5, -1, {}}, a read at 0.3 shows target 1 and a read at 0.5 shows plain clutter.
            if (s.from <= seconds) shot = &s;
        }
        CameraFrame frame;
        frame.timestamp = seconds;
        // Indices start at 0, and the same counter gives reads() its total. It is atomic so that a
        // test may read it while another thread is in Read.
        frame.index = reads_++;
        // The shot is still null when the time lies before the first start or the script is empty;
        // both give the background alone.
        if (!shot || shot->target < 0) {
            frame.image = MakeBackground(7);
        } else {
            // The seed target + 1 and the size must match those in WriteTarget, otherwise the
            // rendered target would not be the picture the tracker loaded.
            frame.image = Render(MakeTargetImage(std::uint32_t(shot->target + 1), kW, kH), MakeBackground(7),
                                 ViewHomography(shot->pose, kCam, kW, kH), 1)
                              .frame;
        }
        return Result<CameraFrame>::Ok(std::move(frame));
    }
    // Makes Open return a failure before open_ is set, so the source stays closed.
    bool failOpen = false;

private:
    std::vector<Shot> shots_;
    CameraInfo info_;
    bool open_ = false;
    std::atomic<std::int64_t> reads_{0};
};

class ARSessionTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        player().application().streamingAssetsPath = packaged_.path();
        std::filesystem::create_directories(packaged_.path() / "TargetImage");
        for (int k = 0; k < 3; ++k) WriteTarget(k, packaged_.path() / "TargetImage" / (Name(k) + ".png"));
        sessionObject_ = GameObject::Create("ARSession");
        session_ = sessionObject_->AddComponent<ARSession>();
        // Kept disabled until a source is set and the images are loaded; enabling comes last in
        // Start.
        session_->SetEnabled(false);
        // Ties each result to a fixed frame, so the tests can count player frames instead of
        // waiting on real time.
        session_->lockstep = true;
        auto* trackerObject = GameObject::Create("ImageTracker", sessionObject_->transform());
        tracker_ = trackerObject->AddComponent<ImageTracker>();
        camera_ = GameObject::Create("Camera", sessionObject_->transform());
    }

    static std::string Name(int k) { return "target-" + std::to_string(k); }
    static void WriteTarget(int k, const std::filesystem::path& file) {
        const GrayImage image = MakeTargetImage(std::uint32_t(k + 1), kW, kH);
        engine::Texture2D texture(kW, kH, engine::TextureFormat::RGB24);
        std::vector<engine::Color32> pixels;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x)
                pixels.push_back({image.at(x, y), image.at(x, y), image.at(x, y), 255});
        }
        texture.SetPixels32(pixels);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a loader can open it.
        std::ofstream(file, std::ios::binary) << texture.EncodeToPNG();
    }

    // The fields are set after the component is added but before the first player frame, when the
    // node's Start reads them. A test may therefore still change the path after this returns, as
    // the bad-path test does.
    ImageTargetController* AddTarget(int k, float scale = 0.4f) {
        auto* node = GameObject::Create(Name(k));
        auto* c = node->AddComponent<ImageTargetController>();
        c->tracker = engine::Ref(tracker_);
        c->pathType = TargetPathType::StreamingAssets;
        c->path = "TargetImage/" + Name(k) + ".png";
        c->targetName = Name(k);
        c->scale = scale;
        return c;
    }

    // Call after the targets exist. A failed assertion here returns from this helper only: the
    // test goes on with the session still disabled, and its later checks fail.
    void Start(std::vector<ScriptedSource::Shot> shots) {
        source_ = std::make_shared<ScriptedSource>(std::move(shots));
        session_->SetFrameSource(source_);
        session_->cameraTransform = engine::Ref(camera_->transform());
        // Zero pending loads is also true before a node has queued its image, so at least one
        // finished load is required as well.
        ASSERT_TRUE(
            TickUntilReal([&] { return tracker_->pendingLoads() == 0 && tracker_->loadedCount() > 0; }));
        session_->SetEnabled(true);
    }

    testing_support::TempDir packaged_;
    GameObject* sessionObject_ = nullptr;
    GameObject* camera_ = nullptr;
    ARSession* session_ = nullptr;
    ImageTracker* tracker_ = nullptr;
    std::shared_ptr<ScriptedSource> source_;
};

TEST_F(ARSessionTest, FoundShowsAndPlacesTheNodeAndLostHidesIt) {
    auto* target = AddTarget(1);
    int found = 0, lost = 0;
    target->TargetFound += [&] { ++found; };
    target->TargetLost += [&] { ++lost; };
    auto* content = GameObject::Create("content", target->transform());
    player().RunFrames(1);  // Start loads the image and hides the node until it is seen
    EXPECT_FALSE(target->gameObject()->activeSelf());

    // The target is shown from 0 s and gives way to clutter at 0.5 s.
    const ViewPose pose{2.0f, 20, 0, 0.1f, 0};
    Start({{0, 1, pose}, {0.5, -1, {}}});
    EXPECT_EQ(tracker_->targetCount(), 1);
    player().RunFrames(2);  // one frame to submit, one to apply
    ASSERT_EQ(found, 1);
    EXPECT_TRUE(content->activeInHierarchy());
    // Camera at the origin looking along +Z: the node sits where the view put it, in scene units.
    const engine::Vector3 p = target->transform()->position();
    // Pose offsets are in target widths, so the scale of 0.4 turns the distance 2.0 into z = 0.8
    // and the offset 0.1 into x = 0.04.
    EXPECT_NEAR(p.z, 2.0f * 0.4f, 0.03f);
    EXPECT_NEAR(p.x, 0.1f * 0.4f, 0.02f);
    player().RunFor(0.2);
    EXPECT_EQ(found, 1) << "tracking does not raise found again";
    // Another 0.9 s goes past the switch to clutter at 0.5 s, with time to spare for the tracker
    // to give the target up.
    player().RunFor(0.9);
    EXPECT_EQ(lost, 1);
    // The content was never switched off itself; it is inactive because its parent, the target's
    // node, is hidden.
    EXPECT_FALSE(content->activeInHierarchy());
}

TEST_F(ARSessionTest, ACameraWithARateIsReadOncePerItsFrameAndLockstepAppliesAFrameAtTheNext) {
    auto* target = AddTarget(1);
    int found = 0;
    target->TargetFound += [&] { ++found; };
    player().RunFrames(1);
    std::vector<ScriptedSource::Shot> shots{{0, 1, {2.0f, 20, 0, 0.1f, 0}}};
    // Start would build a source without a rate, so its steps are written out here with the rate
    // set first.
    source_ = std::make_shared<ScriptedSource>(shots);
    source_->SetRate(30);
    session_->SetFrameSource(source_);
    ASSERT_TRUE(TickUntilReal([&] { return tracker_->pendingLoads() == 0 && tracker_->loadedCount() > 0; }));
    session_->SetEnabled(true);
    // Player frames at 60 a second, the camera's at 30: a frame is read every other player frame, and its
    // result is applied when the camera's next frame is due, not before, however early the worker is done.
    int ticks = 0;
    // The limit of 5 ticks turns a session that never processes a frame into a failed assertion
    // below rather than an endless loop.
    while (session_->framesProcessed() == 0 && ticks < 5) {
        player().RunFrames(1);
        ++ticks;
        if (session_->framesProcessed() == 0) {
            EXPECT_EQ(found, 0);
        }
    }
    ASSERT_EQ(session_->framesProcessed(), 1);
    EXPECT_GE(ticks, 2) << "applied before the camera's next frame";
    EXPECT_EQ(found, 1);
    player().RunFrames(1);  // between camera frames: nothing applied, even though the worker is done
    EXPECT_EQ(session_->framesProcessed(), 1);
    player().RunFrames(1);
    EXPECT_EQ(session_->framesProcessed(), 2);
    player().RunFrames(60);  // one more second: 30 camera frames
    // Two frames were processed before this second, and 60 player frames bring 30 more: 2 + 30 =
    // 32.
    EXPECT_EQ(session_->framesProcessed(), 32);
    session_->SetEnabled(false);
    // A frame's result is applied when the next one is due, so 32 processed frames mean 33 reads;
    // the last one was still waiting when the session was disabled.
    EXPECT_EQ(source_->reads(), 33) << "one read per camera frame";
}

TEST_F(ARSessionTest, WithoutLockstepTheFrameLoopNeverWaitsAndFoundStillArrivesOnTheMainThread) {
    auto* target = AddTarget(2);
    const auto mainThread = std::this_thread::get_id();
    // A default id equals no running thread's id, so the comparison below also fails if the
    // callback never ran.
    std::thread::id foundOn;
    target->TargetFound += [&] { foundOn = std::this_thread::get_id(); };
    player().RunFrames(1);
    session_->lockstep = false;
    Start({{0, 2, {2.0f, 10, 0, 0, 0}}});
    // Without lockstep the number of player frames until a result arrives is not fixed, so this
    // waits for the state instead of counting frames.
    ASSERT_TRUE(TickUntilReal([&] { return target->isTracked(); }));
    EXPECT_EQ(foundOn, mainThread);
    EXPECT_TRUE(target->gameObject()->activeSelf());
}

TEST_F(ARSessionTest, SpecificCentreTargetHoldsStillAndTheCameraMoves) {
    auto* target = AddTarget(0);
    player().RunFrames(1);
    // The camera pans: the target drifts right in the picture.
    std::vector<ScriptedSource::Shot> pan{{0, 0, {2.0f, 0, 0, 0, 0}}};
    // The steps run from 0.13 s to 0.1 + 0.03 * 15 = 0.55 s and end at an offset of 0.02 * 15 =
    // 0.3 target widths, so the 0.6 s run below covers the whole pan.
    for (int i = 1; i <= 15; ++i) pan.push_back({0.1 + 0.03 * i, 0, {2.0f, 0, 0, 0.02f * i, 0}});
    Start(pan);
    player().RunFrames(2);
    ASSERT_TRUE(target->isTracked());
    session_->SetSpecificTargetCenter(target->gameObject());
    const engine::Vector3 held = target->transform()->position();
    player().RunFor(0.6);
    ASSERT_TRUE(target->isTracked());
    EXPECT_NEAR((target->transform()->position() - held).magnitude(), 0, 1e-4f);
    // The target moved right in the picture, so the camera moved left.
    EXPECT_LT(camera_->transform()->position().x, -0.1f);
}

TEST_F(ARSessionTest, TargetsLeaveTheDatabaseWithTheirNodesAndBadPathsFailClearly) {
    auto* kept = AddTarget(0);
    auto* dropped = AddTarget(2);
    auto* outside = AddTarget(1);
    outside->path = "../TargetImage/" + Name(1) + ".png";
    auto* missing = AddTarget(1);
    missing->path = "TargetImage/none.png";
    player().RunFrames(1);  // images load from the nodes' Start
    TickUntilReal([&] { return tracker_->pendingLoads() == 0; });
    player().RunFrames(1);
    EXPECT_EQ(kept->loadState(), TargetLoadState::Loaded);
    EXPECT_EQ(outside->loadState(), TargetLoadState::Failed);
    EXPECT_NE(outside->loadError().find("outside the packaged files"), std::string::npos);
    EXPECT_EQ(missing->loadState(), TargetLoadState::Failed);
    EXPECT_TRUE(log_.ContainsSubstring("not loaded"));
    // Four nodes were added, but the two with bad paths put nothing in the database.
    EXPECT_EQ(tracker_->database()->size(), 2);

    engine::Object::DestroyImmediate(dropped->gameObject());
    player().RunFrames(1);
    EXPECT_EQ(tracker_->database()->size(), 1);
    // The tracker counts nodes whether or not their image loaded: kept, outside and missing
    // remain, while the database holds just the one loaded image.
    EXPECT_EQ(tracker_->targetCount(), 3);

    // A reload replaces the target rather than adding a second one.
    kept->LoadImageNow();
    TickUntilReal([&] { return tracker_->pendingLoads() == 0; });
    player().RunFrames(1);
    EXPECT_EQ(tracker_->database()->size(), 1);
    EXPECT_EQ(kept->loadState(), TargetLoadState::Loaded);
}

TEST_F(ARSessionTest, ANodeReplacedBeforeItEverWokeHasItsQueuedImageDropped) {
    // A hidden branch's nodes never wake; the marker refresh destroys each and gives the marker a new one.
    auto* hidden = GameObject::Create("HiddenBranch");
    // Must come before the nodes are created under it, so that they are inactive from the
    // beginning.
    hidden->SetActive(false);
    auto hiddenTarget = [&](int k) {
        auto* c = GameObject::Create(Name(k), hidden->transform())->AddComponent<ImageTargetController>();
        c->tracker = engine::Ref(tracker_);
        c->pathType = TargetPathType::StreamingAssets;
        c->path = "TargetImage/" + Name(k) + ".png";
        c->targetName = Name(k);
        // An inactive node gets no Start, so the load has to be asked for directly.
        c->LoadImageNow();
        return c;
    };
    for (int round = 0; round < 8; ++round) {
        for (int k = 0; k < 3; ++k) hiddenTarget(k);
    }
    const int queued = tracker_->pendingLoads();
    // 8 rounds of 3 make 24 loads. Asking for more than 12 leaves room for those the loader
    // finishes in the meantime, yet proves that a real backlog exists when the nodes are
    // destroyed.
    EXPECT_GT(queued, 12);
    // The argument true includes inactive objects; without it the search under the hidden branch
    // would find nothing to destroy.
    for (auto* c : hidden->GetComponentsInChildren<ImageTargetController>(true))
        engine::Object::DestroyImmediate(c);
    auto* replacement = hiddenTarget(0);
    // Only the replacement and the few images a loader thread had already taken are left.
    EXPECT_LE(tracker_->pendingLoads(), 1 + 8);
    TickUntilReal([&] { return tracker_->pendingLoads() == 0; });
    player().RunFrames(1);
    EXPECT_EQ(replacement->loadState(), TargetLoadState::Loaded);
    // Images that were loaded or in progress when their nodes were destroyed must not stay behind
    // either.
    EXPECT_EQ(tracker_->database()->size(), 1);
    EXPECT_EQ(tracker_->targetCount(), 1);
}

TEST_F(ARSessionTest, ACameraThatDoesNotOpenIsReportedAndNothingRuns) {
    AddTarget(0);
    player().RunFrames(1);
    // An empty script is enough, because Open fails before a frame is needed.
    auto source = std::make_shared<ScriptedSource>(std::vector<ScriptedSource::Shot>{});
    source->failOpen = true;
    session_->SetFrameSource(source);
    session_->SetEnabled(true);
    player().RunFrames(3);
    EXPECT_FALSE(session_->isRunning());
    EXPECT_EQ(session_->cameraError(), "no such camera");
    EXPECT_TRUE(log_.Contains("[ARSession] camera did not open: no such camera"));
}

}  // namespace
}  // namespace sdk::ar
