/*
 * Answers display queries from the public `displays` vector, which a test can edit directly, and
 * notes requests in public fields instead of touching a screen. Unknown display IDs yield zero
 * sizes, false or a failure. SetMode is the one request that changes what later queries return.
 * Between Install and destruction the global display services point at this object, so it must not
 * outlive the services it replaced.
 */
#include "Platform/Quartz/FakeDisplayServices.h"

FakeDisplayServices::FakeDisplayServices(int width, int height, int refreshRate)
{
    Display display;
    display.bounds = {{0, 0}, {(double)width, (double)height}};
    display.currentMode = CGMakeDisplayMode(width, height, refreshRate);
    display.modes.push_back(display.currentMode);
    displays.push_back(display);
}

void FakeDisplayServices::Install()
{
    // Only the first call saves the predecessor. A second save would store this object itself, and
    // the destructor would then reinstall it as it dies.
    if (!m_Installed)
        m_Previous = SetDisplayServices(this);
    m_Installed = true;
}

FakeDisplayServices::~FakeDisplayServices()
{
    if (m_Installed)
        SetDisplayServices(m_Previous);
}

FakeDisplayServices::Display* FakeDisplayServices::Find(CGDirectDisplayID display)
{
    // With duplicate IDs the first entry wins. The pointer is into the vector, so adding or
    // removing displays can invalidate it.
    for (Display& d : displays)
        if (d.id == display)
            return &d;
    return nullptr;
}

std::vector<CGDirectDisplayID> FakeDisplayServices::Displays()
{
    std::vector<CGDirectDisplayID> ids;
    for (const Display& d : displays)
        ids.push_back(d.id);
    return ids;
}

CGDirectDisplayID FakeDisplayServices::MainDisplay()
{
    // The order of the vector decides which display is the main one.
    return displays.empty() ? 0 : displays.front().id;
}

CGRect FakeDisplayServices::Bounds(CGDirectDisplayID display)
{
    Display* d = Find(display);
    return d != nullptr ? d->bounds : CGRect{{0, 0}, {0, 0}};
}

CGSize FakeDisplayServices::PhysicalSize(CGDirectDisplayID display)
{
    Display* d = Find(display);
    return d != nullptr ? d->physicalSize : CGSize{0, 0};
}

bool FakeDisplayServices::CopyAllModes(CGDirectDisplayID display, CGDisplayModeList& modes)
{
    Display* d = Find(display);
    // Clearing hasModes lets a test play a known display without a mode list; `modes` is then left
    // as it was.
    if (d == nullptr || !d->hasModes)
        return false;
    modes = d->modes;
    return true;
}

bool FakeDisplayServices::CopyCurrentMode(CGDirectDisplayID display, CGDisplayMode& mode)
{
    Display* d = Find(display);
    if (d == nullptr || !d->hasCurrentMode)
        return false;
    mode = d->currentMode;
    return true;
}

CGError FakeDisplayServices::SetMode(CGDirectDisplayID display, const CGDisplayMode& mode)
{
    // Recorded before any check, so refused requests and unknown displays show up too.
    setModes.push_back(mode);
    Display* d = Find(display);
    if (d == nullptr || (acceptMode && !acceptMode(mode)))
        return kCGErrorFailure;
    d->currentMode = mode;
    d->hasCurrentMode = true;
    // Only the size follows the mode; the origin stays.
    d->bounds.size = {(double)CGDisplayModeGetNumber(mode, "Width"), (double)CGDisplayModeGetNumber(mode, "Height")};
    return kCGErrorSuccess;
}

CGError FakeDisplayServices::CaptureAll()
{
    ++captures;
    captured = true;
    return kCGErrorSuccess;
}

CGError FakeDisplayServices::ReleaseAll()
{
    ++releases;
    captured = false;
    return kCGErrorSuccess;
}

CGError FakeDisplayServices::ShowCursor(CGDirectDisplayID)
{
    cursorVisible = true;
    return kCGErrorSuccess;
}

CGError FakeDisplayServices::HideCursor(CGDirectDisplayID)
{
    cursorVisible = false;
    return kCGErrorSuccess;
}

CGError FakeDisplayServices::WarpCursor(CGPoint point)
{
    warps.push_back(point);
    return kCGErrorSuccess;
}

CGError FakeDisplayServices::AssociateMouseAndCursor(bool connected)
{
    cursorAssociated = connected;
    return kCGErrorSuccess;
}

void FakeDisplayServices::SetSystemUIMode(int mode, int options)
{
    systemUIModes.emplace_back(mode, options);
}
