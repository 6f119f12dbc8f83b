#pragma once

// Shared set-up of the GUI tests: display 0's state with its own event, and a
// capture of logged messages.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIState.h"

/// Every message logged while it lives, with its mode.
class GUILogCapture
{
public:
    struct Entry
    {
        std::string text;
        int mode;
    };
    GUILogCapture()
    {
        Entries().clear();
        RegisterLogToConsole(&Hook);
    }
    ~GUILogCapture() { UnregisterLogToConsole(&Hook); }
    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> entries;
        return entries;
    }
    /// How many messages start with text.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const Entry& entry : Entries())
            if (entry.text.compare(0, text.size(), text) == 0)
                ++count;
        return count;
    }

private:
    static void Hook(const std::string& text, int, const char*, int, int mode, int, int, CppLogCallback)
    {
        Entries().push_back(Entry{text, mode});
    }
};

/// Display 0's GUI state, made for the test and removed after it.
class GUIStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitGUIState(0);
        state = &GetSpecificGUIState(0);
        event().Init(0);
    }
    void TearDown() override
    {
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        while (gStackPtr >= 0)
            GUIStatePopDisplayIndex();
    }
    InputEvent& event() { return *state->m_CurrentEvent; }

    GUIState* state = nullptr;
};
