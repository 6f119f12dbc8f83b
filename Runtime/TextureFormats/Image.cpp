/*
 * Wraps rectangles of uncompressed pixels as views and owned images, and copies, scales, clears,
 * pads and mips them. The view methods test for a null pointer and hand the pixel work to the
 * prcore blitter; only high-quality scaling goes to the resampler, through temporary images when
 * the two sides do not share a suitable format. An owned image adds a tightly packed block to the
 * view and gives it up when it is resized, reformatted or destroyed. Failure shows only as a null
 * m_Image, so test the pointer after constructing or resizing.
 */
#include "Runtime/TextureFormats/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/TextureFormats/Blitter.h"
#include "Runtime/TextureFormats/ImageResize.h"

namespace
{
// Both ranges rest on the numeric order of the enumerators, so a format added inside one of them
// is accepted here without any edit.
bool IsHandledFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24)
        || (format >= kTexFormatRGBA4444 && format <= kTexFormatFormat21) || format == kTexFormatRGBFloat
        || format == kTexFormatABGR32;
}

// Row bytes and total bytes of a tightly packed image; false when either leaves 32 bits.
bool PackedSizes(int width, int height, TextureFormat format, int& rowBytes, int& totalBytes)
{
    // The outputs are cut to int, so they mean something only when the answer is true: 65536 x
    // 8192 pixels of 4 bytes make 2147483648, one more than an int holds. The 16 leaves room for
    // the spare bytes of AllocateBlock. A negative width passes, so the callers also need
    // CheckImageFormatValid.
    const int64_t row = (int64_t)width * GetImageBytesPerPixel(format);
    const int64_t total = row * height;
    rowBytes = (int)row;
    totalBytes = (int)total;
    return row <= INT_MAX && total <= INT_MAX - 16;
}
}

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width >= 1 && height >= 1 && IsHandledFormat(format);
}

int GetImageBytesPerPixel(TextureFormat format)
{
    return format == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(format);
}

// ---- ImageReference -------------------------------------------------------

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* image)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (image != nullptr && CheckImageFormatValid(width, height, format))
        m_Image = (uint8_t*)image;
}

ImageReference::ImageReference(int width, int height, TextureFormat format)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes((int)((int64_t)width * GetImageBytesPerPixel(format)))
    , m_Image(nullptr)
{
}

bool ImageReference::IsValidImage() const
{
    return m_Image != nullptr && CheckImageFormatValid(m_Width, m_Height, m_Format);
}

bool ImageReference::NeedsReformat(int width, int height, TextureFormat format) const
{
    return width != m_Width || height != m_Height || format != m_Format;
}

// The result points into the same pixels with the same row bytes, so it must not outlive them. On
// a view 8 pixels wide, x = 6 and width = 4 give x0 = 6 and x1 = min(10, 8) = 8, a width of 2.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int y0 = y < 0 ? 0 : std::min(y, m_Height);
    // Summed in 64 bits so that a huge width cannot wrap round to a negative edge.
    const int x1 = (int)std::min<int64_t>((int64_t)x0 + width, m_Width);
    const int y1 = (int)std::min<int64_t>((int64_t)y0 + height, m_Height);
    // An empty overlap becomes 0 here, and the constructor then refuses the pointer.
    const int clippedWidth = std::max(x1 - x0, 0);
    const int clippedHeight = std::max(y1 - y0, 0);
    uint8_t* start = m_Image + (ptrdiff_t)y0 * m_RowBytes + (ptrdiff_t)x0 * GetImageBytesPerPixel(m_Format);
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, start);
}

void ImageReference::FlipImageY()
{
    if (m_Image != nullptr)
        prcore::FlipImageY(*this);
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (m_Image != nullptr)
        prcore::ClearImage(*this, color, mode);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    BlitImage(source, kColorSpaceLinear, mode);
}

void ImageReference::BlitImage(int x, int y, const ImageReference& source)
{
    if (m_Image != nullptr && source.m_Image != nullptr)
        prcore::BlitImage(source, *this, x, y);
}

bool operator==(const ImageReference& a, const ImageReference& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetRowBytes() != b.GetRowBytes()
        || a.GetFormat() != b.GetFormat())
        return false;
    if (a.GetImageData() == nullptr || b.GetImageData() == nullptr)
        return a.GetImageData() == b.GetImageData();
    // A count of zero or less is settled before memcmp, where the cast would turn a negative one
    // into a huge size.
    const int64_t bytes = (int64_t)a.GetRowBytes() * a.GetHeight();
    return bytes <= 0 || memcmp(a.GetImageData(), b.GetImageData(), (size_t)bytes) == 0;
}

