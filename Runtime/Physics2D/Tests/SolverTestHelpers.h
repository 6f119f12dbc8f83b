#pragma once

// Small builders and checks shared by the solver tests.

#include <gtest/gtest.h>

#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

inline b2Transform At(float x, float y, float angle = 0.0f)
{
    return b2Transform(b2Vec2(x, y), b2Rotation(angle));
}

inline void ExpectVec(const b2Vec2& expected, const b2Vec2& actual, float tolerance, const char* what = "")
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
}

inline b2CircleShape Circle(float radius)
{
    b2CircleShape c;
    c.m_radius = radius;
    return c;
}

inline b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    p.SetAsBox(hx, hy);
    return p;
}

/// Restores the solver's run-time tunables after each test.
class SolverTunablesTest : public ::testing::Test
{
protected:
    void TearDown() override { ResetTunables(); }
};
