/*
 * Cuts a time range out of a curve and merges float curves into the components of a vector or
 * quaternion curve. Both jobs rest on CalculateInbetweenKey, which creates a key on an existing
 * segment with the segment's value and slope there, so that splitting keeps the shape.
 * CombineCurve is meant to be called once per component on the same destination: the first call
 * copies the keys, and later ones add missing times and fill in their component.
 */
#include "Runtime/Math/CurveClipping.h"

#include <algorithm>
#include <cmath>

namespace
{
// Serves both as the snapping distance for a clip's ends and as the length up to which a clip is
// refused.
const float kClipTolerance = 0.001f;
const float kCombineTolerance = 0.000002f;

// The key of curve nearest to t (ties to the lower index); t lies in the key range.
template<class T>
int FindNearestKey(const AnimationCurveTpl<T>& curve, float t)
{
    const int count = curve.GetKeyCount();
    const KeyframeTpl<T>* begin = curve.GetArray().begin();
    const KeyframeTpl<T>* found = std::lower_bound(begin, curve.GetArray().end(), t,
        [](const KeyframeTpl<T>& key, float time) { return key.time < time; });
    const int k = (int)(found - begin);
    if (k == count)
        return count - 1;
    // The search gives the first key at or after t, so the nearest is that one or the one before.
    // With keys at 0, 1 and 3, t = 1.5 compares 3 with 1 and picks index 1.
    const int below = std::max(k - 1, 0);
    if (std::fabs(curve.GetKey(k).time - t) < std::fabs(curve.GetKey(below).time - t))
        return k;
    return below;
}

// The key for one end of a clip: a copy of the nearest key when t is within the
// tolerance of it (withinTolerance set), else the in-between key at t. False only when
// t lies in no segment (keys out of order).
template<class T>
bool MakeClipEndKey(const AnimationCurveTpl<T>& curve, float t, int nearest, KeyframeTpl<T>& key, bool& withinTolerance)
{
    if (std::fabs(t - curve.GetKey(nearest).time) <= kClipTolerance)
    {
        // The copy keeps its own time and both its slopes, so a snapped end can lie up to the
        // tolerance away from t.
        key = curve.GetKey(nearest);
        withinTolerance = true;
        return true;
    }
    withinTolerance = false;
    const int j = curve.FindIndex(t);
    if (j < 0)
        return false;
    key = CalculateInbetweenKey(curve.GetKey(j), curve.GetKey(j + 1), t);
    return true;
}
}

template<class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    const float dx = rhs.time - lhs.time;
    const float s = (time - lhs.time) / dx;
    // Outside the segment the end value is held with zero slopes. CombineCurve relies on this for
    // times beyond the other curve's keys.
    if (s < -0.00001f)
        return KeyframeTpl<T>(time, lhs.value);
    if (s > 1.00001f)
        return KeyframeTpl<T>(time, rhs.value);

    const T m1 = lhs.outSlope * dx;
    const T m2 = rhs.inSlope * dx;
    const float s2 = s * s;
    // The derivative is taken over the fraction s, hence the division by dx below. From (0, 0) to
    // (2, 4) with slopes 2, m1 and m2 are 4; at s = 0.5 this gives −1 − 1 + 6 = 4, and 4 / 2 = 2.
    const T derivative = (6.0f * s2 - 6.0f * s) * lhs.value + (3.0f * s2 - 4.0f * s + 1.0f) * m1
        + (3.0f * s2 - 2.0f * s) * m2 + (6.0f * s - 6.0f * s2) * rhs.value;

    T slope;
    if (dx > 1.7453293e-7f)
        slope = derivative / dx;
    else
        slope = TToArray::Filled<T>(5729578.0f);
    // Infinite slopes spoil the arithmetic above, so the stepped components are overwritten
    // afterwards: the slope becomes +infinity and, further down, the value becomes that of lhs.
    // Both halves of a split step thus stay stepped.
    HandleSteppedTangent(lhs, rhs, slope);

    KeyframeTpl<T> key(time, InterpolateKeyframe(lhs, rhs, time));
    HandleSteppedCurve(lhs, rhs, key.value);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

template<class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end)
{
    const int count = source.GetKeyCount();
    if (count == 0)
        return false;

    const std::pair<float, float> range = source.GetRange();
    const float s = std::min(std::max(start, range.first), range.second);
    const float e = std::min(std::max(end, range.first), range.second);
    // A NaN bound, or a reversed range, would give keys out of time order.
    if (std::isnan(s) || std::isnan(e) || s > e)
        return false;

    int i0 = FindNearestKey(source, s);
    int i1 = FindNearestKey(source, e);
    if (std::fabs(s - e) <= kClipTolerance)
        return false;

    KeyframeTpl<T> firstKey, lastKey;
    bool withinTolerance;
    if (!MakeClipEndKey(source, s, i0, firstKey, withinTolerance))
        return false;
    // i0 becomes the first source key to copy and i1 the one past the last; keys already used as
    // ends are left out. With keys at 0, 1, 2 and 3, clipping 0.5 to 2.5 gives i0 = 1 and i1 = 3,
    // so keys 1 and 2 go between the two new ends.
    if (withinTolerance || source.GetKey(i0).time < s)
        ++i0;
    if (!MakeClipEndKey(source, e, i1, lastKey, withinTolerance))
        return false;
    if (!withinTolerance && source.GetKey(i1).time < e)
        ++i1;

    dynamic_array<KeyframeTpl<T>, 4> keys(kMemTempAlloc);
    keys.reserve((size_t)std::max(i1 - i0, 0) + 2);
    keys.push_back(firstKey);
    for (int i = i0; i < i1; ++i)
        keys.push_back(source.GetKey(i));
    keys.push_back(lastKey);
    // Shifted by the requested start, not the clamped one: with a first key at 1 and start 0, the
    // clip's first key stays at 1.
    for (KeyframeTpl<T>& key : keys)
        key.time -= start;

    // The source is no longer read here, so destination may be the same curve. Wrap modes are not
    // copied.
    destination.Assign(keys.begin(), keys.end());
    destination.InvalidateCache();
    return true;
}

