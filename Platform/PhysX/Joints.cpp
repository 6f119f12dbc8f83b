// Joints: revolute, D6, fixed and distance joints over Bullet constraints with
// rows of our own for limits and drives (JointRows.h), their break checks and
// projection after each step, and the fake back end's joint records.
#include "Platform/PhysX/JointsInternal.h"
#include "Platform/PhysX/JointRows.h"
#include "Platform/PhysX/SceneInternal.h"

#include "Platform/PhysX/Fake/PhysXFake.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace physx
{
namespace internal
{
namespace
{
// Each joint adds itself on construction and leaves on destruction, whatever scene its actors are
// in. The step functions below walk the whole list, and Sync() and InWorld() pick out the joints
// that concern them.
std::vector<JointBase*> gLiveJoints;
// Filled only under the fake back end, and kept until ClearJointCalls().
std::vector<fake::JointCall> gJointCalls;

const float kJointLargeForce = 1e30f;  // what Bullet gets for a force limit of PX_MAX_F32
const float kJointPi = 3.1415927f;
// A linear limit this short locks its axes; a swing limit this narrow locks its swing.
const float kJointTiny = 1e-6f;
const float kJointTinyAngle = 1e-4f;
// Drive targets beyond this (positions in metres, speeds in metres or
// radians per second) are taken as no target: the engine stores the largest
// float for a target that is not a number, and no joint reaches that far.
const float kJointTargetBound = 1e7f;

bool JointFinite(float v) { return std::isfinite(v); }
// A NaN fails this comparison too, so it also counts as no target.
bool JointTarget(float v) { return std::fabs(v) <= kJointTargetBound; }
float JointAxisOf(const PxVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Gives the joint frame relative to the body Bullet is handed. The world and static actors are
// stood in for by Bullet's fixed body, so their frame is in world space. A dynamic body's origin
// is its centre of mass: with that at (0, 1, 0), unrotated, a local frame at (0, 3, 0) becomes (0,
// 2, 0).
btTransform JointFrameOf(ActorData* d, const PxTransform& local)
{
    if (d == nullptr)
        return ToBt(local);  // the world
    if (!d->isDynamic)
        return ToBt(d->GlobalPose() * local);  // a static actor: the frame in the world
    return ToBt(d->cmass.getInverse() * local);
}

// A 6-dof constraint's locked and limited axes correct our share of their drift.
void JointStopErp(btGeneric6DofSpring2Constraint& c)
{
    for (int axis = 0; axis < 6; ++axis)
        c.setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, axis);
}

// A D6 limit pair for Bullet: lower > upper leaves the axis free.
void JointFree(btGeneric6DofSpring2Constraint& c, int axis) { c.setLimit(axis, 1.0f, -1.0f); }
} // namespace

// ---- the distance constraint: one-sided rows between the minimum and the maximum ----
/// One row along the line between the two anchors when the distance is, or at
/// its present speed would be after the step, outside [minimum - tolerance,
/// maximum + tolerance]: a hard limit, or with the spring a soft one.
class JointDistanceConstraint : public btTypedConstraint
{
public:
    JointDistanceConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b) {}
    void buildJacobian() override {}
    void getInfo1(btConstraintInfo1* info) override
    {
        // Bullet sizes its arrays from this count before it calls getInfo2(), so all rows are
        // worked out here and only copied there. Measuring again later could give a different
        // number of rows.
        Measure();
        info->m_numConstraintRows = m_Rows.Count();
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2* info) override { m_Rows.Write(info, 0); }
    // Bullet's per-constraint parameters have no effect here: each row carries its own error
    // correction and softness.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

    btTransform frameA, frameB;
    float minDistance = 0, maxDistance = 0, tolerance = 0, stiffness = 0, damping = 0;
    bool useMin = false, useMax = false, spring = false;
    // Overwritten by DistanceJointImpl::Apply() before each step. The predicted distance and the
    // row targets both depend on it.
    float m_Dt = 0.02f;

private:
    void Measure()
    {
        const btRigidBody& A = getRigidBodyA();
        const btRigidBody& B = getRigidBodyB();
        m_Rows.Begin(A, B, m_Dt);
        const btVector3 pa = A.getCenterOfMassTransform() * frameA.getOrigin();
        const btVector3 pb = B.getCenterOfMassTransform() * frameB.getOrigin();
        const btVector3 d = pb - pa;
        const btScalar length = d.length();
        // Anchors that coincide have no direction between them. A fixed one keeps the division,
        // and with it the row, finite.
        const btVector3 n = length > 1e-6f ? d / length : btVector3(0, 1, 0);

        PxJointLimitParameters limit;
        // SIMD_INFINITY is the largest finite float, so Limit() accepts it as a contact distance
        // and a hard limit is not turned down for its slack. The tests below decide whether a row
        // is wanted.
        limit.contactDistance = SIMD_INFINITY;  // taken only when the step reaches the bound
        if (spring)
        {
            limit.stiffness = stiffness;
            limit.damping = damping;
        }
        if (useMax)
        {
            // Linear() has to come before Speed(), which reports the row just begun. If no Limit()
            // follows, the row is never counted and the next one overwrites it.
            m_Rows.Linear(n, pb);
            const float bound = maxDistance + tolerance;
            // With a maximum of 2, a tolerance of 0.025 and a step of 0.02 s, anchors 2.0 apart
            // and parting at 3 m/s would reach 2.06, beyond 2.025. The hard row then allows the
            // slack of 0.025 in this step, which is 1.25 m/s.
            if (std::max(length, length + m_Rows.Speed() * m_Dt) > bound)
            {
                m_Rows.Limit(bound - length, limit);
                // The maximum goes first, and once it acts the minimum is not looked at, so a step
                // has at most one row.
                return;
            }
        }
        if (useMin)
        {
            // With the direction reversed the coordinate grows as the anchors approach. Speed() is
            // then the closing speed, which is why it is subtracted from the length below, and the
            // slack is the distance still left above the bound.
            m_Rows.Linear(-n, pb);
            const float bound = minDistance - tolerance;
            if (std::min(length, length - m_Rows.Speed() * m_Dt) < bound)
                m_Rows.Limit(length - bound, limit);
        }
    }
    JointRows m_Rows;
};

// ---- the joint base ------------------------------------------------------------
JointBase::JointBase(PxU16 type, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1) : m_Type(type)
{
    m_Actors[0] = a0;
    m_Actors[1] = a1;
    m_Local[0] = p0;
    m_Local[1] = p1;
    // Registering is all that happens here. The Bullet constraint is built by the first Sync()
    // that finds the actors in its scene.
    gLiveJoints.push_back(this);
}

JointBase::~JointBase()
{
    // The world must let go of the constraint before the members it refers to, such as the
    // feedback, are destroyed.
    DropBullet();
    gLiveJoints.erase(std::find(gLiveJoints.begin(), gLiveJoints.end(), this));
}

void JointBase::Record(const char* call)
{
    if (!IsFake())
        return;
    fake::JointCall c;
    c.name = call;
    // Self() is answered by the derived class, so recording works only on a fully built joint.
    // JointCreateOf() therefore records the creation after the constructor has returned, and
    // release() records before the delete.
    c.joint = Self();
    gJointCalls.push_back(c);
}

void JointBase::DropBullet()
{
    if (!m_Bt)
        return;
    // The world keeps a plain pointer to the constraint, so it is removed there before reset()
    // frees it. Calling this again without a constraint does nothing, and the next Sync() may
    // build a new one.
    if (m_World)
        m_World->removeConstraint(m_Bt.get());
    m_World = nullptr;
    m_Bt.reset();
}

ActorData* JointBase::Data(int i) const { return m_Actors[i] ? DataOf(m_Actors[i]) : nullptr; }

bool JointBase::ReleasedActor() const
{
    for (int i = 0; i < 2; ++i)
        if (Data(i) && Data(i)->released)
            return true;
    return false;
}

bool JointBase::Uses(const ActorData* d) const { return Data(0) == d || Data(1) == d; }

void JointBase::SetActors(PxRigidActor* a0, PxRigidActor* a1)
{
    // Recorded ahead of the check, so a refused call shows up in the fake's list as well.
    Record("setActors");
    // One null actor stands for the world. Two nulls, or the same actor twice, leave nothing to
    // hold together, and the old actors stay.
    if ((a0 == nullptr && a1 == nullptr) || a0 == a1)
        return PX_INVALID("PxJoint::setActors: a joint needs one or two different actors");
    m_Actors[0] = a0;
    m_Actors[1] = a1;
    // A Bullet constraint is tied to its two bodies for life, so new actors need a new constraint.
    // New local poses do not, as Sync() passes the frames on before each step.
    DropBullet();
}

void JointBase::SetLocalPose(int index, const PxTransform& pose)
{
    Record(index == 0 ? "setLocalPose0" : "setLocalPose1");
    if (!pose.isValid())
        return PX_INVALID("PxJoint::setLocalPose: the pose is not finite or its rotation not of unit length");
    // Reaches Bullet at the next Sync(), through SetFrames().
    m_Local[index] = pose;
}

void JointBase::SetFlags(PxConstraintFlags flags)
{
    // The exclusive or leaves just the bits that differ. Only the collision bit forces a rebuild,
    // because Bullet takes that choice as an argument when the constraint is added; the other
    // flags are read where they are needed.
    const bool collisionChanged = ((flags ^ m_Flags) & PxConstraintFlag::eCOLLISION_ENABLED) != 0;
    m_Flags = flags;
    if (collisionChanged)
        DropBullet();  // added again with the other collision setting
}

void JointBase::Sync(SceneImpl* scene, btDiscreteDynamicsWorld& world, float dt)
{
    // A broken joint stays alive without a constraint. Once the flag is cleared, the next Sync()
    // builds it afresh.
    if (m_Flags & PxConstraintFlag::eBROKEN)
        return DropBullet();
    ActorData* d[2] = {Data(0), Data(1)};
    // An absent actor is the world and does not spoil ownership. Every actor present must be
    // unreleased, in this scene and have a Bullet object, and at least one side must have a rigid
    // body for the solver to work on.
    bool dynamic = false, ours = true;
    for (ActorData* a : d)
    {
        if (a && (a->released || a->scene != scene || !a->object))
            ours = false;
        if (a && a->Body())
            dynamic = true;
    }
    // A joint of another scene is left to that scene's steps.
    if (!ours || !dynamic)
    {
        // Dropped when it sits in this world, or when it is in no world and an actor has been
        // released. A constraint held by another scene's world is left alone, since removing it
        // here would pull it out from under that scene.
        if (m_World == &world || (m_World == nullptr && ReleasedActor()))
            DropBullet();
        return;
    }
    // A side without a rigid body, the world or a static actor, is played by Bullet's shared fixed
    // body. JointFrameOf() gives world-space frames for those sides to match.
    btRigidBody& A = d[0] && d[0]->Body() ? *d[0]->Body() : btTypedConstraint::getFixedBody();
    btRigidBody& B = d[1] && d[1]->Body() ? *d[1]->Body() : btTypedConstraint::getFixedBody();
    const btTransform fa = JointFrameOf(d[0], m_Local[0]);
    const btTransform fb = JointFrameOf(d[1], m_Local[1]);
    if (!m_Bt)
    {
        m_Bt.reset(Build(A, B, fa, fb));
        m_Bt->setUserConstraintPtr(Self());
        // CheckBreak() reads its forces from this record, and Bullet fills it only with feedback
        // enabled. The record is a member, so it keeps its address for as long as the constraint
        // exists.
        m_Bt->setJointFeedback(&m_Feedback);
        m_Bt->enableFeedback(true);
    }
    // Frames and settings are passed on before every step, not only after a build. Changed local
    // poses, moved static actors and a new step length thus take effect without a rebuild.
    SetFrames(fa, fb);
    Apply(dt);
    if (m_World != &world)
    {
        // Bullet's second argument disables collisions between the linked bodies, hence the
        // inverted flag.
        world.addConstraint(m_Bt.get(), (m_Flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0);
        m_World = &world;
    }
    // A joint pulls on sleeping bodies only after they wake: wake them when it changed them.
    for (ActorData* a : d)
        if (a && a->Body() && !a->IsKinematic() && m_WakeBodies)
            a->Body()->activate(true);
    // One wake for each change. Left set, it would activate the bodies on every step and they
    // could never fall asleep.
    m_WakeBodies = false;
}

void JointBase::CheckBreak(SceneImpl* scene)
{
    if (!m_Bt || !m_World)
        return;
    // Copied out of the feedback before the constraint can be dropped, so getForce() still answers
    // with the breaking load afterwards.
    m_Force = ToPx(m_Feedback.m_appliedForceBodyA);
    m_Torque = ToPx(m_Feedback.m_appliedTorqueBodyA);
    // Breaking takes a load strictly above its threshold: 100 against a break force of 100 holds.
    // A NaN on either side compares false and breaks nothing.
    if (!(m_Force.magnitude() > m_BreakForce) && !(m_Torque.magnitude() > m_BreakTorque))
        return;
    // The flag goes up before the drop, so the next Sync() does not rebuild the joint. The scene
    // hears of the break last, when the joint is already in its final state.
    m_Flags |= PxConstraintFlag::eBROKEN;
    DropBullet();
    PxConstraintInfo info;
    info.constraint = Constraint();
    info.externalReference = Self();
    scene->ScriptBreak(info);
}

void SyncJoints(SceneImpl* scene, btDiscreteDynamicsWorld& world, float dt)
{
    // Joints of other scenes are walked too, and Sync() passes over them. This has to run before
    // the world's step, as it builds the constraints and hands them their step length.
    for (JointBase* j : gLiveJoints)
        j->Sync(scene, world, dt);
}

void FinishJoints(SceneImpl* scene, btDiscreteDynamicsWorld& world)
{
    // Walks a copy, so a change to gLiveJoints during the loop does not invalidate the iteration.
    for (JointBase* j : std::vector<JointBase*>(gLiveJoints))
        if (j->InWorld(world))
        {
            // The break check goes first. A joint that breaks leaves the world, so the second test
            // keeps it from being projected.
            j->CheckBreak(scene);
            if (j->InWorld(world))
                j->Project();
        }
}

void JointsLoseActor(const ActorData& d)
{
    // The constraint refers to the actor's rigid body and must be gone before that body is. The
    // joint itself stays alive with its actor pointers, and later steps decide whether it can be
    // built again.
    for (JointBase* j : gLiveJoints)
        if (j->Uses(&d))
            j->DropBullet();
}

// ---- the kinds ----------------------------------------------------------------------
namespace
{
// One object serves as the public joint, its PxConstraint and the bookkeeping base. Self() and
// Constraint() convert to the right base class, so callers get pointers that are valid for the
// interface they hold.
template<class Interface, PxU16 kType>
class JointImpl : public Interface, public PxConstraint, public JointBase
{
public:
    JointImpl(PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1) : JointBase(kType, a0, p0, a1, p1) {}
    PxJoint* Self() override { return this; }
    PxConstraint* Constraint() override { return this; }
    void release() override
    {
        Record("release");
        delete this;
    }
    PxU16 getConcreteType() const override { return kType; }
    void setActors(PxRigidActor* a0, PxRigidActor* a1) override { SetActors(a0, a1); }
    void getActors(PxRigidActor*& a0, PxRigidActor*& a1) const override
    {
        a0 = m_Actors[0];
        a1 = m_Actors[1];
    }
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) override
    {
        // The value indexes an array of two, so anything else is ignored.
        if (actor == PxJointActorIndex::eACTOR0 || actor == PxJointActorIndex::eACTOR1)
            SetLocalPose(actor, pose);
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override
    {
        return m_Local[actor == PxJointActorIndex::eACTOR1 ? 1 : 0];
    }
    void setBreakForce(float force, float torque) override
    {
        Record("setBreakForce");
        m_BreakForce = force;
        m_BreakTorque = torque;
    }
    void getBreakForce(float& force, float& torque) const override
    {
        force = m_BreakForce;
        torque = m_BreakTorque;
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        Record("setConstraintFlag");
        SetFlags(value ? (m_Flags | flag) : (m_Flags & ~static_cast<PxU32>(flag)));
    }
    void setConstraintFlags(PxConstraintFlags flags) override
    {
        Record("setConstraintFlags");
        SetFlags(flags);
    }
    PxConstraintFlags getConstraintFlags() const override { return m_Flags; }
    // The joint is its own constraint. The interface asks for a mutable pointer from a const
    // method, hence the cast.
    PxConstraint* getConstraint() const override { return const_cast<JointImpl*>(this); }
    // PxConstraint
    void getForce(PxVec3& linear, PxVec3& angular) const override
    {
        // The load stored by the latest CheckBreak(), not one worked out on demand.
        linear = m_Force;
        angular = m_Torque;
    }
    void setMinResponseThreshold(float threshold) override
    {
        Record("setMinResponseThreshold");
        m_MinResponse = threshold;
    }
    float getMinResponseThreshold() const override { return m_MinResponse; }

protected:
    // Asks the next Sync() to wake the joint's non-kinematic bodies. Without it a sleeping body
    // would not respond to the new setting.
    void Changed() { m_WakeBodies = true; }
};

// Bullet's hinge turns about the z axis of its frames; ours about x.
btTransform JointHingeFrame(const btTransform& f) { return f * btTransform(btQuaternion(btVector3(0, 1, 0), kJointPi * 0.5f)); }

/// What a revolute joint hands its constraint before each step.
struct JointHingeSettings
{
    PxJointAngularLimitPair limit;
    float driveVelocity = 0, forceLimit = PX_MAX_F32;
    PxRevoluteJointFlags flags = 0;
};

/// Bullet's hinge keeps the axis; our rows add the limit (its contact
/// distance, restitution and spring) and the drive (its force limit, and with
/// free spin one that never brakes).
class JointHingeConstraint : public btHingeConstraint
{
public:
    JointHingeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, const JointHingeSettings& settings)
        : btHingeConstraint(a, b, JointHingeFrame(fa), JointHingeFrame(fb)), m_Settings(settings)
    {
        setParam(BT_CONSTRAINT_ERP, kJointErp);
        setLimit(1.0f, -1.0f);  // free: the limit is ours
    }
    void getInfo1(btConstraintInfo1* info) override
    {
        btHingeConstraint::getInfo1(info);
        // Bullet's own rows come first in the arrays and ours follow directly, so their number is
        // kept as the place where getInfo2() starts writing.
        m_BaseRows = info->m_numConstraintRows;
        Measure();
        info->m_numConstraintRows += m_Rows.Count();
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        btHingeConstraint::getInfo2(info);
        m_Rows.Write(info, m_BaseRows);
    }
    float m_Dt = 0.02f;

private:
    void Measure()
    {
        const JointHingeSettings& s = m_Settings;
        m_Rows.Begin(getRigidBodyA(), getRigidBodyB(), m_Dt);
        // Begin() has already emptied the list, so without limit and drive only Bullet's hinge
        // rows remain.
        if (!(s.flags & (PxRevoluteJointFlag::eLIMIT_ENABLED | PxRevoluteJointFlag::eDRIVE_ENABLED)))
            return;
        // Column 2 is the z axis of the converted frame, which is the x axis of the joint's own
        // frame on body A, here turned into world space.
        const btVector3 axis = getRigidBodyA().getCenterOfMassTransform().getBasis() * getAFrame().getBasis().getColumn(2);
        // Bullet's hinge angle is that of frame 0 relative to frame 1, ours the other way round.
        const float angle = -getHingeAngle();
        // The drive first: the limit, solved after it, wins.
        const float v = s.driveVelocity, f = s.forceLimit;
        // An unusable velocity or force limit, such as a NaN or a negative force, switches the
        // drive off without touching the limit.
        if ((s.flags & PxRevoluteJointFlag::eDRIVE_ENABLED) && JointTarget(v) && !std::isnan(f) && f >= 0)
        {
            const float cap = std::min(f, kJointLargeForce);
            if (!(s.flags & PxRevoluteJointFlag::eDRIVE_FREESPIN))
            {
                m_Rows.Angular(axis);
                m_Rows.Velocity(v, -cap, cap);
            }
            else if (v != 0)
            {
                // Free spin: the drive speeds the joint up to its velocity, never slows it down.
                m_Rows.Angular(axis);
                // The force may act only towards the target. With v = 5 and a cap of 10 it lies in
                // [0, 10]: a joint already turning at 7 would need a negative force to slow down,
                // gets none and spins on. With v = -5 the range is [-10, 0].
                m_Rows.Velocity(v, v > 0 ? 0.0f : -cap, v > 0 ? cap : 0.0f);
            }
        }
        const PxJointAngularLimitPair& l = s.limit;
        // A range that is not finite or is upside down counts as no limit.
        if ((s.flags & PxRevoluteJointFlag::eLIMIT_ENABLED) && JointFinite(l.lower) && JointFinite(l.upper) && l.lower <= l.upper)
        {
            m_Rows.Angular(axis);
            // Two one-sided rows with opposite axes make up the range. With limits -0.5 and 1.0
            // and an angle of 0.8, the upper row has 0.2 left and the lower one 1.3. Bounds are
            // clamped to half a turn, as the measured angle never goes beyond that.
            m_Rows.Limit(std::min(l.upper, kJointPi) - angle, l);
            m_Rows.Angular(-axis);
            m_Rows.Limit(angle - std::max(l.lower, -kJointPi), l);
        }
    }
    // A reference to the joint's own settings, so a setter's change is seen at the next step
    // without a rebuild. The joint owns the constraint, so the settings are there whenever a step
    // reads them.
    const JointHingeSettings& m_Settings;
    JointRows m_Rows;
    int m_BaseRows = 0;
};

class RevoluteJointImpl : public JointImpl<PxRevoluteJoint, PxJointConcreteType::eREVOLUTE>
{
public:
    using JointImpl::JointImpl;
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        Record("setLimit");
        m_Settings.limit = limit;
        Changed();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Settings.limit; }
    void setDriveVelocity(float v) override
    {
        Record("setDriveVelocity");
        m_Settings.driveVelocity = v;
        Changed();
    }
    float getDriveVelocity() const override { return m_Settings.driveVelocity; }
    void setDriveForceLimit(float limit) override
    {
        Record("setDriveForceLimit");
        m_Settings.forceLimit = limit;
        Changed();
    }
    float getDriveForceLimit() const override { return m_Settings.forceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        Record("setRevoluteJointFlag");
        // The cast makes the complement cover the whole mask, so only the given bit is cleared.
        m_Settings.flags = value ? (m_Settings.flags | flag) : (m_Settings.flags & ~static_cast<PxU32>(flag));
        Changed();
    }
    void setRevoluteJointFlags(PxRevoluteJointFlags flags) override
    {
        Record("setRevoluteJointFlags");
        m_Settings.flags = flags;
        Changed();
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return m_Settings.flags; }

    btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) override
    {
        return new JointHingeConstraint(a, b, fa, fb, m_Settings);
    }
    void SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        // Converted just as in the constructor. Passing the joint's frames unchanged would make
        // the hinge turn about their z axis.
        static_cast<btHingeConstraint*>(m_Bt.get())->setFrames(JointHingeFrame(fa), JointHingeFrame(fb));
    }
    // Only the step length needs handing over, as the constraint reads everything else through its
    // reference.
    void Apply(float dt) override { static_cast<JointHingeConstraint*>(m_Bt.get())->m_Dt = dt; }

