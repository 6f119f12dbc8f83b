/*
 * Reads and writes pixels in raw image memory whose format is known at run time. Reads go through
 * the DecodePixel overloads and writes through the Encode functions, which know the channel
 * layouts. Functions for single pixels first wrap or clamp the coordinates, while those for
 * rectangles reject any that reach outside the image. DXT data can be read but not written:
 * HandleDecompression unpacks the blocks around the wanted pixels into a temporary buffer that its
 * caller must free. Unsupported formats are logged, and a single-pixel read then gives opaque
 * white.
 */
#include "Runtime/Textures/PixelAccess.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Half.h"
#include "Runtime/TextureFormats/Image.h"

const char* const kUnsupportedGetPixelOpFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";
const char* const kUnsupportedSetPixelOpFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

namespace
{
// ---------------------------------------------------------------- channels

/// Float to a field of max bits: below 0 gives 0, above 1 the maximum, else v x max + 0.5 truncated.
inline uint32_t FloatToField(float v, float max)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 instead of
    // reaching the integer cast.
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return (uint32_t)max;
    // Adding 0.5 rounds to the nearest step: 0.5 in a 4-bit field is 7.5 + 0.5, so 8.
    return (uint32_t)(v * max + 0.5f);
}

inline uint8_t FloatToByte(float v)
{
    return (uint8_t)FloatToField(v, 255.0f);
}

