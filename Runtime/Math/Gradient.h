#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

/// A gradient merged into one sorted key list for fast per-particle evaluation.
struct OptimizedGradient
{
    static constexpr int kMaxKeys = 16;

    /// The evaluated colour at each merged key (ColorRGBA32 words).
    uint32_t colors[kMaxKeys];
    /// Merged key times, 0 … 65535.
    uint32_t times[kMaxKeys];
    /// Entry i ≥ 1: 0x1000000 / (times[i] − times[i−1]) + 1 (a zero length counts as 1).
    uint32_t inverseLengths[kMaxKeys];
    uint32_t keyCount;
};

/// The engine's colour gradient: up to eight colour keys and eight alpha keys on a
/// time axis from 0 to 1 stored as 16-bit fractions (65535 is 1). Colour key i owns
/// the r, g, b bytes of key i, alpha key i its a byte. Both counts lie in 2..8 with
/// ascending times, except for a constant colour (both counts 1).
class GradientNEW
{
public:
    static constexpr int kMaxNumKeys = 8;

    struct ColorKey
    {
        ColorRGBAf m_Color;
        float m_Time;
    };

    struct AlphaKey
    {
        float m_Alpha;
        float m_Time;
    };

    /// Opaque white keys at times 0 and 1.
    GradientNEW();

    /// SetColorKeys, then SetAlphaKeys.
    void SetKeys(const ColorKey* colorKeys, unsigned colorCount, const AlphaKey* alphaKeys, unsigned alphaCount);
    /// At most eight keys, clamped to [0, 1], sorted by time (equal times keep their
    /// order); none or one key gives two keys. Alpha bytes are untouched.
    void SetColorKeys(const ColorKey* keys, unsigned count);
    /// As SetColorKeys for the alpha bytes and times; colours are untouched.
    void SetAlphaKeys(const AlphaKey* keys, unsigned count);

    /// Exchanges the colour (r, g, b) and time of colour keys i and j.
    void SwapColorKeys(int i, int j);
    /// Exchanges the alpha and time of alpha keys i and j.
    void SwapAlphaKeys(int i, int j);

    /// Fewer than two colour keys become two of key 0's colour at times 0 and 1; more
    /// than eight (from a damaged file) are cut to eight.
    void ValidateColorKeys();
    /// As ValidateColorKeys for the alpha keys.
    void ValidateAlphaKeys();

    /// Key 0, all four bytes.
    ColorRGBA32 GetConstantColor() const { return m_Keys[0]; }
    /// Key 0 = c and both counts 1 (times unchanged).
    void SetConstantColor(ColorRGBA32 c);

    /// The colour at time t (clamped to [0, 1]) by integer interpolation.
    ColorRGBA32 EvaluateColorRGBA32(float t) const;
    /// EvaluateColorRGBA32 with each byte divided by 255.
    ColorRGBAf Evaluate(float t) const;

    /// Merges the colour and alpha key times into one sorted list with the colour at
    /// each and the reciprocal segment lengths.
    void InitializeOptimized(OptimizedGradient& out) const;

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    ColorRGBA32& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBA32& GetKey(int i) const { return m_Keys[i]; }
    uint16_t& GetColorTime(int i) { return m_ColorTimes[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t& GetAlphaTime(int i) { return m_AlphaTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    void SetNumColorKeys(int count) { m_NumColorKeys = (uint8_t)count; }
    void SetNumAlphaKeys(int count) { m_NumAlphaKeys = (uint8_t)count; }

    /// Visits the serialized fields for a transfer kind; readers end by validating.
    /// Defined in GradientTransfer.h.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ColorRGBA32 m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};
