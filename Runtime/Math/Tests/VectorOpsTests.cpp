#include "Runtime/Math/Tests/MathTestHelpers.h"

#include "Runtime/Math/VectorOps.h"

using mathtest::Near;

TEST(VectorOps, OrthoNormalVectorFast)
{
    const Vector3f inputs[] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 1, 0.5f))};
    for (const Vector3f& n : inputs)
    {
        const Vector3f p = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
    }
    EXPECT_TRUE(Near(OrthoNormalVectorFast(Vector3f(1, 0, 0)), Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(OrthoNormalVectorFast(Vector3f(0, 0, 1)), Vector3f(0, -1, 0)));
}

TEST(VectorOps, OrthoNormalizeTwoVectors)
{
    Vector3f u(0, 0, 0), v(0, 3, 0);
    OrthoNormalize(&u, &v);
    EXPECT_EQ(u, Vector3f(1, 0, 0));
    EXPECT_TRUE(Near(v, Vector3f(0, 1, 0)));

    u = Vector3f(2, 0, 0);
    v = Vector3f(5, 0, 0); // parallel to u
    OrthoNormalize(&u, &v);
    EXPECT_TRUE(Near(v, Vector3f(0, 1, 0)));

    u = Vector3f(1, 1, 0);
    v = Vector3f(0, 1, 1);
    OrthoNormalize(&u, &v);
    EXPECT_NEAR(Dot(u, v), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(v), 1.0f, 1e-6f);
}

TEST(VectorOps, OrthoNormalizeAtExactlyTheThreshold)
{
    // After removing the u part, v has length exactly 1e-5: the two-vector form
    // normalises it, the three-vector form takes the fallback.
    Vector3f u(1, 0, 0), v(0, 0, Vector3f::epsilon);
    OrthoNormalize(&u, &v);
    EXPECT_TRUE(Near(v, Vector3f(0, 0, 1))); // normalised, not the fallback (0, 1, 0)

    Vector3f w(0, 0, 1);
    u = Vector3f(1, 0, 0);
    v = Vector3f(0, 0, Vector3f::epsilon);
    OrthoNormalize(&u, &v, &w);
    EXPECT_TRUE(Near(v, Vector3f(0, 1, 0))); // the fallback
    EXPECT_TRUE(Near(w, Vector3f(0, 0, 1)));
}

TEST(VectorOps, OrthoNormalizeThreeVectors)
{
    Vector3f u(1, 0, 0), v(1, 1, 0), w(3, -2, 0); // w in the plane of u and v
    OrthoNormalize(&u, &v, &w);
    EXPECT_TRUE(Near(w, Cross(u, v)));

    u = Vector3f(1, 2, 3);
    v = Vector3f(-1, 0.5f, 2);
    w = Vector3f(0.3f, 4, -1);
    OrthoNormalize(&u, &v, &w);
    EXPECT_NEAR(Dot(u, v), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(u, w), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(v, w), 0.0f, 1e-6f);

    Vector3f fu(1, 2, 3), fv(-1, 0.5f, 2), fw(0.3f, 4, -1);
    OrthoNormalizeFast(&fu, &fv, &fw);
    EXPECT_TRUE(Near(fu, u));
    EXPECT_TRUE(Near(fv, v));
    EXPECT_TRUE(Near(fw, w));
}

TEST(VectorOps, MoveTowards)
{
    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 3), Vector3f(3, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 20), Vector3f(10, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), -3), Vector3f(-3, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0), Vector3f(1, 1, 1));
}

TEST(VectorOps, RotateTowards)
{
    const Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 1, 0), kPI / 4, 0);
    EXPECT_TRUE(Near(r, Vector3f(std::cos(kPI / 4), std::sin(kPI / 4), 0)));

    // The turn stops at the target; the length moves by at most maxMagnitude.
    EXPECT_TRUE(Near(RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 5, 0), 10, 1), Vector3f(0, 3, 0)));
    EXPECT_TRUE(Near(RotateTowards(Vector3f(5, 0, 0), Vector3f(0, 2, 0), 10, 1), Vector3f(0, 4, 0)));

    // Opposite vectors rotate by the full, uncapped angle.
    const Vector3f past = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 4, 0);
    EXPECT_NEAR(std::acos(Dot(past, Vector3f(1, 0, 0))), kTwoPI - 4, 1e-4f);

    // Short or parallel vectors only move.
    EXPECT_TRUE(Near(RotateTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 1, 3), Vector3f(3, 0, 0)));
    EXPECT_TRUE(Near(RotateTowards(Vector3f(1, 0, 0), Vector3f(4, 0, 0), 1, 1), Vector3f(2, 0, 0)));
}

TEST(VectorOps, Slerp)
{
    const Vector3f half = Slerp(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    EXPECT_NEAR(Magnitude(half), 1.5f, 1e-5f);
    EXPECT_NEAR(half.x, half.y, 1e-5f);
    EXPECT_NEAR(half.z, 0.0f, 1e-6f);

    EXPECT_TRUE(Near(Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f), Vector3f(0, 0, -1)));

    // Short or parallel: plain linear interpolation.
    EXPECT_TRUE(Near(Slerp(Vector3f(0, 0, 0), Vector3f(4, 0, 0), 0.25f), Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0)));
    // t is not clamped.
    EXPECT_TRUE(Near(Slerp(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 2.0f), Vector3f(-1, 0, 0)));
}

TEST(VectorOps, NormalizeRobust)
{
    float invLength = -1;
    EXPECT_TRUE(Near(NormalizeRobust(Vector3f(-3, 0, 4), invLength), Vector3f(-0.6f, 0, 0.8f), 1e-6f));
    EXPECT_FLOAT_EQ(invLength, 0.2f);

    EXPECT_EQ(NormalizeRobust(Vector3f(1e-6f, 0, 2)), Vector3f(0, 0, 1));
    EXPECT_EQ(NormalizeRobust(Vector3f(0, 0, 0), invLength), Vector3f(0, 1, 0));
    EXPECT_EQ(invLength, 0.0f);

    float scale, maxComponent;
    NormalizeRobust(Vector3f(0, 0, 0), scale, maxComponent);
    EXPECT_EQ(scale, 0.0f);
    EXPECT_EQ(maxComponent, 1.0f);

    // Components near the float limits neither overflow nor underflow.
    EXPECT_TRUE(Near(NormalizeRobust(Vector3f(3e30f, -4e30f, 0)), Vector3f(0.6f, -0.8f, 0), 1e-6f));
    EXPECT_TRUE(Near(NormalizeRobust(Vector3f(0, 3e-3f, 4e-3f)), Vector3f(0, 0.6f, 0.8f), 1e-6f));
    const Vector3f big = NormalizeRobust(Vector3f(1e38f, 1e38f, 1e38f), invLength);
    EXPECT_TRUE(Near(big, Vector3f(1, 1, 1) / std::sqrt(3.0f), 1e-6f));

    // Ties go to x over y, and to x or y over z; the sign stays with its component.
    NormalizeRobust(Vector3f(-2, 2, 2), scale, maxComponent);
    EXPECT_EQ(maxComponent, 2.0f);
    EXPECT_TRUE(Near(NormalizeRobust(Vector3f(-2, 2, 2)), Vector3f(-1, 1, 1) / std::sqrt(3.0f), 1e-6f));
    EXPECT_TRUE(Near(NormalizeRobust(Vector3f(0, -5, 0)), Vector3f(0, -1, 0), 0.0f));
}
