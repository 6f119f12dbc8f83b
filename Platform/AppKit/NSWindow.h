#pragma once

// The window part of AppKit over Xlib: a window with its style, level, title,
// content rectangle and full-screen state, its content view, and the list of
// screens. Rectangles are in screen points with the origin at the bottom left
// of the main screen, as in AppKit; the X window is placed accordingly. Without
// an X server a window keeps its state but has no X window (XID 0).

#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/NSEvent.h"
#include "Platform/Quartz/CGDisplay.h"

typedef CGRect NSRect;
typedef CGSize NSSize;
typedef CGPoint NSPoint;

enum NSWindowStyleMask : unsigned
{
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1,
    NSWindowStyleMaskClosable = 2,
    NSWindowStyleMaskMiniaturizable = 4,
    NSWindowStyleMaskResizable = 8,
    NSWindowStyleMaskFullScreen = 16384,
};
enum { NSBackingStoreBuffered = 2 };
/// The main menu's window level (a full-screen window goes one above).
enum { NSMainMenuWindowLevel = 24 };
/// Collection behaviour: may go native full screen.
enum { NSWindowCollectionBehaviorFullScreenPrimary = 128 };
/// The height of a titled window's title bar.
enum { kNSTitleBarHeight = 22 };

class NSWindow;
struct NSEvent;

/// What a window tells its delegate.
class NSWindowDelegate
{
public:
    virtual ~NSWindowDelegate() = default;
    /// The close box: false keeps the window open.
    virtual bool windowShouldClose(NSWindow*) { return true; }
    virtual void windowDidResize(NSWindow*) {}
    virtual void windowWillEnterFullScreen(NSWindow*) {}
    virtual void windowDidEnterFullScreen(NSWindow*) {}
    virtual void windowDidExitFullScreen(NSWindow*) {}
    virtual void windowDidChangeScreen(NSWindow*) {}
};

class NSView
{
public:
    explicit NSView(NSRect frame) : m_Frame(frame) {}
    virtual ~NSView() = default;
    // The responder methods; a plain view ignores the events.
    virtual void mouseDown(const NSEvent&) {}
    virtual void mouseUp(const NSEvent&) {}
    virtual void mouseMoved(const NSEvent&) {}
    virtual void mouseDragged(const NSEvent&) {}
    virtual void rightMouseDown(const NSEvent&) {}
    virtual void rightMouseUp(const NSEvent&) {}
    virtual void rightMouseDragged(const NSEvent&) {}
    virtual void otherMouseDown(const NSEvent&) {}
    virtual void otherMouseUp(const NSEvent&) {}
    virtual void otherMouseDragged(const NSEvent&) {}
    virtual void keyDown(const NSEvent&) {}
    virtual void keyUp(const NSEvent&) {}
    virtual void flagsChanged(const NSEvent&) {}
    virtual void scrollWheel(const NSEvent&) {}
    /// Text the input method committed outside a key (a text view inserts it).
    virtual void inputMethodCommitted(const std::vector<NSTextInputAction>&) {}
    /// Calls the responder method of the event's type.
    void dispatchEvent(const NSEvent& event);
    NSRect frame() const { return m_Frame; }
    void setFrame(NSRect frame) { m_Frame = frame; }
    /// A point of the window's content (bottom-left origin) in the view's points.
    NSPoint convertPointFromWindow(NSPoint point) const { return {point.x - m_Frame.origin.x, point.y - m_Frame.origin.y}; }
    NSWindow* window() const { return m_Window; }
    /// The OpenGL context drawing into the view (a CGLContextObj), or null.
    void* context() const { return m_Context; }
    virtual void setContext(void* context) { m_Context = context; }

private:
    friend class NSWindow;
    NSRect m_Frame;
    NSWindow* m_Window = nullptr;
    void* m_Context = nullptr;
};

class NSScreen
{
public:
    /// One per display, the main display first; frames with the origin at the
    /// bottom left of the main screen.
    static std::vector<NSRect> screens();
    static NSRect mainScreenFrame();
};

class NSWindow
{
public:
    NSWindow(NSRect contentRect, unsigned styleMask, int backing, bool defer);
    ~NSWindow();
    NSWindow(const NSWindow&) = delete;
    NSWindow& operator=(const NSWindow&) = delete;

