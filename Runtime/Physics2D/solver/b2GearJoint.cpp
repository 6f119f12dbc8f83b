/*
 * Keeps a weighted sum of two joints' coordinates constant by pushing on up to four bodies, where
 * a coordinate is an angle for a revolute joint and a distance for a prismatic one. The
 * constructor copies anchors, axes and reference angles from both joints and records the sum to
 * hold. InitVelocityConstraints builds the Jacobian and inverse effective mass that
 * SolveVelocityConstraints uses afterwards, while SolvePositionConstraints rebuilds its own from
 * the current positions but shares the cached masses and centers. A and C are the moving and
 * ground body of the first joint, B and D those of the second.
 */
#include "Runtime/Physics2D/solver/b2GearJoint.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"

namespace
{
// The cast is unchecked: the definition must be a b2GearJointDef, and both of its joints must
// already exist.
b2Joint* ConstructGearJoint(void* memory, const b2JointDef* def)
{
    return new (memory) b2GearJoint(static_cast<const b2GearJointDef*>(def));
}

/// One coupled joint's side of the gear: its anchors, axis and reference
/// angle, and its coordinate at construction.
struct GearSide
{
    b2Vec2 localAnchorGround;
    b2Vec2 localAnchorMoving;
    b2Vec2 localAxis;
    float referenceAngle;
    float coordinate;
};

/// Reads a revolute or prismatic joint whose body A is `ground` and body B `moving`.
GearSide ReadGearSide(b2Joint* joint, b2Body* ground, b2Body* moving)
{
    GearSide side;
    if (joint->GetType() == revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
        side.localAnchorGround = revolute->localAnchorA;
        side.localAnchorMoving = revolute->localAnchorB;
        side.referenceAngle = revolute->referenceAngle;
        // A revolute side has no sliding axis. The zero is a filler that the solver methods do not
        // read for this kind.
        side.localAxis.SetZero();
        // Sweep angles are not wrapped, so several full turns count in full and the gear does not
        // jump after one revolution.
        side.coordinate = moving->sweep.a - ground->sweep.a - side.referenceAngle;
    }
    else
    {
        // Whatever is not revolute is taken as prismatic here, which is why the constructor
        // asserts both kinds before calling.
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
        side.localAnchorGround = prismatic->localAnchorA;
        side.localAnchorMoving = prismatic->localAnchorB;
        side.referenceAngle = prismatic->referenceAngle;
        side.localAxis = prismatic->localXAxisA;

        b2Vec2 pGround = side.localAnchorGround;
        // The moving anchor is brought into the ground body's frame, where the axis is fixed. Its
        // offset from the ground anchor, projected on the axis, is the distance slid.
        b2Vec2 pMoving =
            b2MulT(ground->xf.q, b2Mul(moving->xf.q, side.localAnchorMoving) + (moving->xf.p - ground->xf.p));
        side.coordinate = b2Dot(pMoving - pGround, side.localAxis);
    }
    return side;
}
}

// Pairs the size of the joint with the function that constructs it in a block of that size.
const b2JointClass b2GearJointClass = {(int32)sizeof(b2GearJoint), &ConstructGearJoint};

