/*
 * Computes 32-, 64- and 128-bit MurmurHash values of a key of len bytes under a seed. The
 * functions share one shape: set up the state from the seed, mix whole blocks, fold in the
 * leftover tail bytes, then run a finalizer that spreads the last input over the result. They keep
 * no state between calls, so the same key, length and seed give the same hash. The variants are
 * separate algorithms whose values must not be mixed, except that the aligned and
 * byte-order-neutral forms match their plain counterparts on a little-endian machine.
 */
#include "Runtime/Core/Hash/MurmurHash.h"

#include <cstring>

// Word reads go through memcpy: the plain forms accept unaligned data, and the
// compiler turns these into single loads.

namespace
{
inline uint32_t Read32(const unsigned char* p)
{
    // The word is in the machine's byte order, so hashes built on it depend on endianness. All
    // four bytes at p must be readable.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Read64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t Rotl32(uint32_t x, int r)
{
    // r must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined. The
    // callers pass constants from 13 to 19.
    return (x << r) | (x >> (32 - r));
}

inline uint64_t Rotl64(uint64_t x, int r)
{
    // Here r must lie between 1 and 63, for the same reason.
    return (x << r) | (x >> (64 - r));
}

inline uint32_t FMix32(uint32_t h)
{
    // A multiplication carries bits only upward, so the right shifts bring the high bits back down
    // to the low ones. Each step can be undone, so different inputs keep different outputs; 0
    // stays 0.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

inline uint64_t FMix64(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    k *= 0xC4CEB9FE1A85EC53ull;
    k ^= k >> 33;
    return k;
}

// Multiplier and shift of the MurmurHash1 pair. Changing either changes the hashes those functions
// return.
const uint32_t kM1 = 0xC6A4A793u;
const int kR1 = 16;

// Multiplier and shift used by Mix2. The multiplier also serves the tails and finalizers of the
// MurmurHash2 family, including MurmurHash64B.
const uint32_t kM2 = 0x5BD1E995u;
const int kR2 = 24;

inline void Mix2(uint32_t& h, uint32_t k)
{
    // The word is scrambled on its own first, then h is multiplied before the XOR. Without that
    // multiplication, swapping two words of the key would leave the hash unchanged.
    k *= kM2;
    k ^= k >> kR2;
    k *= kM2;
    h *= kM2;
    h ^= k;
}

inline uint32_t Final2(uint32_t h)
{
    // The closing shift lets the upper bits affect the lower ones, which matters to callers that
    // keep only the low bits.
    h ^= h >> 13;
    h *= kM2;
    h ^= h >> 15;
    return h;
}

inline uint32_t Final1(uint32_t h)
{
    h *= kM1;
    h ^= h >> 10;
    h *= kM1;
    h ^= h >> 17;
    return h;
}

// The 1..3 tail bytes of the 32-bit functions, little-endian.
inline uint32_t Tail32(const unsigned char* data, int len)
{
    // Bytes 11 22 33 (hex) give 0x332211. A len of 0 matches no case and gives 0, which
    // MurmurHash2A depends on.
    uint32_t t = 0;
    switch (len)
    {
        case 3: t ^= static_cast<uint32_t>(data[2]) << 16; // fall through
        case 2: t ^= static_cast<uint32_t>(data[1]) << 8;  // fall through
        case 1: t ^= data[0];
    }
    return t;
}
}

uint32_t MurmurHash1(const void* key, int len, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    // The length goes into the start value because a tail of "a" and a tail of "a" plus a zero
    // byte read as the same number.
    uint32_t h = seed ^ (static_cast<uint32_t>(len) * kM1);

    while (len >= 4)
    {
        h += Read32(data);
        h *= kM1;
        h ^= h >> kR1;
        data += 4;
        len -= 4;
    }
    if (len > 0)
    {
        // The tail is mixed exactly like a whole word here, which lets MurmurHash1Aligned use one
        // step for a full or a partial last word.
        h += Tail32(data, len);
        h *= kM1;
        h ^= h >> kR1;
    }
    return Final1(h);
}

uint32_t MurmurHash1Aligned(const void* key, int len, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    uint32_t h = seed ^ (static_cast<uint32_t>(len) * kM1);
    // How many bytes data lies past a word boundary, 0 to 3. With 1, three bytes come before the
    // next aligned word.
    const int align = static_cast<int>(reinterpret_cast<uintptr_t>(data) & 3);

    // At least 4 bytes are needed because up to 3 are read before the first aligned word; shorter
    // keys take the plain path.
    if (align && len >= 4)
    {
        // Pre-load the bytes up to the first aligned word.
        uint32_t t = 0;
        switch (align)
        {
            case 1: t |= static_cast<uint32_t>(data[2]) << 16; // fall through
            case 2: t |= static_cast<uint32_t>(data[1]) << 8;  // fall through
            case 3: t |= data[0];
        }
        // Moves the loaded bytes to the top of t, as if they were the end of an aligned word, so
        // that the loop can shift them down by sr.
        t <<= 8 * align;
        data += 4 - align;
        len -= 4 - align;

        const int sl = 8 * (4 - align);
        const int sr = 8 * align;
        while (len >= 4)
        {
            const uint32_t d = Read32(data);
            // Rebuilds the word the plain function would read. With align 1, t >> 8 supplies key
            // bytes 0 to 2 and d << 24 adds byte 3; d then waits in t with bytes 4 to 6 still
            // unmixed.
            t = (t >> sr) | (d << sl);
            h += t;
            h *= kM1;
            h ^= h >> kR1;
            t = d;
            data += 4;
            len -= 4;
        }

        // The bytes left in t, completed by up to align bytes.
        const int pack = len < align ? len : align;
        // 4 - align bytes are still waiting in t. With align 1 and len 0 this mixes a 3-byte tail;
        // with len 1 or more it completes a whole word and leaves the rest to the tail step below.
        const uint32_t d = Tail32(data, pack);
        h += (t >> sr) | (d << sl);
        h *= kM1;
        h ^= h >> kR1;
        data += pack;
        len -= pack;
    }
    else
    {
        while (len >= 4)
        {
            h += Read32(data);
            h *= kM1;
            h ^= h >> kR1;
            data += 4;
            len -= 4;
        }
    }

    if (len > 0)
    {
        h += Tail32(data, len);
        h *= kM1;
        h ^= h >> kR1;
    }
    return Final1(h);
}

uint32_t MurmurHash2(const void* key, int len, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    // The length separates keys whose tails read as the same number.
    uint32_t h = seed ^ static_cast<uint32_t>(len);

    while (len >= 4)
    {
        Mix2(h, Read32(data));
        data += 4;
        len -= 4;
    }
    if (len > 0)
    {
        // Unlike a whole word, the tail skips the scrambling in Mix2. The variants meant to give
        // the same value must keep this difference.
        h ^= Tail32(data, len);
        h *= kM2;
    }
    return Final2(h);
}

uint32_t MurmurHash2A(const void* key, int len, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const uint32_t l = static_cast<uint32_t>(len);
    uint32_t h = seed;

    while (len >= 4)
    {
        Mix2(h, Read32(data));
        data += 4;
        len -= 4;
    }
    // Runs even when no bytes are left: the tail is then 0, yet h is still multiplied. Putting
    // this under a length test would change the hash of keys whose length is a multiple of 4.
    Mix2(h, Tail32(data, len));
    // Since the seed alone starts h, the length mixed in here is what tells an empty tail from a
    // tail of zero bytes.
    Mix2(h, l);
    return Final2(h);
}

uint32_t MurmurHashNeutral2(const void* key, int len, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    uint32_t h = seed ^ static_cast<uint32_t>(len);

    while (len >= 4)
    {
        // Building the word from single bytes makes the result independent of the machine's byte
        // order and needs no alignment.
        const uint32_t k = data[0] | (static_cast<uint32_t>(data[1]) << 8) |
                           (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
        Mix2(h, k);
        data += 4;
        len -= 4;
    }
    if (len > 0)
    {
        h ^= Tail32(data, len);
        h *= kM2;
    }
    return Final2(h);
}

uint32_t MurmurHashAligned2(const void* key, int len, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    uint32_t h = seed ^ static_cast<uint32_t>(len);
    const int align = static_cast<int>(reinterpret_cast<uintptr_t>(data) & 3);

    if (align && len >= 4)
    {
        uint32_t t = 0;
        switch (align)
        {
            case 1: t |= static_cast<uint32_t>(data[2]) << 16; // fall through
            case 2: t |= static_cast<uint32_t>(data[1]) << 8;  // fall through
            case 3: t |= data[0];
        }
        // The same shifting scheme as in MurmurHash1Aligned: the leading bytes wait in the top of
        // t until the next aligned word completes them.
        t <<= 8 * align;
        data += 4 - align;
        len -= 4 - align;

        const int sl = 8 * (4 - align);
        const int sr = 8 * align;
        while (len >= 4)
        {
            const uint32_t d = Read32(data);
            t = (t >> sr) | (d << sl);
            Mix2(h, t);
            t = d;
            data += 4;
            len -= 4;
        }

        // Whole words and tails are mixed differently in this family, so the two cases must be
        // told apart. With align 3 one byte waits in t: len 3 completes a word, while len 2 leaves
        // a 3-byte tail.
        if (len >= align)
        {
            // One more whole word, then the plain tail.
            const uint32_t d = Tail32(data, align);
            Mix2(h, (t >> sr) | (d << sl));
            data += align;
            len -= align;
            if (len > 0)
            {
                h ^= Tail32(data, len);
                h *= kM2;
            }
        }
        else
        {
            const uint32_t d = Tail32(data, len);
            // The waiting bytes and the last len bytes together make 1 to 3 bytes, so they get the
            // tail treatment of MurmurHash2.
            h ^= (t >> sr) | (d << sl);
            h *= kM2;
        }
        return Final2(h);
    }

    while (len >= 4)
    {
        Mix2(h, Read32(data));
        data += 4;
        len -= 4;
    }
    if (len > 0)
    {
        h ^= Tail32(data, len);
        h *= kM2;
    }
    return Final2(h);
}

uint64_t MurmurHash64A(const void* key, int len, uint64_t seed)
{
    const uint64_t m = 0xC6A4A7935BD1E995ull;
    const int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(key);
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<int64_t>(len)) * m);

    // Rounds down to whole 8-byte blocks: len 21 gives 16, leaving 5 bytes for the switch.
    const unsigned char* end = data + (len / 8) * 8;
    for (; data != end; data += 8)
    {
        uint64_t k = Read64(data);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    // Each case adds one byte and falls into the next, so 5 bytes enter at case 5. The
    // multiplication in case 1 runs once for a tail of any size and not at all when len is a
    // multiple of 8.
    switch (len & 7)
    {
        case 7: h ^= static_cast<uint64_t>(data[6]) << 48; // fall through
        case 6: h ^= static_cast<uint64_t>(data[5]) << 40; // fall through
        case 5: h ^= static_cast<uint64_t>(data[4]) << 32; // fall through
        case 4: h ^= static_cast<uint64_t>(data[3]) << 24; // fall through
        case 3: h ^= static_cast<uint64_t>(data[2]) << 16; // fall through
        case 2: h ^= static_cast<uint64_t>(data[1]) << 8;  // fall through
        case 1:
            h ^= static_cast<uint64_t>(data[0]);
            h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint64_t MurmurHash64B(const void* key, int len, uint64_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    // The two halves of the seed start two 32-bit states, so this variant gets 64 bits using
    // 32-bit multiplications. Its values differ from those of MurmurHash64A.
    uint32_t h1 = static_cast<uint32_t>(seed) ^ static_cast<uint32_t>(len);
    uint32_t h2 = static_cast<uint32_t>(seed >> 32);

    while (len >= 8)
    {
        Mix2(h1, Read32(data));
        Mix2(h2, Read32(data + 4));
        data += 8;
        len -= 8;
    }
    // A leftover word goes to h1 and the final 1 to 3 bytes to h2: len 15 splits into 8, 4 and 3.
    if (len >= 4)
    {
        Mix2(h1, Read32(data));
        data += 4;
        len -= 4;
    }
    if (len > 0)
    {
        h2 ^= Tail32(data, len);
        h2 *= kM2;
    }

    // Until here the halves have not influenced each other. These steps alternate between them,
    // each using the value just updated, so their order matters.
    h1 ^= h2 >> 18;
    h1 *= kM2;
    h2 ^= h1 >> 22;
    h2 *= kM2;
    h1 ^= h2 >> 17;
    h1 *= kM2;
    h2 ^= h1 >> 19;
    h2 *= kM2;

    return (static_cast<uint64_t>(h1) << 32) | h2;
}

void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const int nblocks = len / 4;
    const uint32_t c1 = 0xCC9E2D51u;
    const uint32_t c2 = 0x1B873593u;
    uint32_t h1 = seed;

    for (int i = 0; i < nblocks; ++i)
    {
        uint32_t k1 = Read32(data + i * 4);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xE6546B64u;
    }

    const unsigned char* tail = data + nblocks * 4;
    if (len & 3)
    {
        // The tail gets the same scrambling as a block word, but h1 is not rotated and multiplied
        // afterwards.
        uint32_t k1 = Tail32(tail, len & 3);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }

    // For an empty key with seed 0 the state is still 0 here, and FMix32 keeps it so: the result
    // is 0.
    h1 ^= static_cast<uint32_t>(len);
    h1 = FMix32(h1);
    // out must have room for 4 bytes; memcpy lets it be unaligned.
    std::memcpy(out, &h1, 4);
}

void MurmurHash3_x86_128(const void* key, int len, uint32_t seed, void* out)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const int nblocks = len / 16;
    uint32_t h1 = seed, h2 = seed, h3 = seed, h4 = seed;
    const uint32_t c1 = 0x239B961Bu;
    const uint32_t c2 = 0xAB0E9789u;
    const uint32_t c3 = 0x38B34AE5u;
    const uint32_t c4 = 0xA1E38B93u;

    for (int i = 0; i < nblocks; ++i)
    {
        const unsigned char* block = data + i * 16;
        uint32_t k1 = Read32(block);
        uint32_t k2 = Read32(block + 4);
        uint32_t k3 = Read32(block + 8);
        uint32_t k4 = Read32(block + 12);

        // Each lane scrambles its own word, then adds its neighbour. The sequence matters: h1 adds
        // h2 from before this round, while h4 adds the h1 already updated above.
        k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
        h1 = Rotl32(h1, 19); h1 += h2; h1 = h1 * 5 + 0x561CCD1Bu;
        k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
        h2 = Rotl32(h2, 17); h2 += h3; h2 = h2 * 5 + 0x0BCAA747u;
        k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
        h3 = Rotl32(h3, 15); h3 += h4; h3 = h3 * 5 + 0x96CD1C35u;
        k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
        h4 = Rotl32(h4, 13); h4 += h1; h4 = h4 * 5 + 0x32AC3B17u;
    }

    const unsigned char* tail = data + nblocks * 16;
    uint32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    // A 10-byte tail enters at case 10, fills k3 with bytes 8 and 9, then k2 and k1 with four
    // bytes each. Lanes the tail does not reach keep their state.
    switch (len & 15)
    {
        case 15: k4 ^= static_cast<uint32_t>(tail[14]) << 16; // fall through
        case 14: k4 ^= static_cast<uint32_t>(tail[13]) << 8;  // fall through
        case 13:
            k4 ^= static_cast<uint32_t>(tail[12]);
            k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
            // fall through
        case 12: k3 ^= static_cast<uint32_t>(tail[11]) << 24; // fall through
        case 11: k3 ^= static_cast<uint32_t>(tail[10]) << 16; // fall through
        case 10: k3 ^= static_cast<uint32_t>(tail[9]) << 8;   // fall through
        case 9:
            k3 ^= static_cast<uint32_t>(tail[8]);
            k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
            // fall through
        case 8: k2 ^= static_cast<uint32_t>(tail[7]) << 24; // fall through
        case 7: k2 ^= static_cast<uint32_t>(tail[6]) << 16; // fall through
        case 6: k2 ^= static_cast<uint32_t>(tail[5]) << 8;  // fall through
        case 5:
            k2 ^= static_cast<uint32_t>(tail[4]);
            k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
            // fall through
        case 4: k1 ^= static_cast<uint32_t>(tail[3]) << 24; // fall through
        case 3: k1 ^= static_cast<uint32_t>(tail[2]) << 16; // fall through
        case 2: k1 ^= static_cast<uint32_t>(tail[1]) << 8;  // fall through
        case 1:
            k1 ^= static_cast<uint32_t>(tail[0]);
            k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
    }

    const uint32_t l = static_cast<uint32_t>(len);
    h1 ^= l; h2 ^= l; h3 ^= l; h4 ^= l;
    // h1 gathers all lanes and is then added back to the others, so every lane depends on the
    // whole key. It is repeated after FMix32 to spread the finished lanes as well.
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    h1 = FMix32(h1); h2 = FMix32(h2); h3 = FMix32(h3); h4 = FMix32(h4);
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;

    // out receives 16 bytes, h1 first, each word in native byte order.
    const uint32_t result[4] = {h1, h2, h3, h4};
    std::memcpy(out, result, 16);
}

void MurmurHash3_x64_128(const void* key, int len, uint32_t seed, void* out)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const int nblocks = len / 16;
    // Both lanes start from the same 32-bit seed, widened with zeros.
    uint64_t h1 = seed, h2 = seed;
    const uint64_t c1 = 0x87C37B91114253D5ull;
    const uint64_t c2 = 0x4CF5AD432745937Full;

    for (int i = 0; i < nblocks; ++i)
    {
        uint64_t k1 = Read64(data + i * 16);
        uint64_t k2 = Read64(data + i * 16 + 8);

        // The lanes use c1 and c2 in opposite order, and h2 adds the h1 updated just before it, so
        // the two lines cannot be swapped.
        k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
        h1 = Rotl64(h1, 27); h1 += h2; h1 = h1 * 5 + 0x52DCE729u;
        k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
        h2 = Rotl64(h2, 31); h2 += h1; h2 = h2 * 5 + 0x38495AB5u;
    }

    const unsigned char* tail = data + nblocks * 16;
    uint64_t k1 = 0, k2 = 0;
    // Tail bytes 8 to 14 go into k2 and bytes 0 to 7 into k1, each scrambled once as in the block
    // loop. A tail of up to 8 bytes leaves h2 untouched.
    switch (len & 15)
    {
        case 15: k2 ^= static_cast<uint64_t>(tail[14]) << 48; // fall through
        case 14: k2 ^= static_cast<uint64_t>(tail[13]) << 40; // fall through
        case 13: k2 ^= static_cast<uint64_t>(tail[12]) << 32; // fall through
        case 12: k2 ^= static_cast<uint64_t>(tail[11]) << 24; // fall through
        case 11: k2 ^= static_cast<uint64_t>(tail[10]) << 16; // fall through
        case 10: k2 ^= static_cast<uint64_t>(tail[9]) << 8;   // fall through
        case 9:
            k2 ^= static_cast<uint64_t>(tail[8]);
            k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
            // fall through
        case 8: k1 ^= static_cast<uint64_t>(tail[7]) << 56; // fall through
        case 7: k1 ^= static_cast<uint64_t>(tail[6]) << 48; // fall through
        case 6: k1 ^= static_cast<uint64_t>(tail[5]) << 40; // fall through
        case 5: k1 ^= static_cast<uint64_t>(tail[4]) << 32; // fall through
        case 4: k1 ^= static_cast<uint64_t>(tail[3]) << 24; // fall through
        case 3: k1 ^= static_cast<uint64_t>(tail[2]) << 16; // fall through
        case 2: k1 ^= static_cast<uint64_t>(tail[1]) << 8;  // fall through
        case 1:
            k1 ^= static_cast<uint64_t>(tail[0]);
            k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
    }

    const uint64_t l = static_cast<uint64_t>(len);
    h1 ^= l; h2 ^= l;
    // The second sum uses the new h1, so after both lines h2 holds the old h1 plus twice the old
    // h2.
    h1 += h2;
    h2 += h1;
    h1 = FMix64(h1);
    h2 = FMix64(h2);
    h1 += h2;
    h2 += h1;

    const uint64_t result[2] = {h1, h2};
    std::memcpy(out, result, 16);
}
