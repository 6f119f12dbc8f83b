/*
 * Casts rays through the raycast internal call into a world holding one box, and checks both the
 * managed record's size and the values written to it. The fixture demands a started scripting
 * runtime before it builds the world, because the hit carries a managed wrapper and not a native
 * pointer.
 */
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

#include <cstddef>
#include <limits>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

// The 2D physics internal calls against a real 2D world, and the managed
// record they fill.

namespace
{
const float kBindingInf = std::numeric_limits<float>::infinity();

class Physics2DBindingTest : public Collider2DTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        Collider2DTest::SetUp();
    }
};

TEST_F(Physics2DBindingTest, ManagedRaycastHit2DHasTheNativeLayout)
{
    MonoClass* hit = TestClass("OrvelEngine", "RaycastHit2D");
    ASSERT_NE(nullptr, hit);
    // 40 bytes are the 32 that precede m_Collider plus one 8-byte reference, so the numbers hold
    // for 64-bit pointers.
    EXPECT_EQ(40, mono_class_value_size(hit, nullptr));
    MonoClassField* collider = mono_class_get_field_from_name(hit, "m_Collider");
    ASSERT_NE(nullptr, collider);
    // A value type's field offsets count the object header.
    EXPECT_EQ(32u, mono_field_get_offset(collider) - sizeof(MonoObject));
}

TEST_F(Physics2DBindingTest, SingleHitRaycastWritesTheHitWithTheCollidersWrapperOrNothing)
{
    BoxCollider2D& box = AddCollider<BoxCollider2D>(NewObject("Box", Vector3f(0, 0, 0)));
    box.SetSize(Vector2f(2, 2));

    ScriptingRaycastHit2D record = {};
    Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(Vector2f(-5, 0), Vector2f(1, 0), 20.0f, -1, -kBindingInf,
                                                    kBindingInf, &record);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&box), record.collider);
    ASSERT_NE(nullptr, record.collider);
    // The box is 2 wide about the origin, so the ray from x = -5 meets its left face at x = -1:
    // distance 4, and 4 / 20 = 0.2 of the ray's length.
    EXPECT_FLOAT_EQ(-1.0f, record.point.x);
    EXPECT_FLOAT_EQ(-1.0f, record.normal.x);
    EXPECT_FLOAT_EQ(4.0f, record.distance);
    EXPECT_FLOAT_EQ(0.2f, record.fraction);

    // A miss (and a layer mask without the box's layer) leaves the record as it was.
    ScriptingRaycastHit2D untouched = {};
    untouched.distance = 7.0f;
    // At y = 5 the ray passes above the box, whose top is at y = 1. The 7 stored beforehand would
    // show a write that a zeroed record would hide.
    Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(Vector2f(-5, 5), Vector2f(1, 0), 20.0f, -1, -kBindingInf,
                                                    kBindingInf, &untouched);
    Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(Vector2f(-5, 0), Vector2f(1, 0), 20.0f, 2, -kBindingInf,
                                                    kBindingInf, &untouched);
    EXPECT_EQ(7.0f, untouched.distance);
    EXPECT_EQ(nullptr, untouched.collider);
}
}
