#include <gtest/gtest.h>

#include "Runtime/Core/Strings/HexString.h"

#include <cstring>

TEST(HexString, BytesRoundTripInLowerCase)
{
    const unsigned char bytes[] = { 0x00, 0x7f, 0xAB, 0xff };
    EXPECT_EQ("007fabff", BytesToHexString(bytes, sizeof(bytes)));

    unsigned char back[4] = {};
    HexStringToBytes("007FabFF", 4, back);
    EXPECT_EQ(0, std::memcmp(bytes, back, 4));

    char raw[3] = { 'z', 'z', 'z' };
    BytesToHexString(bytes + 2, 1, raw);
    EXPECT_EQ('a', raw[0]);
    EXPECT_EQ('b', raw[1]);
    EXPECT_EQ('z', raw[2]); // no terminator
}

TEST(HexString, Digests)
{
    unsigned char sha[20];
    unsigned char md5[16];
    for (int i = 0; i < 20; ++i)
        sha[i] = (unsigned char)(i * 13);
    for (int i = 0; i < 16; ++i)
        md5[i] = (unsigned char)(255 - i);
    EXPECT_EQ(40u, SHA1ToString(sha).size());
    EXPECT_EQ("000d1a", SHA1ToString(sha).substr(0, 6));
    EXPECT_EQ("fffefd", MD5ToString(md5).substr(0, 6));
    EXPECT_EQ(32u, MD5ToString(md5).size());
}

TEST(XORCrypt, TransformIsItsOwnInverseAndMixesTheIndex)
{
    const uint8_t key[] = { 0x10, 0xFF };
    const uint8_t data[] = { 1, 2, 3, 4, 5 };
    uint8_t out[5];
    XORCrypt(key, 2, data, 5, out);
    // ((key[i % 2] + i) mod 256) ^ data[i]
    EXPECT_EQ((uint8_t)(0x10 ^ 1), out[0]);
    EXPECT_EQ((uint8_t)(0x00 ^ 2), out[1]); // 0xFF + 1 wraps to 0
    EXPECT_EQ((uint8_t)(0x12 ^ 3), out[2]);

    XORCrypt(key, 2, out, 5, out); // in place
    EXPECT_EQ(0, std::memcmp(data, out, 5));

    uint8_t copy[5];
    XORCrypt(key, 0, data, 5, copy); // empty key copies
    EXPECT_EQ(0, std::memcmp(data, copy, 5));
}

TEST(XORCrypt, HexFormsRoundTrip)
{
    std::string hex;
    XOREncryptToHexString("key", "secret text", hex);
    EXPECT_EQ(22u, hex.size());
    EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef"));

    std::string back;
    XORDecryptFromHexString("key", hex + "f", back); // odd last digit ignored
    EXPECT_EQ("secret text", back);
}
