/*
 * Finds the active colour space through an installed query, keeps the last successful answer in a
 * shared atomic, and converts single channels between gamma and linear. The cached reader returns
 * the uninitialized value until a query succeeds or the test setter stores something. The
 * conversions neither read nor change that state.
 */
#include "Runtime/Math/ColorSpace.h"

#include <cmath>

// Written by every thread that asks for the active space (render jobs too).
std::atomic<ColorSpace> gCachedActiveColorSpace(kUninitializedColorSpace);

namespace
{
ActiveColorSpaceQuery gActiveColorSpaceQuery = nullptr;
}

void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query)
{
    gActiveColorSpaceQuery = query;
}

ActiveColorSpaceQuery GetActiveColorSpaceQuery()
{
    return gActiveColorSpaceQuery;
}

ColorSpace GetActiveColorSpace()
{
    ColorSpace space = kUninitializedColorSpace;
    if (gActiveColorSpaceQuery == nullptr || !gActiveColorSpaceQuery(space))
        return kUninitializedColorSpace;
    // Relaxed order is enough because the value stands alone: no other data is published through
    // it. A failed query returned earlier, so it cannot overwrite a known space.
    gCachedActiveColorSpace.store(space, std::memory_order_relaxed);
    return space;
}

ColorSpace GetCachedActiveColorSpace()
{
    return gCachedActiveColorSpace.load(std::memory_order_relaxed);
}

void SetActiveColorSpaceForTests(ColorSpace space)
{
    gCachedActiveColorSpace.store(space, std::memory_order_relaxed);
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
