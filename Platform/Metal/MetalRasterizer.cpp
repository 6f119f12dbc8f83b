// The stand-in's software rasteriser: runs a recorded triangle draw through the
// functions' execution rules into the pass's colour attachment 0 and depth
// attachment, on the stand-in's GPU thread at commit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalExecution.h"
#include "Platform/Metal/MetalStandIn.h"

namespace
{
// A vertex after the vertex rule: clip position and the values passed on.
struct RasterVertex
{
    // Doubles keep precision through the matrix product, the clipping and the divide by w.
    // ToWindow then rounds to the sub-pixel grid.
    double clip[4];
    float values[9]; // normal xyz, colour rgba, texture coordinate uv
};
// Offsets into RasterVertex::values. RunVertex copies whole attributes with memcpy, so the four
// colour floats and the two texture coordinates must stay adjacent and inside kRasterValueCount.
enum
{
    kRasterNormal = 0,
    kRasterColor = 3,
    kRasterTexcoord = 7,
    kRasterValueCount = 9,
};

struct RasterColor
{
    float c[4];
};

float RasterSRGBToLinear(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float RasterLinearToSRGB(float v)
{
    // The clamp comes first because pow of a negative base with this exponent gives NaN. A NaN
    // input also ends as 0 here, since std::max keeps its first argument when the comparison is
    // false.
    v = std::min(1.0f, std::max(0.0f, v));
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

const float* RasterSRGBTable()
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. An 8-bit channel has only 256 values, and the table spares a pow for each channel
    // read.
    static const std::vector<float> table = [] {
        std::vector<float> values(256);
        for (int i = 0; i < 256; ++i)
            values[(size_t)i] = RasterSRGBToLinear((float)i / 255.0f);
        return values;
    }();
    return table.data();
}

uint8_t RasterUnorm8(float v)
{
    // Written as a negated comparison so that NaN takes this branch too. Converting NaN to an
    // integer would be undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Adding one half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, where plain truncation would
    // give 127.
    return (uint8_t)(v * 255.0f + 0.5f);
}

bool RasterIsSRGB(MTLPixelFormat format)
{
    return format == MTLPixelFormatRGBA8Unorm_sRGB || format == MTLPixelFormatBGRA8Unorm_sRGB;
}

bool RasterCanWrite(MTLPixelFormat format)
{
    // Keep this list in step with RasterEncode. A format accepted here without a case there would
    // pass Prepare and then leave its pixels unchanged.
    switch (format)
    {
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatRGBA16Float:
        case MTLPixelFormatRGBA32Float:
            return true;
        default:
            return false;
    }
}

bool RasterCanSample(MTLPixelFormat format)
{
    // The formats listed here can be read by RasterDecode but not drawn into. Writable formats are
    // sampled as well, and compressed ones go through RasterBlockTexel.
    switch (format)
    {
        case MTLPixelFormatA8Unorm:
        case MTLPixelFormatR8Unorm:
        case MTLPixelFormatR16Unorm:
        case MTLPixelFormatR16Float:
        case MTLPixelFormatRG16Float:
        case MTLPixelFormatR32Float:
        case MTLPixelFormatRG32Float:
            return true;
        default:
            return RasterCanWrite(format) || MTLPixelFormatIsCompressed(format);
    }
}

// The 565 colours of a colour block and the palette its 2-bit indices choose from;
// with `alphaBlock` (BC2, BC3) always the four-colour palette.
RasterColor RasterColorBlockTexel(const uint8_t* block, int index, bool alphaBlock, bool srgb)
{
    // The two end points are little-endian 16-bit values. They are compared below as whole
    // numbers, so they are kept packed until then.
    const uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8)), c1 = (uint16_t)(block[2] | (block[3] << 8));
    const uint32_t bits = (uint32_t)block[4] | ((uint32_t)block[5] << 8) | ((uint32_t)block[6] << 16) | ((uint32_t)block[7] << 24);
    // Texels are numbered row by row, with two bits each from the lowest bit up. Texel (1, 2) has
    // index 9 and takes bits 18 and 19.
    const int code = (int)((bits >> (2 * index)) & 3);
    auto channels = [](uint16_t c, float* out) {
        out[0] = (float)((c >> 11) & 31) / 31.0f, out[1] = (float)((c >> 5) & 63) / 63.0f, out[2] = (float)(c & 31) / 31.0f;
    };
    float a[3], b[3];
    channels(c0, a);
    channels(c1, b);
    RasterColor out = {{0.0f, 0.0f, 0.0f, 1.0f}};
    // In a block without separate alpha, the order of the end points selects the palette: c0 > c1
    // gives four colours, otherwise three colours and a transparent black.
    const bool fourColours = alphaBlock || c0 > c1;
    for (int i = 0; i < 3; ++i)
    {
        switch (code)
        {
            case 0: out.c[i] = a[i]; break;
            case 1: out.c[i] = b[i]; break;
            // With four colours, codes 2 and 3 lie one third and two thirds of the way from a to
            // b. End points 0 and 1 give 1/3 and 2/3. With three colours, code 2 is the midpoint.
            case 2: out.c[i] = fourColours ? (2.0f * a[i] + b[i]) / 3.0f : (a[i] + b[i]) / 2.0f; break;
            default: out.c[i] = fourColours ? (a[i] + 2.0f * b[i]) / 3.0f : 0.0f; break;
        }
        // The palette is mixed from the encoded values, so the conversion to linear has to follow
        // the mixing. Converting the end points first would give other in-between colours.
        if (srgb)
            out.c[i] = RasterSRGBToLinear(out.c[i]);
    }
    if (code == 3 && !fourColours)
        out.c[3] = 0.0f; // transparent black
    return out;
}

// Texel (x, y) of a 4 x 4 block of BC1 (8 bytes), BC2 or BC3 (16 bytes: alpha, then colour).
RasterColor RasterBlockTexel(MTLPixelFormat format, const uint8_t* block, int x, int y)
{
    const int index = y * 4 + x;
    const bool srgb = format == MTLPixelFormatBC1_RGBA_sRGB || format == MTLPixelFormatBC2_RGBA_sRGB || format == MTLPixelFormatBC3_RGBA_sRGB;
    if (format == MTLPixelFormatBC1_RGBA || format == MTLPixelFormatBC1_RGBA_sRGB)
        return RasterColorBlockTexel(block, index, false, srgb);
    // The alpha half fills the first 8 bytes, so the colour half starts at byte 8. The alpha of 1
    // it returns is replaced below.
    RasterColor out = RasterColorBlockTexel(block + 8, index, true, srgb);
    if (format == MTLPixelFormatBC2_RGBA || format == MTLPixelFormatBC2_RGBA_sRGB)
    {
        // BC2 stores four bits of alpha per texel, two texels to a byte, low half first. Index 5
        // reads the high half of byte 2, and the value 15 means opaque.
        out.c[3] = (float)((block[index / 2] >> (4 * (index % 2))) & 15) / 15.0f;
        return out;
    }
    // BC3: two end points and 3-bit indices choosing among eight (or six, 0 and 1).
    const float a0 = block[0] / 255.0f, a1 = block[1] / 255.0f;
    // The sixteen 3-bit codes fill 48 bits and cross byte boundaries, so the six bytes are joined
    // into one integer first. Texel 15 then uses bits 45 to 47.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= (uint64_t)block[2 + i] << (8 * i);
    // When the first end point is larger, codes 2 to 7 are six steps between the two: code 4 gives
    // (4 * a0 + 3 * a1) / 7. Otherwise codes 2 to 5 are four steps, so code 3 gives (3 * a0 + 2 *
    // a1) / 5, and codes 6 and 7 are exactly 0 and 1.
    const int code = (int)((bits >> (3 * index)) & 7);
    if (code == 0)
        out.c[3] = a0;
    else if (code == 1)
        out.c[3] = a1;
    else if (block[0] > block[1])
        out.c[3] = ((float)(8 - code) * a0 + (float)(code - 1) * a1) / 7.0f;
    else if (code <= 5)
        out.c[3] = ((float)(6 - code) * a0 + (float)(code - 1) * a1) / 5.0f;
    else
        out.c[3] = code == 6 ? 0.0f : 1.0f;
    return out;
}

