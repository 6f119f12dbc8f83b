/*
 * Checks how command-line options are recognised, how their values are collected, and how a
 * failure in batch mode ends the process. SetupArgv replaces the process-wide command line, which
 * the query functions then read, so each test installs its arguments first and may do so
 * repeatedly. The stack trace type and the relaunch arguments are kept apart from the command line
 * and outlive such a replacement. The tests that end the process do so in a child and look at the
 * files it leaves.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Utilities/Argv.h"

#include <fcntl.h>
#include <sys/wait.h>

namespace
{
// Keeps the arguments alive while the command line points at them and puts
// the process-wide state back afterwards.
class ArgvTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Drops the pointers into the fixture's strings before those strings are destroyed.
        SetupArgv(0, nullptr);
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }

    void SetArguments(std::vector<std::string> arguments)
    {
        m_Storage = std::move(arguments);
        // Puts a program path in front, because the first entry is not returned as an argument.
        m_Storage.insert(m_Storage.begin(), "/path/to/OrvelPlayer");
        m_Pointers.clear();
        // Pointers are taken only once the list is complete: inserting at the front moves the
        // strings, and c_str() of a moved string may no longer be valid.
        for (const std::string& argument : m_Storage)
            m_Pointers.push_back(argument.c_str());
        SetupArgv((int)m_Pointers.size(), m_Pointers.data());
    }

private:
    std::vector<std::string> m_Storage;
    std::vector<const char*> m_Pointers;
};
}

TEST_F(ArgvTest, OptionsMatchWholeArgumentsIgnoringAsciiCase)
{
    SetArguments({ "-BatchMode" });
    EXPECT_TRUE(IsBatchmode());
    EXPECT_TRUE(HasARGV("batchmode"));
    EXPECT_FALSE(IsHumanControllingUs());

    // One dash is stripped and the rest must match entirely, so neither a second dash nor an
    // attached value is accepted.
    SetArguments({ "--batchmode", "-batchmode=1" });
    EXPECT_FALSE(IsBatchmode());
    EXPECT_TRUE(IsHumanControllingUs());

    SetArguments({ "-automated" });
    EXPECT_FALSE(IsBatchmode());
    // An automated run counts as having no human although it is not batch mode.
    EXPECT_FALSE(IsHumanControllingUs());

    SetArguments({ "-runNativeTests" });
    EXPECT_TRUE(IsRunningUnitTests());
}

TEST_F(ArgvTest, TheProgramPathIsComparedToo)
{
    const char* arguments[] = { "-logfile", "x" };
    SetupArgv(2, arguments);
    EXPECT_TRUE(HasARGV("logfile"));
    EXPECT_EQ(std::vector<std::string>{ "x" }, GetAllArguments());
}

TEST_F(ArgvTest, ValuesRunToTheNextOption)
{
    SetArguments({ "-logfile", "out.txt", "-batchmode" });
    EXPECT_EQ(std::vector<std::string>{ "out.txt" }, GetValuesForARGV("logfile"));

    // The next option follows directly, so the value list is empty and the first value is empty
    // text.
    SetArguments({ "-logfile", "-batchmode" });
    EXPECT_TRUE(GetValuesForARGV("logfile").empty());
    EXPECT_EQ("", GetFirstValueForARGV("logfile"));

    SetArguments({ "-foo", "a", "b", "-bar", "c", "-foo", "d" });
    EXPECT_EQ((std::vector<std::string>{ "a", "b" }), GetValuesForARGV("FOO")); // a repetition is not seen
    EXPECT_EQ("c", GetFirstValueForARGV("bar"));
    EXPECT_TRUE(GetValuesForARGV("missing").empty());
    EXPECT_EQ((std::vector<std::string>{ "-foo", "a", "b", "-bar", "c", "-foo", "d" }), GetAllArguments());

    SetArguments({});
    EXPECT_TRUE(GetAllArguments().empty());
}

TEST_F(ArgvTest, StackTraceLogTypeIsComparedExactly)
{
    SetStackTraceLogType(kStackTraceLogScriptOnly);
    SetArguments({ "-stackTraceLogType", "full" });
    // The lower-case value is not recognised and leaves the earlier type in place.
    EXPECT_EQ(kStackTraceLogScriptOnly, GetStackTraceLogType());
    SetArguments({ "-stackTraceLogType", "Full" });
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType());
    SetArguments({ "-stackTraceLogType", "None" });
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType());
    SetArguments({ "-stackTraceLogType" });
    // An option without a value changes nothing, so None from the step before remains. The order
    // of these steps matters.
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType());
    SetArguments({ "-stackTraceLogType", "ScriptOnly" });
    EXPECT_EQ(kStackTraceLogScriptOnly, GetStackTraceLogType());
}

TEST_F(ArgvTest, RelaunchArgumentsAndPrint)
{
    EXPECT_TRUE(GetRelaunchApplicationArguments().empty());
    SetRelaunchApplicationArguments({ "-a", "b" });
    EXPECT_EQ((std::vector<std::string>{ "-a", "b" }), GetRelaunchApplicationArguments());
    // TearDown does not reset the relaunch arguments, so they are emptied here for later tests.
    SetRelaunchApplicationArguments({});

    SetArguments({ "-x", "y" });
    testhelpers::ConsoleCapture console;
    PrintARGV();
    EXPECT_EQ("/path/to/OrvelPlayer\n-x\ny\n", console.Text());
}

TEST_F(ArgvTest, CheckBatchModeErrorStringOutsideBatchModeOnlyLogs)
{
    SetArguments({});
    testhelpers::ConsoleCapture console;
    CheckBatchModeErrorString("");
    EXPECT_TRUE(console.lines.empty());
    CheckBatchModeErrorString("broken");
    // Stops the test before lines[0] is read from an empty list.
    ASSERT_EQ(1u, console.lines.size());
    EXPECT_EQ(kLogTypeError, console.lines[0].first);
    EXPECT_EQ("broken\n \n(Filename:  Line: 168)\n\n", console.lines[0].second);
}

TEST_F(ArgvTest, CheckBatchModeErrorStringInBatchModeExitsWithStatusOne)
{
    testhelpers::TempFolder folder;
    const std::string log = folder / "console.txt";
    SetArguments({ "-batchmode" });
    // The block runs in a child process, so its exit and its redirected log leave the test process
    // untouched.
    EXPECT_EXIT(
        {
            LogOutputToSpecificFile(log.c_str());
            CheckBatchModeErrorString("x");
        },
        ::testing::ExitedWithCode(1), "");
    // The message appears twice: first as the log entry, then in the abort notice.
    EXPECT_EQ("x\n \n(Filename:  Line: 168)\n\n\nAborting batchmode due to failure:\nx\n\n", testhelpers::ReadFile(log));
}

TEST_F(ArgvTest, BatchModeFailureGivesStandardOutputBack)
{
    testhelpers::TempFolder folder;
    const std::string log = folder / "console.txt";
    const std::string out = folder / "stdout.txt";
    SetArguments({ "-batchmode" });
    // The child first points standard output at out.txt, then redirects the log. The atexit
    // handler runs during exit, so its text lands wherever standard output points by then.
    EXPECT_EXIT(
        {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
            close(fd);
            LogOutputToSpecificFile(log.c_str());
            std::atexit([] { std::printf("after reset\n"); });
            CheckBatchModeErrorString("x");
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("after reset\n", testhelpers::ReadFile(out));
}
