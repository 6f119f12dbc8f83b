/*
 * Derives key slopes from the chords between neighbouring keys and edits single keys of a curve.
 * The smooth, looping and linear routines read times and values but write only slopes, so the
 * order in which keys are processed does not change the result. The editing functions use AddKey
 * wherever a key may change its position, because it keeps the times sorted and refuses a time
 * already taken. FitTangents works on two loose keys and needs no curve.
 */
#include "Runtime/Math/AnimationCurveUtility.h"

#include <cmath>

namespace
{
const float kChordEpsilon = 0.00001f;

// The bias-weighted average of the chords from left to key and from key to right.
// A neighbour closer than kChordEpsilon in time contributes a zero chord.
template<class T>
T SmoothSlope(const KeyframeTpl<T>& left, const KeyframeTpl<T>& key, const KeyframeTpl<T>& right, float bias)
{
    // The chords are weighted by bias alone, not by their length in time. With keys (0, 0), (1, 2)
    // and (3, 4) they are 2 and 1, so bias 0 gives 1.5, bias 1 gives 2 and bias −1 gives 1.
    const float dl = key.time - left.time;
    const float dr = right.time - key.time;
    const T ml = std::fabs(dl) > kChordEpsilon ? (key.value - left.value) / dl : TToArray::Zero<T>();
    const T mr = std::fabs(dr) > kChordEpsilon ? (right.value - key.value) / dr : TToArray::Zero<T>();
    return mr * ((1.0f - bias) * 0.5f) + ml * ((1.0f + bias) * 0.5f);
}
}

template<class T>
void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int key, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || key < 0 || key >= count)
        return;

    T slope;
    // An end key has one neighbour, so it takes that single chord and bias has no effect. The
    // division relies on strictly increasing times.
    if (key == 0)
    {
        const KeyframeTpl<T>& k0 = curve.GetKey(0);
        const KeyframeTpl<T>& k1 = curve.GetKey(1);
        slope = (k1.value - k0.value) / (k1.time - k0.time);
    }
    else if (key == count - 1)
    {
        const KeyframeTpl<T>& k0 = curve.GetKey(count - 2);
        const KeyframeTpl<T>& k1 = curve.GetKey(count - 1);
        slope = (k1.value - k0.value) / (k1.time - k0.time);
    }
    else
        slope = SmoothSlope(curve.GetKey(key - 1), curve.GetKey(key), curve.GetKey(key + 1), bias);

    curve.GetKey(key).inSlope = slope;
    curve.GetKey(key).outSlope = slope;
    curve.InvalidateCache();
}

void RecalculateSplineSlope(AnimationCurveTpl<float>& curve, int key, float bias)
{
    RecalculateSplineSlopeT(curve, key, bias);
}

template<class T>
void RecalculateSplineSlope(AnimationCurveTpl<T>& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeT(curve, i, 0.0f);
}

template<class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int key, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || key < 0 || key >= count)
        return;
    // The last key repeats key 0, so the neighbours across the wrap skip it.
    const int left = key == 0 ? count - 2 : key - 1;
    const int right = key == count - 1 ? 1 : key + 1;
    // With two keys the wrapped neighbour is the key itself; SmoothSlope sees a time distance of 0
    // and uses a zero chord instead of dividing 0 by 0.
    const T slope = SmoothSlope(curve.GetKey(left), curve.GetKey(key), curve.GetKey(right), bias);
    curve.GetKey(key).inSlope = slope;
    curve.GetKey(key).outSlope = slope;
    curve.InvalidateCache();
}

template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int key)
{
    if (key < 0 || key + 1 >= curve.GetKeyCount())
        return;
    // Only the two slopes facing this segment change, so a corner can form at either key. A cached
    // polynomial of the segment stays in use until the caller invalidates it.
    KeyframeTpl<T>& k0 = curve.GetKey(key);
    KeyframeTpl<T>& k1 = curve.GetKey(key + 1);
    const T slope = (k0.value - k1.value) / (k0.time - k1.time);
    k0.outSlope = slope;
    k1.inSlope = slope;
}

template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve)
{
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeLinear(curve, i);
}

