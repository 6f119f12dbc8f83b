#pragma once

// Fixed-point gradient arithmetic of the colour-driven modules: colours are
// packed words (red in the low byte), gradient times 16-bit fractions.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

/// t as a 16-bit gradient time: 65535 above 1, else max(t, 0) · 65535 + 0.5 truncated.
inline uint32_t ParticleGradientTime(float t)
{
    if (t > 1.0f)
        return 65535u;
    return (uint32_t)((t > 0.0f ? t : 0.0f) * 65535.0f + 0.5f);
}

/// a + (b − a) · w / 256 on all four bytes at once, two bytes per 32-bit step.
inline uint32_t ParticleBlendPacked(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t redBlue =
        (((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * w) >> 8) + (a & 0x00FF00FFu)) & 0x00FF00FFu;
    const uint32_t greenAlpha =
        ((((b & 0xFF00FF00u) >> 8) - ((a & 0xFF00FF00u) >> 8)) * w + (a & 0xFF00FF00u)) & 0xFF00FF00u;
    return redBlue | greenAlpha;
}

/// The merged-key table at gradient time q; opaque white below two keys.
inline uint32_t EvaluateOptimizedGradient(const OptimizedGradient& g, uint32_t q)
{
    const uint32_t n = g.keyCount;
    if (n < 2)
        return 0xFFFFFFFFu;
    if (q < g.times[0])
        q = g.times[0];
    if (q > g.times[n - 1])
        q = g.times[n - 1];
    uint32_t k = 1;
    while (k < n - 1 && q > g.times[k])
        ++k;
    const uint32_t w = ((q - g.times[k - 1]) * g.inverseLengths[k]) >> 16;
    return ParticleBlendPacked(g.colors[k - 1], g.colors[k], w);
}

/// Each byte of p scaled by the matching byte of c: ((c + 1) · p) >> 8.
inline ColorRGBA32 MultiplyParticleColor(ColorRGBA32 p, ColorRGBA32 c)
{
    return ColorRGBA32((uint8_t)(((c.r + 1u) * p.r) >> 8), (uint8_t)(((c.g + 1u) * p.g) >> 8),
                       (uint8_t)(((c.b + 1u) * p.b) >> 8), (uint8_t)(((c.a + 1u) * p.a) >> 8));
}
