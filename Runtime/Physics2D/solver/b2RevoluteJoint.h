#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a revolute joint is made from: a shared anchor, an optional angle
/// limit and an optional motor of bounded torque.
struct b2RevoluteJointDef : public b2JointDef
{
    b2RevoluteJointDef() { type = revoluteJoint; }

    /// Sets the bodies, both local anchors from one world anchor and the
    /// reference angle from the bodies' current angles.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

/// Pins a point of body A to a point of body B and leaves only their relative
/// rotation free, optionally limited and driven.
class b2RevoluteJoint : public b2Joint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    /// The limit's torque only; the motor's is GetMotorTorque.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// Angle of body B minus body A minus the reference angle.
    float GetJointAngle() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float inv_dt) const { return inv_dt * motorImpulse; }

    bool IsLimitEnabled() const { return enableLimit; }
    /// Wakes the bodies and clears the limit impulse only when the flag changes.
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return lowerAngle; }
    float GetUpperLimit() const { return upperAngle; }
    /// Wakes the bodies and clears the limit impulse only when a value changes.
    void SetLimits(float lower, float upper);

    bool IsMotorEnabled() const { return enableMotor; }
    /// The motor setters always wake both bodies.
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return motorSpeed; }
    void SetMaxMotorTorque(float torque);
    float GetMaxMotorTorque() const { return maxMotorTorque; }

    const b2Vec2& GetLocalAnchorA() const { return localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return localAnchorB; }
    float GetReferenceAngle() const { return referenceAngle; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle;
    bool enableLimit;
    float lowerAngle;
    float upperAngle;
    bool enableMotor;
    float motorSpeed;
    float maxMotorTorque;

    b2Vec3 impulse;
    float motorImpulse;
    b2LimitMode limitState;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    b2Vec2 rA;
    b2Vec2 rB;
    b2Mat33 mass;
    float motorMass = 0.0f;
};
