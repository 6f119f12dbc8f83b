/*
 * Adds the player's window to the display handling of the base class and carries out complete
 * resolution changes. SetResolutionImmediate releases the old mode, makes a context, goes full
 * screen by display mode or by window, and stores the result in the preferences. A full-screen
 * window whose size differs from the display's draws into offscreen buffers, which PreBlit scales
 * to the display for each frame it is called on. Legacy GL keeps its own framebuffers for this,
 * while the core GL path swaps the device's back-buffer surfaces. Raw GL calls need a current
 * context, and on the core path the binding cache must match GL again afterwards.
 */
#include "Runtime/osx/ScreenManager/ScreenManagerOSXStandalone.h"

#include <cstring>

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CGL/CGL.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

namespace
{
#ifndef GL_SCALED_RESOLVE_NICEST_EXT
#define GL_SCALED_RESOLVE_NICEST_EXT 0x90BB
#endif
int s_MustSwitch = -1; // -1: not decided yet

// The GL calls made straight to the current context.
struct GLCalls
{
    // The pointers are null until Load has run. They are looked up afresh for each use, on the
    // stack of the method that needs them.
    void (*GenFramebuffers)(int, unsigned*) = nullptr;
    void (*DeleteFramebuffers)(int, const unsigned*) = nullptr;
    void (*BindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*FramebufferTexture2D)(unsigned, unsigned, unsigned, unsigned, int) = nullptr;
    void (*FramebufferRenderbuffer)(unsigned, unsigned, unsigned, unsigned) = nullptr;
    void (*GenRenderbuffers)(int, unsigned*) = nullptr;
    void (*DeleteRenderbuffers)(int, const unsigned*) = nullptr;
    void (*BindRenderbuffer)(unsigned, unsigned) = nullptr;
    void (*RenderbufferStorage)(unsigned, unsigned, int, int) = nullptr;
    void (*RenderbufferStorageMultisample)(unsigned, int, unsigned, int, int) = nullptr;
    void (*BlitFramebuffer)(int, int, int, int, int, int, int, int, unsigned, unsigned) = nullptr;
    void (*GenTextures)(int, unsigned*) = nullptr;
    void (*BindTexture)(unsigned, unsigned) = nullptr;
    void (*TexParameteri)(unsigned, unsigned, int) = nullptr;
    void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) = nullptr;

    // Returns false without a current context or when one of the six functions tested below is
    // absent. Callers then leave out their raw GL work.
    bool Load()
    {
        if (CGLGetCurrentContext() == nullptr)
            return false;
// Builds the GL name from the member name, so LOAD(BindTexture) stores the address of
// glBindTexture in BindTexture.
#define LOAD(name) name = (decltype(name))CGLGetProcAddress("gl" #name)
        LOAD(GenFramebuffers); LOAD(DeleteFramebuffers); LOAD(BindFramebuffer); LOAD(FramebufferTexture2D);
        LOAD(FramebufferRenderbuffer); LOAD(GenRenderbuffers); LOAD(DeleteRenderbuffers); LOAD(BindRenderbuffer);
        LOAD(RenderbufferStorage); LOAD(RenderbufferStorageMultisample); LOAD(BlitFramebuffer); LOAD(GenTextures);
        LOAD(BindTexture); LOAD(TexParameteri); LOAD(TexImage2D);
#undef LOAD
        return GenFramebuffers != nullptr && BindFramebuffer != nullptr && BlitFramebuffer != nullptr &&
               GenRenderbuffers != nullptr && RenderbufferStorageMultisample != nullptr && GenTextures != nullptr;
    }
};

// This device draws through framebuffers owned by the screen manager and named in gDefaultFBOGL;
// other GL devices have their back-buffer surfaces replaced.
bool IsLegacyGLDevice()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGL;
}

bool IsCoreGLDevice()
{
    if (!IsGfxDevice())
        return false;
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    return renderer == kGfxRendererOpenGLCore || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
}

// Raw framebuffer binds went around the GL core device's binding cache: put
// GL back to what the cache believes is bound.
void RestoreCachedFramebuffers(const GLCalls& gl)
{
    // Without the cached GL layer there is no recorded binding to go back to.
    if (gGL == nullptr)
        return;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, gGL->GetFramebufferBinding(gl::kDrawFramebuffer));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, gGL->GetFramebufferBinding(gl::kReadFramebuffer));
}

