#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/Memory/MemoryFileData.h"

#include <cstddef>

/// Memory file contents in one buffer, owned or borrowed. A borrowed buffer is
/// never freed and never grows on Write: writes are cut to its capacity.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    /// With data and a size, the buffer becomes the contents (owned, and freed
    /// under label, only when owns is set). Without data, an empty buffer of
    /// that capacity.
    SingleBlockMemoryFileData(MemLabelIdentifier label, void* data, size_t size, bool owns);

    /// Gives out the buffer (null when empty) and keeps the mutex until Unlock.
    bool Lock(void** block) override;
    void Unlock(void* block) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) const override;
    uint64_t Write(uint64_t position, uint64_t size, const void* buffer) override;
    /// A larger length than the capacity makes the capacity exactly the length,
    /// in an owned copy of a borrowed buffer. Added bytes are not cleared.
    void SetLength(uint64_t length) override;
    uint64_t Size() const override;

    uint64_t Capacity() const { return m_Capacity; }
    bool OwnsData() const { return m_Owned; }

protected:
    ~SingleBlockMemoryFileData() override;

private:
    // Moves the contents into an owned buffer of the capacity; false when memory cannot be had.
    bool Reallocate(uint64_t capacity);

    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
    mutable Mutex m_Mutex;
};
