#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

/// Records every message logged through DebugStringToFile, with its mode,
/// while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_Current = this;
        RegisterLogToConsole(&LogCapture::Hook);
    }
    ~LogCapture()
    {
        UnregisterLogToConsole(&LogCapture::Hook);
        s_Current = nullptr;
    }

    /// The number of messages that contain text.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const auto& message : m_Messages)
            count += message.first.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    /// Whether every captured message was logged with mode (and there was one).
    bool AllModesAre(int mode) const
    {
        for (const auto& message : m_Messages)
        {
            if (message.second != mode)
                return false;
        }
        return !m_Messages.empty();
    }

    /// Every captured message with its mode, in order.
    const std::vector<std::pair<std::string, int> >& Messages() const { return m_Messages; }

private:
    static void Hook(const std::string& text, int, const char*, int, int mode, int, int, CppLogCallback)
    {
        if (s_Current != nullptr)
            s_Current->m_Messages.emplace_back(text, mode);
    }

    std::vector<std::pair<std::string, int> > m_Messages;
    static inline LogCapture* s_Current = nullptr;
};
