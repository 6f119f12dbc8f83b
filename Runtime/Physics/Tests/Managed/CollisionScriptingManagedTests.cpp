// Contact records as scripts receive them (the runtime is started): the
// managed "Collision" of each side of a pair, built through the physics
// module, and a script hearing "OnCollisionEnter" from a fixed step.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"

using namespace physx;

namespace
{
// Builds native contact records for a ball and a floor, converts them to the managed "Collision"
// and reads the result back field by field. Record fills the native side, Convert passes it
// through the physics module, and Field and Contacts read the managed object's memory. One further
// test starts from a contact scripted on the fake back end and lets a fixed step carry it to
// scripts on both objects. This struct mirrors an element of the managed array, two vectors and
// then two instance IDs, and its field order and size must stay equal to the managed struct's
// because elements are read by a plain cast.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
};

// The ball has a rigid body and the floor has none, so one pair covers both a set and a null
// m_Rigidbody, depending on which side is converted.
class CollisionScriptingTest : public PhysicsCallTest
{
protected:
    // True selects the fake back end, which fake::ScriptContact below depends on.
    CollisionScriptingTest() : PhysicsCallTest(true) {}

    void SetUp() override
    {
        PhysicsCallTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // boxes would be built with no runtime started.
        if (HasFatalFailure())
            return;
        ball = &NewBox("Ball", true);
        floor = &NewBox("Floor", false);
    }

    BoxCollider& NewBox(const char* name, bool withBody)
    {
        Orvel::GameObject& go = NewGameObject(name);
        Rigidbody* body = withBody ? &AddBody(go) : nullptr;
        BoxCollider& box =
            *static_cast<BoxCollider*>(AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr));
        // The body was added before the box, so it is awoken again here, once the collider is on
        // the same object.
        if (body != nullptr)
            body->AwakeFromLoad(kDefaultAwakeFromLoad);
        return box;
    }

    /// The record the pair of ball and floor gives: two points with a slanted normal.
    Collision Record(bool flipped) const
    {
        Collision record;
        record.status = 4;
        record.flipped = flipped;
        // Only the first body is set, because the floor has none.
        record.bodyA = ball->GetRigidbody();
        record.colliderA = ball;
        record.colliderB = floor;
        record.impulse = Vector3f(0.0f, 2.0f, 0.0f);
        record.relativeVelocity = Vector3f(1.0f, 2.0f, 3.0f);
        for (int i = 0; i < 2; ++i)
        {
            ContactPoint point;
            point.thisCollider = ball;
            point.otherCollider = floor;
            // The two points differ only in x, 0 and 1, so a lost or swapped element shows up.
            point.point = Vector3f((float)i, 0.5f, 0.0f);
            // A unit vector (0.2304 + 0.36 + 0.4096 = 1) with three different components, so a
            // swapped axis or a sign missed on one component fails the comparison.
            point.normal = Vector3f(0.48f, 0.6f, 0.64f);
            record.contacts.push_back(point);
        }
        return record;
    }

    /// The managed object converted through the module interface, as the message dispatch does.
    static MonoObject* Convert(Collision& record)
    {
        // Null comes back both when no module is registered and when the conversion yields
        // nothing. Tests assert on the result before calling Field, which takes the object's class
        // without checking it.
        IPhysics* physics = GetIPhysics();
        return physics != nullptr ? physics->ConvertContactToMono(&record) : nullptr;
    }

    // T must have the size of the managed field, since Mono copies the field's bytes straight into
    // value. A reference field is read with a pointer type such as MonoObject*.
    template<class T>
    static T Field(MonoObject* object, const char* name)
    {
        // A missing field fails the test above and reads as zero, never as stack garbage.
        T value{};
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
        EXPECT_NE(nullptr, field) << name;
        if (field != nullptr)
            mono_field_get_value(object, field, &value);
        return value;
    }

    static std::vector<ManagedContactPoint> Contacts(MonoObject* collision)
    {
        std::vector<ManagedContactPoint> points;
        MonoArray* array = Field<MonoArray*>(collision, "m_Contacts");
        // A null array and an empty one both give an empty vector, so a test that cares about the
        // difference has to read m_Contacts itself.
        if (array == nullptr)
            return points;
        EXPECT_STREQ("ContactPoint", mono_class_get_name(mono_class_get_element_class(mono_object_get_class(
                                         reinterpret_cast<MonoObject*>(array)))));
        // The elements are structs stored inline, so this size is the stride of the loop below.
        // These are EXPECTs because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ((int)sizeof(ManagedContactPoint), mono_array_element_size(mono_object_get_class(
                                                         reinterpret_cast<MonoObject*>(array))));
        for (uintptr_t i = 0; i < mono_array_length(array); ++i)
            points.push_back(*reinterpret_cast<ManagedContactPoint*>(
                mono_array_addr_with_size(array, sizeof(ManagedContactPoint), i)));
        return points;
    }

    BoxCollider* ball = nullptr;
    BoxCollider* floor = nullptr;
};
}

