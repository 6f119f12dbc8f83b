#include "Runtime/Objects/EventManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

static const int kEventPoolBubbleSize = 4096;

static RuntimeStatic<EventManager> gEventManager(kMemManager);

EventManager& GetEventManager()
{
    return *gEventManager;
}

EventManager::EventManager()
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
    EventEntry* entry = static_cast<EventEntry*>(m_EventPool->Allocate());
    if (entry == nullptr)
        return list;
    entry->userData = userData;
    entry->next = list;
    entry->callback = callback;
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* list, Object::EventCallback* callback, void* userData)
{
    EventEntry** link = &list;
    for (EventEntry* entry = list; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            m_EventPool->Deallocate(entry);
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
        EventEntry* next = list->next;
        m_EventPool->Deallocate(list);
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

void EventManager::InvokeEvent(EventEntry* list, void* sender, int eventCode)
{
    EventEntry* entry = list;
    while (entry != nullptr)
    {
        EventEntry* next = entry->next;
        entry->callback(entry->userData, sender, eventCode);
        entry = next;
    }
}
