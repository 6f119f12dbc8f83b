// The generator: handles over linked data, their inputs, the output queue, and
// the computation of level 0, channel shuffles, mip chains and encodings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Platform/Substance/SubstanceDxt.h"
#include "Platform/Substance/SubstanceFormats.h"
#include "Platform/Substance/SubstanceStandIn.h"
#include "Runtime/Core/Logging/LogAssert.h"

using namespace SubstanceFormat;

// A null callback means unset, and the rendering code tests for it: without allocate an output
// fails as out of memory, without imageLock the record set by substanceHandlePushSetInput is read
// as it is. Handles keep a bare pointer to the context, so it must outlive them.
struct SubstanceContext_
{
    SubstanceOutputCompletedCallback outputCompleted = nullptr;
    SubstanceOutOfMemoryCallback outOfMemory = nullptr;
    SubstanceMallocCallback allocate = nullptr;
    SubstanceFreeCallback release = nullptr;
    SubstanceInputImageLockCallback imageLock = nullptr;
    SubstanceInputImageUnlockCallback imageUnlock = nullptr;
};

namespace SubstanceRenderDetail
{
struct RenderInputState
{
    // Room for four 32-bit floats or integers, read back with ValueFloat and ValueInt. For an
    // image input substanceHandlePushSetInput leaves these bytes alone, so they still hold what
    // the linked data gave.
    uint8_t value[16] = {};
    // Borrowed from the caller and not deleted here. The image lock callback receives the address
    // of this field, so it can put another record in it.
    SubstanceTextureInput_* image = nullptr;
};

// While ready is true the handle owns texture.buffer. Ownership ends in DropResults, which
// releases it, or in substanceHandleGetOutputs, which passes it to the caller.
struct RenderResult
{
    SubstanceTexture_ texture = {};
    bool ready = false;
};

// Level 0 of a graph output, RGBA8, rows from y = 0.
struct RenderImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Exponents of two: a node with no size parameter gets 1 << 8 = 256 texels a side, and no side
// goes beyond 1 << 12 = 4096.
const uint32_t kDefaultSizeExponent = 8;
const uint32_t kMaxSizeExponent = 12;

uint8_t ColourByte(float c)
{
    // The negated test also turns NaN into 0; a plain c < 0 would let it through to the cast
    // below, where the conversion is undefined.
    if (!(c > 0.0f))
        c = 0.0f;
    if (c > 1.0f)
        c = 1.0f;
    // Adding a half before floor rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return (uint8_t)std::floor(c * 255.0f + 0.5f);
}

float ValueFloat(const uint8_t* value, int component)
{
    float result;
    // memcpy does not need value to be aligned or to point at a real float, as a pointer cast
    // would.
    std::memcpy(&result, value + 4 * component, 4);
    return result;
}

int32_t ValueInt(const uint8_t* value, int component)
{
    int32_t result;
    std::memcpy(&result, value + 4 * component, 4);
    return result;
}

// Halves the longer side until it reaches 1, so 256 x 64 has 9 levels and 1 x 1 has one.
uint32_t FullChainCount(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

size_t LevelByteSize(uint32_t width, uint32_t height, uint32_t format)
{
    // Partial blocks count as whole ones: 5 x 5 texels need 2 x 2 blocks, 32 bytes as DXT1 or 64
    // as DXT5, and a 1 x 1 level still takes one block. EncodeDxtLevel must write the same number
    // of blocks, because ComputeOutput sizes the buffer and steps through it with this result.
    const size_t blocks = (size_t)((width + 3) / 4) * ((height + 3) / 4);
    if (format == Substance_OutFormat_DXT1)
        return blocks * 8;
    if (format == Substance_OutFormat_DXT5)
        return blocks * 16;
    return (size_t)width * height * 4;
}

// The next level of a chain: each texel the rounded mean of its 2 x 2 block.
void BoxFilterLevel(const uint8_t* source, uint32_t width, uint32_t height, uint8_t* destination)
{
    const uint32_t nextWidth = std::max(1u, width >> 1), nextHeight = std::max(1u, height >> 1);
    for (uint32_t y = 0; y < nextHeight; ++y)
    {
        // The clamps matter when a side is 1: both rows are then row 0, averaged with itself
        // instead of reading past the end. NodeSize makes power-of-two sides, so otherwise no row
        // or column is left over.
        const uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (uint32_t x = 0; x < nextWidth; ++x)
        {
            const uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const uint8_t* a = source + ((size_t)y0 * width + x0) * 4;
            const uint8_t* b = source + ((size_t)y0 * width + x1) * 4;
            const uint8_t* c = source + ((size_t)y1 * width + x0) * 4;
            const uint8_t* d = source + ((size_t)y1 * width + x1) * 4;
            uint8_t* out = destination + ((size_t)y * nextWidth + x) * 4;
            // Adding 2 before the division rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45
            // / 4 gives 11.
            for (int k = 0; k < 4; ++k)
                out[k] = (uint8_t)((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
}

// DXT blocks of one level in row order, texels past the border repeated.
void EncodeDxtLevel(const uint8_t* pixels, uint32_t width, uint32_t height, bool withAlpha, uint8_t* destination)
{
    uint8_t block[64];
    const size_t blockBytes = withAlpha ? 16 : 8;
    for (uint32_t by = 0; by < height; by += 4)
        for (uint32_t bx = 0; bx < width; bx += 4)
        {
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    // In a 2 x 2 level the four columns read are 0, 1, 1, 1, so small mip levels
                    // fill a block without reading outside pixels.
                    const uint32_t sx = std::min(bx + x, width - 1), sy = std::min(by + y, height - 1);
                    std::memcpy(block + (y * 4 + x) * 4, pixels + ((size_t)sy * width + sx) * 4, 4);
                }
            SubstanceCompressDxtBlock(destination, block, withAlpha);
            destination += blockBytes;
        }
}

// One texel of an input image as RGBA8; false for a format the kit does not read.
bool ReadImageTexel(const SubstanceTexture_& texture, size_t index, uint8_t* out)
{
    const uint8_t* p = (const uint8_t*)texture.buffer;
    // The index counts texels, so each format scales it by its own texel size. Where a channel
    // takes two bytes the second is kept, the high byte in little-endian data. Formats read
    // without alpha get 255. An unread format leaves out untouched, and ComputeImage clears the
    // texel itself.
    switch (texture.pixelFormat)
    {
        case 0:  p += index * 4; out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = p[3]; return true;
        case 16: p += index * 8; out[0] = p[1]; out[1] = p[3]; out[2] = p[5]; out[3] = p[7]; return true;
        case 8:  p += index * 3; out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; return true;
        case 24: p += index * 6; out[0] = p[1]; out[1] = p[3]; out[2] = p[5]; out[3] = 255; return true;
        case 12: p += index; out[0] = out[1] = out[2] = p[0]; out[3] = 255; return true;
        case 28: p += index * 2; out[0] = out[1] = out[2] = p[1]; out[3] = 255; return true;
        default: return false;
    }
}

bool TraceEnabled()
{
    const char* value = std::getenv("ORVEL_SUBSTANCE_STANDIN_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}
} // namespace SubstanceRenderDetail

using namespace SubstanceRenderDetail;

// The usual path is to push inputs, push outputs, start, then fetch results. The inputs and
// inputTypes vectors run parallel, as do outputUIDs and results; all four get their size in
// substanceHandleInit and follow the order of the linked data. The methods take no lock, so calls
// on one handle must not overlap.
struct SubstanceHandle_
{
    SubstanceContext_* context = nullptr;
    // Not copied: nodes, inputs and outputs are decoded from this memory again and again, so the
    // caller must keep it alive and unchanged as long as the handle.
    const uint8_t* data = nullptr;
    LinkedLayout layout;
    std::vector<RenderInputState> inputs;
    std::vector<int32_t> inputTypes;
    std::vector<uint32_t> outputUIDs;
    // Holds no duplicates, in order of first push. Start leaves it filled, so another Start
    // computes the same outputs again with the current inputs; substanceHandleFlush empties it.
    std::vector<uint32_t> queue;   // output indices
    std::vector<RenderResult> results;
    // This handle's share of the process-wide hint count. Both must change together, or DropHints
    // subtracts the wrong amount.
    int hints = 0;
    // In bytes; 0 turns off the size check in substanceHandleStart.
    uint64_t budget = 0;

    // If a UID occurs twice the first output wins. On a miss index is untouched, so callers must
    // test the result.
    bool FindOutput(uint32_t uid, uint32_t& index) const
    {
        for (size_t i = 0; i < outputUIDs.size(); ++i)
            if (outputUIDs[i] == uid)
            {
                index = (uint32_t)i;
                return true;
            }
        return false;
    }

    // Parameters bound to an input are looked up at compute time, which is how values pushed later
    // reach the nodes. Use the pointer only while the handle and the parameter exist.
    const uint8_t* ParameterValue(const LinkedParameter& parameter) const
    {
        return parameter.kind == kParameterInput ? inputs[parameter.input].value : parameter.value;
    }

    void NodeSize(const LinkedNode& node, uint32_t& width, uint32_t& height) const
    {
        uint32_t exponents[2] = { kDefaultSizeExponent, kDefaultSizeExponent };
        if (node.size.kind != kParameterNone)
        {
            const uint8_t* value = ParameterValue(node.size);
            // The value holds two exponents. Clamping them before the shift keeps it defined for
            // any pushed value: -3 and 14 become 0 and 12, a 1 x 4096 image.
            for (int i = 0; i < 2; ++i)
                exponents[i] = (uint32_t)std::min<int32_t>(std::max<int32_t>(ValueInt(value, i), 0), (int32_t)kMaxSizeExponent);
        }
        width = 1u << exponents[0];
        height = 1u << exponents[1];
    }

    void OutputSize(const LinkedOutput& output, uint32_t& width, uint32_t& height) const
    {
        // Must agree with ComputeLevel0, where a created output takes its size from the node of
        // slot 0.
        const uint32_t node = output.created != 0 ? output.slots[0].node : output.node;
        NodeSize(DecodeLinkedNode(data, layout.nodeOffsets[node]), width, height);
    }

    void DropResults()
    {
        // Releases what was computed but not fetched. Slots emptied by substanceHandleGetOutputs
        // are not ready, so buffers already handed over stay with the caller.
        for (RenderResult& result : results)
        {
            if (result.ready && context->release != nullptr)
                context->release(result.texture.buffer);
            result = RenderResult();
        }
    }

    void DropHints()
    {
        // The shared count covers all handles, so just this handle's part is taken off; zeroing
        // hints makes a repeated call subtract nothing.
        SubstanceStandIn::AddHints(-hints);
        hints = 0;
    }

    void ComputeImage(uint32_t inputIndex, RenderImage& image)
    {
        // This reference stays good across the callbacks because inputs is not resized after
        // substanceHandleInit.
        RenderInputState& state = inputs[inputIndex];
        if (context->imageLock != nullptr)
        {
            // Describes the wanted image: the node's size, one level, and a pixel format from the
            // first integer of the input's value. The texture read below may differ, as its own
            // fields decide how it is sampled.
            SubstanceTextureInput_ request = {};
            request.level0Width = image.width;
            request.level0Height = image.height;
            request.pixelFormat = (uint8_t)ValueInt(state.value, 0);
            request.mipmapCount = 1;
            context->imageLock(this, 0, inputIndex, &state.image, &request);
        }
        // Read after the lock, since the callback may have set state.image.
        const SubstanceTextureInput_* record = state.image;
        const SubstanceTexture_* texture = record != nullptr ? &record->mTexture : nullptr;
        if (texture != nullptr && texture->buffer != nullptr && texture->level0Width != 0 && texture->level0Height != 0)
        {
            const uint32_t sourceWidth = texture->level0Width, sourceHeight = texture->level0Height;
            for (uint32_t y = 0; y < image.height; ++y)
                for (uint32_t x = 0; x < image.width; ++x)
                {
                    // Nearest-texel scaling: with 100 source columns and 256 wanted, x = 255 gives
                    // 25500 / 256 = 99, the last column. The quotient stays below the source size.
                    const size_t sx = (size_t)((uint64_t)x * sourceWidth / image.width);
                    const size_t sy = (size_t)((uint64_t)y * sourceHeight / image.height);
                    uint8_t* out = &image.pixels[((size_t)y * image.width + x) * 4];
                    if (!ReadImageTexel(*texture, sy * sourceWidth + sx, out))
                        std::memset(out, 0, 4);
                }
        }
        // Runs even when there was no texture to read, so each lock is paired with an unlock when
        // both callbacks are set.
        if (context->imageUnlock != nullptr)
            context->imageUnlock(this, 0, inputIndex, state.image);
    }

    void ComputeNode(uint32_t nodeIndex, RenderImage& image)
    {
        const LinkedNode node = DecodeLinkedNode(data, layout.nodeOffsets[nodeIndex]);
        NodeSize(node, image.width, image.height);
        const uint32_t width = image.width, height = image.height;
        // Cleared first, so an unknown generator or a missing input image yields transparent
        // black.
        image.pixels.assign((size_t)width * height * 4, 0);
        uint8_t* pixels = image.pixels.data();
        switch (node.generator)
        {
            case kGeneratorSolid:
            {
                const uint8_t* colour = ParameterValue(node.parameters[0]);
                const uint8_t texel[4] = { ColourByte(ValueFloat(colour, 0)), ColourByte(ValueFloat(colour, 1)), ColourByte(ValueFloat(colour, 2)), ColourByte(ValueFloat(colour, 3)) };
                for (size_t i = 0; i < (size_t)width * height; ++i)
                    std::memcpy(pixels + i * 4, texel, 4);
                break;
            }
            case kGeneratorChecker:
            {
                uint8_t colours[2][4];
                for (int c = 0; c < 2; ++c)
                {
                    const uint8_t* value = ParameterValue(node.parameters[c]);
                    for (int k = 0; k < 4; ++k)
                        colours[c][k] = ColourByte(ValueFloat(value, k));
                }
                int64_t tiling;
                const uint8_t* tilingValue = ParameterValue(node.parameters[2]);
                // Tiling may be an integer or a float. The float is bounded before the cast,
                // because converting NaN or an out-of-range value is undefined: NaN and anything
                // below 1 give 1, and 300.0 gives 256. Integers meet the same limits just after.
                if (node.parameters[2].type == kInputInteger1)
                    tiling = ValueInt(tilingValue, 0);
                else
                {
                    const float f = ValueFloat(tilingValue, 0);
                    tiling = !(f >= 1.0f) ? 1 : (f >= 256.0f ? 256 : (int64_t)f);
                }
                tiling = std::min<int64_t>(std::max<int64_t>(tiling, 1), 256);
                int64_t phase = 0;
                if (node.parameters[3].kind != kParameterNone)
                {
                    const float f = ValueFloat(ParameterValue(node.parameters[3]), 0);
                    // The test f == f fails for NaN, which gives phase 0. The bounds keep the cast
                    // defined, and floor takes -0.5 to -1 where the cast alone would give 0.
                    phase = f == f ? (int64_t)std::floor(std::min(std::max(f, -1.0e9f), 1.0e9f)) : 0;
                }
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        // Each axis is cut into tiling cells: at width 256 and tiling 4, x = 64
                        // falls in cell 1. Summing column and row cells makes neighbours
                        // alternate, and an odd phase swaps the colours.
                        const int64_t k = ((int64_t)x * tiling) / width + ((int64_t)y * tiling) / height + phase;
                        // In C++ the remainder of a negative odd k is -1, which would index
                        // outside colours. Adding 2 and reducing again mends that: k = -3 gives
                        // -1, then 1.
                        const int64_t parity = ((k % 2) + 2) % 2;
                        std::memcpy(pixels + ((size_t)y * width + x) * 4, colours[parity], 4);
                    }
                break;
            }
            case kGeneratorNoise:
            {
                const uint32_t seed = node.parameters[0].kind != kParameterNone ? (uint32_t)ValueInt(ParameterValue(node.parameters[0]), 0) : 0;
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        // Hashes position and seed with no state carried between texels, so a seed
                        // gives the same image each time and a texel does not depend on the image
                        // size. Unsigned overflow wraps by definition.
                        uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
                        h ^= h >> 13;
                        h *= 0x5BD1E995u;
                        h ^= h >> 15;
                        const uint8_t g = (uint8_t)(h >> 24);
                        uint8_t* out = pixels + ((size_t)y * width + x) * 4;
                        out[0] = out[1] = out[2] = g;
                        out[3] = 255;
                    }
                break;
            }
            case kGeneratorImage:
                ComputeImage(node.parameters[0].input, image);
                break;
            default:
                break;
        }
    }

    // Level 0 of an output: a graph output's node, or the created output's
    // slots from their sources' channels.
    void ComputeLevel0(const LinkedOutput& output, RenderImage& level0)
    {
        if (output.created == 0)
        {
            ComputeNode(output.node, level0);
            return;
        }
        std::map<uint32_t, RenderImage> sources;
        // A node that feeds several slots is computed once, so its image callbacks also run once
        // for this output.
        for (const LinkedSlot& slot : output.slots)
            if (sources.find(slot.node) == sources.end())
                ComputeNode(slot.node, sources[slot.node]);
        RenderImage& first = sources[output.slots[0].node];
        // Stays true when the slots take channels 0, 1, 2 and 3 in order from one node without
        // levels. The result would equal the source, so the source is moved out instead of copied.
        bool identity = output.applyLevels == 0;
        for (uint32_t s = 0; s < 4; ++s)
            identity = identity && output.slots[s].node == output.slots[0].node && output.slots[s].channel == s;
        if (identity)
        {
            level0 = std::move(first);
            return;
        }
        level0.width = first.width;
        level0.height = first.height;
        level0.pixels.assign((size_t)level0.width * level0.height * 4, 0);
        for (int s = 0; s < 4; ++s)
        {
            const LinkedSlot& slot = output.slots[s];
            const RenderImage& source = sources[slot.node];
            uint8_t levels[256];
            // Maps the 256 byte values once rather than each texel. A levelMin of 1 with a
            // levelMax of 0 inverts: 0 gives 255 and 64 gives 191. ColourByte clamps results
            // outside 0 to 1.
            for (int value = 0; value < 256; ++value)
                levels[value] = output.applyLevels != 0 ? ColourByte(slot.levelMin + (value / 255.0f) * (slot.levelMax - slot.levelMin)) : (uint8_t)value;
            const bool sameSize = source.width == level0.width && source.height == level0.height;
            for (uint32_t y = 0; y < level0.height; ++y)
            {
                // A source of another size is sampled at the nearest texel: row 255 of 256 reads
                // row 127 of a 128-row source.
                const size_t sy = sameSize ? y : (size_t)((uint64_t)y * source.height / level0.height);
                // The channel is a byte offset into the texel, so it must be 0 to 3; steps of 4
                // from here stay on that channel.
                const uint8_t* row = &source.pixels[sy * source.width * 4 + slot.channel];
                uint8_t* out = &level0.pixels[(size_t)y * level0.width * 4 + s];
                for (uint32_t x = 0; x < level0.width; ++x)
                {
                    const size_t sx = sameSize ? x : (size_t)((uint64_t)x * source.width / level0.width);
                    out[(size_t)x * 4] = levels[row[sx * 4]];
                }
            }
        }
    }

    // Computes one output into a buffer from the allocate callback.
    unsigned int ComputeOutput(uint32_t outputIndex)
    {
        const LinkedOutput output = DecodeLinkedOutput(data, layout.outputOffsets[outputIndex], nullptr);
        RenderImage level0;
        ComputeLevel0(output, level0);
        const uint32_t fullChain = FullChainCount(level0.width, level0.height);
        // A created output can ask for a shorter chain; 0 means the full one, and a larger count
        // is cut to it because no level follows 1 x 1.
        const uint32_t levels = output.created != 0 && output.mipmaps != 0 ? std::min(output.mipmaps, fullChain) : fullChain;
        // The raw chain, then its encoding level by level.
        std::vector<size_t> rawOffsets(levels);
        size_t rawSize = 0, encodedSize = 0;
        // For 256 x 256 with 3 levels the raw offsets are 0, 262144 and 327680 in a chain of
        // 344064 bytes, while DXT1 needs 32768 + 8192 + 2048 = 43008.
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t w = std::max(1u, level0.width >> level), h = std::max(1u, level0.height >> level);
            rawOffsets[level] = rawSize;
            rawSize += (size_t)w * h * 4;
            encodedSize += LevelByteSize(w, h, output.format);
        }
        std::vector<uint8_t> chain(rawSize);
        std::memcpy(chain.data(), level0.pixels.data(), level0.pixels.size());
        // Each level is filtered from the one before, so they must be made in order. Filtering the
        // raw chain keeps DXT losses in one level from carrying into the next.
        for (uint32_t level = 1; level < levels; ++level)
        {
            const uint32_t w = std::max(1u, level0.width >> (level - 1)), h = std::max(1u, level0.height >> (level - 1));
            BoxFilterLevel(chain.data() + rawOffsets[level - 1], w, h, chain.data() + rawOffsets[level]);
        }
        uint8_t* buffer = context->allocate != nullptr ? (uint8_t*)context->allocate(encodedSize, 16) : nullptr;
        if (buffer == nullptr)
            return kSubstanceErrorOutOfMemory;
        if (output.format == Substance_OutFormat_Raw)
            std::memcpy(buffer, chain.data(), rawSize);
        else
        {
            uint8_t* destination = buffer;
            for (uint32_t level = 0; level < levels; ++level)
            {
                const uint32_t w = std::max(1u, level0.width >> level), h = std::max(1u, level0.height >> level);
                EncodeDxtLevel(chain.data() + rawOffsets[level], w, h, output.format == Substance_OutFormat_DXT5, destination);
                destination += LevelByteSize(w, h, output.format);
            }
        }
        // The previous result is released only once the new buffer is filled, so a failed
        // allocation leaves the earlier texture available.
        RenderResult& result = results[outputIndex];
        if (result.ready && context->release != nullptr)
            context->release(result.texture.buffer);
        result.texture.buffer = buffer;
        // Sides are at most 4096 and a chain has at most 13 levels, so the sizes and the level
        // count fit these narrower fields.
        result.texture.level0Width = (uint16_t)level0.width;
        result.texture.level0Height = (uint16_t)level0.height;
        result.texture.pixelFormat = (uint8_t)output.format;
        result.texture.channelsOrder = 0;
        result.texture.mipmapCount = (uint8_t)levels;
        result.texture.padding = 0;
        result.ready = true;
        return kSubstanceOK;
    }
};

unsigned int substanceContextInitImpl(SubstanceContext_** context, const void* device, unsigned int apiVersion, unsigned int reserved)
{
    (void)device;
    // EnterCall runs before the argument checks in all these entry points, so calls with bad
    // arguments are logged too, and an arranged failure returns before any handle, context or
    // output parameter changes.
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceContextInitImpl", SubstanceStandIn::FormatCallArguments({ apiVersion, reserved })))
        return failure;
    if (context == nullptr)
        return kSubstanceErrorNullArgument;
    *context = nullptr;
    // The caller's pointer is already null here, so a rejected version does not leave it with an
    // old value.
    if (apiVersion != 0x10004 || reserved != 0)
        return kSubstanceErrorBadVersion;
    *context = new SubstanceContext_();
    return kSubstanceOK;
}

// Release the handles first: they still point to this context, and substanceHandleRelease uses its
// release callback.
unsigned int substanceContextRelease(SubstanceContext_* context)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceContextRelease", ""))
        return failure;
    delete context;
    return kSubstanceOK;
}

unsigned int substanceContextSetCallback(SubstanceContext_* context, unsigned int number, void* function)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceContextSetCallback", SubstanceStandIn::FormatCallArguments({ number })))
        return failure;
    if (context == nullptr)
        return kSubstanceErrorNullArgument;
    // The casts from void* remove type checking, so function must have the signature that goes
    // with number. Passing null clears a callback.
    switch (number)
    {
        case Substance_Callback_OutputCompleted: context->outputCompleted = (SubstanceOutputCompletedCallback)function; break;
        case Substance_Callback_OutOfMemory: context->outOfMemory = (SubstanceOutOfMemoryCallback)function; break;
        case Substance_Callback_Malloc: context->allocate = (SubstanceMallocCallback)function; break;
        case Substance_Callback_Free: context->release = (SubstanceFreeCallback)function; break;
        case Substance_Callback_InputImageLock: context->imageLock = (SubstanceInputImageLockCallback)function; break;
        case Substance_Callback_InputImageUnlock: context->imageUnlock = (SubstanceInputImageUnlockCallback)function; break;
        default: return kSubstanceErrorUnknownCallback;
    }
    return kSubstanceOK;
}

unsigned int substanceHandleInit(SubstanceHandle_** handle, SubstanceContext_* context, const void* linkedData, size_t size, unsigned int reserved)
{
    (void)reserved;
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleInit", SubstanceStandIn::FormatCallArguments({ (unsigned long long)size })))
        return failure;
    if (handle == nullptr || context == nullptr || linkedData == nullptr)
        return kSubstanceErrorNullArgument;
    *handle = nullptr;
    LinkedLayout layout;
    // Indexing comes before the handle is created, so rejected data leaves nothing to undo.
    if (unsigned int result = IndexLinkedData(linkedData, size, layout))
        return result;
    SubstanceHandle_* created = new SubstanceHandle_();
    created->context = context;
    created->data = (const uint8_t*)linkedData;
    created->layout = std::move(layout);
    // Starting values come from the linked data, so outputs can be computed before any input is
    // pushed.
    for (uint32_t offset : created->layout.inputOffsets)
    {
        const LinkedInput input = DecodeLinkedInput(created->data, offset, nullptr);
        RenderInputState state;
        std::memcpy(state.value, input.value, 16);
        created->inputs.push_back(state);
        created->inputTypes.push_back(input.type);
    }
    for (uint32_t offset : created->layout.outputOffsets)
        created->outputUIDs.push_back(DecodeLinkedOutput(created->data, offset, nullptr).uid);
    created->results.resize(created->outputUIDs.size());
    *handle = created;
    return kSubstanceOK;
}

unsigned int substanceHandleRelease(SubstanceHandle_* handle)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleRelease", ""))
        return failure;
    if (handle == nullptr)
        return kSubstanceOK;
    // Both calls must come before the delete, and this one also needs a living context.
    handle->DropResults();
    handle->DropHints();
    delete handle;
    return kSubstanceOK;
}

