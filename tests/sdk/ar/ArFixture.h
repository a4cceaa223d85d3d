#pragma once
// A database of distinct synthetic targets shared by the tracker suites (built once per suite).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "SyntheticView.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::testing {

inline constexpr int kTargetCount = 30;
inline constexpr int kTargetWidth = 400, kTargetHeight = 300;
inline const CameraIntrinsics kCamera{500, 500, 320, 240};

inline std::string TargetName(int k) {
    return "target-" + std::to_string(k);
}

class ArTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = std::make_unique<TargetDatabase>();
        for (int k = 0; k < kTargetCount; ++k) {
            // A target that fails to register stops the setup here with the database's reason.
            auto added = database_->Add(TargetName(k), Target(k), 0.4f);
            ASSERT_TRUE(added) << added.error;
        }
    }
    static void TearDownTestSuite() { database_.reset(); }

    static GrayImage Target(int k) {
        return MakeTargetImage(std::uint32_t(k + 1), kTargetWidth, kTargetHeight);
    }
    static View ViewOf(int k, const ViewPose& pose, std::uint32_t seed = 1) {
        return Render(Target(k), MakeBackground(seed),
                      ViewHomography(pose, kCamera, kTargetWidth, kTargetHeight), seed);
    }
    // Target 9 on the left and 21 on the right of one frame: left is the frame with 9 alone, both the frame
    // with both (its corners are 21's).
    struct SideBySide {
        View left, both;
    };
    static SideBySide TwoTargetsSideBySide() {
        View left = Render(Target(9), MakeBackground(3),
                           ViewHomography({2.5f, 15, 0, -0.55f, 0}, kCamera, kTargetWidth, kTargetHeight), 1);
        View both = Render(Target(21), left.frame,
                           ViewHomography({2.5f, -15, 0, 0.55f, 0}, kCamera, kTargetWidth, kTargetHeight), 2);
        return {std::move(left), std::move(both)};
    }
    static TargetDatabase& Database() { return *database_; }

private:
    static inline std::unique_ptr<TargetDatabase> database_;
};

}  // namespace sdk::ar::testing
