/*
 * Checks that failed debug assertions end the process with their condition in the message,
 * including the main-thread check when it runs on another thread.
 */
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <thread>

// The test tree checks debug assertions; the Release tree compiles them out.
#if ORVEL_DEBUG_ASSERTIONS

TEST(DebugAssertDeathTest, AFailedConditionNamesItselfAndItsPlaceAndAborts)
{
    int answer = 41;
    EXPECT_DEATH(DebugAssert(answer == 42), "Debug assertion failed: answer == 42 \\(.*DebugAssertTests.cpp:[0-9]+\\)");
}

TEST(DebugAssertDeathTest, AMainThreadAssertionFailsOnAnotherThread)
{
    EXPECT_DEATH(std::thread([] { DebugAssertMainThread(); }).join(),
                 "Debug assertion failed: Thread::CurrentThreadIsMainThread\\(\\)");
}

#endif

TEST(DebugAssert, AHoldingConditionIsEvaluatedAtMostOnceAndPasses)
{
    int evaluations = 0;
    // The increment counts evaluations: one with assertions on, none when the macro drops its
    // argument.
    DebugAssert(++evaluations == 1);
    DebugAssertMainThread();
    EXPECT_EQ(evaluations, ORVEL_DEBUG_ASSERTIONS ? 1 : 0);
}
