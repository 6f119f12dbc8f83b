#pragma once

// The classes around the player's window: its delegate (close box, resizing,
// native full screen, moving to another display), its content view (the
// OpenGL context; events to the application delegate first) and the bare view
// of a secondary display's window.

#include "Platform/AppKit/NSWindow.h"
#include "Runtime/osx/Input/UnicodeInputView.h"

class ScreenManagerOSXStandalone;

/// Gets the window's events before the view's own handling (the application delegate).
class PlayerEventHandler
{
public:
    virtual ~PlayerEventHandler() = default;
    /// True when the event was consumed.
    virtual bool DidSendEvent(const NSEvent& event) = 0;
};

class PlayerWindowDelegate : public NSWindowDelegate
{
public:
    explicit PlayerWindowDelegate(ScreenManagerOSXStandalone& screen) : m_Screen(screen) {}
    /// Resets the input axes and asks "Do you really want to quit?"; the window never closes by itself.
    bool windowShouldClose(NSWindow* window) override;
    /// Return code 1 (the default button) sets the input manager's quit flag.
    void sheetDidEndShouldQuit(int returnCode);
    void windowWillEnterFullScreen(NSWindow* window) override;
    void windowDidEnterFullScreen(NSWindow* window) override;
    void windowDidExitFullScreen(NSWindow* window) override;
    void windowDidResize(NSWindow* window) override;
    void windowDidChangeScreen(NSWindow* window) override;

private:
    ScreenManagerOSXStandalone& m_Screen;
};

class PlayerWindowView : public UnicodeInputView
{
public:
    explicit PlayerWindowView(NSRect frame);
    /// Takes a CGL context for the view (the screen manager binds the window surface).
    void setContext(void* context) override;
    void* openGLContext() const { return m_OpenGLContext; }
    /// No backing layer with OpenGL.
    void* makeBackingLayer() { return nullptr; }

    void mouseDown(const NSEvent& e) override;
    void mouseDragged(const NSEvent& e) override;
    void mouseMoved(const NSEvent& e) override;
    void mouseUp(const NSEvent& e) override;
    void rightMouseDown(const NSEvent& e) override;
    void rightMouseDragged(const NSEvent& e) override;
    void rightMouseUp(const NSEvent& e) override;
    void otherMouseDown(const NSEvent& e) override;
    void otherMouseDragged(const NSEvent& e) override;
    void otherMouseUp(const NSEvent& e) override;
    void keyDown(const NSEvent& e) override;
    void keyUp(const NSEvent& e) override;
    void flagsChanged(const NSEvent& e) override;
    void scrollWheel(const NSEvent& e) override;

private:
    static bool Offer(const NSEvent& e);
    void* m_OpenGLContext;
    [[maybe_unused]] double m_ContentScaleFactor; ///< 1; nothing reads it back yet
};

class PlayerWindowViewProxy : public NSView
{
public:
    explicit PlayerWindowViewProxy(NSRect frame) : NSView(frame), m_OpenGLContext(nullptr) {}
    void setContext(void* context) override;
    void* openGLContext() const { return m_OpenGLContext; }

private:
    void* m_OpenGLContext;
};

/// Makes the standalone screen manager use these window classes.
void InstallPlayerWindowClasses();
