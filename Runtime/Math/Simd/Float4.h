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
};

static_assert(sizeof(_float4) == 16, "_float4 must be four packed floats");
}
