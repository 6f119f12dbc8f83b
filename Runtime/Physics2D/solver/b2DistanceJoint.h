#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a distance joint is made from: two anchors and a rest length, rigid
/// or softened into a damped spring.
struct b2DistanceJointDef : public b2JointDef
{
    b2DistanceJointDef() { type = distanceJoint; }

    /// Sets the bodies, each local anchor from its world anchor and the length
    /// to the distance between the two.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchorA, const b2Vec2& anchorB);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float length = 1.0f;
    /// Zero or less: a rigid rod.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

/// Keeps the distance between an anchor on each body at a rest length.
class b2DistanceJoint : public b2Joint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    /// Always zero.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float frequencyHz;
    float dampingRatio;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float length;
    float impulse;
    float gamma;
    float bias;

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
    float mass = 0.0f;
};
