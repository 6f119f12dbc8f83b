#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

namespace
{
/// What the scripts and the window passes saw, in order.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

const char* TypeName(uint64_t type)
{
    switch (type)
    {
        case InputEvent::kMouseDown: return "down";
        case InputEvent::kMouseUp: return "up";
        case InputEvent::kKeyDown: return "key";
        case InputEvent::kRepaint: return "repaint";
        case InputEvent::kLayout: return "layout";
        case InputEvent::kUsed: return "used";
        default: return "other";
    }
}
}

// The window passes, recorded (the module's own ones do nothing yet).
namespace IMGUI
{
void BeginWindows(GUIState&, bool, bool)
{
}
void EndWindows(GUIState& state, bool)
{
    Journal().push_back(std::string("windows ") + TypeName(state.m_CurrentEvent->type));
}
void RepaintModalWindow(GUIState&)
{
}
GUIWindow* GetFocusedWindow(GUIState&)
{
    return nullptr;
}
}

namespace
{
/// A native OnGUI script: records each pass, sets its depth during layout and
/// uses the event of one type.
class FakeGUIScript : public DizoDadurized
{
public:
    explicit FakeGUIScript(const std::string& inName) : DizoDadurized(kMemBaseObject, kCreateObjectDefault), name(inName)
    {
        SetUseGUILayout(true);
        SetGUIDisplayTarget(1);
    }
    bool DoGUI(int layoutType, int, int display) override
    {
        GUIState& state = GetSpecificGUIState(display);
        InputEvent& event = *state.m_CurrentEvent;
        Journal().push_back(name + " " + TypeName(event.type) + (layoutType == 0 ? " direct" : ""));
        seenMouse.push_back(event.mousePosition);
        // As a real OnGUI call would, start the pass and leave the depth.
        state.BeginOnGUI(GetObjectGUIState());
        for (int hint : hints)
            state.GetControlID(hint, 1);
        state.m_OnGUIState.m_Depth = depth;
        state.EndOnGUI();
        if ((int)event.type == useType)
        {
            event.type = InputEvent::kUsed;
            return true;
        }
        return false;
    }

    std::string name;
    int depth = 0;
    int useType = -1;
    std::vector<int> hints;
    std::vector<Vector2f> seenMouse;
};

class GUIManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        Journal().clear();
        GetGUIEventManager().ClearEvents();
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        GUIManager::InitGUIManager();
        manager = GetGUIManagerPtr();
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            ownScreen = true;
        }
    }
    void TearDown() override
    {
        GetHeadlessScreenManagerPtr()->lockCursor = 0;
        if (ownScreen)
            ReleaseScreenManager();
        GUIManager::CleanupGUIManager();
        GetGUIEventManager().ClearEvents();
        SetGfxDevice(nullptr);
        ObjectModelTest::TearDown();
    }
    FakeGUIScript* NewScript(const std::string& name, int depth = 1)
    {
        FakeGUIScript* script = static_cast<FakeGUIScript*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(FakeGUIScript, kMemBaseObject)(name)));
        Track(script);
        script->depth = depth;
        manager->AddGUIScript(script->GetGUINode());
        return script;
    }
    static InputEvent Event(InputEvent::Type type, int display = 0)
    {
        InputEvent event;
        event.Init(display);
        event.type = type;
        return event;
    }

    RecordingGfxDevice device;
    GUIManager* manager = nullptr;
    bool ownScreen = false;
};

TEST_F(GUIManagerTest, ModuleInstallsItselfAndItsHooks)
{
    GUIManager::CleanupGUIManager();
    InitializeModule_IMGUI();
    ASSERT_NE(nullptr, GetIIMGUI());
    EXPECT_NE(nullptr, GetGUIManagerPtr());
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.IMGUIRenderOverlays);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.IMGUISendQueuedEvents);
    for (int display = 0; display < kMaxGUIDisplays; ++display)
        EXPECT_NE(nullptr, gGUIState[display]);
    EXPECT_EQ(1, GetIIMGUI()->QueryGUIDisplayTarget(nullptr));
    EXPECT_FALSE(GetIIMGUI()->IsDeveloperConsoleVisible());
    CleanupModule_IMGUI();
    EXPECT_EQ(nullptr, GetIIMGUI());
    EXPECT_EQ(nullptr, GetGUIManagerPtr());
    EXPECT_EQ(nullptr, gGUIState[0]);
    EXPECT_EQ(nullptr, gEternalGUIState);
    GUIManager::InitGUIManager();
    manager = GetGUIManagerPtr();
}

TEST_F(GUIManagerTest, ScriptsOfOtherDisplaysGetNothing)
{
    FakeGUIScript* script = NewScript("other");
    script->SetGUIDisplayTarget(2); // display 1 only
    InputEvent click = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(click, true);
    EXPECT_TRUE(Journal().empty());
    InputEvent second = Event(InputEvent::kMouseDown, 1);
    manager->DoGUIEvent(second, true);
    EXPECT_EQ((std::vector<std::string>{"other layout", "windows layout", "other down", "windows down"}), Journal());
}

