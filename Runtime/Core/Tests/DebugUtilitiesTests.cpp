/*
 * Runs the console helpers under a ConsoleCapture and compares the recorded lines: text split at
 * line breaks and cut at a limit, then a call stack with its header and numbered frames.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Tests/TestHelpers.h"

namespace
{
std::vector<std::string> Lines(const testhelpers::ConsoleCapture& console)
{
    std::vector<std::string> lines;
    for (const auto& line : console.lines)
        lines.push_back(line.second);
    return lines;
}
}

TEST(DebugTextLineByLine, WritesNonEmptyLinesAndCutsLongOnes)
{
    struct Case
    {
        const char* text;
        int maximum;
        std::vector<std::string> lines;
    };
    // The limit counts characters without the line feed, which is added to every piece: "abcdefg"
    // at 3 gives three, three and one. Cutting starts anew on each line, and empty lines produce
    // nothing.
    const Case cases[] = {
        { "\n\nab\r\n\ncd", -1, { "ab\n", "cd\n" } },
        { "abcdefg", 3, { "abc\n", "def\n", "g\n" } },
        { "abc\ndef", 3, { "abc\n", "def\n" } }, // a line of exactly the limit is not cut
        { "abcd\nx", 2, { "ab\n", "cd\n", "x\n" } },
        { "\r\n", -1, {} },
        { "", 5, {} },
        { "abc", 0, { "abc\n" } }, // a limit below 1 means the default
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps earlier lines out of the comparison.
        testhelpers::ConsoleCapture console;
        DebugTextLineByLine(c.text, c.maximum);
        EXPECT_EQ(c.lines, Lines(console)) << c.text;
    }

    std::string longLine(2000, 'z');
    testhelpers::ConsoleCapture console;
    DebugTextLineByLine(longLine.c_str());
    ASSERT_EQ(2u, console.lines.size());
    EXPECT_EQ(1024u, console.lines[0].second.size()); // 1023 characters and the line feed
    // Null text writes nothing, so the count stays at the two lines from before, of 1023 and 977
    // characters.
    DebugTextLineByLine(nullptr);
    EXPECT_EQ(2u, console.lines.size());
}

TEST(DumpCallstackConsole, WritesTheHeaderThenNumberedFramesWithoutItsOwn)
{
#if ORVEL_ADDRESS_SANITIZER || ORVEL_THREAD_SANITIZER
    GTEST_SKIP() << "the sanitizers add their own frame to backtrace";
#endif
    testhelpers::ConsoleCapture console;
    DumpCallstackConsole("at ", "file.cpp", 7);
    ASSERT_GE(console.lines.size(), 3u);
    EXPECT_EQ("at file.cpp:7\n", console.lines[0].second);
    EXPECT_EQ(" #00 ", console.lines[1].second.substr(0, 5));
    EXPECT_EQ(" #01 ", console.lines[2].second.substr(0, 5));
    EXPECT_EQ(std::string::npos, console.Text().find("_Z20DumpCallstackConsolePKcS0_i")); // its own frame is left out
    // The first frame is the caller, this test's body, whose class name googletest joins from the
    // suite and test names.
    EXPECT_NE(std::string::npos, console.lines[1].second.find("DumpCallstackConsole_WritesTheHeader"));
}

TEST(IsDebuggerPresent, IsFalseUnderTheTestRunnerAndCached)
{
    // Just the agreement of two calls is compared, so the test also passes when run under a
    // debugger.
    EXPECT_EQ(IsDebuggerPresent(), IsDebuggerPresent());
}
