// Taps on the interactive exhibits, on the real sample bundles in simulated time: the 3 s hint delay,
// the "Interaction" triggers, sounds, the touch effect, balloons bursting and coming back, the butterfly's
// flight, the scrolling screen, the dragons' two stages and the coins.

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Renderer.h"
#include "engine/services/Input.h"
#include "engine/services/Screen.h"
#include "engine/ui/RectTransform.h"
#include "exhibits/BaloonInteraction.h"
#include "exhibits/ObjectInteraction.h"
#include "tests/src/exhibits/ExhibitSceneFixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using exhibit_test::Named;

// Plays taps against spawned exhibits and reads the outcome from animator states, sound counts and
// active flags. Time moves only when a test runs the player, so waits are exact and may sit just
// before or just after a limit. Tests first let the 3 s hint delay pass, usually with 3.1 s, since
// earlier taps have no effect on the exhibit. Tap feeds the screen input, whereas the balloon
// burst goes through a physics ray and so needs the camera placed first.
class TapInteractionsTest : public exhibit_test::ExhibitSceneTest {
protected:
    // Runs two frames after feeding the tap, so its effects can be read on return. Those frames,
    // about 0.03 s, count towards the times the tests measure.
    void Tap(Vector2 at = {300, 500}) {
        engine::Input::FeedTap(at);
        player().RunFrames(2);
    }
    // Reads the state on animator layer 0; the object must exist and have an Animator.
    static std::string State(GameObject* root, const char* name) {
        return Named(root, name)->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).name;
    }
    // A running total since the spawn, not the number since the last tap, so the expected values
    // grow from check to check.
    static int Shots(GameObject* root, const char* name) {
        return Named(root, name)->GetComponent<engine::AudioSource>()->oneShotCount();
    }
    // A parent is named when the content has more than one StartTouchPoint, as with the dragon and
    // shield hints of m-sg-65.
    static bool HintShown(GameObject* root, const char* parent = nullptr) {
        GameObject* holder = parent ? Named(root, parent) : root;
        return Named(holder, "StartTouchPoint")->activeSelf();
    }
    // The screen point the main camera sees a world point at.
    static Vector2 ScreenPointOf(const engine::Vector3& world) {
        engine::Camera* camera = engine::Camera::main();
        const engine::Transform* t = camera->transform();
        // Moves the point into the camera's own space, where z is the distance ahead. The
        // projection below divides by z, so the point must lie in front of the camera.
        const engine::Vector3 local = engine::Quaternion::Inverse(t->rotation()) * (world - t->position());
        const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
        // The factor turns degrees into radians. A field of view of 60, for example, gives
        // tan(30°), about 0.577: half the height of the view at distance 1.
        const float tanHalf = std::tan(camera->fieldOfView * 0.5f * 0.017453292f);
        // Dividing by the half width or half height gives -1 to 1 across the screen, and (v + 1) *
        // 0.5 maps that to pixels. A point straight ahead gives 0 and so lands at w / 2, h / 2.
        return {(local.x / local.z / (tanHalf * w / h) + 1) * 0.5f * w,
                (local.y / local.z / tanHalf + 1) * 0.5f * h};
    }
};

TEST_F(TapInteractionsTest, DefaultHandlerAfterTheHintDelayTriggersPlaysAndShowsTheTouchEffect) {
    GameObject* root = Spawn("m-hd-109");
    ASSERT_NE(root, nullptr);
    auto* interaction = root->GetComponent<vellora::ObjectInteraction>();
    ASSERT_NE(interaction, nullptr);
    EXPECT_FALSE(HintShown(root));
    Tap();
    player().RunFor(1);
    EXPECT_EQ(State(root, "Lantern"), "Idle") << "taps in the first 3 s change nothing";
    EXPECT_EQ(Shots(root, "LanternSound"), 0);
    // Two frames, 1 s and these 2 s bring the clock just past the 3 s delay.
    player().RunFor(2);
    EXPECT_TRUE(HintShown(root));
    EXPECT_TRUE(interaction->interactable);
    // Differs from Tap's default point, so the position checked below can come from this tap and
    // not from the earlier one.
    Tap({321, 654});
    EXPECT_EQ(State(root, "Lantern"), "Interaction");
    EXPECT_EQ(Shots(root, "LanternSound"), 1);
    EXPECT_FALSE(HintShown(root));
    GameObject* effect = Named(root, "TouchPoint");
    EXPECT_TRUE(effect->activeSelf());
    auto* rect = effect->GetComponent<engine::ui::RectTransform>();
    // With the anchor at the lower left corner, the anchored position can equal the tap's pixel
    // position, which the next check relies on.
    EXPECT_EQ(rect->anchorMin, Vector2(0, 0));
    EXPECT_EQ(rect->anchoredPosition, Vector2(321, 654));
    player().RunFor(3);
    Tap();
    EXPECT_EQ(Shots(root, "LanternSound"), 2) << "every tap retriggers";
    Lose("m-hd-109");
    // activeSelf is the object's own flag, so the effect itself must have been switched off;
    // hiding its parent would not be enough.
    EXPECT_FALSE(effect->activeSelf());
}

