/*
 * Switches the legacy device between the window and off-screen surfaces, allocates and destroys
 * the GL storage behind those surfaces, resolves and copies between them, and reads pixels back to
 * memory. The free functions do the GL work, while the GfxDeviceGL methods mostly unpack handles
 * and pass in the two framebuffer names kept in m_State. What is being rendered to lives in the
 * file-wide s_ActiveTargetsGL, which SetRenderTargetGL compares against to skip redundant
 * switches, so a surface has to leave that record before its storage goes. Textures are reached by
 * TextureID through the id map, and binds go through SetTextures so that m_State.boundTextures
 * stays in step with GL. A surface with a zero textureID is backed by a renderbuffer instead.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengl/RenderTargetsGL.h"
#include "Runtime/GfxDevice/opengl/TextureFormatsGL.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// Render targets, textures and readback of the legacy device.

uint32_t gDefaultFBOGL = 0;

namespace
{
// Holds plain pointers that own nothing; DestroyRenderSurfaceGL checks them so that no destroyed
// surface stays recorded here.
struct ActiveTargetsGL
{
    RenderSurfaceBase* colors[8];
    int count;
    RenderSurfaceBase* depth;
    int mip;
    int face;
    // Kept apart from count because switching to the window leaves the render framebuffer's
    // attachments in place. The next off-screen switch uses this number to detach them.
    int attachedColors; ///< colour attachments of the render framebuffer
};
ActiveTargetsGL s_ActiveTargetsGL = {};

// The three values glTexImage2D needs together; renderbuffers use internalFormat alone.
struct SurfaceFormatGL
{
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
};

// The sRGB flag changes the result for format 0 alone: with it the storage is GL_SRGB8_ALPHA8,
// without it GL_RGBA. Formats with no case, which include the depth ones, come back as three
// zeros, so callers handle depth formats before asking.
SurfaceFormatGL ColorSurfaceFormatGL(int format, bool sRGB)
{
    switch (format)
    {
        case 0: return {sRGB ? GL_SRGB8_ALPHA8 : GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE};
        case 2: return {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT};
        case 4: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case 5: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4};
        case 6: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1};
        case 8: return {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_10_10_10_2};
        case 11: return {GL_RGBA32F, GL_BGRA, GL_FLOAT};
        case 12: return {GL_RG32F, GL_RG, GL_FLOAT};
        case 13: return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
        case 14: return {GL_R32F, GL_RED, GL_FLOAT};
        case 15: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
        case 16: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        default: return {0, 0, 0};
    }
}

// Unchecked downcast that also passes null through. It holds for back buffer surfaces too, because
// NewBackBufferSurfaceGL allocates them at the full RenderSurfaceGL size.
RenderSurfaceGL* AsSurfaceGL(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGL*>(surface);
}

// Going through the device rather than glBindTexture keeps the bound-texture record right. It also
// leaves unit 0 active, which the glTexImage2D, glTexParameteri and glGenerateMipmapEXT calls that
// follow depend on, since they act on the active unit's binding. An id without a GL name binds
// nothing.
void BindOnUnitZeroTargetsGL(TextureID id)
{
    GfxTextureParam param = {0, id, 0};
    GetRealGfxDevice().SetTextures(kShaderFragment, 1, &param);
}

// Unknown ids give 0, which detaches when passed to a framebuffer attachment call.
uint32_t TextureNameTargetsGL(TextureID id)
{
    const TextureGL* record = TextureIdMapGL_Query(id);
    return record != nullptr ? record->name : 0;
}

// Asks GL itself rather than the device's records, so the answer includes binds made outside them.
GLint CurrentIntegerTargetsGL(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// One sample counts as not multisampled, and a back buffer surface is excluded whatever its sample
// count.
bool IsMultisampledTextureTargetGL(const RenderSurfaceBase* surface)
{
    return surface != nullptr && !surface->backBuffer && surface->samples >= 2;
}

// Multisampled storage from samples downwards while any is left, stopping at
// the first without a GL error; single-sample storage when none succeeds.
void RenderbufferStorageTargetsGL(GLenum internalFormat, int samples, int width, int height)
{
    // A request for 4 samples tries 4, then 3, then 2. Requests below 2 skip the loop and get
    // plain storage.
    for (; samples >= 2; --samples)
    {
        // Empties errors left by earlier calls, so that the check below judges this allocation
        // alone.
        while (glGetError() != GL_NO_ERROR) {}
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, internalFormat, width, height);
        if (glGetError() == GL_NO_ERROR)
            return;
    }
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
}

// Returns with the new renderbuffer still bound, which is what lets callers issue the storage call
// straight away.
uint32_t NewRenderbufferTargetsGL()
{
    GLuint name = 0;
    glGenRenderbuffersEXT(1, &name);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    return name;
}

// Makes a placeholder for the window's own buffers. Zeroing leaves textureID and renderbuffer at
// 0, so nothing here owns GL storage; the backBuffer flag is what sends SetRenderTargetGL to
// gDefaultFBOGL.
RenderSurfaceBase* NewBackBufferSurfaceGL(bool colorSurface)
{
    RenderSurfaceBase* surface =
        static_cast<RenderSurfaceBase*>(ORVEL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(RenderSurfaceGL), 16));
    std::memset(surface, 0, sizeof(RenderSurfaceGL));
    surface->samples = 1;
    surface->dim = kTexDim2D;
    surface->backBuffer = true;
    surface->colorSurface = colorSurface;
    return surface;
}
} // namespace

RenderSurfaceBase* CreateBackBufferColorSurfaceGL() { return NewBackBufferSurfaceGL(true); }
RenderSurfaceBase* CreateBackBufferDepthSurfaceGL() { return NewBackBufferSurfaceGL(false); }

// Frees memory only, with the same label NewBackBufferSurfaceGL allocated under. Null is accepted.
void DestroyBackBufferSurfaceGL(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        ORVEL_FREE(kMemGfxDevice, surface);
}

// Rewrites the record without any GL call, so it must match what GL already has bound. Afterwards
// a SetRenderTargetGL call with the same surfaces, mip 0 and face -1 counts as no change and
// returns false. attachedColors also drops to 0, so the next off-screen switch detaches nothing
// first.
void ResetActiveRenderTargetsGL(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    s_ActiveTargetsGL = ActiveTargetsGL();
    s_ActiveTargetsGL.colors[0] = color;
    s_ActiveTargetsGL.count = color != nullptr ? 1 : 0;
    s_ActiveTargetsGL.depth = depth;
    s_ActiveTargetsGL.face = -1;
}

// Returns true when a switch was made and false when the request equals the record. Colour slot 0
// decides the path: a real surface there selects the given framebuffer, while a null one, a back
// buffer or a count of 0 selects the window. Depth-only rendering therefore still needs a colour
// surface object in slot 0.
bool SetRenderTargetGL(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mip, int face,
                       uint32_t framebuffer, uint32_t flags)
{
    // Keeps the count within the eight slots of the record and of drawBuffers; a count of 12
    // becomes 8 and -1 becomes 0.
    count = std::min(std::max(count, 0), 8);
    ActiveTargetsGL& active = s_ActiveTargetsGL;
    // Flag 0x10 forces the switch even when nothing differs. Mip and face take part in the
    // comparison because the same surface can be attached at another level or cube face.
    if ((flags & 0x10) == 0 && count == active.count && depth.object == active.depth && mip == active.mip &&
        face == active.face)
    {
        bool same = true;
        for (int i = 0; i < count && same; ++i)
            same = colors[i].object == active.colors[i];
        if (same)
            return false;
    }
    // A change of target: the first of the device's state counters (counted
    // inside a frame of statistics only).
    GfxDevice* device = GetRealGfxDevicePtr();
    // Without a real device pointer the switch is counted on the current GfxDevice, provided one
    // exists.
    if (device == nullptr && IsGfxDevice())
        device = &GetGfxDevice();
    if (device != nullptr)
        device->GetFrameStats().AddRenderTargetSwitch();

    RenderSurfaceGL* color0 = count > 0 ? AsSurfaceGL(colors[0].object) : nullptr;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (color0 != nullptr && !color0->backBuffer)
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        // Going from four targets to one would otherwise leave attachments 1 to 3 of the previous
        // set on the framebuffer, where they could make it incomplete or be written by mistake.
        // Attaching texture 0 detaches whatever is there.
        for (int i = 0; i < active.attachedColors; ++i)
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D, 0, 0);
        active.attachedColors = count;

        GLenum drawBuffers[8] = {};
        for (int i = 0; i < count; ++i)
        {
            RenderSurfaceGL* surface = AsSurfaceGL(colors[i].object);
            const GLenum attachment = GL_COLOR_ATTACHMENT0_EXT + i;
            if (surface == nullptr)
            {
                // An empty slot keeps its position, so shader output i still goes to attachment i
                // for the slots after it.
                drawBuffers[i] = GL_NONE;
                continue;
            }
            // Surfaces without a texture attach their renderbuffer. One that has neither, such as
            // a depth-format colour surface on a device that needs no dummy colour buffer, gets
            // GL_NONE and no colour is written.
            if (surface->textureID == 0)
            {
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, surface->renderbuffer);
                drawBuffers[i] = surface->renderbuffer != 0 ? attachment : GL_NONE;
                continue;
            }
            drawBuffers[i] = attachment;
            GLenum target = GL_TEXTURE_2D;
            // Cube faces are consecutive enums from positive X, so face 2 attaches positive Y. The
            // clamp turns the "no face" value -1 into face 0.
            if (surface->dim == kTexDimCube)
                target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(std::min(std::max(face, 0), 5));
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, TextureNameTargetsGL(surface->textureID), mip);
        }
        // With no colour in slot 0 both the draw and read buffer must be GL_NONE, because EXT
        // framebuffers count as incomplete when either names an empty attachment.
        const bool hasColor = drawBuffers[0] != GL_NONE;
        // Without multiple render target support, or with one target, slot 0 alone is drawn to.
        if (count > 1 && caps.maxMRTs > 1)
            glDrawBuffersARB(count, drawBuffers);
        else
            glDrawBuffer(drawBuffers[0]);
        glReadBuffer(hasColor ? GL_COLOR_ATTACHMENT0_EXT : GL_NONE);

        RenderSurfaceGL* depthSurface = AsSurfaceGL(depth.object);
        if (depthSurface != nullptr)
        {
            // Format 2 carries stencil in the same storage only when the packed extension exists,
            // matching the choice CreateDepthRenderSurfacePlatformGL makes. The same object is
            // then attached at both the depth and stencil points.
            const bool packed = caps.gl.hasPackedDepthStencil && depthSurface->format == 2;
            const bool renderbufferPath = depthSurface->textureID == 0 ||
                                          (caps.buggyPackedDepthStencil && color0->textureID != 0 &&
                                           depthSurface->format == 2);
            if (renderbufferPath)
            {
                // Stencil is cleared first because a previous packed surface may still be attached
                // there, and a depth-only surface would not replace it.
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             depthSurface->renderbuffer);
                if (packed)
                    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                                 depthSurface->renderbuffer);
            }
            else
            {
                const uint32_t name = TextureNameTargetsGL(depthSurface->textureID);
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
                // With the packed workaround active, depth textures are created without stencil
                // bits, so they must not be attached as stencil.
                if (packed && !caps.buggyPackedDepthStencil)
                    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
            }
        }
    }
    else
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gDefaultFBOGL);
    }

    // Render textures that stop being targets get their mip chains now.
    for (int i = 0; i < active.count; ++i)
    {
        RenderSurfaceBase* previous = active.colors[i];
        // Both bits of 0x82 must be set; flags of 0x80 or 0x02 alone skip the surface.
        if (previous == nullptr || (previous->flags & 0x82) != 0x82)
            continue;
        // A surface that is also in the new set will be drawn to again, so its chain waits until
        // it really leaves.
        bool stillActive = false;
        for (int j = 0; j < count && !stillActive; ++j)
            stillActive = colors[j].object == previous;
        if (stillActive)
            continue;
        BindOnUnitZeroTargetsGL(previous->textureID);
        glGenerateMipmapEXT(GetGLTextureTargetGL(previous->dim));
    }

    // Slots past count are nulled so the record keeps no pointers from a larger previous set.
    for (int i = 0; i < 8; ++i)
        active.colors[i] = i < count ? colors[i].object : nullptr;
    active.count = count;
    active.depth = depth.object;
    active.mip = mip;
    active.face = face;
    return true;
}

// An index outside the active count gives an empty handle instead of a stale slot.
RenderSurfaceHandle GetActiveRenderColorSurfaceGL(int index)
{
    if (index < 0 || index >= s_ActiveTargetsGL.count)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(s_ActiveTargetsGL.colors[index]);
}

RenderSurfaceHandle GetActiveRenderDepthSurfaceGL() { return RenderSurfaceHandle(s_ActiveTargetsGL.depth); }
int GetActiveRenderTargetCountGL() { return s_ActiveTargetsGL.count; }

// No colour target and the back buffer both count as having colour. The answer is false only when
// slot 0 is a surface created with a depth format.
bool IsActiveRenderTargetWithColorGL()
{
    const RenderSurfaceBase* color = s_ActiveTargetsGL.count > 0 ? s_ActiveTargetsGL.colors[0] : nullptr;
    if (color == nullptr || color->backBuffer)
        return true;
    return !IsDepthRTFormat(RenderTextureFormat(static_cast<const RenderSurfaceGL*>(color)->format));
}

bool CreateColorRenderSurfacePlatformGL(RenderSurfaceGL* surface, TextureDimension dimension, RenderTextureFormat format)
{
    surface->dim = dimension;
    surface->format = uint32_t(format);
    surface->renderbuffer = 0;
    uint32_t name = 0;
    // The id needs its GL name before the VR call, which receives that name. A zero id leaves the
    // name at 0.
    if (surface->textureID != 0)
        name = TextureIdMapGL_QueryOrCreate(surface->textureID, dimension)->name;

    // Surfaces flagged 0x400 are offered to the VR device first. If there is none, or it declines,
    // creation continues along the ordinary path.
    if ((surface->flags & 0x400) != 0)
        if (IVRDevice* vr = GetIVRDevice())
            if (vr->CreateEyeTexture(name, surface, nullptr, nullptr))
                return true;

    const GraphicsCaps& caps = GetGraphicsCaps();
    // Depth formats have no colour data to store. Where a framebuffer cannot do without a colour
    // attachment, an RGBA8 renderbuffer of the same size fills slot 0.
    if (IsDepthRTFormat(format))
    {
        if (caps.gl.colorBufferForDepthOnlyTargets)
        {
            surface->renderbuffer = NewRenderbufferTargetsGL();
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, surface->width, surface->height);
        }
        return true;
    }

    // Flag 4 marks the surface as sRGB; SetRenderTargets tests the same bit when deciding on sRGB
    // writes.
    const SurfaceFormatGL forms = ColorSurfaceFormatGL(int(format), (surface->flags & 4) != 0);
    if (surface->textureID != 0)
    {
        BindOnUnitZeroTargetsGL(surface->textureID);
        const GLenum target = GetGLTextureTargetGL(dimension);
        if (dimension == kTexDimCube)
        {
            // All six faces need the same size and format for the cube map to be complete. The
            // null data pointer reserves storage and leaves the contents undefined.
            for (GLenum face = 0; face < 6; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, forms.internalFormat, surface->width,
                             surface->height, 0, forms.pixelFormat, forms.pixelType, nullptr);
        }
        else
        {
            glTexImage2D(target, 0, forms.internalFormat, surface->width, surface->height, 0, forms.pixelFormat,
                         forms.pixelType, nullptr);
        }
        // Defines the smaller levels up front, so a mipmapped texture is complete before anything
        // has been rendered into it.
        if ((surface->flags & 2) != 0 && target != 0)
            glGenerateMipmapEXT(target);
        return true;
    }

    surface->renderbuffer = NewRenderbufferTargetsGL();
    // A request for 8 samples on a device with a maximum of 4 starts at 4, and the helper may go
    // lower still.
    const int samples = std::min(surface->samples, caps.glMaxSamples);
    if (samples >= 2)
        RenderbufferStorageTargetsGL(GLenum(forms.internalFormat), samples, surface->width, surface->height);
    else if (samples == 1)
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GLenum(forms.internalFormat), surface->width, surface->height);
    return true;
}

// Format 0 creates nothing when there is no texture, format 1 asks for 16 bits unless 24 are
// forced, and format 2 becomes packed depth and stencil if the extension exists. Anything else
// gets 24-bit depth. The dimension is ignored: depth textures are 2D here.
bool CreateDepthRenderSurfacePlatformGL(RenderSurfaceGL* surface, TextureDimension, DepthBufferFormat format)
{
    surface->format = uint32_t(format);
    surface->renderbuffer = 0;
    if (surface->textureID != 0)
        TextureIdMapGL_QueryOrCreate(surface->textureID, kTexDim2D);

    const GraphicsCaps& caps = GetGraphicsCaps();
    SurfaceFormatGL forms = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE};
    if (format == 1)
        forms.internalFormat = caps.gl.forceDepth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
    else if (format == 2 && caps.gl.hasPackedDepthStencil)
        forms = {GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT};

    if (surface->textureID == 0)
    {
        // Leaves renderbuffer at 0, so attaching this surface later detaches depth.
        if (format == 0)
            return true;
        surface->renderbuffer = NewRenderbufferTargetsGL();
        const int samples = std::min(surface->samples, caps.glMaxSamples);
        if (samples >= 1)
            RenderbufferStorageTargetsGL(GLenum(forms.internalFormat), samples, surface->width, surface->height);
        return true;
    }

    // Devices with the packed workaround get a depth-only texture. SetRenderTargetGL relies on
    // this when it skips the stencil attachment for them.
    if (caps.buggyPackedDepthStencil && forms.pixelFormat == GL_DEPTH_STENCIL_EXT)
        forms = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE};
    BindOnUnitZeroTargetsGL(surface->textureID);
    glTexImage2D(GL_TEXTURE_2D, 0, forms.internalFormat, surface->width, surface->height, 0, forms.pixelFormat,
                 forms.pixelType, nullptr);
    // Only level 0 is allocated, while GL's default minification filter expects mipmaps. Without
    // this change the texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Flag 8 makes the texture a shadow map: a lookup compares instead of returning depth. With
    // LEQUAL a reference of 0.4 against a stored 0.5 passes and 0.6 fails.
    if ((surface->flags & 8) != 0)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

// Releases the GL objects but not the surface struct, which stays with the caller. The surface
// must not be null.
void DestroyRenderSurfaceGL(RenderSurfaceGL* surface)
{
    if (surface->textureID != 0)
        GetRealGfxDevice().DeleteTexture(surface->textureID);

    bool active = surface == s_ActiveTargetsGL.depth;
    for (int i = 0; i < s_ActiveTargetsGL.count && !active; ++i)
        active = surface == s_ActiveTargetsGL.colors[i];
    // Moves to the back buffer before the renderbuffer is deleted, so neither GL nor
    // s_ActiveTargetsGL goes on using this surface. Face -1 and mip 0 are the same values
    // ResetActiveRenderTargetsGL records.
    if (active)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        GfxDevice& device = GetRealGfxDevice();
        const RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
        SetRenderTargetGL(1, &backColor, device.GetBackBufferDepthSurface(), 0, -1, gDefaultFBOGL, 0);
    }
    if (surface->renderbuffer != 0)
    {
        glDeleteRenderbuffersEXT(1, &surface->renderbuffer);
        // A zero name lets a second call skip the deletion.
        surface->renderbuffer = 0;
    }
    if ((surface->flags & 0x400) != 0)
        if (IVRDevice* vr = GetIVRDevice())
            vr->ReleaseEyeTexture(nullptr, surface);
}

// Blits a renderbuffer source into level 0 of a 2D texture destination, which is how multisampled
// colour becomes something a shader can sample. Source goes on framebufferA and destination on
// framebufferB, and framebufferA is left bound on return. Surfaces that do not fit these roles log
// a warning and change nothing.
void ResolveColorSurfaceGL(RenderSurfaceGL* source, RenderSurfaceGL* destination, uint32_t framebufferA,
                           uint32_t framebufferB)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        DebugStringToFile("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    const TextureGL* record = destination->textureID != 0
                                  ? TextureIdMapGL_QueryOrCreate(destination->textureID, destination->dim)
                                  : nullptr;
    if (record == nullptr || source->renderbuffer == 0 || record->name == 0)
    {
        DebugStringToFile("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferA);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, source->renderbuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferB);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, record->name, 0);
    // Binding GL_FRAMEBUFFER_EXT sets the read and draw points together, so they are split again
    // only once both attachments are in place.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebufferA);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebufferB);
    // Draw and read buffers belong to the framebuffer, and ResolveDepthIntoTextureGL leaves
    // framebufferB with both at GL_NONE, so they are selected again here.
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glBlitFramebufferEXT(0, 0, source->width, source->height, 0, 0, destination->width, destination->height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Detaches the result from framebufferB, so a later use of that framebuffer cannot write into
    // the texture.
    glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferA);
}

// Copies the depth attached to framebufferA into the depth surface's own texture. The source is
// whatever SetRenderTargetGL last attached there; the color argument is used only to give
// framebufferB a colour attachment.
void ResolveDepthIntoTextureGL(RenderSurfaceGL* color, RenderSurfaceGL* depth, uint32_t framebufferA, uint32_t framebufferB)
{
    if (depth == nullptr)
        return;
    const int width = depth->width, height = depth->height;
    const uint32_t depthName = TextureNameTargetsGL(depth->textureID);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without blit support the copy reads from the currently bound framebuffer, so the source has
    // to be bound already. The texture's depth format makes GL take depth values rather than
    // colour.
    if (!caps.glHasFramebufferBlit)
    {
        BindOnUnitZeroTargetsGL(depth->textureID);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferB);
    const bool attachColor = color != nullptr && color->textureID == 0 && color->renderbuffer != 0;
    if (attachColor)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, color->renderbuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthName, 0);
    // Only depth is transferred, so framebufferB is set to have no colour output or input.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);

    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebufferA);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebufferB);
    GfxDevice& device = GetRealGfxDevice();
    // On devices with this quirk sRGB writing is switched off around the blit, then restored only
    // if it was on before.
    const bool srgbOff = caps.gl.srgbOffForDepthResolve && caps.hasSRGBReadWrite && device.GetSRGBWrite();
    if (srgbOff)
        device.SetSRGBWrite(false);
    // Depth blits require GL_NEAREST, and both rectangles are the same size, so no scaling takes
    // place.
    glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (srgbOff)
        device.SetSRGBWrite(true);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferB);
    // Both attachments come off again, leaving framebufferB empty for its next user.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
    if (attachColor)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferA);
}

// Copies colour from the framebuffer bound at the time of the call, and leaves that binding as it
// was. A null destination is ignored.
void GrabIntoRenderTextureGL(RenderSurfaceGL* color, int x, int y, int width, int height, uint32_t framebuffer)
{
    if (color == nullptr)
        return;
    const GLint current = CurrentIntegerTargetsGL(GL_FRAMEBUFFER_BINDING_EXT);
    const RenderSurfaceBase* activeColor = s_ActiveTargetsGL.count > 0 ? s_ActiveTargetsGL.colors[0] : nullptr;
    // Applies only when the window is itself drawn through a framebuffer object, where
    // gDefaultFBOGL is non-zero. With 0 the ordinary copy path is taken.
    const bool windowFramebuffer = gDefaultFBOGL != 0 && uint32_t(current) == gDefaultFBOGL;
    // glCopyTexSubImage2D cannot read a multisampled framebuffer, whereas a blit resolves the
    // samples on the way.
    if ((windowFramebuffer || IsMultisampledTextureTargetGL(activeColor)) && GetGraphicsCaps().glHasFramebufferBlit)
    {
        const uint32_t name = TextureNameTargetsGL(color->textureID);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, name, 0);
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(current));
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glBlitFramebufferEXT(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(current));
        return;
    }
    BindOnUnitZeroTargetsGL(color->textureID);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Works like glReadPixels but also handles multisampled framebuffers, which glReadPixels refuses,
// by resolving into a temporary texture first. The caller's pack settings apply to the final read
// in both cases. When blitting or float textures are unavailable it reports an error and leaves
// pixels untouched.
void GLReadPixelsWrapper(int x, int y, int width, int height, uint32_t format, uint32_t type, void* pixels)
{
    const GLint current = CurrentIntegerTargetsGL(GL_FRAMEBUFFER_BINDING_EXT);
    const bool windowFramebuffer = gDefaultFBOGL != 0 && uint32_t(current) == gDefaultFBOGL;
    if (!windowFramebuffer && CurrentIntegerTargetsGL(GL_SAMPLES) < 2)
    {
        glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.glHasFramebufferBlit)
    {
        ErrorString("Cannot read from image without framebuffer blit extension!");
        return;
    }
    // Float reads get a GL_RGBA32F temporary, since an 8-bit one would clamp and round the values.
    // Other types go through 8-bit RGBA.
    const bool floats = type == GL_FLOAT;
    if (floats && !caps.supportsTextureFormat[6])
    {
        ErrorString("Cannot read from image without floating texture extension!");
        return;
    }

    // The temporary is bound straight through GL, behind the back of m_State.boundTextures.
    // Restoring the old binding below keeps that record true.
    const GLint savedTexture = CurrentIntegerTargetsGL(GL_TEXTURE_BINDING_2D);
    GLuint texture = 0, temporary = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Limits the texture to the single level that is allocated, so it is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, floats ? GL_RGBA32F : GL_RGBA, width, height, 0, GL_RGBA,
                 floats ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffersEXT(1, &temporary);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, temporary);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(current));
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, temporary);
    // The region moves to the origin: x 100, y 50 with size 64 by 32 reads 100,50 to 164,82 and
    // lands in 0,0 to 64,32. That is why the read below starts at 0,0.
    glBlitFramebufferEXT(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // glReadPixels reads from the read binding, which still points at the multisampled source
    // until this line.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, temporary);
    glReadPixels(0, 0, width, height, format, type, pixels);
    glBindTexture(GL_TEXTURE_2D, GLuint(savedTexture));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(current));
    glDeleteFramebuffersEXT(1, &temporary);
    glDeleteTextures(1, &texture);
}

// Rotates each four-float pixel in place, so (0.1, 0.2, 0.3, 1.0) becomes (1.0, 0.1, 0.2, 0.3). A
// tail shorter than 16 bytes is left alone: 40 bytes hold two pixels and 8 untouched bytes.
void SwizzleRGBAToARGBFloat(void* pixels, size_t bytes)
{
    uint8_t* pixel = static_cast<uint8_t*>(pixels);
    for (size_t offset = 0; offset + 16 <= bytes; offset += 16)
    {
        float rgba[4];
        std::memcpy(rgba, pixel + offset, 16);
        const float argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
        std::memcpy(pixel + offset, argb, 16);
    }
}

// Reads a framebuffer rectangle into part of an image, starting at destX, destY. Empty sizes and
// formats without a usable GL layout return false before any GL state changes. The rectangle is
// not clipped, so the caller must make sure it fits the image.
bool ReadbackTextureGL(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    const int format = int(image.GetFormat());
    const int bytesPerPixel = GetBytesFromTextureFormat(image.GetFormat());
    if (bytesPerPixel <= 0 || format <= 0 || format >= 22 || width <= 0 || height <= 0)
        return false;
    const TextureFormatGL& forms = kTextureFormatTable[format];
    if (forms.pixelFormat <= 0)
        return false;
    // GL counts row length in pixels: rows of 1024 bytes at 4 bytes per pixel give 256. This lets
    // a narrow region be written into a wider image without touching the pixels beside it.
    glPixelStorei(GL_PACK_ROW_LENGTH, image.GetRowBytes() / bytesPerPixel);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t* destination = image.GetRowPtr(destY) + ptrdiff_t(destX) * bytesPerPixel;
    GLReadPixelsWrapper(left, bottom, width, height, GLenum(forms.pixelFormat), GLenum(forms.pixelType), destination);
    // The read delivers RGBA floats while format 6 stores alpha first, so the rows just written
    // are reordered. Only the requested columns are touched, at 16 bytes per pixel.
    if (format == 6)
        for (int row = 0; row < height; ++row)
            SwizzleRGBAToARGBFloat(image.GetRowPtr(destY + row) + ptrdiff_t(destX) * 16, size_t(width) * 16);
    // Back to tightly packed rows; CaptureScreenshot sets the alignment but relies on the row
    // length being 0.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

// The buffer must hold width * height * 4 bytes, for example 1,228,800 for 640 by 480. Rows are
// tightly packed and, as GL returns them, run from the bottom up.
bool GfxDeviceGL::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLReadPixelsWrapper(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GfxDeviceGL::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    return ReadbackTextureGL(image, left, bottom, width, height, destX, destY);
}

// Creates the names on first use and keeps them in m_State, so later calls cost nothing. Without
// render texture support they stay 0.
void GfxDeviceGL::EnsureTargetFramebuffersGL(bool resolve)
{
    if (!GetGraphicsCaps().hasRenderToTexture)
        return;
    if (m_State.renderFramebuffer == 0)
        glGenFramebuffersEXT(1, &m_State.renderFramebuffer);
    if (resolve && m_State.resolveFramebuffer == 0)
        glGenFramebuffersEXT(1, &m_State.resolveFramebuffer);
}

void GfxDeviceGL::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
    // The destination is attached to the resolve framebuffer, so that one alone is created here
    // and the source binding is not disturbed.
    if (GetGraphicsCaps().hasRenderToTexture && m_State.resolveFramebuffer == 0)
        glGenFramebuffersEXT(1, &m_State.resolveFramebuffer);
    GrabIntoRenderTextureGL(AsSurfaceGL(color.object), x, y, width, height, m_State.resolveFramebuffer);
}

void GfxDeviceGL::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    EnsureTargetFramebuffersGL(true);
    ResolveColorSurfaceGL(AsSurfaceGL(source.object), AsSurfaceGL(destination.object), m_State.renderFramebuffer,
                          m_State.resolveFramebuffer);
}

void GfxDeviceGL::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    EnsureTargetFramebuffersGL(true);
    ResolveDepthIntoTextureGL(AsSurfaceGL(color.object), AsSurfaceGL(depth.object), m_State.renderFramebuffer,
                              m_State.resolveFramebuffer);
}

// Applies a whole target setup, then refreshes the state that depends on the targets. This second
// part also runs when SetRenderTargetGL finds nothing to change.
void GfxDeviceGL::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    RenderSurfaceHandle colors[8];
    const int count = std::min(std::max(int(setup.colorCount), 0), 8);
    for (int i = 0; i < count; ++i)
        colors[i] = setup.color[i];
    // Has to come before the switch, which binds renderFramebuffer by name.
    EnsureTargetFramebuffersGL(false);
    SetRenderTargetGL(count, colors, setup.depth, setup.mipLevel, setup.cubemapFace, m_State.renderFramebuffer,
                      setup.flags);
    // Forgetting the current blend state makes the next one be applied again, even if it is the
    // same object as before.
    m_State.render.currentBlend = nullptr;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gl.srgbWriteOnlySRGBTargets)
    {
        bool anySRGB = false;
        for (int i = 0; i < count; ++i)
            anySRGB = anySRGB || (colors[i].object != nullptr && (colors[i].object->flags & 4) != 0);
        const bool backBuffer = count > 0 && colors[0].object != nullptr && colors[0].object->backBuffer;
        // Set to 1 only when no colour target has the sRGB flag and slot 0 is not the back buffer.
        // One sRGB surface among four targets is enough to make it 0. UpdateSRGBWrite then works
        // from the new value.
        m_State.render.linearTargetActive = (!anySRGB && !backBuffer) ? 1u : 0u;
        legacyGL::UpdateSRGBWrite(m_State.render, caps);
    }
}

RenderSurfaceHandle GfxDeviceGL::GetActiveRenderColorSurface(int index) { return GetActiveRenderColorSurfaceGL(index); }
RenderSurfaceHandle GfxDeviceGL::GetActiveRenderDepthSurface() { return GetActiveRenderDepthSurfaceGL(); }
int GfxDeviceGL::GetActiveRenderTargetCount() { return GetActiveRenderTargetCountGL(); }
size_t GfxDeviceGL::RenderSurfaceStructMemorySize(bool) { return sizeof(RenderSurfaceGL); }

bool GfxDeviceGL::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    return CreateColorRenderSurfacePlatformGL(AsSurfaceGL(surface), surface->dim, format);
}

bool GfxDeviceGL::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    return CreateDepthRenderSurfacePlatformGL(AsSurfaceGL(surface), surface->dim, format);
}

void GfxDeviceGL::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    DestroyRenderSurfaceGL(AsSurfaceGL(surface));
}

// Binds each texture to the unit given by its nameIndex. Entries with an unknown id, no GL name or
// a unit outside 0 to 31 are skipped and leave that unit's old binding in place. The shader type
// is ignored.
void GfxDeviceGL::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const TextureGL* record = TextureIdMapGL_Query(textures[i].textureID);
        const int unit = textures[i].nameIndex;
        if (record == nullptr || record->name == 0 || unit < 0 || unit >= DeviceStateGL::kTextureUnitCount)
            continue;
        // Must come before the early continue: callers go on to change the texture through the
        // active unit even when it was already bound there.
        ActivateTextureUnitGL(m_State, unit);
        if (m_State.boundTextures[unit] == record->name)
            continue;
        glBindTexture(GetGLTextureTargetGL(record->dimension), record->name);
        m_State.boundTextures[unit] = record->name;
    }
}

// Creates the id's record if it has none, then binds the texture, because glTexParameter calls act
// on the binding. A dimension with no GL target returns early.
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
    // Only 3D and cube textures have a third coordinate to wrap.
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapGL);

    static const GLint kMinFilterGL[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // Filter values are clamped to the table's range. Trilinear without mipmaps drops to bilinear.
    int mode = std::min(std::max(int(filter), 0), 2);
    if (mode == 2 && !hasMipMaps)
        mode = 1;
    const GLint magnification = mode == 0 ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
    // A mipmap filter on a texture with one level would make it incomplete, so those reuse the
    // magnification filter. Filter 2 with mipmaps gives GL_LINEAR_MIPMAP_LINEAR, without them
    // GL_LINEAR.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? kMinFilterGL[mode] : magnification);

    if (caps.hasMipLevelBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    // 0 turns depth comparison on and 1 turns it off; other values leave the texture's mode as it
    // is.
    if (shadowSamplingMode == 0)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    else if (shadowSamplingMode == 1)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
}

// Deletes the GL texture, its map entry and the record. Ids that are unknown or have no GL name
// are ignored.
void GfxDeviceGL::DeleteTexture(TextureID id)
{
    TextureGL* record = TextureIdMapGL_Query(id);
    if (record == nullptr || record->name == 0)
        return;
    DeleteSparseTextureGL(id);
    glDeleteTextures(1, &record->name);
    // GL may hand out a deleted name again. If the old value stayed recorded, SetTextures would
    // take the new texture for already bound and skip the bind.
    for (uint32_t& bound : m_State.boundTextures)
        if (bound == record->name)
            bound = ~0u;
    TextureIdMap::RemoveTexture(id);
    delete record;
}

// Wraps an existing GL texture name in a record so the id can be used like any other. An id that
// already has a record keeps it, and the new name is ignored.
void GfxDeviceGL::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dimension)
{
    if (TextureIdMapGL_Query(id) != nullptr)
        return;
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    // The map stores the record's address as an integer and does not free it;
    // UnregisterNativeTexture or DeleteTexture deletes the record.
    TextureIdMap::UpdateTexture(id, uint64_t(uintptr_t(new TextureGL{uint32_t(nativeTexture), dimension})));
}

// Drops the id and its record but leaves the GL texture alive, unlike DeleteTexture, because the
// name came from outside.
void GfxDeviceGL::UnregisterNativeTexture(TextureID id)
{
    TextureGL* record = TextureIdMapGL_Query(id);
    if (record == nullptr)
        return;
    TextureIdMap::RemoveTexture(id);
    delete record;
}

// The result is the GL name carried in a pointer, not an address: name 7 comes back as pointer
// value 7. It must not be dereferenced.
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

// The data size and pitch are not passed on, so the tile layout has to follow from the texture
// itself.
void GfxDeviceGL::UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int, int)
{
    UploadSparseTextureTileGL(id, tileX, tileY, mip, data);
}

// The byte count is dropped here and in the other upload methods below. The data must therefore
// cover what the size, format and mip count call for.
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
