#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a prismatic joint is made from: an anchor, a slide axis fixed in
/// body A, an optional translation limit and an optional motor of bounded force.
struct b2PrismaticJointDef : public b2JointDef
{
    b2PrismaticJointDef() { type = prismaticJoint; }

    /// Sets the bodies, both local anchors from one world anchor, the axis in
    /// body A's frame and the reference angle from the bodies' current angles.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    /// Need not be of unit length; the joint normalises it.
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

/// Keeps body B on a line fixed in body A with the relative rotation locked: a slider.
class b2PrismaticJoint : public b2Joint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    /// The perpendicular row plus motor and limit along the axis.
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorForce(float inv_dt) const { return inv_dt * motorImpulse; }

    bool IsLimitEnabled() const { return enableLimit; }
    /// Wakes the bodies and clears the limit impulse only when the flag changes.
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return lowerTranslation; }
    float GetUpperLimit() const { return upperTranslation; }
    /// Wakes the bodies and clears the limit impulse only when a value changes.
    void SetLimits(float lower, float upper);

    bool IsMotorEnabled() const { return enableMotor; }
    /// The motor setters always wake both bodies.
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return motorSpeed; }
    void SetMaxMotorForce(float force);
    float GetMaxMotorForce() const { return maxMotorForce; }

    const b2Vec2& GetLocalAnchorA() const { return localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return localAnchorB; }
    const b2Vec2& GetLocalAxisA() const { return localXAxisA; }
    float GetReferenceAngle() const { return referenceAngle; }

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localXAxisA;
    b2Vec2 localYAxisA;
    float referenceAngle;
    b2Vec3 impulse;
    float motorImpulse;
    float lowerTranslation;
    float upperTranslation;
    float maxMotorForce;
    float motorSpeed;
    bool enableLimit;
    bool enableMotor;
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
    b2Vec2 axis;
    b2Vec2 perp;
    float s1 = 0.0f, s2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    b2Mat33 K;
    float motorMass = 0.0f;
};
