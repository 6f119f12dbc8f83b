#include "Platform/AppKit/NSWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"

namespace
{
::Display* s_X = nullptr;
bool s_XTried = false;
std::mutex s_XMutex;
unsigned s_PresentationOptions = 0;
Atom s_DeleteWindow = 0;
std::vector<NSWindow*> s_Windows;

::Display* XConnection()
{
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
    frames.push_back(CGDisplayBounds(main));
    for (CGDirectDisplayID id : ids)
    {
        if (id == main)
            continue;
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
        const unsigned width = contentRect.size.width > 0 ? (unsigned)contentRect.size.width : 1;
        const unsigned height = contentRect.size.height > 0 ? (unsigned)contentRect.size.height : 1;
        m_XWindow = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, width, height, 0, 0, BlackPixel(x, screen));
        XSelectInput(x, m_XWindow, StructureNotifyMask | ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                                       KeyPressMask | KeyReleaseMask | FocusChangeMask);
        XSetWMProtocols(x, m_XWindow, &s_DeleteWindow, 1);
        PlaceXWindow();
    }
    s_Windows.push_back(this);
}

NSWindow::~NSWindow()
{
    close();
    s_Windows.erase(std::remove(s_Windows.begin(), s_Windows.end(), this), s_Windows.end());
}

NSWindow* NSWindow::windowForXWindow(unsigned long xwindow)
{
    for (NSWindow* window : s_Windows)
        if (xwindow != 0 && window->m_XWindow == xwindow)
            return window;
    return nullptr;
}

std::vector<NSWindow*> NSWindow::windows()
{
    return s_Windows;
}

void NSWindow::performClose()
{
    if (m_Delegate != nullptr && !m_Delegate->windowShouldClose(this))
        return;
    close();
}

void NSWindow::serverDidResize(double width, double height)
{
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
    XConnection();
    return s_DeleteWindow;
}

void NSWindow::setStyleMask(unsigned styleMask)
{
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
    XMapRaised(x, m_XWindow);
    XSync(x, False);
    // Without a window manager the map is immediate; with one, wait a bounded time.
    XEvent event;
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
        ::Display* x = XConnection();
        XDestroyWindow(x, m_XWindow);
        XSync(x, False);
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
    PlaceXWindow();
    // Serials are unique across windows, so a later window at this address never takes this report.
    static unsigned long s_Transitions = 0;
    const unsigned long serial = ++s_Transitions;
    m_FullScreenTransition = serial;
    NSTimer::scheduledTimer(0, [this, serial, entering]() { FinishFullScreenTransition(serial, entering); }, false);
}

void NSWindow::FinishFullScreenTransition(unsigned long serial, bool entering)
{
    // A window closed meanwhile, or toggled again, has nothing to report for this transition.
    const std::vector<NSWindow*>& all = s_Windows;
    if (std::find(all.begin(), all.end(), this) == all.end() || serial != m_FullScreenTransition || m_Delegate == nullptr)
        return;
    if (entering)
        m_Delegate->windowDidEnterFullScreen(this);
    else
        m_Delegate->windowDidExitFullScreen(this);
}

void NSWindow::PlaceXWindow()
{
    ::Display* x = XConnection();
    if (m_XWindow == 0 || x == nullptr)
        return;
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
    s_PresentationOptions = options;
}

unsigned NSApplicationGetPresentationOptions()
{
    return s_PresentationOptions;
}
