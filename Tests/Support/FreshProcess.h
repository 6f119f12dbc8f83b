#pragma once

// Checks of what only a fresh process shows: the first values of process-wide
// counters and tables that earlier tests of the same program move for good
// (an ID counter, a name table started over, a stack grown to absorb an
// overflow). The test program is started again for the calling test only (a
// death test child of the "threadsafe" style), the checks run there, and their
// failed expectations fail the calling test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

/// In the child: writes the failed expectations of the running test to
/// standard error, which the parent shows; the exit status of the checks.
inline int ReportFreshProcessFailures()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr || !::testing::Test::HasFailure())
        return 0;
    const ::testing::TestResult& result = *test->result();
    for (int i = 0; i < result.total_part_count(); ++i)
    {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                         part.line_number(), part.message());
    }
    return 1;
}

/// Runs checks() in a fresh run of the test program; the caller's test fails
/// when any expectation in checks fails, with the child's failures shown.
template<class Checks>
void ExpectInAFreshProcess(Checks checks)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            checks();
            std::exit(ReportFreshProcessFailures());
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