// One pixel of a format as linear RGBA (missing channels 0, alpha 1).
RasterColor RasterDecode(MTLPixelFormat format, const uint8_t* p)
{
    RasterColor out = {{0.0f, 0.0f, 0.0f, 1.0f}};
    // Multi-byte channels are copied out with memcpy, so p needs no particular alignment.
    auto half = [p](int i) {
        uint16_t h;
        memcpy(&h, p + 2 * i, 2);
        return MetalStandIn::DecodeHalf(h);
    };
    auto single = [p](int i) {
        float f;
        memcpy(&f, p + 4 * i, 4);
        return f;
    };
    switch (format)
    {
        case MTLPixelFormatA8Unorm: out.c[3] = p[0] / 255.0f; break;
        case MTLPixelFormatR8Unorm: out.c[0] = p[0] / 255.0f; break;
        case MTLPixelFormatR16Unorm:
        {
            uint16_t v;
            memcpy(&v, p, 2);
            out.c[0] = v / 65535.0f;
            break;
        }
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        {
            const bool bgra = format == MTLPixelFormatBGRA8Unorm || format == MTLPixelFormatBGRA8Unorm_sRGB;
            const float* srgb = RasterSRGBTable();
            for (int i = 0; i < 3; ++i)
            {
                // In BGRA order red is byte 2 and blue is byte 0, while green stays at byte 1 and
                // alpha at byte 3.
                const uint8_t v = p[bgra ? 2 - i : i];
                out.c[i] = RasterIsSRGB(format) ? srgb[v] : v / 255.0f;
            }
            // Alpha is stored linearly even in the sRGB formats, so it does not go through the
            // table.
            out.c[3] = p[3] / 255.0f;
            break;
        }
        case MTLPixelFormatR16Float: out.c[0] = half(0); break;
        case MTLPixelFormatRG16Float: out.c[0] = half(0), out.c[1] = half(1); break;
        case MTLPixelFormatRGBA16Float:
            for (int i = 0; i < 4; ++i)
                out.c[i] = half(i);
            break;
        case MTLPixelFormatR32Float: out.c[0] = single(0); break;
        case MTLPixelFormatRG32Float: out.c[0] = single(0), out.c[1] = single(1); break;
        case MTLPixelFormatRGBA32Float:
            for (int i = 0; i < 4; ++i)
                out.c[i] = single(i);
            break;
        // A format without a case yields opaque black. The callers test with RasterCanSample or
        // RasterCanWrite beforehand.
        default: break;
    }
    return out;
}

// Writes the channels of the mask (bit 3 red, 2 green, 1 blue, 0 alpha).
void RasterEncode(MTLPixelFormat format, const RasterColor& color, NSUInteger mask, uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
    {
        // A channel whose bit is clear keeps the bytes already in the attachment. Red (i = 0)
        // tests 8 and alpha (i = 3) tests 1, so a mask of 1 changes alpha alone.
        if ((mask & (8u >> i)) == 0)
            continue;
        const float v = color.c[i];
        switch (format)
        {
            case MTLPixelFormatRGBA8Unorm:
            // Only the three colour channels take the sRGB curve. RasterUnorm8 clamps whatever the
            // blend produced to the 0 to 1 range.
            case MTLPixelFormatRGBA8Unorm_sRGB: p[i] = RasterUnorm8(i < 3 && RasterIsSRGB(format) ? RasterLinearToSRGB(v) : v); break;
            case MTLPixelFormatBGRA8Unorm:
            case MTLPixelFormatBGRA8Unorm_sRGB: p[i < 3 ? 2 - i : 3] = RasterUnorm8(i < 3 && RasterIsSRGB(format) ? RasterLinearToSRGB(v) : v); break;
            case MTLPixelFormatRGBA16Float:
            {
                const uint16_t h = MetalStandIn::EncodeHalf(v);
                memcpy(p + 2 * i, &h, 2);
                break;
            }
            case MTLPixelFormatRGBA32Float: memcpy(p + 4 * i, &v, 4); break;
            default: break;
        }
    }
}

float RasterFactor(NSUInteger factor, int channel, const RasterColor& src, const RasterColor& dst)
{
    // The cases are the numeric values of Metal's blend factors. `channel` matters for the factors
    // that differ per channel and for the saturated source alpha, which is 1 when the alpha
    // channel itself is blended.
    switch (factor)
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return src.c[channel];
        case 3: return 1.0f - src.c[channel];
        case 4: return src.c[3];
        case 5: return 1.0f - src.c[3];
        case 6: return dst.c[channel];
        case 7: return 1.0f - dst.c[channel];
        case 8: return dst.c[3];
        case 9: return 1.0f - dst.c[3];
        case 10: return channel == 3 ? 1.0f : std::min(src.c[3], 1.0f - dst.c[3]);
        case 12: // one minus the blend colour, which the stand-in keeps at zero
        case 14: return 1.0f;
        default: return 0.0f;
    }
}

RasterColor RasterBlend(const MTLRenderPipelineState::ColorAttachment& a, const RasterColor& src, const RasterColor& dst)
{
    // Works on linear values, and colour and alpha have their own operation and factors. With
    // factors 4 and 5 and addition, a source alpha of 0.25 gives 0.25 * src + 0.75 * dst.
    RasterColor out;
    for (int i = 0; i < 4; ++i)
    {
        const bool alpha = i == 3;
        const NSUInteger op = alpha ? a.alphaBlendOperation : a.rgbBlendOperation;
        const float s = src.c[i] * RasterFactor(alpha ? a.sourceAlphaBlendFactor : a.sourceRGBBlendFactor, i, src, dst);
        const float d = dst.c[i] * RasterFactor(alpha ? a.destinationAlphaBlendFactor : a.destinationRGBBlendFactor, i, src, dst);
        switch (op)
        {
            case 1: out.c[i] = s - d; break;
            case 2: out.c[i] = d - s; break;
            // Minimum and maximum compare the unweighted colours, so the factors computed above
            // have no effect on them.
            case 3: out.c[i] = std::min(src.c[i], dst.c[i]); break;
            case 4: out.c[i] = std::max(src.c[i], dst.c[i]); break;
            default: out.c[i] = s + d; break;
        }
    }
    return out;
}