/// Float or half channel read as a byte: raised to at least 0, above 1 gives 255.
inline uint8_t ClampedFloatToByte(float v)
{
    // The negated test turns NaN into 0 as well.
    if (!(v > 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        return 255;
    return (uint8_t)(v * 255.0f + 0.5f);
}

inline float ByteToFloat(uint8_t b)
{
    return (float)b / 255.0f;
}

// Scale the largest field value, 15, 31 or 63, to about 1.0.
const float kNibbleToFloat = 1.0f / 15.0f;
const float k5BitToFloat = 1.0f / 31.0f;
const float k6BitToFloat = 1.0f / 63.0f;
// Nearest float to 1/255; 255 times this still rounds to exactly 1.0.
const float kByteToFloatFactor = 0.003921569f;

inline uint16_t Load16(const unsigned char* p)
{
    // Copied with memcpy because a pixel address need not be aligned for a 16-bit access. The
    // value is in the machine's own byte order.
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

inline void Store16(unsigned char* p, uint16_t v)
{
    memcpy(p, &v, 2);
}

// The index counts channels, not bytes: index 2 reads bytes 8 to 11.
inline float LoadFloat(const unsigned char* p, int index)
{
    float v;
    memcpy(&v, p + index * 4, 4);
    return v;
}

inline void StoreFloat(unsigned char* p, int index, float v)
{
    memcpy(p + index * 4, &v, 4);
}

// Channels are two bytes apart here, so index 3 reads bytes 6 and 7.
inline float LoadHalf(const unsigned char* p, int index)
{
    return half::ToFloat(Load16(p + index * 2));
}

inline void StoreHalf(unsigned char* p, int index, float v)
{
    Store16(p + index * 2, FloatToHalf(v));
}

// Repeats the top bits in the free low bits so that the full range is reached: 31 gives 248 | 7 =
// 255 and 16 gives 128 | 4 = 132. The input must be within 0 to 31.
inline uint8_t Expand5(uint32_t v)
{
    return (uint8_t)((v << 3) | (v >> 2));
}

// Same idea for six bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
inline uint8_t Expand6(uint32_t v)
{
    return (uint8_t)((v << 2) | (v >> 4));
}

// ---------------------------------------------------------------- decoding

/// Decodes one pixel as floats; false for a format without a reader.
inline __attribute__((always_inline)) bool DecodePixel(const unsigned char* p, TextureFormat format, ColorRGBAf& c)
{
    // On false c is left untouched, which ReadPixel and GetImagePixel rely on: they fill it with
    // opaque white beforehand.
    switch (format)
    {
        case kTexFormatAlpha8:
            // An alpha-only pixel reads as white with that alpha.
            c = ColorRGBAf(1.0f, 1.0f, 1.0f, ByteToFloat(p[0]));
            return true;
        case kTexFormatARGB4444:
        {
            const uint16_t w = Load16(p);
            // The fields are cut from a 16-bit word with alpha on top: 0x8F01 gives a = 8/15, r =
            // 1, g = 0 and b = 1/15.
            c = ColorRGBAf(((w >> 8) & 15) * kNibbleToFloat, ((w >> 4) & 15) * kNibbleToFloat,
                           (w & 15) * kNibbleToFloat, ((w >> 12) & 15) * kNibbleToFloat);
            return true;
        }
        case kTexFormatRGBA4444:
        {
            const uint16_t w = Load16(p);
            c = ColorRGBAf(((w >> 12) & 15) * kNibbleToFloat, ((w >> 8) & 15) * kNibbleToFloat,
                           ((w >> 4) & 15) * kNibbleToFloat, (w & 15) * kNibbleToFloat);
            return true;
        }
        case kTexFormatRGB24:
            c = ColorRGBAf(ByteToFloat(p[0]), ByteToFloat(p[1]), ByteToFloat(p[2]), 1.0f);
            return true;
        case kTexFormatRGBA32:
            c = ColorRGBAf(ByteToFloat(p[0]), ByteToFloat(p[1]), ByteToFloat(p[2]), ByteToFloat(p[3]));
            return true;
        case kTexFormatARGB32:
            // Here the name gives the order of bytes in memory, with alpha at the lowest address,
            // whatever the machine's byte order.
            c = ColorRGBAf(ByteToFloat(p[1]), ByteToFloat(p[2]), ByteToFloat(p[3]), ByteToFloat(p[0]));
            return true;
        case kTexFormatARGBFloat:
            c = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
            return true;
        case kTexFormatRGB565:
        {
            const uint16_t w = Load16(p);
            // The top field needs no mask, since the shift leaves just its five bits.
            c = ColorRGBAf((w >> 11) * k5BitToFloat, ((w >> 5) & 63) * k6BitToFloat, (w & 31) * k5BitToFloat, 1.0f);
            return true;
        }
        case kTexFormatBGR24:
            c = ColorRGBAf(ByteToFloat(p[2]), ByteToFloat(p[1]), ByteToFloat(p[0]), 1.0f);
            return true;
        case kTexFormatBGRA32:
            c = ColorRGBAf(ByteToFloat(p[2]), ByteToFloat(p[1]), ByteToFloat(p[0]), ByteToFloat(p[3]));
            return true;
        case kTexFormatRHalf:
            // Channels that the format lacks read as 1, alpha included. Stored float and half
            // values are passed on unclamped, so they may lie outside 0 to 1.
            c = ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f);
            return true;
        case kTexFormatRGHalf:
            c = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f);
            return true;
        case kTexFormatRGBAHalf:
            c = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3));
            return true;
        case kTexFormatRFloat:
            c = ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f);
            return true;
        case kTexFormatRGFloat:
            c = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f);
            return true;
        case kTexFormatRGBAFloat:
            c = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
            return true;
        case kTexFormatRGBFloat:
            c = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f);
            return true;
        default:
            return false;
    }
}

inline bool IsFloatOrHalfReadFormat(TextureFormat format)
{
    // The range test relies on the order of the enum: a format placed between RHalf and RGBAFloat
    // would count as float or half. The other two float formats are tested by name.
    return format == kTexFormatARGBFloat || (format >= kTexFormatRHalf && format <= kTexFormatRGBAFloat)
        || format == kTexFormatRGBFloat;
}

