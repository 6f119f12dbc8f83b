// Moving pixels out of the framebuffer being rendered: grabs into render
// textures, readbacks into images, MSAA resolves and depth copies.

#include <algorithm>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/gles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/Blitter.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
// The one destination format that the CPU path of GrabIntoRenderTexture can upload; ReadbackImage
// also gives it to a source surface whose format is still 0.
const gl::TexFormat kRGBA8 = (gl::TexFormat)3;
// Buffer masks of the framebuffer blit.
const int kBlitMaskColor = 0, kBlitMaskDepth = 1;

// An unchecked downcast: the surfaces handed to this code have to be RenderSurfaceGLES objects. A
// null pointer stays null, and the callers test for it.
RenderSurfaceGLES* SurfaceGL(RenderSurfaceBase* s) { return static_cast<RenderSurfaceGLES*>(s); }

gl::TexFormat SurfaceFormat(ApiGLES& api, const RenderSurfaceGLES* s)
{
    // A back buffer's own format field is ignored: its format comes from the default render
    // texture format in the caps plus the surface's sRGB flag.
    if (s->backBuffer)
        return api.translate->GetFormat((RenderTextureFormat)GetGraphicsCaps().gles.defaultRenderTextureFormat,
                                        (TextureColorSpace)((s->flags & RenderSurfaceGLES::kFlagSRGB) != 0 ? 1 : 0));
    return (gl::TexFormat)s->format;
}

// Decides whether source has to go through a single-sample copy before it can be read. A null
// other skips the format comparison, as CaptureScreenshot does.
bool ResolveNeeded(ApiGLES& api, const RenderSurfaceGLES* source, const RenderSurfaceGLES* other)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With multisampled render-to-texture the samples are resolved by the driver, so an explicit
    // resolve is never asked for.
    if (!caps.hasMultiSample || caps.gles.hasMultisampleRenderToTexture)
        return false;
    // A floating-point source with a destination that is not, or the reverse, goes through the
    // resolve even when source has one sample, provided framebuffer blits exist.
    if (other != nullptr && caps.gles.hasBlitFramebuffer &&
        gl::IsFormatIEEE754(SurfaceFormat(api, source)) != gl::IsFormatIEEE754(SurfaceFormat(api, other)))
        return true;
    // The back buffer's sample count is asked of GL, and GL_SAMPLES describes the bound
    // framebuffer. Here 1 is already enough, while an ordinary surface needs at least 2.
    if (source->backBuffer)
        return api.QueryCap(GL_SAMPLES) >= 1;
    return source->samples >= 2;
}

/// (a, c) of an external format for copies between formats; false when it takes no part.
bool ChannelClass(uint32_t external, int& a, int& c)
{
    // The pairs work as ranks for ChannelRuleAllows. A format outside the table returns false and
    // leaves a and c unwritten, so they must not be read after a failure.
    switch (external)
    {
        case GL_RGBA: case GL_RGBA_INTEGER: a = 1; c = 3; return true;
        case GL_RGB: case GL_RGB_INTEGER: a = 0; c = 3; return true;
        case GL_RED: case GL_ALPHA: case GL_RG: case GL_RED_INTEGER: case GL_RG_INTEGER: a = 1; c = 0; return true;
        case GL_DEPTH_COMPONENT: case GL_DEPTH_STENCIL: a = 0; c = 0; return true;
        default: return false;
    }
}

// A copy passes when the source has at least the destination's rank in both numbers. GL_RGBA (1,
// 3) to GL_RGB (0, 3) passes; GL_RGB to GL_RGBA fails because 0 is below 1, and GL_RED (1, 0) to
// GL_RGB fails because 0 is below 3.
bool ChannelRuleAllows(ApiGLES& api, gl::TexFormat from, gl::TexFormat to)
{
    int fa, fc, ta, tc;
    if (!ChannelClass(api.translate->GetFormatDesc(from).externalFormat, fa, fc) || !ChannelClass(api.translate->GetFormatDesc(to).externalFormat, ta, tc))
        return false;
    // The pair (0, 0) belongs to the depth formats. Without this test a colour source would
    // outrank a depth destination and the copy would be let through.
    if ((fa == 0 && fc == 0) || (ta == 0 && tc == 0))
        return false;
    return fa >= ta && fc >= tc;
}

