/*
 * Checks how a gradient is described, written and read by the serialization code. One test records
 * the type tree and walks its fields; the others compare streamed bytes with a stored form built
 * independently in this file, in both byte orders, and with damaged counts or lengths. All eight
 * slots are stored whatever the counts say, and reading ends in a validation that brings the
 * counts back into the range 2 to 8. The last test checks that a reference-remapping pass changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Math/GradientTransfer.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Every key, time and count distinct, so that a field read into the wrong place shows.
GradientNEW DistinctGradient()
{
    GradientNEW gradient;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        // The high digit of each byte names the slot and the low digit the channel: key 2 is 0x21,
        // 0x22, 0x23, 0x24.
        gradient.GetKey(i) = ColorRGBA32((uint8_t)(16 * i + 1), (uint8_t)(16 * i + 2), (uint8_t)(16 * i + 3), (uint8_t)(16 * i + 4));
        // The two bytes of each time differ, so a missing or doubled byte swap changes the value.
        // The largest alpha time, 0xEE34, still fits 16 bits.
        gradient.GetColorTime(i) = (uint16_t)(0x1100 * i + 0x12);
        gradient.GetAlphaTime(i) = (uint16_t)(0x2200 * i + 0x34);
    }
    // Both counts lie between 2 and 8, so validation on reading leaves them alone and a round trip
    // can be compared exactly.
    gradient.SetNumColorKeys(5);
    gradient.SetNumAlphaKeys(7);
    return gradient;
}

void ExpectSameGradient(const GradientNEW& expected, const GradientNEW& actual)
{
    // Slots beyond the counts are compared too, since they are part of the stored form.
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        EXPECT_EQ(expected.GetKey(i), actual.GetKey(i)) << i;
        EXPECT_EQ(expected.GetColorTime(i), actual.GetColorTime(i)) << i;
        EXPECT_EQ(expected.GetAlphaTime(i), actual.GetAlphaTime(i)) << i;
    }
    EXPECT_EQ(expected.GetNumColorKeys(), actual.GetNumColorKeys());
    EXPECT_EQ(expected.GetNumAlphaKeys(), actual.GetNumAlphaKeys());
}

// The stored form built field by field: keys as r, g, b, a bytes, then the times and
// counts in the given byte order, then two bytes of padding.
dynamic_array<uint8_t> StoredForm(const GradientNEW& gradient, bool bigEndian, uint8_t colorCount, uint8_t alphaCount)
{
    dynamic_array<uint8_t> bytes;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        const ColorRGBA32 key = gradient.GetKey(i);
        for (uint8_t b : { key.r, key.g, key.b, key.a })
            bytes.push_back(b);
    }
    // Writes the high byte first for big-endian streams, independent of the machine's own byte
    // order.
    const auto push16 = [&](uint16_t v) {
        bytes.push_back(bigEndian ? (uint8_t)(v >> 8) : (uint8_t)v);
        bytes.push_back(bigEndian ? (uint8_t)v : (uint8_t)(v >> 8));
    };
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
        push16(gradient.GetColorTime(i));
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
        push16(gradient.GetAlphaTime(i));
    bytes.push_back(colorCount);
    bytes.push_back(alphaCount);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}
}

TEST(GradientTransfer, TypeTreeListsTheFieldsWithFlagOneAndAlignsAfterTheCounts)
{
    GradientNEW gradient;
    TypeTree tree;
    // The proxy records the fields it is shown in the tree, so the checks below see the layout
    // rather than any streamed data.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &gradient, (int)sizeof(gradient));
    proxy.Transfer(gradient, "m_Gradient");

    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("GradientNEW", root.Type());
    // Eight keys of 4 bytes, sixteen times of 2 and two counts of 1 make 32 + 32 + 2 = 66; the
    // padding is not counted.
    EXPECT_EQ(66, root.GetNode().m_ByteSize);

    // The order is part of the stored layout: all keys, then all colour times, then all alpha
    // times, then the counts.
    std::string expected[26];
    for (int i = 0; i < 8; ++i)
    {
        expected[i] = "key" + std::to_string(i);
        expected[8 + i] = "ctime" + std::to_string(i);
        expected[16 + i] = "atime" + std::to_string(i);
    }
    expected[24] = "m_NumColorKeys";
    expected[25] = "m_NumAlphaKeys";

    int index = 0;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next(), ++index)
    {
        ASSERT_LT(index, 26);
        const TypeTreeNode& node = field.GetNode();
        EXPECT_EQ(expected[index], field.Name());
        // The align flag is masked out here because it differs between fields and has its own
        // check at the end of the loop.
        EXPECT_EQ(1u, node.m_MetaFlag & ~(uint32_t)kAlignBytesFlag) << field.Name();
        EXPECT_NE(0u, node.m_TypeStrOffset & kCommonStringOffsetBit) << field.Name() << " names a common type";
        if (index < 8)
        {
            EXPECT_STREQ("ColorRGBA", field.Type());
            EXPECT_EQ(2, node.m_Version);
            EXPECT_EQ(4, node.m_ByteSize);
            EXPECT_EQ(4u * index, field.ByteOffset());
            // A key is a single unsigned int to the type tree, not four byte fields, and has no
            // second child.
            const TypeTreeIterator rgba = field.Children();
            ASSERT_FALSE(rgba.IsNull());
            EXPECT_STREQ("rgba", rgba.Name());
            EXPECT_STREQ("unsigned int", rgba.Type());
            EXPECT_EQ(4, rgba.GetNode().m_ByteSize);
            EXPECT_TRUE(rgba.Next().IsNull());
        }
        else if (index < 24)
        {
            EXPECT_STREQ("UInt16", field.Type());
            EXPECT_EQ(2, node.m_ByteSize);
        }
        else
        {
            EXPECT_STREQ("UInt8", field.Type());
            EXPECT_EQ(1, node.m_ByteSize);
        }
        // Only the last count asks for alignment. On the first count it would put padding between
        // the two and move the second.
        EXPECT_EQ(index == 25, (node.m_MetaFlag & kAlignBytesFlag) != 0) << field.Name();
    }
    EXPECT_EQ(26, index);
}

TEST(GradientTransfer, StreamedFormIsSixtySixBytesAndTwoOfPadding)
{
    GradientNEW gradient = DistinctGradient();
    dynamic_array<uint8_t> written = WriteStreamed(gradient);
    const dynamic_array<uint8_t> expected = StoredForm(gradient, false, 5, 7);
    ASSERT_EQ(68u, written.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], written[i]) << "byte " << i;

    GradientNEW read;
    EXPECT_EQ(68u, ReadStreamed(written, read));
    ExpectSameGradient(gradient, read);
}

TEST(GradientTransfer, ByteSwappedStreamsSwapTheTimesButNotTheKeys)
{
    const GradientNEW gradient = DistinctGradient();
    // The key bytes are the same in both byte orders. Although the type tree calls a key an
    // unsigned int, a reader that swapped it as one would exchange r with a and g with b.
    dynamic_array<uint8_t> bigEndian = StoredForm(gradient, true, 5, 7);
    GradientNEW read;
    EXPECT_EQ(68u, ReadStreamed<true>(bigEndian, read));
    ExpectSameGradient(gradient, read);
}

TEST(GradientTransfer, ReadersValidateTheStoredCounts)
{
    GradientNEW constant = DistinctGradient();
    // A count of 1 is raised to 2 on reading, as for a constant gradient: key 0 is copied over key
    // 1, and the times become the two ends in place of the stored 0x0034 and 0x2234.
    dynamic_array<uint8_t> bytes = StoredForm(constant, false, 1, 1);
    GradientNEW read;
    ReadStreamed(bytes, read);
    EXPECT_EQ(2, read.GetNumColorKeys());
    EXPECT_EQ(2, read.GetNumAlphaKeys());
    EXPECT_EQ(constant.GetKey(0).a, read.GetKey(1).a) << "key 1 takes key 0's alpha";
    EXPECT_EQ(constant.GetKey(0).r, read.GetKey(1).r);
    EXPECT_EQ(0, read.GetAlphaTime(0));
    EXPECT_EQ(65535, read.GetAlphaTime(1));

    // Counts beyond the eight keys (a damaged file) are cut.
    bytes = StoredForm(constant, false, 200, 9);
    ReadStreamed(bytes, read);
    EXPECT_EQ(8, read.GetNumColorKeys());
    EXPECT_EQ(8, read.GetNumAlphaKeys());

    // A stream cut short reads zero bytes from its end: still a valid gradient.
    dynamic_array<uint8_t> shortBytes = StoredForm(constant, false, 5, 7);
    // 40 bytes hold the eight keys and the first four colour times. The counts then read as 0, and
    // validation raises the colour count to 2.
    shortBytes.resize_uninitialized(40);
    ReadStreamed(shortBytes, read);
    EXPECT_EQ(2, read.GetNumColorKeys());
}

TEST(GradientTransfer, ReferenceRemappingLeavesTheGradientAlone)
{
    GradientNEW gradient = DistinctGradient();
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    // Both ways in are tried, the gradient's own Transfer and the remapper's named one. A gradient
    // is plain colours, times and counts with no object references, so there is nothing to remap.
    gradient.Transfer(remap);
    remap.Transfer(gradient, "m_Gradient");
    ExpectSameGradient(DistinctGradient(), gradient);
}