unsigned int substanceHandleGetInputDesc(SubstanceHandle_* handle, unsigned int index, SubstanceInputDesc_* description)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleGetInputDesc", SubstanceStandIn::FormatCallArguments({ index })))
        return failure;
    if (handle == nullptr || description == nullptr)
        return kSubstanceErrorNullArgument;
    if (index >= handle->inputs.size())
        return kSubstanceErrorIndexOutOfRange;
    const char* identifier = nullptr;
    const LinkedInput input = DecodeLinkedInput(handle->data, handle->layout.inputOffsets[index], &identifier);
    description->inputId = input.uid;
    description->inputType = (uint32_t)input.type;
    description->identifier = identifier;
    return kSubstanceOK;
}

unsigned int substanceHandleGetOutputDesc(SubstanceHandle_* handle, unsigned int index, SubstanceOutputDesc_* description)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleGetOutputDesc", SubstanceStandIn::FormatCallArguments({ index })))
        return failure;
    if (handle == nullptr || description == nullptr)
        return kSubstanceErrorNullArgument;
    if (index >= handle->outputUIDs.size())
        return kSubstanceErrorIndexOutOfRange;
    const char* identifier = nullptr;
    const LinkedOutput output = DecodeLinkedOutput(handle->data, handle->layout.outputOffsets[index], &identifier);
    description->outputId = output.uid;
    description->format = output.format;
    // A 0 tells the caller that the chain is full, which is what ComputeOutput builds for a graph
    // output.
    description->mipmaps = output.created != 0 ? output.mipmaps : 0;
    description->identifier = identifier;
    return kSubstanceOK;
}

