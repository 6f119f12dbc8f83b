/*
 * Hashes a byte sequence to 128 bits, either in one call or piece by piece. Below 192 bytes the
 * whole message goes through a four-word state; from 192 bytes on, 96-byte blocks are mixed into
 * twelve words, and a zero-padded last block carrying its own length is added by End. The
 * incremental path buffers up to 191 bytes, so it can still choose the short form in Final, and it
 * cuts the message at the same block boundaries as the one-shot path. Init must come before the
 * first Update, and Final comes last.
 */
#include "Runtime/Core/Hash/SpookyV2.h"

#include <cstring>

namespace
{
// k must lie between 1 and 63: with 0 the right shift would be by 64 bits, which is undefined.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// The copy allows any alignment. Bytes are taken in the machine's own order, so the hash depends
// on that order.
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One 96-byte block into the 12-word state. data may be unaligned.
inline void Mix(const uint8_t* data, uint64_t& s0, uint64_t& s1, uint64_t& s2, uint64_t& s3, uint64_t& s4,
                uint64_t& s5, uint64_t& s6, uint64_t& s7, uint64_t& s8, uint64_t& s9, uint64_t& s10, uint64_t& s11)
{
    // Every line repeats one pattern, moved on by one word (indices wrap at 12): add input word i
    // to s[i], xor s[i+10] into s[i+2], xor s[i] into s[i+11], rotate s[i], then add s[i+1] to
    // s[i+11]. Each line uses words the line before has just changed, so neither the lines nor the
    // steps within them can be reordered without changing the hash.
    s0 += Load64(data + 0);    s2 ^= s10;  s11 ^= s0;  s0 = Rot64(s0, 11);   s11 += s1;
    s1 += Load64(data + 8);    s3 ^= s11;  s0 ^= s1;   s1 = Rot64(s1, 32);   s0 += s2;
    s2 += Load64(data + 16);   s4 ^= s0;   s1 ^= s2;   s2 = Rot64(s2, 43);   s1 += s3;
    s3 += Load64(data + 24);   s5 ^= s1;   s2 ^= s3;   s3 = Rot64(s3, 31);   s2 += s4;
    s4 += Load64(data + 32);   s6 ^= s2;   s3 ^= s4;   s4 = Rot64(s4, 17);   s3 += s5;
    s5 += Load64(data + 40);   s7 ^= s3;   s4 ^= s5;   s5 = Rot64(s5, 28);   s4 += s6;
    s6 += Load64(data + 48);   s8 ^= s4;   s5 ^= s6;   s6 = Rot64(s6, 39);   s5 += s7;
    s7 += Load64(data + 56);   s9 ^= s5;   s6 ^= s7;   s7 = Rot64(s7, 57);   s6 += s8;
    s8 += Load64(data + 64);   s10 ^= s6;  s7 ^= s8;   s8 = Rot64(s8, 55);   s7 += s9;
    s9 += Load64(data + 72);   s11 ^= s7;  s8 ^= s9;   s9 = Rot64(s9, 54);   s8 += s10;
    s10 += Load64(data + 80);  s0 ^= s8;   s9 ^= s10;  s10 = Rot64(s10, 22); s9 += s11;
    s11 += Load64(data + 88);  s1 ^= s9;   s10 ^= s11; s11 = Rot64(s11, 46); s10 += s0;
}

// Takes no input; it only spreads the existing state. Each step adds, xors or rotates in a way
// that can be undone, so two different states never become equal here. One pass is not the full
// finish: End runs three.
inline void EndPartial(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3, uint64_t& h4, uint64_t& h5,
                       uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9, uint64_t& h10, uint64_t& h11)
{
    h11 += h1;  h2 ^= h11;  h1 = Rot64(h1, 44);
    h0 += h2;   h3 ^= h0;   h2 = Rot64(h2, 15);
    h1 += h3;   h4 ^= h1;   h3 = Rot64(h3, 34);
    h2 += h4;   h5 ^= h2;   h4 = Rot64(h4, 21);
    h3 += h5;   h6 ^= h3;   h5 = Rot64(h5, 38);
    h4 += h6;   h7 ^= h4;   h6 = Rot64(h6, 33);
    h5 += h7;   h8 ^= h5;   h7 = Rot64(h7, 10);
    h6 += h8;   h9 ^= h6;   h8 = Rot64(h8, 13);
    h7 += h9;   h10 ^= h7;  h9 = Rot64(h9, 38);
    h8 += h10;  h11 ^= h8;  h10 = Rot64(h10, 53);
    h9 += h11;  h0 ^= h9;   h11 = Rot64(h11, 42);
    h10 += h0;  h1 ^= h10;  h0 = Rot64(h0, 54);
}

// Twelve steps, three rounds over the four words: rotate one word, add the next, xor the result
// into the one after that. Short puts input into h2 and h3 just before the call and into h0 and h1
// just after it.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50);  h2 += h3;  h0 ^= h2;
    h3 = Rot64(h3, 52);  h3 += h0;  h1 ^= h3;
    h0 = Rot64(h0, 30);  h0 += h1;  h2 ^= h0;
    h1 = Rot64(h1, 41);  h1 += h2;  h3 ^= h1;
    h2 = Rot64(h2, 54);  h2 += h3;  h0 ^= h2;
    h3 = Rot64(h3, 48);  h3 += h0;  h1 ^= h3;
    h0 = Rot64(h0, 38);  h0 += h1;  h2 ^= h0;
    h1 = Rot64(h1, 37);  h1 += h2;  h3 ^= h1;
    h2 = Rot64(h2, 62);  h2 += h3;  h0 ^= h2;
    h3 = Rot64(h3, 34);  h3 += h0;  h1 ^= h3;
    h0 = Rot64(h0, 5);   h0 += h1;  h2 ^= h0;
    h1 = Rot64(h1, 36);  h1 += h2;  h3 ^= h1;
}

