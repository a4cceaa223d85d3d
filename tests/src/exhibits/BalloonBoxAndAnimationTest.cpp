// The balloon box's waves and the giraffe's animation events on their real sample bundles, in
// simulated time.

#include <algorithm>
#include <map>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/rendering/Renderer.h"
#include "exhibits/BoxPivot.h"
#include "exhibits/GiraffeAniControl.h"
#include "tests/src/exhibits/ExhibitSceneFixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using exhibit_test::Named;

// Spawns two exhibits from the sample bundles, steps simulated time and compares their state with
// a timetable. Each test is one continuous timeline: every run starts where the last one ended, so
// changing one duration shifts all later checks. Both end by hiding and showing the target node,
// to see what survives the marker being lost.
class BalloonBoxAndAnimationTest : public exhibit_test::ExhibitSceneTest {};

TEST_F(BalloonBoxAndAnimationTest, SevenBalloonsRiseInWavesEveryThreeSecondsEachSizeOncePerWave) {
    GameObject* root = Spawn("m-hd-109");
    ASSERT_NE(root, nullptr);
    auto* pivot = Named(root, "BoxPivot")->GetComponent<vellora::BoxPivot>();
    ASSERT_NE(pivot, nullptr);
    GameObject* box = Named(root, "BalloonBox");
    ASSERT_EQ(pivot->balloonList.size(), 7u);
    EXPECT_EQ(pivot->balloonList.back().get(), Named(root, "Balloon")) << "the template comes last";
    int copies = 0;
    for (int i = 0; i < box->transform()->childCount(); ++i)
        copies += box->transform()->GetChild(i)->gameObject()->name() == "Balloon(Clone)";
    // Six clones and the template make up the seven balloons of the list.
    EXPECT_EQ(copies, 6);

    // Launched 0.2 s apart from the start of the wave.
    std::vector<int> launchedAt(7, -1);
    // Notes the first frame at which each balloon is seen active; -1 means not launched yet.
    auto watch = [&](int frame) {
        for (std::size_t i = 0; i < 7; ++i) {
            if (launchedAt[i] < 0 && pivot->balloonList[i]->activeSelf()) launchedAt[i] = frame;
        }
    };
    watch(0);
    // 90 frames are 1.5 s. The seventh balloon starts six gaps after the first, at frame 78 at the
    // latest, so all have launched by the end.
    for (int frame = 1; frame <= 90; ++frame) {
        player().Tick(engine::Player::kDefaultStep);
        watch(frame);
    }
    EXPECT_EQ(launchedAt[0], 0) << "the first wave at once";
    for (std::size_t i = 1; i < 7; ++i) {
        const int gap = launchedAt[i] - launchedAt[i - 1];  // 0.2 s: the 12th or 13th frame of 1/60 s
        EXPECT_TRUE(gap == 12 || gap == 13) << "balloon " << i << " after " << gap << " frames";
    }

    // Counts balloons by scale with exact float keys: a scale even slightly off would get its own
    // entry and fail the comparison.
    std::map<float, int> sizes;
    for (const auto& balloon : pivot->balloonList) {
        GameObject* body = balloon->transform()->GetChild(0)->gameObject();
        sizes[body->transform()->localScale().x] += 1;
        const float x = balloon->transform()->localPosition().x;
        EXPECT_GE(x, 0.02455f);
        EXPECT_LE(x, 0.145f);
        const float speed = balloon->GetComponent<engine::Animator>()->speed();
        EXPECT_GE(speed, 0.28f - 1e-6f);
        EXPECT_LE(speed, 0.3465f + 1e-6f);
        // The colour is read from the renderer's property block, so each balloon can have its own
        // without a separate material; only its presence is checked.
        engine::MaterialPropertyBlock block;
        body->GetComponent<engine::Renderer>()->GetPropertyBlock(block);
        EXPECT_TRUE(block.HasVector("_Color"));
    }
    EXPECT_EQ(sizes, (std::map<float, int>{{1.0f, 2}, {1.2f, 3}, {1.44f, 2}}));

    // The first balloon's body rises with its animation and hides above 0.5, before the next wave.
    GameObject* first = pivot->balloonList[0].get();
    ASSERT_TRUE(player().RunUntil([&] { return !first->activeSelf(); }, 1.6));
    EXPECT_GT(first->transform()->GetChild(0)->localPosition().y, 0.5f);
    ASSERT_TRUE(player().RunUntil([&] { return first->activeSelf(); }, 0.7)) << "the second wave at 3 s";
    // A relaunched balloon starts low again instead of resuming from the height at which it hid.
    EXPECT_LT(first->transform()->GetChild(0)->localPosition().y, 0.1f);

    Lose("m-hd-109");
    // activeSelf ignores the hidden parent, so this shows that each balloon was itself switched
    // off, including those in flight.
    for (const auto& balloon : pivot->balloonList) EXPECT_FALSE(balloon->activeSelf());
    Refind("m-hd-109");
    player().RunFrames(1);
    EXPECT_TRUE(pivot->balloonList[0]->activeSelf()) << "a new series of waves";
}