bool RasterDepthPasses(NSUInteger function, float fragment, float stored)
{
    // The cases are the numeric values of Metal's compare functions. The default is "always",
    // which is also what m_DepthCompare holds when the draw has no depth state.
    switch (function)
    {
        case 0: return false;
        case 1: return fragment < stored;
        case 2: return fragment == stored;
        case 3: return fragment <= stored;
        case 4: return fragment > stored;
        case 5: return fragment != stored;
        case 6: return fragment >= stored;
        default: return true;
    }
}

// A 2D image of level 0 and the sampler settings the rules read it with.
struct RasterTexture
{
    const uint8_t* pixels = nullptr;
    MTLPixelFormat format = MTLPixelFormatInvalid;
    int width = 0, height = 0;
    size_t pixelBytes = 0;
    bool linear = false, repeatS = false, repeatT = false;

    RasterColor Texel(int x, int y) const
    {
        // The remainder of a negative number is negative in C++, so the width is added before the
        // second remainder. With width 4, x = -1 gives (-1 + 4) % 4 = 3, the last texel. Without
        // repeat, -1 becomes 0.
        x = repeatS ? ((x % width) + width) % width : std::min(width - 1, std::max(0, x));
        y = repeatT ? ((y % height) + height) % height : std::min(height - 1, std::max(0, y));
        if (MTLPixelFormatIsCompressed(format))
        {
            // A partly filled block at the right edge still occupies a whole one, so the count
            // rounds up: a width of 5 has 2 blocks per row. For compressed formats pixelBytes is
            // the size of a block, not of a pixel.
            const size_t blocksWide = ((size_t)width + 3) / 4;
            return RasterBlockTexel(format, pixels + ((size_t)(y / 4) * blocksWide + (size_t)(x / 4)) * pixelBytes, x % 4, y % 4);
        }
        return RasterDecode(format, pixels + ((size_t)y * (size_t)width + (size_t)x) * pixelBytes);
    }

    RasterColor Sample(float u, float v) const
    {
        // Converting NaN or infinity to int is undefined, so if either coordinate is not finite
        // both fall back to 0.
        if (!std::isfinite(u) || !std::isfinite(v))
            u = 0.0f, v = 0.0f;
        // Far outside the texture every address mode repeats a pattern or an edge:
        // texel coordinates are kept where an int holds them.
        const float x = std::min(1.0e9f, std::max(-1.0e9f, u * (float)width));
        const float y = std::min(1.0e9f, std::max(-1.0e9f, v * (float)height));
        // Nearest filtering takes the texel that contains the point. It uses floor because a cast
        // alone would round negative coordinates towards zero and make texel 0 twice as wide under
        // repeat.
        if (!linear)
            return Texel((int)std::floor(x), (int)std::floor(y));
        // Texel centres lie at half coordinates, so the shift by 0.5 finds the four centres around
        // the point. With u = 0.5 and width 4, x = 2, fx = 1.5, x0 = 1 and ax = 0.5: texels 1 and
        // 2 count equally.
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int x0 = (int)std::floor(fx), y0 = (int)std::floor(fy);
        const float ax = fx - (float)x0, ay = fy - (float)y0;
        // Texel applies the address mode to each neighbour separately, so x0 = -1 or x0 + 1 =
        // width is fine here. It also returns linear values, so sRGB texels are filtered after
        // decoding.
        const RasterColor c00 = Texel(x0, y0), c10 = Texel(x0 + 1, y0), c01 = Texel(x0, y0 + 1), c11 = Texel(x0 + 1, y0 + 1);
        RasterColor out;
        for (int i = 0; i < 4; ++i)
            out.c[i] = (c00.c[i] * (1 - ax) + c10.c[i] * ax) * (1 - ay) + (c01.c[i] * (1 - ax) + c11.c[i] * ax) * ay;
        return out;
    }
};

// Everything one draw needs, checked before any pixel is written.
class RasterDraw
{
public:
    // Keeps a reference to the draw, so the draw must outlive this object. Each object holds the
    // state of one draw and is meant for a single Run.
    RasterDraw(const MetalDrawState& draw, MTLRenderPassDescriptor* pass)
        : m_Draw(draw), m_Pass(pass) {}

    void Run()
    {
        // Prepare has to come first: it sets the pipeline, functions and constants that RunVertex
        // and Fetch rely on.
        if (!Prepare())
            return;
        std::vector<uint32_t> indices;
        if (!GatherIndices(&indices))
            return;
        // One entry per index, so a vertex that is used again is computed again. All vertices are
        // computed before the first triangle is drawn, so a failed fetch ends the draw with the
        // attachments untouched.
        std::vector<RasterVertex> vertices(indices.size());
        for (size_t i = 0; i < indices.size(); ++i)
            if (indices[i] != kRestart && !RunVertex(indices[i], &vertices[i]))
                return;
        const bool strip = m_Draw.primitive == MTLPrimitiveTypeTriangleStrip;
        size_t run = 0; // vertices of the current strip
        for (size_t i = 0; i < indices.size(); ++i)
        {
            if (!strip)
            {
                // A list draws at every third index and drops an incomplete triangle at the end: 7
                // indices draw two triangles.
                if (i % 3 == 2)
                    ClipAndDraw(vertices[i - 2], vertices[i - 1], vertices[i]);
                continue;
            }
            if (indices[i] == kRestart)
            {
                // Starts the count and the winding parity afresh. Indices 0 1 2 3 R 4 5 6, with R
                // the restart, draw (0, 1, 2), (2, 1, 3) and (4, 5, 6). The entry at R is never
                // part of a triangle, because three vertices must follow it first.
                run = 0;
                continue;
            }
            ++run;
            if (run >= 3)
            {
                // Odd triangles of a strip swap their first two vertices to keep the winding.
                if ((run - 3) % 2 == 0)
                    ClipAndDraw(vertices[i - 2], vertices[i - 1], vertices[i]);
                else
                    ClipAndDraw(vertices[i - 1], vertices[i - 2], vertices[i]);
            }
        }
    }

private:
    // Marks a strip restart in the gathered list, whatever the width of the source indices.
    // GatherIndices keeps ordinary vertices from having this value.
    static constexpr uint32_t kRestart = 0xffffffffu;

    bool Fail(const std::string& message)
    {
        // Returns false in every case, so that a check can report and leave in one statement.
        // Prepare also returns false without a report for draws that are skipped on purpose.
        MetalStandIn::ReportValidationError("Metal stand-in: " + message);
        return false;
    }

    static std::string Name(const MTLObject* object)
    {
        return object == nullptr || object->label.empty() ? std::string("(unnamed)") : object->label;
    }

