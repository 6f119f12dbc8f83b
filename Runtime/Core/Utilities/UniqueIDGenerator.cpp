#include "Runtime/Core/Utilities/UniqueIDGenerator.h"

#include "Runtime/Core/Logging/LogAssert.h"

// Entry of a live slot: its own index and its current version (equal to the
// live ID). Entry of a free slot: the index of the next free slot and the
// slot's last version. The free list ends at the index equal to the size.

UniqueIDGenerator::UniqueIDGenerator(MemLabelIdentifier label)
    : m_Entries(MemLabel(label))
    , m_FreeHead(1)
{
    m_Entries.push_back(kReservedEntry);
}

UniqueSmallID UniqueIDGenerator::CreateID()
{
    if (m_FreeHead > m_Entries.size())
        return 0; // cleaned up
    if (m_FreeHead == m_Entries.size())
    {
        if (m_Entries.size() >= kIndexMask)
            return 0; // every 24-bit index is taken
        const size_t before = m_Entries.size();
        m_Entries.push_back((m_FreeHead + 1) & kIndexMask);
        if (m_Entries.size() == before)
            return 0; // out of memory, reported by the memory manager
    }

    const uint32_t slot = m_FreeHead;
    const uint32_t entry = m_Entries[slot];
    m_FreeHead = entry & kIndexMask;

    const uint32_t version = ((entry >> kVersionShift) + 1) & 0xFF;
    const UniqueSmallID id = slot | (version << kVersionShift);
    m_Entries[slot] = id;
    return id;
}

bool UniqueIDGenerator::IsLiveIndex(uint32_t index) const
{
    // A free slot never links to itself, so its entry cannot hold its own index.
    return index != 0 && index < m_Entries.size() && (m_Entries[index] & kIndexMask) == index;
}

void UniqueIDGenerator::FreeSlot(uint32_t index)
{
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

void UniqueIDGenerator::DestroyID(UniqueSmallID id)
{
    // Freeing a slot that is not live would link the free list into a loop.
    if (!Exists(id))
    {
#if !defined(NDEBUG)
        DebugStringToFile("UniqueIDGenerator::DestroyID: the ID is not live", 0, __FILE__, __LINE__, 2);
#endif
        return;
    }
    FreeSlot(id & kIndexMask);
}

void UniqueIDGenerator::DestroyPureIndex(uint32_t index)
{
    if (!IsLiveIndex(index))
    {
#if !defined(NDEBUG)
        DebugStringToFile("UniqueIDGenerator::DestroyPureIndex: the slot is not live", 0, __FILE__, __LINE__, 2);
#endif
        return;
    }
    FreeSlot(index);
}

void UniqueIDGenerator::DestroyAllIndices()
{
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
        if (IsLiveIndex(index))
            FreeSlot(index);
}

bool UniqueIDGenerator::Exists(UniqueSmallID id) const
{
    const uint32_t index = id & kIndexMask;
    return index < m_Entries.size() && m_Entries[index] == id;
}

void UniqueIDGenerator::Cleanup()
{
    m_Entries.clear_dealloc();
    m_FreeHead = 0xFFFFFFFFu;
}
