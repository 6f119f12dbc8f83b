#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
std::mutex s_LogMutex;
std::vector<uint32_t> s_Commands;
std::atomic<int> s_DelayMicroseconds{0};
std::atomic<uint64_t> s_BufferBytes{0};

struct Reader
{
    ThreadedStreamBuffer& q;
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
    /// Buffer data in the three forms the client writes.
    std::vector<uint8_t> BufferData(uint64_t size, bool pointer)
    {
        std::vector<uint8_t> data;
        if (pointer)
        {
            const uint8_t* source = Pointer<const uint8_t>();
            if (source != nullptr)
                data.assign(source, source + size);
        }
        else if (size > q.GetMaxNonStreamSize())
        {
            data.resize(size);
            q.ReadStreamingData(data.data(), (uint32_t)size, 4, 4096);
        }
        else
        {
            const uint8_t* source = Bytes((uint32_t)size);
            data.assign(source, source + size);
        }
        s_BufferBytes.fetch_add(size);
        return data;
    }
};

RenderSurfaceBase* Real(const void* surface)
{
    return surface != nullptr ? static_cast<const ClientDeviceRenderSurface*>(surface)->internalHandle : nullptr;
}
}

std::vector<uint32_t> GetReplayedCommands()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    return s_Commands;
}

void ClearReplayedCommands()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Commands.clear();
    s_BufferBytes.store(0);
}

void SetReplayDelayMicroseconds(int microseconds)
{
    s_DelayMicroseconds.store(microseconds);
}

uint64_t GetReplayedBufferBytes()
{
    return s_BufferBytes.load();
}

void StartTestReplay(GfxDeviceClient& client, GfxThreadableDevice& device)
{
    client.SetRealGfxDevice(&device);
    client.GetGfxDeviceWorker()->StartReplayThread(&GfxTestReplayLoop, &device);
}

