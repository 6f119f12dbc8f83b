// The Metal device's draws: the built-in matrices and constant blocks, the
// pipeline and depth-stencil states picked by key, the raster state, the
// vertex streams and the draw statistics.

#include <cstring>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/BuiltinMatrices.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// The order is that of the matrix table in BuiltinShaderParamIndices: BeforeDrawCall uses the loop
// index both to look up the offset and to choose the matrix.
enum { kBuiltinMVP = 0, kBuiltinMV, kBuiltinObjectToWorld, kBuiltinWorldToObject, kBuiltinTransposedMV, kBuiltinInvTransposedMV };
// Buffer index 0 carries the constants and the vertex streams follow from index 1, so this index
// must stay above the last stream.
enum { kDefaultAttributeBufferIndex = 5 };

// Returns the format of a surface's main texture or, with second set, of its second one, which
// DrawBuffers uses for stencil. An empty slot, a dummy surface or a missing texture gives the
// invalid format, which the callers read as not present.
MTLPixelFormat SurfacePixelFormat(RenderSurfaceBase* surface, bool second)
{
    if (surface == nullptr || metal::IsDummySurface(surface))
        return MTLPixelFormatInvalid;
    MTLTexture* texture = second ? metal::AsMetal(surface)->secondTexture : metal::AsMetal(surface)->texture;
    return texture != nullptr ? texture->pixelFormat() : MTLPixelFormatInvalid;
}
} // namespace

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Pipelines.GetDeclarations().GetVertexDecl(channels);
}

// Writes the built-in matrices into the current constant block, binds each active stage's part and
// then moves on to a copy of the block. DrawBuffers calls it for each draw that has a declaration,
// even when no pipeline was found.
void GfxDeviceMetal::BeforeDrawCall()
{
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    // Has to run before the stages are bound, since the bindings go to the encoder that is current
    // afterwards.
    metal::PrepareRenderTargetIfNeeded();
    for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
    {
        const GpuProgramParameters* params = m_CurrentParams[type];
        if (m_CurrentPrograms[type] == nullptr)
            continue;
        if (params != nullptr)
        {
            m_BuiltinParamIndices[type] = &params->GetBuiltinParams();
            uint8_t* stage = m_ConstantBuffers.GetStageData(type);
            // A program without constant buffers gets size 0, so the range check below rejects
            // every matrix.
            const int stageBytes = params->GetConstantBuffers().empty() ? 0 : params->GetConstantBuffers()[0].size;
            const BuiltinShaderParamIndices& table = params->GetBuiltinParams();
            for (int entry = 0; entry < kShaderInstanceMatrixCount && stage != nullptr; ++entry)
            {
                // A negative offset is skipped, as is a matrix that would cross the end. In a part
                // of 256 bytes, offset 192 is the last that fits, because 192 + 64 = 256.
                const int offset = table.mat[entry].gpuIndex;
                // Only offsets inside the stage's part of the block are written.
                if (offset < 0 || offset + 64 > stageBytes)
                    continue;
                Matrix4x4f value;
                switch (entry)
                {
                    case kBuiltinMVP: MultiplyMatrices4x4(&m_DeviceProjectionMatrix, &worldView, &value); break;
                    case kBuiltinMV: value = worldView; break;
                    case kBuiltinObjectToWorld: value = m_WorldMatrix; break;
                    case kBuiltinWorldToObject: value = InverseBuiltinMatrix(m_WorldMatrix); break;
                    case kBuiltinTransposedMV: value = TransposedBuiltinMatrix(worldView); break;
                    // The inverse transpose of world-view, the matrix that keeps normals
                    // perpendicular under uneven scaling.
                    default: value = TransposedBuiltinMatrix(InverseBuiltinMatrix(worldView)); break;
                }
                std::memcpy(stage + offset, value.GetPtr(), 64);
            }
        }
        m_ConstantBuffers.BindBuffer(type, metal::g_CurrentEncoder);
    }
    // Must follow the binding, which uses the block's present start. The GPU reads the bytes only
    // later, so writing the next draw's values into the same block would change this draw as well.
    m_ConstantBuffers.CopyPreviousBlockForNewDrawCall();
}

