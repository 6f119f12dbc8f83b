/*
 * Keeps each vertex or index buffer's contents in a data buffer taken from the buffer manager, and
 * points GL vertex attributes at those data buffers for a draw. Contents arrive either in one go
 * through Update or as a BeginWrite and EndWrite pair, which must be matched because the pair
 * shares the mapped flag and the write offset. Both routes rely on EnsureBuffer to choose a data
 * buffer that is large enough and can be updated without a stall. SetVertexStateGLES later
 * resolves the stream buffers to whichever data buffer they hold at that moment.
 */
#include "Runtime/GfxDevice/gles/DrawBufferGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

template<class Kind, class UsageMapper>
DrawBufferGLES<Kind, UsageMapper>::DrawBufferGLES()
    : GfxBuffer(Kind::kTarget), m_DataBuffer(nullptr), m_Usage(UsageMapper::kInitial), m_Staging(kMemDynamicArray), m_Mapped(false), m_WriteOffset(0)
{
}

template<class Kind, class UsageMapper>
DrawBufferGLES<Kind, UsageMapper>::~DrawBufferGLES()
{
    ReleaseDataBuffer();
}

template<class Kind, class UsageMapper>
void DrawBufferGLES<Kind, UsageMapper>::ReleaseDataBuffer()
{
    if (m_DataBuffer != nullptr)
        m_DataBuffer->Release();
    m_DataBuffer = nullptr;
}

// A replacement starts without the old contents, since nothing is copied across, so callers must
// write whatever they need afterwards.
template<class Kind, class UsageMapper>
void DrawBufferGLES<Kind, UsageMapper>::EnsureBuffer(size_t size)
{
    if (m_DataBuffer != nullptr && ((size_t)m_DataBuffer->GetSize() < size || BufferUpdateCausesStallGLES(m_DataBuffer)))
        ReleaseDataBuffer();
    if (m_DataBuffer == nullptr)
        m_DataBuffer = GetBufferManagerGLES()->AcquireBuffer((int)size, m_Usage, false);
    if (m_Usage == DataBufferGLES::kStaticCopyVertex)
        m_DataBuffer->EnsureStorage((int)size);
}

template<class Kind, class UsageMapper>
void DrawBufferGLES<Kind, UsageMapper>::Update(GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data)
{
    // The usage is handed over when a data buffer is acquired, so a mode change has to drop the
    // current one for the new usage to take effect.
    if (mode != GetMode())
    {
        m_Usage = UsageMapper::Usage(mode);
        ReleaseDataBuffer();
    }
    SetDescription(mode, label, size);
    EnsureBuffer(size);
    m_DataBuffer->Upload(0, (int)size, data);
}

template<class Kind, class UsageMapper>
void* DrawBufferGLES<Kind, UsageMapper>::BeginWrite(size_t offset, size_t size)
{
    // A size of zero means the whole buffer.
    if (size == 0)
        size = (size_t)GetBufferSize();
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    const bool circular = GetMode() == kModeCircular;
    // Circular buffers are mapped whenever map-range is available, even if the capability flag
    // favours plain buffer writes for the other modes.
    m_Mapped = caps.hasMapBufferRange && (circular || !caps.bufferWriteFlag);
    m_WriteOffset = offset;
    if (!m_Mapped)
    {
        // Staging spans the whole buffer so that the offset can index it directly; nothing reaches
        // the data buffer until EndWrite.
        m_Staging.resize_uninitialized((size_t)GetBufferSize());
        return m_Staging.data() + offset;
    }
    // A circular buffer keeps its existing data buffer, because swapping it would lose the ranges
    // written earlier.
    if (!circular || m_DataBuffer == nullptr)
        EnsureBuffer(size);
    uint32_t access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    // Ranges after the first are mapped without waiting for the GPU, so the caller must not touch
    // bytes that pending draws still read. A write at offset 0 starts over and keeps GL's
    // synchronisation.
    if (circular && offset != 0)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    return m_DataBuffer->Map((int)offset, (int)size, access);
}

template<class Kind, class UsageMapper>
void DrawBufferGLES<Kind, UsageMapper>::EndWrite(size_t bytesWritten)
{
    if (m_Mapped)
    {
        // Flush offsets count from the start of the mapped range, hence 0 and not the write
        // offset. With explicit flushing, only the bytes reported here are guaranteed to reach the
        // buffer.
        m_DataBuffer->FlushMappedRange(0, (int)bytesWritten);
        m_DataBuffer->Unmap();
        m_Mapped = false;
        return;
    }
    // With offset 256 and 128 bytes written, the data buffer must hold 384 bytes, and bytes 256 to
    // 383 are uploaded.
    EnsureBuffer((size_t)m_WriteOffset + bytesWritten);
    m_DataBuffer->Upload((int)m_WriteOffset, (int)bytesWritten, m_Staging.data() + m_WriteOffset);
    if (GetMode() == kModeStatic)
        m_Staging.clear_dealloc();
}