TEST_F(GUIManagerTest, EventsGoFromTheLowestDepthAndRepaintsFromTheHighest)
{
    NewScript("front", 0);
    NewScript("back", 1);
    InputEvent click = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(click, true);
    EXPECT_EQ((std::vector<std::string>{"front layout", "back layout", "windows layout", "front down", "back down",
                                        "windows down"}),
              Journal());

    Journal().clear();
    manager->Repaint(0);
    EXPECT_EQ((std::vector<std::string>{"front layout", "back layout", "windows layout", "back repaint",
                                        "windows repaint", "front repaint"}),
              Journal());
}

FakeGUIScript* gPendingDialog = nullptr;

TEST_F(GUIManagerTest, APendingAuthorizationDialogTakesTheEventsAlone)
{
    const GUIManager::AuthorizationDialogQuery previous = GUIManager::GetAuthorizationDialogQuery();
    NewScript("script");
    gPendingDialog = static_cast<FakeGUIScript*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(FakeGUIScript, kMemBaseObject)("dialog")));
    Track(gPendingDialog);

    GUIManager::SetAuthorizationDialogQuery(nullptr); // no authorization manager: never a dialog
    InputEvent click = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(click, true);
    EXPECT_EQ((std::vector<std::string>{"script layout", "windows layout", "script down", "windows down"}), Journal());

    Journal().clear();
    GUIManager::SetAuthorizationDialogQuery([]() -> DizoDadurized* { return gPendingDialog; });
    click = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(click, true);
    EXPECT_EQ((std::vector<std::string>{"dialog layout", "windows layout", "dialog down", "windows down"}), Journal());

    GUIManager::SetAuthorizationDialogQuery(previous);
    gPendingDialog = nullptr;
}

TEST_F(GUIManagerTest, AUsedEventStopsDelivery)
{
    FakeGUIScript* first = NewScript("first", 0);
    NewScript("second", 1);
    first->useType = InputEvent::kMouseUp;
    InputEvent up = Event(InputEvent::kMouseUp);
    manager->DoGUIEvent(up, true);
    EXPECT_EQ(InputEvent::kUsed, up.type);
    EXPECT_EQ((std::vector<std::string>{"first layout", "second layout", "windows layout", "first up"}), Journal());
}

TEST_F(GUIManagerTest, ScriptsWithoutLayoutRunOnTheEventAsItCame)
{
    FakeGUIScript* direct = NewScript("direct");
    direct->SetUseGUILayout(false);
    NewScript("layout");
    InputEvent key = Event(InputEvent::kKeyDown);
    manager->DoGUIEvent(key, true);
    EXPECT_EQ((std::vector<std::string>{"direct key direct", "layout layout", "windows layout", "layout key",
                                        "windows key"}),
              Journal());
}

TEST_F(GUIManagerTest, UnusedTabCyclesKeyboardFocus)
{
    FakeGUIScript* script = NewScript("tabs");
    script->hints = {10, 20, 30};
    InputEvent layout = Event(InputEvent::kRepaint);
    manager->DoGUIEvent(layout, false);
    ObjectGUIState& ids = script->GetObjectGUIState();
    ASSERT_EQ(3, ids.Count());
    const int a = ids.GetEntry(0).id, b = ids.GetEntry(1).id, c = ids.GetEntry(2).id;
    GUIKeyboardState& keyboard = GUIManager::GetMasterGUIState(0);
    keyboard.m_KeyboardControl = b;

    const struct
    {
        uint16_t character;
        int modifiers;
        int expected;
    } cases[] = {{9, 0, c}, {25, 0, a}, {9, InputEvent::kShift, c}, {25, InputEvent::kShift, b}};
    for (const auto& step : cases)
    {
        InputEvent tab = Event(InputEvent::kKeyDown);
        tab.character = step.character;
        tab.modifiers = step.modifiers;
        manager->DoGUIEvent(tab, true);
        EXPECT_EQ(step.expected, keyboard.m_KeyboardControl) << step.character << " " << step.modifiers;
    }
}

TEST_F(GUIManagerTest, ClickOnNothingClearsTheKeyboardControl)
{
    FakeGUIScript* script = NewScript("script");
    GUIKeyboardState& keyboard = GUIManager::GetMasterGUIState(0);
    keyboard.m_KeyboardControl = 77;
    InputEvent up = Event(InputEvent::kMouseUp);
    manager->DoGUIEvent(up, true);
    EXPECT_EQ(77, keyboard.m_KeyboardControl);
    script->useType = InputEvent::kMouseDown;
    InputEvent usedClick = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(usedClick, true);
    EXPECT_EQ(77, keyboard.m_KeyboardControl);
    script->useType = -1;
    InputEvent click = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(click, true);
    EXPECT_EQ(0, keyboard.m_KeyboardControl);
}

TEST_F(GUIManagerTest, LockedCursorHidesTheMouse)
{
    FakeGUIScript* script = NewScript("script");
    GetHeadlessScreenManagerPtr()->lockCursor = 1;
    InputEvent click = Event(InputEvent::kMouseDown);
    click.mousePosition = Vector2f(5, 6);
    manager->DoGUIEvent(click, true);
    ASSERT_FALSE(script->seenMouse.empty());
    for (const Vector2f& mouse : script->seenMouse)
        EXPECT_EQ(Vector2f(-10000, -10000), mouse);
}