const QualitySettings::QualitySetting* CurrentQuality()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? &settings->GetCurrent() : nullptr;
}

// A copy of a surface record (the device may overwrite its back-buffer records
// in place). Made by the device: a client device's record points at the real
// device's own, which a byte copy would share (and a later free would free).
RenderSurfaceHandle CopySurface(GfxDevice& device, RenderSurfaceHandle surface)
{
    // An invalid surface stays an invalid handle. RestoreBackBuffer relies on this to tell whether
    // something was saved.
    if (!surface.IsValid())
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(device.CloneRenderSurface(surface.object));
}

// Rebinds even when the setup looks unchanged: the back buffer's surfaces may
// be other ones behind the same records.
void MakeBackBufferActive()
{
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, kRTSetActiveForceRebind);
}

// Both factories may be empty. The window then has no delegate and gets a plain NSView.
std::function<NSWindowDelegate*(ScreenManagerOSXStandalone&)> s_MakeWindowDelegate;
std::function<NSView*(const CGRect&)> s_MakeView;

// The pre-blit handler is a plain function without an object, so it finds the manager here. The
// manager constructed last is the one called.
ScreenManagerOSXStandalone* s_PreBlitTarget = nullptr;
void PreBlitThroughScreenManager()
{
    if (s_PreBlitTarget != nullptr)
        s_PreBlitTarget->PreBlit();
}
} // namespace

// The delegate factory is used in the constructor and the view factory when a window is created,
// so call this before making the screen manager.
void SetPlayerWindowClasses(std::function<NSWindowDelegate*(ScreenManagerOSXStandalone&)> makeDelegate,
                            std::function<NSView*(const CGRect&)> makeView)
{
    s_MakeWindowDelegate = std::move(makeDelegate);
    s_MakeView = std::move(makeView);
}

bool SupportsLionFullscreen()
{
    // With this answer the full-screen policy rests on the player settings alone, and ReleaseMode
    // leaves the window open across mode changes.
    return true;
}

bool MustSwitchResolutionForFullscreenMode()
{
    // The decision is made on the first call and then kept, so a later change of macFullscreenMode
    // has no effect until the reset below. If there are no settings at that moment, the kept
    // answer is false.
    if (s_MustSwitch < 0)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        s_MustSwitch = (!SupportsLionFullscreen() || (settings != nullptr && settings->macFullscreenMode == 0)) ? 1 : 0;
    }
    return s_MustSwitch == 1;
}

bool AllowResizeableWindow()
{
    // Read from the settings each time, unlike the cached full-screen decision.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->resizableWindow && SupportsLionFullscreen();
}

void ResetFullscreenPolicyForTests()
{
    s_MustSwitch = -1;
}

ScreenManagerOSXStandalone::ScreenManagerOSXStandalone()
    : m_View(nullptr), m_ResolveTarget(0), m_DownscaleFramebuffer(0),
      m_MultisampleColorRenderbuffer(0), m_MultisampleFramebuffer(0), m_DepthRenderbuffer(0), m_MultiDisplayEnabled(false),
      m_MultiDisplayActivated(false)
{
    // The target is set before the handler is installed, so the handler finds it from its first
    // call.
    s_PreBlitTarget = this;
    SetPreBlitHandler(&PreBlitThroughScreenManager);
    if (s_MakeWindowDelegate)
        m_WindowDelegate.reset(s_MakeWindowDelegate(*this));
}

ScreenManagerOSXStandalone::~ScreenManagerOSXStandalone()
{
    // GL objects and displays are released first, while the window still exists. The delegate goes
    // after the window, which was given only a raw pointer to it.
    ReleaseMode();
    ReleaseWindow();
    m_View = nullptr;
    m_WindowDelegate.reset();
    // A manager constructed later may have taken over the handler; in that case it keeps it.
    if (s_PreBlitTarget == this)
    {
        s_PreBlitTarget = nullptr;
        SetPreBlitHandler(nullptr);
    }
}

ScreenManager::Resolutions ScreenManagerOSXStandalone::GetResolutions(int preferredRefreshRate, bool limitToDesktop)
{
    // If full screen doesn't switch the display mode, the list is limited to the desktop whatever
    // the caller asked for.
    return ScreenManagerOSX::GetResolutions(preferredRefreshRate, limitToDesktop || !MustSwitchResolutionForFullscreenMode());
}

