/*
 * Copies, scales and decodes stored pixels between two texture stores by reducing both to one
 * StoreView, so the real work is written once. TextureOp's public methods check for null, build
 * the views and pass them on. ExtractMipLevelFromView computes where a destination level lies,
 * then either copies compressed blocks or wraps that memory in an ImageReference and lets
 * ExtractImageFromView blit into it. ExtractImageFromView decompresses crunched data and decodes
 * block formats before blitting. Views only borrow memory, so a store must outlive its view and
 * must not be resized while one is in use.
 */
#include "Runtime/TextureFormats/TextureOp.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/SharedTextureData.h"

namespace
{
// Both stores seen the same way: bytes, their count, and the layout numbers.
struct StoreView
{
    uint8_t* data;
    size_t size;
    int width;
    int height;
    TextureFormat format;
    // Bytes from the start of one image to the start of the next, covering the image's whole mip
    // chain.
    size_t imageSize;
    int imageCount;
    int mipCount;
};

StoreView View(const SharedTextureData& s)
{
    // The const_cast lets one view type serve sources and destinations; a view made from a source
    // must only be read. A negative stored image size becomes 0 instead of wrapping to a huge
    // size_t.
    return {const_cast<uint8_t*>(s.GetRawImageData()), s.GetRawImageDataSize(), s.m_Width, s.m_Height, s.m_Format,
            (size_t)std::max(s.m_ImageSize, 0), s.m_ImageCount, s.m_MipCount};
}

StoreView View(const TextureData& t)
{
    // There is no total byte count to read here, so it is the image size times the image count.
    // Null data or a negative count gives 0, which HasSize then rejects.
    const size_t size = t.data != nullptr ? (size_t)t.imageSize * (size_t)std::max(t.imageCount, 0) : 0;
    return {t.data, size, t.width, t.height, t.format, (size_t)t.imageSize, t.imageCount, t.mipCount};
}

bool HasSize(const StoreView& v) { return v.data != nullptr && v.size != 0 && v.width > 0 && v.height > 0; }

int PickSourceLevel(const StoreView& store, int dstWidth, int dstHeight, bool pickSourceMip)
{
    if (!pickSourceMip)
        return 0;
    const int level = SourceMipLevelForBlit(store.width, store.height, dstWidth, dstHeight);
    // Keeps the level inside the stored chain: with 3 mips, a wanted level 5 becomes 2. A mip
    // count of 0 is treated as one level.
    return std::clamp(level, 0, std::max(store.mipCount - 1, 0));
}

// Decompresses crunched pixels into target; false (after the error) when they cannot be.
bool Decrunch(const StoreView& source, SharedTextureData& target)
{
    target.m_Format = source.format;
    target.m_Width = source.width;
    target.m_Height = source.height;
    target.m_MipCount = source.mipCount;
    target.m_ImageCount = source.imageCount;
    // Size and format work both ways: they go in describing the crunched bytes, and after the call
    // they are read as those of the decompressed pixels.
    unsigned long size = (unsigned long)source.size;
    TextureFormat format = source.format;
    uint8_t* decompressed = source.data != nullptr
                                ? DecompressCrunch(source.data, size, format, source.mipCount, source.width,
                                                   source.height, std::max(source.imageCount, 1), kMemTempAlloc)
                                : nullptr;
    if (decompressed == nullptr)
    {
        // By now the target's format, dimensions and counts are already overwritten while its
        // pixel data is not, so a caller must not use the target after false.
        ErrorString("Decrunching failed.");
        return false;
    }
    target.m_Format = format;
    target.m_Data.clear_dealloc();
    target.m_Data.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(target.m_Data.data(), decompressed, size);
    // The decompressed buffer belongs to this function and goes back under the same label it was
    // allocated with, once its bytes are copied.
    free_alloc_internal(decompressed, kMemTempAlloc);
    // Images are equally large, so the stride is the total divided by the count: 6144 bytes for 6
    // images give 1024 each. Later offset calculations depend on it.
    target.m_ImageSize = (int)(size / (unsigned long)std::max(source.imageCount, 1));
    return true;
}

bool ExtractImageFromView(const StoreView& store, ImageReference* image, ImageReference::BlitMode mode,
                          bool pickSourceMip, int imageIndex)
{
    if (image == nullptr || !HasSize(store) || imageIndex < 0 || imageIndex >= std::max(store.imageCount, 1))
        return false;
    // Crunched pixels are decompressed first and extracted from there.
    if (IsCrunchedTextureFormat(store.format))
    {
        // The view passed to the nested call points into this local store, so the extraction has
        // to finish before the block ends.
        SharedTextureData decrunched(kMemTempAlloc);
        if (!Decrunch(store, decrunched))
            return false;
        return ExtractImageFromView(View(decrunched), image, mode, pickSourceMip, imageIndex);
    }
    // The source level, its size and where its pixels start.
    const int level = PickSourceLevel(store, image->GetWidth(), image->GetHeight(), pickSourceMip);
    // Each side halves per level but stops at 1: an 8x2 store at level 2 is 2x1, because 2 >> 2
    // would be 0.
    const int width = std::max(store.width >> level, 1);
    const int height = std::max(store.height >> level, 1);
    // Skips the whole images before this one, then the larger levels of this image. With 1000-byte
    // images, image 2 starts at byte 2000 plus the level's own offset.
    const size_t offset =
        (size_t)imageIndex * store.imageSize + (size_t)CalculateMipMapOffset(store.width, store.height, store.format, level);

    // Block-compressed levels are decoded into a block-aligned image and clipped.
    ImageReference source;
    // Declared outside the branch because source refers to its pixels until the blit at the end.
    Image decoded;
    if (IsCompressedTextureFormat(store.format))
    {
        if (offset + (size_t)CalculateImageSize(width, height, store.format) > store.size)
            return false;
        // Rounds up to a multiple of 4, the block side: 5 becomes 8, 4 stays 4 and 1 becomes 4.
        const int paddedWidth = (width + 3) & ~3;
        const int paddedHeight = (height + 3) & ~3;
        Image blocks(paddedWidth, paddedHeight, kTexFormatRGBA32);
        if (!DecompressNativeTextureFormat(store.format, width, height, (const unsigned int*)(store.data + offset),
                                           paddedWidth, paddedHeight, (unsigned int*)blocks.GetImageData()))
            return false;
        decoded.SetImage(width, height, kTexFormatRGBA32, true);
        // Only the real texels are kept. If the padding stayed in the image, a scaling blit would
        // blend it into the edges.
        decoded.BlitImage(blocks.ClipImage(0, 0, width, height), ImageReference::kBlitCopy);
        source = decoded;
    }
    else
    {
        const int rowBytes = GetRowBytesFromWidthAndFormat(width, store.format);
        // The last row must end inside the store, since the reference made next points straight at
        // the stored bytes without copying them.
        if (level >= std::max(store.mipCount, 1) || offset + (size_t)rowBytes * (size_t)height > store.size)
            return false;
        source = ImageReference(width, height, rowBytes, store.format, store.data + offset);
    }

    // A copy pads the destination's border with the edge texels; other modes blit.
    if (mode == ImageReference::kBlitCopy)
    {
        image->BlitImage(source, ImageReference::kBlitCopy);
        // Padding starts where the copied area ends. A 5x5 source in an 8x8 image fills 5 columns
        // and rows, and the other 3 of each repeat the edge.
        PadImageBorder(*image, std::min(source.GetWidth(), image->GetWidth()),
                       std::min(source.GetHeight(), image->GetHeight()));
    }
    else
        image->BlitImage(source, mode);
    return true;
}

void ExtractMipLevelFromView(const StoreView& source, const StoreView& destination, int imageIndex, int mipLevel,
                             bool allowBlockCopy, bool highQuality)
{
    // Nothing is reported to the caller: on this and the later early returns the destination
    // simply keeps its old bytes.
    if (!HasSize(source) || destination.data == nullptr || mipLevel < 0 || imageIndex < 0 ||
        imageIndex >= std::max(destination.imageCount, 1))
        return;
    const int dstWidth = std::max(destination.width >> mipLevel, 1);
    const int dstHeight = std::max(destination.height >> mipLevel, 1);
    const size_t dstOffset = (size_t)imageIndex * destination.imageSize +
                             (size_t)CalculateMipMapOffset(destination.width, destination.height, destination.format, mipLevel);
    if (IsCompressedTextureFormat(destination.format))
    {
        // Block-compressed destinations take blocks only.
        if (!allowBlockCopy)
            return;
        const int level = PickSourceLevel(source, dstWidth, dstHeight, true);
        const int srcWidth = std::max(source.width >> level, 1);
        const int srcHeight = std::max(source.height >> level, 1);
        const size_t srcOffset = (size_t)imageIndex * source.imageSize +
                                 (size_t)CalculateMipMapOffset(source.width, source.height, source.format, level);
        // Besides guarding the copy, this keeps the two subtractions below from wrapping, as
        // neither offset can exceed its store's size once it passes.
        if (srcOffset + (size_t)CalculateImageSize(srcWidth, srcHeight, source.format) > source.size ||
            dstOffset + (size_t)CalculateImageSize(dstWidth, dstHeight, destination.format) > destination.size)
            return;
        // The copy moves whole blocks; where they reach past either store (odd
        // sizes of formats sized per texel), it goes through zero-padded copies.
        const size_t srcAvailable = source.size - srcOffset, dstAvailable = destination.size - dstOffset;
        const size_t srcBytes = CompressedImageCopyBytes(source.format, srcWidth, srcHeight);
        const size_t dstBytes = CompressedImageCopyBytes(destination.format, dstWidth, dstHeight);
        if (srcBytes <= srcAvailable && dstBytes <= dstAvailable)
        {
            BlitCopyCompressedImage(destination.format, source.data + srcOffset, srcWidth, srcHeight,
                                    destination.data + dstOffset, dstWidth, dstHeight, true);
            return;
        }
        dynamic_array<uint8_t> from(kMemTempAlloc), to(kMemTempAlloc);
        from.resize_initialized(srcBytes, 0);
        std::memcpy(from.data(), source.data + srcOffset, std::min(srcBytes, srcAvailable));
        to.resize_initialized(dstBytes, 0);
        // The destination's current bytes are loaded first, so whatever the block copy leaves
        // alone is written back unchanged.
        std::memcpy(to.data(), destination.data + dstOffset, std::min(dstBytes, dstAvailable));
        BlitCopyCompressedImage(destination.format, from.data(), srcWidth, srcHeight, to.data(), dstWidth, dstHeight,
                                true);
        // Only the bytes the store has room for go back; the part of the last blocks beyond its
        // end is dropped.
        std::memcpy(destination.data + dstOffset, to.data(), std::min(dstBytes, dstAvailable));
        return;
    }
    const int rowBytes = GetRowBytesFromWidthAndFormat(dstWidth, destination.format);
    if (dstOffset + (size_t)rowBytes * (size_t)dstHeight > destination.size)
        return;
    // The target is a window onto the destination's own memory, so the blit writes the level in
    // place and no copy back is needed.
    ImageReference target(dstWidth, dstHeight, rowBytes, destination.format, destination.data + dstOffset);
    ExtractImageFromView(source, &target, highQuality ? ImageReference::kBlitBilinearScale : ImageReference::kBlitCopy,
                         true, imageIndex);
}
} // namespace