    bool Attachment(MTLRenderPassAttachmentDescriptor* attachment, uint8_t** pixels, int* width, int* height)
    {
        MTLTexture* texture = attachment->texture;
        const bool is3D = texture->textureType() == MTLTextureType3D;
        // For a 3D texture one image holds all depth planes of the level, so the slice is not used
        // and depthPlane picks the plane below. For other types the slice picks the image and
        // depthPlane must be 0.
        std::vector<uint8_t>* image = texture->image(attachment->level, is3D ? 0 : attachment->slice);
        if (image == nullptr || (is3D && attachment->depthPlane >= texture->levelDepth(attachment->level)) || (!is3D && attachment->depthPlane != 0))
            return Fail("region outside texture '" + texture->label + "'");
        *width = (int)texture->levelWidth(attachment->level);
        *height = (int)texture->levelHeight(attachment->level);
        // The casts make the product size_t arithmetic, since width * height * bytes can exceed an
        // int.
        const size_t planeBytes = (size_t)*width * (size_t)*height * MTLPixelFormatBytes(texture->pixelFormat());
        *pixels = image->data() + (is3D ? planeBytes * attachment->depthPlane : 0);
        return true;
    }

    // Reads floats of a stage's constant buffer (index 0) at a byte offset.
    bool Constants(const MetalBufferBinding& binding, int offset, int count, float* out, const char* stage)
    {
        if (binding.buffer == nullptr)
            return Fail(std::string("no constant buffer at ") + stage + " index 0");
        // The order of the tests below matters for unsigned values: length - at is computed only
        // once at is known to be no larger than length, so it cannot wrap to a huge number.
        const NSUInteger at = binding.offset + (NSUInteger)offset, bytes = (NSUInteger)count * 4;
        if (binding.offset > binding.buffer->length() || at > binding.buffer->length() || bytes > binding.buffer->length() - at)
            return Fail("constants outside buffer '" + Name(binding.buffer) + "'");
        memcpy(out, static_cast<const uint8_t*>(binding.buffer->contents()) + at, bytes);
        return true;
    }

    bool Prepare()
    {
        // Fills the members that the later steps read and returns false when the draw must not go
        // on. Skipped kinds of draw return quietly, while wrong bindings or formats go through
        // Fail. Nothing is written to an attachment here.
        m_Pipeline = m_Draw.pipeline;
        if (m_Draw.primitive != MTLPrimitiveTypeTriangle && m_Draw.primitive != MTLPrimitiveTypeTriangleStrip)
            return false; // points and lines are recorded, not drawn
        if (m_Pipeline == nullptr)
            return false; // a refused pipeline is set as nil: its draws draw nothing
        if (m_Draw.fillMode != 0)
            return false; // wireframe is recorded, not drawn
        m_Vertex = m_Pipeline->vertexFunction != nullptr ? m_Pipeline->vertexFunction->execution() : nullptr;
        m_Fragment = m_Pipeline->fragmentFunction != nullptr ? m_Pipeline->fragmentFunction->execution() : nullptr;
        // A pipeline with no fragment function at all is accepted and draws depth only. One whose
        // function has no execution description is not.
        if (m_Vertex == nullptr || (m_Pipeline->fragmentFunction != nullptr && m_Fragment == nullptr))
            return false; // a function without an execution description draws nothing

        // Attachments and their formats against the pipeline.
        MTLRenderPassColorAttachmentDescriptor* color = m_Pass->colorAttachments[0];
        // A missing attachment counts as the invalid format, so it matches only a pipeline that
        // declares no colour format. The depth check below works the same way.
        const MTLPixelFormat colorFormat = color->texture != nullptr ? color->texture->pixelFormat() : MTLPixelFormatInvalid;
        if (colorFormat != m_Pipeline->colorAttachments[0].pixelFormat)
            return Fail("pipeline colour format differs from the attachment of '" + Name(m_Pipeline) + "'");
        MTLRenderPassDepthAttachmentDescriptor* depth = m_Pass->depthAttachment;
        const MTLPixelFormat depthFormat = depth->texture != nullptr ? depth->texture->pixelFormat() : MTLPixelFormatInvalid;
        if (depthFormat != m_Pipeline->depthAttachmentPixelFormat)
            return Fail("pipeline depth format differs from the attachment of '" + Name(m_Pipeline) + "'");
        // Starts larger than the targets so that the first attachment sets the size and a second
        // one can only reduce it.
        int width = 1 << 30, height = 1 << 30;
        // m_Color is set only when a fragment function exists. Shade relies on this: once it has
        // passed its test of m_Color, m_Fragment is not null.
        if (color->texture != nullptr && m_Fragment != nullptr)
        {
            if (!RasterCanWrite(colorFormat))
                return Fail("draw into a format the stand-in cannot write '" + Name(color->texture) + "'");
            int colorHeight;
            if (!Attachment(color, &m_Color, &m_ColorWidth, &colorHeight))
                return false;
            width = m_ColorWidth, height = colorHeight;
            m_ColorFormat = colorFormat;
            m_ColorBytes = MTLPixelFormatBytes(colorFormat);
        }
        if (depth->texture != nullptr)
        {
            int depthWidth, depthHeight;
            if (!Attachment(depth, &m_Depth, &depthWidth, &depthHeight))
                return false;
            m_DepthWidth = depthWidth;
            m_DepthBytes = MTLPixelFormatBytes(depthFormat);
            // With both attachments present the draw covers their overlap. Each keeps its own row
            // width, because Shade addresses them separately.
            width = std::min(width, depthWidth), height = std::min(height, depthHeight);
            // Without a depth state the defaults stay in place: the test passes for every fragment
            // and depth is not written.
            if (m_Draw.depthStencil != nullptr)
                m_DepthCompare = m_Draw.depthStencil->depthCompareFunction, m_DepthWrite = m_Draw.depthStencil->depthWriteEnabled;
        }
        if (m_Color == nullptr && m_Depth == nullptr)
            return false; // nothing to write

        // Viewport (origin top-left) and scissor, cut to the target.
        MTLViewport v = m_Draw.viewport;
        // Without a viewport the draw covers the whole target and keeps depth in 0 to 1.
        if (!m_Draw.hasViewport)
            v = MTLViewport{0.0, 0.0, (double)width, (double)height, 0.0, 1.0};
        // Infinities and NaN would pass through the bounds below into conversions to int, which
        // are undefined for them.
        if (!std::isfinite(v.originX) || !std::isfinite(v.originY) || !std::isfinite(v.width) || !std::isfinite(v.height) ||
            !std::isfinite(v.znear) || !std::isfinite(v.zfar))
            return Fail("viewport is not finite");
        m_Viewport = v;
        // A viewport may have a negative width or height, which mirrors the picture. The clip
        // bounds therefore take the smaller and larger edge, while ToWindow uses the signed size
        // from m_Viewport.
        double x0 = std::min(v.originX, v.originX + v.width), x1 = std::max(v.originX, v.originX + v.width);
        double y0 = std::min(v.originY, v.originY + v.height), y1 = std::max(v.originY, v.originY + v.height);
        if (m_Draw.hasScissor)
        {
            x0 = std::max(x0, (double)m_Draw.scissor.x), y0 = std::max(y0, (double)m_Draw.scissor.y);
            x1 = std::min(x1, (double)m_Draw.scissor.x + (double)m_Draw.scissor.width);
            y1 = std::min(y1, (double)m_Draw.scissor.y + (double)m_Draw.scissor.height);
        }
        // The bounds form half-open pixel ranges chosen by pixel centres. A left edge at 10.5
        // gives 10, so the pixel centred there is included, while a right edge at 20.5 gives 20
        // and leaves pixel 20 out. Two scissors that share an edge therefore share no pixel. The
        // clamp to the target comes before the conversion to int.
        m_ClipX0 = (int)std::max(0.0, std::min((double)width, std::ceil(x0 - 0.5)));
        m_ClipX1 = (int)std::max(0.0, std::min((double)width, std::ceil(x1 - 0.5)));
        m_ClipY0 = (int)std::max(0.0, std::min((double)height, std::ceil(y0 - 0.5)));
        m_ClipY1 = (int)std::max(0.0, std::min((double)height, std::ceil(y1 - 0.5)));

        // The vertex rule's constants.
        if (m_Vertex->rule == MetalExecution::kTransform)
        {
            // Only the transform rule reads vertex constants. The blit vertex rule takes its
            // position as it is, so a blit needs no buffer for them.
            if (!Constants(m_Draw.vertexBuffers[0], m_Vertex->clipOffset, 16, m_Clip, "vertex"))
                return false;
            // A negative offset means that the function has no world matrix, and RunVertex then
            // passes normals on unchanged.
            if (m_Vertex->worldOffset >= 0 && !Constants(m_Draw.vertexBuffers[0], m_Vertex->worldOffset, 16, m_World, "vertex"))
                return false;
        }
        // The fragment rule's constants and texture.
        if (m_Fragment != nullptr)
        {
            const MetalBufferBinding& constants = m_Draw.fragmentBuffers[0];
            // Without a colour offset m_ConstantColor stays white, which leaves the values it
            // multiplies unchanged, and no fragment buffer is needed for it.
            if (m_Fragment->colorOffset >= 0 && !Constants(constants, m_Fragment->colorOffset, 4, m_ConstantColor.c, "fragment"))
                return false;
            const bool lit = m_Fragment->rule == MetalExecution::kLambert || m_Fragment->rule == MetalExecution::kTextureLambert;
            if (lit &&
                (!Constants(constants, m_Fragment->lightColorOffset, 4, m_LightColor, "fragment") ||
                 !Constants(constants, m_Fragment->lightDirectionOffset, 4, m_LightDirection, "fragment")))
                return false;
            if (m_Fragment->rule == MetalExecution::kTexture || m_Fragment->rule == MetalExecution::kTextureLambert ||
                m_Fragment->rule == MetalExecution::kBlitFragment)
                if (!PrepareTexture(m_Fragment->rule == MetalExecution::kBlitFragment))
                    return false;
        }
        return true;
    }