/// Decodes one pixel as bytes; false for a format without a reader.
inline __attribute__((always_inline)) bool DecodePixel(const unsigned char* p, TextureFormat format, ColorRGBA32& c)
{
    switch (format)
    {
        case kTexFormatAlpha8:
            c = ColorRGBA32(255, 255, 255, p[0]);
            return true;
        case kTexFormatARGB4444:
        {
            const uint16_t w = Load16(p);
            // Times 17 repeats the nibble in both halves of the byte: 8 gives 136 and 15 gives
            // 255.
            c = ColorRGBA32(((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17, ((w >> 12) & 15) * 17);
            return true;
        }
        case kTexFormatRGBA4444:
        {
            const uint16_t w = Load16(p);
            c = ColorRGBA32(((w >> 12) & 15) * 17, ((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17);
            return true;
        }
        case kTexFormatRGB24:
            c = ColorRGBA32(p[0], p[1], p[2], 255);
            return true;
        case kTexFormatRGBA32:
            c = ColorRGBA32(p[0], p[1], p[2], p[3]);
            return true;
        case kTexFormatARGB32:
            c = ColorRGBA32(p[1], p[2], p[3], p[0]);
            return true;
        case kTexFormatRGB565:
        {
            const uint16_t w = Load16(p);
            c = ColorRGBA32(Expand5(w >> 11), Expand6((w >> 5) & 63), Expand5(w & 31), 255);
            return true;
        }
        case kTexFormatBGR24:
            c = ColorRGBA32(p[2], p[1], p[0], 255);
            return true;
        case kTexFormatBGRA32:
            c = ColorRGBA32(p[2], p[1], p[0], p[3]);
            return true;
        default:
        {
            if (!IsFloatOrHalfReadFormat(format))
                return false;
            // Float and half formats go through the float reader and are then clamped, so a stored
            // 3.5 becomes 255. The result of that call can be ignored, because the test above
            // admits formats that it reads.
            ColorRGBAf f;
            DecodePixel(p, format, f);
            c = ColorRGBA32(ClampedFloatToByte(f.r), ClampedFloatToByte(f.g), ClampedFloatToByte(f.b),
                            ClampedFloatToByte(f.a));
            return true;
        }
    }
}

// ---------------------------------------------------------------- encoding

inline __attribute__((always_inline)) bool EncodeBytes(unsigned char* p, const ColorRGBA32& c, TextureFormat format)
{
    // False means that nothing was written, so WritePixel can go on to try EncodeFloats.
    switch (format)
    {
        case kTexFormatAlpha8:
            p[0] = c.a;
            return true;
        case kTexFormatARGB4444:
            // Keeps the top four bits of each byte without rounding: 15 becomes 0, whereas the
            // float path in EncodePixel rounds 15/255 to 1.
            Store16(p, (uint16_t)((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)));
            return true;
        case kTexFormatRGBA4444:
            Store16(p, (uint16_t)((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4)));
            return true;
        case kTexFormatRGB24:
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
            return true;
        case kTexFormatRGBA32:
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            return true;
        case kTexFormatARGB32:
            p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
            return true;
        case kTexFormatRGB565:
            // Drops the low 3, 2 and 3 bits. A red of 200 is stored as 25 and read back by Expand5
            // as 206.
            Store16(p, (uint16_t)((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)));
            return true;
        case kTexFormatBGR24:
            p[0] = c.b, p[1] = c.g, p[2] = c.r;
            return true;
        case kTexFormatBGRA32:
            p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
            return true;
        case kTexFormatABGR32:
            p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r;
            return true;
        default:
            return false;
    }
}

/// Stores the float channels in a float or half format; false for any other.
inline __attribute__((always_inline)) bool EncodeFloats(unsigned char* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
        // Channels that the format has no room for are dropped.
        case kTexFormatRHalf:
            StoreHalf(p, 0, c.r);
            return true;
        case kTexFormatRGHalf:
            StoreHalf(p, 0, c.r), StoreHalf(p, 1, c.g);
            return true;
        case kTexFormatRGBAHalf:
            StoreHalf(p, 0, c.r), StoreHalf(p, 1, c.g), StoreHalf(p, 2, c.b), StoreHalf(p, 3, c.a);
            return true;
        case kTexFormatRFloat:
            StoreFloat(p, 0, c.r);
            return true;
        case kTexFormatRGFloat:
            StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g);
            return true;
        case kTexFormatRGBAFloat:
            StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g), StoreFloat(p, 2, c.b), StoreFloat(p, 3, c.a);
            return true;
        case kTexFormatRGBFloat:
            StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g), StoreFloat(p, 2, c.b);
            return true;
        default:
            return false;
    }
}

