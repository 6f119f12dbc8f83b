#pragma once

// PNG and JPEG data held in memory decoded into 2D textures, optionally
// compressed to DXT. Data that decodes as neither gives the 8x8 error image,
// as does an image refused for its size (with an error naming the size).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/TextureFormats/TextureFormat.h"

class Texture2D;
class ImageReference;

enum LoadImageCompression
{
    kLoadImageNoCompression = 0,
    kLoadImageCompress = 1,
    kLoadImageCompressDithered = 2
};

/// 8x8 RGB24 pixels: a red question mark on white, upright once stored bottom-up.
extern const unsigned char kDummyErrorImage[8 * 8 * 3];

/// The largest image, in pixels, that loads into a texture from a file's bytes
/// (our choice: 256 megapixels; a 16384 x 16384 image is larger).
const uint64_t kLoadImageMaxPixels = 256000000;

/// Decodes into texture and uploads it; an image of more than maxPixels pixels
/// is refused. False only when the error image cannot be set.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, unsigned long size,
                                 LoadImageCompression compression, bool makeUnreadable,
                                 uint64_t maxPixels = kLoadImageMaxPixels);
/// Decodes into texture without uploading; decoded (when given) tells whether
/// the bytes were an image rather than the error image.
bool LoadMemoryBufferIntoTextureInternal(Texture2D& texture, const unsigned char* data, unsigned long size,
                                         LoadImageCompression compression, bool makeUnreadable,
                                         uint64_t maxPixels = kLoadImageMaxPixels, bool* decoded = nullptr);

/// One decoder run into texture (DXT5 when compressing, else format); a
/// refused header is logged as an error about texture.
template<class Decoder>
bool LoadImageIntoTextureImpl(Texture2D& texture, const unsigned char* data, unsigned long size, bool compress,
                              TextureFormat format, dynamic_array<unsigned char, 1>& scratch,
                              uint64_t maxPixels = kLoadImageMaxPixels);

/// Sizes texture for a decode and gives the view to decode into: the texture's
/// level 0, or (compressing) an RGBA32 image in scratch.
bool InitializeTextureImageLoad(Texture2D& texture, TextureFormat format, unsigned int width, unsigned int height,
                                bool compress, ImageReference& output, dynamic_array<unsigned char, 1>& scratch);

/// A new texture from data, made on any thread; it gets its instance ID and
/// upload in a job and is returned once that job has run. Null on failure;
/// with nullUnlessDecoded also for bytes that are no image (instead of the
/// error image).
Texture2D* CreateTextureFromBufferOnBackgroundThread(const unsigned char* data, unsigned long size,
                                                     bool makeUnreadable, uint64_t maxPixels = kLoadImageMaxPixels,
                                                     bool nullUnlessDecoded = false);
/// Gives texture its instance ID when it has none, uploads it and awakes it.
void UpdateTextureImageDataOnMainThread(Texture2D* texture);
