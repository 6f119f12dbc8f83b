/*
 * Wraps GL buffers and recycles them so that updates needn't wait for the GPU. AcquireBuffer hands
 * out a free buffer of the same usage or makes a new one, and Release returns it to the manager. A
 * buffer rendered in the last four frames waits in a pending list before it joins the free ones.
 * Ages come from the manager's frame counter, so AdvanceFrame must keep being called or pending
 * buffers are never freed for reuse.
 */
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

namespace
{
enum TargetClass { kVertexClass, kIndexClass, kCopyClass };

struct UsageInfo
{
    uint32_t glUsage;
    TargetClass targetClass;
};

// Indexed by BufferUsage, so the rows must stay in the order of that enum.
const UsageInfo kUsages[DataBufferGLES::kBufferUsageCount] = {
    {GL_STATIC_DRAW, kVertexClass},  {GL_DYNAMIC_DRAW, kVertexClass}, {GL_STREAM_DRAW, kVertexClass}, {GL_STATIC_COPY, kCopyClass},
    {GL_STATIC_DRAW, kIndexClass},   {GL_DYNAMIC_DRAW, kIndexClass},  {GL_STREAM_DRAW, kIndexClass},  {GL_STATIC_DRAW, kCopyClass},
    {GL_DYNAMIC_DRAW, kCopyClass},   {GL_DYNAMIC_DRAW, kCopyClass},   {GL_DYNAMIC_DRAW, kCopyClass},
};

bool IsKnownUsage(int usage) { return usage >= 0 && usage < DataBufferGLES::kBufferUsageCount; }

BufferManagerGLES* s_BufferManager = nullptr;
} // namespace

// Picks the GL target a buffer is bound to for creation and updates. The copy-write target is
// preferred where available, because binding to it leaves the vertex and index bindings used for
// drawing alone.
uint32_t DataBufferGLES::TargetOfUsage(int usage)
{
    if (!IsKnownUsage(usage))
        return kNoTarget;
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    const bool anyTarget = caps.isMaliBufferPath;
    switch (kUsages[usage].targetClass)
    {
        case kVertexClass: return anyTarget ? gl::kArrayBuffer : caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
        case kIndexClass: return anyTarget ? gl::kElementArrayBuffer : caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kElementArrayBuffer;
        default: return caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    }
}

uint32_t DataBufferGLES::GLUsageOfUsage(int usage)
{
    if (IsKnownUsage(usage))
        return kUsages[usage].glUsage;
    printf_console("ERROR: Invalid DataBufferGLES usage: %d", usage);
    return GL_DYNAMIC_DRAW;
}

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, BufferUsage usage, bool clear)
    : m_Manager(manager), m_Buffer(0), m_Size(size), m_Usage(usage), m_GLUsage(GLUsageOfUsage(usage)), m_Target(TargetOfUsage(usage)),
      m_StorageAllocated(false), m_ReadOnlyMapping(false), m_RecreateFrame(0), m_UpdateFrame(0), m_RenderFrame(0)
{
    // Without the clear flag no GL buffer is made yet; the first upload, map, copy or
    // EnsureStorage call creates it. Clearing needs storage, so it is allocated here first.
    if (clear && IsValid())
    {
        RecreateWithData(size, nullptr);
        gGL->ClearBuffer(m_Buffer, Target());
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Buffer != 0)
        gGL->DeleteBuffer(m_Buffer);
}

void DataBufferGLES::Release() { m_Manager.ReleaseBuffer(this); }

uint32_t DataBufferGLES::Now() const { return m_Manager.GetFrame(); }
uint32_t DataBufferGLES::GetRecreateAge() const { return Now() - m_RecreateFrame; }
uint32_t DataBufferGLES::GetUpdateAge() const { return Now() - m_UpdateFrame; }
// The unsigned subtraction stays right when the frame counter wraps: a render at frame 0xFFFFFFFE
// seen from frame 1 has age 3. A buffer never rendered counts from frame 0.
uint32_t DataBufferGLES::GetRenderAge() const { return Now() - m_RenderFrame; }

