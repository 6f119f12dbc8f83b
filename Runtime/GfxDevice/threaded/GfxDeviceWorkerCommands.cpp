#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommandArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ReservedClientDevices.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/ErrorReporting.h"

// The commands the worker performs: each reads its record exactly as the client
// writes it (GfxCommands.h) and calls the real device.

namespace
{
struct Reader
{
    ThreadedStreamBuffer& q;
    GfxDeviceWorker& worker;
    template<class T> T Read()
    {
        q.AlignReader(GfxCmdAlignment<T>());
        return q.ReadValueType<T>();
    }
    template<class T> T* Pointer()
    {
        q.AlignReader(8);
        return (T*)q.ReadValueType<void*>();
    }
    uint32_t U32() { return q.ReadValueType<uint32_t>(); }
    /// Stores the real device's state in the client state object that follows.
    template<class Client, class Description, class State>
    void CreateRealState(State (GfxDevice::*create)(const Description&))
    {
        Client* state = Pointer<Client>();
        state->internalState = (worker.GetDevice()->*create)(state->sourceState);
    }
    /// A name of size bytes (its zero included), padded to 4; never unterminated.
    const char* Name(uint32_t size)
    {
        const char* name = (const char*)Bytes(size);
        return size != 0 && name[size - 1] == 0 ? name : "";
    }
    /// A block the client always streams, read into the worker's scratch buffer.
    const void* Streamed(uint64_t size)
    {
        return worker.ReadStreamedBlock(q, size);
    }
    GfxCmdConstantBufferUpdate ConstantBufferEntry()
    {
        GfxCmdConstantBufferUpdate entry;
        entry.cell = Pointer<ComputeConstantBufferCell>();
        entry.size = U32();
        entry.offset = U32();
        entry.bindPoint = (int32_t)U32();
        return entry;
    }
    const uint8_t* Bytes(uint32_t size) { return (const uint8_t*)q.GetReadDataPointer((size + 3u) & ~3u); }
    /// Buffer data in the three forms the client writes (by pointer, streamed
    /// or in place); a null pointer gives an empty block.
    std::vector<uint8_t> BufferData(uint64_t size, bool pointer)
    {
        const uint8_t* source = (const uint8_t*)worker.ReadBufferData(q, (int)size, pointer);
        std::vector<uint8_t> data;
        if (source != nullptr)
            data.assign(source, source + size);
        return data;
    }
};

RenderSurfaceBase* Real(const void* surface)
{
    return surface != nullptr ? static_cast<const ClientDeviceRenderSurface*>(surface)->internalHandle : nullptr;
}
}

template<GfxCmdKind Kind, GfxCmdRecord Record, auto Operation>
void GfxDeviceWorker::ReplayRowCommand(ThreadedStreamBuffer& q)
{
    typedef GfxCmdOperation<decltype(Operation)> Op;
    const auto fields = GfxCmdRecordReader::Read<Record>(q, (typename Op::template Fields<Kind>*)nullptr);
    constexpr bool clientWaits = Kind == kGfxCmdKind_Sync || Kind == kGfxCmdKind_Returns;
    // The record is copied out: a waiting client gets its space back at once.
    if constexpr (clientWaits)
        q.ReadReleaseData();
    Op::template Replay<Operation, Kind>(*m_Device, fields);
    if constexpr (clientWaits)
        Signal();
}

namespace
{
uint64_t ChunkKey(const DynamicVBOChunkHandle& handle)
{
    return (uint64_t)handle.frame << 32 | handle.id;
}
}

void GfxDeviceWorker::RememberIssuedChunk(const DynamicVBOChunkHandle& client, const DynamicVBOChunkHandle& issued)
{
    if (!client.IsValid())
        return;
    if (ChunkKey(issued) == ChunkKey(client))
        m_IssuedChunks.erase(ChunkKey(client)); // a list replayed again may have had another
    else
        m_IssuedChunks[ChunkKey(client)] = ChunkKey(issued);
}

DynamicVBOChunkHandle GfxDeviceWorker::IssuedChunk(const DynamicVBOChunkHandle& client) const
{
    DynamicVBOChunkHandle handle = client;
    const auto found = m_IssuedChunks.find(ChunkKey(client));
    if (found != m_IssuedChunks.end())
    {
        handle.id = (uint32_t)found->second;
        handle.frame = (uint32_t)(found->second >> 32);
    }
    return handle;
}

