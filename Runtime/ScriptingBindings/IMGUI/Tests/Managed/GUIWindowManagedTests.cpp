#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <map>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/IMGUI/Tests/GUITextTestSupport.h"
#include "Runtime/ScriptingBindings/IMGUI/Tests/Managed/GUIRepaintTarget.h"

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/Tests/LogCapture.h"

// Window functions in managed code: which window an event runs, what the
// window function is given, the modal window's hold on the mouse, drags from
// inside a window function and exceptions leaving one.

namespace
{
void WindowCalls_DragWindow(float x, float y, float width, float height)
{
    IMGUI::DragWindow(GetGUIState(), Rectf(x, y, width, height));
}

void ExportWindowTestCalls()
{
    scripting_add_internal_call("GUIFixtures.WindowCalls::DragWindow", ORVEL_ICALL(WindowCalls_DragWindow));
}
ManagedTestInternalCalls gRegistration(&ExportWindowTestCalls);

MonoClass* GUIFixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_GUI_TEST_SCRIPTS, "GUIFixtures", name);
}

struct Declared
{
    Rectf rect;
    MonoObject* function;
    bool modal;
};

class GUIWindowManagedTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ASSERT_NE(nullptr, GUIFixture("WindowFunctions"));
        GUIManager::InitGUIManager();
        state = &GetSpecificGUIState(0);
        state->m_CurrentEvent->Init(0);
        TakeFixtureJournal(GUIFixture("Journal"));
    }
    void TearDown() override
    {
        state->m_EternalGUIState->m_HotControl = 0;
        GUIManager::CleanupGUIManager();
        ScriptComponentTest::TearDown();
    }
    MonoObject* Function(const char* name)
    {
        ScriptingInvocation call(GUIFixture("WindowFunctions"), name);
        return call.Invoke();
    }
    void Declare(int id, const Rectf& rect, const char* function, bool modal = false)
    {
        declared[id] = Declared{rect, Function(function), modal};
    }
    /// One event's window passes with the scripts declaring their windows in
    /// between, as the GUI manager runs them; the event's type after BeginWindows.
    int RunEvent(InputEvent::Type type, Vector2f mouse, bool ignoreModal)
    {
        InputEvent& event = *state->m_CurrentEvent;
        event.type = type;
        event.mousePosition = mouse;
        event.delta = Vector2f(0, 0);
        IMGUI::BeginWindows(*state, true, ignoreModal);
        const int seen = (int)event.type;
        for (const auto& entry : declared)
            IMGUI::DoWindow(*state, entry.first, entry.second.rect, entry.second.function, windowTitle, style, skin,
                            forceRect, entry.second.modal);
        state->m_ClipState.BeginOnGUI(event);
        IMGUI::EndWindows(*state, ignoreModal);
        state->m_ClipState.EndOnGUI(event);
        return seen;
    }
    /// A layout event, then the event; the journal of the event alone.
    std::string Frame(InputEvent::Type type, Vector2f mouse, int* seen = nullptr)
    {
        const bool ignoreModal = state->m_MultiFrameGUIState.m_Windows == nullptr ||
                                 state->m_MultiFrameGUIState.m_Windows->m_ModalWindow == nullptr;
        RunEvent(InputEvent::kLayout, mouse, ignoreModal);
        TakeFixtureJournal(GUIFixture("Journal"));
        const int type2 = RunEvent(type, mouse, ignoreModal);
        if (seen != nullptr)
            *seen = type2;
        return TakeFixtureJournal(GUIFixture("Journal"));
    }
    IMGUI::GUIWindowState& Windows() { return *state->m_MultiFrameGUIState.m_Windows; }

    GUIState* state = nullptr;
    std::map<int, Declared> declared;
    MonoObject* skin = nullptr;
    MonoObject* style = nullptr;
    GUIContent windowTitle;
    bool forceRect = false;
};

