#pragma once

// Leak checking of the test programs under the address sanitizer. Included
// once per program, by the file that holds its main.
//
// The check runs once, at the end of main, in the process that ran the tests:
// a death test's child ends in the middle of what it tests (by exit or by a
// signal) with threads of the parent gone, so a check at its exit reports
// blocks that are still in use and changes the exit status the test expects.
// The scripting runtime's own blocks (its garbage-collected heap and metadata,
// released only when the process ends) are not the engine's leaks.

#include "Runtime/Core/Misc/Sanitizers.h"

#if ORVEL_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>

extern "C" const char* __lsan_default_options()
{
    return "leak_check_at_exit=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
#endif

/// The test result, failed when the leak check finds blocks no one holds.
inline int CheckForLeaks(int result)
{
#if ORVEL_ADDRESS_SANITIZER
    if (__lsan_do_recoverable_leak_check() != 0)
        return result != 0 ? result : 1;
#endif
    return result;
}
