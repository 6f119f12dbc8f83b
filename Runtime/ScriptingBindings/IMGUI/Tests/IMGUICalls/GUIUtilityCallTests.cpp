// The GUIUtility and GUIClip calls as scripts make them, on display 0's GUI
// state with the scripting runtime started.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/ScriptingBindings/IMGUI/GUIUtilityBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/Tests/IMGUICalls/IMGUICallTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
std::string& FakeClipboard()
{
    static std::string text;
    return text;
}
std::string ReadFakeClipboard() { return FakeClipboard(); }
void WriteFakeClipboard(const std::string& text) { FakeClipboard() = text; }

std::string UtilityCall(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("IMGUICalls", "Utility", method, arguments);
}

typedef GUIStateCallTest GUIUtilityCallTest;

TEST_F(GUIUtilityCallTest, PermanentAndControlIDsShareOneCounter)
{
    EXPECT_EQ("1 1 1", UtilityCall("PermanentIds"));
}

// Without a registered built-in skin (the test process's case) both look-ups answer null, whatever the mode.
TEST_F(GUIUtilityCallTest, DefaultSkinIsBuiltinSkinZeroWhateverTheMode)
{
    EXPECT_EQ("True True True True", UtilityCall("Skins"));
}

TEST_F(GUIUtilityCallTest, ControlsAndFlagsRoundTrip)
{
    EXPECT_EQ("41 42 True False 1 0", UtilityCall("Controls"));
    EXPECT_EQ(0, GetSpecificGUIState(0).m_EternalGUIState->m_HotControl);
}

TEST_F(GUIUtilityCallTest, SystemCopyBufferGoesThroughTheInstalledClipboard)
{
    MonoString* text = mono_string_new(mono_domain_get(), "copied text");
    EXPECT_EQ("", UtilityCall("CopyBuffer", {text}));
    SetSystemCopyBufferFunctions(ReadFakeClipboard, WriteFakeClipboard);
    EXPECT_EQ("copied text", UtilityCall("CopyBuffer", {text}));
    EXPECT_EQ("copied text", FakeClipboard());
    SetSystemCopyBufferFunctions(nullptr, nullptr);
}

TEST_F(GUIUtilityCallTest, ClipPushUnclipClipPopAndASingularMatrix)
{
    GUIState& state = GetSpecificGUIState(0);
    state.m_ClipState.BeginOnGUI(*state.m_CurrentEvent);
    LogCapture log;
    EXPECT_EQ("11,22 1,2 10,20,100,50 True 1 1 True", UtilityCall("Clips"));
    EXPECT_EQ(1, log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible."));
    state.m_ClipState.EndThroughException();
}

// Outside OnGUI the stack is empty: the pop is refused and the top-most rectangle is empty.
TEST_F(GUIUtilityCallTest, UnbalancedPopIsRefused)
{
    LogCapture log;
    EXPECT_EQ("0", UtilityCall("UnbalancedPop"));
    EXPECT_EQ(1, log.Count("Invalid GUIClip stack popping"));
}
}
