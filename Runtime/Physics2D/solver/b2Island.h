/*
 * Holds the working set of one solve: fixed-capacity arrays taken from a stack allocator, filled
 * through the Add overloads and then consumed by Solve or SolveTOI. Clear allows the same arrays
 * to be filled again.
 */
#pragma once

#include "Runtime/Physics2D/solver/b2TimeStep.h"

class b2Body;
class b2Contact;
class b2Joint;
class b2StackAllocator;
class b2ContactListener;
struct b2ContactVelocityConstraint;

/// The bodies, touching contacts and joints of one island, solved together.
class b2Island
{
public:
    b2Island(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, b2StackAllocator* allocator,
             b2ContactListener* listener);
    ~b2Island();

    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    // Resets only the counts; the arrays and capacities stay, and the old entries are overwritten
    // by later Add calls.
    void Clear()
    {
        bodyCount = 0;
        contactCount = 0;
        jointCount = 0;
    }

    void Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    void SolveTOI(const b2TimeStep& subStep, int32 toiIndexA, int32 toiIndexB);

    void Add(b2Body* body);
    // The order of adding matters, as Report pairs contacts and constraints by index.
    void Add(b2Contact* contact)
    {
        b2Assert(contactCount < contactCapacity);
        contacts[contactCount++] = contact;
    }
    void Add(b2Joint* joint)
    {
        b2Assert(jointCount < jointCapacity);
        joints[jointCount++] = joint;
    }

    void Report(const b2ContactVelocityConstraint* constraints);

    b2StackAllocator* allocator;
    b2ContactListener* listener;
    b2Body** bodies;
    b2Contact** contacts;
    b2Joint** joints;
    // Both state arrays are indexed by a body's islandIndex.
    b2PositionState* positions;
    b2VelocityState* velocities;
    int32 bodyCount;
    int32 jointCount;
    int32 contactCount;
    int32 bodyCapacity;
    int32 contactCapacity;
    int32 jointCapacity;
};
