/*
 * Keeps an anchor on body B on a line carried by body A, with an optional spring along the line
 * and an optional motor on the relative rotation. InitVelocityConstraints must come first in a
 * step: it computes the world axes, arm terms, effective masses and spring terms that the velocity
 * passes read. SolveVelocityConstraints then applies spring, motor and line row in that order, and
 * SolvePositionConstraints corrects drift off the line alone, leaving the spring direction free.
 * Three accumulated impulses, for line, spring and motor, carry over to the next step and supply
 * the reaction values.
 */
#include "Runtime/Physics2D/solver/b2WheelJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"

namespace
{
// The unchecked cast relies on def being a b2WheelJointDef, and the object is built in place, so
// memory must fit sizeof(b2WheelJoint).
b2Joint* ConstructWheelJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2WheelJoint(static_cast<const b2WheelJointDef*>(def));
}
}

const b2JointClass b2WheelJointClass = {(int32)sizeof(b2WheelJoint), &ConstructWheelJoint};

void b2WheelJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def) : b2Joint(def)
{
    localAnchorA = def->localAnchorA;
    localAnchorB = def->localAnchorB;
    // Unlike the prismatic joint's, the axis is taken as given.
    localXAxisA = def->localAxisA;
    // A quarter turn counter-clockwise: axis (1, 0) gives (0, 1). Motion along this perpendicular
    // is what the line row forbids.
    localYAxisA = b2Cross(1.0f, localXAxisA);

    mass = 0.0f;
    impulse = 0.0f;
    motorMass = 0.0f;
    motorImpulse = 0.0f;
    springMass = 0.0f;
    springImpulse = 0.0f;

    maxMotorTorque = def->maxMotorTorque;
    motorSpeed = def->motorSpeed;
    enableMotor = def->enableMotor;

    frequencyHz = def->frequencyHz;
    dampingRatio = def->dampingRatio;

    bias = 0.0f;
    gamma = 0.0f;

    ax.SetZero();
    ay.SetZero();
}

