/*
 * Drives a PlayerAppDelegate through launch, timer ticks, focus changes, quitting, full-screen
 * switches, window closing, resizing and input events without a real display. The fixture replaces
 * the delegate's steps with lambdas that append to a string log, so a test judges behaviour by
 * which entries appear and in what order. Managers, the pause state, the frame rate and the shared
 * application are process-wide, so SetUp installs its own and TearDown restores or clears them.
 * The setup step creates the screen manager and Launch() then opens the window, so a test calls
 * Launch() before it touches the screen or the window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/osx/Application/PlayerAppDelegate.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSXStandalone.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
/// Answers every sheet with a fixed return code and records the requests.
class ScriptedPresenter : public SheetPresenter
{
public:
    int present(NSWindow* window, const NSSheetRequest& request) override
    {
        requests.push_back(request);
        windows.push_back(window);
        return answer;
    }
    // Returned for each sheet until a test changes it. The close-box test uses 0 for "Cancel" and
    // 1 for "Quit".
    int answer = 0;
    // Grows in step with windows, so the same index gives a request and the window it was shown
    // on.
    std::vector<NSSheetRequest> requests;
    std::vector<NSWindow*> windows;
};

// Screen() casts the current manager to this type and dereferences the result unchecked, so the
// factory must go on returning a ScreenManagerOSXStandalone.
ScreenManager* MakeStandalone()
{
    return new ScreenManagerOSXStandalone();
}

// The delegate on a recording run loop, with the player's steps recorded and
// no X display (the window exists without an X window).
class PlayerAppDelegateTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        const char* home = std::getenv("HOME");
        // Copied into a string before setenv() below, because the pointer from getenv() may not
        // survive a change to the variable.
        m_OldHome = home != nullptr ? home : "";
        m_Home = testsupport::MakeTemporaryFolder("orvel-app");
        ASSERT_FALSE(m_Home.empty());
        setenv("HOME", m_Home.c_str(), 1);
        // The order of the slots fixes the indices that TearDown uses: m_Previous[0] is the player
        // settings, [1] the input manager, [2] the time manager and [3] the build settings. Change
        // both places together.
        for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kTimeManager,
                         ManagerContext::kBuildSettings})
            m_Previous.push_back(GetManagerPtrFromContext(slot));
        settings = static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic()));
        settings->usePlayerLog = false;
        input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
        SetPlayerSettingsPtr(settings);
        SetInputManagerPtr(input);
        SetManagerPtrInContext(ManagerContext::kTimeManager, Produce(TimeManager::GetClassIDStatic()));
        SetBuildSettingsPtr(static_cast<BuildSettings*>(Produce(BuildSettings::GetClassIDStatic())));
        gPlayerPause = kPlayerRunning;
        SetTargetFrameRate(60);
        m_Displays.reset(new FakeDisplayServices(1280, 1024, 60));
        m_Displays->Install();
        NSApplication::resetSharedApplicationForTests();
        // Set before sharedApplication() is first called, since that call creates the single
        // instance and must get a PlayerApplication.
        NSApplication::setPrincipalClassFactory([] { return new PlayerApplication(); });
        app = NSApplication::sharedApplication();
        app->setDelegate(&delegate);
        NSApplication::setSheetPresenter(&presenter);
        SetScreenManagerFactory(&MakeStandalone);
        SetIsBatchmode(false);
        InstallPlayerWindowClasses();
        GetGUIEventManager().ClearEvents();

        PlayerAppDelegate::Steps& steps = delegate.GetSteps();
        // Notes the state of the full-screen menu item at the moment of the call, which a test
        // could not read afterwards. It also creates the screen manager that Launch() relies on.
        steps.setupPlayer = [this] {
            log.push_back(std::string("setup, full-screen item ") + (delegate.m_FullscreenMenuItem.enabled ? "on" : "off"));
            InitScreenManager();
        };
        steps.playerLoop = [this] { log.push_back("frame"); };
        // The return value is what the delegate goes by when it is asked to terminate, so
        // quitAnswer = false plays a script that cancels the quit.
        steps.doQuit = [this](bool end) {
            log.push_back(end ? "quit" : "quit, process kept");
            return quitAnswer;
        };
        // Only logged, so that the test process outlives a request to end the player.
        steps.exitToShell = [this] { log.push_back("exit"); };
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        // The screen's window made the master context (and its own main one):
        // the next test starts without either, both destroyed as the quit does.
        DestroyMainContextGL();
        CleanupMasterContext();
        SetMainGraphicsContext(nullptr);
        SetScreenManagerFactory(nullptr);
        SetPlayerWindowClasses(nullptr, nullptr);
        // The presenter is a member of this fixture, so the application must not keep a pointer to
        // it after the test. The same holds for the delegate, which goes with the application
        // reset below.
        NSApplication::setSheetPresenter(nullptr);
        NSApplication::resetSharedApplicationForTests();
        NSApplication::setPrincipalClassFactory(nullptr);
        // The event test switches this on. Left set, it would keep the events of later tests out
        // of the queue.
        gIsConfiguring = false;
        gPlayerPause = kPlayerRunning;
        SetTargetFrameRate(-1);
        m_Displays.reset();
        SetDisplayServices(nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Previous[0]);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Previous[1]);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Previous[2]);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Previous[3]);
        testsupport::RemoveTree(m_Home);
        setenv("HOME", m_OldHome.c_str(), 1);
        // Runs last, when the context no longer points at the managers this test produced.
        ObjectModelTest::TearDown();
    }
    /// Launches the delegate with a window of the player's.
    void Launch()
    {
        // Runs the setup step, so Screen() has a manager to return only from here on.
        delegate.applicationDidFinishLaunching();
        Screen().CreateAndShowWindow(800, 600, false);
    }
    // Precondition: the setup step has run. Before that there is no manager and the dereference
    // would be of a null pointer.
    ScreenManagerOSXStandalone& Screen() { return *dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr()); }
    NSWindow* Window() { return Screen().GetWindow(); }
    // Counts exact "frame" entries only. A log of a setup entry, "frame", "frame" and "quit" gives
    // 2.
    int Frames() const
    {
        int n = 0;
        for (const std::string& entry : log)
            n += entry == "frame";
        return n;
    }
    // Fills in just the type and the window; a test that depends on a key code, button number or
    // modifier sets it afterwards.
    static NSEvent Event(NSEventType type, NSWindow* window)
    {
        NSEvent event;
        event.type = type;
        event.window = window;
        return event;
    }

    PlayerAppDelegate delegate;
    NSApplication* app = nullptr;
    ScriptedPresenter presenter;
    PlayerSettings* settings = nullptr;
    InputManager* input = nullptr;
    // One entry for each replaced step, in call order. Tests compare positions as well as
    // contents, so a new entry can upset checks on front() or back().
    std::vector<std::string> log;
    bool quitAnswer = true;

private:
    std::unique_ptr<FakeDisplayServices> m_Displays;
    // The managers found in the context before the test, in the slot order of SetUp.
    std::vector<Object*> m_Previous;
    std::string m_Home, m_OldHome;
};
} // namespace

TEST_F(PlayerAppDelegateTest, LaunchSetsUpThePlayerAndMakesTheFrameTimer)
{
    Launch();
    ASSERT_FALSE(log.empty());
    // This entry was written during setup, while the check below reads the item after launch.
    // Together they show that the item is enabled only once the setup step has run.
    EXPECT_EQ(log.front(), "setup, full-screen item off");
    EXPECT_TRUE(delegate.m_FullscreenMenuItem.enabled);
    EXPECT_TRUE(delegate.DidStart());
    EXPECT_EQ(delegate.m_QuitMenuItem.title, "Quit Orvel Player") << "no bundle name";
    EXPECT_EQ(delegate.m_HideMenuItem.title, "Hide Orvel Player");
    EXPECT_EQ(delegate.m_AboutBox.title, "About Orvel Player");
    // The three escaped bytes are the UTF-8 form of the ellipsis character. The menu item carries
    // it, the title of the box does not.
    EXPECT_EQ(delegate.m_AboutMenuItem.title, "About Orvel Player\xE2\x80\xA6");
    EXPECT_EQ(app->activationPolicy(), NSApplicationActivationPolicyRegular);
    EXPECT_TRUE(dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr()) != nullptr) << "windowed: the standalone manager";

    // The timer's interval is one frame at the target rate, in single precision.
    ASSERT_TRUE(delegate.GetUpdateTimer());
    EXPECT_EQ(delegate.GetTargetFrameRate(), (int)GetActualTargetFrameRate());
    // Compared exactly, so the delegate has to round through float as well. At a rate of 60 the
    // float value is about 0.0166666675, while the double would be 0.0166666667.
    EXPECT_EQ(delegate.GetUpdateTimer()->timeInterval(), (double)(float)(1.0 / (int)GetActualTargetFrameRate()));
    EXPECT_TRUE(delegate.GetUpdateTimer()->repeats());
    EXPECT_EQ(NSRunLoop::current().timers().size(), 1u);

    // The run loop fires it: one frame per tick.
    const double now = NSMonotonicSeconds();
    // One second is many intervals late at this rate, yet a single firing is expected: missed
    // ticks are not made up for.
    EXPECT_EQ(NSRunLoop::current().fireDueTimers(now + 1.0), 1);
    EXPECT_EQ(Frames(), 1);
}

TEST_F(PlayerAppDelegateTest, AScriptTargetChangeRecreatesTheTimerInTheNextFrame)
{
    Launch();
    SetTargetFrameRate(30);
    // Holding a shared pointer keeps the replaced timer alive, so that its validity can still be
    // checked after the delegate has let go of it.
    const std::shared_ptr<NSTimer> old = delegate.GetUpdateTimer();
    delegate.UpdatePlayer();
    EXPECT_FALSE(old->isValid());
    ASSERT_TRUE(delegate.GetUpdateTimer());
    EXPECT_EQ(delegate.GetTargetFrameRate(), (int)GetActualTargetFrameRate());
    EXPECT_EQ(delegate.GetUpdateTimer()->timeInterval(), (double)(float)(1.0 / delegate.GetTargetFrameRate()));
    EXPECT_EQ(Frames(), 1) << "the frame still runs";
}

// Covers the whole cycle: the first tick after the loss starts the pause and still runs a frame,
// later ticks do nothing, and becoming active again resumes without waiting for a tick.
TEST_F(PlayerAppDelegateTest, FocusLossPausesWithoutRunInBackgroundAndReturnResumes)
{
    Launch();
    settings->runInBackground = false;
    app->setActive(false);
    // Base for the two comparisons below. An unchanged size shows that UpdateTimer() scheduled
    // nothing while paused, and one more shows that the return scheduled exactly one timer.
    const size_t scheduled = NSRunLoop::current().scheduledIntervals().size();
    delegate.UpdatePlayer();
    EXPECT_EQ(GetPlayerPause(), kPlayerPausing);
    EXPECT_EQ(Frames(), 1) << "that tick's frame still runs";
    delegate.UpdatePlayer();
    delegate.UpdatePlayer();
    EXPECT_EQ(Frames(), 1) << "later ticks return early";
    delegate.UpdateTimer();
    EXPECT_FALSE(delegate.GetUpdateTimer()) << "no timer while paused by focus loss";
    EXPECT_EQ(NSRunLoop::current().scheduledIntervals().size(), scheduled);

    // The running state and the new timer are both checked before the next UpdatePlayer(), so the
    // activation itself must bring them back.
    app->setActive(true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    ASSERT_TRUE(delegate.GetUpdateTimer());
    EXPECT_EQ(NSRunLoop::current().scheduledIntervals().size(), scheduled + 1);
    delegate.UpdatePlayer();
    EXPECT_EQ(Frames(), 2);
}

TEST_F(PlayerAppDelegateTest, RunInBackgroundKeepsFramesAndTheDisplayAwake)
{
    Launch();
    settings->runInBackground = true;
    app->setActive(false);
    // The fixture does not reset this counter, so only the difference counts: two background ticks
    // must add 2.
    const int activity = GetUpdateSystemActivityCountForTests();
    delegate.UpdatePlayer();
    delegate.UpdatePlayer();
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_EQ(Frames(), 2);
    EXPECT_EQ(GetUpdateSystemActivityCountForTests(), activity + 2);
}

TEST_F(PlayerAppDelegateTest, QuitFlagAndTerminationRequests)
{
    // Before the player has started a terminate request ends the process at once.
    EXPECT_EQ(delegate.applicationShouldTerminate(), NSTerminateNow);
    // Compares the whole log, which also proves that the quit step was not called.
    EXPECT_EQ(log, std::vector<std::string>{"exit"});
    log.clear();

    Launch();
    // The flag does nothing by itself; the next UpdatePlayer() runs its frame and then acts on it,
    // hence "frame" directly before "quit" in the log.
    input->SetShouldQuit(true);
    delegate.UpdatePlayer();
    EXPECT_EQ(log.back(), "quit") << "after that frame";
    EXPECT_EQ(log[log.size() - 2], "frame");

    quitAnswer = false; // a script cancels
    EXPECT_EQ(delegate.applicationShouldTerminate(), NSTerminateCancel);
    quitAnswer = true;
    EXPECT_EQ(delegate.applicationShouldTerminate(), NSTerminateNow);

    // Through the run loop: a request stops it only when the delegate agrees.
    quitAnswer = false;
    app->requestTermination();
    // A true result means that the loop goes on. The request is only put to the delegate here, and
    // a refusal uses it up, so the second attempt needs a request of its own.
    EXPECT_TRUE(app->runOnce(0));
    quitAnswer = true;
    app->requestTermination();
    EXPECT_FALSE(app->runOnce(0));
}

TEST_F(PlayerAppDelegateTest, ToggleFullscreenFollowsThePlayerSettings)
{
    Launch();
    ScreenManager& screen = GetScreenManager();
    const bool before = screen.IsFullScreen();
    settings->allowFullscreenSwitch = false;
    delegate.ToggleFullscreen();
    EXPECT_EQ(screen.IsFullScreen(), before);
    int width, height, fullscreen, rate;
    screen.GetRequestedResolution(width, height, fullscreen, rate);
    // Read after the refused toggle, so it is the value that the permitted toggle has to change.
    const int requested = fullscreen;
    settings->allowFullscreenSwitch = true;
    delegate.ToggleFullscreen();
    // The window reports the finished change from the run loop.
    NSRunLoop::current().fireDueTimers(NSMonotonicSeconds());
    screen.GetRequestedResolution(width, height, fullscreen, rate);
    EXPECT_NE(fullscreen, requested) << "a request for the opposite of the current state";
    // Worked case: if the screen started windowed, before is false and the request must now be 1.
    EXPECT_EQ(fullscreen, before ? 0 : 1);
}

TEST_F(PlayerAppDelegateTest, CloseBoxAsksAndOnlyQuitSetsTheQuitFlag)
{
    Launch();
    NSWindow* window = Window();
    ASSERT_NE(window, nullptr);
    presenter.answer = 0; // "Cancel"
    window->performClose();
    // Fatal on failure, because the checks below index the first request and the first window.
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_EQ(presenter.requests[0].title, "Do you really want to quit?");
    EXPECT_EQ(presenter.requests[0].defaultButton, "Quit");
    EXPECT_EQ(presenter.requests[0].otherButton, "Cancel");
    EXPECT_EQ(presenter.requests[0].message, "");
    EXPECT_EQ(presenter.windows[0], window);
    EXPECT_FALSE(input->ShouldQuit());
    EXPECT_EQ(Window(), window);
    EXPECT_TRUE(window->isVisible()) << "the window never closes by itself";

    presenter.answer = 1; // "Quit"
    window->performClose();
    EXPECT_TRUE(input->ShouldQuit());
    EXPECT_TRUE(window->isVisible());
    // Agreeing to the sheet only raises the flag. The quit step runs in this next tick, with the
    // window still open.
    delegate.UpdatePlayer();
    EXPECT_EQ(log.back(), "quit");
}

TEST_F(PlayerAppDelegateTest, ResizingRequestsTheTruncatedContentSizeUnlessInNativeFullScreen)
{
    Launch();
    NSWindow* window = Window();
    // The fraction .6 tells truncation from rounding: 700.6 must give 700, where rounding would
    // give 701.
    window->serverDidResize(700.6, 500.2);
    int width, height, fullscreen, rate;
    GetScreenManager().GetRequestedResolution(width, height, fullscreen, rate);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 500);
    EXPECT_EQ(fullscreen, 0);
    EXPECT_EQ(rate, 0);

    window->setStyleMask(window->styleMask() | NSWindowStyleMaskFullScreen);
    // A 1 by 1 request serves as a marker. If the resize below made a request of its own, the
    // width read back would be 640.
    GetScreenManager().RequestResolution(1, 1, false, 0);
    window->serverDidResize(640, 480);
    GetScreenManager().GetRequestedResolution(width, height, fullscreen, rate);
    EXPECT_EQ(width, 1) << "no request in native full screen";
}

TEST_F(PlayerAppDelegateTest, EventRules)
{
    NSWindow* none = nullptr;
    // The key table is process-wide: build it first so that every run sees the same codes.
    InitCocoaScancodeToSDL();
    // Before the player has started: passed on untouched.
    NSEvent down = Event(NSEventTypeLeftMouseDown, none);
    // For both methods a true result means that the delegate keeps the event, and false lets it
    // travel on to the rest of the application.
    EXPECT_FALSE(delegate.ShouldCaptureEvent(down));
    EXPECT_FALSE(delegate.DidSendEvent(down));
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);

    Launch();
    NSWindow* window = Window();
    down.window = window;
    EXPECT_FALSE(delegate.DidSendEvent(down));
    // The codes run on with the button number: 323 for the left button, 324 for button 1 and 325
    // for button 2, as the checks below use them.
    EXPECT_TRUE(input->GetKey(323)) << "left button of the player's window";
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1);
    NSEvent rightElsewhere = Event(NSEventTypeRightMouseDown, nullptr);
    rightElsewhere.buttonNumber = 1;
    delegate.DidSendEvent(rightElsewhere);
    EXPECT_FALSE(input->GetKey(324)) << "not the player's window";
    // The event is still queued, so the count goes from 1 to 2. Only the button state depends on
    // whose window it was.
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 2);
    NSEvent up = Event(NSEventTypeLeftMouseUp, window);
    delegate.DidSendEvent(up);
    // The input frame is ended before the button is read, so the test says nothing about its state
    // within the frame of the release.
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(323));

    NSEvent scroll = Event(NSEventTypeScrollWheel, window);
    scroll.deltaY = 2;
    EXPECT_FALSE(delegate.DidSendEvent(scroll));
    // Scrolling arrives as index 3 of the mouse delta, with the event's deltaY of 2 unscaled.
    EXPECT_EQ(input->GetMouseDelta(3), 2.0f);

    // Command-a goes to the menus unless a text field has input.
    NSEvent key = Event(NSEventTypeKeyDown, window);
    key.keyCode = 0;
    key.characters = u"a";
    key.modifierFlags = NSEventModifierFlagCommand;
    input->m_InputString.clear();
    EXPECT_FALSE(delegate.DidSendEvent(key));
    EXPECT_EQ(input->m_InputString, "");
    input->m_TextFieldInput = true;
    EXPECT_TRUE(delegate.DidSendEvent(key));
    EXPECT_EQ(input->m_InputString, "a");
    key.characters = u"q";
    EXPECT_FALSE(delegate.DidSendEvent(key)) << "other Command keys still go to the menus";
    input->m_TextFieldInput = false;
    // Releases the key again, so that nothing from this part is still held when GetAnyKey() is
    // checked below.
    key.type = NSEventTypeKeyUp;
    delegate.DidSendEvent(key);
    input->InputEndFrame();

    // Typed characters: normalised and in UTF-8; a key without an engine code changes no key state.
    InitCocoaScancodeToSDL();
    int unmapped = 0xFF;
    // Searches down from 0xFF for a key code without a mapping. If every code had one, the loop
    // would stop at 0 and the assertion after it would fail.
    while (unmapped > 0 && MapCocoaScancodeToSDL(unmapped) != 0)
        --unmapped;
    ASSERT_GT(unmapped, 0);
    NSEvent typed = Event(NSEventTypeKeyDown, window);
    typed.keyCode = (uint16_t)unmapped;
    typed.characters = u"\u00e9\r";
    input->m_InputString.clear();
    input->InputEndFrame();
    EXPECT_TRUE(delegate.DidSendEvent(typed));
    // Two characters become three bytes: the accented letter takes two in UTF-8, and the carriage
    // return is turned into a line feed.
    EXPECT_EQ(input->m_InputString, "\xC3\xA9\n");
    EXPECT_FALSE(input->GetAnyKey());
    NSEvent keyA = Event(NSEventTypeKeyDown, window);
    keyA.keyCode = 0x00;
    keyA.characters = u"a";
    // Code 0 has to be mapped, or the key checks below would ask about engine code 0 and prove
    // nothing.
    ASSERT_NE(MapCocoaScancodeToSDL(0x00), 0);
    delegate.DidSendEvent(keyA);
    EXPECT_TRUE(input->GetKey(MapCocoaScancodeToSDL(0x00))) << "a mapped key sets its state";
    keyA.type = NSEventTypeKeyUp;
    delegate.DidSendEvent(keyA);
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(MapCocoaScancodeToSDL(0x00)));
    NSEvent typedElsewhere = typed;
    typedElsewhere.window = nullptr;
    input->m_InputString.clear();
    // Differs from the mouse case above: a key without the player's window is swallowed, but adds
    // no text.
    EXPECT_TRUE(delegate.DidSendEvent(typedElsewhere)) << "another window's key is consumed";
    EXPECT_EQ(input->m_InputString, "");

    // Command key-ups are captured only while the window is key and has no sheet.
    NSEvent commandUp = Event(NSEventTypeKeyUp, window);
    commandUp.modifierFlags = NSEventModifierFlagCommand;
    // The window is not yet the key window. Only the setKeyWindow() call separates this check from
    // the next one, so it alone accounts for the change.
    EXPECT_FALSE(delegate.ShouldCaptureEvent(commandUp));
    app->setKeyWindow(window);
    EXPECT_TRUE(delegate.ShouldCaptureEvent(commandUp));
    EXPECT_FALSE(delegate.ShouldCaptureEvent(Event(NSEventTypeKeyDown, window)));

    // The screen selector: buttons tracked, nothing queued.
    GetGUIEventManager().ClearEvents();
    gIsConfiguring = true;
    NSEvent other = Event(NSEventTypeOtherMouseDown, window);
    other.buttonNumber = 2;
    EXPECT_FALSE(delegate.DidSendEvent(other));
    EXPECT_TRUE(input->GetKey(325));
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);
}

TEST_F(PlayerAppDelegateTest, TheViewOffersEventsToTheDelegateFirst)
{
    Launch();
    NSWindow* window = Window();
    ASSERT_TRUE(dynamic_cast<PlayerWindowView*>(window->contentView()) != nullptr);
    EXPECT_EQ(dynamic_cast<PlayerWindowView*>(window->contentView())->makeBackingLayer(), nullptr);
    NSEvent down = Event(NSEventTypeLeftMouseDown, window);
    // Sent through the application rather than straight to the delegate. The single queued event
    // below shows that the view route does not handle the click twice.
    app->sendEvent(down);
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1);
}