TEST_F(GUIWindowManagedTest, EventsRunTheWindowTheyAreMeantFor)
{
    Declare(1, Rectf(0, 0, 50, 40), "Recording");
    Declare(2, Rectf(100, 0, 50, 50), "Recording");
    skin = Function("Skin");
    forceRect = true;
    // The layout pass runs every window, front to back, with the window's arguments.
    RunEvent(InputEvent::kLayout, Vector2f(0, 0), true);
    EXPECT_EQ("window 1 1 50x40 skinned;fn 1;window 2 1 50x50 skinned;fn 2;", TakeFixtureJournal(GUIFixture("Journal")));
    EXPECT_NE(0u, Windows().GetWindow(1)->m_Delegate); // kept for the event that follows

    // A click runs the window under the mouse; the handles go after the event.
    forceRect = false;
    skin = nullptr;
    EXPECT_EQ("window 2 0 50x50;fn 2;", Frame(InputEvent::kMouseDown, Vector2f(120, 10)));
    EXPECT_EQ(2, Windows().m_FocusedWindow);
    EXPECT_EQ(0u, Windows().GetWindow(2)->m_Delegate);
    // Keys go to the focused window wherever the mouse is; a click on nothing runs nothing.
    EXPECT_EQ("window 2 0 50x50;fn 2;", Frame(InputEvent::kKeyDown, Vector2f(10, 10)));
    EXPECT_EQ("", Frame(InputEvent::kMouseDown, Vector2f(300, 300)));
    EXPECT_EQ("", Frame(InputEvent::kKeyDown, Vector2f(10, 10)));
    EXPECT_EQ("window 1 0 50x40;fn 1;", Frame(InputEvent::kScrollWheel, Vector2f(10, 10)));
}

TEST_F(GUIWindowManagedTest, ADragStaysWithItsWindow)
{
    Declare(1, Rectf(0, 0, 50, 50), "Dragging");
    Declare(2, Rectf(100, 0, 50, 50), "Recording");
    EXPECT_EQ("window 1 0 50x50;drag 1;", Frame(InputEvent::kMouseDown, Vector2f(10, 10)));
    EXPECT_NE(0, state->m_EternalGUIState->m_HotControl);
    // Over the other window, the drag still goes to the first one, which follows the mouse.
    int seen = -1;
    EXPECT_EQ("window 1 0 50x50;drag 1;", Frame(InputEvent::kMouseDrag, Vector2f(120, 15), &seen));
    EXPECT_EQ(InputEvent::kUsed, seen); // the window's drag used it before any script saw it
    EXPECT_EQ(Rectf(110, 5, 50, 50), IMGUI::GetWindowRect(*state, 1));
    EXPECT_EQ("window 1 0 50x50;drag 1;", Frame(InputEvent::kMouseUp, Vector2f(120, 15)));
    EXPECT_EQ(0, state->m_EternalGUIState->m_HotControl);
    // The script's rectangle was taken once more with the dragged position kept; now
    // nothing is hot and the window under the mouse gets the motion.
    EXPECT_EQ("window 2 0 50x50;fn 2;", Frame(InputEvent::kMouseMove, Vector2f(130, 40)));
}

TEST_F(GUIWindowManagedTest, TheModalWindowTakesTheMouseAndTheKeys)
{
    Declare(1, Rectf(0, 0, 50, 50), "Recording");
    Declare(5, Rectf(100, 100, 50, 50), "Recording", true);
    RunEvent(InputEvent::kLayout, Vector2f(0, 0), true); // the windows exist from the next event on
    int seen = -1;
    EXPECT_EQ("window 5 0 50x50;fn 5;", Frame(InputEvent::kMouseDown, Vector2f(10, 10), &seen));
    EXPECT_EQ(InputEvent::kIgnore, seen); // nothing behind it sees the click
    EXPECT_EQ(5, Windows().m_FocusedWindow);
    EXPECT_EQ("window 5 0 50x50;fn 5;", Frame(InputEvent::kKeyDown, Vector2f(10, 10), &seen));
    EXPECT_EQ(InputEvent::kKeyDown, seen);
    EXPECT_EQ("window 5 0 50x50;fn 5;", Frame(InputEvent::kMouseMove, Vector2f(10, 10), &seen));
    EXPECT_EQ(InputEvent::kIgnore, seen);
    // A layout pass clears a focus no list window holds, the modal window's too;
    // nothing but the modal window can take it back.
    EXPECT_EQ(-1, Windows().m_FocusedWindow);
    IMGUI::FocusWindow(*state, 1);
    EXPECT_EQ(-1, Windows().m_FocusedWindow);
    IMGUI::FocusWindow(*state, 5);
    IMGUI::FocusWindow(*state, -1);
    EXPECT_EQ(5, Windows().m_FocusedWindow);
}

