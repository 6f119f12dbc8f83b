#pragma once

// Metal render surfaces and render passes. Metal has no bound framebuffer:
// the current render-target setup is kept here, and a pass (a render command
// encoder over the setup's attachments) is opened only when something draws or
// clears, and closed when the target changes, the frame is presented or a
// readback needs the contents.

#include <cstdint>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

/// A render surface with its texture and a second one: the resolve texture of
/// a multisampled colour surface, or the stencil texture of a depth surface
/// (the depth texture itself when the format has stencil). Both strong.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    MTLTexture* texture;
    MTLTexture* secondTexture;
};
struct ColorRenderSurfaceMetal : RenderSurfaceMetal
{
};
struct DepthRenderSurfaceMetal : RenderSurfaceMetal
{
};

/// Creation flags the passes read.
enum : uint32_t
{
    kMetalSurfaceMipMaps = 2,
    kMetalSurfaceSRGB = 4,
    kMetalSurfaceDummy = 64,
    kMetalSurfaceAutoMipMaps = 128,
};

namespace metal
{
/// The pass state: the setup stored but no pass open, a pass open in
/// g_CurrentEncoder, or the pass finished (the stored surfaces are the back buffer's).
enum FBOState : uint32_t
{
    kFBOStored = 0,
    kFBOOpen = 1,
    kFBOFinished = 2,
};

extern GfxRenderTargetSetup g_OrvelFBO;
/// The current viewport, then the current scissor (x, y, width, height each), already flipped.
extern int32_t g_OrvelFBOSetup[8];
extern uint32_t g_OrvelFBOState;
extern MTLRenderCommandEncoder* g_CurrentEncoder; // strong
extern ColorRenderSurfaceMetal g_BackBufferColorSurface;
extern DepthRenderSurfaceMetal g_BackBufferDepthSurface;

inline RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Render targets
void SetRenderTarget(const GfxRenderTargetSetup& setup);
/// Opens a pass without clearing when none is open (before draws and shader changes).
void PrepareRenderTargetIfNeeded();
/// Opens a pass over the stored setup; clear flags: bit 0 colour, 1 depth, 2 stencil.
void SetupMetalFBO(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil);
void FinishCurrentRenderTarget();
void ClearRenderTarget(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil);
void SetActiveViewport(const RectT<int>& rect);
void SetActiveScissor(const RectT<int>& rect);
void DisableScissor();
/// Whether a setup names the same surfaces, count, mip level and face as the current one.
bool IsSameRenderTarget(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b);
/// Forgets the pass state and the stored setup (device creation and destruction).
void ResetRenderTargetState();

// Render surfaces
void CreateColorRenderSurface(RenderSurfaceBase* surface, RenderTextureFormat format);
void CreateDepthRenderSurface(RenderSurfaceBase* surface, DepthBufferFormat format);
/// Creates the surface's texture; returns the descriptor (retained) or nil when the class is missing.
MTLTextureDescriptor* InitRenderSurfaceMetal(RenderSurfaceMetal* surface, MTLPixelFormat pixelFormat);
void DestroyRenderSurface(RenderSurfaceBase* surface);
bool IsDummySurface(const RenderSurfaceBase* surface);
/// The sample count a texture gets: limited to 8, 4 where the device lacks it.
NSUInteger SupportedSampleCount(int samples);

// Surfaces for the shell
RenderSurfaceBase* CreateUpdateRenderSurface(RenderSurfaceBase* surface, bool isColor, TextureDimension dimension,
                                             TextureID textureID, uint32_t createFlags, const RenderSurfaceDesc& desc);
TextureID TextureIDFromSurface(RenderSurfaceBase* surface, MTLTexture* texture);
RenderSurfaceBase* CreateDummySurface(bool isColor, const RenderSurfaceDesc& desc);

// Pixel formats
MTLPixelFormat PixelFormat(RenderTextureFormat format, bool sRGB);
MTLPixelFormat PixelFormat(const RenderSurfaceBase* surface);
MTLPixelFormat StencilPixelFormat(const RenderSurfaceBase* surface);
MTLPixelFormat DepthPixelFormat(DepthBufferFormat format);
MTLPixelFormat StencilPixelFormat(DepthBufferFormat format);
TextureFormat OrvelTextureFormat(MTLPixelFormat format);

// Frames
/// Starts a frame on the shell's back-buffer surfaces (the frame counter, the
/// command buffer, the back buffer bound with a pending clear).
void StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
/// Makes the surfaces the real device's back buffer.
void SetAsDefaultFBO(RenderSurfaceBase* color, RenderSurfaceBase* depth);
} // namespace metal