bool SharedTextureData::GetCrunchDecompressedTextureData(const SharedTextureData& source)
{
    return Decrunch(View(source), *this);
}

bool SharedTextureData::GetCrunchDecompressedTextureData(const TextureData& source)
{
    return Decrunch(View(source), *this);
}

template<class TData>
void TextureOp<TData>::ExtractMipLevel(const TData* source, TData* destination, int imageIndex, int mipLevel,
                                       bool allowBlockCopy, bool highQuality)
{
    if (source == nullptr || destination == nullptr)
        return;
    ExtractMipLevelFromView(View(*source), View(*destination), imageIndex, mipLevel, allowBlockCopy, highQuality);
}

template<class TData>
bool TextureOp<TData>::ExtractImage(const TData* source, ImageReference* destination, ImageReference::BlitMode mode,
                                    bool pickSourceMip, int imageIndex)
{
    // A null destination is not checked here because ExtractImageFromView rejects it.
    return source != nullptr && ExtractImageFromView(View(*source), destination, mode, pickSourceMip, imageIndex);
}

template<class TData>
void TextureOp<TData>::FillScaledAndPadded(const TData* source, TData* scaled, TData* padded, int levelCount)
{
    if (source == nullptr)
        return;
    const StoreView from = View(*source);
    for (int image = 0; image < from.imageCount; ++image)
    {
        for (int level = 0; level < levelCount; ++level)
        {
            if (scaled != nullptr)
            {
                const StoreView to = View(*scaled);
                const int w = std::max(to.width >> level, 1), h = std::max(to.height >> level, 1);
                const size_t offset = (size_t)image * to.imageSize + (size_t)CalculateMipMapOffset(to.width, to.height, to.format, level);
                const int rowBytes = GetRowBytesFromWidthAndFormat(w, to.format);
                // A scaled level is written only if it exists in the store and fits completely.
                // Block-compressed stores are passed over, since the bilinear blit writes single
                // texels into rows.
                if (HasSize(to) && !IsCompressedTextureFormat(to.format) && image < to.imageCount &&
                    level < std::max(to.mipCount, 1) && offset + (size_t)rowBytes * (size_t)h <= to.size)
                {
                    ImageReference target(w, h, rowBytes, to.format, to.data + offset);
                    ExtractImageFromView(from, &target, ImageReference::kBlitBilinearScale, true, image);
                }
            }
            // Padded levels may take blocks directly and are never filtered, so their texels stay
            // as stored and uncompressed borders repeat the edge.
            if (padded != nullptr)
                ExtractMipLevel(source, padded, image, level, true, false);
        }
    }
}

// The template bodies live here and the header declares these instances extern, so another store
// type needs a View overload, a line here and one in the header.
template struct TextureOp<SharedTextureData>;
template struct TextureOp<TextureData>;
