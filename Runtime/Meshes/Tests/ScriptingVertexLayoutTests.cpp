/*
 * Checks the conversion between script vertex layouts, which hold one type code per channel for
 * each stream, and native ones, which hold a channel mask per stream plus a format and dimension
 * per channel. The tests go from single codes to whole layouts, then to refused input and finally
 * to round trips. StreamOf builds the script side and BuildChannels the native channel records; a
 * zeroed NativeLayout receives results, so untouched entries can be recognised. Problems are
 * reported through the log, which is why the tests compare its texts along with the return values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/ScriptingVertexLayout.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
// Channels that are not listed keep their default, which the tests rely on to mean absent. Naming
// a channel twice keeps the later code.
ScriptingVertexDataLayout StreamOf(std::initializer_list<std::pair<ShaderChannel, uint32_t> > channels)
{
    ScriptingVertexDataLayout layout;
    for (const auto& entry : channels)
        layout.channels[entry.first] = entry.second;
    return layout;
}

struct NativeLayout
{
    VertexStreamsLayout streams;
    VertexChannelsLayout channels;
    // Zeroing lets the tests tell entries the conversion wrote from those it did not reach.
    // Clearing the whole object this way requires members that are plain data.
    NativeLayout() { std::memset(this, 0, sizeof(*this)); }
};

/// The eight channel records of a layout, each stream interleaved in channel order.
void BuildChannels(const VertexStreamsLayout& streams, const VertexChannelsLayout& formats, ChannelInfo* out)
{
    // Channels found in no stream stay all zero, and their dimension of 0 marks them as absent.
    std::memset(out, 0, sizeof(ChannelInfo) * kShaderChannelCount);
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        // Offsets start again in each stream and count bytes: three floats at offset 0 put the
        // next channel at 3 x 4 = 12. The offset is 8 bits wide, so a vertex has to stay below 256
        // bytes per stream.
        uint8_t offset = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if (!(streams.channelMasks[stream] & (1u << channel)))
                continue;
            const ChannelFormatDimension& f = formats.channels[channel];
            out[channel] = ChannelInfo{(uint8_t)stream, offset, f.format, f.dimension};
            offset = (uint8_t)(offset + f.dimension * GetChannelFormatSize(f.format));
        }
    }
}
} // namespace

TEST(ScriptingVertexLayout, TypeCodesConvertBothWays)
{
    const struct
    {
        uint32_t code;
        uint8_t format, dimension;
    } table[] = {
        {0, kChannelFormatFloat, 0},   {1, kChannelFormatFloat, 1},   {2, kChannelFormatFloat, 2},
        {3, kChannelFormatFloat, 3},   {4, kChannelFormatFloat, 4},   {5, kChannelFormatFloat16, 2},
        {6, kChannelFormatFloat16, 4}, {7, kChannelFormatColor, 4},
    };
    LogRecorder log;
    for (const auto& row : table)
    {
        const ChannelFormatDimension native = ScriptingToNativeVertexDataType(row.code);
        EXPECT_EQ(native.format, row.format) << row.code;
        EXPECT_EQ(native.dimension, row.dimension) << row.code;
        EXPECT_EQ(NativeToScriptingVertexDataType(native), row.code) << row.code;
    }
    EXPECT_TRUE(log.texts().empty());
    // The other formats need a matching dimension to find their code; colour is recognised by its
    // format alone.
    EXPECT_EQ(NativeToScriptingVertexDataType({kChannelFormatColor, 1}), 7u) << "colour whatever its dimension";

    // 8 is the first value past the table and 0xFFFFFFFF the largest possible. Both give the same
    // result as code 0, a float of dimension 0, so the log message is what sets them apart from an
    // absent channel.
    for (uint32_t code : {8u, 9u, 0xFFFFFFFFu})
    {
        log.clear();
        const ChannelFormatDimension native = ScriptingToNativeVertexDataType(code);
        EXPECT_EQ(native.format, kChannelFormatFloat);
        EXPECT_EQ(native.dimension, 0);
        EXPECT_EQ(log.texts(), std::vector<std::string>({"Unknown VertexDataType"}));
    }
    // These are known formats with a dimension that has no code, a byte format that has none at
    // all, and a format number outside the table. The result is 0, which also stands for an absent
    // channel.
    const ChannelFormatDimension unmatched[] = {
        {kChannelFormatByte, 4}, {kChannelFormatFloat16, 3}, {kChannelFormatFloat16, 1}, {kChannelFormatFloat, 5}, {9, 2}};
    for (const ChannelFormatDimension& format : unmatched)
    {
        log.clear();
        EXPECT_EQ(NativeToScriptingVertexDataType(format), 0u);
        EXPECT_EQ(log.texts(), std::vector<std::string>({"Format does not match a VertexDataType"}));
    }
}

TEST(ScriptingVertexLayout, ScriptLayoutsNeedFloatPositionsOfThreeOrFourAndOneToFourStreams)
{
    LogRecorder log;
    // One and two floats, two halves and a colour: the colour has four components but is still
    // refused, so both format and dimension matter.
    for (uint32_t code : {1u, 2u, 5u, 7u})
    {
        log.clear();
        NativeLayout out;
        const ScriptingVertexDataLayout stream = StreamOf({{kShaderChannelVertex, code}});
        EXPECT_FALSE(ScriptingToNativeVertexLayout(&stream, 1, out.streams, out.channels)) << code;
        EXPECT_EQ(log.texts(), std::vector<std::string>({"Vertex layout requires Float3 or Float4 positions"}));
    }
    for (uint32_t code : {3u, 4u})
    {
        log.clear();
        NativeLayout out;
        const ScriptingVertexDataLayout stream = StreamOf({{kShaderChannelVertex, code}, {kShaderChannelColor, 7}});
        EXPECT_TRUE(ScriptingToNativeVertexLayout(&stream, 1, out.streams, out.channels)) << code;
        EXPECT_TRUE(log.texts().empty());
        // 0x5 is binary 101: bit 0 for the positions and bit 2 for the colour.
        EXPECT_EQ(out.streams.channelMasks[0], 0x5u);
        // For the float codes 1 to 4 the code equals the number of components, so it can serve as
        // the expected dimension.
        EXPECT_EQ(out.channels.channels[kShaderChannelVertex].dimension, code);
        EXPECT_EQ(out.channels.channels[kShaderChannelColor].format, kChannelFormatColor);
    }
    // The array really has five elements and the first holds valid positions, so the count alone
    // is the reason for the refusal. The count is checked before any output is written.
    const ScriptingVertexDataLayout five[5] = {StreamOf({{kShaderChannelVertex, 3}})};
    for (int count : {0, 5, -1})
    {
        log.clear();
        NativeLayout out;
        EXPECT_FALSE(ScriptingToNativeVertexLayout(five, count, out.streams, out.channels)) << count;
        EXPECT_EQ(log.texts(), std::vector<std::string>({"Invalid number of vertex streams"}));
        EXPECT_EQ(out.streams.channelMasks[0], 0u) << "nothing filled";
    }
}

TEST(ScriptingVertexLayout, AChannelInTwoStreamsAndUnknownCodesAreRefusedAsTheyAreMet)
{
    LogRecorder log;
    NativeLayout out;
    // Stream 1 is walked in channel order, not in the order listed here. Its normal is accepted,
    // its first uv set collides with the one in stream 0, and the walk ends before the tangent.
    const ScriptingVertexDataLayout twice[2] = {
        StreamOf({{kShaderChannelVertex, 3}, {kShaderChannelTexCoord0, 2}}),
        StreamOf({{kShaderChannelNormal, 3}, {kShaderChannelTexCoord0, 2}, {kShaderChannelTangent, 4}})};
    EXPECT_FALSE(ScriptingToNativeVertexLayout(twice, 2, out.streams, out.channels));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0],
              std::string("Channel was already defined in another vertex stream: ") +
                  kShaderChannelNames[kShaderChannelTexCoord0]);
    // At once: the outputs hold what came before the duplicate.
    EXPECT_EQ(out.streams.channelMasks[0], (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
    EXPECT_EQ(out.streams.channelMasks[1], 1u << kShaderChannelNormal);
    EXPECT_EQ(out.channels.channels[kShaderChannelTangent].dimension, 0) << "not reached";

    log.clear();
    NativeLayout unknown;
    // Unlike a duplicate, an unknown code does not stop the conversion: it is logged, the call
    // returns true, and the channel keeps its mask bit with a dimension of 0.
    const ScriptingVertexDataLayout stream = StreamOf({{kShaderChannelVertex, 3}, {kShaderChannelColor, 8}});
    EXPECT_TRUE(ScriptingToNativeVertexLayout(&stream, 1, unknown.streams, unknown.channels));
    EXPECT_EQ(log.texts(), std::vector<std::string>({"Unknown VertexDataType"}));
    EXPECT_NE(unknown.streams.channelMasks[0] & (1u << kShaderChannelColor), 0u) << "its bit stays set";
    EXPECT_EQ(unknown.channels.channels[kShaderChannelColor].dimension, 0);
}

TEST(ScriptingVertexLayout, NativeLayoutsGiveTheirStreamsCodesAndRoundTrip)
{
    const struct
    {
        const char* name;
        VertexStreamsLayout streams;
        uint32_t channels;
    } layouts[] = {
        {"default", VertexLayouts::kVertexStreamsDefault, 0xFFu},
        {"default, some channels", VertexLayouts::kVertexStreamsDefault, 0x0Du},
        {"skinned hot/cold split", VertexLayouts::kVertexStreamsSkinnedHotColdSplit, 0xFFu},
    };
    for (const auto& entry : layouts)
    {
        // A copy, so that the mask can be narrowed to the wanted channels. 0x0D keeps bits 0, 2
        // and 3; bit 0, the positions, has to be present in each row or the way back would be
        // refused.
        VertexStreamsLayout masks = entry.streams;
        for (uint32_t& mask : masks.channelMasks)
            mask &= entry.channels;
        ChannelInfo native[kShaderChannelCount];
        BuildChannels(masks, VertexLayouts::kVertexChannelsDefault, native);

        ScriptingVertexDataLayout script[4];
        // Starts at a value no layout can give, so a count that was not written would be noticed.
        int streamCount = -1;
        LogRecorder log;
        NativeToScriptingVertexLayout(native, script, streamCount);
        EXPECT_TRUE(log.texts().empty()) << entry.name;
        // The expected count is one past the highest stream in use, so an empty stream below it
        // would still be counted.
        int expectedStreams = 0;
        for (int s = 0; s < 4; ++s)
            if (masks.channelMasks[s] != 0)
                expectedStreams = s + 1;
        EXPECT_EQ(streamCount, expectedStreams) << entry.name;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (native[c].dimension != 0)
            {
                EXPECT_EQ(script[native[c].stream].channels[c],
                          NativeToScriptingVertexDataType({native[c].format, native[c].dimension}))
                    << entry.name << " channel " << c;
            }
        }

        NativeLayout back;
        ASSERT_TRUE(ScriptingToNativeVertexLayout(script, streamCount, back.streams, back.channels)) << entry.name;
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(back.streams.channelMasks[s], masks.channelMasks[s]) << entry.name << " stream " << s;
        // Script layouts carry no offsets. They are worked out again by the same interleaving that
        // made the native records, which allows whole records to be compared, absent channels
        // included.
        ChannelInfo rebuilt[kShaderChannelCount];
        BuildChannels(back.streams, back.channels, rebuilt);
        for (int c = 0; c < kShaderChannelCount; ++c)
            EXPECT_EQ(rebuilt[c], native[c]) << entry.name << " channel " << c;
    }
    // The skinned split: two streams, each code in its stream's slot.
    ChannelInfo skinned[kShaderChannelCount];
    BuildChannels(VertexLayouts::kVertexStreamsSkinnedHotColdSplit, VertexLayouts::kVertexChannelsDefault, skinned);
    ScriptingVertexDataLayout script[4];
    int streamCount = 0;
    NativeToScriptingVertexLayout(skinned, script, streamCount);
    EXPECT_EQ(streamCount, 2);
    // The codes are written out as numbers here, independent of NativeToScriptingVertexDataType,
    // so an error shared by both directions of the round trip would still show. A channel reads 0
    // in the stream it does not belong to.
    EXPECT_EQ(script[0].channels[kShaderChannelVertex], 3u);
    EXPECT_EQ(script[0].channels[kShaderChannelTangent], 4u);
    EXPECT_EQ(script[0].channels[kShaderChannelColor], 0u);
    EXPECT_EQ(script[1].channels[kShaderChannelColor], 7u);
    EXPECT_EQ(script[1].channels[kShaderChannelTexCoord0], 2u);
    EXPECT_EQ(script[1].channels[kShaderChannelVertex], 0u);
}
