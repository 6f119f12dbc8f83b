/*
 * Holds the state and default behaviour that graphics devices share: statistics, built-in shader
 * values, buffer accounting, geometry-job fences, dynamic batching, render surfaces and immediate
 * drawing. Many operations have empty bodies here or return null, zero or false, and the shared
 * code is written to cope with a null buffer or a failed mapping. The dynamic vertex buffer is
 * created on first use, and both geometry jobs and batching take chunks from it, so jobs must be
 * finished before it is deleted. Batching runs strictly as begin, any number of meshes, then end.
 * The last part reloads mesh, renderer and texture resources through registered callbacks.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Time/TimeTicks.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/GfxDevice/NativePluginRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{

enum
{
    kProjectionParamsSlot = 38, // "_ProjectionParams"
    kLODFadeSlot = 60,          // "orvel_LODFade"
    kDeviceProjectionSlot = 1,  // "glstate_matrix_projection"
    // Bytes per vertex in the default vertex buffers: two 32-bit words, as GetDefaultVertexBuffer
    // fills them.
    kDefaultVertexStride = 8,
    // The bit of a TransformType that SetWorldMatrixAndType turns into the backface mode.
    kOddNegativeScaleBit = 4,
    kDepthFormatWithStencil = 2,
    kClassSkinnedMeshRenderer = 137,
    kClassMesh = 43
};
}

std::atomic<uint32_t> GfxDevice::ms_TextureIDGenerator{0};
std::atomic<uint32_t> GfxDevice::ms_ComputeBufferIDGenerator{0};
CallbackArray<GfxDevice::GfxDeviceResourcesCallback> GfxDevice::InitializeGfxDeviceResourcesCallbacks = {};
CallbackArray<GfxDevice::GfxDeviceResourcesCallback> GfxDevice::CleanupGfxDeviceResourcesCallbacks = {};
CallbackArray<GfxDevice::GfxDeviceResourcesCallback> GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks = {};

GfxDevice::GfxDevice()
    : m_InsideFrame(false)
    , m_IsRecording(false)
    , m_IsThreadable(false)
    , m_ActiveCubemapFace(-1)
    , m_InvertProjectionMatrix(false)
    , m_Renderer(kGfxRendererOpenGL)
    , m_MaxBufferedFrames(0)
    , m_FramebufferDepthFormat((DepthBufferFormat)0)
    , m_BackBufferColor(nullptr)
    , m_BackBufferDepth(nullptr)
    , m_Imm(nullptr)
    , m_GeometryJobFences(kMemDynamicArray)
    , m_ParamValuesScratch(kMemDynamicArray)
    , m_DynamicVBO(nullptr)
{
    // Null means not created yet; GetDefaultVertexBuffer makes each buffer when it is first asked
    // for.
    m_DefaultVertexBuffers[0] = m_DefaultVertexBuffers[1] = nullptr;
    m_BufferLists[0] = m_BufferLists[1] = nullptr;
    ResetSharedState();
    m_Imm = ORVEL_NEW(DrawImmediate, kMemGfxDevice)(*this);
    CreateBufferLists();
}

GfxDevice::~GfxDevice()
{
    // Jobs have to finish before the dynamic buffer goes, because they may still write into its
    // chunk. Releasing that chunk also calls GetDynamicVBO, which would create a new buffer if the
    // old one were already deleted.
    m_GeometryJobs.EndGeometryJobFrame(*this);
    m_GeometryJobFences.DestroyAllIndices();
    DeleteDynamicVBO();
    DestroyBufferLists();
    ORVEL_DELETE(m_Imm, kMemGfxDevice);
    m_Imm = nullptr;
    m_TextureSizes.clear();
    m_GeometryJobFences.Cleanup();
}

// Returns per-device state to its starting values for both the constructor and OnCreate. The
// projection inversion flag, the built-in shader values and the buffered frame limit are not
// touched.
void GfxDevice::ResetSharedState()
{
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_StencilRefWhenStencilWasSkipped = 0;
    m_InsideFrame = false;
    m_IsRecording = false;
    m_UserBackfaceMode = false;
    m_ForceCullMode = (CullMode)-1;
    m_ActiveCubemapFace = -1;
    // Each entry points at one shared dummy set instead of null, so the pointers can be followed
    // straight after a reset.
    for (const BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;
    m_DynamicBatching = DynamicBatchingState();
}

void GfxDevice::CreateBufferLists()
{
    // Each list head is a plain GfxBuffer linked to itself, which is what an empty ring looks
    // like. The old pointers are overwritten, so existing lists must be destroyed first.
    for (GfxBuffer*& list : m_BufferLists)
        list = ORVEL_NEW(GfxBuffer, kMemGfxDevice)();
}

void GfxDevice::DestroyBufferLists()
{
    // Unlinking the head's neighbour shortens the ring by one each time until the head points at
    // itself. A buffer taken out points at itself too, so its own Unlink on destruction changes
    // nothing. The null test lets this run twice, as it does when OnDelete comes before the
    // destructor.
    for (GfxBuffer*& list : m_BufferLists)
    {
        if (list == nullptr)
            continue;
        // Buffers still alive belong to their owners; they only leave the list.
        while (list->IsInList())
            list->GetNext()->Unlink();
        ORVEL_DELETE(list, kMemGfxDevice);
        list = nullptr;
    }
}

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForceCullMode = (CullMode)-1;
    // m_Imm is null between CleanupSharedBuffers and the next OnCreate.
    if (m_Imm != nullptr)
        m_Imm->Invalidate();
}

// Plugin code can change graphics state without the device seeing it, so the remembered state is
// dropped both before and after it runs. InsertCustomMarkerCallback shows the pairing.
void GfxDevice::BeforePluginRender()
{
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

int GfxDevice::GetDeviceLevel() const
{
    return 0;
}

void GfxDevice::SetMaxBufferedFrames(int bufferSize)
{
    m_MaxBufferedFrames = bufferSize;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The flip below negates the matrix in place, so it must run only on a real change. Without
    // this test a second call with the same value would turn -1.5 back into 1.5 while the flag
    // still said inverted.
    if (m_InvertProjectionMatrix == enable)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.GetWritableVectorParam(kProjectionParamsSlot).x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kDeviceProjectionSlot);
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
}

void GfxDevice::RenderTargetBarrier() {}

void GfxDevice::SetStencilRefWhenStencilWasSkipped(int stencilRef)
{
    m_StencilRefWhenStencilWasSkipped = stencilRef;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    SetWorldMatrix(matrix);
    // An odd number of negative scale axes mirrors the object and reverses the winding of its
    // triangles, so front and back faces have to swap.
    SetBackfaceMode((type & kOddNegativeScaleBit) != 0);
}

// Converts a projection made for OpenGL clip space to one whose depth runs from 0 to w. With
// usesOpenGLClipSpace set, the matrix stays as it is and invertY has no effect.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const
{
    if (usesOpenGLClipSpace)
        return;
    if (invertY)
    {
        for (int column = 0; column < 4; ++column)
            matrix.Get(1, column) = -matrix.Get(1, column);
    }
    // Row 2 produces z and row 3 produces w, so the new depth is (z + w) / 2: z = -w becomes 0 and
    // z = w stays w. Row 3 is only read, so the columns can be done in any order.
    for (int column = 0; column < 4; ++column)
        matrix.Get(2, column) = (matrix.Get(2, column) + matrix.Get(3, column)) * 0.5f;
}

void GfxDevice::SetLODFade(float fade)
{
    // The second component is the fade rounded down to sixteenths: 0.53 gives floor(8.48) / 16 =
    // 0.5. A fade of 1 would give 16 steps and is held at 15 / 16 = 0.9375. There is no lower
    // limit, so a negative fade stays negative.
    const float steps = std::floor(fade * 16.0f);
    const float quantized = steps > 15.0f ? 15.0f / 16.0f : steps / 16.0f;
    m_BuiltinParamValues.SetVectorParam(kLODFadeSlot, Vector4f(fade, quantized, 0.0f, 0.0f));
}

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    // Sharing brings nothing extra at this level; the sheet takes the same path as a copied one.
    SetShaderPropertiesCopied(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                        CreateGpuProgramOutput& output)
{
    // The leading :: selects the free function. Without it the name would resolve to this method,
    // which would call itself without end.
    return ::CreateGpuProgram(type, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr)
        ORVEL_DELETE(program, kMemGfxDevice);
}

// Defaults for a device without buffers. A null from BeginBufferWrite makes ScheduleGeometryJobs
// hand its jobs null pointers and record nothing to end, and a null from CreateVertexBuffer makes
// GetDefaultVertexBuffer return null.
void GfxDevice::SetConstantBufferInfo(int, int) {}
GfxBuffer* GfxDevice::CreateIndexBuffer() { return nullptr; }
GfxBuffer* GfxDevice::CreateVertexBuffer() { return nullptr; }
void GfxDevice::UpdateBuffer(GfxBuffer*, GfxBufferMode, GfxBufferLabel, size_t, const void*, unsigned) {}
void* GfxDevice::BeginBufferWrite(GfxBuffer*, size_t, size_t) { return nullptr; }
void GfxDevice::EndBufferWrite(GfxBuffer*, size_t) {}
void GfxDevice::DeleteBuffer(GfxBuffer*) {}
VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsInfo&) { return nullptr; }
void GfxDevice::DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                            VertexDeclaration*, const ChannelAssigns&)
{
}

void GfxDevice::ScheduleGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                             uint32_t count)
{
    // The buffers are passed on as this device's own, not as wrappers, so they are mapped
    // directly.
    m_GeometryJobs.ScheduleGeometryJobs(*this, function, instructions, count, false);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function,
                                                       const GeometryJobInstruction* instructions, uint32_t count,
                                                       GfxPrimitiveType primitiveType,
                                                       DynamicVBOChunkHandle* outHandle)
{
    m_GeometryJobs.ScheduleDynamicVBOGeometryJobs(*this, function, instructions, count, primitiveType, outHandle);
}

void GfxDevice::PutGeometryJobFence(UniqueSmallID fence)
{
    // An ID that is no longer registered is ignored, which makes a second put of the same fence do
    // nothing, as does a put after EndGeometryJobFrame.
    if (!m_GeometryJobFences.Exists(fence))
        return;
    m_GeometryJobFences.DestroyID(fence);
    // The table is indexed by the low 24 bits alone: fence 0x03000005 uses slot 5.
    m_GeometryJobs.PutGeometryJobFence(*this, fence & 0x00FFFFFFu);
}

void GfxDevice::EndGeometryJobFrame()
{
    // All jobs are finished before the IDs are given up, so no ID can be handed out again while
    // its slot still has work running.
    m_GeometryJobs.EndGeometryJobFrame(*this);
    m_GeometryJobFences.DestroyAllIndices();
}

void GfxDevice::AddStaticBatchStats(int primitives, int vertices, int objects)
{
    m_Stats.AddStaticBatch(primitives, vertices, objects);
}

// Reserves one chunk for the whole batch and points the write cursors at its start. The vertex and
// index counts are upper limits: DynamicBatchMesh drops a mesh that would exceed them, and
// EndDynamicBatching reports what was really used.
void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, size_t stride,
                                     VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                                     GfxPrimitiveType topology)
{
    DynamicBatchingState& batch = m_DynamicBatching;
    batch.startTime = TimeTicks::GetTicks100NanosecondsMonotonic();
    batch.channels = channels;
    batch.channelMask = channelMask;
    batch.stride = (uint32_t)stride;
    batch.declaration = declaration;
    batch.topology = topology;
    batch.reservedVertices = (uint32_t)vertexCount;
    // Quads are drawn as two triangles each.
    batch.reservedIndices = topology == kPrimitiveQuads ? (uint32_t)(indexCount / 4 * 6) : (uint32_t)indexCount;
    batch.vertexCount = batch.indexCount = batch.meshCount = 0;
    batch.chunk = DynamicVBOChunkHandle();
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // When no chunk can be had, active stays false, and both DynamicBatchMesh and
    // EndDynamicBatching return without doing anything.
    batch.active = GetDynamicVBO().GetChunk(batch.stride, batch.reservedVertices, batch.reservedIndices,
                                            chunkTopology, &batch.chunk);
    batch.vertexCursor = batch.chunk.vertexData;
    batch.indexCursor = reinterpret_cast<uint16_t*>(batch.chunk.indexData);
}

// Appends one mesh to the open batch, with its vertices transformed by the matrix and its indices
// renumbered for the chunk. A mesh that does not fit is left out whole, and the cursors and counts
// stay as they were.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t transformFlags)
{
    DynamicBatchingState& batch = m_DynamicBatching;
    if (!batch.active)
        return;
    const bool quads = batch.topology == kPrimitiveQuads;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    // What this mesh writes must fit what the chunk reserved; the batch limits
    // of the callers keep to that, this guards a caller that does not.
    uint32_t writtenIndices = quads ? indexCount / 4 * 6 : indexCount;
    // Joining a strip to earlier ones takes two extra indices, and an odd count takes one more to
    // keep the winding of what follows. A first strip of 5 counts as 6, and a following strip of 4
    // also counts as 6.
    if (strip)
        writtenIndices += (batch.vertexCount != 0 && indexCount != 0 ? 2 : 0) + (indexCount & 1);
    if (strip && batch.vertexCount != 0 && batch.indexCount == 0)
        return; // nothing to join to
    // The sums are widened to 64 bits because a 32-bit sum could wrap to a small number and pass
    // the test.
    if ((uint64_t)batch.vertexCount + vertexCount > batch.reservedVertices ||
        (uint64_t)batch.indexCount + writtenIndices > batch.reservedIndices)
        return;

    size_t written;
    if (quads)
    {
        const uint32_t quadCount = indexCount / 4;
        // The extra element keeps the request above zero bytes when there is not a single whole
        // quad.
        uint16_t* triangles = (uint16_t*)ORVEL_MALLOC(kMemTempAlloc, (quadCount * 6 + 1) * sizeof(uint16_t));
        // Only whole quads are converted: 10 indices give two quads, and the last two indices are
        // ignored.
        DynamicVBO::TranslateQuadsToTriangleList(triangles, indices, quadCount * 4);
        // Mesh vertex firstVertex + k lands at batch.vertexCount + k in the chunk, so both numbers
        // are needed to renumber the indices. The count must still be the one from before this
        // mesh, which is why it is raised only at the end.
        written = TransformIndices(batch.indexCursor, triangles, 0, quadCount * 6, firstVertex, batch.vertexCount,
                                   false);
        ORVEL_FREE(kMemTempAlloc, triangles);
    }
    else
        written = TransformIndices(batch.indexCursor, indices, 0, indexCount, firstVertex, batch.vertexCount, strip);
    TransformVertices(batch.vertexCursor, matrix, vertices, firstVertex, vertexCount, batch.channelMask,
                      transformFlags);
    // The cursors move by what was really written, not by the estimate used for the size check, so
    // the next mesh follows without a gap.
    batch.indexCursor += written;
    batch.vertexCursor += (size_t)batch.stride * vertexCount;
    batch.indexCount += (uint32_t)written;
    batch.vertexCount += vertexCount;
    ++batch.meshCount;
}

// Closes the batch: the used part of the chunk is released first, then drawn, then retired, and
// only then counted. A batch that never got its chunk draws nothing and adds no statistics.
void GfxDevice::EndDynamicBatching(TransformType transformType)
{
    DynamicBatchingState& batch = m_DynamicBatching;
    if (!batch.active)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(batch.chunk, batch.vertexCount, batch.indexCount);
    // The mesh matrices are already worked into the vertices, so one default-constructed matrix
    // serves the whole batch.
    SetWorldMatrixAndType(Matrix4x4f(), transformType);
    vbo.DrawChunk(batch.chunk, batch.channels, batch.channelMask, batch.declaration, nullptr);
    // The batch's handle goes with it: nothing draws the chunk again, so the
    // ring may write over it within the frame (a capture renders every camera
    // several times in one frame).
    vbo.RetireChunk(batch.chunk);
    batch.chunk = DynamicVBOChunkHandle();
    // Quads were stored as triangles, so they must be counted as such: 12 indices are 4 triangles,
    // not 3 quads.
    const GfxPrimitiveType drawn = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
    m_Stats.AddDynamicBatch((int)GetPrimitiveCount(drawn, batch.indexCount), (int)batch.vertexCount,
                            (int)batch.meshCount);
    batch.active = false;
}

void GfxDevice::AddBatchingStats(int primitives, int vertices, int objects)
{
    m_Stats.AddDynamicBatch(primitives, vertices, objects);
}

void GfxDevice::AddSetPassStat()
{
    m_Stats.AddSetPass();
}

void GfxDevice::ReleaseSharedMeshData(const ThreadSharedObject* data)
{
    // Gives up one reference; the object may be gone afterwards, so the caller must not use the
    // pointer unless it holds another. The two methods below work in the same way.
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(const ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseAsyncCommandHeader(const ThreadSharedObject* header)
{
    if (header != nullptr)
        header->Release();
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer() { return nullptr; }
void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int) {}
void GfxDevice::SkinOnGPU(const VertexStreamSource&, GfxBuffer*, GPUSkinPoseBuffer*, GfxBuffer*, int, int, uint32_t, bool)
{
}

namespace
{
// Fills in the description common to colour and depth surfaces. The surface kind is not set here
// because AllocRenderSurface has already stored it.
void DescribeSurface(RenderSurfaceBase& surface, TextureID texture, int width, int height, int depth, int samples,
                     TextureDimension dimension, unsigned createFlags)
{
    surface.textureID = texture;
    surface.width = width;
    surface.height = height;
    surface.depth = depth;
    surface.samples = samples;
    surface.flags = createFlags;
    surface.dim = dimension;
    surface.backBuffer = false;
}
}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, TextureDimension dimension,
                                                        RenderTextureFormat format, unsigned createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    DescribeSurface(*surface, texture, width, height, depth, samples, dimension, createFlags);
    // A platform failure still returns a valid handle, with only the flag telling the difference.
    // The caller has to test the flag, and the surface still needs DestroyRenderSurface.
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        TextureDimension dimension, DepthBufferFormat depthFormat,
                                                        unsigned createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    // Depth surfaces have no depth parameter and are described as one slice deep.
    DescribeSurface(*surface, texture, width, height, 1, samples, dimension, createFlags);
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
    return RenderSurfaceHandle(surface);
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Back buffer surfaces are not destroyed through this call, and their handle stays valid.
    if (!surface.IsValid() || surface.object->backBuffer)
        return;
    // The platform part reads the description, so it must go before the memory is freed. Reset
    // clears only the handle passed in; other copies of it would still point at the freed surface.
    DestroyRenderSurfacePlatform(surface.object);
    DeallocRenderSurface(surface.object);
    surface.Reset();
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
void GfxDevice::IgnoreNextUnresolveOnCurrentRenderTarget() {}
void GfxDevice::IgnoreNextUnresolveOnRS(RenderSurfaceHandle) {}

int GfxDevice::GetActiveRenderSurfaceWidth()
{
    // Size queries follow colour surface 0 and report 0 when none is active.
    RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.IsValid() ? color.object->width : 0;
}

int GfxDevice::GetActiveRenderSurfaceHeight()
{
    RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.IsValid() ? color.object->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return RenderSurfaceHandle(m_BackBufferColor);
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return RenderSurfaceHandle(m_BackBufferDepth);
}

// Copies the new descriptions into the existing back buffer objects instead of swapping the
// pointers, so handles already given out stay valid and see the new contents. A null argument
// leaves that surface's description unchanged.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr && m_BackBufferColor != nullptr)
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
    if (depth != nullptr && m_BackBufferDepth != nullptr)
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
    // The copy above replaced this flag with the source's value. It has to be set again, or
    // DestroyRenderSurface would accept the back buffer.
    if (m_BackBufferColor != nullptr)
        m_BackBufferColor->backBuffer = true;
    if (m_BackBufferDepth != nullptr)
        m_BackBufferDepth->backBuffer = true;
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    // Never fewer bytes than the shared description, whatever the back end reports.
    size_t size = RenderSurfaceStructMemorySize(colorSurface);
    if (size < sizeof(RenderSurfaceBase))
        size = sizeof(RenderSurfaceBase);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(ORVEL_MALLOC_ALIGNED(kMemGfxDevice, size, 16));
    // Clears the whole allocation, including the part beyond the shared description, so platform
    // fields start out as zero. One sample is the base value that a description may replace.
    std::memset(surface, 0, size);
    surface->samples = 1;
    surface->colorSurface = colorSurface;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        ORVEL_FREE(kMemGfxDevice, surface);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // The size comes from the source's kind, so the destination must have been allocated for the
    // same kind. The copy is bytewise: any pointers in the description are copied as they are, and
    // both surfaces then refer to the same objects.
    size_t size = RenderSurfaceStructMemorySize(source->colorSurface);
    if (size < sizeof(RenderSurfaceBase))
        size = sizeof(RenderSurfaceBase);
    std::memcpy(destination, source, size);
}

RenderSurfaceBase* GfxDevice::CloneRenderSurface(const RenderSurfaceBase* source)
{
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface);
    CopyRenderSurfaceDesc(surface, source);
    return surface;
}

bool GfxDevice::IsRenderTargetConfigValid(int width, int height, RenderTextureFormat, DepthBufferFormat)
{
    // Only the upper size limit is tested here; the formats do not affect the answer.
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureIDStatic()
{
    // fetch_add returns the old value, so the first ID is 1, and 0 comes up only if the counter
    // wraps. The atomic step lets several threads draw IDs without getting the same one.
    return ms_TextureIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferIDStatic()
{
    return ms_ComputeBufferIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1;
}

TextureID GfxDevice::CreateTextureID()
{
    return CreateTextureIDStatic();
}

// IDs are not recycled here, so freeing one has no effect on the generator.
void GfxDevice::FreeTextureID(TextureID) {}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension)
{
    TextureIdMap::UpdateTexture(texture, (uint64_t)nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::RemoveTexture(texture);
}

std::pair<int, int> GfxDevice::CreateSparseTexture(TextureID, int, int, TextureFormat, int, TextureColorSpace)
{
    return std::pair<int, int>(1, 1);
}

void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, int, int) {}

void GfxDevice::PresentFrame(const ChannelAssigns*)
{
    PresentFrame();
}

void GfxDevice::SwapDynamicVBOBuffers(uint32_t frame)
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    // Only the low 16 bits of the frame number are passed on: frame 0x12345 arrives as 0x2345.
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->SwapBuffers(frame & 0xFFFFu);
}

bool GfxDevice::HandleInvalidState() { return true; }
void GfxDevice::ResetDynamicResources() {}
// Without real fences both queries give 0 and the wait returns at once.
unsigned GfxDevice::InsertCPUFence() { return 0; }
unsigned GfxDevice::GetNextCPUFence() { return 0; }
void GfxDevice::WaitOnCPUFence(unsigned) {}
void GfxDevice::AcquireThreadOwnership() {}
void GfxDevice::ReleaseThreadOwnership() {}

namespace
{
// Corners of a regular dodecahedron of circumradius 1 and its twelve faces,
// each counter-clockwise seen from outside.
const float kDodecahedronCorners[20][3] = {
    {0.607f, 0.0f, 0.795f},     {-0.607f, 0.0f, -0.795f},  {0.188f, 0.577f, 0.795f},   {0.188f, -0.577f, 0.795f},
    {-0.491f, 0.357f, 0.795f},  {-0.491f, -0.357f, 0.795f}, {0.982f, 0.0f, 0.188f},    {0.795f, 0.577f, -0.188f},
    {0.795f, -0.577f, -0.188f}, {0.304f, 0.934f, 0.188f},  {0.304f, -0.934f, 0.188f},  {-0.304f, 0.934f, -0.188f},
    {-0.304f, -0.934f, -0.188f}, {-0.795f, 0.577f, 0.188f}, {-0.795f, -0.577f, 0.188f}, {-0.982f, 0.0f, -0.188f},
    {0.491f, 0.357f, -0.795f},  {0.491f, -0.357f, -0.795f}, {-0.188f, 0.577f, -0.795f}, {-0.188f, -0.577f, -0.795f}};
// Each row lists the five corners of one face in order round its edge, so the face can be cut into
// a fan of triangles.
const uint8_t kDodecahedronFaces[12][5] = {
    {5, 3, 0, 2, 4},     {8, 6, 0, 3, 10},   {9, 2, 0, 6, 7},    {11, 9, 7, 16, 18},
    {11, 18, 1, 15, 13}, {12, 10, 3, 5, 14}, {13, 4, 2, 9, 11},  {14, 5, 4, 13, 15},
    {14, 15, 1, 19, 12}, {16, 7, 6, 8, 17},  {17, 19, 1, 18, 16}, {19, 17, 8, 10, 12}};
// The circumradius whose faces touch the unit sphere.
const float kDodecahedronRadius = 1.258408f;
}

// For the cube, size is half the edge: 0.5 spans one unit on each axis. For the sphere it is the
// radius that the flat faces touch, so the corners stand out about 26 percent further. An unknown
// shape reports an error and draws nothing.
void GfxDevice::ImmediateShape(float x, float y, float z, float size, int shape)
{
    const float s = size;
    if (shape == kShapeCube)
    {
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0, 0, 0);
        // z - s, z + s
        ImmediateVertex(x + s, y - s, z - s);
        ImmediateVertex(x - s, y - s, z - s);
        ImmediateVertex(x - s, y + s, z - s);
        ImmediateVertex(x + s, y + s, z - s);
        ImmediateVertex(x - s, y - s, z + s);
        ImmediateVertex(x + s, y - s, z + s);
        ImmediateVertex(x + s, y + s, z + s);
        ImmediateVertex(x - s, y + s, z + s);
        // x - s, x + s
        ImmediateVertex(x - s, y + s, z - s);
        ImmediateVertex(x - s, y - s, z - s);
        ImmediateVertex(x - s, y - s, z + s);
        ImmediateVertex(x - s, y + s, z + s);
        ImmediateVertex(x + s, y - s, z - s);
        ImmediateVertex(x + s, y + s, z - s);
        ImmediateVertex(x + s, y + s, z + s);
        ImmediateVertex(x + s, y - s, z + s);
        // y - s, y + s
        ImmediateVertex(x - s, y - s, z - s);
        ImmediateVertex(x + s, y - s, z - s);
        ImmediateVertex(x + s, y - s, z + s);
        ImmediateVertex(x - s, y - s, z + s);
        ImmediateVertex(x + s, y + s, z - s);
        ImmediateVertex(x - s, y + s, z - s);
        ImmediateVertex(x - s, y + s, z + s);
        ImmediateVertex(x + s, y + s, z + s);
        ImmediateEnd();
    }
    else if (shape == kShapeSphere)
    {
        const float r = size * kDodecahedronRadius;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0, 0, 0);
        for (const uint8_t* face : kDodecahedronFaces)
        {
            for (int triangle = 0; triangle < 3; ++triangle)
            {
                // A fan round the face's first corner: face {5, 3, 0, 2, 4} becomes (5, 3, 0), (5,
                // 0, 2) and (5, 2, 4), all with the winding of the face. Twelve faces of three
                // triangles make 108 vertices.
                const int corners[3] = {face[0], face[triangle + 1], face[triangle + 2]};
                for (int corner : corners)
                {
                    const float* p = kDodecahedronCorners[corner];
                    ImmediateVertex(x + p[0] * r, y + p[1] * r, z + p[2] * r);
                }
            }
        }
        ImmediateEnd();
    }
    else
        ErrorString("Unknown ImmediateShape");
}
// The immediate calls go straight to m_Imm without a null test, so they must not be used between
// CleanupSharedBuffers and the next OnCreate.
void GfxDevice::ImmediateVertex(float x, float y, float z) { m_Imm->Vertex(x, y, z); }
void GfxDevice::ImmediateNormal(float x, float y, float z) { m_Imm->Normal(x, y, z); }
void GfxDevice::ImmediateColor(float r, float g, float b, float a) { m_Imm->Color(r, g, b, a); }
void GfxDevice::ImmediateTexCoordAll(float x, float y, float z) { m_Imm->TexCoordAll(x, y, z); }
void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z) { m_Imm->TexCoord(unit, x, y, z); }
void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) { m_Imm->Begin(type, channels); }
void GfxDevice::ImmediateEnd() { m_Imm->End(); }

bool GfxDevice::BeginRecording() { return false; }
bool GfxDevice::EndRecording(GfxDisplayList**, const ShaderPropertySheet&) { return false; }
void GfxDevice::AfterDrawCall() {}
void GfxDevice::SetActiveContext(void*) {}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
}

// There is a single saved copy: a second save replaces the first, so saves cannot be nested.
// Restoring leaves the copy in place and can be repeated.
void GfxDevice::SaveDrawStats()
{
    m_SavedStats.CopyAllDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopyAllDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

void GfxDevice::SynchronizeStats() {}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}
void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}
void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}
void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}
void GfxDevice::UnbindObjects() {}
void GfxDevice::WakeRenderThread() {}
RenderTextureFormat GfxDevice::GetDefaultRTFormat() const { return (RenderTextureFormat)0; }
RenderTextureFormat GfxDevice::GetDefaultHDRRTFormat() const { return (RenderTextureFormat)2; }
void* GfxDevice::GetNativeGfxDevice() { return nullptr; }
void* GfxDevice::GetNativeTexturePointer(TextureID) { return nullptr; }

void GfxDevice::InsertCustomMarker(int eventID)
{
    PluginsRenderMarker(eventID);
}

void GfxDevice::InsertCustomMarkerCallback(void (*callback)(int eventID), int eventID)
{
    // The state is invalidated on both sides of the call even when the callback is null.
    BeforePluginRender();
    if (callback != nullptr)
        callback(eventID);
    AfterPluginRender();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return CreateComputeBufferIDStatic();
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID) {}
void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t) {}
void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
void GfxDevice::SetRandomWriteTargetTexture(int, TextureID) {}
void GfxDevice::SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
void GfxDevice::ClearRandomWriteTargets() {}
bool GfxDevice::HasActiveRandomWriteTarget() const { return false; }
void* GfxDevice::CreateComputeProgram(const uint8_t*, size_t) { return nullptr; }
void GfxDevice::DestroyComputeProgram(void*&) {}
void GfxDevice::ResolveComputeProgramResources(void*, void*, void*, void*, bool) {}
void GfxDevice::CreateComputeConstantBuffers(unsigned, const uint32_t*, void*) {}
void GfxDevice::DestroyComputeConstantBuffers(unsigned, void*) {}
void GfxDevice::CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}
void GfxDevice::DestroyComputeBuffer(ComputeBufferID) {}
void GfxDevice::SetComputeUniform(void*, const void*, size_t, const void*) {}
void GfxDevice::UpdateComputeConstantBuffers(unsigned, void*, uint32_t, size_t, const uint8_t*, const uint32_t*,
                                             const uint32_t*, const int*)
{
}
void GfxDevice::UpdateComputeResources(unsigned, const void*, unsigned, const void*, unsigned, const void*, unsigned,
                                       const void*)
{
}
void GfxDevice::SetComputeProgram(void*) {}
void GfxDevice::DispatchComputeProgram(void*, unsigned, unsigned, unsigned) {}
void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int, int) {}
void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}
void GfxDevice::SetStereoTarget(StereoscopicEye) {}

void GfxDevice::BeginFrameVR(unsigned frameIndex)
{
    // Without a VR device the frame and eye calls do nothing.
    if (IVRDevice* vr = GetIVRDevice())
        vr->BeginFrameGfxThread(frameIndex);
}

void GfxDevice::EndFrameVR(unsigned frameIndex)
{
    if (IVRDevice* vr = GetIVRDevice())
        vr->EndFrameGfxThread(frameIndex);
}

void GfxDevice::EndEyeVR(unsigned eye)
{
    if (IVRDevice* vr = GetIVRDevice())
        vr->EndEyeGfxThread((int)eye);
}

int GfxDevice::GetMultiGPUCount() { return 1; }
int GfxDevice::GetCurrentGPU() { return 0; }
bool GfxDevice::ActivateDisplay(unsigned, int, int, int) { return false; }
bool GfxDevice::SetDisplayTarget(unsigned) { return false; }

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB)
{
    GetAsyncUploadManager().AsyncResourceUpload(*this, timeSliceMs, bufferSizeMB);
}

bool GfxDevice::SyncAsyncResourceUpload(TextureID, const AsyncFence& fence, int bufferSizeMB)
{
    // Upload steps of 2 ms until the fence has passed.
    AsyncUploadManager& manager = GetAsyncUploadManager();
    manager.SyncUpload(*this, fence, bufferSizeMB);
    // The return value tells whether the fence has really passed, so the caller need not assume
    // that the upload finished.
    return manager.HasCompleted(fence);
}

void GfxDevice::CopyContextDataFrom(const GfxDevice& other)
{
    // Only the built-in shader values are taken over; cull mode, depth bias and the other shared
    // state stay this device's own.
    m_BuiltinParamValues = other.m_BuiltinParamValues;
}

// Runs the function at once on the calling thread, so its work is done when this returns. The
// dependency is waited for first because the function may read what those jobs produce.
void GfxDevice::ExecuteAsync(void (*function)(void*), GfxDeviceAsyncCommand::Arg* argument, JobFence& dependsOn)
{
    if (!dependsOn.IsEmpty())
        CompleteFenceInternal(dependsOn);
    function(reinterpret_cast<void*>(argument));
}

// Tears down in the same order as the destructor, jobs before the dynamic buffer. The pointers are
// left null, so the destructor can repeat these steps later.
void GfxDevice::OnDelete()
{
    EndGeometryJobFrame();
    DeleteDynamicVBO();
    DestroyBufferLists();
}

void GfxDevice::OnCreate()
{
    ResetSharedState();
    m_FramebufferDepthFormat = (DepthBufferFormat)0;
    // The constructor has already made one, or CleanupSharedBuffers has removed it; either way the
    // device starts with a fresh one.
    ORVEL_DELETE(m_Imm, kMemGfxDevice);
    m_Imm = ORVEL_NEW(DrawImmediate, kMemGfxDevice)(*this);
    // Buffers that were linked before this point drop out of the accounting, because the new lists
    // start empty.
    DestroyBufferLists();
    CreateBufferLists();
}

void GfxDevice::OnCreateBuffer(GfxBuffer* buffer)
{
    GfxBuffer* list = m_BufferLists[buffer->GetTarget()];
    // Once the lists are destroyed, new buffers are simply not counted.
    if (list == nullptr)
        return;
    // Inserting in front of the head puts the buffer at the tail. InsertBefore unlinks it first,
    // so registering a buffer twice does not count it twice.
    buffer->InsertBefore(*list);
}

void GfxDevice::OnDeleteBuffer(GfxBuffer* buffer)
{
    buffer->Unlink();
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Created on first use, here or in SwapDynamicVBOBuffers, whichever comes first.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

void GfxDevice::DeleteDynamicVBO()
{
    ORVEL_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
}

// Returns a buffer in which every vertex holds the same two 32-bit words, with room for at least
// vertexCount vertices. It is refilled only when it is too small, so repeated requests of similar
// size cost nothing. The result is null if the device cannot create vertex buffers.
GfxBuffer* GfxDevice::GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, size_t vertexCount)
{
    GfxBuffer*& buffer = m_DefaultVertexBuffers[type];
    if (buffer == nullptr)
        buffer = CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    // A request for zero vertices is treated as one, so the buffer is not left empty.
    const size_t wanted = vertexCount > 1 ? vertexCount : 1;
    if (buffer->GetBufferSize() >= wanted * kDefaultVertexStride)
        return buffer;

    size_t count = 1;
    // Rounding up to a power of two keeps slowly rising requests from refilling the buffer each
    // time: 100 vertices give 128, or 1024 bytes, and the next refill comes only at 129.
    while (count < wanted)
        count <<= 1;
    uint32_t first = 0xFFFFFFFFu, second = 0x00000000u;
    if (type == kGfxDefaultVertexBufferRedBlue)
    {
        first = 0x00FF0000u;
        second = 0x000000FFu;
        // Devices that want the colour bytes in the other order get the red and blue bytes
        // exchanged.
        if (GetGraphicsCaps().needsToSwizzleVertexColors)
        {
            first = 0x000000FFu;
            second = 0x00FF0000u;
        }
    }
    const size_t bytes = count * kDefaultVertexStride;
    uint32_t* colors = static_cast<uint32_t*>(ORVEL_MALLOC(kMemTempAlloc, bytes));
    for (size_t i = 0; i < count; ++i)
    {
        colors[i * 2] = first;
        colors[i * 2 + 1] = second;
    }
    UpdateBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelInternal, bytes, colors, 0);
    ORVEL_FREE(kMemTempAlloc, colors);
    return buffer;
}

namespace
{
template<class Visit>
void ForEachBuffer(GfxBuffer* list, Visit visit)
{
    if (list == nullptr)
        return;
    // The walk starts after the head and stops on reaching it again, so the head itself is not
    // visited. The next link is read after the visit, so the visitor must not unlink the buffer it
    // is given.
    for (GfxBuffer* buffer = list->GetNext(); buffer != list; buffer = buffer->GetNext())
        visit(*buffer);
}
}

int GfxDevice::GetTotalBufferCount() const
{
    // Only buffers with the default label are added up. Those labelled internal, such as the
    // default vertex buffers above, stay out of the totals.
    return GetBufferCount(kGfxBufferLabelDefault, kGfxBufferTargetVertex) +
           GetBufferCount(kGfxBufferLabelDefault, kGfxBufferTargetIndex);
}

uint64_t GfxDevice::GetTotalBufferBytes() const
{
    return GetBufferBytes(kGfxBufferLabelDefault, kGfxBufferTargetVertex) +
           GetBufferBytes(kGfxBufferLabelDefault, kGfxBufferTargetIndex);
}

int GfxDevice::GetBufferCount(GfxBufferLabel label, GfxBufferTarget target) const
{
    int count = 0;
    ForEachBuffer(m_BufferLists[target], [&](const GfxBuffer& buffer) { count += buffer.GetLabel() == label; });
    return count;
}

uint64_t GfxDevice::GetBufferBytes(GfxBufferLabel label, GfxBufferTarget target) const
{
    uint64_t bytes = 0;
    ForEachBuffer(m_BufferLists[target], [&](const GfxBuffer& buffer) {
        if (buffer.GetLabel() == label)
            bytes += buffer.GetBufferSize();
    });
    return bytes;
}

void GfxDevice::CleanupSharedBuffers()
{
    ORVEL_DELETE(m_Imm, kMemGfxDevice);
    m_Imm = nullptr;
    // Clearing each pointer lets GetDefaultVertexBuffer create the buffer again after a device
    // reset.
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

void GfxDevice::FlipRectForViewport(RectT<int>& rect, int targetHeight)
{
    // Measures the rectangle from the opposite edge of the target: y = 10 with height 20 in a
    // target 100 high becomes 70. A second flip with the same height restores it.
    rect.y = targetHeight - (rect.y + rect.height);
}

void GfxThreadableDevice::SetShadersMainThread(Lumora::SubProgram**, const ShaderPropertySheet*,
                                               const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnDeviceCreated(bool) {}

void GfxThreadableDevice::SetShadersThreadable(GpuProgram**, const GpuProgramParameters**, const uint8_t* const*) {}

namespace
{
// Set by the two functions below; while one is null, its pass over the objects calls nothing.
SkinnedMeshResourcesCallback s_UnloadSkinnedMesh = nullptr;
SkinnedMeshResourcesCallback s_ReloadSkinnedMesh = nullptr;
SkinnedMeshResourcesCallback s_UnloadMesh = nullptr;
SkinnedMeshResourcesCallback s_ReloadMesh = nullptr;

void ForEachObjectOfClass(int classID, SkinnedMeshResourcesCallback callback)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, objects, false);
    if (callback == nullptr)
        return;
    // The objects were collected as plain pointers before the first call, so a callback must not
    // destroy another object of the same class.
    for (Object* object : objects)
        callback(*object);
}

void ForEachSkinnedMeshRenderer(SkinnedMeshResourcesCallback callback)
{
    ForEachObjectOfClass(kClassSkinnedMeshRenderer, callback);
}
}

void SetMeshResourcesCallbacks(SkinnedMeshResourcesCallback unload, SkinnedMeshResourcesCallback reload)
{
    // One pair is kept, so a later call replaces the earlier callbacks.
    s_UnloadMesh = unload;
    s_ReloadMesh = reload;
}

void SetSkinnedMeshResourcesCallbacks(SkinnedMeshResourcesCallback unload, SkinnedMeshResourcesCallback reload)
{
    s_UnloadSkinnedMesh = unload;
    s_ReloadSkinnedMesh = reload;
}

void RecreateSkinnedMeshResources()
{
    // Every renderer lets go of its resources before any makes new ones; the
    // second search finds the renderers as they are then.
    // The meshes come back before the renderers that draw them.
    ForEachSkinnedMeshRenderer(s_UnloadSkinnedMesh);
    // Unloading runs from renderers to meshes and reloading runs the other way, so no renderer
    // holds resources while the meshes are being replaced.
    ForEachObjectOfClass(kClassMesh, s_UnloadMesh);
    ForEachObjectOfClass(kClassMesh, s_ReloadMesh);
    ForEachSkinnedMeshRenderer(s_ReloadSkinnedMesh);
}

// The flag bits are independent and handled in a fixed order: 4 reloads textures, 2 only reports
// an error, and 1 releases render textures. A value of 5 reloads the textures first and then
// releases the render textures. A hook that is not set is skipped.
void CommonReloadResources(unsigned flags)
{
    const GfxDeviceTextureHooks& hooks = GetGfxDeviceTextureHooks();
    if ((flags & 4) && hooks.reloadTextures != nullptr)
        hooks.reloadTextures();
    if (flags & 2)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) && hooks.releaseRenderTextures != nullptr)
        hooks.releaseRenderTextures();
}

// The rectangle is left exactly as the caller passed it.
void ApplyViewportOffsetIfNeeded(GfxDevice&, RectT<int>&)
{
}
