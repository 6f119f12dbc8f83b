#include "Runtime/TextureFormats/Half.h"

namespace
{
uint32_t table0[65536];
uint16_t table1[512];

void BuildToFloatTable()
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t sign = (h & 0x8000) << 16;
        uint32_t exponent = (h >> 10) & 0x1F;
        uint32_t mantissa = h & 0x3FF;
        uint32_t bits;
        if (exponent == 31)
            bits = sign | 0x7F800000 | (mantissa << 13);
        else if (exponent != 0)
            bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
        else if (mantissa == 0)
            bits = sign;
        else
        {
            exponent = 113;
            while ((mantissa & 0x400) == 0)
            {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3FF;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
        table0[h] = bits;
    }
}

void BuildExponentTable()
{
    for (int k = 0; k < 512; ++k)
    {
        const int j = k & 255;
        if (j >= 113 && j <= 141)
            table1[k] = (uint16_t)(((j - 112) << 10) | (k >= 256 ? 0x8000 : 0));
        else
            table1[k] = 0;
    }
}
}

const uint32_t* half::_toFloat = table0;
const uint16_t* half::_eLut = table1;
bool half::_itWorks = false;

uint16_t half::convert(int i)
{
    const uint32_t bits = (uint32_t)i;
    const uint32_t s = (bits >> 16) & 0x8000;
    int e = (int)((bits >> 23) & 0xFF) - 112;
    uint32_t m = bits & 0x7FFFFF;

    if (e <= 0)
    {
        if (e < -10)
            return 0;
        m = (m | 0x800000) >> (1 - e);
        if (m & 0x1000)
            m += 0x2000;
        return (uint16_t)(s | (m >> 13));
    }
    if (e == 143)
    {
        if (m == 0)
            return (uint16_t)(s | 0x7C00);
        // A NaN whose payload lies only in the dropped bits stays a NaN.
        m >>= 13;
        return (uint16_t)(s | 0x7C00 | m | (m == 0 ? 1 : 0));
    }
    if (m & 0x1000)
    {
        m += 0x2000;
        if (m & 0x800000)
        {
            m = 0;
            e += 1;
        }
    }
    if (e > 30)
    {
        overflow();
        return (uint16_t)(s | 0x7C00);
    }
    return (uint16_t)(s | ((uint32_t)e << 10) | (m >> 13));
}

float half::overflow()
{
    volatile float f = 1e10f;
    for (int i = 0; i < 10; ++i)
        f = f * f;
    return f;
}

bool half::selftest()
{
    BuildToFloatTable();
    BuildExponentTable();
    return true;
}

namespace
{
// Builds the tables before the program's entry.
struct HalfTablesInitializer
{
    HalfTablesInitializer() { half::_itWorks = half::selftest(); }
} gHalfTablesInitializer;
}