unsigned int substanceHandlePushSetInput(SubstanceHandle_* handle, unsigned int flags, unsigned int inputIndex, unsigned int type, const void* value, size_t userData)
{
    (void)userData;
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandlePushSetInput", SubstanceStandIn::FormatCallArguments({ flags, inputIndex, type })))
        return failure;
    if (handle == nullptr)
        return kSubstanceErrorNullArgument;
    if (flags != Substance_IOType_SetValue && flags != Substance_IOType_Hint)
        return kSubstanceErrorBadFlags;
    if (inputIndex >= handle->inputs.size())
        return kSubstanceErrorIndexOutOfRange;
    // The type must match the declared one exactly, since it decides below how many bytes are read
    // from value.
    if ((int32_t)type != handle->inputTypes[inputIndex])
        return kSubstanceErrorTypeMismatch;
    if (flags == Substance_IOType_Hint)
    {
        // A hint carries no value; it only raises the counters until a flush or release takes it
        // off.
        if (value != nullptr)
            return kSubstanceErrorBadFlags;
        ++handle->hints;
        SubstanceStandIn::AddHints(1);
        return kSubstanceOK;
    }
    if (value == nullptr)
        return kSubstanceErrorNullArgument;
    RenderInputState& state = handle->inputs[inputIndex];
    // An image is kept by pointer, so the record must stay valid while the handle can use it.
    // Float types copy a full 16 bytes whatever their component count, so value must point to at
    // least that many.
    if (type == (unsigned int)kInputImage)
        state.image = (SubstanceTextureInput_*)value;
    else if (IsFloatInputType((int32_t)type))
        std::memcpy(state.value, value, 16);
    else
    {
        // Integer types copy just their own components; clearing first makes the unused ones read
        // as 0.
        std::memset(state.value, 0, 16);
        std::memcpy(state.value, value, 4 * (size_t)IntegerComponentCount((int32_t)type));
    }
    return kSubstanceOK;
}

