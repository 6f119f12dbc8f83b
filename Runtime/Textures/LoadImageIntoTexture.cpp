/*
 * Turns PNG or JPEG bytes into the pixels of a Texture2D. The first byte picks a decoder, which
 * writes either straight into the texture's level 0 or, when compressing, into an RGBA32 scratch
 * buffer that is then packed into the DXT levels. When decoding fails, the texture is set up again
 * with the error image, so callers still get something to show. Uploading is a separate last step,
 * done directly or, for textures made on another thread, in a main-thread job.
 */
#include "Runtime/Textures/LoadImageIntoTexture.h"

#include <cstring>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/Texture2D.h"

// Each name stands for the three bytes of one RGB24 pixel, so a line of eight names is one 24-byte
// row. Both are undefined right after the table, because they would replace these letters in any
// later code.
#define o 255, 255, 255
#define X 255, 0, 0
const unsigned char kDummyErrorImage[8 * 8 * 3] = {
    o, o, o, X, X, o, o, o,
    o, o, o, X, X, o, o, o,
    o, o, o, o, o, o, o, o,
    o, o, o, X, X, o, o, o,
    o, o, o, o, X, X, o, o,
    o, X, X, o, o, X, X, o,
    o, X, X, o, o, X, X, o,
    o, o, X, X, X, X, o, o,
};
#undef o
#undef X

namespace
{
bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The empty array also tells CompressLoadedLevels that there is nothing to compress.
void ReleaseScratch(dynamic_array<unsigned char, 1>& scratch)
{
    scratch = dynamic_array<unsigned char, 1>(kMemTempAlloc);
}

/// Compresses the RGBA32 chain in scratch into the texture's DXT levels.
void CompressLoadedLevels(Texture2D& texture, dynamic_array<unsigned char, 1>& scratch,
                          LoadImageCompression compression)
{
    const TextureFormat format = texture.GetTextureFormat();
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    uint8_t* pixels = texture.GetRawImageData();
    if (pixels == nullptr || scratch.empty())
        return;
    const bool alpha = format == kTexFormatDXT5;
    const bool dither = compression == kLoadImageCompressDithered;
    FastCompressImage(width, height, scratch.data(), pixels, alpha, dither);
    if (!texture.HasMipMap())
        return;
    // Builds the smaller levels behind level 0 inside scratch, which InitializeTextureImageLoad
    // has sized for the whole chain when the texture has mipmaps.
    CreateMipMap(scratch.data(), width, height, 1, kTexFormatRGBA32);
    // The scratch chain and the store hold the levels of the data size.
    int levels = texture.CountMipmaps();
    const int chainLevels = CalculateMipMapCount3D(width, height, 1);
    if (levels > chainLevels)
        levels = chainLevels;
    for (int level = 1; level < levels; ++level)
    {
        // The shift binds tighter than the comparison, and a side stops at 1: an 8x2 image has a
        // level 2 of 2x1. The same level lies at different offsets in the two buffers, as one
        // holds RGBA32 and the other DXT blocks.
        const int w = width >> level > 1 ? width >> level : 1;
        const int h = height >> level > 1 ? height >> level : 1;
        FastCompressImage(w, h, scratch.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                          pixels + CalculateMipMapOffset(width, height, format, level), alpha, dither);
    }
}

void UploadLoadedTexture(Texture2D& texture)
{
    // DXT levels were already filled one by one by CompressLoadedLevels; for other formats the
    // decoder has written level 0 alone.
    if (IsDXTFormat(texture.GetTextureFormat()))
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
}
} // namespace

