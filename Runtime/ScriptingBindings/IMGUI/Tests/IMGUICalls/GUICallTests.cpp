// The GUI calls on the current GUI state as scripts make them: colours, flags,
// tooltips, the page-scrolling preference and the window focus.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/ScriptingBindings/IMGUI/Tests/IMGUICalls/IMGUICallTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

// The test edition's wrappers of native values (reached through the
// program's own exported symbols) are not used here.
extern "C" void* OrvelTestNewNativeValue(int)
{
    return nullptr;
}

extern "C" void OrvelTestDeleteNativeValue(int, void*) {}

namespace
{
std::string GUICall(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("IMGUICalls", "GUICalls", method, arguments);
}
// For calls whose result does not matter; whatever the method returns is discarded.
void GUIAction(const char* method, std::vector<void*> arguments = {})
{
    InvokeStatic("IMGUICalls", "GUICalls", method, arguments);
}

class GUICallTest : public GUIStateCallTest
{
protected:
    // Gives the tests the native side of display 0, so that they can check what a script call
    // stored, or prepare what it will read.
    static OnGUIState& State() { return GetSpecificGUIState(0).m_OnGUIState; }
};

TEST_F(GUICallTest, ColoursFlagsAndDepthRoundTrip)
{
    // The string holds what the script read back along the way. The two checks after it look at
    // what the script left in the native state: a green of 0.2 and the enabled flag at 0.
    EXPECT_EQ("True 0.5 0.125 0.9 True False -3", GUICall("State"));
    EXPECT_FLOAT_EQ(0.2f, State().m_Color.g);
    EXPECT_EQ(0, State().m_Enabled);
}

// The mouse tooltip wins over the key tooltip; setting one sets both.
TEST_F(GUICallTest, TooltipsPreferTheMouseOne)
{
    // The first word is the tooltip after the preference is applied, the second the mouse tooltip
    // alone. With just a key tooltip set the result is therefore "key null".
    EXPECT_EQ("null null", GUICall("Tooltips"));
    State().SetKeyTooltip(UTF16String("key"));
    EXPECT_EQ("key null", GUICall("Tooltips"));
    State().SetMouseTooltip(UTF16String("mouse"));
    EXPECT_EQ("mouse mouse", GUICall("Tooltips"));
    GUIAction("SetTooltip", {mono_string_new(mono_domain_get(), "both")});
    EXPECT_EQ("both both", GUICall("Tooltips"));
    // Ending OnGUI clears the mouse tooltip. If "both" survived, it would win over the new key
    // tooltip and the last check would read "both both".
    State().EndOnGUI();
    State().SetKeyTooltip(UTF16String("key"));
    EXPECT_EQ("key null", GUICall("Tooltips"));
}

// Page scrolling unless the global domain asks scroll bars to jump.
TEST_F(GUICallTest, PageScrollbarsUnlessTheGlobalPreferenceSaysJump)
{
    const testsupport::TemporaryFolder made("orvel-gui-prefs");
    const std::string folder = made.Path();
    ASSERT_FALSE(folder.empty());
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. That pointer
    // is later compared with null only, to tell an unset HOME from an empty one.
    const std::string saved = oldHome != nullptr ? oldHome : "";
    // Points the preference look-up at an empty folder, so the result does not depend on the
    // settings of the user running the test.
    setenv("HOME", folder.c_str(), 1);
    // Makes a fresh script call every time. The answer has to change once the file exists, so this
    // also shows that the first result is not kept.
    auto scrollbars = [] {
        return *static_cast<bool*>(mono_object_unbox(InvokeStatic("IMGUICalls", "GUICalls", "PageScrollbars")));
    };
    EXPECT_TRUE(scrollbars());
    const std::string prefs = folder + "/Library/Preferences";
    ASSERT_EQ(0, std::system(("mkdir -p '" + prefs + "'").c_str()));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next call reads it.
    std::ofstream(prefs + "/Apple Global Domain.json") << "{\"AppleScrollerPagingBehavior\": true}";
    EXPECT_FALSE(scrollbars());
    if (oldHome != nullptr)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(GUICallTest, UnfocusWindowIsFocusWindowMinusOne)
{
    GUIState& state = GetSpecificGUIState(0);
    int id = 7;
    GUIAction("Focus", {&id});
    // Focusing a window while there is no window state is ignored: the call neither fails nor
    // creates one.
    EXPECT_EQ(nullptr, state.m_MultiFrameGUIState.m_Windows);
    // Constructed in place in memory aligned to 16 bytes. The test hands the object to the GUI
    // state and does not free it itself.
    state.m_MultiFrameGUIState.m_Windows = new (ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(IMGUI::GUIWindowState), 16))
        IMGUI::GUIWindowState();
    // The same call with the same ID now has somewhere to store it, so 7 is kept until Unfocus
    // replaces it with -1.
    GUIAction("Focus", {&id});
    EXPECT_EQ(7, state.m_MultiFrameGUIState.m_Windows->m_FocusedWindow);
    GUIAction("Unfocus");
    EXPECT_EQ(-1, state.m_MultiFrameGUIState.m_Windows->m_FocusedWindow);
    EXPECT_EQ("[]", GUICall("FocusedControlName"));
}
// A null content draws and measures as empty content: logged, never dereferenced.
TEST_F(GUICallTest, NullContentDrawsAsEmptyContent)
{
    GUIState& state = GetSpecificGUIState(0);
    state.m_CurrentEvent->type = InputEvent::kLayout;
    // Capturing starts just before the script call, so the count of three covers only messages
    // logged from here on.
    LogCapture log;
    EXPECT_EQ("drawn False True", InvokeStaticString("IMGUICalls", "NullContent", "Draw"));
    EXPECT_EQ(3, log.Count("GUIContent is null. Use GUIContent.none."));
}
}
