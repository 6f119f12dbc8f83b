/*
 * Frees a cloud event when its last reference goes, and keeps queued events alive by pairing each
 * stored pointer with one reference.
 */
#include "Runtime/Cloud/Service/SessionEventQueue.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

CloudEventInfo::CloudEventInfo(const std::string& data, const std::string& group, CloudEventFlags flags)
    : m_Data(data), m_Group(group), m_Flags(flags), m_Owner(nullptr), m_RefCount(1)
{
}

CloudEventInfo* CloudEventInfo::Create(const std::string& data, const std::string& group, CloudEventFlags flags)
{
    return ORVEL_NEW(CloudEventInfo, kMemCloudService)(data, group, flags);
}

void CloudEventInfo::Release()
{
    // fetch_sub gives the count before the subtraction, so exactly one caller sees 1 and deletes,
    // even when several threads release at once.
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemCloudService);
}

void SessionEventQueue::AddEvent(CloudEventInfo* event)
{
    event->Retain();
    m_Events.push_back(event);
}

void SessionEventQueue::PurgeQueue()
{
    for (CloudEventInfo* event : m_Events)
        event->Release();
    m_Events.clear();
}

void SessionEventQueue::PurgeItems(size_t count)
{
    // A count of 5 on 3 events becomes 3, which keeps the loop and the erase inside the vector.
    if (count > m_Events.size())
        count = m_Events.size();
    for (size_t i = 0; i < count; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + (ptrdiff_t)count);
}