private:
    JointHingeSettings m_Settings;
};

/// What a D6 joint hands its constraint before each step.
struct JointSixDofSettings
{
    PxD6Motion::Enum motion[PxD6Axis::eCOUNT];
    PxJointLinearLimit linear;
    PxJointAngularLimitPair twist;
    PxJointLimitCone swing;
    PxD6JointDrive drives[PxD6Drive::eCOUNT];
    PxTransform drivePose;
    PxVec3 driveLinear, driveAngular;

    /// The linear limit as a radius our rows keep (else the limited axes are
    /// locked by a limit of 0, or left free by one that is not a distance).
    bool LinearRadius() const { return JointFinite(linear.value) && linear.value > kJointTiny; }
    // A limit of 0 locks the limited axes and one of 0.5 is a radius. A negative or NaN value
    // passes neither this test nor LinearRadius(), which leaves those axes free.
    bool LinearLimitLocks() const { return linear.value >= 0 && linear.value <= kJointTiny; }
    bool LinearLocked(int axis) const
    {
        return motion[axis] == PxD6Motion::eLOCKED || (motion[axis] == PxD6Motion::eLIMITED && LinearLimitLocks());
    }
    bool AnglesLocked() const
    {
        return motion[PxD6Axis::eTWIST] == PxD6Motion::eLOCKED && motion[PxD6Axis::eSWING1] == PxD6Motion::eLOCKED &&
               motion[PxD6Axis::eSWING2] == PxD6Motion::eLOCKED;
    }
    /// A swing limited to an angle of 0 is locked; one that is not an angle is free.
    PxD6Motion::Enum SwingMotion(int axis, float angle) const
    {
        const PxD6Motion::Enum m = motion[axis];
        if (m != PxD6Motion::eLIMITED)
            return m;
        if (!JointFinite(angle) || angle < 0)
            return PxD6Motion::eFREE;
        // Under 1e-4 radians the swing is locked: 0.00005 locks and 0.5 limits. This also keeps
        // very small angles out of the cone, which divides by them.
        return angle < kJointTinyAngle ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED;
    }
    PxD6Motion::Enum SwingY() const { return SwingMotion(PxD6Axis::eSWING1, swing.yAngle); }
    PxD6Motion::Enum SwingZ() const { return SwingMotion(PxD6Axis::eSWING2, swing.zAngle); }
    /// Both swings locked: Bullet's constraint holds them (its Euler angles
    /// are sound with the middle one at 0), whatever the twist does.
    bool SwingsLocked() const { return SwingY() == PxD6Motion::eLOCKED && SwingZ() == PxD6Motion::eLOCKED; }
    /// Whether our rows need the twist and swing angles: a held twist or a
    /// swing of ours, or a drive towards a rotation (velocity drives need none).
    bool NeedsAngles() const
    {
        // When this method says no, Measure() passes on zero angles. A row that comes to read the
        // twist or swing has to be covered by a condition here, or it would work with zeros.
        if (motion[PxD6Axis::eTWIST] != PxD6Motion::eFREE)
            return true;
        if (!SwingsLocked() && (SwingY() != PxD6Motion::eFREE || SwingZ() != PxD6Motion::eFREE))
            return true;
        // Stiffness alone counts, because the angle error is multiplied by it. A pure damper works
        // from the velocity.
        for (int d : {PxD6Drive::eSWING, PxD6Drive::eTWIST, PxD6Drive::eSLERP})
            if (drives[d].stiffness > 0)
                return true;
        return false;
    }
};

