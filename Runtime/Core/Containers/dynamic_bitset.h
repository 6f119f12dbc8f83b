#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

/// A bit vector of run-time size, stored in 32-bit words under a memory label.
/// New bits are clear, and the bits past the size in the last word stay 0.
class dynamic_bitset
{
public:
    dynamic_bitset() : m_Words(kMemDefault), m_Size(0) {}
    explicit dynamic_bitset(size_t size) : m_Words(kMemDefault), m_Size(0) { resize(size); }
    dynamic_bitset(size_t size, MemLabelIdentifier label) : m_Words(MemLabel(label)), m_Size(0) { resize(size); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    /// Number of 32-bit words in use.
    size_t num_blocks() const { return m_Words.size(); }
    const uint32_t* blocks() const { return m_Words.data(); }
    MemLabelIdentifier get_memory_label() const { return m_Words.get_memory_label(); }

    /// Grows or shrinks to size bits; bits added are clear.
    void resize(size_t size)
    {
        m_Words.resize_initialized((size + 31) / 32, 0u);
        m_Size = m_Words.size() * 32 >= size ? size : m_Words.size() * 32;
        if (m_Size % 32 != 0)
            m_Words.back() &= (1u << (m_Size % 32)) - 1u;
    }
    void clear()
    {
        m_Words.clear_dealloc();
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
    void flip(size_t index) { set(index, !test(index)); }

    /// Number of set bits.
    size_t count() const
    {
        size_t total = 0;
        for (uint32_t word : m_Words)
            total += (size_t)__builtin_popcount(word);
        return total;
    }
    bool any() const
    {
        for (uint32_t word : m_Words)
            if (word != 0)
                return true;
        return false;
    }
    /// The lowest set bit, or size() when none is set.
    size_t find_first() const
    {
        for (size_t w = 0; w < m_Words.size(); ++w)
            if (m_Words[w] != 0)
                return w * 32 + (size_t)__builtin_ctz(m_Words[w]);
        return m_Size;
    }

    bool operator==(const dynamic_bitset& other) const
    {
        if (m_Size != other.m_Size)
            return false;
        for (size_t w = 0; w < m_Words.size(); ++w)
            if (m_Words[w] != other.m_Words[w])
                return false;
        return true;
    }
    bool operator!=(const dynamic_bitset& other) const { return !(*this == other); }

private:
    dynamic_array<uint32_t> m_Words;
    size_t m_Size;
};
