/*
 * Checks 3x3 matrix arithmetic, inversion, Euler conversion and the building of rotations from
 * vectors. Expected values come from hand-worked matrices, from a second route to the same result,
 * or from a round trip compared as matrices. Where a function must write its output even on
 * failure, the target is first filled with something else, so a skipped write shows. A tolerance
 * of 0.0f marks results that must be equal and not merely close.
 */
#include "Runtime/Math/Tests/MathTestHelpers.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

using mathtest::Near;

namespace
{
Matrix3x3f AxisAngle(const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m;
}

// Takes a by value, so the in-place *= changes a copy and the caller's operand survives. The
// result is a·b, with b acting first on a vector.
Matrix3x3f Product(Matrix3x3f a, const Matrix3x3f& b)
{
    a *= b;
    return a;
}
}

TEST(Matrix3x3, AxisAngleRotatesCounterClockwiseAndMatchesRawForm)
{
    const Matrix3x3f m = AxisAngle(Vector3f::zAxis, kPI / 2);
    EXPECT_TRUE(Near(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis));
    EXPECT_TRUE(Near(m.MultiplyVector3(Vector3f::yAxis), -Vector3f::xAxis));

    // The axis is brought to unit length before either form gets it. Both are then compared with
    // EXPECT_EQ, so they have to agree in storage order and in rounding.
    const Vector3f axis = Normalize(Vector3f(1, 2, 3));
    float raw[9];
    GetRotMatrixNormVec(raw, axis.GetPtr(), 0.7f);
    const Matrix3x3f viaMember = AxisAngle(axis, 0.7f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(raw[i], viaMember.m_Data[i]) << i;
    EXPECT_NEAR(viaMember.GetDeterminant(), 1.0f, 1e-5f);
}

TEST(Matrix3x3, ProductsDeterminantAndScale)
{
    const Matrix3x3f a(1, 2, 3, 4, 5, 6, 7, 8, 10);
    // 1·(50 − 48) − 2·(40 − 42) + 3·(32 − 35) = 2 + 4 − 9 = −3.
    EXPECT_FLOAT_EQ(a.GetDeterminant(), -3.0f);
    EXPECT_FLOAT_EQ(a.Get(0, 1), 2.0f); // row-major constructor, column-major storage
    EXPECT_FLOAT_EQ(a.m_Data[1], 4.0f);

    // this·rhs, not rhs·this.
    const Matrix3x3f b = AxisAngle(Vector3f::zAxis, kPI / 2);
    const Matrix3x3f ab = Product(a, b);
    const Vector3f v(1, -2, 0.5f);
    // b turns v into (2, 1, 0.5) and a takes that to (5.5, 16, 27). The opposite order would give
    // (3, -1.5, -4), so a swapped product cannot pass.
    EXPECT_TRUE(Near(ab.MultiplyVector3(v), a.MultiplyVector3(b.MultiplyVector3(v)), 1e-4f));

    Matrix3x3f scaled = a;
    scaled *= 2.0f;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(scaled.m_Data[i], a.m_Data[i] * 2.0f);

    // The first row (1, 2, 3) becomes (2, 6, 12). Scaling rows instead would make it (2, 4, 6).
    Matrix3x3f s = a;
    s.Scale(Vector3f(2, 3, 4)); // this·diag(s): columns scaled
    Matrix3x3f d;
    d.SetScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(Near(s, Product(a, d)));

    Matrix4x4f wide(a);
    wide.Get(0, 3) = 9; // the translation plays no part
    Matrix3x3f viaWide = a;
    viaWide *= wide;
    EXPECT_TRUE(Near(viaWide, Product(a, a), 1e-4f));
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    // The determinant is 2·12 + 1·1 = 25, well away from singular.
    const Matrix3x3f a(2, 0, 1, 1, 3, 0, 0, 1, 4);
    Matrix3x3f inv = a;
    ASSERT_TRUE(inv.Invert());
    EXPECT_TRUE(Near(Product(a, inv), Matrix3x3f::identity));

    // The inverse transpose is checked against the two separate steps, reusing the inverse
    // verified above.
    Matrix3x3f normal = a;
    normal.InvertTranspose();
    Matrix3x3f expected = inv;
    expected.Transpose();
    EXPECT_TRUE(Near(normal, expected));

    // The second row is twice the first, so the determinant is 0. Invert then reports false and
    // leaves the zero matrix, not the input.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 0);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(Near(singular, Matrix3x3f::zero, 0.0f));

    // Same singular input: InvertTranspose also leaves zeros.
    Matrix3x3f singularNormal(1, 2, 3, 2, 4, 6, 0, 1, 0);
    singularNormal.InvertTranspose();
    EXPECT_TRUE(Near(singularNormal, Matrix3x3f::zero, 0.0f));
}

TEST(Matrix3x3, IsIdentityFailsOnNaN)
{
    Matrix3x3f m;
    // A default-constructed matrix is exactly the identity; other tests here build on that.
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m.Get(1, 2) = 1e-6f;
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    EXPECT_FALSE(m.IsIdentity(0.0f));
    // No tolerance admits a NaN, not even one as wide as 1.
    m.Get(1, 2) = std::nanf("");
    EXPECT_FALSE(m.IsIdentity(1.0f));
}

TEST(Matrix3x3, EulerToMatrixAppliesZThenXThenY)
{
    Matrix3x3f m;
    EulerToMatrix(Vector3f(0, 0, 0), m);
    EXPECT_TRUE(m.IsIdentity(0.0f));

    const Vector3f e(0.3f, -1.1f, 2.0f);
    EulerToMatrix(e, m);
    // The rightmost factor reaches the vector first, so this is Z, then X, then Y.
    const Matrix3x3f expected = Product(Product(AxisAngle(Vector3f::yAxis, e.y), AxisAngle(Vector3f::xAxis, e.x)), AxisAngle(Vector3f::zAxis, e.z));
    EXPECT_TRUE(Near(m, expected));
}

TEST(Matrix3x3, MatrixToEulerRoundTripsAwayFromThePoles)
{
    Matrix3x3f m;
    Vector3f e;
    EXPECT_TRUE(MatrixToEuler(Matrix3x3f::identity, e));
    EXPECT_EQ(e, Vector3f(0, 0, 0));

    // Each x lies within a quarter turn of 0 (6.0 is about −0.28), clear of the poles at ±90°.
    const Vector3f cases[] = {Vector3f(0.3f, 0.5f, 0.7f), Vector3f(1.2f, 5.0f, 3.0f), Vector3f(6.0f, 0.1f, 4.5f)};
    for (const Vector3f& input : cases)
    {
        EulerToMatrix(input, m);
        ASSERT_TRUE(MatrixToEuler(m, e));
        Matrix3x3f back;
        EulerToMatrix(e, back);
        // The rotations are compared, since different angle triples can describe the same one.
        EXPECT_TRUE(Near(back, m, 1e-5f));
        for (int i = 0; i < 3; ++i)
        {
            // The lower bound is slightly negative because angles just below zero are not wrapped.
            EXPECT_GE(e[i], -0.0001f);
            EXPECT_LE(e[i], kTwoPI);
        }
    }
    EulerToMatrix(Vector3f(0.3f, 0.5f, 0.7f), m);
    MatrixToEuler(m, e);
    EXPECT_TRUE(Near(e, Vector3f(0.3f, 0.5f, 0.7f)));
}

TEST(Matrix3x3, MatrixToEulerPolesGiveTheWholeTurnToY)
{
    Matrix3x3f m;
    Vector3f e;

    // x = +90°: m(1,2) = −1.
    EulerToMatrix(Vector3f(kPI / 2, 0.9f, 0.3f), m);
    // Pins the element to the exact pole value, so the branch taken does not hang on the rounding
    // of kPI / 2.
    m.Get(1, 2) = -1.0f;
    EXPECT_FALSE(MatrixToEuler(m, e));
    EXPECT_EQ(e.x, kPI / 2);
    EXPECT_EQ(e.z, 0.0f);
    Matrix3x3f back;
    EulerToMatrix(e, back);
    // At this pole y and z turn about the same line and only y − z counts. With z forced to 0, y
    // has to come out as 0.9 − 0.3 = 0.6 to rebuild the matrix.
    EXPECT_TRUE(Near(back, m, 1e-4f));

    // x = −90°: m(1,2) = +1.
    EulerToMatrix(Vector3f(-kPI / 2, 0.9f, 0.3f), m);
    m.Get(1, 2) = 1.0f;
    EXPECT_FALSE(MatrixToEuler(m, e));
    // −90° comes back wrapped by a full turn, as 270°. Here the sum counts, so y carries 0.9 + 0.3
    // = 1.2.
    EXPECT_FLOAT_EQ(e.x, 3 * kPI / 2);
    EXPECT_EQ(e.z, 0.0f);
    EulerToMatrix(e, back);
    EXPECT_TRUE(Near(back, m, 1e-4f));
}

TEST(Matrix3x3, MatrixToEulerKeepsAnglesJustBelowZero)
{
    Matrix3x3f m;
    Vector3f e;
    EulerToMatrix(Vector3f(-0.00005f, 0, 0), m);
    MatrixToEuler(m, e);
    EXPECT_NEAR(e.x, -0.00005f, 1e-6f); // within 0.0001 of 0: unchanged

    EulerToMatrix(Vector3f(-0.001f, 0, 0), m);
    MatrixToEuler(m, e);
    // Further below zero than 0.0001, so a whole turn is added.
    EXPECT_NEAR(e.x, kTwoPI - 0.001f, 1e-5f);
}

TEST(Matrix3x3, FromToRotation)
{
    float mtx[3][3];
    const float x[3] = {1, 0, 0};
    const float negX[3] = {-1, 0, 0};
    // Equal vectors must give the identity exactly, without rounding residue.
    fromToRotation(x, x, mtx);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mtx[r][c], r == c ? 1.0f : 0.0f);

    // Along x the second auxiliary axis is used: a half turn about y.
    fromToRotation(x, negX, mtx);
    // Opposite vectors leave the turning axis open; this result fixes the choice to y, which
    // negates x and z and keeps y.
    const float expected[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mtx[r][c], expected[r][c], 1e-6f) << r << "," << c;

    // Opposite vectors off the x axis, and a general pair: from lands on to, and the
    // result is a proper rotation.
    const Vector3f pairs[][2] = {
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {Normalize(Vector3f(1, 2, 3)), -Normalize(Vector3f(1, 2, 3))},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-2, 0.5f, 1))}};
    for (const auto& pair : pairs)
    {
        Matrix3x3f m;
        m.SetFromToRotation(pair[0], pair[1]);
        EXPECT_TRUE(Near(m.MultiplyVector3(pair[0]), pair[1], 1e-5f));
        // Mapping from onto to would also allow a reflection; a determinant of +1 rules that out.
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);

        Matrix4x4f m4;
        m4.SetFromToRotation(pair[0], pair[1]);
        // The 4x4 form must hold the same nine values exactly, with no translation added.
        EXPECT_TRUE(Near(Matrix3x3f(m4), m, 0.0f));
        EXPECT_EQ(m4.Get(3, 3), 1.0f);
        EXPECT_EQ(m4.Get(0, 3), 0.0f);
    }
}

