/*
 * Lets body B slide along an axis fixed in body A while holding their relative angle, with an
 * optional motor and translation limits. InitVelocityConstraints caches the geometry, picks the
 * limit state and applies the stored impulses; SolveVelocityConstraints depends on all of that. In
 * impulse, x acts across the axis, y on the angle and z on the limit, while the motor keeps its
 * own total. SolvePositionConstraints rebuilds the geometry from the current positions, but still
 * uses the indices, masses and local centres cached by the initialisation.
 */
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
b2Joint* ConstructPrismaticJoint(void* memory, const b2JointDef* def)
{
    // The cast is unchecked, so def must be a b2PrismaticJointDef and memory must be large enough
    // for the joint.
    return new (memory) b2PrismaticJoint(static_cast<const b2PrismaticJointDef*>(def));
}
}

const b2JointClass b2PrismaticJointClass = {(int32)sizeof(b2PrismaticJoint), &ConstructPrismaticJoint};

// The anchor and axis are given in world space and stored relative to the bodies. Both anchors
// come from the same point, so the joint starts at translation 0, and the current angle difference
// becomes the one to hold.
void b2PrismaticJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;
    localXAxisA = def->localAxisA;
    // The solver takes dot products with this axis as distances, so it needs unit length. It must
    // be normalised before the perpendicular is derived from it: axis (1, 0) gives (0, 1).
    localXAxisA.Normalize();
    localYAxisA = b2Cross(1.0f, localXAxisA);
    referenceAngle = def->referenceAngle;

    impulse.SetZero();
    motorMass = 0.0f;
    motorImpulse = 0.0f;

    lowerTranslation = def->lowerTranslation;
    upperTranslation = def->upperTranslation;
    maxMotorForce = def->maxMotorForce;
    motorSpeed = def->motorSpeed;
    enableLimit = def->enableLimit;
    enableMotor = def->enableMotor;
    limitState = limitInactive;

    // Set by the first initialisation; until then the reaction force comes out as zero.
    axis.SetZero();
    perp.SetZero();
}

