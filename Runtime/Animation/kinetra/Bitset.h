#pragma once

#include <cstdint>

namespace kinetra
{
/// N bits in ceil(N / 32) words; bit i is bit (i mod 32) of word (i div 32).
template<uint32_t N>
struct bitset
{
    enum { kWordCount = (N + 31) / 32 };
    uint32_t word[kWordCount];

    bitset() { reset(); }
    void reset()
    {
        for (uint32_t i = 0; i < kWordCount; ++i)
            word[i] = 0;
    }
    bool test(uint32_t i) const { return (word[i >> 5] >> (i & 31)) & 1u; }
    void set(uint32_t i, bool value = true)
    {
        if (value)
            word[i >> 5] |= 1u << (i & 31);
        else
            word[i >> 5] &= ~(1u << (i & 31));
    }

    /// Stored as the 32-bit fields "word0", "word1", ...
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[] = {"word0", "word1", "word2", "word3", "word4", "word5", "word6", "word7"};
        static_assert(kWordCount <= 8, "more words than names");
        for (uint32_t i = 0; i < kWordCount; ++i)
            transfer.Transfer(word[i], kNames[i]);
    }
    /// The 66-bit set is the human body mask of layers and clips.
    static const char* GetTypeString() { return N == 66 ? "HumanPoseMask" : "bitset"; }
};
}
