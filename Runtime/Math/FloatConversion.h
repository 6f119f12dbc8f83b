#pragma once

// Scalar float helpers shared by the math and geometry code.

#include <cmath>

/// Pi as a 32-bit float (3.1415927).
constexpr float kPI = 3.14159265358979323846f;
/// 2·pi as a 32-bit float (6.2831855).
constexpr float kTwoPI = 6.28318530717958647692f;
/// The largest finite 32-bit float.
constexpr float kLargestFloat = 3.402823466e+38f;

inline float Abs(float v) { return std::fabs(v); }
inline double Abs(double v) { return std::fabs(v); }
inline float Sqr(float v) { return v * v; }
inline float Sqrt(float v) { return std::sqrt(v); }
inline float InvSqrt(float v) { return 1.0f / std::sqrt(v); }

inline float FloatMin(float a, float b) { return a < b ? a : b; }
inline float FloatMax(float a, float b) { return a > b ? a : b; }
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

/// a + (b − a)·t, t not clamped.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

inline float Deg2Rad(float deg) { return deg * (kPI / 180.0f); }
inline float Rad2Deg(float rad) { return rad * (180.0f / kPI); }

inline bool IsFinite(float v) { return std::isfinite(v); }

/// True when |a − b| ≤ epsilon.
inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return Abs(a - b) <= epsilon;
}

/// Brings an Euler angle (radians) near [0, 2π): below −0.0001 it gains a turn, above
/// 2π − 0.0001 it loses one; values within 0.0001 of either end stay as they are.
inline float MakeEulerAnglePositive(float a)
{
    if (a < -0.0001f)
        return a + kTwoPI;
    if (a > 6.2830853f)
        return a - kTwoPI;
    return a;
}
