/*
 * Holds two bodies together at a point and an angle by solving three rows: x, y and rotation.
 * InitVelocityConstraints has to run first in a step: it caches the island indices, arms, inverse
 * masses and effective mass that SolveVelocityConstraints uses on its passes.
 * SolvePositionConstraints reuses the cached indices, centres and inverse masses but rebuilds the
 * arms and matrix from the current angles. The accumulated impulse lives on between steps, where
 * it warm-starts the next solve and yields the reaction force and torque.
 */
#include "Runtime/Physics2D/solver/b2WeldJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// The cast is unchecked, so def must really be a b2WeldJointDef, and memory must have room for the
// size published in b2WeldJointClass.
b2Joint* ConstructWeldJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2WeldJoint(static_cast<const b2WeldJointDef*>(def));
}

/// The effective-mass matrix of a weld's point and angle rows.
b2Mat33 WeldEffectiveMass(const b2Vec2& rA, const b2Vec2& rB, float mA, float mB, float iA, float iB)
{
    b2Mat33 K;
    // The matrix is symmetric, so three entries are copied. With rA = (1, 0), rB = (-1, 0) and all
    // four inverse masses 1, ex.x is 2, ey.y is 4, ez.y is 1 - 1 = 0 and ez.z is 2.
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}
}

const b2JointClass b2WeldJointClass = {(int32)sizeof(b2WeldJoint), &ConstructWeldJoint};

void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // The angle now becomes the rest pose: bodies at 0.5 and 0.75 radians give 0.25, and the
    // angular error aB - aA - 0.25 starts at zero.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;
    referenceAngle = def->referenceAngle;
    frequencyHz = def->frequencyHz;
    dampingRatio = def->dampingRatio;

    impulse.SetZero();
}

void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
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

    b2Mat33 K = WeldEffectiveMass(rA, rB, mA, mB, iA, iB);

    if (frequencyHz > 0.0f)
    {
        // With a spring the point and angle rows are solved apart, so the point needs just the 2x2
        // block; ez.z is filled in below with the softened angular mass.
        K.GetInverse22(&mass);

        float invM = iA + iB;
        float m = invM > 0.0f ? 1.0f / invM : 0.0f;

        float C = aB - aA - referenceAngle;

        float omega = 2.0f * b2_pi * frequencyHz;
        float d = 2.0f * m * dampingRatio * omega;
        float k = m * omega * omega;

        float h = data.step.dt;
        // Turns stiffness k and damping d into a softness and a bias for an implicit step. With iA
        // + iB = 1, 1 Hz, damping ratio 0.5 and h = 0.02, k is about 39.5, d about 6.28, gamma
        // about 7.07 and bias about 5.58 * C.
        gamma = h * (d + h * k);
        gamma = gamma != 0.0f ? 1.0f / gamma : 0.0f;
        bias = C * h * k * gamma;

        invM += gamma;
        mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // ez.z is iA + iB, so zero means neither body can turn. The full matrix would then be
        // singular, and the point rows are inverted alone.
        K.GetInverse22(&mass);
        gamma = 0.0f;
        bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&mass);
        gamma = 0.0f;
        bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so last step's total is rescaled for a changed dt: a
        // step half as long starts from half the impulse.
        impulse *= data.step.dtRatio;

        b2Vec2 P(impulse.x, impulse.y);

        vA -= mA * P;
        wA -= iA * (b2Cross(rA, P) + impulse.z);

        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + impulse.z);
    }
    else
    {
        impulse.SetZero();
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2WeldJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    if (frequencyHz > 0.0f)
    {
        float Cdot2 = wB - wA;

        // The gamma term feeds back the total impulse so far, which lets the spring yield instead
        // of closing the whole angular error.
        float impulse2 = -mass.ez.z * (Cdot2 + bias + gamma * impulse.z);
        impulse.z += impulse2;

        wA -= iA * impulse2;
        wB += iB * impulse2;

        // Uses the angular velocities just changed by the spring, so the rigid point rows are
        // solved last and have the final say.
        b2Vec2 Cdot1 = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);

        b2Vec2 impulse1 = -b2Mul22(mass, Cdot1);
        impulse.x += impulse1.x;
        impulse.y += impulse1.y;

        b2Vec2 P = impulse1;

        vA -= mA * P;
        wA -= iA * b2Cross(rA, P);

        vB += mB * P;
        wB += iB * b2Cross(rB, P);
    }
    else
    {
        b2Vec2 Cdot1 = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
        float Cdot2 = wB - wA;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        // Point and angle are solved together as one 3x3 block, since an impulse at the anchor
        // also turns the bodies.
        b2Vec3 lambda = -b2Mul(mass, Cdot);
        impulse += lambda;

        b2Vec2 P(lambda.x, lambda.y);

        vA -= mA * P;
        wA -= iA * (b2Cross(rA, P) + lambda.z);

        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + lambda.z);
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

// Moves the bodies directly to remove drift, without touching velocities or the accumulated
// impulse. Returns true when the error measured before this correction was already within
// tolerance.
bool b2WeldJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    b2Vec2 rAp = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rBp = b2Mul(qB, localAnchorB - localCenterB);

    float positionError, angularError;

    b2Mat33 K = WeldEffectiveMass(rAp, rBp, mA, mB, iA, iB);

    if (frequencyHz > 0.0f)
    {
        // A soft weld holds its angle by the velocity bias alone.
        b2Vec2 C1 = cB + rBp - cA - rAp;

        positionError = C1.Length();
        angularError = 0.0f;

        b2Vec2 P = -K.Solve22(C1);

        cA -= mA * P;
        aA -= iA * b2Cross(rAp, P);

        cB += mB * P;
        aB += iB * b2Cross(rBp, P);
    }
    else
    {
        b2Vec2 C1 = cB + rBp - cA - rAp;
        float C2 = aB - aA - referenceAngle;

        positionError = C1.Length();
        angularError = b2Abs(C2);

        b2Vec3 C(C1.x, C1.y, C2);

        b2Vec3 lambda;
        if (K.ez.z > 0.0f)
        {
            lambda = -K.Solve33(C);
        }
        else
        {
            // No rotation is possible, so just the point is corrected; angularError still counts
            // in the result.
            b2Vec2 lambda2 = -K.Solve22(C1);
            lambda.Set(lambda2.x, lambda2.y, 0.0f);
        }

        b2Vec2 P(lambda.x, lambda.y);

        cA -= mA * P;
        aA -= iA * (b2Cross(rAp, P) + lambda.z);

        cB += mB * P;
        aB += iB * (b2Cross(rBp, P) + lambda.z);
    }

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    return positionError <= b2_linearTolerance && angularError <= b2_angularTolerance;
}

b2Vec2 b2WeldJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2WeldJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2WeldJoint::GetReactionForce(float inv_dt) const
{
    b2Vec2 P(impulse.x, impulse.y);
    return inv_dt * P;
}

float b2WeldJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * impulse.z;
}

void b2WeldJoint::Dump()
{
    DumpHead("  b2WeldJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.referenceAngle = %.15lef;\n", (double)referenceAngle);
    b2Log("  jd.frequencyHz = %.15lef;\n", (double)frequencyHz);
    b2Log("  jd.dampingRatio = %.15lef;\n", (double)dampingRatio);
    DumpTail();
}
