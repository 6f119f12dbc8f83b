/*
 * Turns kit types into component counts and float scalars into integers, and sets the starting
 * state of an input record.
 */
#include "Runtime/Procedural/SubstanceInput.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
}

int TruncateSubstanceScalar(float value)
{
    // NaN fails both comparisons below and would otherwise reach the cast, which is undefined for
    // it.
    if (std::isnan(value))
        return 0;
    // As a float this limit rounds up to 2147483648, so the largest value passed on is 2147483520,
    // which fits an int.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int)value;
}

int GetSubstanceInputComponentCount(int internalType)
{
    switch (internalType)
    {
        case kSubstanceInputFloat1: return 1;
        case kSubstanceInputFloat2: return 2;
        case kSubstanceInputFloat3: return 3;
        case kSubstanceInputFloat4: return 4;
        case kSubstanceInputInteger: return 1;
        case kSubstanceInputInteger2: return 2;
        case kSubstanceInputInteger3: return 3;
        case kSubstanceInputInteger4: return 4;
        default: return 0;
    }
}

SubstanceInput::SubstanceInput()
    : type(1)
    , internalType(0)
    , internalIndex(0)
    , internalIdentifier(0)
    , shuffledIdentifier(0)
    , minimum(FloatFromBits(0xFF7FFFFFu))
    , maximum(FloatFromBits(0x7F7FFFFFu))
    , step(0.0f)
    , flags(kSubstanceInputNeedsPush)
{
}
