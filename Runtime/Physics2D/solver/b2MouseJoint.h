#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a mouse joint is made from: the world target, the pulled point of
/// body B, the largest force and the spring's frequency and damping.
struct b2MouseJointDef : public b2JointDef
{
    b2MouseJointDef() { type = mouseJoint; }

    b2Vec2 target;
    b2Vec2 localAnchorB;
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

/// Pulls a point of body B towards a world target with a soft, force-limited
/// spring; body A carries no constraint.
class b2MouseJoint : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);

    /// The target.
    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    /// Always zero.
    float GetReactionTorque(float inv_dt) const override;
    /// Mouse joints cannot be written as source text.
    void Dump() override;
    void ShiftOrigin(const b2Vec2& newOrigin) override;

    /// Wakes body B, then stores the target.
    void SetTarget(const b2Vec2& target);
    const b2Vec2& GetTarget() const { return targetA; }

    /// Stored as given, unchecked.
    void SetMaxForce(float force) { maxForce = force; }
    float GetMaxForce() const { return maxForce; }
    void SetFrequency(float hz) { frequencyHz = hz; }
    float GetFrequency() const { return frequencyHz; }
    void SetDampingRatio(float ratio) { dampingRatio = ratio; }
    float GetDampingRatio() const { return dampingRatio; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 localAnchorB;
    b2Vec2 targetA;
    float frequencyHz;
    float dampingRatio;
    float beta;
    b2Vec2 impulse;
    float maxForce;
    float gamma;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 rB;
    b2Vec2 localCenterB;
    float invMassB = 0.0f;
    float invIB = 0.0f;
    b2Mat22 mass;
    b2Vec2 C;
};
