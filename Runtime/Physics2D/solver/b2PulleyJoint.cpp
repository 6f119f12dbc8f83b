/*
 * Solves one scalar rope constraint between two bodies with impulses. InitVelocityConstraints
 * caches inverse masses, lever arms and rope directions and reapplies the stored impulse;
 * SolveVelocityConstraints then removes the remaining speed error using that cache, and
 * SolvePositionConstraints corrects drift from freshly computed geometry. Init must run before
 * both solvers, which rely on the indices and inverse masses it stores. Body state is read from
 * and written back to the arrays in the solver data, so each solve starts from what earlier ones
 * left there.
 */
#include "Runtime/Physics2D/solver/b2PulleyJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// The caller supplies memory of at least the size given in b2PulleyJointClass, and def must really
// be a b2PulleyJointDef because the cast is unchecked.
b2Joint* ConstructPulleyJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2PulleyJoint(static_cast<const b2PulleyJointDef*>(def));
}

// A rope shorter than this has no direction and carries nothing.
const float kPulleyMinRopeLength = 10.0f * b2_linearTolerance;

/// The unit direction of a rope, or zero when it is too short; returns its length.
float PulleyRopeDirection(b2Vec2* u)
{
    float length = u->Length();
    if (length > kPulleyMinRopeLength)
        *u *= 1.0f / length;
    else
        u->SetZero();
    // This is the length before scaling, so the position solver still measures a rope whose
    // direction was zeroed.
    return length;
}
}

const b2JointClass b2PulleyJointClass = {(int32)sizeof(b2PulleyJoint), &ConstructPulleyJoint};

// Both bodies must already be in place, as their present transforms turn the world anchors into
// local ones.
void b2PulleyJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& groundA, const b2Vec2& groundB,
                                  const b2Vec2& anchorA, const b2Vec2& anchorB, float r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    b2Vec2 dA = anchorA - groundA;
    lengthA = dA.Length();
    b2Vec2 dB = anchorB - groundB;
    lengthB = dB.Length();
    ratio = r;
}

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2Joint(def)
{
    groundAnchorA = def->groundAnchorA;
    groundAnchorB = def->groundAnchorB;
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;

    lengthA = def->lengthA;
    lengthB = def->lengthB;

    ratio = def->ratio;

    // Reads the member ratio, so it must follow that assignment. Lengths 3 and 2 with ratio 2 give
    // 7: if rope A grows to 5, rope B must shrink to 1.
    constant = def->lengthA + ratio * def->lengthB;

    impulse = 0.0f;
}

