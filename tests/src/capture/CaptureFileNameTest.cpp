// Gallery names from the local time: plain decimals, no leading zeros.

#include "capture/CaptureFileName.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Turns local calendar fields into an instant, so the expected names hold in whatever time zone
// the test runs.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second, int millisecond) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out daylight saving for that date; a fixed 0 could move
    // the hour by one.
    tm.tm_isdst = -1;
    // mktime stops at whole seconds, so the milliseconds are added afterwards.
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(millisecond);
}

TEST(CaptureFileNameTest, PhotoAndVideoNamesHaveNoLeadingZeros) {
    const auto when = LocalTime(2024, 3, 5, 9, 7, 2, 45);
    EXPECT_EQ(vellora::PhotoFileName(when), "2024_3_5_9_7_2_45.png");
    EXPECT_EQ(vellora::VideoFileName(when), "Vellora_2024_3_5_9_7_2_45.mp4");
    EXPECT_EQ(vellora::PhotoFileName(LocalTime(2025, 12, 31, 23, 59, 59, 999)),
              "2025_12_31_23_59_59_999.png");
    EXPECT_EQ(vellora::PhotoFileName(LocalTime(2026, 1, 1, 0, 0, 0, 0)), "2026_1_1_0_0_0_0.png");
}

}  // namespace
