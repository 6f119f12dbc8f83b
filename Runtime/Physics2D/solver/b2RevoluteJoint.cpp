/*
 * Pins a point of one body to a point of another and optionally drives or limits their relative
 * angle. InitVelocityConstraints builds the mass matrix, chooses the limit state and reapplies the
 * stored impulses; SolveVelocityConstraints runs the motor, then the point together with any
 * active limit; SolvePositionConstraints corrects the angle, then the point. Both solvers depend
 * on the cache and limit state set by Init, so it must run first. The accumulated impulses survive
 * between steps, and the limit setters clear the angular part when it no longer fits the settings.
 */
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// Builds the joint in memory the caller provides, which must hold at least the size given in
// b2RevoluteJointClass. The cast is unchecked, so def must be a b2RevoluteJointDef.
b2Joint* ConstructRevoluteJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2RevoluteJoint(static_cast<const b2RevoluteJointDef*>(def));
}
}

const b2JointClass b2RevoluteJointClass = {(int32)sizeof(b2RevoluteJoint), &ConstructRevoluteJoint};

// The pose at this moment becomes the zero of the joint angle, so limits are measured from it;
// place both bodies first.
void b2RevoluteJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;
    referenceAngle = def->referenceAngle;

    impulse.SetZero();
    motorImpulse = 0.0f;

    lowerAngle = def->lowerAngle;
    upperAngle = def->upperAngle;
    maxMotorTorque = def->maxMotorTorque;
    motorSpeed = def->motorSpeed;
    enableLimit = def->enableLimit;
    enableMotor = def->enableMotor;
    limitState = limitInactive;
}