void b2PulleyJoint::InitVelocityConstraints(const b2SolverData& data)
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

    rA = b2Mul(qA, localAnchorA - localCenterA);
    rB = b2Mul(qB, localAnchorB - localCenterB);

    // Directions run from ground anchor to body, so a positive impulse, applied with a minus sign,
    // pulls each body towards its ground anchor.
    uA = cA + rA - groundAnchorA;
    uB = cB + rB - groundAnchorB;
    PulleyRopeDirection(&uA);
    PulleyRopeDirection(&uB);

    float ruA = b2Cross(rA, uA);
    float ruB = b2Cross(rB, uB);

    float mA = invMassA + invIA * ruA * ruA;
    float mB = invMassB + invIB * ruB * ruB;

    // The ratio is squared because it scales both B's speed and B's impulse. Inverse masses 1 and
    // 0.5, ratio 2 and no lever arms give 1 + 4 * 0.5 = 3, so mass becomes 1/3. A zero sum stays
    // zero and yields no impulse.
    mass = mA + ratio * ratio * mB;
    if (mass > 0.0f)
        mass = 1.0f / mass;

    if (data.step.warmStarting)
    {
        // An impulse is force times step length, so the stored one is rescaled when the step
        // length changes.
        impulse *= data.step.dtRatio;

        b2Vec2 PA = -impulse * uA;
        b2Vec2 PB = (-ratio * impulse) * uB;

        vA += invMassA * PA;
        wA += invIA * b2Cross(rA, PA);
        vB += invMassB * PB;
        wB += invIB * b2Cross(rB, PB);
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

void b2PulleyJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Vec2 vpA = vA + b2Cross(wA, rA);
    b2Vec2 vpB = vB + b2Cross(wB, rB);

    // If A recedes at 3 while B rests, with ratio 1, inverse masses 1 and no lever arms, Cdot is
    // -3, mass 0.5 and lambda 1.5. A then recedes at 1.5 and B approaches at 1.5, so the rates
    // cancel.
    float Cdot = -b2Dot(uA, vpA) - ratio * b2Dot(uB, vpB);
    float lambda = -mass * Cdot;
    // Two-sided: the ropes push as well as pull.
    impulse += lambda;

    b2Vec2 PA = -lambda * uA;
    b2Vec2 PB = -ratio * lambda * uB;
    vA += invMassA * PA;
    wA += invIA * b2Cross(rA, PA);
    vB += invMassB * PB;
    wB += invIB * b2Cross(rB, PB);

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2PulleyJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    // Arms and directions are local here because each pass moves the bodies; the cached ones stay
    // as the velocity solver left them.
    b2Vec2 rAp = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rBp = b2Mul(qB, localAnchorB - localCenterB);

    b2Vec2 uAp = cA + rAp - groundAnchorA;
    b2Vec2 uBp = cB + rBp - groundAnchorB;
    float currentLengthA = PulleyRopeDirection(&uAp);
    float currentLengthB = PulleyRopeDirection(&uBp);

    float ruA = b2Cross(rAp, uAp);
    float ruB = b2Cross(rBp, uBp);

    float mA = invMassA + invIA * ruA * ruA;
    float mB = invMassB + invIB * ruB * ruB;

    float effectiveMass = mA + ratio * ratio * mB;
    if (effectiveMass > 0.0f)
        effectiveMass = 1.0f / effectiveMass;

    // Positive when the ropes are too short in total; lambda is then negative and moves the bodies
    // away from their ground anchors.
    float C = constant - currentLengthA - ratio * currentLengthB;
    float linearError = b2Abs(C);

    float lambda = -effectiveMass * C;

    b2Vec2 PA = -lambda * uAp;
    b2Vec2 PB = -ratio * lambda * uBp;

    cA += invMassA * PA;
    aA += invIA * b2Cross(rAp, PA);
    cB += invMassB * PB;
    aB += invIB * b2Cross(rBp, PB);

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    // The error was measured before this pass's correction, so success means the joint was already
    // within tolerance on entry.
    return linearError < b2_linearTolerance;
}

b2Vec2 b2PulleyJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2PulleyJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2PulleyJoint::GetReactionForce(float inv_dt) const
{
    // Uses the rope direction cached by the last InitVelocityConstraints, not the body's present
    // position.
    b2Vec2 P = impulse * uB;
    return inv_dt * P;
}

float b2PulleyJoint::GetReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    return 0.0f;
}

float b2PulleyJoint::GetCurrentLengthA() const
{
    b2Vec2 p = bodyA->GetWorldPoint(localAnchorA);
    return b2Distance(p, groundAnchorA);
}

float b2PulleyJoint::GetCurrentLengthB() const
{
    b2Vec2 p = bodyB->GetWorldPoint(localAnchorB);
    return b2Distance(p, groundAnchorB);
}

void b2PulleyJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    // Only the ground anchors are world points; the local anchors and rope lengths do not depend
    // on the origin.
    groundAnchorA -= newOrigin;
    groundAnchorB -= newOrigin;
}

void b2PulleyJoint::Dump()
{
    DumpHead("  b2PulleyJointDef jd;\n");
    // In this format the trailing f is literal text, so the output reads as a C++ float constant.
    b2Log("  jd.groundAnchorA.Set(%.15lef, %.15lef);\n", (double)groundAnchorA.x, (double)groundAnchorA.y);
    b2Log("  jd.groundAnchorB.Set(%.15lef, %.15lef);\n", (double)groundAnchorB.x, (double)groundAnchorB.y);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.lengthA = %.15lef;\n", (double)lengthA);
    b2Log("  jd.lengthB = %.15lef;\n", (double)lengthB);
    b2Log("  jd.ratio = %.15lef;\n", (double)ratio);
    DumpTail();
}
