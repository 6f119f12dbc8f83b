/*
 * Checks the solver's small building blocks against values worked out by hand: vector and matrix
 * arithmetic, sweeps, boxes, the tunables, the timer and the debug-draw flags. Most tests build
 * their inputs locally, call one operation and compare the result, exactly where the arithmetic is
 * exact in float and within a tolerance where it rounds. The tunables are the exception: they are
 * global variables, so their test resets them before reading and again after changing them. The
 * timer test reads the real clock and therefore allows a margin for delays.
 */
#include <gtest/gtest.h>

#include <sys/time.h>

#include "Runtime/Physics2D/solver/b2Draw.h"
#include "Runtime/Physics2D/solver/b2Math.h"
#include "Runtime/Physics2D/solver/b2Timer.h"

// Normalize returns the length it divided by. A vector too short to divide by reliably gives 0 and
// keeps its components, so a caller can use the return value to tell that no direction exists.
TEST(SolverMathTests, NormalizeLeavesShortVectorsAlone)
{
    b2Vec2 zero(0.0f, 0.0f);
    EXPECT_EQ(0.0f, zero.Normalize());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), zero);

    b2Vec2 tiny(1e-8f, 0.0f);
    EXPECT_EQ(0.0f, tiny.Normalize());
    EXPECT_EQ(1e-8f, tiny.x);

    // A 3-4-5 triangle: the length 5 is returned and the components become 3/5 and 4/5.
    b2Vec2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(5.0f, v.Normalize());
    EXPECT_FLOAT_EQ(0.6f, v.x);
    EXPECT_FLOAT_EQ(0.8f, v.y);
}

// Pins the signs of the overloads. With v = (2, 3) and s = 2, vector x scalar is (s * y, -s * x) =
// (6, -4), and scalar x vector is its negative, (-6, 4). Swapping the arguments therefore reverses
// the result. Two 2D vectors give a scalar, here 10 - 12 = -2.
TEST(SolverMathTests, CrossProductConventions)
{
    b2Vec2 v(2.0f, 3.0f);
    EXPECT_EQ(b2Vec2(3.0f * 2.0f, -2.0f * 2.0f), b2Cross(v, 2.0f));
    EXPECT_EQ(b2Vec2(-2.0f * 3.0f, 2.0f * 2.0f), b2Cross(2.0f, v));
    EXPECT_EQ(2.0f * 5.0f - 3.0f * 4.0f, b2Cross(v, b2Vec2(4.0f, 5.0f)));
    b2Vec3 c = b2Cross(b2Vec3(1, 0, 0), b2Vec3(0, 1, 0));
    EXPECT_EQ(1.0f, c.z);
}