unsigned int substanceHandlePushOutputs(SubstanceHandle_* handle, unsigned int flags, const unsigned int* uids, unsigned int count, size_t userData)
{
    (void)userData;
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandlePushOutputs", SubstanceStandIn::FormatCallArguments({ flags, count })))
        return failure;
    if (handle == nullptr || (uids == nullptr && count != 0))
        return kSubstanceErrorNullArgument;
    if (flags != Substance_OutOpt_Queue && flags != Substance_OutOpt_Hint)
        return kSubstanceErrorBadFlags;
    // All UIDs are resolved before anything changes, so one unknown UID rejects the whole call and
    // leaves the queue and hints as they were.
    std::vector<uint32_t> indices;
    for (unsigned int i = 0; i < count; ++i)
    {
        uint32_t index = 0;
        if (!handle->FindOutput(uids[i], index))
            return kSubstanceErrorUnknownUID;
        indices.push_back(index);
    }
    if (flags == Substance_OutOpt_Hint)
    {
        // Counts the UIDs as given, duplicates included, unlike the queue below.
        handle->hints += (int)count;
        SubstanceStandIn::AddHints((int)count);
        return kSubstanceOK;
    }
    for (uint32_t index : indices)
        if (std::find(handle->queue.begin(), handle->queue.end(), index) == handle->queue.end())
            handle->queue.push_back(index);
    return kSubstanceOK;
}

