/*
 * Keeps two anchor points at a set distance, as a rigid rod or, when frequencyHz is above zero, as
 * a damped spring. InitVelocityConstraints has to run first in a step, since it stores the
 * indices, masses, lever arms, direction and effective mass that the later passes reuse.
 * SolveVelocityConstraints adds to an accumulated impulse that also warm starts the next step, and
 * SolvePositionConstraints then corrects the length left over in the rod. Body state is read and
 * written through the solver's arrays at each body's island index.
 */
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// The memory must hold at least the size given in b2DistanceJointClass, and def must really be a
// b2DistanceJointDef, as the cast does not check it.
b2Joint* ConstructDistanceJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2DistanceJoint(static_cast<const b2DistanceJointDef*>(def));
}
}

const b2JointClass b2DistanceJointClass = {(int32)sizeof(b2DistanceJoint), &ConstructDistanceJoint};

// Takes anchors in world space and stores them in body space, so both bodies must already be
// placed. The length is the current distance, so the joint starts unstretched.
void b2DistanceJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchorA, const b2Vec2& anchorB)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    b2Vec2 d = anchorB - anchorA;
    length = d.Length();
}

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;
    length = def->length;
    frequencyHz = def->frequencyHz;
    dampingRatio = def->dampingRatio;
    impulse = 0.0f;
    gamma = 0.0f;
    bias = 0.0f;
}

void b2DistanceJoint::InitVelocityConstraints(const b2SolverData& data)
{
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

    // The arms run from the center of mass, not the body origin, because the solver's positions
    // are those of the centers.
    rA = b2Mul(qA, localAnchorA - localCenterA);
    rB = b2Mul(qB, localAnchorB - localCenterB);
    u = cB + rB - cA - rA;

    // Anchors this close give no direction: the joint then does nothing.
    float currentLength = u.Length();
    if (currentLength > b2_linearTolerance)
        u *= 1.0f / currentLength;
    else
        u.Set(0.0f, 0.0f);

    float crAu = b2Cross(rA, u);
    float crBu = b2Cross(rB, u);
    // Inverse mass felt along u, including rotation. Two bodies of inverse mass 1 with arms
    // parallel to u give 2, so mass is 0.5. A sum of zero means neither body can move, and mass
    // becomes 0 instead of dividing by zero.
    float invMass = invMassA + invIA * crAu * crAu + invMassB + invIB * crBu * crBu;

    mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (frequencyHz > 0.0f)
    {
        float C = currentLength - length;

        float omega = 2.0f * b2_pi * frequencyHz;
        float d = 2.0f * mass * dampingRatio * omega;
        float k = mass * omega * omega;

        float h = data.step.dt;
        // Turns stiffness k and damping d into a softness and a velocity bias for this step
        // length. With h = 0.1, d = 10 and k = 100, gamma is 1 / 2 = 0.5, and a stretch C of 0.2
        // gives a bias of 1.
        gamma = h * (d + h * k);
        gamma = gamma != 0.0f ? 1.0f / gamma : 0.0f;
        bias = C * h * k * gamma;

        invMass += gamma;
        mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        gamma = 0.0f;
        bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // The impulse was accumulated over the previous step, so it is rescaled when the step
        // length changes.
        impulse *= data.step.dtRatio;

        b2Vec2 P = impulse * u;
        vA -= invMassA * P;
        wA -= invIA * b2Cross(rA, P);
        vB += invMassB * P;
        wB += invIB * b2Cross(rB, P);
    }
    else
    {
        impulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2DistanceJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Vec2 vpA = vA + b2Cross(wA, rA);
    b2Vec2 vpB = vB + b2Cross(wB, rB);
    float Cdot = b2Dot(u, vpB - vpA);

    // In a rod, gamma and bias are zero: with mass 0.5 and the anchors parting at 2, lambda is -1,
    // which cancels that speed. In a spring, gamma times the accumulated impulse lets the
    // constraint give way. The impulse is not clamped, so the joint can both push and pull.
    float lambda = -mass * (Cdot + bias + gamma * impulse);
    impulse += lambda;

    b2Vec2 P = lambda * u;
    vA -= invMassA * P;
    wA -= invIA * b2Cross(rA, P);
    vB += invMassB * P;
    wB += invIB * b2Cross(rB, P);

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2DistanceJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // A spring corrects nothing here: its bias does the work in the velocity pass.
    if (frequencyHz > 0.0f)
        return true;

    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    // Arms and direction are rebuilt from the current positions, which earlier iterations may have
    // moved; the effective mass is still the one from InitVelocityConstraints.
    b2Vec2 rAp = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rBp = b2Mul(qB, localAnchorB - localCenterB);
    b2Vec2 direction = cB + rBp - cA - rAp;

    float currentLength = direction.Normalize();
    float C = currentLength - length;
    // Limits the correction per call so that a large error is worked off over several calls
    // instead of one jump.
    C = b2Clamp(C, -b2_maxLinearCorrection, b2_maxLinearCorrection);

    float lambda = -mass * C;
    b2Vec2 P = lambda * direction;

    cA -= invMassA * P;
    aA -= invIA * b2Cross(rAp, P);
    cB += invMassB * P;
    aB += invIB * b2Cross(rBp, P);

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    // Tests the error found before this correction, so a call that has just removed a large error
    // still returns false.
    return b2Abs(C) < b2_linearTolerance;
}

b2Vec2 b2DistanceJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2DistanceJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2DistanceJoint::GetReactionForce(float inv_dt) const
{
    // Impulse divided by time is force, so inv_dt must belong to the step that produced the
    // impulse.
    return (inv_dt * impulse) * u;
}

float b2DistanceJoint::GetReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    // The force acts along the line through both anchors, so the joint applies no separate torque.
    return 0.0f;
}

void b2DistanceJoint::Dump()
{
    DumpHead("  b2DistanceJointDef jd;\n");
    // The format writes an exponent number followed by a literal f, so 1.5 prints as the C++ float
    // literal 1.500000000000000e+00f.
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.length = %.15lef;\n", (double)length);
    b2Log("  jd.frequencyHz = %.15lef;\n", (double)frequencyHz);
    b2Log("  jd.dampingRatio = %.15lef;\n", (double)dampingRatio);
    DumpTail();
}
