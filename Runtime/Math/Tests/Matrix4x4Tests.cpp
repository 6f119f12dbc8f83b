/*
 * Checks 4x4 matrix layout, products, inverses, classification, point transforms and projections.
 * The REF multiplication, wrapped by Mul, serves as the yardstick: the other product functions are
 * held to it through MatchesReference, and composed transforms are rebuilt from it factor by
 * factor. Seeded random matrices supply general inputs, while small hand-made ones cover exact
 * results and failures. Several tests pass the same object as input and output, because the
 * functions must tolerate that aliasing.
 */
#include "Runtime/Math/Tests/MathTestHelpers.h"

#include <cmath>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

using mathtest::Near;

namespace
{
// Lets a matrix be written as it reads on paper, whatever its storage order: value 6 goes to row
// 1, column 2. The list needs sixteen values, since a seventeenth would address row 4 and a
// shorter list leaves the constructor's values in place.
Matrix4x4f FromRows(std::initializer_list<float> rows)
{
    Matrix4x4f m;
    int i = 0;
    for (float v : rows)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// Returns a·b from the reference routine, writing to a fresh matrix so neither operand is touched.
Matrix4x4f Mul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4REF(&a, &b, &r);
    return r;
}

// Within a few ulps of the reference (the vector forms sum in the same order).
::testing::AssertionResult MatchesReference(const Matrix4x4f& a, const Matrix4x4f& ref)
{
    for (int i = 0; i < 16; ++i)
    {
        // The tolerance grows with the reference value: about 4.8e-5 at 100. The added 1 keeps it
        // near 4.8e-7 around zero, where cancelling terms leave an error that is large relative to
        // the tiny result.
        const float tolerance = 4.0f * 1.2e-7f * (Abs(ref.m_Data[i]) + 1.0f);
        if (!(Abs(a.m_Data[i] - ref.m_Data[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m_Data[i] << " vs " << ref.m_Data[i];
    }
    return ::testing::AssertionSuccess();
}
}

TEST(Matrix4x4, StorageIsColumnMajorAndBasisSettersAgree)
{
    const Matrix4x4f m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Index 1 is row 1, column 0, and index 12 is row 0, column 3, the x of the translation.
    EXPECT_EQ(m.m_Data[1], 5.0f);
    EXPECT_EQ(m.m_Data[12], 4.0f);

    // One setter puts the vectors in columns, the other in rows, so transposing one must give the
    // other exactly.
    Matrix4x4f basis, transposed;
    basis.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    transposed.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_TRUE(Near(basis.GetColumn3(1), Vector3f(4, 5, 6)));
    basis.Transpose();
    EXPECT_TRUE(Near(basis, transposed, 0.0f));

    Matrix4x4f placed;
    placed.SetPositionAndOrthoNormalBasis(Vector3f(7, 8, 9), Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis);
    // With the plain axes as basis, the point is just moved: (1, 1, 1) + (7, 8, 9).
    EXPECT_TRUE(Near(placed.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(8, 9, 10)));

    // Narrowing drops the last row and column. Widening refills them from the identity, so the 16,
    // 4 and 13 that m held there do not return.
    const Matrix3x3f upper(m);
    EXPECT_EQ(upper.Get(2, 1), m.Get(2, 1));
    const Matrix4x4f widened(upper);
    EXPECT_EQ(widened.Get(3, 3), 1.0f);
    EXPECT_EQ(widened.Get(0, 3), 0.0f);
    EXPECT_EQ(widened.Get(3, 0), 0.0f);
}

TEST(Matrix4x4, TranslateAndScaleApplyOnTheRight)
{
    Matrix4x4f r;
    // A quarter turn about y takes x to −z. The Translate below therefore moves by (0, 0, −1) in
    // the outer space, which a product in the opposite order would not do.
    r.SetTR(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, kPI / 2, 0), math::kOrderZXY));

    Matrix4x4f t = r;
    t.Translate(Vector3f(1, 0, 0)); // this·T: the offset is rotated
    Matrix4x4f tr;
    tr.SetTranslate(Vector3f(1, 0, 0));
    EXPECT_TRUE(Near(t, Mul(r, tr)));

    Matrix4x4f s = r;
    // On the right, the scale acts along the axes before the rotation.
    s.Scale(Vector3f(2, 3, 4));
    Matrix4x4f sc;
    sc.SetScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(Near(s, Mul(r, sc)));
}

TEST(Matrix4x4, TRSAndTRInverse)
{
    const Vector3f t(1, -2, 3);
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f), math::kOrderZXY);
    const Vector3f s(2, 0.5f, 3);

