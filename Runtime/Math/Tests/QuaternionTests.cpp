#include "Runtime/Math/Tests/MathTestHelpers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

using mathtest::Near;

namespace
{
const math::RotationOrder kAllOrders[] = {
    math::kOrderXYZ, math::kOrderXZY, math::kOrderYZX, math::kOrderYXZ, math::kOrderZXY, math::kOrderZYX};

Quaternionf AxisQuaternion(int axis, float angle)
{
    Quaternionf q(0, 0, 0, std::cos(angle * 0.5f));
    q[axis] = std::sin(angle * 0.5f);
    return q;
}

// Two quaternions for the same rotation (q or −q).
::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    if (Near(a, b, eps) || Near(a, -b, eps))
        return ::testing::AssertionSuccess();
    return Near(a, b, eps);
}

::testing::AssertionResult SameAngle(float a, float b, float eps = 1e-4f)
{
    float d = std::fmod(Abs(a - b), kTwoPI);
    d = FloatMin(d, kTwoPI - d);
    if (d <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}
}

TEST(Quaternion, HamiltonProductMatchesMatrixProduct)
{
    const Quaternionf a = Normalize(Quaternionf(0.1f, 0.7f, -0.3f, 0.6f));
    const Quaternionf b = Normalize(Quaternionf(-0.5f, 0.2f, 0.4f, 0.3f));
    Matrix3x3f ma, mb, mab;
    QuaternionToMatrix(a, ma);
    QuaternionToMatrix(b, mb);
    QuaternionToMatrix(a * b, mab);
    Matrix3x3f product = ma;
    product *= mb;
    EXPECT_TRUE(Near(mab, product, 1e-5f));

    Quaternionf abc;
    CreateQuaternionFromAxisQuaternions(a, b, Conjugate(b), abc);
    EXPECT_TRUE(Near(abc, a, 1e-5f));
}