// The map stores the address of the TextureGLES record as an integer, hence the casts. Id 0 and a
// map that is not set up both give null.
const TextureGLES* Record(TextureID id)
{
    return id != 0 && TextureIdMap::IsInitialized() ? (const TextureGLES*)(uintptr_t)TextureIdMap::QueryNativeTexture(id) : nullptr;
}
} // namespace

// Returns null when source can be read as it is. Otherwise the samples are resolved into a new
// single-sample surface, which is left bound as the read framebuffer. The caller then owns that
// surface, must pass it to DisposeReadbackSurface and must restore its own read binding.
RenderSurfaceGLES* GfxFramebufferGLES::PrepareReadbackResolveMSAA(RenderSurfaceGLES* source, RenderSurfaceGLES* other)
{
    if (source == nullptr || !ResolveNeeded(m_Api, source, other))
        return nullptr;
    // The temporary takes the source's format and size, so the resolve neither converts nor
    // scales.
    const gl::TexFormat format = SurfaceFormat(m_Api, source);
    GfxDevice& device = GetRealGfxDevice();
    RenderSurfaceGLES* temp = SurfaceGL(device.AllocRenderSurface(true));
    temp->textureID = device.CreateTextureID();
    temp->width = source->width;
    temp->height = source->height;
    temp->depth = 1;
    temp->flags = 0;
    temp->dim = kTexDim2D;
    temp->samples = 1;
    temp->backBuffer = false;
    // The storage has to exist before the resolve below attaches the surface and writes to it.
    gles::CreateColorRenderSurface(m_Api, temp, format);
    ReadbackResolveMSAA(temp, source);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, GetFramebufferNameFromColorAttachment(temp));
    return temp;
}

// Ends what PrepareReadbackResolveMSAA began. With a null temp nothing happens, not even the bind,
// so a caller that moved the draw binding without getting a temporary has to put it back itself.
void GfxFramebufferGLES::DisposeReadbackSurface(RenderSurfaceGLES* temp, uint32_t drawBinding)
{
    if (temp == nullptr)
        return;
    // The caller's framebuffer becomes the draw target again before the temporary's framebuffer
    // goes away, so the released one is not left bound for drawing.
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, drawBinding);
    ReleaseFramebuffer(temp, nullptr);
    GetRealGfxDevice().DeallocRenderSurface(temp);
}

// Resolves one colour attachment of the framebuffer now bound for drawing into destination. The
// source argument merely selects the attachment; the pixels come from the binding, so the right
// framebuffer must be bound beforehand.
void GfxFramebufferGLES::ReadbackResolveMSAA(RenderSurfaceBase* destination, RenderSurfaceBase* source)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSample || caps.gles.hasMultisampleRenderToTexture || destination == nullptr || source == nullptr)
        return;
    RenderSurfaceGLES* depth = SurfaceGL(m_CurrentSetup.depth.object);
    // A depth buffer marked for discard is invalidated here with the eight colour flags left
    // false. The action then becomes kStore, so later tests for kDiscard no longer find it
    // pending.
    if (depth != nullptr && depth->storeAction == RenderSurfaceGLES::kDiscard)
    {
        const bool none[8] = {};
        InvalidateAttachments(none, true);
        depth->storeAction = RenderSurfaceGLES::kStore;
    }
    const uint32_t sourceFBO = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const RenderSurfaceGLES* src = SurfaceGL(source);
    // Finds source among the current colour attachments; without a match, attachment 0 is used. A
    // source in the second slot gives index 1, and the blit is passed 3 + 1 = 4.
    int index = 0;
    for (int i = 0; i < m_CurrentSetup.colorCount && i < 8; ++i)
    {
        const RenderSurfaceGLES* s = SurfaceGL(m_CurrentSetup.color[i].object);
        if (s == nullptr)
            continue;
        // Identity is compared by renderbuffer if the attachment has one, else by texture id. An
        // attachment with neither matches a source that also has neither.
        const bool match = s->renderbuffer != 0 ? s->renderbuffer == src->renderbuffer
                         : s->textureID != 0 ? s->textureID == src->textureID
                                             : src->renderbuffer == 0 && src->textureID == 0;
        if (match)
        {
            index = i;
            break;
        }
    }
    m_Api.BlitFramebuffer(sourceFBO, 3 + index, GetFramebufferNameFromColorAttachment(destination), destination->width, destination->height,
                          kBlitMaskColor);
    // This has to follow the blit, since invalidated attachments may lose the samples it reads.
    InvalidateAttachments();
}

