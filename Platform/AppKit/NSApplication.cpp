/*
 * Runs an AppKit-style application over Xlib: a poll loop turns X events, timers and termination
 * requests into view events, callbacks and delegate calls. NSApplicationMain attaches the delegate
 * and installs signal handlers before it enters run, which repeats runOnce until a terminate is
 * accepted. Each pass waits on an eventfd and the X connection, then serves a termination request,
 * X events and due timers, in that order. X events pass the input method filter before
 * HandleXEvent translates them. The shared state has no lock and suits the loop's thread alone,
 * apart from the atomics used by the signal handler.
 */
#include "Platform/AppKit/NSApplication.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "Platform/AppKit/NSTextInputContext.h"
#include "Platform/AppKit/NSWindow.h"

namespace
{
NSApplication* s_Shared = nullptr;
std::function<NSApplication*()> s_PrincipalFactory;
std::function<NSApplicationDelegate*()> s_DelegateFactory;
SheetPresenter* s_Presenter = nullptr;
// Set by the signal handler or requestTermination and consumed in runOnce, so a request made
// before the loop starts is still met on its first pass.
std::atomic<bool> s_TerminateRequested(false);
// The application's eventfd as the signal handler sees it; -1 means there is nothing to wake.
std::atomic<int> s_SignalWakeFd(-1);
int s_SystemActivityCount = 0;
void (*s_SignalHook)() = nullptr;

// Runs in signal context, and so does the hook, which must keep to async-signal-safe work. The
// flag is stored before the write: a loop woken first could drain the eventfd, find no request and
// go back to sleep.
void OnTerminateSignal(int)
{
    if (s_SignalHook != nullptr)
        s_SignalHook();
    s_TerminateRequested.store(true);
    const int fd = s_SignalWakeFd.load();
    if (fd >= 0)
    {
        const uint64_t one = 1;
        // An eventfd takes exactly 8 bytes and adds them to its counter. The result can be
        // ignored: a full counter refuses the write but is already readable, so the loop wakes
        // anyway.
        ssize_t written = write(fd, &one, sizeof(one));
        (void)written;
    }
}

// The character a key symbol types, as UTF-16; false when it types none.
bool AppendKeySymCharacter(std::u16string& characters, unsigned long keysym)
{
    const uint32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
    if (c == 0 || c > 0x10FFFF)
        return false;
    if (c < 0x10000)
        characters.push_back(static_cast<char16_t>(c));
    else
    {
        // A surrogate pair carries the 20 bits left after subtracting 0x10000: U+1F600 leaves
        // 0xF600, giving 0xD83D and 0xDE00.
        characters.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        characters.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    return true;
}

// UTF-8 text as UTF-16 (a character beyond the basic plane as a surrogate pair).
void AppendUTF8Characters(std::u16string& characters, const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = (unsigned char)text[i];
        // The lead byte tells how many continuation bytes follow. For C3 A9 it is one: 0xC3 & 0x1F
        // is 3, and (3 << 6) | 0x29 gives U+00E9.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        if (lead >= 0x80 && lead < 0xC0)
        {
            ++i; // a stray continuation byte
            continue;
        }
        uint32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        size_t j = 1;
        // Stops at the first byte that is not a continuation, so a cut sequence does not swallow
        // the next character. In E2 82 41, j ends at 2 instead of 3: two bytes are dropped and the
        // 41 is decoded as "A".
        for (; j <= (size_t)extra && i + j < text.size() && ((unsigned char)text[i + j] & 0xC0) == 0x80; ++j)
            c = (c << 6) | ((unsigned char)text[i + j] & 0x3F);
        i += j;
        if (j != (size_t)extra + 1 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            continue; // cut or not a character
        if (c < 0x10000)
            characters.push_back((char16_t)c);
        else
        {
            characters.push_back((char16_t)(0xD800 + ((c - 0x10000) >> 10)));
            characters.push_back((char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
}

// Mod1 counts as Option and Mod4 as Command. Other state bits, such as held mouse buttons, are
// ignored.
unsigned ModifierFlagsFromXState(unsigned state)
{
    unsigned flags = 0;
    if (state & ShiftMask)
        flags |= NSEventModifierFlagShift;
    if (state & ControlMask)
        flags |= NSEventModifierFlagControl;
    if (state & Mod1Mask)
        flags |= NSEventModifierFlagOption;
    if (state & Mod4Mask)
        flags |= NSEventModifierFlagCommand;
    if (state & LockMask)
        flags |= NSEventModifierFlagCapsLock;
    return flags;
}

// A small modal X dialog with the default button on the right.
class XSheetPresenter : public SheetPresenter
{
public:
    // Blocks in its own event loop until the user answers: 1 for the default button, 0 for the
    // other. Only the dialog's events are taken from the queue; those of other windows stay there,
    // and no timer fires, until it returns.
    int present(NSWindow* parent, const NSSheetRequest& request) override
    {
        ::Display* x = static_cast<::Display*>(AppKitXDisplay());
        if (x == nullptr)
            return 0; // no display: as if cancelled
        const int screen = DefaultScreen(x);
        const int width = 320, height = 100;
        Window dialog = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, width, height, 1, BlackPixel(x, screen), WhitePixel(x, screen));
        // The hint ties the dialog to its parent for the window manager; a window number of 0
        // means there is no X window to name.
        if (parent != nullptr && parent->windowNumber() != 0)
            XSetTransientForHint(x, dialog, parent->windowNumber());
        XStoreName(x, dialog, request.title.c_str());
        XSelectInput(x, dialog, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask);
        Atom deleteWindow = AppKitDeleteWindowAtom();
        XSetWMProtocols(x, dialog, &deleteWindow, 1);
        XMapRaised(x, dialog);
        GC gc = XCreateGC(x, dialog, 0, nullptr);
        int answer = -1;
        while (answer < 0)
        {
            XEvent event;
            XWindowEvent(x, dialog, ExposureMask | ButtonPressMask | KeyPressMask, &event);
            if (event.type == Expose)
            {
                // The server does not keep the contents, so each Expose redraws everything. The
                // two rectangles are repeated as numbers in the hit test below (x 20 to 140 and
                // 180 to 300, y 60 to 88), so a change of layout must change both.
                XDrawString(x, dialog, gc, 10, 25, request.title.c_str(), (int)request.title.size());
                XDrawRectangle(x, dialog, gc, 20, 60, 120, 28);
                XDrawString(x, dialog, gc, 40, 78, request.otherButton.c_str(), (int)request.otherButton.size());
                XDrawRectangle(x, dialog, gc, 180, 60, 120, 28);
                XDrawString(x, dialog, gc, 200, 78, request.defaultButton.c_str(), (int)request.defaultButton.size());
            }
            else if (event.type == ButtonPress && event.xbutton.y >= 60 && event.xbutton.y <= 88)
            {
                if (event.xbutton.x >= 180 && event.xbutton.x <= 300)
                    answer = 1;
                else if (event.xbutton.x >= 20 && event.xbutton.x <= 140)
                    answer = 0;
            }
            else if (event.type == KeyPress)
            {
                // Index 0 is the symbol without modifiers, so Return answers with Shift held too.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Return || key == XK_KP_Enter)
                    answer = 1;
                else if (key == XK_Escape)
                    answer = 0;
            }
        }
        XFreeGC(x, gc);
        XDestroyWindow(x, dialog);
        // Sends the destroy request now; otherwise it could sit in Xlib's output buffer and leave
        // the dialog on screen.
        XSync(x, False);
        return answer;
    }
};

XSheetPresenter s_XPresenter;
} // namespace

// The steady clock does not jump when the wall clock is set. Timers and event timestamps share it,
// so they can be compared.
double NSMonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Timers

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(double interval, std::function<void()> target, bool repeats)
{
    std::shared_ptr<NSTimer> timer(new NSTimer());
    // The floor keeps a repeating timer with a zero or negative interval from being due at every
    // moment.
    timer->m_Interval = interval > 0.0001 ? interval : 0.0001;
    timer->m_Repeats = repeats;
    timer->m_Target = std::move(target);
    timer->m_FireTime = NSMonotonicSeconds() + timer->m_Interval;
    // The run loop holds a reference of its own, so the timer keeps firing even if the caller
    // drops the returned pointer.
    NSRunLoop::current().addTimer(timer);
    return timer;
}

// One loop serves the whole process, not one per thread.
NSRunLoop& NSRunLoop::current()
{
    static NSRunLoop loop;
    return loop;
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer)
{
    m_Timers.push_back(timer);
    // Records intervals in scheduling order. Entries stay when fireDueTimers drops their timers;
    // removeAllTimers empties the list.
    m_Scheduled.push_back(timer->m_Interval);
}

std::vector<std::shared_ptr<NSTimer>> NSRunLoop::timers() const
{
    std::vector<std::shared_ptr<NSTimer>> valid;
    for (const auto& timer : m_Timers)
        if (timer->isValid())
            valid.push_back(timer);
    return valid;
}

// Fires the timers due at now and returns how many fired. Invalid timers are removed first, so a
// one-shot timer that fires here leaves the list on the next call.
int NSRunLoop::fireDueTimers(double now)
{
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(), [](const std::shared_ptr<NSTimer>& t) { return !t->isValid(); }),
                   m_Timers.end());
    // The due timers in firing order; a target may add or invalidate timers.
    std::vector<std::shared_ptr<NSTimer>> due;
    // Collected in a separate list because a target that adds a timer could reallocate m_Timers
    // during the walk. The new timer waits for a later call.
    for (const auto& timer : m_Timers)
        if (timer->m_FireTime <= now)
            due.push_back(timer);
    // A stable sort keeps timers with equal fire times in the order they were scheduled.
    std::stable_sort(due.begin(), due.end(), [](const std::shared_ptr<NSTimer>& a, const std::shared_ptr<NSTimer>& b) {
        return a->m_FireTime < b->m_FireTime;
    });
    int fired = 0;
    for (const auto& timer : due)
    {
        // A target fired earlier in this loop may have invalidated this one.
        if (!timer->isValid())
            continue;
        if (timer->m_Repeats)
        {
            // Missed firings are skipped, not caught up.
            timer->m_FireTime += timer->m_Interval;
            // With interval 1 and fire time 10, a call at 10.2 sets 11 and keeps the rhythm. A
            // call at 13.5 finds 11 already past and sets 14.5.
            if (timer->m_FireTime <= now)
                timer->m_FireTime = now + timer->m_Interval;
        }
        else
            timer->m_Valid = false;
        ++fired;
        // The timer's state is settled before the call, so a target can invalidate its own timer
        // and have that last. The copy remains callable if m_Target is changed while it runs.
        std::function<void()> target = timer->m_Target;
        if (target)
            target();
    }
    return fired;
}

// Gives 0 for an overdue timer and -1 when no valid timer exists; runOnce relies on the negative
// value to tell them apart.
double NSRunLoop::secondsUntilNextTimer(double now) const
{
    double next = -1;
    for (const auto& timer : m_Timers)
        if (timer->isValid())
        {
            const double wait = std::max(0.0, timer->m_FireTime - now);
            if (next < 0 || wait < next)
                next = wait;
        }
    return next;
}

void NSRunLoop::removeAllTimers()
{
    // Clearing the list alone would not be enough: fireDueTimers may be running with its own list
    // of due timers, and it skips those marked invalid.
    for (const auto& timer : m_Timers)
        timer->invalidate();
    m_Timers.clear();
    m_Scheduled.clear();
}

// The application

NSApplication* NSApplication::sharedApplication()
{
    // The factory is consulted only when the object is created, so it must be set before the first
    // call here.
    if (s_Shared == nullptr)
        s_Shared = s_PrincipalFactory ? s_PrincipalFactory() : new NSApplication();
    return s_Shared;
}

void NSApplication::setPrincipalClassFactory(std::function<NSApplication*()> factory)
{
    s_PrincipalFactory = std::move(factory);
}

void NSApplication::resetSharedApplicationForTests()
{
    delete s_Shared;
    s_Shared = nullptr;
    // A request left over from the old application would otherwise terminate the next one.
    s_TerminateRequested.store(false);
    NSRunLoop::current().removeAllTimers();
}

NSApplication::NSApplication()
{
    // Non-blocking, so a read with no wake-up pending returns at once. On failure the descriptor
    // is negative, and runOnce then polls without it.
    m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

NSApplication::~NSApplication()
{
    // Withdrawn before the close, so the signal handler does not write to a number that may by
    // then belong to another file.
    if (s_SignalWakeFd.load() == m_WakeFd)
        s_SignalWakeFd.store(-1);
    if (m_WakeFd >= 0)
        close(m_WakeFd);
}

void NSApplication::sendEvent(const NSEvent& event)
{
    if (event.window != nullptr && event.window->contentView() != nullptr)
        event.window->contentView()->dispatchEvent(event);
}

void NSApplication::handleEvent(const NSEvent& event)
{
    m_CurrentEvent = event;
    m_HaveCurrentEvent = true;
    sendEvent(event);
}

void NSApplication::finishLaunching()
{
    if (m_Launched)
        return;
    // Set before the delegate is called, so a nested call cannot launch twice.
    m_Launched = true;
    if (m_Delegate != nullptr)
        m_Delegate->applicationDidFinishLaunching();
}

void NSApplication::run()
{
    finishLaunching();
    // Lets run be entered again after an earlier stop.
    m_Stopped = false;
    while (runOnce(1.0))
    {
    }
}

// One pass of the loop, waiting at most maxWait seconds; false once the application has stopped.
bool NSApplication::runOnce(double maxWait)
{
    if (m_Stopped)
        return false;
    ::Display* x = static_cast<::Display*>(AppKitXDisplay());
    const double now = NSMonotonicSeconds();
    double wait = NSRunLoop::current().secondsUntilNextTimer(now);
    if (wait < 0 || wait > maxWait)
        wait = maxWait;
    // Xlib may already have read events from the socket into its own queue, where poll cannot see
    // them; without this check they would wait out the timeout. XPending also flushes buffered
    // requests.
    if (x != nullptr && XPending(x) > 0)
        wait = 0;
    if (s_TerminateRequested.load())
        wait = 0;
    pollfd fds[2];
    int count = 0;
    // The eventfd must come first: the check after poll reads fds[0] as its entry.
    if (m_WakeFd >= 0)
        fds[count++] = {m_WakeFd, POLLIN, 0};
    if (x != nullptr)
        fds[count++] = {ConnectionNumber(x), POLLIN, 0};
    // Rounds up to whole milliseconds: 0.4 ms becomes 1, where truncation would give 0 and spin
    // until the timer is due. A wait of 0 stays 0, and the cap keeps the cast within int.
    const int timeout = (int)std::min(wait * 1000.0 + 0.999, (double)INT_MAX);
    const int ready = poll(fds, count, timeout);
    if (ready > 0 && m_WakeFd >= 0 && (fds[0].revents & POLLIN) != 0)
    {
        // Reading resets the counter, however many wake-ups it gathered. Left unread, it would
        // make every later poll return at once.
        uint64_t value = 0;
        ssize_t got = read(m_WakeFd, &value, sizeof(value));
        (void)got;
    }
    // Checked whatever poll returned, since a signal can interrupt it with an error. The exchange
    // consumes the request, so a delegate that refuses is not asked again on each pass.
    if (s_TerminateRequested.exchange(false))
        terminate();
    processXEvents();
    // An event handled just above may have stopped the application; no timer fires after that.
    if (!m_Stopped)
        NSRunLoop::current().fireDueTimers(NSMonotonicSeconds());
    return !m_Stopped;
}

// Only marks the loop as stopped and returns to the caller. Without a delegate the answer is yes;
// any reply but NSTerminateNow leaves the application running.
void NSApplication::terminate()
{
    const NSApplicationTerminateReply reply = m_Delegate != nullptr ? m_Delegate->applicationShouldTerminate() : NSTerminateNow;
    if (reply == NSTerminateNow)
        m_Stopped = true;
}

void NSApplication::requestTermination()
{
    // The flag goes up before the wake-up, as in the signal handler. The delegate is asked later,
    // from runOnce.
    s_TerminateRequested.store(true);
    wakeUp();
}

void NSApplication::wakeUp()
{
    if (m_WakeFd >= 0)
    {
        const uint64_t one = 1;
        ssize_t written = write(m_WakeFd, &one, sizeof(one));
        (void)written;
    }
}

void NSApplication::setActive(bool active)
{
    // Repeated focus events for the same state stop here, so the delegate hears only of changes.
    if (active == m_Active)
        return;
    m_Active = active;
    if (m_Delegate == nullptr)
        return;
    if (active)
        m_Delegate->applicationDidBecomeActive();
    else
        m_Delegate->applicationDidResignActive();
}

// Synchronous despite its name: the presenter returns an answer and done runs before this method
// does. With no presenter the answer is 0, as if cancelled.
void NSApplication::beginSheet(NSWindow* window, const NSSheetRequest& request, const std::function<void(int)>& done)
{
    m_SheetWindow = window;
    SheetPresenter* presenter = sheetPresenter();
    const int answer = presenter != nullptr ? presenter->present(window, request) : 0;
    // Cleared before done runs, so the callback may begin another sheet.
    m_SheetWindow = nullptr;
    if (done)
        done(answer);
}

void NSApplication::setSignalTerminationHook(void (*hook)())
{
    s_SignalHook = hook;
}

void NSApplication::setSheetPresenter(SheetPresenter* presenter)
{
    s_Presenter = presenter;
}

SheetPresenter* NSApplication::sheetPresenter()
{
    // A presenter that was set wins over the X dialog, which is offered only when there is a
    // display.
    if (s_Presenter != nullptr)
        return s_Presenter;
    return AppKitXDisplay() != nullptr ? &s_XPresenter : nullptr;
}

// Drains the X queue, stopping early if an event stops the application. An event the input method
// leaves alone goes straight to HandleXEvent; a key it takes is passed on with its original key
// code restored.
void NSApplication::processXEvents()
{
    ::Display* x = static_cast<::Display*>(AppKitXDisplay());
    if (x == nullptr)
        return;
    while (!m_Stopped && XPending(x) > 0)
    {
        XEvent event;
        XNextEvent(x, &event);
        // The input method may rewrite the key's code (Xlib's own does, when it
        // puts the composed text back as a key of code 0).
        const unsigned keycode = event.type == KeyPress || event.type == KeyRelease ? event.xkey.keycode : 0;
        if (!AppKitFilterInputEvent(&event))
        {
            HandleXEvent(&event);
            continue;
        }
        // The input method took the event; a key release still counts, a
        // key press goes out marked as taken.
        if (event.type == KeyRelease)
        {
            event.xkey.keycode = keycode;
            HandleXEvent(&event);
        }
        if (event.type != KeyPress)
            continue;
        NSWindow* window = NSWindow::windowForXWindow(event.xany.window);
        m_TakenKeyTextInput = AppKitTakeTextInput(window);
        // A method that finishes with this key puts its text back in the queue
        // at once (a key of code 0): it belongs to this key.
        XEvent next;
        // XPending is asked first because XPeekEvent blocks on an empty queue. A code 0 key for
        // another window stays queued and is handled as an event of its own.
        if (XPending(x) > 0 && XPeekEvent(x, &next) == 1 && next.type == KeyPress && next.xkey.keycode == 0 &&
            next.xany.window == event.xany.window)
        {
            XNextEvent(x, &next);
            std::string text;
            unsigned long keysym = 0;
            if (AppKitLookupKeyText(window, &next.xkey, text, keysym))
            {
                // Order matters to the receiver: actions gathered by the filter, then those from
                // the lookup, then the committed text.
                const std::vector<NSTextInputAction> more = AppKitTakeTextInput(window);
                m_TakenKeyTextInput.insert(m_TakenKeyTextInput.end(), more.begin(), more.end());
                if (!text.empty())
                    m_TakenKeyTextInput.push_back({NSTextInputAction::kInsertText, text, 0});
            }
        }
        // The flag and the list hold for this one HandleXEvent call; left set, they would mark the
        // next ordinary key as taken.
        m_KeyTakenByInputMethod = true;
        event.xkey.keycode = keycode;
        HandleXEvent(&event);
        m_KeyTakenByInputMethod = false;
        m_TakenKeyTextInput.clear();
    }
}

// Translates one XEvent. The first switch deals with window and focus changes and returns; the
// second fills an NSEvent, and the cases that break out of it reach handleEvent at the end.
void NSApplication::HandleXEvent(void* raw)
{
    XEvent& event = *static_cast<XEvent*>(raw);
    // Handled before the window lookup because a mapping change concerns the whole keyboard, not
    // one window.
    if (event.type == MappingNotify)
    {
        // The key map changed: key symbols are read afresh.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    NSWindow* window = NSWindow::windowForXWindow(event.xany.window);
    if (window == nullptr)
        return; // not one of ours: nothing to map
    switch (event.type)
    {
        case ClientMessage:
            if ((unsigned long)event.xclient.data.l[0] == AppKitDeleteWindowAtom())
                window->performClose();
            return;
        case ConfigureNotify:
            window->serverDidResize(event.xconfigure.width, event.xconfigure.height);
            return;
        case FocusIn:
            m_KeyWindow = window;
            AppKitSetInputFocus(window, true);
            setActive(true);
            return;
        case FocusOut:
            // A keyboard grab, such as a window manager's shortcut, reports a focus loss that ends
            // with the grab; the application stays active through it.
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
                return;
            // Another window may have become the key window already, and must not be cleared.
            if (m_KeyWindow == window)
                m_KeyWindow = nullptr;
            AppKitSetInputFocus(window, false);
            setActive(false);
            return;
        default:
            break;
    }

    NSEvent ns;
    ns.window = window;
    ns.timestamp = NSMonotonicSeconds();
    const double contentHeight = window->contentRect().size.height;
    switch (event.type)
    {
        case ButtonPress:
        case ButtonRelease:
        {
            const bool down = event.type == ButtonPress;
            const unsigned button = event.xbutton.button;
            ns.modifierFlags = ModifierFlagsFromXState(event.xbutton.state);
            // X counts y down from the top, the event's location up from the bottom: in a content
            // area 600 high, X's 50 becomes 550.
            ns.locationInWindow = {(double)event.xbutton.x, contentHeight - event.xbutton.y};
            // X reports wheel steps as buttons 4 to 7, with a press and a release for each. Only
            // the press counts, or every step would scroll twice.
            if (button >= 4 && button <= 7)
            {
                if (!down)
                    return;
                ns.type = NSEventTypeScrollWheel;
                ns.deltaY = button == 4 ? 1 : button == 5 ? -1 : 0;
                ns.deltaX = button == 6 ? 1 : button == 7 ? -1 : 0;
                break;
            }
            ns.clickCount = 1;
            if (button == 1)
            {
                ns.type = down ? NSEventTypeLeftMouseDown : NSEventTypeLeftMouseUp;
                ns.buttonNumber = 0;
            }
            else if (button == 3)
            {
                ns.type = down ? NSEventTypeRightMouseDown : NSEventTypeRightMouseUp;
                ns.buttonNumber = 1;
            }
            else
            {
                ns.type = down ? NSEventTypeOtherMouseDown : NSEventTypeOtherMouseUp;
                // Buttons 4 to 7 are the wheel, so the extra buttons close the gap: X's 8 becomes
                // 3 and 9 becomes 4.
                ns.buttonNumber = button == 2 ? 2 : (int)button - 5;
            }
            break;
        }
        case MotionNotify:
        {
            const unsigned state = event.xmotion.state;
            ns.modifierFlags = ModifierFlagsFromXState(state);
            // With several buttons held, left wins over right, and right over middle.
            ns.type = (state & Button1Mask) ? NSEventTypeLeftMouseDragged
                      : (state & Button3Mask) ? NSEventTypeRightMouseDragged
                      : (state & Button2Mask) ? NSEventTypeOtherMouseDragged
                                              : NSEventTypeMouseMoved;
            ns.locationInWindow = {(double)event.xmotion.x, contentHeight - event.xmotion.y};
            // Deltas use root coordinates, so they stay right when the pointer crosses into
            // another window. The first motion has no earlier position and sets none.
            if (m_HaveLast)
            {
                // AppKit's deltas: y grows downward.
                ns.deltaX = event.xmotion.x_root - m_LastX;
                ns.deltaY = event.xmotion.y_root - m_LastY;
            }
            m_LastX = event.xmotion.x_root;
            m_LastY = event.xmotion.y_root;
            m_HaveLast = true;
            break;
        }
        case KeyPress:
        case KeyRelease:
        {
            char text[16] = {};
            KeySym keysym = 0;
            const int length = XLookupString(&event.xkey, text, sizeof(text) - 1, &keysym, nullptr);
            const uint16_t code = MacVirtualKeyCodeFromXKeycode(event.xkey.keycode);
            const unsigned modifier = MacModifierFlagFromVirtualKeyCode(code);
            ns.modifierFlags = ModifierFlagsFromXState(event.xkey.state);
            // 0xFFFF marks a key with no Mac code. The tests below use code, not ns.keyCode,
            // because 0 is also a real key code.
            ns.keyCode = code == 0xFFFF ? 0 : code;
            // Pressing Shift arrives without ShiftMask in the state, so the flag is added; its
            // release still carries the mask, so the flag is removed. This comes before the input
            // method branch, so a modifier it took still goes out as a flags change.
            if (modifier != 0)
            {
                // The state is the one before this key: apply the change.
                ns.modifierFlags = event.type == KeyPress ? (ns.modifierFlags | modifier) : (ns.modifierFlags & ~modifier);
                ns.type = NSEventTypeFlagsChanged;
                break;
            }
            if (event.type == KeyPress && m_KeyTakenByInputMethod)
            {
                // Composing: the key goes out without characters, with the method's answers.
                ns.type = NSEventTypeKeyDown;
                ns.inputMethodTookKey = true;
                ns.textInput = m_TakenKeyTextInput;
                break;
            }
            std::string imText;
            unsigned long imKeysym = 0;
            if (event.type == KeyPress && AppKitLookupKeyText(window, &event.xkey, imText, imKeysym))
            {
                std::vector<NSTextInputAction> actions = AppKitTakeTextInput(window);
                // Goes directly to the content view, not through handleEvent, so the current event
                // is left as it was.
                if (event.xkey.keycode == 0)
                {
                    // Text the input method committed on its own.
                    actions.push_back({NSTextInputAction::kInsertText, imText, 0});
                    if (window->contentView() != nullptr)
                        window->contentView()->inputMethodCommitted(actions);
                    return;
                }
                if (code == 0xFFFF && imText.empty())
                    return; // a key this layer does not map
                ns.type = NSEventTypeKeyDown;
                ns.textInput = actions;
                AppendUTF8Characters(ns.characters, imText);
                // Index 0 ignores Shift: Shift+A has characters "A" but "a" here. A key whose
                // symbol types nothing falls back to its characters.
                if (!AppendKeySymCharacter(ns.charactersIgnoringModifiers, XLookupKeysym(&event.xkey, 0)))
                    ns.charactersIgnoringModifiers = ns.characters;
                break;
            }
            if (code == 0xFFFF && length <= 0)
                return; // a key this layer does not map
            ns.type = event.type == KeyPress ? NSEventTypeKeyDown : NSEventTypeKeyUp;
            // ASCII and control characters (Control applied) from XLookupString;
            // anything else is the key symbol's character, which XLookupString
            // gives only in Latin-1 (or not at all).
            const bool ascii = length > 0 && std::all_of(text, text + length, [](char c) { return (unsigned char)c < 0x80; });
            // Control+C yields the byte 0x03, which is kept. An é comes as the Latin-1 byte 0xE9,
            // so its key symbol supplies U+00E9. In the last fallback, Latin-1 bytes widen
            // unchanged to UTF-16.
            if (ascii)
                ns.characters.assign(text, text + length);
            else if (!AppendKeySymCharacter(ns.characters, keysym))
                for (int i = 0; i < length; ++i)
                    ns.characters.push_back((char16_t)(unsigned char)text[i]);
            if (!AppendKeySymCharacter(ns.charactersIgnoringModifiers, XLookupKeysym(&event.xkey, 0)))
                ns.charactersIgnoringModifiers = ns.characters;
            break;
        }
        default:
            return; // not mapped
    }
    handleEvent(ns);
}

void NSApplicationSetMainDelegateFactory(std::function<NSApplicationDelegate*()> factory)
{
    s_DelegateFactory = std::move(factory);
}

int NSApplicationMain(int, const char**)
{
    // Without the main menu's delegate nothing would ever run or end the loop.
    if (!s_DelegateFactory)
        return 0;
    NSApplication* app = NSApplication::sharedApplication();
    NSApplicationDelegate* delegate = s_DelegateFactory();
    app->setDelegate(delegate);
    // Published before the handlers are installed, so even the first signal can wake the loop.
    s_SignalWakeFd.store(app->wakeDescriptor());
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    app->run();
    return 0;
}

void UpdateSystemActivity(int)
{
    // Counted even without a display, so the call can be observed in tests.
    ++s_SystemActivityCount;
    if (::Display* x = static_cast<::Display*>(AppKitXDisplay()))
    {
        // Restarts the server's idle timer. The flush sends the request now instead of leaving it
        // buffered until the loop next runs.
        XResetScreenSaver(x);
        XFlush(x);
    }
}

int GetUpdateSystemActivityCountForTests()
{
    return s_SystemActivityCount;
}
