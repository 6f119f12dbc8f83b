/*
 * Answers cursor, mouse movement and modifier queries by passing each one to a single current
 * EventServices object: the one installed through SetEventServices, or else a static one over X11.
 * The X11 object connects on its first query and remembers a failure, after which its answers are
 * zero. Movement comes from queued XInput 2 raw motion where that could be selected, otherwise
 * from the difference between two pointer positions. Either way a call uses up the movement it
 * reports, so two callers polling the same object share the motion between them.
 */
#include "Platform/Quartz/CGEvent.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <linux/input-event-codes.h>

#include <cstdlib>

namespace
{
// The X server's pointer and keyboard; a display of its own, opened on first use.
class XEventServices : public EventServices
{
public:
    explicit XEventServices(bool useRawMotion = true) : m_UseRawMotion(useRawMotion) {}
    ~XEventServices() override
    {
        if (m_X != nullptr)
            XCloseDisplay(m_X);
    }

    CGPoint PointerLocation() override
    {
        // Without a connection QueryPointer leaves these untouched, so the ignored result still
        // yields (0, 0).
        int x = 0, y = 0;
        QueryPointer(x, y);
        return CGPoint{static_cast<double>(x), static_cast<double>(y)};
    }

    void LastMouseDelta(int32_t& dx, int32_t& dy) override
    {
        int x = 0, y = 0;
        dx = dy = 0;
        // True even when nothing moved, so the position difference below never mixes with raw
        // motion on one object.
        if (ReadRawMotion(dx, dy))
            return;
        // A failed query reports no movement and keeps the old position; the next good one then
        // covers the whole distance.
        if (!QueryPointer(x, y))
            return;
        // The first call only records a position. With the pointer at (100, 200) and then at (130,
        // 190), the calls give (0, 0) and (30, -10).
        if (m_HasLast)
        {
            dx = x - m_LastX;
            dy = y - m_LastY;
        }
        m_HasLast = true;
        m_LastX = x;
        m_LastY = y;
    }

    // The state ID is ignored: every source gets the live keyboard state.
    CGEventFlags FlagsState(CGEventSourceStateID) override
    {
        ::Display* x = Connection();
        if (x == nullptr)
            return 0;
        // One bit for each of the 256 possible X key codes.
        char keys[32] = {};
        XQueryKeymap(x, keys);
        CGEventFlags flags = 0;
        // Left and right bits from the held modifier keys by their position
        // (X key codes are evdev codes plus 8), the independent bits from
        // either side.
        const struct { int evdev; CGEventFlags bit; CGEventFlags independent; } kModifiers[] = {
            {KEY_LEFTSHIFT, kCGEventFlagMaskLeftShift, kCGEventFlagMaskShift},
            {KEY_RIGHTSHIFT, kCGEventFlagMaskRightShift, kCGEventFlagMaskShift},
            {KEY_LEFTCTRL, kCGEventFlagMaskLeftControl, kCGEventFlagMaskControl},
            {KEY_RIGHTCTRL, kCGEventFlagMaskRightControl, kCGEventFlagMaskControl},
            {KEY_LEFTALT, kCGEventFlagMaskLeftAlternate, kCGEventFlagMaskAlternate},
            {KEY_RIGHTALT, kCGEventFlagMaskRightAlternate, kCGEventFlagMaskAlternate},
            {KEY_LEFTMETA, kCGEventFlagMaskLeftCommand, kCGEventFlagMaskCommand},
            {KEY_RIGHTMETA, kCGEventFlagMaskRightCommand, kCGEventFlagMaskCommand},
        };
        for (const auto& modifier : kModifiers)
        {
            // KEY_LEFTSHIFT is 42, so its X code is 50: byte 6, bit 2 of the key map.
            const int code = modifier.evdev + 8;
            if ((keys[code / 8] >> (code % 8)) & 1)
                flags |= modifier.bit | modifier.independent;
        }
        // Caps Lock counts while it is locked, not while its key is down, so the key map can't
        // supply it.
        XkbStateRec state;
        if (XkbGetState(x, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask) != 0)
            flags |= kCGEventFlagMaskAlphaShift;
        return flags;
    }

private:
    ::Display* Connection()
    {
        if (!m_Tried)
        {
            // Set before the attempt so that a failure is not retried on each query. A DISPLAY set
            // after the first query therefore goes unnoticed by this object.
            m_Tried = true;
            if (std::getenv("DISPLAY") != nullptr)
                m_X = XOpenDisplay(nullptr);
            if (m_X != nullptr && m_UseRawMotion)
                SelectRawMotion();
        }
        return m_X;
    }

