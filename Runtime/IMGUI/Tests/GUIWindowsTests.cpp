/*
 * Drives the window layer with hand-made events and checks the window list, depths, focus, modal
 * slot and rectangles that result. A declaration stores or updates a window in the display's
 * state; the begin and end calls around the declarations then work on the stored windows. Order
 * matters: depths are settled only by a sort, and a layout pass drops windows that were not
 * declared again, while the input passes tested here keep them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

// The window layer without the scripting runtime: windows are declared
// without window functions, so only the passes that run every window (layout
// and repaint) call into them; the managed tests run window functions.

namespace
{
using namespace IMGUI;

class GUIWindowsTest : public texturetests::TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        device.MakeBackBuffers();
        // A screen manager may already exist in the process. ownScreen records that this one was
        // made here, so TearDown releases it and leaves an existing one alone.
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            ownScreen = true;
        }
        InitGUIState(0);
        state = &GetSpecificGUIState(0);
        state->m_CurrentEvent->Init(0);
    }
    void TearDown() override
    {
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        if (ownScreen)
            ReleaseScreenManager();
        TextureObjectTest::TearDown();
    }
    // Rewrites the display's current event in place, so whatever an earlier pass left in its type,
    // position or delta is replaced. The default position (-500, -500) lies outside every window
    // declared in these tests.
    InputEvent& Event(InputEvent::Type type, Vector2f mouse = Vector2f(-500, -500))
    {
        InputEvent& event = *state->m_CurrentEvent;
        event.type = type;
        event.mousePosition = mouse;
        event.delta = Vector2f(0, 0);
        return event;
    }
    // Returns the rectangle DoWindow hands back, which differs from the one passed in after a move
    // or when the declaration is refused inside a window function.
    Rectf Declare(int id, const Rectf& rect, bool modal = false)
    {
        return DoWindow(*state, id, rect, nullptr, title, nullptr, nullptr, false, modal);
    }
    /// The window passes of one event around the declarations, as the GUI manager runs them.
    template<class Declarations>
    void Pass(InputEvent::Type type, Vector2f mouse, Declarations declare, bool ignoreModal = true)
    {
        Event(type, mouse);
        // The event has to be set before this call, since hover is decided from its mouse
        // position. Clipping opens after the declarations and closes after EndWindows, so the
        // windows are processed inside the display's clip.
        BeginWindows(*state, true, ignoreModal);
        declare();
        state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
        EndWindows(*state, ignoreModal);
        state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);
    }
    // Dereferences a pointer that is null until the first declaration makes the window state, so a
    // test must have declared a window before calling it.
    GUIWindowState& Windows() { return *state->m_MultiFrameGUIState.m_Windows; }
    std::vector<int> Order()
    {
        std::vector<int> ids;
        for (GUIWindow* window : Windows().m_WindowList)
            ids.push_back(window->m_ID);
        return ids;
    }
    std::vector<int> Depths()
    {
        // After a sort these run 0, 1, 2 and so on; a negative number or a gap means that a change
        // of order still waits for one.
        std::vector<int> depths;
        for (GUIWindow* window : Windows().m_WindowList)
            depths.push_back(window->m_Depth);
        return depths;
    }

    GUIState* state = nullptr;
    GUIContent title;
    bool ownScreen = false;
};

TEST_F(GUIWindowsTest, NewWindowsStartInFrontUnsorted)
{
    Event(InputEvent::kLayout);
    EXPECT_EQ(Rectf(1, 2, 30, 40), Declare(7, Rectf(1, 2, 30, 40)));
    GUIWindow* window = Windows().GetWindow(7);
    ASSERT_NE(nullptr, window);
    // Depth -1 puts the newcomer ahead of sorted windows, whose depths start at 0, and
    // m_LayersChanged marks the list as needing a sort.
    EXPECT_EQ(-1, window->m_Depth);
    EXPECT_TRUE(window->m_Used);
    EXPECT_TRUE(Windows().m_LayersChanged);
    EXPECT_EQ(0u, window->m_Delegate);

    // The title is the window's own copy, and the state's properties are taken.
    {
        UTF16String borrowed("title");
        title.m_Text.CopyString(borrowed);
    }
    state->m_OnGUIState.m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    state->m_OnGUIState.m_Enabled = 0;
    Declare(7, Rectf(1, 2, 30, 40));
    EXPECT_EQ(5, window->m_Title.m_Text.length);
    EXPECT_TRUE(window->m_Title.m_Text.owns);
    EXPECT_EQ(0.5f, window->m_Color.r);
    EXPECT_FALSE(window->m_Enabled);
}

TEST_F(GUIWindowsTest, ClickingABackWindowBringsItForwardAndFocusesIt)
{
    auto declareBoth = [&] {
        Declare(1, Rectf(0, 0, 50, 50));
        Declare(2, Rectf(20, 20, 50, 50));
    };
    Pass(InputEvent::kLayout, Vector2f(-500, -500), declareBoth);
    EXPECT_EQ((std::vector<int>{1, 2}), Order());
    EXPECT_EQ((std::vector<int>{0, 1}), Depths());

    Pass(InputEvent::kMouseDown, Vector2f(30, 30), declareBoth); // both: the front one
    EXPECT_EQ(1, Windows().m_FocusedWindow);
    // Window 1 ends at 50 and window 2 reaches from 20 to 70 on both axes, so (60, 60) touches
    // only window 2, while (30, 30) lay in both and went to window 1 at depth 0.
    Pass(InputEvent::kMouseDown, Vector2f(60, 60), declareBoth); // only the back one
    EXPECT_EQ((std::vector<int>{2, 1}), Order());
    EXPECT_EQ((std::vector<int>{0, 1}), Depths());
    EXPECT_EQ(2, Windows().m_FocusedWindow);
    EXPECT_EQ(2, GetFocusedWindow(*state)->m_ID);
    EXPECT_EQ(InputEvent::kMouseDown, state->m_CurrentEvent->type); // no window function ran

    Pass(InputEvent::kMouseDown, Vector2f(200, 200), declareBoth); // outside every window
    EXPECT_EQ(-1, Windows().m_FocusedWindow);
    EXPECT_EQ(nullptr, GetFocusedWindow(*state));
}

TEST_F(GUIWindowsTest, WindowsUndeclaredInALayoutPassAreDropped)
{
    Pass(InputEvent::kLayout, Vector2f(0, 0), [&] {
        Declare(1, Rectf(0, 0, 50, 50));
        Declare(2, Rectf(100, 0, 50, 50));
        Declare(3, Rectf(200, 0, 50, 50));
    });
    // Window 2 gets the focus so that dropping it later can be seen to reset the focus to -1.
    FocusWindow(*state, 2);
    // An input event declaring fewer windows drops nothing.
    Pass(InputEvent::kKeyDown, Vector2f(0, 0), [&] { Declare(1, Rectf(0, 0, 50, 50)); });
    EXPECT_EQ(3u, Windows().m_WindowList.size());

    Pass(InputEvent::kLayout, Vector2f(0, 0), [&] {
        Declare(1, Rectf(0, 0, 50, 50));
        Declare(3, Rectf(200, 0, 50, 50));
    });
    EXPECT_EQ((std::vector<int>{1, 3}), Order());
    EXPECT_EQ((std::vector<int>{0, 1}), Depths());
    EXPECT_EQ(nullptr, Windows().GetWindow(2));
    EXPECT_EQ(-1, Windows().m_FocusedWindow);

    FocusWindow(*state, 3);
    Pass(InputEvent::kLayout, Vector2f(0, 0), [&] { Declare(3, Rectf(200, 0, 50, 50)); });
    EXPECT_EQ(3, Windows().m_FocusedWindow); // still there
}

TEST_F(GUIWindowsTest, ModalWindows)
{
    LogCapture log;
    Event(InputEvent::kLayout);
    Declare(1, Rectf(0, 0, 50, 50));
    // A modal window is held in m_ModalWindow and not in m_WindowList, so the order below lists
    // only window 1.
    Declare(5, Rectf(100, 100, 50, 50), true);
    EXPECT_EQ(5, Windows().m_ModalWindow->m_ID);
    EXPECT_EQ((std::vector<int>{1}), Order());

    // A second new modal window is refused; the caller's rectangle comes back.
    EXPECT_EQ(Rectf(9, 9, 9, 9), Declare(6, Rectf(9, 9, 9, 9), true));
    EXPECT_EQ(nullptr, Windows().GetWindow(6));
    // An existing window declared modal meanwhile stays a normal one, and is updated.
    EXPECT_EQ(Rectf(1, 1, 50, 50), Declare(1, Rectf(1, 1, 50, 50), true));
    EXPECT_EQ((std::vector<int>{1}), Order());
    ASSERT_EQ(2u, log.Messages().size());
    EXPECT_EQ(1, log.Count("You cannot show two modal windows at once"));
    EXPECT_EQ(1, log.Count("Attempting to show modal windows at once; the newer windows will not be modal"));
    EXPECT_TRUE(log.AllModesAre(1));

    // No window takes focus from the modal one, and unfocusing is refused too.
    FocusWindow(*state, 5);
    FocusWindow(*state, -1);
    FocusWindow(*state, 1);
    EXPECT_EQ(5, Windows().m_FocusedWindow);
    BringWindowToFront(*state, 5); // the modal window is in no order
    EXPECT_EQ(-1, Windows().m_ModalWindow->m_Depth);

    // A click outside it still goes to the modal window.
    Pass(InputEvent::kMouseDown, Vector2f(10, 10), [&] {}, false);
    // The point (10, 10) lies inside window 1, yet with ignoreModal false the click does not move
    // the focus there.
    EXPECT_EQ(5, Windows().m_FocusedWindow);

    // A layout pass that does not declare it ends it.
    Pass(InputEvent::kLayout, Vector2f(0, 0), [&] { Declare(1, Rectf(0, 0, 50, 50)); }, false);
    EXPECT_EQ(nullptr, Windows().m_ModalWindow);
    FocusWindow(*state, 1);
    EXPECT_EQ(1, Windows().m_FocusedWindow);

    // A found window declared modal while none is becomes the modal one.
    Event(InputEvent::kLayout);
    // Window 1 moves from the list to the modal slot. The list ends up empty, but GetWindow still
    // finds the window because its search covers the modal one too.
    Declare(1, Rectf(0, 0, 50, 50), true);
    EXPECT_EQ(1, Windows().m_ModalWindow->m_ID);
    EXPECT_TRUE(Windows().m_WindowList.empty());
    EXPECT_EQ(1, Windows().GetWindow(1)->m_ID);
}

TEST_F(GUIWindowsTest, WindowsDeclaredInsideAWindowFunctionAreRefused)
{
    Event(InputEvent::kLayout);
    Declare(1, Rectf(0, 0, 50, 50));
    // Setting m_CurrentWindow by hand imitates a running window function; it is cleared again
    // below once both declarations have been refused.
    Windows().m_CurrentWindow = Windows().GetWindow(1);
    LogCapture log;
    EXPECT_EQ(Rectf(0, 0, 0, 0), Declare(2, Rectf(5, 5, 5, 5)));
    // A known window is refused as well: window 1 keeps its (0, 0, 50, 50), and the caller gets a
    // zero rectangle, unlike a refused modal window, which gets its own back.
    EXPECT_EQ(Rectf(0, 0, 0, 0), Declare(1, Rectf(5, 5, 5, 5)));
    Windows().m_CurrentWindow = nullptr;
    EXPECT_EQ(nullptr, Windows().GetWindow(2));
    EXPECT_EQ(Rectf(0, 0, 50, 50), GetWindowRect(*state, 1));
    EXPECT_EQ(2, log.Count("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it "
                           "in a OnGUI code path."));
    EXPECT_TRUE(log.AllModesAre(1));
}

TEST_F(GUIWindowsTest, BringingWindowsForwardAndBack)
{
    Pass(InputEvent::kLayout, Vector2f(0, 0), [&] {
        Declare(1, Rectf(0, 0, 10, 10));
        Declare(2, Rectf(0, 0, 10, 10));
        Declare(3, Rectf(0, 0, 10, 10));
    });
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Depths());
    // Moving back takes a depth behind the last one, here 3 after 0 to 2, and moving forward takes
    // -1, so neither has to renumber the other windows.
    BringWindowToBack(*state, 1);
    EXPECT_EQ(3, Windows().GetWindow(1)->m_Depth);
    BringWindowToFront(*state, 3);
    EXPECT_EQ(-1, Windows().GetWindow(3)->m_Depth);
    EXPECT_TRUE(Windows().m_LayersChanged);
    BringWindowToFront(*state, 42); // missing: nothing
    // Sorting by the depths -1 (window 3), 1 (window 2) and 3 (window 1) gives 3, 2, 1; the depths
    // are then renumbered from 0.
    Windows().SortWindows();
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Order());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Depths());
}

TEST_F(GUIWindowsTest, BoundsOfAllWindows)
{
    EXPECT_EQ(Rectf(0, 0, 0, 0), GetWindowsBounds(*state)); // no window state
    // In the first row the smallest left and top are 5 and 30, the right edge is 20 + 40 = 60 and
    // the bottom 60 + 10 = 70, so the size is 55 by 40. With no windows the minimum stays at
    // FLT_MAX and the maximum at 0, which gives a size of -FLT_MAX.
    const struct
    {
        std::vector<Rectf> windows;
        Rectf expected;
    } cases[] = {
        {{Rectf(20, 30, 40, 10), Rectf(5, 60, 10, 10)}, Rectf(5, 30, 55, 40)},
        {{Rectf(10, 10, 100, 50), Rectf(200, 40, 50, 50)}, Rectf(10, 10, 240, 80)},
        {{Rectf(-40, -30, 10, 10)}, Rectf(-40, -30, 40, 30)}, // the far corner starts at the origin
        {{}, Rectf(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX)},
    };
    for (const auto& c : cases)
    {
        // IDs restart at 1 in each case and the layout pass drops those beyond the case's count,
        // so no window of an earlier case widens the bounds.
        Pass(InputEvent::kLayout, Vector2f(0, 0), [&] {
            for (size_t i = 0; i < c.windows.size(); ++i)
                Declare((int)i + 1, c.windows[i]);
        });
        EXPECT_EQ(c.expected, GetWindowsBounds(*state)) << c.windows.size();
    }
    // The modal window counts.
    Event(InputEvent::kLayout);
    // The right edge is -10 + 5 = -5, left of the origin, so the maximum x stays 0 and the width
    // becomes 10.
    Declare(9, Rectf(-10, 0, 5, 5), true);
    EXPECT_EQ(Rectf(-10, 0, 10, 5), GetWindowsBounds(*state));
}

TEST_F(GUIWindowsTest, AMovedWindowKeepsItsPlaceForOneDeclaration)
{
    Event(InputEvent::kLayout);
    Declare(1, Rectf(10, 10, 50, 50));
    MoveWindowFromLayout(*state, 1, Rectf(10, 10, 50, 50)); // unchanged: not moved
    EXPECT_FALSE(Windows().GetWindow(1)->m_Moved);
    // The move overrides one declaration, then its effect is spent. Without that override, a
    // script still passing its old rectangle would undo the move at once.
    MoveWindowFromLayout(*state, 1, Rectf(30, 40, 50, 50.5f));
    EXPECT_EQ(Rectf(30, 40, 50, 50.5f), Declare(1, Rectf(10, 10, 50, 50)));
    EXPECT_EQ(Rectf(10, 10, 50, 50), Declare(1, Rectf(10, 10, 50, 50)));
    MoveWindowFromLayout(*state, 8, Rectf(1, 1, 1, 1)); // missing: nothing
}

TEST_F(GUIWindowsTest, DraggingAWindow)
{
    LogCapture log;
    DragWindow(*state, Rectf(0, 0, 50, 20)); // no window state
    Event(InputEvent::kLayout);
    Declare(1, Rectf(10, 10, 50, 50));
    DragWindow(*state, Rectf(0, 0, 50, 20)); // no window function running
    EXPECT_EQ(2, log.Count("Dragwindow can only be called within a window callback"));
    EXPECT_TRUE(log.AllModesAre(1));

    GUIWindow& window = *Windows().GetWindow(1);
    int& hot = state->m_EternalGUIState->m_HotControl;
    // Imitates one call of a window function: the pushed clip makes the mouse relative to the
    // window, m_CurrentWindow lets DragWindow accept the call, and the window's own GUI state
    // gives the drag control the same ID in each event. EndThroughException also removes the clip
    // pushed here, which has no pop of its own.
    auto dragAt = [&](InputEvent::Type type, Vector2f absolute) {
        InputEvent& event = Event(type, absolute);
        state->m_ClipState.BeginOnGUI(event);
        state->m_ClipState.Push(event, window.m_Position, Vector2f(0, 0), Vector2f(0, 0), false);
        Windows().m_CurrentWindow = &window;
        state->BeginOnGUI(window.m_ObjectGUIState); // stable control IDs, as in the window's function
        DragWindow(*state, Rectf(0, 0, 50, 20));
        state->EndOnGUI();
        Windows().m_CurrentWindow = nullptr;
        state->m_ClipState.EndThroughException();
    };
    // Relative to the window this is (15 - 10, 45 - 10) = (5, 35), beyond the drag area's height
    // of 20, so no control becomes hot.
    dragAt(InputEvent::kMouseDown, Vector2f(15, 45)); // below the drag area
    EXPECT_EQ(0, hot);
    dragAt(InputEvent::kMouseDown, Vector2f(15, 15));
    EXPECT_NE(0, hot);
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);
    EXPECT_EQ(Vector2f(5, 5), s_DragStartPos);
    EXPECT_EQ(Vector2f(50, 50), s_DragStartSize);
    dragAt(InputEvent::kMouseDrag, Vector2f(45, 35));
    // The new corner is the mouse minus the grab point (5, 5) stored at mouse down: (45 - 5, 35 -
    // 5) = (40, 30). The size is unchanged.
    EXPECT_EQ(Rectf(40, 30, 50, 50), window.m_Position);
    EXPECT_TRUE(window.m_Moved);
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);
    dragAt(InputEvent::kMouseUp, Vector2f(45, 35));
    EXPECT_EQ(0, hot);
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);

    // The script declaring its old rectangle gets the dragged one back, once.
    Event(InputEvent::kRepaint);
    EXPECT_EQ(Rectf(40, 30, 50, 50), Declare(1, Rectf(10, 10, 50, 50)));
}

TEST_F(GUIWindowsTest, RepaintDrawsEveryWindowAndDecidesHover)
{
    auto declareBoth = [&] {
        Declare(1, Rectf(0, 0, 50, 50));
        Declare(2, Rectf(100, 0, 50, 50));
    };
    Pass(InputEvent::kLayout, Vector2f(0, 0), declareBoth);
    int& allowHover = state->m_EternalGUIState->m_AllowHover;

    Event(InputEvent::kRepaint, Vector2f(120, 10));
    BeginWindows(*state, true, true);
    // Window 2 spans x from 100 to 150 and so covers the mouse at 120. Hover is off from here
    // until EndWindows allows it again.
    EXPECT_EQ(0, allowHover); // a window is under the mouse
    state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
    // Zeroed after BeginWindows, so that the 1 checked below comes from EndWindows.
    state->m_MouseUsed = 0;
    const int depth = state->m_OnGUIDepth;
    EndWindows(*state, true);
    EXPECT_EQ(1, state->m_MouseUsed); // window 2 saw the mouse
    EXPECT_EQ(1, allowHover);
    EXPECT_EQ(depth, state->m_OnGUIDepth);
    // The one clip left is the one BeginOnGUI opened; anything pushed for a window has been
    // popped.
    EXPECT_EQ(1, state->m_ClipState.GetCount());
    EXPECT_EQ(nullptr, Windows().m_CurrentWindow);
    state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);

    // At x = 70 the mouse is in the gap between the windows, which runs from 50 to 100, so hover
    // stays allowed and nothing uses the mouse.
    Event(InputEvent::kRepaint, Vector2f(70, 10));
    BeginWindows(*state, true, true);
    EXPECT_EQ(1, allowHover);
    state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
    state->m_MouseUsed = 0;
    EndWindows(*state, true);
    EXPECT_EQ(0, state->m_MouseUsed);
    state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);

    RepaintModalWindow(*state);
    EXPECT_EQ(1, allowHover);
}

TEST_F(GUIWindowsTest, QueriesOnMissingWindowsGiveZeroValues)
{
    EXPECT_EQ(Rectf(0, 0, 0, 0), GetWindowRect(*state, 1));
    EXPECT_EQ(nullptr, GetFocusedWindow(*state));
    FocusWindow(*state, 1);
    BringWindowToFront(*state, 1);
    BringWindowToBack(*state, 1);
    MoveWindowFromLayout(*state, 1, Rectf(1, 1, 1, 1));
    BeginWindows(*state, true, true);
    EndWindows(*state, true);
    RepaintModalWindow(*state);
    // The window state is made by a declaration, so the calls above all met a null pointer and
    // left it null.
    EXPECT_EQ(nullptr, state->m_MultiFrameGUIState.m_Windows);

    Event(InputEvent::kLayout);
    Declare(1, Rectf(1, 2, 3, 4));
    EXPECT_EQ(Rectf(0, 0, 0, 0), GetWindowRect(*state, 2));
    EXPECT_EQ(Rectf(1, 2, 3, 4), GetWindowRect(*state, 1));
    EXPECT_EQ(nullptr, Windows().GetWindow(2));
}

TEST_F(GUIWindowsTest, TheKeyboardStateOwnsTheWindows)
{
    Event(InputEvent::kLayout);
    Declare(1, Rectf(1, 2, 3, 4));
    GUIKeyboardState keyboard;
    keyboard.SaveFromGUIState(*state);
    // Saving moves the pointer instead of copying the windows: the state gives them up, and
    // loading hands them back. With one owner at a time they cannot be freed twice.
    EXPECT_EQ(nullptr, state->m_MultiFrameGUIState.m_Windows);
    keyboard.LoadIntoGUIState(*state);
    EXPECT_EQ(Rectf(1, 2, 3, 4), GetWindowRect(*state, 1));
    keyboard.SaveFromGUIState(*state);
    keyboard.Reset(); // frees them
    EXPECT_EQ(nullptr, keyboard.m_Windows);
}
}
