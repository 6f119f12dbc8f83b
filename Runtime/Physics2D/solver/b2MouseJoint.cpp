/*
 * Pulls one point of body B towards a world target with a damped spring whose strength is capped.
 * InitVelocityConstraints turns frequency and damping into the softness gamma and the bias factor
 * beta, and must precede SolveVelocityConstraints in each step. The accumulated impulse links the
 * two, feeds the softness term and is kept for the next step's warm start. Body A's motion is
 * neither read nor changed by the solver methods.
 */
#include "Runtime/Physics2D/solver/b2MouseJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
b2Joint* ConstructMouseJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2MouseJoint(static_cast<const b2MouseJointDef*>(def));
}

// The lowest spring frequency the joint solves with, in hertz.
const float kMouseMinFrequency = 0.0001f;
// The share of body B's angular velocity kept in each solved step.
const float kMouseAngularKeep = 0.98f;
}

const b2JointClass b2MouseJointClass = {(int32)sizeof(b2MouseJoint), &ConstructMouseJoint};

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    targetA = def->target;
    localAnchorB = def->localAnchorB;

    maxForce = def->maxForce;
    impulse.SetZero();

    frequencyHz = def->frequencyHz;
    dampingRatio = def->dampingRatio;

    beta = 0.0f;
    gamma = 0.0f;
}

void b2MouseJoint::SetTarget(const b2Vec2& target)
{
    if (bodyB->IsAwake() == false)
        bodyB->SetAwake(true);
    targetA = target;
}

void b2MouseJoint::InitVelocityConstraints(const b2SolverData& data)
{
    indexB = bodyB->islandIndex;
    localCenterB = bodyB->sweep.localCenter;
    invMassB = bodyB->invMass;
    invIB = bodyB->invI;

    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Rotation qB(aB);

    float m = bodyB->GetMass();

    // The floor keeps the stiffness above zero for a body with mass, so a zero or negative
    // frequency acts as a very weak spring.
    float omega = 2.0f * b2_pi * (frequencyHz > kMouseMinFrequency ? frequencyHz : kMouseMinFrequency);
    float d = 2.0f * m * dampingRatio * omega;
    float k = m * (omega * omega);

    float h = data.step.dt;
    // Softness and bias of an implicitly integrated spring. With h 0.1, d 2 and k 10, gamma is 1 /
    // (0.1 * (2 + 1)), about 3.33, and beta is also about 3.33.
    gamma = h * (d + h * k);
    if (gamma != 0.0f)
        gamma = 1.0f / gamma;
    beta = h * k * gamma;

    rB = b2Mul(qB, localAnchorB - localCenterB);

    b2Mat22 K;
    // Adding gamma to the diagonal makes the constraint yield under load instead of acting
    // rigidly.
    K.ex.x = invMassB + invIB * rB.y * rB.y + gamma;
    K.ex.y = -invIB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = invMassB + invIB * rB.x * rB.x + gamma;

    mass = K.GetInverse();

    C = cB + rB - targetA;
    // Scaled here once, so C is already a velocity when the solve adds it.
    C *= beta;

    // Applied once per initialisation, not per iteration, so the damping does not depend on the
    // iteration count.
    wB *= kMouseAngularKeep;

    if (data.step.warmStarting)
    {
        impulse *= data.step.dtRatio;
        vB += invMassB * impulse;
        wB += invIB * b2Cross(rB, impulse);
    }
    else
    {
        impulse.SetZero();
    }

    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2MouseJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Vec2 Cdot = vB + b2Cross(wB, rB);
    // The gamma term uses the total impulse so far: the harder the spring already pulls, the less
    // each iteration adds.
    b2Vec2 delta = b2Mul(mass, -(Cdot + C + gamma * impulse));

    b2Vec2 oldImpulse = impulse;
    impulse += delta;
    float maxImpulse = data.step.dt * maxForce;
    // Shortens the total to the limit while keeping its direction; the increment applied below is
    // what remains after that.
    if (impulse.LengthSquared() > maxImpulse * maxImpulse)
        impulse *= maxImpulse / impulse.Length();
    delta = impulse - oldImpulse;

    vB += invMassB * delta;
    wB += invIB * b2Cross(rB, delta);

    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2MouseJoint::SolvePositionConstraints(const b2SolverData& data)
{
    (void)data;
    // The spring may lag behind its target, so no position error is reported.
    return true;
}

b2Vec2 b2MouseJoint::GetAnchorA() const
{
    return targetA;
}

b2Vec2 b2MouseJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2MouseJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * impulse;
}

float b2MouseJoint::GetReactionTorque(float inv_dt) const
{
    // The pull acts at a point and has no separate angular part.
    return inv_dt * 0.0f;
}

void b2MouseJoint::Dump()
{
    b2Log("Mouse joint dumping is not supported.\n");
}

void b2MouseJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    // The target is in world coordinates and has to move with the origin; localAnchorB is relative
    // to the body and stays.
    targetA -= newOrigin;
}
