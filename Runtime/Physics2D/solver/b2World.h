#pragma once

// The 2D solver world: owner of the bodies, fixtures, contacts and joints, and
// driver of the step.

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2ContactManager.h"
#include "Runtime/Physics2D/solver/b2StackAllocator.h"
#include "Runtime/Physics2D/solver/b2TimeStep.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

class b2Body;
class b2Draw;
class b2Fixture;
class b2Joint;
struct b2BodyDef;
struct b2JointDef;
struct b2AABB;

class b2World
{
public:
    enum
    {
        newFixture = 0x0001,
        locked = 0x0002,
        clearForces = 0x0004
    };

    explicit b2World(const b2Vec2& gravity);
    ~b2World();

    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    void SetDestructionListener(b2DestructionListener* listener) { destructionListener = listener; }
    void SetContactFilter(b2ContactFilter* filter) { contactManager.contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { contactManager.contactListener = listener; }
    void SetDebugDraw(b2Draw* draw) { debugDraw = draw; }

    /// Null while locked.
    b2Body* CreateBody(const b2BodyDef* def);
    /// Destroys the body's joints, contacts and fixtures, then the body; ignored while locked.
    void DestroyBody(b2Body* body);
    /// Null while locked or for a kind the factory cannot make.
    b2Joint* CreateJoint(const b2JointDef* def);
    void DestroyJoint(b2Joint* joint);

    /// Advances the world by dt seconds.
    void Step(float dt, int32 velocityIterations, int32 positionIterations);
    void ClearForces();

    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return allowSleep; }
    void SetGravity(const b2Vec2& g) { gravity = g; }
    b2Vec2 GetGravity() const { return gravity; }
    bool IsLocked() const { return (flags & locked) != 0; }
    void SetWarmStarting(bool flag) { warmStarting = flag; }
    void SetContinuousPhysics(bool flag) { continuousPhysics = flag; }
    void SetSubStepping(bool flag) { subStepping = flag; }

    b2Body* GetBodyList() { return bodyList; }
    b2Joint* GetJointList() { return jointList; }
    b2Contact* GetContactList() { return contactManager.contactList; }
    int32 GetBodyCount() const { return bodyCount; }
    int32 GetJointCount() const { return jointCount; }
    int32 GetContactCount() const { return contactManager.contactCount; }
    int32 GetProxyCount() const;
    int32 GetTreeHeight() const;
    int32 GetTreeBalance() const;
    float GetTreeQuality() const;
    const b2Profile& GetProfile() const { return profile; }
    const b2ContactManager& GetContactManager() const { return contactManager; }

    /// Moves the world origin; ignored while locked.
    void ShiftOrigin(const b2Vec2& newOrigin);
    void DrawDebugData();
    /// Writes the world as replayable source text; ignored while locked.
    void Dump();

    b2BlockAllocator blockAllocator;
    b2StackAllocator stackAllocator;
    uint32 flags;
    b2ContactManager contactManager;
    b2Body* bodyList;
    b2Joint* jointList;
    int32 bodyCount;
    int32 jointCount;
    b2Vec2 gravity;
    bool allowSleep;
    b2DestructionListener* destructionListener;
    b2Draw* debugDraw;
    float inv_dt0;
    bool warmStarting;
    bool continuousPhysics;
    bool subStepping;
    bool stepComplete;
    b2Profile profile;

private:
    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);
    void DrawJoint(b2Joint* joint);
};