// The member definitions live in this source file, so other files can link only against the kinds
// instantiated here.
template class DrawBufferGLES<IndexBufferKindGLES, IndexBufferUsageMapperGLES>;
template class DrawBufferGLES<VertexBufferKindGLES, VertexBufferUsageMapperGLES>;

DataBufferGLES* GetDataBufferGLES(const GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        return static_cast<const IndexBufferGLES*>(buffer)->GetDataBuffer();
    // The cast is unchecked: any target other than index is taken to be a vertex buffer of this
    // device.
    return static_cast<const VertexBufferGLES*>(buffer)->GetDataBuffer();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    return new VertexDeclarationGLES(channels);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}

namespace
{
const int kComponentCount = 28;
const int kFormatUnsignedByte = 2, kFormatUnsignedInt = 4;
} // namespace

void SetVertexStateGLES(const ChannelAssigns& channels, const VertexDeclarationGLES* declaration, const VertexStreamSource* streams,
                        uint32_t firstVertex, uint64_t streamCount, uint64_t defaultVertexCount)
{
    ApiGLES& api = *gGL;
    const int maxAttributes = GetGraphicsCaps().gles.maxAttributes;
    uint32_t enabled = 0;
    const uint32_t targets = channels.GetTargetMap();
    for (int c = 0; c < kComponentCount; ++c)
    {
        if ((targets & (1u << c)) == 0)
            continue;
        const int channel = (int)channels.GetSourceForTarget((VertexComponent)c);
        if (channel < 0 || channel >= 8)
            continue;
        const ChannelInfo& d = declaration->channels.channels[channel];
        if (d.dimension == 0)
            continue;
        const GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (defaultVertexCount == 0)
        {
            if (d.stream >= streamCount)
                continue;
            buffer = streams[d.stream].buffer;
            stride = streams[d.stream].stride;
        }
        else
        {
            // With a default vertex count, a stream index equal to streamCount selects the default
            // buffer. For two streams, indices 0 and 1 are real, 2 is the default and 3 is
            // skipped.
            if (d.stream > streamCount)
                continue;
            if (d.stream == streamCount)
            {
                const bool normalOrTangent = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
                buffer = GetRealGfxDevice().GetDefaultVertexBuffer(normalOrTangent ? kGfxDefaultVertexBufferRedBlue : kGfxDefaultVertexBufferWhiteBlack,
                                                                   (size_t)defaultVertexCount);
                stride = 8;
            }
            else
            {
                buffer = streams[d.stream].buffer;
                stride = streams[d.stream].stride;
            }
        }
        if (buffer == nullptr)
            continue;

        int location;
        gl::VertexArrayAttribKind kind;
        if (c == 3)
        {
            printf_console("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (c <= 2)
        {
            location = c;
            kind = c == 1 ? gl::kVertexArrayAttribNormalized : gl::kVertexArrayAttribFloat;
        }
        else if (c <= 11)
        {
            // Component 3 has no location, so 4 to 11 close the gap and land on 3 to 10.
            // Components from 12 up start again at location 0, so 12 and 0 share a location and
            // the later one wins if both are bound.
            location = c - 1;
            kind = gl::kVertexArrayAttribFloat;
        }
        else
        {
            location = c - 12;
            kind = gl::kVertexArrayAttribNormalized;
        }
        // Overrides the kind chosen above, so unsigned integers are passed as integers and not
        // converted to float.
        if (d.format == kFormatUnsignedInt)
            kind = gl::kVertexArrayAttribInteger;
        const int components = d.format == kFormatUnsignedByte ? 4 : d.dimension;

        if (location < maxAttributes)
        {
            enabled |= 1u << location;
            const DataBufferGLES* data = GetDataBufferGLES(buffer);
            // The first vertex is folded into the pointer: stride 32, first vertex 10 and channel
            // offset 12 give 332. Widening the stride first keeps the product from wrapping at 32
            // bits on 64-bit builds.
            const uintptr_t offset = (uintptr_t)stride * firstVertex + d.offset;
            api.EnableVertexArrayAttrib((uint32_t)location, data != nullptr ? data->GetBuffer() : 0, kind, components, d.format, stride,
                                        (const void*)offset);
        }
        else
            printf_console("Warning: Exceeds maximum vertex attributes.\n");
    }
    // Attributes left enabled by an earlier draw would still refer to its buffers. Location 0 is
    // not touched here.
    for (int location = 1; location < maxAttributes; ++location)
        if ((enabled & (1u << location)) == 0)
            api.DisableVertexArrayAttrib((uint32_t)location);
}
