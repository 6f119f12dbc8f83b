/*
 * Packs a rotation curve into integer, quaternion and float vectors and rebuilds it from them.
 * CompressQuatCurve stores times through CompressTimeKeys and gathers values and slopes into flat
 * arrays for packing. DecompressQuatCurve first settles a key count the stored times and values
 * can both supply, then fills that many keys. Times are cut to hundredths and slopes to 6 bits, so
 * a round trip need not give equal keys.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

template<class T>
void CompressedAnimationCurve::CompressTimeKeys(const AnimationCurveTpl<T>& curve)
{
    const int count = curve.GetKeyCount();
    // Starting at 0 means only negative times move the base. Keys at 1.0 and 1.5 are stored as 100
    // and 50; keys at -0.5 and 0 as 0 and 50, which read back as 0 and 0.5.
    float base = 0.0f;
    for (int i = 0; i < count; ++i)
        base = std::min(base, curve.GetKey(i).time);

    std::vector<uint32_t> items((size_t)count);
    int previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // Hundredths of a second past the earliest key; a time without a value
        // counts as the earliest, one beyond the range of the stored numbers as
        // the largest that fits.
        float scaled = (curve.GetKey(i).time - base) * 100.0f;
        // The negated test also catches NaN, which a plain "less than 0" would let through to the
        // integer cast.
        if (!(scaled >= 0.0f))
            scaled = 0.0f;
        scaled = std::min(scaled, 2147483520.0f);
        // Truncating the time before taking differences keeps errors from adding up: 0, 0.016,
        // 0.032 and 0.048 become hundredths 0, 1, 3, 4 and differences 0, 1, 2, 1, which sum to 4.
        const int hundredths = (int)scaled;
        items[(size_t)i] = (uint32_t)(i == 0 ? hundredths : hundredths - previous);
        previous = hundredths;
    }
    m_Times.PackInts(items.data(), count);
}

template<class T>
void CompressedAnimationCurve::DecompressTimeKeys(AnimationCurveTpl<T>& curve) const
{
    DecompressTimeKeys(curve, m_Times.m_NumItems);
}

template<class T>
void CompressedAnimationCurve::DecompressTimeKeys(AnimationCurveTpl<T>& curve, uint32_t count) const
{
    count = std::min(count, m_Times.m_NumItems);
    // Unpack just the first count items (a stored count may promise more).
    PackedIntVector leading = m_Times;
    leading.m_NumItems = count;
    std::vector<uint32_t> items(count);
    leading.UnpackInts(items.data());
    curve.GetArray().resize_initialized(count);
    uint32_t sum = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // A later key with a smaller time was stored as a wrapped unsigned difference; this
        // unsigned sum wraps back the same way.
        sum += items[i];
        curve.GetKey((int)i).time = (float)((double)sum * 0.01);
    }
}

// The template bodies are in this source file, so other sources can link only to the key types
// instantiated here.
template void CompressedAnimationCurve::CompressTimeKeys<Quaternionf>(const AnimationCurveTpl<Quaternionf>&);
template void CompressedAnimationCurve::DecompressTimeKeys<Quaternionf>(AnimationCurveTpl<Quaternionf>&) const;
template void CompressedAnimationCurve::DecompressTimeKeys<Quaternionf>(AnimationCurveTpl<Quaternionf>&, uint32_t) const;

void CompressedAnimationCurve::CompressQuatCurve(const AnimationClip::QuaternionCurve& source)
{
    const AnimationCurveTpl<Quaternionf>& curve = source.curve;
    const int count = curve.GetKeyCount();
    CompressTimeKeys(curve);

    std::vector<Quaternionf> values((size_t)count);
    bool nanInSlope = false;
    // In slopes fill the first half and out slopes the second: for 3 keys, floats 0 to 11 and 12
    // to 23.
    std::vector<float> slopes((size_t)count * 8);
    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        values[(size_t)i] = key.value;
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        for (int c = 0; c < 4; ++c)
        {
            nanInSlope = nanInSlope || std::isnan(in[c]);
            slopes[(size_t)i * 4 + c] = in[c];
            slopes[(size_t)count * 4 + (size_t)i * 4 + c] = out[c];
        }
    }
    m_Values.PackQuats(values.data(), count);
    // Without a NaN in slope just the first half is packed, and decompression uses it for both
    // slopes. The item count, 4 or 8 per key, tells the two layouts apart.
    m_Slopes.PackFloats(slopes.data(), 1, 4, nanInSlope ? count * 8 : count * 4, 6, false);

    m_PreInfinity = curve.m_PreInfinity;
    m_PostInfinity = curve.m_PostInfinity;
    m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(AnimationClip::QuaternionCurve& dest) const
{
    AnimationCurveTpl<Quaternionf>& curve = dest.curve;
    // A damaged store may disagree on the key count: keep the keys every
    // vector has, and no more than the stored values can hold (4 bytes each).
    const uint32_t n = std::min(std::min(m_Times.m_NumItems, m_Values.m_NumItems), (uint32_t)(m_Values.m_Data.size() / 4));
    const bool separateOutSlopes = n != 0 && m_Slopes.m_NumItems == n * 8;
    const bool slopesUsable = n != 0 && (m_Slopes.m_NumItems == n * 4 || separateOutSlopes);

    DecompressTimeKeys(curve, n);
    curve.GetArray().resize_initialized(n);

    PackedQuatVector values = m_Values;
    values.m_NumItems = n;
    std::vector<Quaternionf> quats(n);
    values.UnpackQuats(quats.data());
    std::vector<float> slopes(slopesUsable ? m_Slopes.m_NumItems : 0, 0.0f);
    if (slopesUsable)
        m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, (int)slopes.size());

    for (uint32_t i = 0; i < n; ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.GetKey((int)i);
        key.value = quats[i];
        if (!slopesUsable)
        {
            key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
            continue;
        }
        const float* in = &slopes[(size_t)i * 4];
        const float* out = separateOutSlopes ? &slopes[(size_t)n * 4 + (size_t)i * 4] : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }

    curve.m_PreInfinity = m_PreInfinity;
    curve.InvalidateCache();
    curve.m_PostInfinity = m_PostInfinity;
    curve.InvalidateCache();
    dest.path = m_Path;
}