// Gives the buffer new storage of the given size, keeping the GL name if there is one. Null data
// leaves the contents undefined.
void DataBufferGLES::RecreateWithData(int size, const void* data)
{
    if (!IsValid())
        return;
    if (m_Buffer != 0)
        gGL->RecreateBuffer(m_Buffer, Target(), size, data, m_GLUsage);
    else
        m_Buffer = gGL->CreateBuffer(Target(), size, data, m_GLUsage);
    RecordRecreate(size);
}

// Storage that is already large enough is kept with its contents; growing discards them.
void DataBufferGLES::EnsureStorage(int size)
{
    if (m_StorageAllocated && m_Size >= size)
        return;
    RecreateWithData(size, nullptr);
}

void DataBufferGLES::RecordRecreate(int size)
{
    m_Size = size;
    m_RecreateFrame = Now();
    m_StorageAllocated = true;
}

void DataBufferGLES::Upload(int offset, int size, const void* data)
{
    if (!IsValid())
        return;
    if (!m_StorageAllocated)
    {
        // A first upload covering the whole buffer creates the storage with its data in one call.
        // A partial one, say 16 bytes of 64, must allocate all 64 first.
        if (offset == 0 && size == m_Size)
        {
            RecreateWithData(size, data);
            return;
        }
        RecreateWithData(m_Size, nullptr);
    }
    if (data != nullptr)
        gGL->UploadBufferSubData(m_Buffer, Target(), offset, size, data);
    RecordUpdate();
}

void DataBufferGLES::RecordUpdate() { m_UpdateFrame = Now(); }

void* DataBufferGLES::Map(int offset, int size, uint32_t access)
{
    if (!IsValid())
        return nullptr;
    if (!m_StorageAllocated)
        RecreateWithData(m_Size, nullptr);
    void* address = gGL->MapBuffer(m_Buffer, Target(), offset, size, access);
    // Remembered for Unmap, which records an update unless the mapping was read-only.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return address;
}

void DataBufferGLES::FlushMappedRange(int offset, int size)
{
    if (IsValid() && GetGraphicsCaps().gles.hasMapBufferRange)
        gGL->FlushBuffer(m_Buffer, Target(), offset, size);
}

void DataBufferGLES::Unmap()
{
    if (!IsValid())
        return;
    gGL->UnmapBuffer(m_Buffer, Target());
    if (!m_ReadOnlyMapping)
        RecordUpdate();
}

void DataBufferGLES::CopySubData(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size)
{
    if (!IsValid())
        return;
    if (!m_StorageAllocated)
        RecreateWithData(m_Size, nullptr);
    gGL->CopyBufferSubData(source.m_Buffer, m_Buffer, sourceOffset, destinationOffset, size);
    RecordUpdate();
}

void DataBufferGLES::RecordRender() { m_RenderFrame = Now(); }

// Under four frames since the last recorded render, the GPU may still be using the buffer, and
// writing to it could make the driver wait.
bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer) { return buffer->GetRenderAge() < 4; }

BufferManagerGLES::BufferManagerGLES() : m_Frame(0) {}

BufferManagerGLES::~BufferManagerGLES() { Clear(); }

BufferManagerGLES::LiveMap& BufferManagerGLES::LiveOf(const DataBufferGLES* buffer) { return m_Live[buffer->GetUsage()]; }

// The returned buffer can be larger than asked for, and without the clear flag its old contents
// remain. The caller owns it until Release.
DataBufferGLES* BufferManagerGLES::AcquireBuffer(int size, DataBufferGLES::BufferUsage usage, bool clear)
{
    if (IsKnownUsage(usage))
    {
        LiveMap& live = m_Live[usage];
        // lower_bound yields the smallest size of at least the request, and the
        // first inserted among equal sizes.
        LiveMap::iterator it = live.lower_bound(size);
        // Limits waste to less than double: a request for 100 bytes accepts 100 to 199 and refuses
        // 200. The 64-bit maths keeps the doubling from overflowing.
        if (it != live.end() && (int64_t)it->first < 2 * (int64_t)size)
        {
            DataBufferGLES* buffer = it->second;
            live.erase(it);
            if (clear)
                gGL->ClearBufferSubData(buffer->GetBuffer(), buffer->Target(), 0, buffer->GetSize());
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, clear);
}

// The caller must not touch the buffer afterwards, as it may be handed out again or deleted.
void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (!IsKnownUsage(buffer->GetUsage()))
    {
        delete buffer; // never has a GL buffer, no live map to go to
        return;
    }
    if (buffer->GetRenderAge() >= 4)
        InsertIntoLive(buffer);
    else
        m_Pending.push_back(buffer);
}

