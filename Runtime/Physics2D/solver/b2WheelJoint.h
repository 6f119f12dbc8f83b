#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a wheel joint is made from: an anchor, a suspension axis fixed in
/// body A, an optional spring along it and an optional motor on the rotation.
struct b2WheelJointDef : public b2JointDef
{
    b2WheelJointDef() { type = wheelJoint; }

    /// Sets the bodies, both local anchors from one world anchor and the axis
    /// in body A's frame; nothing else.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    /// Zero or less: no spring.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

/// Keeps body B on a line fixed in body A with the rotation free: a suspension.
class b2WheelJoint : public b2Joint
{
public:
    explicit b2WheelJoint(const b2WheelJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    /// The motor's torque.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    float GetJointTranslation() const;
    /// Angular speed of body B relative to body A.
    float GetJointSpeed() const;

    bool IsMotorEnabled() const { return enableMotor; }
    /// The motor setters always wake both bodies.
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return motorSpeed; }
    void SetMaxMotorTorque(float torque);
    float GetMaxMotorTorque() const { return maxMotorTorque; }
    float GetMotorTorque(float inv_dt) const { return inv_dt * motorImpulse; }

    const b2Vec2& GetLocalAnchorA() const { return localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return localAnchorB; }
    const b2Vec2& GetLocalAxisA() const { return localXAxisA; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float frequencyHz;
    float dampingRatio;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localXAxisA;
    b2Vec2 localYAxisA;
    float impulse;
    float motorImpulse;
    float springImpulse;
    float maxMotorTorque;
    float motorSpeed;
    bool enableMotor;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    b2Vec2 ax, ay;
    float sAx = 0.0f, sBx = 0.0f;
    float sAy = 0.0f, sBy = 0.0f;
    float mass = 0.0f;
    float motorMass = 0.0f;
    float springMass = 0.0f;
    float bias = 0.0f;
    float gamma = 0.0f;
};
