#pragma once

// The player's screen manager: the window and its view, the two ways of going
// full screen (switching the display's mode, or a window covering the display
// with an offscreen frame scaled to it), an OpenGL context per mode, and the
// last mode kept in the player preferences.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSX.h"

class NSWindow;
class NSView;
class NSWindowDelegate;
class ScreenManagerOSXStandalone;

/// The application layer's window delegate and content view classes (plain
/// ones when none are installed).
void SetPlayerWindowClasses(std::function<NSWindowDelegate*(ScreenManagerOSXStandalone&)> makeDelegate,
                            std::function<NSView*(const CGRect&)> makeView);

/// Whether windows can go native full screen (always here).
bool SupportsLionFullscreen();
/// Full screen switches the display mode: without native full screen, or with
/// the player settings' macFullscreenMode 0. Decided on the first call.
bool MustSwitchResolutionForFullscreenMode();
/// Player settings exist with resizableWindow, and native full screen exists.
bool AllowResizeableWindow();
/// Forgets the first call's answer (tests change the player settings).
void ResetFullscreenPolicyForTests();

class ScreenManagerOSXStandalone : public ScreenManagerOSX
{
public:
    ScreenManagerOSXStandalone();
    ~ScreenManagerOSXStandalone() override;

    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    void SetLockCursor(CursorLockMode mode) override;
    void SetCursorInsideWindow(bool inside) override;
    bool IsMultiDisplayEnabled() const override { return m_MultiDisplayEnabled; }
    /// A full-screen window cannot exceed the desktop: limited unless the mode is switched.
    Resolutions GetResolutions(int preferredRefreshRate, bool limitToDesktop) override;
    void ReleaseMode() override;

    void CreateAndShowWindow(int width, int height, bool fullscreen);
    bool SetWindowedMode(GraphicsContextHandle context, int width, int height, bool fullscreen);
    void SetLionFullscreen(bool fullscreen);
    void ReleaseWindow();

    void RebindDefaultFramebuffer();
    void SetupDownscaledFullscreenFBO(int width, int height);
    /// Copies the offscreen frame to the window, scaled to the display; the
    /// OpenGL present calls it before the flush.
    void PreBlit();

    bool ActivateMultiDisplay() override;
    void GetMouseScale(float& x, float& y) const;
    void GetMouseOrigin(float& x, float& y) const;

    NSWindow* GetWindow() const { return m_Window.get(); }
    NSView* GetView() const { return m_View; }
    RenderSurfaceHandle GetDownscaledColor() const { return m_DownscaledColor; }
    bool HasDownscaledFramebuffer() const { return m_DownscaledColor.IsValid() || m_DownscaleFramebuffer != 0; }

private:
    /// Puts the saved back-buffer surfaces back, frees the copies and makes the back buffer active.
    void RestoreBackBuffer();

    std::unique_ptr<NSWindow> m_Window;
    NSView* m_View; // owned by the window
    std::unique_ptr<NSWindowDelegate> m_WindowDelegate;
    RenderSurfaceHandle m_DownscaledColor;
    RenderSurfaceHandle m_DownscaledDepth;
    // The single-sample renderbuffer a multisampled frame is resolved into
    // before scaling, and the framebuffer holding it.
    struct ResolveSurface
    {
        int32_t width = 0, height = 0, samples = 0;
        int32_t dimension = 0;
        uint32_t flags = 0;
        uint32_t renderbuffer = 0;
        uint32_t format = 0;
    } m_ResolveSurface;
    RenderSurfaceHandle m_SavedBackBufferColor;
    RenderSurfaceHandle m_SavedBackBufferDepth;
    uint32_t m_ResolveTarget; // framebuffer of m_ResolveSurface
    uint32_t m_DownscaleFramebuffer;
    uint32_t m_MultisampleColorRenderbuffer;
    uint32_t m_MultisampleFramebuffer;
    uint32_t m_DepthRenderbuffer;
    bool m_MultiDisplayEnabled;
    bool m_MultiDisplayActivated;
};

struct InputScreenGeometry;
/// What the mouse input needs of the screen: the standalone screen manager's
/// window origin and mouse scale, the display it uses, its height and full
/// screen flag (the base screen's answers for another screen manager); false
/// without a screen manager. The windowed application installs it as the
/// input's screen geometry provider.
bool StandaloneInputScreenGeometry(InputScreenGeometry& geometry);
