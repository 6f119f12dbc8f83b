#pragma once

// Quartz event queries: the cursor location of a fresh event, the system's
// last mouse delta, and the modifier flags of the HID system state. Over the
// X server's pointer and keyboard state; without a server every answer is 0.

#include <cstdint>
#include <memory>

#include "Platform/Quartz/CGDisplay.h"

typedef uint64_t CGEventFlags;

enum
{
    kCGEventFlagMaskAlphaShift = 0x00010000,
    kCGEventFlagMaskShift = 0x00020000,
    kCGEventFlagMaskControl = 0x00040000,
    kCGEventFlagMaskAlternate = 0x00080000,
    kCGEventFlagMaskCommand = 0x00100000,
    // The device-dependent left and right bits.
    kCGEventFlagMaskLeftControl = 0x00000001,
    kCGEventFlagMaskLeftShift = 0x00000002,
    kCGEventFlagMaskRightShift = 0x00000004,
    kCGEventFlagMaskLeftCommand = 0x00000008,
    kCGEventFlagMaskRightCommand = 0x00000010,
    kCGEventFlagMaskLeftAlternate = 0x00000020,
    kCGEventFlagMaskRightAlternate = 0x00000040,
    kCGEventFlagMaskRightControl = 0x00002000
};

enum CGEventSourceStateID
{
    kCGEventSourceStatePrivate = -1,
    kCGEventSourceStateCombinedSessionState = 0,
    kCGEventSourceStateHIDSystemState = 1
};

/// An event as CGEventCreate makes it: where the cursor was.
struct __CGEvent
{
    CGPoint location;
};
typedef __CGEvent* CGEventRef;
typedef void* CGEventSourceRef;

/// What the functions below ask. Tests install a fake.
class EventServices
{
public:
    virtual ~EventServices() = default;
    /// The cursor in global coordinates (top left of the main display, y down).
    virtual CGPoint PointerLocation() = 0;
    /// The pointer's movement since the previous call.
    virtual void LastMouseDelta(int32_t& dx, int32_t& dy) = 0;
    virtual CGEventFlags FlagsState(CGEventSourceStateID state) = 0;
};

/// Installs the services (null: back to the default one); returns the previous.
EventServices* SetEventServices(EventServices* services);
EventServices& GetEventServices();
/// Services over the X server of DISPLAY, as the default one. Without raw
/// motion the delta is the pointer's difference between calls, as on a server
/// without XInput 2 (tests take that path this way).
std::unique_ptr<EventServices> CreateXEventServices(bool useRawMotion);

/// A new event holding the current cursor location; release with CGEventRelease.
CGEventRef CGEventCreate(CGEventSourceRef source);
void CGEventRelease(CGEventRef event);
CGPoint CGEventGetLocation(CGEventRef event);
void CGGetLastMouseDelta(int32_t* deltaX, int32_t* deltaY);
CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID state);