// Copies the depth of the current framebuffer into destination, and does nothing without
// framebuffer blits or a destination.
void GfxFramebufferGLES::ReadbackDepthIntoRenderTexture(RenderSurfaceBase* destination)
{
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer || destination == nullptr)
        return;
    // Prepare comes before m_BoundName is used as the blit's source, because pending target
    // changes are applied by it.
    Prepare();
    m_Api.BlitFramebuffer(m_BoundName, 3, GetFramebufferNameFromDepthAttachment(destination), destination->width, destination->height,
                          kBlitMaskDepth);
    MakeCurrentFramebuffer(kCurrent);
}

// Copies a rectangle of the first colour attachment to the origin of destination. After an
// optional resolve it takes the first way the formats permit: a textured quad,
// glCopyTexSubImage2D, a framebuffer blit, or a trip through CPU memory. Both framebuffer bindings
// are put back at the end.
void GfxFramebufferGLES::GrabIntoRenderTexture(DeviceStateGLES& state, RenderSurfaceBase* destination, int x, int y, int width, int height)
{
    RenderSurfaceGLES* dst = SurfaceGL(destination);
    const TextureGLES* record = Record(dst->textureID);
    RenderSurfaceGLES* source = SurfaceGL(m_CurrentSetup.color[0].object);
    // A destination without a texture (renderbuffer storage) cannot be copied into.
    if (record == nullptr || record->texture == 0 || source == nullptr)
        return;
    const uint32_t draw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const uint32_t read = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
    // Reading must come from the framebuffer that was being drawn to, which need not be the one
    // bound for reading.
    m_Api.BindFramebuffer(gl::kReadFramebuffer, draw);

    RenderSurfaceGLES* temp = nullptr;
    if (ResolveNeeded(m_Api, source, dst))
    {
        // If the grab covers the whole source and the formats agree, the resolve can write
        // straight into the destination and no temporary is needed. Grabbing 800 by 600 at (0, 0)
        // from an 800 by 600 source qualifies; the same size at (1, 0) does not.
        if (x == 0 && y == 0 && source->width == width && source->height == height && SurfaceFormat(m_Api, source) == SurfaceFormat(m_Api, dst))
        {
            ReadbackResolveMSAA(dst, source);
            m_Api.BindFramebuffer(gl::kDrawFramebuffer, draw);
            m_Api.BindFramebuffer(gl::kReadFramebuffer, read);
            return;
        }
        temp = PrepareReadbackResolveMSAA(source, dst);
    }
    // glCopyTexSubImage2D writes to whatever texture is bound, so the destination has to be bound
    // before that path is reached.
    if (GfxDevice* device = GetApiGfxDevicePtr())
    {
        const GfxTextureParam bind = {0, dst->textureID, 0};
        device->SetTextures(kShaderFragment, 1, &bind);
    }
    // From here on the pixels come from the resolved copy if there is one, and the format tests
    // use its format.
    RenderSurfaceGLES* r = temp != nullptr ? temp : source;
    const gl::TexFormat f = SurfaceFormat(m_Api, r), g = SurfaceFormat(m_Api, dst);
    // GL does not convert between integer and non-integer colour in these copies, so the copy and
    // the blit both require the two formats to be of one kind.
    const bool sameKind = gl::IsFormatInteger(f) == gl::IsFormatInteger(g);
    const int level = GetGraphicsCaps().gles.level;
    // On these levels formats of the same kind may be copied directly. Elsewhere unequal formats
    // must also be non-float and pass ChannelRuleAllows.
    const bool desktop = level >= kGfxLevelCore32 && level <= kGfxLevelCore45;
    // The quad samples the source, so it needs a texture. Integer formats are left out because
    // sampling them takes a different sampler type in the shader.
    if (r->textureID != 0 && !gl::IsFormatInteger(f))
    {
        const uint32_t fbo = GetFramebufferNameFromColorAttachment(dst);
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, fbo);
        m_Api.BindFramebuffer(gl::kReadFramebuffer, fbo);
        gles::BlitFramebuffer(state, BlitQuad(state), r->width, r->height, r->textureID, x, y, width, height, 0, 0, width, height);
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, draw);
    }
    else if (f == g || (sameKind && (desktop || (!gl::IsFormatIEEE754(f) && !gl::IsFormatIEEE754(g) && ChannelRuleAllows(m_Api, f, g)))))
        m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    else if (GetGraphicsCaps().gles.hasBlitFramebuffer && sameKind)
        m_Api.BlitFramebuffer(temp != nullptr ? GetFramebufferNameFromColorAttachment(temp) : m_BoundName, 3, GetFramebufferNameFromColorAttachment(dst),
                              0, x, y, width, height, 0, 0, width, height, kBlitMaskColor);
    else if (g == kRGBA8)
    {
        // The casts to size_t keep the product out of int range limits. At four bytes a pixel the
        // rows meet GL's default pack alignment of 4, so no padding is needed: 3 pixels make a row
        // of 12 bytes.
        std::vector<uint8_t> pixels((size_t)width * (size_t)height * 4);
        m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Api.TextureImage(record->texture, kTexDim2D, -1, kRGBA8, 0, width, height, 1, 0, pixels.data());
    }
    else
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Unsupported render texture format :%d", (int)g);
        ErrorString(message);
    }
    // The read binding may point at the temporary's framebuffer, so it is moved back before the
    // temporary is released.
    m_Api.BindFramebuffer(gl::kReadFramebuffer, read);
    DisposeReadbackSurface(temp, draw);
}

