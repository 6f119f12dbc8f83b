#pragma once

// GL storage of render surfaces: a texture when the surface has a texture ID,
// a renderbuffer otherwise, and a separate stencil renderbuffer where depth and
// stencil cannot be packed.

#include <cstdint>

#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/gles/TranslateGLES.h"

struct TextureGLES;

enum RenderSurfaceType : int32_t { kRenderSurfaceDepth = 0, kRenderSurfaceColor = 1 };

namespace gles
{
enum { kSurfaceFlagMipMaps = 0x02, kSurfaceFlagShadowMap = 0x08, kSurfaceFlagDummy = 0x40, kSurfaceFlagEyeTexture = 0x400 };

/// The texture record of an ID, made (and given a GL name of the dimension) when missing.
TextureGLES* EnsureTextureRecord(ApiGLES& api, TextureID texture, TextureDimension dimension);

void CreateColorRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, gl::TexFormat format);
void CreateDepthRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, gl::TexFormat format);
void CreateRenderSurfaceCommon(ApiGLES& api, RenderSurfaceGLES* surface);
void InitRenderSurfaceGLES(ApiGLES& api, RenderSurfaceGLES* surface, int srgbDecode);
void EnsureTextureCreated(ApiGLES& api, RenderSurfaceGLES* surface);
RenderSurfaceGLES* CreateDummySurface(bool isColor, const RenderSurfaceDesc& desc);
TextureID TextureIDFromSurface(RenderSurfaceGLES* surface, uint32_t nativeTexture);
RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, RenderSurfaceType type, TextureDimension dimension,
                                             TextureID texture, uint32_t renderbuffer, gl::TexFormat format, uint32_t flags,
                                             const RenderSurfaceDesc& desc);
RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dimension,
                                             TextureID texture, uint32_t renderbuffer, uint32_t internalFormat, uint32_t flags,
                                             const RenderSurfaceDesc& desc);
void DestroyRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface);
} // namespace gles
