#pragma once

// Render targets of the legacy OpenGL device: the GL render surfaces, the
// switch of targets over one reused framebuffer object, resolves, grabs and
// reading pixels back. The active-target record is shared by every context.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"

class ImageReference;

/// The framebuffer that stands for the window, set by the shell; 0 = the window's own.
extern uint32_t gDefaultFBOGL;

/// A render surface of the legacy device: the shared description and its GL part.
struct RenderSurfaceGL : RenderSurfaceBase
{
    uint32_t renderbuffer; ///< 0 when the surface uses a texture
    uint32_t format;       ///< RenderTextureFormat of a colour surface, DepthBufferFormat of a depth one
};

/// Zeroed back-buffer records (sample count 1, 2D, back-buffer flag); release them with DestroyBackBufferSurfaceGL.
RenderSurfaceBase* CreateBackBufferColorSurfaceGL();
RenderSurfaceBase* CreateBackBufferDepthSurfaceGL();
void DestroyBackBufferSurfaceGL(RenderSurfaceBase* surface);

/// Makes the given surfaces the active targets without telling GL (a new device starts on its back buffer).
void ResetActiveRenderTargetsGL(RenderSurfaceBase* color, RenderSurfaceBase* depth);

/// Attaches the targets (flag 0x10 forces it even when they are the active ones); true when anything changed.
bool SetRenderTargetGL(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mip, int face,
                       uint32_t framebuffer, uint32_t flags);
RenderSurfaceHandle GetActiveRenderColorSurfaceGL(int index);
RenderSurfaceHandle GetActiveRenderDepthSurfaceGL();
int GetActiveRenderTargetCountGL();
/// False only when the active colour target is a render texture of a depth format.
bool IsActiveRenderTargetWithColorGL();

bool CreateColorRenderSurfacePlatformGL(RenderSurfaceGL* surface, TextureDimension dimension, RenderTextureFormat format);
bool CreateDepthRenderSurfacePlatformGL(RenderSurfaceGL* surface, TextureDimension dimension, DepthBufferFormat format);
void DestroyRenderSurfaceGL(RenderSurfaceGL* surface);

void ResolveColorSurfaceGL(RenderSurfaceGL* source, RenderSurfaceGL* destination, uint32_t framebufferA,
                           uint32_t framebufferB);
void ResolveDepthIntoTextureGL(RenderSurfaceGL* color, RenderSurfaceGL* depth, uint32_t framebufferA, uint32_t framebufferB);
void GrabIntoRenderTextureGL(RenderSurfaceGL* color, int x, int y, int width, int height, uint32_t framebuffer);

/// glReadPixels, through a temporary texture and framebuffer when the current
/// framebuffer stands for the window or is multisampled.
void GLReadPixelsWrapper(int x, int y, int width, int height, uint32_t format, uint32_t type, void* pixels);
/// Reads the rectangle into image at (destX, destY); false for an image format without a per-pixel size.
bool ReadbackTextureGL(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY);
/// Reorders 16-byte pixels from R, G, B, A floats to A, R, G, B.
void SwizzleRGBAToARGBFloat(void* pixels, size_t bytes);