    Matrix4x4f trs, tm, rm, sm;
    trs.SetTRS(t, q, s);
    tm.SetTranslate(t);
    QuaternionToMatrix(q, rm);
    sm.SetScale(s);
    // Read from the right: scale, then rotate, then translate. The scale is non-uniform, so
    // swapping it with the rotation would change the result.
    EXPECT_TRUE(Near(trs, Mul(Mul(tm, rm), sm), 1e-5f));

    Matrix4x4f tr, inv;
    tr.SetTR(t, q);
    // Takes the same t and q as SetTR and builds the inverse directly, without a general
    // inversion.
    inv.SetTRInverse(t, q);
    EXPECT_TRUE(Near(Mul(inv, tr), Matrix4x4f::identity, 1e-5f));
}

TEST(Matrix4x4, DeterminantIsExpandedInDouble)
{
    // Upper triangular, so the determinant is the diagonal product 2·3·4·1. The next matrix is the
    // identity with two rows swapped, which flips the sign.
    EXPECT_FLOAT_EQ(FromRows({2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1}).GetDeterminant(), 24.0f);
    EXPECT_FLOAT_EQ(FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).GetDeterminant(), -1.0f);
    // Partial products overflow and underflow a float; the double expansion does not.
    Matrix4x4f wide;
    // 1e20 · 1e20 is 1e40, beyond the float limit of about 3.4e38, although the full product of
    // the diagonal is 1.
    wide.SetScale(Vector3f(1e20f, 1e20f, 1e-20f));
    wide.Get(3, 3) = 1e-20f;
    EXPECT_FLOAT_EQ(wide.GetDeterminant(), 1.0f);

    mathtest::Random rnd(7);
    const Matrix4x4f a = rnd.Matrix(2), b = rnd.Matrix(2);
    // The determinant of a product equals the product of the determinants, which tests general
    // matrices without a table of expected values.
    EXPECT_NEAR(Mul(a, b).GetDeterminant(), a.GetDeterminant() * b.GetDeterminant(), 1e-3f);
}

TEST(Matrix4x4, VectorProductsMatchTheReference)
{
    mathtest::Random rnd(42);
    // 37 leaves one over when divided by 2 or 4, so a loop working in such groups would also have
    // its remainder tested.
    const size_t count = 37;
    std::vector<Matrix4x4f> a(count), b(count), res(count), ref(count);
    for (size_t i = 0; i < count; ++i)
    {
        a[i] = rnd.Matrix(10);
        b[i] = rnd.Matrix(10);
    }

    Matrix4x4f product = a[0];
    product *= b[0];
    EXPECT_TRUE(MatchesReference(product, Mul(a[0], b[0])));

    // The right operand may be the matrix itself.
    Matrix4x4f square = a[1];
    // Elements must be read before they are overwritten, or later sums would mix old and new
    // values.
    square *= square;
    EXPECT_TRUE(MatchesReference(square, Mul(a[1], a[1])));

    MultiplyMatrixArray4x4(a.data(), b.data(), res.data(), count);
    MultiplyMatrixArray4x4REF(a.data(), b.data(), ref.data(), count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(MatchesReference(res[i], ref[i])) << i;

    const Matrix4x4f base = rnd.Matrix(3);
    MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), res.data(), count);
    MultiplyMatrixArrayWithBase4x4REF(&base, a.data(), b.data(), ref.data(), count);
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_TRUE(MatchesReference(res[i], ref[i])) << i;
        // Zero tolerance ties the reference to this grouping as well: base·(a·b) is equal in
        // theory but may round differently.
        EXPECT_TRUE(Near(ref[i], Mul(Mul(base, a[i]), b[i]), 0.0f)) << i; // base·a first
    }

    // Output into the left operand, and a count of zero.
    Matrix4x4f inPlace = a[2];
    // Only the output aliases an input here; b[2] stays separate.
    MultiplyMatrices4x4(&inPlace, &b[2], &inPlace);
    EXPECT_TRUE(MatchesReference(inPlace, Mul(a[2], b[2])));
    Matrix4x4f untouched = a[3];
    // Nothing may be written for a zero count, so untouched keeps the value of a[3].
    MultiplyMatrixArray4x4(&a[4], &b[4], &untouched, 0);
    EXPECT_TRUE(Near(untouched, a[3], 0.0f));
}

