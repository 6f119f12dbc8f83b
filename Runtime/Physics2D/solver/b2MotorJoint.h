#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a motor joint is made from: the target pose of body B in body A's
/// frame, the largest force and torque and the share of the error corrected per step.
struct b2MotorJointDef : public b2JointDef
{
    b2MotorJointDef() { type = motorJoint; }

    /// Sets the bodies and takes the offsets from their current poses.
    void Initialize(b2Body* bodyA, b2Body* bodyB);

    b2Vec2 linearOffset;
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f;
};

/// Drives body B towards a target offset from body A with bounded force and torque.
class b2MotorJoint : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDef* def);

    /// Body A's origin.
    b2Vec2 GetAnchorA() const override;
    /// Body B's origin.
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// Wakes the bodies and stores the offset only when it changes.
    void SetLinearOffset(const b2Vec2& offset);
    const b2Vec2& GetLinearOffset() const { return linearOffset; }
    /// Wakes the bodies and stores the offset only when it changes.
    void SetAngularOffset(float offset);
    float GetAngularOffset() const { return angularOffset; }

    /// Stored as given, unchecked.
    void SetMaxForce(float force) { maxForce = force; }
    float GetMaxForce() const { return maxForce; }
    void SetMaxTorque(float torque) { maxTorque = torque; }
    float GetMaxTorque() const { return maxTorque; }
    void SetCorrectionFactor(float factor) { correctionFactor = factor; }
    float GetCorrectionFactor() const { return correctionFactor; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 linearOffset;
    float angularOffset;
    b2Vec2 linearImpulse;
    float angularImpulse;
    float maxForce;
    float maxTorque;
    float correctionFactor;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 rA;
    b2Vec2 rB;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    b2Vec2 linearError;
    float angularError = 0.0f;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    b2Mat22 linearMass;
    float angularMass = 0.0f;
};
