/*
 * Draws small scenes through a Metal device and command queue, reads the target texture back and
 * compares its pixels with values worked out by hand or by a formula. A test typically fills a
 * MetalDraw::Draw with a pipeline, vertices and constants, passes it to MetalDraw::Render with a
 * clear colour, and then reads the result through MetalDraw::Pixels or Pixel32. Pipelines are
 * described by short texts such as "transform position=0 clip=0", whose numbers are attribute
 * indices or byte offsets into the constants, so the layouts and constant arrays in a test must
 * agree with them. Validation errors are counted in state that outlives a single draw, so tests
 * that provoke one reset the counters or tell the fixture how many to expect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Metal/Tests/MetalDrawHelpers.h"
#include "Platform/Metal/Tests/MetalStandInFixture.h"

namespace MetalDraw = MetalDrawHelpers;

namespace
{
// Vertex format numbers as Metal defines them, used in the layouts as the middle value of
// {attribute, format, byte offset}.
const NSUInteger kFloat2 = 29, kFloat3 = 30, kFloat4 = 31;

// Adds the pieces that many of the tests share: a one-colour pipeline, a depth state and a
// rectangle given in pixels. Device, queue and Own come from the base fixture.
class MetalRasterTest : public MetalStandInFixture
{
protected:
    // Builds a pipeline that paints one colour. Its layout is a single float4 position per vertex
    // (16 bytes), and the colour is the float4 at offset 0 of the fragment constants, so a draw
    // using it must supply four floats per vertex and at least four fragment constants. The blend
    // callback, when given, edits the colour attachment of the descriptor before the pipeline is
    // made.
    MTLRenderPipelineState* ConstantPipeline(MTLPixelFormat format, MTLPixelFormat depth = MTLPixelFormatInvalid,
                                             const std::function<void(MTLRenderPipelineColorAttachmentDescriptor*)>& blend = {})
    {
        return Own(MetalDraw::Pipeline(device, "transform position=0 clip=0", "constant color=0", MetalDraw::Layout{{{0, kFloat4, 0}}, 16}, format, depth, blend));
    }
    // Takes the compare function as its raw Metal number; the tests here pass 1, which is "less",
    // so a fragment equal to the stored depth is rejected.
    MTLDepthStencilState* DepthState(NSUInteger compare, bool write)
    {
        MTLDepthStencilDescriptor desc;
        desc.depthCompareFunction = compare;
        desc.depthWriteEnabled = write;
        return Own(device->newDepthStencilStateWithDescriptor(&desc));
    }
    // Positions of an axis-aligned rectangle in window pixels as two triangles at depth z.
    std::vector<float> WindowRect(double x0, double y0, double x1, double y1, NSUInteger width, NSUInteger height, float z = 0.5f)
    {
        // Corner a is (x0, y0) and corner b is (x1, y1), both turned into clip x and y. Window y
        // grows downwards and clip y upwards, so for y0 < y1 a[1] is the larger of the two.
        float a[2], b[2];
        MetalDraw::WindowToClip(x0, y0, width, height, a);
        MetalDraw::WindowToClip(x1, y1, width, height, b);
        // With w = 1 the z passed in is also the depth after the divide. Both triangles contain
        // the diagonal from (x0, y0) to (x1, y1), which the fill rule test relies on: a centre
        // lying on that line must belong to exactly one of them.
        return {a[0], a[1], z, 1, b[0], a[1], z, 1, b[0], b[1], z, 1, a[0], a[1], z, 1, b[0], b[1], z, 1, a[0], b[1], z, 1};
    }
};

// Decodes one 16-bit half float into a float. A normal number is (1024 + mantissa) x 2^(exponent -
// 25): 0x3800 has exponent 14 and mantissa 0, giving 1024 x 2^-11 = 0.5. Exponent 31 has no case
// of its own, so pass finite values.
float HalfBits(const uint8_t* p)
{
    uint16_t h;
    // Copied rather than cast, because the pointer goes into a byte array and need not suit a
    // uint16_t. The bytes are taken in the machine's own order.
    memcpy(&h, p, 2);
    const int exponent = (h >> 10) & 31, mantissa = h & 1023;
    // Exponent 0 means zero or a subnormal: there is no implied leading bit, and the mantissa
    // counts steps of 2^-24.
    const float value = exponent == 0 ? std::ldexp((float)mantissa, -24) : std::ldexp((float)(mantissa | 1024), exponent - 25);
    return (h & 0x8000) != 0 ? -value : value;
}
} // namespace

// Paints the same colour (0.2, 0.4, 0.6, 0.8) into each format and compares all channels of all
// pixels in memory order. For the 8-bit linear formats 0.2 x 255 = 51, and BGRA has blue first, so
// its first byte is 0.6 x 255 = 153.
TEST_F(MetalRasterTest, FullScreenPairFillsEveryPixelOfEachWritableFormat)
{
    struct Case
    {
        MTLPixelFormat format;
        float expected[4]; // bytes as numbers for the 8-bit formats, values for the float formats
    };
    const Case cases[] = {
        {MTLPixelFormatRGBA8Unorm, {51, 102, 153, 204}},
        {MTLPixelFormatBGRA8Unorm, {153, 102, 51, 204}},
        {MTLPixelFormatRGBA8Unorm_sRGB, {124, 170, 203, 204}}, // colour channels sRGB-encoded, alpha linear
        {MTLPixelFormatBGRA8Unorm_sRGB, {203, 170, 124, 204}},
        {MTLPixelFormatRGBA16Float, {0.2f, 0.4f, 0.6f, 0.8f}},
        {MTLPixelFormatRGBA32Float, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        // Odd sizes that differ from each other, so a mix-up of width and height or of row lengths
        // would not go unnoticed.
        MTLTexture* target = Own(MetalDraw::Target(device, c.format, 37, 23));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(c.format);
        draw.vertices = MetalDraw::FullScreenPair();
        draw.fragmentConstants = {0.2f, 0.4f, 0.6f, 0.8f};
        // The clear colour differs from the drawn one in each channel, so a pixel the two
        // triangles miss is counted as wrong instead of passing by chance.
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(1, 0, 1, 0), {draw});
        const std::vector<uint8_t> pixels = MetalDraw::Pixels(target);
        const size_t bytes = MTLPixelFormatBytes(c.format);
        // Mismatches are counted and checked once per format; a separate check per channel could
        // print 37 x 23 x 4 = 3404 failures for one mistake.
        int wrong = 0;
        for (size_t at = 0; at < pixels.size(); at += bytes)
            for (int i = 0; i < 4; ++i)
            {
                float value;
                // The texel size selects the decoding: 4 bytes hold one byte per channel, 8 bytes
                // hold four halves, and the remaining case, 16 bytes, holds four floats.
                if (bytes == 4)
                    value = pixels[at + (size_t)i];
                else if (bytes == 8)
                    value = HalfBits(&pixels[at + 2 * (size_t)i]);
                else
                    memcpy(&value, &pixels[at + 4 * (size_t)i], 4);
                // Bytes must match exactly. Floats get 1e-3, because a half cannot hold values
                // such as 0.8 exactly; its steps there are about 0.0005.
                wrong += std::fabs(value - c.expected[i]) > (bytes == 4 ? 0.0f : 1e-3f) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << "format " << c.format;
    }
}

TEST_F(MetalRasterTest, EdgesOnPixelCentresFollowTheTopLeftRule)
{
    // A rectangle whose four edges and shared diagonal run through pixel centres,
    // drawn additively: covered centres on left and top edges count, those on
    // right and bottom edges do not, and no pixel of the diagonal is drawn twice.
    const NSUInteger size = 8;
    MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, size, size));
    MetalDraw::Draw draw;
    draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm, MTLPixelFormatInvalid, [](MTLRenderPipelineColorAttachmentDescriptor* a) {
        a->blendingEnabled = true;
        // Factor 1 is "one" for source and destination, so colours add up. One layer of 0.25 is
        // stored as 64 (0x40); a pixel painted by both triangles would show 0x80.
        a->sourceRGBBlendFactor = a->destinationRGBBlendFactor = a->sourceAlphaBlendFactor = a->destinationAlphaBlendFactor = 1;
    });
    // Centres lie at n + 0.5, so the left edge x = 2.5 goes through the centres of column 2 and
    // the right edge x = 5.5 through those of column 5. With left and top inclusive, columns 2 to
    // 4 and rows 1 to 3 are covered.
    draw.vertices = WindowRect(2.5, 1.5, 5.5, 4.5, size, size);
    draw.fragmentConstants = {0.25f, 0.25f, 0.25f, 0.25f};
    MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
    for (NSUInteger y = 0; y < size; ++y)
        for (NSUInteger x = 0; x < size; ++x)
        {
            const bool covered = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ(MetalDraw::Pixel32(target, x, y), covered ? 0x40404040u : 0u) << x << ", " << y;
        }
}

// A red quad at depth 0.25 covers columns 0 to 11 and a green one at 0.75 covers columns 4 to 15.
// In the shared columns 4 to 11 red must win whichever is drawn first: drawn second it passes the
// test against 0.75, drawn first it makes the green fragments fail.
TEST_F(MetalRasterTest, NearerOfOverlappingQuadsWinsInEitherOrder)
{
    const NSUInteger width = 16, height = 8;
    const struct
    {
        MTLPixelFormat depthFormat;
        bool nearFirst;
    } cases[] = {{MTLPixelFormatDepth32Float, true}, {MTLPixelFormatDepth32Float, false}, {MTLPixelFormatDepth32Float_Stencil8, true},
                 {MTLPixelFormatDepth32Float_Stencil8, false}};
    for (const auto& c : cases)
    {
        const MTLPixelFormat depthFormat = c.depthFormat;
        const bool nearFirst = c.nearFirst;
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, width, height));
        MTLTexture* depth = Own(MetalDraw::Target(device, depthFormat, width, height));
        MetalDraw::Draw nearQuad, farQuad;
        nearQuad.pipeline = farQuad.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm, depthFormat);
        // Depth writes have to be on as well as the test. Without them the second quad would be
        // compared with the cleared depth and not with the first quad.
        nearQuad.depthStencil = farQuad.depthStencil = DepthState(1 /* less */, true);
        nearQuad.vertices = WindowRect(0, 0, 12, height, width, height, 0.25f);
        nearQuad.fragmentConstants = {1, 0, 0, 1};
        farQuad.vertices = WindowRect(4, 0, 16, height, width, height, 0.75f);
        farQuad.fragmentConstants = {0, 1, 0, 1};
        const std::vector<MetalDraw::Draw> draws = nearFirst ? std::vector<MetalDraw::Draw>{nearQuad, farQuad} : std::vector<MetalDraw::Draw>{farQuad, nearQuad};
        MetalDraw::Render(queue, target, depth, MTLClearColorMake(0, 0, 0, 1), draws);
        // Both quads span the full height, so a single row shows the result for all of them.
        for (NSUInteger x = 0; x < width; ++x)
        {
            EXPECT_EQ(MetalDraw::Pixel32(target, x, 3), x < 12 ? 0xff0000ffu : 0xff00ff00u) << x << (nearFirst ? " near first" : " far first");
            // Room for 8 bytes, because a texel that also carries stencil is larger than the
            // 4-byte depth. The depth is the first float in either format, and stored[1] is not
            // looked at.
            float stored[2];
            depth->getBytes(stored, 8, MTLRegionMake2D(x, 3, 1, 1), 0);
            EXPECT_FLOAT_EQ(stored[0], x < 12 ? 0.25f : 0.75f) << x << " depth format " << depthFormat;
        }
    }
}

