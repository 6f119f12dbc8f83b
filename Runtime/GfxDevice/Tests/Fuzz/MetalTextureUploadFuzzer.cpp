// Stored textures reach the Metal device's uploads with any values: the input
// gives format, dimension, width, height, depth, mip count and the pixel bytes
// (repeated to the size the mip chain needs), then a sub-rectangle that is
// uploaded into the texture afterwards. Properties: no crash, and the Metal
// stand-in never sees an access outside a texture.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/MetalResourceTestDevice.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
// The pixel data is allocated at most this large; longer chains get the
// shorter data, which the device must refuse.
const uint64_t kMetalFuzzMaxData = 8u << 20;

// The scope is declared ahead of the device, so it is constructed first and still exists whenever
// the device runs. One instance serves all inputs of the process, so whatever an input leaves
// behind in the device is there for the next one.
struct MetalFuzzState
{
    MetalStandInScope scope;
    MetalResourceTestDevice device;
};

// Reads a little-endian word. The two reads sit in separate statements because the order of two
// calls inside one expression is not fixed. Callers narrow the result to int16_t: bytes FC FF give
// 0xFFFC, which becomes -4.
uint16_t MetalFuzzWord(FuzzEntrySupport::InputCursor& cursor)
{
    const uint16_t low = cursor.Byte();
    return (uint16_t)(low | (uint16_t)cursor.Byte() << 8);
}