void GfxTestReplayLoop(GfxDeviceWorker& worker)
{
    ThreadedStreamBuffer& q = *worker.GetQueue();
    GfxThreadableDevice& device = *worker.GetDevice();
    Reader r{ q };
    for (;;)
    {
        const uint32_t code = r.U32();
        if (int delay = s_DelayMicroseconds.load())
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        {
            std::lock_guard<std::mutex> lock(s_LogMutex);
            s_Commands.push_back(code);
        }
        switch (code)
        {
        case kGfxCmd_InvalidateState: device.InvalidateState(); break;
        case kGfxCmd_SetMaxBufferedFrames: device.SetMaxBufferedFrames((int)r.U32()); break;
        case kGfxCmd_Clear:
        {
            GfxCmdClear c = r.Read<GfxCmdClear>();
            device.Clear(c.clearFlags, ColorRGBAf(c.color[0], c.color[1], c.color[2], c.color[3]), c.depth, c.stencil);
            break;
        }
        case kGfxCmd_SetUserBackfaceMode: device.SetUserBackfaceMode(r.U32() != 0); break;
        case kGfxCmd_SetForceCullMode: device.SetForceCullMode((CullMode)r.U32()); break;
        case kGfxCmd_SetInvertProjectionMatrix: device.SetInvertProjectionMatrix(r.U32() != 0); break;
        case kGfxCmd_RenderTargetBarrier: device.RenderTargetBarrier(); break;
        case kGfxCmd_CreateBlendState:
        {
            ClientDeviceBlendState* s = r.Pointer<ClientDeviceBlendState>();
            s->internalState = device.CreateBlendState(s->sourceState);
            break;
        }
        case kGfxCmd_CreateDepthState:
        {
            ClientDeviceDepthState* s = r.Pointer<ClientDeviceDepthState>();
            s->internalState = device.CreateDepthState(s->sourceState);
            break;
        }
        case kGfxCmd_CreateStencilState:
        {
            ClientDeviceStencilState* s = r.Pointer<ClientDeviceStencilState>();
            s->internalState = device.CreateStencilState(s->sourceState);
            break;
        }
        case kGfxCmd_CreateRasterState:
        {
            ClientDeviceRasterState* s = r.Pointer<ClientDeviceRasterState>();
            s->internalState = device.CreateRasterState(s->sourceState);
            break;
        }
        case kGfxCmd_SetBlendState:
        {
            ClientDeviceBlendState* s = r.Pointer<ClientDeviceBlendState>();
            device.SetBlendState(s ? s->internalState : nullptr);
            break;
        }
        case kGfxCmd_SetDepthState:
        {
            ClientDeviceDepthState* s = r.Pointer<ClientDeviceDepthState>();
            device.SetDepthState(s ? s->internalState : nullptr);
            break;
        }
        case kGfxCmd_SetStencilState:
        {
            ClientDeviceStencilState* s = r.Pointer<ClientDeviceStencilState>();
            device.SetStencilState(s ? s->internalState : nullptr, (int)r.U32());
            break;
        }
        case kGfxCmd_SetRasterState:
        {
            ClientDeviceRasterState* s = r.Pointer<ClientDeviceRasterState>();
            device.SetRasterState(s ? s->internalState : nullptr);
            break;
        }
        case kGfxCmd_SetSRGBWrite: device.SetSRGBWrite(r.U32() != 0); break;
        case kGfxCmd_SetWorldMatrix: device.SetWorldMatrix(r.Read<Matrix4x4f>()); break;
        case kGfxCmd_SetViewMatrix: device.SetViewMatrix(r.Read<Matrix4x4f>()); break;
        case kGfxCmd_SetProjectionMatrix: device.SetProjectionMatrix(r.Read<Matrix4x4f>()); break;
        case kGfxCmd_SetLODFade: device.SetLODFade(r.Read<float>()); break;
        case kGfxCmd_SetBackfaceMode: device.SetBackfaceMode(r.U32() != 0); break;
        case kGfxCmd_SetViewport: device.SetViewport(r.Read<RectT<int> >()); break;
        case kGfxCmd_SetScissorRect: device.SetScissorRect(r.Read<RectT<int> >()); break;
        case kGfxCmd_DisableScissor: device.DisableScissor(); break;
        case kGfxCmd_SetTextures:
        {
            GfxCmdSetTextures header = r.Read<GfxCmdSetTextures>();
            const GfxTextureParam* params = (const GfxTextureParam*)r.Bytes(header.count * sizeof(GfxTextureParam));
            device.SetTextures((ShaderType)header.shaderType, (int)header.count, params);
            break;
        }
        case kGfxCmd_SetTextureParams:
        {
            GfxCmdSetTextureParams p = r.Read<GfxCmdSetTextureParams>();
            device.SetTextureParams(p.texture, (TextureDimension)p.dimension, (TextureFilterMode)p.filter,
                                    (TextureWrapMode)p.wrap, p.anisoLevel, p.mipBias, p.hasMipMap,
                                    (TextureColorSpace)p.colorSpace, (ShadowSamplingMode)p.shadowSamplingMode);
            break;
        }
        case kGfxCmd_SetShaderPropertiesCopied:
        {
            const uint64_t size = r.Read<uint64_t>();
            ShaderPropertySheet sheet;
            EXPECT_TRUE(sheet.DeserializeFrom(r.Bytes((uint32_t)size), size));
            device.SetShaderPropertiesCopied(sheet);
            break;
        }
        case kGfxCmd_SetShaderPropertiesShared:
        {
            const ShaderPropertySheet* sheet = r.Pointer<const ShaderPropertySheet>();
            device.SetShaderPropertiesCopied(*sheet);
            sheet->Release();
            break;
        }
        case kGfxCmd_SetShadersMainThread:
        {
            GfxCmdSetShaders s = r.Read<GfxCmdSetShaders>();
            const uint8_t* values[kShaderTypeCount] = {};
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                if (s.programs[stage] == nullptr)
                    continue;
                const uint32_t size = r.U32();
                values[stage] = r.Bytes(size);
            }
            device.SetShadersThreadable(s.programs, s.params, values);
            break;
        }
        case kGfxCmd_DestroySubProgram: device.DestroySubProgram(r.Pointer<Lumora::SubProgram>()); break;
        case kGfxCmd_DestroyGpuProgram: device.DestroyGpuProgram(r.Pointer<GpuProgram>()); break;
        case kGfxCmd_SetConstantBufferInfo:
        {
            GfxCmdSetConstantBufferInfo c = r.Read<GfxCmdSetConstantBufferInfo>();
            device.SetConstantBufferInfo(c.id, c.size);
            break;
        }
        case kGfxCmd_EndGeometryJobFrame: device.GetGeometryJobTasks().EndGeometryJobFrame(device); break;
        case kGfxCmd_PutGeometryJobFence: device.GetGeometryJobTasks().PutGeometryJobFence(device, r.U32()); break;
        case kGfxCmd_AddStaticBatchStats:
        case kGfxCmd_AddBatchingStats:
        {
            GfxCmdThreeInts s = r.Read<GfxCmdThreeInts>();
            if (code == kGfxCmd_AddStaticBatchStats)
                device.AddStaticBatchStats(s.primitives, s.vertices, s.objects);
            else
                device.AddBatchingStats(s.primitives, s.vertices, s.objects);
            break;
        }
        case kGfxCmd_AddSetPassStat: device.AddSetPassStat(); break;
        case kGfxCmd_CreateIndexBuffer:
        case kGfxCmd_CreateVertexBuffer:
        {
            ThreadedBuffer* buffer = r.Pointer<ThreadedBuffer>();
            buffer->realBuffer =
                code == kGfxCmd_CreateIndexBuffer ? device.CreateIndexBuffer() : device.CreateVertexBuffer();
            break;
        }
        case kGfxCmd_DeleteBuffer:
        {
            ThreadedBuffer* buffer = r.Pointer<ThreadedBuffer>();
            if (buffer->realBuffer != nullptr)
                device.DeleteBuffer(buffer->realBuffer);
            if (buffer->stagingData != nullptr)
                ORVEL_FREE(kMemGfxThread, buffer->stagingData);
            ORVEL_DELETE(buffer, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateBuffer:
        {
            GfxCmdUpdateBuffer u = r.Read<GfxCmdUpdateBuffer>();
            std::vector<uint8_t> data;
            if (u.hasData)
                data = r.BufferData(u.size, (u.flags & 1u) != 0);
            device.UpdateBuffer(u.buffer->realBuffer, (GfxBufferMode)u.mode, (GfxBufferLabel)u.label, u.size,
                                u.hasData ? data.data() : nullptr, u.flags);
            break;
        }
        case kGfxCmd_EndBufferWrite:
        {
            GfxCmdEndBufferWrite e = r.Read<GfxCmdEndBufferWrite>();
            std::vector<uint8_t> data = r.BufferData(e.bytesWritten, false);
            device.UpdateBuffer(e.buffer->realBuffer, e.buffer->GetMode(), e.buffer->GetLabel(), data.size(),
                                data.data(), 0);
            break;
        }
        case kGfxCmd_GetVertexDeclaration:
        {
            GfxCmdGetVertexDeclaration g = r.Read<GfxCmdGetVertexDeclaration>();
            g.declaration->realDeclaration = device.GetVertexDeclaration(g.channels);
            break;
        }
        case kGfxCmd_DrawBuffers:
        {
            GfxCmdDrawBuffers d = r.Read<GfxCmdDrawBuffers>();
            std::vector<VertexStreamSource> streams(d.streamCount);
            for (VertexStreamSource& stream : streams)
            {
                stream = r.Read<VertexStreamSource>();
                if (stream.buffer != nullptr)
                    stream.buffer = static_cast<ThreadedBuffer*>(stream.buffer)->realBuffer;
            }
            const DrawBuffersRange* ranges = (const DrawBuffersRange*)r.Bytes(d.rangeCount * sizeof(DrawBuffersRange));
            device.DrawBuffers(d.indexBuffer ? d.indexBuffer->realBuffer : nullptr, streams.data(),
                               (int)d.streamCount, ranges, (int)d.rangeCount,
                               d.declaration ? d.declaration->realDeclaration : nullptr, d.channels);
            break;
        }
        case kGfxCmd_SwapDynamicVBOBuffers: device.SwapDynamicVBOBuffers(r.U32()); break;
        case kGfxCmd_AllocRenderSurface:
        {
            GfxCmdAllocRenderSurface a = r.Read<GfxCmdAllocRenderSurface>();
            a.surface->internalHandle = device.AllocRenderSurface(a.colorSurface != 0);
            break;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientDeviceRenderSurface* surface = r.Pointer<ClientDeviceRenderSurface>();
            if (surface->internalHandle != nullptr)
                device.DeallocRenderSurface(surface->internalHandle);
            GfxDeviceClient_DeallocRenderSurface(surface);
            break;
        }
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            GfxCmdSurfaceFormat c = r.Read<GfxCmdSurfaceFormat>();
            RenderSurfaceBase* real = c.surface->internalHandle;
            if (real == nullptr)
                break;
            std::memcpy(real, static_cast<RenderSurfaceBase*>(c.surface), sizeof(RenderSurfaceBase));
            if (code == kGfxCmd_CreateColorRenderSurfacePlatform)
                device.CreateColorRenderSurfacePlatform(real, (RenderTextureFormat)c.format);
            else
                device.CreateDepthRenderSurfacePlatform(real, (DepthBufferFormat)c.format);
            break;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
        {
            RenderSurfaceBase* real = Real(r.Pointer<void>());
            if (real != nullptr)
                device.DestroyRenderSurfacePlatform(real);
            break;
        }
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            GfxCmdTwoSurfaces s = r.Read<GfxCmdTwoSurfaces>();
            if (Real(s.first) != nullptr && Real(s.second) != nullptr)
                device.CopyRenderSurfaceDesc(Real(s.first), Real(s.second));
            break;
        }
        case kGfxCmd_SetRenderTargets:
        {
            GfxRenderTargetSetup setup = r.Read<GfxRenderTargetSetup>();
            for (int i = 0; i < 8; ++i)
                setup.color[i] = RenderSurfaceHandle(Real(setup.color[i].object));
            setup.depth = RenderSurfaceHandle(Real(setup.depth.object));
            device.SetRenderTargets(setup);
            break;
        }
        case kGfxCmd_DiscardContents:
        {
            RenderSurfaceHandle real(Real(r.Pointer<void>()));
            device.DiscardContents(real);
            break;
        }
        case kGfxCmd_ResolveColorSurface:
        {
            RenderSurfaceBase* source = Real(r.Pointer<void>());
            RenderSurfaceBase* destination = Real(r.Pointer<void>());
            device.ResolveColorSurface(RenderSurfaceHandle(source), RenderSurfaceHandle(destination));
            break;
        }
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            GfxCmdTwoSurfaces s = r.Read<GfxCmdTwoSurfaces>();
            device.ResolveDepthIntoTexture(RenderSurfaceHandle(Real(s.first)), RenderSurfaceHandle(Real(s.second)));
            break;
        }
        case kGfxCmd_SetSurfaceFlags:
        {
            GfxCmdSetSurfaceFlags f = r.Read<GfxCmdSetSurfaceFlags>();
            device.SetSurfaceFlags(RenderSurfaceHandle(Real(f.surface)), f.flags, f.keepFlags);
            break;
        }
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = Real(r.Pointer<void>());
            RenderSurfaceBase* depth = Real(r.Pointer<void>());
            device.SetBackBufferColorDepthSurface(color, depth);
            break;
        }
        case kGfxCmd_BeginFrame: device.BeginFrame(); break;
        case kGfxCmd_EndFrame: device.EndFrame(); break;
        case kGfxCmd_PresentFrame:
        {
            GfxCmdPresentFrame p = r.Read<GfxCmdPresentFrame>();
            ChannelAssigns channels;
            if (p.hasChannels)
                channels = r.Read<ChannelAssigns>();
            device.PresentFrame(p.hasChannels ? &channels : nullptr);
            worker.OnPresentReplayed(p.frameID);
            if (p.signal)
                worker.SignalEvent(0);
            break;
        }
        case kGfxCmd_FinishRendering:
            device.FinishRendering();
            q.ReadReleaseData();
            worker.Signal();
            break;
        case kGfxCmd_InsertCPUFence: worker.OnCPUFenceReplayed(); break;
        case kGfxCmd_ResetFrameStats: device.ResetFrameStats(); break;
        case kGfxCmd_BeginFrameStats: device.BeginFrameStats(); break;
        case kGfxCmd_EndFrameStats:
            device.EndFrameStats();
            worker.SetLastFrameStats(device.GetFrameStats());
            break;
        case kGfxCmd_SaveDrawStats: device.SaveDrawStats(); break;
        case kGfxCmd_RestoreDrawStats: device.RestoreDrawStats(); break;
        case kGfxCmd_SynchronizeStats: break;
        case kGfxCmd_SetWireframe: device.SetWireframe(r.U32() != 0); break;
        case kGfxCmd_CreateGpuProgram:
        {
            GfxCmdCreateGpuProgram c = r.Read<GfxCmdCreateGpuProgram>();
            *c.result = ORVEL_NEW(GpuProgram, kMemGfxDevice)(c.type);
            q.ReadReleaseData();
            worker.Signal();
            break;
        }
        case kGfxCmd_CreateGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* pose = r.Pointer<ThreadedGPUSkinPoseBuffer>();
            pose->realBuffer = device.CreateGPUSkinPoseBuffer();
            break;
        }
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* pose = r.Pointer<ThreadedGPUSkinPoseBuffer>();
            if (pose->realBuffer != nullptr)
                device.DeleteGPUSkinPoseBuffer(pose->realBuffer);
            ORVEL_DELETE(pose, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            GfxCmdUpdateSkinPoseBuffer u = r.Read<GfxCmdUpdateSkinPoseBuffer>();
            std::vector<uint8_t> data = r.BufferData((uint64_t)u.boneCount * sizeof(Matrix4x4f), false);
            device.UpdateSkinPoseBuffer(u.buffer->realBuffer, (const Matrix4x4f*)data.data(), (int)u.boneCount);
            break;
        }
        case kGfxCmd_AcquireThreadOwnership:
            device.ReleaseThreadOwnership();
            q.ReadReleaseData();
            worker.Signal();
            break;
        case kGfxCmd_ReleaseThreadOwnership:
            device.AcquireThreadOwnership();
            q.ReadReleaseData();
            worker.Signal();
            break;
        case kGfxCmd_Quit:
            q.ReadReleaseData();
            worker.Signal();
            return;
        default:
            ADD_FAILURE() << "the test replay does not know command " << code;
            worker.Signal();
            return;
        }
        q.ReadReleaseData();
    }
}