// Each case clears to one colour, draws another over it and checks the mix. In "source alpha
// over", red is 1 x 0.25 + 0 x 0.75 = 0.25, stored as 64, and blue is 0 x 0.25 + 1 x 0.75 = 0.75,
// stored as 191.
TEST_F(MetalRasterTest, BlendingByFactorsOperationsAndWriteMask)
{
    struct Case
    {
        const char* name;
        // Raw Metal numbers. Factors: 0 zero, 1 one, 4 source alpha, 5 one minus source alpha.
        // Operations: 0 add, 2 reverse subtract (destination minus source), 4 max. Write mask
        // bits: 8 red, 4 green, 2 blue, 1 alpha, so 7 leaves out red and 9 keeps red and alpha.
        NSUInteger sourceRGB, destinationRGB, sourceAlpha, destinationAlpha, operation, writeMask;
        float source[4];
        double clear[4];
        int expected[4];
    };
    // A channel left out by the mask keeps its clear value: in "replace without red" the red stays
    // at 0.5, stored as 128, while the others become 255. In the max case all factors are zero, so
    // a blend that applied them would give 0 in all channels.
    const Case cases[] = {
        {"source alpha over", 4, 5, 1, 0, 0, 15, {1, 0, 0, 0.25f}, {0, 0, 1, 1}, {64, 0, 191, 64}},
        {"reverse subtract", 1, 1, 1, 1, 2, 15, {0.25f, 0, 0.5f, 0}, {0.5, 0.5, 0.5, 1}, {64, 128, 0, 255}},
        {"max ignores factors", 0, 0, 0, 0, 4, 15, {0.25f, 0.75f, 0, 1}, {0.5, 0.5, 0.5, 1}, {128, 191, 128, 255}},
        {"replace without red", 1, 0, 1, 0, 0, 7, {1, 1, 1, 1}, {0.5, 0, 0, 0}, {128, 255, 255, 255}},
        {"replace red and alpha only", 1, 0, 1, 0, 0, 9, {1, 1, 1, 1}, {0, 0.5, 0.5, 0}, {255, 128, 128, 255}},
    };
    for (const Case& c : cases)
    {
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 4, 4));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm, MTLPixelFormatInvalid, [&c](MTLRenderPipelineColorAttachmentDescriptor* a) {
            a->blendingEnabled = true;
            a->sourceRGBBlendFactor = c.sourceRGB, a->destinationRGBBlendFactor = c.destinationRGB;
            a->sourceAlphaBlendFactor = c.sourceAlpha, a->destinationAlphaBlendFactor = c.destinationAlpha;
            // The same operation is used for colour and alpha; only the factors differ between the
            // two.
            a->rgbBlendOperation = a->alphaBlendOperation = c.operation;
            a->writeMask = c.writeMask;
        });
        draw.vertices = MetalDraw::FullScreenPair();
        draw.fragmentConstants = {c.source[0], c.source[1], c.source[2], c.source[3]};
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(c.clear[0], c.clear[1], c.clear[2], c.clear[3]), {draw});
        const uint32_t pixel = MetalDraw::Pixel32(target, 2, 1);
        // Channel i is byte i of the pixel, red lowest. The tolerance of 1 leaves the rounding of
        // values such as 0.5 x 255 = 127.5 open.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR((int)((pixel >> (8 * i)) & 255), c.expected[i], 1) << c.name << " channel " << i;
    }
}

