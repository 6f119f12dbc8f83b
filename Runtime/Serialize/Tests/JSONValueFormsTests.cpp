/*
 * Fixes how JSONRead converts each form of JSON value to the requested C++ type, and how vectors,
 * boxes, bit fields and object references look as text. Reading goes mainly through ReadValue,
 * which wraps a fragment as the field v and reads it over a start value. A start value that
 * differs from the expected result shows whether the reader assigned something or left the old
 * content alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Json/JSONSerializePPtr.h"
#include "Runtime/Serialize/Tests/JSONTestSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

using namespace JSONTest;

TEST(JSONValueForms, IntegerRuleKeepsTheLowBitsOfTheTruncatedValue)
{
    struct Case
    {
        const char* json;
        long long expected;
    };
    // Fractions are cut first, then the low 32 bits are kept: 3000000000 - 4294967296 =
    // -1294967296. 1e20 ends in the bits 0x63100000, which is 1661992960, and 1e300 is a multiple
    // of 2^32, which leaves 0.
    const Case intCases[] = {
        {"\"12abc\"", 12}, {"3.9", 3}, {"-3.9", -3}, {"true", 0}, {"false", 0}, {"null", 0}, {"{}", 0},
        {"[1]", 0}, {"\"  -7x\"", -7}, {"\"x7\"", 0}, {"3000000000", -1294967296}, {"-2147483648", INT32_MIN},
        {"1e20", 1661992960}, {"-1e20", -1661992960}, {"1e300", 0}, {"2.5e9", -1794967296},
    };
    // The start value 77 is no expected result, so null, objects and arrays must really store 0
    // instead of leaving the field untouched.
    for (const Case& c : intCases)
        EXPECT_EQ(c.expected, ReadValue<int>(c.json, 77)) << c.json;

    // Narrow types keep their own low bits: 300 - 256 = 44 and 70000 - 65536 = 4464. For -1.5 the
    // fraction goes first, and -1 then wraps to 65535.
    EXPECT_EQ(44, ReadValue<unsigned char>("300"));
    EXPECT_EQ(255, ReadValue<unsigned char>("-1"));
    EXPECT_EQ(-128, ReadValue<signed char>("128"));
    EXPECT_EQ(4464, ReadValue<short>("70000"));
    EXPECT_EQ(65535, ReadValue<unsigned short>("-1.5"));
    EXPECT_EQ(4294967295u, ReadValue<unsigned int>("-1"));
    EXPECT_EQ(4000000000u, ReadValue<unsigned int>("4000000000"));
    EXPECT_EQ(12u, ReadValue<unsigned int>("\"12\""));
}

TEST(JSONValueForms, SixtyFourBitRule)
{
    EXPECT_EQ(INT64_MIN, ReadValue<long long>("-9223372036854775808"));
    // A double cannot hold this value, so the result shows that large integers are not passed
    // through one.
    EXPECT_EQ(UINT64_MAX, ReadValue<unsigned long long>("18446744073709551615"));
    // 2^64 - 1 has the same 64 bits as -1.
    EXPECT_EQ(-1, ReadValue<long long>("18446744073709551615"));
    EXPECT_EQ(3, ReadValue<long long>("3.9"));     // fractions truncate toward zero
    EXPECT_EQ(-3, ReadValue<long long>("-3.9"));
    EXPECT_EQ(0, ReadValue<long long>("\"12\"", 5)); // a string without the flag
    EXPECT_EQ(0, ReadValue<long long>("true", 5));
    EXPECT_EQ(0, ReadValue<long long>("null", 5));
    EXPECT_EQ(0, ReadValue<long long>("{}", 5));

    // The hexadecimal text lists the bytes from the lowest to the highest, so a leading 01 is the
    // value 1 and EF below is the lowest byte.
    EXPECT_EQ(1, ReadValue<long long>("\"0100000000000000\"", 0, kTransferInt64AsHexFlag));
    EXPECT_EQ(0x0123456789ABCDEFLL, ReadValue<long long>("\"EFCDAB8967452301\"", 0, kTransferInt64AsHexFlag));
    EXPECT_EQ(-1, ReadValue<long>("\"ffffffffffffffff\"", 0, kTransferInt64AsHexFlag));
    EXPECT_EQ(9, ReadValue<long long>("9", 0, kTransferInt64AsHexFlag)); // a number under the flag
}

TEST(JSONValueForms, FloatDoubleBoolAndStringRules)
{
    EXPECT_EQ(2.5f, ReadValue<float>("\"2.5\""));
    // Conversion from a string knows no exponent: it stops at the e and keeps the 1.
    EXPECT_EQ(1.0f, ReadValue<float>("\"1e3\""));
    EXPECT_EQ(0.0f, ReadValue<float>("null", 9.0f));
    EXPECT_EQ(0.0f, ReadValue<float>("\"NaN\"", 9.0f));
    EXPECT_EQ(0.0f, ReadValue<float>("\" 1\"", 9.0f)); // no white space is skipped
    EXPECT_EQ(0.0f, ReadValue<float>("true", 9.0f));
    EXPECT_EQ(7.0f, ReadValue<float>("7"));
    EXPECT_EQ(0.1f, ReadValue<float>("0.1"));
    EXPECT_EQ(1e10f, ReadValue<float>("10000000000"));

    // A double read from a string has only float precision, about 0.10000000149, while the bare
    // number 0.1 below keeps full precision.
    EXPECT_EQ((double)0.1f, ReadValue<double>("\"0.1\""));
    EXPECT_NE(0.1, ReadValue<double>("\"0.1\""));
    EXPECT_EQ(0.1, ReadValue<double>("0.1"));
    EXPECT_EQ(9007199254740993.0, ReadValue<double>("9007199254740993"));
    EXPECT_EQ(0.0, ReadValue<double>("[]", 3.0));

    // The word is matched without regard to case but as a whole: the trailing space in "true "
    // below makes it false.
    EXPECT_TRUE(ReadValue<bool>("\"TRUE\""));
    EXPECT_FALSE(ReadValue<bool>("\"yes\"", true));
    EXPECT_FALSE(ReadValue<bool>("\"true \"", true));
    EXPECT_TRUE(ReadValue<bool>("2"));
    EXPECT_TRUE(ReadValue<bool>("-0.5"));
    EXPECT_FALSE(ReadValue<bool>("0.0", true));
    EXPECT_FALSE(ReadValue<bool>("null", true));

    struct Case
    {
        const char* json;
        const char* expected;
    };
    // Fractions are printed with six decimals and integers with their exact digits. Null, objects
    // and arrays give an empty string, which replaces the old content.
    const Case stringCases[] = {
        {"1.5", "1.500000"}, {"7", "7"}, {"-7", "-7"}, {"3000000000", "3000000000"},
        {"-5000000000", "-5000000000"}, {"18446744073709551615", "18446744073709551615"},
        {"true", "true"}, {"false", "false"}, {"null", ""}, {"{}", ""}, {"[\"a\"]", ""}, {"\"\\u00e9\"", "\xC3\xA9"},
    };
    for (const Case& c : stringCases)
        EXPECT_EQ(c.expected, ReadValue<std::string>(c.json, "old")) << c.json;
    // The length is passed explicitly because the literal would otherwise end at its zero byte;
    // reading keeps that byte and what follows it.
    EXPECT_EQ(std::string("a\0b", 3), ReadValue<std::string>("\"a\\u0000b\""));
    EXPECT_EQ("x", ReadValue<OrvelStr>("\"x\""));
}

TEST(JSONValueForms, VectorsQuaternionsRectanglesMatricesAndBoxes)
{
    EXPECT_EQ("{\"v\":{\"x\":1.0,\"y\":2.0,\"z\":3.0}}", WriteField(Vector3f(1, 2, 3)));
    // Members that the text lacks keep the start value, here x and z.
    EXPECT_EQ(Vector3f(1, 5, 3), ReadValue<Vector3f>("{\"y\":5}", Vector3f(1, 2, 3)));
    EXPECT_EQ(Vector3f(1, 2, 3), ReadValue<Vector3f>("[1,2,3]"));
    // An array fills the members in order, and a short one leaves the rest, so z stays 9.
    EXPECT_EQ(Vector3f(1, 2, 9), ReadValue<Vector3f>("[1,2]", Vector3f(9, 9, 9)));
    // A member that is present but has no usable number becomes 0, unlike an absent one, which
    // would have stayed 9.
    EXPECT_EQ(Vector3f(0, 0, 0), ReadValue<Vector3f>("{\"x\":null,\"y\":\"0\",\"z\":{}}", Vector3f(9, 9, 9)));

    EXPECT_EQ("{\"v\":{\"x\":1.0,\"y\":2.0}}", WriteField(Vector2f(1, 2)));
    EXPECT_EQ("{\"v\":{\"x\":1.0,\"y\":2.0,\"z\":3.0,\"w\":4.0}}", WriteField(Vector4f(1, 2, 3, 4)));
    EXPECT_EQ("{\"v\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0}}", WriteField(Quaternionf()));
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), ReadValue<Quaternionf>("{\"x\":1,\"y\":2,\"z\":3,\"w\":4}"));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), ReadValue<Vector4f>("[1,2,3,4]"));

    // The version is not read back as a member.
    EXPECT_EQ(Rectf(1, 2, 3, 4),
              ReadValue<Rectf>("{\"serializedVersion\":\"2\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}"));

    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = (float)i;
    // The names give row then column while the index runs down the columns: e01 is matrix[4] and
    // e10 is matrix[1].
    const std::string written = WriteField(matrix);
    EXPECT_EQ(0u, written.find("{\"v\":{\"e00\":0.0,\"e01\":4.0,\"e02\":8.0,\"e03\":12.0,\"e10\":1.0,"));
    JSONRead reader(written.c_str(), kNoTransferInstructionFlags, kMemDefault);
    Matrix4x4f back;
    reader.Transfer(back, "v");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((float)i, back[i]);

    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_EQ("{\"v\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":4.0,\"y\":5.0,\"z\":6.0}}}",
              WriteField(box));
    // Keeping old values works at depth too: only the x of the extent changes, and the centre and
    // the other two extents come from box.
    EXPECT_EQ(AABB(Vector3f(1, 2, 3), Vector3f(7, 5, 6)), ReadValue<AABB>("{\"m_Extent\":{\"x\":7}}", box));
}

TEST(JSONValueForms, LayerBitFieldsOfVersionOneAreExtended)
{
    EXPECT_EQ("{\"v\":{\"serializedVersion\":\"2\",\"m_Bits\":32}}", WriteField(BitField(32)));
    // Text without a version counts as version one: 32 gains the upper sixteen bits, while 16 in
    // the next check stays as it is.
    EXPECT_EQ(0xFFFF0020u, ReadValue<BitField>("{\"m_Bits\":32}").m_Bits);
    EXPECT_EQ(0x00000010u, ReadValue<BitField>("{\"m_Bits\":16}").m_Bits);
    EXPECT_EQ(32u, ReadValue<BitField>("{\"serializedVersion\":\"2\",\"m_Bits\":32}").m_Bits);
    // The version is accepted as a number as well as in the string form that the writer prints.
    EXPECT_EQ(32u, ReadValue<BitField>("{\"serializedVersion\":2,\"m_Bits\":32}").m_Bits);

    // In an array the version is looked up on the first element and kept.
    std::vector<BitField> masks;
    // The first element has no version, so the second is extended as well, although it names
    // version 2.
    ReadField("{\"v\":[{\"m_Bits\":32},{\"serializedVersion\":\"2\",\"m_Bits\":32}]}", masks);
    ASSERT_EQ(2u, masks.size());
    EXPECT_EQ(0xFFFF0020u, masks[0].m_Bits);
    EXPECT_EQ(0xFFFF0020u, masks[1].m_Bits);
    // With the order reversed, the 2 of the first element also covers the second, and neither is
    // extended.
    ReadField("{\"v\":[{\"serializedVersion\":\"2\",\"m_Bits\":32},{\"m_Bits\":32}]}", masks);
    EXPECT_EQ(32u, masks[0].m_Bits);
    EXPECT_EQ(32u, masks[1].m_Bits);
}

TEST(JSONValueForms, ObjectReferences)
{
    EXPECT_EQ("{\"v\":{\"m_FileID\":0,\"m_PathID\":0}}", WriteField(PPtr<Object>()));
    PPtr<Object> reference;
    reference.SetInstanceID(42);
    EXPECT_EQ("{\"v\":{\"m_FileID\":42,\"m_PathID\":0}}", WriteField(reference));
    // Without kFileLocalReferences the instance ID travels in m_FileID, and the path ID of 99 has
    // no influence.
    EXPECT_EQ(-8, ReadValue<PPtr<Object> >("{\"m_FileID\":-8,\"m_PathID\":99}").GetInstanceID());
    // With m_FileID absent, the reference passed as start keeps its 42.
    EXPECT_EQ(42, ReadValue<PPtr<Object> >("{\"m_PathID\":1}", reference).GetInstanceID());

    PersistentManagerDouble manager; // file-local pair: (1, instance ID)
    EXPECT_EQ("{\"v\":{\"m_FileID\":1,\"m_PathID\":42}}",
              WriteField(reference, "v", kNoTransferFlags, kFileLocalReferences));
    PPtr<Object> back;
    // The pair (1, 42) is turned back into instance ID 42, the reverse of the write above.
    ReadField("{\"v\":{\"m_FileID\":1,\"m_PathID\":42}}", back, "v", kNoTransferFlags, kFileLocalReferences);
    EXPECT_EQ(42, back.GetInstanceID());
    // The hexadecimal flag reaches the path ID.
    EXPECT_EQ("{\"v\":{\"m_FileID\":42,\"m_PathID\":\"0000000000000000\"}}",
              WriteField(reference, "v", kTransferInt64AsHexFlag));
}

TEST(JSONValueForms, ArraysOfCompositesAndTheirTypeNames)
{
    std::vector<Vector2f> points = {Vector2f(1, 2), Vector2f(3, 4)};
    EXPECT_EQ("{\"v\":[{\"x\":1.0,\"y\":2.0},{\"x\":3.0,\"y\":4.0}]}", WriteField(points));

    // Kept elements keep their members where the text has none.
    std::vector<Vector2f> read = {Vector2f(9, 9)};
    // The vector already holds one element, which keeps its x of 9. The second element is new and
    // starts from zero, hence (6, 0).
    ReadField("{\"v\":[{\"y\":5},{\"x\":6}]}", read);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(Vector2f(9, 5), read[0]);
    EXPECT_EQ(Vector2f(6, 0), read[1]);

    std::vector<long long> hex;
    // Under the flag, hexadecimal strings and plain numbers may be mixed in one array.
    ReadField("{\"v\":[\"0200000000000000\",3]}", hex, "v", kTransferInt64AsHexFlag);
    EXPECT_EQ((std::vector<long long>{2, 3}), hex);
}
