#pragma once

#include "Runtime/Physics2D/solver/b2Joint.h"

/// What a pulley joint is made from: two fixed world points, the rope end on
/// each body, the rest lengths of both ropes and the ratio between them.
struct b2PulleyJointDef : public b2JointDef
{
    b2PulleyJointDef() { type = pulleyJoint; }

    /// Sets the bodies, the ground anchors, the local anchors from the world
    /// anchors, the rest lengths from the current geometry and the ratio.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& groundAnchorA, const b2Vec2& groundAnchorB,
                    const b2Vec2& anchorA, const b2Vec2& anchorB, float ratio);

    b2Vec2 groundAnchorA = b2Vec2(-1.0f, 1.0f);
    b2Vec2 groundAnchorB = b2Vec2(1.0f, 1.0f);
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

/// Hangs two bodies on ideal ropes over two fixed points: length A plus ratio
/// times length B stays constant.
class b2PulleyJoint : public b2Joint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    /// Always zero.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;
    /// Moves both ground anchors with the world origin.
    void ShiftOrigin(const b2Vec2& newOrigin) override;

    b2Vec2 GetGroundAnchorA() const { return groundAnchorA; }
    b2Vec2 GetGroundAnchorB() const { return groundAnchorB; }
    /// The rest length of rope A.
    float GetLengthA() const { return lengthA; }
    /// The rest length of rope B.
    float GetLengthB() const { return lengthB; }
    float GetRatio() const { return ratio; }
    /// The present length of rope A.
    float GetCurrentLengthA() const;
    /// The present length of rope B.
    float GetCurrentLengthB() const;

    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 groundAnchorA;
    b2Vec2 groundAnchorB;
    float lengthA;
    float lengthB;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float constant;
    float ratio;
    float impulse;

    // Solver cache.
    int32 indexA = 0;
    int32 indexB = 0;
    b2Vec2 uA;
    b2Vec2 uB;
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