TEST_F(BalloonBoxAndAnimationTest, TheGiraffesAnimationEventsCloseAndReopenTheDoor) {
    GameObject* root = Spawn("m-hd-87");
    ASSERT_NE(root, nullptr);
    auto* giraffe = Named(root, "Giraffe")->GetComponent<vellora::GiraffeAniControl>();
    ASSERT_NE(giraffe, nullptr);
    ASSERT_TRUE(giraffe->doorAni);
    EXPECT_EQ(giraffe->giraffeAni.get(), Named(root, "Giraffe")->GetComponent<engine::Animator>());
    engine::Animator* door = giraffe->doorAni.get();
    EXPECT_FALSE(door->GetBool("Close"));
    player().RunFor(0.6);
    EXPECT_TRUE(door->GetBool("Close")) << "CloseDoor at 0.5 s";
    // Now 2.1 s into the clip: the neck is up and AniEnd has not come yet.
    player().RunFor(1.5);
    EXPECT_NEAR(Named(root, "Neck")->transform()->localPosition().y, 0.3f, 0.02f) << "the clip's curve";
    EXPECT_FALSE(log_.Contains("AniEnd AniEnd AniEnd AniEnd AniEnd AniEnd"));
    player().RunFor(2.0);
    EXPECT_TRUE(log_.Contains("AniEnd AniEnd AniEnd AniEnd AniEnd AniEnd"));
    // At 4.1 s the clip has ended, but the restart is still pending, so the door remains shut.
    EXPECT_EQ(giraffe->giraffeAni->GetCurrentAnimatorStateInfo(0).name, "Rest");
    EXPECT_TRUE(door->GetBool("Close"));
    player().RunFor(1.1);  // the restart one second later opens the door and eats again
    // At 5.2 s the door is still open because the new round began less than 0.5 s ago and its
    // CloseDoor has not come.
    EXPECT_FALSE(door->GetBool("Close"));
    EXPECT_EQ(giraffe->giraffeAni->GetCurrentAnimatorStateInfo(0).name, "Eat");

    // Hidden within a second of AniEnd: no restart, the door stays shut.
    player().RunFor(3.5);
    // The first round's AniEnd is still in the log and would end the wait below at once.
    log_.Clear();
    ASSERT_TRUE(
        player().RunUntil([&] { return log_.Contains("AniEnd AniEnd AniEnd AniEnd AniEnd AniEnd"); }, 1));
    EXPECT_TRUE(door->GetBool("Close"));
    Lose("m-hd-87");
    // Stays hidden longer than the one-second delay, so a restart that outlived the hiding would
    // show as an open door or the Eat state.
    player().RunFor(1.5);
    Refind("m-hd-87");
    player().RunFrames(1);
    EXPECT_TRUE(door->GetBool("Close"));
    EXPECT_NE(giraffe->giraffeAni->GetCurrentAnimatorStateInfo(0).name, "Eat");
}

}  // namespace