// Draws a textured quad over an 8 x 8 target and checks one pixel per case, chosen so that a wrong
// filter, address mode or orientation gives another colour.
TEST_F(MetalRasterTest, TexturesAreSampledByTheSamplersFilterAndAddressMode)
{
    // A 2 x 2 texture, top row red and green, bottom row blue and white.
    MTLTextureDescriptor desc;
    desc.width = desc.height = 2;
    desc.pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLTexture* texture = Own(device->newTextureWithDescriptor(&desc));
    // Texels read as 0xAABBGGRR, since red is the first byte in memory and the lowest in the
    // number: 0xff0000ff is opaque red.
    const uint32_t texels[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels, 8);

    struct Case
    {
        const char* name;
        MTLSamplerMinMagFilter filter;
        MTLSamplerAddressMode address;
        // Texture coordinates run from 0 to this value across the target. With 2, pixel (5, 1)
        // samples u = 5.5 / 8 x 2 = 1.375 and v = 0.375; repeat wraps u to 0.375, the red column,
        // while clamp stays on the last column, green.
        float uvScale;
        NSUInteger x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        // Nearest over [0, 1]: each quarter of the 8 x 8 target shows one texel.
        {"nearest top left", MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 1, 1, 2, 0xff0000ffu},
        {"nearest top right", MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 1, 6, 0, 0xff00ff00u},
        {"nearest bottom left", MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 1, 3, 7, 0xffff0000u},
        {"nearest bottom right", MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 1, 4, 4, 0xffffffffu},
        // Over [0, 2]: repeat shows the texture again, clamp keeps its edge texel.
        {"repeat", MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeRepeat, 2, 5, 1, 0xff0000ffu},
        {"clamp", MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 2, 5, 1, 0xff00ff00u},
        // Linear: the pixel at (3, 3) samples u = v = 0.4375, which weighs texel
        // column (and row) 0 by 5/8 and 1 by 3/8: (135, 96, 96, 255).
        {"linear", MTLSamplerMinMagFilterLinear, MTLSamplerAddressModeClampToEdge, 1, 3, 3, 0xff606087u},
    };
    for (const Case& c : cases)
    {
        MTLSamplerDescriptor samplerDesc;
        samplerDesc.minFilter = samplerDesc.magFilter = c.filter;
        samplerDesc.sAddressMode = samplerDesc.tAddressMode = c.address;
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 8, 8));
        MetalDraw::Draw draw;
        draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0 texcoord=1", "texture", MetalDraw::Layout{{{0, kFloat4, 0}, {1, kFloat2, 16}}, 24},
                                     MTLPixelFormatRGBA8Unorm));
        draw.stride = 24;
        const float s = c.uvScale;
        // Six vertices of clip position and u, v, 6 floats or 24 bytes each, as the layout and
        // stride say. The top edge of the target has v = 0, so the first row of the texture
        // appears at the top.
        draw.vertices = {-1, 1, 0.5f, 1, 0, 0, 1, 1, 0.5f, 1, s, 0, 1, -1, 0.5f, 1, s, s,
                         -1, 1, 0.5f, 1, 0, 0, 1, -1, 0.5f, 1, s, s, -1, -1, 0.5f, 1, 0, s};
        draw.texture = texture;
        draw.sampler = Own(device->newSamplerStateWithDescriptor(&samplerDesc));
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        const uint32_t pixel = MetalDraw::Pixel32(target, c.x, c.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR((int)((pixel >> (8 * i)) & 255), (int)((c.expected >> (8 * i)) & 255), 1) << c.name << " channel " << i;
    }
}

// Compares the lit sphere with a result computed independently from the pixel's position. The
// expected normal needs no mesh and no matrix: for a sphere it is the offset from the centre
// divided by the radius.
TEST_F(MetalRasterTest, LambertOnASphereMatchesTheDiffuseFormula)
{
    // A tessellated sphere (positions and normals), scaled and turned by its
    // world matrix, seen by an orthographic camera down -z; each sampled pixel
    // inside the outline against max(0, dot(normalize(world normal), light))
    // at the point of the true sphere under the pixel.
    const int rings = 48, segments = 96;
    // One vertex is six floats, position then normal. The model radius is 0.5, so the position is
    // half the unit normal.
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    // Both loops include their end value: the last segment repeats the first one's position, which
    // closes the seam without wrapping indices. That makes 49 x 97 = 4753 vertices, well within
    // 16-bit indices.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
            const float n[3] = {(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta), (float)(std::sin(theta) * std::sin(phi))};
            vertices.insert(vertices.end(), {0.5f * n[0], 0.5f * n[1], 0.5f * n[2], n[0], n[1], n[2]});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // A ring has segments + 1 vertices, so b lies one ring below a: for r = 1 and s = 0, a
            // is 97 and b is 194. The cells touching a pole contain a triangle without area, which
            // covers no pixel.
            const uint16_t a = (uint16_t)(r * (segments + 1) + s), b = (uint16_t)(a + segments + 1);
            indices.insert(indices.end(), {a, b, (uint16_t)(a + 1), (uint16_t)(a + 1), b, (uint16_t)(b + 1)});
        }
    // World: scale 1.6 (radius 0.8), turned 30 degrees about y, moved to (0.1, -0.05, 0).
    const float c = (float)std::cos(M_PI / 6), s = (float)std::sin(M_PI / 6), k = 1.6f;
    // Matrices are stored column by column, so the translation sits in elements 12 to 14.
    const float world[16] = {k * c, 0, -k * s, 0, 0, k, 0, 0, k * s, 0, k * c, 0, 0.1f, -0.05f, 0, 1};
    // Clip: x and y as they are, depth 0.5 - 0.4 z (nearer is smaller).
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.4f, 0, 0, 0, 0.5f, 1};
    std::vector<float> clip(16, 0.0f);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 4; ++i)
                clip[(size_t)(col * 4 + row)] += view[i * 4 + row] * world[col * 4 + i];
    const float color[3] = {0.9f, 0.8f, 0.7f}, light[3] = {1.0f, 0.9f, 0.8f};
    const double lx = 0.3, ly = 0.5, lz = 0.8, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    // Normalised here, as the expected value uses the plain dot product with this direction.
    const float direction[3] = {(float)(lx / ll), (float)(ly / ll), (float)(lz / ll)};

    const NSUInteger size = 96;
    MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, size, size));
    MTLTexture* depth = Own(MetalDraw::Target(device, MTLPixelFormatDepth32Float, size, size));
    MetalDraw::Draw draw;
    draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0 world=64 normal=1", "lambert color=0 light=16 direction=32",
                                 MetalDraw::Layout{{{0, kFloat3, 0}, {1, kFloat3, 12}}, 24}, MTLPixelFormatRGBA8Unorm, MTLPixelFormatDepth32Float));
    // Near and far halves of the sphere project onto the same pixels. With "less" and nearer being
    // smaller, the half facing the camera is what must remain.
    draw.depthStencil = DepthState(1, true);
    draw.stride = 24;
    draw.vertices = vertices;
    draw.indices = indices;
    // The clip matrix fills bytes 0 to 63 and the world matrix follows at byte 64, the offset
    // named by "world=64" in the pipeline text. The order of these two steps is therefore fixed.
    draw.vertexConstants = clip;
    draw.vertexConstants.insert(draw.vertexConstants.end(), world, world + 16);
    // Three groups of four floats, at the byte offsets 0, 16 and 32 that the pipeline text names.
    // The colour's fourth value 0.5 must have no effect: the alpha check below expects 255.
    draw.fragmentConstants = {color[0], color[1], color[2], 0.5f, light[0], light[1], light[2], 1, direction[0], direction[1], direction[2], 0};
    MetalDraw::Render(queue, target, depth, MTLClearColorMake(0, 0, 0, 0), {draw});

    // Counts the compared pixels, so that the test cannot pass with the loops skipping nearly
    // everything.
    int sampled = 0;
    for (NSUInteger y = 2; y < size; y += 5)
        for (NSUInteger x = 2; x < size; x += 5)
        {
            // Pixel centre to clip coordinates, with y turned over, and then relative to the
            // sphere's centre (0.1, -0.05). Subtracting -0.05 is the + 0.05 for y.
            const double wx = (x + 0.5) / size * 2 - 1 - 0.1, wy = 1 - (y + 0.5) / size * 2 + 0.05;
            const double r2 = wx * wx + wy * wy;
            // 0.64 is the squared radius, so points up to about 0.89 of the radius are compared.
            if (r2 > 0.64 * 0.8)
                continue; // leave the outline, where the tessellation differs from the sphere
            // The positive root is taken because the visible half faces +z. A shader that left the
            // normals unturned would be 30 degrees off here, and one that used them at their
            // scaled length would be too bright.
            const double nx = wx / 0.8, ny = wy / 0.8, nz = std::sqrt(1 - nx * nx - ny * ny);
            const double d = std::max(0.0, nx * direction[0] + ny * direction[1] + nz * direction[2]);
            const uint32_t pixel = MetalDraw::Pixel32(target, x, y);
            // A tolerance of 2 covers rounding plus the small difference between the interpolated
            // mesh normals and those of the true sphere.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR((int)((pixel >> (8 * i)) & 255), std::lround(255.0 * color[i] * light[i] * d), 2) << x << ", " << y << " channel " << i;
            EXPECT_EQ(pixel >> 24, 255u);
            ++sampled;
        }
    EXPECT_GT(sampled, 100);
}