    unsigned styleMask() const { return m_StyleMask; }
    void setStyleMask(unsigned styleMask);
    int level() const { return m_Level; }
    void setLevel(int level) { m_Level = level; }
    const std::string& title() const { return m_Title; }
    void setTitle(const std::string& title);
    unsigned collectionBehavior() const { return m_CollectionBehavior; }
    void setCollectionBehavior(unsigned behavior) { m_CollectionBehavior = behavior; }
    void setAcceptsMouseMovedEvents(bool accepts) { m_AcceptsMouseMoved = accepts; }
    bool acceptsMouseMovedEvents() const { return m_AcceptsMouseMoved; }
    void setBlackBackground() { m_BlackBackground = true; }
    void setOptimizedDrawing(bool optimized) { m_OptimizedDrawing = optimized; }
    void setDelegate(NSWindowDelegate* delegate) { m_Delegate = delegate; }
    NSWindowDelegate* delegate() const { return m_Delegate; }
    /// The close box: asks the delegate, closes only when it agrees.
    void performClose();
    /// The X server changed the window's size (the user or window manager).
    void serverDidResize(double width, double height);
    /// The window of an X window (null: not one of ours), and every open window.
    static NSWindow* windowForXWindow(unsigned long xwindow);
    static std::vector<NSWindow*> windows();

    NSRect frame() const { return frameRectForContentRect(m_ContentRect); }
    NSRect contentRect() const { return m_ContentRect; }
    NSRect frameRectForContentRect(NSRect content) const;
    NSRect contentRectForFrameRect(NSRect frame) const;
    void setFrameOrigin(NSPoint origin);
    void setFrame(NSRect frame, bool display, bool animate);
    void setContentSize(NSSize size);

    NSView* contentView() const { return m_ContentView.get(); }
    void setContentView(std::unique_ptr<NSView> view);
    void makeFirstResponder(NSView*) {}
    /// Shows the window (maps the X window and waits, bounded, until it is shown).
    void makeKeyAndOrderFront();
    bool isVisible() const { return m_Visible; }
    void close();

    bool isFullScreen() const { return (m_StyleMask & NSWindowStyleMaskFullScreen) != 0; }
    /// Native full screen: the window covers its screen; toggled back it gets
    /// its old frame. The X window's state follows the extended window-manager
    /// hints (_NET_WM_STATE_FULLSCREEN): asked of the window manager when one
    /// runs and the window is shown, else written on the window and the window
    /// resized by us. The delegate hears windowDidEnterFullScreen/
    /// windowDidExitFullScreen from the run loop.
    void toggleFullScreen();
    /// The frame of the screen the window is on (the main screen here).
    NSRect screenFrame() const { return NSScreen::mainScreenFrame(); }

    /// The event the application is handling (null: none).
    const NSEvent* currentEvent() const;

    /// The X window (0 without an X server).
    unsigned long windowNumber() const { return m_XWindow; }

private:
    void PlaceXWindow();
    void SetXFullScreenState(bool on);
    void FinishFullScreenTransition(unsigned long serial, bool entering);

    NSRect m_ContentRect;
    NSRect m_SavedContentRect = {{0, 0}, {0, 0}};
    unsigned long m_FullScreenTransition = 0;
    unsigned m_StyleMask;
    int m_Level = 0;
    std::string m_Title;
    unsigned m_CollectionBehavior = 0;
    bool m_AcceptsMouseMoved = false;
    bool m_BlackBackground = false;
    bool m_OptimizedDrawing = false;
    bool m_Visible = false;
    NSWindowDelegate* m_Delegate = nullptr;
    std::unique_ptr<NSView> m_ContentView;
    unsigned long m_XWindow = 0;
};

/// The X connection windows are made on (null without an X server).
void* AppKitXDisplay();
/// The WM_DELETE_WINDOW atom of that connection.
unsigned long AppKitDeleteWindowAtom();

/// The application's presentation options (dock, menu bar, process switching).
void NSApplicationSetPresentationOptions(unsigned options);
unsigned NSApplicationGetPresentationOptions();