TEST(Matrix4x4, MultiplyMatrices3x4IgnoresTheBottomRows)
{
    Matrix4x4f a, b;
    a.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.2f, 0.4f, 0.6f), math::kOrderZXY), Vector3f(1, 2, 3));
    b.SetTranslate(Vector3f(-1, 5, 2));
    // Has to be computed while both bottom rows are still 0 0 0 1, because Mul reads them.
    const Matrix4x4f expected = Mul(a, b);
    a.Get(3, 0) = 7; // garbage in the bottom rows
    b.Get(3, 2) = 9;
    Matrix4x4f res;
    MultiplyMatrices3x4(a, b, res);
    // All sixteen elements are compared, so the result must also end with the row 0 0 0 1.
    EXPECT_TRUE(Near(res, expected, 1e-5f));
}

TEST(Matrix4x4, TransposeREF)
{
    const Matrix4x4f m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4x4f t;
    TransposeMatrix4x4REF(&m, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), m.Get(c, r));
    Matrix4x4f self = m;
    // In place, each pair has to be swapped through a saved value; plain copying would lose half
    // of the elements.
    TransposeMatrix4x4REF(&self, &self);
    EXPECT_TRUE(Near(self, t, 0.0f));
}

TEST(Matrix4x4, InvertFull)
{
    float out[16];
    // Filled with a non-zero value so the zeros checked below prove that the failing call wrote
    // them.
    for (float& e : out)
        e = 5.0f;

    // A zero row: false and sixteen zeros.
    const Matrix4x4f zeroRow = FromRows({1, 2, 3, 4, 0, 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 8});
    EXPECT_FALSE(InvertMatrix4x4_Full(zeroRow.GetPtr(), out));
    for (float e : out)
        EXPECT_EQ(e, 0.0f);

    // A permutation: its transpose, exactly.
    const Matrix4x4f perm = FromRows({0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0});
    ASSERT_TRUE(InvertMatrix4x4_Full(perm.GetPtr(), out));
    Matrix4x4f transposed = perm;
    transposed.Transpose();
    EXPECT_TRUE(Near(Matrix4x4f(out), transposed, 0.0f));

    // General matrices (pivoting needed: a zero in the top-left), in place.
    mathtest::Random rnd(3);
    for (int i = 0; i < 20; ++i)
    {
        Matrix4x4f m = rnd.Matrix(4);
        if (i == 0)
            m.Get(0, 0) = 0.0f;
        // m is kept aside because the inversion overwrites inv, and the product check needs the
        // original.
        Matrix4x4f inv = m;
        ASSERT_TRUE(InvertMatrix4x4_Full(inv.GetPtr(), inv.GetPtr()));
        // The tolerance is wide because inversion magnifies rounding when a random matrix comes
        // close to singular.
        EXPECT_TRUE(Near(Mul(m, inv), Matrix4x4f::identity, 1e-3f)) << i;
    }
}

TEST(Matrix4x4, InvertGeneral3D)
{
    Matrix4x4f m;
    // Rotation, translation and unequal scales together, with determinant 2 · 3 · 0.5 = 3.
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.5f, 0.1f, 1.3f), math::kOrderZXY), Vector3f(2, 3, 0.5f));
    Matrix4x4f full, affine;
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), full.GetPtr()));
    ASSERT_TRUE(InvertMatrix4x4_General3D(m.GetPtr(), affine.GetPtr()));
    // For an affine matrix the shorter routine has to agree with the full one, with its last row
    // exactly 0 0 0 1.
    EXPECT_TRUE(Near(affine, full, 1e-5f));
    EXPECT_EQ(affine.Get(3, 3), 1.0f);
    EXPECT_EQ(affine.Get(3, 0), 0.0f);

    // Safe in place.
    Matrix4x4f inPlace = m;
    ASSERT_TRUE(InvertMatrix4x4_General3D(inPlace.GetPtr(), inPlace.GetPtr()));
    EXPECT_TRUE(Near(inPlace, full, 1e-5f));

    // A uniform scale of 1e-5 is invertible, but d² = 1e-30 < 1e-25.
    Matrix4x4f tiny;
    // The determinant d is (1e-5)³ = 1e-15. The limit applies to its square, so small scales are
    // refused even though the matrix has an inverse.
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    // Starts as a copy of m, so the zeros below must come from the failing call.
    Matrix4x4f out = m;
    EXPECT_FALSE(InvertMatrix4x4_General3D(tiny.GetPtr(), out.GetPtr()));
    for (float e : out.m_Data)
        EXPECT_EQ(e, 0.0f);
}

