/*
 * Provides a two-float vector with component-wise arithmetic, a dot product and lengths built on
 * that product. The compound operators change the vector in place and return it, while the free
 * operators build new values.
 */
#pragma once

#include "Runtime/Math/FloatConversion.h"

/// Two 32-bit floats, x then y. Default construction gives (0, 0).
class Vector2f
{
public:
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // The index must be 0 or 1, as nothing checks it; indexing relies on y directly following x,
    // so keep the members adjacent and in this order.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    // Exact comparison without epsilon: 0 equals -0, and a vector holding NaN differs even from
    // itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static constexpr float epsilon = 0.00001f;
    static constexpr float infinity = __builtin_huge_valf();
    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& a) { return Dot(a, a); }
// (3, 4) gives Sqrt(9 + 16) = 5. Components around 1e20 overflow to infinity when squared.
inline float Magnitude(const Vector2f& a) { return Sqrt(Dot(a, a)); }
