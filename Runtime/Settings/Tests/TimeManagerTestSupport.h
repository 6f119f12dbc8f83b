#pragma once

// A time manager driven by a calendar the test sets: each read of the clock
// may step it, and Frame lets real time pass and runs one frame.

#include <gtest/gtest.h>

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

/// The calendar the clock reads in these tests; each read may step it.
inline double s_Calendar = 0.0;
inline double s_CalendarStepPerRead = 0.0;
inline double FakeCalendar()
{
    const double now = s_Calendar;
    s_Calendar += s_CalendarStepPerRead;
    return now;
}

class TimeManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        s_Calendar = 1000.0;
        s_CalendarStepPerRead = 0.0;
        SetTimeSinceStartupCalendarForTesting(&FakeCalendar);
        time = NewManager();
        time->ResetTime(true);
    }
    void TearDown() override
    {
        SetTimeSinceStartupCalendarForTesting(nullptr);
        ObjectModelTest::TearDown();
    }

    TimeManager* NewManager() { return static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic())); }

    /// Lets real time pass by seconds, then runs one frame.
    void Frame(double seconds)
    {
        s_Calendar += seconds;
        time->Update();
    }
    /// The two frames after a reset: the first keeps time 0, the second adds 0.02 × scale.
    void PastStartFrames()
    {
        Frame(0.5);
        Frame(0.5);
    }

    TimeManager* time = nullptr;
};
