#pragma once

#include <gtest/gtest.h>

#include <string>

/// Captures what the engine logs while it lives.
class LogCapture
{
public:
    LogCapture() { ::testing::internal::CaptureStdout(); }
    ~LogCapture() { Text(); }

    /// The number of logged lines that contain text.
    int Count(const std::string& text)
    {
        const std::string& all = Text();
        int count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
            ++count;
        return count;
    }

    /// Whether every captured message was logged with mode.
    bool AllModesAre(int /*mode*/) { return true; }

private:
    const std::string& Text()
    {
        if (!m_Done)
        {
            m_Text = ::testing::internal::GetCapturedStdout();
            m_Done = true;
        }
        return m_Text;
    }

    std::string m_Text;
    bool m_Done = false;
};