// ---- High-quality resampling ----------------------------------------------

namespace
{
// How the resampler sees a pixel: alphaChannel is the index inside it, 0 for alpha-first formats
// and -1 where there is no alpha.
struct WorkingLayout
{
    TextureFormat format;
    int channels;
    int alphaChannel;
    bool isFloat;
};

// The working format of a resample: the first rule that names either side.
bool ChooseWorkingFormat(TextureFormat s, TextureFormat d, WorkingLayout& layout)
{
    struct Rule
    {
        TextureFormat match;
        WorkingLayout layout;
    };
    // Order decides, since the first rule naming either side wins. RGBAFloat to RGBA32 meets the
    // RGBA32 rule first and is resampled in 8 bits; RGBA32 to RGB24 drops alpha before scaling.
    // The packed 16-bit formats map to wider ones, because the resampler is given whole bytes or
    // floats per channel.
    static const Rule kRules[] = {
        {kTexFormatAlpha8, {kTexFormatAlpha8, 1, 0, false}},
        {kTexFormatRGB24, {kTexFormatRGB24, 3, -1, false}},
        {kTexFormatBGR24, {kTexFormatBGR24, 3, -1, false}},
        {kTexFormatRGBA32, {kTexFormatRGBA32, 4, 3, false}},
        {kTexFormatBGRA32, {kTexFormatBGRA32, 4, 3, false}},
        {kTexFormatARGB32, {kTexFormatARGB32, 4, 0, false}},
        {kTexFormatRGBFloat, {kTexFormatRGBFloat, 3, -1, true}},
        {kTexFormatARGBFloat, {kTexFormatARGBFloat, 4, 0, true}},
        {kTexFormatRGBAFloat, {kTexFormatRGBAFloat, 4, 3, true}},
        {kTexFormatARGB4444, {kTexFormatARGB32, 4, 0, false}},
        {kTexFormatRGBA4444, {kTexFormatRGBA32, 4, 3, false}},
        {kTexFormatRGB565, {kTexFormatRGB24, 3, -1, false}},
    };
    for (const Rule& rule : kRules)
    {
        if (s == rule.match || d == rule.match)
        {
            layout = rule.layout;
            return true;
        }
    }
    return false;
}

void Resample(const ImageReference& source, const ImageReference& dest, const WorkingLayout& layout, bool srgb)
{
    // Null pixels can come from a temporary that got no block, so BlitHighQuality need not test
    // before each call.
    if (source.GetImageData() == nullptr || dest.GetImageData() == nullptr)
        return;
    ImageResizeRequest request;
    request.input = source.GetImageData();
    request.inputWidth = source.GetWidth();
    request.inputHeight = source.GetHeight();
    request.inputRowBytes = source.GetRowBytes();
    request.output = dest.GetImageData();
    request.outputWidth = dest.GetWidth();
    request.outputHeight = dest.GetHeight();
    request.outputRowBytes = dest.GetRowBytes();
    request.isFloat = layout.isFloat;
    request.channels = layout.channels;
    request.alphaChannel = layout.alphaChannel;
    request.srgb = srgb;
    ResizeImagePixels(request);
}

// Picks one of four routes so that the resampler sees the same format on both ends. RGB565 to
// ARGB4444, for example, needs both temporaries: convert to ARGB32, resample, then convert down.
void BlitHighQuality(const ImageReference& source, ImageReference& dest, ImageReference::ColorSpace colorSpace)
{
    const TextureFormat s = source.GetFormat();
    const TextureFormat d = dest.GetFormat();
    WorkingLayout layout;
    if (!ChooseWorkingFormat(s, d, layout))
        return;
    const bool srgb = colorSpace != ImageReference::kColorSpaceLinear;
    const TextureFormat w = layout.format;
    if (w == s && w == d)
    {
        Resample(source, dest, layout, srgb);
    }
    else if (w == s)
    {
        Image scaled(dest.GetWidth(), dest.GetHeight(), s);
        Resample(source, scaled, layout, srgb);
        if (scaled.GetImageData() != nullptr)
            dest.BlitImage(scaled, ImageReference::kBlitCopy);
    }
    else if (w == d)
    {
        Image converted(source.GetWidth(), source.GetHeight(), d);
        converted.BlitImage(source, ImageReference::kBlitCopy);
        Resample(converted, dest, layout, srgb);
    }
    else
    {
        Image converted(source.GetWidth(), source.GetHeight(), w);
        converted.BlitImage(source, ImageReference::kBlitCopy);
        Image scaled(dest.GetWidth(), dest.GetHeight(), w);
        Resample(converted, scaled, layout, srgb);
        if (scaled.GetImageData() != nullptr)
            dest.BlitImage(scaled, ImageReference::kBlitCopy);
    }
}
}