unsigned int substanceHandleStart(SubstanceHandle_* handle, unsigned int flags)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleStart", SubstanceStandIn::FormatCallArguments({ flags })))
        return failure;
    if (handle == nullptr)
        return kSubstanceErrorNullArgument;
    // Returning here leaves an arranged out-of-memory report in place for a later Start that has
    // work.
    if (handle->queue.empty())
        return kSubstanceOK;
    // The report is cleared as it is read, even if no callback is set; in that case the budget
    // check still runs. The callback is a notice, and computing goes on after it.
    if (SubstanceStandIn::TakeOutOfMemoryReport() && handle->context->outOfMemory != nullptr)
        handle->context->outOfMemory(handle, 0);
    else if (handle->budget != 0)
    {
        // Counts level 0 of each queued output as RGBA8, so 256 x 256 adds 262144 bytes whatever
        // its format, with the smaller levels left out.
        uint64_t needed = 0;
        for (uint32_t index : handle->queue)
        {
            uint32_t width = 0, height = 0;
            handle->OutputSize(DecodeLinkedOutput(handle->data, handle->layout.outputOffsets[index], nullptr), width, height);
            needed += (uint64_t)width * height * 4;
        }
        if (needed > handle->budget && handle->context->outOfMemory != nullptr)
            handle->context->outOfMemory(handle, 0);
    }
    // A callback may push or flush: work on a copy of the queue.
    const std::vector<uint32_t> queue = handle->queue;
    unsigned int computed = 0;
    for (uint32_t index : queue)
    {
        // The first failure ends the run. Outputs finished before it keep their results, and the
        // queue is unchanged.
        if (unsigned int result = handle->ComputeOutput(index))
            return result;
        ++computed;
        // Passes the output's index, not its UID. The result is already stored, so the callback
        // can fetch it at once.
        if (handle->context->outputCompleted != nullptr)
            handle->context->outputCompleted(handle, index, 0);
    }
    if (computed != 0 && TraceEnabled())
    {
        // On Linux a thread name takes at most 16 bytes with its terminator.
        char name[16] = {};
        if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
            name[0] = 0;
        printf_console("Substance stand-in: Start computed %u output(s) on thread %s\n", computed, name);
    }
    return kSubstanceOK;
}

