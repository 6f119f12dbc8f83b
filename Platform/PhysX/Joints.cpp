// Joints: revolute, D6, fixed and distance joints over Bullet constraints,
// their break checks after each step, and the fake back end's joint records.
#include "Platform/PhysX/JointsInternal.h"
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
std::vector<JointBase*> gLiveJoints;
std::vector<fake::JointCall> gJointCalls;

const float kJointLargeForce = 1e30f;  // what Bullet gets for a force limit of PX_MAX_F32
// Bullet's angle about the middle axis of an XYZ rotation must stay inside +-pi/2.
const float kJointMiddleAxisLimit = 1.5f;
const float kJointPi = 3.1415927f;
// The share of a joint's drift corrected in one step (Bullet's default is 0.2).
const float kJointErp = 0.8f;

bool JointFinite(float v) { return std::isfinite(v); }

// Euler angles of a rotation in the order Bullet's 6-dof constraint measures them.
btVector3 JointEulerXYZ(const PxQuat& q)
{
    btVector3 xyz;
    btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(btQuaternion(q.x, q.y, q.z, q.w)), xyz);
    return xyz;
}

btTransform JointFrameOf(ActorData* d, const PxTransform& local)
{
    if (d == nullptr)
        return ToBt(local);  // the world
    if (!d->isDynamic)
        return ToBt(d->GlobalPose() * local);  // a static actor: the frame in the world
    return ToBt(d->cmass.getInverse() * local);
}

btGeneric6DofSpring2Constraint* JointNewSixDof(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb)
{
    btGeneric6DofSpring2Constraint* c = new btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ);
    for (int axis = 0; axis < 6; ++axis)
        c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, axis);
    return c;
}

// A D6 limit pair for Bullet: lower > upper leaves the axis free.
void JointFree(btGeneric6DofSpring2Constraint& c, int axis) { c.setLimit(axis, 1.0f, -1.0f); }
} // namespace

// ---- the distance constraint: one-sided rows between the minimum and the maximum ----
/// One row along the line between the two anchors when the distance is outside
/// [minimum, maximum]: a hard one, or with the spring a soft one whose
/// stiffness and damping act implicitly.
class JointDistanceConstraint : public btTypedConstraint
{
public:
    JointDistanceConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b) {}
    void buildJacobian() override {}
    void getInfo1(btConstraintInfo1* info) override
    {
        Measure(m_Dt);
        info->m_numConstraintRows = m_Row != 0 ? 1 : 0;
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        if (m_Row == 0)
            return;
        const btVector3 n = m_Normal;
        const btVector3 rA = m_PointA - getRigidBodyA().getCenterOfMassPosition();
        const btVector3 rB = m_PointB - getRigidBodyB().getCenterOfMassPosition();
        const btVector3 angA = rA.cross(n), angB = rB.cross(n);
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = -n[i];
            info->m_J1angularAxis[i] = -angA[i];
            info->m_J2linearAxis[i] = n[i];
            info->m_J2angularAxis[i] = angB[i];
        }
        const btScalar e = m_Error;
        const btScalar h = 1.0f / info->fps;
        if (spring && (stiffness > 0 || damping > 0))
        {
            const btRigidBody& A = getRigidBodyA();
            const btRigidBody& B = getRigidBodyB();
            const btScalar K = A.getInvMass() + B.getInvMass() + angA.dot(A.getInvInertiaTensorWorld() * angA) +
                               angB.dot(B.getInvInertiaTensorWorld() * angB);
            const btScalar soft = h * stiffness + damping;
            info->m_constraintError[0] = -e * stiffness / soft;
            info->cfm[0] = K > 0 ? 1.0f / (K * h * soft) : 0.0f;
        }
        else
        {
            // Approaching the bound: allowed to arrive exactly; beyond it: pulled back.
            const btScalar share = (m_Row > 0) == (e < 0) ? 1.0f : kJointErp;
            info->m_constraintError[0] = -share * info->fps * e;
        }
        // Beyond the maximum the row only pulls, below the minimum it only pushes.
        info->m_lowerLimit[0] = m_Row > 0 ? -SIMD_INFINITY : 0.0f;
        info->m_upperLimit[0] = m_Row > 0 ? 0.0f : SIMD_INFINITY;
    }
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

    btTransform frameA, frameB;
    float minDistance = 0, maxDistance = 0, stiffness = 0, damping = 0;
    bool useMin = false, useMax = false, spring = false;
    float m_Dt = 0.02f;