TEST(Matrix3x3, LookRotationToMatrix)
{
    Matrix3x3f m = Matrix3x3f::zero;
    EXPECT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(m.IsIdentity(1e-6f));

    // Looking along x with y up: z → x, y stays up.
    EXPECT_TRUE(LookRotationToMatrix(Vector3f(5, 0, 0), Vector3f(0, 2, 0), &m));
    EXPECT_TRUE(Near(m.GetColumn(2), Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(m.GetColumn(1), Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(m.GetColumn(0), Vector3f(0, 0, -1)));

    // Degenerate view or up: identity and false.
    m = Matrix3x3f::zero;
    // View and up are parallel, so their cross product is zero and gives no side axis. m was zero
    // before the call, so finding the identity proves it was written.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m = Matrix3x3f::zero;
    // Here the directions are fine but the view, at length 1e-6, counts as too short.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1e-6f), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(m.IsIdentity(0.0f));

    // Non-finite input cannot build orthonormal axes: false, m untouched.
    m = Matrix3x3f::zero;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(std::nanf(""), 0, 1), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(Near(m, Matrix3x3f::zero, 0.0f));
}

TEST(Matrix3x3, OrthoNormalizeColumns)
{
    Matrix3x3f m;
    // Removing the x part of (1, 3, 0) leaves (0, 3, 0), which normalises to (0, 1, 0). The first
    // column keeps its direction and just loses its length of 2.
    m.SetBasis(Vector3f(2, 0, 0), Vector3f(1, 3, 0), Vector3f(0, 0, 0));
    OrthoNormalize(m);
    EXPECT_TRUE(Near(m.GetColumn(0), Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(m.GetColumn(1), Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(m.GetColumn(2), Vector3f(0, 0, 1))); // zero column: u × v
}
