/*
 * Drives a time manager with a calendar under test control and checks its clock arithmetic, setter
 * limits, frame pacing and both stored forms. The fixture starts the calendar at 1000 and resets
 * the manager as playing; Frame then adds real seconds and runs one Update. Two frames after a
 * reset are special, so most arithmetic tests call PastStartFrames first, which leaves the frame
 * clock at 0.02 times the scale. Where a state is hard to reach through the methods, tests write
 * the manager's fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Settings/Tests/TimeManagerTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
/// Reads and writes the transient state record through a transfer.
struct StateRecord
{
    // Borrowed, not owned. The wrapper exists because the stream helpers call Transfer, which on
    // the manager itself handles the settings and not the transient state.
    TimeManager* time;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Overload resolution on the transfer type picks the writing or the reading version.
        time->VirtualTransferState(transfer);
    }
};

/// The manager's serialized fields as a plain value, for the safe read.
struct Settings
{
    TimeManager* time;
    // The type name has to agree with the root of the type tree the safe read is given.
    static const char* GetTypeString() { return "TimeManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        time->Transfer(transfer);
    }
};
}

// The floor itself is excluded: 0.00001 gives 1, while 0.00002 gives 1 / 0.00002 = 50000. Zero and
// negative deltas also give 1, so no row divides by zero.
TEST(CalcInvDeltaTime, InverseAboveTheFloorElseOne)
{
    const struct
    {
        float dt;
        float expected;
    } cases[] = {{0.5f, 2.0f}, {0.02f, 50.0f}, {0.00001f, 1.0f}, {0.0f, 1.0f}, {-0.25f, 1.0f}, {0.00002f, 50000.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, CalcInvDeltaTime(c.dt)) << c.dt;
}

TEST_F(TimeManagerTest, DefaultsAndTheFramesAfterAReset)
{
    EXPECT_FLOAT_EQ(0.02f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.33333334f, time->GetMaximumDeltaTime());
    EXPECT_EQ(1.0f, time->GetTimeScale());
    // A reset while playing fills in a delta of 0.02 and its inverse 50 before any frame has run,
    // so code that reads them early gets usable values.
    EXPECT_EQ(0.02f, time->m_DynamicTime.m_DeltaTime);
    EXPECT_EQ(50.0f, time->m_DynamicTime.m_InvDeltaTime);

    time->SetTimeScale(2.0f);
    // The first Update after a reset counts the frame and measures real time, but returns before
    // it moves the frame clock.
    Frame(0.3);
    EXPECT_EQ(0.0, time->GetCurTime());
    EXPECT_EQ(1, time->GetFrameCount());
    // The second frame takes the fixed start step, scaled: 2 × 0.02 = 0.04. The 0.3 s that really
    // passed does not enter game time.
    Frame(0.3);
    EXPECT_EQ((double)(2.0f * 0.02f), time->GetCurTime());
    EXPECT_EQ(2, time->GetFrameCount());
    EXPECT_EQ(2, time->GetRenderFrameCount());
    // Unscaled time counts both frames, 0.3 + 0.3, and ignores the scale of 2.
    EXPECT_NEAR(0.6, time->GetUnscaledTime(), 1e-9);
    EXPECT_NEAR(0.3, time->GetUnscaledDeltaTime(), 1e-9);

    // Not playing: the frame clock's delta and inverse start at 0.
    time->ResetTime(false);
    EXPECT_EQ(0.0f, time->m_DynamicTime.m_DeltaTime);
    EXPECT_EQ(0.0f, time->m_DynamicTime.m_InvDeltaTime);
    // The fixed clock's inverse comes from the fixed delta, 1 / 0.02, and does not depend on the
    // playing flag.
    EXPECT_EQ(50.0f, time->m_FixedTime.m_InvDeltaTime);
}

TEST_F(TimeManagerTest, FrameAdvanceByScaleAndElapsedTime)
{
    // Each row is one frame measured after the start frames. An elapsed time of 0.1 + 3e-10
    // carries digits that a float near 0.1 cannot hold, which tells the double path from the float
    // path. singlePrecisionStep says which of the two the row must take.
    const struct
    {
        const char* what;
        float scale;
        double elapsed;
        double expectedStep;
        bool singlePrecisionStep;
    } cases[] = {
        {"scale 1 takes the elapsed time in double precision", 1.0f, 0.1 + 3e-10, 0.1 + 3e-10, false},
        {"scale within 1e-6 of 1 does too", 1.0000005f, 0.1 + 3e-10, 0.1 + 3e-10, false},
        {"scale 1.5 scales the single-precision elapsed time", 1.5f, 0.1 + 3e-10, 1.5 * 0.1, true},
        {"scale 0 stands still", 0.0f, 0.1, 0.0, true},
        {"a long frame is clamped to the maximum", 1.0f, 2.0, (double)0.33333334f, true},
        {"a long scaled frame is clamped then scaled", 2.0f, 2.0, (double)(0.33333334f * 2.0f), true},
        {"no elapsed time still moves", 1.0f, 0.0, (double)0.00001f, true},
        {"a clock that went back moves by the scaled minimum", 3.0f, -0.5, (double)(3.0f * 0.00001f), true},
    };
    for (const auto& c : cases)
    {
        // Every row starts again from time 0, since the scale and clamping of the previous row
        // have moved the clock.
        time->ResetTime(true);
        time->SetTimeScale(c.scale);
        PastStartFrames();
        const double before = time->GetCurTime();
        Frame(c.elapsed);
        const double step = time->GetCurTime() - before;
        // The wide tolerance covers float rounding in all rows. The double rows must then also
        // pass 1e-12, which a float step would miss by about 1e-9; the float rows must survive a
        // cast to float and back unchanged.
        EXPECT_NEAR(c.expectedStep, step, 1e-7) << c.what;
        if (c.singlePrecisionStep)
            EXPECT_EQ(step, (double)(float)step) << c.what;
        else
            EXPECT_NEAR(c.expectedStep, step, 1e-12) << c.what;
        EXPECT_EQ((float)step, time->GetDeltaTime()) << c.what;
        EXPECT_EQ(CalcInvDeltaTime((float)step), time->GetInvDeltaTime()) << c.what;
        // The unscaled delta is the raw difference of two clock readings: 2.0 stays 2.0 in the
        // clamped rows, and the clock that went back gives -0.5.
        EXPECT_NEAR(c.elapsed, time->GetUnscaledDeltaTime(), 1e-9) << c.what;
    }
}

// The 5 s frame advances the clock by only 1/3 s. Update then moves its zero point, so the
// remaining 4.67 s are dropped and not paid out over later frames.
TEST_F(TimeManagerTest, NextFrameMeasuresFromTheEndOfAClampedFrame)
{
    PastStartFrames();
    Frame(5.0);
    const double afterLong = time->GetCurTime();
    Frame(0.125);
    EXPECT_NEAR(0.125, time->GetCurTime() - afterLong, 1e-9);
}

// A capture rate is tested before the reset and pause cases, so the very first frame already
// moves. Real times of 0.7, 0 and 3 s each give the same 1/30 s step.
TEST_F(TimeManagerTest, CaptureFramerateAdvancesByAFixedStepFromTheFirstFrame)
{
    time->SetCaptureFramerate(30);
    Frame(0.7);
    EXPECT_EQ((double)(1.0f / 30.0f), time->GetCurTime());
    Frame(0.0);
    Frame(3.0);
    EXPECT_EQ(3.0 * (double)(1.0f / 30.0f), time->GetCurTime());
    EXPECT_EQ(30, time->GetCaptureFramerate());
}

// A locked Update returns after raising the counters and before reading the clock. Unscaled time
// therefore stays at 1.0, the sum of the two 0.5 s start frames, although another second passed.
TEST_F(TimeManagerTest, TimeLockedOnlyCountsFrames)
{
    PastStartFrames();
    const double before = time->GetCurTime();
    time->SetTimeLocked(true);
    Frame(1.0);
    EXPECT_EQ(before, time->GetCurTime());
    EXPECT_EQ(3, time->GetFrameCount());
    EXPECT_NEAR(1.0, time->GetUnscaledTime(), 1e-9);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameClock)
{
    // The first call after a reset runs one step at the unchanged fixed time.
    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_EQ(0.0, time->GetFixedTime());
    EXPECT_TRUE(time->IsUsingFixedTimeStep());
    // The next step would land on 0.02 while the frame clock is still at 0, so it is refused.
    EXPECT_FALSE(time->StepFixedTime());
    EXPECT_FALSE(time->IsUsingFixedTimeStep());

    // The deltas are powers of two, so sums are exact and the results can be compared with
    // equality. A step that lands exactly on the frame time runs: 1.0 + 0.015625 reaches 1.015625.
    // With a frame time of 1.03 the second step would reach 1.03125 and is refused.
    const struct
    {
        float fixedDelta;
        double fixedTime;
        double frameTime;
        int steps;
        double fixedAfter;
    } cases[] = {
        {0.125f, 3.0, 3.125, 1, 3.125},
        {0.015625f, 1.0, 1.015625, 1, 1.015625},
        {0.015625f, 1.0, 1.03, 1, 1.015625},
        {0.015625f, 1.0, 1.0, 0, 1.0},
        {0.25f, 0.0, 1.0, 4, 1.0},
    };
    for (const auto& c : cases)
    {
        // The extra first step was used up above, so each row counts only steps that catch up.
        time->SetFixedDeltaTime(c.fixedDelta);
        time->m_FixedTime.m_CurFrameTime = c.fixedTime;
        time->m_DynamicTime.m_CurFrameTime = c.frameTime;
        int steps = 0;
        while (time->StepFixedTime())
        {
            ++steps;
            // During a step the current time and delta are those of the fixed clock. The call that
            // returns false switches them back to the frame clock, which the check after the loop
            // relies on.
            EXPECT_EQ(time->m_FixedTime.m_CurFrameTime, time->GetCurTime());
            EXPECT_EQ(c.fixedDelta, time->GetDeltaTime());
        }
        EXPECT_EQ(c.steps, steps) << c.fixedTime << " " << c.frameTime;
        EXPECT_EQ(c.fixedAfter, time->GetFixedTime());
        EXPECT_EQ(c.frameTime, time->GetCurTime());
    }
}

// The one step allowed after a reset still runs at time 0. After that the frame clock never leaves
// 0, so the next fixed time of 0.02 stays out of reach.
TEST_F(TimeManagerTest, TimeScaleZeroRunsNoFixedStepsButRealTimeRuns)
{
    time->SetTimeScale(0.0f);
    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_FALSE(time->StepFixedTime());
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.1);
        EXPECT_FALSE(time->StepFixedTime());
    }
    EXPECT_EQ(0.0, time->GetCurTime());
    EXPECT_EQ(0.0f, time->GetDeltaTime());
    // A delta of 0 has no inverse; CalcInvDeltaTime answers 1 instead.
    EXPECT_EQ(1.0f, time->GetInvDeltaTime());
    EXPECT_NEAR(0.5, time->GetUnscaledTime(), 1e-9);
}

TEST_F(TimeManagerTest, SettersClampAndRejectAsTheyShould)
{
    // Below the lower limit of 0.0001, so the limit is stored, and the smoothed delta and the
    // inverse follow it.
    time->SetFixedDeltaTime(0.00001f);
    EXPECT_EQ(0.0001f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.0001f, time->m_FixedTime.m_SmoothDeltaTime);
    EXPECT_EQ(1.0f / 0.0001f, time->m_FixedTime.m_InvDeltaTime);
    // Clamped to 10, which is above the maximum timestep of 1/3, so the maximum is raised to 10 as
    // well.
    time->SetFixedDeltaTime(20.0f);
    EXPECT_EQ(10.0f, time->GetFixedDeltaTime());
    EXPECT_EQ(10.0f, time->GetMaximumDeltaTime());
    time->SetFixedDeltaTime(0.02f);
    // The maximum may not fall below the fixed delta: 0.001 becomes 0.02.
    time->SetMaximumDeltaTime(0.001f);
    EXPECT_EQ(0.02f, time->GetMaximumDeltaTime());
    time->SetMaximumDeltaTime(0.5f);
    EXPECT_EQ(0.5f, time->GetMaximumDeltaTime());

    // Both ends of the range, 0 and 100, belong to it.
    const float accepted[] = {0.0f, 100.0f, 0.5f};
    for (float scale : accepted)
    {
        LogCapture log;
        time->SetTimeScale(scale);
        EXPECT_EQ(scale, time->GetTimeScale());
        EXPECT_EQ(0, log.Count("timeScale"));
    }
    // A known value to fall back on: each rejected scale must leave 3 in place and log exactly one
    // message. Not a number is among them because it fails both range comparisons.
    time->SetTimeScale(3.0f);
    const float rejected[] = {100.5f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (float scale : rejected)
    {
        LogCapture log;
        time->SetTimeScale(scale);
        EXPECT_EQ(3.0f, time->GetTimeScale());
        EXPECT_EQ(1, log.Count("Time.timeScale is out of range. Needs to be between 0 and 100.")) << scale;
    }

    // The active delta is raised to 0.00001, which is not above the floor of CalcInvDeltaTime, so
    // the inverse is 1.
    time->SetDeltaTimeHack(0.0f);
    EXPECT_EQ(0.00001f, time->GetDeltaTime());
    EXPECT_EQ(1.0f, time->GetInvDeltaTime());
}

TEST_F(TimeManagerTest, ConsistencyLoadAndResetOfTheSettings)
{
    // Written directly, since the setters would clamp the values before CheckConsistency sees
    // them. The fixed delta drops from 50 to 10, and the maximum of 0.1 is then raised to meet it.
    time->m_FixedTime.m_DeltaTime = 50.0f;
    time->m_MaximumTimestep = 0.1f;
    time->CheckConsistency();
    EXPECT_EQ(10.0f, time->GetFixedDeltaTime());
    EXPECT_EQ(10.0f, time->GetMaximumDeltaTime());
    time->m_FixedTime.m_DeltaTime = 0.0f;
    time->CheckConsistency();
    EXPECT_EQ(0.0001f, time->GetFixedDeltaTime());

    // The inverse and the smoothed delta are not among the stored settings, so the load has to
    // derive them: 1 / 0.25 = 4.
    time->m_FixedTime.m_DeltaTime = 0.25f;
    time->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(4.0f, time->m_FixedTime.m_InvDeltaTime);
    EXPECT_EQ(0.25f, time->m_FixedTime.m_SmoothDeltaTime);

    time->m_TimeScale = 7.0f;
    time->Reset();
    EXPECT_EQ(0.02f, time->GetFixedDeltaTime());
    EXPECT_EQ(1.0f, time->GetTimeScale());
    EXPECT_EQ(0.33333334f, time->GetMaximumDeltaTime());
}

TEST_F(TimeManagerTest, SmoothedDeltaRestartsAfterAPause)
{
    PastStartFrames();
    for (int i = 0; i < 4; ++i)
        Frame(0.05);
    // The frame after a pause moves by 0.02 whatever the 30 s of real time, and afterwards clears
    // the smoothing weight.
    time->SetPause(true);
    Frame(30.0);
    EXPECT_NEAR(0.02, time->GetDeltaTime(), 1e-7);
    // From a weight of 0 the filter takes the new delta whole, so nothing of the frames before the
    // pause remains in it.
    Frame(0.125);
    EXPECT_EQ(time->GetDeltaTime(), time->GetSmoothDeltaTime());
    // The filter then moves a fifth of the way, with its start-up bias corrected.
    const float previous = time->GetSmoothDeltaTime();
    Frame(0.25);
    // The weight was 0.2 after the previous frame and becomes 0.36, so the new delta counts 0.2 /
    // 0.36 = 0.556. The result is 0.444 × 0.125 + 0.556 × 0.25 = 0.194.
    const float weight = 0.2f * 0.8f + 0.2f;
    const float a = 0.2f / weight;
    EXPECT_FLOAT_EQ((1.0f - a) * previous + a * time->GetDeltaTime(), time->GetSmoothDeltaTime());
}

// The end of a scene load arms both start frames again: the first keeps the time, the second adds
// 0.02, and neither takes in its 10 s. The third adds its real 0.125 s, which makes 0.145 s since
// the load.
TEST_F(TimeManagerTest, SceneLoadSkipsTheLoadingTime)
{
    PastStartFrames();
    Frame(0.5);
    const double loaded = time->GetCurTime();
    time->DidFinishLoadingScene();
    EXPECT_EQ(0.0, time->GetTimeSinceLevelLoad());
    Frame(10.0);
    EXPECT_EQ(loaded, time->GetCurTime());
    Frame(10.0);
    EXPECT_NEAR(loaded + 0.02, time->GetCurTime(), 1e-7);
    Frame(0.125);
    EXPECT_NEAR(0.145, time->GetTimeSinceLevelLoad(), 1e-6);
}

TEST_F(TimeManagerTest, CountersAndRealTimeStartAtTheLastReset)
{
    PastStartFrames();
    Frame(4.0);
    time->ResetTime(true);
    EXPECT_EQ(0, time->GetFrameCount());
    // The calendar moves without a frame, so only a fresh clock reading can answer 0.25; the
    // Update that follows stores the same value as unscaled time.
    s_Calendar += 0.25;
    EXPECT_NEAR(0.25, time->GetRealtime(), 1e-9);
    time->Update();
    EXPECT_EQ(1, time->GetFrameCount());
    EXPECT_NEAR(0.25, time->GetUnscaledTime(), 1e-9);
}

// The start frames leave the clock at 0.02, so the jump to 10 gives a delta of 9.98. SetTime also
// moves the zero point, otherwise the next frame would measure against the old one and not add
// just its 0.125 s.
TEST_F(TimeManagerTest, SetTimeMovesTheFrameClockAndMeasuresFromThere)
{
    PastStartFrames();
    time->SetTime(10.0);
    EXPECT_EQ(10.0, time->GetCurTime());
    EXPECT_FLOAT_EQ((float)(10.0 - 0.02), time->GetDeltaTime());
    Frame(0.125);
    EXPECT_NEAR(10.125, time->GetCurTime(), 1e-9);
}

TEST_F(TimeManagerTest, SyncWaitsOneIntervalFromTheLastSync)
{
    // A rate not above 0 rebases.
    s_Calendar += 3.0;
    time->Sync(0.0f);
    EXPECT_EQ(3.0, time->m_LastSyncTime);

    // A clock that moves reaches the target: the sync time advances by exactly one interval.
    s_Calendar += 0.0005;
    // At 500 frames per second the target is 0.002 - 0.0001 = 0.0019 s, of which 0.0005 has
    // passed. The real sleep does not move this calendar, so the spin covers the remaining 0.0014
    // s in about 140 reads of 0.00001 s.
    s_CalendarStepPerRead = 0.00001;
    time->Sync(500.0f);
    const double target = 1.0 / 500.0 - 0.0001;
    EXPECT_EQ(3.0 + target, time->m_LastSyncTime);

    // An interval already over rebases to now without waiting.
    s_CalendarStepPerRead = 0.0;
    s_Calendar += 1.0;
    time->Sync(500.0f);
    EXPECT_EQ(s_Calendar - 1000.0, time->m_LastSyncTime);

    // A clock that stands still ends the spin and rebases.
    s_Calendar += 0.001;
    const double stalled = s_Calendar - 1000.0;
    // Leaves 0.0005 s elapsed of the 0.0019 s target, so Sync has to wait on a clock that no
    // longer moves. Only its check after 1,000 equal reads ends the loop.
    time->m_LastSyncTime = stalled - 0.0005;
    time->Sync(500.0f);
    EXPECT_EQ(stalled, time->m_LastSyncTime);
}

TEST_F(TimeManagerTest, StateRecordIs173BytesAndRoundTripsBitForBit)
{
    // Each field gets a value of its own where its type allows, so that two fields swapped in the
    // record would show.
    time->m_FirstFrameAfterReset = false;
    time->m_FirstFrameAfterPause = true;
    time->m_FirstFixedFrameAfterReset = false;
    time->m_FrameCount = 1234;
    time->m_RenderFrameCount = 1235;
    time->m_CaptureFramerate = 24;
    time->m_ZeroTime = 1.5;
    time->m_RealZeroTime = 2.25;
    time->m_LevelLoadOffset = -3.125;
    time->m_Realtime = 4.0625;
    time->m_UnscaledDeltaTime = 0.016;
    time->m_TimeLocked = true;
    time->m_InFixedStep = true;
    time->m_TimeScale = 0.75f;
    time->m_MaximumTimestep = 0.1f;
    time->m_LastSyncTime = 9.5;
    TimeManager::TimeHolder* clocks[] = {&time->m_DynamicTime, &time->m_FixedTime, &time->m_ActiveTime};
    for (int i = 0; i < 3; ++i)
        *clocks[i] = {10.0 + i, 9.0 + i, 0.5f + i, 0.25f + i, 0.125f + i, 2.0f + i};

    StateRecord writer{time};
    dynamic_array<uint8_t> bytes = WriteStreamed(writer);
    // Five flags of 1 byte, four 32-bit integers, six doubles, two floats and three clocks of 32
    // bytes: 5 + 16 + 48 + 8 + 96 = 173.
    ASSERT_EQ(173u, bytes.size());
    int32_t reserved = -1;
    // The reserved integer follows three flags and two 4-byte counters: 3 + 8 = 11. Starting from
    // -1 shows that the 0 was really copied from the record.
    memcpy(&reserved, &bytes[11], 4);
    EXPECT_EQ(0, reserved);
    bytes[11] = 0x7F; // ignored when read

    TimeManager* other = NewManager();
    StateRecord reader{other};
    EXPECT_EQ(173u, ReadStreamed(bytes, reader));
    StateRecord again{other};
    dynamic_array<uint8_t> rewritten = WriteStreamed(again);
    // The writer puts 0 in the reserved field again, so the changed byte is undone before the two
    // records are compared.
    bytes[11] = 0;
    ASSERT_EQ(bytes.size(), rewritten.size());
    EXPECT_EQ(0, memcmp(bytes.data(), rewritten.data(), bytes.size()));
    EXPECT_EQ(1234, other->m_FrameCount);
    EXPECT_EQ(9.5, other->m_LastSyncTime);
    EXPECT_EQ(2.0f + 2, other->m_ActiveTime.m_InvDeltaTime);
}

// The three values differ from the defaults, so a field that was not read would show. The streamed
// read goes by position, the safe read by the type tree generated from the writing manager.
TEST_F(TimeManagerTest, SettingsRoundTripThroughStreamedAndSafeReads)
{
    time->m_FixedTime.m_DeltaTime = 0.0125f;
    time->m_MaximumTimestep = 0.25f;
    time->m_TimeScale = 0.5f;

    dynamic_array<uint8_t> bytes = WriteStreamed(*time);
    TimeManager* streamed = NewManager();
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *streamed));
    EXPECT_EQ(0.0125f, streamed->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, streamed->GetMaximumDeltaTime());
    EXPECT_EQ(0.5f, streamed->GetTimeScale());

    TypeTree tree;
    // Describes the layout of the bytes just written; the safe read finds its fields through it.
    GenerateTypeTree(*time, &tree);
    TimeManager* safe = NewManager();
    Settings safeSettings{safe};
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, safeSettings));
    EXPECT_EQ(0.0125f, safe->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, safe->GetMaximumDeltaTime());
    EXPECT_EQ(0.5f, safe->GetTimeScale());

    // Three 4-byte float fields flagged 2048, in this order, after the base part.
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        EXPECT_STREQ("float", field.Type());
        EXPECT_EQ(4, field.GetNode().m_ByteSize);
        EXPECT_EQ(2048u, field.GetNode().m_MetaFlag);
    }
    EXPECT_EQ((std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}), names);
}

TEST_F(TimeManagerTest, LoadedSettingsAreKeptInTheirRangesBeforeTheClocksRun)
{
    // The player's loads run no consistency pass. The first row holds the three
    // fields of a global settings file whose bytes were flipped (0.02, 1/3 and 1
    // each xor 0xFF): its negative time scale gave every fixed step a negative
    // physics step, refused and logged without end.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values follow the order of the pass: the fixed delta is clamped first, then the
    // maximum is raised to at least that. In the fourth row 50 becomes 10 and pulls the maximum of
    // 0.25 up to 10. named tells whether the scale was out of range and must be logged; a scale of
    // 0 or 100 is kept silently.
    const struct
    {
        float fixed, maximum, scale;
        float expectedFixed, expectedMaximum, expectedScale;
        bool named;
    } cases[] = {
        {-220.16f, -13.333333f, -3.9999998f, 0.0001f, 0.0001f, 1.0f, true},
        {nan, nan, nan, 0.02f, 0.33333334f, 1.0f, true},
        {0.0f, 0.0f, 100.5f, 0.0001f, 0.0001f, 1.0f, true},
        {50.0f, 0.25f, 0.0f, 10.0f, 10.0f, 0.0f, false},
        {0.0125f, 0.25f, 100.0f, 0.0125f, 0.25f, 100.0f, false},
    };
    for (const auto& c : cases)
    {
        TimeManager* source = NewManager();
        // Set directly, because the setters would not let these values into the stored bytes.
        source->m_FixedTime.m_DeltaTime = c.fixed;
        source->m_MaximumTimestep = c.maximum;
        source->m_TimeScale = c.scale;
        dynamic_array<uint8_t> bytes = WriteStreamed(*source);
        TimeManager* loaded = NewManager();
        ASSERT_EQ(bytes.size(), ReadStreamed(bytes, *loaded));
        // Capturing starts after the read, so the count covers only what AwakeFromLoad logs.
        LogCapture log;
        loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(c.expectedFixed, loaded->GetFixedDeltaTime()) << c.fixed;
        // Derived from the clamped delta: a stored 0 gives 1 / 0.0001 and not an infinite inverse.
        EXPECT_EQ(1.0f / c.expectedFixed, loaded->m_FixedTime.m_InvDeltaTime) << c.fixed;
        EXPECT_EQ(c.expectedMaximum, loaded->GetMaximumDeltaTime()) << c.maximum;
        EXPECT_EQ(c.expectedScale, loaded->GetTimeScale()) << c.scale;
        EXPECT_EQ(c.named ? 1 : 0, log.Count("stored time scale")) << c.scale;
    }
}

TEST_F(TimeManagerTest, AStoredTimeScaleOutOfRangeNamesTheSettingsFileAsDamaged)
{
    // The flipped global settings of the row above, read from the file: the
    // line says which file holds the damaged value, so that the user can tell
    // which copy to replace.
    ObjectsInNamedFiles files;
    TimeManager* source = NewManager();
    source->m_TimeScale = -3.9999998f;
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    // The instance ID is tied to the named file, and the message finds the file name through that
    // ID.
    TimeManager* loaded =
        static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic(), files.InstanceIDIn("globalgamemanagers", 5)));
    ASSERT_EQ(bytes.size(), ReadStreamed(bytes, *loaded));
    LogCapture log;
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Exactly one message: the other two settings hold their defaults and need no correction. The
    // scale is printed with six decimals, so -3.9999998 reads -4.000000.
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("The stored time scale -4.000000 is out of range. Needs to be between 0 and 100; it is read as 1. The "
              "stored settings are damaged (file \"globalgamemanagers\").\n",
              log.Messages()[0].first);
    EXPECT_EQ(1.0f, loaded->GetTimeScale());
}

// The stored tree has two of the three fields, in the reverse of the order in which the manager
// transfers them, so the values can only arrive by name.
TEST_F(TimeManagerTest, SafeReadKeepsAFieldMissingFromTheData)
{
    TypeTree stored;
    SetTypeTreeRoot(stored, "TimeManager");
    AddTypeTreeNode(stored, stored.Root(), "float", "m_TimeScale", 4, 2048);
    AddTypeTreeNode(stored, stored.Root(), "float", "Fixed Timestep", 4, 2048);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("m_TimeScale", 2.0f).Set("Fixed Timestep", 0.04f).Write();

    // Differs from the default of 1/3, so the last check tells a field left alone from one set
    // back to its default.
    time->m_MaximumTimestep = 0.75f;
    Settings settings{time};
    ReadSafe(stored, bytes, settings);
    EXPECT_EQ(2.0f, time->GetTimeScale());
    EXPECT_EQ(0.04f, time->GetFixedDeltaTime());
    EXPECT_EQ(0.75f, time->GetMaximumDeltaTime());
}
