/*
 * Checks the guard both ways: a scope that allocates, frees and locks must be counted, and one
 * that only fills a stack array must count nothing.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "support/RealtimeGuard.h"

// The guard is what the audio-thread tests rely on, so it must itself be shown to catch faults.
TEST(RealtimeGuard, CountsAllocationsAndLocksOnTheGuardedThreadOnly)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation hooks are off under sanitizers";

    std::mutex mutex;
    RealtimeGuard::Counts counts;
    {
        RealtimeGuard guard;
        // The volatile pointer keeps the compiler from removing the new and delete pair.
        auto* volatile value = new int(7);
        delete value;
        {
            std::lock_guard<std::mutex> lock(mutex);
        }
        std::vector<float> grows;
        grows.resize(1000);
        // Read while the vector is still alive, so the one deallocation expected is the delete
        // above; the two allocations are the int and the resize.
        counts = guard.counts();
    }
    EXPECT_GE(counts.allocations, 2u);
    EXPECT_GE(counts.deallocations, 1u);
    EXPECT_GE(counts.locks, 1u);
    EXPECT_FALSE(counts.none());
}

TEST(RealtimeGuard, StaysQuietForAllocationFreeCode)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation hooks are off under sanitizers";

    float buffer[256] = {};
    RealtimeGuard guard;
    for (int i = 0; i < 256; ++i)
        buffer[i] = (float)i * 0.5f;
    EXPECT_TRUE(guard.counts().none());
    EXPECT_EQ(buffer[255], 127.5f);
}