void b2PrismaticJoint::InitVelocityConstraints(const b2SolverData& data)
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

    b2Vec2 rA = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rB = b2Mul(qB, localAnchorB - localCenterB);
    // Separation of the two anchors. Its part along the axis is the joint translation and its part
    // across the axis is the error.
    b2Vec2 d = (cB - cA) + rB - rA;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    // The motor row along the axis.
    {
        axis = b2Mul(qA, localXAxisA);
        // The axis turns with body A, but the impulse acts at B's anchor, so A's arm reaches from
        // its centre to that anchor: d + rA, not rA alone.
        a1 = b2Cross(d + rA, axis);
        a2 = b2Cross(rB, axis);

        // Inverted only when positive, so two bodies that cannot respond leave a motor mass of
        // zero.
        motorMass = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        if (motorMass > 0.0f)
            motorMass = 1.0f / motorMass;
    }

    // The perpendicular and angular rows, with the limit row as the third.
    {
        perp = b2Mul(qA, localYAxisA);

        s1 = b2Cross(d + rA, perp);
        s2 = b2Cross(rB, perp);

        // Symmetric matrix of the three coupled rows: across the axis, angle, along the axis. The
        // upper-left 2x2 part serves alone when no limit is active.
        float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
        float k12 = iA * s1 + iB * s2;
        float k13 = iA * s1 * a1 + iB * s2 * a2;
        float k22 = iA + iB;
        if (k22 == 0.0f)
        {
            // Both bodies have fixed rotation: keep the matrix solvable.
            k22 = 1.0f;
        }
        float k23 = iA * a1 + iB * a2;
        float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;

        K.ex.Set(k11, k12, k13);
        K.ey.Set(k12, k22, k23);
        K.ez.Set(k13, k23, k33);
    }

    if (enableLimit)
    {
        float jointTranslation = b2Dot(axis, d);
        // Limits this close together are treated as a locked axis. This has to be tested first, or
        // the translation would be matched to one of the one-sided limits.
        if (b2Abs(upperTranslation - lowerTranslation) < 2.0f * b2_linearTolerance)
        {
            limitState = limitEqual;
        }
        else if (jointTranslation <= lowerTranslation)
        {
            // The total is kept while the same limit stays active, so it can warm start. On a
            // change it is cleared, because the two limits push in opposite directions.
            if (limitState != limitAtLower)
            {
                limitState = limitAtLower;
                impulse.z = 0.0f;
            }
        }
        else if (jointTranslation >= upperTranslation)
        {
            if (limitState != limitAtUpper)
            {
                limitState = limitAtUpper;
                impulse.z = 0.0f;
            }
        }
        else
        {
            limitState = limitInactive;
            impulse.z = 0.0f;
        }
    }
    else
    {
        limitState = limitInactive;
        impulse.z = 0.0f;
    }

    // Cleared before warm starting, so a motor that was switched off gives no leftover push.
    if (enableMotor == false)
        motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        // Rescales the stored impulses to the new step length before they are reused.
        impulse *= data.step.dtRatio;
        motorImpulse *= data.step.dtRatio;

        // Motor and limit both act along the axis, so their totals are added. The angular impulse
        // y enters LA and LB directly, having no arm.
        b2Vec2 P = impulse.x * perp + (motorImpulse + impulse.z) * axis;
        float LA = impulse.x * s1 + impulse.y + (motorImpulse + impulse.z) * a1;
        float LB = impulse.x * s2 + impulse.y + (motorImpulse + impulse.z) * a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        impulse.SetZero();
        motorImpulse = 0.0f;
    }

    // The velocities are written back so the joints solved next, and this joint's own solve, see
    // the warm-started values.
    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2PrismaticJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    // The motor is solved first so that the joint and limit rows, solved after it, have the last
    // word. With equal limits the axis is locked and the motor is skipped.
    if (enableMotor && limitState != limitEqual)
    {
        // Speed of B along the axis relative to A; the arms a1 and a2 add what the rotations
        // contribute.
        float Cdot = b2Dot(axis, vB - vA) + a2 * wB - a1 * wA;
        float delta = motorMass * (motorSpeed - Cdot);
        float oldImpulse = motorImpulse;
        float maxImpulse = data.step.dt * maxMotorForce;
        // Clamps the running total. With dt 0.02 and a force of 100 the limit is 2; a total of 1.5
        // and a delta of 1 give 2, so only 0.5 is applied.
        motorImpulse = b2Clamp(motorImpulse + delta, -maxImpulse, maxImpulse);
        delta = motorImpulse - oldImpulse;

        b2Vec2 P = delta * axis;
        float LA = delta * a1;
        float LB = delta * a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }

    b2Vec2 Cdot1;
    // Computed after the motor step, because the motor has already changed the velocities.
    Cdot1.x = b2Dot(perp, vB - vA) + s2 * wB - s1 * wA;
    Cdot1.y = wB - wA;

    if (enableLimit && limitState != limitInactive)
    {
        float Cdot2 = b2Dot(axis, vB - vA) + a2 * wB - a1 * wA;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        // The old totals are kept, since the clamp works on totals while the bodies must receive
        // only the difference.
        b2Vec3 f1 = impulse;
        b2Vec3 df = K.Solve33(-Cdot);
        impulse += df;

        // A limit can push but not pull: the lower one only along the axis, the upper one only
        // against it. With equal limits z is left free in both directions.
        if (limitState == limitAtLower)
            impulse.z = b2Max(impulse.z, 0.0f);
        else if (limitState == limitAtUpper)
            impulse.z = b2Min(impulse.z, 0.0f);

        // The clamped limit row fixes the other two: re-solve them with it.
        b2Vec2 b = -Cdot1 - (impulse.z - f1.z) * b2Vec2(K.ez.x, K.ez.y);
        // Solve22 gives the change in x and y, with the effect of the limit's change already moved
        // into b; adding f1 makes them totals again.
        b2Vec2 f2r = K.Solve22(b) + b2Vec2(f1.x, f1.y);
        impulse.x = f2r.x;
        impulse.y = f2r.y;

        df = impulse - f1;

        b2Vec2 P = df.x * perp + df.z * axis;
        float LA = df.x * s1 + df.y + df.z * a1;
        float LB = df.x * s2 + df.y + df.z * a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        // Without an active limit impulse.z stays as it is; the initialisation has already set it
        // to zero.
        b2Vec2 df = K.Solve22(-Cdot1);
        impulse.x += df.x;
        impulse.y += df.y;

        b2Vec2 P = df.x * perp;
        float LA = df.x * s1 + df.y;
        float LB = df.x * s2 + df.y;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2PrismaticJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    // Fresh geometry from the current positions.
    b2Vec2 rA = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rB = b2Mul(qB, localAnchorB - localCenterB);
    // Positions move between iterations, so neither this nor the axes may come from the velocity
    // phase's cache.
    b2Vec2 d = cB + rB - cA - rA;

    b2Vec2 worldAxis = b2Mul(qA, localXAxisA);
    float pa1 = b2Cross(d + rA, worldAxis);
    float pa2 = b2Cross(rB, worldAxis);
    b2Vec2 worldPerp = b2Mul(qA, localYAxisA);

    float ps1 = b2Cross(d + rA, worldPerp);
    float ps2 = b2Cross(rB, worldPerp);

    b2Vec2 C1;
    C1.x = b2Dot(worldPerp, d);
    // The angle difference is compared without wrapping, so referenceAngle must count full turns
    // in the same way as the bodies.
    C1.y = aB - aA - referenceAngle;

    float linearError = b2Abs(C1.x);
    float angularError = b2Abs(C1.y);

    // The limit is decided from the current translation, not from limitState.
    bool active = false;
    float C2 = 0.0f;
    if (enableLimit)
    {
        float translation = b2Dot(worldAxis, d);
        if (b2Abs(upperTranslation - lowerTranslation) < 2.0f * b2_linearTolerance)
        {
            C2 = b2Clamp(translation, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2Max(linearError, b2Abs(translation));
            active = true;
        }
        else if (translation <= lowerTranslation)
        {
            // Aims to leave one tolerance of overlap, so the limit stays in contact instead of
            // flickering. With a lower limit of 0, translation -0.05 and tolerance 0.005, C2 is
            // -0.045 before the clamp, while linearError records the full 0.05. Right at the limit
            // the upper bound of 0 prevents a pull.
            C2 = b2Clamp(translation - lowerTranslation + b2_linearTolerance, -b2_maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, lowerTranslation - translation);
            active = true;
        }
        else if (translation >= upperTranslation)
        {
            // Mirror of the lower case: the correction is positive or zero, and one tolerance of
            // overlap is again left alone.
            C2 = b2Clamp(translation - upperTranslation - b2_linearTolerance, 0.0f, b2_maxLinearCorrection);
            linearError = b2Max(linearError, translation - upperTranslation);
            active = true;
        }
    }

    b2Vec3 lambda;
    if (active)
    {
        // Same layout as the velocity matrix, but built from this pass's arms.
        float k11 = mA + mB + iA * ps1 * ps1 + iB * ps2 * ps2;
        float k12 = iA * ps1 + iB * ps2;
        float k13 = iA * ps1 * pa1 + iB * ps2 * pa2;
        float k22 = iA + iB;
        if (k22 == 0.0f)
            k22 = 1.0f;
        float k23 = iA * pa1 + iB * pa2;
        float k33 = mA + mB + iA * pa1 * pa1 + iB * pa2 * pa2;

        b2Mat33 K3;
        K3.ex.Set(k11, k12, k13);
        K3.ey.Set(k12, k22, k23);
        K3.ez.Set(k13, k23, k33);

        b2Vec3 C(C1.x, C1.y, C2);
        lambda = K3.Solve33(-C);
    }
    else
    {
        // Without a limit only the perpendicular and angular rows remain, so the smaller system is
        // enough and the axis is left free.
        float k11 = mA + mB + iA * ps1 * ps1 + iB * ps2 * ps2;
        float k12 = iA * ps1 + iB * ps2;
        float k22 = iA + iB;
        if (k22 == 0.0f)
            k22 = 1.0f;

        b2Mat22 K2;
        K2.ex.Set(k11, k12);
        K2.ey.Set(k12, k22);

        b2Vec2 lambda1 = K2.Solve(-C1);
        lambda.x = lambda1.x;
        lambda.y = lambda1.y;
        lambda.z = 0.0f;
    }

    // lambda has the role of an impulse but moves positions directly, so no velocity is added by
    // the correction.
    b2Vec2 P = lambda.x * worldPerp + lambda.z * worldAxis;
    float LA = lambda.x * ps1 + lambda.y + lambda.z * pa1;
    float LB = lambda.x * ps2 + lambda.y + lambda.z * pa2;

    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    // The errors were measured before this correction, so true means the pose was already within
    // tolerance when the call began.
    return linearError <= b2_linearTolerance && angularError <= b2_angularTolerance;
}

b2Vec2 b2PrismaticJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2PrismaticJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2PrismaticJoint::GetReactionForce(float inv_dt) const
{
    // Motor and limit share the axis, so their totals are added here too. The result uses the axis
    // directions of the last initialisation.
    return inv_dt * (impulse.x * perp + (motorImpulse + impulse.z) * axis);
}

float b2PrismaticJoint::GetReactionTorque(float inv_dt) const
{
    // Only the angular row is reported, not the torque the other impulses cause through their
    // arms.
    return inv_dt * impulse.y;
}

float b2PrismaticJoint::GetJointTranslation() const
{
    b2Vec2 pA = bodyA->GetWorldPoint(localAnchorA);
    b2Vec2 pB = bodyB->GetWorldPoint(localAnchorB);
    b2Vec2 d = pB - pA;
    b2Vec2 worldAxis = bodyA->GetWorldVector(localXAxisA);
    // Negative when B's anchor lies behind A's along the axis; this is the quantity the limits are
    // compared with.
    return b2Dot(d, worldAxis);
}

float b2PrismaticJoint::GetJointSpeed() const
{
    const b2Body* bA = bodyA;
    const b2Body* bB = bodyB;

    b2Vec2 rA = b2Mul(bA->xf.q, localAnchorA - bA->sweep.localCenter);
    b2Vec2 rB = b2Mul(bB->xf.q, localAnchorB - bB->sweep.localCenter);
    b2Vec2 p1 = bA->sweep.c + rA;
    b2Vec2 p2 = bB->sweep.c + rB;
    b2Vec2 d = p2 - p1;
    b2Vec2 worldAxis = b2Mul(bA->xf.q, localXAxisA);

    b2Vec2 vA = bA->linearVelocity;
    b2Vec2 vB = bB->linearVelocity;
    float wA = bA->angularVelocity;
    float wB = bB->angularVelocity;

    // Rate of change of dot(d, axis) by the product rule. The first term covers the axis turning
    // with body A, the second the relative velocity of the anchors along it.
    return b2Dot(d, b2Cross(wA, worldAxis)) + b2Dot(worldAxis, vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA));
}