TEST_F(TapInteractionsTest, TheTurtleComesIntoViewAndTheCoinsBurst) {
    GameObject* turtle = Spawn("m-sg-58");
    ASSERT_NE(turtle, nullptr);
    EXPECT_FALSE(Named(turtle, "Turtle")->activeSelf());
    player().RunFor(3.1);
    Tap();
    EXPECT_TRUE(Named(turtle, "Turtle")->activeSelf());
    EXPECT_EQ(Shots(turtle, "TurtleSound"), 1);
    Lose("m-sg-58");

    GameObject* cards = Spawn("m-sg-68");
    ASSERT_NE(cards, nullptr);
    GameObject* coinBurst = nullptr;
    // Goes through the particle systems and then compares names, so an object called "Coin"
    // without a particle system cannot be picked by mistake.
    for (auto* system : cards->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        if (system->gameObject()->name() == "Coin") coinBurst = system->gameObject();
    }
    ASSERT_NE(coinBurst, nullptr);
    // Establishes that the burst is still at rest, so the same check after the tap proves that the
    // tap started it.
    EXPECT_FALSE(coinBurst->GetComponent<engine::ParticleSystem>()->isPlaying());
    player().RunFor(3.1);
    Tap();
    EXPECT_TRUE(coinBurst->GetComponent<engine::ParticleSystem>()->isPlaying());
    EXPECT_EQ(Shots(cards, "QueenLaugh"), 1);
}

TEST_F(TapInteractionsTest, BalloonsFlyBurstWhenTappedAndComeBackWithinThreeSeconds) {
    GameObject* root = Spawn("m-sg-66");
    ASSERT_NE(root, nullptr);
    GameObject* balloon = Named(root, "Balloon0");
    ASSERT_NE(balloon->GetComponent<vellora::BaloonInteraction>(), nullptr);
    player().RunFor(3.1);
    ASSERT_TRUE(HintShown(root));
    // This ordinary tap must leave the balloons whole; bursting one takes a hit on its collider,
    // further down.
    Tap();
    for (const char* name : {"Balloon0", "Balloon1", "Balloon2"})
        EXPECT_TRUE(Named(root, name)->activeSelf()) << name;
    EXPECT_EQ(Shots(root, "PopSound"), 0) << "no sounds on the balloon tap";

    // Tap the balloon itself: the camera ray hits its collider.
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr) << "the AR camera";
    // The visitor holds the phone half a metre in front of the balloon.
    camera->transform()->SetPositionAndRotation(
        balloon->transform()->position() + engine::Vector3(0.01f, 0.02f, -0.5f),
        engine::Quaternion::identity());
    // Worked out after the camera has moved. Seen from there the balloon is at (-0.01, -0.02,
    // 0.5), so the point falls a little left of and below the middle of the screen.
    const Vector2 point = ScreenPointOf(balloon->transform()->position());
    engine::BoxCollider* hit = engine::Physics::SendMouseDown(point);
    ASSERT_NE(hit, nullptr);
    // Without this a different collider in the way could take the hit, and the checks below would
    // be about the wrong object.
    ASSERT_EQ(hit->gameObject(), balloon);
    EXPECT_TRUE(log_.Contains("오브젝트 클릭하였음!!"));
    EXPECT_FALSE(balloon->activeSelf());
    GameObject* pop = Named(root, "Pop");
    EXPECT_TRUE(pop->activeSelf());
    EXPECT_TRUE(pop->GetComponent<engine::ParticleSystem>()->isPlaying());
    EXPECT_TRUE(Named(root, "PopSound")->GetComponent<engine::AudioSource>()->isPlaying());
    player().RunFor(0.45);
    EXPECT_FALSE(balloon->activeSelf()) << "not before 0.5 s";
    // With the 0.45 s already run, the limit is 3.05 s after the burst: the 3 s at most, plus a
    // little room for whole frames.
    ASSERT_TRUE(player().RunUntil([&] { return balloon->activeSelf(); }, 2.6));
    // Back at one of the spawn points, rising from there.
    float nearest = 1e9f;
    GameObject* spawn = Named(root, "SpawnPoint");
    for (int i = 0; i < spawn->transform()->childCount(); ++i)
        nearest = std::min(nearest, engine::Vector3::Distance(balloon->transform()->position(),
                                                              spawn->transform()->GetChild(i)->position()));
    // The balloon may already have risen when it is read: two steps of 0.05 make 0.10, which still
    // fits under 0.11.
    EXPECT_LT(nearest, 0.11f);
    // Rising 0.05 per physics step, it leaves above height 15 and comes back the same way.
    ASSERT_TRUE(player().RunUntil([&] { return !balloon->activeSelf(); }, 10));
    EXPECT_GT(balloon->transform()->position().y, 15.0f);
    EXPECT_TRUE(player().RunUntil([&] { return balloon->activeSelf(); }, 3.05));
}

