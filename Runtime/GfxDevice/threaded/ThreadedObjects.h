#pragma once

// The client-side objects of the threaded device. Each is made at once on the
// thread that drives the client; the render thread stores the real device's
// object into it when it replays the creation.

#include <cstdint>
#include <map>

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/RenderSurface.h"

class GfxDeviceClient;
class ThreadedStreamBuffer;

struct ClientDeviceBlendState : DeviceBlendState
{
    const DeviceBlendState* internalState;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    const DeviceDepthState* internalState;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    const DeviceStencilState* internalState;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    const DeviceRasterState* internalState;
};

/// A vertex or index buffer of the client; the real buffer is null until made.
class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(GfxBufferTarget target) : GfxBuffer(target) {}
    void* stagingData = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    GfxBuffer* realBuffer = nullptr;
};

/// The client's skin pose buffer; the real one is null until made.
struct ThreadedGPUSkinPoseBuffer : GPUSkinPoseBuffer
{
    GPUSkinPoseBuffer* realBuffer = nullptr;
};

/// A render surface the client hands out; internalHandle is the real device's.
class ClientDeviceRenderSurface : public RenderSurfaceBase
{
public:
    RenderSurfaceBase* internalHandle;
};

/// Allocates a client surface (sample count 1, dimension 2, not a back buffer).
ClientDeviceRenderSurface* GfxDeviceClient_AllocRenderSurface(bool colorSurface);
void GfxDeviceClient_DeallocRenderSurface(ClientDeviceRenderSurface* surface);

/// The client's vertex declaration of one layout.
struct ThreadedVertexDeclaration : VertexDeclaration
{
    VertexDeclaration* realDeclaration = nullptr;
    bool initialized = false;
};

/// One client declaration per channel layout; created empty on a miss.
class ThreadedVertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() { Clear(); }
    /// The declaration of the layout (not yet initialised when new).
    ThreadedVertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    /// A new declaration without its real one; the client's GetVertexDeclaration
    /// has the worker fill that in.
    ThreadedVertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels);
    /// Frees a client declaration (the real one belongs to the device's own
    /// cache); null frees nothing.
    void DestroyVertexDeclaration(VertexDeclaration* declaration);
    void Clear();
    size_t GetCount() const { return m_Declarations.size(); }

private:
    std::map<VertexChannelsInfo, ThreadedVertexDeclaration*> m_Declarations;
};

/// The dynamic vertex buffer a threaded client hands out. While the client is
/// threaded or recording, chunks are staging memory of its own whose contents
/// travel to the render thread on release; otherwise every call goes to the
/// real device's dynamic VBO.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;
    GfxDeviceClient& GetClient() const { return m_Client; }

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                   VertexDeclaration* declaration, const DrawParams* params) override;
    /// Forwarded to the real device's buffer when calls go there; a shipped
    /// chunk's memory is the render thread's, kept to the end of its frame.
    void RetireChunk(const DynamicVBOChunkHandle& handle) override;
    /// The chunk operations above replay on the real device, which keeps the
    /// records and the memory: these slots are never reached.
    void* AllocateVB(uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIB(uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                           DrawBuffersRange&, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    void DoLockstep();

private:
    bool IsShipping() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    uint8_t* m_VertexStaging;
    uint32_t m_VertexStagingSize;
    uint16_t* m_IndexStaging;
    uint32_t m_IndexStagingSize;
    uint32_t m_ReleasedVertexCount;
    uint32_t m_ReleasedIndexCount;
    uint32_t m_Stride;
    uint32_t m_PrimitiveType;
};

/// What the client keeps per command stream: the stream, the patch records
/// noted while recording, whether the recording holds something that cannot be
/// replayed twice, the per-stage shader flags, whether shaders were set, the
/// stencil reference and whether recorded values need patching.
struct DisplayListContext
{
    ThreadedStreamBuffer* commandQueue = nullptr;
    GfxPatchInfo patchInfo;
    bool recordFailed = false;
    bool shadersActive[6] = {};
    bool hasSetShaders = false;
    bool needsPatching = false;
    int stencilRef = 0;
    /// The deepest nesting of the lists this recording calls (0: none).
    int nestedDepth = 0;
    /// The lists this recording calls, each with one reference that the
    /// recorded list takes over (its data names them).
    dynamic_array<class ThreadedDisplayList*> calledLists;

    void ClearState()
    {
        for (bool& active : shadersActive)
            active = false;
        hasSetShaders = false;
        needsPatching = false;
        recordFailed = false;
        stencilRef = 0;
        nestedDepth = 0;
    }
    /// Clears the state, rewinds a growable stream and empties the patch lists
    /// (the called lists' references have moved to the recorded list).
    void Reset();
};

/// A recorded display list that can be called again and again.
struct GfxDisplayList : ThreadSharedObject
{
    GfxDisplayList() : ThreadSharedObject(kMemGfxThread) {}
    /// Replays the list with the values of properties.
    virtual void Call(const ShaderPropertySheet& properties) = 0;

protected:
    ~GfxDisplayList() override {}
};

/// The threaded device's display list: a copy of the recorded commands and the
/// records of the values patched in at each call.
class ThreadedDisplayList : public GfxDisplayList
{
public:
    /// The recorded bytes with the patch records that point into them.
    class PatchableData
    {
    public:
        PatchableData();
        PatchableData(const void* data, size_t size, const GfxPatchInfo& patchInfo);
        /// Writes the call's values, one block per kind that has records.
        void WriteParameters(ThreadedStreamBuffer& stream, const ShaderPropertySheet& properties) const;
        /// Copies the values WriteParameters wrote into the data.
        void Patch(ThreadedStreamBuffer& stream);
        /// Looks the values up and writes them straight into the data.
        void PatchImmediate(const ShaderPropertySheet& properties);
        void CheckParametersValid(const ShaderPropertySheet&) const {}
        uint8_t* GetData() { return m_Data.data(); }
        size_t GetSize() const { return m_Data.size(); }
        const GfxPatchInfo& GetPatchInfo() const { return m_PatchInfo; }

    private:
        dynamic_array<uint8_t> m_Data;
        GfxPatchInfo m_PatchInfo;
    };

    ThreadedDisplayList(const void* data, size_t size, const DisplayListContext& context);

    void Call(const ShaderPropertySheet& properties) override;
    /// Worker side of a call: takes the values that follow the call's pointer.
    void Patch(ThreadedStreamBuffer& stream) { m_PatchableData.Patch(stream); }
    /// The client-state part of a call: shader stages and stencil reference.
    void UpdateClientDevice(GfxDeviceClient& client, const ShaderPropertySheet& properties);
    void DoLockstep();
    PatchableData& GetPatchableData() { return m_PatchableData; }
    /// How deep this list's own calls nest (1 for a list calling no other).
    int GetNestingDepth() const { return m_NestingDepth; }
    void SetNestingDepth(int depth) { m_NestingDepth = depth; }

protected:
    /// Releases the lists this one calls.
    ~ThreadedDisplayList() override;

private:
    PatchableData m_PatchableData;
    dynamic_array<ThreadedDisplayList*> m_CalledLists;
    bool m_HasSetShaders;
    bool m_ShadersActive[6];
    int m_StencilRef;
    int m_NestingDepth;
};
