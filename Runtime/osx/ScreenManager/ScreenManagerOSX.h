#pragma once

// The screen manager that knows the displays: their modes, switching a
// display's mode for full screen, size, DPI and desktop resolution, the cursor,
// and batch mode. The displays come from the Quartz layer (the X server's, a
// synthetic one without a server, or a test's fake).

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/ScreenManager.h"

struct GraphicsContextGL;
typedef GraphicsContextGL* GraphicsContextHandle;

class ScreenManagerOSX : public ScreenManager
{
public:
    ScreenManagerOSX();
    ~ScreenManagerOSX() override;

    Resolution GetCurrentResolution() const override;
    bool GetShowCursor() const override { return m_ShowCursor; }
    void SetShowCursor(bool show) override;
    CursorLockMode GetLockCursor() const override { return m_LockCursor; }
    void SetLockCursor(CursorLockMode mode) override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    float GetDPI() const override;

    /// The modes of the display: 32-bit and safe only, those the player
    /// settings' aspect ratios allow, merged by size, sorted by width then height.
    Resolutions GetResolutions(int preferredRefreshRate, bool limitToDesktop) override;
    /// Stores each size plus 0.5, truncated (the player never calls it).
    virtual void SetupScreenManagerEditor(float width, float height);
    virtual void ReleaseMode();

    /// m_DisplayID, or the main display's ID when it is 0.
    uint32_t GetDisplayID() const;
    void SetDisplayID(uint32_t displayID) { m_DisplayID = displayID; }
    bool SwitchToBatchmode();
    /// Captures the displays and switches to the mode of that size and rate,
    /// attaching the context to the whole display.
    bool SetFullscreenMode(GraphicsContextHandle context, int width, int height, int refreshRate);
    /// Tries the closest modes in turn; writes the size set back.
    bool SetFullscreenResolutionRobustly(int& width, int& height, int refreshRate, bool limitToDesktop, GraphicsContextHandle context);
    void WillChangeMode(const std::vector<int>&) {}
    void DidChangeScreenMode(int width, int height, bool fullscreen, GraphicsContextHandle context);

    const Resolution& GetDesktopResolution() const { return m_DesktopResolution; }
    int GetLockPointX() const { return m_LockPointX; }
    int GetLockPointY() const { return m_LockPointY; }
    bool IsCursorVisible() const { return m_CursorVisible; }

protected:
    /// Whether the graphics device is the Metal one (no GL context work then).
    static bool IsMetalDevice();

    uint32_t m_DisplayID;
    bool m_ShowCursor;
    CursorLockMode m_LockCursor;
    bool m_CursorVisible;
    Resolution m_DesktopResolution;
    int32_t m_LockPointX;
    int32_t m_LockPointY;
    int32_t m_Width;
    int32_t m_Height;
};
