/*
 * Checks that the holder can lock the mutex again and that IsLocked answers from the calling
 * thread's view.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/Mutex.h"

#include <thread>

TEST(Mutex, IsRecursiveAndIsLockedSeesOnlyOtherHolders)
{
    Mutex m;
    m.Lock();
    EXPECT_TRUE(m.TryLock());
    EXPECT_FALSE(m.IsLocked()); // the holder itself gets false

    bool seenLocked = false;
    std::thread other([&] { seenLocked = m.IsLocked(); });
    other.join();
    EXPECT_TRUE(seenLocked);

    // Lock and TryLock each took it once, so it takes two unlocks to free it.
    m.Unlock();
    m.Unlock();
    std::thread after([&] { seenLocked = m.IsLocked(); });
    after.join();
    EXPECT_FALSE(seenLocked);
}