inline __attribute__((always_inline)) bool EncodePixel(unsigned char* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8:
            p[0] = FloatToByte(c.a);
            return true;
        case kTexFormatARGB4444:
            // Each field is rounded straight from the float, not by way of a byte. FloatToField
            // never exceeds its maximum, so the shifted fields cannot run into each other.
            Store16(p, (uint16_t)(FloatToField(c.a, 15) << 12 | FloatToField(c.r, 15) << 8
                                  | FloatToField(c.g, 15) << 4 | FloatToField(c.b, 15)));
            return true;
        case kTexFormatRGBA4444:
            Store16(p, (uint16_t)(FloatToField(c.r, 15) << 12 | FloatToField(c.g, 15) << 8
                                  | FloatToField(c.b, 15) << 4 | FloatToField(c.a, 15)));
            return true;
        case kTexFormatRGB565:
            Store16(p, (uint16_t)(FloatToField(c.r, 31) << 11 | FloatToField(c.g, 63) << 5 | FloatToField(c.b, 31)));
            return true;
        case kTexFormatARGBFloat:
            // Alpha comes first in this layout, matching the order in DecodePixel.
            StoreFloat(p, 0, c.a), StoreFloat(p, 1, c.r), StoreFloat(p, 2, c.g), StoreFloat(p, 3, c.b);
            return true;
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatBGRA32:
        case kTexFormatABGR32:
            // Rounds to bytes here and leaves the channel order to EncodeBytes.
            return EncodeBytes(p, ColorRGBA32(FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b), FloatToByte(c.a)),
                               format);
        default:
            return EncodeFloats(p, c, format);
    }
}