// The order matters throughout: old GL objects go before their context does, the window gets the
// new context before the old main one is destroyed, and listeners are told last. Returns false in
// batch mode or when no context can be made.
bool ScreenManagerOSXStandalone::SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
{
    // Let the device finish; nothing to set in batch mode.
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    if (IsBatchmode())
        return false;
    // The window's native full-screen state follows the request.
    if (SupportsLionFullscreen() && m_Window && m_Window->isFullScreen() != fullscreen)
        m_Window->toggleFullScreen();
    // Announce the change, then release the current mode and every render texture.
    WillChangeMode(std::vector<int>());
    // Runs while the previous main context still exists, because the framebuffers to delete belong
    // to it.
    ReleaseMode();
    RenderTexture::ReleaseAll();
    // Whether full screen switches the display mode; otherwise a full-screen size other than the
    // display's is drawn downscaled.
    const bool mustSwitch = MustSwitchResolutionForFullscreenMode();
    const CGRect bounds = CGDisplayBounds(GetDisplayID());
    // On a 1920x1080 display, a full-screen request for 1280x720 without a mode switch is
    // downscaled. The same request in a window, or one for 1920x1080, is drawn directly.
    const bool downscale = fullscreen && !mustSwitch && (width != (int)bounds.size.width || height != (int)bounds.size.height);
    // A context for the mode.
    const bool metal = IsMetalDevice();
    GraphicsContextHandle context = nullptr;
    if (!metal)
    {
        // A downscaled frame takes its samples from the offscreen buffers made in
        // SetupDownscaledFullscreenFBO, so here the context is asked for with 0.
        int antiAliasing = downscale ? 0 : -1;
        context = MakeNewContext(GetRequestedDeviceLevel(), width, height, fullscreen && mustSwitch, true, false,
                                 (DepthBufferFormat)2, &antiAliasing, false);
        if (context == nullptr)
            return false;
        const QualitySettings::QualitySetting* quality = CurrentQuality();
        // Without quality settings the vertical sync count is 0.
        SetSyncToVBL(context, quality != nullptr ? quality->vSyncCount : 0);
    }
    // Full screen by display mode.
    bool isFullscreen = false;
    // On success width and height become those of the mode that was set, which may not be the one
    // requested. On failure they are unchanged and the code below opens an ordinary window.
    if (fullscreen && mustSwitch)
        isFullscreen = SetFullscreenResolutionRobustly(width, height, refreshRate, false, context);
    // Otherwise a window (covering the display for a full-screen window).
    if (!isFullscreen)
    {
        // False after a failed mode switch, so that case ends in a normal window and isFullscreen
        // stays false.
        const bool fullscreenWindow = fullscreen && !mustSwitch;
        SetWindowedMode(context, width, height, fullscreenWindow);
        if (!fullscreenWindow)
        {
            // A window may end up with another content size than requested, so the real one is
            // used from here on. A full-screen window keeps the requested size, because that is
            // the size drawn before scaling.
            const NSRect content = m_Window->contentRect();
            width = (int)content.size.width;
            height = (int)content.size.height;
        }
        isFullscreen = fullscreenWindow;
    }
    // The full-screen state that was reached.
    m_IsFullscreen = isFullscreen;
    // The new context takes over from the previous main one.
    if (!metal)
    {
        // Returns at once if ReleaseMode has already put the surfaces back.
        if (IsCoreGLDevice())
            RestoreBackBuffer();
        DestroyMainContextGL();
    }
    // Remember the resolution and mode for the next start.
    PlayerPrefs::SetInt("Screenmanager Resolution Width", width);
    // The stored values are the size and mode reached, not those requested.
    PlayerPrefs::SetInt("Screenmanager Resolution Height", height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", isFullscreen ? 1 : 0);
    // Bind the default framebuffer, or the downscaling framebuffer for a downscaled full screen.
    if (!metal)
    {
        // Any earlier redirection is undone before a new one is set up.
        RebindDefaultFramebuffer();
        if (downscale)
        {
            // SetupDownscaledFullscreenFBO loads its GL functions from the current context, so the
            // new context has to be active first. DidChangeScreenMode would activate it too late.
            ActivateGraphicsContext(context, false, 0);
            SetupDownscaledFullscreenFBO(width, height);
        }
    }
    // Announce the new mode.
    DidChangeScreenMode(width, height, isFullscreen, context);
    return true;
}

// The window comes first because attaching the context needs its number. A window number of 0
// skips the attachment, and a GL error is printed without changing the result, which is true in
// each case.
bool ScreenManagerOSXStandalone::SetWindowedMode(GraphicsContextHandle context, int width, int height, bool fullscreen)
{
    CreateAndShowWindow(width, height, fullscreen);
    if (!IsMetalDevice() && context != nullptr && m_View != nullptr)
    {
        m_View->setContext(context->context);
        if (m_Window->windowNumber() != 0)
        {
            const CGLError error = CGLSetWindowDrawable(context->context, m_Window->windowNumber());
            if (error != kCGLNoError)
                printf_console("%s\n", CGLErrorString(error));
        }
    }
    return true;
}

// Creates the window on the first call and reuses it afterwards. Later calls only adjust its size,
// collection behaviour and full-screen state.
void ScreenManagerOSXStandalone::CreateAndShowWindow(int width, int height, bool fullscreen)
{
    const CGRect bounds = CGDisplayBounds(GetDisplayID());
    const bool lion = SupportsLionFullscreen();
    if (!m_Window)
    {
        const NSRect content = (!lion && fullscreen) ? bounds : NSRect{{0, 0}, {(double)width, (double)height}};
        unsigned style = (lion || !fullscreen) ? 7u : (unsigned)NSWindowStyleMaskFullScreen;
        if (AllowResizeableWindow())
            style += NSWindowStyleMaskResizable;
        // A pop-up window replaces the whole style chosen above, keeping at most the resizable
        // bit.
        if (g_PopUpWindow)
            style = AllowResizeableWindow() ? (unsigned)NSWindowStyleMaskResizable : 0u;
        m_Window.reset(new NSWindow(content, style, NSBackingStoreBuffered, true));
        if (!lion && fullscreen)
            m_Window->setLevel(NSMainMenuWindowLevel + 1);
        m_Window->setDelegate(m_WindowDelegate.get());
        m_Window->setAcceptsMouseMovedEvents(true);
        m_Window->setBlackBackground();
        m_Window->setContentView(std::unique_ptr<NSView>(s_MakeView ? s_MakeView(content) : new NSView(content)));
        // The window owns the view; m_View is a borrowed pointer and is valid only as long as the
        // window.
        m_View = m_Window->contentView();
        m_Window->makeFirstResponder(m_View);

        const NSRect frame = m_Window->frame();
        NSPoint origin;
        // Centres the window horizontally and places it near the top of the display. AppKit counts
        // y upwards, so on a display 1080 high a frame 800 high starts at 280 and is lowered to
        // 230, leaving 50 above it. A frame 1040 high starts at 40, which isn't over 60, and stays
        // against the top edge.
        origin.x = (bounds.size.width - frame.size.width) * 0.5 + bounds.origin.x;
        origin.y = bounds.size.height - frame.size.height;
        if (origin.y > 60)
            origin.y -= 50;
        origin.y += bounds.origin.y;
        m_Window->setFrameOrigin(origin);
        m_Window->setOptimizedDrawing(true);
        const std::string name = MainBundle::Name();
        m_Window->setTitle(name.empty() ? "Orvel Player" : name);
        m_Window->makeKeyAndOrderFront();
    }

    if (!fullscreen)
    {
        // A full-screen window skips this step: the size passed in is the size to draw at, not the
        // size of the window.
        NSRect content = m_Window->contentRect();
        if ((int)content.size.width != width || (int)content.size.height != height)
        {
            // Moves the bottom edge so that the top edge stays in place. Content 600 high at y 300
            // that grows to 720 moves to y 180, and its top remains at 900.
            content.origin.y -= (double)height - content.size.height;
            content.size = {(double)width, (double)height};
            m_Window->setFrame(m_Window->frameRectForContentRect(content), true, true);
        }
    }

    if (lion)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        // With this setting the window may enter native full screen at any time, so the behaviour
        // stays the same in windowed mode. Otherwise it follows the request.
        if (settings != nullptr && settings->macFullscreenMode == 2)
            m_Window->setCollectionBehavior(NSWindowCollectionBehaviorFullScreenPrimary);
        else
        {
            m_Window->setCollectionBehavior(fullscreen ? NSWindowCollectionBehaviorFullScreenPrimary : 0);
            if (fullscreen)
            {
                SetSystemUIMode(3, 0);
                NSApplicationSetPresentationOptions(42);
            }
            else
                SetSystemUIMode(0, 1);
        }
        // Comes after the collection behaviour, which decides whether AppKit lets the window enter
        // full screen.
        SetLionFullscreen(fullscreen);
    }
}

