#pragma once

// The 2D world's contact listener: one record per touching pair of colliders,
// kept across steps, and the enter, stay and exit messages sent after each step.

#include <cstdint>
#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

class Rigidbody2D;


/// A touching pair of colliders, also the payload of the collision messages.
struct Collision2D
{
    enum ContactMode : int32_t
    {
        kContactNone = 0,
        kContactEnter = 1,
        kContactExit = 2,
        kContactEnterExit = 3,
        kContactStay = 4,
        kContactRecreate = 5
    };

    Rigidbody2D* m_Rigidbody;
    Rigidbody2D* m_OtherRigidbody;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;
    int32_t m_ContactCount;
    int32_t m_TouchCount;
    b2WorldManifold m_WorldManifold;
    Vector2f m_RelativeVelocity;
    ContactMode m_ContactMode;
    bool m_Flipped;
    bool m_IsTrigger;
    bool m_EnterReported;
    bool m_Enabled;
};

class CollisionListener2D : public b2ContactListener
{
public:
    typedef Collider2D::ColliderPair ColliderPair;
    typedef google::dense_hash_map<ColliderPair, Collision2D, Collider2D::ColliderPairHashFunctor,
                                   std::equal_to<ColliderPair>,
                                   stl_allocator<std::pair<const ColliderPair, Collision2D>, kMemSTL, 16> >
        CollisionMap;

    CollisionListener2D();
    ~CollisionListener2D() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    /// Sends the collision and trigger messages gathered since the last report.
    void ReportCollisions();
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* rigidbody);
    bool IsTouching(Collider2D* collider, Collider2D* other) const;
    bool IsTouchingLayers(Collider2D* collider, int layerMask) const;
    /// Releases the stored pairs.
    void Cleanup();

    const CollisionMap& GetCollisions() const { return m_Collisions; }
    const dynamic_array<Collision2D>& GetReports() const { return m_Reports; }

private:
    void Dispatch(Collision2D& item);

    CollisionMap m_Collisions;
    dynamic_array<Collision2D> m_Reports;
};

/// The managed Collision2D of a collision payload, seen from the receiving
/// side: flipped records swap the two sides and negate the normal and the
/// relative velocity. Null when the engine assembly has no Collision2D class;
/// no contact array without a ContactPoint2D class.
MonoObject* ConvertCollision2DToScripting(Collision2D* collision);
