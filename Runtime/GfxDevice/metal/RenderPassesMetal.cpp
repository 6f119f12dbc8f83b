/*
 * Turns the engine's render-target setup into Metal render passes, and creates the textures behind
 * render surfaces. Setting a target merely stores it; the encoder is opened later, by the first
 * draw that needs it or by a clear. The shared state moves from stored to open to finished, and
 * finishing a pass points the setup back at the back buffer. Viewport and scissor are kept beside
 * the setup and sent again whenever a pass opens. Surface creation settles sample counts and pixel
 * formats, which the pass setup then relies on.
 */
#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace metal
{
GfxRenderTargetSetup g_OrvelFBO = {};
// Two rectangles of x, y, width and height: the viewport in the first four values, the scissor in
// the last four.
int32_t g_OrvelFBOSetup[8] = {};
// Stored means a setup waits without a pass, open means a pass was begun for it, and finished
// means the pass has ended and the setup names the back buffer.
uint32_t g_OrvelFBOState = kFBOStored;
MTLRenderCommandEncoder* g_CurrentEncoder = nullptr;
ColorRenderSurfaceMetal g_BackBufferColorSurface = {};
DepthRenderSurfaceMetal g_BackBufferDepthSurface = {};
} // namespace metal

namespace
{
// The engine's load actions in a render-target setup.
enum : uint8_t { kSetupLoad = 0, kSetupClear = 1, kSetupDontCare = 2 };
// The engine's store actions.
enum : uint8_t { kSetupStore = 0, kSetupDiscard = 1 };

void StoreViewportRect(int32_t* slot, int x, int y, int width, int height)
{
    slot[0] = x;
    slot[1] = y;
    slot[2] = width;
    slot[3] = height;
}

void SendViewport()
{
    // The encoder can be null even in the open state, when SetupMetalFBO had no command buffer or
    // descriptor to work with.
    if (metal::g_CurrentEncoder == nullptr)
        return;
    const int32_t* v = metal::g_OrvelFBOSetup;
    metal::g_CurrentEncoder->setViewport(MTLViewport{(double)v[0], (double)v[1], (double)v[2], (double)v[3], 0.0, 1.0});
}

void SendScissor()
{
    if (metal::g_CurrentEncoder == nullptr)
        return;
    const int32_t* s = metal::g_OrvelFBOSetup + 4;
    metal::g_CurrentEncoder->setScissorRect(MTLScissorRect{(NSUInteger)s[0], (NSUInteger)s[1], (NSUInteger)s[2], (NSUInteger)s[3]});
}

// Viewport and scissor over the whole first colour surface, at the mip level or not.
void ResetViewportAndScissor(int mipShift)
{
    const RenderSurfaceBase* first = metal::g_OrvelFBO.color[0].object;
    // Each mip level halves the size: a 1024 x 512 surface at level 2 gives 256 x 128.
    const int width = first != nullptr ? first->width >> mipShift : 0;
    const int height = first != nullptr ? first->height >> mipShift : 0;
    StoreViewportRect(metal::g_OrvelFBOSetup, 0, 0, width, height);
    StoreViewportRect(metal::g_OrvelFBOSetup + 4, 0, 0, width, height);
}

int MipShift(int mipLevel)
{
    // Levels outside 1 to 30 count as 0, which keeps the shifts of 32-bit sizes defined. The
    // result also serves as the colour attachment's level.
    return mipLevel > 0 && mipLevel < 31 ? mipLevel : 0;
}

MTLLoadAction DepthRuleLoadAction(uint8_t setupLoad)
{
    // A setup value of clear yields load here. Clearing is decided by the clear flags alone, so a
    // pass opened without them keeps the old contents.
    return setupLoad != kSetupDontCare ? MTLLoadActionLoad : MTLLoadActionDontCare;
}

// The 22 render-texture formats' Metal pixel formats, linear and sRGB (0: not renderable).
const MTLPixelFormat kLinearRenderFormats[22] = {
    MTLPixelFormatBGRA8Unorm, MTLPixelFormatInvalid, MTLPixelFormatRGBA16Float, MTLPixelFormatInvalid,
    MTLPixelFormatInvalid, MTLPixelFormatInvalid, MTLPixelFormatInvalid, MTLPixelFormatRGBA8Unorm,
    MTLPixelFormatRGB10A2Unorm, MTLPixelFormatRG11B10Float, MTLPixelFormatInvalid, MTLPixelFormatRGBA32Float,
    MTLPixelFormatRG32Float, MTLPixelFormatRG16Float, MTLPixelFormatR32Float, MTLPixelFormatR16Float,
    MTLPixelFormatR8Unorm, MTLPixelFormatRGBA32Uint, MTLPixelFormatRG32Uint, MTLPixelFormatR32Uint,
    MTLPixelFormatBGRA8Unorm, MTLPixelFormatInvalid};
// Must keep the same order as the linear table, since one format value indexes both. Float and
// integer formats have no sRGB variant and repeat their linear entry; the R8 entry is invalid
// here, so an sRGB surface of that format gets no texture.
const MTLPixelFormat kSRGBRenderFormats[22] = {
    MTLPixelFormatBGRA8Unorm_sRGB, MTLPixelFormatInvalid, MTLPixelFormatRGBA16Float, MTLPixelFormatInvalid,
    MTLPixelFormatInvalid, MTLPixelFormatInvalid, MTLPixelFormatInvalid, MTLPixelFormatRGBA8Unorm_sRGB,
    MTLPixelFormatRGB10A2Unorm, MTLPixelFormatRG11B10Float, MTLPixelFormatInvalid, MTLPixelFormatRGBA32Float,
    MTLPixelFormatRG32Float, MTLPixelFormatRG16Float, MTLPixelFormatR32Float, MTLPixelFormatR16Float,
    MTLPixelFormatInvalid, MTLPixelFormatRGBA32Uint, MTLPixelFormatRG32Uint, MTLPixelFormatR32Uint,
    MTLPixelFormatBGRA8Unorm_sRGB, MTLPixelFormatInvalid};

// The depth-buffer format with stencil.
const DepthBufferFormat kDepthWithStencil = (DepthBufferFormat)2;
} // namespace

