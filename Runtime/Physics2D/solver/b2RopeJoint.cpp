/*
 * Solves a one-sided distance constraint between two body anchors. InitVelocityConstraints caches
 * the bodies' data, the unit direction from A to B and the effective mass; the velocity and
 * position passes depend on that cache, so it has to run first in each step. The accumulated
 * impulse is kept at or below zero, which along this direction can only draw the bodies together.
 * It survives between steps to warm start the next solve.
 */
#include "Runtime/Physics2D/solver/b2RopeJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
b2Joint* ConstructRopeJoint(void* memory, const b2JointDef* def)
{
    // The downcast is valid only for a definition that really is a b2RopeJointDef, and memory must
    // hold at least the size listed in b2RopeJointClass.
    return new (memory) b2RopeJoint(static_cast<const b2RopeJointDef*>(def));
}
}

const b2JointClass b2RopeJointClass = {(int32)sizeof(b2RopeJoint), &ConstructRopeJoint};

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;

    maxLength = def->maxLength;

    mass = 0.0f;
    impulse = 0.0f;
    state = limitInactive;
    length = 0.0f;
}

void b2RopeJoint::InitVelocityConstraints(const b2SolverData& data)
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
    u = cB + rB - cA - rA;

    length = u.Length();

    float C = length - maxLength;
    // The state is only a record for GetLimitState; the solver passes work from the length itself.
    // A rope at exactly its maximum counts as inactive.
    if (C > 0.0f)
        state = limitAtUpper;
    else
        state = limitInactive;

    if (length > b2_linearTolerance)
    {
        u *= 1.0f / length;
    }
    else
    {
        // Anchors this close give no direction: nothing is applied this step.
        u.SetZero();
        mass = 0.0f;
        impulse = 0.0f;
        return;
    }

    float crA = b2Cross(rA, u);
    float crB = b2Cross(rB, u);
    // Inverse effective mass along u: the speed change between the anchors per unit of impulse,
    // including the rotation it causes. It is zero when neither body can respond, hence the test
    // before dividing.
    float invMass = invMassA + invIA * crA * crA + invMassB + invIB * crB * crB;

    mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        // An impulse is force multiplied by time, so last step's value is rescaled when the step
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

void b2RopeJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    b2Vec2 vpA = vA + b2Cross(wA, rA);
    b2Vec2 vpB = vB + b2Cross(wB, rB);
    float C = length - maxLength;
    float Cdot = b2Dot(u, vpB - vpA);

    // Slack rope: remove only the approach speed that would overshoot the
    // maximum length within this step.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;

    float delta = -mass * Cdot;
    float oldImpulse = impulse;
    // The running total is clamped, not the single increment, so a later iteration can give back
    // part of an earlier pull without the total becoming a push.
    impulse = b2Min(0.0f, impulse + delta);
    delta = impulse - oldImpulse;

    b2Vec2 P = delta * u;
    vA -= invMassA * P;
    wA -= invIA * b2Cross(rA, P);
    vB += invMassB * P;
    wB += invIB * b2Cross(rB, P);

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2RopeJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    b2Vec2 rAp = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rBp = b2Mul(qB, localAnchorB - localCenterB);
    b2Vec2 direction = cB + rBp - cA - rAp;

    float currentLength = direction.Normalize();
    float C = currentLength - maxLength;

    // A slack rope yields 0 and moves nothing, and the upper bound limits the jump in one pass: an
    // excess of 0.5 is cut to 0.2 at the start-up setting.
    C = b2Clamp(C, 0.0f, b2_maxLinearCorrection);

    float correction = -mass * C;
    b2Vec2 P = correction * direction;

    cA -= invMassA * P;
    aA -= invIA * b2Cross(rAp, P);
    cB += invMassB * P;
    aB += invIB * b2Cross(rBp, P);

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    // Judged on the unclamped length measured before this correction, so a pass that has just
    // fixed a large error still returns false.
    return currentLength - maxLength < b2_linearTolerance;
}

b2Vec2 b2RopeJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2RopeJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2RopeJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * impulse) * u;
}

float b2RopeJoint::GetReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    return 0.0f;
}

void b2RopeJoint::Dump()
{
    DumpHead("  b2RopeJointDef jd;\n");
    // The conversion is %.15le and the f after it is plain text, so 1.0 prints as the float
    // literal 1.000000000000000e+00f.
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.maxLength = %.15lef;\n", (double)maxLength);
    DumpTail();
}
