#pragma once

// GL buffers of the GL core device and the manager that recycles them by the
// age of their last draw.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/gles/TranslateGLES.h"

class BufferManagerGLES;

class DataBufferGLES
{
public:
    enum BufferUsage : int32_t
    {
        kStaticVertex = 0, kDynamicVertex, kStreamVertex, kStaticCopyVertex,
        kStaticIndex, kDynamicIndex, kStreamIndex,
        kStaticCopy, kDynamicConstants, kComputeBuffer, kComputeCounter,
        kBufferUsageCount
    };
    /// The target of a usage that has none.
    enum : uint32_t { kNoTarget = 0xDEADDEADu };

    DataBufferGLES(BufferManagerGLES& manager, int size, BufferUsage usage, bool clear);
    ~DataBufferGLES();

    /// Forgets the GL buffer so that the destructor leaves it alone.
    void Disown() { m_Buffer = 0; }
    void Release();

    /// False for a usage without a buffer target (its operations do nothing).
    bool IsValid() const { return m_Target != kNoTarget; }

    void RecreateWithData(int size, const void* data);
    void RecreateStorage(int size) { RecreateWithData(size, nullptr); }
    void EnsureStorage(int size);
    void RecordRecreate(int size);
    void Upload(int offset, int size, const void* data);
    void RecordUpdate();
    void* Map(int offset, int size, uint32_t access);
    void FlushMappedRange(int offset, int size);
    void Unmap();
    void CopySubData(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size);
    void RecordRender();

    uint32_t GetBuffer() const { return m_Buffer; }
    int GetSize() const { return m_Size; }
    BufferUsage GetUsage() const { return m_Usage; }
    uint32_t GetGLUsage() const { return m_GLUsage; }
    bool IsStorageAllocated() const { return m_StorageAllocated; }
    uint32_t GetRecreateAge() const;
    uint32_t GetUpdateAge() const;
    uint32_t GetRenderAge() const;

    static uint32_t TargetOfUsage(int usage);
    static uint32_t GLUsageOfUsage(int usage);

private:
    friend class BufferManagerGLES;
    uint32_t Now() const;
    gl::BufferTarget Target() const { return (gl::BufferTarget)m_Target; }

    BufferManagerGLES& m_Manager;
    uint32_t m_Buffer;
    int m_Size;
    BufferUsage m_Usage;
    uint32_t m_GLUsage;
    uint32_t m_Target;
    bool m_StorageAllocated;
    bool m_ReadOnlyMapping;
    uint32_t m_RecreateFrame;
    uint32_t m_UpdateFrame;
    uint32_t m_RenderFrame;
};

/// True while the GPU may still read the buffer (its last draw is under 4 frames old).
bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer);

class BufferManagerGLES
{
public:
    BufferManagerGLES();
    ~BufferManagerGLES();

    DataBufferGLES* AcquireBuffer(int size, DataBufferGLES::BufferUsage usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void InsertIntoLive(DataBufferGLES* buffer);
    void AdvanceFrame();
    void UpdateLiveSetFromPending();
    void PruneFreeBuffers();
    int64_t GetTotalFreeSize() const;
    /// Deletes every free buffer.
    void Clear();
    /// Drops every free buffer without calling GL (the context is gone).
    void InvalidateAll();

    uint32_t GetFrame() const { return m_Frame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetLiveCount() const;

private:
    typedef std::multimap<int, DataBufferGLES*> LiveMap;
    LiveMap& LiveOf(const DataBufferGLES* buffer);
    void Drop(bool deleteGL);

    uint32_t m_Frame;
    std::vector<DataBufferGLES*> m_Pending;
    LiveMap m_Live[DataBufferGLES::kBufferUsageCount];
};

BufferManagerGLES* GetBufferManagerGLES();
void ReleaseBufferManagerGLES();
/// Advances the manager's frame when the GL core device is the real device.
void GfxDeviceAdvanceFrameGLES();
