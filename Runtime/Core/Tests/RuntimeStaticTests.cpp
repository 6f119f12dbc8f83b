/*
 * Checks two static holders of one counted type: gOnStartup, which the start-up pass creates, and
 * gOnFirstUse, which creates its object on the first Get. Both share the counters in Counted, so
 * the first test compares against values read beforehand instead of fixed totals. The start-up and
 * clean-up pass runs in a child process and leaves this process's holders as they were.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <cstdint>

namespace
{
struct Counted
{
    // The 7 lets a test see that the constructor ran and that it was not just handed raw memory.
    Counted() { ++constructed; value = 7; }
    ~Counted() { ++destroyed; }
    int value;
    static inline int constructed = 0;
    static inline int destroyed = 0;
};

// Holders live as long as the process: the registry keeps pointers to them.
RuntimeStatic<Counted> gOnStartup(kMemUtility, true, "Counted");
RuntimeStatic<Counted> gOnFirstUse(kMemUtility, false);
}

TEST(RuntimeStatic, FirstUseCreatesAndDestroyFrees)
{
    EXPECT_EQ(nullptr, gOnFirstUse.GetIfCreated());
    const int before = Counted::constructed;
    Counted* object = gOnFirstUse.Get();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % 16);
    EXPECT_EQ(7, gOnFirstUse->value);
    EXPECT_EQ(object, gOnFirstUse.Get());
    EXPECT_EQ(before + 1, Counted::constructed);

    RuntimeStatic<Counted>::StaticInitialize(&gOnFirstUse); // exists: not created again
    EXPECT_EQ(before + 1, Counted::constructed);

    const int destroyedBefore = Counted::destroyed;
    RuntimeStatic<Counted>::StaticDestroy(&gOnFirstUse);
    EXPECT_EQ(destroyedBefore + 1, Counted::destroyed);
    EXPECT_EQ(nullptr, gOnFirstUse.GetIfCreated());
    RuntimeStatic<Counted>::StaticDestroy(&gOnFirstUse); // nothing to destroy
    EXPECT_EQ(destroyedBefore + 1, Counted::destroyed);

    // The label belongs to the holder, so it can still be read after the object is gone.
    EXPECT_EQ(kMemUtility, gOnFirstUse.GetLabel());
    EXPECT_STREQ("Counted", gOnStartup.GetName());
    EXPECT_STREQ("", gOnFirstUse.GetName());
}

TEST(RuntimeStatic, RunTimeStartUpCreatesAndCleanUpDestroys)
{
    // The first-use holder has to be empty in the child as well, which holds after the test above
    // because that one destroys its object.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        checks.Expect(gOnStartup.GetIfCreated() == nullptr, "not created before start-up");
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        checks.Expect(gOnStartup.GetIfCreated() != nullptr, "created by start-up");
        checks.Expect(gOnFirstUse.GetIfCreated() == nullptr, "first-use holder left alone");
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        checks.Expect(gOnStartup.GetIfCreated() == nullptr, "destroyed by clean-up");
        checks.Exit();
    });
}