// Reads a rectangle of the framebuffer into image at (destX, destY). It reads directly when GL's
// format and type fit the image, and otherwise through a temporary buffer that BlitImage converts.
bool GfxFramebufferGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const int format = (int)image.GetFormat();
    int bytesPerPixel;
    // An unlisted format returns false here, before a binding has been changed, so there is
    // nothing to restore.
    switch (format)
    {
        case 1: bytesPerPixel = 1; break;
        case 3: bytesPerPixel = 3; break;
        case 4: case 5: bytesPerPixel = 4; break;
        case 6: case 20: bytesPerPixel = 16; break;
        case 7: bytesPerPixel = 2; break;
        case 17: bytesPerPixel = 8; break;
        default: return false;
    }
    const uint32_t draw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const uint32_t read = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
    // As in the grab, the framebuffer being drawn to becomes the one to read.
    m_Api.BindFramebuffer(gl::kReadFramebuffer, draw);
    RenderSurfaceGLES* source = SurfaceGL(m_PendingSetup.color[0].object);
    if (source != nullptr && source->format == 0)
        source->format = kRGBA8;
    RenderSurfaceGLES* temp = source != nullptr ? PrepareReadbackResolveMSAA(source, SurfaceGL(m_CurrentSetup.color[0].object)) : nullptr;

    // Format 5 borrows the description of format 0. That description is not used for its read,
    // because expected stays 0 for it and the direct path is refused.
    const gl::FormatDesc& d = m_Api.translate->GetFormatDesc(m_Api.translate->GetFormat((TextureFormat)(format == 5 ? 0 : format), (TextureColorSpace)0));
    const bool halfFormat = format == 6 || format == 17 || format == 20;
    GLint readFormat = GL_RGBA;
    // OpenGL ES 2 knows half floats through an extension whose enum value differs from the core
    // GL_HALF_FLOAT, so both are handled here and in halfType.
    GLint readType = halfFormat ? (GetGraphicsCaps().gles.level == kGfxLevelES2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT) : GL_UNSIGNED_BYTE;
    if (GetGraphicsCaps().gles.readbackFlag)
    {
        // The preferred read format and type depend on the framebuffer bound for reading, so the
        // query has to follow the bind and the resolve above.
        m_Api.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        m_Api.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    }
    const bool halfType = readType == GL_HALF_FLOAT || readType == GL_HALF_FLOAT_OES;
    uint8_t* target = image.GetImageData();
    if (target != nullptr)
    {
        // Moves to the first destination pixel. With rows of 256 bytes, 4 bytes a pixel, destX 10
        // and destY 2, the offset is 2 * 256 + 10 * 4 = 552.
        target += (size_t)destY * (size_t)image.GetRowBytes() + (size_t)destX * (size_t)bytesPerPixel;
        GLint expected = 0;
        switch (format)
        {
            case 1: expected = GL_ALPHA; break;
            case 3: case 7: expected = GL_RGB; break;
            case 4: case 17: case 20: expected = GL_RGBA; break;
            default: break;
        }
        // In the first case format and type must agree with the image's, and the rectangle must be
        // as wide as the image: glReadPixels writes rows of width pixels one after another and
        // knows nothing of the image's longer rows.
        const bool direct = (expected != 0 && readFormat == expected && (GLint)d.externalFormat == readFormat && (GLint)d.type == readType &&
                             image.GetWidth() == width) ||
                            (format == 20 && halfType) ||
                            (format == 17 && readType == GL_FLOAT && !(GetGraphicsCaps().gles.level >= kGfxLevelES2 && GetGraphicsCaps().gles.level <= kGfxLevelES31AEP));
        if (direct)
            m_Api.glReadPixels(x, y, width, height, d.externalFormat, d.type, target);
        else
        {
            // Half formats go through format 20 when the read type is float or half float; the
            // rest go through format 4. Format 6 with a half-float type therefore uses 20, and
            // format 5 uses 4.
            const TextureFormat tempFormat = (TextureFormat)((readType == GL_FLOAT || halfType) && halfFormat ? 20 : 4);
            const gl::FormatDesc& t = m_Api.translate->GetFormatDesc(m_Api.translate->GetFormat(tempFormat, (TextureColorSpace)0));
            const int size = CalculateImageSize(width, height, tempFormat);
            if (size > 0)
            {
                uint8_t* buffer = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)size, 16);
                m_Api.glReadPixels(x, y, width, height, t.externalFormat, t.type, buffer);
                // This view starts at the offset target but keeps the image's row size, so the
                // blit steps over the parts of a larger image that lie outside the rectangle.
                ImageReference to(width, height, image.GetRowBytes(), image.GetFormat(), target);
                const ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, tempFormat), tempFormat, buffer);
                prcore::BlitImage(from, to, ImageReference::kBlitCopy);
                ORVEL_FREE(kMemTempAlloc, buffer);
            }
        }
    }
    // Disposing may bind the draw framebuffer and release the one bound for reading; the saved
    // read binding is therefore restored last.
    DisposeReadbackSurface(temp, draw);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, read);
    return true;
}
