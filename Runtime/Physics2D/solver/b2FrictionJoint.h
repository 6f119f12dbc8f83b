#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a friction joint is made from: an anchor on each body and the largest
/// force and torque it resists with.
struct b2FrictionJointDef : public b2JointDef
{
    b2FrictionJointDef() { type = frictionJoint; }

    /// Sets the bodies and both local anchors from one world anchor.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

/// Resists the relative motion of two bodies up to a force and a torque (top-down friction).
class b2FrictionJoint : public b2Joint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// Stored as given, unchecked.
    void SetMaxForce(float force) { maxForce = force; }
    float GetMaxForce() const { return maxForce; }
    void SetMaxTorque(float torque) { maxTorque = torque; }
    float GetMaxTorque() const { return maxTorque; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 linearImpulse;
    float angularImpulse;
    float maxForce;
    float maxTorque;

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
    b2Mat22 linearMass;
    float angularMass = 0.0f;
};
