#pragma once

// Checks of a feature that opens a library of the system on first use, in a
// run where that library cannot be loaded: the test program is started again
// (see FreshProcess.h) with a library path that finds, before the system's, a
// file of the library's soname that is no library.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/ScopedEnv.h"
#include "Tests/Support/TemporaryFolder.h"

/// Runs checks() in a fresh run of the test program in which the library of
/// that soname cannot be loaded; the caller's test fails when any expectation
/// in checks fails.
template<class Checks>
void ExpectWithoutSystemLibrary(const char* soname, Checks checks)
{
    // The fresh run itself starts the test over: it runs the checks with the folder of the run
    // that started it, which removes that folder.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
    {
        ExpectInAFreshProcess(checks);
        return;
    }
    const std::string folder = testsupport::MakeTemporaryFolder("orvel-without-library");
    ASSERT_FALSE(folder.empty());
    const std::string standIn = folder + "/" + soname;
    std::ofstream(standIn) << "not a shared library\n";
    {
        // Read by the dynamic linker at a process's start only: this process keeps its own.
        ScopedEnv path("LD_LIBRARY_PATH", folder.c_str());
        ExpectInAFreshProcess(checks);
    }
    testsupport::RemoveTree(folder);
}