bool GfxDeviceWorker::RunKnownCommand(uint32_t code, ThreadedStreamBuffer& q)
{
    Reader rd{ q, *this };
        switch (code)
        {
        // The commands made from their rows of GfxCommands.inc; the hand-written ones follow.
#define GFX_CMD(code, name, kind, record, gate, device, result, params, args, keeps, prepares) \
        case code: \
            ReplayRowCommand<kGfxCmdKind_##kind, kGfxCmdRecord_##record, &GfxDevice::name>(q); \
            break;
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
        case kGfxCmd_CreateBlendState: rd.CreateRealState<ClientDeviceBlendState>(&GfxDevice::CreateBlendState); break;
        case kGfxCmd_CreateDepthState: rd.CreateRealState<ClientDeviceDepthState>(&GfxDevice::CreateDepthState); break;
        case kGfxCmd_CreateStencilState:
            rd.CreateRealState<ClientDeviceStencilState>(&GfxDevice::CreateStencilState);
            break;
        case kGfxCmd_CreateRasterState:
            rd.CreateRealState<ClientDeviceRasterState>(&GfxDevice::CreateRasterState);
            break;
        case kGfxCmd_SetTextures:
        {
            GfxCmdSetTextures header = rd.Read<GfxCmdSetTextures>();
            const GfxTextureParam* params = (const GfxTextureParam*)rd.Bytes(header.count * sizeof(GfxTextureParam));
            m_Device->SetTextures((ShaderType)header.shaderType, (int)header.count, params);
            break;
        }
        case kGfxCmd_SetShaderPropertiesCopied:
        {
            const uint64_t size = rd.Read<uint64_t>();
            ShaderPropertySheet sheet;
            if (sheet.DeserializeFrom(rd.Bytes((uint32_t)size), size))
                m_Device->SetShaderPropertiesCopied(sheet);
            break;
        }
        case kGfxCmd_SetShaderPropertiesShared:
        {
            const ShaderPropertySheet* sheet = rd.Pointer<const ShaderPropertySheet>();
            m_Device->SetShaderPropertiesShared(*sheet);
            sheet->Release();
            break;
        }
        case kGfxCmd_SetShadersMainThread:
        {
            GfxCmdSetShaders s = rd.Read<GfxCmdSetShaders>();
            const uint8_t* values[kShaderTypeCount] = {};
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                if (s.programs[stage] == nullptr)
                    continue;
                const uint32_t size = rd.U32();
                values[stage] = rd.Bytes(size);
            }
            m_Device->SetShadersThreadable(s.programs, s.params, values);
            break;
        }
        case kGfxCmd_DestroyGpuProgram: m_Device->DestroyGpuProgram(rd.Pointer<GpuProgram>()); break;
        case kGfxCmd_EndGeometryJobFrame: m_Device->GetGeometryJobTasks().EndGeometryJobFrame(*m_Device); break;
        case kGfxCmd_PutGeometryJobFence: m_Device->GetGeometryJobTasks().PutGeometryJobFence(*m_Device, rd.U32()); break;
        case kGfxCmd_CreateIndexBuffer:
        case kGfxCmd_CreateVertexBuffer:
        {
            ThreadedBuffer* buffer = rd.Pointer<ThreadedBuffer>();
            buffer->realBuffer =
                code == kGfxCmd_CreateIndexBuffer ? m_Device->CreateIndexBuffer() : m_Device->CreateVertexBuffer();
            break;
        }
        case kGfxCmd_DeleteBuffer:
        {
            ThreadedBuffer* buffer = rd.Pointer<ThreadedBuffer>();
            if (buffer->realBuffer != nullptr)
                m_Device->DeleteBuffer(buffer->realBuffer);
            if (buffer->stagingData != nullptr)
                ORVEL_FREE(kMemGfxThread, buffer->stagingData);
            ORVEL_DELETE(buffer, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateBuffer:
        {
            GfxCmdUpdateBuffer u = rd.Read<GfxCmdUpdateBuffer>();
            std::vector<uint8_t> data;
            if (u.hasData)
                data = rd.BufferData(u.size, (u.flags & 1u) != 0);
            m_Device->UpdateBuffer(u.buffer->realBuffer, (GfxBufferMode)u.mode, (GfxBufferLabel)u.label, u.size,
                                u.hasData ? data.data() : nullptr, u.flags);
            break;
        }
        case kGfxCmd_EndBufferWrite:
        {
            GfxCmdEndBufferWrite e = rd.Read<GfxCmdEndBufferWrite>();
            const void* data = ReadBufferData(q, (int)e.bytesWritten, false);
            GfxBuffer* real = e.buffer != nullptr ? e.buffer->realBuffer : nullptr;
            if (real == nullptr)
                break;
            const uint64_t size = real->GetBufferSize();
            // Each alone and the sum: a wrapped sum must not pass.
            if (e.offset > size || e.bytesWritten > size || e.offset + e.bytesWritten > size)
            {
                ErrorString("Illegal offset/size in BeginBufferWrite()");
                break;
            }
            if (void* target = m_Device->BeginBufferWrite(real, (size_t)e.offset, (size_t)e.bytesWritten))
            {
                if (data != nullptr && e.bytesWritten != 0)
                    std::memcpy(target, data, (size_t)e.bytesWritten);
                m_Device->EndBufferWrite(real, (size_t)e.bytesWritten);
            }
            break;
        }
        case kGfxCmd_GetVertexDeclaration:
        {
            GfxCmdGetVertexDeclaration g = rd.Read<GfxCmdGetVertexDeclaration>();
            g.declaration->realDeclaration = m_Device->GetVertexDeclaration(g.channels);
            break;
        }
        case kGfxCmd_DrawBuffers:
        {
            GfxCmdDrawBuffers d = rd.Read<GfxCmdDrawBuffers>();
            std::vector<VertexStreamSource> streams(d.streamCount);
            for (VertexStreamSource& stream : streams)
            {
                stream = rd.Read<VertexStreamSource>();
                if (stream.buffer != nullptr)
                    stream.buffer = static_cast<ThreadedBuffer*>(stream.buffer)->realBuffer;
            }
            const DrawBuffersRange* ranges = (const DrawBuffersRange*)rd.Bytes(d.rangeCount * sizeof(DrawBuffersRange));
            m_Device->DrawBuffers(d.indexBuffer ? d.indexBuffer->realBuffer : nullptr, streams.data(),
                               (int)d.streamCount, ranges, (int)d.rangeCount,
                               d.declaration ? d.declaration->realDeclaration : nullptr, d.channels);
            break;
        }
        case kGfxCmd_AllocRenderSurface:
        {
            GfxCmdAllocRenderSurface a = rd.Read<GfxCmdAllocRenderSurface>();
            a.surface->internalHandle = m_Device->AllocRenderSurface(a.colorSurface != 0);
            break;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientDeviceRenderSurface* surface = rd.Pointer<ClientDeviceRenderSurface>();
            if (surface->internalHandle != nullptr)
                m_Device->DeallocRenderSurface(surface->internalHandle);
            GfxDeviceClient_DeallocRenderSurface(surface);
            break;
        }
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            GfxCmdSurfaceFormat c = rd.Read<GfxCmdSurfaceFormat>();
            RenderSurfaceBase* real = c.surface->internalHandle;
            if (real == nullptr)
                break;
            std::memcpy(real, static_cast<RenderSurfaceBase*>(c.surface), sizeof(RenderSurfaceBase));
            const bool created =
                code == kGfxCmd_CreateColorRenderSurfacePlatform
                    ? m_Device->CreateColorRenderSurfacePlatform(real, (RenderTextureFormat)c.format)
                    : m_Device->CreateDepthRenderSurfacePlatform(real, (DepthBufferFormat)c.format);
            if (!created)
            {
                real->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
                c.surface->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
            }
            break;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
        {
            RenderSurfaceBase* real = Real(rd.Pointer<void>());
            if (real != nullptr)
                m_Device->DestroyRenderSurfacePlatform(real);
            break;
        }
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            GfxCmdTwoSurfaces s = rd.Read<GfxCmdTwoSurfaces>();
            if (Real(s.first) != nullptr && Real(s.second) != nullptr)
                m_Device->CopyRenderSurfaceDesc(Real(s.first), Real(s.second));
            break;
        }
        case kGfxCmd_SetRenderTargets:
        {
            GfxRenderTargetSetup setup = rd.Read<GfxRenderTargetSetup>();
            // Colour targets in use and the depth target fall back to the back buffer.
            for (int i = 0; i < 8; ++i)
            {
                RenderSurfaceBase* real = Real(setup.color[i].object);
                setup.color[i] = real != nullptr || i >= setup.colorCount ? RenderSurfaceHandle(real)
                                                                           : m_Device->GetBackBufferColorSurface();
            }
            RenderSurfaceBase* depth = Real(setup.depth.object);
            setup.depth = depth != nullptr ? RenderSurfaceHandle(depth) : m_Device->GetBackBufferDepthSurface();
            m_Device->SetRenderTargets(setup);
            break;
        }
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = Real(rd.Pointer<void>());
            RenderSurfaceBase* depth = Real(rd.Pointer<void>());
            m_Device->SetBackBufferColorDepthSurface(color, depth);
            break;
        }
        case kGfxCmd_BeginFrame: m_Device->BeginFrame(); break;
        case kGfxCmd_PresentFrame:
        {
            GfxCmdPresentFrame p = rd.Read<GfxCmdPresentFrame>();
            ChannelAssigns channels;
            if (p.hasChannels)
                channels = rd.Read<ChannelAssigns>();
            m_Device->PresentFrame(p.hasChannels ? &channels : nullptr);
            if (p.signal & 1u)
                SignalEvent(kPresentEvent);
            m_PresentedFrame.store(p.frameID);
            break;
        }
        case kGfxCmd_InsertCPUFence:
            q.ReadReleaseData();
            m_CPUFenceCount.fetch_add(1);
            SignalEvent(kCPUFenceEvent);
            break;
        case kGfxCmd_BeginFrameStats:
            m_Device->GetFrameStats().BeginFrameStats();
            q.ResetReaderBlockedTime();
            break;
        case kGfxCmd_EndFrameStats:
            m_Device->GetFrameStats().EndRenderFrameStats();
            m_Device->GetFrameStats().SubtractRenderFrameTime(q.GetReaderBlockedTime());
            break;
        case kGfxCmd_SynchronizeStats:
        {
            Mutex::AutoLock lock(m_StatsMutex);
            m_Device->GetFrameStats().AccumulateUsedTextureUsage();
            m_Stats.CopyAllDrawStats(m_Device->GetFrameStats());
            break;
        }
        case kGfxCmd_CreateGpuProgram:
        {
            GfxCmdCreateGpuProgram c = rd.Read<GfxCmdCreateGpuProgram>();
            q.ReadReleaseData();
            // The client waits for the answer, so its source and output are still there.
            dynamic_array<uint8_t> source(kMemTempAlloc);
            if (c.sourceSize != 0 && c.sourceData != nullptr)
            {
                source.resize_uninitialized(c.sourceSize);
                std::memcpy(source.data(), c.sourceData, c.sourceSize);
            }
            *c.result = c.output != nullptr ? m_Device->CreateGpuProgram((ShaderGpuProgramType)c.type, source, *c.output)
                                            : nullptr;
            Signal();
            break;
        }
        case kGfxCmd_CreateGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* pose = rd.Pointer<ThreadedGPUSkinPoseBuffer>();
            pose->realBuffer = m_Device->CreateGPUSkinPoseBuffer();
            break;
        }
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* pose = rd.Pointer<ThreadedGPUSkinPoseBuffer>();
            if (pose->realBuffer != nullptr)
                m_Device->DeleteGPUSkinPoseBuffer(pose->realBuffer);
            ORVEL_DELETE(pose, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            GfxCmdUpdateSkinPoseBuffer u = rd.Read<GfxCmdUpdateSkinPoseBuffer>();
            std::vector<uint8_t> data = rd.BufferData((uint64_t)u.boneCount * sizeof(Matrix4x4f), false);
            m_Device->UpdateSkinPoseBuffer(u.buffer->realBuffer, (const Matrix4x4f*)data.data(), (int)u.boneCount);
            break;
        }
        case kGfxCmd_AcquireThreadOwnership:
            q.ReadReleaseData();
            m_Device->ReleaseThreadOwnership();
            m_OwnsDevice = false;
            Signal();
            break;
        case kGfxCmd_ReleaseThreadOwnership:
            q.ReadReleaseData();
            m_Device->AcquireThreadOwnership();
            if (GetRealGfxDevicePtr() == m_Device)
                SetRealGfxDeviceThreadOwnership();
            m_OwnsDevice = true;
            Signal();
            break;
        case kGfxCmd_Quit:
            q.ReadReleaseData();
            m_Quit = true;
            Signal();
            return true;
        case kGfxCmd_ScheduleGeometryJobsInternal:
        case kGfxCmd_ScheduleDynamicVBOGeometryJobsInternal:
        {
            GfxCmdScheduleGeometryJobs header = rd.Read<GfxCmdScheduleGeometryJobs>();
            std::vector<GeometryJobInstruction> instructions(header.count);
            for (GeometryJobInstruction& instruction : instructions)
                instruction = rd.Read<GeometryJobInstruction>();
            if (code == kGfxCmd_ScheduleGeometryJobsInternal)
            {
                // The instructions name the client's buffers: the real device maps their real ones.
                m_Device->GetGeometryJobTasks().ScheduleGeometryJobs(*m_Device, header.function, instructions.data(),
                                                                     header.count, true);
                break;
            }
            const GfxPrimitiveType primitive = (GfxPrimitiveType)rd.Read<int32_t>();
            const DynamicVBOChunkHandle client = rd.Read<DynamicVBOChunkHandle>();
            DynamicVBOChunkHandle handle = client;
            m_Device->ScheduleDynamicVBOGeometryJobsInternal(header.function, instructions.data(), header.count,
                                                             primitive, &handle);
            RememberIssuedChunk(client, handle);
            break;
        }
        case kGfxCmd_BeginDynamicBatching:
        {
            GfxCmdBeginDynamicBatching b = rd.Read<GfxCmdBeginDynamicBatching>();
            VertexDeclaration* declaration =
                b.declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(b.declaration)->realDeclaration : nullptr;
            m_Device->BeginDynamicBatching(b.channels, b.channelMask, b.stride, declaration, (size_t)b.vertexCount,
                                           (size_t)b.indexCount, (GfxPrimitiveType)b.topology);
            break;
        }
        case kGfxCmd_HandleInvalidState:
        {
            bool* result = rd.Pointer<bool>();
            q.ReadReleaseData();
            const bool handled = m_Device->HandleInvalidState();
            if (result != nullptr)
                *result = handled;
            Signal();
            break;
        }
        case kGfxCmd_SwitchQueue:
        {
            ThreadedStreamBuffer* queue = rd.Pointer<ThreadedStreamBuffer>();
            q.ReadReleaseData();
            if (queue != nullptr)
                m_CurrentStream = queue;
            return true;
        }
        case kGfxCmd_ReturnFromQueue:
        {
            GfxDevice* device = rd.Pointer<GfxDevice>();
            q.ReadReleaseData();
            ReleaseClientDevice(device);
            m_CurrentStream = m_MainStream;
            return true;
        }
        case kGfxCmd_UploadTexture2D:
        {
            GfxCmdUploadTexture2D u = rd.Read<GfxCmdUploadTexture2D>();
            const uint8_t* data = (const uint8_t*)ReadBufferData(q, u.dataSize, (u.uploadFlags & 1u) != 0);
            q.ReadReleaseData();
            m_Device->UploadTexture2D(u.texture, (TextureDimension)u.dimension, data, u.dataSize, u.width, u.height,
                                      (TextureFormat)u.format, u.mipCount, u.uploadFlags,
                                      (TextureUsageMode)u.usageMode, (TextureColorSpace)u.colorSpace);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            GfxCmdUploadTextureSubData2D u = rd.Read<GfxCmdUploadTextureSubData2D>();
            const uint8_t* data = (const uint8_t*)ReadBufferData(q, u.dataSize, false);
            q.ReadReleaseData();
            m_Device->UploadTextureSubData2D(u.texture, data, u.dataSize, u.mipLevel, u.x, u.y, u.width, u.height,
                                             (TextureFormat)u.format, (TextureColorSpace)u.colorSpace);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTextureCube:
        {
            GfxCmdUploadTextureCube u = rd.Read<GfxCmdUploadTextureCube>();
            const uint8_t* data = (const uint8_t*)ReadBufferData(q, u.dataSize, (u.uploadFlags & 1u) != 0);
            q.ReadReleaseData();
            m_Device->UploadTextureCube(u.texture, data, u.dataSize, u.faceDataSize, u.size, (TextureFormat)u.format,
                                        u.mipCount, u.uploadFlags, (TextureColorSpace)u.colorSpace);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_UploadTexture3D:
        {
            GfxCmdUploadTexture3D u = rd.Read<GfxCmdUploadTexture3D>();
            const uint8_t* data = (const uint8_t*)ReadBufferData(q, u.dataSize, (u.uploadFlags & 1u) != 0);
            q.ReadReleaseData();
            m_Device->UploadTexture3D(u.texture, data, u.dataSize, u.width, u.height, u.depth,
                                      (TextureFormat)u.format, u.mipCount, u.uploadFlags);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_CreateSparseTexture:
        {
            GfxCmdCreateSparseTexture c = rd.Read<GfxCmdCreateSparseTexture>();
            const std::pair<int, int> tile = m_Device->CreateSparseTexture(
                c.texture, c.width, c.height, (TextureFormat)c.format, c.mipCount, (TextureColorSpace)c.colorSpace);
            if (c.result != nullptr)
            {
                c.result->tileWidth = tile.first;
                c.result->tileHeight = tile.second;
            }
            q.ReadReleaseData();
            Signal();
            break;
        }
        case kGfxCmd_UploadSparseTextureTile:
        {
            GfxCmdUploadSparseTextureTile u = rd.Read<GfxCmdUploadSparseTextureTile>();
            const uint8_t* data = u.dataSize != 0 ? (const uint8_t*)ReadBufferData(q, u.dataSize, false) : nullptr;
            q.ReadReleaseData();
            m_Device->UploadSparseTextureTile(u.texture, u.tileX, u.tileY, u.mipLevel, data, u.dataSize, u.dataPitch);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_SetTextureName:
        {
            GfxCmdTextureName n = rd.Read<GfxCmdTextureName>();
            m_Device->SetTextureName(n.texture, rd.Name(n.nameSize));
            break;
        }
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetBufferName:
        case kGfxCmd_SetGpuProgramName:
        {
            GfxCmdObjectName n = rd.Read<GfxCmdObjectName>();
            const char* name = rd.Name(n.nameSize);
            if (code == kGfxCmd_SetRenderSurfaceName)
                m_Device->SetRenderSurfaceName(Real(n.object), name);
            else if (code == kGfxCmd_SetBufferName)
                m_Device->SetBufferName(
                    n.object != nullptr ? static_cast<const ThreadedBuffer*>(n.object)->realBuffer : nullptr, name);
            else
                m_Device->SetGpuProgramName((GpuProgram*)n.object, name);
            break;
        }
        case kGfxCmd_ImmediateBegin:
        {
            const GfxCmdImmediateBegin b = rd.Read<GfxCmdImmediateBegin>();
            ChannelAssigns channels;
            if (b.hasChannels)
                channels = rd.Read<ChannelAssigns>();
            m_Device->ImmediateBegin((GfxPrimitiveType)b.primitive, b.hasChannels ? &channels : nullptr);
            break;
        }
        case kGfxCmd_SetDisplayTarget: m_Device->SetDisplayTarget(rd.U32()); break;
        case kGfxCmd_SyncAsyncResourceUpload:
        {
            const TextureID texture = rd.U32();
            const AsyncFence fence = rd.Read<AsyncFence>();
            const int bufferSizeMB = (int)rd.U32();
            q.ReadReleaseData();
            m_Device->SyncAsyncResourceUpload(texture, fence, bufferSizeMB);
            break;
        }
        case kGfxCmd_SetComputeBufferData:
        {
            GfxCmdComputeBufferData d = rd.Read<GfxCmdComputeBufferData>();
            const void* data = rd.Streamed(d.size);
            m_Device->SetComputeBufferData(d.buffer, data, (size_t)d.size);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            GfxCmdGetComputeBufferData g = rd.Read<GfxCmdGetComputeBufferData>();
            q.ReadReleaseData();
            m_Device->GetComputeBufferData(g.buffer, g.destination, (size_t)g.size);
            Signal();
            break;
        }
        case kGfxCmd_CreateComputeProgram:
        {
            GfxCmdCreateComputeProgram c = rd.Read<GfxCmdCreateComputeProgram>();
            const uint8_t* code = (const uint8_t*)rd.Streamed(c.size);
            c.cell->program = m_Device->CreateComputeProgram(code, (size_t)c.size);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_DestroyComputeProgram:
        {
            ComputeProgramCell* cell = rd.Pointer<ComputeProgramCell>();
            if (cell == nullptr)
                break;
            m_Device->DestroyComputeProgram(cell->program);
            ORVEL_FREE(kMemGfxThread, cell);
            break;
        }
        case kGfxCmd_ResolveComputeProgramResources:
        {
            GfxCmdResolveComputeProgramResources r = rd.Read<GfxCmdResolveComputeProgramResources>();
            q.ReadReleaseData();
            m_Device->ResolveComputeProgramResources(r.cell != nullptr ? r.cell->program : nullptr, r.kernel,
                                                     r.constantBuffers, r.params, r.preResolved != 0);
            Signal();
            break;
        }
        case kGfxCmd_CreateComputeConstantBuffers:
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            const uint32_t count = rd.U32();
            ComputeConstantBufferCell* cells[kMaxComputeResources] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                ComputeConstantBufferCell* cell = rd.Pointer<ComputeConstantBufferCell>();
                if (i < kMaxComputeResources)
                    cells[i] = cell;
            }
            if (count > kMaxComputeResources)
            {
                ErrorString(Format("%s: %u constant buffers, at most %d are allowed", GetGfxCommandName(code), count,
                                   (int)kMaxComputeResources));
                break;
            }
            void* handles[kMaxComputeResources] = {};
            if (code == kGfxCmd_CreateComputeConstantBuffers)
            {
                uint32_t sizes[kMaxComputeResources] = {};
                for (uint32_t i = 0; i < count; ++i)
                    sizes[i] = cells[i] != nullptr ? cells[i]->size : 0;
                m_Device->CreateComputeConstantBuffers(count, sizes, handles);
                for (uint32_t i = 0; i < count; ++i)
                    if (cells[i] != nullptr)
                        cells[i]->handle = handles[i];
                break;
            }
            for (uint32_t i = 0; i < count; ++i)
            {
                if (cells[i] == nullptr)
                    continue;
                handles[i] = cells[i]->handle;
                ORVEL_FREE(kMemGfxThread, cells[i]);
            }
            m_Device->DestroyComputeConstantBuffers(count, handles);
            break;
        }
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const uint32_t count = rd.U32();
            const uint32_t dirtyMask = rd.U32();
            void* handles[kMaxComputeResources] = {};
            uint32_t sizes[kMaxComputeResources] = {};
            uint32_t offsets[kMaxComputeResources] = {};
            int bindPoints[kMaxComputeResources] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                const GfxCmdConstantBufferUpdate entry = rd.ConstantBufferEntry();
                if (i >= kMaxComputeResources)
                    continue;
                handles[i] = entry.cell != nullptr ? entry.cell->handle : nullptr;
                sizes[i] = entry.size;
                offsets[i] = entry.offset;
                bindPoints[i] = entry.bindPoint;
            }
            const uint64_t dataSize = rd.Read<uint64_t>();
            const uint8_t* data = (const uint8_t*)rd.Streamed(dataSize);
            if (count > kMaxComputeResources)
                ErrorString(Format("%s: %u constant buffers, at most %d are allowed", GetGfxCommandName(code), count,
                                   (int)kMaxComputeResources));
            else
                m_Device->UpdateComputeConstantBuffers(count, handles, dirtyMask, (size_t)dataSize, data, sizes,
                                                       offsets, bindPoints);
            ReadBufferDataComplete();
            break;
        }
        case kGfxCmd_SetComputeProgram:
        {
            ComputeProgramCell* cell = rd.Pointer<ComputeProgramCell>();
            m_Device->SetComputeProgram(cell != nullptr ? cell->program : nullptr);
            break;
        }
        case kGfxCmd_UpdateComputeResources:
        {
            ComputeTextureResources textures = {};
            uint32_t samplers[kMaxComputeResources] = {};
            ComputeBufferResources buffers = {};
            ComputeRandomWriteResources uavs = {};
            bool refused = false;
            const uint32_t textureCount = rd.U32();
            for (uint32_t i = 0; i < textureCount; ++i)
            {
                const uint32_t id = rd.U32(), dimension = rd.U32(), bind = rd.U32();
                if (i < kMaxComputeResources)
                    textures.ids[i] = id, textures.dimensions[i] = dimension, textures.bindPoints[i] = (int32_t)bind;
            }
            const uint32_t samplerCount = rd.U32();
            for (uint32_t i = 0; i < samplerCount; ++i)
            {
                const uint32_t sampler = rd.U32();
                if (i < kMaxComputeResources)
                    samplers[i] = sampler;
            }
            const uint32_t bufferCount = rd.U32();
            for (uint32_t i = 0; i < bufferCount; ++i)
            {
                const uint32_t id = rd.U32(), bind = rd.U32();
                const ComputeBufferCounter counter = rd.Read<ComputeBufferCounter>();
                if (i < kMaxComputeResources)
                    buffers.ids[i] = id, buffers.bindPoints[i] = (int32_t)bind, buffers.counters[i] = counter;
            }
            const uint32_t uavCount = rd.U32();
            for (uint32_t i = 0; i < uavCount; ++i)
            {
                const uint32_t buffer = rd.U32(), texture = rd.U32(), dimension = rd.U32(), bind = rd.U32();
                const ComputeBufferCounter counter = rd.Read<ComputeBufferCounter>();
                if (i < kMaxComputeResources)
                {
                    uavs.bufferIDs[i] = buffer, uavs.textureIDs[i] = texture, uavs.dimensions[i] = dimension;
                    uavs.bindPoints[i] = (int32_t)bind, uavs.counters[i] = counter;
                }
            }
            refused = textureCount > kMaxComputeResources || samplerCount > kMaxComputeResources ||
                      bufferCount > kMaxComputeResources || uavCount > kMaxComputeResources;
            if (refused)
            {
                ErrorString(Format("%s: more than %d resources of one kind", GetGfxCommandName(code),
                                   (int)kMaxComputeResources));
                break;
            }
            m_Device->UpdateComputeResources(textureCount, &textures, samplerCount, samplers, bufferCount, &buffers,
                                             uavCount, &uavs);
            break;
        }
        case kGfxCmd_DispatchComputeProgram:
        {
            ComputeProgramCell* cell = rd.Pointer<ComputeProgramCell>();
            const uint32_t x = rd.U32(), y = rd.U32(), z = rd.U32();
            m_Device->DispatchComputeProgram(cell != nullptr ? cell->program : nullptr, x, y, z);
            break;
        }
        case kGfxCmd_DynamicVBOReleaseChunk:
        {
            GfxCmdDynamicVBOChunk c = rd.Read<GfxCmdDynamicVBOChunk>();
            DynamicVBO& vbo = m_Device->GetDynamicVBO();
            DynamicVBOChunkHandle handle = c.handle;
            const bool gotChunk =
                vbo.GetChunk(c.stride, c.vertexCount, c.indexCount, (GfxPrimitiveType)c.primitive, &handle);
            // Also for a refused chunk: its draw then finds the empty record.
            RememberIssuedChunk(c.handle, handle);
            if (!gotChunk)
                handle.vertexData = handle.indexData = nullptr;
            if (c.vertexCount != 0)
                q.ReadStreamingData(handle.vertexData, c.vertexCount * c.stride, 4, 4096);
            if (c.indexCount != 0)
                q.ReadStreamingData(handle.indexData, c.indexCount * 2u, 4, 4096);
            if (gotChunk)
                vbo.ReleaseChunk(handle, c.vertexCount, c.indexCount);
            break;
        }
        case kGfxCmd_DynamicVBODrawChunk:
        {
            GfxCmdDynamicVBODrawChunk d = rd.Read<GfxCmdDynamicVBODrawChunk>();
            VertexDeclaration* declaration =
                d.declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(d.declaration)->realDeclaration : nullptr;
            m_Device->GetDynamicVBO().DrawChunk(IssuedChunk(d.handle), d.channels, d.channelMask, declaration,
                                                d.hasParams == 1 ? &d.params : nullptr);
            break;
        }
        case kGfxCmd_CallDisplayList:
        {
            ThreadedDisplayList* list = rd.Pointer<ThreadedDisplayList>();
            list->Patch(q);
            q.ReadReleaseData();
            // A call recorded in a list is replayed each time that list is:
            // the reference the recording took stays with the outer list.
            if (m_CallDepth > 0)
                list->AddRef();
            if (!PushDisplayList(list))
            {
                ErrorString(Format("Display list not called: calls nest deeper than %d", m_MaxCallDepth));
                list->Release();
            }
            return true;
        }
        case kGfxCmd_EndRecording:
            q.ReadReleaseData();
            PopDisplayList();
            return true;
        default:
            return false;
        }
    q.ReadReleaseData();
    return true;
}
