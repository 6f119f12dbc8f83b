/*
 * Drives timers, termination, windows and input through the AppKit layer and compares what a
 * recording delegate and a recording view were told. The window tests use two X connections: the
 * application's own, and a second one opened by the test that plays the user, the window manager
 * or a client reading properties. Data goes from that second connection through the X server into
 * the application's event loop, then to the delegate or the content view. The server, the shared
 * application, the run loop and its timers outlive a test, so tests reset or restore what they
 * change. Tests that need the server are skipped without it.
 */
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSTextInputContext.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Quartz/Tests/XvfbServer.h"
#include "Tests/Support/FreshProcess.h"

namespace
{
// Application and window delegate in one object, so notifications from both sides land in one list
// and their order can be compared. The close answer is fixed at false, which keeps a window alive
// after its close box is used; the termination answer can be changed between requests.
struct RecordingDelegate : NSApplicationDelegate, NSWindowDelegate
{
    std::vector<std::string> calls;
    NSApplicationTerminateReply reply = NSTerminateNow;
    void applicationDidFinishLaunching() override { calls.push_back("launched"); }
    NSApplicationTerminateReply applicationShouldTerminate() override
    {
        calls.push_back("should terminate");
        return reply;
    }
    void applicationDidBecomeActive() override { calls.push_back("active"); }
    void applicationDidResignActive() override { calls.push_back("inactive"); }
    bool windowShouldClose(NSWindow*) override
    {
        calls.push_back("should close");
        return false;
    }
    void windowWillEnterFullScreen(NSWindow*) override { calls.push_back("will enter"); }
    void windowDidEnterFullScreen(NSWindow*) override { calls.push_back("did enter"); }
    void windowDidExitFullScreen(NSWindow*) override { calls.push_back("did exit"); }
    // The new size is read back from the window rather than passed in, so the window must have
    // updated its content rectangle before it notifies. The casts cut off fractions: 300.0 by
    // 150.0 is recorded as "resized 300x150".
    void windowDidResize(NSWindow* window) override
    {
        calls.push_back("resized " + std::to_string((int)window->contentRect().size.width) + "x" +
                        std::to_string((int)window->contentRect().size.height));
    }
};

// Keeps a copy of the events it overrides, in order of arrival, so they can be examined after
// dispatch. Moves, drags and the middle button fall through to the empty base methods and leave no
// entry, so a test waiting on events.size() must send kinds that are recorded.
struct RecordingView : NSView
{
    explicit RecordingView(NSRect frame) : NSView(frame) {}
    std::vector<NSEvent> events;
    void mouseDown(const NSEvent& e) override { events.push_back(e); }
    void mouseUp(const NSEvent& e) override { events.push_back(e); }
    void rightMouseDown(const NSEvent& e) override { events.push_back(e); }
    void keyDown(const NSEvent& e) override { events.push_back(e); }
    void keyUp(const NSEvent& e) override { events.push_back(e); }
    void flagsChanged(const NSEvent& e) override { events.push_back(e); }
    void scrollWheel(const NSEvent& e) override { events.push_back(e); }
};

// Set once a test has found the private server running. It stays set for the rest of the process,
// and tells whether DISPLAY may be used.
bool s_XvfbStarted = false;
bool XvfbServerStartedHere()
{
    return s_XvfbStarted;
}

// The shared application is one per process, and tests outside this fixture use it too. Resetting
// before and after means neither an earlier test's state nor this one's carries over.
class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { NSApplication::resetSharedApplicationForTests(); }
    void TearDown() override { NSApplication::resetSharedApplicationForTests(); }
};
} // namespace

