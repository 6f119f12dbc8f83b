#pragma once

// The in-memory stream that meshes are cooked into and read back from.

#include <cstdint>

#include "Platform/PhysX/PxPhysicsAPI.h"

class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    /// Over data (neither copied nor owned), or over a new buffer of size
    /// bytes (label File) when data is null.
    MemoryStream(uint8_t* data, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    /// Appends count bytes, growing the buffer first when they would reach its
    /// end: by 4096 bytes, or by 2 x count for writes above 4096. A stream over
    /// caller memory grows into a buffer of its own. Returns count.
    uint32_t write(const void* source, uint32_t count) override;
    /// Copies at most count bytes from the read position: up to the capacity
    /// for a stream over given bytes, up to the bytes written for a stream that
    /// owns its buffer (what lies beyond was never written).
    uint32_t read(void* destination, uint32_t count) override;

    bool OwnsData() const { return m_OwnsData; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Data; }

private:
    bool m_OwnsData;
    uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};