void b2PrismaticJoint::EnableLimit(bool flag)
{
    // The stored limit impulse belongs to the old setting, so it is cleared on a change; an equal
    // flag leaves the bodies asleep.
    if (flag != enableLimit)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        enableLimit = flag;
        impulse.z = 0.0f;
    }
}

void b2PrismaticJoint::SetLimits(float lower, float upper)
{
    // No ordering check is made, so the caller has to pass lower not above upper. The old limit
    // impulse is dropped because it was built up against other bounds.
    if (lower != lowerTranslation || upper != upperTranslation)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        lowerTranslation = lower;
        upperTranslation = upper;
        impulse.z = 0.0f;
    }
}

void b2PrismaticJoint::EnableMotor(bool flag)
{
    // Wakes the bodies even if the flag is unchanged, since a sleeping pair would not respond to
    // the motor. The stored motor impulse is cleared in the next initialisation.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    enableMotor = flag;
}

void b2PrismaticJoint::SetMotorSpeed(float speed)
{
    // The sign selects the direction: a positive speed moves B along the axis away from A's
    // anchor. Repeated calls with the same value keep the bodies awake.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    motorSpeed = speed;
}

void b2PrismaticJoint::SetMaxMotorForce(float force)
{
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    // The new bound takes effect through the clamp in the velocity solve, which multiplies it by
    // the step length.
    maxMotorForce = force;
}

void b2PrismaticJoint::Dump()
{
    DumpHead("  b2PrismaticJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    // This is the normalised axis, which may differ in length from the one in the definition;
    // normalising it again on rebuilding changes nothing but rounding.
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", (double)localXAxisA.x, (double)localXAxisA.y);
    b2Log("  jd.referenceAngle = %.15lef;\n", (double)referenceAngle);
    b2Log("  jd.enableLimit = bool(%d);\n", (int)enableLimit);
    b2Log("  jd.lowerTranslation = %.15lef;\n", (double)lowerTranslation);
    b2Log("  jd.upperTranslation = %.15lef;\n", (double)upperTranslation);
    b2Log("  jd.enableMotor = bool(%d);\n", (int)enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", (double)motorSpeed);
    b2Log("  jd.maxMotorForce = %.15lef;\n", (double)maxMotorForce);
    DumpTail();
}
