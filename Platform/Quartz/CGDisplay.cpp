/*
 * Quartz display calls are answered here by passing them to whichever DisplayServices object is
 * current: an installed one if present, otherwise a default built on first use. The functions look
 * that object up again on each call, so a swap takes effect at the next call. Display lookups by
 * point and by mask bit are worked out here from the list the services return, and therefore
 * depend on its order.
 */
#include "Platform/Quartz/CGDisplay.h"

#include <memory>
#include <mutex>

const char* const kIO32BitDirectPixels = "--------RRRRRRRRGGGGGGGGBBBBBBBB";
const char* const kIO16BitDirectPixels = "-RRRRRGGGGGBBBBB";

DisplayServices* CreateDefaultDisplayServices(); // XRandRDisplayServices.cpp

namespace
{
// Not owned: whoever installs the object must keep it alive until another pointer or null replaces
// it.
DisplayServices* s_Installed = nullptr;
// Owned here and kept while another object is installed, so going back to the default reuses the
// same instance.
std::unique_ptr<DisplayServices> s_Default;
std::mutex s_DefaultMutex;
} // namespace

int64_t CGDisplayModeGetNumber(const CGDisplayMode& mode, const char* key)
{
    // find, unlike operator[], works on a const map and adds no entry. A stored 0 and a missing
    // key look the same to the caller.
    auto it = mode.numbers.find(key);
    return it != mode.numbers.end() ? it->second : 0;
}

CGDisplayMode CGMakeDisplayMode(int width, int height, int refreshRate, int bitsPerPixel, bool safe, int64_t identity)
{
    CGDisplayMode mode;
    mode.numbers["Width"] = width;
    mode.numbers["Height"] = height;
    mode.numbers["RefreshRate"] = refreshRate;
    mode.numbers["BitsPerPixel"] = bitsPerPixel;
    // An unsafe mode leaves the key out, which CGDisplayModeGetNumber reads back as 0.
    if (safe)
        mode.numbers["kCGDisplayModeIsSafeForHardware"] = 1;
    mode.numbers["Mode"] = identity;
    // Any depth other than 32 gets the 16-bit encoding, even 24.
    mode.pixelEncoding = bitsPerPixel == 32 ? kIO32BitDirectPixels : kIO16BitDirectPixels;
    return mode;
}

DisplayServices* SetDisplayServices(DisplayServices* services)
{
    DisplayServices* previous = s_Installed;
    s_Installed = services;
    return previous;
}

DisplayServices& GetDisplayServices()
{
    if (s_Installed != nullptr)
        return *s_Installed;
    // The lock keeps two simultaneous first calls from each creating a default.
    std::lock_guard<std::mutex> lock(s_DefaultMutex);
    if (!s_Default)
        s_Default.reset(CreateDefaultDisplayServices());
    return *s_Default;
}

CGDirectDisplayID CGMainDisplayID()
{
    return GetDisplayServices().MainDisplay();
}

CGError CGGetDisplaysWithPoint(CGPoint point, uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count)
{
    uint32_t n = 0;
    for (CGDirectDisplayID id : GetDisplayServices().Displays())
    {
        // The limit holds even when displays is null, so a maxDisplays of 0 gives a count of 0.
        if (n >= maxDisplays)
            break;
        const CGRect b = CGDisplayBounds(id);
        // Right and bottom edges are excluded so that adjoining displays don't both match: with
        // 640-wide displays at x = 0 and x = 640, the point x = 640 belongs to the second alone.
        if (point.x >= b.origin.x && point.x < b.origin.x + b.size.width && point.y >= b.origin.y && point.y < b.origin.y + b.size.height)
        {
            if (displays != nullptr)
                displays[n] = id;
            ++n;
        }
    }
    if (count != nullptr)
        *count = n;
    return kCGErrorSuccess;
}

CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count)
{
    std::vector<CGDirectDisplayID> list = GetDisplayServices().Displays();
    uint32_t n = 0;
    for (CGDirectDisplayID id : list)
    {
        // With a null array maxDisplays is ignored and count receives the full total, so a caller
        // can ask for the size first.
        if (displays != nullptr && n >= maxDisplays)
            break;
        if (displays != nullptr)
            displays[n] = id;
        ++n;
    }
    if (count != nullptr)
        *count = n;
    return kCGErrorSuccess;
}

CGRect CGDisplayBounds(CGDirectDisplayID display)
{
    return GetDisplayServices().Bounds(display);
}

CGSize CGDisplayScreenSize(CGDirectDisplayID display)
{
    return GetDisplayServices().PhysicalSize(display);
}

bool CGDisplayCopyAllDisplayModes(CGDirectDisplayID display, CGDisplayModeList* modes)
{
    // Filling a local list leaves the caller's modes untouched on failure; a null modes just tests
    // whether a list is available.
    CGDisplayModeList list;
    if (!GetDisplayServices().CopyAllModes(display, list))
        return false;
    if (modes != nullptr)
        *modes = std::move(list);
    return true;
}

bool CGDisplayCopyDisplayMode(CGDirectDisplayID display, CGDisplayMode* mode)
{
    CGDisplayMode current;
    if (!GetDisplayServices().CopyCurrentMode(display, current))
        return false;
    if (mode != nullptr)
        *mode = std::move(current);
    return true;
}

CGError CGDisplaySetDisplayMode(CGDirectDisplayID display, const CGDisplayMode& mode)
{
    return GetDisplayServices().SetMode(display, mode);
}

CGError CGCaptureAllDisplays()
{
    return GetDisplayServices().CaptureAll();
}

CGError CGReleaseAllDisplays()
{
    return GetDisplayServices().ReleaseAll();
}

CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID display)
{
    std::vector<CGDirectDisplayID> list = GetDisplayServices().Displays();
    // The mask has 32 bits, so later displays get 0, as do unknown ones. The third display has i =
    // 2 and yields 1u << 2 = 4.
    for (size_t i = 0; i < list.size() && i < 32; ++i)
        if (list[i] == display)
            return 1u << i;
    return 0;
}

CGError CGDisplayShowCursor(CGDirectDisplayID display)
{
    return GetDisplayServices().ShowCursor(display);
}

CGError CGDisplayHideCursor(CGDirectDisplayID display)
{
    return GetDisplayServices().HideCursor(display);
}

CGError CGWarpMouseCursorPosition(CGPoint point)
{
    return GetDisplayServices().WarpCursor(point);
}

CGError CGAssociateMouseAndMouseCursorPosition(bool connected)
{
    return GetDisplayServices().AssociateMouseAndCursor(connected);
}

void SetSystemUIMode(int mode, int options)
{
    GetDisplayServices().SetSystemUIMode(mode, options);
}
