#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a weld joint is made from: a shared anchor, a reference angle and an
/// optional softness of the angular part.
struct b2WeldJointDef : public b2JointDef
{
    b2WeldJointDef() { type = weldJoint; }

    /// Sets the bodies, both local anchors from one world anchor and the
    /// reference angle from the bodies' current angles.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    /// Zero: a rigid weld.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

/// Glues two bodies together at an anchor: no relative translation or rotation.
class b2WeldJoint : public b2Joint
{
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float frequencyHz;
    float dampingRatio;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle;
    b2Vec3 impulse;
    float gamma = 0.0f;
    float bias = 0.0f;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 rA;
    b2Vec2 rB;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    b2Mat33 mass;
};
