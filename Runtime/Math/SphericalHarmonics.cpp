/*
 * Sums light into per-channel coefficient sets and converts between the four-term and nine-term
 * forms. No constructor clears the floats, so a set must be zeroed or filled by a conversion
 * before anything is added to it. The adders only accumulate, so lights and weighted sets can
 * follow in any order, up to rounding. Expand doubles the linear terms but Shrink copies them as
 * they stand, so going out and back doubles the linear part.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

namespace
{
const int kL1Count = SphericalHarmonicsL1::kCoeffCount * SphericalHarmonics::kColorChannelCount;
const int kL2Count = SphericalHarmonicsL2::kCoeffCount * SphericalHarmonics::kColorChannelCount;
// 16π/17: the scale of a directional light's colour.
const float kDirectionalLightScale = 2.956793f;
}

// Each sign matches that of the basis factor at the same index in AddDirectionalLight, so the two
// cancel: for coefficient 1, −0.4886y × −0.3257 = 0.1592y. Changing a sign in one table alone
// would flip that term.
const float SphericalHarmonicsL2::kNormalizationConstants[SphericalHarmonicsL2::kCoeffCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f, -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f
};

// Element by element in storage order, so a source overlapping the destination gives
// the same results.

void SphericalHarmonicsL1::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL1::AddWeighted(const SphericalHarmonicsL1& src, float weight)
{
    for (int i = 0; i < kL1Count; ++i)
        sh[i] += src.sh[i] * weight;
}

void SphericalHarmonicsL1::Shrink(const SphericalHarmonicsL2& src)
{
    for (int c = 0; c < SphericalHarmonics::kColorChannelCount; ++c)
    {
        const float* from = src.GetPtr((SphericalHarmonics::ColorChannel)c);
        float* to = GetPtr((SphericalHarmonics::ColorChannel)c);
        // The nine-term set stores its linear terms as y, z, x and the four-term set as x, y, z,
        // hence the crossed indices.
        const float constant = from[0], x = from[3], y = from[1], z = from[2];
        to[0] = constant;
        to[1] = x;
        to[2] = y;
        to[3] = z;
    }
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& src)
{
    for (int i = 0; i < kL2Count; ++i)
        sh[i] += src.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& src, float weight)
{
    for (int i = 0; i < kL2Count; ++i)
        sh[i] += src.sh[i] * weight;
}

void SphericalHarmonicsL2::Expand(const SphericalHarmonicsL1& src)
{
    for (int c = 0; c < SphericalHarmonics::kColorChannelCount; ++c)
    {
        const float* from = src.GetPtr((SphericalHarmonics::ColorChannel)c);
        const float constant = from[0], x = from[1], y = from[2], z = from[3];
        float* to = GetPtr((SphericalHarmonics::ColorChannel)c);
        to[0] = constant;
        to[1] = 2.0f * y;
        to[2] = 2.0f * z;
        to[3] = 2.0f * x;
        for (int i = 4; i < kCoeffCount; ++i)
            to[i] = 0.0f;
    }
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL1& src, float weight)
{
    // Expand overwrites its target, so it needs a local set; expanding into this one would wipe
    // the sum so far.
    SphericalHarmonicsL2 expanded;
    expanded.Expand(src);
    AddWeighted(expanded, weight);
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    // The colour goes in without the light scale or projection weights: white adds exactly 1 at
    // indices 0, 9 and 18.
    sh[0] += color.r;
    sh[kCoeffCount] += color.g;
    sh[2 * kCoeffCount] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    // The second-order terms presume unit length. White light along +y adds about 0.2353 to each
    // constant term and 0.4706 to each y term.
    const float x = direction.x, y = direction.y, z = direction.z;
    const float basis[kCoeffCount] = {
        0.2820948f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 0.33333334f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    const float scaled[SphericalHarmonics::kColorChannelCount] = {
        color.r * kDirectionalLightScale, color.g * kDirectionalLightScale, color.b * kDirectionalLightScale
    };
    for (int k = 0; k < SphericalHarmonics::kColorChannelCount; ++k)
    {
        for (int i = 0; i < kCoeffCount; ++i)
            sh[k * kCoeffCount + i] += basis[i] * scaled[k] * kNormalizationConstants[i];
    }
}