private:
    // The row is taken when the distance is, or at the present speed would be
    // after the step, outside the bounds; the one-sided row then acts only as
    // far as it has to.
    void Measure(float dt)
    {
        const btRigidBody& A = getRigidBodyA();
        const btRigidBody& B = getRigidBodyB();
        m_PointA = A.getCenterOfMassTransform() * frameA.getOrigin();
        m_PointB = B.getCenterOfMassTransform() * frameB.getOrigin();
        const btVector3 d = m_PointB - m_PointA;
        const btScalar length = d.length();
        m_Normal = length > 1e-6f ? d / length : btVector3(0, 1, 0);
        const btScalar speed = m_Normal.dot(B.getVelocityInLocalPoint(m_PointB - B.getCenterOfMassPosition()) -
                                            A.getVelocityInLocalPoint(m_PointA - A.getCenterOfMassPosition()));
        const btScalar predicted = length + speed * dt;
        m_Row = 0;
        if (useMax && std::max(length, predicted) > maxDistance)
        {
            m_Row = 1;
            m_Error = length - maxDistance;
        }
        else if (useMin && std::min(length, predicted) < minDistance)
        {
            m_Row = -1;
            m_Error = length - minDistance;
        }
    }
    btVector3 m_PointA, m_PointB, m_Normal;
    btScalar m_Error = 0;
    int m_Row = 0;  // 1: beyond the maximum, -1: below the minimum
};

// ---- the joint base ------------------------------------------------------------
JointBase::JointBase(PxU16 type, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1) : m_Type(type)
{
    m_Actors[0] = a0;
    m_Actors[1] = a1;
    m_Local[0] = p0;
    m_Local[1] = p1;
    gLiveJoints.push_back(this);
}

JointBase::~JointBase()
{
    DropBullet();
    gLiveJoints.erase(std::find(gLiveJoints.begin(), gLiveJoints.end(), this));
}

void JointBase::Record(const char* call)
{
    if (!IsFake())
        return;
    fake::JointCall c;
    c.name = call;
    c.joint = Self();
    gJointCalls.push_back(c);
}

void JointBase::DropBullet()
{
    if (!m_Bt)
        return;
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
    Record("setActors");
    if ((a0 == nullptr && a1 == nullptr) || a0 == a1)
        return PX_INVALID("PxJoint::setActors: a joint needs one or two different actors");
    m_Actors[0] = a0;
    m_Actors[1] = a1;
    DropBullet();
}

void JointBase::SetLocalPose(int index, const PxTransform& pose)
{
    Record(index == 0 ? "setLocalPose0" : "setLocalPose1");
    if (!pose.isValid())
        return PX_INVALID("PxJoint::setLocalPose: the pose is not finite or its rotation not of unit length");
    m_Local[index] = pose;
}

void JointBase::SetFlags(PxConstraintFlags flags)
{
    const bool collisionChanged = ((flags ^ m_Flags) & PxConstraintFlag::eCOLLISION_ENABLED) != 0;
    m_Flags = flags;
    if (collisionChanged)
        DropBullet();  // added again with the other collision setting
}

void JointBase::Sync(SceneImpl* scene, btDiscreteDynamicsWorld& world, float dt)
{
    if (m_Flags & PxConstraintFlag::eBROKEN)
        return DropBullet();
    ActorData* d[2] = {Data(0), Data(1)};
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
        if (m_World == &world || (m_World == nullptr && ReleasedActor()))
            DropBullet();
        return;
    }
    btRigidBody& A = d[0] && d[0]->Body() ? *d[0]->Body() : btTypedConstraint::getFixedBody();
    btRigidBody& B = d[1] && d[1]->Body() ? *d[1]->Body() : btTypedConstraint::getFixedBody();
    const btTransform fa = JointFrameOf(d[0], m_Local[0]);
    const btTransform fb = JointFrameOf(d[1], m_Local[1]);
    if (!m_Bt)
    {
        m_Bt.reset(Build(A, B, fa, fb));
        m_Bt->setUserConstraintPtr(Self());
        m_Bt->setJointFeedback(&m_Feedback);
        m_Bt->enableFeedback(true);
    }
    SetFrames(fa, fb);
    Apply(dt);
    if (m_World != &world)
    {
        world.addConstraint(m_Bt.get(), (m_Flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0);
        m_World = &world;
    }
    // A joint pulls on sleeping bodies only after they wake: wake them when it changed them.
    for (ActorData* a : d)
        if (a && a->Body() && !a->IsKinematic() && m_WakeBodies)
            a->Body()->activate(true);
    m_WakeBodies = false;
}