    // Raw motion of every pointer (XInput 2), so movement counts even when
    // the cursor is held in place or stands at a screen edge.
    void SelectRawMotion()
    {
        int event = 0, error = 0;
        // The opcode is kept because ReadRawMotion recognises XInput events by it.
        if (!XQueryExtension(m_X, "XInputExtension", &m_XIOpcode, &event, &error))
            return;
        // The client has to announce the XInput 2 version it speaks before it uses other XInput 2
        // requests.
        int major = 2, minor = 0;
        if (XIQueryVersion(m_X, &major, &minor) != Success)
            return;
        unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask, XI_RawMotion);
        XIEventMask eventMask;
        eventMask.deviceid = XIAllMasterDevices;
        eventMask.mask_len = sizeof(mask);
        eventMask.mask = mask;
        // Raw events are delivered to root windows only, hence the selection there.
        if (XISelectEvents(m_X, DefaultRootWindow(m_X), &eventMask, 1) == Success)
        {
            // Waits until the server has handled the selection, so motion from here on is counted.
            XSync(m_X, False);
            m_RawMotion = true;
        }
    }

    // The sum of the raw motion since the last call; false without XInput 2.
    bool ReadRawMotion(int32_t& dx, int32_t& dy)
    {
        if (Connection() == nullptr || !m_RawMotion)
            return false;
        // The round trip brings in the events the server has already sent, so the loop sees all
        // motion up to this call.
        XSync(m_X, False);
        double sumX = m_RemainderX, sumY = m_RemainderY;
        while (XPending(m_X) > 0)
        {
            XEvent event;
            XNextEvent(m_X, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            // The cookie's data is fetched last, for XInput events only; once fetched it must be
            // freed, which the end of the loop body does. Other events can be dropped because
            // nobody else reads this connection.
            if (cookie->type != GenericEvent || cookie->extension != m_XIOpcode || !XGetEventData(m_X, cookie))
                continue;
            if (cookie->evtype == XI_RawMotion)
            {
                const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
                const double* value = raw->raw_values;
                // Axes 0 and 1 are taken as x and y. raw_values is packed: it holds entries only
                // for axes whose mask bit is set, so the pointer advances only for those. If just
                // axis 1 is set, its value is the first entry.
                for (int axis = 0; axis < raw->valuators.mask_len * 8 && axis < 2; ++axis)
                {
                    if (!XIMaskIsSet(raw->valuators.mask, axis))
                        continue;
                    (axis == 0 ? sumX : sumY) += *value++;
                }
            }
            XFreeEventData(m_X, cookie);
        }
        // The cast cuts toward zero. Two calls that each read 0.6 give 0 with 0.6 kept, then 1
        // with 0.2 kept; negative sums work the same way.
        dx = static_cast<int32_t>(sumX);
        dy = static_cast<int32_t>(sumY);
        // Fractions of a count carry over to the next call.
        m_RemainderX = sumX - dx;
        m_RemainderY = sumY - dy;
        return true;
    }

    // Position relative to the default root window. False without a connection or when the pointer
    // is on another screen.
    bool QueryPointer(int& x, int& y)
    {
        ::Display* display = Connection();
        if (display == nullptr)
            return false;
        Window root, child;
        int winX, winY;
        unsigned int mask;
        return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &winX, &winY, &mask) != 0;
    }

    ::Display* m_X = nullptr;
    bool m_UseRawMotion = true;
    bool m_Tried = false;
    bool m_RawMotion = false;
    int m_XIOpcode = 0;
    double m_RemainderX = 0.0;
    double m_RemainderY = 0.0;
    bool m_HasLast = false;
    int m_LastX = 0;
    int m_LastY = 0;
};

// Not owned; null selects the built-in X11 services.
EventServices* gEventServices = nullptr;
}

std::unique_ptr<EventServices> CreateXEventServices(bool useRawMotion)
{
    return std::unique_ptr<EventServices>(new XEventServices(useRawMotion));
}

// Takes no ownership: whoever installs an object must keep it alive until another one, or null, is
// installed.
EventServices* SetEventServices(EventServices* services)
{
    EventServices* previous = gEventServices;
    gEventServices = services;
    return previous;
}

EventServices& GetEventServices()
{
    if (gEventServices != nullptr)
        return *gEventServices;
    // Built on first need and kept until exit, so its connection and movement state survive while
    // another object is installed.
    static XEventServices services;
    return services;
}

CGEventRef CGEventCreate(CGEventSourceRef)
{
    CGEventRef event = new __CGEvent;
    event->location = GetEventServices().PointerLocation();
    return event;
}

void CGEventRelease(CGEventRef event)
{
    delete event;
}

CGPoint CGEventGetLocation(CGEventRef event)
{
    return event != nullptr ? event->location : CGPoint{0.0, 0.0};
}

void CGGetLastMouseDelta(int32_t* deltaX, int32_t* deltaY)
{
    int32_t dx = 0, dy = 0;
    GetEventServices().LastMouseDelta(dx, dy);
    // Either pointer may be null, but the movement on both axes is used up all the same.
    if (deltaX != nullptr)
        *deltaX = dx;
    if (deltaY != nullptr)
        *deltaY = dy;
}

CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID state)
{
    return GetEventServices().FlagsState(state);
}
