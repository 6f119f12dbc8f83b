#pragma once

// Colour bytes of the flare and halo vertices: gamma-space bytes become linear
// in a linear colour space (alpha kept) and are quantised again, then stored
// red, green, blue, alpha, or blue, green, red, alpha where the device's
// vertex colours are swizzled.

#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"

inline void StoreLightingVertexColor(const uint8_t (&gamma)[4], uint8_t* out)
{
    uint8_t bytes[4] = {gamma[0], gamma[1], gamma[2], gamma[3]};
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        for (int c = 0; c < 3; ++c)
            bytes[c] = NormalizedFloatToByte(GammaToLinearSpace((float)bytes[c] / 255.0f));
    }
    const bool swizzle = GetGraphicsCaps().needsToSwizzleVertexColors;
    out[0] = swizzle ? bytes[2] : bytes[0];
    out[1] = bytes[1];
    out[2] = swizzle ? bytes[0] : bytes[2];
    out[3] = bytes[3];
}
