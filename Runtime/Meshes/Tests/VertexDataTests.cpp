/*
 * Pins down how vertex buffers are laid out, resized, converted and serialized. Channel masks and
 * a streams layout go into VertexData::Resize or VertexDataInfo::UpdateStreams, and the tests
 * check the resulting offsets, strides and sizes, then the bytes that survive. Conversions run
 * between views made by SetAsSingleChannel over local arrays, which CopyVertexDataChannels reads
 * and writes. The transfer tests build stored streams by hand with StoredVertexData, so that
 * older, broken and oversized input can be read as well. Where failures are logged, a LogCapture
 * must exist before the call; its counts add up over the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
using namespace VertexLayouts;

// Masks hold one bit per shader channel, so they can be combined with | and compared with
// GetChannelMask.
const uint32_t kVertexBit = 1u << kShaderChannelVertex;
const uint32_t kNormalBit = 1u << kShaderChannelNormal;
const uint32_t kColorBit = 1u << kShaderChannelColor;
const uint32_t kUV0Bit = 1u << kShaderChannelTexCoord0;

// Each argument is the mask of channels placed in that stream. Streams 2 and 3 stay empty.
VertexStreamsLayout Streams(uint32_t s0, uint32_t s1 = 0)
{
    VertexStreamsLayout layout = {{s0, s1, 0, 0}};
    return layout;
}

// Starts from the defaults, so the other channels keep their usual format and dimension.
VertexChannelsLayout WithChannel(int channel, uint8_t format, uint8_t dimension)
{
    VertexChannelsLayout layout = kVertexChannelsDefault;
    layout.channels[channel].format = format;
    layout.channels[channel].dimension = dimension;
    return layout;
}

// Meaningful for channels stored as 32-bit floats alone, since the format is not looked at. The
// pointer is writable although data is const, and FillPositions writes through it.
float* FloatAt(const VertexDataInfo& data, int channel, size_t vertex)
{
    return (float*)(data.GetChannelPointer(channel) + data.GetChannelStride(channel) * vertex);
}

// Component k of vertex v becomes v * 10 + k, so a value tells where it came from: 31 is y of
// vertex 3. The vertex channel must hold three floats.
void FillPositions(VertexData& data)
{
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
        for (int k = 0; k < 3; ++k)
            FloatAt(data, kShaderChannelVertex, v)[k] = (float)(v * 10 + k);
}
}

TEST(VertexLayout, TwoStreamsArePackedAndAlignedBySixteen)
{
    VertexData data;
    // Stream 0 takes 12 + 12 = 24 bytes a vertex, 120 for five. Stream 1 starts at the next
    // multiple of 16, 128, and adds 5 * 8 = 40 bytes, which gives 168.
    data.Resize(5, kVertexBit | kNormalBit | kUV0Bit, 0, Streams(kVertexBit | kNormalBit, kUV0Bit),
                kVertexChannelsDefault);
    EXPECT_EQ(24u, data.GetStream(0).stride);
    EXPECT_EQ(0u, data.GetStream(0).offset);
    EXPECT_EQ(8u, data.GetStream(1).stride);
    EXPECT_EQ(128u, data.GetStream(1).offset); // 120 rounded up
    EXPECT_EQ(168u, data.GetDataSize());
    EXPECT_EQ(32u, data.GetVertexSize());
    EXPECT_EQ(12u, data.GetChannel(kShaderChannelNormal).offset);
    EXPECT_EQ(1, data.GetChannel(kShaderChannelTexCoord0).stream);
    EXPECT_EQ(2, data.GetActiveStreamCount());
    EXPECT_EQ(1, data.GetStreamIndex(kShaderChannelTexCoord0));
    EXPECT_EQ(-1, data.GetStreamIndex(kShaderChannelColor));
    EXPECT_EQ(0u, (uintptr_t)data.GetDataPtr() % 32);

    // Vertex and normal in stream 0, colour in stream 1, three vertices.
    VertexData small;
    // 3 * 24 = 72 is rounded up to 80 for stream 1, and 3 * 4 colour bytes bring the size to 92.
    // The end of the last stream is not rounded.
    small.Resize(3, kVertexBit | kNormalBit | kColorBit, 0, Streams(kVertexBit | kNormalBit, kColorBit),
                 kVertexChannelsDefault);
    EXPECT_EQ(80u, small.GetStream(1).offset);
    EXPECT_EQ(92u, small.GetDataSize());

    // Without channels no stream counts as active, and looking one up gives -1.
    VertexDataInfo empty;
    EXPECT_EQ(0, empty.GetActiveStreamCount());
    EXPECT_EQ(-1, empty.GetStreamIndex(kShaderChannelVertex));
}

TEST(VertexLayout, ChannelsNoStreamNamesAreDroppedAndAbsentRecordsAreZero)
{
    VertexDataInfo info;
    // Colour is asked for but listed in no stream, so positions alone remain: 4 * 12 = 48 bytes.
    info.UpdateStreams(4, kVertexBit | kColorBit, 0, Streams(kVertexBit), kVertexChannelsDefault);
    EXPECT_EQ(kVertexBit, info.GetChannelMask());
    EXPECT_EQ(ChannelInfo(), info.GetChannel(kShaderChannelColor));
    EXPECT_EQ(48u, info.GetDataSize());
}

TEST(VertexLayout, ResizeKeepsDataAcrossCountAndLayoutChanges)
{
    VertexData data;
    // The second argument adds or redefines channels and the third removes them. Zero for both, as
    // in the calls below, keeps the present set.
    data.Resize(4, kVertexBit | kNormalBit, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    FillPositions(data);

    // Single stream: grows in place, the new vertices and the spare bytes are zero.
    data.Resize(6, 0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(144u, data.GetDataSize());
    EXPECT_EQ(31.0f, FloatAt(data, kShaderChannelVertex, 3)[1]);
    // Bytes 96 to 143 are the two new vertices, and the 16 after them lie past GetDataSize but
    // still belong to the buffer.
    for (size_t i = 4 * 24; i < 144 + 16; ++i)
        ASSERT_EQ(0, data.GetDataPtr()[i]) << i;

    // Resizing to 0 frees the buffer and keeps the layout.
    VertexData copy(data, data.GetChannelMask());
    copy.Resize(0, 0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(nullptr, copy.GetDataPtr());
    EXPECT_EQ(kVertexBit | kNormalBit, copy.GetChannelMask());
    EXPECT_EQ(24u, copy.GetStream(0).stride);
    EXPECT_EQ(0u, copy.GetDataSize());

    // Two streams: stream 1 moves to its new offset with its data.
    VertexData split;
    // Stream 1 starts at 64 here, since 5 * 12 = 60 is rounded up. Growing to nine vertices moves
    // it, so its data cannot stay where it was.
    split.Resize(5, kVertexBit | kUV0Bit, 0, Streams(kVertexBit, kUV0Bit), kVertexChannelsDefault);
    for (int v = 0; v < 5; ++v)
        FloatAt(split, kShaderChannelTexCoord0, v)[0] = (float)v + 0.5f;
    split.Resize(9, 0, 0, Streams(kVertexBit, kUV0Bit), kVertexChannelsDefault);
    EXPECT_EQ(112u, split.GetStream(1).offset); // 9 * 12 = 108 rounded up
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ((float)v + 0.5f, FloatAt(split, kShaderChannelTexCoord0, v)[0]);
    EXPECT_EQ(0.0f, FloatAt(split, kShaderChannelTexCoord0, 8)[0]);
}

TEST(VertexLayout, RedefiningAChannelConvertsItAndOthersKeepTheirFormats)
{
    VertexData data;
    data.Resize(2, kVertexBit | kColorBit, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    // This pointer is used before the next Resize alone, as that call may replace the buffer.
    uint8_t* colour = data.GetChannelPointer(kShaderChannelColor);
    colour[0] = 255;
    colour[1] = 0;
    FillPositions(data);

    // Colour becomes float x 4; the layout also asks for half positions, but the
    // vertex channel is not redefined and keeps float x 3.
    VertexChannelsLayout layout = WithChannel(kShaderChannelColor, kChannelFormatFloat, 4);
    layout.channels[kShaderChannelVertex].format = kChannelFormatFloat16;
    // Naming a channel that is already present redefines it: four bytes become four floats, and
    // the stride grows from 16 to 12 + 16 = 28.
    data.Resize(2, kColorBit, 0, kVertexStreamsDefault, layout);
    EXPECT_EQ(kChannelFormatFloat, data.GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(kChannelFormatFloat, data.GetChannel(kShaderChannelVertex).format);
    EXPECT_EQ(28u, data.GetStream(0).stride);
    EXPECT_EQ(1.0f, FloatAt(data, kShaderChannelColor, 0)[0]);
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelColor, 0)[1]);
    EXPECT_EQ(12.0f, FloatAt(data, kShaderChannelVertex, 1)[2]);

    // Removing a channel keeps the others.
    data.Resize(2, 0, kColorBit, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(kVertexBit, data.GetChannelMask());
    EXPECT_EQ(11.0f, FloatAt(data, kShaderChannelVertex, 1)[1]);
}

TEST(VertexLayout, CopyConstructorsAndSwap)
{
    VertexData source;
    source.Resize(3, kVertexBit | kNormalBit, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    FillPositions(source);

    // With the same mask and layout the copy must match the source byte for byte.
    VertexData same(source, source.GetChannelMask());
    EXPECT_EQ(0, memcmp(source.GetDataPtr(), same.GetDataPtr(), source.GetDataSize()));

    VertexData positions(source, kVertexBit);
    EXPECT_EQ(kVertexBit, positions.GetChannelMask());
    EXPECT_EQ(21.0f, FloatAt(positions, kShaderChannelVertex, 2)[1]);

    // Floats cannot be narrowed to half: the layout is made, the channel stays zero.
    LogCapture log;
    // The stride of 6 comes from three halves of two bytes, so the new format is in place even
    // though no values could be converted.
    VertexData half(source, kVertexBit, kVertexStreamsDefault, WithChannel(kShaderChannelVertex, kChannelFormatFloat16, 3));
    EXPECT_EQ(6u, half.GetStream(0).stride);
    EXPECT_EQ(1, log.Count("Unsupported conversion of vertex formats"));

    VertexData other;
    const uint8_t* bytes = source.GetDataPtr();
    // The buffer changes hands without being copied, so pointers into it stay valid and now belong
    // to other.
    swap(source, other);
    EXPECT_EQ(nullptr, source.GetDataPtr());
    EXPECT_EQ(bytes, other.GetDataPtr());
    EXPECT_EQ(3u, other.GetVertexCount());

    other.Deallocate();
    EXPECT_EQ(nullptr, other.GetDataPtr());
    // Deallocate drops the bytes but keeps the layout and count, so the size still reads 3 * 24 =
    // 72.
    EXPECT_EQ(72u, other.GetDataSize());
    // Copying a layout without a buffer has no bytes to take, so the new buffer is allocated and
    // zeroed.
    VertexData fromReleased(other, other.GetChannelMask());
    ASSERT_NE(nullptr, fromReleased.GetDataPtr());
    EXPECT_EQ(0.0f, FloatAt(fromReleased, kShaderChannelVertex, 2)[1]);
}

TEST(VertexLayout, HelpersForSingleStreamsAndLegacyMasks)
{
    // Bits 0 to 4 stay, bit 5 moves to bit 7, and bits 6 and 7 are dropped. 0x3F gives 0x1F + 0x80
    // = 0x9F, 0x27 gives 0x07 + 0x80 = 0x87, and 0xC3 leaves 0x03.
    EXPECT_EQ(0x9Fu, ConvertLegacyShaderChannelMask(0x3F));
    EXPECT_EQ(0x87u, ConvertLegacyShaderChannelMask(0x27));
    EXPECT_EQ(0x03u, ConvertLegacyShaderChannelMask(0xC3));

    // The 99s show which entries are written: a channel outside the mask keeps its old offset.
    unsigned offsets[8] = {99, 99, 99, 99, 99, 99, 99, 99};
    EXPECT_EQ(24u, CalculateVertexSize(kVertexBit | kColorBit | kUV0Bit, kVertexChannelsDefault, offsets));
    EXPECT_EQ(0u, offsets[0]);
    EXPECT_EQ(99u, offsets[1]);
    EXPECT_EQ(12u, offsets[2]);
    EXPECT_EQ(16u, offsets[3]);

    ChannelInfo channels[8] = {};
    EXPECT_EQ(0u, BuildSingleStreamChannelInfo(0, kVertexChannelsDefault, channels));
    const VertexChannelsLayout halfUV = WithChannel(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    // The second mask is laid out behind the first with its own formats: 12 + 4 puts the half UVs
    // at 16, and their 4 bytes make 20.
    EXPECT_EQ(20u, BuildSingleStreamChannelInfo(kVertexBit | kColorBit, kVertexChannelsDefault, kUV0Bit, halfUV, channels));
    EXPECT_EQ(16, channels[kShaderChannelTexCoord0].offset);
    EXPECT_EQ(kChannelFormatFloat16, channels[kShaderChannelTexCoord0].format);

    float uv[6];
    VertexDataInfo info;
    // The view describes uv in place without owning it: three vertices of two floats are 24 bytes.
    info.SetAsSingleChannel(uv, 3, kShaderChannelTexCoord0, ChannelFormatDimension{kChannelFormatFloat, 2});
    EXPECT_EQ(24u, info.GetDataSize());
    EXPECT_EQ(kUV0Bit, info.GetStream(0).channelMask);
    EXPECT_EQ(8u, info.GetStream(0).stride);

    VertexChannelsInfo a, b;
    memcpy(a.channels, channels, sizeof(channels));
    memcpy(b.channels, channels, sizeof(channels));
    EXPECT_TRUE(a == b);
    // The two now differ in the last record alone, so both equality and order have to look at all
    // eight.
    b.channels[7].dimension = 1;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
}

TEST(VertexLayout, SwapEndianessReversesFloatAndHalfComponentsOnly)
{
    VertexData data;
    VertexChannelsLayout layout = WithChannel(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    data.Resize(1, kVertexBit | kColorBit | kUV0Bit, 0, kVertexStreamsDefault, layout);
    uint8_t* p = data.GetDataPtr();
    for (int i = 0; i < 20; ++i)
        p[i] = (uint8_t)i;
    data.SwapEndianess();
    // The three position floats reverse in groups of four, the colour bytes 12 to 15 stay, and the
    // two halves at 16 swap in pairs.
    const uint8_t expected[20] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15, 17, 16, 19, 18};
    EXPECT_EQ(0, memcmp(expected, p, 20));
}

// ----------------------------------------------------------------------------
// Conversions

namespace
{
/// Converts one value of one channel's component from one format into another.
std::vector<uint8_t> Convert(uint8_t fromFormat, uint8_t fromDim, const void* value, size_t valueBytes,
                             uint8_t toFormat, uint8_t toDim, int channel = kShaderChannelTexCoord0)
{
    // Sixteen bytes hold one vertex of four floats, the largest value used here. The target starts
    // as 0xCD so that a byte left unwritten does not pass for zero.
    std::vector<uint8_t> src(16, 0), dst(16, 0xCD);
    memcpy(src.data(), value, valueBytes);
    VertexDataInfo from, to;
    from.SetAsSingleChannel(src.data(), 1, (ShaderChannel)channel, ChannelFormatDimension{fromFormat, fromDim});
    to.SetAsSingleChannel(dst.data(), 1, (ShaderChannel)channel, ChannelFormatDimension{toFormat, toDim});
    CopyVertexDataChannels(1, 1u << channel, from, to);
    dst.resize(toDim * GetChannelFormatSize(toFormat));
    return dst;
}

// Copies the bytes out, so the vector need not be aligned for floats. The index counts floats, not
// bytes.
float AsFloat(const std::vector<uint8_t>& bytes, size_t index = 0)
{
    float f;
    memcpy(&f, bytes.data() + index * 4, 4);
    return f;
}
}

TEST(VertexConversion, ComponentRules)
{
    struct FloatToInteger
    {
        float value;
        uint8_t format;
        int expected;
    };
    // Values are clamped to 0..1 for colours and -1..1 for signed bytes, scaled by 255 or 127 and
    // rounded to the nearest integer, halves going up. 0.5 gives 127.5 and so 128; -0.5 gives
    // -63.5 and so -63. NaN becomes 0 as a colour, and -128 is not reached even from -2.
    const FloatToInteger toInteger[] = {
        {0.5f, kChannelFormatColor, 128},   {0.75f, kChannelFormatColor, 191},  {0.1f, kChannelFormatColor, 26},
        {0.998f, kChannelFormatColor, 254}, {1.0f, kChannelFormatColor, 255},   {1.5f, kChannelFormatColor, 255},
        {-0.2f, kChannelFormatColor, 0},    {NAN, kChannelFormatColor, 0},      {1.0f, kChannelFormatByte, 127},
        {2.0f, kChannelFormatByte, 127},    {-1.0f, kChannelFormatByte, -127},  {-2.0f, kChannelFormatByte, -127},
        {-0.25f, kChannelFormatByte, -32},  {-0.5f, kChannelFormatByte, -63},   {-0.75f, kChannelFormatByte, -95},
        {0.004f, kChannelFormatByte, 1},
    };
    for (const FloatToInteger& c : toInteger)
    {
        const std::vector<uint8_t> out = Convert(kChannelFormatFloat, 1, &c.value, 4, c.format, 1);
        // The same byte reads as signed or unsigned depending on the format, so 0x81 counts as
        // -127 for a signed byte.
        const int got = c.format == kChannelFormatByte ? (int)(int8_t)out[0] : (int)out[0];
        EXPECT_EQ(c.expected, got) << c.value << " format " << (int)c.format;
    }

    struct ToFloat
    {
        uint8_t format;
        uint16_t bits;
        float expected;
    };
    // Bytes are not clamped on the way to float: 0x80 is -128 and comes out slightly below -1. The
    // halves cover one, the smallest subnormal, infinity and a negative value.
    const ToFloat toFloat[] = {
        {kChannelFormatColor, 128, 128.0f / 255.0f}, {kChannelFormatColor, 255, 1.0f},
        {kChannelFormatByte, 127, 1.0f},              {kChannelFormatByte, 0x80, -128.0f * (1.0f / 127.0f)},
        {kChannelFormatFloat16, 0x3C00, 1.0f},        {kChannelFormatFloat16, 0x0001, std::ldexp(1.0f, -24)},
        {kChannelFormatFloat16, 0x7C00, INFINITY},    {kChannelFormatFloat16, 0xC000, -2.0f},
    };
    for (const ToFloat& c : toFloat)
    {
        // Copies as many bytes of bits as the format has; on a little-endian host a one-byte
        // format gets the low byte.
        const std::vector<uint8_t> out = Convert(c.format, 1, &c.bits, GetChannelFormatSize(c.format), kChannelFormatFloat, 1);
        EXPECT_EQ(c.expected, AsFloat(out)) << "format " << (int)c.format << " bits " << c.bits;
    }
    // Repeats two cases against written-out decimals, so the check does not rest on the same
    // arithmetic as the table above.
    EXPECT_NEAR(0.5019608f, AsFloat(Convert(kChannelFormatColor, 1, "\x80", 1, kChannelFormatFloat, 1)), 1e-7f);
    EXPECT_NEAR(-1.0078740f, AsFloat(Convert(kChannelFormatByte, 1, "\x80", 1, kChannelFormatFloat, 1)), 1e-7f);

    // These cannot go into the table: minus zero compares equal to zero, and NaN compares unequal
    // even to itself.
    const uint16_t negativeZero = 0x8000, nan = 0xFE00, quietNan = 0x7E00;
    const float z = AsFloat(Convert(kChannelFormatFloat16, 1, &negativeZero, 2, kChannelFormatFloat, 1));
    EXPECT_EQ(0.0f, z);
    EXPECT_TRUE(std::signbit(z));
    EXPECT_TRUE(std::isnan(AsFloat(Convert(kChannelFormatFloat16, 1, &nan, 2, kChannelFormatFloat, 1))));
    EXPECT_TRUE(std::isnan(AsFloat(Convert(kChannelFormatFloat16, 1, &quietNan, 2, kChannelFormatFloat, 1))));
}

TEST(VertexConversion, DimensionsPadAndDrop)
{
    // Half 0x3C00 is 1 and 0x4000 is 2.
    const uint16_t halfPos[2] = {0x3C00, 0x4000};
    std::vector<uint8_t> out = Convert(kChannelFormatFloat16, 2, halfPos, 4, kChannelFormatFloat, 4, kShaderChannelVertex);
    EXPECT_EQ(1.0f, AsFloat(out, 0));
    EXPECT_EQ(2.0f, AsFloat(out, 1));
    EXPECT_EQ(0.0f, AsFloat(out, 2));
    EXPECT_EQ(1.0f, AsFloat(out, 3)); // w of a position is one

    const float pos[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    out = Convert(kChannelFormatFloat, 2, pos, 8, kChannelFormatFloat, 4, kShaderChannelVertex);
    EXPECT_EQ(0.0f, AsFloat(out, 2));
    EXPECT_EQ(0.0f, AsFloat(out, 3)); // same format: zero fill

    // Narrowing keeps the leading components: x and y stay, z and w are dropped.
    out = Convert(kChannelFormatFloat, 4, pos, 16, kChannelFormatFloat, 2);
    EXPECT_EQ(2u * 4u, out.size());
    EXPECT_EQ(2.0f, AsFloat(out, 1));

    const uint8_t rgb[3] = {255, 0, 255};
    out = Convert(kChannelFormatColor, 3, rgb, 3, kChannelFormatFloat, 4, kShaderChannelColor);
    EXPECT_EQ(1.0f, AsFloat(out, 2));
    EXPECT_EQ(0.0f, AsFloat(out, 3)); // alpha zero

    // 1 maps to 255, and 2 and 3 are clamped to it. The missing fourth component is filled with
    // zero here too.
    out = Convert(kChannelFormatFloat, 3, pos, 12, kChannelFormatColor, 4, kShaderChannelColor);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 0}), out);
}

TEST(VertexConversion, MissingSourcesAndUnsupportedPairs)
{
    LogCapture log;
    // The targets start nonzero so that filling them with zeros can be told from leaving them
    // alone.
    uint8_t colour[4] = {9, 9, 9, 9};
    uint16_t halves[2] = {7, 7};
    float floats[2] = {5.0f, 5.0f};
    float positions[3] = {1, 2, 3};
    VertexDataInfo source;
    source.SetAsSingleChannel(positions, 1, kShaderChannelVertex, ChannelFormatDimension{kChannelFormatFloat, 3});

    VertexDataInfo toColour, toHalf, toFloat;
    toColour.SetAsSingleChannel(colour, 1, kShaderChannelColor, ChannelFormatDimension{kChannelFormatColor, 4});
    toHalf.SetAsSingleChannel(halves, 1, kShaderChannelTexCoord0, ChannelFormatDimension{kChannelFormatFloat16, 2});
    toFloat.SetAsSingleChannel(floats, 1, kShaderChannelTexCoord1, ChannelFormatDimension{kChannelFormatFloat, 2});
    // The source has no colour and no UVs. Colour and float targets are then zeroed without a
    // message, while a half target is logged and keeps its 7s.
    CopyVertexDataChannels(1, kColorBit, source, toColour);
    CopyVertexDataChannels(1, 1u << kShaderChannelTexCoord1, source, toFloat);
    EXPECT_EQ(0, log.Count("Unsupported conversion of vertex formats"));
    CopyVertexDataChannels(1, kUV0Bit, source, toHalf);
    EXPECT_EQ(1, log.Count("Unsupported conversion of vertex formats"));
    EXPECT_EQ(0u, colour[0] | colour[1] | colour[2] | colour[3]);
    EXPECT_EQ(0.0f, floats[0]);
    EXPECT_EQ(7, halves[0]);

    // A colour stored as half cannot become bytes: logged, left alone, the other channels still copied.
    VertexData mixed;
    mixed.Resize(1, kVertexBit | kColorBit, 0, kVertexStreamsDefault, WithChannel(kShaderChannelColor, kChannelFormatFloat16, 4));
    FloatAt(mixed, kShaderChannelVertex, 0)[0] = 4.0f;
    VertexData converted(mixed, kVertexBit | kColorBit, kVertexStreamsDefault, kVertexChannelsDefault);
    // The count includes the message from the half target above, so this copy adds one.
    EXPECT_EQ(2, log.Count("Unsupported conversion of vertex formats"));
    EXPECT_EQ(4.0f, FloatAt(converted, kShaderChannelVertex, 0)[0]);
}

TEST(VertexConversion, ClearAndRemap)
{
    VertexData data;
    data.Resize(3, kVertexBit | kColorBit, 0, kVertexStreamsDefault, WithChannel(kShaderChannelColor, kChannelFormatFloat, 4));
    FillPositions(data);
    // The arguments are the first vertex and a count, so vertices 1 and 2 are cleared and vertex 0
    // is not. Colours clear to 0xFF bytes, which read as NaN in a float channel; positions clear
    // to zero.
    ClearVertexDataChannels(1, 2, kColorBit, data);
    const uint8_t* colour = data.GetChannelPointer(kShaderChannelColor);
    EXPECT_EQ(0, colour[0]);
    EXPECT_EQ(0xFF, colour[data.GetChannelStride(kShaderChannelColor)]);
    EXPECT_TRUE(std::isnan(FloatAt(data, kShaderChannelColor, 2)[3]));
    ClearVertexDataChannels(0, 1, kVertexBit, data);
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 0)[2]);

    // Vertex 0 was just cleared, so the positions are written again before the remap.
    FillPositions(data);
    // Entry i names the old vertex that becomes vertex i. Old vertex 0 is still needed after new
    // vertex 0 has been filled from 2, so the remap must read from the old data throughout.
    const uint32_t order[3] = {2, 0, 0};
    RemapVertexDataChannels(order, 3, data);
    EXPECT_EQ(20.0f, FloatAt(data, kShaderChannelVertex, 0)[0]);
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 1)[0]);
    EXPECT_EQ(1.0f, FloatAt(data, kShaderChannelVertex, 2)[1]);

    LogCapture log;
    // Index 3 is one past the three vertices. That vertex comes out as zero in both channels,
    // colour included, and the count shrinks to the length of the list.
    const uint32_t bad[2] = {1, 3};
    RemapVertexDataChannels(bad, 2, data);
    EXPECT_EQ(2, log.Count("Index out of range in RemapVertexDataChannels()")); // once per channel
    EXPECT_EQ(2u, data.GetVertexCount());
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 1)[1]);
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelColor, 1)[0]);
}

// ----------------------------------------------------------------------------
// Serialized form

namespace
{
/// A stored vertex data: mask, count, channel records, byte count and bytes.
dynamic_array<uint8_t> StoredVertexData(bool bigEndian, uint32_t mask, uint32_t count,
                                        const std::vector<ChannelInfo>& records, const std::vector<uint8_t>& bytes,
                                        int storedSize = -1)
{
    ByteStreamBuilder b(bigEndian);
    b.UInt(mask).UInt(count).Int((int)records.size());
    for (const ChannelInfo& r : records)
        b.Byte(r.stream).Byte(r.offset).Byte(r.format).Byte(r.dimension);
    // A storedSize of zero or more replaces the real byte count, so a stream can claim more bytes
    // than it holds. The alignment before it matters when the records do not end on four bytes.
    b.Align().UInt(storedSize < 0 ? (uint32_t)bytes.size() : (uint32_t)storedSize);
    for (uint8_t byte : bytes)
        b.Byte(byte);
    b.Align();
    return b.ToArray();
}

// The arguments follow the order in which StoredVertexData writes the four bytes of a record.
ChannelInfo Record(uint8_t stream, uint8_t offset, uint8_t format, uint8_t dimension)
{
    ChannelInfo info;
    info.stream = stream;
    info.offset = offset;
    info.format = format;
    info.dimension = dimension;
    return info;
}
}

TEST(VertexDataTransfer, WritesAndReadsByteExactInBothByteOrders)
{
    VertexData data;
    // Stream 0 takes 3 * 16 = 48 bytes, already a multiple of 16, and the half UVs add 3 * 4, so
    // the data is 60 bytes.
    data.Resize(3, kVertexBit | kColorBit | kUV0Bit, 0, Streams(kVertexBit | kColorBit, kUV0Bit),
                WithChannel(kShaderChannelTexCoord0, kChannelFormatFloat16, 2));
    FillPositions(data);
    data.GetChannelPointer(kShaderChannelColor)[1] = 0x42;
    ((uint16_t*)data.GetChannelPointer(kShaderChannelTexCoord0))[1] = 0x3C00;

    dynamic_array<uint8_t> little = WriteStreamed<false>(data);
    // Mask, vertex count and record count take four bytes each, eight records of four bytes take
    // 32, and the byte count four more. The data is padded to a multiple of four.
    EXPECT_EQ(4u + 4u + 4u + 32u + 4u + data.GetDataSize() + (4 - data.GetDataSize() % 4) % 4, little.size());
    VertexData read;
    // ReadStreamed returns how far the reader got, so equality means that the whole stream was
    // used up.
    EXPECT_EQ(little.size(), ReadStreamed<false>(little, read));
    EXPECT_EQ(data.GetChannelMask(), read.GetChannelMask());
    EXPECT_EQ(0, memcmp(data.GetChannels(), read.GetChannels(), 8 * sizeof(ChannelInfo)));
    EXPECT_EQ(0, memcmp(data.GetDataPtr(), read.GetDataPtr(), data.GetDataSize()));
    EXPECT_EQ(little.size(), WriteStreamed<false>(read).size());

    // The components are swapped on a copy before the big-endian write and swapped back after the
    // read, which must restore the original bytes.
    VertexData swapped(data, data.GetChannelMask());
    swapped.SwapEndianess();
    dynamic_array<uint8_t> big = WriteStreamed<true>(swapped);
    VertexData readBig;
    EXPECT_EQ(big.size(), ReadStreamed<true>(big, readBig));
    readBig.SwapEndianess();
    EXPECT_EQ(0, memcmp(data.GetDataPtr(), readBig.GetDataPtr(), data.GetDataSize()));
    EXPECT_EQ(3u, readBig.GetVertexCount());
}

TEST(VertexDataTransfer, OlderRecordListsAndMasks)
{
    // Six records, colour stored as colour x 1 and a tangent; offsets are recomputed.
    std::vector<ChannelInfo> six = {Record(0, 40, 0, 3), Record(0, 0, 0, 3), Record(0, 7, 2, 1),
                                    Record(0, 0, 0, 2), Record(0, 0, 0, 0), Record(0, 0, 0, 4)};
    VertexData fromSix;
    dynamic_array<uint8_t> bytes = StoredVertexData(false, 0x8F, 1, six, std::vector<uint8_t>(48, 1));
    ReadStreamed(bytes, fromSix);
    EXPECT_EQ(0x8Fu, fromSix.GetChannelMask());
    EXPECT_EQ(4, fromSix.GetChannel(kShaderChannelColor).dimension);
    EXPECT_EQ(0, fromSix.GetChannel(kShaderChannelTexCoord2).dimension);
    EXPECT_EQ(4, fromSix.GetChannel(kShaderChannelTangent).dimension);
    EXPECT_EQ(0, fromSix.GetChannel(kShaderChannelVertex).offset);
    EXPECT_EQ(12, fromSix.GetChannel(kShaderChannelNormal).offset);
    EXPECT_EQ(28, fromSix.GetChannel(kShaderChannelTexCoord0).offset); // after colour x 4

    // No records: the legacy mask in one default stream.
    struct Legacy
    {
        uint32_t stored;
        uint32_t mask;
        unsigned stride;
    };
    // 0x27 becomes position, normal, colour and tangent: 12 + 12 + 4 + 16 = 44 bytes. 0xC3 loses
    // its upper bits and keeps position and normal, 24 bytes.
    for (const Legacy& c : {Legacy{0x27, 0x87, 44}, Legacy{0xC3, 0x03, 24}})
    {
        VertexData legacy;
        dynamic_array<uint8_t> stored = StoredVertexData(false, c.stored, 2, {}, std::vector<uint8_t>(c.stride * 2, 3));
        ReadStreamed(stored, legacy);
        EXPECT_EQ(c.mask, legacy.GetChannelMask());
        EXPECT_EQ(c.stride, legacy.GetStream(0).stride);
        EXPECT_EQ(1, legacy.GetActiveStreamCount());
    }

    // Seven records: logged, no channels, the bytes still read (the stored size wins).
    LogCapture log;
    std::vector<ChannelInfo> seven(7, Record(0, 0, 0, 3));
    VertexData unknown;
    dynamic_array<uint8_t> stored = StoredVertexData(false, 0x3, 1, seven, {5, 6, 7, 8, 9});
    // The reader must still end behind the block, padding included, or whatever follows it in a
    // stream would be read from the wrong place.
    EXPECT_EQ(stored.size(), ReadStreamed(stored, unknown));
    EXPECT_EQ(1, log.Count("Unknown shader channel count"));
    EXPECT_EQ(0u, unknown.GetChannelMask());
    EXPECT_EQ(5u, unknown.GetDataSize());
    EXPECT_EQ(9, unknown.GetDataPtr()[4]);
}

TEST(VertexDataTransfer, BadStoredDataIsRefusedOrPadded)
{
    // A valid list of eight records with positions alone in use. The loop below spoils record 1 of
    // a copy.
    std::vector<ChannelInfo> eight(8);
    eight[0] = Record(0, 0, 0, 3);

    // A record naming stream 4, format 7 or dimension 5: nothing of the vertex data is kept.
    LogCapture log;
    for (const ChannelInfo& bad : {Record(4, 0, 0, 3), Record(0, 0, 7, 3), Record(0, 0, 0, 5)})
    {
        std::vector<ChannelInfo> records = eight;
        records[1] = bad;
        dynamic_array<uint8_t> stored = StoredVertexData(false, 0x3, 2, records, std::vector<uint8_t>(40, 1));
        VertexData read;
        // Even refused data is read to its end, so the stream position stays right.
        EXPECT_EQ(stored.size(), ReadStreamed(stored, read));
        EXPECT_EQ(0u, read.GetChannelMask());
        EXPECT_EQ(0u, read.GetVertexCount());
        EXPECT_EQ(nullptr, read.GetDataPtr());
    }
    // One message for each of the three bad records; the number in it is the index of the record.
    EXPECT_EQ(3, log.Count("Invalid vertex channel record 1"));

    // A short block is padded to the layout's size.
    VertexData shortBlock;
    dynamic_array<uint8_t> stored = StoredVertexData(false, 0x1, 4, eight, {1, 2, 3, 4});
    ReadStreamed(stored, shortBlock);
    // Four vertices need 48 bytes and 4 are stored. GetDataSize reports the stored count, while
    // the buffer reaches far enough to read vertex 3.
    EXPECT_EQ(4u, shortBlock.GetDataSize());
    EXPECT_EQ(0.0f, FloatAt(shortBlock, kShaderChannelVertex, 3)[2]);

    // A byte count beyond the data read: the reader's bounds check, no allocation of it.
    VertexData tooLong;
    dynamic_array<uint8_t> cut = StoredVertexData(false, 0x1, 1, eight, std::vector<uint8_t>(12, 1), 0x7FFFFFF0);
    ReadStreamed(cut, tooLong);
    EXPECT_EQ(0u, tooLong.GetDataSize());
    // The size is zero, yet a zeroed buffer for the one vertex exists, so channel access still
    // works.
    ASSERT_NE(nullptr, tooLong.GetDataPtr());
    EXPECT_EQ(0.0f, FloatAt(tooLong, kShaderChannelVertex, 0)[0]);

    // A vertex count past the bytes left: no padding to its size, nothing kept.
    for (uint32_t count : {17u, 0x01000000u, 0xFFFFFFFFu})
    {
        VertexData huge;
        // 17 vertices would need 204 bytes where 12 are stored, and 0xFFFFFFFF times 12 does not
        // fit in 32 bits. The block of four vertices above was also short but was padded, so it is
        // a count too large for the remaining bytes that leads to refusal.
        dynamic_array<uint8_t> few = StoredVertexData(false, 0x1, count, eight, std::vector<uint8_t>(12, 1));
        EXPECT_EQ(few.size(), ReadStreamed(few, huge)) << count;
        EXPECT_EQ(0u, huge.GetVertexCount()) << count;
        EXPECT_EQ(nullptr, huge.GetDataPtr()) << count;
    }
}
