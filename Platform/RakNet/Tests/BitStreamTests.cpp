/*
 * Pins the wire format from the bits upward: how single values are packed, how strings are encoded
 * on top of that, how RPC messages frame a name and its parameters behind optional prefixes, and
 * how addresses and GUIDs turn into text. Most tests write into a stream, check exact bytes or bit
 * counts, and read the values back. Writing and reading keep separate positions in a stream, so
 * nothing is rewound in between. Truncated input must be refused, and a refused stream read must
 * leave its position alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/StringCompressor.h"

namespace
{
// Copies whole bytes, so a stream ending inside a byte shows its padding bits as well.
std::vector<unsigned char> BytesOf(const BitStream& s)
{
    return std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}
}

TEST(BitStream, MixedWritesPackMostSignificantBitFirstAndBigEndian)
{
    BitStream s;
    s.Write((uint8_t)0xA5);
    s.Write(true);
    s.Write((uint16_t)0x1234);
    EXPECT_EQ(25u, s.GetNumberOfBitsUsed());
    // After 0xA5 the single 1 bit shifts 0x1234 by one: 1 0001001 is 0x89, 0 0011010 is 0x1A, and
    // the last 0 bit is padded to 0x00.
    EXPECT_EQ((std::vector<unsigned char>{ 0xA5, 0x89, 0x1A, 0x00 }), BytesOf(s));

    uint8_t a = 0;
    bool bit = false;
    uint16_t b = 0;
    ASSERT_TRUE(s.Read(a));
    ASSERT_TRUE(s.Read(bit));
    ASSERT_TRUE(s.Read(b));
    EXPECT_EQ(0xA5, a);
    EXPECT_TRUE(bit);
    EXPECT_EQ(0x1234, b);
    // The fourth byte still has seven padding bits; the end is counted in bits (25), not in bytes.
    EXPECT_FALSE(s.Read(bit)) << "nothing is read past the bits written";
}

TEST(BitStream, WriteBitsTakesWholeBytesThenTheLowBitsOfTheLast)
{
    const unsigned char field[2] = { 0x05, 0x03 };
    BitStream s;
    s.WriteBits(field, 11, true);
    EXPECT_EQ(11u, s.GetNumberOfBitsUsed());
    // Eleven bits are 0x05 whole plus the low three bits of 0x03, 011, which land at the top of
    // the second byte: 0110 0000 is 0x60. Reading with the same flag moves them back down to 0x03.
    EXPECT_EQ((std::vector<unsigned char>{ 0x05, 0x60 }), BytesOf(s));
    unsigned char back[2] = { 0, 0 };
    ASSERT_TRUE(s.ReadBits(back, 11, true));
    EXPECT_EQ(0x05, back[0]);
    EXPECT_EQ(0x03, back[1]);
}

TEST(BitStream, ReadsThatWouldRunPastTheEndFailAndKeepThePosition)
{
    BitStream s;
    s.Write((uint16_t)7);
    uint32_t wide = 99;
    EXPECT_FALSE(s.Read(wide));
    // A refused read must leave the caller's variable as it was, not half filled.
    EXPECT_EQ(99u, wide);
    EXPECT_EQ(0u, s.GetReadOffset());
    char bytes[3];
    EXPECT_FALSE(s.Read(bytes, 3));
    unsigned char bits[4];
    // One bit more than the 16 written, the tightest case that must be refused.
    EXPECT_FALSE(s.ReadBits(bits, 17));
    uint16_t narrow = 0;
    EXPECT_TRUE(s.Read(narrow));
    EXPECT_EQ(7, narrow);
}

TEST(BitStream, NumbersAndFloatsRoundTripAtAnyBitOffset)
{
    BitStream s;
    // One leading bit pushes every later value off the byte boundary, so each read has to join
    // bits from neighbouring bytes.
    s.Write(false);
    s.Write((int32_t)-123456);
    s.Write(1.5f);
    s.Write((uint64_t)0x0102030405060708ull);
    s.Write("xyz", 3);
    bool b = true;
    int32_t i = 0;
    float f = 0;
    uint64_t u = 0;
    char text[3];
    ASSERT_TRUE(s.Read(b) && s.Read(i) && s.Read(f) && s.Read(u) && s.Read(text, 3));
    EXPECT_FALSE(b);
    EXPECT_EQ(-123456, i);
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(0x0102030405060708ull, u);
    EXPECT_EQ(std::string("xyz"), std::string(text, 3));
}

TEST(StringCompressor, CarriesAtMostOneByteLessThanTheLimit)
{
    const std::string longText(5000, 'q');
    BitStream s;
    s.Write(true); // off the byte boundary
    StringCompressor::Instance()->EncodeString(longText, 4096, &s);
    // A marker behind the string: it reads back right only if decoding consumes exactly the bits
    // that encoding wrote.
    s.Write((uint8_t)0x5A);
    bool bit = false;
    ASSERT_TRUE(s.Read(bit));
    std::string decoded;
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(&decoded, 4096, &s));
    // The limit counts a terminator, so 4096 lets 4095 characters through and the rest is cut
    // without an error.
    EXPECT_EQ(longText.substr(0, 4095), decoded);
    uint8_t after = 0;
    ASSERT_TRUE(s.Read(after));
    EXPECT_EQ(0x5A, after);
}

TEST(StringCompressor, DecodingFailsOnExhaustedInputWithoutMoving)
{
    BitStream whole;
    StringCompressor::Instance()->EncodeString("hello", 4096, &whole);
    // Tries every shorter length, down to zero bytes; even losing just the last byte must make
    // decoding fail.
    for (unsigned int cut = 0; cut < whole.GetNumberOfBytesUsed(); ++cut)
    {
        BitStream s(whole.GetData(), cut, true);
        std::string decoded = "old";
        EXPECT_FALSE(StringCompressor::Instance()->DecodeString(&decoded, 4096, &s)) << cut;
        EXPECT_EQ(0u, s.GetReadOffset());
    }
    char small[4];
    BitStream s(whole.GetData(), whole.GetNumberOfBytesUsed(), true);
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(small, 4, &s));
    // A four-byte buffer holds three characters and the terminator, so a longer string is cut but
    // decoding still succeeds.
    EXPECT_STREQ("hel", small);
}

TEST(RPCFraming, MessagesCarryTheirPrefixesAndExactBits)
{
    BitStream parameters;
    parameters.Write((uint16_t)0xBEEF);
    parameters.Write(true); // 17 bits
    const RakNetTime time = 123456789;
    SystemAddress target(0x0100007F, 4321);
    struct Case
    {
        const RakNetTime* timestamp;
        unsigned char relay;
        unsigned int firstBytes;
        std::vector<unsigned char> head;
    };
    // A plain message starts with 11 and a time stamp puts 27 before it. Relay type 133 adds only
    // its own byte, while 134 also carries the target: the address bytes 7F 00 00 01 inverted to
    // 80 FF FF FE, then port 4321 as 0x10E1, high byte first.
    const Case cases[] = {
        { nullptr, 0, 1, { 11 } },
        { &time, 0, 1, { 27 } },
        { nullptr, 133, 2, { 133, 11 } },
        { nullptr, 134, 7, { 134, 0x80, 0xFF, 0xFF, 0xFE, 0x10, 0xE1 } },
    };
    for (const Case& c : cases)
    {
        BitStream message;
        RPCFraming::Write(message, "MyCall", &parameters, c.timestamp, c.relay, target);
        // Must stop the test on failure, since the next line copies head.size() bytes from the
        // message.
        ASSERT_GE(message.GetNumberOfBytesUsed(), c.head.size());
        EXPECT_EQ(c.head, std::vector<unsigned char>(message.GetData(), message.GetData() + c.head.size()));
        RPCFraming::Parsed parsed;
        // Parse returns null on success and an error text otherwise.
        ASSERT_EQ(nullptr, RPCFraming::Parse(message.GetData(), message.GetNumberOfBytesUsed(), parsed));
        EXPECT_EQ("MyCall", parsed.name);
        // The exact bit count survives, although 17 bits occupy three bytes.
        EXPECT_EQ(17u, parsed.bitCount);
        EXPECT_EQ(c.timestamp != nullptr, parsed.hasTimestamp);
        if (c.timestamp != nullptr)
        {
            EXPECT_EQ(time, parsed.timestamp);
        }
        EXPECT_EQ(c.relay, parsed.relayType);
        if (c.relay == 134)
        {
            EXPECT_EQ(target, parsed.relayTarget);
        }
        uint16_t word = 0;
        bool bit = false;
        ASSERT_TRUE(parsed.parameters.Read(word) && parsed.parameters.Read(bit));
        EXPECT_EQ(0xBEEF, word);
        EXPECT_TRUE(bit);
    }
}

TEST(RPCFraming, RefusesABitCountBeyondThePacketAndEveryTruncation)
{
    BitStream parameters;
    parameters.Write((uint32_t)1);
    BitStream message;
    RakNetTime time = 5;
    RPCFraming::Write(message, "Call", &parameters, &time, 0, UNASSIGNED_SYSTEM_ADDRESS);
    for (unsigned int cut = 0; cut < message.GetNumberOfBytesUsed(); ++cut)
    {
        RPCFraming::Parsed parsed;
        EXPECT_NE(nullptr, RPCFraming::Parse(message.GetData(), cut, parsed)) << cut;
    }
    std::vector<unsigned char> bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    // The four parameter bytes end the message, so size() - 5 is the byte just before them.
    bytes[bytes.size() - 5] = 0x7F; // the high byte of the bit count
    RPCFraming::Parsed parsed;
    EXPECT_STREQ("RPC bit count runs past the end of the packet", RPCFraming::Parse(bytes.data(), (unsigned int)bytes.size(), parsed));
}

TEST(SystemAddress, TextFormsAndUnassignedValues)
{
    SystemAddress a;
    EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, a);
    EXPECT_EQ("UNASSIGNED_SYSTEM_ADDRESS", a.ToString());
    EXPECT_EQ("UNASSIGNED_SYSTEM_ADDRESS", a.ToString(false));
    ASSERT_TRUE(a.SetBinaryAddress("10.1.2.3"));
    a.port = 80;
    EXPECT_EQ("10.1.2.3", a.ToString(false));
    EXPECT_EQ("10.1.2.3:80", a.ToString(true));
    EXPECT_FALSE(a.SetBinaryAddress(""));
    RakNetGUID g;
    EXPECT_EQ(~0ull, g.g);
    ASSERT_TRUE(g.FromString("1234567890123"));
    EXPECT_EQ("1234567890123", g.ToString());
    EXPECT_FALSE(g.FromString("12x"));
    EXPECT_FALSE(g.FromString(""));
    // Failed parses leave the earlier GUID in place.
    EXPECT_EQ(1234567890123ull, g.g);
}