TEST(Quaternion, EulerToQuaternionFollowsTheOrderTable)
{
    for (math::RotationOrder order : kAllOrders)
        EXPECT_EQ(EulerToQuaternion(Vector3f(0, 0, 0), order), Quaternionf(0, 0, 0, 1)) << order;

    const Vector3f e(0.3f, -0.8f, 1.4f);
    const Quaternionf qX = AxisQuaternion(0, e.x), qY = AxisQuaternion(1, e.y), qZ = AxisQuaternion(2, e.z);
    const Quaternionf expected[6] = {qZ * qY * qX, qY * qZ * qX, qX * qZ * qY, qZ * qX * qY, qY * qX * qZ, qX * qY * qZ};
    for (int o = 0; o < 6; ++o)
        EXPECT_TRUE(Near(EulerToQuaternion(e, kAllOrders[o]), expected[o])) << o;

    // Order 4 agrees with the matrix convention.
    Matrix3x3f fromEuler, fromQuat;
    EulerToMatrix(e, fromEuler);
    QuaternionToMatrix(EulerToQuaternion(e, math::kOrderZXY), fromQuat);
    EXPECT_TRUE(Near(fromEuler, fromQuat, 1e-5f));

    // Not a rotation order: the identity and no angles.
    EXPECT_EQ(EulerToQuaternion(e, static_cast<math::RotationOrder>(6)), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(QuaternionToEuler(expected[0], static_cast<math::RotationOrder>(-1)), Vector3f(0, 0, 0));
}

// Axes without a turn (0 or -0) give the bits the sine and cosine of the
// whole formula give, in every order: signs of zero included.
TEST(Quaternion, EulerToQuaternionOfUnturnedAxesIsBitExact)
{
    const Vector3f cases[] = {Vector3f(0, 0.7f, 0),  Vector3f(-0.0f, 0.7f, 0), Vector3f(0, -1.3f, -0.0f),
                              Vector3f(0.4f, 0, 0), Vector3f(0, 0, 2.9f),    Vector3f(-0.0f, -0.0f, -0.0f),
                              Vector3f(0.3f, -0.0f, 1.1f)};
    auto bitsOf = [](const Quaternionf& q) {
        std::array<uint32_t, 4> bits;
        std::memcpy(bits.data(), &q, sizeof(bits));
        return bits;
    };
    for (const Vector3f& e : cases)
    {
        const Quaternionf qX = AxisQuaternion(0, e.x), qY = AxisQuaternion(1, e.y), qZ = AxisQuaternion(2, e.z);
        const Quaternionf expected[6] = {(qZ * qY) * qX, (qY * qZ) * qX, (qX * qZ) * qY,
                                         (qZ * qX) * qY, (qY * qX) * qZ, (qX * qY) * qZ};
        for (int o = 0; o < 6; ++o)
            EXPECT_EQ(bitsOf(EulerToQuaternion(e, kAllOrders[o])), bitsOf(expected[o]))
                << "order " << o << " angles " << e.x << " " << e.y << " " << e.z;
    }
}

// A turn about one axis alone gives the bits of the whole order table, for
// every order and axis, both signs of the unturned axes' zeros, and angles from
// subnormal to huge; angles that are not finite give the table's result too.
TEST(Quaternion, EulerToQuaternionOfOneTurnedAxisIsBitExact)
{
    const float angles[] = {0.7f,     -1.3f,  3.0f,    -3.1f,  kPI,   -kPI,     kTwoPI,   6.2f,
                            1e-30f,   -1e-40f, 2e-45f, 100.0f, -5e3f, 1e10f,    -1e30f,   3.0e38f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    auto bitsOf = [](const Quaternionf& q) {
        std::array<uint32_t, 4> bits;
        std::memcpy(bits.data(), &q, sizeof(bits));
        return bits;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (float angle : angles)
            for (int zeroSigns = 0; zeroSigns < 4; ++zeroSigns)
            {
                float e[3];
                e[axis] = angle;
                e[(axis + 1) % 3] = (zeroSigns & 1) ? -0.0f : 0.0f;
                e[(axis + 2) % 3] = (zeroSigns & 2) ? -0.0f : 0.0f;
                const Quaternionf qX = AxisQuaternion(0, e[0]), qY = AxisQuaternion(1, e[1]), qZ = AxisQuaternion(2, e[2]);
                const Quaternionf expected[6] = {(qZ * qY) * qX, (qY * qZ) * qX, (qX * qZ) * qY,
                                                 (qZ * qX) * qY, (qY * qX) * qZ, (qX * qY) * qZ};
                for (int o = 0; o < 6; ++o)
                    EXPECT_EQ(bitsOf(EulerToQuaternion(Vector3f(e[0], e[1], e[2]), kAllOrders[o])), bitsOf(expected[o]))
                        << "order " << o << " axis " << axis << " angle " << angle << " zero signs " << zeroSigns;
            }
    EXPECT_EQ(EulerToQuaternion(Vector3f(0, 0.7f, 0), static_cast<math::RotationOrder>(6)), Quaternionf(0, 0, 0, 1))
        << "not an order: the identity, one axis turned or not";
}

TEST(Quaternion, NormalizeSafeIsTheDivisionByTheLengthBitForBit)
{
    // Against the plain form: the quaternion over its length, or the identity
    // below the length 1e-5. Turns about one axis (most of them have a
    // squared length of exactly 1), turns about three, lengths far from 1, a
    // subnormal component and the degenerate ones.
    std::vector<Quaternionf> inputs;
    for (float angle = -7.0f; angle < 7.0f; angle += 0.0137f)
    {
        inputs.push_back(EulerToQuaternion(Vector3f(0.0f, angle, 0.0f), math::kOrderZXY));
        inputs.push_back(EulerToQuaternion(Vector3f(angle, 0.3f * angle, -0.7f * angle), math::kOrderXYZ));
    }
    // The writes of Euler angles in degrees about each axis alone, densely:
    // their squared lengths come out at 1 and at the floats next to it.
    for (int axis = 0; axis < 3; ++axis)
        for (int step = -20000; step < 80000; ++step)
        {
            Vector3f degrees(0.0f, 0.0f, 0.0f);
            degrees[axis] = 0.0045f * (float)step;
            inputs.push_back(EulerToQuaternion(degrees * 0.017453294f, math::kOrderZXY));
        }
    // The squared lengths two floats either side of 1 and at 1 itself.
    for (float w : {0.99999994f, 0.9999999f, 1.0f, 1.0000001f, 1.0000002f})
        for (float squared = w * w, x = 0.0f; x < 1e-3f; x += 1e-5f)
            inputs.push_back(Quaternionf(x, 0.0f, 0.0f, Sqrt(squared - x * x)));
    inputs.push_back(Quaternionf(0.0f, 2.0f, 0.0f, 0.0f));
    inputs.push_back(Quaternionf(1.0f, 1.0f, 1.0f, 1.0f));
    inputs.push_back(Quaternionf(1e-40f, 0.0f, 0.0f, 1.0f));
    inputs.push_back(Quaternionf(-0.0f, 0.0f, -0.0f, 1.0f));
    inputs.push_back(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    inputs.push_back(Quaternionf(1e-6f, 0.0f, 0.0f, 0.0f));
    // How many of the inputs have each squared length from two floats below 1
    // to two above it.
    int nextToOne[5] = {};
    for (const Quaternionf& q : inputs)
    {
        const float length = Magnitude(q);
        const Quaternionf expected = length < Vector3f::epsilon ? Quaternionf::identity() : q / length;
        const Quaternionf actual = NormalizeSafe(q);
        uint32_t squaredBits, oneBits;
        const float squared = Dot(q, q), one = 1.0f;
        std::memcpy(&squaredBits, &squared, 4);
        std::memcpy(&oneBits, &one, 4);
        const int64_t offset = (int64_t)squaredBits - (int64_t)oneBits;
        if (offset >= -2 && offset <= 2)
            ++nextToOne[offset + 2];
        for (int i = 0; i < 4; ++i)
        {
            uint32_t a, b;
            std::memcpy(&a, &expected[i], 4);
            std::memcpy(&b, &actual[i], 4);
            EXPECT_EQ(a, b) << q.x << " " << q.y << " " << q.z << " " << q.w << " component " << i;
        }
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(nextToOne[i], 10) << "the sweep holds quaternions of a squared length " << i - 2
                                    << " floats from 1";
    EXPECT_GT(nextToOne[2], 100000) << "most turns about one axis have a squared length of exactly 1";
}

TEST(Quaternion, TheNormalisedEulerConversionIsTheConversionNormalisedBitForBit)
{
    // Turns about one axis in every order (the short path), about two and
    // three, zeros of either sign, tiny and huge angles, NaN and infinity, and
    // an order outside the table.
    std::vector<Vector3f> inputs;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float a : {1e-45f, -1e-40f, 1e-20f, 3e-8f, 0.5f, -2.0f, 3.1415927f, 100.0f, -1e6f, 3e38f, nan, inf, -inf})
        for (int axis = 0; axis < 3; ++axis)
        {
            Vector3f e(0.0f, -0.0f, 0.0f);
            e[axis] = a;
            inputs.push_back(e);
            inputs.push_back(Vector3f(a, 0.25f * a, -0.0f));
            inputs.push_back(Vector3f(a, -0.5f, 2.0f));
        }
    for (float a = -7.0f; a < 7.0f; a += 0.00731f)
        for (int axis = 0; axis < 3; ++axis)
        {
            Vector3f e(0.0f, 0.0f, 0.0f);
            e[axis] = a;
            inputs.push_back(e);
        }
    inputs.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    inputs.push_back(Vector3f(-0.0f, -0.0f, -0.0f));
    for (int order = 0; order <= 6; ++order)
        for (const Vector3f& e : inputs)
        {
            const Quaternionf expected = NormalizeSafe(EulerToQuaternion(e, (math::RotationOrder)order));
            const Quaternionf actual = EulerToQuaternionNormalizedSafe(e, (math::RotationOrder)order);
            uint32_t a[4], b[4];
            std::memcpy(a, &expected, sizeof(a));
            std::memcpy(b, &actual, sizeof(b));
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(a[i], b[i]) << e.x << " " << e.y << " " << e.z << " order " << order << " component " << i;
        }
}

TEST(Quaternion, QuaternionToEulerRoundTripsEveryOrder)
{
    const Vector3f inputs[] = {Vector3f(0.3f, 0.5f, 0.7f), Vector3f(-0.4f, 1.0f, 2.5f), Vector3f(3.0f, -0.2f, -1.2f)};
    for (math::RotationOrder order : kAllOrders)
    {
        for (const Vector3f& input : inputs)
        {
            const Quaternionf q = EulerToQuaternion(input, order);
            const Vector3f e = QuaternionToEuler(q, order);
            EXPECT_TRUE(SameRotation(EulerToQuaternion(e, order), q)) << "order " << order;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_GE(e[i], -0.0001f);
                EXPECT_LE(e[i], kTwoPI);
            }
        }
    }
    const Vector3f e = QuaternionToEuler(EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.7f), math::kOrderZXY), math::kOrderZXY);
    EXPECT_TRUE(Near(e, Vector3f(0.3f, 0.5f, 0.7f), 1e-5f));
}

TEST(Quaternion, QuaternionToEulerPoles)
{
    const float y0 = 0.9f, z0 = 0.3f;
    Vector3f e = QuaternionToEuler(EulerToQuaternion(Vector3f(kPI / 2, y0, z0), math::kOrderZXY), math::kOrderZXY);
    EXPECT_NEAR(e.x, kPI / 2, 1e-3f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_TRUE(SameAngle(e.y, y0 - z0));

    e = QuaternionToEuler(EulerToQuaternion(Vector3f(-kPI / 2, y0, z0), math::kOrderZXY), math::kOrderZXY);
    EXPECT_NEAR(e.x, 3 * kPI / 2, 1e-3f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_TRUE(SameAngle(e.y, y0 + z0));

    // Every order at its pole still gives the same rotation, with the first axis 0.
    const int firstAxis[6] = {0, 0, 1, 1, 2, 2};
    const int middleAxis[6] = {1, 2, 2, 0, 0, 1};
    for (int o = 0; o < 6; ++o)
    {
        Vector3f input(0.4f, 0.7f, 1.1f);
        input[middleAxis[o]] = kPI / 2;
        const Quaternionf q = EulerToQuaternion(input, kAllOrders[o]);
        const Vector3f out = QuaternionToEuler(q, kAllOrders[o]);
        EXPECT_EQ(out[firstAxis[o]], 0.0f) << o;
        EXPECT_TRUE(SameRotation(EulerToQuaternion(out, kAllOrders[o]), q, 1e-3f)) << o;
    }
}

TEST(Quaternion, PoleThresholdIsJustUnderAHalf)
{
    // Order 4 tests t = yz − xw; with y = 0, t = −x·w. A small z makes the paths differ.
    const Quaternionf normal(-0.4999985f, 0.0f, 0.001f, 1.0f);
    const Quaternionf pole(-0.4999995f, 0.0f, 0.001f, 1.0f);
    EXPECT_NE(QuaternionToEuler(normal, math::kOrderZXY).z, 0.0f);
    EXPECT_EQ(QuaternionToEuler(pole, math::kOrderZXY).z, 0.0f);
    // The arc sine is clamped: a slightly long quaternion still gives a finite angle.
    const Vector3f e = QuaternionToEuler(Quaternionf(-0.6f, 0.0f, 0.0f, 1.0f), math::kOrderZXY);
    EXPECT_FLOAT_EQ(e.x, 3 * kPI / 2);
}

TEST(Quaternion, QuaternionToEulerOldUsesTheMatrixPath)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.7f), math::kOrderZXY);
    EXPECT_TRUE(Near(QuaternionToEulerOld(q), Vector3f(0.3f, 0.5f, 0.7f), 1e-5f));
}

