#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Quartz/Tests/XvfbServer.h"

namespace
{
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
    void windowDidResize(NSWindow* window) override
    {
        calls.push_back("resized " + std::to_string((int)window->contentRect().size.width) + "x" +
                        std::to_string((int)window->contentRect().size.height));
    }
};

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

bool s_XvfbStarted = false;
bool XvfbServerStartedHere()
{
    return s_XvfbStarted;
}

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
    const double start = NSMonotonicSeconds();
    EXPECT_EQ(loop.fireDueTimers(start + 0.6), 3);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast", "once", "slow"})) << "earliest due first";
    EXPECT_FALSE(once->isValid());
    EXPECT_TRUE(fast->isValid());
    fired.clear();
    // Missed firings of a repeating timer are not caught up.
    EXPECT_EQ(loop.fireDueTimers(start + 0.65), 0);
    EXPECT_EQ(loop.fireDueTimers(start + 0.71), 1);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast"}));
    fast->invalidate();
    slow->invalidate();
    EXPECT_EQ(loop.fireDueTimers(start + 10), 0);
    EXPECT_TRUE(loop.timers().empty());
    EXPECT_EQ(loop.scheduledIntervals(), (std::vector<double>{0.5, 0.2, 0.1}));
    EXPECT_LT(loop.secondsUntilNextTimer(start), 0) << "none left";
}

TEST_F(RunLoopTest, ATimerTargetMayReplaceItsTimer)
{
    std::shared_ptr<NSTimer> timer;
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        timer->invalidate();
        timer = NSTimer::scheduledTimer(0.05, tick, true);
    };
    timer = NSTimer::scheduledTimer(0.05, tick, true);
    NSRunLoop::current().fireDueTimers(NSMonotonicSeconds() + 1);
    EXPECT_EQ(ticks, 1) << "the new timer is not due yet";
    EXPECT_EQ(NSRunLoop::current().timers().size(), 1u);
}

TEST_F(RunLoopTest, TerminationRequestsAskTheDelegate)
{
    RecordingDelegate delegate;
    NSApplication* app = NSApplication::sharedApplication();
    app->setDelegate(&delegate);
    app->finishLaunching();
    app->finishLaunching();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"launched"});
    delegate.reply = NSTerminateCancel;
    app->requestTermination();
    EXPECT_TRUE(app->runOnce(5)) << "woken at once, and still running";
    delegate.reply = NSTerminateNow;
    app->requestTermination();
    EXPECT_FALSE(app->runOnce(5));
    EXPECT_EQ(delegate.calls.size(), 3u);

    app->setActive(false);
    app->setActive(false);
    app->setActive(true);
    EXPECT_EQ(delegate.calls.back(), "active");
    EXPECT_EQ(delegate.calls[delegate.calls.size() - 2], "inactive");
}

TEST_F(RunLoopTest, WithoutADisplayNoSheetIsShownAndTheAnswerIsCancel)
{
    // Never the developer's display: only a server this process started.
    if (!XvfbServerStartedHere())
        unsetenv("DISPLAY");
    if (AppKitXDisplay() != nullptr)
        GTEST_SKIP() << "this process already has an X display";
    EXPECT_EQ(NSApplication::sheetPresenter(), nullptr);
    int answer = -1;
    NSApplication::sharedApplication()->beginSheet(nullptr, NSSheetRequest(), [&](int code) { answer = code; });
    EXPECT_EQ(answer, 0);
}

TEST(NSEventKeys, VirtualKeyCodesAndModifiers)
{
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_a), 0x00);
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_A), 0x00);
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_Return), 0x24);
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_Escape), 0x35);
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_Up), 0x7E);
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_KP_5), 0x57);
    EXPECT_EQ(MacVirtualKeyCodeFromKeySym(XK_Pause), 0xFFFF);
    EXPECT_EQ(MacModifierFlagFromKeySym(XK_Shift_R), (unsigned)NSEventModifierFlagShift);
    EXPECT_EQ(MacModifierFlagFromKeySym(XK_Super_L), (unsigned)NSEventModifierFlagCommand);
    EXPECT_EQ(MacModifierFlagFromKeySym(XK_b), 0u);
}

// X events on a private server turned into window notifications and events.
// The window changes state at once, but its delegate hears that the change is
// done only from the run loop, after the caller's own mode change: a screen
// manager that toggles full screen in the middle of switching modes must not
// be asked for another mode at a size it has not set yet.
TEST(NSWindowFullScreen, TheDelegateHearsOfTheTransitionFromTheRunLoop)
{
    NSRunLoop& loop = NSRunLoop::current();
    loop.removeAllTimers();
    RecordingDelegate delegate;
    const auto fire = [&loop]() { loop.fireDueTimers(NSMonotonicSeconds() + 1); };
    {
        NSWindow window(NSRect{{0, 0}, {320, 200}}, 7, NSBackingStoreBuffered, false);
        window.setDelegate(&delegate);
        window.toggleFullScreen();
        EXPECT_TRUE(window.isFullScreen());
        EXPECT_EQ(window.contentRect().size.width, window.screenFrame().size.width);
        EXPECT_EQ(delegate.calls, std::vector<std::string>({"will enter"}));
        fire();
        EXPECT_EQ(delegate.calls, std::vector<std::string>({"will enter", "did enter"}));

        // Toggled twice before the run loop runs: only the last transition is reported.
        delegate.calls.clear();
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
        XSendEvent(other, xid, False, NoEventMask, &event);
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
        EXPECT_EQ(view.events[2].buttonNumber, 1);
        EXPECT_EQ(view.events[2].locationInWindow.x, 10);
        EXPECT_EQ(view.events[2].locationInWindow.y, 150 - 20) << "from the bottom";
        EXPECT_EQ(view.events[3].type, NSEventTypeScrollWheel);
        EXPECT_EQ(view.events[3].deltaY, 1);
    }
    NSApplication::resetSharedApplicationForTests();
}