// The toggle flips whatever state the window is in, so it's called only when the state differs
// from the request. A second toggle would undo the first.
void ScreenManagerOSXStandalone::SetLionFullscreen(bool fullscreen)
{
    if (m_Window && m_Window->isFullScreen() != fullscreen)
        m_Window->toggleFullScreen();
}

void ScreenManagerOSXStandalone::ReleaseWindow()
{
    if (m_Window)
        m_Window->close();
    m_Window.reset();
    // The view was destroyed with its window, so the borrowed pointer must not outlive it.
    m_View = nullptr;
}

// Undoes the swap made in SetupDownscaledFullscreenFBO. A valid saved colour surface is the sign
// that a swap is in force, so a repeated call does nothing.
void ScreenManagerOSXStandalone::RestoreBackBuffer()
{
    if (!IsGfxDevice() || !m_SavedBackBufferColor.IsValid())
        return;
    GfxDevice& device = GetGfxDevice();
    // The device gets the saved records before they are deallocated below.
    device.SetBackBufferColorDepthSurface(m_SavedBackBufferColor.object, m_SavedBackBufferDepth.object);
    device.DeallocRenderSurface(m_SavedBackBufferColor.object);
    if (m_SavedBackBufferDepth.IsValid())
        device.DeallocRenderSurface(m_SavedBackBufferDepth.object);
    // Clearing the handles marks the swap as undone and prevents a second deallocation.
    m_SavedBackBufferColor.Reset();
    m_SavedBackBufferDepth.Reset();
    MakeBackBufferActive();
}

