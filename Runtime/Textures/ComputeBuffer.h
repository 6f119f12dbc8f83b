#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeBuffer;

/// A node of the list of live compute buffers.
struct ComputeBufferListNode
{
    ComputeBufferListNode* prev = nullptr;
    ComputeBufferListNode* next = nullptr;
    ComputeBuffer* owner = nullptr;
};

/// A data buffer on the graphics device that compute kernels read and write.
/// Not an engine object: whoever creates it owns it.
class ComputeBuffer
{
public:
    /// Flag values of buffers that carry a hidden counter.
    enum : uint32_t { kCounterFlags = 2 | 4 };

    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t flags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    /// Whether a script may make a buffer of count elements of stride bytes:
    /// neither negative, and count x stride below 2^32 bytes.
    static bool IsValidScriptSize(int64_t count, int64_t stride);

    void SetData(const void* data, uint64_t size);
    void GetData(void* data, uint64_t size);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    void UnloadFromGfxDevice();
    void ReloadToGfxDevice();
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetFlags() const { return m_Flags; }
    ComputeBufferID GetBufferHandle() const { return m_BufferID; }

private:
    /// The bytes a transfer of size moves: whole elements within the buffer.
    uint64_t TransferSize(uint64_t size) const;

    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_Flags;
    ComputeBufferID m_BufferID;
    ComputeBufferListNode m_ListNode;
};
