// The dynamics group of internal calls: the classes in their order, each
// class's calls in order and at their places, no name twice, and what
// ExportDynamicsBindings registers is the table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// What the tests expect of one managed class. The table test matches these entries against the
// real name table and also checks that each entry agrees with itself.
struct DynamicsTableClass
{
    // The full class name with its namespace, exactly as it stands before the "::" in a registered
    // name. A difference in spelling makes the walk below skip the class, and its calls are then
    // left over.
    const char* name;
    // Kept apart from the list on purpose of checking: it is compared with the run found in the
    // table and with the length of the list, so adding a call means changing both the number and
    // the list.
    int count;
    // The calls in registration order, without the class prefix; empty for
    // the classes whose lists these tests do not pin.
    std::vector<const char*> calls;
};

// The managed classes of the group in registration order with their counts.
const std::vector<DynamicsTableClass>& DynamicsTableClasses()
{
    // Built once, on the first call, and shared by reference afterwards. The order of the entries
    // is part of the expectation, and so is the order of the calls inside each one. A new call
    // goes in at the place where the name table has it, the class's count goes up by one, and the
    // literal total of 384 in the test below has to follow. The 19 counts here add up to that
    // total.
    static const std::vector<DynamicsTableClass> classes = {
        {"OrvelEngine.Physics",
         42,
         {"INTERNAL_get_gravity",
          "INTERNAL_set_gravity",
          "get_minPenetrationForPenalty",
          "set_minPenetrationForPenalty",
          "get_defaultContactOffset",
          "set_defaultContactOffset",
          "get_bounceThreshold",
          "set_bounceThreshold",
          "get_sleepVelocity",
          "set_sleepVelocity",
          "get_sleepAngularVelocity",
          "set_sleepAngularVelocity",
          "get_maxAngularVelocity",
          "set_maxAngularVelocity",
          "get_solverIterationCount",
          "set_solverIterationCount",
          "get_sleepThreshold",
          "set_sleepThreshold",
          "get_queriesHitTriggers",
          "set_queriesHitTriggers",
          "INTERNAL_CALL_RaycastAll",
          "INTERNAL_CALL_RaycastNonAlloc",
          "INTERNAL_CALL_OverlapSphere",
          "INTERNAL_CALL_OverlapSphereNonAlloc",
          "INTERNAL_CALL_CapsuleCastAll",
          "INTERNAL_CALL_CapsuleCastNonAlloc",
          "INTERNAL_CALL_CheckSphere",
          "INTERNAL_CALL_CheckCapsule",
          "INTERNAL_CALL_CheckBox",
          "INTERNAL_CALL_OverlapBox",
          "INTERNAL_CALL_OverlapBoxNonAlloc",
          "INTERNAL_CALL_BoxCastAll",
          "INTERNAL_CALL_BoxCastNonAlloc",
          "INTERNAL_CALL_Internal_BoxCast",
          "get_penetrationPenaltyForce",
          "set_penetrationPenaltyForce",
          "IgnoreCollision",
          "IgnoreLayerCollision",
          "GetIgnoreLayerCollision",
          "INTERNAL_CALL_Internal_Raycast",
          "INTERNAL_CALL_Internal_CapsuleCast",
          "INTERNAL_CALL_Internal_RaycastTest"}},
        {"OrvelEngine.ContactPoint", 1, {"ColliderFromInstanceId"}},
        {"OrvelEngine.Rigidbody",
         68,
         {"INTERNAL_get_velocity",
          "INTERNAL_set_velocity",
          "INTERNAL_get_angularVelocity",
          "INTERNAL_set_angularVelocity",
          "get_drag",
          "set_drag",
          "get_angularDrag",
          "set_angularDrag",
          "get_mass",
          "set_mass",
          "get_useGravity",
          "set_useGravity",
          "get_maxDepenetrationVelocity",
          "set_maxDepenetrationVelocity",
          "get_isKinematic",
          "set_isKinematic",
          "get_freezeRotation",
          "set_freezeRotation",
          "get_constraints",
          "set_constraints",
          "get_collisionDetectionMode",
          "set_collisionDetectionMode",
          "INTERNAL_get_centerOfMass",
          "INTERNAL_set_centerOfMass",
          "INTERNAL_get_worldCenterOfMass",
          "INTERNAL_get_inertiaTensorRotation",
          "INTERNAL_set_inertiaTensorRotation",
          "INTERNAL_get_inertiaTensor",
          "INTERNAL_set_inertiaTensor",
          "get_detectCollisions",
          "set_detectCollisions",
          "get_useConeFriction",
          "set_useConeFriction",
          "INTERNAL_get_position",
          "INTERNAL_set_position",
          "INTERNAL_get_rotation",
          "INTERNAL_set_rotation",
          "get_interpolation",
          "set_interpolation",
          "get_solverIterationCount",
          "set_solverIterationCount",
          "get_sleepVelocity",
          "set_sleepVelocity",
          "get_sleepAngularVelocity",
          "set_sleepAngularVelocity",
          "get_sleepThreshold",
          "set_sleepThreshold",
          "get_maxAngularVelocity",
          "set_maxAngularVelocity",
          "INTERNAL_CALL_SetDensity",
          "INTERNAL_CALL_AddForce",
          "INTERNAL_CALL_AddRelativeForce",
          "INTERNAL_CALL_AddTorque",
          "INTERNAL_CALL_AddRelativeTorque",
          "INTERNAL_CALL_AddForceAtPosition",
          "INTERNAL_CALL_AddExplosionForce",
          "INTERNAL_CALL_ClosestPointOnBounds",
          "INTERNAL_CALL_GetRelativePointVelocity",
          "INTERNAL_CALL_GetPointVelocity",
          "INTERNAL_CALL_MovePosition",
          "INTERNAL_CALL_MoveRotation",
          "INTERNAL_CALL_Sleep",
          "INTERNAL_CALL_IsSleeping",
          "INTERNAL_CALL_WakeUp",
          "INTERNAL_CALL_ResetCenterOfMass",
          "INTERNAL_CALL_ResetInertiaTensor",
          "INTERNAL_CALL_SweepTest",
          "INTERNAL_CALL_SweepTestAll"}},
        {"OrvelEngine.Joint",
         18,
         {"get_connectedBody",
          "set_connectedBody",
          "INTERNAL_get_axis",
          "INTERNAL_set_axis",
          "INTERNAL_get_anchor",
          "INTERNAL_set_anchor",
          "INTERNAL_get_connectedAnchor",
          "INTERNAL_set_connectedAnchor",
          "get_autoConfigureConnectedAnchor",
          "set_autoConfigureConnectedAnchor",
          "get_breakForce",
          "set_breakForce",
          "get_breakTorque",
          "set_breakTorque",
          "get_enableCollision",
          "set_enableCollision",
          "get_enablePreprocessing",
          "set_enablePreprocessing"}},
        {"OrvelEngine.HingeJoint",
         14,
         {"INTERNAL_get_motor",
          "INTERNAL_set_motor",
          "INTERNAL_get_limits",
          "INTERNAL_set_limits",
          "INTERNAL_get_spring",
          "INTERNAL_set_spring",
          "get_useMotor",
          "set_useMotor",
          "get_useLimits",
          "set_useLimits",
          "get_useSpring",
          "set_useSpring",
          "get_velocity",
          "get_angle"}},
        {"OrvelEngine.SpringJoint",
         10,
         {"get_spring",
          "set_spring",
          "get_damper",
          "set_damper",
          "get_minDistance",
          "set_minDistance",
          "get_maxDistance",
          "set_maxDistance",
          "get_tolerance",
          "set_tolerance"}},
        {"OrvelEngine.CharacterJoint",
         20,
         {"INTERNAL_get_swingAxis",
          "INTERNAL_set_swingAxis",
          "INTERNAL_get_twistLimitSpring",
          "INTERNAL_set_twistLimitSpring",
          "INTERNAL_get_swingLimitSpring",
          "INTERNAL_set_swingLimitSpring",
          "INTERNAL_get_lowTwistLimit",
          "INTERNAL_set_lowTwistLimit",
          "INTERNAL_get_highTwistLimit",
          "INTERNAL_set_highTwistLimit",
          "INTERNAL_get_swing1Limit",
          "INTERNAL_set_swing1Limit",
          "INTERNAL_get_swing2Limit",
          "INTERNAL_set_swing2Limit",
          "get_enableProjection",
          "set_enableProjection",
          "get_projectionDistance",
          "set_projectionDistance",
          "get_projectionAngle",
          "set_projectionAngle"}},
        {"OrvelEngine.ConfigurableJoint",
         62,
         {"INTERNAL_get_secondaryAxis",
          "INTERNAL_set_secondaryAxis",
          "get_xMotion",
          "set_xMotion",
          "get_yMotion",
          "set_yMotion",
          "get_zMotion",
          "set_zMotion",
          "get_angularXMotion",
          "set_angularXMotion",
          "get_angularYMotion",
          "set_angularYMotion",
          "get_angularZMotion",
          "set_angularZMotion",
          "INTERNAL_get_linearLimitSpring",
          "INTERNAL_set_linearLimitSpring",
          "INTERNAL_get_angularXLimitSpring",
          "INTERNAL_set_angularXLimitSpring",
          "INTERNAL_get_angularYZLimitSpring",
          "INTERNAL_set_angularYZLimitSpring",
          "INTERNAL_get_linearLimit",
          "INTERNAL_set_linearLimit",
          "INTERNAL_get_lowAngularXLimit",
          "INTERNAL_set_lowAngularXLimit",
          "INTERNAL_get_highAngularXLimit",
          "INTERNAL_set_highAngularXLimit",
          "INTERNAL_get_angularYLimit",
          "INTERNAL_set_angularYLimit",
          "INTERNAL_get_angularZLimit",
          "INTERNAL_set_angularZLimit",
          "INTERNAL_get_targetPosition",
          "INTERNAL_set_targetPosition",
          "INTERNAL_get_targetVelocity",
          "INTERNAL_set_targetVelocity",
          "INTERNAL_get_xDrive",
          "INTERNAL_set_xDrive",
          "INTERNAL_get_yDrive",
          "INTERNAL_set_yDrive",
          "INTERNAL_get_zDrive",
          "INTERNAL_set_zDrive",
          "INTERNAL_get_targetRotation",
          "INTERNAL_set_targetRotation",
          "INTERNAL_get_targetAngularVelocity",
          "INTERNAL_set_targetAngularVelocity",
          "get_rotationDriveMode",
          "set_rotationDriveMode",
          "INTERNAL_get_angularXDrive",
          "INTERNAL_set_angularXDrive",
          "INTERNAL_get_angularYZDrive",
          "INTERNAL_set_angularYZDrive",
          "INTERNAL_get_slerpDrive",
          "INTERNAL_set_slerpDrive",
          "get_projectionMode",
          "set_projectionMode",
          "get_projectionDistance",
          "set_projectionDistance",
          "get_projectionAngle",
          "set_projectionAngle",
          "get_configuredInWorldSpace",
          "set_configuredInWorldSpace",
          "get_swapBodies",
          "set_swapBodies"}},
        {"OrvelEngine.ConstantForce",
         8,
         {"INTERNAL_get_force", "INTERNAL_set_force", "INTERNAL_get_relativeForce", "INTERNAL_set_relativeForce",
          "INTERNAL_get_torque", "INTERNAL_set_torque", "INTERNAL_get_relativeTorque", "INTERNAL_set_relativeTorque"}},
        {"OrvelEngine.Collider",
         14,
         {"get_enabled", "set_enabled", "get_attachedRigidbody", "get_isTrigger", "set_isTrigger", "get_contactOffset",
          "set_contactOffset", "get_material", "set_material", "INTERNAL_CALL_ClosestPointOnBounds",
          "get_sharedMaterial", "set_sharedMaterial", "INTERNAL_get_bounds", "INTERNAL_CALL_Internal_Raycast"}},
        {"OrvelEngine.BoxCollider",
         4,
         {"INTERNAL_get_center", "INTERNAL_set_center", "INTERNAL_get_size", "INTERNAL_set_size"}},
        {"OrvelEngine.SphereCollider", 4, {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius"}},
        {"OrvelEngine.MeshCollider", 4, {"get_sharedMesh", "set_sharedMesh", "get_convex", "set_convex"}},
        {"OrvelEngine.CapsuleCollider",
         8,
         {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_height", "set_height",
          "get_direction", "set_direction"}},
        {"OrvelEngine.WheelCollider",
         30,
         {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_suspensionDistance",
          "set_suspensionDistance", "INTERNAL_get_suspensionSpring", "INTERNAL_set_suspensionSpring",
          "get_forceAppPointDistance", "set_forceAppPointDistance", "get_mass", "set_mass", "get_wheelDampingRate",
          "set_wheelDampingRate", "INTERNAL_get_forwardFriction", "INTERNAL_set_forwardFriction",
          "INTERNAL_get_sidewaysFriction", "INTERNAL_set_sidewaysFriction", "get_motorTorque", "set_motorTorque",
          "get_brakeTorque", "set_brakeTorque", "get_steerAngle", "set_steerAngle", "get_isGrounded",
          "ConfigureVehicleSubsteps", "get_sprungMass", "GetGroundHit", "GetWorldPose", "get_rpm"}},
        {"OrvelEngine.RaycastHit", 1, {"INTERNAL_CALL_CalculateRaycastTexCoord"}},
        {"OrvelEngine.PhysicMaterial",
         15,
         {"Internal_CreateDynamicsMaterial", "get_dynamicFriction", "set_dynamicFriction", "get_staticFriction",
          "set_staticFriction", "get_bounciness", "set_bounciness", "get_dynamicFriction2", "set_dynamicFriction2",
          "get_staticFriction2", "set_staticFriction2", "get_frictionCombine", "set_frictionCombine",
          "get_bounceCombine", "set_bounceCombine"}},
        {"OrvelEngine.CharacterController",
         19,
         {"INTERNAL_CALL_SimpleMove", "INTERNAL_CALL_Move", "get_isGrounded", "INTERNAL_get_velocity",
          "get_collisionFlags", "get_radius", "set_radius", "get_height", "set_height", "INTERNAL_get_center",
          "INTERNAL_set_center", "get_slopeLimit", "set_slopeLimit", "get_stepOffset", "set_stepOffset",
          "get_skinWidth", "set_skinWidth", "get_detectCollisions", "set_detectCollisions"}},
        {"OrvelEngine.Cloth",
         42,
         {"get_sleepThreshold",
          "set_sleepThreshold",
          "get_bendingStiffness",
          "set_bendingStiffness",
          "get_stretchingStiffness",
          "set_stretchingStiffness",
          "get_damping",
          "set_damping",
          "INTERNAL_get_externalAcceleration",
          "INTERNAL_set_externalAcceleration",
          "INTERNAL_get_randomAcceleration",
          "INTERNAL_set_randomAcceleration",
          "get_useGravity",
          "set_useGravity",
          "get_selfCollision",
          "set_selfCollision",
          "get_enabled",
          "set_enabled",
          "get_vertices",
          "get_normals",
          "get_friction",
          "set_friction",
          "get_collisionMassScale",
          "set_collisionMassScale",
          "get_useContinuousCollision",
          "set_useContinuousCollision",
          "get_useVirtualParticles",
          "set_useVirtualParticles",
          "INTERNAL_CALL_ClearTransformMotion",
          "get_coefficients",
          "set_coefficients",
          "get_worldVelocityScale",
          "set_worldVelocityScale",
          "get_worldAccelerationScale",
          "set_worldAccelerationScale",
          "SetEnabledFading",
          "get_solverFrequency",
          "set_solverFrequency",
          "get_capsuleColliders",
          "set_capsuleColliders",
          "get_sphereColliders",
          "set_sphereColliders"}},
    };
    return classes;
}

// The classes this group must register today, whatever else has landed.
std::string DynamicsClassOf(const std::string& name)
{
    // Cuts the name at the separator: "OrvelEngine.Joint::get_breakForce" gives
    // "OrvelEngine.Joint". Without a separator, find returns npos and substr keeps the whole name,
    // so a malformed entry normally matches no class and stops the walk in the table test, where
    // it is reported.
    return name.substr(0, name.find("::"));
}

// Lives outside the test because the observer is a plain function pointer and can't carry a place
// to put its results. It keeps its contents between runs in one process, so its user has to clear
// it first.
std::vector<std::string> gDynamicsRegistered;
// The observer that the export test installs. It notes names in the order in which they arrive and
// ignores the second argument, so the test says nothing about which function a name is bound to.
void RecordDynamicsRegistration(const char* name, const void*)
{
    // The vector holds strings, so the characters are copied here and the record doesn't depend on
    // how long the caller's pointer stays valid.
    gDynamicsRegistered.push_back(name);
}
}

// The table's classes come in the group's order, each as one run of its
// calls in their order, every class with all of its calls: 384 names.
TEST(DynamicsTable, ClassesAndCallsInOrderEachNameOnce)
{
    const std::vector<DynamicsTableClass>& classes = DynamicsTableClasses();
    std::vector<std::string> names;
    // The names are copied into strings so that the comparisons below are by text and not by
    // pointer.
    for (int i = 0; i < kDynamicsIcallNameCount; ++i)
        names.push_back(kDynamicsIcallNames[i]);
    // The array holds one entry more than the count: a null that closes it. If the count were too
    // small, a real name would stand here, and the test stops before drawing conclusions from a
    // shortened list.
    ASSERT_EQ(nullptr, kDynamicsIcallNames[kDynamicsIcallNameCount]);

    // A set keeps equal names once, so a repeated name makes it smaller than the list: 384 names
    // with one of them doubled would leave 383.
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(names.size(), distinct.size()) << "a name is registered twice";

    // The position in the name table. It only moves forward, and only while names belong to the
    // class being looked at, which is what turns this loop into a check of order.
    size_t at = 0;
    // Sums the counts of just those classes that are found, so it can differ from the full total
    // when a class is absent.
    size_t expectedTotal = 0;
    std::set<std::string> present;
    for (const DynamicsTableClass& klass : classes)
    {
        // A class that isn't next in the table is passed over without moving the position. If
        // ContactPoint came after Rigidbody, it would be skipped at position 42, Rigidbody would
        // take its 68 names, and the walk would stay at 110, where no later class matches. The
        // bounds test has to come first, because the position may already be at the end.
        if (at >= names.size() || DynamicsClassOf(names[at]) != klass.name)
            continue;
        present.insert(klass.name);
        expectedTotal += (size_t)klass.count;
        std::vector<std::string> run;
        // Takes names for as long as the class stays the same, so a class split into two runs
        // leaves its second part behind. The prefix and the two colons are cut off:
        // "OrvelEngine.Physics" has 19 characters, so its call names begin at index 21.
        while (at < names.size() && DynamicsClassOf(names[at]) == klass.name)
            run.push_back(names[at++].substr(std::string(klass.name).size() + 2));
        // An EXPECT lets the loop go on after a mismatch, so one run of the test reports every
        // class that differs, each with its name.
        EXPECT_EQ((size_t)klass.count, run.size()) << klass.name;
        // An empty list means that only the count is checked for that class. Without this
        // condition, such an entry would be compared with a run of real names and fail.
        if (!klass.calls.empty())
        {
            // The expected C strings are turned into std::string first, since comparing const char
            // pointers would compare addresses. Vector equality covers the length, the names and
            // their order at once.
            EXPECT_EQ(std::vector<std::string>(klass.calls.begin(), klass.calls.end()), run) << klass.name;
        }
    }
    // The position reaches the end only if every name was taken by some class in its turn.
    // Otherwise it still points at the first name that found no place, which the message prints;
    // the condition in the message keeps it from reading past the end.
    EXPECT_EQ(names.size(), at) << "out of the group's order or not of it: " << (at < names.size() ? names[at] : "");
    EXPECT_EQ(expectedTotal, names.size());
    // Every class is in: the whole table, 384 names.
    EXPECT_EQ(classes.size(), present.size());
    // The literal catches what the sums can't: if a class were dropped from both the name table
    // and the expected list, the two would still agree with each other.
    EXPECT_EQ(384u, names.size());

    // This second pass looks only at the expected data, whatever the name table holds. It helps to
    // tell a mistake in the list above from a change in the table: with a wrong count for a class,
    // the comparison with its own list fails here too.
    size_t partTotal = 0;
    for (const DynamicsTableClass& klass : classes)
    {
        partTotal += (size_t)klass.count;
        if (!klass.calls.empty())
        {
            EXPECT_EQ((size_t)klass.count, klass.calls.size()) << klass.name;
        }
    }
    EXPECT_EQ(384u, partTotal);
}

// Watches a real export and compares what was registered with the name table. Together with the
// test above, this ties the registration to the expected classes and calls, because the table is
// checked there and the export is checked against the table here.
TEST(DynamicsTable, ExportRegistersTheTableInOrder)
{
    // Leftovers from an earlier run in the same process, for example when the tests are repeated,
    // would otherwise stand in front of the new names and break the comparison.
    gDynamicsRegistered.clear();
    // Has to be in place before the export starts, or the first names would go by unrecorded.
    SetInternalCallObserver(&RecordDynamicsRegistration);
    ExportDynamicsBindings();
    // Taken out again right after the export, before the checks, so that registrations made later
    // by other tests don't end up in this record.
    SetInternalCallObserver(nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < kDynamicsIcallNameCount; ++i)
        names.push_back(kDynamicsIcallNames[i]);
    // Whole lists are compared, so a missing name, an extra one, a name registered twice or two
    // names in swapped places all fail.
    EXPECT_EQ(names, gDynamicsRegistered);
}
