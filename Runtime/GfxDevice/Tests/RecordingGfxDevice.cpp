/*
 * Answers the graphics device interface for tests with no GPU behind it. Operations listed in
 * GfxDevicePureOperations.inc are expanded by a macro into bodies that log their name and return a
 * default, while the derived device gives real bodies to surfaces, matrices, buffers and plugin
 * hooks. Buffer memory lives on the heap in `contents`, and uploads are noted in `uploads`, so a
 * test runs shared code and then inspects these records. The dynamic vertex buffer keeps chunk
 * records until SwapBuffers.
 */
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"

// Adds each comparison as 0 or 1. Names must match exactly, and one that was never recorded gives
// 0.
int RecordingGfxDeviceBase::CountCalls(const std::string& name) const
{
    int count = 0;
    for (const std::string& call : calls)
        count += call == name;
    return count;
}

namespace
{
// `args` in the macro below is a parenthesised list, so `IgnoreArguments args;` becomes a call
// that uses the parameters and keeps unused-parameter warnings away.
template<class... Args>
void IgnoreArguments(const Args&...)
{
}
}

// The const_cast lets const operations log too, since Record changes `calls`. `#name` turns the
// operation's name into the string that CountCalls looks for.
#define GFX_DEVICE_PURE_OP(ret, name, params, args, qualifiers) \
    ret RecordingGfxDeviceBase::name params qualifiers \
    { \
        IgnoreArguments args; \
        const_cast<RecordingGfxDeviceBase*>(this)->Record(#name); \
        return GfxDeviceDefaultResult<ret>::Get(); \
    }
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP

RecordingGfxDevice::RecordingGfxDevice(GfxDeviceRenderer renderer)
{
    m_Renderer = renderer;
    m_IsThreadable = true;
    m_MaxBufferedFrames = -1;
    m_FramebufferDepthFormat = (DepthBufferFormat)2;
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // Runs here rather than in a base destructor, so virtual calls made during the cleanup still
    // reach this class's overrides.
    CleanupSharedBuffers();
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
}

void RecordingGfxDevice::MakeBackBuffers()
{
    m_BackBufferColor = AllocRenderSurface(true);
    m_BackBufferDepth = AllocRenderSurface(false);
    m_BackBufferColor->backBuffer = true;
    m_BackBufferDepth->backBuffer = true;
}

void RecordingGfxDevice::SetBackfaceMode(bool backface)
{
    Record("SetBackfaceMode");
    lastBackfaceMode = backface;
}

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    Record("SetWorldMatrix");
    m_World = matrix;
}

size_t RecordingGfxDevice::RenderSurfaceStructMemorySize(bool)
{
    // Both kinds of surface get the same size, the shared description plus 24 bytes.
    return sizeof(RenderSurfaceBase) + kSurfaceExtraBytes;
}

bool RecordingGfxDevice::CreateColorRenderSurfacePlatform(RenderSurfaceBase*, RenderTextureFormat)
{
    Record("CreateColorRenderSurfacePlatform");
    // The call is logged before the refusal, so CountCalls includes failed attempts.
    return !failSurfaceCreation;
}

bool RecordingGfxDevice::CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, DepthBufferFormat)
{
    Record("CreateDepthRenderSurfacePlatform");
    return !failSurfaceCreation;
}

void RecordingGfxDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase*)
{
    Record("DestroyRenderSurfacePlatform");
    ++surfaceDestroys;
}

GfxBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    Record("CreateVertexBuffer");
    GfxBuffer* buffer = ORVEL_NEW(GfxBuffer, kMemGfxDevice)(kGfxBufferTargetVertex);
    // OnCreateBuffer here pairs with OnDeleteBuffer in DeleteBuffer, which must run while the
    // buffer still exists.
    OnCreateBuffer(buffer);
    return buffer;
}

GfxBuffer* RecordingGfxDevice::CreateIndexBuffer()
{
    Record("CreateIndexBuffer");
    GfxBuffer* buffer = ORVEL_NEW(GfxBuffer, kMemGfxDevice)(kGfxBufferTargetIndex);
    OnCreateBuffer(buffer);
    return buffer;
}

