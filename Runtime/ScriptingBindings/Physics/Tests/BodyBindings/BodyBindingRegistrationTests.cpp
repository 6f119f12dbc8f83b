// The rigid-body, constant-force, collider and physic-material calls of the
// dynamics group: each name once, in its class's order, the classes in the
// group's order, every one declared by the engine assembly.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"

namespace
{
// The table below lists eight classes with their methods, and one test holds what
// ExportDynamicsBindings registers against it. The test finds each class's names in the recorded
// list by their prefix, so the index of a name in that list serves as its place in the
// registration order. From those places it checks the run of each class, the order of the classes,
// and the agreement with kDynamicsIcallNames and the engine assembly. Moving, adding or dropping a
// call therefore means changing the table and the total at the end together with the registration.
struct BodyBindingClass
{
    // Namespace and class name without the "::", which the test appends before it searches. The
    // separator keeps a class whose name merely begins with this text from matching.
    const char* type;
    // Order matters: entry i is compared with the i-th name found for the class. Getters and
    // setters do not always come in pairs, as get_attachedRigidbody has no setter.
    std::vector<const char*> methods;
};

// In the group's order of classes; the joints and the wheel collider come
// between some of them.
const BodyBindingClass kBodyBindingClasses[] = {
    {"OrvelEngine.Rigidbody",
     {"INTERNAL_get_velocity", "INTERNAL_set_velocity", "INTERNAL_get_angularVelocity", "INTERNAL_set_angularVelocity",
      "get_drag", "set_drag", "get_angularDrag", "set_angularDrag", "get_mass", "set_mass", "get_useGravity",
      "set_useGravity", "get_maxDepenetrationVelocity", "set_maxDepenetrationVelocity", "get_isKinematic",
      "set_isKinematic", "get_freezeRotation", "set_freezeRotation", "get_constraints", "set_constraints",
      "get_collisionDetectionMode", "set_collisionDetectionMode", "INTERNAL_get_centerOfMass",
      "INTERNAL_set_centerOfMass", "INTERNAL_get_worldCenterOfMass", "INTERNAL_get_inertiaTensorRotation",
      "INTERNAL_set_inertiaTensorRotation", "INTERNAL_get_inertiaTensor", "INTERNAL_set_inertiaTensor",
      "get_detectCollisions", "set_detectCollisions", "get_useConeFriction", "set_useConeFriction",
      "INTERNAL_get_position", "INTERNAL_set_position", "INTERNAL_get_rotation", "INTERNAL_set_rotation",
      "get_interpolation", "set_interpolation", "get_solverIterationCount", "set_solverIterationCount",
      "get_sleepVelocity", "set_sleepVelocity", "get_sleepAngularVelocity", "set_sleepAngularVelocity",
      "get_sleepThreshold", "set_sleepThreshold", "get_maxAngularVelocity", "set_maxAngularVelocity",
      "INTERNAL_CALL_SetDensity", "INTERNAL_CALL_AddForce", "INTERNAL_CALL_AddRelativeForce", "INTERNAL_CALL_AddTorque",
      "INTERNAL_CALL_AddRelativeTorque", "INTERNAL_CALL_AddForceAtPosition", "INTERNAL_CALL_AddExplosionForce",
      "INTERNAL_CALL_ClosestPointOnBounds", "INTERNAL_CALL_GetRelativePointVelocity", "INTERNAL_CALL_GetPointVelocity",
      "INTERNAL_CALL_MovePosition", "INTERNAL_CALL_MoveRotation", "INTERNAL_CALL_Sleep", "INTERNAL_CALL_IsSleeping",
      "INTERNAL_CALL_WakeUp", "INTERNAL_CALL_ResetCenterOfMass", "INTERNAL_CALL_ResetInertiaTensor",
      "INTERNAL_CALL_SweepTest", "INTERNAL_CALL_SweepTestAll"}},
    {"OrvelEngine.ConstantForce",
     {"INTERNAL_get_force", "INTERNAL_set_force", "INTERNAL_get_relativeForce", "INTERNAL_set_relativeForce",
      "INTERNAL_get_torque", "INTERNAL_set_torque", "INTERNAL_get_relativeTorque", "INTERNAL_set_relativeTorque"}},
    {"OrvelEngine.Collider",
     {"get_enabled", "set_enabled", "get_attachedRigidbody", "get_isTrigger", "set_isTrigger", "get_contactOffset",
      "set_contactOffset", "get_material", "set_material", "INTERNAL_CALL_ClosestPointOnBounds", "get_sharedMaterial",
      "set_sharedMaterial", "INTERNAL_get_bounds", "INTERNAL_CALL_Internal_Raycast"}},
    {"OrvelEngine.BoxCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "INTERNAL_get_size", "INTERNAL_set_size"}},
    {"OrvelEngine.SphereCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius"}},
    {"OrvelEngine.MeshCollider", {"get_sharedMesh", "set_sharedMesh", "get_convex", "set_convex"}},
    {"OrvelEngine.CapsuleCollider",
     {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_height", "set_height",
      "get_direction", "set_direction"}},
    {"OrvelEngine.PhysicMaterial",
     {"Internal_CreateDynamicsMaterial", "get_dynamicFriction", "set_dynamicFriction", "get_staticFriction",
      "set_staticFriction", "get_bounciness", "set_bounciness", "get_dynamicFriction2", "set_dynamicFriction2",
      "get_staticFriction2", "set_staticFriction2", "get_frictionCombine", "set_frictionCombine", "get_bounceCombine",
      "set_bounceCombine"}},
};

// Classes that are missing from the table do not fail here by themselves, since the start of a
// class need only lie after the start of the one before.
TEST(BodyBindingRegistrationTest, EachClassRegistersItsNamesOnceInOrderAndTheClassesInTheGroupsOrder)
{
    const std::vector<std::string> registered = registrationtests::RecordRegistration(&ExportDynamicsBindings);
    // The loop uses places in the recorded list to index kDynamicsIcallNames as well, so a
    // different length has to stop the test here.
    ASSERT_EQ((size_t)kDynamicsIcallNameCount, registered.size());
    size_t total = 0;
    // Zero lets the first class start anywhere.
    size_t previousStart = 0;
    for (const BodyBindingClass& c : kBodyBindingClasses)
    {
        const std::string prefix = std::string(c.type) + "::";
        // Filled by a scan from low to high, so the front is the first place of the class and the
        // back its last.
        std::vector<size_t> places;
        for (size_t i = 0; i < registered.size(); ++i)
            if (registered[i].compare(0, prefix.size(), prefix) == 0)
                places.push_back(i);
        // Has to stop the test on a mismatch: front() and back() need at least one place, and the
        // loop below indexes the methods by the number of places.
        ASSERT_EQ(c.methods.size(), places.size()) << c.type;
        total += places.size();
        // One run of names, at or after the class before.
        EXPECT_EQ(places.front() + places.size() - 1, places.back()) << c.type;
        // Two classes cannot share a place because their prefixes differ, so equality can occur
        // only for a first class at place 0.
        EXPECT_LE(previousStart, places.front()) << c.type;
        previousStart = places.front();
        for (size_t i = 0; i < places.size(); ++i)
        {
            EXPECT_EQ(prefix + c.methods[i], registered[places[i]]) << c.type << " at " << i;
            // Counts over the whole list, not just over the run of this class.
            EXPECT_EQ(1, std::count(registered.begin(), registered.end(), registered[places[i]])) << registered[places[i]];
            // The name table is indexed by the place in the whole group, not by the position
            // inside the class.
            EXPECT_EQ(std::string(kDynamicsIcallNames[places[i]]), registered[places[i]]);
            EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(registered[places[i]])) << registered[places[i]];
        }
    }
    // 68 + 8 + 14 + 4 + 4 + 4 + 8 + 15, in table order. The fixed sum still fails when a method is
    // dropped from the table and the registration alike, which the checks per class would accept.
    EXPECT_EQ(125u, total);
}
}
