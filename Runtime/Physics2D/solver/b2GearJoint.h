#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a gear joint is made from: two revolute or prismatic joints and the
/// ratio between their coordinates. The definition's bodies are not used.
struct b2GearJointDef : public b2JointDef
{
    b2GearJointDef() { type = gearJoint; }

    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float ratio = 1.0f;
};

/// Couples the coordinates of two revolute or prismatic joints so that
/// coordinate 1 plus ratio times coordinate 2 stays constant. It reads its
/// joints only when it is made and must be destroyed before either of them.
class b2GearJoint : public b2Joint
{
public:
    explicit b2GearJoint(const b2GearJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    b2Joint* GetJoint1() { return joint1; }
    b2Joint* GetJoint2() { return joint2; }
    /// Stores the ratio only: the constant of construction stays.
    void SetRatio(float value) { ratio = value; }
    float GetRatio() const { return ratio; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Joint* joint1;
    b2Joint* joint2;
    b2JointKind joint1Kind;
    b2JointKind joint2Kind;

    // Body A and body B of the base are joint1's and joint2's body B.
    b2Body* bodyC;
    b2Body* bodyD;

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAnchorC;
    b2Vec2 localAnchorD;
    b2Vec2 localAxisC;
    b2Vec2 localAxisD;
    float referenceAngleA;
    float referenceAngleB;

    float constant;
    float ratio;
    float impulse;

    // Solver cache.
    int32 indexA = 0, indexB = 0, indexC = 0, indexD = 0;
    b2Vec2 lcA, lcB, lcC, lcD;
    float mA = 0.0f, mB = 0.0f, mC = 0.0f, mD = 0.0f;
    float iA = 0.0f, iB = 0.0f, iC = 0.0f, iD = 0.0f;
    b2Vec2 JvAC, JvBD;
    float JwA = 0.0f, JwB = 0.0f, JwC = 0.0f, JwD = 0.0f;
    float mass = 0.0f;
};
