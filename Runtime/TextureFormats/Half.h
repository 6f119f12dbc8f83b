#pragma once

#include <cstdint>
#include <cstring>

/// A 16-bit IEEE 754 binary16 float (sign, 5 exponent bits with bias 15, 10
/// mantissa bits). Conversions go through two tables built during static
/// initialisation: the float bits of every half, and the half sign and
/// exponent for the float exponents that map to normal halves.
class half
{
public:
    half() : m_Bits(0) {}
    explicit half(float f) : m_Bits(FromFloat(f)) {}

    operator float() const { return ToFloat(m_Bits); }

    uint16_t bits() const { return m_Bits; }
    void setBits(uint16_t bits) { m_Bits = bits; }

    /// Half bits of a float, rounding to nearest (ties away from zero on the dropped bits).
    static uint16_t FromFloat(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        if ((bits & 0x7FFFFFFF) == 0)
            return 0;
        const uint16_t e = _eLut[bits >> 23];
        if (e != 0)
            return (uint16_t)(e + (((bits & 0x7FFFFF) + 0x1000) >> 13));
        return convert((int)bits);
    }

    /// The exact float of half bits.
    static float ToFloat(uint16_t bits)
    {
        float f;
        memcpy(&f, &_toFloat[bits], sizeof(f));
        return f;
    }

    /// Half bits of float bits i, for the exponents the fast table does not cover.
    static uint16_t convert(int i);
    /// Raises the floating-point overflow condition and returns positive infinity.
    static float overflow();
    /// Builds both tables; true when done.
    static bool selftest();

    /// 65536 words: the float bits of every half value.
    static const uint32_t* _toFloat;
    /// 512 words indexed by a float's sign and exponent bits.
    static const uint16_t* _eLut;
    static bool _itWorks;

private:
    uint16_t m_Bits;
};
