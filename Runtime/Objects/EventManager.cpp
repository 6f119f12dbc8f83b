/*
 * Keeps singly linked lists of event callbacks whose entries come from one shared pool. The caller
 * holds the head of each list and has to store the head that adding or removing by callback
 * returns. Callbacks may remove entries while InvokeEvent walks a list, so entries released during
 * a walk are parked on m_Removed until the outermost walk ends.
 */
#include "Runtime/Objects/EventManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Thread.h"

static const int kEventPoolBubbleSize = 4096;

static RuntimeStatic<EventManager> gEventManager(kMemManager);

EventManager& GetEventManager()
{
    return *gEventManager;
}

EventManager::EventManager()
    : m_WalkDepth(0)
    , m_Removed(nullptr)
{
    m_EventPool = ORVEL_NEW(MemoryPool, kMemManager)(true, "EventManager", (int)sizeof(EventEntry),
                                                     kEventPoolBubbleSize, kMemPoolAlloc, 16);
}

EventManager::~EventManager()
{
    ORVEL_DELETE(m_EventPool, kMemManager);
}

EventEntry* EventManager::AddEvent(EventEntry* list, Object::EventCallback* callback, void* userData)
{
    DebugAssertMainThread();
    EventEntry* entry = static_cast<EventEntry*>(m_EventPool->Allocate());
    // When the pool gives no entry, the list comes back unchanged and the callback is not
    // registered.
    if (entry == nullptr)
        return list;
    entry->userData = userData;
    // New entries go to the front: the latest one runs first, and a walk already under way does
    // not reach it.
    entry->next = list;
    entry->callback = callback;
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* list, Object::EventCallback* callback, void* userData)
{
    DebugAssertMainThread();
    // Points at whatever leads to the current entry, first the local head and then a next field,
    // so removing the first entry needs no special case.
    EventEntry** link = &list;
    for (EventEntry* entry = list; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            Release(entry);
            // One call removes one match; a duplicate registration stays.
            break;
        }
        link = &entry->next;
    }
    return list;
}

void EventManager::RemoveEvent(EventEntry* list)
{
    while (list != nullptr)
    {
        // Read first, because Release may return the entry to the pool.
        EventEntry* next = list->next;
        Release(list);
        list = next;
    }
}

bool EventManager::HasEvent(const EventEntry* list, Object::EventCallback* callback, const void* userData)
{
    for (const EventEntry* entry = list; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void EventManager::Release(EventEntry* entry)
{
    if (m_WalkDepth == 0)
    {
        m_EventPool->Deallocate(entry);
        return;
    }
    // A walk may stand on this entry: keep its next link, mark it as removed.
    entry->callback = nullptr;
    // With the callback cleared, userData is free to link the parked entries.
    entry->userData = m_Removed;
    m_Removed = entry;
}

void EventManager::InvokeEvent(EventEntry* list, void* sender, int eventCode)
{
    DebugAssertMainThread();
    // A depth, not a flag, because a callback may invoke another event; the inner walk must not
    // free entries the outer one stands on.
    ++m_WalkDepth;
    for (EventEntry* entry = list; entry != nullptr; entry = entry->next)
    {
        if (entry->callback != nullptr)
            entry->callback(entry->userData, sender, eventCode);
    }
    if (--m_WalkDepth == 0)
    {
        while (m_Removed != nullptr)
        {
            EventEntry* entry = m_Removed;
            m_Removed = static_cast<EventEntry*>(entry->userData);
            m_EventPool->Deallocate(entry);
        }
    }
}
