/*
 * Translates window and view callbacks into engine requests. The window delegate does not apply a
 * size or quit by itself: it asks the screen manager for a resolution or display, or sets the
 * input manager's quit flag once the quit sheet is confirmed. The content view offers its events
 * to the application's delegate first and runs its own handling only when they were not consumed.
 * The last function hands factories for the delegate and the view to the standalone screen
 * manager.
 */
#include "Runtime/osx/Application/PlayerWindow.h"

#include "Platform/AppKit/NSApplication.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSXStandalone.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

bool PlayerWindowDelegate::windowShouldClose(NSWindow* window)
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
    NSSheetRequest request;
    request.title = "Do you really want to quit?";
    request.defaultButton = "Quit";
    request.otherButton = "Cancel";
    // The answer arrives through the callback, so the close is refused whatever the user picks.
    // The lambda holds a bare this: the delegate has to exist until the sheet has ended.
    NSApplication::sharedApplication()->beginSheet(window, request, [this](int code) { sheetDidEndShouldQuit(code); });
    return false;
}

void PlayerWindowDelegate::sheetDidEndShouldQuit(int returnCode)
{
    if (returnCode != 1)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void PlayerWindowDelegate::windowWillEnterFullScreen(NSWindow* window)
{
    // Native full screen gets a resizable window even if windowed mode forbids resizing;
    // windowDidExitFullScreen takes the bit away again.
    window->setStyleMask(window->styleMask() | NSWindowStyleMaskResizable);
}

void PlayerWindowDelegate::windowDidEnterFullScreen(NSWindow*)
{
    m_Screen.RequestResolution(m_Screen.GetWidth(), m_Screen.GetHeight(), true, 0);
}

void PlayerWindowDelegate::windowDidExitFullScreen(NSWindow* window)
{
    if (!AllowResizeableWindow())
        window->setStyleMask(window->styleMask() & ~(unsigned)NSWindowStyleMaskResizable);
    if (SupportsLionFullscreen() && IsGfxDevice())
        m_Screen.RequestResolution(m_Screen.GetWidth(), m_Screen.GetHeight(), false, 0);
}

void PlayerWindowDelegate::windowDidResize(NSWindow* window)
{
    const NSRect content = window->contentRectForFrameRect(window->frame());
    // In native full screen the new size is not passed on; windowDidEnterFullScreen makes its own
    // request, which keeps the current width and height.
    if ((window->styleMask() & NSWindowStyleMaskFullScreen) != 0)
        return;
    m_Screen.RequestResolution((int)content.size.width, (int)content.size.height, m_Screen.IsFullScreen(), 0);
}

void PlayerWindowDelegate::windowDidChangeScreen(NSWindow* window)
{
    // The screen's centre, from the window system's bottom-left origin to the displays' top-left one.
    const NSRect frame = window->screenFrame();
    const double mainHeight = NSScreen::mainScreenFrame().size.height;
    // With a main screen 1024 high and a 1024 x 768 screen at (1280, 256) from the bottom, the
    // centre is (1792, 640) from the bottom and (1792, 384) from the top.
    const CGPoint centre = {frame.origin.x + frame.size.width * 0.5, mainHeight - (frame.origin.y + frame.size.height * 0.5)};
    CGDirectDisplayID display = 0;
    uint32_t count = 0;
    if (CGGetDisplaysWithPoint(centre, 1, &display, &count) != kCGErrorSuccess || count == 0)
        return;
    SetDisplayID(display);
    m_Screen.SetDisplayID(display);
}

PlayerWindowView::PlayerWindowView(NSRect frame) : UnicodeInputView(frame), m_OpenGLContext(nullptr), m_ContentScaleFactor(1.0) {}

void PlayerWindowView::setContext(void* context)
{
    m_OpenGLContext = context;
    NSView::setContext(context);
}

bool PlayerWindowView::Offer(const NSEvent& e)
{
    NSApplication* app = NSApplication::sharedApplication();
    // The cast also yields null when there is no delegate or it is not a PlayerEventHandler; the
    // event then counts as unconsumed and the view handles it.
    PlayerEventHandler* handler = dynamic_cast<PlayerEventHandler*>(app->delegate());
    return handler != nullptr && handler->DidSendEvent(e);
}

#define PLAYER_VIEW_EVENT(name)                   \
    void PlayerWindowView::name(const NSEvent& e) \
    {                                             \
        if (!Offer(e))                            \
            NSView::name(e);                      \
    }
PLAYER_VIEW_EVENT(mouseDown)
PLAYER_VIEW_EVENT(mouseDragged)
PLAYER_VIEW_EVENT(mouseMoved)
PLAYER_VIEW_EVENT(mouseUp)
PLAYER_VIEW_EVENT(rightMouseDown)
PLAYER_VIEW_EVENT(rightMouseDragged)
PLAYER_VIEW_EVENT(rightMouseUp)
PLAYER_VIEW_EVENT(otherMouseDown)
PLAYER_VIEW_EVENT(otherMouseDragged)
PLAYER_VIEW_EVENT(otherMouseUp)
PLAYER_VIEW_EVENT(flagsChanged)
PLAYER_VIEW_EVENT(scrollWheel)
#undef PLAYER_VIEW_EVENT

// Unhandled keys reach the text input view.
void PlayerWindowView::keyDown(const NSEvent& e)
{
    if (!Offer(e))
        UnicodeInputView::keyDown(e);
}

void PlayerWindowView::keyUp(const NSEvent& e)
{
    if (!Offer(e))
        UnicodeInputView::keyUp(e);
}

void PlayerWindowViewProxy::setContext(void* context)
{
    m_OpenGLContext = context;
    NSView::setContext(context);
}

void InstallPlayerWindowClasses()
{
    SetPlayerWindowClasses([](ScreenManagerOSXStandalone& screen) -> NSWindowDelegate* { return new PlayerWindowDelegate(screen); },
                           [](const CGRect& frame) -> NSView* { return new PlayerWindowView(frame); });
}