TEST(Matrix4x4, ComputeTransformType)
{
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    };
    // The second row differs from 1 by 1e-6, inside the tolerance of 1e-5. A zero scale has three
    // equal lengths and still counts as non-uniform.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(1.000001f, 0.999999f, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(-2, 2, 2), kUniformScaleTransform}, // the sign plays no part
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(1, 0, 1), kNonUniformScaleTransform},
        {Vector3f(0, 0, 0), kNonUniformScaleTransform},
    };
    const Quaternionf q = EulerToQuaternion(Vector3f(0.4f, 0.2f, 0.9f), math::kOrderZXY);
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads each scale over a whole column, so reading the diagonal alone would
        // give wrong types.
        m.SetTRS(Vector3f(5, 6, 7), q, c.scale);
        EXPECT_EQ(ComputeTransformType(m, 1e-5f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
    Matrix4x4f uniform;
    uniform.SetScale(Vector3f(3, 3, 3));
    EXPECT_FLOAT_EQ(ComputeUniformScale(uniform), 3.0f);
}

TEST(Matrix4x4, CompareApproximately)
{
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    EXPECT_TRUE(CompareApproximately(a, b, 0.0f));
    b.Get(2, 1) = 1e-6f;
    EXPECT_FALSE(CompareApproximately(a, b, 0.0f));
    EXPECT_TRUE(CompareApproximately(a, b, 1e-5f));
    // NaN on both sides is still a mismatch, even with a tolerance of 1.
    a.Get(2, 1) = b.Get(2, 1) = std::nanf("");
    EXPECT_FALSE(CompareApproximately(a, b, 1.0f));
}

TEST(Matrix4x4, TransformPoints)
{
    Matrix4x4f m;
    // For (1, 0, 0): doubled to (2, 0, 0), turned to (0, 0, −2), then moved by (1, 2, 3) to (1, 2,
    // 1).
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, kPI / 2, 0), math::kOrderZXY), Vector3f(2, 2, 2));
    const Vector3f in[2] = {Vector3f(1, 0, 0), Vector3f(0, 1, 1)};
    Vector3f out[2];

    TransformPoints3x4(m, in, out, 2);
    EXPECT_TRUE(Near(out[0], m.MultiplyPoint3(in[0])));
    EXPECT_TRUE(Near(out[0], Vector3f(1, 2, 1)));
    // Without the translation, (0, 1, 1) ends at (2, 2, 0).
    TransformPoints3x3(m, in, out, 2);
    EXPECT_TRUE(Near(out[1], m.MultiplyVector3(in[1])));

    // Count 0 (or below) writes nothing.
    Vector3f sentinel[1] = {Vector3f(9, 9, 9)};
    TransformPoints3x4(m, in, sentinel, 0);
    TransformPoints3x4(m, in, sentinel, -3);
    EXPECT_EQ(sentinel[0], Vector3f(9, 9, 9));

    // Points inside larger records, transformed in place.
    struct Vertex
    {
        Vector3f position;
        float uv[2];
    };
    Vertex vertices[3] = {{Vector3f(1, 0, 0), {7, 8}}, {Vector3f(0, 1, 0), {7, 8}}, {Vector3f(0, 0, 1), {7, 8}}};
    Vector3f expected[3];
    // Collected before the call, which overwrites the positions it reads.
    for (int i = 0; i < 3; ++i)
        expected[i] = m.MultiplyPoint3(vertices[i].position);
    // Strides count bytes from one position to the next, so the uv values in between are stepped
    // over and must keep their 7 and 8.
    TransformPoints3x4(m, &vertices[0].position, sizeof(Vertex), &vertices[0].position, sizeof(Vertex), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Near(vertices[i].position, expected[i]));
        EXPECT_EQ(vertices[i].uv[0], 7.0f);
        EXPECT_EQ(vertices[i].uv[1], 8.0f);
    }

    // Packed input to strided output.
    Vertex scattered[2] = {};
    // Input and output strides are independent: the first is a tightly packed array, the second
    // skips the uv fields.
    TransformPoints3x3(m, in, sizeof(Vector3f), &scattered[0].position, sizeof(Vertex), 2);
    EXPECT_TRUE(Near(scattered[1].position, m.MultiplyVector3(in[1])));
    EXPECT_EQ(scattered[1].uv[0], 0.0f);
}