namespace metal
{
// Render targets

bool IsSameRenderTarget(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b)
{
    // All eight slots are compared, including those past colorCount. Load and store actions are
    // left out, so setups that differ just in those count as the same target.
    for (int i = 0; i < 8; ++i)
        if (a.color[i].object != b.color[i].object)
            return false;
    return a.depth.object == b.depth.object && a.colorCount == b.colorCount && a.mipLevel == b.mipLevel &&
           a.cubemapFace == b.cubemapFace;
}

void SetRenderTarget(const GfxRenderTargetSetup& setup)
{
    // The old pass must end while g_OrvelFBO still describes it, because its first colour surface
    // may need mipmaps. Finishing also overwrites g_OrvelFBO, so the setup passed in must not be a
    // reference to that global.
    FinishCurrentRenderTarget();
    g_OrvelFBO = setup;
    g_OrvelFBOState = kFBOStored;
    ResetViewportAndScissor(MipShift(setup.mipLevel));
}

void PrepareRenderTargetIfNeeded()
{
    // With no clear flags set, the colour, depth and stencil values passed here have no effect.
    if (g_OrvelFBOState != kFBOOpen)
        SetupMetalFBO(0, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
}

// Opens a pass on g_OrvelFBO. Bit 1 of clearFlags clears colour, bit 2 depth and bit 4 stencil.
// Any earlier encoder must already have been ended, since the command buffer allows one at a time.
void SetupMetalFBO(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    MTLRenderPassDescriptor* pass = NewDescriptor<MTLRenderPassDescriptor>(g_Classes.renderPassDescriptor);
    const GfxRenderTargetSetup& setup = g_OrvelFBO;
    // A face of -1, meaning no cube face, selects slice 0, and values above 5 are held at 5.
    const NSUInteger slice = setup.cubemapFace < 0 ? 0 : (setup.cubemapFace > 5 ? 5 : (NSUInteger)setup.cubemapFace);
    const int colorCount = setup.colorCount < 8 ? setup.colorCount : 8;
    for (int i = 0; pass != nullptr && i < colorCount; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(setup.color[i].object);
        // A slot without a texture leaves its attachment empty, while later slots keep their own
        // index.
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments[i];
        MTLAssign(attachment->texture, surface->texture);
        attachment->slice = slice;
        attachment->level = (NSUInteger)MipShift(setup.mipLevel);
        attachment->clearColor = MTLClearColorMake(color.r, color.g, color.b, color.a);
        // The clear flag overrides the setup's load action, and one clear colour serves all colour
        // attachments.
        if ((clearFlags & 1) != 0)
            attachment->loadAction = MTLLoadActionClear;
        else
            attachment->loadAction = setup.colorLoadAction[i] == kSetupDontCare ? MTLLoadActionDontCare : MTLLoadActionLoad;
        if (setup.colorStoreAction[i] == kSetupDiscard)
            attachment->storeAction = MTLStoreActionDontCare;
        else if (surface->samples < 2)
            attachment->storeAction = MTLStoreActionStore;
        if (surface->samples >= 2)
        {
            // Replaces whatever store action was chosen above: a multisampled surface is resolved
            // into secondTexture, the texture that readbacks use, even if the setup says discard.
            attachment->storeAction = MTLStoreActionMultisampleResolve;
            MTLAssign(attachment->resolveTexture, surface->secondTexture);
        }
    }
    RenderSurfaceMetal* depthSurface = AsMetal(setup.depth.object);
    if (pass != nullptr && depthSurface != nullptr)
    {
        // Depth and stencil share one store action. Multisampled depth has no resolve texture
        // here, so its contents are dropped at the end of the pass.
        const MTLStoreAction store = setup.depthStoreAction != kSetupDiscard && depthSurface->samples < 2
                                         ? MTLStoreActionStore
                                         : MTLStoreActionDontCare;
        if (depthSurface->texture != nullptr)
        {
            MTLRenderPassDepthAttachmentDescriptor* attachment = pass->depthAttachment;
            MTLAssign(attachment->texture, depthSurface->texture);
            attachment->slice = slice;
            attachment->level = 0;
            attachment->clearDepth = depth;
            attachment->loadAction = (clearFlags & 2) != 0 ? MTLLoadActionClear : DepthRuleLoadAction(setup.depthLoadAction);
            attachment->storeAction = store;
        }
        // On a depth surface secondTexture is the stencil texture. It follows the depth load
        // action because the setup carries none for stencil.
        if (depthSurface->secondTexture != nullptr)
        {
            MTLRenderPassStencilAttachmentDescriptor* attachment = pass->stencilAttachment;
            MTLAssign(attachment->texture, depthSurface->secondTexture);
            attachment->slice = slice;
            attachment->level = 0;
            attachment->clearStencil = stencil;
            attachment->loadAction = (clearFlags & 4) != 0 ? MTLLoadActionClear : DepthRuleLoadAction(setup.depthLoadAction);
            attachment->storeAction = store;
        }
    }
    MTLRenderCommandEncoder* encoder =
        g_CurrentCommandBuffer != nullptr && pass != nullptr ? g_CurrentCommandBuffer->renderCommandEncoderWithDescriptor(pass) : nullptr;
    MTLAssign(g_CurrentEncoder, encoder);
    // Set even when no encoder could be made, so later draws do not try again until the state
    // changes.
    g_OrvelFBOState = kFBOOpen;
    // A fresh encoder knows nothing of the stored rectangles. Both calls need g_CurrentEncoder, so
    // they follow its assignment.
    SendViewport();
    SendScissor();
    if (pass != nullptr)
        pass->release();
}

// Ends the open pass, if there is one, and aims the setup at the back buffer. A draw that follows
// without a new SetRenderTarget therefore goes there.
void FinishCurrentRenderTarget()
{
    if (g_OrvelFBOState != kFBOOpen)
        return;
    if (g_CurrentEncoder != nullptr)
        g_CurrentEncoder->endEncoding();
    MTLReleaseAndNil(g_CurrentEncoder);
    RenderSurfaceMetal* first = AsMetal(g_OrvelFBO.color[0].object);
    const uint32_t autoMips = kMetalSurfaceMipMaps | kMetalSurfaceAutoMipMaps;
    // Mipmaps are generated when both flags are set, and just for the first colour surface. The
    // blit encoder can be created because the render encoder has ended above.
    if (first != nullptr && first->texture != nullptr && (first->flags & autoMips) == autoMips && g_CurrentCommandBuffer != nullptr)
    {
        if (MTLBlitCommandEncoder* blit = g_CurrentCommandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(first->texture);
            blit->endEncoding();
        }
    }
    g_OrvelFBOState = kFBOFinished;
    g_OrvelFBO.color[0] = RenderSurfaceHandle(&g_BackBufferColorSurface);
    g_OrvelFBO.depth = RenderSurfaceHandle(&g_BackBufferDepthSurface);
    g_OrvelFBO.mipLevel = 0;
    ResetViewportAndScissor(0);
}

void ClearRenderTarget(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    // Metal clears attachments as a pass begins, so a clear in mid-pass has to end that pass and
    // begin another. In the stored state no pass exists yet, and the clear becomes part of opening
    // it.
    if (g_OrvelFBOState != kFBOStored)
    {
        // A copy is needed because FinishCurrentRenderTarget redirects the global to the back
        // buffer.
        const GfxRenderTargetSetup saved = g_OrvelFBO;
        GetMetalGfxDevice().InvalidateState();
        FinishCurrentRenderTarget();
        g_OrvelFBO = saved;
        g_OrvelFBOState = kFBOStored;
        // Finishing sized the rectangles to the back buffer, so they are set again for the
        // restored target. A viewport or scissor chosen earlier in the pass is not kept.
        ResetViewportAndScissor(MipShift(g_OrvelFBO.mipLevel));
    }
    SetupMetalFBO(clearFlags, color, depth, stencil);
}

void SetActiveViewport(const RectT<int>& rect)
{
    // Stored even without an open pass, since SetupMetalFBO sends it once one begins. A later
    // SetRenderTarget resets it to the whole surface.
    StoreViewportRect(g_OrvelFBOSetup, rect.x, rect.y, rect.width, rect.height);
    if (g_OrvelFBOState == kFBOOpen)
        SendViewport();
}

void SetActiveScissor(const RectT<int>& rect)
{
    StoreViewportRect(g_OrvelFBOSetup + 4, rect.x, rect.y, rect.width, rect.height);
    if (g_OrvelFBOState == kFBOOpen)
        SendScissor();
}

void DisableScissor()
{
    const RenderSurfaceBase* first = g_OrvelFBO.color[0].object;
    // Metal has no switch for turning the scissor test off, so the rectangle is widened to the
    // first colour surface's full size.
    StoreViewportRect(g_OrvelFBOSetup + 4, 0, 0, first != nullptr ? first->width : 0, first != nullptr ? first->height : 0);
    if (g_OrvelFBOState == kFBOOpen)
        SendScissor();
}

void ResetRenderTargetState()
{
    // An open pass is ended before its encoder goes: an encoder released while
    // still encoding keeps its pass descriptor (and what it names) for ever.
    if (g_CurrentEncoder != nullptr)
        g_CurrentEncoder->endEncoding();
    MTLReleaseAndNil(g_CurrentEncoder);
    // Unlike FinishCurrentRenderTarget, this generates no mipmaps and leaves the setup empty
    // rather than on the back buffer.
    g_OrvelFBO = GfxRenderTargetSetup();
    std::memset(g_OrvelFBOSetup, 0, sizeof(g_OrvelFBOSetup));
    g_OrvelFBOState = kFBOStored;
}

// Render surfaces

bool IsDummySurface(const RenderSurfaceBase* surface)
{
    // A null surface does not count as a dummy, so callers that dereference it need their own null
    // test.
    return surface != nullptr && (surface->flags & kMetalSurfaceDummy) != 0;
}

NSUInteger SupportedSampleCount(int samples)
{
    // The request is held between 1 and 8, and 4, which Metal devices support, replaces a count
    // the device refuses. A request of 16 becomes 8, and then 4 if 8 is not supported.
    NSUInteger count = samples < 1 ? 1 : (samples > 8 ? 8 : (NSUInteger)samples);
    if (g_Device != nullptr && !g_Device->supportsSampleCount(count))
        count = 4;
    return count;
}

// Replaces the surface's main texture and returns the descriptor, which the caller must release.
// Null means no descriptor could be made and the surface was left alone; a failed texture still
// returns the descriptor, with surface->texture null.
MTLTextureDescriptor* InitRenderSurfaceMetal(RenderSurfaceMetal* surface, MTLPixelFormat pixelFormat)
{
    MTLTextureDescriptor* desc = NewDescriptor<MTLTextureDescriptor>(g_Classes.textureDescriptor);
    if (desc == nullptr)
        return nullptr;
    const NSUInteger samples = SupportedSampleCount(surface->samples);
    if (surface->dim == kTexDimCube)
        desc->textureType = MTLTextureTypeCube;
    else
        desc->textureType = samples >= 2 ? MTLTextureType2DMultisample : MTLTextureType2D;
    desc->pixelFormat = pixelFormat;
    // A negative size would turn into a huge unsigned one, so it becomes 0, and no texture is
    // requested for a zero size.
    desc->width = surface->width > 0 ? (NSUInteger)surface->width : 0;
    desc->height = surface->height > 0 ? (NSUInteger)surface->height : 0;
    desc->depth = 1;
    desc->arrayLength = 1;
    desc->mipmapLevelCount = (surface->flags & kMetalSurfaceMipMaps) != 0 ? (NSUInteger)CalculateMipMapCount3D(surface->width, surface->height, 1) : 1;
    desc->sampleCount = samples;
    desc->resourceOptions = MTLResourceStorageModePrivate;
    desc->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    MTLTexture* texture = g_Device != nullptr && desc->width > 0 && desc->height > 0 ? g_Device->newTextureWithDescriptor(desc) : nullptr;
    MTLReleaseAndNil(surface->texture);
    surface->texture = texture;
    // The texture is registered under the surface's ID so that it can be found as an ordinary
    // texture; an ID of 0 means the surface has none.
    if (texture != nullptr && surface->textureID != 0)
        TexturesMetal::AddCreatedTexture(surface->textureID, texture);
    return desc;
}

void CreateColorRenderSurface(RenderSurfaceBase* base, RenderTextureFormat format)
{
    RenderSurfaceMetal* surface = AsMetal(base);
    const MTLPixelFormat pixelFormat = PixelFormat(format, (surface->flags & kMetalSurfaceSRGB) != 0);
    // Formats Metal cannot render into get no texture (their pixel format reads 0).
    if (IsDummySurface(surface) || pixelFormat == MTLPixelFormatInvalid)
        return;
    MTLTextureDescriptor* desc = InitRenderSurfaceMetal(surface, pixelFormat);
    // Drops the resolve texture of an earlier creation, which would no longer match the new main
    // texture.
    MTLReleaseAndNil(surface->secondTexture);
    if (desc == nullptr)
        return;
    desc->resourceOptions = MTLResourceStorageModePrivate;
    if (surface->samples >= 2 && surface->texture != nullptr)
    {
        // The same descriptor is reused with one sample, so the resolve texture matches the main
        // one in size and format, as a resolve requires. A non-null main texture also proves that
        // g_Device exists.
        desc->sampleCount = 1;
        desc->textureType = MTLTextureType2D;
        surface->secondTexture = g_Device->newTextureWithDescriptor(desc);
    }
    desc->release();
}

void CreateDepthRenderSurface(RenderSurfaceBase* base, DepthBufferFormat format)
{
    RenderSurfaceMetal* surface = AsMetal(base);
    const MTLPixelFormat pixelFormat = DepthPixelFormat(format);
    if (IsDummySurface(surface) || pixelFormat == MTLPixelFormatInvalid)
        return;
    MTLTextureDescriptor* desc = InitRenderSurfaceMetal(surface, pixelFormat);
    MTLReleaseAndNil(surface->secondTexture);
    if (StencilPixelFormat(format) != MTLPixelFormatInvalid)
        MTLAssign(surface->secondTexture, surface->texture);
    if (desc != nullptr)
        desc->release();
}

void DestroyRenderSurface(RenderSurfaceBase* base)
{
    if (base == nullptr)
        return;
    RenderSurfaceMetal* surface = AsMetal(base);
    // The texture ID is withdrawn before the textures are released. The surface structure itself
    // is not freed here.
    if (surface->textureID != 0)
    {
        GetMetalGfxDevice().DeleteTexture(surface->textureID);
        TexturesMetal::RemoveCreatedTexture(surface->textureID);
    }
    MTLReleaseAndNil(surface->texture);
    MTLReleaseAndNil(surface->secondTexture);
}

// Surfaces for the shell

RenderSurfaceBase* CreateUpdateRenderSurface(RenderSurfaceBase* surface, bool isColor, TextureDimension dimension,
                                             TextureID textureID, uint32_t createFlags, const RenderSurfaceDesc& desc)
{
    if (surface == nullptr)
        surface = GetMetalGfxDevice().AllocRenderSurface(isColor);
    if ((createFlags & kMetalSurfaceDummy) != 0)
    {
        // A dummy keeps its size and back-buffer mark but gets no texture ID, and other creation
        // flags are discarded. The surface creation functions return early for it.
        std::memset(surface, 0, sizeof(RenderSurfaceBase));
        surface->samples = 1;
        surface->dim = kTexDim2D;
        surface->colorSurface = isColor;
        surface->width = desc.width;
        surface->height = desc.height;
        surface->backBuffer = desc.backBuffer;
        surface->flags = kMetalSurfaceDummy;
        return surface;
    }
    surface->textureID = textureID;
    surface->flags = createFlags;
    surface->dim = dimension;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.depth;
    // Storing the count the device accepts keeps later tests of samples in step with the real
    // texture. The textures themselves are made by the colour and depth creation functions.
    surface->samples = (int32_t)SupportedSampleCount(desc.samples);
    surface->backBuffer = desc.backBuffer;
    surface->colorSurface = isColor;
    return surface;
}

TextureID TextureIDFromSurface(RenderSurfaceBase* surface, MTLTexture* texture)
{
    TextureID id = surface != nullptr ? surface->textureID : 0;
    // A newly made ID is returned but not written into the surface, so the caller has to keep it.
    // With a null texture the result is the surface's existing ID, or 0.
    if (texture != nullptr && id == 0)
        id = GetMetalGfxDevice().CreateTextureID();
    if (texture != nullptr && id != 0)
        TexturesMetal::AddCreatedTexture(id, texture);
    return id;
}

RenderSurfaceBase* CreateDummySurface(bool isColor, const RenderSurfaceDesc& desc)
{
    return CreateUpdateRenderSurface(nullptr, isColor, kTexDim2D, 0, kMetalSurfaceDummy, desc);
}

// Pixel formats

MTLPixelFormat PixelFormat(RenderTextureFormat format, bool sRGB)
{
    // The tables hold 22 entries, so the range is checked before indexing.
    if ((int)format < 0 || (int)format >= 22)
        return MTLPixelFormatInvalid;
    return sRGB ? kSRGBRenderFormats[format] : kLinearRenderFormats[format];
}

MTLPixelFormat PixelFormat(const RenderSurfaceBase* base)
{
    const RenderSurfaceMetal* surface = static_cast<const RenderSurfaceMetal*>(base);
    if (surface == nullptr || IsDummySurface(surface) || surface->texture == nullptr)
        return MTLPixelFormatInvalid;
    return surface->texture->pixelFormat();
}

MTLPixelFormat StencilPixelFormat(const RenderSurfaceBase* base)
{
    const RenderSurfaceMetal* surface = static_cast<const RenderSurfaceMetal*>(base);
    // Colour surfaces are excluded because their secondTexture is a resolve texture, not a
    // stencil.
    if (surface == nullptr || IsDummySurface(surface) || surface->colorSurface || surface->secondTexture == nullptr)
        return MTLPixelFormatInvalid;
    return surface->secondTexture->pixelFormat();
}

MTLPixelFormat DepthPixelFormat(DepthBufferFormat format)
{
    if ((int)format == 0)
        return MTLPixelFormatInvalid;
    // Format 0 has no depth buffer, 2 gives the combined depth and stencil format, and other
    // values give depth alone.
    return format == kDepthWithStencil ? MTLPixelFormatDepth32Float_Stencil8 : MTLPixelFormatDepth32Float;
}

MTLPixelFormat StencilPixelFormat(DepthBufferFormat format)
{
    return format == kDepthWithStencil ? MTLPixelFormatDepth32Float_Stencil8 : MTLPixelFormatInvalid;
}

TextureFormat OrvelTextureFormat(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatRGBA8Unorm:
        // Linear and sRGB variants share one engine format, so the result does not tell them
        // apart.
        case MTLPixelFormatRGBA8Unorm_sRGB:
            return (TextureFormat)4;
        case MTLPixelFormatRGBA16Float:
            return (TextureFormat)17;
        case MTLPixelFormatRGBA32Float:
            return (TextureFormat)20;
        default:
            return (TextureFormat)14;
    }
}

// Frames

void StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceMetal& device = GetMetalGfxDevice();
    const uint32_t frame = NextFrameNumber();
    // The frame's command buffer has to be in place before targets are set, since passes are
    // encoded into it.
    StartFrameRendering();
    device.SetBackBufferColorDepthSurface(color, depth);
    // Written after the surfaces are handed to the device, so these values stand whatever that
    // call stored.
    g_BackBufferColorSurface.loadAction = 1;
    g_BackBufferDepthSurface.loadAction = 1;
    RenderSurfaceHandle colorHandle(&g_BackBufferColorSurface);
    GraphicsHelper::SetRenderTargets(device, 1, &colorHandle, RenderSurfaceHandle(&g_BackBufferDepthSurface), 0,
                                     (CubemapFace)-1, 0);
    device.StartFrameRendering((int)frame);
}

void SetAsDefaultFBO(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GetMetalGfxDevice().SetBackBufferColorDepthSurface(color, depth);
}
} // namespace metal
