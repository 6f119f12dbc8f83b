/*
 * Fills the two tables, one entry per exponent field, that Convert combines by shift and OR.
 */
#include "Runtime/Math/FloatToHalfConverter.h"

FloatToHalfConverter g_FloatToHalf;

void FloatToHalfConverter::InitializePrecomputeTables()
{
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        if (e <= -25)
        {
            // Too small even for a half denormal: zero.
            m_ExponentTable[i] = 0;
            m_MantissaShift[i] = 24;
        }
        else if (e <= -15)
        {
            // Half denormals.
            m_ExponentTable[i] = (uint16_t)(1024 >> (-e - 14));
            // For e = -15 the table holds 512, the float's implicit leading 1, and the mantissa
            // shifts by 14 to sit below it.
            m_MantissaShift[i] = (uint8_t)(-e - 1);
        }
        else if (e <= 15)
        {
            m_ExponentTable[i] = (uint16_t)((e + 15) << 10);
            m_MantissaShift[i] = 13;
        }
        else if (e <= 127)
        {
            // Overflow: infinity.
            m_ExponentTable[i] = 0x7C00;
            // Shifting by 24 drops the whole 23-bit mantissa, which would otherwise make a NaN.
            m_MantissaShift[i] = 24;
        }
        else
        {
            // Infinity and NaN.
            m_ExponentTable[i] = 0x7C00;
            m_MantissaShift[i] = 13;
        }
    }
    m_Initialized = 1;
}
