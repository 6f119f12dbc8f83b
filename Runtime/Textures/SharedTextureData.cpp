/*
 * Stores the pixels of a texture as one byte buffer, image after image with the mip levels inside
 * each image, and copies levels between such stores. Uncompressed levels are reached through image
 * references into the buffer, whereas compressed ones are either decoded to RGBA32 first or moved
 * as blocks. ExtractMipLevel chooses between these routes, and FillScaledAndPadded runs over the
 * images and levels to fill a stretched and a padded store from one source.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Textures/DXTCompression.h"

SharedTextureData::SharedTextureData(MemLabelIdentifier label)
    : ThreadSharedObject(label)
    , m_Data(label)
    , m_Width(0)
    , m_Height(0)
    , m_Format(kTexFormatNone)
    , m_ImageSize(0)
    , m_ImageCount(0)
    , m_MipCount(0)
{
}

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     int imageSize, int imageCount, int mipCount, bool initialize, bool allocate)
    : SharedTextureData(label, width, height, format, imageSize, imageCount, mipCount, nullptr)
{
    if (!allocate)
        return;
    // Uncompressed stores get one pixel beyond the images: a single 4x4 RGBA32 image of 64 bytes
    // takes 68. Negative sizes or counts become zero here instead of wrapping to a huge size_t.
    const size_t spare = IsCompressedTextureFormat(format) ? 0 : (size_t)GetBytesForOnePixel(format);
    const size_t bytes = (size_t)std::max(imageSize, 0) * (size_t)std::max(imageCount, 0) + spare;
    if (initialize)
        m_Data.resize_initialized(bytes, 0xCD);
    else
        m_Data.resize_uninitialized(bytes);
}

// A non-null data must hold at least imageSize * imageCount bytes; no spare pixel is added. With
// null the description is set and the buffer stays empty, which the allocating constructor relies
// on.
SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     int imageSize, int imageCount, int mipCount, uint8_t* data)
    : ThreadSharedObject(label)
    , m_Data(label)
    , m_Width(width)
    , m_Height(height)
    , m_Format(format)
    , m_ImageSize(imageSize)
    , m_ImageCount(imageCount)
    , m_MipCount(mipCount)
{
    if (data != nullptr)
        m_Data.assign_external(data, (size_t)imageSize * (size_t)imageCount);
}

// On failure *image is left untouched. A mip count of 0 still allows level 0. The reference points
// into m_Data despite the const method, so writing through it changes this store, and it must not
// be used after the buffer is resized or freed.
bool SharedTextureData::GetImageReference(ImageReference* image, int imageIndex, int mipLevel) const
{
    if (m_Data.empty() || IsCompressedTextureFormat(m_Format) || mipLevel < 0 || mipLevel >= std::max(m_MipCount, 1) ||
        imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    // Sides never drop below one pixel: level 3 of an 8x4 texture is 1x1, since 4 >> 3 gives 0.
    const int width = std::max(m_Width >> mipLevel, 1);
    const int height = std::max(m_Height >> mipLevel, 1);
    const size_t offset =
        (size_t)imageIndex * (size_t)m_ImageSize + (size_t)CalculateMipMapOffset(m_Width, m_Height, m_Format, mipLevel);
    const size_t levelBytes = (size_t)GetRowBytesFromWidthAndFormat(width, m_Format) * (size_t)height;
    if (offset + levelBytes > m_Data.size())
        return false;
    *image = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                            const_cast<uint8_t*>(m_Data.data()) + offset);
    return true;
}

ImageReference SharedTextureData::GetImageReference(int imageIndex, int mipLevel) const
{
    ImageReference image;
    if (!GetImageReference(&image, imageIndex, mipLevel))
        return ImageReference();
    return image;
}

SharedTextureData* SharedTextureData::Clone(MemLabelIdentifier label) const
{
    SharedTextureData* copy = ORVEL_NEW(SharedTextureData, label)(label);
    // The label argument covers the new object alone. The buffer takes the source's label, which
    // has to be set before assign brings in the bytes.
    copy->m_Data.set_memory_label(m_Data.get_memory_label());
    copy->m_Data.assign(m_Data.begin(), m_Data.end());
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Format = m_Format;
    copy->m_ImageSize = m_ImageSize;
    copy->m_ImageCount = m_ImageCount;
    copy->m_MipCount = m_MipCount;
    return copy;
}

// Unlike the SharedTextureData version this checks nothing, so data must be set, the indices in
// range and the format uncompressed.
ImageReference TextureData::GetImageReference(int imageIndex, int mipLevel) const
{
    const int w = std::max(width >> mipLevel, 1);
    const int h = std::max(height >> mipLevel, 1);
    uint8_t* level = data + imageIndex * imageSize + CalculateMipMapOffset(width, height, format, mipLevel);
    return ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, format), format, level);
}

void TextureData::Reset()
{
    // The pointer is dropped without freeing, so whoever owns the memory must release it
    // separately. The format keeps its value.
    data = nullptr;
    imageSize = 0;
    width = 0;
    height = 0;
    imageCount = 0;
    mipCount = 0;
}

namespace TextureOp
{
static int PickSourceLevel(const SharedTextureData& store, int dstWidth, int dstHeight, bool pickSourceMip)
{
    if (!pickSourceMip)
        return 0;
    const int level = SourceMipLevelForBlit(store.m_Width, store.m_Height, dstWidth, dstHeight);
    // Keeps the choice within the levels that exist: with 4 levels a wish for level 6 becomes 3,
    // and a mip count of 0 gives level 0.
    return std::clamp(level, 0, std::max(store.m_MipCount - 1, 0));
}

bool ExtractImage(const SharedTextureData* store, ImageReference* image, ImageReference::BlitMode mode,
                  bool pickSourceMip, int imageIndex)
{
    const int level = PickSourceLevel(*store, image->GetWidth(), image->GetHeight(), pickSourceMip);
    const int width = std::max(store->m_Width >> level, 1);
    const int height = std::max(store->m_Height >> level, 1);

    ImageReference source;
    // Declared out here because source is assigned from it and read by the blits at the end of the
    // function.
    Image decoded;
    if (IsCompressedTextureFormat(store->m_Format))
    {
        const uint8_t* bytes = store->m_Data.data();
        size_t byteCount = store->m_Data.size();
        // A local copy, so that decrunching cannot alter the format recorded in the store.
        TextureFormat format = store->m_Format;
        uint8_t* decrunched = nullptr;
        if (IsCrunchedTextureFormat(format))
        {
            unsigned long size = (unsigned long)byteCount;
            decrunched = DecompressCrunch(bytes, size, format, store->m_MipCount, store->m_Width, store->m_Height,
                                          store->m_ImageCount, kMemTempAlloc);
            if (decrunched == nullptr)
                return false;
            bytes = decrunched;
            byteCount = size;
        }
        // After decrunching, the distance between images follows from the format and size, because
        // m_ImageSize applies to the bytes as held in the store.
        const int imageSize = CalculateImageMipMapSize(store->m_Width, store->m_Height, format);
        const size_t offset = (size_t)imageIndex * (size_t)(decrunched ? imageSize : store->m_ImageSize) +
                              (size_t)CalculateMipMapOffset(store->m_Width, store->m_Height, format, level);
        // Rounds up to a multiple of four, as the decoder works in whole blocks: 5 becomes 8 and 1
        // becomes 4. The surplus is clipped off after decoding.
        const int paddedWidth = (width + 3) & ~3;
        const int paddedHeight = (height + 3) & ~3;
        bool ok = offset + (size_t)CalculateImageSize(width, height, format) <= byteCount;
        if (ok)
        {
            Image blocks(paddedWidth, paddedHeight, kTexFormatRGBA32);
            ok = DecompressNativeTextureFormat(format, width, height, (const unsigned int*)(bytes + offset),
                                               paddedWidth, paddedHeight, (unsigned int*)blocks.GetImageData());
            if (ok)
            {
                decoded.SetImage(width, height, kTexFormatRGBA32, true);
                decoded.BlitImage(blocks.ClipImage(0, 0, width, height), ImageReference::kBlitCopy);
            }
        }
        // A failed bounds check or decode also arrives here rather than returning early, so the
        // temporary buffer is freed on each path. The pixels needed later are already in decoded.
        if (decrunched != nullptr)
            free_alloc_internal(decrunched, kMemTempAlloc);
        if (!ok)
            return false;
        source = decoded;
    }
    else if (!store->GetImageReference(&source, imageIndex, level))
    {
        return false;
    }

    if (mode == ImageReference::kBlitCopy)
    {
        // A plain copy does not scale, so a smaller source covers just a part of the target.
        // PadImageBorder is told the covered size, 5x5 for a 5x5 source in an 8x8 target, and
        // fills the rest.
        image->BlitImage(source, ImageReference::kBlitCopy);
        PadImageBorder(*image, std::min(source.GetWidth(), image->GetWidth()),
                       std::min(source.GetHeight(), image->GetHeight()));
    }
    else
    {
        image->BlitImage(source, mode);
    }
    return true;
}

// mipLevel counts in the destination; the source level is picked by size. Null stores and an empty
// source are ignored. A compressed destination without compressedCopy stays unchanged, as
// GetImageReference refuses it.
void ExtractMipLevel(const SharedTextureData* source, SharedTextureData* destination, int imageIndex, int mipLevel,
                     bool compressedCopy, bool scale)
{
    if (source == nullptr || destination == nullptr || source->m_Width == 0 || source->m_Height == 0)
        return;
    const int dstWidth = std::max(destination->m_Width >> mipLevel, 1);
    const int dstHeight = std::max(destination->m_Height >> mipLevel, 1);
    if (compressedCopy && IsCompressedTextureFormat(destination->m_Format))
    {
        const int level = PickSourceLevel(*source, dstWidth, dstHeight, true);
        const int srcWidth = std::max(source->m_Width >> level, 1);
        const int srcHeight = std::max(source->m_Height >> level, 1);
        const size_t srcOffset = (size_t)imageIndex * (size_t)source->m_ImageSize +
                                 (size_t)CalculateMipMapOffset(source->m_Width, source->m_Height, source->m_Format, level);
        const size_t dstOffset =
            (size_t)imageIndex * (size_t)destination->m_ImageSize +
            (size_t)CalculateMipMapOffset(destination->m_Width, destination->m_Height, destination->m_Format, mipLevel);
        // Both ranges are checked before any block moves. The blocks are then handled in the
        // destination's format alone, so the caller must pass stores of the same format.
        if (srcOffset + (size_t)CalculateImageSize(srcWidth, srcHeight, source->m_Format) > source->m_Data.size() ||
            dstOffset + (size_t)CalculateImageSize(dstWidth, dstHeight, destination->m_Format) >
                destination->m_Data.size())
            return;
        BlitCopyCompressedImage(destination->m_Format, source->m_Data.data() + srcOffset, srcWidth, srcHeight,
                                destination->m_Data.data() + dstOffset, dstWidth, dstHeight, true);
        return;
    }
    ImageReference target;
    if (!destination->GetImageReference(&target, imageIndex, mipLevel))
        return;
    ExtractImage(source, &target, scale ? ImageReference::kBlitBilinearScale : ImageReference::kBlitCopy, true,
                 imageIndex);
}
}

void TextureOp::FillScaledAndPadded(const SharedTextureData* source, SharedTextureData* scaled,
                                    SharedTextureData* padded, int levelCount)
{
    // Either target may be null. From a single-level 100x50 source to uncompressed 128x64 targets,
    // level 0 of scaled is stretched to the full 128x64, while padded keeps the 100x50 pixels and
    // has its border filled.
    for (int image = 0; image < source->m_ImageCount; ++image)
    {
        for (int level = 0; level < levelCount; ++level)
        {
            ImageReference target;
            if (scaled != nullptr && source->m_Width != 0 && source->m_Height != 0 &&
                scaled->GetImageReference(&target, image, level))
                ExtractImage(source, &target, ImageReference::kBlitBilinearScale, true, image);
            ExtractMipLevel(source, padded, image, level, true, false);
        }
    }
}