void b2RevoluteJoint::InitVelocityConstraints(const b2SolverData& data)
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

    // With no rotational freedom on either side the angular row of the matrix is zero and cannot
    // be solved, so motor and limit are skipped throughout.
    bool fixedRotation = (iA + iB == 0.0f);

    // Symmetric matrix mapping an impulse to a change in relative velocity: x and y are the anchor
    // point, z is the angle. With inverse masses and inertias all 1, rA (1, 0) and rB (-1, 0), the
    // diagonal is 2, 4, 2 and the other entries cancel to zero.
    mass.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    mass.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    mass.ez.x = -rA.y * iA - rB.y * iB;
    mass.ex.y = mass.ey.x;
    mass.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    mass.ez.y = rA.x * iA + rB.x * iB;
    mass.ex.z = mass.ez.x;
    mass.ey.z = mass.ez.y;
    mass.ez.z = iA + iB;

    // The angular part alone, inverted for the motor and for the angle correction in the position
    // solver.
    motorMass = iA + iB;
    if (motorMass > 0.0f)
        motorMass = 1.0f / motorMass;

    if (enableMotor == false || fixedRotation)
        motorImpulse = 0.0f;

    if (enableLimit && fixedRotation == false)
    {
        // For example, angles 1.2 for B and 0.2 for A with reference 0.5 give 0.5, which is at the
        // upper limit if that is 0.4.
        float jointAngle = aB - aA - referenceAngle;
        // A range this narrow is treated as a locked angle, whose impulse may take either sign.
        if (b2Abs(upperAngle - lowerAngle) < 2.0f * b2_angularTolerance)
        {
            limitState = limitEqual;
        }
        else if (jointAngle <= lowerAngle)
        {
            // On entering this state the old angular impulse is dropped, since it may have come
            // from the other limit and have the wrong sign. While the state persists it is kept
            // for warm starting.
            if (limitState != limitAtLower)
                impulse.z = 0.0f;
            limitState = limitAtLower;
        }
        else if (jointAngle >= upperAngle)
        {
            if (limitState != limitAtUpper)
                impulse.z = 0.0f;
            limitState = limitAtUpper;
        }
        else
        {
            limitState = limitInactive;
            impulse.z = 0.0f;
        }
    }
    else
    {
        // The angular impulse needs no reset here: EnableLimit clears it when the limit is
        // switched off, and with fixed rotation it is multiplied by zero inverse inertias below.
        limitState = limitInactive;
    }

    if (data.step.warmStarting)
    {
        // Scaling by the step ratio keeps the implied force unchanged when the step length varies.
        impulse *= data.step.dtRatio;
        motorImpulse *= data.step.dtRatio;

        b2Vec2 P(impulse.x, impulse.y);

        vA -= mA * P;
        // Motor and limit impulses are pure torques, so they turn the bodies without touching the
        // linear velocities.
        wA -= iA * (b2Cross(rA, P) + motorImpulse + impulse.z);

        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + motorImpulse + impulse.z);
    }
    else
    {
        impulse.SetZero();
        motorImpulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2RevoluteJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    bool fixedRotation = (iA + iB == 0.0f);

    // The motor runs before the point constraint, so the anchor has the last word in each pass. It
    // is skipped for a locked angle, where the two-sided angular row already fixes the relative
    // speed.
    if (enableMotor && limitState != limitEqual && fixedRotation == false)
    {
        float Cdot = wB - wA - motorSpeed;
        float delta = -motorMass * Cdot;
        float oldImpulse = motorImpulse;
        float maxImpulse = data.step.dt * maxMotorTorque;
        // The running total is clamped, not the increment, so later passes can take back earlier
        // excess. With a maximum of 2, a total of 1.5 and a delta of 1, the total becomes 2 and
        // only 0.5 is applied.
        motorImpulse = b2Clamp(motorImpulse + delta, -maxImpulse, maxImpulse);
        delta = motorImpulse - oldImpulse;

        wA -= iA * delta;
        wB += iB * delta;
    }

    if (enableLimit && limitState != limitInactive && fixedRotation == false)
    {
        b2Vec2 Cdot1 = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
        float Cdot2 = wB - wA;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        // Point and angle are solved together because an impulse at the anchor also changes the
        // relative spin.
        b2Vec3 lambda = -mass.Solve33(Cdot);

        if (limitState == limitEqual)
        {
            impulse += lambda;
        }
        else if (limitState == limitAtLower)
        {
            // A lower limit may only push the angle up, so the accumulated angular impulse must
            // not go negative.
            float newImpulse = impulse.z + lambda.z;
            if (newImpulse < 0.0f)
            {
                // The angular impulse is fixed at the value that brings its total to zero, and the
                // point is solved again alone. With a total of 0.5 and lambda.z of -0.8 the sum
                // would be -0.3, so lambda.z becomes -0.5. Its effect on the anchor, -0.5 times
                // the ez column, moves to the right-hand side as the added term.
                b2Vec2 rhs = -Cdot1 + impulse.z * b2Vec2(mass.ez.x, mass.ez.y);
                b2Vec2 reduced = mass.Solve22(rhs);
                lambda.x = reduced.x;
                lambda.y = reduced.y;
                lambda.z = -impulse.z;
                impulse.x += reduced.x;
                impulse.y += reduced.y;
                impulse.z = 0.0f;
            }
            else
            {
                impulse += lambda;
            }
        }
        else if (limitState == limitAtUpper)
        {
            // Mirror of the lower case: an upper limit may only push the angle down, so a positive
            // total is cut to zero.
            float newImpulse = impulse.z + lambda.z;
            if (newImpulse > 0.0f)
            {
                b2Vec2 rhs = -Cdot1 + impulse.z * b2Vec2(mass.ez.x, mass.ez.y);
                b2Vec2 reduced = mass.Solve22(rhs);
                lambda.x = reduced.x;
                lambda.y = reduced.y;
                lambda.z = -impulse.z;
                impulse.x += reduced.x;
                impulse.y += reduced.y;
                impulse.z = 0.0f;
            }
            else
            {
                impulse += lambda;
            }
        }

        b2Vec2 P(lambda.x, lambda.y);

        vA -= mA * P;
        wA -= iA * (b2Cross(rA, P) + lambda.z);

        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + lambda.z);
    }
    else
    {
        b2Vec2 Cdot = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
        // Without an active limit only the upper left 2x2 block of the matrix is used, leaving the
        // relative angle free.
        b2Vec2 lambda = mass.Solve22(-Cdot);

        impulse.x += lambda.x;
        impulse.y += lambda.y;

        vA -= mA * lambda;
        wA -= iA * b2Cross(rA, lambda);

        vB += mB * lambda;
        wB += iB * b2Cross(rB, lambda);
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

bool b2RevoluteJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    float angularError = 0.0f;
    float positionError = 0.0f;

    bool fixedRotation = (invIA + invIB == 0.0f);

    // The angle is corrected only beyond the angular slack.
    if (enableLimit && limitState != limitInactive && fixedRotation == false)
    {
        float angle = aB - aA - referenceAngle;
        float limitImpulse = 0.0f;

        if (limitState == limitEqual)
        {
            // A locked angle is corrected in both directions without slack, but by a bounded
            // amount per pass so that a large error cannot cause a jump.
            float C = b2Clamp(angle - lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            limitImpulse = -motorMass * C;
            angularError = b2Abs(C);
        }
        else if (limitState == limitAtLower)
        {
            float C = angle - lowerAngle;
            // Negative while the angle is inside the limit, which passes the tolerance test at the
            // end.
            angularError = -C;
            // Adding the tolerance leaves a little overlap, so the limit stays in contact instead
            // of switching on and off. An angle three tolerances too low is corrected by two, if
            // the maximum correction allows it.
            C = b2Clamp(C + b2_angularTolerance, -b2_maxAngularCorrection, 0.0f);
            limitImpulse = -motorMass * C;
        }
        else if (limitState == limitAtUpper)
        {
            float C = angle - upperAngle;
            angularError = C;
            // The slack is subtracted here because the violation is positive at the upper limit.
            C = b2Clamp(C - b2_angularTolerance, 0.0f, b2_maxAngularCorrection);
            limitImpulse = -motorMass * C;
        }

        aA -= invIA * limitImpulse;
        aB += invIB * limitImpulse;
    }

    {
        // The rotations are rebuilt from the corrected angles; with the old ones the point error
        // would ignore the turn just made.
        qA.Set(aA);
        qB.Set(aB);
        b2Vec2 rAp = b2Mul(qA, localAnchorA - localCenterA);
        b2Vec2 rBp = b2Mul(qB, localAnchorB - localCenterB);

        b2Vec2 C = cB + rBp - cA - rAp;
        positionError = C.Length();

        float mA = invMassA, mB = invMassB;
        float iA = invIA, iB = invIB;

        b2Mat22 K;
        K.ex.x = mA + mB + iA * rAp.y * rAp.y + iB * rBp.y * rBp.y;
        K.ex.y = -iA * rAp.x * rAp.y - iB * rBp.x * rBp.y;
        K.ey.x = K.ex.y;
        K.ey.y = mA + mB + iA * rAp.x * rAp.x + iB * rBp.x * rBp.x;

        // The matrix is rebuilt from the current arms, as the one from InitVelocityConstraints
        // describes the pose at the start of the step.
        b2Vec2 lambda = -K.Solve(C);

        cA -= mA * lambda;
        aA -= iA * b2Cross(rAp, lambda);

        cB += mB * lambda;
        aB += iB * b2Cross(rBp, lambda);
    }

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    // Both errors were taken before their corrections, so another pass is needed to confirm that a
    // correction was enough.
    return positionError <= b2_linearTolerance && angularError <= b2_angularTolerance;
}

b2Vec2 b2RevoluteJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2RevoluteJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2RevoluteJoint::GetReactionForce(float inv_dt) const
{
    // Only x and y act at the anchor; z is the angular impulse reported by GetReactionTorque.
    b2Vec2 P(impulse.x, impulse.y);
    return inv_dt * P;
}

float b2RevoluteJoint::GetReactionTorque(float inv_dt) const
{
    // Covers the limit alone; the motor's share is kept in motorImpulse and is not included.
    return inv_dt * impulse.z;
}

float b2RevoluteJoint::GetJointAngle() const
{
    // The difference is not wrapped to one turn, so limits can span several revolutions.
    return bodyB->sweep.a - bodyA->sweep.a - referenceAngle;
}

float b2RevoluteJoint::GetJointSpeed() const
{
    return bodyB->angularVelocity - bodyA->angularVelocity;
}

void b2RevoluteJoint::EnableMotor(bool flag)
{
    // A sleeping pair would otherwise not respond to the new setting. The call is made even when
    // the flag is unchanged.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    enableMotor = flag;
}

void b2RevoluteJoint::SetMotorSpeed(float speed)
{
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    motorSpeed = speed;
}

void b2RevoluteJoint::SetMaxMotorTorque(float torque)
{
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    maxMotorTorque = torque;
}

void b2RevoluteJoint::EnableLimit(bool flag)
{
    // Repeating the current setting neither wakes the bodies nor discards the impulse kept for
    // warm starting.
    if (flag != enableLimit)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        enableLimit = flag;
        impulse.z = 0.0f;
    }
}

void b2RevoluteJoint::SetLimits(float lower, float upper)
{
    if (lower != lowerAngle || upper != upperAngle)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        // The stored impulse balanced the old bounds and could give a wrong push at the next warm
        // start.
        impulse.z = 0.0f;
        lowerAngle = lower;
        upperAngle = upper;
    }
}

void b2RevoluteJoint::Dump()
{
    // Writes the settings as C++ source that rebuilds the definition; accumulated impulses and the
    // limit state are left out, so a rebuilt joint starts cold.
    DumpHead("  b2RevoluteJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.referenceAngle = %.15lef;\n", (double)referenceAngle);
    b2Log("  jd.enableLimit = bool(%d);\n", (int)enableLimit);
    b2Log("  jd.lowerAngle = %.15lef;\n", (double)lowerAngle);
    b2Log("  jd.upperAngle = %.15lef;\n", (double)upperAngle);
    b2Log("  jd.enableMotor = bool(%d);\n", (int)enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", (double)motorSpeed);
    b2Log("  jd.maxMotorTorque = %.15lef;\n", (double)maxMotorTorque);
    DumpTail();
}