void b2WheelJoint::InitVelocityConstraints(const b2SolverData& data)
{
    indexA = bodyA->islandIndex;
    indexB = bodyB->islandIndex;
    localCenterA = bodyA->sweep.localCenter;
    localCenterB = bodyB->sweep.localCenter;
    invMassA = bodyA->invMass;
    invMassB = bodyB->invMass;
    invIA = bodyA->invI;
    invIB = bodyB->invI;

    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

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
    b2Vec2 d = cB + rB - cA - rA;

    // The point-to-line row.
    {
        ay = b2Mul(qA, localYAxisA);
        // The arm for body A runs from its centre to B's anchor, not to its own, because d + rA
        // equals cB + rB - cA. The force acts where B's anchor is now.
        sAy = b2Cross(d + rA, ay);
        sBy = b2Cross(rB, ay);

        mass = mA + mB + iA * sAy * sAy + iB * sBy * sBy;
        // Left at zero when neither body can respond, so the row's impulse is zero instead of a
        // division by zero.
        if (mass > 0.0f)
            mass = 1.0f / mass;
    }

    // The suspension spring.
    springMass = 0.0f;
    bias = 0.0f;
    gamma = 0.0f;
    if (frequencyHz > 0.0f)
    {
        ax = b2Mul(qA, localXAxisA);
        sAx = b2Cross(d + rA, ax);
        sBx = b2Cross(rB, ax);

        float invMass = mA + mB + iA * sAx * sAx + iB * sBx * sBx;

        if (invMass > 0.0f)
        {
            springMass = 1.0f / invMass;

            float C = b2Dot(d, ax);
            float omega = 2.0f * b2_pi * frequencyHz;
            float damping = 2.0f * springMass * dampingRatio * omega;
            float k = springMass * omega * omega;

            float h = data.step.dt;
            // The soft-constraint terms for an implicit step. Without damping, gamma is 1 / (h * h
            // * k) and bias reduces to C / h: a stretch of 0.1 with h = 0.02 gives a bias of 5.
            gamma = h * (damping + h * k);
            if (gamma > 0.0f)
                gamma = 1.0f / gamma;

            bias = C * h * k * gamma;

            // Softness adds to the inverse mass, so springMass now means the softened effective
            // mass; k and damping had to be taken from the plain one first.
            springMass = invMass + gamma;
            if (springMass > 0.0f)
                springMass = 1.0f / springMass;
        }
    }
    else
    {
        // ax is not refreshed without a spring; a zero impulse keeps the old axis out of the warm
        // start and the reaction force.
        springImpulse = 0.0f;
    }

    // The rotational motor.
    if (enableMotor)
    {
        motorMass = iA + iB;
        if (motorMass > 0.0f)
            motorMass = 1.0f / motorMass;
    }
    else
    {
        motorMass = 0.0f;
        motorImpulse = 0.0f;
    }

    // Without a spring or a motor nothing is carried over, not even the point-to-line impulse.
    if (data.step.warmStarting && (frequencyHz > 0.0f || enableMotor))
    {
        // Rescales the stored impulses to the new step length, as force times time.
        impulse *= data.step.dtRatio;
        springImpulse *= data.step.dtRatio;
        motorImpulse *= data.step.dtRatio;

        b2Vec2 P = impulse * ay + springImpulse * ax;
        float LA = impulse * sAy + springImpulse * sAx + motorImpulse;
        float LB = impulse * sBy + springImpulse * sBx + motorImpulse;

        vA -= invMassA * P;
        wA -= invIA * LA;

        vB += invMassB * P;
        wB += invIB * LB;
    }
    else
    {
        impulse = 0.0f;
        springImpulse = 0.0f;
        motorImpulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

void b2WheelJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    float mA = invMassA, mB = invMassB;
    float iA = invIA, iB = invIB;

    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    if (frequencyHz > 0.0f)
    {
        float Cdot = b2Dot(ax, vB - vA) + sBx * wB - sAx * wA;
        // The gamma term uses the impulse gathered so far, so repeated passes settle on the
        // spring's force rather than stiffening it.
        float lambda = -springMass * (Cdot + bias + gamma * springImpulse);
        springImpulse += lambda;

        b2Vec2 P = lambda * ax;
        float LA = lambda * sAx;
        float LB = lambda * sBx;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }

    if (enableMotor)
    {
        float Cdot = wB - wA - motorSpeed;
        float lambda = -motorMass * Cdot;

        float oldImpulse = motorImpulse;
        float maxImpulse = data.step.dt * maxMotorTorque;
        // The running total is clamped, not the increment, so later passes can take back earlier
        // impulse. With dt 0.02 and torque 50 the limit is 1: a total of 0.9 plus 0.3 stops at 1,
        // and just 0.1 is applied.
        motorImpulse = b2Clamp(motorImpulse + lambda, -maxImpulse, maxImpulse);
        lambda = motorImpulse - oldImpulse;

        wA -= iA * lambda;
        wB += iB * lambda;
    }

    {
        // Solved last, on velocities already changed by spring and motor, so that the line
        // constraint is the best satisfied.
        float Cdot = b2Dot(ay, vB - vA) + sBy * wB - sAy * wA;
        float lambda = -mass * Cdot;
        impulse += lambda;

        b2Vec2 P = lambda * ay;
        float LA = lambda * sAy;
        float LB = lambda * sBy;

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

// Reports the error found before its own correction, so a true result means the incoming positions
// were already good enough.
bool b2WheelJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;

    b2Rotation qA(aA), qB(aB);

    b2Vec2 rA = b2Mul(qA, localAnchorA - localCenterA);
    b2Vec2 rB = b2Mul(qB, localAnchorB - localCenterB);
    b2Vec2 d = (cB - cA) + rB - rA;

    b2Vec2 worldAy = b2Mul(qA, localYAxisA);

    float freshSAy = b2Cross(d + rA, worldAy);
    float freshSBy = b2Cross(rB, worldAy);

    float C = b2Dot(d, worldAy);

    // The effective mass uses the arm terms of the velocity pass, the
    // correction the fresh ones.
    float k = invMassA + invMassB + invIA * sAy * sAy + invIB * sBy * sBy;

    float lambda;
    // With inverse masses 0 and 0.5, no rotation and C = 0.1, k is 0.5 and lambda is -0.2; body B
    // moves by -0.1 along the perpendicular, which cancels the error. If k is zero, nothing can
    // move.
    if (k != 0.0f)
        lambda = -C / k;
    else
        lambda = 0.0f;

    b2Vec2 P = lambda * worldAy;
    float LA = lambda * freshSAy;
    float LB = lambda * freshSBy;

    cA -= invMassA * P;
    aA -= invIA * LA;
    cB += invMassB * P;
    aB += invIB * LB;

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;

    return b2Abs(C) <= b2_linearTolerance;
}

b2Vec2 b2WheelJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2WheelJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

b2Vec2 b2WheelJoint::GetReactionForce(float inv_dt) const
{
    // Relies on the axes and impulses left by the last solve, so it describes the last step and
    // not a pose set since.
    return inv_dt * (impulse * ay + springImpulse * ax);
}

float b2WheelJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * motorImpulse;
}

float b2WheelJoint::GetJointTranslation() const
{
    // Reads the current body transforms, not the solver cache, so it is usable before the first
    // step.
    b2Vec2 pA = bodyA->GetWorldPoint(localAnchorA);
    b2Vec2 pB = bodyB->GetWorldPoint(localAnchorB);
    b2Vec2 d = pB - pA;
    b2Vec2 worldAxis = bodyA->GetWorldVector(localXAxisA);
    return b2Dot(d, worldAxis);
}

float b2WheelJoint::GetJointSpeed() const
{
    return bodyB->angularVelocity - bodyA->angularVelocity;
}

void b2WheelJoint::EnableMotor(bool flag)
{
    // A sleeping pair starts no island of its own, so a changed motor setting could go unnoticed
    // unless the bodies are woken.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    enableMotor = flag;
}

void b2WheelJoint::SetMotorSpeed(float speed)
{
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    motorSpeed = speed;
}

void b2WheelJoint::SetMaxMotorTorque(float torque)
{
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    maxMotorTorque = torque;
}

void b2WheelJoint::Dump()
{
    DumpHead("  b2WheelJointDef jd;\n");
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", (double)localAnchorA.x, (double)localAnchorA.y);
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", (double)localAnchorB.x, (double)localAnchorB.y);
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", (double)localXAxisA.x, (double)localXAxisA.y);
    b2Log("  jd.enableMotor = bool(%d);\n", (int)enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", (double)motorSpeed);
    b2Log("  jd.maxMotorTorque = %.15lef;\n", (double)maxMotorTorque);
    b2Log("  jd.frequencyHz = %.15lef;\n", (double)frequencyHz);
    b2Log("  jd.dampingRatio = %.15lef;\n", (double)dampingRatio);
    DumpTail();
}
