/*
 * Sorts 32-bit integers or floats by radix, one byte per pass from the lowest up, without moving
 * the input: the result is a list of indices in m_Ranks. Each pass reads m_Ranks, writes m_Ranks2
 * and swaps the two, so m_Ranks holds the newest order. The ranks survive between calls with the
 * same count, which lets input that is still in order return after a single check. All four byte
 * histograms are counted up front, since they do not depend on the order of the keys.
 */
#include "Runtime/Geometry/RadixSort.h"

#include <algorithm>
#include <cstring>

// The rank buffers stay null until the first sort with a non-zero count allocates them.
RadixSorter::RadixSorter()
    : m_Histogram(new uint32_t[256 * 4]), m_Offset(new uint32_t[256]), m_CurrentSize(0), m_Ranks(nullptr),
      m_Ranks2(nullptr), m_LastCount(0)
{
}

RadixSorter::~RadixSorter()
{
    delete[] m_Ranks2;
    delete[] m_Ranks;
    delete[] m_Offset;
    delete[] m_Histogram;
}

RadixSorter& RadixSorter::ResetIndices()
{
    for (uint32_t i = 0; i < m_CurrentSize; ++i)
        m_Ranks[i] = i;
    return *this;
}

// Must run before the ranks are read: it leaves m_Ranks a permutation of 0 to count − 1, either
// fresh or from the last sort. Buffers grow but never shrink. After sorting 5 keys, a sort of 3
// has to reset, because rank 4 could still be among the first three.
void RadixSorter::PrepareRanks(uint32_t count)
{
    if (m_CurrentSize < count)
    {
        delete[] m_Ranks2;
        delete[] m_Ranks;
        m_Ranks = new uint32_t[count];
        m_Ranks2 = new uint32_t[count];
        m_CurrentSize = count;
        ResetIndices();
    }
    else if (count != m_LastCount)
    {
        // Kept ranks of another count may name indices past this input.
        ResetIndices();
    }
    m_LastCount = count;
}

void RadixSorter::SwapRanks()
{
    std::swap(m_Ranks, m_Ranks2);
}

namespace
{
inline uint32_t Byte(uint32_t value, int pass)
{
    // Pass 0 is the lowest byte: for 0x12345678, pass 1 gives 0x56.
    return (value >> (pass * 8)) & 0xFF;
}

/// Counts the bytes of every key and reports whether the keys, read in rank
/// order, are already sorted by less.
template<class Less>
bool CountAndCheckSorted(const uint32_t* keys, uint32_t count, const uint32_t* ranks, uint32_t* histogram, Less less)
{
    memset(histogram, 0, 256 * 4 * sizeof(uint32_t));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[i];
        ++histogram[Byte(key, 0)];
        ++histogram[256 + Byte(key, 1)];
        ++histogram[512 + Byte(key, 2)];
        ++histogram[768 + Byte(key, 3)];
    }
    // The check comes after the full count, so the histogram is complete even when this returns
    // false early. Equal neighbours count as sorted.
    for (uint32_t i = 1; i < count; ++i)
    {
        if (less(ranks[i], ranks[i - 1]))
            return false;
    }
    return true;
}
}

