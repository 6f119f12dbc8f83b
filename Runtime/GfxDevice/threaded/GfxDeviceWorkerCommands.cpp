#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ReservedClientDevices.h"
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

bool GfxDeviceWorker::RunKnownCommand(uint32_t code, ThreadedStreamBuffer& q)
{
    Reader rd{ q, *this };
        switch (code)
        {
        case kGfxCmd_InvalidateState: m_Device->InvalidateState(); break;
        case kGfxCmd_SetMaxBufferedFrames: m_Device->SetMaxBufferedFrames((int)rd.U32()); break;
        case kGfxCmd_Clear:
        {
            GfxCmdClear c = rd.Read<GfxCmdClear>();
            m_Device->Clear(c.clearFlags, ColorRGBAf(c.color[0], c.color[1], c.color[2], c.color[3]), c.depth, c.stencil);
            break;
        }
        case kGfxCmd_SetUserBackfaceMode: m_Device->SetUserBackfaceMode(rd.U32() != 0); break;
        case kGfxCmd_SetForceCullMode: m_Device->SetForceCullMode((CullMode)rd.U32()); break;
        case kGfxCmd_SetInvertProjectionMatrix: m_Device->SetInvertProjectionMatrix(rd.U32() != 0); break;
        case kGfxCmd_RenderTargetBarrier: m_Device->RenderTargetBarrier(); break;
        case kGfxCmd_CreateBlendState:
        {
            ClientDeviceBlendState* s = rd.Pointer<ClientDeviceBlendState>();
            s->internalState = m_Device->CreateBlendState(s->sourceState);
            break;
        }
        case kGfxCmd_CreateDepthState:
        {
            ClientDeviceDepthState* s = rd.Pointer<ClientDeviceDepthState>();
            s->internalState = m_Device->CreateDepthState(s->sourceState);
            break;
        }
        case kGfxCmd_CreateStencilState:
        {
            ClientDeviceStencilState* s = rd.Pointer<ClientDeviceStencilState>();
            s->internalState = m_Device->CreateStencilState(s->sourceState);
            break;
        }
        case kGfxCmd_CreateRasterState:
        {
            ClientDeviceRasterState* s = rd.Pointer<ClientDeviceRasterState>();
            s->internalState = m_Device->CreateRasterState(s->sourceState);
            break;
        }
        case kGfxCmd_SetBlendState:
        {
            ClientDeviceBlendState* s = rd.Pointer<ClientDeviceBlendState>();
            m_Device->SetBlendState(s ? s->internalState : nullptr);
            break;
        }
        case kGfxCmd_SetDepthState:
        {
            ClientDeviceDepthState* s = rd.Pointer<ClientDeviceDepthState>();
            m_Device->SetDepthState(s ? s->internalState : nullptr);
            break;
        }
        case kGfxCmd_SetStencilState:
        {
            ClientDeviceStencilState* s = rd.Pointer<ClientDeviceStencilState>();
            m_Device->SetStencilState(s ? s->internalState : nullptr, (int)rd.U32());
            break;
        }
        case kGfxCmd_SetRasterState:
        {
            ClientDeviceRasterState* s = rd.Pointer<ClientDeviceRasterState>();
            m_Device->SetRasterState(s ? s->internalState : nullptr);
            break;
        }
        case kGfxCmd_SetSRGBWrite: m_Device->SetSRGBWrite(rd.U32() != 0); break;
        case kGfxCmd_SetWorldMatrix: m_Device->SetWorldMatrix(rd.Read<Matrix4x4f>()); break;
        case kGfxCmd_SetViewMatrix: m_Device->SetViewMatrix(rd.Read<Matrix4x4f>()); break;
        case kGfxCmd_SetProjectionMatrix: m_Device->SetProjectionMatrix(rd.Read<Matrix4x4f>()); break;
        case kGfxCmd_SetLODFade: m_Device->SetLODFade(rd.Read<float>()); break;
        case kGfxCmd_SetBackfaceMode: m_Device->SetBackfaceMode(rd.U32() != 0); break;
        case kGfxCmd_SetViewport: m_Device->SetViewport(rd.Read<RectT<int> >()); break;
        case kGfxCmd_SetScissorRect: m_Device->SetScissorRect(rd.Read<RectT<int> >()); break;
        case kGfxCmd_DisableScissor: m_Device->DisableScissor(); break;
        case kGfxCmd_SetTextures:
        {
            GfxCmdSetTextures header = rd.Read<GfxCmdSetTextures>();
            const GfxTextureParam* params = (const GfxTextureParam*)rd.Bytes(header.count * sizeof(GfxTextureParam));
            m_Device->SetTextures((ShaderType)header.shaderType, (int)header.count, params);
            break;
        }
        case kGfxCmd_SetTextureParams:
        {
            GfxCmdSetTextureParams p = rd.Read<GfxCmdSetTextureParams>();
            m_Device->SetTextureParams(p.texture, (TextureDimension)p.dimension, (TextureFilterMode)p.filter,
                                    (TextureWrapMode)p.wrap, p.anisoLevel, p.mipBias, p.hasMipMap,
                                    (TextureColorSpace)p.colorSpace, (ShadowSamplingMode)p.shadowSamplingMode);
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
            m_Device->SetShaderPropertiesCopied(*sheet);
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
        case kGfxCmd_DestroySubProgram: m_Device->DestroySubProgram(rd.Pointer<Lumora::SubProgram>()); break;
        case kGfxCmd_DestroyGpuProgram: m_Device->DestroyGpuProgram(rd.Pointer<GpuProgram>()); break;
        case kGfxCmd_SetConstantBufferInfo:
        {
            GfxCmdSetConstantBufferInfo c = rd.Read<GfxCmdSetConstantBufferInfo>();
            m_Device->SetConstantBufferInfo(c.id, c.size);
            break;
        }
        case kGfxCmd_EndGeometryJobFrame: m_Device->GetGeometryJobTasks().EndGeometryJobFrame(*m_Device); break;
        case kGfxCmd_PutGeometryJobFence: m_Device->GetGeometryJobTasks().PutGeometryJobFence(*m_Device, rd.U32()); break;
        case kGfxCmd_AddStaticBatchStats:
        case kGfxCmd_AddBatchingStats:
        {
            GfxCmdThreeInts s = rd.Read<GfxCmdThreeInts>();
            if (code == kGfxCmd_AddStaticBatchStats)
                m_Device->AddStaticBatchStats(s.primitives, s.vertices, s.objects);
            else
                m_Device->AddBatchingStats(s.primitives, s.vertices, s.objects);
            break;
        }
        case kGfxCmd_AddSetPassStat: m_Device->AddSetPassStat(); break;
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
        case kGfxCmd_SwapDynamicVBOBuffers: m_Device->SwapDynamicVBOBuffers(rd.U32()); break;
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
            if (code == kGfxCmd_CreateColorRenderSurfacePlatform)
                m_Device->CreateColorRenderSurfacePlatform(real, (RenderTextureFormat)c.format);
            else
                m_Device->CreateDepthRenderSurfacePlatform(real, (DepthBufferFormat)c.format);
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
            for (int i = 0; i < 8; ++i)
                setup.color[i] = RenderSurfaceHandle(Real(setup.color[i].object));
            setup.depth = RenderSurfaceHandle(Real(setup.depth.object));
            m_Device->SetRenderTargets(setup);
            break;
        }
        case kGfxCmd_DiscardContents:
        {
            RenderSurfaceHandle real(Real(rd.Pointer<void>()));
            m_Device->DiscardContents(real);
            break;
        }
        case kGfxCmd_ResolveColorSurface:
        {
            RenderSurfaceBase* source = Real(rd.Pointer<void>());
            RenderSurfaceBase* destination = Real(rd.Pointer<void>());
            m_Device->ResolveColorSurface(RenderSurfaceHandle(source), RenderSurfaceHandle(destination));
            break;
        }
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            GfxCmdTwoSurfaces s = rd.Read<GfxCmdTwoSurfaces>();
            m_Device->ResolveDepthIntoTexture(RenderSurfaceHandle(Real(s.first)), RenderSurfaceHandle(Real(s.second)));
            break;
        }
        case kGfxCmd_SetSurfaceFlags:
        {
            GfxCmdSetSurfaceFlags f = rd.Read<GfxCmdSetSurfaceFlags>();
            m_Device->SetSurfaceFlags(RenderSurfaceHandle(Real(f.surface)), f.flags, f.keepFlags);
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
        case kGfxCmd_EndFrame: m_Device->EndFrame(); break;
        case kGfxCmd_PresentFrame:
        {
            GfxCmdPresentFrame p = rd.Read<GfxCmdPresentFrame>();
            ChannelAssigns channels;
            if (p.hasChannels)
                channels = rd.Read<ChannelAssigns>();
            m_Device->PresentFrame(p.hasChannels ? &channels : nullptr);
            if (p.signal & 1u)
                SignalEvent(kPresentEvent);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            m_PresentedFrame.store(p.frameID);
            break;
        }
        case kGfxCmd_FinishRendering:
            m_Device->FinishRendering();
            q.ReadReleaseData();
            Signal();
            break;
        case kGfxCmd_InsertCPUFence:
            q.ReadReleaseData();
            m_CPUFenceCount.fetch_add(1);
            SignalEvent(kCPUFenceEvent);
            break;
        case kGfxCmd_ResetFrameStats: m_Device->ResetFrameStats(); break;
        case kGfxCmd_BeginFrameStats:
            m_Device->GetFrameStats().BeginFrameStats();
            q.ResetReaderBlockedTime();
            break;
        case kGfxCmd_EndFrameStats:
            m_Device->GetFrameStats().EndRenderFrameStats();
            m_Device->GetFrameStats().SubtractRenderFrameTime(q.GetReaderBlockedTime());
            break;
        case kGfxCmd_SaveDrawStats: m_Device->SaveDrawStats(); break;
        case kGfxCmd_RestoreDrawStats: m_Device->RestoreDrawStats(); break;
        case kGfxCmd_SynchronizeStats:
        {
            Mutex::AutoLock lock(m_StatsMutex);
            m_Device->GetFrameStats().AccumulateUsedTextureUsage();
            m_Stats.CopyAllDrawStats(m_Device->GetFrameStats());
            break;
        }
        case kGfxCmd_SetWireframe: m_Device->SetWireframe(rd.U32() != 0); break;
        case kGfxCmd_CreateGpuProgram:
        {
            GfxCmdCreateGpuProgram c = rd.Read<GfxCmdCreateGpuProgram>();
            q.ReadReleaseData();
            *c.result = ORVEL_NEW(GpuProgram, kMemGfxDevice)(c.type);
            std::atomic_thread_fence(std::memory_order_seq_cst);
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
                m_Device->ScheduleGeometryJobsInternal(header.function, instructions.data(), header.count);
                break;
            }
            const GfxPrimitiveType primitive = (GfxPrimitiveType)rd.Read<int32_t>();
            DynamicVBOChunkHandle handle = rd.Read<DynamicVBOChunkHandle>();
            m_Device->ScheduleDynamicVBOGeometryJobsInternal(header.function, instructions.data(), header.count,
                                                             primitive, &handle);
            break;
        }
        case kGfxCmd_BeginDynamicBatching:
        {
            GfxCmdBeginDynamicBatching b = rd.Read<GfxCmdBeginDynamicBatching>();
            VertexDeclaration* declaration =
                b.declaration != nullptr ? static_cast<ClientVertexDeclaration*>(b.declaration)->realDeclaration : nullptr;
            m_Device->BeginDynamicBatching(b.channels, b.channelMask, b.stride, declaration, (size_t)b.vertexCount,
                                           (size_t)b.indexCount, (GfxPrimitiveType)b.topology);
            break;
        }
        case kGfxCmd_DynamicBatchMesh:
        {
            GfxCmdDynamicBatchMesh m = rd.Read<GfxCmdDynamicBatchMesh>();
            m_Device->DynamicBatchMesh(m.matrix, m.vertices, m.firstVertex, m.vertexCount, m.indices, m.indexCount,
                                       m.transformFlags);
            break;
        }
        case kGfxCmd_EndDynamicBatching: m_Device->EndDynamicBatching((TransformType)rd.Read<int32_t>()); break;
        case kGfxCmd_ReleaseSharedMeshData: m_Device->ReleaseSharedMeshData(rd.Pointer<const ThreadSharedObject>()); break;
        case kGfxCmd_ReleaseSharedTextureData:
            m_Device->ReleaseSharedTextureData(rd.Pointer<const ThreadSharedObject>());
            break;
        case kGfxCmd_ReleaseAsyncCommandHeader:
            m_Device->ReleaseAsyncCommandHeader(rd.Pointer<const ThreadSharedObject>());
            break;
        case kGfxCmd_SkinOnGPU:
        {
            GfxCmdSkinOnGPU k = rd.Read<GfxCmdSkinOnGPU>();
            SkinMeshInfo skin;
            std::memset(&skin, 0, sizeof(skin));
            skin.source = k.source;
            if (skin.source.buffer != nullptr)
                skin.source.buffer = static_cast<ThreadedBuffer*>(skin.source.buffer)->realBuffer;
            skin.vertexCount = k.vertexCount;
            skin.bonesPerVertex = k.bonesPerVertex;
            skin.flags = k.flags;
            m_Device->SkinOnGPU(skin, k.destination != nullptr ? k.destination->realBuffer : nullptr,
                                k.pose != nullptr ? k.pose->realBuffer : nullptr, k.lastThisFrame);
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
        default:
            return false;
        }
    q.ReadReleaseData();
    return true;
}
