#pragma once

// Shared set-up of the GUI tests: display 0's state with its own event.

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/Tests/LogCapture.h"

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