TEST_F(RunLoopTest, TimersFireInOrderRepeatAndStopWhenInvalidated)
{
    std::vector<std::string> fired;
    std::shared_ptr<NSTimer> slow = NSTimer::scheduledTimer(0.5, [&] { fired.push_back("slow"); }, true);
    std::shared_ptr<NSTimer> once = NSTimer::scheduledTimer(0.2, [&] { fired.push_back("once"); }, false);
    std::shared_ptr<NSTimer> fast = NSTimer::scheduledTimer(0.1, [&] { fired.push_back("fast"); }, true);
    NSRunLoop& loop = NSRunLoop::current();
    // Read after the timers are made, so their due times lie no later than start plus their
    // interval. Passing later times to fireDueTimers then tests the schedule without sleeping.
    const double start = NSMonotonicSeconds();
    // At 0.6 the due times 0.1, 0.2 and 0.5 have all passed. The count is 3, not 8, because the
    // 0.1 timer fires once for the whole gap although six of its periods have gone by.
    EXPECT_EQ(loop.fireDueTimers(start + 0.6), 3);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast", "once", "slow"})) << "earliest due first";
    EXPECT_FALSE(once->isValid());
    EXPECT_TRUE(fast->isValid());
    fired.clear();
    // Missed firings of a repeating timer are not caught up.
    EXPECT_EQ(loop.fireDueTimers(start + 0.65), 0);
    // After firing at 0.6 the fast timer is next due at about 0.7, so 0.65 finds nothing and 0.71
    // finds it alone; the slow one is not due again before about 1.0.
    EXPECT_EQ(loop.fireDueTimers(start + 0.71), 1);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast"}));
    fast->invalidate();
    slow->invalidate();
    EXPECT_EQ(loop.fireDueTimers(start + 10), 0);
    EXPECT_TRUE(loop.timers().empty());
    // The list of intervals is a record of what was scheduled, in order of creation. It keeps its
    // entries after the timers have fired or been invalidated, unlike timers().
    EXPECT_EQ(loop.scheduledIntervals(), (std::vector<double>{0.5, 0.2, 0.1}));
    EXPECT_LT(loop.secondsUntilNextTimer(start), 0) << "none left";
}

// Covers a callback that invalidates its own timer and puts another in its place while the loop is
// still walking through the due timers.
TEST_F(RunLoopTest, ATimerTargetMayReplaceItsTimer)
{
    std::shared_ptr<NSTimer> timer;
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        timer->invalidate();
        // The assignment drops the test's reference to the timer whose callback is running at this
        // moment. The run loop therefore has to keep that callback alive until it returns,
        // whatever the target does to its timer.
        timer = NSTimer::scheduledTimer(0.05, tick, true);
    };
    timer = NSTimer::scheduledTimer(0.05, tick, true);
    NSRunLoop::current().fireDueTimers(NSMonotonicSeconds() + 1);
    EXPECT_EQ(ticks, 1) << "the new timer is not due yet";
    // The one left is the replacement; the invalidated timer must be gone from the list.
    EXPECT_EQ(NSRunLoop::current().timers().size(), 1u);
}

TEST_F(RunLoopTest, TerminationRequestsAskTheDelegate)
{
    RecordingDelegate delegate;
    NSApplication* app = NSApplication::sharedApplication();
    app->setDelegate(&delegate);
    app->finishLaunching();
    // The second call must not announce the launch again; the list below holds a single
    // "launched".
    app->finishLaunching();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"launched"});
    delegate.reply = NSTerminateCancel;
    // The request is made before the loop runs and is answered inside runOnce. The return value
    // tells whether the application goes on: true after a cancel, false after the delegate agrees.
    // The 5 seconds are an upper bound that a pending request cuts short.
    app->requestTermination();
    EXPECT_TRUE(app->runOnce(5)) << "woken at once, and still running";
    delegate.reply = NSTerminateNow;
    app->requestTermination();
    EXPECT_FALSE(app->runOnce(5));
    // One "launched" and two "should terminate", one for each request.
    EXPECT_EQ(delegate.calls.size(), 3u);

    app->setActive(false);
    app->setActive(false);
    app->setActive(true);
    EXPECT_EQ(delegate.calls.back(), "active");
    EXPECT_EQ(delegate.calls[delegate.calls.size() - 2], "inactive");
}