TEST(SolverMathTests, MatricesSolveAndSingularMatricesGiveZero)
{
    // The system is 2x + y = 3 and x + 3y = 5, so x = 0.8 and y = 1.4.
    b2Mat22 A(2.0f, 1.0f, 1.0f, 3.0f);
    b2Vec2 x = A.Solve(b2Vec2(3.0f, 5.0f));
    EXPECT_NEAR(0.8f, x.x, 1e-6f);
    EXPECT_NEAR(1.4f, x.y, 1e-6f);
    b2Mat22 I = b2Mul(A, A.GetInverse());
    EXPECT_NEAR(1.0f, I.ex.x, 1e-6f);
    EXPECT_NEAR(0.0f, I.ey.x, 1e-6f);
    EXPECT_NEAR(1.0f, I.ey.y, 1e-6f);

    // M has to be symmetric because GetSymInverse33 is used on it below. Its determinant is 4 * 5
    // - 1 * 2 = 18, well away from singular, and the exact solution for b is (2/9, 1/9, 13/9).
    b2Mat33 M(b2Vec3(4, 1, 0), b2Vec3(1, 3, 1), b2Vec3(0, 1, 2));
    b2Vec3 b(1, 2, 3);
    b2Vec3 s = M.Solve33(b);
    b2Vec3 back = b2Mul(M, s);
    EXPECT_NEAR(1.0f, back.x, 1e-5f);
    EXPECT_NEAR(2.0f, back.y, 1e-5f);
    EXPECT_NEAR(3.0f, back.z, 1e-5f);

    b2Mat33 inv;
    M.GetSymInverse33(&inv);
    // Multiplying by the inverse must agree with the direct solve, which ties the two code paths
    // together.
    b2Vec3 s2 = b2Mul(inv, b);
    EXPECT_NEAR(s.x, s2.x, 1e-5f);
    EXPECT_NEAR(s.y, s2.y, 1e-5f);
    EXPECT_NEAR(s.z, s2.z, 1e-5f);

    // The 2x2 inverse lives in a 3x3 matrix, and the entries checked from the third row must be
    // zero.
    b2Mat33 inv22;
    M.GetInverse22(&inv22);
    EXPECT_EQ(0.0f, inv22.ez.z);
    EXPECT_EQ(0.0f, inv22.ex.z);
    b2Vec2 r = b2Mul22(inv22, M.Solve22(b2Vec2(1, 0)));
    (void)r;

    // Singular: the third column repeats the first.
    b2Mat33 S(b2Vec3(1, 2, 3), b2Vec3(0, 1, 0), b2Vec3(1, 2, 3));
    // Two equal columns make the determinant zero. The solver then returns the zero vector instead
    // of dividing by it, so no infinities or NaNs reach the caller.
    b2Vec3 zero = S.Solve33(b2Vec3(1, 1, 1));
    EXPECT_EQ(0.0f, zero.x);
    EXPECT_EQ(0.0f, zero.y);
    EXPECT_EQ(0.0f, zero.z);
    b2Mat33 sInv;
    S.GetSymInverse33(&sInv);
    for (const b2Vec3* c : {&sInv.ex, &sInv.ey, &sInv.ez})
    {
        EXPECT_EQ(0.0f, c->x);
        EXPECT_EQ(0.0f, c->y);
        EXPECT_EQ(0.0f, c->z);
    }
    // Determinant 1 * 4 - 2 * 2 = 0, the same rule for the 2x2 case.
    b2Mat22 singular(1.0f, 2.0f, 2.0f, 4.0f);
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), singular.Solve(b2Vec2(1.0f, 1.0f)));
}

TEST(SolverMathTests, SweepTransformAdvanceAndNormalize)
{
    b2Sweep sweep;
    sweep.localCenter.Set(1.0f, 0.0f);
    sweep.c0.Set(0.0f, 0.0f);
    sweep.c.Set(4.0f, 0.0f);
    sweep.a0 = 0.0f;
    sweep.a = b2_pi;
    // With alpha0 at 0 the fraction passed in is directly the weight between the start pose (c0,
    // a0) and the end pose (c, a).
    sweep.alpha0 = 0.0f;

    b2Transform xf;
    sweep.GetTransform(&xf, 0.5f);
    // Centre at (2, 0), turned a quarter: the origin lies at centre - q * (1, 0).
    EXPECT_NEAR(2.0f, xf.p.x, 1e-5f);
    EXPECT_NEAR(-1.0f, xf.p.y, 1e-5f);

    // Advance moves the start of the sweep to the given fraction: halfway from x = 0 to 4 is 2,
    // and halfway from 0 to pi is pi / 2.
    sweep.Advance(0.5f);
    EXPECT_FLOAT_EQ(2.0f, sweep.c0.x);
    EXPECT_FLOAT_EQ(0.5f * b2_pi, sweep.a0);
    EXPECT_EQ(0.5f, sweep.alpha0);

    struct Case
    {
        // Start angles above one turn, negative, zero and several turns off. For 100 and 90,
        // fifteen turns come off both, leaving about 5.75 and -4.25: only a0 is brought into [0, 2
        // pi), and a may stay outside.
        float a0, a;
    } cases[] = {{7.0f, 8.0f}, {-1.0f, 2.0f}, {0.0f, 0.0f}, {-13.0f, -13.5f}, {100.0f, 90.0f}};
    for (const Case& c : cases)
    {
        b2Sweep s;
        s.a0 = c.a0;
        s.a = c.a;
        s.Normalize();
        EXPECT_GE(s.a0, 0.0f) << c.a0;
        EXPECT_LT(s.a0, 2.0f * b2_pi) << c.a0;
        // The same shift has to apply to both angles. Changing a0 alone would alter how far, and
        // which way, the sweep turns.
        EXPECT_NEAR(c.a - c.a0, s.a - s.a0, 1e-4f) << c.a0;
        // The shift must be a whole number of turns, or the body would face another way.
        float turns = (c.a0 - s.a0) / (2.0f * b2_pi);
        EXPECT_NEAR(std::round(turns), turns, 1e-4f) << c.a0;
    }
}