void JointBase::CheckBreak(SceneImpl* scene)
{
    if (!m_Bt || !m_World)
        return;
    m_Force = ToPx(m_Feedback.m_appliedForceBodyA);
    m_Torque = ToPx(m_Feedback.m_appliedTorqueBodyA);
    if (!(m_Force.magnitude() > m_BreakForce) && !(m_Torque.magnitude() > m_BreakTorque))
        return;
    m_Flags |= PxConstraintFlag::eBROKEN;
    DropBullet();
    PxConstraintInfo info;
    info.constraint = Constraint();
    info.externalReference = Self();
    scene->ScriptBreak(info);
}

void SyncJoints(SceneImpl* scene, btDiscreteDynamicsWorld& world, float dt)
{
    for (JointBase* j : gLiveJoints)
        j->Sync(scene, world, dt);
}

void BreakJoints(SceneImpl* scene, btDiscreteDynamicsWorld& world)
{
    for (JointBase* j : std::vector<JointBase*>(gLiveJoints))
        if (j->InWorld(world))
            j->CheckBreak(scene);
}

void JointsLoseActor(const ActorData& d)
{
    for (JointBase* j : gLiveJoints)
        if (j->Uses(&d))
            j->DropBullet();
}

// ---- the kinds ----------------------------------------------------------------------
namespace
{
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
    PxConstraint* getConstraint() const override { return const_cast<JointImpl*>(this); }
    // PxConstraint
    void getForce(PxVec3& linear, PxVec3& angular) const override
    {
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
    void Changed() { m_WakeBodies = true; }
};

// Bullet's hinge turns about the z axis of its frames; ours about x.
btTransform JointHingeFrame(const btTransform& f) { return f * btTransform(btQuaternion(btVector3(0, 1, 0), kJointPi * 0.5f)); }

class RevoluteJointImpl : public JointImpl<PxRevoluteJoint, PxJointConcreteType::eREVOLUTE>
{
public:
    using JointImpl::JointImpl;
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        Record("setLimit");
        m_Limit = limit;
        Changed();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Limit; }
    void setDriveVelocity(float v) override
    {
        Record("setDriveVelocity");
        m_DriveVelocity = v;
        Changed();
    }
    float getDriveVelocity() const override { return m_DriveVelocity; }
    void setDriveForceLimit(float limit) override
    {
        Record("setDriveForceLimit");
        m_ForceLimit = limit;
        Changed();
    }
    float getDriveForceLimit() const override { return m_ForceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        Record("setRevoluteJointFlag");
        m_RevoluteFlags = value ? (m_RevoluteFlags | flag) : (m_RevoluteFlags & ~static_cast<PxU32>(flag));
        Changed();
    }
    void setRevoluteJointFlags(PxRevoluteJointFlags flags) override
    {
        Record("setRevoluteJointFlags");
        m_RevoluteFlags = flags;
        Changed();
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return m_RevoluteFlags; }

    btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) override
    {
        btHingeConstraint* c = new btHingeConstraint(a, b, JointHingeFrame(fa), JointHingeFrame(fb));
        c->setParam(BT_CONSTRAINT_ERP, kJointErp);
        c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp);
        return c;
    }
    void SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        static_cast<btHingeConstraint*>(m_Bt.get())->setFrames(JointHingeFrame(fa), JointHingeFrame(fb));
    }
    void Apply(float dt) override
    {
        btHingeConstraint& h = *static_cast<btHingeConstraint*>(m_Bt.get());
        // Bullet's hinge angle is that of frame 0 relative to frame 1, ours the other way round.
        const bool limited = (m_RevoluteFlags & PxRevoluteJointFlag::eLIMIT_ENABLED) && JointFinite(m_Limit.lower) &&
                             JointFinite(m_Limit.upper) && m_Limit.lower <= m_Limit.upper;
        if (limited)
            h.setLimit(std::max(-m_Limit.upper, -kJointPi), std::min(-m_Limit.lower, kJointPi));
        else
            h.setLimit(1.0f, -1.0f);
        const bool driven = (m_RevoluteFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) && JointFinite(m_DriveVelocity) &&
                            !std::isnan(m_ForceLimit) && m_ForceLimit >= 0;
        h.enableAngularMotor(driven, driven ? -m_DriveVelocity : 0.0f, driven ? std::min(m_ForceLimit, kJointLargeForce) * dt : 0.0f);
    }

