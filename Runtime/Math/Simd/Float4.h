#pragma once

#include <xmmintrin.h>

namespace math
{
/// Four 32-bit floats x, y, z, w in one 16-byte aligned vector register's layout.
struct alignas(16) _float4
{
    float x, y, z, w;

    constexpr _float4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr _float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit _float4(__m128 v) { _mm_store_ps(&x, v); }

    /// The four lanes as an SSE register.
    __m128 eval() const { return _mm_load_ps(&x); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    _float4& operator+=(const _float4& b) { return *this = _float4(_mm_add_ps(eval(), b.eval())); }
    _float4& operator-=(const _float4& b) { return *this = _float4(_mm_sub_ps(eval(), b.eval())); }
    _float4& operator*=(const _float4& b) { return *this = _float4(_mm_mul_ps(eval(), b.eval())); }
    _float4& operator*=(float s) { return *this = _float4(_mm_mul_ps(eval(), _mm_set1_ps(s))); }
};

static_assert(sizeof(_float4) == 16, "_float4 must be four packed floats");

// Componentwise arithmetic.
inline _float4 operator+(const _float4& a, const _float4& b) { return _float4(_mm_add_ps(a.eval(), b.eval())); }
inline _float4 operator-(const _float4& a, const _float4& b) { return _float4(_mm_sub_ps(a.eval(), b.eval())); }
inline _float4 operator*(const _float4& a, const _float4& b) { return _float4(_mm_mul_ps(a.eval(), b.eval())); }
inline _float4 operator/(const _float4& a, const _float4& b) { return _float4(_mm_div_ps(a.eval(), b.eval())); }
inline _float4 operator*(const _float4& a, float s) { return _float4(_mm_mul_ps(a.eval(), _mm_set1_ps(s))); }
inline _float4 operator*(float s, const _float4& a) { return a * s; }
inline _float4 operator-(const _float4& a) { return _float4(-a.x, -a.y, -a.z, -a.w); }

/// Sum of the four lane products.
inline float dot(const _float4& a, const _float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Sum of the x, y and z lane products.
inline float dot3(const _float4& a, const _float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// The cross product of the x, y, z parts; w is 0.
inline _float4 cross(const _float4& a, const _float4& b)
{
    return _float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
/// The hardware estimate of 1/sqrt(x) (about 12 bits; the exact bits differ between processors).
inline float rsqrt_estimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }
}
