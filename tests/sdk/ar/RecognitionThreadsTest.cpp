// OpenCV's thread count for recognition: a few threads, never one per core of a big machine, unless the
// environment asks for a number.

#include <gtest/gtest.h>

#include "sdk/ar/RecognitionThreads.h"

namespace {

TEST(RecognitionThreadsTest, AFewThreadsWhateverTheCoresUnlessTheEnvironmentAsks) {
    struct Case {
        const char* environment;
        unsigned cores;
        int expected;
    };
    const Case cases[] = {
        {nullptr, 15, sdk::ar::kDefaultRecognitionThreads},
        {nullptr, 2, 2},
        {nullptr, 0, 1},
        {"8", 15, 8},
        {"1", 15, 1},
        {"0", 15, sdk::ar::kDefaultRecognitionThreads},
        {"-3", 15, sdk::ar::kDefaultRecognitionThreads},
        {"many", 15, sdk::ar::kDefaultRecognitionThreads},
        {"6x", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdk::ar::RecognitionThreadCount(c.environment, c.cores), c.expected)
            << (c.environment ? c.environment : "(unset)") << " / " << c.cores;
    }
}

}  // namespace
