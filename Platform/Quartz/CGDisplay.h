#pragma once

// Quartz display services: displays, their modes (as dictionaries of numbers
// and a pixel encoding), mode switches, display capture, the cursor and the
// system UI mode. Everything goes through one DisplayServices object: the X
// server's (RandR) by default, one synthetic 640 x 480 display without an X
// server, or a fake that tests install.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef uint32_t CGDirectDisplayID;
typedef uint32_t CGOpenGLDisplayMask;
typedef int32_t CGError;
enum { kCGErrorSuccess = 0, kCGErrorFailure = 1000, kCGErrorIllegalArgument = 1001 };

struct CGPoint { double x, y; };
struct CGSize { double width, height; };
struct CGRect { CGPoint origin; CGSize size; };

/// The pixel encoding of 32-bit modes.
extern const char* const kIO32BitDirectPixels;
/// The pixel encoding of 16-bit modes.
extern const char* const kIO16BitDirectPixels;

/// One display mode: numbers under "Width", "Height", "RefreshRate",
/// "BitsPerPixel", "kCGDisplayModeIsSafeForHardware" and "Mode" (the mode's
/// identity), plus its pixel encoding.
struct CGDisplayMode
{
    std::map<std::string, int64_t> numbers;
    std::string pixelEncoding;
};
typedef std::vector<CGDisplayMode> CGDisplayModeList;

/// The number under `key`; 0 when absent.
int64_t CGDisplayModeGetNumber(const CGDisplayMode& mode, const char* key);
/// A 32-bit or 16-bit mode safe for the hardware (tests and the synthetic display).
CGDisplayMode CGMakeDisplayMode(int width, int height, int refreshRate, int bitsPerPixel = 32, bool safe = true, int64_t identity = 0);

/// What the functions below ask. Tests derive from it (FakeDisplayServices).
class DisplayServices
{
public:
    virtual ~DisplayServices() = default;
    virtual std::vector<CGDirectDisplayID> Displays() = 0;
    virtual CGDirectDisplayID MainDisplay() = 0;
    virtual CGRect Bounds(CGDirectDisplayID display) = 0;
    /// Physical size in millimetres (0 x 0 when unknown).
    virtual CGSize PhysicalSize(CGDirectDisplayID display) = 0;
    /// False when the display gives no mode list.
    virtual bool CopyAllModes(CGDirectDisplayID display, CGDisplayModeList& modes) = 0;
    /// False when the display has no current mode.
    virtual bool CopyCurrentMode(CGDirectDisplayID display, CGDisplayMode& mode) = 0;
    virtual CGError SetMode(CGDirectDisplayID display, const CGDisplayMode& mode) = 0;
    virtual CGError CaptureAll() = 0;
    virtual CGError ReleaseAll() = 0;
    virtual CGError ShowCursor(CGDirectDisplayID display) = 0;
    virtual CGError HideCursor(CGDirectDisplayID display) = 0;
    virtual CGError WarpCursor(CGPoint point) = 0;
    virtual CGError AssociateMouseAndCursor(bool connected) = 0;
    virtual void SetSystemUIMode(int mode, int options) = 0;
};

/// Installs the services (null: back to the default one); returns the previous.
DisplayServices* SetDisplayServices(DisplayServices* services);
DisplayServices& GetDisplayServices();

CGDirectDisplayID CGMainDisplayID();
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count);
CGRect CGDisplayBounds(CGDirectDisplayID display);
/// The displays whose bounds contain point (display space), at most maxDisplays.
CGError CGGetDisplaysWithPoint(CGPoint point, uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count);
CGSize CGDisplayScreenSize(CGDirectDisplayID display);
bool CGDisplayCopyAllDisplayModes(CGDirectDisplayID display, CGDisplayModeList* modes);
bool CGDisplayCopyDisplayMode(CGDirectDisplayID display, CGDisplayMode* mode);
CGError CGDisplaySetDisplayMode(CGDirectDisplayID display, const CGDisplayMode& mode);
CGError CGCaptureAllDisplays();
CGError CGReleaseAllDisplays();
/// Bit n for the n-th active display (1 for the first).
CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGWarpMouseCursorPosition(CGPoint point);
CGError CGAssociateMouseAndMouseCursorPosition(bool connected);
/// The system UI mode (0 normal, 3 all hidden) with its options.
void SetSystemUIMode(int mode, int options);