bool JointDriveOn(const PxD6JointDrive& d)
{
    // A drive needs a stiffness or a damping above zero. A force limit of 0 is accepted, while a
    // NaN or negative one turns the drive off.
    return JointFinite(d.stiffness) && JointFinite(d.damping) && d.stiffness >= 0 && d.damping >= 0 && (d.stiffness > 0 || d.damping > 0) &&
           !std::isnan(d.forceLimit) && d.forceLimit >= 0;
}

void JointDriveRow(JointRows& rows, const PxD6JointDrive& d, float error, float velocity)
{
    // Works on the row opened last, so the caller must call Angular() or Linear() just before.
    rows.Drive(error, velocity, d.stiffness, d.damping, d.forceLimit, (d.flags & PxD6JointDriveFlag::eACCELERATION) != 0);
}

struct JointSixDofState;

/// The D6 joint's constraint: Bullet's 6-dof constraint keeps the locked
/// linear axes (and the three angles when all are locked, both swings when
/// both are); our rows keep the linear limit along a sphere (a circle for two
/// limited axes, a segment for one), the twist limit, the swing cone (or the
/// one swing that is limited), the other locked angles, and the drives.
class JointSixDofConstraint : public btGeneric6DofSpring2Constraint
{
public:
    JointSixDofConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, const JointSixDofSettings& settings)
        : btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ), m_Settings(settings)
    {
        JointStopErp(*this);
    }
    void getInfo1(btConstraintInfo1* info) override
    {
        // Has to run before Measure(), which reads the frames that this call computes.
        btGeneric6DofSpring2Constraint::getInfo1(info);
        m_BaseRows = info->m_numConstraintRows;
        Measure();
        info->m_numConstraintRows += m_Rows.Count();
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo2(info);
        // Written after Bullet's part and behind it, at the row index remembered in getInfo1().
        m_Rows.Write(info, m_BaseRows);
    }
    /// Bullet's share: the locked axes, before each step.
    void Configure(float dt)
    {
        m_Dt = dt;
        // Runs before each step, so a motion changed by setMotion() alters Bullet's locks on the
        // existing constraint.
        const JointSixDofSettings& s = m_Settings;
        for (int axis = 0; axis < 3; ++axis)
            s.LinearLocked(axis) ? setLimit(axis, 0, 0) : JointFree(*this, axis);
        // Axis 3 is the twist and axes 4 and 5 are the swings. A twist locked on its own is left
        // free here, since AngularLimits() holds it with a row; locking it in both places would
        // constrain the same angle twice.
        s.AnglesLocked() ? setLimit(3, 0, 0) : JointFree(*this, 3);
        for (int axis = 4; axis < 6; ++axis)
            s.AnglesLocked() || s.SwingsLocked() ? setLimit(axis, 0, 0) : JointFree(*this, axis);
    }
    /// The frames in the world and the relative rotation (B in A's coordinates).
    void Frames(btTransform& ta, btTransform& tb) const
    {
        // Taken from the bodies' present transforms and not from Bullet's stored ones. Project()
        // calls this after the step has moved the bodies.
        ta = getRigidBodyA().getCenterOfMassTransform() * getFrameOffsetA();
        tb = getRigidBodyB().getCenterOfMassTransform() * getFrameOffsetB();
    }