int AddKeySmoothTangents(AnimationCurveTpl<float>& curve, float time, float value)
{
    const int index = curve.AddKey(KeyframeTpl<float>(time, value));
    if (index == -1)
        return -1;
    // The neighbours' chords now end at the new key, so their slopes are recomputed, overwriting
    // any set by hand.
    if (index > 0)
        RecalculateSplineSlopeT(curve, index - 1, 0.0f);
    RecalculateSplineSlopeT(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlopeT(curve, index + 1, 0.0f);
    return index;
}

int UpdateCurveKey(AnimationCurveTpl<float>& curve, int index, const KeyframeTpl<float>& key)
{
    const int count = curve.GetKeyCount();
    if (index < 0 || index >= count)
        return -1;
    // Strictly between both neighbours the order cannot break. The first and last key take the
    // path below even when their time is unchanged.
    if (index > 0 && index < count - 1
        && key.time > curve.GetKey(index - 1).time && key.time < curve.GetKey(index + 1).time)
    {
        curve.GetKey(index) = key;
        return index;
    }
    curve.RemoveKeys(curve.GetArray().begin() + index, curve.GetArray().begin() + index + 1);
    // If another key already has key.time, AddKey returns −1 and the removed key is not put back.
    return curve.AddKey(key);
}

int MoveCurveKey(AnimationCurveTpl<float>& curve, int index, KeyframeTpl<float> key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    const float oldTime = curve.GetKey(index).time;
    // Removed first so that the key cannot collide with itself and its old time is free to return
    // to.
    curve.RemoveKeys(curve.GetArray().begin() + index, curve.GetArray().begin() + index + 1);

    const int count = curve.GetKeyCount();
    const int i = curve.FindIndex(key.time);
    // A time not strictly inside the remaining range gives −1 and skips this test. With keys at 0,
    // 1 and 2, moving the middle one to 1.999999 finds segment 0 of the remaining two, sees the
    // key at 2 too close and restores time 1.
    if (i >= 0)
    {
        const auto tooClose = [&](int k) { return std::fabs(curve.GetKey(k).time - key.time) < kChordEpsilon; };
        if ((i > 0 && tooClose(i - 1)) || tooClose(i) || (i + 1 < count && tooClose(i + 1)) || tooClose(count - 1))
            key.time = oldTime;
    }
    return curve.AddKey(key);
}

template<class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() == 0)
        return;
    KeyframeTpl<T> key(time, curve.GetKey(0).value);
    key.inSlope = curve.GetKey(0).outSlope;
    key.outSlope = curve.GetKey(0).outSlope;
    // Added before the seam is smoothed, since the loop rule takes the last index as the repeat of
    // key 0; time must therefore lie past the last key.
    curve.AddKey(key);
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, curve.GetKeyCount() - 1, 0.0f);
}

template<class T>
void FitTangents(KeyframeTpl<T>& key0, KeyframeTpl<T>& key1, float t1, float t2, const T& point1, const T& point2)
{
    const float dt = key1.time - key0.time;
    double a1h, b1h, c1h, d1h, a2h, b2h, c2h, d2h;
    HermiteCooficients(t1, a1h, b1h, c1h, d1h);
    HermiteCooficients(t2, a2h, b2h, c2h, d2h);
    // b/c equals 1 − 1/t: −2 for t1 = 1/3 and −0.5 for t2 = 2/3, so r is −1.5. Equal fractions
    // give 0.
    const double r = b1h / c1h - b2h / c2h;
    // Coincident keys, or fractions that do not pin the two tangents down (a fraction
    // at 0 or 1, or both the same): zero slopes rather than infinities.
    if (std::fabs(dt) < 1.1920929e-7f || c1h == 0.0 || c2h == 0.0 || !(r != 0.0) || !std::isfinite(r))
    {
        key0.outSlope = TToArray::Zero<T>();
        key1.inSlope = TToArray::Zero<T>();
        return;
    }

    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        const double p0 = TToArray::Index(key0.value, c);
        const double p1 = TToArray::Index(key1.value, c);
        // What the tangents must contribute once the end values are taken off: b·m0 + c·m1 = a at
        // each point. Dividing each equation by its c and subtracting eliminates m1.
        const double a1 = TToArray::Index(point1, c) - a1h * p0 - d1h * p1;
        const double a2 = TToArray::Index(point2, c) - a2h * p0 - d2h * p1;
        const double m0 = (a1 / c1h - a2 / c2h) / r;
        const double m1 = (a1 - b1h * m0) / c1h;
        // m0 and m1 are per segment, slopes per second: a line from 0 to 1 over 2 seconds has m0 =
        // m1 = 1 and slopes of 0.5.
        TToArray::Index(key0.outSlope, c) = (float)(m0 / dt);
        TToArray::Index(key1.inSlope, c) = (float)(m1 / dt);
    }
}

template void RecalculateSplineSlopeT(AnimationCurveTpl<float>&, int, float);
template void RecalculateSplineSlopeT(AnimationCurveTpl<Quaternionf>&, int, float);
template void RecalculateSplineSlope(AnimationCurveTpl<float>&);
template void RecalculateSplineSlopeLoop(AnimationCurveTpl<float>&, int, float);
template void RecalculateSplineSlopeLoop(AnimationCurveTpl<Vector3f>&, int, float);
template void RecalculateSplineSlopeLoop(AnimationCurveTpl<Quaternionf>&, int, float);
template void RecalculateSplineSlopeLinear(AnimationCurveTpl<float>&);
template void RecalculateSplineSlopeLinear(AnimationCurveTpl<float>&, int);
template void AddLoopingFrame(AnimationCurveTpl<float>&, float);
template void AddLoopingFrame(AnimationCurveTpl<Vector3f>&, float);
template void AddLoopingFrame(AnimationCurveTpl<Quaternionf>&, float);
template void FitTangents(KeyframeTpl<float>&, KeyframeTpl<float>&, float, float, const float&, const float&);
template void FitTangents(KeyframeTpl<Vector3f>&, KeyframeTpl<Vector3f>&, float, float, const Vector3f&, const Vector3f&);
template void FitTangents(KeyframeTpl<Quaternionf>&, KeyframeTpl<Quaternionf>&, float, float, const Quaternionf&, const Quaternionf&);