// Deletes the offscreen objects of whichever GL path made them, then lets the base class detach
// the context and release the displays. The base comes last because the deletions need the context
// and its functions.
void ScreenManagerOSXStandalone::ReleaseMode()
{
    if (!SupportsLionFullscreen())
        ReleaseWindow();
    if (!IsMetalDevice() && IsGfxDevice())
    {
        ScopedGLOwnership ownership;
        GLCalls gl;
        const bool haveGL = gl.Load();
        if (IsLegacyGLDevice())
        {
            if (haveGL)
            {
                gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
                if (m_DownscaleFramebuffer != 0)
                    gl.DeleteFramebuffers(1, &m_DownscaleFramebuffer);
                if (m_MultisampleFramebuffer != 0)
                    gl.DeleteFramebuffers(1, &m_MultisampleFramebuffer);
                if (m_MultisampleColorRenderbuffer != 0)
                    gl.DeleteRenderbuffers(1, &m_MultisampleColorRenderbuffer);
                if (m_DepthRenderbuffer != 0)
                    gl.DeleteRenderbuffers(1, &m_DepthRenderbuffer);
            }
            // The names are cleared even if no GL functions could be loaded, so a later call can't
            // delete names belonging to a different context.
            m_DownscaleFramebuffer = m_MultisampleFramebuffer = m_MultisampleColorRenderbuffer = m_DepthRenderbuffer = 0;
        }
        else
        {
            // The back buffer must stop referring to the downscaled surfaces before they are
            // destroyed.
            RestoreBackBuffer();
            GfxDevice& device = GetGfxDevice();
            if (m_DownscaledColor.IsValid())
                device.DestroyRenderSurface(m_DownscaledColor);
            if (m_DownscaledDepth.IsValid())
                device.DestroyRenderSurface(m_DownscaledDepth);
            if (haveGL && m_ResolveSurface.renderbuffer != 0)
                gl.DeleteRenderbuffers(1, &m_ResolveSurface.renderbuffer);
            if (haveGL && m_ResolveTarget != 0)
                gl.DeleteFramebuffers(1, &m_ResolveTarget);
            // A renderbuffer name of 0 also tells PreBlit that there is no separate resolve step.
            m_ResolveSurface = ResolveSurface();
            m_ResolveTarget = 0;
        }
    }
    // Both GL paths and Metal come through here. The legacy set-up makes a new native texture when
    // it finds none registered under this ID.
    if (IsGfxDevice() && HasBlitTexture())
        GetGfxDevice().DeleteTexture(GetBlitTexture()->GetTextureID());
    ScreenManagerOSX::ReleaseMode();
}