b2GearJoint::b2GearJoint(const b2GearJointDef* def) : b2Joint(def)
{
    joint1 = def->joint1;
    joint2 = def->joint2;

    joint1Kind = joint1->GetType();
    joint2Kind = joint2->GetType();

    // Coupling anything but revolute and prismatic joints is the caller's error.
    b2Assert(joint1Kind == revoluteJoint || joint1Kind == prismaticJoint);
    b2Assert(joint2Kind == revoluteJoint || joint2Kind == prismaticJoint);

    // By convention a coupled joint's body A is the ground and its body B the moving one. Swapped
    // bodies would change the sign of the coordinate. The gear's own bodyA and bodyB are replaced
    // here by the two moving bodies.
    bodyC = joint1->GetBodyA();
    bodyA = joint1->GetBodyB();
    GearSide side1 = ReadGearSide(joint1, bodyC, bodyA);
    localAnchorC = side1.localAnchorGround;
    localAnchorA = side1.localAnchorMoving;
    referenceAngleA = side1.referenceAngle;
    localAxisC = side1.localAxis;

    bodyD = joint2->GetBodyA();
    bodyB = joint2->GetBodyB();
    GearSide side2 = ReadGearSide(joint2, bodyD, bodyB);
    localAnchorD = side2.localAnchorGround;
    localAnchorB = side2.localAnchorMoving;
    referenceAngleB = side2.referenceAngle;
    localAxisD = side2.localAxis;

    ratio = def->ratio;

    // This is the value the position solver steers back to. Coordinates 0.5 and 0.25 with ratio 2
    // give 1.0; if the second later reaches 0.5, the first has to go to 0.
    constant = side1.coordinate + ratio * side2.coordinate;

    impulse = 0.0f;
}

void b2GearJoint::InitVelocityConstraints(const b2SolverData& data)
{
    indexA = bodyA->islandIndex;
    indexB = bodyB->islandIndex;
    indexC = bodyC->islandIndex;
    indexD = bodyD->islandIndex;
    lcA = bodyA->sweep.localCenter;
    lcB = bodyB->sweep.localCenter;
    lcC = bodyC->sweep.localCenter;
    lcD = bodyD->sweep.localCenter;
    mA = bodyA->invMass;
    mB = bodyB->invMass;
    mC = bodyC->invMass;
    mD = bodyD->invMass;
    iA = bodyA->invI;
    iB = bodyB->invI;
    iC = bodyC->invI;
    iD = bodyD->invI;

    float aA = data.positions[indexA].a;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;

    float aB = data.positions[indexB].a;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;

    float aC = data.positions[indexC].a;
    b2Vec2 vC = data.velocities[indexC].v;
    float wC = data.velocities[indexC].w;

    float aD = data.positions[indexD].a;
    b2Vec2 vD = data.velocities[indexD].v;
    float wD = data.velocities[indexD].w;

    b2Rotation qA(aA), qB(aB), qC(aC), qD(aD);

    mass = 0.0f;

    if (joint1Kind == revoluteJoint)
    {
        // Turning A and C changes the angle directly, so there is no linear part and both factors
        // are 1. The opposite sign for C is not stored: it comes from the subtractions wherever C
        // is used.
        JvAC.SetZero();
        JwA = 1.0f;
        JwC = 1.0f;
        mass += iA + iC;
    }
    else
    {
        // The axis is fixed in C and rotates with it. A push along it also turns each body
        // according to the arm from its center to its anchor, which the cross products capture.
        b2Vec2 u = b2Mul(qC, localAxisC);
        b2Vec2 rC = b2Mul(qC, localAnchorC - lcC);
        b2Vec2 rA = b2Mul(qA, localAnchorA - lcA);
        JvAC = u;
        JwC = b2Cross(rC, u);
        JwA = b2Cross(rA, u);
        mass += mC + mA + iC * JwC * JwC + iA * JwA * JwA;
    }

    if (joint2Kind == revoluteJoint)
    {
        JvBD.SetZero();
        // The second coordinate counts ratio times, so its factors carry the ratio, and its share
        // of the mass sum carries the square.
        JwB = ratio;
        JwD = ratio;
        mass += ratio * ratio * (iB + iD);
    }
    else
    {
        b2Vec2 u = b2Mul(qD, localAxisD);
        b2Vec2 rD = b2Mul(qD, localAnchorD - lcD);
        b2Vec2 rB = b2Mul(qB, localAnchorB - lcB);
        JvBD = ratio * u;
        JwD = ratio * b2Cross(rD, u);
        JwB = ratio * b2Cross(rB, u);
        mass += ratio * ratio * (mD + mB) + iD * JwD * JwD + iB * JwB * JwB;
    }

    // So far the variable held the sum of inverse masses; from here on it is the inverse of that
    // sum. If no body can move, 0 turns every impulse into nothing instead of dividing by zero.
    mass = mass > 0.0f ? 1.0f / mass : 0.0f;

    // The accumulated impulse is applied as it is, without the time-step ratio.
    if (data.step.warmStarting)
    {
        vA += (mA * impulse) * JvAC;
        wA += iA * impulse * JwA;
        vB += (mB * impulse) * JvBD;
        wB += iB * impulse * JwB;
        vC -= (mC * impulse) * JvAC;
        wC -= iC * impulse * JwC;
        vD -= (mD * impulse) * JvBD;
        wD -= iD * impulse * JwD;
    }
    else
    {
        impulse = 0.0f;
    }

    // When two of the bodies are one (commonly C and D, the ground), the later write wins.
    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
    data.velocities[indexC].v = vC;
    data.velocities[indexC].w = wC;
    data.velocities[indexD].v = vD;
    data.velocities[indexD].w = wD;
}

