#pragma once

// The fixtures and helpers of the transform space tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VectorOps.h"

namespace
{
const Quaternionf kQuarterTurnY(0, 0.70710678f, 0, 0.70710678f);

inline void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-3f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// ---------------------------------------------------------------------------
// Matrices

}