private:
    void Measure();
    void LinearDrives(const JointSixDofState& now);
    void LinearLimit(const JointSixDofState& now);
    void AngularDrives(const JointSixDofState& now);
    void AngularLimits(const JointSixDofState& now);
    const JointSixDofSettings& m_Settings;
    JointRows m_Rows;
    int m_BaseRows = 0;
    float m_Dt = 0.02f;
};

// The frames' state this step: where B's origin is in A's frame, and the
// twist and swing of B against A.
struct JointSixDofState
{
    btTransform ta, tb;
    btVector3 offset;
    btQuaternion relative;
    JointSwingTwist angles;
    PxD6Motion::Enum twist, swingY, swingZ;
    // The twist turns about B's x axis, while the two swings are measured about A's y and z axes.
    // All three are in world space.
    btVector3 twistAxis, y, z;
};

void JointSixDofConstraint::Measure()
{
    const JointSixDofSettings& s = m_Settings;
    // Also throws away the rows of the previous step.
    m_Rows.Begin(getRigidBodyA(), getRigidBodyB(), m_Dt);
    // Bullet's getInfo1 has just placed the frames.
    const btTransform& ta = getCalculatedTransformA();
    const btTransform& tb = getCalculatedTransformB();
    const bool angles = !s.AnglesLocked();
    // The rotation of B as seen from A. With all three angles locked Bullet's constraint holds
    // them, so the identity is enough and none of our angular rows are made.
    const btQuaternion relative = angles ? ta.getRotation().inverse() * tb.getRotation() : btQuaternion::getIdentity();
    // The initialisers follow the order of the struct's fields. The transposed basis is the
    // inverse rotation and brings the world-space offset into A's frame.
    JointSixDofState now{ta, tb, ta.getBasis().transpose() * (tb.getOrigin() - ta.getOrigin()), relative,
                         angles && s.NeedsAngles() ? JointSwingTwist(relative) : JointSwingTwist(),
                         s.motion[PxD6Axis::eTWIST], s.SwingY(), s.SwingZ(), tb.getBasis().getColumn(0), ta.getBasis().getColumn(1),
                         ta.getBasis().getColumn(2)};
    // The drives first: the limits, solved after them, win.
    LinearDrives(now);
    if (angles)
        AngularDrives(now);
    LinearLimit(now);
    if (angles)
        AngularLimits(now);
}

