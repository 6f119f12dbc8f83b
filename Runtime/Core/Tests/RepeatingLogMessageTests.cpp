#include <gtest/gtest.h>

#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/TestHelpers.h"

// The filter's set is made by the run-time start-up, which a process runs
// once, so the cases run in a child process.
TEST(RepeatingLogMessage, LogsOncePerKeyWhileTheFilterExists)
{
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        testhelpers::ConsoleCapture console;

        LogRepeatingStringWithFlags("same", 1, 5);
        LogRepeatingStringWithFlags("same", 1, 5);
        checks.Expect(console.lines.size() == 2, "without the set every call logs");

        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        console.lines.clear();
        LogRepeatingStringWithFlags("same", 1, 5);
        LogRepeatingStringWithFlags("same", 1, 5);
        checks.Expect(console.lines.size() == 1, "same message, mode and instance logs once");
        LogRepeatingStringWithFlags("same", 1, 6);
        LogRepeatingStringWithFlags("same", 2, 5);
        LogRepeatingStringWithFlags("same!", 1, 5);
        checks.Expect(console.lines.size() == 4, "another instance, mode or text logs again");
        checks.ExpectEqual("same\n \n(Filename:  Line: 0)\n\n", console.lines[0].second, "logged like DebugStringToFile");

        ClearRepeatingLogMessageState();
        LogRepeatingStringWithFlags("same", 1, 5);
        checks.Expect(console.lines.size() == 5, "logs again after clearing");

        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        LogRepeatingStringWithFlags("same", 1, 5);
        LogRepeatingStringWithFlags("same", 1, 5);
        checks.Expect(console.lines.size() == 7, "every call logs after clean-up");
        checks.Exit();
    });
}
