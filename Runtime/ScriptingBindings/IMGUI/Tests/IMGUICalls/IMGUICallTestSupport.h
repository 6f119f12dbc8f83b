#pragma once

// The fixture of the immediate-mode GUI call tests: the GUI manager and its
// display states, with the scripting runtime started.

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

class GUIStateCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        GUIManager::InitGUIManager();
        GetGUIEventManager().ClearEvents();
    }
    void TearDown() override
    {
        GetGUIEventManager().ClearEvents();
        GUIManager::CleanupGUIManager();
    }
};
