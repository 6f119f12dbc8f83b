/*
 * Creates, fills, rotates and frees the Metal memory behind index and vertex buffers. A device
 * call goes to the metal:: function of the same name, which works on the BufferMetal behind the
 * GfxBuffer; the descriptor functions at the top do the Metal calls. A direct write is a pair:
 * BeginBufferWrite picks the frame's copy and returns an address in it, and EndBufferWrite flushes
 * that same copy, so a second write to the buffer must not start in between. The shared frame
 * counter decides when a dynamic buffer changes copies.
 */
#include "Runtime/GfxDevice/metal/BuffersMetal.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"

namespace metal
{
MTLBuffer* CreateBuffer(const void* bytes, size_t length)
{
    if (g_Device == nullptr)
        return nullptr;
    MTLBuffer* buffer = bytes != nullptr ? g_Device->newBufferWithBytes(bytes, length, MTLResourceStorageModeManaged)
                                         : g_Device->newBufferWithLength(length, MTLResourceStorageModeManaged);
    // The new... call returns an owned reference and the autorelease gives it up, so a caller that
    // keeps the buffer must retain it, as the strong descriptor field does through MTLAssign.
    return buffer != nullptr ? static_cast<MTLBuffer*>(buffer->autorelease()) : nullptr;
}

void UpdateBuffer(BufferDescriptor& descriptor, bool forceNew, const void* bytes, size_t length, uint64_t& outLength)
{
    // The length must match exactly: a shorter update also gets a new buffer, so the buffer is
    // never longer than the data last given.
    if (!forceNew && descriptor.buffer != nullptr && descriptor.buffer->length() == length)
    {
        if (bytes != nullptr)
        {
            std::memcpy(descriptor.buffer->contents(), bytes, length);
            // In managed storage the GPU may have its own copy, which sees CPU writes only after
            // this call.
            descriptor.buffer->didModifyRange(NSMakeRange(0, length));
        }
    }
    else
    {
        MTLBuffer* created = CreateBuffer(bytes, length);
        // When creation failed this leaves the descriptor without a buffer, and outLength becomes
        // 0 below.
        MTLAssign(descriptor.buffer, created);
        if (created != nullptr && bytes != nullptr)
            created->didModifyRange(NSMakeRange(0, length));
    }
    // An address handed out earlier may lie in the replaced buffer, so any write in progress ends
    // here.
    descriptor.writeOffset = descriptor.writeSize = -1;
    outLength = descriptor.buffer != nullptr ? descriptor.buffer->length() : 0;
}

// Size is compared with the room left, because offset + size could wrap around. In a buffer of
// 1000 bytes, offset 900 leaves 100: a size of 100 passes and 200 gives null.
void* BeginWriteBuffer(BufferDescriptor& descriptor, size_t offset, size_t size)
{
    // A write past the end would scribble over other memory: refuse it as Metal
    // would have no buffer to give.
    if (descriptor.buffer == nullptr || offset > descriptor.buffer->length() || size > descriptor.buffer->length() - offset)
        return nullptr;
    descriptor.writeOffset = (int64_t)offset;
    descriptor.writeSize = (int64_t)size;
    return static_cast<uint8_t*>(descriptor.buffer->contents()) + offset;
}

void EndWriteBuffer(BufferDescriptor& descriptor, size_t bytesWritten)
{
    // The offset is -1 when no write is open, so an unmatched call flushes nothing.
    if (descriptor.buffer != nullptr && descriptor.writeOffset >= 0 && bytesWritten != 0)
    {
        // Only the bytes the write was begun for can have been written.
        const size_t flushed = bytesWritten < (size_t)descriptor.writeSize ? bytesWritten : (size_t)descriptor.writeSize;
        descriptor.buffer->didModifyRange(NSMakeRange((NSUInteger)descriptor.writeOffset, flushed));
    }
    descriptor.writeOffset = descriptor.writeSize = -1;
}

void CopyToBuffer(BufferDescriptor& descriptor, const void* bytes, size_t offset, size_t size)
{
    // A range that does not fit is dropped without a report, yet the write in progress still ends.
    if (descriptor.buffer != nullptr && bytes != nullptr && offset <= descriptor.buffer->length() &&
        size <= descriptor.buffer->length() - offset)
    {
        std::memcpy(static_cast<uint8_t*>(descriptor.buffer->contents()) + offset, bytes, size);
        descriptor.buffer->didModifyRange(NSMakeRange(offset, size));
    }
    descriptor.writeOffset = descriptor.writeSize = -1;
}

void ReleaseBuffer(BufferDescriptor& descriptor)
{
    MTLReleaseAndNil(descriptor.buffer);
    descriptor.writeOffset = descriptor.writeSize = -1;
}
} // namespace metal

BufferMetal::BufferMetal(GfxBufferTarget target)
    : GfxBuffer(target), m_Dynamic(false), m_CopyIndex(0),
      // Writes in the frame of creation stay in the first copy.
      m_RotationFrame(metal::g_FrameCounter.load(std::memory_order_relaxed))
{
}

BufferMetal::~BufferMetal()
{
    for (metal::BufferDescriptor& descriptor : m_Descriptors)
        metal::ReleaseBuffer(descriptor);
    m_CopyIndex = 0;
}

