#pragma once

// The GL core device's pipeline record: texture units, built-in samplers and
// the interned blend, depth, stencil and raster objects that are applied to GL
// by pointer comparison.

#include <cstdint>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/gles/ConstantBuffersGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class ApiGLES;
class GfxContextGLES;
struct GraphicsContextGL;

/// Sampler objects the device keeps itself: 0 point clamp, 1 bilinear clamp,
/// 2 point repeat, 3 bilinear repeat; 4 and above use the texture's own parameters.
enum BuiltinSamplerState : int32_t
{
    kSamplerPointClamp = 0, kSamplerLinearClamp, kSamplerPointRepeat, kSamplerLinearRepeat, kSamplerNone, kBuiltinSamplerCount = 4
};

struct DeviceBlendStateGLES : DeviceBlendState
{
    explicit DeviceBlendStateGLES(const GfxBlendState& state);
    uint16_t srcFactor, dstFactor, srcFactorAlpha, dstFactorAlpha;
    uint16_t equation, equationAlpha;
    /// Bit 0: a min or max operation; bit 1: an advanced equation.
    uint8_t features;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    explicit DeviceStencilStateGLES(const GfxStencilState& state);
    uint16_t funcFront, passFront, failFront, depthFailFront;
    uint16_t funcBack, passBack, failBack, depthFailBack;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint16_t glFunc;
};

struct TextureUnitStateGLES
{
    uint32_t texture;
    BuiltinSamplerState sampler;
    TextureDimension dimension;
};

/// Orders state objects by the raw bytes of their engine description only.
template<class T>
struct SourceStateLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a.sourceState, &b.sourceState, sizeof(a.sourceState)) < 0; }
};

struct DeviceStateGLES
{
    enum { kTextureUnits = 32 };
    enum : uint32_t { kDirtyWorld = 1, kDirtyView = 2, kDirtyProjection = 4 };

    DeviceStateGLES();
    ~DeviceStateGLES();

    ApiGLES* api;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix; ///< view x world, recomputed when world or view is dirty
    uint32_t transformDirty;
    ConstantBuffersGLES constantBuffers;

    TextureUnitStateGLES textureUnits[kTextureUnits];
    uint32_t textureUnitsInUse;
    uint32_t activeTextureUnit;
    uint32_t builtinSamplers[kBuiltinSamplerCount];

    const void* activeProgram;
    const void* activeParameters;

    const DeviceDepthStateGLES* depthState;
    const DeviceStencilStateGLES* stencilState;
    const DeviceBlendStateGLES* blendState;
    const DeviceRasterState* rasterState;
    std::set<DeviceDepthStateGLES, SourceStateLess<DeviceDepthStateGLES> > depthCache;
    std::set<DeviceStencilStateGLES, SourceStateLess<DeviceStencilStateGLES> > stencilCache;
    std::set<DeviceBlendStateGLES, SourceStateLess<DeviceBlendStateGLES> > blendCache;
    std::set<DeviceRasterState, SourceStateLess<DeviceRasterState> > rasterCache;
    const DeviceDepthStateGLES* noDepthState;
    const DeviceBlendStateGLES* noColorWriteBlendState;

    RectT<int> viewport;
    RectT<int> scissor;
    int32_t stencilRef;
    uint8_t backface;
    uint8_t scissorEnabled;
    uint8_t srgbWriteRequested;
    uint32_t srgbWriteApplied;
    int32_t linearTargetActive;

    // Memory barriers and random-write targets
    enum { kBarrierTypeCount = 13, kRandomWriteSlots = 8 };
    uint64_t barrierTimes[kBarrierTypeCount];
    uint64_t barrierCounter;
    uint32_t pendingBarriers;
    uint32_t barrierMask;
    int32_t randomWriteHighest;
    TextureID randomWriteTextures[kRandomWriteSlots];
    ComputeBufferID randomWriteBuffers[kRandomWriteSlots];

    /// The device's contexts: viewport and scissor go through the current
    /// framebuffer; without one they reach GL at once.
    GfxContextGLES* context;

    /// Set by the device from the framebuffer when the pending colour attachment 0 or depth
    /// surface is a placeholder without storage.
    bool pendingColorIsDummy;
    bool pendingDepthIsDummy;
};

