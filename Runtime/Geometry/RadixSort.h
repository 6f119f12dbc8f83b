#pragma once

#include <cstdint>

/// An LSD radix sort over 32-bit keys that returns a permutation. The ranks
/// persist between sorts of the same count, so a sort starts from the order
/// the previous one produced (equal keys keep it); a sort of another count
/// starts from the input order.
class RadixSorter
{
public:
    RadixSorter();
    ~RadixSorter();

    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    /// Sorts 32-bit integers, read as signed values when signedValues is set.
    RadixSorter& Sort(const uint32_t* input, uint32_t count, bool signedValues = true);
    /// Sorts floats ascending; -0.0 sorts before +0.0.
    RadixSorter& Sort(const float* input, uint32_t count);
    /// ranks[i] is the index of the i-th smallest input.
    const uint32_t* GetRanks() const { return m_Ranks; }
    /// Makes the next sort start from the input order.
    RadixSorter& ResetIndices();

private:
    /// Grows the rank buffers for count and resets the ranks when the count changed.
    void PrepareRanks(uint32_t count);
    void SwapRanks();

    uint32_t* m_Histogram; // 4 x 256 counters, one set per key byte
    uint32_t* m_Offset;    // 256 bucket offsets
    uint32_t m_CurrentSize;
    uint32_t* m_Ranks;
    uint32_t* m_Ranks2;
    uint32_t m_LastCount;
};