// Runs twice, with and without the texture, to check both the lit colour and the handling of a
// missing one.
TEST_F(MetalRasterTest, TexturedLambertLightsEachTexelOfTheSurface)
{
    // A square facing +z under a light at 60 degrees from its normal, textured
    // with 2 x 2 nearest texels: each quarter is texel x colour x light x 0.5,
    // alpha 1; without texture 0 the draw is skipped and counted.
    MTLTextureDescriptor desc;
    desc.width = desc.height = 2;
    desc.pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLTexture* texture = Own(device->newTextureWithDescriptor(&desc));
    // Top row red and mid grey, bottom row blue and white (alpha 0 is ignored).
    const uint32_t texels[4] = {0xff0000ffu, 0xff808080u, 0x00ff0000u, 0xffffffffu};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels, 8);
    MTLSamplerDescriptor samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = MTLSamplerMinMagFilterNearest;
    const float color[3] = {0.8f, 1.0f, 0.6f}, light[3] = {1.0f, 0.9f, 0.5f};
    // The length is 1 and the z part is cos(60 degrees) = 0.5. With the normal (0, 0, 1) the dot
    // product is that z part, the factor 0.5 used in the expected values.
    const float direction[3] = {0.0f, (float)std::sin(M_PI / 3), 0.5f};
    for (bool withTexture : {true, false})
    {
        SCOPED_TRACE(withTexture ? "with texture 0" : "without texture 0");
        // Starts each pass from zero, so that the exact count of 1 below belongs to this draw
        // alone.
        MetalStandIn::ResetCounters();
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 8, 8));
        MetalDraw::Draw draw;
        draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0 normal=1 texcoord=2",
                                                "texturelambert color=0 light=16 direction=32",
                                                MetalDraw::Layout{{{0, kFloat4, 0}, {1, kFloat3, 16}, {2, kFloat2, 28}}, 36},
                                                MTLPixelFormatRGBA8Unorm));
        draw.stride = 36;
        const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
        // Expands the four corners to two triangles. Each vertex is 9 floats, 36 bytes: position
        // at 0, normal at 16 and texture coordinate at 28, as in the layout.
        for (int i : {0, 1, 2, 0, 2, 3})
            draw.vertices.insert(draw.vertices.end(), {corners[i][0], corners[i][1], 0.5f, 1, 0, 0, 1, corners[i][2], corners[i][3]});
        // The colour's alpha is 0.25 and one texel has alpha 0, yet alpha is expected to be 255 in
        // all four quarters, so neither may reach the target.
        draw.fragmentConstants = {color[0], color[1], color[2], 0.25f, light[0], light[1], light[2], 1,
                                  direction[0], direction[1], direction[2], 0};
        if (withTexture)
            draw.texture = texture;
        draw.sampler = Own(device->newSamplerStateWithDescriptor(&samplerDesc));
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        // A skipped draw leaves the clear colour, which is 0, and adds one validation error. There
        // is nothing lit to compare, so the rest of the loop body is passed over.
        if (!withTexture)
        {
            EXPECT_EQ(MetalDraw::Pixel32(target, 2, 2), 0u);
            EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 1u);
            continue;
        }
        // One pixel out of each quarter of the 8 x 8 target, paired with the texel that should
        // show there.
        const struct
        {
            NSUInteger x, y;
            uint32_t texel;
        } quarters[] = {{1, 2, texels[0]}, {6, 1, texels[1]}, {2, 6, texels[2]}, {5, 5, texels[3]}};
        for (const auto& q : quarters)
        {
            const uint32_t pixel = MetalDraw::Pixel32(target, q.x, q.y);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR((int)((pixel >> (8 * i)) & 255),
                            std::lround(((q.texel >> (8 * i)) & 255) * color[i] * light[i] * 0.5), 1)
                    << q.x << ", " << q.y << " channel " << i;
            EXPECT_EQ(pixel >> 24, 255u) << q.x << ", " << q.y;
        }
    }
    // The pass without a texture ended with one error counted on purpose; it is removed so that it
    // does not outlast this test.
    MetalStandIn::ResetCounters();
}

