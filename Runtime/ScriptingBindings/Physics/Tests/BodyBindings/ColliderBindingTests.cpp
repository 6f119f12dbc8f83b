// The collider and physic-material calls as scripts make them: the
// collider's own material copy, the shared material, raycasts through one
// collider, the bounds without a shape, the shapes' own properties, the
// materials a script makes, the obsolete frictions and the null-reference
// exception on destroyed objects.

#include "Runtime/ScriptingBindings/Physics/Tests/BodyBindings/BodyBindingTestSupport.h"

#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"

using namespace physx;

namespace
{
// The tests drive colliders and materials through the managed callers, compare the text these
// return, and then look at the native component or at the PhysX shape for the same fact. Material
// tests follow one path: an asset is made natively, a script reads or assigns it, and the shape's
// material shows what the simulation would use. Several steps rely on the state left by the call
// before, so their order within a test counts. Calls on destroyed objects go through a wrapper
// taken before the destruction.
typedef BodyBindingTest ColliderBindingTest;
// Used where the expected answer is a measured distance, which has to come from real geometry.
typedef BodyBindingBulletTest ColliderBindingBulletTest;

/// A material asset with its own values.
PhysicMaterial& NewMaterialAsset(const char* name)
{
    // The object gets its instance ID at allocation; the tests compare that ID with the one a
    // script reports.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(PhysicMaterial, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    material->Reset();
    material->SetName(name);
    // These values differ from those of a script's new material (0.6 0.6 0 0 0), so a copy that
    // fell back to the defaults would show. The bounce combine is not set and reads back as 0.
    material->SetDynamicFriction(0.1f);
    material->SetStaticFriction(0.2f);
    material->SetBounciness(0.3f);
    material->SetFrictionCombine(3);
    // Comes last, so that the material awakes with its name and values already in place.
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    return *material;
}

// Asks the shape itself, not the collider's stored reference. The collider must have a shape: a
// disabled one has a null m_Shape, which is dereferenced here. The buffer holds one entry, enough
// for the box colliders tested.
PxMaterial* ShapeMaterial(const Collider& collider)
{
    PxMaterial* used = nullptr;
    collider.m_Shape->getMaterials(&used, 1);
    return used;
}

// Builds the text the managed caller returns for a material, for example "Ice 42" for instance ID
// 42. The ID tells a copy from another material of the same name.
std::string WithID(const char* name, int instanceID)
{
    return std::string(name) + " " + std::to_string(instanceID);
}

// Reading the material is not a plain read: the first call creates a copy and stores it in the
// collider, and later calls find that copy.
TEST_F(ColliderBindingTest, MaterialOfAColliderWithoutOneIsAnOwnDefaultCopyMadeOnce)
{
    BoxCollider& box = AddAt<BoxCollider>("Box", Vector3f(0, 0, 0), false);
    ASSERT_EQ(0, box.GetMaterial().GetInstanceID());
    const std::string first = Call("OnCollider", &box, "material");
    // Read after the call, because the copy does not exist before it.
    const int copyID = box.GetMaterial().GetInstanceID();
    ASSERT_NE(0, copyID);
    EXPECT_EQ(WithID("Default (Instance)", copyID), first);
    EXPECT_EQ(first, Call("OnCollider", &box, "material"));
    // The copy has taken the place of the shared material, so the shared getter reports it too.
    EXPECT_EQ(first, Call("OnCollider", &box, "shared"));
    EXPECT_EQ(copyID, box.GetMaterial().GetInstanceID());
    // The shape must have been switched to the copy as well, or later changes to the copy would
    // not reach the simulation.
    EXPECT_EQ(static_cast<PhysicMaterial*>(box.GetMaterial())->GetPxMaterial(), ShapeMaterial(box));
}

// The name gains " (Instance)" and the ID changes while the values carry over, and a second read
// does not copy the copy.
TEST_F(ColliderBindingTest, MaterialOfAColliderWithASharedAssetCopiesItAndLeavesTheAsset)
{
    PhysicMaterial& ice = NewMaterialAsset("Ice");
    BoxCollider& box = AddAt<BoxCollider>("Box", Vector3f(0, 0, 0), false);
    box.SetMaterial(&ice);
    EXPECT_EQ(WithID("Ice", ice.GetInstanceID()), Call("OnCollider", &box, "shared"));
    const std::string copy = Call("OnCollider", &box, "material");
    PhysicMaterial* own = box.GetMaterial();
    ASSERT_NE(nullptr, own);
    // Everything below would be meaningless if the collider still held the asset, so this stops
    // the test.
    ASSERT_NE(&ice, own);
    EXPECT_EQ(WithID("Ice (Instance)", own->GetInstanceID()), copy);
    EXPECT_EQ("0.1 0.2 0.3 3 0", Call("OnMaterial", own, "values"));
    EXPECT_EQ(copy, Call("OnCollider", &box, "material"));

    // Writes to the copy, after which the asset must still show its first values.
    EXPECT_EQ("set", Call("OnMaterial", own, "set"));
    EXPECT_EQ("0.1 0.2 0.3 3 0", Call("OnMaterial", &ice, "values"));
    EXPECT_STREQ("Ice", ice.GetName());
}

// An asset is assigned first, so that the change back to the default material can be seen on the
// shape.
TEST_F(ColliderBindingTest, SharedMaterialSetToNullGivesTheShapeTheDefaultMaterial)
{
    PhysicMaterial& ice = NewMaterialAsset("Ice");
    BoxCollider& box = AddAt<BoxCollider>("Box", Vector3f(0, 0, 0), false);
    EXPECT_EQ("Ice", InvokeStaticString("BodyCalls", "Calls", "AssignShared", {Wrap(&box), Wrap(&ice)}));
    EXPECT_EQ(ice.GetPxMaterial(), ShapeMaterial(box));
    EXPECT_EQ("null", Call("OnCollider", &box, "shared null"));
    EXPECT_EQ(0, box.GetMaterial().GetInstanceID());
    // The collider stores no material, instance ID 0, yet its shape still uses one: the manager's
    // default.
    EXPECT_EQ(PhysicsManager::GetDefaultPxMaterial(), ShapeMaterial(box));
}

TEST_F(ColliderBindingBulletTest, ARaycastThroughAColliderNamesTheCallingCollider)
{
    BoxCollider& box = AddAt<BoxCollider>("Box", Vector3f(0, 0, 0), false);
    // From (0, 5, 0) down to the top face at y 0.5.
    EXPECT_EQ("hit self 4.5", Call("OnCollider", &box, "ray down"));
    // A miss clears only the collider of the record it is given.
    EXPECT_EQ("miss null kept 4.5", Call("OnCollider", &box, "ray away"));
}

TEST_F(ColliderBindingTest, ClosestPointOnBoundsWithoutAShapeIsTheTransformsPosition)
{
    BoxCollider& box = AddAt<BoxCollider>("Box", Vector3f(3, 4, 5), false);
    // Disabling the collider takes its shape away, which the next line confirms before the call is
    // made.
    box.SetEnabled(false);
    ASSERT_EQ(nullptr, box.m_Shape);
    EXPECT_EQ("(3, 4, 5)", Call("OnCollider", &box, "closest"));
}

TEST_F(ColliderBindingTest, ThePrimitiveAndMeshCollidersReadAndWriteTheirShapes)
{
    // The last argument puts a rigid body on the object, which the "body" action below reports by
    // name; the sphere is added without one and answers "null".
    BoxCollider& box = AddAt<BoxCollider>("Box", Vector3f(0, 0, 0), true);
    EXPECT_EQ("(2, 3, 4) (0, 0, 0)", Call("OnCollider", &box, "box"));
    EXPECT_EQ(Vector3f(2, 3, 4), box.m_Size);
    EXPECT_EQ("Box", Call("OnCollider", &box, "body"));
    // Half of the size (2, 3, 4) written by the "box" action above, so this call depends on that
    // one.
    EXPECT_EQ("(1, 1.5, 2)", Call("OnCollider", &box, "bounds"));
    EXPECT_EQ("True", Call("OnCollider", &box, "trigger"));
    EXPECT_TRUE(box.GetIsTrigger());
    // Kept as the last action on the box, since a disabled collider has no shape.
    EXPECT_EQ("False", Call("OnCollider", &box, "enabled"));
    EXPECT_FALSE(box.GetEnabled());

    SphereCollider& sphere = AddAt<SphereCollider>("Sphere", Vector3f(0, 0, 0), false);
    EXPECT_EQ("2.5 (0, 0, 0)", Call("OnCollider", &sphere, "sphere"));
    EXPECT_EQ("null", Call("OnCollider", &sphere, "body"));
    // The direction is stored unchecked.
    CapsuleCollider& capsule = AddAt<CapsuleCollider>("Capsule", Vector3f(0, 0, 0), false);
    EXPECT_EQ("7 3 0.5", Call("OnCollider", &capsule, "capsule"));
    EXPECT_EQ(7, capsule.m_Direction);

    // The mesh gets a name but no vertices; the test needs something to assign and to recognise.
    Mesh* cube = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(ORVEL_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    cube->Reset();
    cube->SetName("Cube");
    cube->AwakeFromLoad(kDefaultAwakeFromLoad);
    Orvel::GameObject& meshObject = NewGameObject("Mesh");
    MeshCollider& mesh = Add<MeshCollider>(meshObject);
    mesh.SetSharedMesh(cube);
    EXPECT_EQ("Cube False", Call("OnCollider", &mesh, "mesh"));
    EXPECT_EQ("null", Call("OnCollider", &mesh, "mesh none"));
    // Assigning null clears the stored reference, not just what the script reads.
    EXPECT_EQ(0, mesh.GetSharedMesh().GetInstanceID());
}

TEST_F(ColliderBindingTest, AScriptsNewMaterialIsNamedAwakeAndWrappedByItsObject)
{
    // The cast gives both entries the same type, without which the braced list could not be
    // deduced. The second pass hands the script a null string.
    for (const char* name : {"Rubber", static_cast<const char*>(nullptr)})
    {
        MonoString* text = name != nullptr ? mono_string_new(mono_domain_get(), name) : nullptr;
        MonoObject* managed = InvokeStatic("BodyCalls", "Calls", "NewMaterial", {text});
        ASSERT_NE(nullptr, managed);
        // Goes from the managed object over its instance ID back to the native one, which shows
        // that the material is registered under that ID.
        PhysicMaterial* material =
            dynamic_cast<PhysicMaterial*>(Object::IDToPointer(Scripting::GetInstanceIDFromScriptingWrapper(managed)));
        ASSERT_NE(nullptr, material);
        // Wrapping the native material must return the very object the script constructed, not a
        // second wrapper.
        EXPECT_EQ(managed, Wrap(material));
        // A null name is stored as an empty string.
        EXPECT_STREQ(name != nullptr ? name : "", material->GetName());
        EXPECT_NE(nullptr, material->GetPxMaterial());
        EXPECT_EQ("0.6 0.6 0 0 0", CallOn("OnMaterial", managed, "values"));
    }
}

// The modes run from 0 to 3, so 9 is out of range and reads back as 0, the average.
TEST_F(ColliderBindingTest, CombineModesOutsideTheFourAreStoredAsAverage)
{
    PhysicMaterial& ice = NewMaterialAsset("Ice");
    EXPECT_EQ("0", Call("OnMaterial", &ice, "combine 9"));
}

// Tried on a living material, a destroyed one and a null receiver, none of which raises.
TEST_F(ColliderBindingTest, TheObsoleteSecondFrictionsReadZeroOnAnyObjectAndStoreNothing)
{
    PhysicMaterial& ice = NewMaterialAsset("Ice");
    EXPECT_EQ("0 0", Call("OnMaterial", &ice, "friction2"));
    EXPECT_EQ("0.1 0.2 0.3 3 0", Call("OnMaterial", &ice, "values"));
    PhysicMaterial& gone = NewMaterialAsset("Gone");
    EXPECT_EQ("0 0", CallOn("OnMaterial", DestroyedWrapper(gone), "friction2"));

    // The native functions take the managed receiver as their first argument, followed by the
    // value for a setter.
    typedef float (*Getter)(MonoObject*);
    typedef void (*Setter)(MonoObject*, float);
    for (const char* property : {"dynamicFriction2", "staticFriction2"})
    {
        // The parameter count leaves out the receiver: 0 for the getter, 1 for the setter.
        Getter get = NativeFunction<Getter>("PhysicMaterial", (std::string("get_") + property).c_str(), 0);
        Setter set = NativeFunction<Setter>("PhysicMaterial", (std::string("set_") + property).c_str(), 1);
        // NativeFunction only records a failure and returns null, so the test has to stop before
        // calling through the pointer.
        ASSERT_NE(nullptr, get);
        ASSERT_NE(nullptr, set);
        set(nullptr, 5.0f);
        EXPECT_EQ(0.0f, get(nullptr)) << property;
    }
}

// Each action gets its own new object, because DestroyedWrapper destroys the one it is given.
TEST_F(ColliderBindingTest, OtherCallsOnADestroyedColliderOrMaterialRaise)
{
    const char* const colliderActions[] = {"material", "shared",  "shared null", "ray down", "closest", "enabled",
                                           "trigger",  "body",    "bounds",      "offset",   "box"};
    for (const char* action : colliderActions)
    {
        BoxCollider& box = AddAt<BoxCollider>(action, Vector3f(0, 0, 0), false);
        EXPECT_EQ(kBodyNullReference, CallOn("OnCollider", DestroyedWrapper(box), action)) << action;
    }
    EXPECT_EQ(kBodyNullReference,
              CallOn("OnCollider", DestroyedWrapper(AddAt<SphereCollider>("Sphere", Vector3f(0, 0, 0), false)), "sphere"));
    EXPECT_EQ(kBodyNullReference,
              CallOn("OnCollider", DestroyedWrapper(AddAt<CapsuleCollider>("Capsule", Vector3f(0, 0, 0), false)), "capsule"));
    EXPECT_EQ(kBodyNullReference, CallOn("OnCollider", DestroyedWrapper(Add<MeshCollider>(NewGameObject("Mesh"))), "mesh"));
    // "friction2" is not in this list, as the obsolete frictions answer without looking for the
    // native material.
    for (const char* action : {"values", "set", "combine 9"})
        EXPECT_EQ(kBodyNullReference, CallOn("OnMaterial", DestroyedWrapper(NewMaterialAsset(action)), action)) << action;
}
}
