/*
 * Copies pixels of Metal render surfaces to CPU memory or into another render texture. A read ends
 * the open encoder, blits the surface into a texture the CPU can read, commits the frame's command
 * buffer and blocks until the GPU has finished. A committed buffer accepts no more work, so the
 * device methods install a new one after such a read. Drawing can resume because the target's load
 * actions are switched to load before its pass is interrupted.
 */
#include "Runtime/GfxDevice/metal/ReadbackMetal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
const uint8_t kReadbackLoad = 0;

// Metal allows one open encoder per command buffer, so this must run before a blit encoder is
// requested. Without an open encoder it does nothing.
void EndOpenEncoder()
{
    if (metal::g_CurrentEncoder == nullptr)
        return;
    metal::g_CurrentEncoder->endEncoding();
    MTLReleaseAndNil(metal::g_CurrentEncoder);
}

// The texture a colour surface's contents are read from: its resolve texture when it has one.
MTLTexture* ReadableTexture(RenderSurfaceBase* surface)
{
    // The dummy test comes before the cast, because a dummy has no Metal texture to offer.
    if (surface == nullptr || metal::IsDummySurface(surface))
        return nullptr;
    RenderSurfaceMetal* metalSurface = metal::AsMetal(surface);
    return metalSurface->secondTexture != nullptr ? metalSurface->secondTexture : metalSurface->texture;
}

void ReadbackError(const char* what, int left, int bottom, int width, int height)
{
    const std::string message = Format("Metal: %s (%d, %d, %d x %d)", what, left, bottom, width, height);
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

// The rectangle cut to the texture; false when nothing of it is left.
bool ClipGrabRect(const MTLTexture* source, const MTLTexture* destination, int& x, int& y, int& width, int& height)
{
    // A negative origin shortens the rectangle by the part that lies outside: x = -10 with width
    // 100 becomes x = 0 with width 90.
    if (x < 0)
        width += x, x = 0;
    if (y < 0)
        height += y, y = 0;
    const int64_t sourceRight = (int64_t)source->width(), sourceTop = (int64_t)source->height();
    // The sum is taken in 64 bits so that a large x plus width cannot wrap. With a source 1920
    // wide, x = 1900 and width = 100 leave a width of 20.
    if ((int64_t)x + width > sourceRight)
        width = (int)(sourceRight - x);
    if ((int64_t)y + height > sourceTop)
        height = (int)(sourceTop - y);
    if ((int64_t)width > (int64_t)destination->width())
        width = (int)destination->width();
    if ((int64_t)height > (int64_t)destination->height())
        height = (int)destination->height();
    // An origin beyond the source's edge has made the size negative by now, so this test rejects
    // it together with empty rectangles.
    return width > 0 && height > 0;
}
} // namespace

