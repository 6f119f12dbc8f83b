/*
 * Keeps a list of event handlers for a single target and passes mouse button events to them.
 * InstallEventHandler and RemoveEventHandler change the list under gHandlersMutex, and
 * SendCarbonMouseEvent copies it under the same lock before it calls anyone. A handler reads the
 * event it is given through GetEventClass, GetEventKind and GetEventParameter.
 */
#include "Platform/Carbon/CarbonEvents.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

struct OpaqueEventRef
{
    OSType eventClass;
    uint32_t kind;
    EventMouseButton button;
};

struct OpaqueEventHandlerRef
{
    EventHandlerUPP handler;
    void* userData;
    std::vector<EventTypeSpec> types;
};

namespace
{
// A marker that is compared and not dereferenced; no object lies behind it.
OpaqueEventTargetRef* const kApplicationTarget = reinterpret_cast<OpaqueEventTargetRef*>(1);
std::mutex gHandlersMutex;
std::vector<OpaqueEventHandlerRef*> gHandlers;
}

EventTargetRef GetApplicationEventTarget()
{
    return kApplicationTarget;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, uint32_t numTypes,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef)
{
    if (target != kApplicationTarget || handler == nullptr || (numTypes > 0 && types == nullptr))
        return paramErr;
    // The types are copied, so the caller's array may go after the call. With numTypes 0 the
    // handler is installed but never matches an event.
    OpaqueEventHandlerRef* installed = new OpaqueEventHandlerRef{handler, userData, std::vector<EventTypeSpec>(types, types + numTypes)};
    {
        std::lock_guard<std::mutex> lock(gHandlersMutex);
        gHandlers.push_back(installed);
    }
    if (outRef != nullptr)
        *outRef = installed;
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
    std::lock_guard<std::mutex> lock(gHandlersMutex);
    // The reference is looked up before it is used, so a null or unknown one gives paramErr and is
    // not dereferenced.
    std::vector<OpaqueEventHandlerRef*>::iterator it = std::find(gHandlers.begin(), gHandlers.end(), handler);
    if (it == gHandlers.end())
        return paramErr;
    gHandlers.erase(it);
    delete handler;
    return noErr;
}

OSType GetEventClass(EventRef event)
{
    return event != nullptr ? event->eventClass : 0;
}

uint32_t GetEventKind(EventRef event)
{
    return event != nullptr ? event->kind : 0;
}

OSStatus GetEventParameter(EventRef event, OSType name, OSType desiredType, OSType* actualType, uint32_t bufferSize,
                           uint32_t* actualSize, void* data)
{
    if (event == nullptr || event->eventClass != kEventClassMouse || name != kEventParamMouseButton)
        return eventParameterNotFoundErr;
    if (desiredType != typeMouseButton || bufferSize < sizeof(EventMouseButton) || data == nullptr)
        return paramErr;
    // Reached only when all checks have passed, so a failed call writes nothing. A bufferSize of
    // 1, for example, gives paramErr because the button takes two bytes.
    std::memcpy(data, &event->button, sizeof(EventMouseButton));
    if (actualType != nullptr)
        *actualType = typeMouseButton;
    if (actualSize != nullptr)
        *actualSize = sizeof(EventMouseButton);
    return noErr;
}

OSStatus SendCarbonMouseEvent(uint32_t kind, EventMouseButton button)
{
    // The event lives on this stack frame, so a handler must not keep the EventRef after it
    // returns.
    OpaqueEventRef event{kEventClassMouse, kind, button};
    // Handlers are called from copies with the mutex free, so one may install or remove handlers
    // while it runs; holding the lock would deadlock there. Such changes count from the next
    // event.
    std::vector<OpaqueEventHandlerRef> handlers;
    {
        std::lock_guard<std::mutex> lock(gHandlersMutex);
        for (std::vector<OpaqueEventHandlerRef*>::reverse_iterator it = gHandlers.rbegin(); it != gHandlers.rend(); ++it)
            handlers.push_back(**it);
    }
    OSStatus result = eventNotHandledErr;
    for (const OpaqueEventHandlerRef& handler : handlers)
    {
        bool wanted = false;
        for (const EventTypeSpec& type : handler.types)
            wanted = wanted || (type.eventClass == event.eventClass && type.eventKind == event.kind);
        if (!wanted)
            continue;
        result = handler.handler(nullptr, &event, handler.userData);
        // Any result other than eventNotHandledErr ends the search, an error code as well as
        // noErr.
        if (result != eventNotHandledErr)
            break;
    }
    return result;
}

int CountInstalledEventHandlers()
{
    std::lock_guard<std::mutex> lock(gHandlersMutex);
    return static_cast<int>(gHandlers.size());
}
