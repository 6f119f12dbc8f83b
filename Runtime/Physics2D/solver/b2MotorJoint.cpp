/*
 * Drives body B towards a target offset and angle relative to body A. InitVelocityConstraints has
 * to run first in a step: it caches masses, arms and the pose error, and applies the carried-over
 * impulses. SolveVelocityConstraints then works from that cache, clamps the accumulated impulses
 * to the force and torque limits and writes the velocities back to the step data. The pose error
 * is fed into the velocity target, so the position pass has nothing to do.
 */
#include "Runtime/Physics2D/solver/b2MotorJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
b2Joint* ConstructMotorJoint(void* memory, const b2JointDef* def)
{
    // The cast is unchecked, so def has to be a b2MotorJointDef and memory has to hold a whole
    // b2MotorJoint.
    return new (memory) b2MotorJoint(static_cast<const b2MotorJointDef*>(def));
}
}

const b2JointClass b2MotorJointClass = {(int32)sizeof(b2MotorJoint), &ConstructMotorJoint};

// Taking both offsets from the current poses makes the joint start with no error. With A unrotated
// at (1, 0) and B at (4, 2), linearOffset becomes (3, 2).
void b2MotorJointDef::Initialize(b2Body* bA, b2Body* bB)
{
    bodyA = bA;
    bodyB = bB;
    b2Vec2 positionB = bodyB->GetPosition();
    linearOffset = bodyA->GetLocalPoint(positionB);

    float angleA = bodyA->GetAngle();
    float angleB = bodyB->GetAngle();
    angularOffset = angleB - angleA;
}

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    linearOffset = def->linearOffset;
    angularOffset = def->angularOffset;

    linearImpulse.SetZero();
    angularImpulse = 0.0f;

    maxForce = def->maxForce;
    maxTorque = def->maxTorque;
    correctionFactor = def->correctionFactor;
}

void b2MotorJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Island indices address the step's position and velocity arrays, so they are read again on
    // each initialisation.
    indexA = bodyA->islandIndex;
    indexB = bodyB->islandIndex;
    localCenterA = bodyA->sweep.localCenter;
    localCenterB = bodyB->sweep.localCenter;
    invMassA = bodyA->invMass;
    invMassB = bodyB->invMass;
    invIA = bodyA->invI;
    invIB = bodyB->invI;

    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;

    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Rotation qA(aA), qB(aB);

    // The anchors are the body origins.
    rA = b2Mul(qA, -localCenterA);
    // A body's origin is the local zero point, so the arm from its centre of mass is zero minus
    // localCenter, turned to world space.
    rB = b2Mul(qB, -localCenterB);

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    b2Mat22 K;
    // K tells how much relative velocity a unit impulse at the origins causes. Its off-diagonal
    // terms couple x and y through rotation, so both axes are solved together.
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;

    linearMass = K.GetInverse();

    angularMass = iA + iB;
    // If neither body can rotate the sum is zero; leaving it at zero avoids the division and makes
    // the angular impulse change zero.
    if (angularMass > 0.0f)
        angularMass = 1.0f / angularMass;

    // World-space error, positive where B is past its target. With A unrotated at (0, 0), offset
    // (3, 0) and B at (5, 0), it is (2, 0).
    linearError = cB + rB - cA - rA - b2Mul(qA, linearOffset);
    // The angles are not wrapped, so a full turn past the target counts as a full turn of error.
    angularError = aB - aA - angularOffset;

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so the stored values are rescaled when the step length
        // changes.
        linearImpulse *= data.step.dtRatio;
        angularImpulse *= data.step.dtRatio;

        b2Vec2 P(linearImpulse.x, linearImpulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(rA, P) + angularImpulse);
        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + angularImpulse);
    }
    else
    {
        // The solve adds to these totals, so without warm starting they must begin at zero.
        linearImpulse.SetZero();
        angularImpulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2MotorJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    float h = data.step.dt;
    float inv_h = data.step.inv_dt;

    {
        // The bias asks for the speed that removes correctionFactor of the error in one step:
        // error 0.2, factor 0.3 and inv_h 50 give 3.
        float Cdot = wB - wA + inv_h * correctionFactor * angularError;
        float delta = -angularMass * Cdot;

        float oldImpulse = angularImpulse;
        float maxImpulse = h * maxTorque;
        // The total is clamped, not the increment, so later iterations can take back earlier
        // impulse. With a limit of 1, a total of 0.9 and a delta of 0.3, only 0.1 is applied.
        angularImpulse = b2Clamp(angularImpulse + delta, -maxImpulse, maxImpulse);
        delta = angularImpulse - oldImpulse;

        wA -= iA * delta;
        wB += iB * delta;
    }

    {
        // Uses wA and wB as the angular part just left them.
        b2Vec2 Cdot = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA) + inv_h * correctionFactor * linearError;

        b2Vec2 delta = -b2Mul(linearMass, Cdot);
        b2Vec2 oldImpulse = linearImpulse;
        linearImpulse += delta;

        float maxImpulse = h * maxForce;

        // Clamping the length keeps the direction: (3, 4) with a limit of 2.5 becomes (1.5, 2).
        // The strict comparison also means a zero vector is not normalised.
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

bool b2MotorJoint::SolvePositionConstraints(const b2SolverData& data)
{
    (void)data;
    // True reports this joint as solved, so it does not ask for further position iterations.
    return true;
}

b2Vec2 b2MotorJoint::GetAnchorA() const
{
    return bodyA->GetPosition();
}

b2Vec2 b2MotorJoint::GetAnchorB() const
{
    return bodyB->GetPosition();
}

b2Vec2 b2MotorJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * linearImpulse;
}

float b2MotorJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * angularImpulse;
}

void b2MotorJoint::SetLinearOffset(const b2Vec2& offset)
{
    // An unchanged offset leaves sleeping bodies asleep, so setting the same value each frame
    // costs nothing.
    if (offset.x != linearOffset.x || offset.y != linearOffset.y)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        linearOffset = offset;
    }
}

void b2MotorJoint::SetAngularOffset(float offset)
{
    if (offset != angularOffset)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        angularOffset = offset;
    }
}

void b2MotorJoint::Dump()
{
    DumpHead("  b2MotorJointDef jd;\n");
    b2Log("  jd.linearOffset.Set(%.15lef, %.15lef);\n", (double)linearOffset.x, (double)linearOffset.y);
    b2Log("  jd.angularOffset = %.15lef;\n", (double)angularOffset);
    b2Log("  jd.maxForce = %.15lef;\n", (double)maxForce);
    b2Log("  jd.maxTorque = %.15lef;\n", (double)maxTorque);
    b2Log("  jd.correctionFactor = %.15lef;\n", (double)correctionFactor);
    DumpTail();
}