namespace gles
{
// Binding functions
void UseGLSLProgram(DeviceStateGLES& state, uint32_t program, bool hasTessellation, int patchVertices);
void ActivateTextureUnit(DeviceStateGLES& state, uint32_t unit);
void SetTexture(DeviceStateGLES& state, uint32_t texture, TextureDimension dimension, uint32_t unit, BuiltinSamplerState sampler);
void Invalidate(TextureUnitStateGLES& unit);
void Invalidate(const GraphicsContextGL* context, DeviceStateGLES& state, bool invalidateApi);
void InvalidatePipelineStates(const GraphicsContextGL* context, DeviceStateGLES& state, bool invalidateApi);
void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);
namespace internal
{
void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);
}

// Descriptions GL starts with: all channels written without blending; stencil
// off with full masks and function Always.
GfxBlendState OpaqueBlendDescription(uint32_t mask);
GfxStencilState DefaultStencilDescription();

// Interned state objects
const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, const GfxDepthState& description);
const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& description);
const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& description);
const DeviceRasterState* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& description);
const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint32_t mask);
const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool write);
const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, uint8_t writeMask);
const DeviceRasterState* AddDepthBias(DeviceStateGLES& state, const DeviceRasterState* raster, float bias, float slopeBias);
const DeviceRasterState* AddForceCullMode(DeviceStateGLES& state, const DeviceRasterState* raster, CullMode cull);

// Applying them
void InitCommonState(DeviceStateGLES& state, const GraphicsContextGL* context);
void SetBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend);
void ApplyBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend);
void SetDepthState(DeviceStateGLES& state, const DeviceDepthStateGLES* depth);
void SetStencilState(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, int ref);
/// Applies the raster object (null: the current one) with the device's global
/// depth bias pair and forced cull mode (kCullUnknown: none).
void SetRasterState(DeviceStateGLES& state, const DeviceRasterState* raster, float globalBias, float globalSlopeBias, CullMode forcedCull);
/// glFrontFace of the device's and the user's backface flags.
void ApplyFrontFace(bool backface, bool userBackface);
void SetSRGBWrite(DeviceStateGLES& state, bool enable);
bool GetSRGBWrite(const DeviceStateGLES& state);
void RenderTargetBarrier();
void SetViewport(DeviceStateGLES& state, const RectT<int>& rect);
void SetScissorRect(DeviceStateGLES& state, const RectT<int>& rect);
void DisableScissor(DeviceStateGLES& state);
void ClearCurrentFramebuffer(DeviceStateGLES& state, bool clearColor, bool clearDepth, bool clearStencil, const float color[4], float depth, int stencil);
} // namespace gles

namespace gl
{
/// Kinds of memory barrier, each a GL barrier bit.
enum MemoryBarrierType : int32_t
{
    kBarrierVertexAttribArray = 0, kBarrierElementArray, kBarrierUniform, kBarrierTextureFetch, kBarrierShaderImageAccess, kBarrierCommand,
    kBarrierPixelBuffer, kBarrierTextureUpdate, kBarrierBufferUpdate, kBarrierFramebuffer, kBarrierTransformFeedback, kBarrierAtomicCounter,
    kBarrierShaderStorage
};
enum : uint32_t { kBarrierMaskDraw = 0x3C2F, kBarrierMaskDispatch = 0x382C, kBarrierMaskIndirectDraw = 0x3C6F };
} // namespace gl

namespace gles
{
/// Queues the barrier of the type when the resource was written after the last one.
void MemoryBarrierBeforeDraw(DeviceStateGLES& state, uint64_t fence, gl::MemoryBarrierType type);
/// Issues the barrier of the type now when the resource was written after the last one.
void MemoryBarrierImmediate(DeviceStateGLES& state, uint64_t fence, gl::MemoryBarrierType type);
/// Issues the queued barriers the mask allows, in one call.
void DoMemoryBarriers(DeviceStateGLES& state);
void SetBarrierMask(DeviceStateGLES& state, uint32_t mask);
void ResetMemoryBarriers(DeviceStateGLES& state);
} // namespace gles

/// The one GL core device's state record.
extern DeviceStateGLES* g_DeviceStateGLES;
