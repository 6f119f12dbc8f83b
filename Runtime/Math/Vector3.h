/*
 * Gives the basic float vector and the free functions that do arithmetic on it component by
 * component. The length functions build on Dot: SqrMagnitude is a vector dotted with itself,
 * Magnitude is the square root of that, and Normalize divides by Magnitude. Nothing here checks
 * for zero length, so a caller that may hold a very short vector has to test for it.
 */
#pragma once

#include "Runtime/Math/FloatConversion.h"

/// Three packed 32-bit floats, x, y, z (arrays have a stride of 12 bytes).
/// Default construction gives (0, 0, 0).
class Vector3f
{
public:
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    /// Reads three floats.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // i must be 0, 1 or 2; it is not checked. The lookup counts on x, y and z lying next to each
    // other in that order.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // s is a copy, so v /= v.x divides all three components by the old x; a reference would change
    // after the first division.
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Exact comparison: 0 equals -0, and a vector holding a NaN is not equal even to itself.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static constexpr float epsilon = 0.00001f;
    static constexpr float infinity = __builtin_huge_valf();
    static const Vector3f infinityVec;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

// Another data member or a virtual function in the class would change its size and stop the build
// here.
static_assert(sizeof(Vector3f) == 12, "Vector3f must be three packed floats");

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The x axis crossed with the y axis gives the z axis; swapping a and b flips the sign, and
// parallel inputs give zero.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& a) { return Dot(a, a); }
inline float Magnitude(const Vector3f& a) { return Sqrt(Dot(a, a)); }
/// a/|a|, with no guard against zero length.
inline Vector3f Normalize(const Vector3f& a) { return a / Magnitude(a); }
/// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline Vector3f Abs(const Vector3f& a) { return Vector3f(Abs(a.x), Abs(a.y), Abs(a.z)); }
inline Vector3f min(const Vector3f& a, const Vector3f& b) { return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z)); }
inline Vector3f max(const Vector3f& a, const Vector3f& b) { return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z)); }
/// a + (b − a)·t, t not clamped.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
inline bool IsFinite(const Vector3f& a) { return IsFinite(a.x) && IsFinite(a.y) && IsFinite(a.z); }
/// True when the squared distance of a and b is at most epsilon².
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = Vector3f::epsilon)
{
    // Squares are compared to save a square root. Two infinityVec values fail this test though ==
    // accepts them, since infinity minus infinity is NaN.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
