#pragma once

#include "Runtime/Objects/BaseObject.h"

class MemoryPool;

/// One entry of an object's event list.
struct EventEntry
{
    void* userData;
    EventEntry* next;
    Object::EventCallback* callback;
};

/// Owns the pool that every object's event entries come from. Lists are
/// singly linked and headed by the object's event-list field; the operations
/// take the head and return the new one where it may change. Main thread only.
class EventManager
{
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    /// Allocates an entry and puts it at the head; returns the new head.
    EventEntry* AddEvent(EventEntry* list, Object::EventCallback* callback, void* userData);
    /// Frees the first entry whose callback and user data both match; returns
    /// the new head (the same list when nothing matches).
    EventEntry* RemoveEvent(EventEntry* list, Object::EventCallback* callback, void* userData);
    /// Frees the whole list.
    void RemoveEvent(EventEntry* list);
    static bool HasEvent(const EventEntry* list, Object::EventCallback* callback, const void* userData);
    /// Calls every entry, head to tail, with (its user data, sender, eventCode).
    /// The next entry is read before each call, so a callback may free its own entry.
    static void InvokeEvent(EventEntry* list, void* sender, int eventCode);

private:
    MemoryPool* m_EventPool;
};

/// The process-wide event manager, created by the run-time initialisers.
EventManager& GetEventManager();