TEST_F(CollisionScriptingTest, TheFirstObjectSeesTheSecondAndTheVelocityOfTheOtherMinusItsOwn)
{
    // The recorder has to exist before the conversion for the error check at the end to cover it.
    LogRecorder log;
    Collision record = Record(false);
    MonoObject* collision = Convert(record);
    ASSERT_NE(nullptr, collision);
    EXPECT_STREQ("Collision", mono_class_get_name(mono_object_get_class(collision)));
    EXPECT_EQ(nullptr, Field<MonoObject*>(collision, "m_Rigidbody")) << "the floor is static";
    MonoObject* collider = Field<MonoObject*>(collision, "m_Collider");
    // Compares pointers: the script must get the very wrapper ScriptingWrapperFor returns, not a
    // second object for the same collider.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(floor), collider);
    ASSERT_NE(nullptr, collider);
    EXPECT_STREQ("BoxCollider", mono_class_get_name(mono_object_get_class(collider)));
    EXPECT_EQ(Vector3f(0.0f, 2.0f, 0.0f), Field<Vector3f>(collision, "m_Impulse"));
    // On the unflipped side the stored (1, 2, 3) arrives negated; the flipped side in the next
    // test gets it as stored.
    EXPECT_EQ(Vector3f(-1.0f, -2.0f, -3.0f), Field<Vector3f>(collision, "m_RelativeVelocity"));
    const std::vector<ManagedContactPoint> points = Contacts(collision);
    ASSERT_EQ(2u, points.size());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Vector3f((float)i, 0.5f, 0.0f), points[i].point);
        EXPECT_EQ(Vector3f(0.48f, 0.6f, 0.64f), points[i].normal) << "as stored";
        EXPECT_EQ(ball->GetInstanceID(), points[i].thisColliderInstanceID);
        EXPECT_EQ(floor->GetInstanceID(), points[i].otherColliderInstanceID);
    }
    EXPECT_TRUE(Errors(log).empty()) << "every class the table requires is there";
}

TEST_F(CollisionScriptingTest, TheSecondObjectSeesTheFirstWithNegatedNormals)
{
    Collision record = Record(true);
    MonoObject* collision = Convert(record);
    ASSERT_NE(nullptr, collision);
    // Flipped, the other object is the ball, so its body and collider are reported where the
    // unflipped side had a null body and the floor.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(ball->GetRigidbody()), Field<MonoObject*>(collision, "m_Rigidbody"));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(ball), Field<MonoObject*>(collision, "m_Collider"));
    EXPECT_EQ(Vector3f(0.0f, 2.0f, 0.0f), Field<Vector3f>(collision, "m_Impulse")) << "unchanged on both sides";
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), Field<Vector3f>(collision, "m_RelativeVelocity"));
    const std::vector<ManagedContactPoint> points = Contacts(collision);
    ASSERT_EQ(2u, points.size());
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.0f), points[1].point) << "points are not moved";
    // Only the flipped side has its normals negated, and its two instance IDs change places along
    // with them.
    EXPECT_EQ(Vector3f(-0.48f, -0.6f, -0.64f), points[1].normal);
    EXPECT_EQ(floor->GetInstanceID(), points[1].thisColliderInstanceID);
    EXPECT_EQ(ball->GetInstanceID(), points[1].otherColliderInstanceID);
    // The record itself is left as it was.
    EXPECT_EQ(Vector3f(0.48f, 0.6f, 0.64f), record.contacts[1].normal);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), record.relativeVelocity);
}

