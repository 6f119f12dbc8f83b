#include <gtest/gtest.h>

#include "Runtime/Core/Hash/Hash128.h"

#include <cstring>
#include <string>

TEST(Hash128, ConstructSetAndReset)
{
    Hash128 zero;
    for (uint8_t b : zero.hashData.bytes)
        EXPECT_EQ(0, b);

    const char twenty[] = "0123456789abcdefghij";
    Hash128 full(twenty, 20); // only the first 16 bytes are kept
    EXPECT_EQ(0, std::memcmp(full.hashData.bytes, twenty, 16));

    Hash128 partial("ab", 2); // the rest is zero
    EXPECT_EQ('a', partial.hashData.bytes[0]);
    EXPECT_EQ('b', partial.hashData.bytes[1]);
    EXPECT_EQ(0, partial.hashData.bytes[2]);

    full.Set("XY", 2); // Set keeps the rest
    EXPECT_EQ('X', full.hashData.bytes[0]);
    EXPECT_EQ('Y', full.hashData.bytes[1]);
    EXPECT_EQ('2', full.hashData.bytes[2]);

    full.Reset();
    EXPECT_EQ(0u, full.PackToUInt32());
}

TEST(Hash128, PackToUInt32XorsTheFourWords)
{
    Hash128 h;
    h.hashData.u32[0] = 0x11111111;
    h.hashData.u32[1] = 0x22222222;
    h.hashData.u32[2] = 0x44444444;
    h.hashData.u32[3] = 0x88888881;
    EXPECT_EQ(0xFFFFFFF6u, h.PackToUInt32());
}

TEST(Hash128, StringFormsPutByteZeroFirst)
{
    EXPECT_EQ("01020304" + std::string(24, '0'), Hash128ToString(0x04030201, 0, 0, 0));
    EXPECT_EQ(std::string(24, '0') + "ffeeddcc", Hash128ToString(0, 0, 0, 0xCCDDEEFF));

    const Hash128 h = StringToHash128("0102");
    EXPECT_EQ(1, h.hashData.bytes[0]);
    EXPECT_EQ(2, h.hashData.bytes[1]);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(0, h.hashData.bytes[i]);
    EXPECT_EQ("0102" + std::string(28, '0'), Hash128ToString(h));
}

TEST(Hash128, StringToHash128ToleratesBadInput)
{
    struct Case { std::string text; std::string expected; };
    const Case cases[] = {
        {"", std::string(32, '0')},
        {"A", std::string(32, '0')},                      // an odd last character is ignored
        {"abC", "ab" + std::string(30, '0')},             // upper and lower case digits
        {"zz1g", "0010" + std::string(28, '0')},          // invalid digits count as 0
        {std::string(40, 'f'), std::string(32, 'f')},     // at most 16 bytes are read
        {"0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Hash128ToString(StringToHash128(c.text))) << c.text;

    // The C-string form reads only the given length.
    EXPECT_EQ("12" + std::string(30, '0'), Hash128ToString(StringToHash128("1234", 2)));
}
