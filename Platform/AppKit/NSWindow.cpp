/*
 * Backs AppKit-style windows, views and screens with X windows. Each window keeps its content
 * rectangle measured from the bottom-left of the main screen; setters that move or size it change
 * the rectangle first and then push it to X with the vertical axis flipped, while sizes reported
 * by the server come back through serverDidResize. The windows share one X connection, opened on
 * first need, and one list of live windows. Without a display the objects still keep their state
 * and the X calls are skipped.
 */
#include "Platform/AppKit/NSWindow.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSTextInputContext.h"

namespace
{
::Display* s_X = nullptr;
bool s_XTried = false;
std::mutex s_XMutex;
unsigned s_PresentationOptions = 0;
Atom s_DeleteWindow = 0;
// Holds each window from construction to destruction, closed ones included; it does not own them.
std::vector<NSWindow*> s_Windows;

::Display* XConnection()
{
    // Two first calls at once must not open two connections. A failed attempt is remembered too,
    // so a missing display is not tried again.
    std::lock_guard<std::mutex> lock(s_XMutex);
    if (!s_XTried)
    {
        s_XTried = true;
        const char* name = std::getenv("DISPLAY");
        if (name != nullptr && name[0] != 0)
            s_X = XOpenDisplay(nullptr);
        if (s_X != nullptr)
            s_DeleteWindow = XInternAtom(s_X, "WM_DELETE_WINDOW", False);
    }
    return s_X;
}

// Whether a window manager that follows the extended hints runs (it names its
// check window on the root window).
bool WindowManagerFollowsEWMH(::Display* x)
{
    // True means the atom is only looked up: if no client ever made it, no such window manager has
    // announced itself.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                          &after, &data) == Success &&
                       type == XA_WINDOW && format == 32 && count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

// Writes the window's _NET_WM_STATE with the full-screen state added or
// removed, keeping the other states.
void WriteFullScreenState(::Display* x, Window window, Atom state, Atom fullScreen, bool on)
{
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr)
    {
        // Xlib hands out format-32 properties as an array of long, even where long has 64 bits, so
        // the data must not be read as 32-bit integers.
        const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
        // Leaving the full-screen atom out here and adding it back below keeps it from appearing
        // twice.
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] != fullScreen)
                states.push_back((Atom)atoms[i]);
    }
    if (data != nullptr)
        XFree(data);
    if (on)
        states.push_back(fullScreen);
    if (states.empty())
        XDeleteProperty(x, window, state);
    else
        XChangeProperty(x, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                        (int)states.size());
}

bool HasTitleBar(unsigned styleMask)
{
    return (styleMask & NSWindowStyleMaskTitled) != 0 && (styleMask & NSWindowStyleMaskFullScreen) == 0;
}
} // namespace

std::vector<NSRect> NSScreen::screens()
{
    std::vector<NSRect> frames;
    uint32_t count = 0;
    CGGetActiveDisplayList(0, nullptr, &count);
    std::vector<CGDirectDisplayID> ids(count);
    CGGetActiveDisplayList(count, ids.data(), &count);
    const CGDirectDisplayID main = CGMainDisplayID();
    const double mainHeight = CGDisplayBounds(main).size.height;
    // The main display goes first and is added without condition, so the list is never empty and
    // mainScreenFrame can take its front.
    frames.push_back(CGDisplayBounds(main));
    for (CGDirectDisplayID id : ids)
    {
        if (id == main)
            continue;
        // With a main display 1080 high, a second one 1024 high whose top lines up with it (y = 0)
        // gets y = 1080 - (0 + 1024) = 56.
        CGRect bounds = CGDisplayBounds(id);
        // Display bounds have their origin at the top left of the main display.
        bounds.origin.y = mainHeight - (bounds.origin.y + bounds.size.height);
        frames.push_back(bounds);
    }
    frames[0].origin = {0, 0};
    return frames;
}

NSRect NSScreen::mainScreenFrame()
{
    return screens().front();
}

NSWindow::NSWindow(NSRect contentRect, unsigned styleMask, int, bool) : m_ContentRect(contentRect), m_StyleMask(styleMask)
{
    if (::Display* x = XConnection())
    {
        const int screen = DefaultScreen(x);
        // X refuses a window with a zero side, so each is at least 1.
        const unsigned width = contentRect.size.width > 0 ? (unsigned)contentRect.size.width : 1;
        const unsigned height = contentRect.size.height > 0 ? (unsigned)contentRect.size.height : 1;
        m_XWindow = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, width, height, 0, 0, BlackPixel(x, screen));
        XSelectInput(x, m_XWindow, StructureNotifyMask | ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                                       KeyPressMask | KeyReleaseMask | FocusChangeMask);
        // Has the window manager send a message for its close button instead of cutting the
        // connection.
        XSetWMProtocols(x, m_XWindow, &s_DeleteWindow, 1);
        PlaceXWindow();
    }
    s_Windows.push_back(this);
}

const NSEvent* NSWindow::currentEvent() const
{
    return NSApplication::sharedApplication()->currentEvent();
}

