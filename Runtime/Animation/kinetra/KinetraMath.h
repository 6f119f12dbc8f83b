#pragma once

// The value types of the animation runtime and the approximations its
// evaluation uses (quaternions are x, y, z, w with w the scalar part).

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

namespace math
{
/// One float held in all four lanes.
struct _float1 : _float4
{
    _float1() {}
    _float1(float v) : _float4(v, v, v, v) {}
    float tofloat() const { return x; }
};

inline float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline uint32_t FloatToBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

/// The fractional and whole parts of x, the bits of std::modf for every float (the fraction carries x's
/// sign, an infinity's is a signed zero, a NaN gives NaN for both), read off x's bits without the library
/// call: for 1 <= |x| < 2^23 the whole part is x with its fraction bits cleared, and the difference is exact.
inline float modf(float x, float& whole)
{
    const uint32_t bits = FloatToBits(x);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t sign = bits & 0x80000000u;
    if (exponent < 127u)
    {
        whole = BitsToFloat(sign);
        return x;
    }
    if (exponent >= 150u)
    {
        whole = x;
        return x != x ? x : BitsToFloat(sign);
    }
    const uint32_t fractionBits = 0x007FFFFFu >> (exponent - 127u);
    if ((bits & fractionBits) == 0)
    {
        whole = x;
        return BitsToFloat(sign);
    }
    whole = BitsToFloat(bits & ~fractionBits);
    return x - whole;
}

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;

inline _float4 quatIdentity() { return _float4(0, 0, 0, 1); }
inline _float4 quatConj(const _float4& q) { return _float4(-q.x, -q.y, -q.z, q.w); }
/// The Hamilton product a x b.
inline _float4 quatMul(const _float4& a, const _float4& b)
{
    return _float4(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
                   a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                   a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                   a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}
/// v rotated by the unit quaternion q (w of the result is v.w).
inline _float4 quatMulVec(const _float4& q, const _float4& v)
{
    const _float4 u(q.x, q.y, q.z, 0.0f);
    const _float4 t = cross(u, v) * 2.0f;
    _float4 r = v + t * q.w + cross(u, t);
    r.w = v.w;
    return r;
}

/// The approximate 1/sqrt(x): the hardware estimate scaled by 0.99999982,
/// capped at the largest float, then one Newton step.
inline float rsqrt(float x)
{
    float r = rsqrt_estimate(x) * BitsToFloat(0x3F7FFFFDu);
    const float cap = BitsToFloat(0x7F7FFFFFu);
    r = r < cap ? r : cap;
    return r * 0.5f * (BitsToFloat(0x40400001u) - x * r * r);
}
/// v scaled to unit length over all four lanes (a zero vector gives non-finite lanes).
inline _float4 normalize(const _float4& v) { return v * rsqrt(dot(v, v)); }
/// The x, y, z part scaled to unit length; w 0.
inline _float4 normalize3(const _float4& v)
{
    const _float4 u(v.x, v.y, v.z, 0.0f);
    return u * rsqrt(dot(u, u));
}
inline float length3(const _float4& v) { return std::sqrt(dot3(v, v)); }
/// Normalisation that gives the identity for a quaternion of zero length (a
/// rotation between opposite directions has no defined axis).
inline _float4 quatNormalizeSafe(const _float4& q)
{
    const float d = dot(q, q);
    if (!(d > FLT_MIN))
        return quatIdentity();
    return q * rsqrt(d);
}
/// The unnormalised rotation from u to v: (u x v, |u||v| + u.v).
inline _float4 quatBetween(const _float4& u, const _float4& v)
{
    const _float4 c = cross(u, v);
    return _float4(c.x, c.y, c.z, length3(u) * length3(v) + dot3(u, v));
}
/// The sign of the dot product as a factor: -1 when its sign bit is set, else 1.
inline float signOfDot(const _float4& a, const _float4& b)
{
    return std::signbit(dot(a, b)) ? -1.0f : 1.0f;
}
/// normalise(p + (s q - p) f) with s the sign of dot(p, q).
inline _float4 quatLerp(const _float4& p, const _float4& q, float f)
{
    const _float4 sq = q * signOfDot(p, q);
    return normalize(p + (sq - p) * f);
}

/// Translation, rotation and scale (48 bytes); identity t 0, q (0,0,0,1), s 1.
struct trsX
{
    _float4 t;
    _float4 q;
    _float4 s;

    trsX() : t(0, 0, 0, 0), q(0, 0, 0, 1), s(1, 1, 1, 1) {}
    trsX(const _float4& inT, const _float4& inQ, const _float4& inS) : t(inT), q(inQ), s(inS) {}

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

/// Three columns of the rotation-and-scale matrix, then the translation (64 bytes).
struct affineX
{
    _float4 c0, c1, c2, t;

    affineX() : c0(1, 0, 0, 0), c1(0, 1, 0, 0), c2(0, 0, 1, 0), t(0, 0, 0, 0) {}
};

/// The rotation matrix of a unit quaternion as three columns.
inline void quatToMatrix(const _float4& q, _float4& c0, _float4& c1, _float4& c2)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    c0 = _float4(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0);
    c1 = _float4(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0);
    c2 = _float4(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0);
}

/// The rotation whose axes are the columns X, Y, Z (normalised).
inline _float4 quatFromMatrixColumns(const _float4& X, const _float4& Y, const _float4& Z)
{
    const float m00 = X.x, m10 = X.y, m20 = X.z;
    const float m01 = Y.x, m11 = Y.y, m21 = Y.z;
    const float m02 = Z.x, m12 = Z.y, m22 = Z.z;
    _float4 q;
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = _float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
        else
            q = _float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    }
    else
    {
        if (m11 - m22 >= 0.0f)
            q = _float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
        else
            q = _float4(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    }
    return normalize(q);
}

inline affineX trsToAffine(const trsX& x)
{
    affineX a;
    quatToMatrix(x.q, a.c0, a.c1, a.c2);
    a.c0 *= x.s.x;
    a.c1 *= x.s.y;
    a.c2 *= x.s.z;
    a.t = x.t;
    return a;
}

/// a.b with b expressed in a's space.
inline trsX mul(const trsX& a, const trsX& b)
{
    trsX r;
    r.t = a.t + quatMulVec(a.q, a.s * b.t);
    r.q = normalize(quatMul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}
/// The b for which mul(a, b) == g (componentwise divisions by a's scale).
inline trsX invMul(const trsX& a, const trsX& g)
{
    trsX r;
    r.t = quatMulVec(quatConj(a.q), g.t - a.t) / a.s;
    r.q = normalize(quatMul(quatConj(a.q), g.q));
    r.s = g.s / a.s;
    return r;
}

inline _float4 mulMatVec(const affineX& m, const _float4& v)
{
    return m.c0 * v.x + m.c1 * v.y + m.c2 * v.z;
}
inline affineX mul(const affineX& a, const affineX& b)
{
    affineX r;
    r.c0 = mulMatVec(a, b.c0);
    r.c1 = mulMatVec(a, b.c1);
    r.c2 = mulMatVec(a, b.c2);
    r.t = mulMatVec(a, b.t) + a.t;
    return r;
}
/// The b for which mul(a, b) == g; a's 3x3 part inverted from its cofactors,
/// or taken as the identity when |determinant| < 1e-6.
inline affineX invMul(const affineX& a, const affineX& g)
{
    // rows of the inverse: cross products of the columns divided by the determinant
    const _float4 r0 = cross(a.c1, a.c2);
    const _float4 r1 = cross(a.c2, a.c0);
    const _float4 r2 = cross(a.c0, a.c1);
    const float det = dot3(a.c0, r0);
    affineX inv;
    if (std::fabs(det) >= 1e-6f)
    {
        const float k = 1.0f / det;
        inv.c0 = _float4(r0.x, r1.x, r2.x, 0) * k;
        inv.c1 = _float4(r0.y, r1.y, r2.y, 0) * k;
        inv.c2 = _float4(r0.z, r1.z, r2.z, 0) * k;
    }
    affineX r;
    r.c0 = mulMatVec(inv, g.c0);
    r.c1 = mulMatVec(inv, g.c1);
    r.c2 = mulMatVec(inv, g.c2);
    r.t = mulMatVec(inv, g.t - a.t);
    return r;
}

// Polynomial approximations of the evaluation.

/// Per Euler rotation order (0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX; the
/// first listed applied first) the two sign rows L0, L1 of its quaternion.
constexpr _float4 kRotationOrderLUT[12] = {
    _float4(1, 1, 1, 1),  _float4(-1, 1, -1, 1), // 0 XYZ
    _float4(1, 1, 1, 1),  _float4(1, 1, -1, -1), // 1 XZY
    _float4(1, -1, 1, 1), _float4(-1, 1, 1, 1),  // 2 YZX
    _float4(1, 1, 1, 1),  _float4(-1, 1, 1, -1), // 3 YXZ
    _float4(1, -1, 1, 1), _float4(1, 1, -1, 1),  // 4 ZXY
    _float4(1, -1, 1, 1), _float4(1, 1, 1, -1),  // 5 ZYX
};


/// (p[0], p[1], p[2], w) with the three floats' bits as they are, loaded into the lanes at once. (Built from
/// the floats one by one, the vector is put together on the stack by two 8-byte stores and read back as one
/// 16-byte load, which the processor cannot forward from them: the load waits until both have left the store
/// buffer.)
inline _float4 loadFloat3(const float* p, float w)
{
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    const __m128 zw = _mm_unpacklo_ps(_mm_load_ss(p + 2), _mm_set_ss(w));
    return _float4(_mm_movelh_ps(xy, zw));
}

/// The integer nearest to t, ties to even: std::nearbyint in the default rounding mode, without its library
/// call (and the spills around it in the callers' loops). Below 2^23 the sum with 2^23 rounds |t| to an
/// integer and the difference is exact; from 2^23 on every float is an integer (NaN and infinities stay).
inline float nearestInteger(float t)
{
    const float a = std::fabs(t);
    if (!(a < 8388608.0f))
        return t;
    return std::copysign((a + 8388608.0f) - 8388608.0f, t);
}
/// S(r) = r (6.2831855 - 41.283184 r^2 + 76.03546 r^4).
inline float sinPolyS(float r)
{
    const float r2 = r * r;
    return r * (6.2831855f - 41.283184f * r2 + 76.03546f * r2 * r2);
}
/// Cosine of h, |h| <= pi.
inline float cosApprox(float h)
{
    const float t = h * (1.0f / (2.0f * kPi));
    return sinPolyS(0.25f - std::fabs(t - nearestInteger(t)));
}
/// Sine of h, |h| <= pi.
inline float sinApprox(float h)
{
    const float t = h * (1.0f / (2.0f * kPi)) - 0.25f;
    return sinPolyS(0.25f - std::fabs(t - nearestInteger(t)));
}
inline float asinApprox(float c)
{
    const float a = std::fabs(c);
    const float r = 1.57046f - (1.57046f - 0.202755f * a + 0.0472596f * c * c) * std::sqrt(1.0f - a);
    return std::copysign(r, c);
}
inline float acosApprox(float c) { return 1.5707964f - asinApprox(c); }
/// The two-argument arctangent of the Euler read-out.
inline float atan2Approx(float y, float x)
{
    const float a = std::fabs(y), b = std::fabs(x);
    float mx = a > b ? a : b;
    mx = mx > 1.17549435e-38f ? mx : 1.17549435e-38f;
    const float m = (a < b ? a : b) / mx;
    float p = m * (0.97056276f - 0.18951416f * m * m);
    if (b < a)
        p = 1.5707964f - p;
    if (x < 0)
        p = 3.1415927f - p;
    return std::copysign(p, y);
}
/// The rotation of Euler angles (radians) in one of the six orders, from the
/// half angles' approximate sines and cosines; not normalised further.
inline _float4 eulerToQuat(const _float4& euler, int order)
{
    // The three half angles' cosines and sines side by side in the lanes: each lane takes the steps of
    // cosApprox and sinApprox in their order (the same bits), without their chains one after the other.
    const __m128 half = _mm_mul_ps(euler.eval(), _mm_set1_ps(0.5f));
    const __m128 turns = _mm_mul_ps(half, _mm_set1_ps(1.0f / (2.0f * kPi)));
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 big = _mm_set1_ps(8388608.0f);
    auto poly = [&](__m128 t) {
        // sinPolyS(0.25 - |t - nearestInteger(t)|), lane by lane.
        const __m128 a = _mm_andnot_ps(signBit, t);
        const __m128 rounded = _mm_or_ps(_mm_sub_ps(_mm_add_ps(a, big), big), _mm_and_ps(signBit, t));
        const __m128 small = _mm_cmplt_ps(a, big);
        const __m128 whole = _mm_or_ps(_mm_and_ps(small, rounded), _mm_andnot_ps(small, t));
        const __m128 r = _mm_sub_ps(_mm_set1_ps(0.25f), _mm_andnot_ps(signBit, _mm_sub_ps(t, whole)));
        const __m128 r2 = _mm_mul_ps(r, r);
        const __m128 sum = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(6.2831855f), _mm_mul_ps(_mm_set1_ps(41.283184f), r2)),
                                      _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(76.03546f), r2), r2));
        return _float4(_mm_mul_ps(r, sum));
    };
    const _float4 cosines = poly(turns);
    const _float4 sines = poly(_mm_sub_ps(turns, _mm_set1_ps(0.25f)));
    const float cx = cosines.x, sx = sines.x;
    const float cy = cosines.y, sy = sines.y;
    const float cz = cosines.z, sz = sines.z;
    const _float4 p(cz * sx, sx * sz, sz * cx, cx * cz);
    const _float4 swapped(p.z, p.w, p.x, p.y);
    const _float4& l0 = kRotationOrderLUT[2 * order];
    const _float4& l1 = kRotationOrderLUT[2 * order + 1];
    return p * l0 * cy + l1 * swapped * sy;
}
/// x^4 for 0 <= x <= 1 through a base-2 logarithm and power: exactly 0 at 0 and 1 at 1.
inline float pow4Approx(float x)
{
    const uint32_t bits = FloatToBits(x);
    const int e = (int)((bits >> 23) & 0xFF) - 127;
    const float m = BitsToFloat((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    float y = 4.0f * ((float)e + m * (1.4379071f + m * (-0.6322882f + 0.19438113f * m)));
    y = y > -127.0f ? y : -127.0f;
    const float fl = std::floor(y);
    const float f = y - fl;
    const float p2 = BitsToFloat((uint32_t)((int)fl + 127) << 23);
    return p2 * (1.0f + 0.6822701f * f + 0.31772992f * f * f);
}
}

template<>
struct SerializeTraits<math::_float4>
{
    typedef math::_float4 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "float4"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<math::trsX> : SerializeTraitsForPlainStruct<math::trsX>
{
    static constexpr size_t MinimumStreamedSize() { return 48; }
};