RadixSorter& RadixSorter::Sort(const uint32_t* input, uint32_t count, bool signedValues)
{
    PrepareRanks(count);
    // Returns before input[0] is read below. The recorded count of 0 also makes the next non-empty
    // sort start from fresh ranks.
    if (count == 0)
    {
        memset(m_Histogram, 0, 256 * 4 * sizeof(uint32_t));
        return *this;
    }
    const bool sorted = signedValues
        ? CountAndCheckSorted(input, count, m_Ranks, m_Histogram,
                              [input](uint32_t a, uint32_t b) { return (int32_t)input[a] < (int32_t)input[b]; })
        : CountAndCheckSorted(input, count, m_Ranks, m_Histogram,
                              [input](uint32_t a, uint32_t b) { return input[a] < input[b]; });
    if (sorted)
        return *this;

    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counts = m_Histogram + pass * 256;
        // If the first key's byte accounts for every key, the pass would change nothing and is
        // skipped; keys all below 256 need only pass 0.
        if (counts[Byte(input[0], pass)] == count)
            continue;
        if (pass == 3 && signedValues)
        {
            // Negative values (top byte 128 and above) come first.
            m_Offset[128] = 0;
            for (int b = 129; b < 256; ++b)
                m_Offset[b] = m_Offset[b - 1] + counts[b - 1];
            // Non-negative values start after the last negative bucket. For top bytes 0x80, 0xFF
            // and 0x00 with one key each, the offsets are 0, 1 and 2.
            m_Offset[0] = m_Offset[255] + counts[255];
            for (int b = 1; b < 128; ++b)
                m_Offset[b] = m_Offset[b - 1] + counts[b - 1];
        }
        else
        {
            m_Offset[0] = 0;
            // Running sums give each bucket's first slot: counts 2, 0, 3 give offsets 0, 2, 2.
            for (int b = 1; b < 256; ++b)
                m_Offset[b] = m_Offset[b - 1] + counts[b - 1];
        }
        // Going through the ranks front to back keeps keys with equal bytes in the order of the
        // earlier passes, which the whole sort relies on.
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = m_Ranks[i];
            m_Ranks2[m_Offset[Byte(input[id], pass)]++] = id;
        }
        SwapRanks();
    }
    return *this;
}

RadixSorter& RadixSorter::Sort(const float* input, uint32_t count)
{
    PrepareRanks(count);
    if (count == 0)
    {
        memset(m_Histogram, 0, 256 * 4 * sizeof(uint32_t));
        return *this;
    }
    // The bit patterns of non-negative floats rise with their value, while those of negative
    // floats rise as the value falls. The three lower passes can therefore treat the keys as
    // unsigned; only the top byte, which holds the sign, needs special handling.
    const uint32_t* keys = reinterpret_cast<const uint32_t*>(input);
    if (CountAndCheckSorted(keys, count, m_Ranks, m_Histogram,
                            [input](uint32_t a, uint32_t b) { return input[a] < input[b]; }))
        return *this;

    for (int pass = 0; pass < 3; ++pass)
    {
        const uint32_t* counts = m_Histogram + pass * 256;
        if (counts[Byte(keys[0], pass)] == count)
            continue;
        m_Offset[0] = 0;
        for (int b = 1; b < 256; ++b)
            m_Offset[b] = m_Offset[b - 1] + counts[b - 1];
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = m_Ranks[i];
            m_Ranks2[m_Offset[Byte(keys[id], pass)]++] = id;
        }
        SwapRanks();
    }

    const uint32_t* counts = m_Histogram + 768;
    const uint32_t topByte = Byte(keys[0], 3);
    if (counts[topByte] == count)
    {
        // One top-byte bucket: nothing to do for non-negative values; negative
        // ones sort by descending magnitude, the reverse of the lower passes.
        if (topByte >= 128)
        {
            for (uint32_t i = 0; i < count; ++i)
                m_Ranks2[i] = m_Ranks[count - 1 - i];
            SwapRanks();
        }
        return *this;
    }

    uint32_t negatives = 0;
    for (int b = 128; b < 256; ++b)
        negatives += counts[b];
    // Non-negative buckets begin after all the negative keys.
    m_Offset[0] = negatives;
    for (int b = 1; b < 128; ++b)
        m_Offset[b] = m_Offset[b - 1] + counts[b - 1];
    // Negative buckets from 255 down, each filled from its end backwards.
    uint32_t end = 0;
    for (int b = 255; b >= 128; --b)
    {
        end += counts[b];
        // This is one past the bucket's last slot, as the scatter decrements before writing. For
        // −8 (top byte 193) and −1 (191) the ends are 1 and 2, so −8 lands in slot 0 and −1 in
        // slot 1.
        m_Offset[b] = end;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t id = m_Ranks[i];
        const uint32_t b = Byte(keys[id], 3);
        if (b < 128)
            m_Ranks2[m_Offset[b]++] = id;
        else
            m_Ranks2[--m_Offset[b]] = id;
    }
    SwapRanks();
    return *this;
}