TEST(Matrix4x4, Projections)
{
    // Points on the near and far planes map to depth −1 and +1.
    auto project = [](const Matrix4x4f& p, const Vector3f& v)
    {
        // MultiplyPoint3 does not divide by w, so w is taken from the bottom row here and the
        // division done by hand.
        const float w = p.Get(3, 0) * v.x + p.Get(3, 1) * v.y + p.Get(3, 2) * v.z + p.Get(3, 3);
        return p.MultiplyPoint3(v) / w;
    };

    Matrix4x4f p;
    // At 90 degrees the near plane at distance 1 reaches 1 upwards and, with aspect 2, 2 sideways,
    // so (2, 1, −1) is its corner. The view runs along −z and w is −z: at z = −3 the projected
    // depth 3 is divided by 3, giving 1.
    p.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_TRUE(Near(project(p, Vector3f(2, 1, -1)), Vector3f(1, 1, -1), 1e-5f));
    EXPECT_TRUE(Near(project(p, Vector3f(0, 0, -3)), Vector3f(0, 0, 1), 1e-5f));
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_EQ(p.Get(3, 3), 0.0f);

    Matrix4x4f cot;
    // A cotangent of 1 belongs to a half angle of 45°, so the near corner is (1, 1, −1).
    cot.SetPerspectiveCotan(1.0f, 1.0f, 3.0f);
    EXPECT_NEAR(cot.Get(0, 0), 1.0f, 0.0f);
    EXPECT_TRUE(Near(project(cot, Vector3f(1, 1, -1)), Vector3f(1, 1, -1), 1e-5f));

    Matrix4x4f f;
    f.SetFrustum(-1, 3, -2, 1, 1, 10);
    EXPECT_TRUE(Near(project(f, Vector3f(-1, -2, -1)), Vector3f(-1, -1, -1), 1e-5f));
    // The far plane is ten times as distant as the near one, so its corner (3, 1) grows to (30,
    // 10).
    EXPECT_TRUE(Near(project(f, Vector3f(30, 10, -10)), Vector3f(1, 1, 1), 1e-5f));

    // The six-argument perspective takes the vertical pair the other way round.
    Matrix4x4f six;
    six.SetPerspective(-1, 3, -2, 1, 1, 10);
    Matrix4x4f swapped;
    swapped.SetFrustum(-1, 3, 1, -2, 1, 10);
    EXPECT_TRUE(Near(six, swapped, 0.0f));

    Matrix4x4f o;
    o.SetOrtho(-2, 2, -1, 3, 1, 5);
    // No division is needed: an orthographic w stays 1. The two points are opposite corners of the
    // box.
    EXPECT_TRUE(Near(o.MultiplyPoint3(Vector3f(-2, -1, -1)), Vector3f(-1, -1, -1)));
    EXPECT_TRUE(Near(o.MultiplyPoint3(Vector3f(2, 3, -5)), Vector3f(1, 1, 1)));
    EXPECT_EQ(o.Get(3, 3), 1.0f);

    // Equal clip distances: infinities, no trap.
    Matrix4x4f bad;
    bad.SetPerspective(60.0f, 1.0f, 2.0f, 2.0f);
    // The clip range is a divisor and is zero here, which in float arithmetic yields an infinity.
    EXPECT_TRUE(std::isinf(bad.Get(2, 2)));
}
