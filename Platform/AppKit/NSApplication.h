#pragma once

// The application object over Xlib: the shared application with its delegate,
// a run loop over poll() on the X connection and a wake-up descriptor that
// fires due timers in order, activation from X focus, termination requests
// (SIGTERM, SIGINT), events turned into NSEvents and sent through sendEvent,
// and sheets through an exchangeable presenter.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/NSEvent.h"

class NSWindow;

/// A main-menu item: its title and whether it can be chosen.
struct NSMenuItem
{
    std::string title;
    bool enabled = true;
};

enum NSApplicationTerminateReply
{
    NSTerminateCancel = 0,
    NSTerminateNow = 1,
};

enum NSApplicationActivationPolicy
{
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

class NSApplicationDelegate
{
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual NSApplicationTerminateReply applicationShouldTerminate() { return NSTerminateNow; }
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidResignActive() {}
};

/// A timer of the application's run loop.
class NSTimer
{
public:
    /// A timer on the current run loop, first firing after interval seconds.
    static std::shared_ptr<NSTimer> scheduledTimer(double interval, std::function<void()> target, bool repeats);
    void invalidate() { m_Valid = false; }
    bool isValid() const { return m_Valid; }
    double timeInterval() const { return m_Interval; }
    bool repeats() const { return m_Repeats; }

private:
    friend class NSRunLoop;
    double m_Interval = 0;
    double m_FireTime = 0;
    bool m_Repeats = false;
    bool m_Valid = true;
    std::function<void()> m_Target;
};

/// The main thread's run loop: its timers in firing order.
class NSRunLoop
{
public:
    static NSRunLoop& current();
    void addTimer(const std::shared_ptr<NSTimer>& timer);
    /// The valid timers, and every interval ever scheduled (tests).
    std::vector<std::shared_ptr<NSTimer>> timers() const;
    const std::vector<double>& scheduledIntervals() const { return m_Scheduled; }
    /// Fires the timers due at now (seconds of the monotonic clock); returns how many fired.
    int fireDueTimers(double now);
    /// Seconds until the next timer is due (negative: none).
    double secondsUntilNextTimer(double now) const;
    void removeAllTimers();

private:
    std::vector<std::shared_ptr<NSTimer>> m_Timers;
    std::vector<double> m_Scheduled;
};

/// Seconds of the monotonic clock.
double NSMonotonicSeconds();

/// What a sheet asks: the title, the default and the other button, the message.
struct NSSheetRequest
{
    std::string title;
    std::string defaultButton;
    std::string otherButton;
    std::string message;
};

/// Shows sheets; the answer is 1 for the default button, 0 for the other one.
class SheetPresenter
{
public:
    virtual ~SheetPresenter() = default;
    virtual int present(NSWindow* window, const NSSheetRequest& request) = 0;
};

class NSApplication
{
public:
    /// The application, made on first use (by the installed factory, if any).
    static NSApplication* sharedApplication();
    /// The class the shared application is made of (the player's application class).
    static void setPrincipalClassFactory(std::function<NSApplication*()> factory);
    /// Tests: forgets the shared application.
    static void resetSharedApplicationForTests();

    NSApplication();
    virtual ~NSApplication();

    /// Delivers an event: to the content view of the event's window.
    virtual void sendEvent(const NSEvent& event);
    /// Makes event the current one and sends it (the run loop's dispatch).
    void handleEvent(const NSEvent& event);
    /// The event taken from the queue last (null: none yet).
    const NSEvent* currentEvent() const { return m_HaveCurrentEvent ? &m_CurrentEvent : nullptr; }

    void setDelegate(NSApplicationDelegate* delegate) { m_Delegate = delegate; }
    NSApplicationDelegate* delegate() const { return m_Delegate; }

    void finishLaunching();
    /// Runs the loop until stop.
    void run();
    /// One turn of the loop, waiting at most maxWait seconds; false once stopped.
    bool runOnce(double maxWait);
    void stop() { m_Stopped = true; }
    bool isRunning() const { return !m_Stopped; }
    /// Asks the delegate whether to terminate; stops the loop when it answers now.
    void terminate();
    /// Async-signal-safe: a terminate request handled by the loop.
    void requestTermination();
    /// Wakes the loop from another thread or a signal handler.
    void wakeUp();
    int wakeDescriptor() const { return m_WakeFd; }
    /// Called from the termination signal handler before the loop hears of the
    /// request (must be async-signal-safe); null: none.
    static void setSignalTerminationHook(void (*hook)());

    bool isActive() const { return m_Active; }
    /// Activation changes, with the delegate's notifications.
    void setActive(bool active);
    NSApplicationActivationPolicy activationPolicy() const { return m_ActivationPolicy; }
    void setActivationPolicy(NSApplicationActivationPolicy policy) { m_ActivationPolicy = policy; }

    /// Opens a sheet on window; done gets the presenter's answer.
    void beginSheet(NSWindow* window, const NSSheetRequest& request, const std::function<void(int)>& done);
    static void setSheetPresenter(SheetPresenter* presenter);
    /// The presenter in use (the X dialog, or none without a display).
    static SheetPresenter* sheetPresenter();
    /// Whether a sheet is open on window.
    bool hasSheet(NSWindow* window) const { return window != nullptr && window == m_SheetWindow; }

    /// The window with keyboard focus among ours (null: none).
    NSWindow* keyWindow() const { return m_KeyWindow; }
    void setKeyWindow(NSWindow* window) { m_KeyWindow = window; }

    /// Turns pending X events into window notifications and sent events.
    void processXEvents();

private:
    void HandleXEvent(void* event);
    NSApplicationDelegate* m_Delegate = nullptr;
    bool m_Stopped = false;
    bool m_Active = true;
    bool m_Launched = false;
    NSApplicationActivationPolicy m_ActivationPolicy = NSApplicationActivationPolicyRegular;
    NSWindow* m_SheetWindow = nullptr;
    NSWindow* m_KeyWindow = nullptr;
    int m_WakeFd = -1;
    NSEvent m_CurrentEvent;
    bool m_HaveCurrentEvent = false;
    // The key press being handled was taken by the input method, with its answers.
    bool m_KeyTakenByInputMethod = false;
    std::vector<NSTextInputAction> m_TakenKeyTextInput;
    double m_LastX = 0, m_LastY = 0;
    bool m_HaveLast = false;
};

/// The delegate that the main menu names (the player's); NSApplicationMain makes it.
void NSApplicationSetMainDelegateFactory(std::function<NSApplicationDelegate*()> factory);

/// Runs the application: makes the shared application and its delegate, takes
/// SIGTERM and SIGINT as terminate requests, finishes launching and runs the
/// loop until it stops; returns 0 (at once when no delegate is installed).
int NSApplicationMain(int argc, const char** argv);

/// Keeps the display and the machine from idling (resets the X screen saver).
void UpdateSystemActivity(int activity);
enum { OverallAct = 0 };
/// Tests: how often UpdateSystemActivity was called.
int GetUpdateSystemActivityCountForTests();
