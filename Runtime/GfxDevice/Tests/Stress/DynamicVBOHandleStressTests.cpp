/*
 * Checks that handles drawn from one HeapDynamicVBO by four threads at once carry distinct ids and
 * the current frame. Each thread fills its own vector, and the results are merged and compared
 * after all joins, so the allocator is the only object the threads contend for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

// Geometry-job scheduling and the threaded client allocate handles off the main
// thread: main-thread handles number from one atomic counter.
TEST(DynamicVBOHandleStress, HandlesAllocatedFromFourThreadsAtOnceAreAllDifferent)
{
    DynamicVBO::NextFrame();
    HeapDynamicVBO vbo;
    ASSERT_FALSE(vbo.IsRenderThreadInstance());
    const int kThreads = 4, kPerThread = 1000;
    std::vector<std::vector<DynamicVBOChunkHandle> > made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&vbo, &made, t] {
            made[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i)
                made[t].push_back(vbo.AllocateHandle());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<uint32_t> ids;
    for (const std::vector<DynamicVBOChunkHandle>& handles : made)
        for (const DynamicVBOChunkHandle& handle : handles)
        {
            ids.push_back(handle.id);
            EXPECT_EQ(handle.frame, DynamicVBO::s_FrameIndex & 0x7FFFFFFFu);
        }
    // std::unique only drops neighbouring repeats, so the ids must be sorted for a duplicate to
    // show.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.size(), (size_t)(kThreads * kPerThread));
}