void b2GearJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;
    b2Vec2 vC = data.velocities[indexC].v;
    float wC = data.velocities[indexC].w;
    b2Vec2 vD = data.velocities[indexD].v;
    float wD = data.velocities[indexD].w;

    // Cdot is the rate at which the coupled sum changes; ground bodies enter with a minus sign.
    float Cdot = b2Dot(JvAC, vA - vC) + b2Dot(JvBD, vB - vD);
    Cdot += (JwA * wA - JwC * wC) + (JwB * wB - JwD * wD);

    // Two revolute joints with ratio 2, inverse inertias of 1 for A and B and fixed grounds give
    // mass 1 / (1 + 4) = 0.2. If A spins at 1 and B rests, lambda is -0.2, A drops to 0.8 and B
    // goes to -0.4, so 0.8 + 2 * -0.4 = 0.
    float lambda = -mass * Cdot;
    // The total is not clamped, because the gear pushes both ways. It is kept for the next warm
    // start and for the reaction values.
    impulse += lambda;

    vA += (mA * lambda) * JvAC;
    wA += iA * lambda * JwA;
    vB += (mB * lambda) * JvBD;
    wB += iB * lambda * JwB;
    vC -= (mC * lambda) * JvAC;
    wC -= iC * lambda * JwC;
    vD -= (mD * lambda) * JvBD;
    wD -= iD * lambda * JwD;

    // Written in the same order as in InitVelocityConstraints. A static ground shared by C and D
    // has zero inverse mass and inertia, so its copies are equal and the order does not matter for
    // it.
    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
    data.velocities[indexC].v = vC;
    data.velocities[indexC].w = wC;
    data.velocities[indexD].v = vD;
    data.velocities[indexD].w = wD;
}