TEST_F(TapInteractionsTest, TheButterflyFliesItsPathForEightSecondsAndHides) {
    GameObject* root = Spawn("m-sg-62");
    ASSERT_NE(root, nullptr);
    auto* interaction = root->GetComponent<vellora::ObjectInteraction>();
    GameObject* butterfly = interaction->butterfly();
    // Fetched through the behaviour, and checked before use because the rest of the test works on
    // this pointer.
    ASSERT_NE(butterfly, nullptr);
    EXPECT_EQ(butterfly->name(), "Butterfly");
    EXPECT_FALSE(butterfly->activeSelf());
    player().RunFor(3.1);
    Tap();  // first: the animation and sounds
    EXPECT_EQ(State(root, "Caterpillar"), "Interaction");
    EXPECT_EQ(Shots(root, "CaterpillarSound"), 1);
    EXPECT_FALSE(butterfly->activeSelf());
    EXPECT_FALSE(HintShown(root));
    Tap();  // second: the butterfly flies
    ASSERT_TRUE(butterfly->activeSelf());
    EXPECT_EQ(butterfly->transform()->localScale(), engine::Vector3(0.03f, 0.03f, 0.03f));
    GameObject* way0 = Named(root, "Way0");
    GameObject* way3 = Named(root, "Way3");
    // Not exactly at Way0, because Tap has already run two frames of the flight.
    EXPECT_LT(engine::Vector3::Distance(butterfly->transform()->position(), way0->transform()->position()),
              0.05f);
    player().RunFor(4);
    Tap();  // while flying: only the touch effect
    EXPECT_EQ(Shots(root, "CaterpillarSound"), 1);
    // 4 s, 3.8 s and the frames of two taps come to about 7.87 s, just short of the end. The 0.3 s
    // that follow carry it past 8 s.
    player().RunFor(3.8);
    EXPECT_TRUE(butterfly->activeSelf());
    EXPECT_LT(engine::Vector3::Distance(butterfly->transform()->position(), way3->transform()->position()),
              0.02f);
    player().RunFor(0.3);
    EXPECT_FALSE(butterfly->activeSelf()) << "hidden once its 8 s flight ends";
    Tap();
    EXPECT_TRUE(butterfly->activeSelf()) << "released again";
}