// Points drawing back at the window. Legacy GL clears gDefaultFBOGL and binds 0 directly; a core
// device gets its saved surfaces back or, if none were saved, binds 0 through the cache so that
// the cache stays correct.
void ScreenManagerOSXStandalone::RebindDefaultFramebuffer()
{
    if (!IsGfxDevice())
        return;
    if (IsLegacyGLDevice())
    {
        ScopedGLOwnership ownership;
        gDefaultFBOGL = 0;
        GLCalls gl;
        if (gl.Load())
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (m_SavedBackBufferColor.IsValid())
    {
        RestoreBackBuffer();
        return;
    }
    if (gGL != nullptr && IsCoreGLDevice())
    {
        gGL->BindFramebuffer(gl::kDrawFramebuffer, 0);
        gGL->BindFramebuffer(gl::kReadFramebuffer, 0);
    }
}

// Makes the buffers that a downscaled full-screen frame is drawn into; width and height are the
// drawing size, not the display's. The context must be current and earlier buffers must have been
// released, since the members are overwritten.
void ScreenManagerOSXStandalone::SetupDownscaledFullscreenFBO(int width, int height)
{
    ScopedGLOwnership ownership;
    const QualitySettings::QualitySetting* quality = CurrentQuality();
    // The quality setting is only a request; the count returned here is the one used for the
    // colour and depth buffers below.
    const int samples = ChooseSuitableFSAALevel(width, height, 4, 4, 1, quality != nullptr ? quality->antiAliasing : 0);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    GLCalls gl;
    if (!IsGfxDevice() || !gl.Load())
        return;
    GfxDevice& device = GetGfxDevice();
    ReportQualityFSAALevel("the downscaled full-screen buffer", width, height, samples);

    if (!IsLegacyGLDevice())
    {
        m_DownscaledColor = device.CreateRenderColorSurface(TextureID(), width, height, samples, 1, kTexDim2D,
                                                            (RenderTextureFormat)0, 2048u | (linear ? 4u : 0u));
        m_DownscaledDepth = device.CreateRenderDepthSurface(TextureID(), width, height, samples, kTexDim2D, (DepthBufferFormat)2, 2048u);
        // The copies are taken before the next call replaces the records, which could otherwise be
        // overwritten in place.
        m_SavedBackBufferColor = CopySurface(device, device.GetBackBufferColorSurface());
        m_SavedBackBufferDepth = CopySurface(device, device.GetBackBufferDepthSurface());
        device.SetBackBufferColorDepthSurface(m_DownscaledColor.object, m_DownscaledDepth.object);
        MakeBackBufferActive();
        // Without the scaled multisample blit, GL can't resolve samples and change the size in one
        // step. PreBlit then resolves into this single-sample buffer of the same size and scales
        // from there.
        if (samples >= 2 && !GetGraphicsCaps().gles.hasMultisampleBlitScaled)
        {
            const unsigned format = linear ? GL_SRGB8_ALPHA8 : GL_RGBA8;
            gl.GenRenderbuffers(1, &m_ResolveSurface.renderbuffer);
            gl.BindRenderbuffer(GL_RENDERBUFFER, m_ResolveSurface.renderbuffer);
            gl.RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
            m_ResolveSurface.width = width;
            m_ResolveSurface.height = height;
            m_ResolveSurface.samples = 0;
            m_ResolveSurface.dimension = kTexDim2D;
            m_ResolveSurface.flags = 1;
            m_ResolveSurface.format = format;
            gl.GenFramebuffers(1, &m_ResolveTarget);
            gl.BindFramebuffer(GL_FRAMEBUFFER, m_ResolveTarget);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ResolveSurface.renderbuffer);
            // The framebuffer was bound around the cache, so GL is set back to the recorded
            // bindings.
            RestoreCachedFramebuffers(gl);
        }
        return;
    }

    // The legacy device: the blit texture is the colour of an offscreen framebuffer.
    const unsigned colorFormat = linear ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    Texture* blit = GetBlitTexture();
    unsigned texture = (unsigned)(uintptr_t)TextureIdMap::QueryNativeTexture(blit->GetTextureID());
    // A native texture already registered for the blit texture is reused; otherwise a new one is
    // made and registered under its ID.
    if (texture == 0)
    {
        gl.GenTextures(1, &texture);
        TextureIdMap::UpdateTexture(blit->GetTextureID(), (intptr_t)texture);
    }
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data allocates the storage without filling it. The call also replaces storage of an
    // earlier size when the texture is reused.
    gl.TexImage2D(GL_TEXTURE_2D, 0, (int)colorFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &m_DownscaleFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_DownscaleFramebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // From here gDefaultFBOGL names the framebuffer to draw into. PreBlit takes a value other than
    // 0 as the sign that downscaling is on.
    gDefaultFBOGL = m_DownscaleFramebuffer;
    // With samples, drawing goes to a second, multisampled framebuffer, and the one with the
    // texture becomes the target that PreBlit resolves into.
    if (samples >= 2)
    {
        gl.GenFramebuffers(1, &m_MultisampleFramebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_MultisampleFramebuffer);
        gl.GenRenderbuffers(1, &m_MultisampleColorRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_MultisampleColorRenderbuffer);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, width, height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_MultisampleColorRenderbuffer);
        gDefaultFBOGL = m_MultisampleFramebuffer;
    }
    // Depth is attached to the framebuffer bound last, which is the one drawn into. Its sample
    // count has to equal that of the colour buffer, or GL treats the framebuffer as incomplete.
    gl.GenRenderbuffers(1, &m_DepthRenderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_DepthRenderbuffer);
    if (samples >= 2)
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    else
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthRenderbuffer);
}