void JointSixDofConstraint::LinearDrives(const JointSixDofState& now)
{
    const JointSixDofSettings& s = m_Settings;
    for (int axis = 0; axis < 3; ++axis)
    {
        const PxD6JointDrive& d = s.drives[axis];
        const float target = JointAxisOf(s.drivePose.p, axis), velocity = JointAxisOf(s.driveLinear, axis);
        // A drive on a locked axis would only work against the lock. An unusable target position
        // or velocity also skips the whole axis.
        if (s.LinearLocked(axis) || !JointDriveOn(d) || !JointTarget(target) || !JointTarget(velocity))
            continue;
        m_Rows.Linear(now.ta.getBasis().getColumn(axis), now.tb.getOrigin());
        // At offset 0.3 with target 0.5 the error is -0.2, so the spring pushes with 0.2 times the
        // stiffness in the positive direction.
        JointDriveRow(m_Rows, d, now.offset[axis] - target, velocity);
    }
}

void JointSixDofConstraint::LinearLimit(const JointSixDofState& now)
{
    const JointSixDofSettings& s = m_Settings;
    if (!s.LinearRadius())
        return;
    // A sphere, a circle or a segment: the limited axes' part of the offset.
    btVector3 limited(0, 0, 0);
    bool any = false;
    for (int axis = 0; axis < 3; ++axis)
        if (s.motion[axis] == PxD6Motion::eLIMITED)
        {
            // Free and locked axes add nothing to the radius. With x and y limited, z free and an
            // offset of (3, 4, 10), r is 5 and the row runs along (0.6, 0.8, 0). A limit of 4 then
            // leaves a slack of -1.
            limited[axis] = now.offset[axis];
            any = true;
        }
    const btScalar r = limited.length();
    // At the centre there is no direction to normalise. The limit is also far from reached there,
    // since LinearRadius() accepts only values above 1e-6.
    if (any && r > 1e-9f)
    {
        m_Rows.Linear(now.ta.getBasis() * (limited / r), now.tb.getOrigin());
        m_Rows.Limit(s.linear.value - r, s.linear);
    }
}

