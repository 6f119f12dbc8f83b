#include <gtest/gtest.h>

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Hash/FNVHash.h"
#include "Runtime/Core/Hash/MurmurHash.h"
#include "Runtime/Core/Hash/SpookyV2.h"

#include <cstring>
#include <algorithm>
#include <vector>

TEST(CRC32, MatchesTheStandardCheckValues)
{
    EXPECT_EQ(0xCBF43926u, CRCDone(CRCFeed(CRCBegin(), "123456789", 9)));
    EXPECT_EQ(0xE8B7BE43u, CRCDone(CRCFeed(CRCBegin(), "a", 1)));
    EXPECT_EQ(0u, CRCDone(CRCFeed(CRCBegin(), "", 0)));
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(0x414FA339u, CRCDone(CRCFeed(CRCBegin(), fox, std::strlen(fox))));
}

TEST(CRC32, FeedingInPiecesEqualsOneFeed)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const size_t n = std::strlen(text);
    uint32_t crc = CRCBegin();
    crc = CRCFeed(crc, text, 10);
    crc = CRCFeed(crc, text + 10, 0); // a length of 0 leaves the value alone
    crc = CRCFeed(crc, text + 10, n - 10);
    EXPECT_EQ(CRCDone(CRCFeed(CRCBegin(), text, n)), CRCDone(crc));
}

TEST(FNVHash, FeedsSignedBytesThroughTheFinalMixing)
{
    struct Case { const char* text; uint32_t hash; };
    const Case cases[] = {
        {"", 0x5902879Eu}, // the offset basis through the five final steps
        {"a", 0xD94AA0CFu},
        {"Horizontal", 0xF9FFCCC3u},
        {"Mouse X", 0xE5073768u},
        {"\xC3\xA9t\xC3\xA9", 0xE8E3898Fu}, // bytes above 0x7F widen with their sign
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, FNVHash(c.text)) << c.text;
}

namespace
{
// The published test message: byte i is i + 128.
std::vector<uint8_t> SpookyTestMessage(size_t length)
{
    std::vector<uint8_t> message(length);
    for (size_t i = 0; i < length; ++i)
        message[i] = static_cast<uint8_t>(i + 128);
    return message;
}
}

TEST(SpookyHash, MatchesThePublishedResults)
{
    // Low 32 bits of the hash with both seeds 0, for the published message's prefixes.
    struct Case { size_t length; uint32_t hash; };
    const Case cases[] = {
        {0, 0x6BF50919u}, {1, 0x70DE1D26u}, {12, 0x5F23D1DAu}, {95, 0x3ABAE1CBu},
        {96, 0x1499B81Au}, {191, 0xE13D9E19u}, {192, 0x77E012BDu},
    };
    const std::vector<uint8_t> message = SpookyTestMessage(512);
    for (const Case& c : cases)
    {
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(message.data(), c.length, &h1, &h2);
        EXPECT_EQ(c.hash, static_cast<uint32_t>(h1)) << "length " << c.length;
    }
}

TEST(SpookyHash, TakesTheShortFormBelow192Bytes)
{
    const std::vector<uint8_t> message = SpookyTestMessage(192);
    uint64_t a1 = 1, a2 = 2, b1 = 1, b2 = 2;
    SpookyHash::Hash128(message.data(), 191, &a1, &a2);
    SpookyHash::Short(message.data(), 191, &b1, &b2);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);

    a1 = b1 = 1;
    a2 = b2 = 2;
    SpookyHash::Hash128(message.data(), 192, &a1, &a2);
    SpookyHash::Short(message.data(), 192, &b1, &b2);
    EXPECT_NE(a1, b1); // 192 bytes go the long way
}

TEST(SpookyHash, IncrementalFormEqualsOneShot)
{
    const std::vector<uint8_t> message = SpookyTestMessage(1000);
    const size_t lengths[] = {0, 1, 95, 96, 191, 192, 193, 288, 383, 384, 1000};
    const size_t chunks[] = {1, 7, 96, 191, 192, 500};
    for (size_t length : lengths)
    {
        uint64_t expected1 = 0x1234, expected2 = 0x5678;
        SpookyHash::Hash128(message.data(), length, &expected1, &expected2);
        for (size_t chunk : chunks)
        {
            SpookyHash state;
            state.Init(0x1234, 0x5678);
            for (size_t pos = 0; pos < length; pos += chunk)
                state.Update(message.data() + pos, std::min(chunk, length - pos));
            uint64_t h1, h2;
            state.Final(&h1, &h2);
            EXPECT_EQ(expected1, h1) << "length " << length << " chunk " << chunk;
            EXPECT_EQ(expected2, h2) << "length " << length << " chunk " << chunk;
        }
    }
}