TEST_F(GUIWindowManagedTest, ExceptionsLeaveTheStateAsItWas)
{
    for (const char* function : {"ExitingGUI", "Broken"})
    {
        declared.clear();
        Declare(1, Rectf(0, 0, 50, 50), function);
        InputEvent& event = *state->m_CurrentEvent;
        event.Init(0);
        event.type = InputEvent::kLayout;
        state->m_OnGUIState.m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
        state->m_OnGUIState.m_Enabled = 0;
        state->m_OnGUIState.m_ShowKeyboardControl = 1;
        GUIContent title;
        IMGUI::DoWindow(*state, 1, Rectf(0, 0, 50, 50), declared[1].function, title, nullptr, nullptr, false, false);
        state->m_ClipState.BeginOnGUI(event);
        const int depth = state->m_OnGUIDepth;
        LogCapture log;
        IMGUI::EndWindows(*state, true);
        EXPECT_EQ("window 1 0 50x50;from exception;", TakeFixtureJournal(GUIFixture("Journal"))) << function;
        EXPECT_EQ(1, state->m_ClipState.GetCount()) << function;
        EXPECT_EQ(depth, state->m_OnGUIDepth);
        EXPECT_EQ(nullptr, Windows().m_CurrentWindow);
        EXPECT_EQ(0.25f, state->m_OnGUIState.m_Color.r);
        EXPECT_EQ(0, state->m_OnGUIState.m_Enabled);
        EXPECT_EQ(1, state->m_OnGUIState.m_ShowKeyboardControl);
        EXPECT_EQ(1.0f, state->m_ClipState.GetMatrix().Get(0, 0));
        EXPECT_EQ(0.0f, state->m_ClipState.GetMatrix().Get(0, 3));
        if (std::string(function) == "ExitingGUI")
            EXPECT_TRUE(log.Messages().empty());
        else
            EXPECT_EQ(1, log.Count("broken window"));
        state->m_ClipState.EndOnGUI(event);
        state->m_OnGUIState.m_Enabled = 1;
    }
}

TEST_F(GUIWindowManagedTest, AManagedStyleDrawsTheWindowOnRepaint)
{
    GUIRepaintTarget target;
    guitests::FakeText text;
    windowTitle.m_Text = UTF16String("title");

    // A managed style around a native one of the test's (its finalizer is not run).
    GUIStyle native;
    MonoClass* styleClass = GetIMGUIScriptingClasses().guiStyle;
    ASSERT_NE(nullptr, styleClass);
    style = mono_object_new(mono_domain_get(), styleClass);
    *reinterpret_cast<GUIStyle**>(reinterpret_cast<char*>(style) + 16) = &native;
    void* arguments[] = {style};
    mono_runtime_invoke(mono_class_get_method_from_name(mono_class_from_name(mono_get_corlib(), "System", "GC"),
                                                        "SuppressFinalize", 1),
                        nullptr, arguments, nullptr);

    Declare(1, Rectf(0, 0, 50, 50), "Recording");
    Frame(InputEvent::kLayout, Vector2f(0, 0));
    const int before = text.generatorRequests;
    EXPECT_EQ("window 1 0 50x50;fn 1;", Frame(InputEvent::kRepaint, Vector2f(10, 10)));
    EXPECT_GT(text.generatorRequests, before); // the title was laid out for drawing
    EXPECT_EQ(1, state->m_MouseUsed);

    // Anything but a GUIStyle draws nothing.
    style = Function("Skin");
    const int after = text.generatorRequests;
    Frame(InputEvent::kRepaint, Vector2f(10, 10));
    EXPECT_EQ(after, text.generatorRequests);

}

TEST_F(GUIWindowManagedTest, RepaintDrawsBackToFrontAndTheModalWindowLast)
{
    GUIRepaintTarget target;

    Declare(1, Rectf(0, 0, 50, 50), "Recording");
    Declare(2, Rectf(100, 0, 50, 50), "Recording");
    EXPECT_EQ("window 2 0 50x50;fn 2;window 1 0 50x50;fn 1;", Frame(InputEvent::kRepaint, Vector2f(0, 0)));
    EXPECT_EQ(0u, Windows().GetWindow(1)->m_Delegate); // released after the repaint

    Declare(5, Rectf(200, 0, 50, 50), "Recording", true);
    RunEvent(InputEvent::kLayout, Vector2f(0, 0), true);
    EXPECT_EQ("window 2 0 50x50;fn 2;window 1 0 50x50;fn 1;", Frame(InputEvent::kRepaint, Vector2f(0, 0)));
    EXPECT_NE(0u, Windows().GetWindow(5)->m_Delegate); // kept for the modal window's own repaint
    state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
    IMGUI::RepaintModalWindow(*state);
    state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);
    EXPECT_EQ("window 5 0 50x50;fn 5;", TakeFixtureJournal(GUIFixture("Journal")));
    EXPECT_EQ(0u, Windows().GetWindow(5)->m_Delegate);
    EXPECT_EQ(0u, Windows().GetWindow(1)->m_Delegate);
    EXPECT_EQ(1, state->m_EternalGUIState->m_AllowHover);

}
}
