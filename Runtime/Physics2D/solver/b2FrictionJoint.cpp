/*
 * Slows the relative motion of two bodies with impulses whose accumulated size is capped by a
 * maximum force and torque. InitVelocityConstraints caches masses, arms and inverse effective
 * masses and applies the previous step's impulses; SolveVelocityConstraints then reads that cache,
 * so it must run after it, and can be repeated within a step. The accumulated impulses link the
 * iterations, carry over to the next step and supply the reaction values. Positions are never
 * corrected.
 */
#include "Runtime/Physics2D/solver/b2FrictionJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// The cast is unchecked, so the definition must really be a b2FrictionJointDef, and the memory
// must hold a whole b2FrictionJoint.
b2Joint* ConstructFrictionJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2FrictionJoint(static_cast<const b2FrictionJointDef*>(def));
}
}

const b2JointClass b2FrictionJointClass = {(int32)sizeof(b2FrictionJoint), &ConstructFrictionJoint};

// Both bodies must be non-null and already in their intended poses, since the one world point is
// converted through each body's current transform.
void b2FrictionJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;

    linearImpulse.SetZero();
    angularImpulse = 0.0f;

    // The definition's defaults of 0 cap every impulse at zero, so a joint made with them has no
    // effect.
    maxForce = def->maxForce;
    maxTorque = def->maxTorque;
}

void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    indexA = bodyA->islandIndex;
    indexB = bodyB->islandIndex;
    localCenterA = bodyA->sweep.localCenter;
    localCenterB = bodyB->sweep.localCenter;
    invMassA = bodyA->invMass;
    invMassB = bodyB->invMass;
    invIA = bodyA->invI;
    invIB = bodyB->invI;

    float aA = data.positions[indexA].a;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;

    float aB = data.positions[indexB].a;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Rotation qA(aA), qB(aB);

    rA = b2Mul(qA, localAnchorA - localCenterA);
    rB = b2Mul(qB, localAnchorB - localCenterB);

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    b2Mat22 K;
    // K maps an impulse at the anchors to the change in their relative velocity. With inverse
    // masses of 1 and no rotation, K is 2 on the diagonal, its inverse is 0.5, and a relative
    // speed of 1 is removed by an impulse of 0.5.
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;

    linearMass = K.GetInverse();

    angularMass = iA + iB;
    // If neither body can rotate the sum is 0 and stays 0, which avoids the division and makes the
    // angular impulse zero.
    if (angularMass > 0.0f)
        angularMass = 1.0f / angularMass;

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so the stored values are scaled to the new step length
        // before they serve as the first guess.
        linearImpulse *= data.step.dtRatio;
        angularImpulse *= data.step.dtRatio;

        b2Vec2 P = linearImpulse;
        vA -= mA * P;
        wA -= iA * (b2Cross(rA, P) + angularImpulse);
        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + angularImpulse);
    }
    else
    {
        linearImpulse.SetZero();
        angularImpulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2FrictionJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    float h = data.step.dt;

    // The angular part first.
    {
        float Cdot = wB - wA;
        float delta = -angularMass * Cdot;

        float oldImpulse = angularImpulse;
        float maxImpulse = h * maxTorque;
        // The running total is clamped, not the single change, so a later iteration can take back
        // part of an earlier one. With a limit of 1, a total of 0.8 and a change of 0.5, the total
        // becomes 1 and only 0.2 is applied below.
        angularImpulse = b2Clamp(angularImpulse + delta, -maxImpulse, maxImpulse);
        delta = angularImpulse - oldImpulse;

        wA -= iA * delta;
        wB += iB * delta;
    }

    // Then the linear part, its accumulated length limited to h * maxForce.
    {
        // This uses the angular velocities just changed by the angular part.
        b2Vec2 Cdot = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);

        b2Vec2 delta = -b2Mul(linearMass, Cdot);
        b2Vec2 oldImpulse = linearImpulse;
        linearImpulse += delta;

        float maxImpulse = h * maxForce;

        // Limiting the length keeps the direction and makes the cap equal in all directions: (3,
        // 4) with a limit of 2.5 becomes (1.5, 2).
        if (linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            linearImpulse.Normalize();
            linearImpulse *= maxImpulse;
        }

        delta = linearImpulse - oldImpulse;

        vA -= mA * delta;
        wA -= iA * b2Cross(rA, delta);

        vB += mB * delta;
        wB += iB * b2Cross(rB, delta);
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2FrictionJoint::SolvePositionConstraints(const b2SolverData& data)
{
    (void)data;
    // There is no position error to correct: bodies that have slid apart are not pulled back, and
    // true reports the joint as solved.
    return true;
}

b2Vec2 b2FrictionJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2FrictionJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2FrictionJoint::GetReactionForce(float inv_dt) const
{
    // Dividing the impulse by the step time gives the force: 0.5 at 60 steps per second is 30.
    return inv_dt * linearImpulse;
}

float b2FrictionJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * angularImpulse;
}

void b2FrictionJoint::Dump()
{
    DumpHead("  b2FrictionJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.maxForce = %.15lef;\n", (double)maxForce);
    b2Log("  jd.maxTorque = %.15lef;\n", (double)maxTorque);
    DumpTail();
}
