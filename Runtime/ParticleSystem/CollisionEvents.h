#pragma once

// The collisions of one particle store, double-buffered: the update fills the
// thread array while scripts and messages read the other one. Filling,
// sorting and sending the events belong to the collision module's work; the
// store and the pipeline only swap and clear them here.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystem;

/// One collision of one particle.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int colliderInstanceID;
    int receiverInstanceID;

    ParticleCollisionEvent(const Vector3f& inIntersection, const Vector3f& inNormal, const Vector3f& inVelocity,
                           int colliderID, int receiverID)
        : intersection(inIntersection), normal(inNormal), velocity(inVelocity), colliderInstanceID(colliderID)
        , receiverInstanceID(receiverID)
    {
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
    /// The thread array becomes the script array and the other way round.
    void SwapCollisionEventArrays();
    /// Sends the script array's events to the game objects involved.
    void SendCollisionEvents(ParticleSystem& system) const;
};
