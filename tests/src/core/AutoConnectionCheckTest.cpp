// The notice panel that presses its own confirm button once the device is online again, checked every
// checkTime seconds of simulated frames.

#include <gtest/gtest.h>

#include <vector>

#include "core/AutoConnectionCheck.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/services/Application.h"
#include "engine/ui/Button.h"
#include "support/EngineFixture.h"

namespace {

using vellora::AutoConnectionCheck;

// Fixture for the reconnect panel: each test starts offline, since the constructor switches the
// network off before a panel exists. The button's handler stores the simulated time of every press
// in clicks_, and enabledAt_ holds the time at which the panel was built, so a test measures a
// press by subtracting the two.
class AutoConnectionCheckTest : public testing_support::EngineTest {
protected:
    AutoConnectionCheckTest() { SetOnline(false); }

    // The notice panel with its confirm button; the check starts counting when the panel is built.
    void BuildPanel(bool withButton, float checkTime = 3.0f) {
        panel_ = engine::GameObject::Create("InternetLostPanel");
        if (withButton) {
            auto* button = engine::GameObject::Create("Confirm", panel_->transform())
                               ->AddComponent<engine::ui::Button>();
            button->onClick.Add([this] { clicks_.push_back(Now()); });
            button_ = button;
        }
        check_ = panel_->AddComponent<AutoConnectionCheck>();
        // The fields are filled after AddComponent, so the component already exists when it gets
        // its button and interval. Without a button, button_ is an empty reference and so is
        // confirmButton.
        check_->confirmButton = button_;
        check_->checkTime = checkTime;
        enabledAt_ = Now();
    }

    void SetOnline(bool online) {
        player().application().forcedReachability =
            online ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                   : engine::NetworkReachability::NotReachable;
    }
    double Now() { return player().time().time; }
    void RunUntilTime(double t) {
        // The limit leaves one simulated second of slack: from 4.0 to a target of 9.0 the run may
        // take 6.0 seconds.
        player().RunUntil([&] { return Now() >= t; }, t - Now() + 1.0);
    }

    engine::Ref<engine::GameObject> panel_;
    engine::Ref<engine::ui::Button> button_;
    engine::Ref<AutoConnectionCheck> check_;
    std::vector<double> clicks_;
    double enabledAt_ = 0;
};

TEST_F(AutoConnectionCheckTest, TheButtonIsPressedAtTheFirstCheckAfterTheDeviceIsOnlineAndThePanelHides) {
    struct Case {
        const char* name;
        float checkTime;
        double onlineAfter;
        double pressedAfter;
    };
    // pressedAfter is the first multiple of checkTime at which the device is online. With checks
    // every 3 s and the network back after 7 s, the checks at 3 and 6 fail and the one at 9
    // presses.
    const Case cases[] = {
        {"online after 7 s, checks every 3 s", 3.0f, 7.0, 9.0},
        {"online from the start", 3.0f, 0.0, 3.0},
        {"online after 2.5 s, checks every second", 1.0f, 2.5, 3.0},
        {"online just before the second check", 3.0f, 5.9, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks_.clear();
        SetOnline(false);
        BuildPanel(true, c.checkTime);
        RunUntilTime(enabledAt_ + c.onlineAfter);
        EXPECT_TRUE(clicks_.empty());
        SetOnline(true);

        player().RunUntil([&] { return !clicks_.empty(); }, c.checkTime + 1.0);
        ASSERT_EQ(clicks_.size(), 1u);
        // Checks happen on frames, so the press can fall slightly beside the exact multiple.
        EXPECT_NEAR(clicks_[0] - enabledAt_, c.pressedAfter, 0.1);
        EXPECT_FALSE(panel_->activeSelf());

        player().RunFor(3 * c.checkTime);
        EXPECT_EQ(clicks_.size(), 1u) << "a hidden panel presses nothing";
        engine::Object::Destroy(panel_.get());
        // The frame lets the destruction take effect before the next case builds its own panel.
        player().RunFrames(1);
    }
}

TEST_F(AutoConnectionCheckTest, APanelShownAgainWaitsAFullIntervalBeforePressing) {
    BuildPanel(true);
    player().RunFor(2.0);
    panel_->SetActive(false);  // hidden by the scene two seconds into an interval
    player().RunFor(1.0);

    SetOnline(true);
    const double shownAt = Now();
    panel_->SetActive(true);
    player().RunUntil([&] { return !clicks_.empty(); }, 4.0);
    ASSERT_EQ(clicks_.size(), 1u);
    // Had the two seconds counted before hiding been kept, the press would come about 1 s after
    // showing; 3 s shows that the count starts again from zero.
    EXPECT_NEAR(clicks_[0] - shownAt, 3.0, 0.1);
}

TEST_F(AutoConnectionCheckTest, WhileOfflineTheButtonIsNeverPressed) {
    BuildPanel(true);
    player().RunFor(30.0);
    EXPECT_TRUE(clicks_.empty());
    EXPECT_TRUE(panel_->activeSelf());
    // After 30 s a counter that was not reset at each check would stand near 30, far above the
    // interval of 3.
    EXPECT_LE(check_->currentTime, check_->checkTime) << "the checks go on every interval";
}

TEST_F(AutoConnectionCheckTest, WithoutAButtonNothingHappens) {
    // Being online from the start leaves the missing button as the one thing that can hold the
    // press back.
    SetOnline(true);
    BuildPanel(false);
    player().RunFor(10.0);
    EXPECT_TRUE(panel_->activeSelf());
    EXPECT_GT(check_->currentTime, 9.0f) << "no check ran";
}

}  // namespace
