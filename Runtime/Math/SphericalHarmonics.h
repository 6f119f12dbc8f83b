#pragma once

struct ColorRGBAf;
class Vector3f;
class SphericalHarmonicsL2;

namespace SphericalHarmonics
{
enum ColorChannel
{
    kColorChannelRed = 0,
    kColorChannelGreen = 1,
    kColorChannelBlue = 2,
    kColorChannelCount = 3
};
}

/// First-order spherical harmonics: per channel (red, green, blue) the constant term,
/// then the x, y and z terms; 12 floats, channel-major.
class SphericalHarmonicsL1
{
public:
    static constexpr int kCoeffCount = 4;

    void SetZero();
    /// Each coefficient += src's × weight.
    void AddWeighted(const SphericalHarmonicsL1& src, float weight);
    /// The constant and linear terms of src, unscaled; the second-order terms are dropped.
    void Shrink(const SphericalHarmonicsL2& src);

    float* GetPtr(SphericalHarmonics::ColorChannel channel) { return sh + kCoeffCount * channel; }
    const float* GetPtr(SphericalHarmonics::ColorChannel channel) const { return sh + kCoeffCount * channel; }

    float sh[kCoeffCount * SphericalHarmonics::kColorChannelCount];
};

/// Second-order spherical harmonics: nine coefficients per channel (red, green, blue),
/// 27 floats, channel-major.
class SphericalHarmonicsL2
{
public:
    static constexpr int kCoeffCount = 9;
    /// The projection weight of each basis function for a light.
    static const float kNormalizationConstants[kCoeffCount];

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& src);
    /// Each coefficient += src's × weight.
    void AddWeighted(const SphericalHarmonicsL2& src, float weight);
    /// Adds Expand(src) × weight (linear terms doubled).
    void AddWeighted(const SphericalHarmonicsL1& src, float weight);
    /// The first-order set with its linear terms doubled; coefficients 4..8 zero.
    void Expand(const SphericalHarmonicsL1& src);

    /// Adds the colour (alpha ignored) to each channel's constant term.
    void AddAmbientLight(const ColorRGBAf& color);
    /// Adds a directional light along the unit vector direction.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);

    /// The address of the channel's coefficient 0.
    float* GetPtr(SphericalHarmonics::ColorChannel channel) { return sh + kCoeffCount * channel; }
    const float* GetPtr(SphericalHarmonics::ColorChannel channel) const { return sh + kCoeffCount * channel; }

    float sh[kCoeffCount * SphericalHarmonics::kColorChannelCount];
};