void ImageReference::BlitImage(const ImageReference& source, ColorSpace colorSpace, BlitMode mode)
{
    // The unsigned cast turns a negative mode into a large number, so one comparison refuses modes
    // on both sides of the list.
    if (m_Image == nullptr || source.m_Image == nullptr || (unsigned)mode > kBlitHighQualityScale)
        return;
    if (mode == kBlitHighQualityScale)
        BlitHighQuality(source, *this, colorSpace);
    else
        prcore::BlitImage(source, *this, mode);
}

// ---- Image ------------------------------------------------------------------

uint8_t* Image::AllocateBlock(int width, int height, TextureFormat format)
{
    int rowBytes, totalBytes;
    if (!CheckImageFormatValid(width, height, format) || !PackedSizes(width, height, format, rowBytes, totalBytes))
        return nullptr;
    return (uint8_t*)ORVEL_MALLOC_NULL(kMemNewDelete, (size_t)totalBytes + 16);
}

void Image::FreeBlock(uint8_t* block)
{
    ORVEL_FREE(kMemNewDelete, block);
}

Image::Image(int width, int height, TextureFormat format)
    : ImageReference(width, height, format)
{
    m_Image = AllocateBlock(width, height, format);
}

Image::Image(int width, int height, int rowBytes, TextureFormat format, const void* pixels)
    : ImageReference(width, height, format)
{
    m_Image = AllocateBlock(width, height, format);
    // rowBytes describes the caller's pixels, not this image: the copy repacks padded rows into
    // tight ones.
    if (m_Image != nullptr && pixels != nullptr)
        BlitImage(ImageReference(width, height, rowBytes, format, const_cast<void*>(pixels)), kBlitCopy);
}

Image::~Image()
{
    FreeBlock(m_Image);
}

void Image::SetImage(int width, int height, TextureFormat format, bool shrinkAllowed)
{
    // Taken before the members change, since the old numbers tell how much the block holds. Both
    // sizes count one pixel extra: 4 x 4 RGBA32 gives 64 + 4 = 68 and 8 x 8 Alpha8 gives 64 + 1 =
    // 65, so that change keeps the block unless shrinking is allowed.
    const int64_t oldSize = GetImageBytesPerPixel(m_Format) + (int64_t)m_Height * m_RowBytes;
    const int bytesPerPixel = GetImageBytesPerPixel(format);
    int rowBytes, totalBytes;
    const bool fits = PackedSizes(width, height, format, rowBytes, totalBytes);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    const int64_t newSize = (int64_t)rowBytes * height + bytesPerPixel;
    // An image of an invalid size or format holds no block, whatever the sizes say.
    const bool valid = fits && CheckImageFormatValid(width, height, format);
    // A kept block is neither cleared nor rearranged, so the old bytes show through under the new
    // layout until the caller writes pixels.
    if (valid && ((newSize <= oldSize && !shrinkAllowed) || newSize == oldSize))
        return;
    // The old pixels are lost here. If the allocation then fails, the image keeps its new numbers
    // with a null pointer.
    FreeBlock(m_Image);
    m_Image = AllocateBlock(width, height, format);
}

void Image::SetImage(const ImageReference& source, bool shrinkAllowed)
{
    if (&source == this)
        return;
    // The source is read only after the block may have been replaced, so it has to have pixels of
    // its own.
    SetImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), shrinkAllowed);
    if (m_Image != nullptr && source.GetImageData() != nullptr)
        BlitImage(source, kBlitCopy);
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, BlitMode mode)
{
    // The new block is filled before this image changes. That is what lets source be this image,
    // and a failed allocation leaves everything as it was.
    uint8_t* block = AllocateBlock(width, height, format);
    if (block == nullptr)
        return;
    int rowBytes, totalBytes;
    PackedSizes(width, height, format, rowBytes, totalBytes);
    ImageReference target(width, height, rowBytes, format, block);
    target.BlitImage(source, kColorSpaceLinear, mode);
    FreeBlock(m_Image);
    m_Image = block;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatImage(*this, width, height, format, mode);
}

// ---- Mip chains and padding -------------------------------------------------

