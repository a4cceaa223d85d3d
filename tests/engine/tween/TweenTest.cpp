// Tweens advance once per frame after LateUpdate, in simulated time.

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Shader.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using namespace engine::tween;
using testing_support::EngineTest;

// Frame counts convert to simulated seconds through this step: 30 frames are 0.5 s and 60 are 1 s.
// Because the step is passed in, results do not depend on how fast the machine runs. Summed steps
// carry small rounding errors, hence the tolerances on values read mid-way.
constexpr double kStep = 1.0 / 60.0;

// The members are initialised after the EngineTest base is constructed and before the test body
// runs. Their order matters, since t is taken from object. Most tests animate t and create a
// second object when they need one to compare with.
class TweenTest : public EngineTest {
protected:
    GameObject* object = GameObject::Create("target");
    Transform* t = object->transform();
};

TEST_F(TweenTest, LinearMoveReachesHalfWayAtHalfTimeAndEndsExactlyOnItsLastFrame) {
    int completed = 0;
    Tween tween = DOLocalMove(t, {2, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    player().RunFrames(30, kStep);
    EXPECT_NEAR(t->localPosition().x, 1.0f, 1e-4f);
    EXPECT_TRUE(tween.IsPlaying());
    // This makes 59 frames, one short of the end, where x is about 1.967 and completion must not
    // have been reported.
    player().RunFrames(29, kStep);
    EXPECT_LT(t->localPosition().x, 2.0f);
    EXPECT_EQ(completed, 0);
    player().Tick(kStep);
    // The comparison is exact, so the last frame has to land on the target itself and not on a
    // value interpolated close to it.
    EXPECT_EQ(t->localPosition(), Vector3(2, 0, 0));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween.IsActive());  // auto-killed
    // Running on past the end shows that completion is reported once and that nothing stays
    // registered.
    player().RunFrames(10, kStep);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(TotalActiveTweens(), 0u);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    DOLocalMoveY(t, 10, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    player().RunFrames(15, kStep);
    t->SetLocalPosition({0, 4, 0});  // moved by someone else before the tween begins
    player().RunFrames(15, kStep);   // 0.5 s: starts now
    // The move of 0.5 s ago is not the start; the position set during the delay is. Half a second
    // later y is 4 + (10 - 4) * 0.5 = 7, whereas a start value read at creation would have given
    // 5.
    EXPECT_NEAR(t->localPosition().y, 4.0f, 1e-4f);
    player().RunFrames(30, kStep);
    EXPECT_NEAR(t->localPosition().y, 7.0f, 1e-3f);
}

TEST_F(TweenTest, TweenMadeInUpdateStartsThatFrameAndIsSeenAfterLateUpdate) {
    struct Mover : engine::MonoBehaviour {
        Tween tween;
        float seenInLateUpdate = -1;
        float seenInUpdate = -1;
        void Update() override {
            seenInUpdate = transform()->localPosition().x;
            // An empty handle tests false, so the tween is made in the first update only. It lasts
            // 60 frames and the test runs 31, so it is still alive at the last check.
            if (!tween) tween = DOLocalMoveX(transform(), 1, 1.0f).SetEase(Ease::Linear);
        }
        void LateUpdate() override { seenInLateUpdate = transform()->localPosition().x; }
    };
    Mover* mover = object->AddComponent<Mover>();
    player().Tick(kStep);  // Start + Update: the tween is made; it begins at 0 in this frame
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
    // The first frame only starts the tween at 0, so these 30 steps bring it to 30/60. LateUpdate
    // in the last of them still sees the step before, 29/60.
    player().RunFrames(30, kStep);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
    // LateUpdate ran before this frame's tween step.
    EXPECT_NEAR(mover->seenInLateUpdate, 29.0f / 60.0f, 1e-4f);
}

TEST_F(TweenTest, EasingsStartAtZeroEndAtOneAndHaveTheirShape) {
    // The loop relies on the enum values being contiguous from zero; a curve declared after
    // InOutBounce would not be reached.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(NameOf(ease)));
        EXPECT_NEAR(Evaluate(ease, 0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(Evaluate(ease, 1.0f), 1.0f, 1e-5f);
        // Each name must lead back to its own value, so two curves sharing a name would fail here.
        EXPECT_EQ(EaseFromName(NameOf(ease)), ease);
    }
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // These points tell apart curves that share the end values. OutQuad at 0.5 is 1 - 0.5 * 0.5 =
    // 0.75, and InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, mirrored to 0.875 at 0.75. OutBounce
    // first touches 1 at 1 / 2.75, well before its end.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::InOutSine, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << NameOf(c.ease);
    float highest = 0;
    // The peak lies somewhere inside the range, so 101 samples are searched instead of testing one
    // chosen point.
    for (int k = 0; k <= 100; ++k) highest = std::max(highest, Evaluate(Ease::OutBack, k / 100.0f));
    EXPECT_GT(highest, 1.05f);  // overshoots
    // Unlike the language names, ease names are matched with their case.
    EXPECT_FALSE(EaseFromName("outquad").has_value());
}

TEST_F(TweenTest, YoyoLoopsComeBackAndRestartLoopsReportEachStep) {
    GameObject* other = GameObject::Create("other");
    int steps = 0;
    int completed = 0;
    // Two yoyo passes are one trip out and one back, so this tween finishes after 1 s at its start
    // value, 0. The restarting one takes three passes of 0.5 s and finishes at 1.
    DOLocalMoveX(t, 1, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    DOLocalMoveX(other->transform(), 1, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(3, LoopType::Restart)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completed; });
    player().RunFrames(45, kStep);                                    // 0.75 s
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-3f);                   // on its way back
    EXPECT_NEAR(other->transform()->localPosition().x, 0.5f, 1e-3f);  // second pass, half-way
    EXPECT_EQ(steps, 1);
    player().RunFrames(45, kStep);  // 1.5 s
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 1.0f);
    // The last pass counts as a step as well as the completion, so three passes give three steps
    // and one completion.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    int completed = 0;
    Tween tween = DOLocalMoveX(t, 1, 0.2f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    // Ten seconds hold fifty passes of 0.2 s, and none of them may count as completion.
    player().RunFor(10, kStep);
    EXPECT_TRUE(tween.IsPlaying());
    EXPECT_EQ(completed, 0);
    tween.Complete();  // no end to jump to
    EXPECT_TRUE(tween.IsActive());
}

TEST_F(TweenTest, KillLeavesTheValueAndKillWithCompleteJumpsToTheEnd) {
    GameObject* other = GameObject::Create("other");
    std::vector<std::string> events;
    // The callbacks hold a reference to the local events vector, so they must not run after the
    // test returns; both tweens are killed before then.
    Tween a = DOLocalMoveX(t, 1, 1.0f)
                  .SetEase(Ease::Linear)
                  .OnComplete([&] { events.push_back("a complete"); })
                  .OnKill([&] { events.push_back("a kill"); });
    Tween b = DOLocalMoveX(other->transform(), 1, 1.0f)
                  .OnComplete([&] { events.push_back("b complete"); })
                  .OnKill([&] { events.push_back("b kill"); });
    player().RunFrames(30, kStep);
    a.Kill();
    // Killing with completion first jumps to the end value and reports completion, and only then
    // reports the kill. The plain kill above reports the kill alone and leaves x half-way.
    b.Kill(true);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 1.0f);
    EXPECT_THAT(events, testing::ElementsAre("a kill", "b complete", "b kill"));
    // These frames would have carried the first tween to its end had it still been running, and
    // would show a callback fired twice.
    player().RunFrames(60, kStep);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTimeIsStopped) {
    GameObject* other = GameObject::Create("other");
    engine::Time::SetTimeScale(0);
    DOLocalMoveX(t, 1, 1.0f).SetEase(Ease::Linear);
    // SetUpdate(true) makes this tween follow unscaled time. Frames still advance by the step
    // while the scale is 0, so it covers 30/60 of its way and the other tween none.
    DOLocalMoveX(other->transform(), 1, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    player().RunFrames(30, kStep);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
    EXPECT_NEAR(other->transform()->localPosition().x, 0.5f, 1e-4f);
    engine::Time::SetTimeScale(1);
}

TEST_F(TweenTest, KillByTargetAndByIdReachOnlyTheirTweens) {
    GameObject* other = GameObject::Create("other");
    Tween move = DOLocalMoveX(t, 1, 1.0f);
    Tween scale = DOScale(t, 2.0f, 1.0f);
    Tween byNumber = DOLocalMoveX(other->transform(), 1, 1.0f).SetId(7);
    Tween byName = DOScale(other->transform(), 2.0f, 1.0f).SetId("popup");
    EXPECT_TRUE(IsTweening(t));
    // The result is the number of tweens killed: the move and the scale both have t as target,
    // while those on the other transform are untouched.
    EXPECT_EQ(Kill(t), 2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(IsTweening(t));
    // An id holds either text or a number. The types are spelled out in these calls so that the
    // intended kind is chosen.
    EXPECT_EQ(KillById(TweenId{std::string("popup")}), 1);
    EXPECT_FALSE(byName.IsActive());
    EXPECT_TRUE(byNumber.IsActive());
    // The second argument completes the tween before killing it, which is why x ends at 1 although
    // no frame has run.
    EXPECT_EQ(KillById(TweenId{std::int64_t{7}}, true), 1);
    EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 1.0f);
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTarget) {
    int completed = 0;
    Tween tween = DOLocalMoveX(t, 1, 1.0f).OnComplete([&] { ++completed; });
    player().RunFrames(10, kStep);
    // Neither object nor t is used after this. The 70 frames that follow pass the tween's normal
    // end, so a tween that outlived its target would have reported completion.
    engine::Object::Destroy(object);
    player().RunFrames(70, kStep);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(TotalActiveTweens(), 0u);
}

TEST_F(TweenTest, SequencePlacesAppendJoinInsertIntervalsAndCallbacks) {
    std::vector<std::pair<std::string, int>> marks;  // (what, frame)
    auto mark = [&](std::string what) { marks.emplace_back(std::move(what), engine::Time::frameCount()); };
    GameObject* b = GameObject::Create("b");
    GameObject* c = GameObject::Create("c");
    Sequence s = MakeSequence();
    // Append starts at the end of the timeline, Join at the start of the last appended tween. That
    // puts the x move at 0 to 0.5 s, b's move at 0 to 0.25, the gap up to 0.75 with the callback
    // at its end, and the z move from 0.75 to 1.25. Insert uses the absolute time 0.1 and lies
    // inside that span, so it does not lengthen the sequence.
    s.Append(DOLocalMoveX(t, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { mark("a done"); }))
        .Join(
            DOLocalMoveY(b->transform(), 1, 0.25f).SetEase(Ease::Linear).OnComplete([&] { mark("b done"); }))
        .AppendInterval(0.25f)
        .AppendCallback([&] { mark("callback"); })
        .Append(DOLocalMoveZ(c->transform(), 1, 0.5f).SetEase(Ease::Linear))
        .Insert(0.1f, DOScaleX(b->transform(), 3, 0.1f).SetEase(Ease::Linear))
        .OnComplete([&] { mark("sequence done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    // The counter is read before the first tick, so each mark can be checked as an offset from it.
    const int start = engine::Time::frameCount();
    player().RunFrames(12, kStep);  // 0.2 s
    // At 0.2 s the inserted scale, running from 0.1 to 0.2, has just ended, and the first move has
    // covered 0.2 / 0.5 of its way.
    EXPECT_NEAR(b->transform()->localScale().x, 3.0f, 1e-4f);
    EXPECT_NEAR(t->localPosition().x, 0.4f, 1e-4f);
    player().RunFrames(63, kStep);  // 1.25 s
    EXPECT_FLOAT_EQ(c->transform()->localPosition().z, 1.0f);
    ASSERT_EQ(marks.size(), 4u);
    // The expected offsets are the event times multiplied by 60: 0.25 s is frame 15, 0.5 is 30,
    // 0.75 is 45 and 1.25 is 75. Inner callbacks therefore fire in the frame their tween ends, not
    // when the whole sequence does.
    EXPECT_EQ(marks[0], std::make_pair(std::string("b done"), start + 15));
    EXPECT_EQ(marks[1], std::make_pair(std::string("a done"), start + 30));
    EXPECT_EQ(marks[2], std::make_pair(std::string("callback"), start + 45));
    EXPECT_EQ(marks[3], std::make_pair(std::string("sequence done"), start + 75));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, PopupShapedSequenceCompletesAfterItsClosingStep) {
    // A slide of 0.3 s, a height bounce joined 0.2 s late, then a 0.2 s closing step.
    t->SetLocalScale({1, 0.8f, 1});
    bool closed = false;
    Sequence s = MakeSequence();
    s.Append(DOLocalMoveY(t, 100, 0.3f).SetEase(Ease::InOutQuad));
    // The delay counts towards the joined tween's length: it starts with the slide and ends at 0.2
    // + 0.3 = 0.5 s, later than the slide's 0.3. The next Append must wait for that later end,
    // which gives 0.5 + 0.2 = 0.7 s in all.
    s.Join(DOScaleY(t, 1, 0.3f).SetEase(Ease::OutBounce).SetDelay(0.2f));
    // The setter does nothing, so this tween only measures time and reports when it has passed.
    s.Append(Float(0, 1, 0.2f, [](float) {}).SetEase(Ease::Linear).OnComplete([&] { closed = true; }));
    EXPECT_FLOAT_EQ(s.Duration(), 0.7f);
    player().RunFrames(12, kStep);  // 0.2 s
    // The bounce is still in its delay, so the scale set at the top must not have been touched.
    EXPECT_FLOAT_EQ(t->localScale().y, 0.8f);
    player().RunFrames(18, kStep);  // 0.5 s
    EXPECT_FLOAT_EQ(t->localPosition().y, 100.0f);
    EXPECT_NEAR(t->localScale().y, 1.0f, 1e-5f);
    EXPECT_FALSE(closed);
    player().RunFrames(12, kStep);  // 0.7 s
    EXPECT_TRUE(closed);
}

TEST_F(TweenTest, KillingASequenceStopsItsTweensAndCompletingItFinishesThem) {
    GameObject* b = GameObject::Create("b");
    Sequence first = MakeSequence();
    first.Append(DOLocalMoveX(t, 1, 1.0f).SetEase(Ease::Linear));
    Sequence second = MakeSequence();
    int bDone = 0;
    second.Append(DOLocalMoveX(b->transform(), 1, 1.0f).OnComplete([&] { ++bDone; }));
    player().RunFrames(30, kStep);
    first.Kill();
    second.Kill(true);
    // The single tweens would have ended within these frames. The first staying at 0.5 shows that
    // it died with its sequence, and bDone at 1 that completion was not reported again.
    player().RunFrames(60, kStep);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(b->transform()->localPosition().x, 1.0f);
    EXPECT_EQ(bDone, 1);
}

TEST_F(TweenTest, RestartingSequenceReplaysItsCallbacksEveryLoop) {
    int calls = 0;
    Sequence s = MakeSequence();
    // The callback sits at time 0 of a 0.5 s loop, so it fires at 0, 0.5 and 1 s: once within the
    // first 20 frames and three times by frame 90.
    s.AppendCallback([&] { ++calls; }).Append(DOLocalMoveX(t, 1, 0.5f)).SetLoops(3, LoopType::Restart);
    player().RunFrames(20, kStep);
    EXPECT_EQ(calls, 1);
    player().RunFrames(70, kStep);  // 1.5 s in all
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(t->localPosition().x, 1.0f);
}

TEST_F(TweenTest, FadesAndColoursOfImagesAndMaterials) {
    auto* image = object->AddComponent<engine::ui::Image>();
    // The tweens are given a plain pointer while the test owns the material. All of them last 1 s
    // and the test runs 60 frames, so they are finished before the material is released.
    auto material = std::make_unique<engine::Material>(engine::Shader::Find("Standard"));
    material->SetColor("_Color", engine::Color(1, 0, 0, 1));
    DOFade(image, 0, 1.0f).SetEase(Ease::Linear);
    DOFade(material.get(), 0.5f, 1.0f).SetEase(Ease::Linear);
    // Naming the property keeps this tween apart from the fade above, which works on _Color of the
    // same material.
    DOColor(material.get(), engine::Color(0, 0, 1, 1), 1.0f, "_EmissionColor").SetEase(Ease::Linear);
    player().RunFrames(30, kStep);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-4f);
    // Fading from 1 to 0.5 stands at 0.75 half-way, and red is unchanged because a fade writes
    // only alpha.
    EXPECT_NEAR(material->GetColor("_Color").a, 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(material->GetColor("_Color").r, 1.0f);
    player().RunFrames(30, kStep);
    EXPECT_FLOAT_EQ(material->GetColor("_EmissionColor").b, 1.0f);
}

TEST_F(TweenTest, ValueTweenRotationAndRelativeMove) {
    float value = 2;
    // The tween reaches the variable only through these two functions, which refer to the local,
    // so the local must outlive it. Half-way between 2 and 4 is 3.
    To([&] { return value; }, [&](float v) { value = v; }, 4, 1.0f).SetEase(Ease::Linear);
    DORotate(t, {0, 90, 0}, 1.0f).SetEase(Ease::Linear);
    GameObject* other = GameObject::Create("other");
    other->transform()->SetLocalPosition({1, 1, 1});
    // Relative makes the given vector an offset from the start: (1, 1, 1) plus (1, 0, 0) is (2, 1,
    // 1). No ease is set, so only the end is checked, which does not depend on the curve.
    DOLocalMove(other->transform(), {1, 0, 0}, 1.0f).SetRelative();
    player().RunFrames(30, kStep);
    EXPECT_NEAR(value, 3.0f, 1e-4f);
    EXPECT_NEAR(t->eulerAngles().y, 45.0f, 1e-2f);
    player().RunFrames(30, kStep);
    EXPECT_EQ(other->transform()->localPosition(), Vector3(2, 1, 1));
}

TEST_F(TweenTest, CatmullRomPathPassesItsWayPointsInOrder) {
    const std::vector<Vector3> points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 2}};
    t->SetPosition(points[0]);
    PathTween path = DOPath(t, points, 2.0f, PathType::CatmullRom, PathMode::Full3D, 10);
    path.SetEase(Ease::Linear);
    // The huge start distance makes the first frame replace it for every way point, so each gets a
    // valid frame number.
    std::vector<float> closest(points.size(), 1e9f);
    std::vector<int> closestFrame(points.size(), -1);
    for (int frame = 0; frame < 120; ++frame) {
        player().Tick(kStep);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float d = Vector3::Distance(t->position(), points[i]);
            // Only a strictly smaller distance counts, so the earliest of equally close frames is
            // kept for the order check.
            if (d < closest[i]) {
                closest[i] = d;
                closestFrame[i] = frame;
            }
        }
    }
    // The straight legs add up to about 4.88, so over 120 frames the object moves roughly 0.04 a
    // frame. A sample need not fall exactly on a way point, hence a bound instead of equality.
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(closest[i], 0.06f) << "way point " << i;
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(closestFrame[i - 1], closestFrame[i]);
    EXPECT_EQ(t->position(), points.back());
}

TEST_F(TweenTest, PathLookAheadFacesAlongThePathAndLockedAxesHold) {
    // A climb along +z: the facing yaws with the path but, with X and Z locked, never pitches.
    const std::vector<Vector3> points = {{0, 0, 0}, {0, 2, 2}, {0, 4, 4}};
    t->SetPosition(points[0]);
    GameObject* other = GameObject::Create("free");
    other->transform()->SetPosition(points[0]);
    PathTween locked = DOPath(t, points, 1.0f, PathType::CatmullRom, PathMode::Full3D, 10);
    // The first constraint is for position and is left open, the second locks rotation. The other
    // tween has the same path and look-ahead without the locks, so a difference in facing comes
    // from them.
    locked.SetOptions(false, AxisConstraint::None, AxisConstraint::X | AxisConstraint::Z | AxisConstraint::W)
        .SetLookAt(0.01f, std::nullopt, Vector3::up());
    PathTween free = DOPath(other->transform(), points, 1.0f, PathType::CatmullRom, PathMode::Full3D, 10);
    free.SetLookAt(0.01f);
    player().RunFrames(30, kStep);
    // A positive x rotation tips the forward axis down, so looking up by 45 degrees reads as 360 -
    // 45 = 315.
    EXPECT_NEAR(other->transform()->eulerAngles().x, 315.0f, 0.5f);  // pitched up 45 degrees
    EXPECT_NEAR(t->eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_NEAR(t->eulerAngles().z, 0.0f, 1e-3f);
    // Facing +z: the free one looks along (0, 1, 1).
    const Vector3 f = other->transform()->forward();
    EXPECT_NEAR(f.y, f.z, 1e-2f);
}

TEST_F(TweenTest, PathPositionConstraintKeepsTheStartValue) {
    t->SetPosition({0, 5, 0});
    PathTween path = DOPath(t, {{1, 0, 0}, {2, 9, 0}}, 1.0f, PathType::Linear);
    path.SetOptions(false, AxisConstraint::Y);
    player().RunFrames(60, kStep);
    // Both way points have a different y, yet 5 stays because that axis is held at its value from
    // the start; x still reaches the last point.
    EXPECT_EQ(t->position(), Vector3(2, 5, 0));
}

TEST(CatmullRomPathTest, ConstantSpeedAlongALinearPathAndClosedPathsWrap) {
    // The segments are 1 and 2 long on purpose. Half of the length is x = 1.5, whereas giving each
    // segment an equal share of the parameter would put 0.5 at x = 1.
    CatmullRomPath line({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, PathType::Linear, false, 10);
    EXPECT_FLOAT_EQ(line.length(), 3.0f);
    EXPECT_NEAR(line.PointAt(0.5f).x, 1.5f, 1e-5f);
    // On a closed path the end parameter is the first point again and larger values wrap, so 1.25
    // equals 0.25.
    CatmullRomPath loop({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, PathType::CatmullRom, true, 20);
    EXPECT_NEAR(Vector3::Distance(loop.PointAt(1.0f), Vector3(0, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(loop.PointAt(1.25f), loop.PointAt(0.25f)), 0.0f, 1e-5f);
    // Without points there is nothing to interpolate, and the result is the zero vector.
    EXPECT_EQ(CatmullRomPath({}, PathType::CatmullRom, false, 10).PointAt(0.5f), Vector3::zero());
}

}  // namespace
