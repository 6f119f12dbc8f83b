#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include <GL/glew.h>

#include "Runtime/GfxDevice/RenderSurface.h"

// Render targets, textures and readback of the legacy device. Only the back
// buffer is a target so far: render surfaces are refused and textures are not
// uploaded.

bool GfxDeviceGL::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return glGetError() == GL_NO_ERROR;
}

bool GfxDeviceGL::ReadbackImage(ImageReference&, int, int, int, int, int, int) { return false; }
void GfxDeviceGL::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) {}
void GfxDeviceGL::ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) {}
void GfxDeviceGL::SetRenderTargets(const GfxRenderTargetSetup&) {}
RenderSurfaceHandle GfxDeviceGL::GetActiveRenderColorSurface(int index)
{
    return index == 0 ? RenderSurfaceHandle(m_BackBufferColor) : RenderSurfaceHandle();
}
RenderSurfaceHandle GfxDeviceGL::GetActiveRenderDepthSurface() { return RenderSurfaceHandle(m_BackBufferDepth); }
int GfxDeviceGL::GetActiveRenderTargetCount() { return 1; }
size_t GfxDeviceGL::RenderSurfaceStructMemorySize(bool) { return sizeof(RenderSurfaceBase); }
bool GfxDeviceGL::CreateColorRenderSurfacePlatform(RenderSurfaceBase*, RenderTextureFormat) { return false; }
bool GfxDeviceGL::CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, DepthBufferFormat) { return false; }
void GfxDeviceGL::DestroyRenderSurfacePlatform(RenderSurfaceBase*) {}

void GfxDeviceGL::SetTextures(ShaderType, int, const GfxTextureParam*) {}
void GfxDeviceGL::SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool,
                                   TextureColorSpace, ShadowSamplingMode)
{
}
void GfxDeviceGL::DeleteTexture(TextureID) {}
void GfxDeviceGL::UploadTexture2D(TextureID, TextureDimension, const uint8_t*, int, int, int, TextureFormat, int, unsigned,
                                  TextureUsageMode, TextureColorSpace)
{
}
void GfxDeviceGL::UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, TextureFormat,
                                         TextureColorSpace)
{
}
void GfxDeviceGL::UploadTextureCube(TextureID, const uint8_t*, int, int, int, TextureFormat, int, unsigned, TextureColorSpace) {}
void GfxDeviceGL::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, unsigned) {}