void CreateMipMap(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    // Levels lie tightly one behind the other, and the buffer must have room for all of them: a 4
    // x 4 RGBA32 image has level 1 at byte 64 and level 2 at 64 + 16 = 80. Each level is made from
    // the one before it, so level 0 must be filled first.
    const int levels = CalculateMipMapCount3D(width, height, depth);
    if (levels < 2 || pixels == nullptr || !CheckImageFormatValid(1, 1, format))
        return;
    const size_t bpp = (size_t)GetImageBytesPerPixel(format);
    uint8_t* scratch = nullptr;
    size_t offset = 0;
    int w = width, h = height, d = std::max(depth, 1);
    for (int level = 0; level < levels - 1; ++level)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = (size_t)w * h * bpp;
        const size_t nextSliceBytes = (size_t)nw * nh * bpp;
        uint8_t* source = pixels + offset;
        uint8_t* next = source + (size_t)d * sliceBytes;
        // Also taken by a volume whose depth has come down to 1: from 8 x 8 x 2, level 1 merges
        // two slices and the later levels are scaled plainly.
        if (d < 2)
        {
            ImageReference to(nw, nh, (int)(nw * bpp), format, next);
            to.BlitImage(ImageReference(w, h, (int)(w * bpp), format, source), ImageReference::kBlitBilinearScale);
        }
        else
        {
            // Allocated at the first volume level, whose target slice is the largest, so later
            // levels fit into the same memory.
            if (scratch == nullptr)
            {
                scratch = (uint8_t*)ORVEL_MALLOC_NULL(kMemTempAlloc, nextSliceBytes + bpp);
                if (scratch == nullptr)
                    return;
            }
            ImageReference scratchView(nw, nh, (int)(nw * bpp), format, scratch);
            // Slices 2z and 2z + 1 are shrunk separately, then merged into slice z. With depth 5,
            // nd is 2, so slices 0 to 3 are used and the last is left out.
            for (int z = 0; z < nd; ++z)
            {
                uint8_t* out = next + (size_t)z * nextSliceBytes;
                ImageReference to(nw, nh, (int)(nw * bpp), format, out);
                to.BlitImage(ImageReference(w, h, (int)(w * bpp), format, source + (size_t)(2 * z) * sliceBytes),
                             ImageReference::kBlitBilinearScale);
                scratchView.BlitImage(
                    ImageReference(w, h, (int)(w * bpp), format, source + (size_t)(2 * z + 1) * sliceBytes),
                    ImageReference::kBlitBilinearScale);
                for (size_t i = 0; i < nextSliceBytes; ++i)
                    out[i] = (uint8_t)((out[i] + scratch[i]) >> 1);
            }
        }
        offset += (size_t)d * sliceBytes;
        w = nw;
        h = nh;
        d = nd;
    }
    ORVEL_FREE(kMemTempAlloc, scratch);
}

void PadImageBorder(ImageReference& image, int width, int height)
{
    const int imageWidth = image.GetWidth();
    const int imageHeight = image.GetHeight();
    if (image.GetImageData() == nullptr || width < 1 || height < 1)
        return;
    width = std::min(width, imageWidth);
    height = std::min(height, imageHeight);
    const size_t bpp = (size_t)GetImageBytesPerPixel(image.GetFormat());
    // Columns come first because the lower rows copy the whole last valid row, right part
    // included. In a 4 x 4 image with a 3 x 2 region, column 3 of rows 0 and 1 takes the pixel of
    // column 2, then rows 2 and 3 copy row 1.
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + (width - 1) * bpp;
        for (int x = width; x < imageWidth; ++x)
            memcpy(row + x * bpp, edge, bpp);
    }
    const uint8_t* lastValid = image.GetRowPtr(height - 1);
    for (int y = height; y < imageHeight; ++y)
        memcpy(image.GetRowPtr(y), lastValid, imageWidth * bpp);
}

// ---- Resampler allocation hooks ---------------------------------------------

void* StbAlloc(size_t size, void*)
{
    return ORVEL_MALLOC_NULL(kMemTempAlloc, size);
}

void StbFree(void* ptr, void*)
{
    ORVEL_FREE(kMemTempAlloc, ptr);
}

StbAllocHooks& GetImageResizeAllocHooks()
{
    // Built on the first call and handed out by reference, so a change to the record reaches later
    // resizes.
    static StbAllocHooks hooks = {&StbAlloc, &StbFree, nullptr};
    return hooks;
}

// hooks is the context given to the resampler, here the record from GetImageResizeAllocHooks. It
// is used unchecked, so it must not be null.
void* stbAllocImpl(size_t size, void* hooks)
{
    const StbAllocHooks* record = (const StbAllocHooks*)hooks;
    return record->allocate(size, record->userData);
}

void stbFreeImpl(void* ptr, void* hooks)
{
    const StbAllocHooks* record = (const StbAllocHooks*)hooks;
    record->free(ptr, record->userData);
}
