/*
 * Names, allocates, updates and destroys the GL objects behind colour and depth render surfaces.
 * Naming and allocating are separate steps: a surface's texture ID is first tied to a heap record
 * in TextureIdMap that holds a GL name, then InitRenderSurfaceGLES gives that name storage, or
 * makes a renderbuffer when there is no name. The colour and depth create functions run both steps
 * in that order, while CreateUpdateRenderSurface stops after the name. Dummy surfaces carry a size
 * and flags but get no storage.
 */
#include "Runtime/GfxDevice/gles/RenderSurfacesGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
const gl::TexFormat kStencilIndex8 = (gl::TexFormat)31;

// The map holds the record's pointer as an integer, so a change made through the result is seen by
// later lookups. Null means ID 0, a map that is not set up yet, or an ID without a record.
TextureGLES* FindRecord(TextureID texture)
{
    if (texture == 0 || !TextureIdMap::IsInitialized())
        return nullptr;
    return (TextureGLES*)(uintptr_t)TextureIdMap::QueryNativeTexture(texture);
}

// Only the upper bound is enforced: 8 samples on a device that allows 4 become 4, while 0 stays 0.
void ClampSamples(RenderSurfaceGLES* s)
{
    s->samples = std::min(s->samples, GetGraphicsCaps().gles.maxSamples);
}

void FillDummy(RenderSurfaceGLES* s, bool isColor, const RenderSurfaceDesc& desc)
{
    // A reused surface may hold old values, so the base part is zeroed before the dummy's own
    // fields are set; wiping later would erase them.
    std::memset(static_cast<void*>(static_cast<RenderSurfaceBase*>(s)), 0, sizeof(RenderSurfaceBase));
    s->samples = 1;
    s->dim = kTexDim2D;
    s->colorSurface = isColor;
    s->width = desc.width;
    s->height = desc.height;
    s->backBuffer = desc.backBuffer != 0;
    s->flags = gles::kSurfaceFlagDummy;
}

RenderSurfaceGLES* Allocate(bool isColor)
{
    return static_cast<RenderSurfaceGLES*>(GetRealGfxDevice().AllocRenderSurface(isColor));
}
} // namespace