TEST_F(CollisionScriptingTest, MissingCollidersAndEmptyPointLists)
{
    Collision record = Record(false);
    record.colliderB = nullptr;
    record.contacts.resize(1);
    MonoObject* collision = Convert(record);
    ASSERT_NE(nullptr, collision);
    EXPECT_EQ(nullptr, Field<MonoObject*>(collision, "m_Collider"));
    std::vector<ManagedContactPoint> points = Contacts(collision);
    ASSERT_EQ(1u, points.size());
    // The contact point itself still names the floor as otherCollider, so the 0 shows that the IDs
    // are taken from the record's two colliders and not from its points.
    EXPECT_EQ(0, points[0].otherColliderInstanceID) << "a null collider is instance ID 0";

    record = Record(true);
    record.contacts.clear();
    collision = Convert(record);
    ASSERT_NE(nullptr, collision);
    ASSERT_NE(nullptr, Field<MonoArray*>(collision, "m_Contacts")) << "an empty array, not null";
    EXPECT_TRUE(Contacts(collision).empty());
    // Calls the free function directly, since Convert takes a reference and cannot pass null.
    EXPECT_EQ(nullptr, ConvertContactToMono(nullptr));
}

TEST_F(CollisionScriptingTest, ScriptsOnBothObjectsHearTheirOwnSideOfAContact)
{
    AddScript(ball->GetGameObject(), "Contacts", "CollisionJournal");
    AddScript(floor->GetGameObject(), "Contacts", "CollisionJournal");
    // The floor has no body and so no velocity: the ball hears 0 - (1, 2, 3), the floor hears (1,
    // 2, 3) - 0, printed as -100,-200,-300 and 100,200,300.
    ball->GetRigidbody()->GetActor()->setLinearVelocity(PxVec3(1, 2, 3));

    PxContactPairHeader header;
    // The order matters: the ball as actor and shape 0 becomes the first object, which sees the
    // normal as given, while the floor sees it negated.
    header.actors[0] = ball->m_Shape->getActor();
    header.actors[1] = floor->m_Shape->getActor();
    header.flags = 0;
    PxContactPair pair;
    pair.shapes[0] = ball->m_Shape;
    pair.shapes[1] = floor->m_Shape;
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    pair.contactCount = 1;
    pair.flags = PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    std::vector<PxContactPairPoint> points(1);
    points[0].position = PxVec3(0.5f, 0.25f, 0);
    points[0].normal = PxVec3(0.48f, 0.6f, 0.64f);
    points[0].impulse = PxVec3(0, 1.5f, 0);
    fake::ScriptContact(*GetDynamicsScene(), header, pair, points);
    // The contact must be scripted before this step, which delivers it to both scripts.
    manager->FixedUpdate();

    // Vectors in hundredths.
    EXPECT_EQ("Ball enter body null collider Floor impulse (0,150,0) relative (-100,-200,-300) "
              "[(50,25,0) n (48,60,64) self other],"
              "Floor enter body Ball collider Ball impulse (0,150,0) relative (100,200,300) "
              "[(50,25,0) n (-48,-60,-64) self other]",
              InvokeStaticString("Lifecycle", "Journal", "Take"));
}

TEST_F(CollisionScriptingTest, TheModuleForwardsToTheComponents)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    // Velocity is set on the actor and read through the module, so the value has to pass through
    // the component to match.
    ball->GetRigidbody()->GetActor()->setLinearVelocity(PxVec3(4, 5, 6));
    EXPECT_EQ(Vector3f(4, 5, 6), physics->GetRigidBodyVelocity(*ball->GetRigidbody()));
    Orvel::GameObject& go = NewGameObject("Capsule");
    CapsuleCollider& capsule =
        *static_cast<CapsuleCollider*>(AddComponentUnchecked(go, ClassTraits_CapsuleCollider::kClassID, nullptr, nullptr));
    physics->CapsuleColliderSetHeight(capsule, 3.5f);
    EXPECT_EQ(3.5f, capsule.GetHeight());

    CleanupModule_Physics();
    EXPECT_EQ(nullptr, GetIPhysics());
    // Registered again so that the fixture's TearDown, which cleans the module up itself, finds it
    // as SetUp left it.
    InitializeModule_Physics();
    EXPECT_NE(nullptr, GetIPhysics());
}
