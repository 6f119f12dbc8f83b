#include "Runtime/Physics/PhysicsQuery.h"

namespace Orvel
{
namespace
{
const size_t kReservedResults = 128;
}

PhysicsQuery::PhysicsQuery()
{
    m_ColliderResults.reserve(kReservedResults);
    m_HitResults.reserve(kReservedResults);
}

// The physics layer has no scene queries yet: every query reports nothing, and
// the collecting ones hand back their emptied result vector.

bool PhysicsQuery::RaycastTest(const Ray&, float, int, QueryTriggerInteraction)
{
    return false;
}

bool PhysicsQuery::Raycast(const Ray&, float, RaycastHit&, int, QueryTriggerInteraction)
{
    return false;
}

const PhysicsQuery::HitResults& PhysicsQuery::RaycastAll(const Ray&, float, int, QueryTriggerInteraction)
{
    m_HitResults.clear();
    return m_HitResults;
}

int PhysicsQuery::RaycastNonAlloc(const Ray&, RaycastHit*, int, float, int, QueryTriggerInteraction)
{
    return 0;
}

bool PhysicsQuery::CapsuleCast(const Vector3f&, const Vector3f&, float, const Vector3f&, float, RaycastHit&, int,
                               QueryTriggerInteraction)
{
    return false;
}

const PhysicsQuery::HitResults& PhysicsQuery::CapsuleCastAll(const Vector3f&, const Vector3f&, float, const Vector3f&,
                                                             float, int, QueryTriggerInteraction)
{
    m_HitResults.clear();
    return m_HitResults;
}

int PhysicsQuery::CapsuleCastNonAlloc(const Vector3f&, const Vector3f&, float, const Vector3f&, RaycastHit*, int, float,
                                      int, QueryTriggerInteraction)
{
    return 0;
}

bool PhysicsQuery::CapsuleTest(Vector3f, Vector3f, float, int, QueryTriggerInteraction)
{
    return false;
}

bool PhysicsQuery::BoxCast(const Vector3f&, const Vector3f&, const Vector3f&, const Quaternionf&, float, RaycastHit&,
                           int, QueryTriggerInteraction)
{
    return false;
}

const PhysicsQuery::HitResults& PhysicsQuery::BoxCastAll(const Vector3f&, const Vector3f&, const Vector3f&,
                                                         const Quaternionf&, float, int, QueryTriggerInteraction)
{
    m_HitResults.clear();
    return m_HitResults;
}

int PhysicsQuery::BoxCastNonAlloc(const Vector3f&, const Vector3f&, const Vector3f&, RaycastHit*, int,
                                  const Quaternionf&, float, int, QueryTriggerInteraction)
{
    return 0;
}

bool PhysicsQuery::BoxTest(const Vector3f&, const Vector3f&, const Quaternionf&, int, QueryTriggerInteraction)
{
    return false;
}

bool PhysicsQuery::SphereTest(const Vector3f&, float, int, QueryTriggerInteraction)
{
    return false;
}

const PhysicsQuery::ColliderResults& PhysicsQuery::OverlapSphere(const Vector3f&, float, int, QueryTriggerInteraction)
{
    m_ColliderResults.clear();
    return m_ColliderResults;
}

int PhysicsQuery::OverlapSphereNonAlloc(const Vector3f&, float, Collider**, int, int, QueryTriggerInteraction)
{
    return 0;
}

const PhysicsQuery::ColliderResults& PhysicsQuery::OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int,
                                                              QueryTriggerInteraction)
{
    m_ColliderResults.clear();
    return m_ColliderResults;
}

int PhysicsQuery::OverlapBoxNonAlloc(const Vector3f&, const Vector3f&, const Quaternionf&, Collider**, int, int,
                                     QueryTriggerInteraction)
{
    return 0;
}

bool PhysicsQuery::SweepRigidbodyTest(physx::PxRigidActor&, const Vector3f&, float, RaycastHit&, int,
                                      QueryTriggerInteraction)
{
    return false;
}

const PhysicsQuery::HitResults& PhysicsQuery::SweepRigidbodyTestAll(physx::PxRigidActor&, const Vector3f&, float, int,
                                                                    QueryTriggerInteraction)
{
    m_HitResults.clear();
    return m_HitResults;
}
}
