#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/TextureFormats/TextureFormat.h"

struct ColorRGBA32;

/// True for width >= 1, height >= 1 and a format the image code handles
/// (1-8, 13-21, 23 and ABGR32).
bool CheckImageFormatValid(int width, int height, TextureFormat format);
/// Bytes of one pixel as the image code counts them: the byte table, and 4 for ABGR32.
int GetImageBytesPerPixel(TextureFormat format);

/// A non-owning view on rows of pixels. It keeps its pointer only when the
/// size and format are valid; otherwise the pointer is null and every
/// operation treats the view as empty.
class ImageReference
{
public:
    /// Fixed type: a mode outside the list is defined (and blits nothing).
    enum BlitMode : int
    {
        kBlitCopy = 0,
        kBlitScale = 1,
        kBlitBilinearScale = 2,
        kBlitHighQualityScale = 3
    };

    enum ColorSpace
    {
        kColorSpaceLinear = 0,
        kColorSpaceSRGB = 1
    };

    enum ClearMode
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearAll = 3
    };

    ImageReference() : m_Format(kTexFormatNone), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* image);
    ImageReference(int width, int height, TextureFormat format);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + (ptrdiff_t)y * m_RowBytes; }

    bool IsValidImage() const;
    bool NeedsReformat(int width, int height, TextureFormat format) const;
    /// The sub-view of the given rectangle, clipped to this view.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    void FlipImageY();
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearAll);
    /// Copies source into this view, converting format and, by mode, size.
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    void BlitImage(const ImageReference& source, ColorSpace colorSpace, BlitMode mode);
    /// Copies source with its top-left corner at (x, y), clipped, never scaling.
    void BlitImage(int x, int y, const ImageReference& source);

protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    uint8_t* m_Image;
};

/// Equal size, row bytes and format, and the same row bytes x height bytes
/// (padding included), or both pointers null.
bool operator==(const ImageReference& a, const ImageReference& b);
inline bool operator!=(const ImageReference& a, const ImageReference& b)
{
    return !(a == b);
}

/// An image that owns its pixels: rows without padding, allocated under the
/// NewDelete label with 16 spare bytes behind the last row. Sizes whose row
/// bytes or total bytes do not fit 32 bits get no block.
class Image : public ImageReference
{
public:
    Image() {}
    Image(int width, int height, TextureFormat format);
    Image(int width, int height, int rowBytes, TextureFormat format, const void* pixels);
    ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /// Changes size and format; the block is kept when the new size fits and
    /// shrinking is not allowed, or when the size is the same.
    void SetImage(int width, int height, TextureFormat format, bool shrinkAllowed);
    /// Takes source's size and format and copies its pixels.
    void SetImage(const ImageReference& source, bool shrinkAllowed);
    /// Replaces the block with one of the new size and format holding source
    /// blitted by mode; source may be this image.
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                       BlitMode mode = kBlitCopy);
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);

private:
    static uint8_t* AllocateBlock(int width, int height, TextureFormat format);
    static void FreeBlock(uint8_t* block);
};

/// Fills the mip levels behind level 0 of a 2D or volume chain in place.
void CreateMipMap(uint8_t* pixels, int width, int height, int depth, TextureFormat format);

/// Fills everything outside the top-left width x height region by edge
/// replication. A region without a full row or column writes nothing.
void PadImageBorder(ImageReference& image, int width, int height);

/// The resampler's allocation hooks: allocate (size, user data), free (pointer, user data), user data.
struct StbAllocHooks
{
    void* (*allocate)(size_t size, void* userData);
    void (*free)(void* ptr, void* userData);
    void* userData;
};

/// Resampler scratch memory: TempAlloc, 16-byte aligned.
void* StbAlloc(size_t size, void* userData);
void StbFree(void* ptr, void* userData);
/// The hooks the high-quality blit hands the resampler; {StbAlloc, StbFree, null}.
StbAllocHooks& GetImageResizeAllocHooks();

/// The resampler library's allocation entries: forward to the record's hooks.
void* stbAllocImpl(size_t size, void* hooks);
void stbFreeImpl(void* ptr, void* hooks);