TEST_F(GUIManagerTest, QueuedEvents)
{
    FakeGUIScript* script = NewScript("script");
    script->useType = InputEvent::kKeyDown;
    GUIEventManager& queue = GetGUIEventManager();
    InputEvent move = Event(InputEvent::kMouseMove);
    move.mousePosition = Vector2f(3, 4);
    InputEvent key = Event(InputEvent::kKeyDown);
    InputEvent up = Event(InputEvent::kMouseUp);
    queue.QueueEvent(key);
    queue.QueueEvent(up);
    queue.QueueEvent(move);
    GUIManager::SendQueuedEvents();

    // The move was never delivered; the used key left the queue, the rest stay.
    EXPECT_EQ((std::vector<std::string>{"script layout", "windows layout", "script key", "windows used",
                                        "script layout", "windows layout", "script up", "windows up"}),
              Journal());
    ASSERT_EQ(2, queue.GetEventCount());
    EXPECT_EQ(InputEvent::kMouseUp, queue.GetEventAtIndex(0).type);
    EXPECT_EQ(InputEvent::kMouseMove, queue.GetEventAtIndex(1).type);

    // The slot-43 repaint is the last queued event as a repaint.
    EXPECT_EQ(InputEvent::kMouseMove, manager->m_LastInputEvent[0].type);
    script->seenMouse.clear();
    Journal().clear();
    gPlayerLoopCallbacks.IMGUIRenderOverlays(0);
    EXPECT_EQ((std::vector<std::string>{"script layout", "windows layout", "script repaint", "windows repaint"}),
              Journal());
    ASSERT_EQ(2u, script->seenMouse.size());
    EXPECT_EQ(Vector2f(3, 4), script->seenMouse[1]);
}

TEST_F(GUIManagerTest, AnEmptyQueueSendsNothingAndKeepsTheLastEvents)
{
    NewScript("script");
    GUIEventManager& queue = GetGUIEventManager();
    InputEvent key = Event(InputEvent::kKeyDown);
    queue.QueueEvent(key);
    GUIManager::SendQueuedEvents();
    queue.ClearEvents();
    queue.ClearEvents();
    ASSERT_EQ(0, queue.GetEventCount());
    Journal().clear();

    // Frames without events: the last event of each display stays the one
    // seen before, and no script is called.
    for (int frame = 0; frame < 3; ++frame)
        GUIManager::SendQueuedEvents();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(InputEvent::kKeyDown, manager->m_LastInputEvent[0].type);
    EXPECT_EQ(0, queue.GetEventCount());

    // An event queued after them is sent as before.
    InputEvent up = Event(InputEvent::kMouseUp);
    queue.QueueEvent(up);
    GUIManager::SendQueuedEvents();
    EXPECT_EQ(InputEvent::kMouseUp, manager->m_LastInputEvent[0].type);
    EXPECT_FALSE(Journal().empty());
}

TEST_F(GUIManagerTest, EventsOfUnknownDisplaysAreRefused)
{
    NewScript("script");
    LogCapture log;
    InputEvent far = Event(InputEvent::kMouseDown, 9);
    manager->DoGUIEvent(far, true);
    InputEvent negative = Event(InputEvent::kMouseDown, -1);
    GetGUIEventManager().QueueEvent(negative);
    GUIManager::SendQueuedEvents();
    manager->Repaint(8);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(2, log.Count("ignored"));
    EXPECT_EQ(1, GetGUIEventManager().GetEventCount());
}

TEST_F(GUIManagerTest, CursorFlash)
{
    InputEvent key = Event(InputEvent::kKeyDown, 2);
    manager->m_CursorFlashTime[2] = -1.0f;
    GUIManager::ProcessEventForCursorFlash(key);
    EXPECT_NE(-1.0f, GUIManager::GetCursorFlashTime(2));
    InputEvent drag = Event(InputEvent::kMouseDrag, 3);
    manager->m_CursorFlashTime[3] = -1.0f;
    GUIManager::ProcessEventForCursorFlash(drag);
    EXPECT_EQ(-1.0f, GUIManager::GetCursorFlashTime(3));
    GUIManager::SetDidGUIWindowsEatLastEvent(true, 4);
    EXPECT_TRUE(GUIManager::GetDidGUIWindowsEatLastEvent(4));
    EXPECT_FALSE(GUIManager::GetDidGUIWindowsEatLastEvent(5));
}

TEST_F(GUIManagerTest, ScriptsLeaveTheListWhenDestroyed)
{
    FakeGUIScript* script = NewScript("script");
    manager->AddGUIScript(script->GetGUINode()); // again: still once
    InputEvent click = Event(InputEvent::kMouseDown);
    manager->DoGUIEvent(click, true);
    EXPECT_EQ(4u, Journal().size()); // layout and down, each with the windows
    script->GetGUINode().RemoveFromList();
    Journal().clear();
    manager->DoGUIEvent(click, true);
    EXPECT_TRUE(Journal().empty());
}
}