// Copies the offscreen frame to the window, for example from 1280x720 to 1920x1080. A multisampled
// frame is first resolved at its own size if it can't be scaled directly. Returns without drawing
// when no downscaling is set up.
void ScreenManagerOSXStandalone::PreBlit()
{
    ScopedGLOwnership ownership;
    GLCalls gl;
    if (!gl.Load())
        return;
    const CGRect bounds = CGDisplayBounds(GetDisplayID());
    const int displayWidth = (int)bounds.size.width, displayHeight = (int)bounds.size.height;
    if (IsLegacyGLDevice() || !IsGfxDevice())
    {
        if (gDefaultFBOGL == 0)
            return;
        if (m_MultisampleFramebuffer != 0)
        {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_MultisampleFramebuffer);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DownscaleFramebuffer);
            // A multisampled source must be copied at equal size here, so this step only resolves
            // the samples and leaves the scaling to the next blit.
            gl.BlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, m_Width, m_Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        // RebindDefaultFramebuffer sets gDefaultFBOGL to 0. The value is put back after the blit
        // so that the next frame is drawn offscreen again.
        const uint32_t saved = gDefaultFBOGL;
        RebindDefaultFramebuffer();
        // The offscreen frame (the blit texture) scaled over the whole display.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_DownscaleFramebuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.BlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, displayWidth, displayHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gDefaultFBOGL = saved;
        return;
    }
    if (!m_DownscaledColor.IsValid())
        return;
    // The device's own framebuffer behind the back buffer: m_DownscaledColor is
    // the caller's handle, which a threaded device only maps on its side.
    uint32_t source = gles::GetFramebufferGLES().GetDefaultName();
    // Name 0 is the window's own framebuffer, so there would be no offscreen frame to copy.
    if (source == 0 || source == 0xFFFFFFFFu)
        return;
    if (m_ResolveSurface.renderbuffer != 0)
    {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_ResolveTarget);
        gl.BlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, m_Width, m_Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The scaling blit below then reads the resolved, single-sample copy.
        source = m_ResolveTarget;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A multisampled frame scaled in one blit needs the scaled-resolve filter;
    // linear filtering is only allowed from a single-sample source.
    const bool scaledResolve = m_ResolveSurface.renderbuffer == 0 && m_DownscaledColor.object->samples >= 2;
    gl.BlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, displayWidth, displayHeight, GL_COLOR_BUFFER_BIT,
                       scaledResolve ? GL_SCALED_RESOLVE_NICEST_EXT : GL_LINEAR);
    // GL is first brought back in line with the cache, then framebuffer 0 is bound through the
    // cache. Both agree afterwards, and the window is left bound.
    RestoreCachedFramebuffers(gl);
    if (gGL != nullptr)
    {
        gGL->BindFramebuffer(gl::kDrawFramebuffer, 0);
        gGL->BindFramebuffer(gl::kReadFramebuffer, 0);
    }
    else
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Works out the lock point before the base class reads it to move the pointer. It is the centre of
// the window or, without one, of the display.
void ScreenManagerOSXStandalone::SetLockCursor(CursorLockMode mode)
{
    if (mode == 1)
    {
        if (m_Window)
        {
            const NSRect frame = m_Window->frame();
            m_LockPointX = (int32_t)(frame.origin.x + frame.size.width * 0.5);
            // AppKit measures y from the bottom and the pointer call from the top, so the value is
            // flipped. A frame 600 high at y 200 on a screen 1080 high gives 1080 - 500 = 580.
            m_LockPointY = (int32_t)(m_Window->screenFrame().size.height - (frame.origin.y + frame.size.height * 0.5));
        }
        else
        {
            const CGRect bounds = CGDisplayBounds(GetDisplayID());
            m_LockPointX = (int32_t)(bounds.origin.x + bounds.size.width * 0.5);
            m_LockPointY = (int32_t)(bounds.origin.y + bounds.size.height * 0.5);
        }
    }
    ScreenManagerOSX::SetLockCursor(mode);
}

