/*
 * Checks how AvatarPlayback stores a bounded or unbounded run of frames, finds a frame by time and
 * gives its memory back. One RecorderSource is re-marked and passed to RecordFrame over and over,
 * so a played frame that still carries its own mark proves that the recorder took a copy. Frame
 * times build up from 0 at the first frame after Init, and the expected times follow from that.
 * The last test counts engine allocations to show that overwritten slots and the destructor
 * release their blocks.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Objects/Tests/LogCapture.h"

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
const char* const kRecorderFrameWarning = "Could not record Animator. Frame allocation has failed.";
const char* const kRecorderCountWarning =
    "Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.";

/// An avatar memory and a three-layer controller memory whose contents tell the frames apart.
struct RecorderSource
{
    test::CountingAllocator alloc;
    AvatarMemory avatar;
    ControllerMemory controller;

    RecorderSource()
    {
        controller.m_LayerCount = 3;
        controller.m_LayerWeights = alloc.AllocateArray<float>(3);
    }
    ~RecorderSource() { alloc.Deallocate(controller.m_LayerWeights.Get()); }

    // Layer i gets value + i, so frame 3 holds the weights 3, 4 and 5. Checking the third weight
    // then identifies the frame and shows that the copy reaches the end of the array.
    void Mark(float value)
    {
        avatar.m_PivotWeight = value;
        for (uint32_t i = 0; i < 3; ++i)
            controller.m_LayerWeights[i] = value + (float)i;
    }
};

/// Records count frames dt apart, each marked with its number.
void RecordFrames(AvatarPlayback& playback, RecorderSource& source, int count, float dt, bool withController = true)
{
    for (int i = 0; i < count; ++i)
    {
        source.Mark((float)i);
        playback.RecordFrame(dt, &source.avatar, withController ? &source.controller : nullptr);
    }
}
}

TEST(AvatarPlayback, RingKeepsTheNewestFramesAndPlaysTheFrameAtOrBeforeATime)
{
    RecorderSource source;
    AvatarPlayback playback(kMemAnimation);
    playback.Init(4);
    // The six frames fall at 0, 0.05 and so on up to 0.25. A ring of 4 drops frames 0 and 1, which
    // leaves 0.1 to 0.25 with the cursor on the newest.
    RecordFrames(playback, source, 6, 0.05f);
    EXPECT_NEAR(0.1f, playback.StartTime(), 1e-6f);
    EXPECT_NEAR(0.25f, playback.StopTime(), 1e-6f);
    EXPECT_NEAR(0.25f, playback.CursorTime(), 1e-6f);

    AvatarMemory* avatar = nullptr;
    ControllerMemory* controller = nullptr;
    // A time between two frames goes down to the earlier one: 0.17 gives frame 3 at 0.15. A time
    // outside the ring is clamped to its ends: 0.05 gives frame 2 and 9.0 gives frame 5.
    struct Case
    {
        float time, frameTime, mark;
    } cases[] = {{0.17f, 0.15f, 3}, {0.05f, 0.1f, 2}, {9.0f, 0.25f, 5}, {0.1f, 0.1f, 2}, {0.2f, 0.2f, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(c.frameTime, playback.PlayFrame(c.time, avatar, controller), 1e-6f);
        EXPECT_NEAR(c.frameTime, playback.CursorTime(), 1e-6f);
        ASSERT_NE(nullptr, avatar);
        ASSERT_NE(nullptr, controller);
        // The blocks are copies: their own arrays, the source's values of that frame.
        EXPECT_EQ(c.mark, avatar->m_PivotWeight);
        ASSERT_EQ(3u, controller->m_LayerCount);
        EXPECT_NE(source.controller.m_LayerWeights.Get(), controller->m_LayerWeights.Get());
        EXPECT_EQ(c.mark + 2.0f, controller->m_LayerWeights[2]);
    }

    // A ring of 3 and five frames 0.1 s apart.
    playback.Init(3);
    // Init drops the earlier recording and restarts time at 0, so of the frames at 0 to 0.4 the
    // ring keeps 0.2, 0.3 and 0.4.
    RecordFrames(playback, source, 5, 0.1f);
    EXPECT_NEAR(0.2f, playback.StartTime(), 1e-6f);
    EXPECT_NEAR(0.4f, playback.StopTime(), 1e-6f);
    EXPECT_NEAR(0.2f, playback.PlayFrame(0.25f, avatar, controller), 1e-6f);
    EXPECT_NEAR(0.4f, playback.PlayFrame(5.0f, avatar, controller), 1e-6f);
    EXPECT_NEAR(0.2f, playback.PlayFrame(0.0f, avatar, controller), 1e-6f);
}

TEST(AvatarPlayback, InitSizesRecordingAndEmptyStates)
{
    RecorderSource source;
    AvatarPlayback playback(kMemAnimation);
    EXPECT_EQ(-1.0f, playback.StartTime());
    EXPECT_EQ(-1.0f, playback.StopTime());
    EXPECT_EQ(-1.0f, playback.CursorTime());
    {
        LogCapture log;
        // Before any Init the call warns once and stores nothing.
        playback.RecordFrame(0.1f, &source.avatar, &source.controller);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(1, log.Count(kRecorderFrameWarning));
        EXPECT_TRUE(log.AllModesAre(kLogModeWarning));
        EXPECT_EQ(-1, playback.GetStartFrame());
        EXPECT_TRUE(playback.GetFrames().empty());
    }
    {
        LogCapture log;
        playback.Init(10001);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(1, log.Count(kRecorderCountWarning));
        EXPECT_TRUE(log.AllModesAre(kLogModeWarning));
        EXPECT_EQ(10000, playback.GetFrameCount());
        EXPECT_EQ(10000u, playback.GetFrames().size());
    }
    {
        LogCapture log;
        // 10000 is the largest count taken as asked, without a warning; 10001 above is cut down to
        // it.
        playback.Init(10000);
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(10000, playback.GetFrameCount());
    }
    {
        LogCapture log;
        playback.Init(20000);
        EXPECT_EQ(1, log.Count(kRecorderCountWarning));
        EXPECT_EQ(10000, playback.GetFrameCount());
    }
    // A count of -1 or 0 sets no limit: GetFrameCount reports 0 while the list grows with each
    // frame. The second pass starts at time 0 again because Init clears the 50 frames of the
    // first.
    for (int unbounded : {-1, 0})
    {
        playback.Init(unbounded);
        EXPECT_EQ(0, playback.GetFrameCount());
        RecordFrames(playback, source, 50, 0.02f, false);
        EXPECT_EQ(50u, playback.GetFrames().size());
        EXPECT_EQ(0.0f, playback.StartTime());
        // The first frame sits at 0 whatever its dt, so 50 frames span 49 steps of 0.02.
        EXPECT_NEAR(0.98f, playback.StopTime(), 1e-5f);
        EXPECT_EQ(nullptr, playback.GetFrames()[0].m_ControllerMemory);
    }

    // Nothing recorded: time 0 and the outputs as they were.
    playback.Init(4);
    EXPECT_EQ(-1.0f, playback.StartTime());
    // Preset to non-null addresses, so an output left alone can be told from one set to null.
    AvatarMemory* avatar = &source.avatar;
    ControllerMemory* controller = &source.controller;
    EXPECT_EQ(0.0f, playback.PlayFrame(1.0f, avatar, controller));
    EXPECT_EQ(&source.avatar, avatar);
    EXPECT_EQ(&source.controller, controller);
    EXPECT_EQ(-1.0f, playback.CursorTime());
    // In a ring of 4 the index after 3 wraps to 0.
    EXPECT_EQ(3, playback.NextIndex(2));
    EXPECT_EQ(0, playback.NextIndex(3));
}

TEST(AvatarPlayback, OverwrittenRingSlotsFreeTheirBlocks)
{
    RecorderSource source;
    size_t allocated = 0, freed = 0;
    {
        // Must outlive playback, or the blocks freed by its destructor would not be recorded.
        test::RecordingEngineAllocator engine;
        {
            AvatarPlayback playback(kMemAnimation);
            playback.Init(4);
            RecordFrames(playback, source, 100, 1.0f / 60.0f);
            size_t blocks = 0;
            for (const auto& request : engine.allocations)
                blocks += request.label == kMemAnimation ? 1 : 0;
            size_t released = 0;
            for (const auto& free : engine.frees)
                released += free.second == kMemAnimation ? 1 : 0;
            // Each frame takes one avatar block and one controller block, so the 4 slots hold 2 x
            // 4 = 8 live blocks however many frames went through them.
            EXPECT_EQ(8u, blocks - released);
            for (const auto& request : engine.allocations)
                EXPECT_EQ(16u, request.align);
        }
        // Read after playback is gone, so the frees include the last 8 blocks. 100 frames of 2
        // blocks make the 200 expected below.
        allocated = engine.allocations.size();
        freed = engine.frees.size();
    }
    EXPECT_EQ(200u, allocated);
    EXPECT_EQ(allocated, freed);
}
