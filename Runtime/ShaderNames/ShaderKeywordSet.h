/*
 * Bit 6 of an index picks the word and its low six bits the position in it, so index 70 is bit 6
 * of word 1; callers keep indices in 0..127, because a larger one wraps and 128 would land on bit
 * 0 of word 0.
 */
#pragma once

#include <cstdint>

/// A set of shader keywords: one bit per keyword index 0..127, in two 64-bit words.
class ShaderKeywordSet
{
public:
    enum { kMaxKeywords = 128 };

    ShaderKeywordSet() { Reset(); }

    void Reset() { m_Bits[0] = m_Bits[1] = 0; }
    void Enable(int index) { m_Bits[(index >> 6) & 1] |= (uint64_t)1 << (index & 63); }
    void Disable(int index) { m_Bits[(index >> 6) & 1] &= ~((uint64_t)1 << (index & 63)); }
    bool IsEnabled(int index) const { return (m_Bits[(index >> 6) & 1] >> (index & 63)) & 1; }
    bool IsEmpty() const { return (m_Bits[0] | m_Bits[1]) == 0; }
    // The mask keeps the read inside the array: word 2 reads word 0 again.
    uint64_t GetWord(int word) const { return m_Bits[word & 1]; }
    /// Adds every keyword of other.
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        m_Bits[0] |= other.m_Bits[0];
        m_Bits[1] |= other.m_Bits[1];
        return *this;
    }

    bool operator==(const ShaderKeywordSet& other) const
    {
        return m_Bits[0] == other.m_Bits[0] && m_Bits[1] == other.m_Bits[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

private:
    uint64_t m_Bits[2];
};
