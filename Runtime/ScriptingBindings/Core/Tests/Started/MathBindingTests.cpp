/*
 * Calls managed math methods through the embedded Mono runtime and compares the results with
 * values worked out in C++. The helpers in the unnamed namespace hand the addresses of their
 * arguments to InvokeStatic and copy the boxed result out, so a test reads like a plain function
 * call. The inputs sit mostly at edges: zero, ties, subnormal and infinite halves, parallel
 * vectors, a singular matrix. The curve test works differently, since a managed method runs a
 * whole series of steps and returns one joined string to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
template<class T>
T Unbox(MonoObject* boxed)
{
    // Unboxing yields a pointer into the managed object, so the value is copied out at once. T has
    // to have the exact size and layout of the boxed type, because nothing here checks it.
    return *static_cast<T*>(mono_object_unbox(boxed));
}

int Mathf(const char* method, int value)
{
    // The int and float overloads differ only in the type of value, so the literal in the test
    // picks the managed parameter type: 3 goes in as an int, 1.0f as a float. A double literal
    // would be ambiguous.
    return Unbox<int>(InvokeStatic("OrvelEngine", "Mathf", method, {&value}));
}

float Mathf(const char* method, float value)
{
    return Unbox<float>(InvokeStatic("OrvelEngine", "Mathf", method, {&value}));
}

float HalfToFloat(uint16_t half)
{
    return Unbox<float>(InvokeStatic("OrvelEngine", "Mathf", "HalfToFloat", {&half}));
}

Quaternionf AngleAxis(float angle, Vector3f axis)
{
    return Unbox<Quaternionf>(InvokeStatic("OrvelEngine", "Quaternion", "AngleAxis", {&angle, &axis}));
}

void ExpectQuaternion(const Quaternionf& expected, const Quaternionf& actual, const char* what)
{
    // EXPECT_FLOAT_EQ allows four units in the last place. The comparison is by component, so q
    // and -q count as different although they describe the same rotation.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << what << " component " << i;
}
}

TEST(MathBindings, MathfTable)
{
    // 3 lies midway between 2 and 4 and the tie goes up; 5 is one away from 4 and three away from
    // 8.
    EXPECT_EQ(4, Mathf("ClosestPowerOfTwo", 3));
    EXPECT_EQ(4, Mathf("ClosestPowerOfTwo", 5));
    EXPECT_EQ(0, Mathf("NextPowerOfTwo", 0));
    EXPECT_EQ(1024, Mathf("NextPowerOfTwo", 1000));
    int zero = 0, six = 6;
    EXPECT_TRUE(Unbox<bool>(InvokeStatic("OrvelEngine", "Mathf", "IsPowerOfTwo", {&zero})));
    EXPECT_FALSE(Unbox<bool>(InvokeStatic("OrvelEngine", "Mathf", "IsPowerOfTwo", {&six})));
    EXPECT_EQ(1.0f, Mathf("GammaToLinearSpace", 1.0f));
    EXPECT_EQ(1.0f, Mathf("LinearToGammaSpace", 1.0f));
    // Above 1 the curve is a plain power of 2.2, while 0.02 falls on the straight segment near
    // black and is divided by 12.92.
    EXPECT_EQ(std::pow(2.0f, 2.2f), Mathf("GammaToLinearSpace", 2.0f));
    EXPECT_EQ(0.0f, Mathf("LinearToGammaSpace", -1.0f));
    EXPECT_EQ(0.02f / 12.92f, Mathf("GammaToLinearSpace", 0.02f));

    const float negativeZero = HalfToFloat(0x8000);
    // Negative zero compares equal to zero, so the sign bit needs its own check.
    EXPECT_EQ(0.0f, negativeZero);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), HalfToFloat(0x7c00));
    // The lowest mantissa bit alone is the smallest subnormal half, 2 to the power -24. In 0x3c00
    // the exponent field equals the bias of 15, which gives 1.0.
    EXPECT_EQ(std::ldexp(1.0f, -24), HalfToFloat(0x0001));
    EXPECT_EQ(1.0f, HalfToFloat(0x3c00));
    EXPECT_EQ(-2.0f, HalfToFloat(0xc000));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7e00)));
    float one = 1.0f;
    EXPECT_EQ(0x3c00, Unbox<uint16_t>(InvokeStatic("OrvelEngine", "Mathf", "FloatToHalf", {&one})));

    float half = 0.5f;
    // The raw noise of -0.25 at this point is shifted by 0.69 and divided by 1.483, about 0.297.
    EXPECT_EQ((-0.25f + 0.69f) / 1.483f,
              Unbox<float>(InvokeStatic("OrvelEngine", "Mathf", "PerlinNoise", {&half, &half})));
}

TEST(MathBindings, Quaternions)
{
    ExpectQuaternion(Quaternionf::identity(), AngleAxis(90.0f, Vector3f(0, 0, 0)), "zero axis");
    ExpectQuaternion(AngleAxis(90.0f, Vector3f(0, 0, 1)), AngleAxis(90.0f, Vector3f(0, 0, 2)), "axis length");
    const Quaternionf quarter = AngleAxis(90.0f, Vector3f(0, 0, 1));
    EXPECT_NEAR(std::sqrt(0.5f), quarter.z, 1e-6f);
    EXPECT_NEAR(std::sqrt(0.5f), quarter.w, 1e-6f);

    Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // q and -q are the same rotation with a negative dot product. Lerp has to flip one of them,
    // after which both ends coincide and each t yields q, even 2.0.
    Quaternionf minus = -q;
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f})
        ExpectQuaternion(q, Unbox<Quaternionf>(InvokeStatic("OrvelEngine", "Quaternion", "Lerp", {&q, &minus, &t})),
                         "short way");
    Quaternionf long_ = Quaternionf(1, 2, 3, 4);
    // The squared length of this quaternion is 30, yet the result is not divided by it: Inverse
    // only negates x, y and z.
    ExpectQuaternion(Quaternionf(-1, -2, -3, 4),
                     Unbox<Quaternionf>(InvokeStatic("OrvelEngine", "Quaternion", "Inverse", {&long_})), "conjugate");

    Vector3f zero(0, 0, 0), up(0, 1, 0);
    LogRecorder log;
    ExpectQuaternion(Quaternionf::identity(),
                     Unbox<Quaternionf>(InvokeStatic("OrvelEngine", "Quaternion", "LookRotation", {&zero, &up})),
                     "zero forward");
    // The assertion stops the test before entries()[0] is read from an empty list.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Look rotation viewing vector is zero", log.entries()[0].text);
    EXPECT_EQ(4, log.entries()[0].mode);
    Vector3f along(0, 3, 0);
    const Quaternionf parallel =
        Unbox<Quaternionf>(InvokeStatic("OrvelEngine", "Quaternion", "LookRotation", {&along, &up}));
    EXPECT_NEAR(1.0f, SqrMagnitude(parallel), 1e-5f) << "forward parallel to up turns z onto it";
}

TEST(MathBindings, SingularMatricesInvertToZero)
{
    // A matrix of equal elements has determinant 0. Inverse reports that as an all-zero matrix,
    // Invert through its return value.
    Matrix4x4f singular;
    for (int i = 0; i < 16; ++i)
        singular.GetPtr()[i] = 1.0f;
    const Matrix4x4f inverse = Unbox<Matrix4x4f>(InvokeStatic("OrvelEngine", "Matrix4x4", "Inverse", {&singular}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, inverse.GetPtr()[i]) << i;
    Matrix4x4f result;
    EXPECT_FALSE(Unbox<bool>(InvokeStatic("OrvelEngine", "Matrix4x4", "Invert", {&singular, &result})));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(Unbox<bool>(InvokeStatic("OrvelEngine", "Matrix4x4", "Invert", {&identity, &result})));
    EXPECT_TRUE(result.IsIdentity());
}

TEST(MathBindings, AnimationCurves)
{
    // Keys with NaN times are dropped by the curve before the sort sees them.
    EXPECT_EQ("3: 5 10 20 | -1 3: 5 10 20 | 2 4: 5 10 15 20 | -1 4: 5 10 15 20 | 3: 10 15 20 2 3: 15 20 30 | "
              "2: 0 10",
              InvokeStaticString("MathCalls", "Curves", "AddAndSort"));
    // The string shows that a bad index raises an exception naming the operation, for reads and
    // changes alike.
    EXPECT_EQ("0 0 8 8 | IndexOutOfRangeException: RemoveKey | IndexOutOfRangeException: RemoveKey | "
              "IndexOutOfRangeException: GetKey | IndexOutOfRangeException: MoveKey | "
              "IndexOutOfRangeException: SmoothTangents | IndexOutOfRangeException: RemoveKey | "
              "NullReferenceException: GetRef | NullReferenceException: GetRef",
              InvokeStaticString("MathCalls", "Curves", "EmptyAndBadIndices"));
}
