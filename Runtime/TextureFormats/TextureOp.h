#pragma once

#include "Runtime/TextureFormats/Image.h"

class SharedTextureData;
struct TextureData;

/// Pixel operations over a texture's stored pixels, for both stores: the shared
/// store of a texture and the plain description the streamed upload fills.
template<class TData>
struct TextureOp
{
    /// Fills level mipLevel of image imageIndex of destination from source:
    /// block-wise when allowBlockCopy and the destination is block-compressed,
    /// else through ExtractImage (bilinear when highQuality, else copied and
    /// padded). Nothing when the source has no size.
    static void ExtractMipLevel(const TData* source, TData* destination, int imageIndex, int mipLevel,
                                bool allowBlockCopy, bool highQuality);
    /// Blits image imageIndex of source (its first level, or with pickSourceMip
    /// the level nearest the destination's size) into destination; crunched and
    /// block-compressed sources are decoded first. False when they cannot be.
    static bool ExtractImage(const TData* source, ImageReference* destination, ImageReference::BlitMode mode,
                             bool pickSourceMip, int imageIndex);
    /// Fills levelCount levels of every image of scaled (bilinear, unless null)
    /// and padded from source.
    static void FillScaledAndPadded(const TData* source, TData* scaled, TData* padded, int levelCount);
};

extern template struct TextureOp<SharedTextureData>;
extern template struct TextureOp<TextureData>;