// The closing mix of the short form. The last two lines finish h0 and h1, the two words Short
// returns.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2;  h2 = Rot64(h2, 15);  h3 += h2;
    h0 ^= h3;  h3 = Rot64(h3, 52);  h0 += h3;
    h1 ^= h0;  h0 = Rot64(h0, 26);  h1 += h0;
    h2 ^= h1;  h1 = Rot64(h1, 51);  h2 += h1;
    h3 ^= h2;  h2 = Rot64(h2, 28);  h3 += h2;
    h0 ^= h3;  h3 = Rot64(h3, 9);   h0 += h3;
    h1 ^= h0;  h0 = Rot64(h0, 47);  h1 += h0;
    h2 ^= h1;  h1 = Rot64(h1, 54);  h2 += h1;
    h3 ^= h2;  h2 = Rot64(h2, 32);  h3 += h2;
    h0 ^= h3;  h3 = Rot64(h3, 25);  h0 += h3;
    h1 ^= h0;  h0 = Rot64(h0, 63);  h1 += h0;
}
}

// data must hold twelve full words, already padded and with the length byte set. The block is
// added directly, without a Mix, and the three passes then do the spreading.
void SpookyHash::End(const uint64_t* data, uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3, uint64_t& h4,
                     uint64_t& h5, uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9, uint64_t& h10,
                     uint64_t& h11)
{
    h0 += data[0];   h1 += data[1];   h2 += data[2];   h3 += data[3];
    h4 += data[4];   h5 += data[5];   h6 += data[6];   h7 += data[7];
    h8 += data[8];   h9 += data[9];   h10 += data[10]; h11 += data[11];
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
}

// Example with 55 bytes: the loop takes 32, leaving 23; the 16-byte step takes 16 more, leaving 7
// for the switch, and 55 goes into the top byte of d.
void SpookyHash::Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    // Below 16 bytes there is no ShortMix at all: remainder already equals length, and the switch
    // takes the whole message.
    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // These two words are mixed by the next ShortMix or, after the last block, by
            // ShortEnd.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes and the length.
    d += static_cast<uint64_t>(length) << 56;
    // The cases fall through, so each adds its own byte and then the shorter tail. With 7 bytes,
    // bytes 6, 5 and 4 are shifted by 48, 40 and 32, above the four bytes that Load32 places in
    // the low half of c. Tail bytes are shifted by at most 48, so none is added at the top byte of
    // d, where the length goes.
    switch (remainder)
    {
        case 15: d += static_cast<uint64_t>(p[14]) << 48; // fall through
        case 14: d += static_cast<uint64_t>(p[13]) << 40; // fall through
        case 13: d += static_cast<uint64_t>(p[12]) << 32; // fall through
        case 12:
            d += Load32(p + 8);
            c += Load64(p);
            break;
        case 11: d += static_cast<uint64_t>(p[10]) << 16; // fall through
        case 10: d += static_cast<uint64_t>(p[9]) << 8;   // fall through
        case 9: d += static_cast<uint64_t>(p[8]);         // fall through
        case 8:
            c += Load64(p);
            break;
        case 7: c += static_cast<uint64_t>(p[6]) << 48; // fall through
        case 6: c += static_cast<uint64_t>(p[5]) << 40; // fall through
        case 5: c += static_cast<uint64_t>(p[4]) << 32; // fall through
        case 4:
            c += Load32(p);
            break;
        case 3: c += static_cast<uint64_t>(p[2]) << 16; // fall through
        case 2: c += static_cast<uint64_t>(p[1]) << 8;  // fall through
        case 1:
            c += static_cast<uint64_t>(p[0]);
            break;
        // With no tail left, the constants stand in for input.
        case 0:
            c += kConst;
            d += kConst;
            break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kBufSize)
    {
        Short(message, length, hash1, hash2);
        return;
    }

    uint64_t h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
    // The two seeds and the constant repeat through the twelve words in threes. Update starts its
    // state in the same way, which the two forms need to agree.
    h0 = h3 = h6 = h9 = *hash1;
    h1 = h4 = h7 = h10 = *hash2;
    h2 = h5 = h8 = h11 = kConst;

    const uint8_t* p = static_cast<const uint8_t*>(message);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);

    // The last partial block, with its length in the final byte.
    const size_t remainder = length - (end - static_cast<const uint8_t*>(message));
    // For 200 bytes, two blocks are mixed and 8 bytes remain, so the final byte is 8. remainder is
    // at most 95, which leaves that byte free; for an exact multiple of 96 the block is all zero.
    uint64_t buf[kNumVars];
    std::memcpy(buf, end, remainder);
    std::memset(reinterpret_cast<uint8_t*>(buf) + remainder, 0, kBlockSize - remainder);
    reinterpret_cast<uint8_t*>(buf)[kBlockSize - 1] = static_cast<uint8_t>(remainder);

    End(buf, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    *hash1 = h0;
    *hash2 = h1;
}