    bool PrepareTexture(bool blit)
    {
        MTLTexture* texture = m_Draw.fragmentTextures[0];
        if (texture == nullptr)
            return Fail("draw without fragment texture 0");
        if (!RasterCanSample(texture->pixelFormat()) || texture->textureType() == MTLTextureType3D)
            return Fail("texture the stand-in cannot sample '" + Name(texture) + "'");
        // Sampling uses level 0 of slice 0 only. m_Texture points into this image instead of
        // copying it, so the image must stay unchanged in place while the draw runs.
        const std::vector<uint8_t>* image = texture->image(0, 0);
        if (image == nullptr || image->empty())
            return Fail("texture the stand-in cannot sample '" + Name(texture) + "'");
        m_Texture.pixels = image->data();
        m_Texture.format = texture->pixelFormat();
        m_Texture.width = (int)texture->levelWidth(0), m_Texture.height = (int)texture->levelHeight(0);
        m_Texture.pixelBytes = MTLPixelFormatBytes(texture->pixelFormat());
        // Returns before the sampler check, so a blit works without a bound sampler. Both repeat
        // flags keep their default of false.
        if (blit)
        {
            m_Texture.linear = true; // the blit source's own sampler: linear, clamped to the edge
            return true;
        }
        const MTLSamplerState* sampler = m_Draw.fragmentSamplers[0];
        if (sampler == nullptr)
            return Fail("draw without fragment sampler 0");
        // The magnification filter decides for all sizes, as no level of detail is computed.
        // Address modes other than repeat are treated as clamping to the edge.
        m_Texture.linear = sampler->magFilter == MTLSamplerMinMagFilterLinear;
        m_Texture.repeatS = sampler->sAddressMode == MTLSamplerAddressModeRepeat;
        m_Texture.repeatT = sampler->tAddressMode == MTLSamplerAddressModeRepeat;
        return true;
    }

    bool GatherIndices(std::vector<uint32_t>* indices)
    {
        if (m_Draw.indexBuffer == nullptr)
        {
            // The first test bounds memory use and keeps the subtraction in the second from
            // wrapping. The second keeps the last index, start + count - 1, below kRestart, so no
            // ordinary vertex is mistaken for a restart.
            if (m_Draw.vertexCount > (NSUInteger)(1u << 26) || m_Draw.vertexStart > (NSUInteger)0xfffffffeu - m_Draw.vertexCount)
                return Fail("draw of too many vertices");
            indices->resize(m_Draw.vertexCount);
            for (NSUInteger i = 0; i < m_Draw.vertexCount; ++i)
                (*indices)[i] = (uint32_t)(m_Draw.vertexStart + i);
            return true;
        }
        // The recorded range was checked against the buffer when it was recorded.
        const uint8_t* bytes = static_cast<const uint8_t*>(m_Draw.indexBuffer->contents()) + m_Draw.indexOffset;
        const bool wide = m_Draw.indexType == MTLIndexTypeUInt32;
        // Only strips have restarts. In a list a 16-bit 0xffff stays vertex 65535, and a 32-bit
        // 0xffffffff is lowered by one. Run then fetches it like any vertex, so Fetch checks its
        // range, instead of skipping it and drawing with an empty entry.
        const bool strip = m_Draw.primitive == MTLPrimitiveTypeTriangleStrip;
        indices->resize(m_Draw.indexCount);
        for (NSUInteger i = 0; i < m_Draw.indexCount; ++i)
        {
            uint32_t index;
            if (wide)
                memcpy(&index, bytes + 4 * i, 4);
            else
            {
                uint16_t narrow;
                memcpy(&narrow, bytes + 2 * i, 2);
                // Widens the 16-bit restart value to kRestart, so Run has a single value to test
                // for.
                index = narrow == 0xffffu && strip ? kRestart : narrow;
            }
            (*indices)[i] = index == kRestart && !strip ? kRestart - 1 : index;
        }
        return true;
    }

