// The joints behind the physics interface (internal to Platform/PhysX).
#pragma once

#include "Platform/PhysX/PhysXInternal.h"

#include <memory>

namespace physx
{
namespace internal
{
class SceneImpl;

/// What every joint kind shares: actors, frames, break values, flags, the
/// force of the last step, and its Bullet constraint while both actors
/// simulate in one scene. The constraint is built (again) before a step when
/// it is missing, so setActors and a changed collision flag only drop it.
class JointBase
{
public:
    JointBase(PxU16 type, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1);
    virtual ~JointBase();
    virtual PxJoint* Self() = 0;
    virtual PxConstraint* Constraint() = 0;

    /// Before a step of scene: the constraint built, posed and set up when the
    /// joint's actors are in that scene (with one dynamic body), else dropped.
    void Sync(SceneImpl* scene, btDiscreteDynamicsWorld& world, float dt);
    /// After a step: the applied force and torque; over a break value the
    /// joint breaks, once, and the scene reports it.
    void CheckBreak(SceneImpl* scene);
    /// After a step, with projection on: a body that drifted beyond the
    /// joint's tolerances is put back.
    virtual void Project() {}
    void DropBullet();
    bool InWorld(const btDiscreteDynamicsWorld& world) const { return m_World == &world; }
    bool Uses(const ActorData* d) const;
    /// The fake back end's scripted break: the force the constraint reports.
    void ScriptForce(const PxVec3& force, const PxVec3& torque)
    {
        m_Force = force;
        m_Torque = torque;
        m_Flags |= PxConstraintFlag::eBROKEN;
    }
    /// The fake back end's call log.
    void Record(const char* call);

protected:
    virtual btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) = 0;
    virtual void SetFrames(const btTransform& fa, const btTransform& fb) = 0;
    virtual void Apply(float dt) = 0;
    void SetActors(PxRigidActor* a0, PxRigidActor* a1);
    void SetLocalPose(int index, const PxTransform& pose);
    void SetFlags(PxConstraintFlags flags);
    ActorData* Data(int i) const;
    bool ReleasedActor() const;

    PxU16 m_Type;
    PxRigidActor* m_Actors[2];
    PxTransform m_Local[2];
    float m_BreakForce = PX_MAX_F32, m_BreakTorque = PX_MAX_F32;
    PxConstraintFlags m_Flags = 0;
    float m_MinResponse = 0;
    PxVec3 m_Force, m_Torque;
    bool m_WakeBodies = true;
    std::unique_ptr<btTypedConstraint> m_Bt;
    btJointFeedback m_Feedback;
    btDiscreteDynamicsWorld* m_World = nullptr;
};

/// Before a scene's step: every joint of that scene synchronised.
void SyncJoints(SceneImpl* scene, btDiscreteDynamicsWorld& world, float dt);
/// After the step: joints over their break values broken and reported, the
/// others projected back where they drifted too far.
void FinishJoints(SceneImpl* scene, btDiscreteDynamicsWorld& world);
/// An actor leaves its scene (or is released): the constraints on it leave the world.
void JointsLoseActor(const ActorData& d);
} // namespace internal
} // namespace physx