NSWindow::~NSWindow()
{
    close();
    s_Windows.erase(std::remove(s_Windows.begin(), s_Windows.end(), this), s_Windows.end());
}

NSWindow* NSWindow::windowForXWindow(unsigned long xwindow)
{
    // Closed windows hold 0, so a search for 0 must not match one of them.
    for (NSWindow* window : s_Windows)
        if (xwindow != 0 && window->m_XWindow == xwindow)
            return window;
    return nullptr;
}

std::vector<NSWindow*> NSWindow::windows()
{
    // A copy, so a caller can go through it while windows are made or destroyed; a pointer in it
    // may then outlive its window.
    return s_Windows;
}

void NSWindow::performClose()
{
    if (m_Delegate != nullptr && !m_Delegate->windowShouldClose(this))
        return;
    close();
}

// Takes over a size the server has already applied, so PlaceXWindow is not called. Going from
// height 400 to 300 at y = 100 gives y = 200, and the top stays at 500. That sum needs the old
// height, so the origin changes before the size.
void NSWindow::serverDidResize(double width, double height)
{
    // Compared in whole pixels, so the server's echo of a width set here, cut from 640.5 to 640,
    // neither overwrites the rectangle nor reaches the delegate.
    if ((int)width == (int)m_ContentRect.size.width && (int)height == (int)m_ContentRect.size.height)
        return;
    // The top edge stays where it is.
    m_ContentRect.origin.y += m_ContentRect.size.height - height;
    m_ContentRect.size = {width, height};
    if (m_Delegate != nullptr)
        m_Delegate->windowDidResize(this);
}

void NSView::dispatchEvent(const NSEvent& event)
{
    switch (event.type)
    {
        case NSEventTypeLeftMouseDown: mouseDown(event); break;
        case NSEventTypeLeftMouseUp: mouseUp(event); break;
        case NSEventTypeMouseMoved: mouseMoved(event); break;
        case NSEventTypeLeftMouseDragged: mouseDragged(event); break;
        case NSEventTypeRightMouseDown: rightMouseDown(event); break;
        case NSEventTypeRightMouseUp: rightMouseUp(event); break;
        case NSEventTypeRightMouseDragged: rightMouseDragged(event); break;
        case NSEventTypeOtherMouseDown: otherMouseDown(event); break;
        case NSEventTypeOtherMouseUp: otherMouseUp(event); break;
        case NSEventTypeOtherMouseDragged: otherMouseDragged(event); break;
        case NSEventTypeKeyDown: keyDown(event); break;
        case NSEventTypeKeyUp: keyUp(event); break;
        case NSEventTypeFlagsChanged: flagsChanged(event); break;
        case NSEventTypeScrollWheel: scrollWheel(event); break;
        default: break;
    }
}

void* AppKitXDisplay()
{
    return XConnection();
}

unsigned long AppKitDeleteWindowAtom()
{
    // The atom is made along with the connection, so that is opened first; without a display the
    // result is 0.
    XConnection();
    return s_DeleteWindow;
}

void NSWindow::setStyleMask(unsigned styleMask)
{
    // Only recorded: the X window is not touched, but frame and content conversions follow the new
    // mask at once.
    m_StyleMask = styleMask;
}

void NSWindow::setTitle(const std::string& title)
{
    m_Title = title;
    if (m_XWindow != 0)
    {
        XStoreName(XConnection(), m_XWindow, title.c_str());
        XFlush(XConnection());
    }
}

NSRect NSWindow::frameRectForContentRect(NSRect content) const
{
    // The bar sits on top and the origin is the bottom-left corner, so only the height changes.
    // Frame and content thus share one origin, which lets setFrameOrigin store it directly.
    if (HasTitleBar(m_StyleMask))
        content.size.height += kNSTitleBarHeight;
    return content;
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame) const
{
    if (HasTitleBar(m_StyleMask))
        frame.size.height -= kNSTitleBarHeight;
    return frame;
}

void NSWindow::setFrameOrigin(NSPoint origin)
{
    m_ContentRect.origin = origin;
    PlaceXWindow();
}

void NSWindow::setFrame(NSRect frame, bool, bool)
{
    m_ContentRect = contentRectForFrameRect(frame);
    PlaceXWindow();
}

void NSWindow::setContentSize(NSSize size)
{
    // Keeps the bottom-left corner, so the top edge moves, unlike in serverDidResize.
    m_ContentRect.size = size;
    PlaceXWindow();
}

void NSWindow::setContentView(std::unique_ptr<NSView> view)
{
    m_ContentView = std::move(view);
    if (m_ContentView)
        m_ContentView->m_Window = this;
}

