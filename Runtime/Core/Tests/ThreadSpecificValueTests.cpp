/*
 * Checks that a ThreadSpecificValue starts as null on a second thread and that a value set there
 * leaves the first thread's value alone.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/ThreadSpecificValue.h"

#include <thread>

TEST(ThreadSpecificValue, EachThreadSeesOnlyItsOwnValue)
{
    static ThreadSpecificValue<int*> value;
    int mine = 1, theirs = 2;
    EXPECT_EQ(nullptr, (int*)value);
    value = &mine;

    // Starts non-null so that reading null proves something.
    int* seenBefore = &mine;
    int* seenAfter = nullptr;
    std::thread other([&] {
        seenBefore = value;
        value = &theirs;
        seenAfter = value;
    });
    other.join();

    EXPECT_EQ(nullptr, seenBefore);
    EXPECT_EQ(&theirs, seenAfter);
    EXPECT_EQ(&mine, (int*)value);
    value = nullptr;
}
