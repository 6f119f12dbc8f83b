#pragma once

#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/TToArray.h"

/// One key of an animation curve: a time, a value and the slopes (value per second)
/// arriving from the left and leaving to the right. A slope component of +infinity
/// makes its segment stepped.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(TToArray::Zero<T>()), inSlope(TToArray::Zero<T>()), outSlope(TToArray::Zero<T>()) {}
    /// Both slopes zero.
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(TToArray::Zero<T>()), outSlope(TToArray::Zero<T>()) {}
};

/// Internal wrap modes, as stored in m_PreInfinity and m_PostInfinity.
enum InternalWrapMode
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
    kInternalDefault = 3
};

/// Script wrap mode (0 default, 1 and 8 clamp, 2 loop, 4 ping-pong) to internal mode.
int ToInternalInfinity(int scriptMode);
/// Internal mode back to a script wrap mode.
int FromInternalInfinity(int internalMode);

/// A curve of keys sorted by strictly increasing time, evaluated by cubic Hermite
/// interpolation with a wrap mode on either side. Instantiated for float, Vector3f and
/// Quaternionf (component-wise; quaternion results are never normalised).
/// Evaluate and EvaluateClamp write their caches although const: one curve is
/// evaluated by one thread at a time.
template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe, 4> KeyframeContainer;

    /// One segment as a cubic polynomial in u = t − time, highest power first,
    /// valid for time ≤ t < timeEnd. Invalid: index 0 and time +infinity.
    struct Cache
    {
        int index;
        float time;
        float timeEnd;
        T coeff[4];

        Cache() { Invalidate(); }
        void Invalidate();
    };

    AnimationCurveTpl();

    /// The value at t through m_Cache and the wrap modes.
    T Evaluate(float t) const;
    /// The value at t held inside the key range, through m_ClampCache.
    T EvaluateClamp(float t) const;
    /// The value at t through WrapTime; writes no cache.
    void EvaluateWithoutCache(float t, T& output) const;
    /// t brought into the key range by the wrap modes; t unchanged for a curve without keys.
    float WrapTime(float t) const;

    /// lhs = the last key at or before t, rhs = lhs + 1 (or the last key), searching
    /// near the hint first.
    void FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs) const;
    /// Fills cache with the segment from key lhs to key rhs, shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    /// The segment containing t for editing; −1 when empty or t is not strictly inside
    /// the key range. A time equal to an inner key gives the segment ending there.
    int FindIndex(float t) const;
    /// As FindIndex, searching near hint.index first; never −1 (clamped to [0, n − 2]).
    int FindIndex(const Cache& hint, float t) const;

    /// (first key time, last key time); (+infinity, −infinity) without keys.
    std::pair<float, float> GetRange() const;

    /// Inserts in time order and returns the new index; −1 (nothing inserted) when a key
    /// has exactly that time. Invalidates the caches either way.
    int AddKey(const Keyframe& key);
    /// Erases [first, last) of the key array.
    void RemoveKeys(Keyframe* first, Keyframe* last);
    /// Removes keys with a non-finite time or value; leaves the caches to the caller.
    void StripInvalidKeys();
    /// Replaces the keys with [first, last) (assumed in time order), drops non-finite
    /// keys and invalidates the caches.
    void Assign(const Keyframe* first, const Keyframe* last);
    /// Replaces the keys with the one key (dropped when not finite).
    void Assign(const Keyframe& key) { Assign(&key, &key + 1); }
    void InvalidateCache();

    /// Takes a script wrap mode.
    void SetPreInfinity(int mode);
    void SetPostInfinity(int mode);
    /// Returns a script wrap mode.
    int GetPreInfinity() const { return FromInternalInfinity(m_PreInfinity); }
    int GetPostInfinity() const { return FromInternalInfinity(m_PostInfinity); }

    int GetKeyCount() const { return (int)m_Curve.size(); }
    Keyframe& GetKey(int index) { return m_Curve[index]; }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    KeyframeContainer& GetArray() { return m_Curve; }
    const KeyframeContainer& GetArray() const { return m_Curve; }

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
    int m_RotationOrder;

private:
    T EvaluateCache(const Cache& cache, float t) const;
};

typedef KeyframeTpl<float> Keyframe;
typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

/// Zeroes the polynomial of the stepped components and holds lhs's value there
/// (quaternions: the whole value when any component is stepped).
void SetupStepped(float* coeff, const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs);
void SetupStepped(Vector3f* coeff, const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs);
void SetupStepped(Quaternionf* coeff, const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs);

/// Replaces an interpolated value by lhs's value where the segment is stepped.
void HandleSteppedCurve(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& value);
void HandleSteppedCurve(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& value);
void HandleSteppedCurve(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& value);

/// Sets the stepped components of a tangent to +infinity (per component for every T).
template<class T>
void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& tangent);

/// Hermite interpolation of one segment at time t, without the stepped rule.
template<class T>
T InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t);

/// The cubic Hermite basis at t: a weighs the left value, b the left tangent,
/// c the right tangent and d the right value.
void HermiteCooficients(double t, double& a, double& b, double& c, double& d);

/// Multiplies every value and slope by scale.
void ScaleCurveValue(AnimationCurve& curve, float scale);
void OffsetCurveValue(AnimationCurve& curve, float offset);
/// Multiplies every time by scale and divides the slopes by it (scale > 0).
void ScaleCurveTime(AnimationCurve& curve, float scale);
void OffsetCurveTime(AnimationCurve& curve, float offset);