inline bool IsDXTCompressed(TextureFormat format)
{
    // Covers the block formats that this code can read. Other compressed formats are caught
    // afterwards by IsCompressedTextureFormat and refused.
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The two overloads let the templates below store an unpacked DXT pixel in either colour type.
inline void ConvertDecoded(uint32_t pixel, ColorRGBA32& out)
{
    out = ColorRGBA32(pixel);
}

inline void ConvertDecoded(uint32_t pixel, ColorRGBAf& out)
{
    const ColorRGBA32 c(pixel);
    out = ColorRGBAf(ByteToFloat(c.r), ByteToFloat(c.g), ByteToFloat(c.b), ByteToFloat(c.a));
}

// Declared without a general body, so a colour type other than the two below does not link.
template<class ColorType>
ColorType OpaqueWhite();
template<>
ColorRGBA32 OpaqueWhite<ColorRGBA32>()
{
    return ColorRGBA32(255, 255, 255, 255);
}
template<>
ColorRGBAf OpaqueWhite<ColorRGBAf>()
{
    return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

inline const unsigned char* PixelAddress(const unsigned char* data, int width, TextureFormat format, int x, int y)
{
    // Widened before multiplying: a row of 16384 RGBAFloat pixels takes 262144 bytes, so from row
    // 8192 on the offset no longer fits an int.
    return data + (ptrdiff_t)y * GetRowBytesFromWidthAndFormat(width, format)
        + (ptrdiff_t)x * GetBytesFromTextureFormat(format);
}

/// Whether the rectangle lies inside the image; otherwise logs the last failed check.
bool CheckRectangle(int width, int height, int x, int y, int blockWidth, int blockHeight, bool detailed)
{
    // Summed in 64 bits, as x near the int maximum plus a block width would overflow and could
    // seem to lie inside.
    const int64_t right = (int64_t)x + blockWidth, top = (int64_t)y + blockHeight;
    if (x >= 0 && y >= 0 && right >= 0 && top >= 0 && right <= width && top <= height)
        return true;
    if (!detailed)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // A column of 3 with a block width of 2 in an image 4 wide gives "(3 + 2 > 4)". Later checks
    // overwrite the text of earlier ones.
    char message[255] = "Texture rectangle is out of bounds";
    if (x < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    if (right > width)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (top > height)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight,
                 height);
    ErrorString(message);
    return false;
}

// Expects a rectangle that CheckRectangle has accepted, as nothing is tested here. The format is a
// template argument, so the switch of the inlined DecodePixel can be settled at compile time
// instead of for every pixel.
template<TextureFormat kFormat, class ColorType>
void ReadBlockRows(const unsigned char* data, int width, int x, int y, int blockWidth, int blockHeight,
                   ColorType* colors)
{
    const int bpp = GetBytesFromTextureFormat(kFormat);
    const ptrdiff_t rowBytes = GetRowBytesFromWidthAndFormat(width, kFormat);
    for (int row = 0; row < blockHeight; ++row)
    {
        const unsigned char* src = data + (ptrdiff_t)(y + row) * rowBytes + (ptrdiff_t)x * bpp;
        // The colours are packed without gaps, at a stride of blockWidth: row 2 of a block 3 wide
        // starts at colors[6]. The image side steps by whole image rows.
        ColorType* dst = colors + (ptrdiff_t)row * blockWidth;
        for (int i = 0; i < blockWidth; ++i, src += bpp)
            DecodePixel(src, kFormat, dst[i]);
    }
}

// Counterpart of ReadBlockRows with the same needs: a checked rectangle, and a format that
// EncodePixel supports, because its result is not looked at.
template<TextureFormat kFormat>
void WriteBlockRows(unsigned char* data, int width, int x, int y, int blockWidth, int blockHeight,
                    const ColorRGBAf* colors)
{
    const int bpp = GetBytesFromTextureFormat(kFormat);
    const ptrdiff_t rowBytes = GetRowBytesFromWidthAndFormat(width, kFormat);
    for (int row = 0; row < blockHeight; ++row)
    {
        unsigned char* dst = data + (ptrdiff_t)(y + row) * rowBytes + (ptrdiff_t)x * bpp;
        const ColorRGBAf* src = colors + (ptrdiff_t)row * blockWidth;
        for (int i = 0; i < blockWidth; ++i, dst += bpp)
            EncodePixel(dst, src[i], kFormat);
    }
}
} // namespace

// ---------------------------------------------------------------- single pixels

void WritePixel(unsigned char* destination, const ColorRGBA32& color, TextureFormat format)
{
    // Byte and packed formats take the colour as it is; only what EncodeBytes refuses is scaled to
    // 0 to 1 for the float and half formats.
    if (EncodeBytes(destination, color, format))
        return;
    const ColorRGBAf f(color.r * kByteToFloatFactor, color.g * kByteToFloatFactor, color.b * kByteToFloatFactor,
                       color.a * kByteToFloatFactor);
    if (!EncodeFloats(destination, f, format))
        ErrorString(kUnsupportedSetPixelOpFormatMessage);
}

void WritePixel(unsigned char* destination, const ColorRGBAf& color, TextureFormat format)
{
    if (!EncodePixel(destination, color, format))
        ErrorString(kUnsupportedSetPixelOpFormatMessage);
}

void ReadPixelImpl(const unsigned char* source, TextureFormat format, ColorRGBA32& color)
{
    // On an unsupported format color keeps the value the caller put in.
    if (!DecodePixel(source, format, color))
        ErrorString(kUnsupportedGetPixelOpFormatMessage);
}

void ReadPixelImpl(const unsigned char* source, TextureFormat format, ColorRGBAf& color)
{
    if (!DecodePixel(source, format, color))
        ErrorString(kUnsupportedGetPixelOpFormatMessage);
}

template<class ColorType>
ColorType ReadPixel(const unsigned char* source, TextureFormat format)
{
    // Set first, so that an unsupported format gives opaque white and not an undefined colour.
    ColorType color = OpaqueWhite<ColorType>();
    ReadPixelImpl(source, format, color);
    return color;
}

// The template's body is in this file, so other files can link these two colour types alone.
template ColorRGBA32 ReadPixel<ColorRGBA32>(const unsigned char*, TextureFormat);
template ColorRGBAf ReadPixel<ColorRGBAf>(const unsigned char*, TextureFormat);

// ---------------------------------------------------------------- coordinates

namespace
{
inline int WrapRepeat(int v, int size)
{
    if (size == 0)
        return 0;
    // The remainder of a negative number is negative or zero in C++, so v is first raised by whole
    // sizes. With size 4, -1 becomes 3, and -5 becomes -5 + 8 = 3. -4 becomes 4, which is why the
    // final remainder is needed for it too.
    if (v < 0)
        v += (1 - v / size) * size;
    return v % size;
}

inline int WrapClamp(int v, int size)
{
    // With size 4, -3 gives 0 and 9 gives 3. An empty axis gives 0 as well, which is no valid
    // index, so callers test for empty images themselves.
    if (size <= 0 || v < 0)
        return 0;
    return v < size - 1 ? v : size - 1;
}
} // namespace

void ApplyWrapMode(int& x, int& y, int width, int height, TextureWrapMode wrapMode)
{
    // Coordinates inside the image are the same in both modes.
    if (x >= 0 && x < width && y >= 0 && y < height)
        return;
    // Zero repeats the image; any other mode clamps to the edge.
    if ((int)wrapMode != 0)
    {
        x = WrapClamp(x, width);
        y = WrapClamp(y, height);
    }
    else
    {
        x = WrapRepeat(x, width);
        y = WrapRepeat(y, height);
    }
}

void SetImagePixel(ImageReference& image, int x, int y, TextureWrapMode wrapMode, const ColorRGBAf& color)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    // Tested before wrapping, since there is no pixel to wrap to in an empty image.
    if (width <= 0 || height <= 0 || image.GetImageData() == nullptr)
        return;
    ApplyWrapMode(x, y, width, height, wrapMode);
    // A write outside the image is not dropped but lands on the wrapped pixel: with repeat, x = -1
    // writes the last column. The row address comes from the image, which knows its own row size.
    WritePixel(image.GetRowPtr(y) + (ptrdiff_t)x * GetImageBytesPerPixel(image.GetFormat()), color,
               image.GetFormat());
}