template<class T>
void CombineCurve(const AnimationCurveTpl<float>& source, int component, AnimationCurveTpl<T>& destination)
{
    if (component < 0 || component >= TToArray::CoordinateCount<T>())
        return;

    if (component == 0)
    {
        destination.SetPreInfinity(source.GetPreInfinity());
        destination.SetPostInfinity(source.GetPostInfinity());
    }

    const int sourceCount = source.GetKeyCount();
    if (destination.GetKeyCount() == 0)
    {
        destination.GetArray().resize_uninitialized(sourceCount);
        for (int i = 0; i < sourceCount; ++i)
        {
            const KeyframeTpl<float>& from = source.GetKey(i);
            KeyframeTpl<T> key(from.time, TToArray::Zero<T>());
            TToArray::Index(key.value, component) = from.value;
            TToArray::Index(key.inSlope, component) = from.inSlope;
            TToArray::Index(key.outSlope, component) = from.outSlope;
            // The elements are uninitialised after the resize, so a whole key is assigned, with
            // the other components zero.
            destination.GetKey(i) = key;
        }
        destination.InvalidateCache();
        destination.m_RotationOrder = source.m_RotationOrder;
        return;
    }

    typename AnimationCurveTpl<T>::Cache destinationHint;
    AnimationCurveTpl<float>::Cache sourceHint;

    // Give the destination a key at every source key time.
    for (int i = 0; i < sourceCount; ++i)
    {
        const float ts = source.GetKey(i).time;
        bool added = false;
        if (destination.GetKeyCount() < 2)
        {
            // A single key has no segment to split; its copy at ts continues the constant value.
            KeyframeTpl<T> key = destination.GetKey(0);
            key.time = ts;
            added = destination.AddKey(key) != -1;
        }
        else
        {
            // The result is clamped to [0, n − 2], so j + 1 is a valid key even when ts lies
            // outside the range.
            const int j = destination.FindIndex(destinationHint, ts);
            destinationHint.index = j;
            destinationHint.time = destination.GetKey(j).time;
            if (std::fabs(ts - destination.GetKey(j).time) > kCombineTolerance
                && std::fabs(ts - destination.GetKey(j + 1).time) > kCombineTolerance)
            {
                const KeyframeTpl<T> key = CalculateInbetweenKey(destination.GetKey(j), destination.GetKey(j + 1), ts);
                added = destination.AddKey(key) != -1;
            }
        }
        // An insertion shifts later indices, so the remembered segment may no longer match.
        if (added)
            destinationHint.Invalidate();
    }

    // Write the component into every destination key.
    for (int i = 0; i < destination.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& target = destination.GetKey(i);
        const float td = target.time;
        // Stays zero for a source without keys, which clears the component.
        KeyframeTpl<float> from(td, 0.0f);
        if (sourceCount == 1)
            from = KeyframeTpl<float>(td, source.GetKey(0).value);
        else if (sourceCount >= 2)
        {
            const int j = source.FindIndex(sourceHint, td);
            sourceHint.index = j;
            sourceHint.time = source.GetKey(j).time;
            // Copying a matching key preserves differing in and out slopes, which an in-between
            // key would merge into one.
            if (std::fabs(td - source.GetKey(j).time) <= kCombineTolerance)
                from = source.GetKey(j);
            else if (std::fabs(td - source.GetKey(j + 1).time) <= kCombineTolerance)
                from = source.GetKey(j + 1);
            else
                from = CalculateInbetweenKey(source.GetKey(j), source.GetKey(j + 1), td);
        }
        TToArray::Index(target.value, component) = from.value;
        TToArray::Index(target.inSlope, component) = from.inSlope;
        TToArray::Index(target.outSlope, component) = from.outSlope;
    }
    // The keys were written through references, which leaves cached polynomials outdated.
    destination.InvalidateCache();
}

template KeyframeTpl<float> CalculateInbetweenKey(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> CalculateInbetweenKey(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> CalculateInbetweenKey(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, float);
template bool ClipAnimationCurve(const AnimationCurveTpl<float>&, AnimationCurveTpl<float>&, float, float);
template bool ClipAnimationCurve(const AnimationCurveTpl<Vector3f>&, AnimationCurveTpl<Vector3f>&, float, float);
template bool ClipAnimationCurve(const AnimationCurveTpl<Quaternionf>&, AnimationCurveTpl<Quaternionf>&, float, float);
template void CombineCurve(const AnimationCurveTpl<float>&, int, AnimationCurveTpl<Vector3f>&);
template void CombineCurve(const AnimationCurveTpl<float>&, int, AnimationCurveTpl<Quaternionf>&);
