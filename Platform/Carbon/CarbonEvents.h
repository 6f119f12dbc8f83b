#pragma once

// Carbon event handlers of the application target, as far as the player uses
// them: handlers for the mouse class's button events. The windowed
// application's run loop feeds X button presses and releases through
// SendCarbonMouseEvent (Carbon button = the Cocoa button number + 1).

#include <cstdint>

typedef int32_t OSStatus;
typedef uint32_t OSType;

enum
{
    noErr = 0,
    paramErr = -50,
    eventNotHandledErr = -9874,
    eventParameterNotFoundErr = -9870
};

enum : OSType
{
    kEventClassMouse = 0x6D6F7573, // 'mous'
    kEventParamMouseButton = 0x6D62746E, // 'mbtn'
    typeMouseButton = 0x6D62746E // 'mbtn'
};

enum
{
    kEventMouseDown = 1,
    kEventMouseUp = 2
};

typedef uint16_t EventMouseButton;

struct EventTypeSpec
{
    OSType eventClass;
    uint32_t eventKind;
};

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef OSStatus (*EventHandlerUPP)(EventHandlerCallRef nextHandler, EventRef event, void* userData);

EventTargetRef GetApplicationEventTarget();
/// Installs a handler for the listed event types; outRef (may be null) gets
/// the reference that removes it.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, uint32_t numTypes,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);

OSType GetEventClass(EventRef event);
uint32_t GetEventKind(EventRef event);
/// The mouse-button parameter (typeMouseButton, two bytes) of a mouse event.
OSStatus GetEventParameter(EventRef event, OSType name, OSType desiredType, OSType* actualType, uint32_t bufferSize,
                           uint32_t* actualSize, void* data);

/// Sends a mouse event of that kind and button to the installed handlers of
/// the application target, newest first, until one handles it; the last
/// result (eventNotHandledErr when no handler takes it).
OSStatus SendCarbonMouseEvent(uint32_t kind, EventMouseButton button);
/// How many handlers are installed (tests).
int CountInstalledEventHandlers();
