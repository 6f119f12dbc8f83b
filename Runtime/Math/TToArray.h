#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

/// A view of the curve value types (float, Vector3f, Quaternionf) as small arrays of
/// floats, so that templated curve code can work component by component.
namespace TToArray
{
/// The number of float components of T: 1, 3 or 4.
template<class T> constexpr int CoordinateCount();
template<> constexpr int CoordinateCount<float>() { return 1; }
template<> constexpr int CoordinateCount<Vector3f>() { return 3; }
template<> constexpr int CoordinateCount<Quaternionf>() { return 4; }

/// Component i of a value; a float is its own only component, whatever i is.
template<class T> inline float& Index(T& value, int i) { return value[i]; }
template<class T> inline float Index(const T& value, int i) { return value[i]; }
template<> inline float& Index<float>(float& value, int) { return value; }
template<> inline float Index<float>(const float& value, int) { return value; }

/// The value with every component set to v (zero values have all components 0,
/// the quaternion's w included).
template<class T> T Filled(float v);
template<> inline float Filled<float>(float v) { return v; }
template<> inline Vector3f Filled<Vector3f>(float v) { return Vector3f(v, v, v); }
template<> inline Quaternionf Filled<Quaternionf>(float v) { return Quaternionf(v, v, v, v); }

template<class T> inline T Zero() { return Filled<T>(0.0f); }

/// True when no component is infinite or NaN.
template<class T> inline bool IsFiniteValue(const T& value)
{
    for (int i = 0; i < CoordinateCount<T>(); ++i)
    {
        if (!IsFinite(Index(value, i)))
            return false;
    }
    return true;
}
}