// Only the seeds are stored. The other ten state words stay unset until Update first mixes a
// block, and nothing reads them before that.
void SpookyHash::Init(uint64_t seed1, uint64_t seed2)
{
    m_Length = 0;
    m_Remainder = 0;
    m_State[0] = seed1;
    m_State[1] = seed2;
}

void SpookyHash::Update(const void* message, size_t length)
{
    // Buffered and new bytes together decide whether anything is mixed.
    const size_t newLength = length + m_Remainder;

    // Too short to mix: keep it for later.
    if (newLength < kBufSize)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(m_Data) + m_Remainder, message, length);
        m_Length += length;
        // Fits in a byte, since the buffer never keeps more than 191 bytes.
        m_Remainder = static_cast<uint8_t>(newLength);
        return;
    }

    uint64_t h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
    // A total below 192 means nothing has been mixed yet and m_State holds just the seeds. The
    // test must come before m_Length grows below.
    if (m_Length < kBufSize)
    {
        h0 = h3 = h6 = h9 = m_State[0];
        h1 = h4 = h7 = h10 = m_State[1];
        h2 = h5 = h8 = h11 = kConst;
    }
    else
    {
        h0 = m_State[0]; h1 = m_State[1]; h2 = m_State[2];   h3 = m_State[3];
        h4 = m_State[4]; h5 = m_State[5]; h6 = m_State[6];   h7 = m_State[7];
        h8 = m_State[8]; h9 = m_State[9]; h10 = m_State[10]; h11 = m_State[11];
    }
    m_Length += length;

    const uint8_t* p = static_cast<const uint8_t*>(message);
    if (m_Remainder)
    {
        // Complete the two buffered blocks and mix them.
        const size_t prefix = kBufSize - m_Remainder;
        // With 150 bytes buffered and 100 arriving, prefix is 42: both buffered blocks are mixed,
        // and the other 58 bytes are left for the code below.
        std::memcpy(reinterpret_cast<uint8_t*>(m_Data) + m_Remainder, p, prefix);
        const uint8_t* buffered = reinterpret_cast<const uint8_t*>(m_Data);
        Mix(buffered, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
        Mix(buffered + kBlockSize, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
        p += prefix;
        length -= prefix;
    }

    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    // At most 95 bytes stay here, but later short updates can raise the buffer to 191 again.
    const uint8_t remainder = static_cast<uint8_t>(length - (end - p));
    for (; p < end; p += kBlockSize)
        Mix(p, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);

    m_Remainder = remainder;
    std::memcpy(m_Data, end, remainder);

    m_State[0] = h0; m_State[1] = h1; m_State[2] = h2;   m_State[3] = h3;
    m_State[4] = h4; m_State[5] = h5; m_State[6] = h6;   m_State[7] = h7;
    m_State[8] = h8; m_State[9] = h9; m_State[10] = h10; m_State[11] = h11;
}

void SpookyHash::Final(uint64_t* hash1, uint64_t* hash2)
{
    if (m_Length < kBufSize)
    {
        *hash1 = m_State[0];
        *hash2 = m_State[1];
        // Nothing was mixed, so m_Data still holds the entire message from its first byte.
        Short(m_Data, m_Length, hash1, hash2);
        return;
    }

    const uint64_t* data = m_Data;
    uint8_t remainder = m_Remainder;

    uint64_t h0 = m_State[0], h1 = m_State[1], h2 = m_State[2], h3 = m_State[3];
    uint64_t h4 = m_State[4], h5 = m_State[5], h6 = m_State[6], h7 = m_State[7];
    uint64_t h8 = m_State[8], h9 = m_State[9], h10 = m_State[10], h11 = m_State[11];

    // After 250 bytes in one update, 58 are buffered; 50 more make 108, still too few for Update
    // to mix. Here 96 of them are mixed and 12 remain, as the one-shot form would have it for 300
    // bytes.
    if (remainder >= kBlockSize)
    {
        // The buffer may hold two blocks: mix the whole first one.
        Mix(reinterpret_cast<const uint8_t*>(data), h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
        data += kNumVars;
        remainder -= kBlockSize;
    }

    // The padding is written into m_Data itself, over whatever lies behind the tail.
    uint8_t* last = reinterpret_cast<uint8_t*>(const_cast<uint64_t*>(data));
    std::memset(last + remainder, 0, kBlockSize - remainder);
    last[kBlockSize - 1] = remainder;

    End(data, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    *hash1 = h0;
    *hash2 = h1;
}