void BufferManagerGLES::InsertIntoLive(DataBufferGLES* buffer) { LiveOf(buffer).insert(std::make_pair(buffer->GetSize(), buffer)); }

void BufferManagerGLES::AdvanceFrame()
{
    ++m_Frame;
    // Runs after the counter moves, so buffers reaching age four this frame become available at
    // once.
    UpdateLiveSetFromPending();
    if (m_Frame % 10 == 0)
        PruneFreeBuffers();
}

void BufferManagerGLES::UpdateLiveSetFromPending()
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        if (m_Pending[i]->GetRenderAge() >= 4)
        {
            InsertIntoLive(m_Pending[i]);
            // The last entry fills the gap, and the index stays put so that this entry is tested
            // too.
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
            ++i;
    }
}

void BufferManagerGLES::PruneFreeBuffers()
{
    for (LiveMap& live : m_Live)
    {
        for (LiveMap::iterator it = live.begin(); it != live.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Large buffers are dropped sooner. One of 3000 bytes scores 0.5 plus its age and goes
            // at age 59; one of 600000 bytes is capped at 50 and goes at age 9. Pruning runs every
            // tenth frame, so deletion can come later.
            const float sizeTerm = std::min((float)buffer->GetSize() * 0.00016666666f, 50.0f);
            const float score = sizeTerm + (float)buffer->GetRenderAge();
            if (score >= 59.0f)
            {
                it = live.erase(it);
                delete buffer;
            }
            else
                ++it;
        }
    }
}

// Pending buffers count as free here, though AcquireBuffer can't hand them out yet.
int64_t BufferManagerGLES::GetTotalFreeSize() const
{
    int64_t total = 0;
    for (const DataBufferGLES* buffer : m_Pending)
        total += buffer->GetSize();
    for (const LiveMap& live : m_Live)
        for (const auto& entry : live)
            total += entry.second->GetSize();
    return total;
}

size_t BufferManagerGLES::GetLiveCount() const
{
    size_t count = 0;
    for (const LiveMap& live : m_Live)
        count += live.size();
    return count;
}

// Deletes the buffers the manager holds; those still with callers are not reached. When deleteGL
// is false, each is disowned first so that its destructor makes no GL delete call.
void BufferManagerGLES::Drop(bool deleteGL)
{
    for (DataBufferGLES* buffer : m_Pending)
    {
        if (!deleteGL)
            buffer->Disown();
        delete buffer;
    }
    m_Pending.clear();
    for (LiveMap& live : m_Live)
    {
        for (auto& entry : live)
        {
            if (!deleteGL)
                entry.second->Disown();
            delete entry.second;
        }
        live.clear();
    }
}

void BufferManagerGLES::Clear() { Drop(true); }

void BufferManagerGLES::InvalidateAll() { Drop(false); }

// Created on first use, so a call after ReleaseBufferManagerGLES starts a new, empty manager.
BufferManagerGLES* GetBufferManagerGLES()
{
    if (s_BufferManager == nullptr)
        s_BufferManager = new BufferManagerGLES();
    return s_BufferManager;
}

void ReleaseBufferManagerGLES()
{
    delete s_BufferManager;
    s_BufferManager = nullptr;
}

void GfxDeviceAdvanceFrameGLES()
{
    GfxDevice* device = GetApiGfxDevicePtr();
    if (device == nullptr)
        return;
    const GfxDeviceRenderer renderer = device->GetRenderer();
    // Other renderers return here, before a buffer manager would be created for them.
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    GetBufferManagerGLES()->AdvanceFrame();
}
