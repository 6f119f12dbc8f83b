/*
 * Checks how a GradientNEW is stored and read back: the type tree it describes, its streamed
 * bytes, and reads through a type tree that may differ from its own. The expected bytes come from
 * StoredForm, which builds them without the writer, so a mistake shared by reader and writer
 * cannot cancel out. For the type-tree reads, BuildStoredTree makes a tree with chosen fields
 * retyped or left out, StoredValues lays a gradient out by that tree, and ReadSafe reads the
 * result into another gradient. Those tests share a fixture that sets up the standard converters
 * and cleans them up afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Every key, time and count distinct, so that a field read into the wrong place shows.
GradientNEW DistinctGradient()
{
    GradientNEW gradient;
    // All eight slots are filled although the counts below are 5 and 7, because the stored form
    // carries every slot. The largest values still fit their types: at i = 7 the alpha byte is
    // 116, the colour time 0x7712 and the alpha time 0xEE34.
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        gradient.GetKey(i) = ColorRGBA32((uint8_t)(16 * i + 1), (uint8_t)(16 * i + 2), (uint8_t)(16 * i + 3), (uint8_t)(16 * i + 4));
        // The two bytes of a time always differ, so a missed or doubled byte swap changes it: slot
        // 1 holds 0x1112, which would read as 0x1211.
        gradient.GetColorTime(i) = (uint16_t)(0x1100 * i + 0x12);
        gradient.GetAlphaTime(i) = (uint16_t)(0x2200 * i + 0x34);
    }
    // The two counts differ from each other so that exchanging them is noticed, and both lie
    // within the range that the readers leave unchanged.
    gradient.SetNumColorKeys(5);
    gradient.SetNumAlphaKeys(7);
    return gradient;
}

void ExpectSameGradient(const GradientNEW& expected, const GradientNEW& actual)
{
    // Goes over all eight slots and not just the counted ones, so a transfer that dropped the
    // unused keys or times fails here. The slot number is printed with a failure.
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
    // The layout adds up to 32 bytes of keys, 16 of colour times, 16 of alpha times, 2 of counts
    // and 2 of padding, 68 in all. The counts are arguments instead of being taken from the
    // gradient, so that a test can store out-of-range ones such as 1 or 200.
    dynamic_array<uint8_t> bytes;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        const ColorRGBA32 key = gradient.GetKey(i);
        for (uint8_t b : { key.r, key.g, key.b, key.a })
            bytes.push_back(b);
    }
    const auto push16 = [&](uint16_t v) {
        // The casts keep the low byte. For 0x1112 this appends 12 11 in little-endian order and 11
        // 12 in big-endian order.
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
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &gradient, (int)sizeof(gradient));
    proxy.Transfer(gradient, "m_Gradient");

    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("GradientNEW", root.Type());
    // The root's size is the sum of its fields, 32 + 32 + 2, without the two alignment bytes that
    // follow them in a stream.
    EXPECT_EQ(66, root.GetNode().m_ByteSize);

    // The expected order is the stored order: keys at 0 to 7, colour times at 8 to 15, alpha times
    // at 16 to 23, then the two counts.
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
        // Stops the test before a surplus field would index past the expected names; a missing
        // field is caught by the count after the loop.
        ASSERT_LT(index, 26);
        const TypeTreeNode& node = field.GetNode();
        EXPECT_EQ(expected[index], field.Name());
        // The align flag is masked out here because one field carries it as well; the last check
        // in the loop pins it to field 25, the alpha count.
        EXPECT_EQ(1u, node.m_MetaFlag & ~(uint32_t)kAlignBytesFlag) << field.Name();
        EXPECT_NE(0u, node.m_TypeStrOffset & kCommonStringOffsetBit) << field.Name() << " names a common type";
        if (index < 8)
        {
            EXPECT_STREQ("ColorRGBA", field.Type());
            EXPECT_EQ(2, node.m_Version);
            EXPECT_EQ(4, node.m_ByteSize);
            EXPECT_EQ(4u * index, field.ByteOffset());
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
        EXPECT_EQ(index == 25, (node.m_MetaFlag & kAlignBytesFlag) != 0) << field.Name();
    }
    EXPECT_EQ(26, index);
}

TEST(GradientTransfer, StreamedFormIsSixtySixBytesAndTwoOfPadding)
{
    GradientNEW gradient = DistinctGradient();
    dynamic_array<uint8_t> written = WriteStreamed(gradient);
    const dynamic_array<uint8_t> expected = StoredForm(gradient, false, 5, 7);
    // Has to stop the test on a mismatch, since the loop below indexes the written bytes by the
    // expected size.
    ASSERT_EQ(68u, written.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], written[i]) << "byte " << i;

    GradientNEW read;
    // The return value covers the padding too: the streamed reader aligns after the counts, so it
    // ends at 68 and not at 66.
    EXPECT_EQ(68u, ReadStreamed(written, read));
    ExpectSameGradient(gradient, read);
}

TEST(GradientTransfer, ByteSwappedStreamsSwapTheTimesButNotTheKeys)
{
    const GradientNEW gradient = DistinctGradient();
    // The input is built by hand and not by the swapping writer, so this pins the byte order
    // itself: times reversed, key bytes still r, g, b, a.
    dynamic_array<uint8_t> bigEndian = StoredForm(gradient, true, 5, 7);
    GradientNEW read;
    EXPECT_EQ(68u, ReadStreamed<true>(bigEndian, read));
    ExpectSameGradient(gradient, read);
}

TEST(GradientTransfer, ReadersValidateTheStoredCounts)
{
    GradientNEW constant = DistinctGradient();
    // A single key is widened to two: key 1 becomes a copy of key 0, and the times become 0 and
    // 65535, the two ends of the range.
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
    // The same gradient is read into again. It held 2 and 2 from the read before, so the 8s can
    // only come from this one.
    ReadStreamed(bytes, read);
    EXPECT_EQ(8, read.GetNumColorKeys());
    EXPECT_EQ(8, read.GetNumAlphaKeys());

    // A stream cut short reads zero bytes from its end: still a valid gradient.
    dynamic_array<uint8_t> shortBytes = StoredForm(constant, false, 5, 7);
    // 40 bytes hold the eight keys and the first four colour times. The counts lie past the end
    // and read as 0, which is raised to the minimum of 2.
    shortBytes.resize_uninitialized(40);
    ReadStreamed(shortBytes, read);
    EXPECT_EQ(2, read.GetNumColorKeys());
}

TEST(GradientTransfer, ReferenceRemappingLeavesTheGradientAlone)
{
    GradientNEW gradient = DistinctGradient();
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    // Both ways in are tried, the gradient's own Transfer and the one through the transfer object,
    // and the result is compared with a newly made gradient.
    gradient.Transfer(remap);
    remap.Transfer(gradient, "m_Gradient");
    ExpectSameGradient(DistinctGradient(), gradient);
}

// The type-tree reader, on stored trees built by hand and values laid out by them.
namespace
{
// Other values than DistinctGradient's in every field.
GradientNEW OtherGradient()
{
    // No key byte or time here equals its counterpart in DistinctGradient: key bytes start at
    // 0xA0, above that one's highest of 0x74, and the low bytes of the times differ. A field that
    // was skipped therefore can't pass for one that was read.
    GradientNEW gradient;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        gradient.GetKey(i) = ColorRGBA32((uint8_t)(0xA0 + i), (uint8_t)(0xB0 + i), (uint8_t)(0xC0 + i), (uint8_t)(0xD0 + i));
        gradient.GetColorTime(i) = (uint16_t)(0x0700 * i + 0x56);
        gradient.GetAlphaTime(i) = (uint16_t)(0x0900 * i + 0x78);
    }
    gradient.SetNumColorKeys(3);
    gradient.SetNumAlphaKeys(4);
    return gradient;
}

// How a field is stored when it differs from the gradient's own form: its type
// and size, or no type for a field the stored tree lacks. Keys are changed as
// "keyN" (the whole key) or "keyN.rgba" (its word).
struct StoredField
{
    // Null marks a field that the tree lacks; the size is then not looked at.
    const char* type;
    int size;
};
// Keyed by path. Fields without an entry keep the gradient's own type and size, so an empty map
// gives the unchanged tree.
typedef std::map<std::string, StoredField> StoredChanges;

void BuildStoredTree(TypeTree& tree, const StoredChanges& changes = {})
{
    SetTypeTreeRoot(tree, "GradientNEW");
    // Looks a field up by its path, which for a key's word is longer than the node's name:
    // "key5.rgba" against "rgba". For a field left out it adds nothing and returns a null
    // iterator.
    const auto add = [&](const TypeTreeIterator& parent, const std::string& path, const char* name,
                         const char* type, int size, uint32_t flags, int version) {
        const auto change = changes.find(path);
        if (change != changes.end())
        {
            if (change->second.type == nullptr)
                return TypeTreeIterator();
            type = change->second.type;
            size = change->second.size;
        }
        return AddTypeTreeNode(tree, parent, type, name, size, flags, false, version);
    };
    const TypeTreeIterator root = tree.Root();
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        const std::string name = "key" + std::to_string(i);
        const TypeTreeIterator key = add(root, name, name.c_str(), "ColorRGBA", -1, kHiddenFieldFlag, 2);
        // A key that was left out has no node to hang its word under.
        if (!key.IsNull())
            add(key, name + ".rgba", "rgba", "unsigned int", 4, kNoTransferFlags, 1);
    }
    for (const char* prefix : { "ctime", "atime" })
    {
        for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
        {
            const std::string name = prefix + std::to_string(i);
            add(root, name, name.c_str(), "UInt16", 2, kHiddenFieldFlag, 1);
        }
    }
    add(root, "m_NumColorKeys", "m_NumColorKeys", "UInt8", 1, kHiddenFieldFlag, 1);
    // The align flag sits on the last field and accounts for the two padding bytes after the 66
    // bytes of values. Leaving this field out of the tree takes the flag away with it.
    add(root, "m_NumAlphaKeys", "m_NumAlphaKeys", "UInt8", 1, kHiddenFieldFlag | kAlignBytesFlag, 1);
    FinishTypeTree(tree);
}

// The values of gradient for laying out by tree. A writer of either byte order keeps
// a key's bytes r, g, b, a in memory order, so the word it stores as "unsigned int" is
// read the other way round in a byte-swapped file.
TypeTreeValueWriter StoredValues(const TypeTree& tree, const GradientNEW& gradient, bool swapped)
{
    TypeTreeValueWriter writer(tree, swapped);
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        const ColorRGBA32 key = gradient.GetKey(i);
        // Key 0 of DistinctGradient is 1, 2, 3, 4. Its word is 0x04030201 in a native file and
        // 0x01020304 in a swapped one, and both are stored as the bytes 01 02 03 04.
        const uint32_t word = swapped ? ((uint32_t)key.r << 24 | (uint32_t)key.g << 16 | (uint32_t)key.b << 8 | key.a)
                                      : ((uint32_t)key.a << 24 | (uint32_t)key.b << 16 | (uint32_t)key.g << 8 | key.r);
        const std::string index = std::to_string(i);
        // Widened from unsigned, so a word with its top bit set, as OtherGradient's alphas from
        // 0xD0 give, stays positive. Values are set for all fields, including those that the
        // changes took out of the tree.
        writer.Set("key" + index + ".rgba", (int64_t)word);
        writer.Set("ctime" + index, (int)gradient.GetColorTime(i));
        writer.Set("atime" + index, (int)gradient.GetAlphaTime(i));
    }
    writer.Set("m_NumColorKeys", gradient.GetNumColorKeys());
    writer.Set("m_NumAlphaKeys", gradient.GetNumAlphaKeys());
    return writer;
}

TransferInstructionFlags ByteOrderFlags(bool swapped)
{
    return swapped ? kSwapByteOrder : kNoTransferInstructionFlags;
}

class GradientTypeTreeRead : public ::testing::Test
{
protected:
    // The converters must exist before a read meets a retyped field.
    void SetUp() override { InitializeStdConverters(); }
    void TearDown() override { CleanupStdConverters(); }
};
}

TEST_F(GradientTypeTreeRead, NativeAndByteSwappedFilesKeepEachKeyInMemoryOrder)
{
    const GradientNEW stored = DistinctGradient();
    TypeTree tree;
    BuildStoredTree(tree);
    for (bool swapped : { false, true })
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "native");
        dynamic_array<uint8_t> bytes = StoredValues(tree, stored, swapped).Write();
        // The same bytes as the streamed form: keys r, g, b, a, times in the file's order.
        const dynamic_array<uint8_t> streamed = StoredForm(stored, swapped, 5, 7);
        ASSERT_EQ(streamed.size(), bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(streamed[i], bytes[i]) << "byte " << i;

        // Starts from values that differ in every field, so each one must really be read to match.
        GradientNEW read = OtherGradient();
        EXPECT_EQ(66u, ReadSafe(tree, bytes, read, ByteOrderFlags(swapped))) << "the reader does not align";
        ExpectSameGradient(stored, read);
    }
}

TEST_F(GradientTypeTreeRead, ReadsWhatTheStreamedWriterWroteUnderItsOwnTree)
{
    GradientNEW stored = DistinctGradient();
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &stored, (int)sizeof(stored));
    proxy.Transfer(stored, "m_Gradient");

    dynamic_array<uint8_t> native = WriteStreamed(stored);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(stored);
    GradientNEW read;
    // The tree's root was named "m_Gradient" by the proxy, so the reads pass that name. One tree
    // serves both byte orders, as the order is given by the flags alone.
    ReadSafe(tree, native, read, kNoTransferInstructionFlags, "m_Gradient");
    ExpectSameGradient(stored, read);
    // Cleared between the reads, or the second could pass on the values left by the first.
    read = GradientNEW();
    ReadSafe(tree, swapped, read, kSwapByteOrder, "m_Gradient");
    ExpectSameGradient(stored, read);
}

TEST_F(GradientTypeTreeRead, FieldsTheStoredTreeLacksKeepTheirValues)
{
    StoredChanges changes;
    changes["key3"] = { nullptr, 0 };
    changes["key5.rgba"] = { nullptr, 0 }; // a key stored without its word
    changes["ctime2"] = { nullptr, 0 };
    changes["atime6"] = { nullptr, 0 };
    changes["m_NumAlphaKeys"] = { nullptr, 0 };
    TypeTree tree;
    BuildStoredTree(tree, changes);

    const GradientNEW stored = OtherGradient();
    dynamic_array<uint8_t> bytes = StoredValues(tree, stored, false).Write();
    GradientNEW read = DistinctGradient();
    ReadSafe(tree, bytes, read);

    // Everything comes from the stored gradient except the five fields left out. The alpha count,
    // for example, stays at 7 although the stored gradient has 4, and key 5 stays whole because
    // its only word is missing.
    GradientNEW expected = stored;
    const GradientNEW before = DistinctGradient();
    expected.GetKey(3) = before.GetKey(3);
    expected.GetKey(5) = before.GetKey(5);
    expected.GetColorTime(2) = before.GetColorTime(2);
    expected.GetAlphaTime(6) = before.GetAlphaTime(6);
    expected.SetNumAlphaKeys(before.GetNumAlphaKeys());
    ExpectSameGradient(expected, read);
}

// Retyped fields go through the standard converters; a type without a converter
// leaves the field as it was. A key's word converted from "int" is a word like one
// read as "unsigned int": swapped back in a byte-swapped file.
TEST_F(GradientTypeTreeRead, RetypedFieldsAreConvertedOrKept)
{
    StoredChanges changes;
    changes["key2.rgba"] = { "int", 4 };
    changes["key4.rgba"] = { "float", 4 };
    changes["ctime1"] = { "int", 4 };
    changes["atime2"] = { "UInt8", 1 };
    changes["atime3"] = { "float", 4 };
    changes["m_NumColorKeys"] = { "SInt16", 2 };
    TypeTree tree;
    BuildStoredTree(tree, changes);

    GradientNEW stored = OtherGradient();
    // The values are chosen to fit their stored types while exceeding the signed range of the same
    // width: 40000 needs all 16 bits of a time, and 200 all 8 bits of a "UInt8". The alpha time
    // that OtherGradient gives slot 2, 0x1278, would not fit one byte.
    stored.GetColorTime(1) = 40000;
    stored.GetAlphaTime(2) = 200;
    stored.SetNumColorKeys(6);
    for (bool swapped : { false, true })
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "native");
        dynamic_array<uint8_t> bytes = StoredValues(tree, stored, swapped).Write();
        GradientNEW read = DistinctGradient();
        ReadSafe(tree, bytes, read, ByteOrderFlags(swapped));

        GradientNEW expected = stored;
        const GradientNEW before = DistinctGradient();
        // Only the two fields stored as "float" keep their old values. The fields after them must
        // still match, so the reader has to step over their bytes.
        expected.GetKey(4) = before.GetKey(4);
        expected.GetAlphaTime(3) = before.GetAlphaTime(3);
        ExpectSameGradient(expected, read);
    }
}

TEST_F(GradientTypeTreeRead, StoredCountsAreValidated)
{
    struct Case
    {
        const char* countType;
        int countSize;
        int storedColors, storedAlphas;
        int colors, alphas;
    };
    // Each row gives the stored type and size, the stored colour and alpha counts, then the counts
    // expected after the read. The first two rows put a 1 on one side only, to show that colours
    // and alphas are widened separately.
    const Case cases[] = {
        { "UInt8", 1, 5, 1, 5, 2 },
        { "UInt8", 1, 1, 5, 2, 5 },
        { "UInt8", 1, 200, 9, 8, 8 },
        { "int", 4, 1000, 0, 8, 2 }, // 1000 converts to the byte 232
    };
    const GradientNEW stored = DistinctGradient();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.countType) + " " + std::to_string(c.storedColors) + "/" +
                     std::to_string(c.storedAlphas));
        StoredChanges changes;
        changes["m_NumColorKeys"] = { c.countType, c.countSize };
        changes["m_NumAlphaKeys"] = { c.countType, c.countSize };
        TypeTree tree;
        BuildStoredTree(tree, changes);
        // The counts set here replace the 5 and 7 that StoredValues took from the gradient.
        dynamic_array<uint8_t> bytes = StoredValues(tree, stored, false)
                                           .Set("m_NumColorKeys", c.storedColors)
                                           .Set("m_NumAlphaKeys", c.storedAlphas)
                                           .Write();
        GradientNEW read;
        ReadSafe(tree, bytes, read);
        EXPECT_EQ(c.colors, read.GetNumColorKeys());
        EXPECT_EQ(c.alphas, read.GetNumAlphaKeys());
        if (c.storedColors == 1)
        {
            EXPECT_EQ(stored.GetKey(0).r, read.GetKey(1).r) << "key 1 takes key 0's colour";
            EXPECT_EQ(stored.GetKey(0).b, read.GetKey(1).b);
            EXPECT_EQ(0, read.GetColorTime(0));
            EXPECT_EQ(65535, read.GetColorTime(1));
            // With one colour and five alphas, key 1 ends up mixed: its r goes from 17 to key 0's
            // 1, while its alpha stays 20.
            EXPECT_EQ(stored.GetKey(1).a, read.GetKey(1).a) << "the alpha key is not touched";
        }
        if (c.storedAlphas == 1)
        {
            EXPECT_EQ(stored.GetKey(0).a, read.GetKey(1).a) << "key 1 takes key 0's alpha";
            EXPECT_EQ(0, read.GetAlphaTime(0));
            EXPECT_EQ(65535, read.GetAlphaTime(1));
            // The reverse of the case above: the alpha of key 1 goes from 20 to 4, and its r stays
            // 17.
            EXPECT_EQ(stored.GetKey(1).r, read.GetKey(1).r) << "the colour key is not touched";
        }
    }
}
