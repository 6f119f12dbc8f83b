// Fuzz entry of the script side's vertex layouts: the input's first byte is a
// stream count (as a signed byte), then up to four streams of eight 32-bit type
// codes, then eight native channel records. Properties: no crash and no read
// past a table; an accepted script layout has float positions of three or four
// components and every channel in one stream at most; the native records give
// a stream count of at most four, and their codes convert back to the formats
// they came from whenever they have a code.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Meshes/ScriptingVertexLayout.h"

namespace
{
void CheckScriptLayout(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Script vertex layout property broken: %s\n", what);
    abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    FuzzEntrySupport::InputCursor input(data, size);
    const int streamCount = (int8_t)input.Byte();
    ScriptingVertexDataLayout layouts[4];
    for (ScriptingVertexDataLayout& layout : layouts)
        for (uint32_t& code : layout.channels)
        {
            code = 0;
            for (int b = 0; b < 4; ++b)
                code |= (uint32_t)input.Byte() << (8 * b);
        }
    VertexStreamsLayout streams;
    VertexChannelsLayout channels;
    std::memset(&streams, 0, sizeof(streams));
    std::memset(&channels, 0, sizeof(channels));
    if (ScriptingToNativeVertexLayout(layouts, streamCount, streams, channels))
    {
        CheckScriptLayout(streamCount >= 1 && streamCount <= 4, "one to four streams");
        CheckScriptLayout(channels.channels[kShaderChannelVertex].format == kChannelFormatFloat &&
                              channels.channels[kShaderChannelVertex].dimension >= 3,
                          "float positions of three or four");
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            int holders = 0;
            for (const uint32_t mask : streams.channelMasks)
                holders += (mask >> c) & 1u;
            CheckScriptLayout(holders <= 1, "a channel in one stream at most");
        }
    }

    ChannelInfo native[kShaderChannelCount];
    for (ChannelInfo& info : native)
        info = ChannelInfo{input.Byte(), input.Byte(), input.Byte(), input.Byte()};
    ScriptingVertexDataLayout script[4];
    int usedStreams = -1;
    NativeToScriptingVertexLayout(native, script, usedStreams);
    CheckScriptLayout(usedStreams >= 0 && usedStreams <= 4, "at most four streams");
    for (const ChannelInfo& info : native)
    {
        const uint32_t code = NativeToScriptingVertexDataType(ChannelFormatDimension{info.format, info.dimension});
        if (code == 0 || info.format == kChannelFormatColor)
            continue;
        const ChannelFormatDimension back = ScriptingToNativeVertexDataType(code);
        CheckScriptLayout(back.format == info.format && back.dimension == info.dimension, "codes convert back");
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // A two-stream skinned split (positions, normals, tangents; colours and
    // uvs), one stream with a repeated channel, and an unknown code.
    const uint32_t split[2][kShaderChannelCount] = {{3, 3, 0, 0, 0, 0, 0, 4}, {0, 0, 7, 2, 2, 0, 0, 0}};
    const uint32_t repeated[2][kShaderChannelCount] = {{3, 0, 0, 2, 0, 0, 0, 0}, {0, 0, 0, 2, 0, 0, 0, 0}};
    const uint32_t unknown[1][kShaderChannelCount] = {{4, 0, 9, 0, 0, 0, 0, 0}};
    const ChannelInfo records[kShaderChannelCount] = {{0, 0, 0, 3}, {0, 12, 0, 3}, {1, 0, 2, 4}, {1, 4, 1, 2},
                                                      {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 24, 3, 4}};
    auto seed = [folder, &records](const char* name, int count, const uint32_t (*codes)[kShaderChannelCount]) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.push_back((uint8_t)count);
        for (int s = 0; s < 4; ++s)
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                const uint32_t code = s < count ? codes[s][c] : 0;
                for (int b = 0; b < 4; ++b)
                    bytes.push_back((uint8_t)(code >> (8 * b)));
            }
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(records);
        bytes.insert(bytes.end(), raw, raw + sizeof(records));
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
    };
    seed("skinned-split", 2, split);
    seed("repeated-channel", 2, repeated);
    seed("unknown-code", 1, unknown);
}
