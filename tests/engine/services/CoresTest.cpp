// The cores a process may run on come from its affinity mask, so a process pinned to one core of many
// sizes its pools for one.

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "engine/services/Cores.h"

namespace {

TEST(CoresTest, UsableCoresFollowTheAffinityMaskNotTheMachine) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(engine::UsableCores(), CPU_COUNT(&mine));

    // A thread pinned to one core (the mask is per thread; 0 names the calling one).
    int first = 0;
    while (!CPU_ISSET(first, &mine)) ++first;
    int pinned = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) pinned = engine::UsableCores();
    }).join();
    EXPECT_EQ(pinned, 1);
}

}  // namespace
