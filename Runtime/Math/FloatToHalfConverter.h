#pragma once

#include <cstdint>
#include <cstring>

/// Converts 32-bit floats to 16-bit half floats through two tables indexed by the
/// float's exponent field: the mantissa is truncated, overflow gives infinity and NaN
/// keeps its top mantissa bits. The process-wide instance, g_FloatToHalf, builds its
/// tables on first use (building them twice writes the same values).
class FloatToHalfConverter
{
public:
    /// Fills both tables and sets the initialised flag.
    void InitializePrecomputeTables();
    bool IsInitialized() const { return m_Initialized != 0; }

    /// The half of f; the tables must be built.
    uint16_t Convert(float f) const
    {
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        const uint32_t exponent = (bits >> 23) & 0xFF;
        return (uint16_t)(((bits >> 16) & 0x8000) | m_ExponentTable[exponent]
            | ((bits & 0x7FFFFF) >> m_MantissaShift[exponent]));
    }

    uint16_t m_ExponentTable[256];
    uint8_t m_MantissaShift[256];
    uint8_t m_Initialized;
};

/// Zero-initialised before any constructor runs, so the flag reads 0 until built.
extern FloatToHalfConverter g_FloatToHalf;

/// The half of f through g_FloatToHalf, building its tables when needed.
inline uint16_t FloatToHalf(float f)
{
    if (!g_FloatToHalf.IsInitialized())
        g_FloatToHalf.InitializePrecomputeTables();
    return g_FloatToHalf.Convert(f);
}