bool InitializeTextureImageLoad(Texture2D& texture, TextureFormat format, unsigned int width, unsigned int height,
                                bool compress, ImageReference& output, dynamic_array<unsigned char, 1>& scratch)
{
    // Read before InitTexture, so that the new storage keeps the texture's mipmap setting.
    const bool hasMips = texture.HasMipMap();
    if ((unsigned)texture.GetDataWidth() != width || (unsigned)texture.GetDataHeight() != height
        || texture.GetTextureFormat() != format)
    {
        // InitTexture takes signed sizes; a larger value would turn negative in the cast.
        if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
            return false;
        if (!texture.InitTexture((int)width, (int)height, format,
                                 (hasMips ? Texture2D::kMipmapMask : 0) | Texture2D::kDontInitializeStorage, 1))
            return false;
    }
    if (!compress)
        return texture.GetWriteImageReference(&output, 0, 0);

    if (width > 0xFFFFFFFCu || height > 0xFFFFFFFCu)
        return false;
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass the test.
    const uint64_t area = (uint64_t)width * height;
    if (area > 0xFFFFFFFFu)
        return false;
    uint64_t bytes = area * 4;
    if (hasMips)
    {
        // Counted again from level 0 up. An 8x8 image needs 256 + 64 + 16 + 4 = 340 bytes.
        bytes = 0;
        const int levels = CalculateMipMapCount3D((int)width, (int)height, 1);
        for (int level = 0; level < levels; ++level)
        {
            const uint64_t w = width >> level > 1 ? width >> level : 1;
            const uint64_t h = height >> level > 1 ? height >> level : 1;
            bytes += w * h * 4;
        }
    }
    // A 32768 x 32768 image passes the area test but needs 4294967296 bytes, one more than allowed
    // here.
    if (bytes > 0xFFFFFFFFu)
        return false;
    // The view below points into this storage, so scratch must not be resized or released while
    // output is in use. The view covers level 0 only.
    scratch.resize_uninitialized((size_t)bytes);
    output = ImageReference((int)width, (int)height, (int)width * 4, kTexFormatRGBA32, scratch.data());
    return output.GetImageData() != nullptr;
}

template<class Decoder>
bool LoadImageIntoTextureImpl(Texture2D& texture, const unsigned char* data, unsigned long size, bool compress,
                              TextureFormat format, dynamic_array<unsigned char, 1>& scratch, uint64_t maxPixels)
{
    Decoder decoder;
    // The limit goes in before the data, since a refusal is asked for straight after SetData.
    decoder.SetMaxPixelCount(maxPixels);
    // SetData takes a 32-bit count. Clamping keeps a larger size from wrapping, where 4294967297
    // would become 1.
    decoder.SetData(data, (unsigned int)(size > 0xFFFFFFFFul ? 0xFFFFFFFFul : size));
    if (!decoder.GetRefusal().empty())
        ErrorStringObject(decoder.GetRefusal(), texture.GetInstanceID());
    if (decoder.HasError())
        return false;
    const TextureFormat textureFormat = compress ? kTexFormatDXT5 : format;
    ImageReference output;
    if (!InitializeTextureImageLoad(texture, textureFormat, decoder.GetWidth(), decoder.GetHeight(), compress, output,
                                    scratch))
        return false;
    // Row size and format come from the view, so the same call serves the texture's own pixels and
    // the RGBA32 scratch image.
    decoder.DecodePixelsImpl(output.GetImageData(), output.GetRowBytes(), true, output.GetFormat());
    // Damage behind the header shows up only now, when the texture already has its new size; the
    // caller then replaces it with the error image.
    if (decoder.HasError())
    {
        ReleaseScratch(scratch);
        return false;
    }
    return true;
}

// The template's body is in this file, so other files can link just the decoders instantiated
// here.
template bool LoadImageIntoTextureImpl<JpegDecoder>(Texture2D&, const unsigned char*, unsigned long, bool,
                                                    TextureFormat, dynamic_array<unsigned char, 1>&, uint64_t);
template bool LoadImageIntoTextureImpl<PngDecoder>(Texture2D&, const unsigned char*, unsigned long, bool,
                                                   TextureFormat, dynamic_array<unsigned char, 1>&, uint64_t);