bool b2GearJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;
    b2Vec2 cC = data.positions[indexC].c;
    float aC = data.positions[indexC].a;
    b2Vec2 cD = data.positions[indexD].c;
    float aD = data.positions[indexD].a;

    b2Rotation qA(aA), qB(aB), qC(aC), qD(aD);

    float coordinateA, coordinateB;

    // These are locals so that the cached Jacobian of the velocity phase survives;
    // GetReactionForce and GetReactionTorque still need it afterwards.
    b2Vec2 JvACp, JvBDp;
    float JwAp, JwBp, JwCp, JwDp;
    float effectiveMass = 0.0f;

    if (joint1Kind == revoluteJoint)
    {
        JvACp.SetZero();
        JwAp = 1.0f;
        JwCp = 1.0f;
        effectiveMass += iA + iC;

        coordinateA = aA - aC - referenceAngleA;
    }
    else
    {
        b2Vec2 u = b2Mul(qC, localAxisC);
        b2Vec2 rC = b2Mul(qC, localAnchorC - lcC);
        b2Vec2 rA = b2Mul(qA, localAnchorA - lcA);
        JvACp = u;
        JwCp = b2Cross(rC, u);
        JwAp = b2Cross(rA, u);
        effectiveMass += mC + mA + iC * JwCp * JwCp + iA * JwAp * JwAp;

        // Both points are measured from C's center of mass, because the solver positions are
        // centers and not body origins. The shared offset cancels in the difference, so the
        // coordinate matches the one taken at construction.
        b2Vec2 pC = localAnchorC - lcC;
        b2Vec2 pA = b2MulT(qC, rA + (cA - cC));
        coordinateA = b2Dot(pA - pC, localAxisC);
    }

    if (joint2Kind == revoluteJoint)
    {
        JvBDp.SetZero();
        JwBp = ratio;
        JwDp = ratio;
        effectiveMass += ratio * ratio * (iB + iD);

        coordinateB = aB - aD - referenceAngleB;
    }
    else
    {
        b2Vec2 u = b2Mul(qD, localAxisD);
        b2Vec2 rD = b2Mul(qD, localAnchorD - lcD);
        b2Vec2 rB = b2Mul(qB, localAnchorB - lcB);
        JvBDp = ratio * u;
        JwDp = ratio * b2Cross(rD, u);
        JwBp = ratio * b2Cross(rB, u);
        effectiveMass += ratio * ratio * (mD + mB) + iD * JwDp * JwDp + iB * JwBp * JwBp;

        b2Vec2 pD = localAnchorD - lcD;
        b2Vec2 pB = b2MulT(qD, rB + (cB - cD));
        coordinateB = b2Dot(pB - pD, localAxisD);
    }

    float C = (coordinateA + ratio * coordinateB) - constant;

    float lambda = 0.0f;
    // The whole error is corrected at once, to first order. With the revolute example above, an
    // error of 0.5 gives lambda -0.1: A turns by -0.1 and B by -0.2, which changes the sum by -0.1
    // + 2 * -0.2 = -0.5.
    if (effectiveMass > 0.0f)
        lambda = -C / effectiveMass;

    cA += mA * lambda * JvACp;
    aA += iA * lambda * JwAp;
    cB += mB * lambda * JvBDp;
    aB += iB * lambda * JwBp;
    cC -= mC * lambda * JvACp;
    aC -= iC * lambda * JwCp;
    cD -= mD * lambda * JvBDp;
    aD -= iD * lambda * JwDp;

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;
    data.positions[indexC].c = cC;
    data.positions[indexC].a = aC;
    data.positions[indexD].c = cD;
    data.positions[indexD].a = aD;

    // The gear never holds the island's position iterations back.
    return true;
}

b2Vec2 b2GearJoint::GetAnchorA() const
{
    return bodyA->GetWorldPoint(localAnchorA);
}

b2Vec2 b2GearJoint::GetAnchorB() const
{
    return bodyB->GetWorldPoint(localAnchorB);
}

// Gives the force on body A. It is zero when the first joint is revolute, since its linear part is
// zero; GetReactionTorque then carries the whole effect.
b2Vec2 b2GearJoint::GetReactionForce(float inv_dt) const
{
    b2Vec2 P = impulse * JvAC;
    return inv_dt * P;
}

float b2GearJoint::GetReactionTorque(float inv_dt) const
{
    float L = impulse * JwA;
    return inv_dt * L;
}

void b2GearJoint::Dump()
{
    DumpHead("  b2GearJointDef jd;\n");
    // Joints are named by their index, so both must still exist and be numbered before this runs,
    // and the replayed text has to create them ahead of the gear.
    b2Log("  jd.joint1 = joints[%d];\n", joint1->index);
    b2Log("  jd.joint2 = joints[%d];\n", joint2->index);
    b2Log("  jd.ratio = %.15lef;\n", (double)ratio);
    DumpTail();
}