unsigned int substanceHandleFlush(SubstanceHandle_* handle)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleFlush", ""))
        return failure;
    if (handle == nullptr)
        return kSubstanceErrorNullArgument;
    // Pushed input values and the budget survive a flush.
    handle->queue.clear();
    handle->DropHints();
    handle->DropResults();
    return kSubstanceOK;
}

unsigned int substanceHandleSwitchHard(SubstanceHandle_* handle, unsigned int flags, const SubstanceHardResources_* resources, unsigned int reserved0, unsigned int reserved1)
{
    (void)reserved0;
    (void)reserved1;
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleSwitchHard", SubstanceStandIn::FormatCallArguments({ flags })))
        return failure;
    if (handle == nullptr || resources == nullptr)
        return kSubstanceErrorNullArgument;
    // The slots are checked before the budget is stored, so a rejected call changes nothing.
    for (uint8_t slot : resources->processorUsage)
        if (slot != 1 && slot != 9)
            return kSubstanceErrorBadHardResources;
    handle->budget = resources->systemMemoryBudget;
    return kSubstanceOK;
}

unsigned int substanceHandleGetOutputs(SubstanceHandle_* handle, unsigned int flags, unsigned int uid, unsigned int count, SubstanceTexture_* result)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceHandleGetOutputs", SubstanceStandIn::FormatCallArguments({ flags, uid, count })))
        return failure;
    if (handle == nullptr || result == nullptr)
        return kSubstanceErrorNullArgument;
    if (flags != Substance_GetOutputs_ByUID || count != 1)
        return kSubstanceErrorBadFlags;
    uint32_t index = 0;
    if (!handle->FindOutput(uid, index))
        return kSubstanceErrorUnknownUID;
    RenderResult& finished = handle->results[index];
    if (!finished.ready)
        return kSubstanceErrorNoResult;
    *result = finished.texture;
    // Resetting the slot hands the buffer to the caller, who must now free it. A second fetch
    // returns kSubstanceErrorNoResult until the output is computed again.
    finished = RenderResult();
    return kSubstanceOK;
}
