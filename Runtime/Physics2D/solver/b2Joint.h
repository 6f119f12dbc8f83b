#pragma once

#include "Runtime/Physics2D/solver/b2TimeStep.h"

class b2Body;
class b2Joint;
class b2BlockAllocator;

enum b2JointKind
{
    unknownJoint = 0,
    revoluteJoint = 1,
    prismaticJoint = 2,
    distanceJoint = 3,
    pulleyJoint = 4,
    mouseJoint = 5,
    gearJoint = 6,
    wheelJoint = 7,
    weldJoint = 8,
    frictionJoint = 9,
    ropeJoint = 10,
    motorJoint = 11
};

enum b2LimitMode
{
    limitInactive = 0,
    limitAtLower = 1,
    limitAtUpper = 2,
    limitEqual = 3
};

/// One end of a joint in a body's joint list.
struct b2JointLink
{
    b2Body* other;
    b2Joint* joint;
    b2JointLink* prev;
    b2JointLink* next;
};

/// The common head of every kind's joint definition.
struct b2JointDef
{
    b2JointKind type = unknownJoint;
    void* userData = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool collideConnected = false;
};

/// How the factory makes one kind: its class size and a constructor that
/// builds the class in place from the kind's definition.
struct b2JointClass
{
    int32 size;
    b2Joint* (*construct)(void* memory, const b2JointDef* def);
};

/// A constraint between two bodies. Made and destroyed only through b2World.
class b2Joint
{
public:
    virtual b2Vec2 GetAnchorA() const = 0;
    virtual b2Vec2 GetAnchorB() const = 0;
    virtual b2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    /// Writes the joint as source text; the base kind cannot.
    virtual void Dump();
    virtual void ShiftOrigin(const b2Vec2& newOrigin) { (void)newOrigin; }
    virtual ~b2Joint() {}
    virtual void InitVelocityConstraints(const b2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const b2SolverData& data) = 0;
    /// True when the remaining position error is within the kind's tolerance.
    virtual bool SolvePositionConstraints(const b2SolverData& data) = 0;

    b2JointKind GetType() const { return type; }
    b2Body* GetBodyA() { return bodyA; }
    b2Body* GetBodyB() { return bodyB; }
    b2Joint* GetNext() { return next; }
    void* GetUserData() const { return userData; }
    bool GetCollideConnected() const { return collideConnected; }
    /// True when both bodies are active.
    bool IsActive() const;

    /// A joint of the definition's kind in the block allocator; null for a kind
    /// outside 1..11 (or one whose class a test has cleared).
    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);

    /// Replaces (or with null clears) the class of a kind 1..11; returns the
    /// previous one. Every kind starts with its own class registered.
    static const b2JointClass* SetJointClass(b2JointKind kind, const b2JointClass* jointClass);

    b2JointKind type;
    b2Joint* prev;
    b2Joint* next;
    b2JointLink linkA;
    b2JointLink linkB;
    b2Body* bodyA;
    b2Body* bodyB;
    int32 index;
    bool islandFlag;
    bool collideConnected;
    void* userData;

protected:
    explicit b2Joint(const b2JointDef* def);

    /// The opening lines of every kind's dump: its definition line, the two
    /// bodies' numbers and the collide flag.
    void DumpHead(const char* definitionLine) const;
    /// The closing CreateJoint line with the joint's number.
    void DumpTail() const;
};

/// The factory's entries of the eleven kinds, each defined beside its class.
extern const b2JointClass b2RevoluteJointClass;
extern const b2JointClass b2PrismaticJointClass;
extern const b2JointClass b2DistanceJointClass;
extern const b2JointClass b2PulleyJointClass;
extern const b2JointClass b2MouseJointClass;
extern const b2JointClass b2GearJointClass;
extern const b2JointClass b2WheelJointClass;
extern const b2JointClass b2WeldJointClass;
extern const b2JointClass b2FrictionJointClass;
extern const b2JointClass b2RopeJointClass;
extern const b2JointClass b2MotorJointClass;
