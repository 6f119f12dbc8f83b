#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengl/TextureFormatsGL.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"

// Render targets, textures and readback of the legacy device. Only the back
// buffer is a target so far: render surfaces are refused.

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

void GfxDeviceGL::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const TextureGL* record = TextureIdMapGL_Query(textures[i].textureID);
        const int unit = textures[i].nameIndex;
        if (record == nullptr || record->name == 0 || unit < 0 || unit >= DeviceStateGL::kTextureUnitCount)
            continue;
        ActivateTextureUnitGL(m_State, unit);
        if (m_State.boundTextures[unit] == record->name)
            continue;
        glBindTexture(GetGLTextureTargetGL(record->dimension), record->name);
        m_State.boundTextures[unit] = record->name;
    }
}

void GfxDeviceGL::SetTextureParams(TextureID id, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                                   int anisoLevel, float mipBias, bool hasMipMaps, TextureColorSpace,
                                   ShadowSamplingMode shadowSamplingMode)
{
    const TextureGL* record = TextureIdMapGL_QueryOrCreate(id, dimension);
    const GLenum target = GetGLTextureTargetGL(record->dimension);
    if (target == 0)
        return;
    GfxTextureParam param = {0, id, 0};
    SetTextures(kShaderFragment, 1, &param);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (target != GL_TEXTURE_3D && caps.hasAnisoFilter)
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisoLevel, int(caps.maxAnisoLevel)));

    const GLint wrapGL = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapGL);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapGL);
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapGL);

    static const GLint kMinFilterGL[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    int mode = std::min(std::max(int(filter), 0), 2);
    if (mode == 2 && !hasMipMaps)
        mode = 1;
    const GLint magnification = mode == 0 ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? kMinFilterGL[mode] : magnification);

    if (caps.hasMipLevelBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (shadowSamplingMode == 0)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    else if (shadowSamplingMode == 1)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
}

void GfxDeviceGL::DeleteTexture(TextureID id)
{
    TextureGL* record = TextureIdMapGL_Query(id);
    if (record == nullptr || record->name == 0)
        return;
    DeleteSparseTextureGL(id);
    glDeleteTextures(1, &record->name);
    for (uint32_t& bound : m_State.boundTextures)
        if (bound == record->name)
            bound = ~0u;
    TextureIdMap::RemoveTexture(id);
    delete record;
}

void GfxDeviceGL::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dimension)
{
    if (TextureIdMapGL_Query(id) != nullptr)
        return;
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    TextureIdMap::UpdateTexture(id, uint64_t(uintptr_t(new TextureGL{uint32_t(nativeTexture), dimension})));
}

void GfxDeviceGL::UnregisterNativeTexture(TextureID id)
{
    TextureGL* record = TextureIdMapGL_Query(id);
    if (record == nullptr)
        return;
    TextureIdMap::RemoveTexture(id);
    delete record;
}

void* GfxDeviceGL::GetNativeTexturePointer(TextureID id)
{
    const TextureGL* record = TextureIdMapGL_Query(id);
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->name)) : nullptr;
}

std::pair<int, int> GfxDeviceGL::CreateSparseTexture(TextureID id, int width, int height, TextureFormat format, int mipCount,
                                                     TextureColorSpace colorSpace)
{
    return CreateSparseTextureGL(id, width, height, format, mipCount, colorSpace);
}

void GfxDeviceGL::UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int, int)
{
    UploadSparseTextureTileGL(id, tileX, tileY, mip, data);
}

void GfxDeviceGL::UploadTexture2D(TextureID id, TextureDimension dimension, const uint8_t* data, int, int width, int height,
                                  TextureFormat format, int mipCount, unsigned uploadFlags, TextureUsageMode usageMode,
                                  TextureColorSpace colorSpace)
{
    UploadTexture2DGL(id, dimension, data, width, height, format, mipCount, uploadFlags, usageMode, colorSpace);
}

void GfxDeviceGL::UploadTextureSubData2D(TextureID id, const uint8_t* data, int, int mip, int x, int y, int width, int height,
                                         TextureFormat format, TextureColorSpace colorSpace)
{
    UploadTextureSubData2DGL(id, data, mip, x, y, width, height, format, colorSpace);
}

void GfxDeviceGL::UploadTextureCube(TextureID id, const uint8_t* data, int, int faceDataSize, int size, TextureFormat format,
                                    int mipCount, unsigned uploadFlags, TextureColorSpace colorSpace)
{
    UploadTextureCubeGL(id, data, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceGL::UploadTexture3D(TextureID id, const uint8_t* data, int, int width, int height, int depth, TextureFormat format,
                                  int mipCount, unsigned uploadFlags)
{
    UploadTexture3DGL(id, data, width, height, depth, format, mipCount, uploadFlags);
}
