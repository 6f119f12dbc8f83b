#pragma once

#include <cstdint>

/// A word of 32 bits, such as a layer mask.
struct BitField
{
    uint32_t m_Bits;

    BitField() : m_Bits(0) {}
    explicit BitField(uint32_t bits) : m_Bits(bits) {}

    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }
    bool operator!=(const BitField& other) const { return m_Bits != other.m_Bits; }
};
