#pragma once

// Vertex and index buffers of the Metal device. Every buffer is a managed Metal
// buffer that the CPU writes directly and flushes with didModifyRange. A buffer
// in a dynamic mode keeps four copies and moves to the next one at its first
// write of each frame, so the copies of the three frames before stay untouched
// while the GPU may still read them (it is never four frames behind); a buffer
// used as a ring gets a fresh Metal buffer whenever the ring wraps, and the old
// one lives on in the command buffers that use it.
//
// The device's buffer operations live here as functions over the base device
// (for the buffer list and the statistics) and the frame counter of
// MetalSupport.h, so the device class only forwards to them.

#include <cstddef>
#include <cstdint>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DynamicVBO;
class GfxDevice;

namespace metal
{
/// One Metal buffer and the write in progress on it (offset and size -1 when none).
struct BufferDescriptor
{
    MTLBuffer* buffer = nullptr; // strong
    int64_t writeOffset = -1;
    int64_t writeSize = -1;
};

/// A managed buffer holding length bytes (a copy of bytes when given),
/// autoreleased; nil when Metal refuses it.
MTLBuffer* CreateBuffer(const void* bytes, size_t length);
/// Writes bytes (when given) in place when the descriptor's buffer has exactly
/// this length and forceNew is false; otherwise replaces it by a new buffer.
/// outLength receives the buffer's length (0 without a buffer).
void UpdateBuffer(BufferDescriptor& descriptor, bool forceNew, const void* bytes, size_t length, uint64_t& outLength);
/// Records the write and returns its address; null without a buffer or when
/// the range does not lie inside it.
void* BeginWriteBuffer(BufferDescriptor& descriptor, size_t offset, size_t size);
/// Flushes the bytes written of the write in progress and ends it.
void EndWriteBuffer(BufferDescriptor& descriptor, size_t bytesWritten);
/// Copies size bytes to offset, flushes them and ends any write in progress.
void CopyToBuffer(BufferDescriptor& descriptor, const void* bytes, size_t offset, size_t size);
/// Releases the buffer and forgets the write.
void ReleaseBuffer(BufferDescriptor& descriptor);

/// The two kinds of BufferMetalImpl.
struct IndexBuffer
{
    static const GfxBufferTarget kTarget = kGfxBufferTargetIndex;
};
struct VertexBuffer
{
    static const GfxBufferTarget kTarget = kGfxBufferTargetVertex;
};
} // namespace metal

/// What both kinds of Metal buffer hold: four copies, whether the buffer is
/// dynamic (mode not 0), the copy in use and the frame it was chosen in.
class BufferMetal : public GfxBuffer
{
public:
    enum { kCopyCount = 4 };

    explicit BufferMetal(GfxBufferTarget target);
    /// Releases all four Metal buffers.
    ~BufferMetal() override;
    /// Replaces the current copy's Metal buffer by a new empty one of the buffer's size.
    void NotifyCircularBufferWrap() override;

    /// The Metal buffer the draws use (nil without one).
    MTLBuffer* GetCurrentBuffer() const { return m_Descriptors[m_CopyIndex].buffer; }
    metal::BufferDescriptor& GetCurrentDescriptor() { return m_Descriptors[m_CopyIndex]; }
    const metal::BufferDescriptor& GetDescriptor(int copy) const { return m_Descriptors[copy]; }
    bool IsDynamic() const { return m_Dynamic; }
    uint32_t GetCopyIndex() const { return m_CopyIndex; }

    void Update(GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data);
    /// Moves a dynamic buffer to its next copy at the first write of a frame.
    void RotateForFrame(uint32_t frame);

private:
    metal::BufferDescriptor m_Descriptors[kCopyCount];
    bool m_Dynamic;
    uint32_t m_CopyIndex;
    uint32_t m_RotationFrame;
};

template<class Kind>
class BufferMetalImpl final : public BufferMetal
{
public:
    BufferMetalImpl()
        : BufferMetal(Kind::kTarget) {}
};

namespace metal
{
/// The device's buffer operations.
GfxBuffer* CreateIndexBuffer(GfxDevice& device);
GfxBuffer* CreateVertexBuffer(GfxDevice& device);
void UpdateBuffer(GfxDevice& device, GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                  const void* data, unsigned flags);
void* BeginBufferWrite(GfxDevice& device, GfxBuffer* buffer, size_t offset, size_t size);
void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten);
void DeleteBuffer(GfxDevice& device, GfxBuffer* buffer);
void SetBufferName(GfxBuffer* buffer, const char* name);
/// The dynamic vertex and index ring over buffers of mode 2.
DynamicVBO* CreateDynamicVBO(GfxDevice& device);

enum : uint32_t
{
    kDynamicVBOBufferMode = 2,
    kDynamicVBOVertexBufferSize = 4194304,
    kDynamicVBOIndexBufferSize = 65536,
};
} // namespace metal