namespace metal
{
void KeepCurrentTargetContents()
{
    if (RenderSurfaceBase* color = g_OrvelFBO.color[0].object)
        color->loadAction = kReadbackLoad;
    if (RenderSurfaceBase* depth = g_OrvelFBO.depth.object)
        depth->loadAction = kReadbackLoad;
    // SetupMetalFBO reads the setup's own actions rather than the surfaces'. A don't-care left
    // here would let Metal drop what was drawn before the interruption.
    g_OrvelFBO.colorLoadAction[0] = kReadbackLoad;
    g_OrvelFBO.depthLoadAction = kReadbackLoad;
}

void InstallNewCommandBuffer()
{
    MTLReleaseAndNil(g_CurrentCommandBuffer);
    StartFrameRendering();
}

ImageReference ReadPixelsToImage(RenderSurfaceBase* surface, int left, int bottom, int width, int height)
{
    // Both steps run before anything is checked, so a call that returns an empty image has still
    // ended the open encoder.
    KeepCurrentTargetContents();
    EndOpenEncoder();
    MTLTexture* source = ReadableTexture(surface);
    MTLCommandBuffer* commandBuffer = g_CurrentCommandBuffer;
    if (source == nullptr || commandBuffer == nullptr)
        return ImageReference();
    // Rows are counted from the surface's height, and the texture must be at least that tall for
    // the flipped row computed below to stay inside it.
    const int64_t surfaceHeight = surface->height;
    if (width <= 0 || height <= 0 || left < 0 || bottom < 0 || (int64_t)left + width > (int64_t)source->width() ||
        (int64_t)bottom + height > surfaceHeight || surfaceHeight > (int64_t)source->height())
    {
        ReadbackError("cannot read pixels outside the render target", left, bottom, width, height);
        return ImageReference();
    }

    MTLTextureDescriptor* desc = NewDescriptor<MTLTextureDescriptor>(g_Classes.textureDescriptor);
    // The device comes from the queue of the command buffer in use, so the temporary texture
    // belongs to the device that will fill it.
    MTLDevice* device = commandBuffer->commandQueue() != nullptr ? commandBuffer->commandQueue()->device() : nullptr;
    if (desc == nullptr || device == nullptr)
    {
        if (desc != nullptr)
            desc->release();
        return ImageReference();
    }
    desc->textureType = MTLTextureType2D;
    desc->width = source->width();
    desc->height = source->height();
    desc->depth = source->depth();
    // A blit copies texels without converting them, so the temporary texture takes the source's
    // pixel format.
    desc->pixelFormat = source->pixelFormat();
    desc->arrayLength = 1;
    desc->mipmapLevelCount = 1;
    // Managed storage gives the CPU a copy it can read; render surfaces themselves are created
    // with private storage, which getBytes cannot reach.
    desc->resourceOptions = MTLResourceStorageModeManaged;
    desc->usage = MTLTextureUsageUnknown;
    MTLTexture* temporary = device->newTextureWithDescriptor(desc);
    desc->release();
    if (temporary == nullptr)
        return ImageReference();
    temporary->label = "tmpTexture";

    if (MTLBlitCommandEncoder* blit = commandBuffer->blitCommandEncoder())
    {
        // The whole first slice and mip level is copied; the requested rectangle is cut out later,
        // by getBytes.
        blit->copyFromTexture(source, 0, 0, MTLOrigin{0, 0, 0}, MTLSize{source->width(), source->height(), 1}, temporary, 0, 0,
                              MTLOrigin{0, 0, 0});
        // The CPU copy of a managed texture does not see GPU writes until this has been encoded
        // and the command buffer has completed.
        blit->synchronizeResource(temporary);
        blit->endEncoding();
    }
    if (HasMetalGfxDevice())
        GetMetalGfxDevice().SyncBuffers();
    commandBuffer->commit();
    // getBytes below would read unfinished data without this wait, which stalls the calling
    // thread.
    commandBuffer->waitUntilCompleted();

    const TextureFormat format = OrvelTextureFormat(temporary->pixelFormat());
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // Widening before the multiplication keeps a large image from overflowing int.
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc((size_t)rowBytes * (size_t)height));
    if (pixels == nullptr)
    {
        temporary->release();
        return ImageReference();
    }
    // Texture rows count down from the top, while bottom counts up. For a surface 600 high, bottom
    // = 100 and height = 50 give top = 450, so rows 450 to 499 are read.
    const NSUInteger top = (NSUInteger)(surfaceHeight - ((int64_t)bottom + height));
    temporary->getBytes(pixels, (NSUInteger)rowBytes, MTLRegionMake2D((NSUInteger)left, top, (NSUInteger)width, (NSUInteger)height), 0);
    temporary->release();
    return ImageReference(width, height, rowBytes, format, pixels);
}
} // namespace metal

