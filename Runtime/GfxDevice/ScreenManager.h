#pragma once

// The player's screen: its size, full-screen state, resolution requests,
// cursor visibility and lock, and orientation. Script requests are recorded
// and applied together at the end of the frame by SetRequestedResolution.

#include <cstdint>
#include <vector>

class ChannelAssigns;
class LowerResBlitTexture;
namespace Orvel
{
class Material;
}

/// How the screen makes and binds its blit objects, which are the texture and
/// shader areas' objects. The shader area installs them before main
/// (Runtime/Shaders/Material.cpp); without them the screen has no blit texture
/// and no blit material.
struct ScreenBlitHooks
{
    /// A new blit texture, hidden and not saved; null when none can be made.
    LowerResBlitTexture* (*createTexture)();
    /// Sizes texture to width x height and activates the first pass of the blit
    /// material, making it into material on first use; the pass's channels.
    const ChannelAssigns* (*setMaterial)(LowerResBlitTexture& texture, int width, int height,
                                         Orvel::Material*& material);
};
void SetScreenBlitHooks(const ScreenBlitHooks& hooks);
const ScreenBlitHooks& GetScreenBlitHooks();

typedef int32_t CursorLockMode;
typedef int32_t ScreenOrientation;
typedef int32_t EnabledOrientation;

class ScreenManager
{
public:
    struct Resolution
    {
        int32_t width;
        int32_t height;
        int32_t refreshRate;
    };
    typedef std::vector<Resolution> Resolutions;

    ScreenManager();
    virtual ~ScreenManager();

    virtual void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    /// Applies the pending requests; false when none is pending.
    virtual bool SetRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual void SetupDisplay(int) {}
    virtual Resolutions GetResolutions(int refreshRate, bool) { (void)refreshRate; return Resolutions(); }
    virtual Resolution GetSystemResolution() const { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual CursorLockMode GetLockCursor() const { return 0; }
    virtual void SetLockCursor(CursorLockMode) {}
    virtual bool GetAllowLayeredRendering() const { return true; }
    virtual void SetAllowLayeredRendering(bool) {}
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayEnabled() const { return false; }
    /// Multi-display mode: the main display full screen at the desktop size (once); false: none.
    virtual bool ActivateMultiDisplay() { return false; }
    virtual void RequestOrientation(ScreenOrientation orientation) { m_RequestedOrientation = orientation; }
    virtual ScreenOrientation GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(ScreenOrientation orientation) { m_ScreenOrientation = orientation; }
    virtual void SetIsOrientationEnabled(EnabledOrientation bits, bool enabled);

    void RequestSetFullscreen(bool fullscreen) { m_RequestedFullscreen = fullscreen ? 1 : 0; }
    bool HasFullscreenRequested() const { return m_RequestedFullscreen == 1; }
    /// The pending requests, each -1 when not requested (full screen: 0 or 1).
    void GetRequestedResolution(int& width, int& height, int& fullscreen, int& refreshRate) const { width = m_RequestedWidth; height = m_RequestedHeight; fullscreen = m_RequestedFullscreen; refreshRate = m_RequestedRefreshRate; }
    void SetIsFullScreenImmediate(bool fullscreen);
    /// The index of the entry nearest in |dw| + |dh| (the first of equal ones); -1 when empty.
    int FindClosestResolution(const Resolutions& resolutions, int width, int height) const;
    void RegisterDidSwitchResolutions(void (*callback)()) { m_DidSwitchResolutions = callback; }
    void SetAllowCursorHide(bool allow);
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    EnabledOrientation GetEnabledOrientations() const { return m_EnabledOrientations; }
    ScreenOrientation GetRequestedOrientation() const { return m_RequestedOrientation; }
    /// Orientation enables from the four auto-rotation flags (index 0..3 → bits 1, 2, 8, 4).
    void EnableOrientationsFromFlags(const bool allowed[4]);
    /// The same from the player settings' four auto-rotation flags (nothing without settings).
    void EnableOrientationsFromPlayerSettings();
    /// The player settings' default orientation 0..3 as a screen orientation (1, 2, 4, 3); others do nothing.
    void SetConcreteOrientationFromPlayerSettings(int setting);
    void RequestConcreteOrientationFromPlayerSettings(int setting);

    bool HasBlitTexture() const { return m_BlitTexture != nullptr; }
    /// The blit material, null until the first SetBlitMaterial.
    Orvel::Material* GetBlitMaterial() const { return m_BlitMaterial; }
    /// The texture standing for the lower-resolution frame, made on first use
    /// (null without the blit hooks).
    LowerResBlitTexture* GetBlitTexture();
    /// Sizes the blit texture to the screen and activates the blit material's
    /// first pass; its channel assignments, or null while there is no material.
    const ChannelAssigns* SetBlitMaterial();

protected:
    int32_t m_RequestedWidth;
    int32_t m_RequestedHeight;
    int32_t m_RequestedFullscreen;
    int32_t m_RequestedRefreshRate;
    void (*m_DidSwitchResolutions)();
    bool m_AllowCursorHide;
    bool m_AllowCursorLock;
    bool m_CursorInWindow;
    bool m_IsFullscreen;
    EnabledOrientation m_EnabledOrientations;
    ScreenOrientation m_ScreenOrientation;
    ScreenOrientation m_RequestedOrientation;
    LowerResBlitTexture* m_BlitTexture;
    Orvel::Material* m_BlitMaterial;
};

/// A screen manager without a window: its size is the GL screen's until a
/// size is set, and mode changes only record the new mode.
class HeadlessScreenManager : public ScreenManager
{
public:
    int GetWidth() const override;
    int GetHeight() const override;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    void SetSize(int width, int height) { m_Width = width; m_Height = height; }

    int setResolutionCalls = 0;
    int lastRefreshRate = 0;
    bool showCursor = true;
    CursorLockMode lockCursor = 0;
    bool GetShowCursor() const override { return showCursor; }
    void SetShowCursor(bool show) override { showCursor = show; }
    CursorLockMode GetLockCursor() const override { return lockCursor; }
    void SetLockCursor(CursorLockMode mode) override { lockCursor = mode; }

private:
    int m_Width = -1;
    int m_Height = -1;
};

/// Makes the screen manager: the installed factory's outside batch mode (the
/// player's window), else a headless one.
void InitScreenManager();
void ReleaseScreenManager();
/// The screen manager of a windowed player (null: none, always headless).
void SetScreenManagerFactory(ScreenManager* (*factory)());
/// The screen manager, or null before InitScreenManager and after ReleaseScreenManager.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
/// The screen manager when it is the headless one (tests and headless runs), else null.
HeadlessScreenManager* GetHeadlessScreenManagerPtr();