void JointSixDofConstraint::AngularDrives(const JointSixDofState& now)
{
    // Towards the drive pose's rotation: the slerp drive, when it does
    // anything, on all three angles, else the twist and the swing drives.
    const JointSixDofSettings& s = m_Settings;
    const PxQuat& q = s.drivePose.q;
    // Turns away a zero or badly scaled rotation before it is normalised.
    if (!q.isFinite() || !(q.magnitudeSquared() > 0.5f))
        return;
    const btQuaternion target = btQuaternion(q.x, q.y, q.z, q.w).normalized();
    const PxD6JointDrive& slerp = s.drives[PxD6Drive::eSLERP];
    const PxVec3& w = s.driveAngular;
    // In the order twist, swing y, swing z, matching the x, y and z of the angular velocity and of
    // A's axes.
    const bool locked[3] = {now.twist == PxD6Motion::eLOCKED, now.swingY == PxD6Motion::eLOCKED, now.swingZ == PxD6Motion::eLOCKED};
    if (slerp.stiffness > 0 || slerp.damping > 0)
    {
        // A slerp drive with any gain takes over completely. If it is then unusable, say for a NaN
        // force limit, the twist and swing drives are not used in its place.
        if (!JointDriveOn(slerp))
            return;
        // The rotation from the target to the present one, as a rotation vector in A's frame.
        btQuaternion e = now.relative * target.inverse();
        // A quaternion and its negative are the same rotation. The one with positive w is the
        // shorter way round, so an error of 350 degrees becomes 10 degrees the other way.
        if (e.w() < 0)
            e = btQuaternion(-e.x(), -e.y(), -e.z(), -e.w());
        const btVector3 v(e.x(), e.y(), e.z());
        const btScalar sine = v.length();
        // The vector part has the length of the sine of half the angle. For 60 degrees about y, v
        // is (0, 0.5, 0) and w is 0.866; twice the arctangent is 1.047, and dividing by the sine
        // gives (0, 1.047, 0). Near zero that division has no meaning and the error is zero.
        const btVector3 error = sine > 1e-9f ? v * (2.0f * std::atan2(sine, e.w()) / sine) : btVector3(0, 0, 0);
        for (int axis = 0; axis < 3; ++axis)
            if (!locked[axis] && JointTarget(JointAxisOf(w, axis)))
            {
                m_Rows.Angular(now.ta.getBasis().getColumn(axis));
                JointDriveRow(m_Rows, slerp, error[axis], JointAxisOf(w, axis));
            }
        return;
    }
    // The target is split in the same way as the present rotation, so the two can be compared part
    // by part.
    const JointSwingTwist wanted(target);
    const PxD6JointDrive& twist = s.drives[PxD6Drive::eTWIST];
    if (!locked[0] && JointDriveOn(twist) && JointTarget(w.x))
    {
        m_Rows.Angular(now.twistAxis);
        // Wrapped so that the drive takes the short way. A twist of 3.0 with target -3.0 differs
        // by 6.0, which becomes -0.283.
        JointDriveRow(m_Rows, twist, JointWrapAngle(now.angles.twist - wanted.twist), w.x);
    }
    const PxD6JointDrive& swing = s.drives[PxD6Drive::eSWING];
    if (!JointDriveOn(swing))
        return;
    if (!locked[1] && JointTarget(w.y))
    {
        m_Rows.Angular(now.y);
        JointDriveRow(m_Rows, swing, now.angles.swingY - wanted.swingY, w.y);
    }
    if (!locked[2] && JointTarget(w.z))
    {
        m_Rows.Angular(now.z);
        JointDriveRow(m_Rows, swing, now.angles.swingZ - wanted.swingZ, w.z);
    }
}

void JointSixDofConstraint::AngularLimits(const JointSixDofState& now)
{
    const JointSixDofSettings& s = m_Settings;
    const JointSwingTwist& a = now.angles;
    if (now.twist == PxD6Motion::eLOCKED)
    {
        // Reached only while some swing is not locked, as Measure() leaves a fully locked rotation
        // to Bullet. The row pulls the twist back to zero.
        m_Rows.Angular(now.twistAxis);
        m_Rows.Lock(a.twist);
    }
    else if (now.twist == PxD6Motion::eLIMITED && JointFinite(s.twist.lower) && JointFinite(s.twist.upper) && s.twist.lower <= s.twist.upper)
    {
        m_Rows.Angular(now.twistAxis);
        // One row for each end of the range. Both can act in the same step when the range is
        // narrow.
        m_Rows.Limit(s.twist.upper - a.twist, s.twist);
        m_Rows.Angular(-now.twistAxis);
        m_Rows.Limit(a.twist - s.twist.lower, s.twist);
    }
    if (s.SwingsLocked())
        return;  // Bullet's constraint holds them
    // At most one swing can be locked at this point, and its row holds that angle at zero while
    // the other is free or limited.
    if (now.swingY == PxD6Motion::eLOCKED)
    {
        m_Rows.Angular(now.y);
        m_Rows.Lock(a.swingY);
    }
    if (now.swingZ == PxD6Motion::eLOCKED)
    {
        m_Rows.Angular(now.z);
        m_Rows.Lock(a.swingZ);
    }
    const bool yLimited = now.swingY == PxD6Motion::eLIMITED, zLimited = now.swingZ == PxD6Motion::eLIMITED;
    if (yLimited && zLimited)
    {
        // The elliptic cone: its radius in the direction of the present swing.
        if (a.swing > 1e-6f)
        {
            // With yAngle 0.5 and zAngle 1.0, a swing purely about y has radius 0.5. About the
            // diagonal axis (0.707, 0.707) the terms are 1.414 and 0.707, whose length 1.581 gives
            // 0.632. The result does not depend on the swing's size, only on its direction.
            const float ay = a.swingAxis.y() / s.swing.yAngle, az = a.swingAxis.z() / s.swing.zAngle;
            m_Rows.Angular(now.ta.getBasis() * a.swingAxis);
            m_Rows.Limit(1.0f / std::sqrt(ay * ay + az * az) - a.swing, s.swing);
        }
    }
    else if (yLimited || zLimited)
    {
        const btVector3& axis = yLimited ? now.y : now.z;
        const float angle = yLimited ? a.swingY : a.swingZ;
        const float bound = yLimited ? s.swing.yAngle : s.swing.zAngle;
        // A single limited swing is symmetric about zero and gets two one-sided rows. With a bound
        // of 0.5 and an angle of 0.2 their slacks are 0.3 and 0.7.
        m_Rows.Angular(axis);
        m_Rows.Limit(bound - angle, s.swing);
        m_Rows.Angular(-axis);
        m_Rows.Limit(angle + bound, s.swing);
    }
}