// Checks that vertex values are interpolated with the division by w, against the formula for each
// sampled pixel.
TEST_F(MetalRasterTest, ValuesArePerspectiveCorrect)
{
    // One triangle over the lower-left half of the target with w = 1, 4 and 2 at its
    // corners and red, green and blue there.
    const NSUInteger size = 32;
    MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA32Float, size, size));
    MetalDraw::Draw draw;
    draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0 color=1", "vertexcolor", MetalDraw::Layout{{{0, kFloat4, 0}, {1, kFloat4, 16}}, 32},
                                 MTLPixelFormatRGBA32Float));
    draw.stride = 32;
    // Positions are multiplied by their w beforehand: (4, -4, 2, 4) divides to (1, -1, 0.5) and
    // (-2, 2, 1, 2) to (-1, 1, 0.5). The triangle on the target is thus the same as with w = 1;
    // only the interpolation changes.
    draw.vertices = {-1, -1, 0.5f, 1, 1, 0, 0, 1, 4, -4, 2, 4, 0, 1, 0, 1, -2, 2, 1, 2, 0, 0, 1, 1};
    MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
    const std::vector<uint8_t> pixels = MetalDraw::Pixels(target);
    double largestAffineGap = 0.0;
    for (NSUInteger y = 1; y < size; y += 3)
        for (NSUInteger x = 0; x < y; x += 3) // below the diagonal edge
        {
            const double cx = (x + 0.5) / size * 2 - 1, cy = 1 - (y + 0.5) / size * 2;
            // Weights of the pixel centre within the triangle on the target: l1 belongs to the
            // corner at the lower right, l2 to the one at the upper left and l0 to the lower left.
            const double l1 = (cx + 1) / 2, l2 = (cy + 1) / 2, l0 = 1 - l1 - l2;
            // Each weight is divided by its corner's w and the three are scaled to sum to 1. At
            // the centroid, with weights of 1/3, that gives 1/3, 1/12 and 1/6 over 7/12, so 4/7,
            // 1/7 and 2/7 instead of a third each.
            const double p0 = l0 / 1, p1 = l1 / 4, p2 = l2 / 2, sum = p0 + p1 + p2;
            const double expected[3] = {p0 / sum, p1 / sum, p2 / sum};
            float value[4];
            // A pixel is four floats, 16 bytes, and the rows follow each other without padding.
            memcpy(value, &pixels[(y * size + x) * 16], 16);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(value[i], expected[i], 1e-4) << x << ", " << y;
            // Records how far the plain weight l1 is from the corrected one. The check after the
            // loop makes sure the test could tell the two apart, since its tolerance is just 1e-4.
            largestAffineGap = std::max(largestAffineGap, std::fabs(l1 - expected[1]));
        }
    EXPECT_GT(largestAffineGap, 0.1); // the corners' w values matter
}

TEST_F(MetalRasterTest, DepthOutsideZeroToOneIsCut)
{
    // Full-screen pairs whose depth runs from the top row to the bottom row.
    struct Case
    {
        float zTop, zBottom;
        NSUInteger firstRow, endRow; // rows drawn
    };
    // Depth is taken at the row centres. From -0.5 to 0.5 over 16 rows, row 7 has -0.03125 and is
    // cut while row 8 has 0.03125 and is drawn; from 0.5 to 1.5, row 7 has 0.96875 and row 8 has
    // 1.03125. The last pair lies wholly outside.
    const Case cases[] = {{-0.5f, 0.5f, 8, 16}, {0.5f, 1.5f, 0, 8}, {0.25f, 0.75f, 0, 16}, {-1.0f, -0.5f, 0, 0}};
    for (const Case& c : cases)
    {
        const NSUInteger size = 16;
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, size, size));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm);
        // The z value depends on clip y alone and w is 1, so both triangles have the same depth in
        // a given row and checking one column is enough.
        draw.vertices = {-1, -1, c.zBottom, 1, -1, 1, c.zTop, 1, 1, 1, c.zTop, 1, -1, -1, c.zBottom, 1, 1, 1, c.zTop, 1, 1, -1, c.zBottom, 1};
        draw.fragmentConstants = {1, 1, 1, 1};
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        for (NSUInteger y = 0; y < size; ++y)
            EXPECT_EQ(MetalDraw::Pixel32(target, 5, y), y >= c.firstRow && y < c.endRow ? 0xffffffffu : 0u) << c.zTop << " to " << c.zBottom << " row " << y;
    }
}

// Facing depends on the order of the vertices as seen on the target together with the winding
// declared as front. A clockwise triangle is a front face with winding 0, so cull mode 1 removes
// it and 2 keeps it; with winding 1 the two results swap.
TEST_F(MetalRasterTest, CullModeAgainstTheFrontFacingWinding)
{
    struct Case
    {
        bool clockwiseOnTarget;
        NSUInteger winding; // 0 clockwise, 1 counter-clockwise
        NSUInteger cullMode; // 0 none, 1 front, 2 back
        bool drawn;
    };
    const Case cases[] = {
        {true, 0, 0, true},  {true, 0, 1, false},  {true, 0, 2, true},  {true, 1, 1, true},  {true, 1, 2, false},
        {false, 0, 0, true}, {false, 0, 1, true}, {false, 0, 2, false}, {false, 1, 1, false}, {false, 1, 2, true},
    };
    for (const Case& c : cases)
    {
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 8, 8));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm);
        // Top-left, top-right, bottom-left: clockwise as seen on the target.
        const std::vector<float> clockwise = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1};
        // The second list exchanges the last two vertices. The area covered is the same, so pixel
        // (1, 1) lies inside in both cases and a blank one can only come from culling.
        draw.vertices = c.clockwiseOnTarget ? clockwise : std::vector<float>{-1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, 1, 0.5f, 1};
        draw.fragmentConstants = {1, 1, 1, 1};
        draw.winding = c.winding, draw.cullMode = c.cullMode;
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        EXPECT_EQ(MetalDraw::Pixel32(target, 1, 1), c.drawn ? 0xffffffffu : 0u) << c.clockwiseOnTarget << " " << c.winding << " " << c.cullMode;
    }
}

// The drawn area must be the viewport's rectangle cut by the scissor and by the target. In the
// second case columns 8 to 23 and 0 to 11 overlap in 8 to 11, and rows 4 to 11 and 0 to 5 overlap
// in 4 to 5.
TEST_F(MetalRasterTest, ViewportFromTheTopLeftAndScissorBoundThePixels)
{
    struct Case
    {
        MTLViewport viewport;
        bool scissor;
        MTLScissorRect rect;
        // The start is inclusive and the end exclusive.
        NSUInteger x0, y0, x1, y1; // pixels drawn
    };
    const Case cases[] = {
        {{8, 4, 16, 8, 0, 1}, false, {0, 0, 0, 0}, 8, 4, 24, 12},
        {{8, 4, 16, 8, 0, 1}, true, {0, 0, 12, 6}, 8, 4, 12, 6},
        {{-16, -8, 64, 32, 0, 1}, true, {30, 14, 10, 10}, 30, 14, 32, 16}, // both cut to the target
    };
    for (const Case& c : cases)
    {
        const NSUInteger width = 32, height = 16;
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, width, height));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm);
        draw.vertices = MetalDraw::FullScreenPair();
        draw.fragmentConstants = {1, 1, 1, 1};
        // The full-screen pair is stretched over the viewport, so the viewport's edges become the
        // edges of the drawn area.
        draw.setViewport = true, draw.viewport = c.viewport;
        draw.setScissor = c.scissor, draw.scissor = c.rect;
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        // Counts wrong pixels both ways, those missing inside the area and those painted outside
        // it.
        int wrong = 0;
        for (NSUInteger y = 0; y < height; ++y)
            for (NSUInteger x = 0; x < width; ++x)
            {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                wrong += MetalDraw::Pixel32(target, x, y) != (inside ? 0xffffffffu : 0u) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << c.viewport.originX << ", " << c.viewport.originY;
    }
}