TEST(SpookyHash, UnalignedDataHashesLikeAligned)
{
    std::vector<uint8_t> buffer(520);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 31 + 7);
    for (size_t length : {15u, 100u, 191u, 400u})
    {
        std::vector<uint8_t> aligned(buffer.begin() + 3, buffer.begin() + 3 + length);
        uint64_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        SpookyHash::Hash128(aligned.data(), length, &a1, &a2);
        SpookyHash::Hash128(buffer.data() + 3, length, &b1, &b2);
        EXPECT_EQ(a1, b1);
        EXPECT_EQ(a2, b2);
    }
}

namespace
{
typedef void (*TestHash)(const void* key, int len, uint32_t seed, void* out);

// The usual verification code of a hash function: hash the keys {}, {0},
// {0,1}, ... {0..254} with seed 256 - n, hash the concatenated results with
// seed 0 and take the first four bytes of that, little-endian.
uint32_t VerificationCode(TestHash hash, int bits)
{
    const int bytes = bits / 8;
    uint8_t key[256] = {};
    std::vector<uint8_t> hashes(bytes * 256);
    uint8_t result[16] = {};
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        hash(key, i, 256 - i, &hashes[i * bytes]);
    }
    hash(hashes.data(), bytes * 256, 0, result);
    return result[0] | (result[1] << 8) | (result[2] << 16) | (static_cast<uint32_t>(result[3]) << 24);
}

template<uint32_t (*F)(const void*, int, uint32_t)>
void As32(const void* key, int len, uint32_t seed, void* out)
{
    const uint32_t h = F(key, len, seed);
    std::memcpy(out, &h, 4);
}

template<uint64_t (*F)(const void*, int, uint64_t)>
void As64(const void* key, int len, uint32_t seed, void* out)
{
    const uint64_t h = F(key, len, seed);
    std::memcpy(out, &h, 8);
}
}

TEST(MurmurHash, EveryFunctionGivesItsPublishedVerificationCode)
{
    struct Case { const char* name; TestHash hash; int bits; uint32_t code; };
    const Case cases[] = {
        {"MurmurHash1", As32<MurmurHash1>, 32, 0x9EA7D056u},
        {"MurmurHash1Aligned", As32<MurmurHash1Aligned>, 32, 0x9EA7D056u},
        {"MurmurHash2", As32<MurmurHash2>, 32, 0x27864C1Eu},
        {"MurmurHash2A", As32<MurmurHash2A>, 32, 0x7FBD4396u},
        {"MurmurHashNeutral2", As32<MurmurHashNeutral2>, 32, 0x27864C1Eu},
        {"MurmurHashAligned2", As32<MurmurHashAligned2>, 32, 0x27864C1Eu},
        {"MurmurHash64A", As64<MurmurHash64A>, 64, 0x1F0D3804u},
        {"MurmurHash64B", As64<MurmurHash64B>, 64, 0xDD537C05u},
        {"MurmurHash3_x86_32", MurmurHash3_x86_32, 32, 0xB0F57EE3u},
        {"MurmurHash3_x86_128", MurmurHash3_x86_128, 128, 0xB3ECE62Au},
        {"MurmurHash3_x64_128", MurmurHash3_x64_128, 128, 0x6384BA69u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, VerificationCode(c.hash, c.bits)) << c.name;
}

TEST(MurmurHash, AlignedReadersAgreeWithPlainFormsAtEveryOffset)
{
    std::vector<uint8_t> buffer(80);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 73 + 11);
    for (int offset = 0; offset < 4; ++offset)
    {
        for (int len = 0; len < 40; ++len)
        {
            const uint8_t* p = buffer.data() + offset;
            EXPECT_EQ(MurmurHash1(p, len, 99), MurmurHash1Aligned(p, len, 99)) << offset << "/" << len;
            EXPECT_EQ(MurmurHash2(p, len, 99), MurmurHashAligned2(p, len, 99)) << offset << "/" << len;
        }
    }
}
