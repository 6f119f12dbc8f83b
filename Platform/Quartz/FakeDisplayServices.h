#pragma once

// Display services with displays and modes set by a test, recording what the
// player asks of them.

#include <functional>
#include <utility>

#include "Platform/Quartz/CGDisplay.h"

class FakeDisplayServices : public DisplayServices
{
public:
    struct Display
    {
        CGDirectDisplayID id = 1;
        CGRect bounds = {{0, 0}, {1280, 1024}};
        CGSize physicalSize = {0, 0};
        bool hasModes = true;
        CGDisplayModeList modes;
        bool hasCurrentMode = true;
        CGDisplayMode currentMode;
    };

    /// One display of `width` x `height` at `refreshRate` whose list holds that mode.
    FakeDisplayServices(int width = 1280, int height = 1024, int refreshRate = 60);
    /// Installs itself for its lifetime.
    void Install();
    ~FakeDisplayServices() override;

    std::vector<Display> displays;
    /// Decides whether SetMode succeeds (default: always).
    std::function<bool(const CGDisplayMode&)> acceptMode;

    // Records.
    std::vector<CGDisplayMode> setModes;
    int captures = 0, releases = 0;
    bool captured = false;
    bool cursorVisible = true;
    bool cursorAssociated = true;
    std::vector<CGPoint> warps;
    std::vector<std::pair<int, int>> systemUIModes;

    std::vector<CGDirectDisplayID> Displays() override;
    CGDirectDisplayID MainDisplay() override;
    CGRect Bounds(CGDirectDisplayID display) override;
    CGSize PhysicalSize(CGDirectDisplayID display) override;
    bool CopyAllModes(CGDirectDisplayID display, CGDisplayModeList& modes) override;
    bool CopyCurrentMode(CGDirectDisplayID display, CGDisplayMode& mode) override;
    CGError SetMode(CGDirectDisplayID display, const CGDisplayMode& mode) override;
    CGError CaptureAll() override;
    CGError ReleaseAll() override;
    CGError ShowCursor(CGDirectDisplayID display) override;
    CGError HideCursor(CGDirectDisplayID display) override;
    CGError WarpCursor(CGPoint point) override;
    CGError AssociateMouseAndCursor(bool connected) override;
    void SetSystemUIMode(int mode, int options) override;

    Display* Find(CGDirectDisplayID display);

private:
    bool m_Installed = false;
    DisplayServices* m_Previous = nullptr;
};