namespace gles
{
TextureGLES* EnsureTextureRecord(ApiGLES& api, TextureID texture, TextureDimension dimension)
{
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    TextureGLES* record = FindRecord(texture);
    if (record == nullptr)
    {
        record = new TextureGLES{0, 0, kTexDim2D};
        TextureIdMap::UpdateTexture(texture, (uint64_t)(uintptr_t)record);
    }
    // A record can exist with name 0, for instance after TextureIDFromSurface stored a zero native
    // texture, so the name is tested apart from the record. If a name is already there, the
    // dimension argument has no effect.
    if (record->texture == 0)
    {
        record->texture = api.GenTexture(dimension);
        record->dimension = dimension;
    }
    return record;
}

void EnsureTextureCreated(ApiGLES& api, RenderSurfaceGLES* s)
{
    // A renderbuffer takes precedence: a surface that has one gets no texture name, even when its
    // ID is set.
    if (s->textureID == 0 || s->renderbuffer != 0)
        return;
    EnsureTextureRecord(api, s->textureID, s->dim);
}

void CreateRenderSurfaceCommon(ApiGLES& api, RenderSurfaceGLES* s)
{
    ClampSamples(s);
    EnsureTextureCreated(api, s);
}

void CreateColorRenderSurface(ApiGLES& api, RenderSurfaceGLES* s, gl::TexFormat format)
{
    // The format must be stored before InitRenderSurfaceGLES, which reads it to choose the
    // storage.
    s->format = format;
    CreateRenderSurfaceCommon(api, s);
    if (!IsDummySurface(s))
        InitRenderSurfaceGLES(api, s, 0);
}

void CreateDepthRenderSurface(ApiGLES& api, RenderSurfaceGLES* s, gl::TexFormat format)
{
    CreateColorRenderSurface(api, s, format);
    const TextureGLES* record = FindRecord(s->textureID);
    if (record == nullptr || record->texture == 0 || (s->flags & kSurfaceFlagShadowMap) == 0)
        return;
    if (s->samples >= 2 && !GetGraphicsCaps().gles.hasMultisampleTextures)
        return;
    const uint32_t target = api.translate->GetTextureTarget(s->dim);
    // glTexParameteri changes the bound texture, so this relies on the bind made in
    // InitRenderSurfaceGLES. With comparison on, a shadow sampler tests the reference depth
    // against the stored one and passes when it is less or equal, instead of returning the raw
    // depth.
    api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

void InitRenderSurfaceGLES(ApiGLES& api, RenderSurfaceGLES* s, int srgbDecode)
{
    if (GfxDevice* device = GetApiGfxDevicePtr())
    {
        const GfxTextureParam bind = {0, s->textureID, 0};
        device->SetTextures(kShaderFragment, 1, &bind);
    }
    const TextureGLES* record = FindRecord(s->textureID);
    if (record != nullptr && record->texture != 0)
    {
        const uint32_t name = record->texture;
        const int depth = s->depth == 0 ? 1 : s->depth;
        if ((s->flags & kSurfaceFlagEyeTexture) != 0)
        {
            IVRDevice* vr = GetIVRDevice();
            // The VR device gets the first chance to supply an eye texture's storage. If there is
            // no such device or it declines, control falls through to the ordinary allocation
            // below.
            if (vr != nullptr && vr->CreateEyeTexture(name, s, nullptr, nullptr))
            {
                if (s->dim == kTexDim2D)
                    api.TextureSampler(name, kTexDim2D, 1, 1, 0, 0.0f, false, 2, srgbDecode);
                return;
            }
        }
        const int mips = (s->flags & kSurfaceFlagMipMaps) != 0 ? CalculateMipMapCount3D(s->width, s->height, depth) : 1;
        api.CreateTexture(name, s->dim, (gl::TexFormat)s->format, mips, s->samples, s->width, s->height, depth);
        if (s->dim == kTexDim2D)
            api.TextureSampler(name, kTexDim2D, 1, 1, 0, 0.0f, false, 2, srgbDecode);
        return;
    }
    // Reached only without a GL texture name. A renderbuffer that already exists is kept, so a
    // repeated call does not make a second one.
    if (s->renderbuffer == 0)
        s->renderbuffer = api.CreateRenderbuffer(s->samples, (gl::TexFormat)s->format, s->width, s->height);
    if (s->stencilRenderbuffer == 0 && GetGraphicsCaps().hasStencil && !GetGraphicsCaps().gles.hasPackedDepthStencil &&
        gl::IsFormatDepthStencil((gl::TexFormat)s->format))
        s->stencilRenderbuffer = api.CreateRenderbuffer(s->samples, kStencilIndex8, s->width, s->height);
}

RenderSurfaceGLES* CreateDummySurface(bool isColor, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* s = Allocate(isColor);
    FillDummy(s, isColor, desc);
    return s;
}

// Ties a native GL texture to the surface's ID, or to a new ID when the surface is null or has
// none. A new ID is only returned, not written to the surface, so the caller has to store it. With
// native 0 and an existing ID the record's name becomes 0, and the next EnsureTextureRecord
// generates a fresh one; with neither, the result is 0.
TextureID TextureIDFromSurface(RenderSurfaceGLES* s, uint32_t native)
{
    TextureID id = s != nullptr ? s->textureID : 0;
    if (native != 0 && id == 0)
        id = GetUncheckedGfxDevice().CreateTextureID();
    if (id == 0)
        return 0;
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    if (TextureGLES* record = FindRecord(id))
        record->texture = native;
    else
        TextureIdMap::UpdateTexture(id, (uint64_t)(uintptr_t) new TextureGLES{native, 0, kTexDim2D});
    return id;
}

// Fills in a surface around handles the caller already has, allocating the struct when null is
// passed. No storage is made here, at most a texture name. For a dummy, the texture, renderbuffer,
// format and dimension arguments are ignored.
RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* s, RenderSurfaceType type, TextureDimension dimension,
                                             TextureID texture, uint32_t renderbuffer, gl::TexFormat format, uint32_t flags,
                                             const RenderSurfaceDesc& desc)
{
    const bool isColor = type == kRenderSurfaceColor;
    if ((flags & kSurfaceFlagDummy) != 0)
    {
        if (s == nullptr)
            s = Allocate(isColor);
        FillDummy(s, isColor, desc);
        return s;
    }
    if (s == nullptr)
    {
        s = Allocate(isColor);
        s->colorSurface = isColor;
    }
    s->textureID = texture;
    s->flags = flags;
    s->dim = dimension;
    s->width = desc.width;
    s->height = desc.height;
    s->depth = desc.depth;
    s->samples = desc.samples;
    ClampSamples(s);
    s->backBuffer = desc.backBuffer != 0;
    s->renderbuffer = renderbuffer;
    s->format = format;
    s->stencilRenderbuffer = 0;
    // Must follow the assignments of ID, renderbuffer and dimension, since all three decide
    // whether a name is generated and for which target.
    EnsureTextureCreated(api, s);
    return s;
}

RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* s, bool isColor, TextureDimension dimension, TextureID texture,
                                             uint32_t renderbuffer, uint32_t internalFormat, uint32_t flags, const RenderSurfaceDesc& desc)
{
    return CreateUpdateRenderSurface(api, s, isColor ? kRenderSurfaceColor : kRenderSurfaceDepth, dimension, texture, renderbuffer,
                                     api.translate->GetFormatGLES(internalFormat), flags, desc);
}

// Releases the GL objects but does not free the surface struct. The VR device is told first, while
// the eye texture has not yet been deleted.
void DestroyRenderSurface(ApiGLES& api, RenderSurfaceGLES* s)
{
    if ((s->flags & kSurfaceFlagEyeTexture) != 0)
        if (IVRDevice* vr = GetIVRDevice())
            vr->ReleaseEyeTexture(nullptr, s);
    if (s->textureID != 0)
        if (GfxDevice* device = GetApiGfxDevicePtr())
            device->DeleteTexture(s->textureID);
    if (s->renderbuffer != 0)
        api.DeleteRenderbuffer(s->renderbuffer);
    if (s->stencilRenderbuffer != 0)
        api.DeleteRenderbuffer(s->stencilRenderbuffer);
}
} // namespace gles
