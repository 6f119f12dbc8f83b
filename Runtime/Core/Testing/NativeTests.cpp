/*
 * Gives each entry point an inert body: arguments stay unnamed and ignored, the run functions
 * return 0 at once and the query answers false.
 */
#include "Runtime/Core/Testing/NativeTests.h"

void RunNativeTestsIfRequiredAndExit()
{
}

int RunNativeTests(const std::string& /*resultsFile*/)
{
    return 0;
}

int RunNativeTests(const std::string& /*resultsFile*/, const std::string& /*filter*/, const std::string& /*category*/)
{
    return 0;
}

int RunNativeTests(const std::string& /*resultsFile*/, const std::string& /*filter*/, const std::vector<std::string>& /*categories*/)
{
    return 0;
}

bool IsExecutingNativeTests()
{
    return false;
}