// Draws the same four corners as different primitives and counts the white pixels: either the
// whole target or none of it.
TEST_F(MetalRasterTest, StripsAndIndexedListsDrawWhileLinesAndPointsAreSkipped)
{
    struct Case
    {
        MTLPrimitiveType primitive;
        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        bool fills;
    };
    // Top left, top right, bottom left, bottom right: the order a strip needs for its two
    // triangles to fill the target. As a plain list, four vertices would give one triangle, hence
    // the six indices in the second case.
    const std::vector<float> corners = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
    // Index 0xffff ends a strip when indices are 16 bits wide. In the third case the first two
    // pieces have two vertices each and give no triangle; the final piece has all four and fills
    // the target.
    const Case cases[] = {
        {MTLPrimitiveTypeTriangleStrip, corners, {}, true},
        {MTLPrimitiveTypeTriangle, corners, {0, 1, 2, 2, 1, 3}, true},
        {MTLPrimitiveTypeTriangleStrip, corners, {0, 1, 0xffff, 2, 3, 0xffff, 0, 1, 2, 3}, true}, // restarts, then the whole strip
        {MTLPrimitiveTypeLine, corners, {}, false},
        {MTLPrimitiveTypeLineStrip, corners, {}, false},
        {MTLPrimitiveTypePoint, corners, {}, false},
    };
    for (const Case& c : cases)
    {
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 12, 12));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm);
        draw.primitive = c.primitive;
        draw.vertices = c.vertices;
        draw.indices = c.indices;
        draw.fragmentConstants = {1, 1, 1, 1};
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        int drawn = 0;
        for (NSUInteger y = 0; y < 12; ++y)
            for (NSUInteger x = 0; x < 12; ++x)
                drawn += MetalDraw::Pixel32(target, x, y) == 0xffffffffu ? 1 : 0;
        EXPECT_EQ(drawn, c.fills ? 144 : 0) << "primitive " << c.primitive;
    }
}

// The pass still clears the target although its draw is skipped: each of the 16 one-byte pixels
// holds 0.5, stored as 128, and not the 255 the draw would have left.
TEST_F(MetalRasterTest, DrawIntoAFormatItCannotWriteIsSkippedAndCounted)
{
    MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatR8Unorm, 4, 4));
    MetalDraw::Draw draw;
    draw.pipeline = ConstantPipeline(MTLPixelFormatR8Unorm);
    draw.vertices = MetalDraw::FullScreenPair();
    draw.fragmentConstants = {1, 1, 1, 1};
    MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0.5, 0, 0, 0), {draw});
    const std::vector<uint8_t> pixels = MetalDraw::Pixels(target);
    EXPECT_EQ(std::vector<uint8_t>(16, 128), pixels);
    // The count is handed to the fixture instead of being compared and reset here, as other tests
    // do.
    expectedValidationErrors = 1;
}

// A bad draw must be dropped as a whole. In the first case the leading six vertices are valid and
// would already cover pixel (1, 1), so a draw that stopped at the bad vertex would still leave
// colour there.
TEST_F(MetalRasterTest, DrawsThatReadOutsideTheirBuffersAreSkippedAndCounted)
{
    struct Case
    {
        const char* name;
        // The buffer holds the six vertices of the full-screen pair. A count of 9 asks for a third
        // triangle beyond its end, while 6 is in range and leaves the constants as the fault.
        NSUInteger vertexCount;
        // The pipeline's colour is four floats from offset 0; two floats supply just the first 8
        // of the 16 bytes.
        std::vector<float> fragmentConstants;
    };
    const Case cases[] = {
        {"a vertex past the end of its buffer", 9, {1, 1, 1, 1}},
        {"a colour past the end of the constants", 6, {1, 1}},
    };
    for (const Case& c : cases)
    {
        // Both cases expect exactly one error, so the one counted for the first must be gone
        // before the second.
        MetalStandIn::ResetCounters();
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 4, 4));
        MetalDraw::Draw draw;
        draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm);
        draw.vertices = MetalDraw::FullScreenPair();
        draw.vertexCount = c.vertexCount;
        draw.fragmentConstants = c.fragmentConstants;
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        EXPECT_EQ(MetalDraw::Pixel32(target, 1, 1), 0u) << c.name;
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 1u) << c.name;
    }
    // Removes the error provoked by the last case.
    MetalStandIn::ResetCounters();
}

// Goes through the Metal calls directly, from shader source to finished command buffer, without
// MetalDraw::Render. Source and target have equal size, so each pixel centre falls on a texel
// centre, linear filtering has nothing to mix and the copy can be compared exactly.
TEST_F(MetalRasterTest, BlitPairCopiesATextureAsAFullScreenQuad)
{
    // The device's blit functions, recognised by their names: the quad's vertices
    // carry clip x, y and texture u, v; the texture is sampled linearly.
    const char* source =
        "#include <metal_stdlib>\nusing namespace metal;\n"
        "struct AppData { float4 in_pos [[attribute(0)]]; };\n"
        "struct VProgOutput { float4 out_pos [[position]]; float2 texcoord; };\n"
        "struct FShaderOutput { half4 frag_data [[color(0)]]; };\n"
        "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
        "{ VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw }; return out; }\n"
        "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
        "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
        "{ FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) }; return out; }\n";
    NSError* error = nullptr;
    MTLLibrary* library = Own(device->newLibraryWithSource(source, &error));
    // Stops the test here on failure, as the lines below call through the pointer.
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, nullptr);
    MTLRenderPipelineDescriptor* desc = Own(new MTLRenderPipelineDescriptor());
    desc->vertexFunction = library->newFunctionWithName("vprog");
    desc->fragmentFunction = library->newFunctionWithName("fshader");
    desc->vertexDescriptor = new MTLVertexDescriptor();
    // One float4 holds both pairs: the vertex function takes xy as the position and zw as the
    // texture coordinate. A vertex is therefore 16 bytes.
    desc->vertexDescriptor->attributes[0]->format = kFloat4;
    desc->vertexDescriptor->layouts[0]->stride = 16;
    desc->colorAttachments[0]->pixelFormat = MTLPixelFormatBGRA8Unorm;
    MTLRenderPipelineState* pipeline = Own(device->newRenderPipelineStateWithDescriptor(desc, &error));
    ASSERT_NE(pipeline, nullptr);

    const NSUInteger width = 5, height = 3;
    MTLTextureDescriptor sourceDesc;
    sourceDesc.width = width, sourceDesc.height = height;
    sourceDesc.pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLTexture* picture = Own(device->newTextureWithDescriptor(&sourceDesc));
    std::vector<uint8_t> texels(width * height * 4);
    // The value wraps at 256. Because 37 is odd, the 60 bytes of the 5 x 3 picture are all
    // different, so any swapped pixel or channel is detected.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (uint8_t)(i * 37 + 11);
    picture->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, texels.data(), width * 4);
    MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatBGRA8Unorm, width, height));

    // Top left, bottom left, bottom right, top right. v is 0 where clip y is 1, which keeps the
    // picture upright.
    const float quad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    MTLBuffer* vertices = Own(device->newBufferWithBytes(quad, sizeof(quad), 0));
    MTLBuffer* indexBuffer = Own(device->newBufferWithBytes(indices, sizeof(indices), 0));
    MTLRenderPassDescriptor* pass = Own(new MTLRenderPassDescriptor());
    MTLAssign(pass->colorAttachments[0]->texture, target);
    // The result has to be stored because it is read back after the pass. What the target held
    // before does not matter, as the quad covers all of it.
    pass->colorAttachments[0]->storeAction = MTLStoreActionStore;
    MTLCommandBuffer* commands = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setCullMode(0);
    encoder->setVertexBuffer(vertices, 0, 0);
    // No sampler is bound, since the shader source declares its own.
    encoder->setFragmentTexture(picture, 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indexBuffer, 0);
    // The order is required: encoding ends before the commit, and the wait comes before the pixels
    // are read, as the work is finished only then.
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const std::vector<uint8_t> copied = MetalDraw::Pixels(target);
    for (size_t p = 0; p < width * height; ++p)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(copied[p * 4 + (size_t)(i < 3 ? 2 - i : 3)], texels[p * 4 + (size_t)i]) << "pixel " << p << " channel " << i;
}

