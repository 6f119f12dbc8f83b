/*
 * Compares transform setters called from managed code with the native setters, using two fresh
 * game objects that receive the same values side by side. Values travel as pointers to local
 * floats through the static methods of the managed TransformValueCalls class, and results are
 * compared byte by byte. Further tests cover newly built vectors and quaternions, and the
 * exception text for a null or destroyed transform.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

// A transform's value setters called from managed code that builds the value
// in place, as scripts write them: what reaches the transform is the same, to
// the bit, as the engine's own setter given the same value, and the errors of
// a missing or destroyed transform are the ones the internal calls give.

namespace
{
std::string Call(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("TransformValueCalls", "Calls", method, arguments);
}

void Set(const char* method, std::vector<void*> arguments)
{
    InvokeStatic("TransformValueCalls", "Calls", method, arguments);
}

// Stricter than ==: 0.0f and -0.0f differ here, and a NaN matches itself when its bits are the
// same.
template<class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

using TransformValueSetterTest = ScriptComponentTest;
}

TEST_F(TransformValueSetterTest, EachSetterGivesTheEngineSetterResult)
{
    Transform& managed = NewGameObject("Managed").GetComponentTransform();
    Transform& native = NewGameObject("Native").GetComponentTransform();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&managed);

    // Covers zero, a plain angle, one just under a full turn, a negative one beyond two turns
    // (-721.25 is -1.25 after them) and one close to zero.
    for (float angle : {0.0f, 33.5f, 359.99f, -721.25f, 1e-7f})
    {
        Set("Turn", {wrapper, &angle});
        native.SetLocalEulerAngles(Vector3f(0.0f, angle, 0.0f), math::kOrderZXY);
        EXPECT_TRUE(SameBits(native.GetLocalRotation(), managed.GetLocalRotation())) << angle;
    }

    float x = 1.5f, y = -2.0f, z = 3.25f, w = 0.5f;
    Set("Place", {wrapper, &x, &y, &z});
    native.SetLocalPosition(Vector3f(x, y, z));
    EXPECT_TRUE(SameBits(native.GetLocalPosition(), managed.GetLocalPosition()));
    // The arguments change places from call to call, so a setter that swaps components or keeps
    // the previous value is noticed.
    Set("Scale", {wrapper, &z, &x, &w});
    native.SetLocalScale(Vector3f(z, x, w));
    EXPECT_TRUE(SameBits(native.GetLocalScale(), managed.GetLocalScale()));
    Set("PlaceInWorld", {wrapper, &y, &z, &x});
    native.SetPosition(Vector3f(y, z, x));
    EXPECT_TRUE(SameBits(native.GetPosition(), managed.GetPosition()));
    // Not normalised: the setters normalise it.
    Set("Orient", {wrapper, &x, &y, &z, &w});
    native.SetLocalRotationSafe(Quaternionf(x, y, z, w));
    EXPECT_TRUE(SameBits(native.GetLocalRotation(), managed.GetLocalRotation()));
    Set("OrientInWorld", {wrapper, &w, &z, &y, &x});
    native.SetRotationSafe(Quaternionf(w, z, y, x));
    EXPECT_TRUE(SameBits(native.GetRotation(), managed.GetRotation()));
}

TEST_F(TransformValueSetterTest, NewValuesKeepEveryComponentToTheBit)
{
    // Values that careless handling would change: a rounded fraction, a negative zero, an integer
    // that needs all 24 significand bits, and a denormal that is lost if flushed to zero.
    float x = 1.0f / 3.0f, y = -0.0f, z = 16777215.0f, w = 1e-40f;
    // Unboxing gives a pointer into the managed object, so the value is copied out at once.
    const Vector3f vector =
        *static_cast<Vector3f*>(mono_object_unbox(InvokeStatic("TransformValueCalls", "Calls", "NewVector", {&x, &y, &z})));
    EXPECT_TRUE(SameBits(Vector3f(x, y, z), vector));
    const Quaternionf quaternion = *static_cast<Quaternionf*>(
        mono_object_unbox(InvokeStatic("TransformValueCalls", "Calls", "NewQuaternion", {&x, &y, &z, &w})));
    EXPECT_TRUE(SameBits(Quaternionf(x, y, z, w), quaternion));
}

TEST_F(TransformValueSetterTest, AMissingOrDestroyedTransformRaisesAsBefore)
{
    for (const char* method : {"TryTurn", "TryPlace", "TryOrient"})
        EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object", Call(method, {nullptr}))
            << method;

    Orvel::GameObject& gone = NewGameObject("Gone");
    // The wrapper is fetched while the transform still exists; the managed object then outlives
    // it.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&gone.GetComponentTransform());
    DestroyObjectHighLevel(&gone, true);
    // Unlike the null case above, the exception of a destroyed transform has an empty message.
    for (const char* method : {"TryTurn", "TryPlace", "TryOrient"})
        EXPECT_EQ("NullReferenceException: ", Call(method, {wrapper})) << method;
}