    // An attribute as four floats (missing components 0, 0, 0, 1).
    bool Fetch(int attribute, uint32_t vertex, float out[4])
    {
        // Set before anything is read, so an attribute with fewer components keeps these defaults.
        // A three-float position gets w = 1, which lets the matrix's translation take effect.
        out[0] = out[1] = out[2] = 0.0f, out[3] = 1.0f;
        const MTLRenderPipelineState::Attribute& a = m_Pipeline->attributes[attribute];
        const MTLRenderPipelineState::Layout& layout = m_Pipeline->layouts[a.bufferIndex];
        const MetalBufferBinding& binding = m_Draw.vertexBuffers[a.bufferIndex];
        if (binding.buffer == nullptr)
            return Fail("no vertex buffer at index " + std::to_string(a.bufferIndex));
        // Bytes read for each vertex format number. A zero marks a format that is not supported,
        // and the size test below turns it into a reported failure.
        static const NSUInteger kSizes[32] = {0, 2, 3, 4, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 6, 8, 4, 8, 12, 16};
        const NSUInteger size = kSizes[a.format & 31];
        // Step function 1 advances by the stride for each vertex. With another step function all
        // vertices of the draw read the same element.
        const NSUInteger step = layout.stepFunction == 1 ? (NSUInteger)vertex * layout.stride : 0;
        const NSUInteger length = binding.buffer->length();
        // Each part is compared with the length before the parts are added, so a huge offset
        // cannot wrap the sum back into range. Testing size first keeps length - size from
        // wrapping as well.
        if (size == 0 || size > length || binding.offset > length || a.offset > length || step > length ||
            binding.offset + a.offset + step > length - size)
            return Fail("vertex fetch outside buffer '" + Name(binding.buffer) + "'");
        const uint8_t* p = static_cast<const uint8_t*>(binding.buffer->contents()) + binding.offset + a.offset + step;
        // The component count follows from the format number: format + 1 bytes for 1 to 3, format
        // - 23 halves for 25 to 27, and format - 27 floats for 28 to 31. Format 30 copies 12 bytes
        // and leaves out[3] at 1. Formats 1 to 3 keep their integer value (255 stays 255.0), while
        // format 9 scales to 0 to 1.
        if (a.format >= 1 && a.format <= 3)
            for (NSUInteger i = 0; i < a.format + 1; ++i)
                out[i] = (float)p[i];
        else if (a.format == 9)
            for (int i = 0; i < 4; ++i)
                out[i] = (float)p[i] / 255.0f;
        else if (a.format >= 25 && a.format <= 27)
            for (NSUInteger i = 0; i < a.format - 23; ++i)
            {
                uint16_t h;
                memcpy(&h, p + 2 * i, 2);
                out[i] = MetalStandIn::DecodeHalf(h);
            }
        else
            memcpy(out, p, (a.format - 27) * 4);
        return true;
    }

    bool RunVertex(uint32_t index, RasterVertex* out)
    {
        float position[4];
        if (!Fetch(m_Vertex->position, index, position))
            return false;
        float* values = out->values;
        // Defaults for attributes the function does not read: a normal along +z, white, and
        // texture coordinate (0, 0). Interpolation and the fragment rules can then use all nine
        // values without knowing which were supplied.
        values[kRasterNormal] = 0.0f, values[kRasterNormal + 1] = 0.0f, values[kRasterNormal + 2] = 1.0f;
        for (int i = 0; i < 4; ++i)
            values[kRasterColor + i] = 1.0f;
        values[kRasterTexcoord] = 0.0f, values[kRasterTexcoord + 1] = 0.0f;
        if (m_Vertex->rule == MetalExecution::kBlitVertex)
        {
            // A blit packs two things into one attribute: x and y are the clip position, z and w
            // the texture coordinate. The fixed z = 0 and w = 1 pass both clipping planes.
            out->clip[0] = position[0], out->clip[1] = position[1], out->clip[2] = 0.0, out->clip[3] = 1.0;
            values[kRasterTexcoord] = position[2], values[kRasterTexcoord + 1] = position[3];
            return true;
        }
        // Matrices are column-major: element (row r, column c) at [c * 4 + r].
        for (int r = 0; r < 4; ++r)
            out->clip[r] = (double)m_Clip[r] * position[0] + (double)m_Clip[4 + r] * position[1] + (double)m_Clip[8 + r] * position[2] +
                           (double)m_Clip[12 + r] * position[3];
        float attribute[4];
        // A negative attribute number means that the function lacks the input, and the default set
        // above stays.
        if (m_Vertex->normal >= 0)
        {
            if (!Fetch(m_Vertex->normal, index, attribute))
                return false;
            // Uses only the upper 3 x 3 part of the world matrix, because a translation must not
            // change a direction. The result is not normalised here; the Lambert rules divide by
            // the length for each pixel.
            for (int r = 0; r < 3; ++r)
                values[kRasterNormal + r] = m_Vertex->worldOffset >= 0
                                                ? m_World[r] * attribute[0] + m_World[4 + r] * attribute[1] + m_World[8 + r] * attribute[2]
                                                : attribute[r];
        }
        if (m_Vertex->color >= 0)
        {
            if (!Fetch(m_Vertex->color, index, attribute))
                return false;
            memcpy(values + kRasterColor, attribute, 16);
        }
        if (m_Vertex->texcoord >= 0)
        {
            if (!Fetch(m_Vertex->texcoord, index, attribute))
                return false;
            memcpy(values + kRasterTexcoord, attribute, 8);
        }
        return true;
    }

    // Cuts the triangle by z >= 0 (Metal's near plane) and w > 0, then draws the fan.
    void ClipAndDraw(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        // Cutting a convex polygon with a plane adds at most one vertex, so a triangle has at most
        // 5 after both planes and fits the 8 entries.
        RasterVertex polygon[8] = {a, b, c};
        int count = 3;
        for (int plane = 0; plane < 2; ++plane)
        {
            RasterVertex kept[8];
            int keptCount = 0;
            // Positive means inside. The small margin on w keeps it above zero, so that 1 / w in
            // ToWindow stays finite for vertices at or behind the eye.
            auto distance = [plane](const RasterVertex& v) { return plane == 0 ? v.clip[2] : v.clip[3] - 1.0e-6; };
            for (int i = 0; i < count; ++i)
            {
                const RasterVertex& from = polygon[i];
                const RasterVertex& to = polygon[(i + 1) % count];
                const double df = distance(from), dt = distance(to);
                if (!(std::isfinite(df) && std::isfinite(dt)))
                    return;
                // Walks the edges in order, keeps each start point that is inside and adds the
                // crossing point where an edge changes side. This preserves the order of the
                // vertices, and with it the winding used for culling.
                if (df >= 0.0)
                    kept[keptCount++] = from;
                if ((df >= 0.0) != (dt >= 0.0))
                {
                    // The fraction of the edge at which the distance reaches zero: df = 1 and dt =
                    // -3 give t = 0.25. The two distances lie on different sides, so the divisor
                    // is not zero.
                    const double t = df / (df - dt);
                    RasterVertex& v = kept[keptCount++];
                    for (int k = 0; k < 4; ++k)
                        v.clip[k] = from.clip[k] + (to.clip[k] - from.clip[k]) * t;
                    // The values are linear in clip space, before the divide by w, so they take
                    // the same fraction as the position.
                    for (int k = 0; k < kRasterValueCount; ++k)
                        v.values[k] = from.values[k] + (to.values[k] - from.values[k]) * (float)t;
                }
            }
            count = keptCount;
            std::copy(kept, kept + count, polygon);
            // Fewer than three vertices means that nothing of the triangle is left inside this
            // plane.
            if (count < 3)
                return;
        }
        for (int i = 1; i + 1 < count; ++i)
            DrawTriangle(polygon[0], polygon[i], polygon[i + 1]);
    }