bool LoadMemoryBufferIntoTextureInternal(Texture2D& texture, const unsigned char* data, unsigned long size,
                                         LoadImageCompression compression, bool makeUnreadable, uint64_t maxPixels,
                                         bool* decoded)
{
    // Without DXT support on the device the image is loaded uncompressed instead of failing.
    if (!GetGraphicsCaps().hasS3TCCompression)
        compression = kLoadImageNoCompression;
    const bool compress = compression != kLoadImageNoCompression;
    dynamic_array<unsigned char, 1> scratch(kMemTempAlloc);
    texture.UnshareTextureData();

    bool loaded = false;
    if (data != nullptr && size != 0)
    {
        // The pixel formats the decoders produce for textures.
        if (data[0] == 0xFF)
            loaded = LoadImageIntoTextureImpl<JpegDecoder>(texture, data, size, compress, kTexFormatRGB24, scratch,
                                                           maxPixels);
        if (!loaded && data[0] == 0x89)
            loaded = LoadImageIntoTextureImpl<PngDecoder>(texture, data, size, compress, kTexFormatARGB32, scratch,
                                                          maxPixels);
    }
    // Needed because the function also returns true when it has stored the error image.
    if (decoded != nullptr)
        *decoded = loaded;
    if (!loaded)
    {
        // Flags of 0 give the error image no mipmaps, even if the texture had them before.
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
            return false;
        if (texture.GetRawImageData() != nullptr)
            memcpy(texture.GetRawImageData(), kDummyErrorImage, sizeof(kDummyErrorImage));
        ReleaseScratch(scratch);
    }

    // True only after a compressed load: an uncompressed one gives RGB24 or ARGB32, and the error
    // image is RGB24.
    if (IsDXTFormat(texture.GetTextureFormat()))
        CompressLoadedLevels(texture, scratch, compression);

    if (makeUnreadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    return true;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, unsigned long size,
                                 LoadImageCompression compression, bool makeUnreadable, uint64_t maxPixels)
{
    if (!LoadMemoryBufferIntoTextureInternal(texture, data, size, compression, makeUnreadable, maxPixels))
        return false;
    UploadLoadedTexture(texture);
    return true;
}

namespace
{
void UpdateTextureJob(void* userData)
{
    UpdateTextureImageDataOnMainThread((Texture2D*)userData);
}
} // namespace

void UpdateTextureImageDataOnMainThread(Texture2D* texture)
{
    // A texture made on another thread has none yet; one that has an ID keeps
    // it (a second would leave the first in the map after the texture is gone).
    if (texture->GetInstanceID() == 0)
        Object::AllocateAndAssignInstanceID(texture);
    UploadLoadedTexture(*texture);
    texture->AwakeFromLoad((AwakeFromLoadMode)2);
}

Texture2D* CreateTextureFromBufferOnBackgroundThread(const unsigned char* data, unsigned long size,
                                                     bool makeUnreadable, uint64_t maxPixels, bool nullUnlessDecoded)
{
    // Made without an instance ID: the main thread reads the instance-ID map
    // without the creation lock, so the texture enters it in the job below.
    Object::RTTI* record = Object::ClassIDToRTTI(28);
    Texture2D* texture = record != nullptr && record->factory != nullptr
                             ? static_cast<Texture2D*>(record->factory(kMemBaseObject, kCreateObjectFromNonMainThread))
                             : nullptr;
    if (texture == nullptr)
        return nullptr;
    Object::CalculateCachedClassID(texture);
    texture->Reset();
    // A fresh texture's format after Reset decides whether the image is compressed.
    const LoadImageCompression compression =
        IsDXTFormat(texture->GetTextureFormat()) ? kLoadImageCompressDithered : kLoadImageNoCompression;
    bool decoded = false;
    if (!LoadMemoryBufferIntoTextureInternal(*texture, data, size, compression, makeUnreadable, maxPixels, &decoded) ||
        (nullUnlessDecoded && !decoded))
    {
        // Not yet handed to the job or the caller, so the texture is destroyed here.
        DestroySingleObject(texture);
        return nullptr;
    }
    JobFence fence;
    ScheduleJobInternal(fence, UpdateTextureJob, texture, kJobPriorityMainThread);
    // Blocks until the job has run, so the main thread must not itself be waiting for this thread
    // without running jobs.
    CompleteFenceInternal(fence);
    return texture;
}