void ScreenManagerOSXStandalone::SetCursorInsideWindow(bool inside)
{
    // No sheets are attached to the window here.
    ScreenManager::SetCursorInsideWindow(inside);
}

// Tries once to go full screen at the desktop resolution. The flag is set before the attempt, so
// later calls return the first result, even if it was a failure.
bool ScreenManagerOSXStandalone::ActivateMultiDisplay()
{
    if (!m_MultiDisplayActivated)
    {
        m_MultiDisplayActivated = true;
        m_MultiDisplayEnabled = SetResolutionImmediate(m_DesktopResolution.width, m_DesktopResolution.height, true, 0);
    }
    return m_MultiDisplayEnabled;
}

// Gives the factor from window points to drawn pixels. A frame 1280 wide in a window 1920 wide
// gives about 0.667, so a pointer at 960 maps to 640. The factor stays 1 when the display mode is
// switched, when there is no window, or when its content is empty.
void ScreenManagerOSXStandalone::GetMouseScale(float& x, float& y) const
{
    x = y = 1.0f;
    if (!MustSwitchResolutionForFullscreenMode() && m_Window)
    {
        const NSRect content = m_Window->contentRect();
        if (content.size.width > 0 && content.size.height > 0)
        {
            x = (float)(m_Width / content.size.width);
            y = (float)(m_Height / content.size.height);
        }
    }
}

// Gives the top left corner of the content with y counted downwards. Content 600 high at y 200 on
// a screen 1080 high gives 1080 - 200 - 600 = 280. Without a window both values are 0.
void ScreenManagerOSXStandalone::GetMouseOrigin(float& x, float& y) const
{
    x = y = 0.0f;
    if (!m_Window)
        return;
    const NSRect content = m_Window->contentRect();
    x = (float)content.origin.x;
    y = (float)(NSScreen::mainScreenFrame().size.height - content.origin.y - content.size.height);
}

// Collects what the input code needs to turn pointer positions into screen positions. Returns
// false, with the geometry untouched, when there is no screen manager.
bool StandaloneInputScreenGeometry(InputScreenGeometry& geometry)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    geometry.fullScreen = screen->IsFullScreen();
    geometry.height = (float)screen->GetHeight();
    const ScreenManagerOSXStandalone* standalone = dynamic_cast<const ScreenManagerOSXStandalone*>(screen);
    const CGRect bounds = CGDisplayBounds(standalone != nullptr ? standalone->GetDisplayID() : CGMainDisplayID());
    geometry.displayOrigin = Vector2f((float)bounds.origin.x, (float)bounds.origin.y);
    // For another kind of screen manager the caller's mouse scale and origin stay as they were,
    // and the main display supplies the display origin.
    if (standalone != nullptr)
    {
        standalone->GetMouseScale(geometry.mouseScale.x, geometry.mouseScale.y);
        standalone->GetMouseOrigin(geometry.mouseOrigin.x, geometry.mouseOrigin.y);
    }
    return true;
}
