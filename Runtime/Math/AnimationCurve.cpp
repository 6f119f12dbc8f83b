/*
 * Evaluates keyframe curves of floats, vectors and quaternions with cubic Hermite segments, and
 * edits their keys. A sample first tries the cached segment; on a miss, the time is wrapped or
 * clamped, the surrounding keys are found, and the segment's polynomial is stored for the next
 * call. Modes that the cache cannot express are interpolated directly from the keys. An infinite
 * slope marks a stepped segment, which holds its left key's value. The searches need keys in
 * ascending time order, and any change to keys or wrap modes must be followed by InvalidateCache,
 * or old segments keep being returned.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/RotationOrder.h"

namespace
{
// Serves as the stepped-slope marker, as the open end of a clamped cache window and as the start
// of an empty one.
const float kInfinity = std::numeric_limits<float>::infinity();

// Internal wrap modes indexed by script wrap mode 0..4; other script values clamp.
const int kToInternal[] = { kInternalDefault, kInternalClamp, kInternalRepeat, kInternalClamp, kInternalPingPong };
// Script wrap modes indexed by internal mode 0..3; other internal values read as 8.
const int kFromInternal[] = { 4, 2, 8, 0 };

// Only positive infinity counts as stepped; negative infinity and NaN do not.
inline bool IsSteppedSlope(float slope)
{
    return slope >= kInfinity;
}

// The index is unused. It lets float keys, which have no components, be tested with the same call
// as the template below.
inline bool IsStepped(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, int)
{
    return IsSteppedSlope(lhs.outSlope) || IsSteppedSlope(rhs.inSlope);
}

template<class T>
inline bool IsStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i)
{
    return IsSteppedSlope(lhs.outSlope[i]) || IsSteppedSlope(rhs.inSlope[i]);
}

// Holds w inside [first, last]; a NaN (a zero-length or non-finite wrap) becomes first.
inline float ClampIntoRange(float w, float first, float last)
{
    // Written as a negation because every comparison with NaN is false, so NaN is caught here too.
    if (!(w >= first))
        return first;
    // Rounding in the wrap can land slightly past the end.
    if (w > last)
        return last;
    return w;
}

// The time inside [first, last] that repeats t with period last − first.
inline float RepeatTime(float t, float first, float last)
{
    const float length = last - first;
    // With a range of 1 to 3 and t = 6: 5 - floor(2.5) * 2 + 1 = 2. floor also carries times
    // before the range forward: t = 0 gives -1 + 2 + 1 = 2.
    const float w = (t - first) - std::floor((t - first) / length) * length + first;
    return ClampIntoRange(w, first, last);
}
}

int ToInternalInfinity(int scriptMode)
{
    if (scriptMode >= 0 && scriptMode < (int)(sizeof(kToInternal) / sizeof(kToInternal[0])))
        return kToInternal[scriptMode];
    return kInternalClamp;
}

// Not an exact inverse of ToInternalInfinity: script modes 1 and 3 both become kInternalClamp, so
// they read back as the same value.
int FromInternalInfinity(int internalMode)
{
    if (internalMode >= 0 && internalMode < (int)(sizeof(kFromInternal) / sizeof(kFromInternal[0])))
        return kFromInternal[internalMode];
    return 8;
}

// Weights for the start value (a), start tangent (b), end tangent (c) and end value (d), with t
// running from 0 to 1. At t = 0 only a is 1 and at t = 1 only d is, so the curve passes through
// both keys. At t = 0.5 they are 0.5, 0.125, -0.125 and 0.5.
void HermiteCooficients(double t, double& a, double& b, double& c, double& d)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    a = 2.0 * t3 - 3.0 * t2 + 1.0;
    b = t3 - 2.0 * t2 + t;
    c = t3 - t2;
    d = 3.0 * t2 - 2.0 * t3;
}

// ---- Stepped segments ----

void SetupStepped(float* coeff, const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs)
{
    if (IsStepped(lhs, rhs, 0))
    {
        // Coefficients run from the cubic term down to the constant, so clearing the first three
        // leaves a flat line at the left value. It also discards the non-finite terms that an
        // infinite slope has put there.
        coeff[0] = coeff[1] = coeff[2] = 0.0f;
        coeff[3] = lhs.value;
    }
}

void SetupStepped(Vector3f* coeff, const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs)
{
    // Each axis is decided alone: x can hold its value while y and z still interpolate.
    for (int i = 0; i < 3; ++i)
    {
        if (IsStepped(lhs, rhs, i))
        {
            coeff[0][i] = coeff[1][i] = coeff[2][i] = 0.0f;
            coeff[3][i] = lhs.value[i];
        }
    }
}

void SetupStepped(Quaternionf* coeff, const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs)
{
    for (int i = 0; i < 4; ++i)
    {
        // One stepped component holds the whole rotation, because mixing held and interpolated
        // components would give a different rotation from either key's.
        if (IsStepped(lhs, rhs, i))
        {
            coeff[0] = coeff[1] = coeff[2] = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            coeff[3] = lhs.value;
            return;
        }
    }
}

// The counterpart of SetupStepped for a value that is already interpolated. It leaves the value
// alone if neither slope is stepped.
void HandleSteppedCurve(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& value)
{
    if (IsStepped(lhs, rhs, 0))
        value = lhs.value;
}

void HandleSteppedCurve(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& value)
{
    for (int i = 0; i < 3; ++i)
    {
        if (IsStepped(lhs, rhs, i))
            value[i] = lhs.value[i];
    }
}

void HandleSteppedCurve(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& value)
{
    for (int i = 0; i < 4; ++i)
    {
        if (IsStepped(lhs, rhs, i))
        {
            value = lhs.value;
            return;
        }
    }
}

// Works on each component, for quaternions too, unlike the value handling above. Components that
// are not stepped keep the tangent passed in.
template<class T>
void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& tangent)
{
    for (int i = 0; i < TToArray::CoordinateCount<T>(); ++i)
    {
        if (IsSteppedSlope(TToArray::Index(lhs.outSlope, i)) || IsSteppedSlope(TToArray::Index(rhs.inSlope, i)))
            TToArray::Index(tangent, i) = kInfinity;
    }
}

// Direct Hermite evaluation from two keys. With keys (0, 0) and (2, 4), flat slopes and t = 1, s
// is 0.5 and the result is 0.5 * 4 = 2. Infinite slopes give a non-finite result here, so the
// caller has to apply HandleSteppedCurve afterwards.
template<class T>
T InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t)
{
    const float dx = rhs.time - lhs.time;
    float s;
    T m1, m2;
    if (dx != 0.0f)
    {
        s = (t - lhs.time) / dx;
        // Slopes are per unit of time while s spans 0 to 1, so they are scaled by the segment's
        // length.
        m1 = lhs.outSlope * dx;
        m2 = dx * rhs.inSlope;
    }
    else
    {
        // Keys at the same time: s = 0 makes a = 1 and the other weights 0, so the left value is
        // returned without a division by zero.
        s = 0.0f;
        m1 = TToArray::Zero<T>();
        m2 = TToArray::Zero<T>();
    }
    const float s2 = s * s;
    const float s3 = s * s2;
    const float a = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float b = s3 - 2.0f * s2 + s;
    const float c = s3 - s2;
    const float d = 3.0f * s2 - 2.0f * s3;
    return d * rhs.value + (c * m2 + (b * m1 + a * lhs.value));
}

// ---- AnimationCurveTpl ----

template<class T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    // Index 0 is a harmless search hint. A start of infinity with an end of 0 makes a window that
    // no time falls into, so the next sample must rebuild it.
    index = 0;
    time = kInfinity;
    timeEnd = 0.0f;
    for (T& c : coeff)
        c = TToArray::Zero<T>();
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemAnimation)
    , m_PreInfinity(kInternalClamp)
    , m_PostInfinity(kInternalClamp)
    , m_RotationOrder(math::kOrderZXY)
{
}

// Horner evaluation in time since the cached start. The start already includes any repeat offset,
// so t is passed unwrapped.
template<class T>
inline T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float t) const
{
    const float u = t - cache.time;
    return ((cache.coeff[0] * u + cache.coeff[1]) * u + cache.coeff[2]) * u + cache.coeff[3];
}

// Turns the segment between two keys into a cubic in time, valid from the left key up to but not
// including the right one. timeOffset moves that window to the repeat cycle being sampled.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = timeOffset + r.time;

    float dx = r.time - l.time;
    // Keeps the divisions below finite for keys at the same time, or when lhs and rhs are the same
    // key.
    dx = std::max(dx, 0.0001f);
    const T dy = r.value - l.value;
    const T m1 = l.outSlope;
    const T m2 = r.inSlope;
    const T d1 = m1 * dx;
    const T d2 = m2 * dx;
    const float length = 1.0f / (dx * dx);

    // With keys (0, 0) and (2, 4) and flat slopes: dx = 2, dy = 4 and length = 0.25, so the
    // coefficients are -1, 3, 0 and 0. At u = 1 that gives 2, the same as InterpolateKeyframe.
    cache.coeff[0] = (d1 + d2 - dy - dy) * length / dx;
    cache.coeff[1] = (dy + dy + dy - d1 - d1 - d2) * length;
    cache.coeff[2] = m1;
    cache.coeff[3] = l.value;
    // Must come last, as it overwrites the coefficients computed from infinite slopes.
    SetupStepped(cache.coeff, l, r);
}

// Finds the keys around t, trying those near the hint first because successive samples tend to be
// close in time. Needs at least one key. lhs and rhs are the same key when t is at or past the
// last one.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs) const
{
    const int count = (int)m_Curve.size();
    const Keyframe* keys = m_Curve.data();
    const int i = hint.index;
    // A hint outside the keys (left by a caller that changed the keys without
    // invalidating) is ignored.
    if (i >= 0 && i < count)
    {
        if (t > keys[i].time)
        {
            // Tries the three segments from the hint onwards. The keys before j are already known
            // to be at or before t, so the first later key closes the segment.
            for (int j = i + 1; j <= i + 3 && j < count; ++j)
            {
                if (keys[j].time > t)
                {
                    lhs = j - 1;
                    rhs = j;
                    return;
                }
            }
        }
        else if (t >= keys[i].time)
        {
            // Here t equals the hint's time exactly; the minimum keeps rhs in the array when the
            // hint is the last key.
            lhs = i;
            rhs = std::min(i + 1, count - 1);
            return;
        }
        else if (i >= 1 && t >= keys[i - 1].time)
        {
            lhs = i - 1;
            rhs = i;
            return;
        }
        else if (i >= 2 && t >= keys[i - 2].time)
        {
            lhs = i - 2;
            rhs = i - 1;
            return;
        }
    }

    // Upper bound: the number of keys whose time is <= t.
    int low = 0;
    int n = count;
    while (n > 0)
    {
        const int half = n >> 1;
        // Equal times count as passed, so a sample on a key starts that key's segment. For times
        // 0, 1, 2 and t = 1, low ends at 2, giving keys 1 and 2.
        if (!(t < keys[low + half].time))
        {
            low += half + 1;
            n -= half + 1;
        }
        else
            n = half;
    }
    // The evaluators only ask for times in the key range; a NaN time or keys out of
    // order must still give a segment inside the curve.
    lhs = std::max(low - 1, 0);
    rhs = std::min(low, count - 1);
}

// Samples with the curve's wrap modes. Although const, it rewrites m_Cache, so concurrent calls on
// one curve need outside locking.
template<class T>
T AnimationCurveTpl<T>::Evaluate(float t) const
{
    const int count = (int)m_Curve.size();
    if (count == 1)
        return m_Curve[0].value;
    // Can come before the empty check because an invalidated cache matches no time.
    if (t >= m_Cache.time && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    if (count == 0)
        return TToArray::Zero<T>();

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    int lhs, rhs;
    // Includes the last key's own time, so in repeat mode that time already belongs to the next
    // cycle and gives the first key's value.
    if (t >= last)
    {
        if (m_PostInfinity == kInternalRepeat)
        {
            const float w = RepeatTime(t, first, last);
            FindIndexForSampling(m_Cache, w, lhs, rhs);
            // t - w is the shift between the wrapped and the real timeline. For keys at 1 and 3
            // and t = 6, w is 2, so the segment is cached as 5 to 7 and later times there hit it
            // unwrapped.
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
        }
        else if (m_PostInfinity == kInternalClamp)
        {
            m_Cache.time = last;
            m_Cache.timeEnd = kInfinity;
            m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = TToArray::Zero<T>();
            m_Cache.coeff[3] = m_Curve[count - 1].value;
        }
        else
        {
            // A mirrored cycle runs backwards, which a shifted window cannot express, so modes
            // other than repeat and clamp skip the cache.
            T output;
            EvaluateWithoutCache(t, output);
            return output;
        }
    }
    else if (t < first)
    {
        if (m_PreInfinity == kInternalRepeat)
        {
            const float w = RepeatTime(t, first, last);
            FindIndexForSampling(m_Cache, w, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
        }
        else if (m_PreInfinity == kInternalClamp)
        {
            // The window reaches 1000 below t, so nearby earlier samples hit it too; one further
            // down rebuilds it. The start does not affect the value, as only the constant term is
            // non-zero.
            m_Cache.time = t - 1000.0f;
            m_Cache.timeEnd = first;
            m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = TToArray::Zero<T>();
            m_Cache.coeff[3] = m_Curve[0].value;
        }
        else
        {
            T output;
            EvaluateWithoutCache(t, output);
            return output;
        }
    }
    else
    {
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(m_Cache, t);
}

// Ignores the wrap modes and holds the end values. It keeps its own cache because m_Cache may hold
// a repeated segment outside the key range, which would be wrong here.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t) const
{
    const int count = (int)m_Curve.size();
    if (count == 1)
        return m_Curve[0].value;
    if (t >= m_ClampCache.time && t < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, t);
    if (count == 0)
        return TToArray::Zero<T>();

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    // The last key's own time goes to the segment search, which returns that key for both sides
    // and so its value.
    if (t > last)
    {
        m_ClampCache.time = last;
        m_ClampCache.timeEnd = kInfinity;
        m_ClampCache.coeff[0] = m_ClampCache.coeff[1] = m_ClampCache.coeff[2] = TToArray::Zero<T>();
        m_ClampCache.coeff[3] = m_Curve[count - 1].value;
    }
    else if (t < first)
    {
        m_ClampCache.time = t - 1000.0f;
        m_ClampCache.timeEnd = first;
        m_ClampCache.coeff[0] = m_ClampCache.coeff[1] = m_ClampCache.coeff[2] = TToArray::Zero<T>();
        m_ClampCache.coeff[3] = m_Curve[0].value;
    }
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(m_ClampCache, t);
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    // Our choice: a curve without keys has no range to wrap into.
    if (m_Curve.empty())
        return t;

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    int mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;

    // Reached only for times outside the keys, so one comparison tells which end to hold.
    if (mode == kInternalClamp)
        return t < first ? first : last;

    const float length = last - first;
    if (mode == kInternalPingPong)
    {
        const float doubleLength = 2.0f * length;
        // Distance from the turning point within a there-and-back cycle. For a range of 1 to 3 and
        // t = 4: 3 - 0 - 2 = 1, and the result is 1 + (2 - 1) = 2, the mirror image of 4 about 3.
        const float r = (t - first) - std::floor((t - first) / doubleLength) * doubleLength - length;
        return first + (length - std::fabs(r));
    }
    // Also serves the modes not named above. A zero-length range gives NaN here, which
    // EvaluateWithoutCache turns into the first key's time.
    return (t - first) - std::floor((t - first) / length) * length + first;
}

// Reads m_Cache only as a search hint and never writes it, so the stored segment stays valid.
template<class T>
void AnimationCurveTpl<T>::EvaluateWithoutCache(float t, T& output) const
{
    const int count = (int)m_Curve.size();
    if (count == 1)
    {
        output = m_Curve[0].value;
        return;
    }
    if (count == 0)
    {
        output = TToArray::Zero<T>();
        return;
    }

    const float w = ClampIntoRange(WrapTime(t), m_Curve[0].time, m_Curve[count - 1].time);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, w, lhs, rhs);
    output = InterpolateKeyframe(m_Curve[lhs], m_Curve[rhs], w);
    HandleSteppedCurve(m_Curve[lhs], m_Curve[rhs], output);
}

// Gives the left key of the segment strictly inside the range, or -1 at or beyond either end. A
// time on an inner key belongs to the segment that ends there: times 0, 1, 2 with t = 1 give 0,
// where FindIndexForSampling gives 1.
template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    const int count = (int)m_Curve.size();
    if (count == 0 || t <= m_Curve[0].time || t >= m_Curve[count - 1].time)
        return -1;
    const Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
        [](const Keyframe& key, float time) { return key.time < time; });
    const int index = (int)(found - m_Curve.begin()) - 1;
    return std::min(index, count - 2);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(const Cache& hint, float t) const
{
    const int count = (int)m_Curve.size();
    const Keyframe* keys = m_Curve.data();
    const int i = hint.index;
    if (i >= 0 && i < count)
    {
        // The bound keeps all three forward probes inside the array; near the end the full search
        // takes over.
        if (t > keys[i].time && i + 3 < count)
        {
            if (keys[i + 1].time > t)
                return i;
            if (keys[i + 2].time > t)
                return i + 1;
            if (keys[i + 3].time > t)
                return i + 2;
        }
        else if (t <= keys[i].time && i >= 3)
        {
            if (t > keys[i - 1].time)
                return i - 1;
            if (t > keys[i - 2].time)
                return i - 2;
            if (t > keys[i - 3].time)
                return i - 3;
        }
    }
    const Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
        [](const Keyframe& key, float time) { return key.time < time; });
    const int index = (int)(found - m_Curve.begin()) - 1;
    // Unlike the overload without a hint, this has no -1 result: times outside the keys give the
    // first or last segment.
    return std::max(std::min(index, count - 2), 0);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // An inverted range, so taking the minimum and maximum with other ranges leaves those
    // unchanged.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

// Inserts at the sorted position and returns the new index. A key at an existing time is refused
// with -1 and the old key stays.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
        [](const Keyframe& k, float time) { return k.time < time; });
    if (found != m_Curve.end() && found->time == key.time)
        return -1;
    Keyframe* inserted = m_Curve.insert(found, key);
    if (inserted == nullptr)
        return -1;
    return (int)(inserted - m_Curve.begin());
}

// Removes the half-open range [first, last), which must point into m_Curve.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(Keyframe* first, Keyframe* last)
{
    InvalidateCache();
    m_Curve.erase(first, last);
}

// Compacts in place, keeping the order; out never passes key, so no unread key is overwritten.
// Slopes are not tested, because an infinite one is the valid mark of a stepped segment. The
// caller has to invalidate the caches.
template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    Keyframe* out = m_Curve.begin();
    for (const Keyframe* key = m_Curve.begin(); key != m_Curve.end(); ++key)
    {
        if (IsFinite(key->time) && TToArray::IsFiniteValue(key->value))
            *out++ = *key;
    }
    m_Curve.resize_uninitialized((size_t)(out - m_Curve.begin()));
}

// Replaces all keys in the order given. Nothing is sorted here, so the range must already ascend
// in time.
template<class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    if (first >= m_Curve.begin() && first < m_Curve.end())
    {
        // A range of our own keys: copy it aside before the array is rewritten.
        KeyframeContainer copy(MemLabel(m_Curve.get_memory_label()));
        copy.assign(first, last);
        m_Curve.assign(copy.begin(), copy.end());
    }
    else
        m_Curve.assign(first, last);
    StripInvalidKeys();
    InvalidateCache();
}

// Both caches hold values computed from the keys, so they are dropped together.
template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int mode)
{
    m_PreInfinity = ToInternalInfinity(mode);
    // The cached window may lie before the first key, where the old mode decided the value.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int mode)
{
    m_PostInfinity = ToInternalInfinity(mode);
    InvalidateCache();
}

// ---- Float curve helpers ----

void ScaleCurveValue(AnimationCurve& curve, float scale)
{
    for (Keyframe& key : curve.m_Curve)
    {
        key.value *= scale;
        // Slopes are value per time, so they scale with the values.
        key.inSlope *= scale;
        key.outSlope *= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveValue(AnimationCurve& curve, float offset)
{
    for (Keyframe& key : curve.m_Curve)
        key.value += offset;
    curve.InvalidateCache();
}

// Needs a positive scale: zero would divide the slopes by zero and a negative one would reverse
// the key order. With scale 2, a key at time 3 and slope 4 moves to time 6 and slope 2, keeping
// the shape.
void ScaleCurveTime(AnimationCurve& curve, float scale)
{
    for (Keyframe& key : curve.m_Curve)
    {
        key.time *= scale;
        key.inSlope /= scale;
        key.outSlope /= scale;
    }
    curve.InvalidateCache();
}

void OffsetCurveTime(AnimationCurve& curve, float offset)
{
    // Shifting every key equally keeps the order and the slopes, but the cached windows are in the
    // old times.
    for (Keyframe& key : curve.m_Curve)
        key.time += offset;
    curve.InvalidateCache();
}

// The template bodies are in this source file, so other files can link only against the types
// instantiated here.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

template float InterpolateKeyframe(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template Vector3f InterpolateKeyframe(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template Quaternionf InterpolateKeyframe(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, float);

template void HandleSteppedTangent(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float&);
template void HandleSteppedTangent(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, Vector3f&);
template void HandleSteppedTangent(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, Quaternionf&);