// Gives all six vertices the same colour bytes, so interpolation changes nothing and the pixel
// shows how the format was read. Components a format lacks are filled as (0, 0, 0, 1), as the
// two-component cases expect.
TEST_F(MetalRasterTest, AttributesAreReadByTheirFormat)
{
    // A full-screen pair in the colour of its vertices' attribute 1.
    struct Case
    {
        const char* name;
        NSUInteger format;
        std::vector<uint8_t> colour; // one vertex's bytes
        uint32_t expected;
    };
    // Encodes a float as a half, low byte first. The exponent bias changes from 127 to 15, a
    // difference of 112: 0.25 has exponent 125, which becomes 13 and gives 0x3400. It suits values
    // that are normal numbers as a half; zero has no valid result here.
    auto half = [](float value) {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        const uint16_t h = (uint16_t)(((bits >> 16) & 0x8000u) | ((((bits >> 23) & 0xffu) - 112u) << 10) | ((bits >> 13) & 0x3ffu));
        return std::vector<uint8_t>{(uint8_t)(h & 255), (uint8_t)(h >> 8)};
    };
    std::vector<uint8_t> halves;
    for (float v : {0.25f, 0.5f, 1.0f, 1.0f})
    {
        const std::vector<uint8_t> h = half(v);
        halves.insert(halves.end(), h.begin(), h.end());
    }
    // In the whole-number case the bytes 0, 1, 2, 0 arrive as the values 0, 1, 2, 0. The target
    // clamps 2 to 1, so green and blue both end at 255.
    const Case cases[] = {
        {"UChar4Normalized", 9, {255, 128, 0, 255}, 0xff0080ffu},
        {"UChar4 (whole numbers, clamped by the target)", 3, {0, 1, 2, 0}, 0x00ffff00u},
        {"Half4", 27, halves, 0xffff8040u},
        {"Half2 (blue 0, alpha 1)", 25, {halves[0], halves[1], halves[2], halves[3]}, 0xff008040u},
        {"Float2", 29, {0, 0, 128, 62, 0, 0, 0, 63}, 0xff008040u}, // 0.25, 0.5
    };
    for (const Case& c : cases)
    {
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 4, 4));
        MetalDraw::Draw draw;
        // The position is a float2 here, so its z and w are filled in as 0 and 1. The colour
        // starts at byte 8, and the stride of 24 leaves 16 bytes for it.
        draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0 color=1", "vertexcolor", MetalDraw::Layout{{{0, kFloat2, 0}, {1, c.format, 8}}, 24},
                                     MTLPixelFormatRGBA8Unorm));
        draw.stride = 24;
        const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        std::vector<uint8_t> bytes;
        for (const auto& corner : corners)
        {
            // Starts as zeros, so the bytes after a short colour are zero and a format read too
            // wide shows up in blue or alpha.
            std::vector<uint8_t> vertex(24, 0);
            memcpy(vertex.data(), corner, 8);
            std::copy(c.colour.begin(), c.colour.end(), vertex.begin() + 8);
            bytes.insert(bytes.end(), vertex.begin(), vertex.end());
        }
        draw.vertices.resize(bytes.size() / 4);
        // The draw takes its vertices as floats, so the raw bytes are copied into that storage
        // unchanged; converting them by value would destroy the patterns. Six vertices of 24 bytes
        // make 36 floats.
        memcpy(draw.vertices.data(), bytes.data(), bytes.size());
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        EXPECT_EQ(MetalDraw::Pixel32(target, 2, 2), c.expected) << c.name;
    }
}

// Renders into level 1 of slice 1 and then reads back all four combinations of level and slice, so
// a draw that landed in the wrong one is seen both where it is and where it is missing.
TEST_F(MetalRasterTest, DrawsLandInTheAttachmentsLevelAndSlice)
{
    MTLTextureDescriptor desc;
    desc.textureType = MTLTextureType2DArray;
    desc.width = 8, desc.height = 4;
    desc.arrayLength = 2;
    desc.mipmapLevelCount = 2;
    desc.usage = MTLTextureUsageRenderTarget;
    MTLTexture* target = Own(device->newTextureWithDescriptor(&desc));
    MetalDraw::Draw draw;
    draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm);
    draw.vertices = MetalDraw::FullScreenPair();
    draw.fragmentConstants = {1, 1, 1, 1};
    // The last two arguments choose the level and the slice of the attachment.
    MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw}, 1, 1);
    for (NSUInteger level : {0u, 1u})
        for (NSUInteger slice : {0u, 1u})
        {
            // Level 1 is half the size, 4 x 2, so the read region and row length must come from
            // the level and not from the descriptor.
            const NSUInteger w = target->levelWidth(level), h = target->levelHeight(level);
            std::vector<uint32_t> pixels(w * h);
            target->getBytes(pixels.data(), w * 4, w * h * 4, MTLRegionMake2D(0, 0, w, h), level, slice);
            const uint32_t expected = level == 1 && slice == 1 ? 0xffffffffu : 0u; // only the attachment is cleared and drawn
            EXPECT_EQ(pixels, std::vector<uint32_t>(w * h, expected)) << "level " << level << " slice " << slice;
        }
}

// Each texel is given as raw bytes, lowest first, and the expected value is what the shader's
// result becomes in RGBA8. For R32Float, 0.75 x 255 = 191.25, stored as 191 (0xbf).
TEST_F(MetalRasterTest, SampledFormatsReadAsLinearRGBA)
{
    // A 1 x 1 texture of each format on a full-screen quad, written to RGBA8.
    struct Case
    {
        MTLPixelFormat format;
        std::vector<uint8_t> texel;
        uint32_t expected;
    };
    // Turns float values into the bytes a texture upload expects.
    auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    const Case cases[] = {
        {MTLPixelFormatR8Unorm, {128}, 0xff000080u},                            // (r, 0, 0, 1)
        {MTLPixelFormatA8Unorm, {64}, 0x40000000u},                             // (0, 0, 0, a)
        {MTLPixelFormatBGRA8Unorm, {10, 20, 30, 40}, 0x280a141eu},              // channels swapped back
        {MTLPixelFormatRGBA8Unorm_sRGB, {188, 0, 255, 128}, 0x80ff0080u},       // colour decoded, alpha linear
        {MTLPixelFormatR16Float, {0x00, 0x38}, 0xff000080u},                    // 0.5
        {MTLPixelFormatRG16Float, {0x00, 0x34, 0x00, 0x3c}, 0xff00ff40u},       // 0.25, 1
        {MTLPixelFormatR32Float, floats({0.75f}), 0xff0000bfu},
        {MTLPixelFormatRGBA32Float, floats({2.0f, -1.0f, 0.5f, 1.0f}), 0xff8000ffu}, // clamped by the target
    };
    for (const Case& c : cases)
    {
        // Width and height keep their default of 1.
        MTLTextureDescriptor desc;
        desc.pixelFormat = c.format;
        MTLTexture* texture = Own(device->newTextureWithDescriptor(&desc));
        // With a single texel, the row length is the size of that texel.
        texture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, c.texel.data(), c.texel.size());
        MTLSamplerDescriptor samplerDesc;
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 2, 2));
        MetalDraw::Draw draw;
        // The vertex text has no texture coordinate, and none is needed: with one texel the
        // coordinate does not affect the result.
        draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0", "texture", MetalDraw::Layout{{{0, kFloat4, 0}}, 16},
                                                MTLPixelFormatRGBA8Unorm));
        draw.vertices = MetalDraw::FullScreenPair();
        draw.texture = texture;
        draw.sampler = Own(device->newSamplerStateWithDescriptor(&samplerDesc));
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        EXPECT_EQ(MetalDraw::Pixel32(target, 1, 1), c.expected) << "format " << c.format;
    }
}

