#pragma once

// The client-side objects of the threaded device. Each is made at once on the
// thread that drives the client; the render thread stores the real device's
// object into it when it replays the creation.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/DynamicVBO.h"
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
struct ClientVertexDeclaration : VertexDeclaration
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
    ClientVertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    /// A new declaration without its real one; the client's GetVertexDeclaration
    /// has the worker fill that in.
    ClientVertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels);
    /// Frees a client declaration (the real one belongs to the device's own
    /// cache); null frees nothing.
    void DestroyVertexDeclaration(VertexDeclaration* declaration);
    void Clear();
    size_t GetCount() const { return m_Declarations.size(); }

private:
    std::map<VertexChannelsInfo, ClientVertexDeclaration*> m_Declarations;
};

/// The dynamic vertex buffer a threaded client hands out. Chunks are taken from
/// the client's own heap blocks; drawing them comes with the render-thread side.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}
    GfxDeviceClient& GetClient() const { return m_Client; }

private:
    GfxDeviceClient& m_Client;
};

/// What the client keeps per command stream: the stream, the per-stage shader
/// flags, whether shaders were set, the stencil reference and whether
/// recorded values need patching.
struct DisplayListContext
{
    ThreadedStreamBuffer* commandQueue = nullptr;
    bool shadersActive[6] = {};
    bool hasSetShaders = false;
    bool needsPatching = false;
    int stencilRef = 0;

    void ClearState()
    {
        for (bool& active : shadersActive)
            active = false;
        hasSetShaders = false;
        needsPatching = false;
        stencilRef = 0;
    }
};
