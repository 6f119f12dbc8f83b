#pragma once

#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2Shape.h"

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;
class b2Fixture;

/// Collision filtering data of a fixture.
struct b2Filter
{
    uint16 categoryBits = 0x0001;
    uint16 maskBits = 0xFFFF;
    int16 groupIndex = 0;
};

/// What a fixture is made from; the fixture keeps a clone of the shape.
struct b2FixtureDef
{
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

/// One broad-phase proxy: a shape child of a fixture. The broad phase keeps a
/// pointer to this record as its proxy's user data.
struct b2ChildProxy
{
    b2AABB aabb;
    b2Fixture* fixture;
    int32 childIndex;
    int32 proxyId;
};

/// A shape attached to a body with its material, filter and sensor flag. Made
/// and destroyed only through b2Body::CreateFixture and DestroyFixture.
class b2Fixture
{
public:
    b2Fixture();

    b2Shape::Type GetType() const { return shape->GetType(); }
    b2Shape* GetShape() { return shape; }
    const b2Shape* GetShape() const { return shape; }
    b2Body* GetBody() { return body; }
    const b2Body* GetBody() const { return body; }
    b2Fixture* GetNext() { return next; }
    const b2Fixture* GetNext() const { return next; }
    void* GetUserData() const { return userData; }
    bool IsSensor() const { return isSensor; }
    const b2Filter& GetFilterData() const { return filter; }

    /// Stores the filter and re-filters (see Refilter).
    void SetFilterData(const b2Filter& filterData);
    /// Flags the fixture's contacts for filtering and touches its proxies.
    void Refilter();
    /// Wakes the body and stores the flag when it changes.
    void SetSensor(bool sensor);

    bool TestPoint(const b2Vec2& p) const;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32 childIndex) const;
    const b2AABB& GetAABB(int32 childIndex) const { return proxies[childIndex].aabb; }

    /// Writes the fixture as replayable source text.
    void Dump(int32 bodyIndex);

    // Internal operations of the body and world.
    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData massData;
    float density;
    b2Fixture* next;
    b2Body* body;
    b2Shape* shape;
    float friction;
    float restitution;
    b2ChildProxy* proxies;
    int32 proxyCount;
    b2Filter filter;
    bool isSensor;
    void* userData;
};