TEST(SolverMathTests, BoxOperations)
{
    b2AABB a;
    a.lowerBound.Set(0, 0);
    a.upperBound.Set(2, 4);
    EXPECT_EQ(b2Vec2(1, 2), a.GetCenter());
    // Extents are half widths, so a 2 by 4 box gives (1, 2). The perimeter is 2 * (2 + 4) = 12.
    EXPECT_EQ(b2Vec2(1, 2), a.GetExtents());
    EXPECT_EQ(12.0f, a.GetPerimeter());

    b2AABB touching;
    // Shares only the corner (2, 4) with the first box; bounds are inclusive, so that counts as
    // overlap. The next box leaves a gap of 0.001 in x and does not.
    touching.lowerBound.Set(2, 4);
    touching.upperBound.Set(3, 5);
    EXPECT_TRUE(b2TestOverlap(a, touching));
    b2AABB apart;
    apart.lowerBound.Set(2.001f, 0);
    apart.upperBound.Set(3, 1);
    EXPECT_FALSE(b2TestOverlap(a, apart));

    b2AABB c;
    c.Combine(a, apart);
    EXPECT_EQ(b2Vec2(0, 0), c.lowerBound);
    EXPECT_EQ(b2Vec2(3, 4), c.upperBound);
    EXPECT_TRUE(c.Contains(a));
    // Containment is inclusive too: a box contains itself.
    EXPECT_TRUE(a.Contains(a));
    EXPECT_FALSE(a.Contains(c));
}

