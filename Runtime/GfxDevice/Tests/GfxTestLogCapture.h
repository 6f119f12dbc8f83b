/*
 * Hooks both logging callbacks for the object's lifetime and routes them through one static
 * pointer, so captures must not overlap or nest.
 */
#pragma once

// Records console lines and logged messages (with their modes) while alive.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"

class GfxTestLogCapture
{
public:
    GfxTestLogCapture()
    {
        // Set before the hooks go in and cleared after they come out, because both callbacks
        // dereference it unchecked.
        s_Current = this;
        SetLogEntryHandler(&GfxTestLogCapture::ConsoleHandler);
        RegisterLogToConsole(&GfxTestLogCapture::MessageHook);
    }
    ~GfxTestLogCapture()
    {
        UnregisterLogToConsole(&GfxTestLogCapture::MessageHook);
        SetLogEntryHandler(nullptr);
        s_Current = nullptr;
    }

    std::vector<std::string> consoleLines;
    std::vector<std::pair<std::string, int> > messages;

private:
    static bool ConsoleHandler(LogType, const char* format, va_list args)
    {
        char buffer[4096];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Current->consoleLines.emplace_back(buffer);
        return false;
    }
    static void MessageHook(const std::string& text, int, const char*, int, int mode, int, int, CppLogCallback)
    {
        // Keeps the first line only: "bad\nstack" is stored as "bad", and text without a newline
        // stays whole, since find then returns npos.
        s_Current->messages.emplace_back(text.substr(0, text.find('\n')), mode);
    }
    static inline GfxTestLogCapture* s_Current = nullptr;
};
