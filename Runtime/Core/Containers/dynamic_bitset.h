#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// A bit vector of run-time size, stored in 32-bit words. New bits are clear.
class dynamic_bitset
{
public:
    dynamic_bitset() : m_Size(0) {}
    explicit dynamic_bitset(size_t size) : m_Size(0) { resize(size); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

    /// Grows or shrinks to size bits; bits added are clear.
    void resize(size_t size)
    {
        m_Words.resize((size + 31) / 32, 0u);
        m_Size = size;
        // Bits past the end stay clear so that a later growth starts them clear.
        if (m_Size % 32 != 0)
            m_Words.back() &= (1u << (m_Size % 32)) - 1u;
    }
    void clear()
    {
        m_Words.clear();
        m_Size = 0;
    }

    /// Out-of-range bits read as clear and ignore writes.
    bool test(size_t index) const { return index < m_Size && ((m_Words[index / 32] >> (index % 32)) & 1u) != 0; }
    bool operator[](size_t index) const { return test(index); }
    void set(size_t index, bool value = true)
    {
        if (index >= m_Size)
            return;
        const uint32_t bit = 1u << (index % 32);
        if (value)
            m_Words[index / 32] |= bit;
        else
            m_Words[index / 32] &= ~bit;
    }
    void reset(size_t index) { set(index, false); }

    /// Number of set bits.
    size_t count() const
    {
        size_t total = 0;
        for (uint32_t word : m_Words)
            total += (size_t)__builtin_popcount(word);
        return total;
    }

    bool operator==(const dynamic_bitset& other) const { return m_Size == other.m_Size && m_Words == other.m_Words; }
    bool operator!=(const dynamic_bitset& other) const { return !(*this == other); }

private:
    std::vector<uint32_t> m_Words;
    size_t m_Size;
};
