#pragma once

// The collisions of one particle store, double-buffered: the update job fills
// the thread array while scripts and messages read the script array; the main
// thread swaps them once all jobs are done.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

namespace Orvel
{
class Component;
}

/// One collision of one particle.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int colliderInstanceID;
    /// The component that receives the collision (the hit object's body or collider).
    int receiverInstanceID;

    ParticleCollisionEvent(const Vector3f& inIntersection, const Vector3f& inNormal, const Vector3f& inVelocity,
                           int colliderID, int receiverID)
        : intersection(inIntersection), normal(inNormal), velocity(inVelocity), colliderInstanceID(colliderID)
        , receiverInstanceID(receiverID)
    {
    }
};

/// The record scripts receive: the event without its receiver.
struct MonoParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int colliderInstanceID;
};
static_assert(sizeof(MonoParticleCollisionEvent) == 40, "the managed ParticleCollisionEvent layout");

/// Orders events by receiver, so that one receiver's events are adjacent.
struct SortCollisionEventsByGameObject
{
    bool operator()(const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) const
    {
        return a.receiverInstanceID < b.receiverInstanceID;
    }
};

struct CollisionEvents
{
    dynamic_array<ParticleCollisionEvent> collisionEvents[2];
    int currentCollisionEventThreadArray = 0;

    /// Frees and empties both arrays.
    void Clear()
    {
        collisionEvents[0].clear_dealloc();
        collisionEvents[1].clear_dealloc();
    }
    /// Appends to the thread array (its capacity doubles, from 1); always true.
    bool AddEvent(const ParticleCollisionEvent& event);
    dynamic_array<ParticleCollisionEvent>& GetCollisionEventThreadArray()
    {
        return collisionEvents[currentCollisionEventThreadArray];
    }
    const dynamic_array<ParticleCollisionEvent>& GetCollisionEventScriptArray() const
    {
        return collisionEvents[(currentCollisionEventThreadArray + 1) % 2];
    }
    int GetCollisionEventCount() const { return (int)GetCollisionEventScriptArray().size(); }
    /// The thread array becomes the script array; the new thread array is freed.
    void SwapCollisionEventArrays();
    void SortCollisionEventThreadArray();
    /// One "OnParticleCollision" pair per receiver of the script array: to the
    /// system's game object with the hit one, and to the hit one with the system's.
    void SendCollisionEvents(Orvel::Component& system) const;
    /// Copies at most capacity events of the game object gameObjectID (a
    /// receiver that no longer exists counts as 0) into output; returns their number.
    int GetCollisionEvents(int gameObjectID, MonoParticleCollisionEvent* output, int capacity) const;
};
