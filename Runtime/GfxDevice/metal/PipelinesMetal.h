#pragma once

// The Metal device's baked state: render pipelines keyed by the programs, the
// vertex layout, the blend state and the attachment formats of a draw, and
// depth-stencil states keyed by the depth and stencil states and attachments.
// Keys are compared as raw bytes and every object is cached for the device's
// lifetime, so steady-state frames create no Metal objects.

#include <cstdint>
#include <cstring>
#include <map>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"

class GpuProgramMetal;

/// A vertex layout as the device's pipelines read it.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& info) : channels(info) {}
    VertexChannelsInfo channels;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

namespace metal
{
/// What picks a render pipeline; zero-filled before its fields are set.
struct PipeKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendState* blendState;
    ChannelAssigns channels;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t stencilPresent;
    uint8_t defaultAttribute;

    PipeKey() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

/// What picks a depth-stencil state; zero-filled before its fields are set.
struct DepthStencilKey
{
    const DeviceDepthState* depthState;
    const DeviceStencilState* stencilState;
    uint8_t invertProjection;
    uint8_t depthPresent;
    uint8_t stencilPresent;

    DepthStencilKey() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

/// Metal values of the engine's enumerations.
NSUInteger BlendOperationToMetal(int operation);
NSUInteger BlendFactorToMetal(int factor);
NSUInteger CompareFunctionToMetal(int function);
NSUInteger StencilOperationToMetal(int operation);
MTLPrimitiveType TopologyToMetal(GfxPrimitiveType topology);
/// The vertex format of a channel's format and dimension (0: none fits).
NSUInteger VertexFormatToMetal(int format, int dimension);
/// Whether a blend state blends (anything but the plain replace with the full mask).
bool IsBlendingEnabled(const GfxBlendState& state);
} // namespace metal

/// The device's caches of pipelines, depth-stencil states and vertex declarations.
class PipelinesMetal
{
public:
    PipelinesMetal() = default;
    ~PipelinesMetal();
    PipelinesMetal(const PipelinesMetal&) = delete;
    PipelinesMetal& operator=(const PipelinesMetal&) = delete;

    /// The cached pipeline of the key (nil for a refused one), made on first use
    /// for the current render-target setup's colour count.
    MTLRenderPipelineState* GetPipeline(const metal::PipeKey& key, const ChannelInfo& defaultAttribute);
    /// The cached depth-stencil state of the key, made on first use.
    MTLDepthStencilState* GetDepthStencil(const metal::DepthStencilKey& key);
    /// Releases every cached object.
    void Clear();
    /// Releases the pipelines made with a program that is going away (a program
    /// made later at its address must not find them); whether there were any.
    bool ForgetProgram(const GpuProgramMetal* program);

    VertexDeclarationCacheMetal& GetDeclarations() { return m_Declarations; }
    size_t GetPipelineCount() const { return m_Pipelines.size(); }
    size_t GetDepthStencilCount() const { return m_DepthStencils.size(); }

private:
    std::map<metal::PipeKey, MTLRenderPipelineState*, MemoryLess<metal::PipeKey>> m_Pipelines;
    std::map<metal::DepthStencilKey, MTLDepthStencilState*, MemoryLess<metal::DepthStencilKey>> m_DepthStencils;
    VertexDeclarationCacheMetal m_Declarations;
};
