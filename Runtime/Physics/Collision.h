#pragma once

// The record a collision message carries: one reported contact pair of a
// fixed step, with at most 16 of its contact points.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class Collider;
class Rigidbody;

/// One contact point: the pair's colliders, the world position and the normal as reported.
struct ContactPoint
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
};

struct Collision
{
    enum { kMaxContactPoints = 16 };

    /// The pair's events: 4 touch found, 8 touch persists, 16 touch lost.
    uint32_t status = 0;
    /// False while the record goes to the pair's first object, true while it goes to the second.
    bool flipped = false;
    /// The bodies of the pair's actors (null for a static actor).
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    /// The sum of the extracted points' impulses; zero when none were delivered.
    Vector3f impulse = Vector3f(0.0f, 0.0f, 0.0f);
    /// Actor A's linear velocity minus actor B's.
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<ContactPoint> contacts;
};

/// The managed "Collision" object of a record, as the receiver the record is
/// flipped for sees it (rigidbody, collider and contacts of the other side);
/// null for a null record or without the managed class.
MonoObject* ConvertContactToMono(Collision* collision);
