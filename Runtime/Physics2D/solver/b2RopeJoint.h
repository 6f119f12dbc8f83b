#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a rope joint is made from: an anchor on each body and the longest
/// distance allowed between them.
struct b2RopeJointDef : public b2JointDef
{
    b2RopeJointDef() { type = ropeJoint; }

    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float maxLength = 0.0f;
};

/// Keeps the distance between two anchors at or below a maximum: it pulls, never pushes.
class b2RopeJoint : public b2Joint
{
public:
    explicit b2RopeJoint(const b2RopeJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    /// Always zero.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    float GetMaxLength() const { return maxLength; }
    b2LimitMode GetLimitState() const { return state; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float maxLength;
    float length;
    float impulse;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 u;
    b2Vec2 rA;
    b2Vec2 rB;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    float mass;
    b2LimitMode state;
};
