/*
 * Turns a native 2D collision record into the managed object that scripts receive and compares the
 * result with the record. The fixture starts the physics module on top of a running managed
 * runtime, then fills one record with a rigidbody, two colliders and two contact points. Tests
 * edit that record before converting it, and read the outcome through a managed text description
 * or directly from the object's fields.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <cstring>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Settings/ModuleInterfaces.h"

// Collision records as scripts receive them (the runtime is started).

namespace
{
class ConvertCollision2DTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        InitializeModule_Physics2D();
        rigidbody = NewObject<Rigidbody2D>(ClassTraits_Rigidbody2D::kClassID);
        collider = NewObject<Collider2D>(ClassTraits_BoxCollider2D::kClassID);
        other = NewObject<Collider2D>(ClassTraits_BoxCollider2D::kClassID);
        // The record has no initialiser of its own, so it is zeroed first; members not assigned
        // below, such as m_Flipped, then start as false or zero.
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        record.m_Rigidbody = rigidbody;
        record.m_Collider = collider;
        record.m_OtherCollider = other;
        record.m_ContactCount = 2;
        record.m_TouchCount = 1;
        record.m_WorldManifold.normal = b2Vec2(0.6f, 0.8f);
        record.m_WorldManifold.points[0] = b2Vec2(1.0f, 2.0f);
        record.m_WorldManifold.points[1] = b2Vec2(3.0f, -4.0f);
        record.m_RelativeVelocity = Vector2f(1.5f, -2.0f);
        record.m_ContactMode = Collision2D::kContactStay;
        record.m_Enabled = true;
    }

    void TearDown() override
    {
        // The module goes down before the base fixture, the reverse of the order in SetUp.
        CleanupModule_Physics2D();
        GameObjectTest::TearDown();
    }

    /// The managed object converted through the module interface, as the
    /// message dispatch does.
    MonoObject* Convert()
    {
        // Gives null when no physics interface is registered, so callers assert on the result
        // before they look inside it.
        IPhysics2D* physics = GetIPhysics2D();
        return physics != nullptr ? physics->ConvertCollision2DToScripting(&record) : nullptr;
    }

    static std::string Describe(MonoObject* collision)
    {
        MonoObject* text = InvokeInstance(collision, "Describe");
        return text != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(text)) : "(null)";
    }

    template<class T>
    static T Field(MonoObject* object, const char* name)
    {
        // Mono writes the field's raw value straight into this variable, so T must have the size
        // and kind of the managed field: MonoObject* for a reference, float for a single.
        T value;
        mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
        return value;
    }

    Rigidbody2D* rigidbody = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* other = nullptr;
    Collision2D record;
};
}

TEST_F(ConvertCollision2DTest, BSideSeesTheStoredValues)
{
    MonoObject* collision = Convert();
    ASSERT_NE(nullptr, collision);
    EXPECT_STREQ("Collision2D", mono_class_get_name(mono_object_get_class(collision)));
    // Describe prints vectors in hundredths: the velocity (1.5, -2) reads 150,-200 and the normal
    // (0.6, 0.8) reads 60,80.
    EXPECT_EQ("rb col 2 (150,-200) on [100,200 n 60,80 same set] [300,-400 n 60,80 same set]", Describe(collision));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(rigidbody), Field<MonoObject*>(collision, "m_Rigidbody"));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(collider), Field<MonoObject*>(collision, "m_Collider"));
    EXPECT_STREQ("BoxCollider2D", mono_class_get_name(mono_object_get_class(Field<MonoObject*>(collision, "m_Collider"))));
}

TEST_F(ConvertCollision2DTest, ASideSeesTheOtherSideWithNegatedVectors)
{
    // Flipping swaps which collider is reported and negates the velocity and normal, so -2 reads
    // 200 and 60,80 reads -60,-80. The contact point itself keeps its sign.
    record.m_Flipped = true;
    record.m_ContactCount = 1;
    record.m_RelativeVelocity = Vector2f(0.0f, -2.0f);
    record.m_Enabled = false;
    MonoObject* collision = Convert();
    ASSERT_NE(nullptr, collision);
    // The other side has no rigidbody; its collider is "collider".
    EXPECT_EQ("null col 1 (0,200) off [100,200 n -60,-80 same set]", Describe(collision));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(other), Field<MonoObject*>(collision, "m_Collider"));
    // Negation flips the sign bit: zero becomes negative zero.
    const float x = Field<float>(collision, "m_RelativeVelocity");
    uint32_t bits;
    // Comparing floats would not tell the two zeros apart, since 0.0f == -0.0f, so the bits are
    // checked.
    std::memcpy(&bits, &x, sizeof(bits));
    EXPECT_EQ(0x80000000u, bits);
}

TEST_F(ConvertCollision2DTest, NoContactPointsBeforeThePairWasPreSolved)
{
    // Both manifold points are still filled in; the count alone keeps them out of the result.
    record.m_ContactCount = 0;
    MonoObject* collision = Convert();
    ASSERT_NE(nullptr, collision);
    EXPECT_EQ("rb col 0 (150,-200) on", Describe(collision));
    EXPECT_EQ(nullptr, ConvertCollision2DToScripting(nullptr));
}
