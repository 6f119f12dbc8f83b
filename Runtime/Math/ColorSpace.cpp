#include "Runtime/Math/ColorSpace.h"

#include <cmath>

#include "Runtime/Player/PlayerSettings.h"

ColorSpace gCachedActiveColorSpace = kUninitializedColorSpace;

ColorSpace GetActiveColorSpace()
{
    if (GetPlayerSettingsPtr() == nullptr)
        return kUninitializedColorSpace;
    gCachedActiveColorSpace = GetPlayerSettings().GetValidatedColorSpace();
    return gCachedActiveColorSpace;
}

ColorSpace GetCachedActiveColorSpace()
{
    return gCachedActiveColorSpace;
}

void SetActiveColorSpaceForTests(ColorSpace space)
{
    gCachedActiveColorSpace = space;
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666669f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