TEST(Quaternion, Slerp)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f));
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f})
        EXPECT_TRUE(Near(Slerp(q, -q, t), q, 1e-6f)) << t;

    // Half way about z between 0 and 90° is 45°.
    const Quaternionf a(0, 0, 0, 1);
    const Quaternionf b = AxisQuaternion(2, kPI / 2);
    EXPECT_TRUE(Near(Slerp(a, b, 0.5f), AxisQuaternion(2, kPI / 4)));
    EXPECT_TRUE(Near(Slerp(a, b, 0.0f), a));

    // d = 0.95 exactly takes the normalised linear path.
    const Quaternionf p(0, 0, 0, 1);
    const Quaternionf r(0.0f, 0.0f, std::sqrt(1.0f - 0.95f * 0.95f), 0.95f);
    ASSERT_EQ(Dot(p, r), 0.95f);
    const Quaternionf lerp = Normalize(p + (r - p) * 0.25f);
    EXPECT_EQ(Slerp(p, r, 0.25f), lerp);
}

TEST(Quaternion, AngularDistance)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f));
    EXPECT_NEAR(AngularDistance(q, -q), 0.0f, 1e-3f);
    EXPECT_NEAR(AngularDistance(Quaternionf(0, 0, 0, 1), AxisQuaternion(0, kPI)), kPI, 1e-5f);
    EXPECT_NEAR(AngularDistance(Quaternionf(0, 0, 0, 1), AxisQuaternion(1, 0.5f)), 0.5f, 1e-5f);
}

