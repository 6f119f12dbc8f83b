/*
 * Answers the solver's question whether two fixtures may touch, by running a chain of tests in
 * which the first refusal ends the matter. The fixtures' user data leads back to their colliders,
 * which supply the enabled state, the layer and the effector. A fixture without a collider skips
 * the tests that need one.
 */
#include "Runtime/Physics2D/ContactFilter2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"

namespace
{
bool UsesEffectorMask(const Collider2D* collider)
{
    // The flag, an attached effector and the effector's own mask switch must all be set; otherwise
    // the collider falls back to the layer matrix.
    return collider->GetUsedByEffector() && collider->GetEffector() != nullptr &&
           collider->GetEffector()->m_UseColliderMask;
}

int LayerOf(const Collider2D* collider)
{
    // A collider without a game object counts as layer 0.
    return collider->GetGameObjectPtr() != nullptr ? collider->GetGameObject().GetLayer() : 0;
}
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Static and kinematic bodies meet only through a trigger.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = static_cast<Collider2D*>(fixtureA->GetUserData());
    Collider2D* b = static_cast<Collider2D*>(fixtureB->GetUserData());
    // Enabled colliders only.
    if ((a != nullptr && !a->GetEnabled()) || (b != nullptr && !b->GetEnabled()))
        return false;
    // The effector's mask, else the layer matrix.
    if (a != nullptr && b != nullptr)
    {
        // One side with a mask is enough to bypass the layer matrix for the pair, so a pair
        // ignored in the matrix can still collide here if the effector check accepts it.
        if (UsesEffectorMask(a) || UsesEffectorMask(b))
        {
            if (!Effector2D::CheckEffectorColliderMask(a, b))
                return false;
        }
        else if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        {
            if (settings->GetIgnoreLayerCollision(LayerOf(a), LayerOf(b)))
                return false;
        }
    }
    // Pairs the manager ignores do not collide (pairs without two distinct colliders always do).
    if (a == b || a == nullptr || b == nullptr)
        return true;
    Physics2DManager* manager = GetPhysicsManager2D();
    // Without a manager there is no ignore list to ask, so the pair collides.
    return manager == nullptr || !manager->GetIgnoreCollision(a, b);
}