// D6 joints: Bullet's 6-dof constraint with our rows (see JointSixDofConstraint).
class D6JointImpl : public JointImpl<PxD6Joint, PxJointConcreteType::eD6>
{
public:
    D6JointImpl(PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1) : JointImpl(a0, p0, a1, p1)
    {
        // A new joint holds all six axes until setMotion() opens some of them.
        for (PxD6Motion::Enum& m : m_Settings.motion)
            m = PxD6Motion::eLOCKED;
    }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) override
    {
        Record("setMotion");
        if (axis < 0 || axis >= PxD6Axis::eCOUNT)
            return PX_INVALID("PxD6Joint::setMotion: no such axis");
        m_Settings.motion[axis] = type;
        Changed();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override
    {
        return axis >= 0 && axis < PxD6Axis::eCOUNT ? m_Settings.motion[axis] : PxD6Motion::eLOCKED;
    }
    void setLinearLimit(const PxJointLinearLimit& limit) override
    {
        Record("setLinearLimit");
        m_Settings.linear = limit;
        Changed();
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Settings.linear; }
    void setTwistLimit(const PxJointAngularLimitPair& limit) override
    {
        Record("setTwistLimit");
        m_Settings.twist = limit;
        Changed();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Settings.twist; }
    void setSwingLimit(const PxJointLimitCone& limit) override
    {
        Record("setSwingLimit");
        m_Settings.swing = limit;
        Changed();
    }
    PxJointLimitCone getSwingLimit() const override { return m_Settings.swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        // Each drive is recorded under its own name. DriveCallName() checks the range itself, so
        // it can be called before the index has been checked.
        Record(DriveCallName(index));
        if (index < 0 || index >= PxD6Drive::eCOUNT)
            return PX_INVALID("PxD6Joint::setDrive: no such drive");
        m_Settings.drives[index] = drive;
        Changed();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override
    {
        return index >= 0 && index < PxD6Drive::eCOUNT ? m_Settings.drives[index] : PxD6JointDrive();
    }
    void setDrivePosition(const PxTransform& pose) override
    {
        Record("setDrivePosition");
        m_Settings.drivePose = pose;
        Changed();
    }
    PxTransform getDrivePosition() const override { return m_Settings.drivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        Record("setDriveVelocity");
        m_Settings.driveLinear = linear;
        m_Settings.driveAngular = angular;
        Changed();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_Settings.driveLinear;
        angular = m_Settings.driveAngular;
    }
    void setProjectionLinearTolerance(float t) override
    {
        Record("setProjectionLinearTolerance");
        // Read only by Project() after the step and not by the solver, so the bodies need not be
        // woken.
        m_ProjectionLinear = t;
    }
    float getProjectionLinearTolerance() const override { return m_ProjectionLinear; }
    void setProjectionAngularTolerance(float t) override
    {
        Record("setProjectionAngularTolerance");
        m_ProjectionAngular = t;
    }
    float getProjectionAngularTolerance() const override { return m_ProjectionAngular; }

    btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) override
    {
        return new JointSixDofConstraint(a, b, fa, fb, m_Settings);
    }
    void SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        static_cast<btGeneric6DofSpring2Constraint*>(m_Bt.get())->setFrames(fa, fb);
    }
    void Apply(float dt) override { static_cast<JointSixDofConstraint*>(m_Bt.get())->Configure(dt); }
    void Project() override;

protected:
    static const char* DriveCallName(PxD6Drive::Enum index)
    {
        // Indexed by PxD6Drive, so the names must stay in the order of that enum.
        static const char* const names[] = {"setDriveX", "setDriveY", "setDriveZ", "setDriveSwing", "setDriveTwist", "setDriveSlerp"};
        return index >= 0 && index < PxD6Drive::eCOUNT ? names[index] : "setDrive";
    }

private:
    JointSixDofSettings m_Settings;
    // In effect neither default ever triggers projection: no drift comes near the linear one, and
    // the angle measured in Project() cannot exceed half a turn.
    float m_ProjectionLinear = 1e10f, m_ProjectionAngular = kJointPi;
};

// Projection: after the step, a joint that drifted along its locked (or
// beyond its limited) axes by more than the linear tolerance, or whose angles
// are all locked and turned by more than the angular tolerance, has one body
// put back: actor 1 onto actor 0 when it moves, else actor 0 onto actor 1.
void D6JointImpl::Project()
{
    if (!(m_Flags & PxConstraintFlag::ePROJECTION) || !m_Bt || !m_World)
        return;
    ActorData* d[2] = {Data(0), Data(1)};
    // Static actors, the world and kinematic bodies are not moved by projection.
    auto movable = [](const ActorData* a) { return a && a->Body() && !a->IsKinematic(); };
    int mover = -1;
    // With both directions allowed, actor 1 is tried first. If no permitted body can be moved, the
    // drift is left to the solver.
    if ((m_Flags & PxConstraintFlag::ePROJECT_TO_ACTOR0) && movable(d[1]))
        mover = 1;
    else if ((m_Flags & PxConstraintFlag::ePROJECT_TO_ACTOR1) && movable(d[0]))
        mover = 0;
    if (mover < 0)
        return;
    const JointSixDofConstraint& c = *static_cast<const JointSixDofConstraint*>(m_Bt.get());
    btTransform ta, tb;
    // The step has just moved the bodies, so the frames are worked out anew.
    c.Frames(ta, tb);
    const JointSixDofSettings& s = m_Settings;
    // The drift in A's frame.
    const btVector3 offset = ta.getBasis().transpose() * (tb.getOrigin() - ta.getOrigin());
    btVector3 drift(0, 0, 0), limited(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        // On a locked axis the whole offset is drift. On a limited one the offset is gathered
        // first, and only its excess over the radius counts.
        if (s.LinearLocked(axis))
            drift[axis] = offset[axis];
        else if (s.motion[axis] == PxD6Motion::eLIMITED && s.LinearRadius())
            limited[axis] = offset[axis];
    }
    const btScalar r = limited.length();
    // Keeps the part beyond the sphere: an offset of length 5 with a limit of 4 is scaled by 1 -
    // 4/5 and leaves a drift of length 1.
    if (s.LinearRadius() && r > s.linear.value)
        drift += limited * (1.0f - s.linear.value / r);
    // A NaN, infinite or negative tolerance turns the linear correction off. Once the tolerance is
    // exceeded, the whole drift is removed and not just the part above it.
    const bool moveLinear = JointFinite(m_ProjectionLinear) && m_ProjectionLinear >= 0 && drift.length() > m_ProjectionLinear;
    const btQuaternion relative = ta.getRotation().inverse() * tb.getRotation();
    // The angle of a rotation is twice the arccosine of |w|; the absolute value treats a
    // quaternion and its negative alike. The cap at 1 keeps rounding from pushing acos out of its
    // range.
    const bool moveAngular = s.AnglesLocked() && JointFinite(m_ProjectionAngular) && m_ProjectionAngular >= 0 &&
                             2.0f * std::acos(std::min(1.0f, std::fabs(relative.w()))) > m_ProjectionAngular;
    if (!moveLinear && !moveAngular)
        return;
    const btVector3 shift = ta.getBasis() * drift;
    btRigidBody& body = *d[mover]->Body();
    if (mover == 1)
    {
        // Frame B onto frame A (its rotation, the drift taken out of its position).
        btTransform wanted(moveAngular ? ta.getRotation() : tb.getRotation(), moveLinear ? tb.getOrigin() - shift : tb.getOrigin());
        // The world frame is the body's transform times its frame offset, so the inverse offset
        // turns the wanted frame back into a transform for the body.
        body.setWorldTransform(wanted * c.getFrameOffsetB().inverse());
    }
    else
    {
        // The mirror case: A follows B, so the same shift is added instead of subtracted. The part
        // that stayed within its tolerance keeps its present value.
        btTransform wanted(moveAngular ? tb.getRotation() : ta.getRotation(), moveLinear ? ta.getOrigin() + shift : ta.getOrigin());
        body.setWorldTransform(wanted * c.getFrameOffsetA().inverse());
    }
    body.activate(true);
}

