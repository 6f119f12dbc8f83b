#include <gtest/gtest.h>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

// The delayed calls read their clocks through the source a time manager
// installs when it is created: the clocks of the time manager in its slot.

namespace
{
class DelayedCallClockTest : public ObjectModelTest
{
protected:
    void SetUp() override { m_Saved = GetDelayedCallTimeSource(); }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        SetDelayedCallTimeSource(m_Saved);
        ObjectModelTest::TearDown();
    }

    DelayedCallTimeSource m_Saved = nullptr;
};

TEST_F(DelayedCallClockTest, ATimeManagerHandsItsClocksToTheDelayedCalls)
{
    SetDelayedCallTimeSource(nullptr);
    TimeManager* time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
    DelayedCallTimeSource source = GetDelayedCallTimeSource();
    ASSERT_NE(nullptr, source);

    // Until the manager is in its slot, every clock reads zero.
    DelayedCallTimes empty = source();
    EXPECT_EQ(0.0, empty.fixedTime);
    EXPECT_EQ(0.0, empty.frameTime);
    EXPECT_EQ(0.0, empty.activeTime);
    EXPECT_EQ(0, empty.frameCount);

    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->m_FixedTime.m_CurFrameTime = 1.5;
    time->m_DynamicTime.m_CurFrameTime = 2.5;
    time->m_ActiveTime.m_CurFrameTime = 3.5;
    time->m_FrameCount = 7;
    DelayedCallTimes times = source();
    EXPECT_EQ(1.5, times.fixedTime);
    EXPECT_EQ(2.5, times.frameTime);
    EXPECT_EQ(3.5, times.activeTime);
    EXPECT_EQ(7, times.frameCount);
}
}