void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                                      const void* data, unsigned)
{
    Record("UpdateBuffer");
    buffer->SetDescription(mode, label, size);
    Upload upload{buffer, size, {}};
    if (data != nullptr)
    {
        // Keeps whole 32-bit words only: 10 bytes give 2 words, and the last 2 bytes are not
        // copied. Null data leaves `words` empty.
        upload.words.resize(size / 4);
        std::memcpy(upload.words.data(), data, upload.words.size() * 4);
    }
    uploads.push_back(upload);
    // Zeros, not `data`: `contents` shows what came through BeginBufferWrite. Resizing may move
    // the bytes, so pointers handed out earlier are no longer valid.
    contents[buffer].assign(size, 0);
}

void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    Record("BeginBufferWrite");
    std::vector<uint8_t>& bytes = contents[buffer];
    // After a 64-byte update, offset 48 with size 16 fits exactly, while size 17 gives null. A
    // buffer never updated has no bytes to offer.
    if (offset + size > bytes.size())
        return nullptr;
    return bytes.data() + offset;
}

void RecordingGfxDevice::EndBufferWrite(GfxBuffer*, size_t)
{
    Record("EndBufferWrite");
}

void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    Record("DeleteBuffer");
    OnDeleteBuffer(buffer);
    ORVEL_DELETE(buffer, kMemGfxDevice);
}

void RecordingGfxDevice::DestroySubProgram(Lumora::SubProgram* subProgram)
{
    Record("DestroySubProgram");
    ORVEL_DELETE(subProgram, kMemShader);
}

void RecordingGfxDevice::OnDeviceCreated(bool calledFromRenderThread)
{
    // Counted apart from `calls`, so it does not show up in CountCalls.
    ++onDeviceCreatedCalls;
    lastOnDeviceCreatedArg = calledFromRenderThread;
}

void RecordingGfxDevice::BeforePluginRender()
{
    Record("BeforePluginRender");
    GfxThreadableDevice::BeforePluginRender();
}

void RecordingGfxDevice::AfterPluginRender()
{
    Record("AfterPluginRender");
    GfxThreadableDevice::AfterPluginRender();
}

GenericDynamicVBOChunk* HeapDynamicVBO::HandleToChunk(const DynamicVBOChunkHandle& handle, bool create)
{
    if (!handle.IsValid())
        return nullptr;
    // An id is looked up together with its frame, so equal ids from different frames get separate
    // records.
    const std::pair<uint32_t, uint32_t> key(handle.frame, handle.id);
    auto found = m_Records.find(key);
    if (found != m_Records.end())
        return &found->second;
    // Map nodes do not move on insertion, so returned pointers last until SwapBuffers clears the
    // map.
    return create ? &m_Records[key] : nullptr;
}

void* HeapDynamicVBO::AllocateVB(uint32_t bytes, const DynamicVBOChunkHandle&)
{
    if (failAllocations)
        return nullptr;
    // One block serves all vertex chunks: a new allocation overwrites or moves the previous one.
    m_VertexBlock.assign(bytes, 0);
    return m_VertexBlock.data();
}

void* HeapDynamicVBO::AllocateIB(uint32_t bytes, const DynamicVBOChunkHandle&)
{
    if (failAllocations)
        return nullptr;
    m_IndexBlock.assign(bytes, 0);
    return m_IndexBlock.data();
}

void HeapDynamicVBO::ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t vertexCount, uint32_t indexCount)
{
    m_LastReleasedVertices = vertexCount;
    m_LastReleasedIndices = indexCount;
}

void HeapDynamicVBO::SwapBuffers(uint32_t frame)
{
    DynamicVBO::SwapBuffers(frame);
    m_Records.clear();
}

DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    Record("CreateDynamicVBO");
    // The recording subclass lets tests check which frames were swapped.
    return ORVEL_NEW(RecordingDynamicVBO, kMemGfxDevice)();
}
