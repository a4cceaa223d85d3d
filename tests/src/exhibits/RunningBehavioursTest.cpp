// The exhibit behaviours that keep running while their content is shown, reacting to the marker being
// lost (the node hidden) and found again, on the real sample bundles in simulated time.

#include "engine/audio/AudioSource.h"
#include "engine/services/Layers.h"
#include "exhibits/ArContents_hd.h"
#include "exhibits/ArContents_pk.h"
#include "tests/src/exhibits/ExhibitSceneFixture.h"

namespace {

using engine::GameObject;
using exhibit_test::Named;

class RunningBehavioursTest : public exhibit_test::ExhibitSceneTest {};

TEST_F(RunningBehavioursTest, TheRepeatingSoundStopsWhenLostAndRestartsFromTheBeginningWhenFound) {
    GameObject* root = Spawn("m-hd-90");
    ASSERT_NE(root, nullptr);
    auto* chime = Named(root, "Chime")->GetComponent<engine::AudioSource>();
    auto* behaviour = root->GetComponent<vellora::ArContent_mhd90>();
    ASSERT_TRUE(behaviour->isSoundLoopRunning());
    EXPECT_FALSE(chime->loop);
    EXPECT_FALSE(chime->playOnAwake);
    EXPECT_TRUE(chime->isPlaying());
    player().RunFor(1.5);  // the one-second clip has ended
    EXPECT_FALSE(chime->isPlaying());
    player().RunFor(1.6);  // 3 s after the first play: again from the start
    EXPECT_TRUE(chime->isPlaying());
    EXPECT_LT(chime->time(), 0.2f);

    Lose("m-hd-90");
    EXPECT_FALSE(behaviour->isSoundLoopRunning());
    player().RunFor(5);
    Refind("m-hd-90");
    EXPECT_TRUE(behaviour->isSoundLoopRunning());
    EXPECT_TRUE(chime->isPlaying());
    EXPECT_LT(chime->time(), 0.05f);
    player().RunFor(2.9);
    EXPECT_FALSE(chime->isPlaying());
    player().RunFor(0.2);
    EXPECT_TRUE(chime->isPlaying()) << "repeats every 3 s";
}

TEST_F(RunningBehavioursTest, ShadowDistanceIsRaisedOnlyWhileTheTowerIsShown) {
    engine::QualitySettings::SetShadowDistance(50);
    ASSERT_NE(Spawn("m-hd-103"), nullptr);
    EXPECT_EQ(engine::QualitySettings::shadowDistance(), 200.0f);
    Lose("m-hd-103");
    EXPECT_EQ(engine::QualitySettings::shadowDistance(), 50.0f);
    Refind("m-hd-103");
    EXPECT_EQ(engine::QualitySettings::shadowDistance(), 200.0f);
    Lose("m-hd-103");
    EXPECT_EQ(engine::QualitySettings::shadowDistance(), 50.0f);
}

TEST_F(RunningBehavioursTest, BurstEffectsStartHiddenAndPointsStayHiddenAfterAReturn) {
    GameObject* balloons = Spawn("m-sg-66");
    ASSERT_NE(balloons, nullptr);
    // At the first showing the behaviour knew no burst effects yet.
    EXPECT_TRUE(Named(balloons, "Boom_Particle")->activeSelf());
    Lose("m-sg-66");
    Refind("m-sg-66");
    EXPECT_FALSE(Named(balloons, "Boom_Particle")->activeSelf());
    EXPECT_FALSE(Named(balloons, "Boom_Particle_2")->activeSelf());
    int stillShown = 0;  // the third one is not recorded
    for (int i = 0; i < balloons->transform()->childCount(); ++i) {
        GameObject* child = balloons->transform()->GetChild(i)->gameObject();
        if (child->name() == "Boom_Particle" && child->activeSelf()) ++stillShown;
    }
    EXPECT_EQ(stillShown, 1);
    Lose("m-sg-66");

    GameObject* points = Spawn("m-pk-22");
    ASSERT_NE(points, nullptr);
    EXPECT_TRUE(Named(points, "point_A")->activeSelf());
    Lose("m-pk-22");
    Refind("m-pk-22");
    for (const char* name : {"point_A", "point_B", "point_C"})
        EXPECT_FALSE(Named(points, name)->activeSelf()) << name;
    EXPECT_TRUE(Named(points, "point_Z")->activeSelf());
}

}  // namespace