private:
    PxJointAngularLimitPair m_Limit;
    float m_DriveVelocity = 0, m_ForceLimit = PX_MAX_F32;
    PxRevoluteJointFlags m_RevoluteFlags = 0;
};

// D6 and fixed joints: Bullet's 6-dof spring constraint (limits (0, 0) lock an
// axis, lower above upper frees it).
class D6JointImpl : public JointImpl<PxD6Joint, PxJointConcreteType::eD6>
{
public:
    D6JointImpl(PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1) : JointImpl(a0, p0, a1, p1)
    {
        for (PxD6Motion::Enum& m : m_Motion)
            m = PxD6Motion::eLOCKED;
    }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) override
    {
        Record("setMotion");
        if (axis < 0 || axis >= PxD6Axis::eCOUNT)
            return PX_INVALID("PxD6Joint::setMotion: no such axis");
        m_Motion[axis] = type;
        Changed();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override
    {
        return axis >= 0 && axis < PxD6Axis::eCOUNT ? m_Motion[axis] : PxD6Motion::eLOCKED;
    }
    void setLinearLimit(const PxJointLinearLimit& limit) override
    {
        Record("setLinearLimit");
        m_Linear = limit;
        Changed();
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Linear; }
    void setTwistLimit(const PxJointAngularLimitPair& limit) override
    {
        Record("setTwistLimit");
        m_Twist = limit;
        Changed();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Twist; }
    void setSwingLimit(const PxJointLimitCone& limit) override
    {
        Record("setSwingLimit");
        m_Swing = limit;
        Changed();
    }
    PxJointLimitCone getSwingLimit() const override { return m_Swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        Record(DriveCallName(index));
        if (index < 0 || index >= PxD6Drive::eCOUNT)
            return PX_INVALID("PxD6Joint::setDrive: no such drive");
        m_Drives[index] = drive;
        Changed();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override
    {
        return index >= 0 && index < PxD6Drive::eCOUNT ? m_Drives[index] : PxD6JointDrive();
    }
    void setDrivePosition(const PxTransform& pose) override
    {
        Record("setDrivePosition");
        m_DrivePose = pose;
        Changed();
    }
    PxTransform getDrivePosition() const override { return m_DrivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        Record("setDriveVelocity");
        m_DriveLinear = linear;
        m_DriveAngular = angular;
        Changed();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_DriveLinear;
        angular = m_DriveAngular;
    }
    void setProjectionLinearTolerance(float t) override
    {
        Record("setProjectionLinearTolerance");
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
        return JointNewSixDof(a, b, fa, fb);
    }
    void SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        static_cast<btGeneric6DofSpring2Constraint*>(m_Bt.get())->setFrames(fa, fb);
    }
    void Apply(float) override
    {
        btGeneric6DofSpring2Constraint& c = *static_cast<btGeneric6DofSpring2Constraint*>(m_Bt.get());
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = m_Linear.value;
            if (m_Motion[axis] == PxD6Motion::eLOCKED)
                c.setLimit(axis, 0, 0);
            else if (m_Motion[axis] == PxD6Motion::eLIMITED && JointFinite(v) && v >= 0)
                c.setLimit(axis, -v, v);
            else
                JointFree(c, axis);
        }
        AngularAxis(c, 3, m_Motion[PxD6Axis::eTWIST], m_Twist.lower, m_Twist.upper, kJointPi);
        AngularAxis(c, 4, m_Motion[PxD6Axis::eSWING1], -m_Swing.yAngle, m_Swing.yAngle, kJointMiddleAxisLimit);
        AngularAxis(c, 5, m_Motion[PxD6Axis::eSWING2], -m_Swing.zAngle, m_Swing.zAngle, kJointPi);
        // Drives: a spring on each driven axis towards the drive pose; the slerp
        // drive, when it does anything, drives all three angles.
        const btVector3 angles = m_DrivePose.q.isFinite() ? JointEulerXYZ(m_DrivePose.q) : btVector3(0, 0, 0);
        const bool slerp = m_Drives[PxD6Drive::eSLERP].stiffness > 0 || m_Drives[PxD6Drive::eSLERP].damping > 0;
        const PxD6JointDrive* drives[6] = {&m_Drives[PxD6Drive::eX], &m_Drives[PxD6Drive::eY], &m_Drives[PxD6Drive::eZ],
                                           slerp ? &m_Drives[PxD6Drive::eSLERP] : &m_Drives[PxD6Drive::eTWIST],
                                           slerp ? &m_Drives[PxD6Drive::eSLERP] : &m_Drives[PxD6Drive::eSWING],
                                           slerp ? &m_Drives[PxD6Drive::eSLERP] : &m_Drives[PxD6Drive::eSWING]};
        const float targets[6] = {m_DrivePose.p.x, m_DrivePose.p.y, m_DrivePose.p.z, angles.x(), angles.y(), angles.z()};
        for (int i = 0; i < 6; ++i)
        {
            const PxD6JointDrive& d = *drives[i];
            const bool on = JointFinite(d.stiffness) && JointFinite(d.damping) && JointFinite(targets[i]) && d.stiffness >= 0 &&
                            d.damping >= 0 && (d.stiffness > 0 || d.damping > 0);
            c.enableSpring(i, on);
            if (!on)
                continue;
            c.setStiffness(i, d.stiffness);
            c.setDamping(i, d.damping);
            c.setEquilibriumPoint(i, targets[i]);
        }
    }