TEST(SolverMathTests, BoxRayCast)
{
    b2AABB box;
    box.lowerBound.Set(0, 0);
    box.upperBound.Set(2, 2);

    struct Case
    {
        // The fraction is measured along p1 to p2. From x = -2 to 2 the left face at 0 is reached
        // after 2 of 4 units, so 0.5; from -2 to 4 it is 2 of 6, so 1/3. A ray that starts inside
        // reports no hit, and the same 0.5 is rejected once maxFraction is 0.4.
        const char* name;
        b2Vec2 p1, p2;
        float maxFraction;
        bool hit;
        float fraction;
        b2Vec2 normal;
    } cases[] = {
        {"left face", {-2, 1}, {2, 1}, 1.0f, true, 0.5f, {-1, 0}},
        {"bottom face", {1, -1}, {1, 3}, 1.0f, true, 0.25f, {0, -1}},
        {"top face from above", {1, 4}, {1, 0}, 1.0f, true, 0.5f, {0, 1}},
        {"right face", {4, 1}, {0, 1}, 1.0f, true, 0.5f, {1, 0}},
        {"parallel outside the slab", {-2, 3}, {4, 3}, 1.0f, false, 0, {}},
        {"parallel on the boundary", {-2, 2}, {4, 2}, 1.0f, true, 1.0f / 3.0f, {-1, 0}},
        {"starting inside", {1, 1}, {5, 1}, 1.0f, false, 0, {}},
        {"hit beyond maxFraction", {-2, 1}, {2, 1}, 0.4f, false, 0, {}},
        {"pointing away", {-2, 1}, {-4, 1}, 1.0f, false, 0, {}},
        {"diagonal miss", {-2, 3}, {1, 6}, 1.0f, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        b2RayCastInput input;
        input.p1 = c.p1;
        input.p2 = c.p2;
        input.maxFraction = c.maxFraction;
        b2RayCastOutput output;
        bool hit = box.RayCast(&output, input);
        EXPECT_EQ(c.hit, hit) << c.name;
        // Fraction and normal are compared only for a hit that was expected; for a miss the table
        // holds placeholders.
        if (hit && c.hit)
        {
            EXPECT_NEAR(c.fraction, output.fraction, 1e-6f) << c.name;
            EXPECT_EQ(c.normal, output.normal) << c.name;
        }
    }
}

TEST(SolverMathTests, TunablesHaveTheirStartValuesAndReset)
{
    // The tunables are writable globals, so an earlier test may have left other values in them.
    ResetTunables();
    EXPECT_FLOAT_EQ(0.01f, b2_polygonRadius);
    EXPECT_FLOAT_EQ(1.0f, b2_velocityThreshold);
    EXPECT_FLOAT_EQ(0.2f, b2_maxLinearCorrection);
    EXPECT_FLOAT_EQ(0.13962634f, b2_maxAngularCorrection);
    EXPECT_FLOAT_EQ(100.0f, b2_maxTranslation);
    EXPECT_FLOAT_EQ(10000.0f, b2_maxTranslationSquared);
    EXPECT_FLOAT_EQ(157.07964f, b2_maxRotation);
    EXPECT_FLOAT_EQ(24674.012f, b2_maxRotationSquared);
    EXPECT_FLOAT_EQ(0.2f, b2_baumgarte);
    EXPECT_FLOAT_EQ(0.75f, b2_toiBaugarte);
    EXPECT_FLOAT_EQ(0.5f, b2_timeToSleep);
    EXPECT_FLOAT_EQ(0.01f, b2_linearSleepTolerance);
    EXPECT_FLOAT_EQ(0.034906585f, b2_angularSleepTolerance);

    EXPECT_EQ(3.4028235e38f, b2_floatMax);
    EXPECT_EQ(1.0f / 8388608.0f, b2_floatEpsilon);
    EXPECT_FLOAT_EQ(0.034906585f, b2_angularTolerance);
    EXPECT_EQ(-1, b2_nullNode);

    b2_polygonRadius = 0.5f;
    // The squared limit is a variable of its own and does not follow b2_maxTranslation, so the
    // reset has to restore it separately.
    b2_maxTranslationSquared = 1.0f;
    ResetTunables();
    EXPECT_FLOAT_EQ(0.01f, b2_polygonRadius);
    EXPECT_FLOAT_EQ(10000.0f, b2_maxTranslationSquared);
}

TEST(SolverMathTests, TimerReadsElapsedMilliseconds)
{
    b2Timer timer;
    timer.Reset();
    float ms = timer.GetMilliseconds();
    EXPECT_GE(ms, 0.0f);
    EXPECT_LT(ms, 50.0f);

    // A start whose microsecond part is above the current one: the signed
    // differences still give the right total.
    timeval now;
    gettimeofday(&now, nullptr);
    // Only the seconds go back by 2. If the current microsecond part is 250000, the total is 2000
    // - 749.999 = 1250.001 ms. Over all possible parts it runs from just above 1000 to 2000 ms,
    // which gives the fixed bounds at the end.
    long startSec = now.tv_sec - 2;
    long startUsec = 999999;
    timer.SetStart(startSec, startUsec);
    float elapsed = timer.GetMilliseconds();
    float expected = 1000.0f * 2.0f + 0.001f * (float)(now.tv_usec - 999999);
    // The clock was read before the timer, so elapsed can exceed expected by the delay between
    // them; the 0.5 below absorbs rounding.
    EXPECT_GE(elapsed, expected - 0.5f);
    EXPECT_LT(elapsed, expected + 50.0f);
    EXPECT_GT(elapsed, 1000.0f);
    EXPECT_LT(elapsed, 2100.0f);
}

namespace
{
// The drawing callbacks do nothing; the class exists so that the flag handling inherited from
// b2Draw can be tested on an object.
class NullDraw : public b2Draw
{
public:
    void DrawPolygonOutline(const b2Vec2*, int32, const b2Color&) override {}
    void DrawPolygonFilled(const b2Vec2*, int32, const b2Color&) override {}
    void DrawCircleOutline(const b2Vec2&, float, const b2Color&) override {}
    void DrawCircleFilled(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override {}
    void DrawTransform(const b2Transform&) override {}
};
}

TEST(SolverMathTests, DrawFlags)
{
    NullDraw draw;
    EXPECT_EQ(0u, draw.GetFlags());
    // SetFlags replaces the whole mask, AppendFlags adds bits and ClearFlags removes them: 1 + 4 =
    // 5, then + 16 = 21, then - 1 = 20. Clearing the pair bit, which was not set, has no effect.
    draw.SetFlags(b2Draw::e_shapeBit | b2Draw::e_aabbBit);
    EXPECT_EQ(5u, draw.GetFlags());
    draw.AppendFlags(b2Draw::e_centerOfMassBit);
    EXPECT_EQ(21u, draw.GetFlags());
    draw.ClearFlags(b2Draw::e_shapeBit | b2Draw::e_pairBit);
    EXPECT_EQ(20u, draw.GetFlags());
    EXPECT_EQ(2, (int)b2Draw::e_jointBit);
    EXPECT_EQ(8, (int)b2Draw::e_pairBit);
}