template<class ColorType>
ColorType GetImagePixel(const unsigned char* data, int width, int height, TextureFormat format,
                        TextureWrapMode wrapMode, int x, int y)
{
    // Wrapping turns coordinates in an empty image into 0, so without this test pixel 0 would be
    // read from memory that is not there.
    if (width <= 0 || height <= 0 || data == nullptr)
        return OpaqueWhite<ColorType>();
    ApplyWrapMode(x, y, width, height, wrapMode);
    if (IsDXTCompressed(format))
    {
        const DecompressedRegion region = HandleDecompression(data, width, height, format, x, y, 1, 1);
        ColorType color;
        // A single pixel unpacks one 4x4 block, and the remainders find the pixel within it: x =
        // 6, y = 5 is entry 1 * 4 + 2 = 6.
        ConvertDecoded(region.pixels[(y % 4) * 4 + (x % 4)], color);
        ORVEL_FREE(kMemTempAlloc, region.pixels);
        return color;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedGetPixelOpFormatMessage);
        return OpaqueWhite<ColorType>();
    }
    ColorType color = OpaqueWhite<ColorType>();
    ReadPixelImpl(PixelAddress(data, width, format, x, y), format, color);
    return color;
}

template ColorRGBA32 GetImagePixel<ColorRGBA32>(const unsigned char*, int, int, TextureFormat, TextureWrapMode, int,
                                                int);
template ColorRGBAf GetImagePixel<ColorRGBAf>(const unsigned char*, int, int, TextureFormat, TextureWrapMode, int,
                                              int);

