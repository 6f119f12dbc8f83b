#pragma once

// The mixer's approximations of log2 and 2^x, from which every decibel value
// of the mixer (and the meters' time constants) becomes a gain. They are the
// defined results, not stand-ins for the exact functions: -10 dB reads
// 0.31684, not 0.31623.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace audio
{
namespace mixer
{
/// log2(10) as FastLog2 computes it (the exact value is 3.3219281).
constexpr float kFastLog2Of10 = 3.3229959f;

/// log2 x for x > 0: the unbiased exponent plus a cubic in the mantissa fraction.
inline float FastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const int exponent = (int)((bits >> 23) & 0xFFu) - 127;
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float m = mantissa - 1.0f;
    return (float)exponent + m * (1.4379071f + m * (-0.6322882f + m * 0.19438113f));
}

/// 2^x: x held at -127 or above, 2^floor(x) placed in the exponent bits times
/// a quadratic in the fraction (0 at -127; infinity past the float range).
/// Defined for every float: NaN is not above -127 and so is held there.
inline float FastExp2(float x)
{
    const float y = x > -127.0f ? x : -127.0f;
    // From 128 on the biased exponent would be 255 or more: infinity, decided
    // before the exponent becomes an integer (a stored level may hold any
    // float, and one past an int's range has no integer to convert to).
    if (y >= 128.0f)
        return std::numeric_limits<float>::infinity();
    const float whole = std::floor(y);
    const float f = y - whole;
    const float fraction = 1.0f + f * (0.6822701f + f * 0.31772992f);
    // whole is in [-127, 127] here: biased in [0, 254].
    const int biased = (int)whole + 127;
    const uint32_t bits = (uint32_t)biased << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return fraction * power;
}

/// A level in decibels as a linear gain: 0 at -80 dB or below.
inline float DecibelsToGain(float decibels)
{
    return decibels <= -80.0f ? 0.0f : FastExp2(decibels * 0.05f * kFastLog2Of10);
}

/// A power ratio from decibels.
inline float DecibelsToPowerRatio(float decibels)
{
    return FastExp2(decibels * 0.1f * kFastLog2Of10);
}
}
}