TEST_F(RunLoopTest, WithoutADisplayNoSheetIsShownAndTheAnswerIsCancel)
{
    // In a process of its own: a process tries its X connection once, and the
    // tests after this one need theirs.
    ExpectInAFreshProcess([]() {
        // Never the developer's display: only a server this process started.
        if (!XvfbServerStartedHere())
            unsetenv("DISPLAY");
        // With a connection already made the case cannot be produced here, so it is skipped rather
        // than failed.
        if (AppKitXDisplay() != nullptr)
            GTEST_SKIP() << "this process already has an X display";
        EXPECT_EQ(NSApplication::sheetPresenter(), nullptr);
        // Starts at a value the handler is not expected to deliver, so the 0 below proves that the
        // handler ran, and that it ran before beginSheet returned.
        int answer = -1;
        NSApplication::sharedApplication()->beginSheet(nullptr, NSSheetRequest(), [&](int code) { answer = code; });
        EXPECT_EQ(answer, 0);
    });
}

// 0xFFFF is the answer for a key without a virtual code. X key code 0 lies below the offset of 8
// and has no evdev code at all, so it must give 0xFFFF too instead of wrapping round in the
// subtraction.
TEST(NSEventKeys, VirtualKeyCodesAndModifiers)
{
    // X key codes are evdev codes + 8; the codes follow the key's position.
    const struct { unsigned xKeycode; uint16_t virtualKey; } cases[] = {
        {30 + 8, 0x00}, {28 + 8, 0x24}, {1 + 8, 0x35}, {103 + 8, 0x7E}, {76 + 8, 0x57}, {119 + 8, 0xFFFF}, {0, 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacVirtualKeyCodeFromXKeycode(c.xKeycode), c.virtualKey) << c.xKeycode;
    EXPECT_EQ(MacModifierFlagFromVirtualKeyCode(60), (unsigned)NSEventModifierFlagShift);
    EXPECT_EQ(MacModifierFlagFromVirtualKeyCode(55), (unsigned)NSEventModifierFlagCommand);
    EXPECT_EQ(MacModifierFlagFromVirtualKeyCode(61), (unsigned)NSEventModifierFlagOption);
    // A key that is no modifier gives no flag, which lets a caller tell a flags change from an
    // ordinary key press.
    EXPECT_EQ(MacModifierFlagFromVirtualKeyCode(11), 0u);
}

// X events on a private server turned into window notifications and events.
// The window changes state at once, but its delegate hears that the change is
// done only from the run loop, after the caller's own mode change: a screen
// manager that toggles full screen in the middle of switching modes must not
// be asked for another mode at a size it has not set yet.
TEST(NSWindowFullScreen, TheDelegateHearsOfTheTransitionFromTheRunLoop)
{
    NSRunLoop& loop = NSRunLoop::current();
    // The run loop is shared by the process. Timers left by other tests would fire in the calls
    // below, and these could reach objects that no longer exist.
    loop.removeAllTimers();
    RecordingDelegate delegate;
    // Passes a time one second ahead, so a report that is scheduled with a short delay is due at
    // once and the test need not wait.
    const auto fire = [&loop]() { loop.fireDueTimers(NSMonotonicSeconds() + 1); };
    {
        // Style 7 is titled, closable and miniaturizable (1 + 2 + 4). The full-screen bit, 16384,
        // is added by the toggle and is what isFullScreen reads.
        NSWindow window(NSRect{{0, 0}, {320, 200}}, 7, NSBackingStoreBuffered, false);
        window.setDelegate(&delegate);
        window.toggleFullScreen();
        EXPECT_TRUE(window.isFullScreen());
        EXPECT_EQ(window.contentRect().size.width, window.screenFrame().size.width);
        // The "will enter" call comes from inside toggleFullScreen, the "did enter" call must
        // still be pending. No "resized" entry appears either, although the content rectangle has
        // already changed.
        EXPECT_EQ(delegate.calls, std::vector<std::string>({"will enter"}));
        fire();
        EXPECT_EQ(delegate.calls, std::vector<std::string>({"will enter", "did enter"}));

        // Toggled twice before the run loop runs: only the last transition is reported.
        delegate.calls.clear();
        // The window is full screen here, so this leaves and enters again. Leaving has no "will"
        // notification, and its pending "did exit" is overtaken by the second toggle, so the list
        // shows just the entering pair.
        window.toggleFullScreen();
        window.toggleFullScreen();
        fire();
        EXPECT_EQ(delegate.calls, std::vector<std::string>({"will enter", "did enter"}));

        delegate.calls.clear();
        window.toggleFullScreen();
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_EQ(window.contentRect().size.width, 320);
        fire();
        EXPECT_EQ(delegate.calls, std::vector<std::string>({"did exit"}));

        // A window closed before the report hears nothing more.
        delegate.calls.clear();
        // The report is still pending when the block ends and destroys the window. The delegate is
        // declared outside the block, so a report wrongly sent afterwards would show up in its
        // list.
        window.toggleFullScreen();
    }
    fire();
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"will enter"}));
    loop.removeAllTimers();
}