protected:
    static void AngularAxis(btGeneric6DofSpring2Constraint& c, int axis, PxD6Motion::Enum motion, float lower, float upper, float bound)
    {
        if (motion == PxD6Motion::eLOCKED)
            c.setLimit(axis, 0, 0);
        else if (motion == PxD6Motion::eLIMITED && JointFinite(lower) && JointFinite(upper) && lower <= upper)
            // Bullet limits the angle of frame 0 relative to frame 1 (its springs
            // the other way round); ours is frame 1 relative to frame 0.
            c.setLimitReversed(axis, std::max(lower, -bound), std::min(upper, bound));
        else
            JointFree(c, axis);
    }
    static const char* DriveCallName(PxD6Drive::Enum index)
    {
        static const char* const names[] = {"setDriveX", "setDriveY", "setDriveZ", "setDriveSwing", "setDriveTwist", "setDriveSlerp"};
        return index >= 0 && index < PxD6Drive::eCOUNT ? names[index] : "setDrive";
    }

private:
    PxD6Motion::Enum m_Motion[PxD6Axis::eCOUNT];
    PxJointLinearLimit m_Linear;
    PxJointAngularLimitPair m_Twist;
    PxJointLimitCone m_Swing;
    PxD6JointDrive m_Drives[PxD6Drive::eCOUNT];
    PxTransform m_DrivePose;
    PxVec3 m_DriveLinear, m_DriveAngular;
    float m_ProjectionLinear = 1e10f, m_ProjectionAngular = kJointPi;
};

class FixedJointImpl : public JointImpl<PxFixedJoint, PxJointConcreteType::eFIXED>
{
public:
    using JointImpl::JointImpl;
    btTypedConstraint* Build(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) override
    {
        btGeneric6DofSpring2Constraint* c = JointNewSixDof(a, b, fa, fb);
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
        c.frameA = fa;
        c.frameB = fb;
    }
    void Apply(float dt) override
    {
        JointDistanceConstraint& c = *static_cast<JointDistanceConstraint*>(m_Bt.get());
        c.m_Dt = dt;
        c.useMax = (m_DistanceFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) && JointFinite(m_Max) && m_Max >= 0;
        c.useMin = (m_DistanceFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) && JointFinite(m_Min) && m_Min >= 0;
        c.maxDistance = m_Max;
        c.minDistance = m_Min;
        c.spring = (m_DistanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) && JointFinite(m_Stiffness) && JointFinite(m_Damping) &&
                   m_Stiffness >= 0 && m_Damping >= 0;
        c.stiffness = m_Stiffness;
        c.damping = m_Damping;
    }

private:
    float m_Min = 0, m_Max = 0, m_Tolerance = 0.025f, m_Stiffness = 0, m_Damping = 0;
    PxDistanceJointFlags m_DistanceFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
};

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
    joint->Record(name);
    return joint;
}
} // namespace
} // namespace internal

using namespace internal;

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& p0, PxRigidActor* a1, const PxTransform& p1)
{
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
const std::vector<JointCall>& JointCalls() { return gJointCalls; }
void ClearJointCalls() { gJointCalls.clear(); }

void ScriptJointBreak(PxScene& scene, PxJoint& joint, const PxVec3& force, const PxVec3& torque)
{
    JointBase* j = dynamic_cast<JointBase*>(&joint);
    if (j == nullptr)
        return;
    j->ScriptForce(force, torque);
    PxConstraintInfo info;
    info.constraint = joint.getConstraint();
    info.externalReference = &joint;
    static_cast<SceneImpl&>(scene).ScriptBreak(info);
}
} // namespace fake
} // namespace physx