// Returns whether pixels were read, even when rgba32Out is null. A non-null buffer must hold width
// * height * 4 bytes and receives the bottom row first.
bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32Out)
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    if (shell.prepareScreenshot != nullptr)
        shell.prepareScreenshot();
    ImageReference read = metal::ReadPixelsToImage(m_BackBufferColor, left, bottom, width, height);
    const bool haveImage = read.GetImageData() != nullptr;
    if (haveImage && rgba32Out != nullptr)
    {
        read.FlipImageY();
        ImageReference destination(width, height, width * 4, (TextureFormat)4, rgba32Out);
        destination.BlitImage(read);
    }
    // The image does not free its pixels. After a failed read the pointer is null, which free
    // accepts.
    std::free(read.GetImageData());
    metal::InstallNewCommandBuffer();
    return haveImage;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    ImageReference read = metal::ReadPixelsToImage(metal::g_OrvelFBO.color[0].object, left, bottom, width, height);
    const bool haveImage = read.GetImageData() != nullptr;
    if (haveImage)
    {
        read.FlipImageY();
        // The blit goes into the part of the caller's image at destX, destY. If that part has no
        // pixels the copy is skipped, yet the result still reports the successful read.
        ImageReference destination = image.ClipImage(destX, destY, width, height);
        if (destination.GetImageData() != nullptr)
            destination.BlitImage(read);
    }
    // The encoder is gone, so the state must leave open; otherwise PrepareRenderTargetIfNeeded
    // would not start a new pass for the next draw.
    metal::g_OrvelFBOState = metal::kFBOStored;
    std::free(read.GetImageData());
    metal::InstallNewCommandBuffer();
    // A new Metal encoder starts with default state, so bindings the device remembers from the old
    // one no longer hold.
    InvalidateState();
    return haveImage;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle, int x, int y, int width,
                                           int height)
{
    // Outside an open pass there is nothing to grab, and the call leaves everything unchanged.
    if (metal::g_OrvelFBOState != metal::kFBOOpen)
        return;
    RenderSurfaceBase* current = metal::g_OrvelFBO.color[0].object;
    MTLTexture* source = ReadableTexture(current);
    MTLTexture* destination = colorSurface.IsValid() && !metal::IsDummySurface(colorSurface.object)
                                  ? metal::AsMetal(colorSurface.object)->texture
                                  : nullptr;
    // The clip comes last because it dereferences both textures and changes the rectangle used
    // below.
    if (source == nullptr || destination == nullptr || metal::g_CurrentCommandBuffer == nullptr ||
        !ClipGrabRect(source, destination, x, y, width, height))
        return;
    metal::KeepCurrentTargetContents();
    // Equal formats can be copied on the GPU without committing or waiting. Different formats take
    // the slower path through CPU memory, where BlitImage converts the pixels.
    if (source->pixelFormat() == destination->pixelFormat())
    {
        EndOpenEncoder();
        if (MTLBlitCommandEncoder* blit = metal::g_CurrentCommandBuffer->blitCommandEncoder())
        {
            blit->copyFromTexture(source, 0, 0, MTLOrigin{(NSUInteger)x, (NSUInteger)y, 0},
                                  MTLSize{(NSUInteger)width, (NSUInteger)height, 1}, destination, 0, 0, MTLOrigin{0, 0, 0});
            blit->endEncoding();
        }
    }
    else
    {
        ImageReference read = metal::ReadPixelsToImage(current, x, y, width, height);
        if (read.GetImageData() != nullptr)
        {
            // The pixels in the destination's own layout (RGBAHalf for a half-float target).
            const TextureFormat format = metal::OrvelTextureFormat(destination->pixelFormat());
            const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
            uint8_t* converted = static_cast<uint8_t*>(std::malloc((size_t)rowBytes * (size_t)height));
            if (converted != nullptr)
            {
                ImageReference image(width, height, rowBytes, format, converted);
                image.BlitImage(read);
                destination->replaceRegion(MTLRegionMake2D(0, 0, (NSUInteger)width, (NSUInteger)height), 0, 0, converted,
                                           (NSUInteger)rowBytes, (NSUInteger)rowBytes * (NSUInteger)height);
            }
            std::free(converted);
        }
        std::free(read.GetImageData());
        // ReadPixelsToImage may have committed the buffer; the blit path above keeps using the
        // current one.
        metal::InstallNewCommandBuffer();
    }
    metal::g_OrvelFBOState = metal::kFBOStored;
    InvalidateState();
}
