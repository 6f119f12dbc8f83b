// The fake back end of the physics layer, for engine tests: chosen when a
// foundation is created, it never simulates (poses, velocities, flags and filter
// data stay as set), records the calls engine code makes, delivers the contact,
// trigger and break pairs a test scripts at the next fetchResults, and can make
// foundation or SDK creation fail.
#pragma once

#include "Platform/PhysX/PxPhysicsAPI.h"

#include <string>
#include <vector>

namespace physx
{
namespace fake
{
struct Call
{
    std::string name;          // "addForce", "addTorque", "addActor", "removeActor", "resetFiltering", "wakeUp", "simulate",
                               // the vehicle calls below
    PxActor* actor = nullptr;
    PxVec3 vector;             // force or torque
    int mode = -1;             // PxForceMode, or -1
    // The vehicle steps ("vehicleSuspensionRaycasts", "vehicleUpdates"; the
    // gravity in vector) and "vehicleFree" (actor: the vehicle's actor).
    const void* object = nullptr;    // the batch query, or the friction table
    const void* buffer = nullptr;    // the raycast results, or the wheel results
    const void* vehicles = nullptr;  // the vehicle array
    PxU32 count = 0;                 // vehicles
    PxU32 capacity = 0;              // raycast results
    float timestep = 0;
};

// Foundations created while this is on use the fake back end.
void UseFakeBackend(bool on);
bool IsFakeBackend();  // the current foundation is fake
void FailFoundationCreation(bool on);
void FailPhysicsCreation(bool on);
/// createRigidStatic and createRigidDynamic of a fake SDK return null while on.
void FailActorCreation(bool on);
/// createShape of a fake SDK's actors returns null while on.
void FailShapeCreation(bool on);

/// Height fields on a fake SDK (built as on Bullet): every createHeightField
/// and modifySamples call, with its description and a copy of its samples
/// (none for an unusable description).
struct HeightFieldCall
{
    std::string name;                    // "createHeightField", "modifySamples"
    PxHeightField* heightField = nullptr;  // the result, or the one modified
    PxU32 rows = 0, columns = 0, stride = 0;
    float thickness = 0, convexEdgeThreshold = 0;
    PxU32 flags = 0;
    PxI32 startRow = 0, startColumn = 0;  // modifySamples
    bool shrinkBounds = false;
    std::vector<PxHeightFieldSample> samples;
};
const std::vector<HeightFieldCall>& HeightFieldCalls();
void ClearHeightFieldCalls();

/// Cloth on a fake SDK: PxClothFabricCreate, createCloth and lockParticleData
/// return null while on. Every PxCloth call is logged in Calls() under its
/// name (vector and mode carry its main arguments); particles set are read
/// back unchanged, as the scene never steps.
void FailClothFabricCreation(bool on);
void FailClothCreation(bool on);
void FailClothParticleLock(bool on);

const std::vector<Call>& Calls();
void ClearCalls();

// Delivered at the next fetchResults after a simulate (points copied).
void ScriptContact(PxScene& scene, const PxContactPairHeader& header, const PxContactPair& pair,
                   const std::vector<PxContactPairPoint>& points);
void ScriptTrigger(PxScene& scene, const PxTriggerPair& pair);
void ScriptConstraintBreak(PxScene& scene, const PxConstraintInfo& info);

// Scene queries: a fake scene answers every query from the candidate list a
// test scripted for it, in order: each candidate whose actor kind the query
// flags allow goes through the query's pre-filter, is dropped beyond the
// query's distance (raycasts and sweeps), goes through its post-filter and is
// then reported like a real hit. Overlaps take every candidate as overlapping.
struct QueryCandidate
{
    PxShape* shape = nullptr;    // the actor is the shape's
    PxVec3 position;
    PxVec3 normal;
    float distance = 0;
    PxU32 faceIndex = 0xFFFFFFFF;
    float u = 0, v = 0;
};
void ScriptQueryCandidates(PxScene& scene, const std::vector<QueryCandidate>& candidates);

/// Makes a shape of a fake SDK report another geometry type (its geometry,
/// bounds and ray tests stay those it was made with).
void SetReportedGeometryType(PxShape& shape, PxGeometryType::Enum type);

/// The arguments of one query a fake scene answered.
struct Query
{
    std::string kind;             // "raycast", "sweep", "overlap", "batchRaycast"
    PxVec3 origin, direction;     // ray origin and direction, sweep direction
    float distance = 0;
    PxGeometryType::Enum geometry = PxGeometryType::eINVALID;  // sweeps and overlaps
    PxVec3 halfExtents;           // box
    float radius = 0, halfHeight = 0;  // sphere, capsule
    PxTransform pose;             // sweeps and overlaps
    PxHitFlags hitFlags = 0;
    PxQueryFilterData filterData;
    bool hasFilterCallback = false;
    float inflation = 0;
    PxU32 maxTouches = 0;         // the callback's touch buffer
    int touchesDelivered = 0;     // touches handed to the callback
    bool aborted = false;         // processTouches asked to stop
};
const std::vector<Query>& Queries();
void ClearQueries();

/// Joints: every call a joint of a fake SDK took (creation, setters, release), in order.
struct JointCall
{
    std::string name;  // the call, e.g. "PxD6JointCreate", "setMotion", "setDriveTwist", "setLocalPose0"
    PxJoint* joint = nullptr;
};
const std::vector<JointCall>& JointCalls();
void ClearJointCalls();
/// Breaks the joint at the next fetchResults after a simulate: its constraint
/// then reports force and torque, and onConstraintBreak names the joint.
void ScriptJointBreak(PxScene& scene, PxJoint& joint, const PxVec3& force, const PxVec3& torque);
} // namespace fake
} // namespace physx
