#pragma once

// Helpers shared by the Core tests: console capture, temporary folders and
// checks that must run in a child process.

#include "Runtime/Core/Logging/Console.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testhelpers
{
/// Records every console line (log type and formatted text) while alive and
/// keeps it off the real console.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        s_Current = this;
        SetLogEntryHandler(&ConsoleCapture::Handler);
    }
    ~ConsoleCapture()
    {
        SetLogEntryHandler(nullptr);
        s_Current = nullptr;
    }

    std::vector<std::pair<LogType, std::string> > lines;

    std::string Text() const
    {
        std::string all;
        for (const auto& line : lines)
            all += line.second;
        return all;
    }

private:
    static bool Handler(LogType type, const char* format, va_list args)
    {
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(length > 0 ? (size_t)length : 0, '\0');
        if (length > 0)
            std::vsnprintf(&text[0], (size_t)length + 1, format, args);
        s_Current->lines.emplace_back(type, text);
        return false;
    }
    static inline ConsoleCapture* s_Current = nullptr;
};

/// A fresh folder under the temporary folder ($TMPDIR, else /tmp), removed with its contents.
using TempFolder = testsupport::TemporaryFolder;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

/// For checks that run in a child process (which may redirect its own standard
/// streams): collects failures and reports them on the stream the parent reads.
class ChildChecks
{
public:
    ChildChecks() : m_Stderr(dup(STDERR_FILENO)) {}

    void Expect(bool condition, const std::string& what)
    {
        if (!condition)
            m_Failures += what + "\n";
    }
    void ExpectEqual(const std::string& expected, const std::string& actual, const std::string& what)
    {
        if (expected != actual)
            m_Failures += what + ": expected [" + expected + "] but got [" + actual + "]\n";
    }

    /// Ends the child: status 0 when every check held.
    [[noreturn]] void Exit()
    {
        if (!m_Failures.empty())
        {
            ssize_t written = write(m_Stderr, m_Failures.data(), m_Failures.size());
            (void)written;
        }
        std::fflush(nullptr);
        _exit(m_Failures.empty() ? 0 : 1);
    }

private:
    int m_Stderr;
    std::string m_Failures;
};
}

/// Runs statements in a child process that must end through ChildChecks::Exit with status 0.
#define EXPECT_IN_CHILD_PROCESS(statements) \
    EXPECT_EXIT({ statements }, ::testing::ExitedWithCode(0), "")