// Builds a pipeline key from the programs, vertex layout and render targets, lets BeforeDrawCall
// set up the encoder and constants, applies the state that changed, then issues one draw for each
// range. Without a declaration it returns before touching anything.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelAssigns& channels)
{
    if (declaration == nullptr)
        return;
    // The key's strides and the bound-stream arrays are indexed by stream, so the count is limited
    // before either is used.
    if (streamCount > kVertexStreamCount)
        streamCount = kVertexStreamCount;
    const VertexDeclarationMetal* layout = static_cast<const VertexDeclarationMetal*>(declaration);

    RenderSurfaceBase* depthSurface = metal::g_OrvelFBO.depth.object;
    const MTLPixelFormat depthFormat = SurfacePixelFormat(depthSurface, false);
    const MTLPixelFormat stencilFormat = SurfacePixelFormat(depthSurface, true);
    const bool depthPresent = depthFormat != MTLPixelFormatInvalid;
    const bool stencilPresent = stencilFormat != MTLPixelFormatInvalid;

    metal::PipeKey key;
    // A missing program, or one that is not a GpuProgramMetal, puts null in the key.
    key.vertexProgram = dynamic_cast<const GpuProgramMetal*>(m_CurrentPrograms[kShaderVertex]);
    key.fragmentProgram = dynamic_cast<const GpuProgramMetal*>(m_CurrentPrograms[kShaderFragment]);
    key.declaration = layout;
    key.blendState = m_CurrentBlendState;
    key.channels = channels;
    for (int s = 0; s < streamCount; ++s)
        key.strides[s] = (uint8_t)streams[s].stride;
    const int colorCount = metal::g_OrvelFBO.colorCount;
    for (int i = 0; i < colorCount && i < 8; ++i)
        key.colorFormats[i] = SurfacePixelFormat(metal::g_OrvelFBO.color[i].object, false);
    key.depthFormat = depthFormat;
    key.stencilFormat = depthPresent || stencilPresent ? stencilFormat : MTLPixelFormatInvalid;
    RenderSurfaceBase* firstColor = colorCount > 0 ? metal::g_OrvelFBO.color[0].object : nullptr;
    MTLTexture* firstTexture = firstColor != nullptr && !metal::IsDummySurface(firstColor) ? metal::AsMetal(firstColor)->texture : nullptr;
    key.sampleCount = firstTexture != nullptr ? (int32_t)firstTexture->sampleCount() : 1;
    key.depthWrite = depthPresent && m_CurrentDepthState != nullptr && m_CurrentDepthState->sourceState.depthWrite ? 1 : 0;
    key.stencilPresent = stencilPresent ? 1 : 0;
    // Looks for an attribute that the channels assign but the mesh does not supply, by having no
    // source or a source of dimension 0. The index is tested before it is used on the channel
    // array. One such attribute is enough to have the default buffer bound below.
    const uint32_t targets = channels.GetTargetMap();
    for (int target = kVertexCompAttrib0; target < kVertexCompCount; ++target)
    {
        if ((targets & (1u << target)) == 0)
            continue;
        const int source = channels.GetSourceForTarget((VertexComponent)target);
        if (source < 0 || source >= 8 || layout->channels.channels[source].dimension == 0)
            key.defaultAttribute = 1;
    }

    MTLRenderPipelineState* pipeline = m_Pipelines.GetPipeline(key, m_DefaultAttributeChannel);
    BeforeDrawCall();
    // Read only after BeforeDrawCall, because preparing the render target can change the current
    // encoder. The return below comes before any dirty flag is cleared, so the state stays pending
    // for the next draw that goes through.
    MTLRenderCommandEncoder* encoder = metal::g_CurrentEncoder;
    // A refused pipeline or constant block draws nothing.
    if (pipeline == nullptr || m_ConstantBuffers.IsBlockRefused() || encoder == nullptr)
        return;
    // Setting the same pipeline again is skipped, so m_LastPipelineState must match what the
    // current encoder holds.
    if (pipeline != m_LastPipelineState)
    {
        encoder->setRenderPipelineState(pipeline);
        m_LastPipelineState = pipeline;
    }

    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        metal::DepthStencilKey depthKey;
        depthKey.depthState = m_CurrentDepthState;
        depthKey.stencilState = m_CurrentStencilState;
        depthKey.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        depthKey.depthPresent = depthPresent ? 1 : 0;
        depthKey.stencilPresent = stencilPresent ? 1 : 0;
        MTLDepthStencilState* depthStencil = m_Pipelines.GetDepthStencil(depthKey);
        if (depthPresent)
            encoder->setDepthStencilState(depthStencil);
        // The reference value is encoder state in Metal and not part of the depth-stencil object,
        // so it is set separately.
        encoder->setStencilReferenceValue((uint32_t)m_StencilRef);
    }

    // With no raster state the flag stays set, and the state is applied once there is one.
    if (m_RasterStateDirty && m_CurrentRasterState != nullptr)
    {
        m_RasterStateDirty = false;
        const GfxRasterState& raster = m_CurrentRasterState->sourceState;
        const CullMode cull = m_ForceCullMode != kCullUnknown ? m_ForceCullMode : raster.cullMode;
        NSUInteger winding = 0; // clockwise
        // A swapped backface mode and an inverted projection each flip the winding, and together
        // they cancel out. Equal modes with a normal projection stay clockwise; equal modes with
        // an inverted one, or different modes with a normal one, give counter-clockwise.
        if (cull != kCullOff && ((m_BackfaceMode == m_UserBackfaceMode) == m_InvertProjectionMatrix))
            winding = 1; // counter-clockwise
        // A mode outside the known range turns culling off instead of passing Metal an invalid
        // value.
        encoder->setCullMode(cull >= kCullOff && cull <= kCullBack ? (NSUInteger)cull : 0);
        encoder->setFrontFacingWinding(winding);
        encoder->setDepthBias((float)raster.depthBias + m_GlobalDepthBias, raster.slopeScaledDepthBias + m_GlobalSlopeDepthBias, 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? 1 : 0);
    }

    if (m_TexturesDirty)
    {
        // Sets every bound slot of every stage again, not just the changed ones; an ID of -1 marks
        // an empty slot.
        for (int type = 0; type < kShaderTypeCount; ++type)
            for (int slot = 0; slot < kTextureSlotCount; ++slot)
                if (m_BoundTextures[type][slot] != (TextureID)-1)
                    m_TexturesMetal.SetTexture(encoder, (ShaderType)type, slot, slot, m_BoundTextures[type][slot]);
        m_TexturesDirty = false;
    }

    BufferMetal* indices = static_cast<BufferMetal*>(indexBuffer);
    MTLBuffer* indexMetal = indices != nullptr ? indices->GetCurrentBuffer() : nullptr;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // The streams depend on the range only through its base vertex, so ranges that share one
        // keep the bindings.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
        {
            for (int s = 0; s < streamCount; ++s)
            {
                const BufferMetal* vertices = static_cast<const BufferMetal*>(streams[s].buffer);
                MTLBuffer* buffer = vertices != nullptr ? vertices->GetCurrentBuffer() : nullptr;
                // The base vertex goes into the byte offset: stride 32 and base vertex 100 give
                // 3200. The 16-bit indices therefore count from that vertex, and the draw calls
                // below need no base of their own.
                const int64_t offset = (int64_t)streams[s].stride * range.baseVertex;
                // Both the buffer and the offset must match, since a dynamic buffer can change its
                // Metal buffer between draws while the offset stays the same.
                if (m_BoundVertexBuffers[s] == buffer && m_BoundVertexOffsets[s] == offset)
                    continue;
                encoder->setVertexBuffer(buffer, (NSUInteger)offset, (NSUInteger)s + 1);
                m_BoundVertexBuffers[s] = buffer;
                m_BoundVertexOffsets[s] = offset;
            }
            if (key.defaultAttribute)
                encoder->setVertexBuffer(m_DefaultAttributeBuffer, 0, kDefaultAttributeBufferIndex);
        }
        const MTLPrimitiveType topology = metal::TopologyToMetal(range.topology);
        if (indices == nullptr)
            encoder->drawPrimitives(topology, range.firstVertex, range.vertexCount);
        else
            encoder->drawIndexedPrimitives(topology, range.indexCount, MTLIndexTypeUInt16, indexMetal, range.firstIndexByte);
    }

    // Reached only by draws that were issued, because refused ones returned earlier.
    if (m_Stats.IsInsideFrame())
    {
        GfxDeviceStats::DrawStats& stats = m_Stats.GetWritableDrawStats();
        for (int r = 0; r < rangeCount; ++r)
        {
            const uint32_t count = indices != nullptr ? ranges[r].indexCount : ranges[r].vertexCount;
            const uint32_t primitives = GetPrimitiveCount(ranges[r].topology, count);
            // Entries 0 to 3 add up over the ranges, while entry 4 counts the call once. Two
            // triangle lists of 36 and 6 indices add 2 to entry 0, 12 + 2 = 14 to entries 1 and 2,
            // and 1 to entry 4.
            stats.leading[0] += 1;
            stats.leading[1] += primitives;
            stats.leading[2] += primitives;
            stats.leading[3] += ranges[r].vertexCount;
        }
        if (rangeCount > 0)
            stats.leading[4] += 1;
    }
}