// The bytes a chain of the given shape takes, as the uploads read it.
uint64_t MetalFuzzChainBytes(int width, int height, int depth, int levels, int faces, TextureFormat format)
{
    // A shape outside these bounds counts as zero bytes, which the caller raises to a one-byte
    // buffer. The upload still receives the original values, so the device meets them with almost
    // no data.
    if (width < 1 || height < 1 || depth < 1 || width > 16384 || height > 16384 || depth > 2048)
        return 0;
    uint64_t bytes = 0;
    // A zero or negative count is measured as one level. The cap of 16 covers the longest chain,
    // since 16384 >> 14 is already 1, and keeps the shift below the width of int when the input
    // asks for up to 127 levels.
    for (int level = 0; level < std::max(levels, 1) && level < 16; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1), d = std::max(depth >> level, 1);
        const int image = CalculateImageSize(w, h, format);
        // Depth shrinks with the level like width and height, so each level is one image times its
        // own depth. At four bytes a pixel, 16x8 with 5 levels adds up to 512 + 128 + 32 + 8 + 4 =
        // 684 bytes.
        bytes += (uint64_t)std::max(image, 0) * (uint64_t)d;
    }
    return bytes * (uint64_t)faces;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    static MetalFuzzState* state = new MetalFuzzState();
    MTLAutoreleasePool pool;

    FuzzEntrySupport::InputCursor cursor(data, size);
    // The cast through int8_t makes negative formats reachable: byte 0xF9 becomes -7. The reads
    // from here to the sub-rectangle fix the input layout, and OrvelWriteFuzzSeeds has to write
    // the same fields in the same order.
    const TextureFormat format = (TextureFormat)(int8_t)cursor.Byte();
    const int dimension = cursor.Byte() % 6;
    const int width = (int16_t)MetalFuzzWord(cursor);
    const int height = (int16_t)MetalFuzzWord(cursor);
    const int depth = (int16_t)MetalFuzzWord(cursor);
    const int mipCount = (int8_t)cursor.Byte();
    const int subMip = (int8_t)cursor.Byte();
    const int subX = (int16_t)MetalFuzzWord(cursor), subY = (int16_t)MetalFuzzWord(cursor);
    const int subWidth = (int16_t)MetalFuzzWord(cursor), subHeight = (int16_t)MetalFuzzWord(cursor);
    // The fields above take 18 bytes, and what is left becomes the pixel pattern. The clamp keeps
    // the start of the range within the input.
    const std::vector<uint8_t> pattern(data + std::min(size, size - cursor.Left()), data + size);

    const int faces = dimension == kTexDimCube ? 6 : 1;
    // Measures one face only, because the cube upload takes the size of a face apart from the
    // total. Depth counts for 3D textures alone; a 2D or cube input may carry any depth without
    // changing the buffer.
    const uint64_t chain = MetalFuzzChainBytes(width, height, dimension == kTexDim3D ? depth : 1, mipCount, 1, format);
    const uint64_t wanted = std::max<uint64_t>(chain * (uint64_t)faces, 1);
    std::vector<uint8_t> pixels((size_t)std::min(wanted, kMetalFuzzMaxData));
    // An input without pattern bytes gets a counting fill, which also avoids a remainder by zero.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = pattern.empty() ? (uint8_t)i : pattern[i % pattern.size()];
    const int dataSize = (int)pixels.size();

    MetalResourceTestDevice& device = state->device;
    const TextureID id = GfxDevice::CreateTextureIDStatic();
    switch (dimension)
    {
        // An 8x8 cube with four levels of four-byte pixels has 340 bytes a face and 2040 in all.
        // The face size is limited to the buffer, so it never claims more than was allocated.
        case kTexDimCube:
            device.UploadTextureCube(id, pixels.data(), dataSize, (int)std::min<uint64_t>(chain, pixels.size()), width,
                                     format, mipCount, 0, kTexColorSpaceSRGB);
            break;
        case kTexDim3D:
            device.UploadTexture3D(id, pixels.data(), dataSize, width, height, depth, format, mipCount, 0);
            break;
        // The dimension values left over from the remainder by 6 go to the 2D upload unchanged, so
        // it also sees dimensions that are not 2D.
        default:
            device.UploadTexture2D(id, (TextureDimension)dimension, pixels.data(), dataSize, width, height, format,
                                   mipCount, 0, (TextureUsageMode)0, kTexColorSpaceLinear);
            break;
    }
    // Runs whether or not the upload above was accepted, so the id may have no texture behind it.
    // The buffer is the one sized for the whole chain, not for the sub-rectangle.
    device.UploadTextureSubData2D(id, pixels.data(), dataSize, subMip, subX, subY, subWidth, subHeight, format,
                                  kTexColorSpaceLinear);
    // The device outlives this input, so the texture is deleted here, and before the counter is
    // read so that errors raised by the deletion count too.
    device.DeleteTexture(id);
    if (MetalStandIn::GetCounters().validationErrors != 0)
        std::abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        int format, dimension, width, height, depth, mipCount, subMip, subX, subY, subWidth, subHeight;
    };
    const Seed seeds[] = {
        {"rgba32-2d-chain", kTexFormatRGBA32, kTexDim2D, 16, 8, 1, 5, 1, 2, 1, 4, 2},
        {"rgb24-converted", kTexFormatRGB24, kTexDim2D, 5, 3, 1, 3, 0, 0, 0, 2, 2},
        {"argb4444-odd", kTexFormatARGB4444, kTexDim2D, 7, 9, 1, 4, 2, 0, 0, 1, 1},
        {"dxt1-blocks", kTexFormatDXT1, kTexDim2D, 12, 8, 1, 4, 0, 4, 4, 8, 4},
        {"dxt5-unaligned-sub", kTexFormatDXT5, kTexDim2D, 8, 8, 1, 2, 0, 1, 1, 4, 4},
        {"cube-rgba32", kTexFormatRGBA32, kTexDimCube, 8, 8, 1, 4, 1, 0, 0, 4, 4},
        {"cube-dxt3", kTexFormatDXT3, kTexDimCube, 16, 16, 1, 5, 0, 0, 0, 4, 4},
        {"3d-half", kTexFormatRGBAHalf, kTexDim3D, 4, 4, 4, 3, 0, 0, 0, 4, 4},
        {"3d-alpha8-flat", kTexFormatAlpha8, kTexDim3D, 8, 2, 16, 9, 0, 0, 0, 1, 1},
        {"format-13", kTexFormatRGBA4444, kTexDim2D, 4, 4, 1, 1, 0, 0, 0, 4, 4},
        {"format-21", 21, kTexDim2D, 4, 4, 1, 1, 0, 0, 0, 4, 4},
        {"format-negative", -7, kTexDim2D, 4, 4, 1, 1, 0, 0, 0, 4, 4},
        {"zero-size", kTexFormatRGBA32, kTexDim2D, 0, 4, 1, 1, 0, 0, 0, 1, 1},
        {"negative-size", kTexFormatRGBA32, kTexDim2D, -4, 4, 1, 1, 0, 0, 0, 1, 1},
        {"huge-size", kTexFormatRGBAFloat, kTexDim2D, 16384, 16384, 1, 15, 0, 0, 0, 1, 1},
        {"mips-past-chain", kTexFormatBGRA32, kTexDim2D, 4, 2, 1, 100, 5, 0, 0, 1, 1},
        {"sub-outside", kTexFormatRFloat, kTexDim2D, 8, 8, 1, 1, 0, 6, 6, 4, 4},
        {"dimension-1", kTexFormatRGBA32, 1, 4, 4, 1, 1, 0, 0, 0, 1, 1},
    };
    for (const Seed& seed : seeds)
    {
        std::vector<uint8_t> bytes;
        // Low byte first, the mirror of MetalFuzzWord: -4 is written as FC FF and read back as -4.
        auto word = [&bytes](int value) {
            bytes.push_back((uint8_t)(value & 0xff));
            bytes.push_back((uint8_t)((value >> 8) & 0xff));
        };
        bytes.push_back((uint8_t)(int8_t)seed.format);
        bytes.push_back((uint8_t)seed.dimension);
        word(seed.width);
        word(seed.height);
        word(seed.depth);
        bytes.push_back((uint8_t)(int8_t)seed.mipCount);
        bytes.push_back((uint8_t)(int8_t)seed.subMip);
        word(seed.subX);
        word(seed.subY);
        word(seed.subWidth);
        word(seed.subHeight);
        // 37 shares no factor with 4, 8 or 16, so the repeated pattern shifts against the pixels
        // instead of giving each the same bytes.
        for (int i = 0; i < 37; ++i)
            bytes.push_back((uint8_t)(i * 29 + seed.format));
        FuzzEntrySupport::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
    }
}