TEST(NSApplicationX, CloseBoxResizeAndInputEventsFromTheServer)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "no Xvfb";
    // Recorded before AppKitXDisplay is called, since from here on DISPLAY may be used by this
    // process.
    s_XvfbStarted = true;
    NSApplication::resetSharedApplicationForTests();
    if (AppKitXDisplay() == nullptr)
        GTEST_SKIP() << "the X connection was tried without a server in this process";
    RecordingDelegate delegate;
    NSApplication* app = NSApplication::sharedApplication();
    app->setDelegate(&delegate);
    {
        NSWindow window(NSRect{{0, 0}, {320, 200}}, 7, NSBackingStoreBuffered, false);
        window.setDelegate(&delegate);
        window.setContentView(std::unique_ptr<NSView>(new RecordingView(window.contentRect())));
        window.makeKeyAndOrderFront();
        RecordingView& view = static_cast<RecordingView&>(*window.contentView());
        const Window xid = window.windowNumber();
        ASSERT_NE(xid, 0u);
        // Handles what showing the window produced. The list is cleared afterwards so that
        // calls[0] and calls[1] below belong to the requests of the second connection.
        app->processXEvents();
        delegate.calls.clear();

        // A second connection plays the window manager and the user.
        ::Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid;
        event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(other, "WM_DELETE_WINDOW", False);
        // With an empty event mask the server delivers the message to the client that created the
        // window, whatever events that client has selected. The key and button events below carry
        // a mask and go to clients that selected it.
        XSendEvent(other, xid, False, NoEventMask, &event);
        // Sent ahead of the button events on the same connection, and the server handles one
        // connection's requests in order. The pointer position is therefore converted with the new
        // height of 150, not the old 200.
        XResizeWindow(other, xid, 300, 150);
        XEvent key = {};
        key.xkey.type = KeyPress;
        key.xkey.window = xid;
        key.xkey.root = DefaultRootWindow(other);
        key.xkey.keycode = XKeysymToKeycode(other, XK_a);
        key.xkey.state = ShiftMask;
        key.xkey.same_screen = True;
        XSendEvent(other, xid, True, KeyPressMask, &key);
        key.xkey.keycode = XKeysymToKeycode(other, XK_Shift_L);
        // X reports the modifiers as they were before the event, so a press of Shift itself
        // carries state 0. The window code has to add the key's own flag, and the second recorded
        // event must show Shift.
        key.xkey.state = 0;
        XSendEvent(other, xid, True, KeyPressMask, &key);
        XEvent button = {};
        button.xbutton.type = ButtonPress;
        button.xbutton.window = xid;
        button.xbutton.root = DefaultRootWindow(other);
        button.xbutton.button = 3;
        button.xbutton.x = 10;
        button.xbutton.y = 20;
        button.xbutton.same_screen = True;
        XSendEvent(other, xid, True, ButtonPressMask, &button);
        button.xbutton.button = 4;
        XSendEvent(other, xid, True, ButtonPressMask, &button);
        // Returns when the server has handled everything sent so far, so closing this connection
        // next loses none of it.
        XSync(other, False);
        XCloseDisplay(other);

        // Bounded wait for everything to arrive.
        for (int i = 0; i < 200 && view.events.size() < 4; ++i)
            app->runOnce(0.05);
        ASSERT_GE(delegate.calls.size(), 2u);
        EXPECT_EQ(delegate.calls[0], "should close");
        EXPECT_EQ(delegate.calls[1], "resized 300x150");
        EXPECT_NE(window.windowNumber(), 0u) << "the delegate kept the window open";
        ASSERT_EQ(view.events.size(), 4u);
        EXPECT_EQ(view.events[0].type, NSEventTypeKeyDown);
        EXPECT_EQ(view.events[0].keyCode, 0x00);
        EXPECT_EQ(view.events[0].characters, u"A");
        EXPECT_EQ(view.events[0].modifierFlags, (unsigned)NSEventModifierFlagShift);
        EXPECT_EQ(view.events[1].type, NSEventTypeFlagsChanged);
        EXPECT_EQ(view.events[1].modifierFlags, (unsigned)NSEventModifierFlagShift);
        EXPECT_EQ(view.events[2].type, NSEventTypeRightMouseDown);
        // Buttons are numbered differently on the two sides: X button 3 is the right one and
        // becomes 1 here. X button 4 is a wheel step up and becomes a scroll event with deltaY 1,
        // not a button press.
        EXPECT_EQ(view.events[2].buttonNumber, 1);
        EXPECT_EQ(view.events[2].locationInWindow.x, 10);
        EXPECT_EQ(view.events[2].locationInWindow.y, 150 - 20) << "from the bottom";
        EXPECT_EQ(view.events[3].type, NSEventTypeScrollWheel);
        EXPECT_EQ(view.events[3].deltaY, 1);
    }
    // The application was given the address of the local delegate, so it is reset while that
    // object still exists.
    NSApplication::resetSharedApplicationForTests();
}