ColorRGBAf GetImagePixelBilinear(const unsigned char* data, int width, int height, TextureFormat format,
                                 TextureWrapMode wrapMode, float u, float v)
{
    // There is no half-pixel shift, so u = 0 falls exactly on column 0. With width 4, u = 0.625
    // gives 2.5: columns 2 and 3 at equal weight.
    const float fx = (float)width * u;
    const float fy = (float)height * v;
    // The cast cuts towards zero, so negative positions are lowered by 1 first: -0.25 gives column
    // -1 and weight 0.75. Exactly -1 gives column -2 with weight 1, which puts all the weight on
    // column -1 and so yields the same colour.
    const int x0 = fx >= 0.0f ? (int)fx : (int)(fx - 1.0f);
    const int y0 = fy >= 0.0f ? (int)fy : (int)(fy - 1.0f);
    const float tx = fx - (float)x0;
    const float ty = fy - (float)y0;

    ColorRGBAf s[4];
    // The order is row y0, then row y0 + 1, left before right. GetImagePixelBlock fills a 2x2
    // block in the same order, so the blend at the end fits both ways.
    const int sx[4] = {x0, x0 + 1, x0, x0 + 1};
    const int sy[4] = {y0, y0, y0 + 1, y0 + 1};
    if (IsDXTCompressed(format))
    {
        // Inside the image one call unpacks all four neighbours together.
        if (x0 >= 0 && x0 + 1 < width && y0 >= 0 && y0 + 1 < height)
            GetImagePixelBlock<ColorRGBAf>(data, width, height, format, x0, y0, 2, 2, s);
        else
        {
            // At an edge, wrapping can send neighbours to the opposite side, where they no longer
            // form one rectangle, so each is fetched by itself.
            for (int i = 0; i < 4; ++i)
                s[i] = GetImagePixel<ColorRGBAf>(data, width, height, format, wrapMode, sx[i], sy[i]);
        }
    }
    else if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedGetPixelOpFormatMessage);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        if (width <= 0 || height <= 0 || data == nullptr)
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < 4; ++i)
        {
            int x = sx[i], y = sy[i];
            ApplyWrapMode(x, y, width, height, wrapMode);
            // An unsupported format leaves this white in place, after logging an error for each of
            // the four samples.
            s[i] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
            ReadPixelImpl(PixelAddress(data, width, format, x, y), format, s[i]);
        }
    }
    // The four weights add up to 1: tx = 0.25 and ty = 0.5 give 0.375, 0.125, 0.375 and 0.125.
    const float ux = 1.0f - tx, uy = 1.0f - ty;
    return ColorRGBAf((s[0].r * ux + s[1].r * tx) * uy + (s[2].r * ux + s[3].r * tx) * ty,
                      (s[0].g * ux + s[1].g * tx) * uy + (s[2].g * ux + s[3].g * tx) * ty,
                      (s[0].b * ux + s[1].b * tx) * uy + (s[2].b * ux + s[3].b * tx) * ty,
                      (s[0].a * ux + s[1].a * tx) * uy + (s[2].a * ux + s[3].a * tx) * ty);
}

// ---------------------------------------------------------------- rectangles

DecompressedRegion HandleDecompression(const unsigned char* data, int width, int height, TextureFormat format, int x,
                                       int y, int blockWidth, int blockHeight)
{
    (void)height;
    const int m = GetTextureSizeAllowedMultiple(format);
    // Moves the corner back to the start of its block: x = 6 with m = 4 gives 4. The coordinates
    // must not be negative, as the remainder would then move the corner the wrong way.
    const int x0 = x - x % m;
    const int y0 = y - y % m;
    // Rounds up to whole blocks, counted from the moved corner: 3 pixels from x = 6 give (3 + 2 +
    // 3) / 4 * 4 = 8, which covers columns 4 to 11.
    const int W = (blockWidth + x % m + m - 1) / m * m;
    const int H = (blockHeight + y % m + m - 1) / m * m;
    DecompressedRegion region;
    region.blockSide = m;
    region.regionWidth = W;
    // The buffer passes to the caller, who must release it with ORVEL_FREE under the same label.
    region.pixels = (uint32_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)W * H * 4, 16);
    // An image narrower than a block still stores one whole block per row.
    const int columns = width > m ? width : m;
    // One band is one row of blocks. The bands are unpacked separately because, in the image, the
    // blocks beyond the region lie between them.
    for (int band = 0; band < H / m; ++band)
    {
        const int bandY = y0 + band * m;
        // Skips the full block rows before the band, then the blocks left of the region. For DXT5,
        // with 16 bytes per block, width 16, x0 = 4 and bandY = 4 give 64 + 16 = 80.
        const size_t offset = (size_t)CalculateImageSize(columns, bandY, format) + CalculateImageSize(x0, m, format);
        DecompressNativeTextureFormat(format, W, m, (const unsigned int*)(data + offset), W, m,
                                      region.pixels + (size_t)band * m * W);
    }
    return region;
}

