#pragma once

// The steps the pushing effector kinds share on the body of a contact record:
// waking, forces at a point or the centre, the collider point of a fixture,
// the linear and angular drag, and the normal of a record's contact.

#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Math.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2Shape.h"

inline float ClampEffectorValue2D(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

inline void WakeEffectorBody2D(b2Body* body)
{
    if (!body->IsAwake())
        body->SetAwake(true);
}

inline void ApplyEffectorForceAtPoint2D(b2Body* body, const b2Vec2& force, const b2Vec2& point)
{
    if (body->GetType() != b2_dynamicBody)
        return;
    WakeEffectorBody2D(body);
    body->force += force;
    const b2Vec2 arm = point - body->GetWorldCenter();
    body->torque += arm.x * force.y - arm.y * force.x;
}

inline void ApplyEffectorForceAtCentre2D(b2Body* body, const b2Vec2& force)
{
    if (body->GetType() != b2_dynamicBody)
        return;
    WakeEffectorBody2D(body);
    body->force += force;
}

/// The centre of the world bounding box of the fixture's shape for one child.
inline b2Vec2 EffectorColliderPoint2D(const b2Fixture* fixture, int childIndex, const b2Body* body)
{
    b2AABB box;
    fixture->GetShape()->ComputeAABB(&box, body->GetTransform(), childIndex);
    return 0.5f * (box.lowerBound + box.upperBound);
}

/// Linear, then angular drag; kinematic bodies are damped too, static ones never.
inline void ApplyEffectorDrag2D(b2Body* body, float drag, float angularDrag, float timeStep)
{
    if (body->GetType() == b2_staticBody)
        return;
    if (drag > 0.0f)
    {
        const b2Vec2 v = (1.0f / (1.0f + drag * timeStep)) * body->linearVelocity;
        if (v.x * v.x + v.y * v.y > 0.0f)
            WakeEffectorBody2D(body);
        body->linearVelocity = v;
    }
    if (angularDrag > 0.0f && !body->IsFixedRotation())
    {
        const float w = body->angularVelocity * (1.0f / (1.0f + angularDrag * timeStep));
        if (w * w > 0.0f)
            WakeEffectorBody2D(body);
        body->angularVelocity = w;
    }
}

/// The world manifold of a record's contact and its normal pointing from the
/// effector's collider towards the other one; false (normal zero) when the
/// manifold holds no point, as for a pair with a trigger.
inline bool EffectorContactNormal2D(const Effector2D::EffectorContact& record, b2WorldManifold& worldManifold,
                                    b2Vec2& normal)
{
    worldManifold.normal.SetZero();
    for (b2Vec2& point : worldManifold.points)
        point.SetZero();
    normal.SetZero();
    const b2Contact* contact = record.contact;
    if (contact->GetManifold()->pointCount <= 0)
        return false;
    contact->GetWorldManifold(&worldManifold);
    normal = record.effectorIsFixtureA ? worldManifold.normal : -worldManifold.normal;
    return true;
}
