/*
 * Backs a block writer with the caller's byte array: locking a block zero-fills the array up to
 * that block's end, and completion cuts it to the written size.
 */
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"

#include <utility>

MemoryCacheWriter::~MemoryCacheWriter()
{
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Data.resize_initialized(size, 0);
    if (m_Data.owns_data() && m_Data.capacity() > m_Data.size())
    {
        dynamic_array<uint8_t> trimmed(MemLabel(m_Data.get_memory_label()));
        trimmed.assign(m_Data.begin(), m_Data.end());
        // A copy that came out short is dropped, and the array keeps its spare capacity.
        if (trimmed.size() == m_Data.size())
            m_Data = std::move(trimmed);
    }
    return true;
}

void MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    const size_t needed = (block + 1) * kCacheSize;
    // Growing can move the storage, so windows from earlier locks may go stale; block 2 needs 3 *
    // 256 = 768 bytes.
    if (m_Data.size() < needed)
        m_Data.resize_initialized(needed, 0, true);
    if (m_Data.size() < needed)
    {
        // The memory manager reported the failure; later writes go nowhere.
        *start = *end = m_Data.end();
        return;
    }
    *start = m_Data.data() + block * kCacheSize;
    *end = *start + kCacheSize;
}

void MemoryCacheWriter::UnlockCacheBlock(size_t /*block*/)
{
    --m_LockCount;
}

std::string MemoryCacheWriter::GetPathName() const
{
    return "MemoryStream";
}