template<class ColorType>
bool GetImagePixelBlock(const unsigned char* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorType* colors)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (!CheckRectangle(width, height, x, y, blockWidth, blockHeight, true))
        return false;

    if (IsDXTCompressed(format))
    {
        const DecompressedRegion region = HandleDecompression(data, width, height, format, x, y, blockWidth,
                                                              blockHeight);
        const int m = region.blockSide;
        for (int row = 0; row < blockHeight; ++row)
        {
            // The region starts at a block corner, so the remainders step over the pixels before
            // the rectangle: x = 6, y = 5 in a region 8 wide starts at entry 1 * 8 + 2 = 10.
            const uint32_t* src = region.pixels + (size_t)(y % m + row) * region.regionWidth + x % m;
            ColorType* dst = colors + (ptrdiff_t)row * blockWidth;
            for (int i = 0; i < blockWidth; ++i)
                ConvertDecoded(src[i], dst[i]);
        }
        ORVEL_FREE(kMemTempAlloc, region.pixels);
        return true;
    }

    switch (format)
    {
// Turns the run-time format into the template argument of ReadBlockRows. Formats not listed log an
// error and leave colors untouched, even those that ReadPixelImpl can read one pixel at a time.
#define READ_BLOCK(f)                                                           \
    case f:                                                                     \
        ReadBlockRows<f>(data, width, x, y, blockWidth, blockHeight, colors); \
        return true;
        READ_BLOCK(kTexFormatAlpha8)
        READ_BLOCK(kTexFormatRGB24)
        READ_BLOCK(kTexFormatRGBA32)
        READ_BLOCK(kTexFormatARGB32)
        READ_BLOCK(kTexFormatRGB565)
        READ_BLOCK(kTexFormatBGRA32)
        READ_BLOCK(kTexFormatRGBAHalf)
        READ_BLOCK(kTexFormatRGBAFloat)
#undef READ_BLOCK
        default:
            ErrorString(kUnsupportedGetPixelOpFormatMessage);
            return false;
    }
}

template bool GetImagePixelBlock<ColorRGBA32>(const unsigned char*, int, int, TextureFormat, int, int, int, int,
                                              ColorRGBA32*);
template bool GetImagePixelBlock<ColorRGBAf>(const unsigned char*, int, int, TextureFormat, int, int, int, int,
                                             ColorRGBAf*);

bool SetImagePixelBlock(unsigned char* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors)
{
    // Block formats cannot be changed pixel by pixel, as one block encodes several pixels
    // together.
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedSetPixelOpFormatMessage);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The array size counts colours, not bytes. The product is taken in 64 bits, since 65536 x
    // 65536 would wrap to 0 in 32 bits and pass for any array.
    if ((int64_t)blockWidth * blockHeight > arraySize)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    // The last test before writing: no pixel has been touched up to here, so a refused call leaves
    // the image as it was.
    if (!CheckRectangle(width, height, x, y, blockWidth, blockHeight, false))
        return false;

    switch (format)
    {
// Like READ_BLOCK, but this list also has the one- and two-channel half and float formats and
// leaves out BGRA32.
#define WRITE_BLOCK(f)                                                          \
    case f:                                                                     \
        WriteBlockRows<f>(data, width, x, y, blockWidth, blockHeight, colors); \
        return true;
        WRITE_BLOCK(kTexFormatAlpha8)
        WRITE_BLOCK(kTexFormatRGB24)
        WRITE_BLOCK(kTexFormatRGBA32)
        WRITE_BLOCK(kTexFormatARGB32)
        WRITE_BLOCK(kTexFormatRGB565)
        WRITE_BLOCK(kTexFormatRHalf)
        WRITE_BLOCK(kTexFormatRGHalf)
        WRITE_BLOCK(kTexFormatRGBAHalf)
        WRITE_BLOCK(kTexFormatRFloat)
        WRITE_BLOCK(kTexFormatRGFloat)
        WRITE_BLOCK(kTexFormatRGBAFloat)
#undef WRITE_BLOCK
        default:
            ErrorString(kUnsupportedSetPixelOpFormatMessage);
            return false;
    }
}