// Uploads one hand-made block per format and reads its first row through the sampler. The
// remaining rows are not checked.
TEST_F(MetalRasterTest, BlockCompressedTexturesAreDecodedWhenSampled)
{
    // One 4 x 4 block each; the first row's four texels, sampled nearest onto a 4 x 4 target.
    struct Case
    {
        const char* name;
        MTLPixelFormat format;
        std::vector<uint8_t> block;
        uint32_t expected[4];
    };
    // Codes are packed from the lowest bits: 0xe4 is binary 11 10 01 00, so the texels get 0, 1,
    // 2, 3. With four colours, code 2 is two thirds of the first end point and one third of the
    // second: red 170, blue 85. BC2 widens its 4-bit alpha by 17, so 5 becomes 85 (0x55). BC3's
    // code 2 is 6/7 of 255, which rounds to 219 (0xdb), and code 7 is 1/7, 36 (0x24).
    const Case cases[] = {
        // Red and blue end points (red first: four colours), codes 0, 1, 2, 3.
        {"BC1 four colours", MTLPixelFormatBC1_RGBA, {0x00, 0xf8, 0x1f, 0x00, 0xe4, 0, 0, 0}, {0xff0000ffu, 0xffff0000u, 0xff5500aau, 0xffaa0055u}},
        // Blue first: three colours and transparent black.
        {"BC1 three colours", MTLPixelFormatBC1_RGBA, {0x1f, 0x00, 0x00, 0xf8, 0xe4, 0, 0, 0}, {0xffff0000u, 0xff0000ffu, 0xff800080u, 0x00000000u}},
        // Explicit alpha 15, 0, 5, 10 over white.
        {"BC2", MTLPixelFormatBC2_RGBA, {0x0f, 0xa5, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}, {0xffffffffu, 0x00ffffffu, 0x55ffffffu, 0xaaffffffu}},
        // Alpha end points 255 and 0, codes 0, 1, 2, 7 over white.
        {"BC3", MTLPixelFormatBC3_RGBA, {0xff, 0x00, 0x88, 0x0e, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}, {0xffffffffu, 0x00ffffffu, 0xdbffffffu, 0x24ffffffu}},
    };
    for (const Case& c : cases)
    {
        MTLTextureDescriptor desc;
        desc.pixelFormat = c.format;
        desc.width = desc.height = 4;
        MTLTexture* texture = Own(device->newTextureWithDescriptor(&desc));
        // For compressed formats the row length counts a row of blocks, here a single one, so it
        // equals the block size.
        texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, c.block.data(), c.block.size());
        // Left at its defaults, which sample the nearest texel. Filtering would mix neighbours and
        // hide the decoded values.
        MTLSamplerDescriptor samplerDesc;
        MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm, 4, 4));
        MetalDraw::Draw draw;
        draw.pipeline = Own(MetalDraw::Pipeline(device, "transform position=0 clip=0 texcoord=1", "texture",
                                                MetalDraw::Layout{{{0, kFloat4, 0}, {1, kFloat2, 16}}, 24}, MTLPixelFormatRGBA8Unorm));
        draw.stride = 24;
        // Coordinates from 0 to 1 across four pixels put each pixel centre on a texel centre, so
        // column x of the target shows texel x.
        draw.vertices = {-1, 1, 0.5f, 1, 0, 0, 1, 1, 0.5f, 1, 1, 0, 1, -1, 0.5f, 1, 1, 1,
                         -1, 1, 0.5f, 1, 0, 0, 1, -1, 0.5f, 1, 1, 1, -1, -1, 0.5f, 1, 0, 1};
        draw.texture = texture;
        draw.sampler = Own(device->newSamplerStateWithDescriptor(&samplerDesc));
        MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 0, 0), {draw});
        for (NSUInteger x = 0; x < 4; ++x)
            EXPECT_EQ(MetalDraw::Pixel32(target, x, 0), c.expected[x]) << c.name << " texel " << x;
    }
}

TEST_F(MetalRasterTest, SRGBTargetsAreClearedAndBlendedInLinearValues)
{
    // A clear of linear 0.5 is stored sRGB-encoded as 188 (in either channel order).
    for (MTLPixelFormat format : {MTLPixelFormatRGBA8Unorm_sRGB, MTLPixelFormatBGRA8Unorm_sRGB})
    {
        MTLTexture* cleared = Own(MetalDraw::Target(device, format, 2, 2));
        // An empty draw list leaves just the clear. Its alpha is not encoded: 0.25 becomes 64
        // (0x40), next to 188 (0xbc) for the colours.
        MetalDraw::Render(queue, cleared, nullptr, MTLClearColorMake(0.5, 0.5, 0.5, 0.25), {});
        EXPECT_EQ(MetalDraw::Pixel32(cleared, 1, 1), 0x40bcbcbcu) << "format " << format;
    }
    // White at alpha 0.5 over it gives linear 0.75, stored 225; blending the stored
    // values would give 222.
    MTLTexture* target = Own(MetalDraw::Target(device, MTLPixelFormatRGBA8Unorm_sRGB, 4, 4));
    MetalDraw::Draw draw;
    draw.pipeline = ConstantPipeline(MTLPixelFormatRGBA8Unorm_sRGB, MTLPixelFormatInvalid, [](MTLRenderPipelineColorAttachmentDescriptor* a) {
        a->blendingEnabled = true;
        // Source alpha and one minus source alpha for the colour channels. The alpha factors are
        // left alone, and alpha is not checked below.
        a->sourceRGBBlendFactor = 4, a->destinationRGBBlendFactor = 5;
    });
    draw.vertices = MetalDraw::FullScreenPair();
    draw.fragmentConstants = {1, 1, 1, 0.5f};
    MetalDraw::Render(queue, target, nullptr, MTLClearColorMake(0.5, 0.5, 0.5, 1), {draw});
    const uint32_t pixel = MetalDraw::Pixel32(target, 1, 2);
    // A tolerance of 1 allows for rounding and still separates 225 from the 222 of a blend on
    // stored values.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((int)((pixel >> (8 * i)) & 255), 225, 1) << "channel " << i;
}