void NSWindow::makeKeyAndOrderFront()
{
    m_Visible = true;
    ::Display* x = XConnection();
    if (m_XWindow == 0 || x == nullptr)
        return;
    AppKitInputContext(this); // keys go through the input method from the start
    XMapRaised(x, m_XWindow);
    XSync(x, False);
    // Without a window manager the map is immediate; with one, wait a bounded time.
    XEvent event;
    // At most 200 rounds. MapNotify ends the wait; when no event is pending the map state is asked
    // for as well, since a window that was already mapped gets no new notice.
    for (int i = 0; i < 200; ++i)
    {
        if (XCheckTypedWindowEvent(x, m_XWindow, MapNotify, &event))
            break;
        XSync(x, False);
        if (XPending(x) == 0)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, m_XWindow, &attributes) && attributes.map_state == IsViewable)
                break;
        }
    }
}

void NSWindow::close()
{
    m_Visible = false;
    if (m_XWindow != 0)
    {
        // The input context works on the X window, so it goes while that window still exists.
        AppKitDestroyInputContext(this);
        ::Display* x = XConnection();
        XDestroyWindow(x, m_XWindow);
        XSync(x, False);
        // With 0 here a second close, as from the destructor, skips this block.
        m_XWindow = 0;
    }
}

void NSWindow::toggleFullScreen()
{
    // The window changes state at once; its delegate hears that the change is
    // done from the run loop afterwards, as after the window system's
    // transition, so the caller has finished its own mode change by then.
    const bool entering = !isFullScreen();
    if (entering)
    {
        // Told before anything changes, so the delegate still sees the windowed rectangle and
        // style.
        if (m_Delegate != nullptr)
            m_Delegate->windowWillEnterFullScreen(this);
        m_SavedContentRect = m_ContentRect;
        m_StyleMask |= NSWindowStyleMaskFullScreen;
        m_ContentRect = screenFrame();
    }
    else
    {
        m_StyleMask &= ~(unsigned)NSWindowStyleMaskFullScreen;
        m_ContentRect = m_SavedContentRect;
    }
    // Must follow the change of m_ContentRect, which PlaceXWindow reads when it is called from
    // there.
    SetXFullScreenState(entering);
    // Serials are unique across windows, so a later window at this address never takes this report.
    static unsigned long s_Transitions = 0;
    // If the first two toggles both come before the run loop turns, they get serials 1 and 2; the
    // first timer then finds 2 and stays silent, so only the second change is reported.
    const unsigned long serial = ++s_Transitions;
    m_FullScreenTransition = serial;
    NSTimer::scheduledTimer(0, [this, serial, entering]() { FinishFullScreenTransition(serial, entering); }, false);
}

void NSWindow::FinishFullScreenTransition(unsigned long serial, bool entering)
{
    // A window closed meanwhile, or toggled again, has nothing to report for this transition.
    const std::vector<NSWindow*>& all = s_Windows;
    // The list search must stay first: it compares only the address, while the next test reads a
    // member.
    if (std::find(all.begin(), all.end(), this) == all.end() || serial != m_FullScreenTransition || m_Delegate == nullptr)
        return;
    if (entering)
        m_Delegate->windowDidEnterFullScreen(this);
    else
        m_Delegate->windowDidExitFullScreen(this);
}

void NSWindow::SetXFullScreenState(bool on)
{
    ::Display* x = XConnection();
    if (m_XWindow == 0 || x == nullptr)
        return;
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False);
    if (m_Visible && WindowManagerFollowsEWMH(x))
    {
        // A shown window asks the window manager, which resizes it and keeps the state.
        XEvent event = {};
        // The extended hints define this request as a client message about the window, sent to the
        // root window, where the window manager listens.
        event.xclient.type = ClientMessage;
        event.xclient.window = m_XWindow;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? 1 : 0; // add, remove
        event.xclient.data.l[1] = (long)fullScreen;
        event.xclient.data.l[2] = 0;
        event.xclient.data.l[3] = 1; // a normal application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(x, False);
        // No PlaceXWindow on this path: the window manager sets the geometry, and a resize from
        // here would compete with it.
        return;
    }
    // A window not shown yet, or no window manager to ask: the state is ours
    // to write (a window manager reads it when the window is shown), and the
    // window covers the screen by its own resize.
    WriteFullScreenState(x, m_XWindow, state, fullScreen, on);
    PlaceXWindow();
}

void NSWindow::PlaceXWindow()
{
    ::Display* x = XConnection();
    if (m_XWindow == 0 || x == nullptr)
        return;
    // X counts down from the top: on a screen 1080 high, y = 100 and height 400 give top = 1080 -
    // 500 = 580.
    const double screenHeight = NSScreen::mainScreenFrame().size.height;
    const int left = (int)m_ContentRect.origin.x;
    const int top = (int)(screenHeight - (m_ContentRect.origin.y + m_ContentRect.size.height));
    const unsigned width = m_ContentRect.size.width > 0 ? (unsigned)m_ContentRect.size.width : 1;
    const unsigned height = m_ContentRect.size.height > 0 ? (unsigned)m_ContentRect.size.height : 1;
    XMoveResizeWindow(x, m_XWindow, left, top, width, height);
    XSync(x, False);
}

void NSApplicationSetPresentationOptions(unsigned options)
{
    // Just stored for the getter; no window is changed by it.
    s_PresentationOptions = options;
}

unsigned NSApplicationGetPresentationOptions()
{
    return s_PresentationOptions;
}