class FixedJointImpl : public JointImpl<PxFixedJoint, PxJointConcreteType::eFIXED>
{
public:
    using JointImpl::JointImpl;
    btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) override
    {
        // All six axes are locked at zero when the constraint is built and that never changes.
        // This leaves Apply() with nothing to do, and no rows of our own are needed.
        btGeneric6DofSpring2Constraint* c = new btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ);
        JointStopErp(*c);
        for (int axis = 0; axis < 6; ++axis)
            c->setLimit(axis, 0, 0);
        return c;
    }
    void SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        static_cast<btGeneric6DofSpring2Constraint*>(m_Bt.get())->setFrames(fa, fb);
    }
    void Apply(float) override {}
};

class DistanceJointImpl : public JointImpl<PxDistanceJoint, PxJointConcreteType::eDISTANCE>
{
public:
    using JointImpl::JointImpl;
    void setMinDistance(float v) override
    {
        Record("setMinDistance");
        m_Min = v;
        Changed();
    }
    float getMinDistance() const override { return m_Min; }
    void setMaxDistance(float v) override
    {
        Record("setMaxDistance");
        m_Max = v;
        Changed();
    }
    float getMaxDistance() const override { return m_Max; }
    void setTolerance(float v) override
    {
        Record("setTolerance");
        m_Tolerance = v;
    }
    float getTolerance() const override { return m_Tolerance; }
    void setStiffness(float v) override
    {
        Record("setStiffness");
        m_Stiffness = v;
        Changed();
    }
    float getStiffness() const override { return m_Stiffness; }
    void setDamping(float v) override
    {
        Record("setDamping");
        m_Damping = v;
        Changed();
    }
    float getDamping() const override { return m_Damping; }
    void setDistanceJointFlags(PxDistanceJointFlags flags) override
    {
        Record("setDistanceJointFlags");
        m_DistanceFlags = flags;
        Changed();
    }
    void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) override
    {
        Record("setDistanceJointFlag");
        m_DistanceFlags = value ? (m_DistanceFlags | flag) : (m_DistanceFlags & ~static_cast<PxU32>(flag));
        Changed();
    }
    PxDistanceJointFlags getDistanceJointFlags() const override { return m_DistanceFlags; }

    btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform&, const btTransform&) override
    {
        return new JointDistanceConstraint(a, b);
    }
    void SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        JointDistanceConstraint& c = *static_cast<JointDistanceConstraint*>(m_Bt.get());
        // Only stored; Measure() places the anchors from them at each step.
        c.frameA = fa;
        c.frameB = fb;
    }
    void Apply(float dt) override
    {
        JointDistanceConstraint& c = *static_cast<JointDistanceConstraint*>(m_Bt.get());
        c.m_Dt = dt;
        // The setters store whatever they are given, so values are checked here before every step.
        // A distance that is negative or not finite switches off that side alone.
        c.useMax = (m_DistanceFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) && JointFinite(m_Max) && m_Max >= 0;
        c.useMin = (m_DistanceFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) && JointFinite(m_Min) && m_Min >= 0;
        c.maxDistance = m_Max;
        c.minDistance = m_Min;
        c.tolerance = JointFinite(m_Tolerance) && m_Tolerance > 0 ? m_Tolerance : 0.0f;
        // With the spring enabled but stiffness and damping both 0, JointRows::Limit() treats the
        // bound as a hard one.
        c.spring = (m_DistanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) && JointFinite(m_Stiffness) && JointFinite(m_Damping) &&
                   m_Stiffness >= 0 && m_Damping >= 0;
        c.stiffness = m_Stiffness;
        c.damping = m_Damping;
    }

private:
    // The maximum is enabled at 0 by default, so a new joint keeps its anchors within the 0.025
    // tolerance of each other until it is configured.
    float m_Min = 0, m_Max = 0, m_Tolerance = 0.025f, m_Stiffness = 0, m_Damping = 0;
    PxDistanceJointFlags m_DistanceFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
};

// Shared by the four creation functions below, whose name prefixes the error messages. Nothing is
// allocated until the arguments have passed.
template<class Impl>
Impl* JointCreateOf(const char* name, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
    if ((a0 == nullptr && a1 == nullptr) || a0 == a1)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER, (std::string(name) + ": a joint needs one or two different actors").c_str(), __FILE__, __LINE__);
        return nullptr;
    }
    if (!p0.isValid() || !p1.isValid())
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER, (std::string(name) + ": a local frame is not finite or its rotation not of unit length").c_str(),
                    __FILE__, __LINE__);
        return nullptr;
    }
    Impl* joint = new Impl(a0, p0, a1, p1);
    // Recorded only on success, so a refused creation leaves an error report and no entry in the
    // list.
    joint->Record(name);
    return joint;
}
} // namespace
} // namespace internal

using namespace internal;

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
    // The physics object is not needed: the joint registers itself in gLiveJoints and finds its
    // scene through its actors.
    return JointCreateOf<RevoluteJointImpl>("PxRevoluteJointCreate", a0, p0, a1, p1);
}

PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
    return JointCreateOf<D6JointImpl>("PxD6JointCreate", a0, p0, a1, p1);
}

PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
    return JointCreateOf<FixedJointImpl>("PxFixedJointCreate", a0, p0, a1, p1);
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
    return JointCreateOf<DistanceJointImpl>("PxDistanceJointCreate", a0, p0, a1, p1);
}

namespace fake
{
// This is the live list and not a copy. Further joint calls add to it, which can invalidate
// iterators and references to its elements.
const std::vector<JointCall>& JointCalls() { return gJointCalls; }
void ClearJointCalls() { gJointCalls.clear(); }

void ScriptJointBreak(PxScene& scene, PxJoint& joint, const PxVec3& force, const PxVec3& torque)
{
    // PxJoint and JointBase are separate bases of the same object, so only a dynamic cast leads
    // from one to the other. A joint of another kind gives null and is ignored.
    JointBase* j = dynamic_cast<JointBase*>(&joint);
    if (j == nullptr)
        return;
    // The forces are handed over before the scene gets the report, in the same order as
    // CheckBreak() uses.
    j->ScriptForce(force, torque);
    PxConstraintInfo info;
    info.constraint = joint.getConstraint();
    info.externalReference = &joint;
    static_cast<SceneImpl&>(scene).ScriptBreak(info);
}
} // namespace fake
} // namespace physx
