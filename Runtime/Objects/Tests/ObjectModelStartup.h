#pragma once

// The object model's start-up in test programs and fuzz entries, once per
// process, as the engine's start-up does it. Free of the test framework, so
// that fuzz entries share it.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassCallbackTable.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

/// The registrations so far that found their class's callbacks recorded already.
inline size_t RepeatedClassRegistrations()
{
    const ClassCallbackTable* table = GetClassCallbackTable();
    return table != nullptr ? table->RepeatedRegistrations() : 0;
}

/// Runs the run-time initialisers and registers the test program's classes
/// (TestClassRegistration: every class when it links AllClassesTestSupport),
/// once per process, as the engine's start-up does. Each class's callbacks
/// are recorded once, as the player records them: a program whose
/// registration records one twice (two registrations that share rows) stops
/// here, rather than log "is already registered" at every start, where a
/// real duplicate class ID would hide among the lines.
inline void EnsureObjectModel()
{
    static bool initialized = false;
    if (initialized)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const size_t repeatedBefore = RepeatedClassRegistrations();
    TestClassRegistration()();
    if (const size_t repeated = RepeatedClassRegistrations() - repeatedBefore)
    {
        // Ended at once with a failure status: an abort would start the crash
        // reports of a scripting runtime already running.
        std::fflush(nullptr);
        std::fprintf(stderr, "The test program's class registration records %zu classes' callbacks a second time "
                             "(each logged as \"ClassID: <id> is already registered\")\n", repeated);
        std::_Exit(1);
    }
    Object::InitializeAllClasses();
    initialized = true;
}