TEST(Quaternion, MatrixConversions)
{
    // Half turn about x: the non-trace path with i = 0.
    Quaternionf q;
    MatrixToQuaternion(Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1), q);
    EXPECT_EQ(q, Quaternionf(1, 0, 0, 0));
    MatrixToQuaternion(Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), q);
    EXPECT_EQ(q, Quaternionf(0, 1, 0, 0));

    // Round trips through both paths and both matrix sizes.
    const Quaternionf inputs[] = {Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Normalize(Quaternionf(0.7f, -0.6f, 0.3f, 0.1f)),
        Normalize(Quaternionf(-0.2f, 0.1f, 0.9f, -0.3f))};
    for (const Quaternionf& in : inputs)
    {
        Matrix4x4f m4;
        QuaternionToMatrix(in, m4);
        EXPECT_EQ(m4.Get(3, 3), 1.0f);
        EXPECT_EQ(m4.Get(0, 3), 0.0f);
        EXPECT_EQ(m4.Get(3, 0), 0.0f);
        MatrixToQuaternion(m4, q);
        EXPECT_TRUE(SameRotation(q, in));
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
    }
}

TEST(Quaternion, LookAndFromToRotations)
{
    Quaternionf q(1, 2, 3, 4);
    EXPECT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 1), Vector3f(0, 1, 0), &q));
    EXPECT_TRUE(SameRotation(q, Quaternionf(0, 0, 0, 1)));

    q = Quaternionf(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));

    const Vector3f from = Normalize(Vector3f(1, 1, 0));
    const Vector3f to = Normalize(Vector3f(0, 1, 2));
    Matrix3x3f m;
    QuaternionToMatrix(FromToQuaternion(from, to), m);
    EXPECT_TRUE(Near(m.MultiplyVector3(from), to));

    QuaternionToMatrix(FromToQuaternionSafe(from * 5.0f, to * 0.1f), m);
    EXPECT_TRUE(Near(m.MultiplyVector3(from), to));
    EXPECT_EQ(FromToQuaternionSafe(Vector3f(0, 0, 0), to), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(FromToQuaternionSafe(to, Vector3f(0, 0, 1e-6f)), Quaternionf(0, 0, 0, 1));
}
