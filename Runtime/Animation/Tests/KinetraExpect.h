#pragma once

// Expectations on the kinetra math types that the animation tests share.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/kinetra/KinetraMath.h"

/// The first `lanes` lanes of actual within tolerance of expected.
inline void ExpectNear4(const math::_float4& expected, const math::_float4& actual, float tolerance = 1e-4f, int lanes = 4)
{
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "lane " << i;
}

/// As ExpectNear4 over x, y and z unless told otherwise (positions and directions).
inline void ExpectNear3(const math::_float4& expected, const math::_float4& actual, float tolerance, int lanes = 3)
{
    ExpectNear4(expected, actual, tolerance, lanes);
}

/// The same rotation, whatever the sign.
inline void ExpectSameRotation(const math::_float4& a, const math::_float4& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(1.0f, std::fabs(math::dot(math::normalize(a), math::normalize(b))), tolerance);
}

/// The same quaternion lane by lane, whatever the sign.
inline void ExpectSameQuaternion(const math::_float4& a, const math::_float4& b, float tolerance)
{
    const float s = math::dot(a, b) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tolerance);
    EXPECT_NEAR(a.y, s * b.y, tolerance);
    EXPECT_NEAR(a.z, s * b.z, tolerance);
    EXPECT_NEAR(a.w, s * b.w, tolerance);
}

inline bool IsIdentity(const math::trsX& x)
{
    return x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.q.x == 0 && x.q.y == 0 && x.q.z == 0 && x.q.w == 1 &&
           x.s.x == 1 && x.s.y == 1 && x.s.z == 1;
}