    // A vertex on the target. `values` points into the clipped polygon of ClipAndDraw, which must
    // stay alive until the triangle is drawn; carrying the pointer keeps position and values
    // together when two vertices are swapped.
    struct Window
    {
        double x, y, z, invW;
        const float* values;
    };

    Window ToWindow(const RasterVertex& v) const
    {
        // ClipAndDraw has already removed everything with w near or below zero, so this does not
        // divide by zero.
        const double invW = 1.0 / v.clip[3];
        Window w;
        // Snapped to 1/256 of a pixel, as a GPU's sub-pixel grid.
        w.x = std::round((m_Viewport.originX + (v.clip[0] * invW + 1.0) * 0.5 * m_Viewport.width) * 256.0) / 256.0;
        // y is flipped because clip space points up and rows run down. In a 200 x 100 viewport at
        // the origin, clip (0.5, 0.5) with w = 1 lands at (150, 25). The grid also makes the edge
        // arithmetic exact for coordinates of ordinary size, so testing a weight against zero is
        // meaningful.
        w.y = std::round((m_Viewport.originY + (1.0 - v.clip[1] * invW) * 0.5 * m_Viewport.height) * 256.0) / 256.0;
        w.z = v.clip[2] * invW;
        w.invW = invW;
        w.values = v.values;
        return w;
    }

    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        Window v[3] = {ToWindow(a), ToWindow(b), ToWindow(c)};
        // Drops triangles whose coordinates are not finite or lie too far out for the edge
        // arithmetic to be useful.
        for (const Window& w : v)
            if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z) || std::fabs(w.x) > 1.0e12 || std::fabs(w.y) > 1.0e12)
                return;
        // Positive area: clockwise as seen on the target (y runs down).
        double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
        // A triangle without area covers no pixel centre, and its area is used as a divisor below.
        if (area == 0.0 || !std::isfinite(area))
            return;
        const bool clockwise = area > 0.0;
        // Winding 0 makes clockwise triangles front-facing. Cull mode 1 then drops front faces and
        // mode 2 back faces.
        const bool front = m_Draw.winding == 0 ? clockwise : !clockwise;
        if ((m_Draw.cullMode == 1 && front) || (m_Draw.cullMode == 2 && !front))
            return;
        // Must follow the culling test, which needs the original direction. From here on the area
        // is positive, so inside means a positive weight for all three edges.
        if (area < 0.0)
        {
            std::swap(v[1], v[2]);
            area = -area;
        }
        const double minX = std::min(v[0].x, std::min(v[1].x, v[2].x)), maxX = std::max(v[0].x, std::max(v[1].x, v[2].x));
        const double minY = std::min(v[0].y, std::min(v[1].y, v[2].y)), maxY = std::max(v[0].y, std::max(v[1].y, v[2].y));
        // Pixels whose centre (x + 0.5) lies in the box.
        const int x0 = (int)std::max((double)m_ClipX0, std::min((double)m_ClipX1, std::ceil(minX - 0.5)));
        // The end is exclusive. A box from 2.3 to 5.7 gives ceil(1.8) = 2 and floor(5.2) + 1 = 6,
        // the pixels 2 to 5. If viewport and scissor do not meet, m_ClipX1 is at or below
        // m_ClipX0, both bounds become m_ClipX0 and the loop is empty.
        const int x1 = (int)std::max((double)m_ClipX0, std::min((double)m_ClipX1, std::floor(maxX - 0.5) + 1.0));
        const int y0 = (int)std::max((double)m_ClipY0, std::min((double)m_ClipY1, std::ceil(minY - 0.5)));
        const int y1 = (int)std::max((double)m_ClipY0, std::min((double)m_ClipY1, std::floor(maxY - 0.5) + 1.0));

        // Edge e runs from vertex (e + 1) to (e + 2) and weighs vertex e. Top-left rule:
        // a pixel centre on an edge belongs to the triangle when the edge is a top
        // edge (horizontal, running right) or a left edge (running up).
        double edgeX[3], edgeY[3];
        bool topLeft[3];
        for (int e = 0; e < 3; ++e)
        {
            const Window& from = v[(e + 1) % 3];
            const Window& to = v[(e + 2) % 3];
            edgeX[e] = to.x - from.x, edgeY[e] = to.y - from.y;
            topLeft[e] = edgeY[e] < 0.0 || (edgeY[e] == 0.0 && edgeX[e] > 0.0);
        }
        // The three edge weights of a point add up to the area, so this factor turns them into
        // shares that add up to 1.
        const double invArea = 1.0 / area;
        for (int py = y0; py < y1; ++py)
        {
            const double cy = py + 0.5;
            // The centres of this row that may lie inside: each edge bounds x on one
            // side (a pixel of margin; the exact test below decides).
            double spanStart = x0, spanEnd = x1;
            for (int e = 0; e < 3; ++e)
            {
                const Window& from = v[(e + 1) % 3];
                const double rowWeight = edgeX[e] * (cy - from.y);
                // The weight falls as x grows on an edge running down, so that edge limits the
                // right end. An edge running up limits the left end. A horizontal edge gives no
                // limit in x and is left to the exact test.
                if (edgeY[e] > 0.0)
                    spanEnd = std::min(spanEnd, from.x + rowWeight / edgeY[e] + 1.0);
                else if (edgeY[e] < 0.0)
                    spanStart = std::max(spanStart, from.x + rowWeight / edgeY[e] - 1.0);
            }
            // Clamped before the conversion: far-away edges give bounds no int holds.
            const int first = (int)std::min((double)x1, std::max((double)x0, std::floor(spanStart - 0.5)));
            // Held at or above first, so a row that the edges leave empty runs no pixels.
            const int end = (int)std::max((double)first, std::min((double)x1, std::ceil(spanEnd)));
            for (int px = first; px < end; ++px)
            {
                const double cx = px + 0.5;
                double weight[3];
                bool inside = true;
                // Stops at the first edge that fails, leaving later weights unset. They are read
                // only when all three edges passed.
                for (int e = 0; e < 3 && inside; ++e)
                {
                    const Window& from = v[(e + 1) % 3];
                    // Two triangles sharing an edge run along it in opposite directions. For a
                    // centre exactly on the edge both weights are 0 and only one of them has
                    // topLeft set, so the pixel is drawn once, without a gap or double blending.
                    weight[e] = edgeX[e] * (cy - from.y) - edgeY[e] * (cx - from.x);
                    inside = weight[e] > 0.0 || (weight[e] == 0.0 && topLeft[e]);
                }
                if (inside)
                    Shade(px, py, v, weight[0] * invArea, weight[1] * invArea, weight[2] * invArea);
            }
        }
    }

    void Shade(int px, int py, const Window* v, double b0, double b1, double b2)
    {
        // Depth after the divide by w is linear across the target, so the plain shares are right
        // here. The other values need the correction further down.
        const double z = b0 * v[0].z + b1 * v[1].z + b2 * v[2].z;
        // ClipAndDraw does not cut at z = 1, so the part beyond the far plane is dropped here
        // pixel by pixel.
        if (z < 0.0 || z > 1.0)
            return; // outside Metal's clip volume in depth
        // Maps 0 to 1 onto the viewport's depth range: with znear 0 and zfar 0.5, z = 0.5 is
        // stored as 0.25.
        const float depth = (float)std::min(1.0, std::max(0.0, m_Viewport.znear + z * (m_Viewport.zfar - m_Viewport.znear)));
        if (m_Depth != nullptr)
        {
            uint8_t* stored = m_Depth + ((size_t)py * (size_t)m_DepthWidth + (size_t)px) * m_DepthBytes;
            float current;
            memcpy(&current, stored, 4);
            if (!RasterDepthPasses(m_DepthCompare, depth, current))
                return;
            // Depth can be written before the colour is known because no fragment rule discards a
            // pixel.
            if (m_DepthWrite)
                memcpy(stored, &depth, 4);
        }
        // A depth-only draw ends here, before the interpolation and the fragment rule that would
        // need m_Fragment.
        if (m_Color == nullptr)
            return;
        // Perspective-correct values: interpolate value / w and divide by the interpolated 1 / w.
        const double w0 = b0 * v[0].invW, w1 = b1 * v[1].invW, w2 = b2 * v[2].invW;
        // Halfway between w = 1 and w = 3 the weights are 0.5 and about 0.167. Values 0 and 1 then
        // give 0.167 / 0.667 = 0.25 rather than 0.5, because the nearer vertex covers more of the
        // target.
        const double invSum = 1.0 / (w0 + w1 + w2);
        float values[kRasterValueCount];
        for (int k = 0; k < kRasterValueCount; ++k)
            values[k] = (float)((w0 * v[0].values[k] + w1 * v[1].values[k] + w2 * v[2].values[k]) * invSum);

        RasterColor src = Fragment(values);
        const MTLRenderPipelineState::ColorAttachment& attachment = m_Pipeline->colorAttachments[0];
        uint8_t* pixel = m_Color + ((size_t)py * (size_t)m_ColorWidth + (size_t)px) * m_ColorBytes;
        // Fixed-point targets clamp the source before blending, so a channel of 2 counts as 1 in
        // the blend. The two float formats keep values outside 0 to 1.
        const bool normalized = m_ColorFormat != MTLPixelFormatRGBA16Float && m_ColorFormat != MTLPixelFormatRGBA32Float;
        if (normalized)
            for (float& channel : src.c)
                channel = std::min(1.0f, std::max(0.0f, channel));
        // The stored pixel is decoded to linear first and RasterEncode applies the sRGB curve
        // afterwards, so sRGB targets blend in linear light. Without blending the old pixel is not
        // read.
        if (attachment.blendingEnabled)
            src = RasterBlend(attachment, src, RasterDecode(m_ColorFormat, pixel));
        RasterEncode(m_ColorFormat, src, attachment.writeMask, pixel);
    }

    RasterColor Fragment(const float* values) const
    {
        // Starts from the interpolated vertex colour, which is white when the vertex function
        // supplies none. Rules without a case below return it unchanged.
        RasterColor out = {{values[kRasterColor], values[kRasterColor + 1], values[kRasterColor + 2], values[kRasterColor + 3]}};
        switch (m_Fragment->rule)
        {
            case MetalExecution::kConstantColor: return m_ConstantColor;
            case MetalExecution::kVertexColor: return out;
            case MetalExecution::kTexture:
            case MetalExecution::kBlitFragment:
            {
                const RasterColor texel = m_Texture.Sample(values[kRasterTexcoord], values[kRasterTexcoord + 1]);
                if (m_Fragment->rule == MetalExecution::kBlitFragment)
                    return texel;
                // The constant colour takes precedence over the vertex colour. `tint` may refer to
                // `out` itself; this works because each channel is read before it is overwritten
                // and not read again.
                const RasterColor& tint = m_Fragment->colorOffset >= 0 ? m_ConstantColor : out;
                for (int i = 0; i < 4; ++i)
                    out.c[i] = texel.c[i] * tint.c[i];
                return out;
            }
            case MetalExecution::kLambert:
            case MetalExecution::kTextureLambert:
            {
                const float* n = values + kRasterNormal;
                // Interpolation shortens normals that point in different directions and a world
                // matrix may scale them, so the length is divided out per pixel. A zero normal
                // skips the division and receives no light.
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                float d = 0.0f;
                // The direction is used as stored, pointing from the surface towards the light,
                // and its length scales the result. A normal (0, 0, 2) with direction (0, 0, 1)
                // gives 2 / 2 = 1. Surfaces facing away are held at 0.
                if (length > 0.0f)
                    d = std::max(0.0f, (n[0] * m_LightDirection[0] + n[1] * m_LightDirection[1] + n[2] * m_LightDirection[2]) / length);
                RasterColor albedo = m_ConstantColor;
                if (m_Fragment->rule == MetalExecution::kTextureLambert)
                {
                    const RasterColor texel = m_Texture.Sample(values[kRasterTexcoord], values[kRasterTexcoord + 1]);
                    // Only the texture's colour is used. Its alpha has no effect, as the lit rules
                    // return an alpha of 1.
                    for (int i = 0; i < 3; ++i)
                        albedo.c[i] *= texel.c[i];
                }
                for (int i = 0; i < 3; ++i)
                    out.c[i] = albedo.c[i] * m_LightColor[i] * d;
                out.c[3] = 1.0f;
                return out;
            }
            default: return out;
        }
    }

    const MetalDrawState& m_Draw;
    MTLRenderPassDescriptor* m_Pass;
    const MTLRenderPipelineState* m_Pipeline = nullptr;
    const MetalExecution* m_Vertex = nullptr;
    const MetalExecution* m_Fragment = nullptr;
    // A null pointer means that the draw does not write this attachment. Prepare and Shade both
    // test for it.
    uint8_t* m_Color = nullptr;
    uint8_t* m_Depth = nullptr;
    MTLPixelFormat m_ColorFormat = MTLPixelFormatInvalid;
    size_t m_ColorBytes = 0, m_DepthBytes = 0;
    int m_ColorWidth = 0, m_DepthWidth = 0;
    // Half-open ranges inside the target. DrawTriangle limits its loops to them, which keeps the
    // pixel addresses in Shade within the attachments.
    int m_ClipX0 = 0, m_ClipX1 = 0, m_ClipY0 = 0, m_ClipY1 = 0;
    NSUInteger m_DepthCompare = 7;
    bool m_DepthWrite = false;
    MTLViewport m_Viewport = {0, 0, 0, 0, 0, 1};
    float m_Clip[16] = {}, m_World[16] = {};
    RasterColor m_ConstantColor = {{1.0f, 1.0f, 1.0f, 1.0f}};
    float m_LightColor[4] = {}, m_LightDirection[4] = {};
    RasterTexture m_Texture;
};
} // namespace

namespace MetalStandIn
{
void RasterizeDraw(const MetalDrawState& draw, MTLRenderPassDescriptor* pass)
{
    // A fresh object for each draw, so no state passes from one draw to the next except through
    // the attachments' pixels.
    RasterDraw(draw, pass).Run();
}

float DecodeSRGB(float encoded)
{
    // Shares the curve used for sRGB pixels and blocks, so a value decoded here equals the one the
    // rasteriser works with.
    return RasterSRGBToLinear(encoded);
}
} // namespace MetalStandIn