void BufferMetal::NotifyCircularBufferWrap()
{
    metal::BufferDescriptor& current = m_Descriptors[m_CopyIndex];
    // The contents are not carried over, and addresses from an earlier begin no longer belong to
    // this copy, so the caller has to begin its write again.
    MTLAssign(current.buffer, metal::CreateBuffer(nullptr, (size_t)GetBufferSize()));
    current.writeOffset = current.writeSize = -1;
}

void BufferMetal::Update(GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data)
{
    // Must be computed before SetDescription stores the new mode. Only modes 1 and 2, when
    // unchanged, may write in place; anything else gets new buffers.
    const bool forceNew = !(GetMode() == mode && (mode == 1 || mode == 2));
    const int copies = mode != kGfxBufferModeImmutable ? kCopyCount : 1;
    m_Dynamic = mode != kGfxBufferModeImmutable;
    uint64_t length = 0;
    // A dynamic buffer gets the same data in all four copies, so the current one is right
    // whichever it is.
    for (int copy = 0; copy < copies; ++copy)
        metal::UpdateBuffer(m_Descriptors[copy], forceNew, data, size, length);
    if (mode == kGfxBufferModeImmutable)
        for (int copy = 1; copy < kCopyCount; ++copy)
            metal::ReleaseBuffer(m_Descriptors[copy]);
    // Only copy 0 still has a buffer in the immutable mode, so the index must return to it.
    if (!m_Dynamic)
        m_CopyIndex = 0;
    SetDescription(mode, label, length);
}

void BufferMetal::RotateForFrame(uint32_t frame)
{
    if (!m_Dynamic || m_RotationFrame == frame)
        return;
    // A buffer created in frame 10 uses copy 0 there; with a write in every frame it takes copy 1
    // in frame 11 and is back at copy 0 in frame 14. Nothing is copied on the way, so the new copy
    // holds older contents and the caller must write all that it will draw.
    m_RotationFrame = frame;
    m_CopyIndex = (m_CopyIndex + 1) % kCopyCount;
}

namespace metal
{
GfxBuffer* CreateIndexBuffer(GfxDevice& device)
{
    GfxBuffer* buffer = ORVEL_NEW(BufferMetalImpl<IndexBuffer>, kMemGfxDevice)();
    device.OnCreateBuffer(buffer);
    return buffer;
}

GfxBuffer* CreateVertexBuffer(GfxDevice& device)
{
    GfxBuffer* buffer = ORVEL_NEW(BufferMetalImpl<VertexBuffer>, kMemGfxDevice)();
    device.OnCreateBuffer(buffer);
    return buffer;
}

void UpdateBuffer(GfxDevice& device, GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                  const void* data, unsigned)
{
    if (buffer == nullptr)
        return;
    static_cast<BufferMetal*>(buffer)->Update(mode, label, size, data);
    // Reserving storage without data is not counted as an upload.
    if (data != nullptr)
        device.GetFrameStats().AddBufferUpload(buffer->GetTarget() == kGfxBufferTargetIndex, size);
}

void* BeginBufferWrite(GfxDevice& device, GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal& metalBuffer = *static_cast<BufferMetal*>(buffer);
    // Rotation has to come before the descriptor is fetched. EndBufferWrite does not rotate, so it
    // finds the same copy even if the frame counter has moved on.
    metalBuffer.RotateForFrame(g_FrameCounter.load(std::memory_order_relaxed));
    device.GetFrameStats().AddDynamicBufferUpload(buffer->GetBufferSize());
    return BeginWriteBuffer(metalBuffer.GetCurrentDescriptor(), offset, size);
}

void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        EndWriteBuffer(static_cast<BufferMetal*>(buffer)->GetCurrentDescriptor(), bytesWritten);
}

void DeleteBuffer(GfxDevice& device, GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The device is told first, while the pointer still names a live object.
    device.OnDeleteBuffer(buffer);
    ORVEL_DELETE(static_cast<BufferMetal*>(buffer), kMemGfxDevice);
}

void SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    if (MTLBuffer* current = static_cast<BufferMetal*>(buffer)->GetCurrentBuffer())
        current->label = name;
}

DynamicVBO* CreateDynamicVBO(GfxDevice& device)
{
    return ORVEL_NEW(GenericDynamicVBO, kMemGfxDevice)(device, kDynamicVBOBufferMode, kDynamicVBOVertexBufferSize,
                                                       kDynamicVBOIndexBufferSize);
}
} // namespace metal

// ------------------------------------------------------- the device's operations

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    // The metal:: prefix is needed here and below: inside the class the bare name finds the member
    // function and hides the free one.
    return metal::CreateIndexBuffer(*this);
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    return metal::CreateVertexBuffer(*this);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                                  const void* data, unsigned flags)
{
    metal::UpdateBuffer(*this, buffer, mode, label, size, data, flags);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return metal::BeginBufferWrite(*this, buffer, offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    metal::EndBufferWrite(buffer, bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    metal::DeleteBuffer(*this, buffer);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    metal::SetBufferName(buffer, name);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return metal::CreateDynamicVBO(*this);
}
