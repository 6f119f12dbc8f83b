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
    std::string name;          // "addForce", "addTorque", "addActor", "removeActor", "resetFiltering", "wakeUp", "simulate"
    PxActor* actor = nullptr;
    PxVec3 vector;             // force or torque
    int mode = -1;             // PxForceMode, or -1
};

// Foundations created while this is on use the fake back end.
void UseFakeBackend(bool on);
bool IsFakeBackend();  // the current foundation is fake
void FailFoundationCreation(bool on);
void FailPhysicsCreation(bool on);
/// createRigidStatic and createRigidDynamic of a fake SDK return null while on.
void FailActorCreation(bool on);

const std::vector<Call>& Calls();
void ClearCalls();

// Delivered at the next fetchResults after a simulate (points copied).
void ScriptContact(PxScene& scene, const PxContactPairHeader& header, const PxContactPair& pair,
                   const std::vector<PxContactPairPoint>& points);
void ScriptTrigger(PxScene& scene, const PxTriggerPair& pair);
void ScriptConstraintBreak(PxScene& scene, const PxConstraintInfo& info);
} // namespace fake
} // namespace physx
