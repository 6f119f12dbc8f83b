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
    /// Unlinks the first entry whose callback and user data both match; returns
    /// the new head (the same list when nothing matches).
    EventEntry* RemoveEvent(EventEntry* list, Object::EventCallback* callback, void* userData);
    /// Removes the whole list.
    void RemoveEvent(EventEntry* list);
    static bool HasEvent(const EventEntry* list, Object::EventCallback* callback, const void* userData);
    /// Calls every entry, head to tail, with (its user data, sender, eventCode).
    /// Callbacks may add or remove any entries, of this list or another: entries
    /// removed while a walk runs are unlinked at once but freed only when the
    /// outermost walk ends, so the walk can always step on. Removed entries are
    /// not called; entries added during the walk are called by the next one.
    void InvokeEvent(EventEntry* list, void* sender, int eventCode);

private:
    /// Frees an unlinked entry, or keeps it for the end of the running walk.
    void Release(EventEntry* entry);

    MemoryPool* m_EventPool;
    int m_WalkDepth;
    /// Entries removed during a walk, chained through their user data.
    EventEntry* m_Removed;
};

/// The process-wide event manager, created by the run-time initialisers.
EventManager& GetEventManager();