namespace
{
// The window's _NET_WM_STATE as another client reads it.
std::vector<Atom> WindowStates(::Display* x, Window window)
{
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms and leaves the property in place. A window without the property, or
    // with one of another type, gives a count of 0 and so an empty list.
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success && data != nullptr)
    {
        // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits.
        // Stepping through the data as 32-bit integers would read wrong atoms there.
        for (unsigned long i = 0; i < count; ++i)
            states.push_back((Atom)reinterpret_cast<unsigned long*>(data)[i]);
    }
    if (data != nullptr)
        XFree(data);
    return states;
}

bool Contains(const std::vector<Atom>& atoms, Atom atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// False means the caller must skip: either no server runs, or this process already tried its
// connection without one and will not try again.
bool StartXvfbForWindows()
{
    if (!XvfbServer::Shared().Running())
        return false;
    s_XvfbStarted = true;
    return AppKitXDisplay() != nullptr;
}
} // namespace

// No window manager: the window writes its full-screen state itself and covers the screen.
TEST(NSWindowX, FullScreenStateWithoutAWindowManager)
{
    if (!StartXvfbForWindows())
        GTEST_SKIP() << "no Xvfb";
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Atom fullScreen = XInternAtom(other, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom above = XInternAtom(other, "_NET_WM_STATE_ABOVE", False);
    {
        NSWindow window(NSRect{{0, 0}, {320, 200}}, 7, NSBackingStoreBuffered, false);
        const Window xid = window.windowNumber();
        ASSERT_NE(xid, 0u);
        // Plants another state first, to show that the window edits the list instead of replacing
        // it.
        XChangeProperty(other, xid, XInternAtom(other, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
        // Two connections have no order between them. Without this the window could read its
        // states before the planted one has arrived.
        XSync(other, False);

        window.toggleFullScreen(); // not shown yet: the state a window manager reads when it is
        // Read on the other connection straight after the toggle, with no event handling in
        // between. toggleFullScreen therefore has to get its requests to the server before it
        // returns.
        EXPECT_TRUE(Contains(WindowStates(other, xid), fullScreen));
        EXPECT_TRUE(Contains(WindowStates(other, xid), above)) << "other states stay";
        window.toggleFullScreen();
        EXPECT_FALSE(Contains(WindowStates(other, xid), fullScreen));

        window.makeKeyAndOrderFront();
        window.toggleFullScreen();
        EXPECT_TRUE(window.isFullScreen());
        EXPECT_TRUE(Contains(WindowStates(other, xid), fullScreen));
        XWindowAttributes attributes = {};
        ASSERT_TRUE(XGetWindowAttributes(other, xid, &attributes));
        // Asks the server, not the window object, so this shows that the X window itself was
        // resized. Nobody else does it here, as no window manager is running.
        EXPECT_EQ(attributes.width, DisplayWidth(other, DefaultScreen(other)));
        EXPECT_EQ(attributes.height, DisplayHeight(other, DefaultScreen(other)));

        window.toggleFullScreen();
        EXPECT_FALSE(window.isFullScreen());
        const std::vector<Atom> states = WindowStates(other, xid);
        EXPECT_FALSE(Contains(states, fullScreen));
        EXPECT_TRUE(Contains(states, above));
        ASSERT_TRUE(XGetWindowAttributes(other, xid, &attributes));
        EXPECT_EQ(attributes.width, 320);
        EXPECT_EQ(attributes.height, 200);
    }
    XCloseDisplay(other);
}

// A window manager that follows the hints is asked (a test client plays it:
// it names a check window and takes the root window's redirection).
TEST(NSWindowX, FullScreenIsAskedOfAWindowManager)
{
    if (!StartXvfbForWindows())
        GTEST_SKIP() << "no Xvfb";
    ::Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr);
    const Window root = DefaultRootWindow(manager);
    const Atom state = XInternAtom(manager, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(manager, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom check = XInternAtom(manager, "_NET_SUPPORTING_WM_CHECK", False);
    {
        NSWindow window(NSRect{{0, 0}, {320, 200}}, 7, NSBackingStoreBuffered, false);
        // Shown before the manager takes the redirection below. Afterwards the server would turn
        // the map request into an event for the manager, which does not map windows here, and the
        // window would not appear.
        window.makeKeyAndOrderFront();
        const Window xid = window.windowNumber();
        ASSERT_NE(xid, 0u);

        const Window checkWindow = XCreateSimpleWindow(manager, root, 0, 0, 1, 1, 0, 0, 0);
        // The window finds a running manager through this root property, which names the check
        // window. The redirection selected next is what a real manager holds; the server grants it
        // to one client at a time.
        XChangeProperty(manager, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&checkWindow), 1);
        XSelectInput(manager, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(manager, False);

        // The requests the manager receives: (action, property) pairs for our window.
        auto requests = [&]() {
            std::vector<std::pair<long, long> > seen;
            // Stops after the first round that brought a request, or after 100 empty ones. All
            // events queued in that round are read, so a request sent twice would give two pairs
            // and fail the comparison; other events are passed over.
            for (int i = 0; i < 100 && seen.empty(); ++i)
            {
                XSync(manager, False);
                while (XPending(manager) > 0)
                {
                    XEvent event;
                    XNextEvent(manager, &event);
                    if (event.type == ClientMessage && event.xclient.window == xid && event.xclient.message_type == state)
                        seen.emplace_back(event.xclient.data.l[0], event.xclient.data.l[1]);
                }
            }
            return seen;
        };

        window.toggleFullScreen();
        EXPECT_TRUE(window.isFullScreen());
        // In the window-manager hints action 1 adds a state and 0 removes it. The window must name
        // the action it wants, not ask for a toggle.
        EXPECT_EQ(requests(), (std::vector<std::pair<long, long> >{{1, (long)fullScreen}}));
        EXPECT_FALSE(Contains(WindowStates(manager, xid), fullScreen)) << "the manager keeps the state, not the window";
        XWindowAttributes attributes = {};
        ASSERT_TRUE(XGetWindowAttributes(manager, xid, &attributes));
        EXPECT_EQ(attributes.width, 320) << "the manager resizes, not the window";

        window.toggleFullScreen();
        EXPECT_EQ(requests(), (std::vector<std::pair<long, long> >{{0, (long)fullScreen}}));

        // The server is shared with later tests. If this property stayed, their windows would ask
        // a manager that no longer exists to make them full screen.
        XDeleteProperty(manager, root, check);
        XDestroyWindow(manager, checkWindow);
        XSync(manager, False);
    }
    XCloseDisplay(manager);
}

namespace
{
// A second client maps keys to key symbols and presses keys in a window of
// ours; the events the window's view got (expected of them, within a bound).
// False (skipped) without Xvfb or, when needInputMethod, without an input method.
bool TypeKeys(const std::vector<std::pair<KeyCode, KeySym> >& mapping, const std::vector<KeyCode>& keys, size_t expected,
              bool needInputMethod, std::vector<NSEvent>& events)
{
    // The early returns down to the opened connection come before any key is remapped, so they
    // have nothing to restore.
    if (!XvfbServer::Shared().Running())
        return false;
    s_XvfbStarted = true;
    NSApplication::resetSharedApplicationForTests();
    if (AppKitXDisplay() == nullptr)
        return false;
    ::Display* other = XOpenDisplay(nullptr);
    if (other == nullptr)
        return false;
    // The server is shared by every test of the program: the keys' symbols are put back afterwards.
    struct SavedKey
    {
        KeyCode code;
        // The number of symbols for one key code, as the server reported it. It is needed again to
        // write the saved symbols back in the same shape.
        int perCode;
        std::vector<KeySym> symbols;
    };
    std::vector<SavedKey> saved;
    for (const std::pair<KeyCode, KeySym>& entry : mapping)
    {
        int perCode = 0;
        KeySym* old = XGetKeyboardMapping(other, entry.first, 1, &perCode);
        if (old != nullptr)
        {
            saved.push_back(SavedKey{entry.first, perCode, std::vector<KeySym>(old, old + perCode)});
            XFree(old);
        }
        // The same symbol without and with Shift, so the result does not depend on the Shift
        // state.
        KeySym symbols[2] = {entry.second, entry.second};
        XChangeKeyboardMapping(other, entry.first, 2, symbols, 1);
    }
    // The mapping has to be in the server before the window exists and the first key is sent;
    // otherwise a key could be translated with its old symbol.
    XSync(other, False);
    bool typed = false;
    {
        NSWindow window(NSRect{{0, 0}, {320, 200}}, 7, NSBackingStoreBuffered, false);
        window.setContentView(std::unique_ptr<NSView>(new RecordingView(window.contentRect())));
        window.makeKeyAndOrderFront();
        if (!needInputMethod || (AppKitHasInputMethod() && AppKitInputContext(&window) != nullptr))
        {
            RecordingView& view = static_cast<RecordingView&>(*window.contentView());
            XEvent key = {};
            key.xkey.type = KeyPress;
            key.xkey.window = window.windowNumber();
            key.xkey.root = DefaultRootWindow(other);
            key.xkey.same_screen = True;
            // Presses only, without releases, because a release would be recorded as an event of
            // its own. With plain keys the number of events expected equals the number of keys
            // sent.
            for (KeyCode code : keys)
            {
                key.xkey.keycode = code;
                XSendEvent(other, window.windowNumber(), True, KeyPressMask, &key);
            }
            XSync(other, False);
            for (int i = 0; i < 200 && view.events.size() < expected; ++i)
                NSApplication::sharedApplication()->runOnce(0.05);
            // Copied out because the view is destroyed with its window at the end of the block.
            // After a timeout the list may be short, yet the result is still true, so callers
            // check the size themselves.
            events = view.events;
            typed = true;
        }
    }
    // Runs whether or not keys were typed, as the mapping was changed before the input method was
    // looked for.
    for (SavedKey& key : saved)
        XChangeKeyboardMapping(other, key.code, key.perCode, key.symbols.data(), 1);
    XSync(other, False);
    XCloseDisplay(other);
    NSApplication::resetSharedApplicationForTests();
    return typed;
}
} // namespace

// Keys whose symbols lie beyond Latin-1 type their Unicode characters (the E
// key mapped to the euro sign, the R key to U+1D11E).
TEST(NSApplicationX, KeysTypeTheirSymbolsCharacters)
{
    const KeyCode euroKey = 18 + 8, clefKey = 19 + 8;
    std::vector<NSEvent> events;
    // A key symbol of 0x1000000 plus a code point stands for that Unicode character, so 0x101D11E
    // is U+1D11E. The euro sign has a named symbol of its own, so both ways of naming a character
    // are covered.
    if (!TypeKeys({{euroKey, XK_EuroSign}, {clefKey, 0x101D11E}}, {euroKey, clefKey}, 2, false, events))
        GTEST_SKIP() << "no Xvfb";
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keyCode, 14) << "the key's position";
    EXPECT_EQ(events[0].characters, u"\u20AC");
    EXPECT_EQ(events[0].charactersIgnoringModifiers, u"\u20AC");
    EXPECT_EQ(events[1].keyCode, 15);
    // U+1D11E does not fit into one UTF-16 unit. The expected string is the surrogate pair D834
    // DD1E, so a conversion that cuts the code point to 16 bits fails here.
    EXPECT_EQ(events[1].characters, u"\U0001D11E");
}

// Keys go through the input method: Xlib's own method composes a dead acute
// and "e" into "é" (the compose table of a UTF-8 locale). The dead key goes out
// taken without characters; the "e" goes out taken, carrying the committed text.
TEST(NSApplicationX, DeadKeysComposeThroughTheInputMethod)
{
    // Xlib picks the compose table by the current locale, so this must come before TypeKeys makes
    // the window and its input context.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    const KeyCode deadKey = 26 + 8; // the "[" key
    std::vector<NSEvent> events;
    // Only the dead key is remapped; "e" and "a" come from the server's own layout. Three keys
    // give three events, because a key taken by the input method still reaches the view.
    if (!TypeKeys({{deadKey, XK_dead_acute}}, {deadKey, 18 + 8, 30 + 8}, 3, true, events)) // dead acute, "e", "a"
        GTEST_SKIP() << "no Xvfb or no input method";
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, NSEventTypeKeyDown);
    EXPECT_EQ(events[0].keyCode, 33) << "the dead key's position";
    EXPECT_TRUE(events[0].inputMethodTookKey);
    EXPECT_TRUE(events[0].characters.empty());
    EXPECT_TRUE(events[0].textInput.empty());
    EXPECT_EQ(events[1].keyCode, 14);
    EXPECT_TRUE(events[1].inputMethodTookKey);
    ASSERT_EQ(events[1].textInput.size(), 1u);
    EXPECT_EQ(events[1].textInput[0].kind, NSTextInputAction::kInsertText);
    // Committed text is UTF-8, unlike the UTF-16 characters field: the bytes C3 A9 are U+00E9. It
    // arrives as a single insert action, not as an accent followed by a letter.
    EXPECT_EQ(events[1].textInput[0].text, "\xC3\xA9");
    EXPECT_EQ(events[2].keyCode, 0) << "a plain key after the composition";
    // The composition must be over by now: the key is not taken, and its text is back in
    // characters.
    EXPECT_FALSE(events[2].inputMethodTookKey);
    EXPECT_EQ(events[2].characters, u"a");
}