TEST_F(TapInteractionsTest, ThePaintedScreenScrollsUpToHalfAndRestsUntilShownAgain) {
    GameObject* root = Spawn("m-sg-64");
    ASSERT_NE(root, nullptr);
    auto screen = Named(root, "MattePaint")->GetComponent<engine::Renderer>()->sharedMaterial();
    auto* interaction = root->GetComponent<vellora::ObjectInteraction>();
    // Same material object, not an equal one: the offsets read below are then those the behaviour
    // changes.
    ASSERT_EQ(interaction->changeableScreen, screen);
    EXPECT_EQ(screen->GetTextureOffset("_Texture"), Vector2(0, 0));
    player().RunFor(3.1);
    Tap();
    float last = screen->GetTextureOffset("_Texture").y;
    float fastestStep = 0, fastestAt = 0;
    for (int frame = 0; frame < 170; ++frame) {  // about 3 s
        player().Tick(engine::Player::kDefaultStep);
        const float y = screen->GetTextureOffset("_Texture").y;
        // Handles the wrap from 1 to 0. From 0.98 to 0.01 the difference is -0.97, and adding 1
        // gives the true step of 0.03; a plain step of 0.03 becomes 1.03 and fmod brings it back.
        const float step = std::fmod(y - last + 1.0f, 1.0f);
        if (step > fastestStep) {
            fastestStep = step;
            // Counted from the end of Tap, so it lags the real start by two frames; the 0.1 s
            // tolerance below covers that.
            fastestAt = float(frame) / 60.0f;
        }
        last = y;
    }
    EXPECT_NEAR(fastestStep, 0.03f, 0.002f);  // 0.02 × 1.5 at the middle
    EXPECT_NEAR(fastestAt, 1.5f, 0.1f);
    // firstTouch going back to false marks the end of the scroll, so the rest position is read
    // after it and not at a guessed time.
    ASSERT_TRUE(player().RunUntil([&] { return !interaction->firstTouch; }, 5));
    EXPECT_EQ(screen->GetTextureOffset("_Texture"), Vector2(0, 0.5f));
    Tap();
    player().RunFor(1);
    EXPECT_EQ(screen->GetTextureOffset("_Texture"), Vector2(0, 0.5f))
        << "later taps only show the touch effect";
    Lose("m-sg-64");
    // The resting offset must be back at zero when the content is found again, ready for another
    // scroll.
    Refind("m-sg-64");
    EXPECT_EQ(screen->GetTextureOffset("_Texture"), Vector2(0, 0));
}

TEST_F(TapInteractionsTest, DragonsActFirstThenTheShieldsAfterTheirHints) {
    GameObject* root = Spawn("m-sg-65");
    ASSERT_NE(root, nullptr);
    auto* interaction = root->GetComponent<vellora::ObjectInteraction>();
    player().RunFor(3.1);
    EXPECT_TRUE(HintShown(root, "DragonHint"));
    EXPECT_FALSE(HintShown(root, "ShieldHint"));
    Tap();
    EXPECT_EQ(State(root, "Dragon"), "Interaction");
    EXPECT_EQ(State(root, "Dragon_Small"), "Interaction");
    EXPECT_EQ(State(root, "Shield"), "Idle");
    EXPECT_EQ(Shots(root, "DragonRoar"), 1);
    EXPECT_EQ(Shots(root, "ShieldClang"), 0);
    EXPECT_FALSE(interaction->interactable) << "blocked until the shield hints appear";
    // A tap while blocked: the roar count must stay at 1, so the dragons do not start over.
    Tap();
    EXPECT_EQ(Shots(root, "DragonRoar"), 1);
    // "Interaction2" follows after the length of the state the dragon was in at the tap (Idle, 2 s).
    player().RunFor(1.8);
    EXPECT_EQ(State(root, "Dragon"), "Interaction");
    // The frames of two taps and 1.8 s make about 1.87 s, still before the change; 0.2 s more
    // gives 2.07 s, just after it.
    player().RunFor(0.2);
    EXPECT_EQ(State(root, "Dragon"), "Interaction2");
    // Reaches about 3.17 s after the dragon tap, by which time the hints have changed over and
    // taps count again.
    player().RunFor(1.1);
    EXPECT_TRUE(HintShown(root, "ShieldHint"));
    EXPECT_FALSE(HintShown(root, "DragonHint"));
    EXPECT_TRUE(interaction->interactable);
    Tap();
    EXPECT_EQ(State(root, "Shield"), "Interaction");
    EXPECT_EQ(Shots(root, "ShieldClang"), 1);
    // The second stage belongs to the shields: the clang is counted, and the roar stays at its
    // single play.
    EXPECT_EQ(Shots(root, "DragonRoar"), 1);
}

}  // namespace
