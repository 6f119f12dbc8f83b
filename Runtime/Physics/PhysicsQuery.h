#pragma once

// The scene-query object of the physics manager: ray casts, capsule and box
// casts, overlap tests and collections, and rigid-body sweeps against the
// dynamics scene. The manager's query operations of the same names forward to
// it. Until the physics layer answers scene queries these report no hit.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/RaycastHit.h"

class Collider;
class Ray;

/// Whether a query reports trigger colliders.
enum QueryTriggerInteraction
{
    kQueryTriggersGlobalSetting = 0,  // the physics manager's queries-hit-triggers setting
    kQueryTriggersIgnore = 1,
    kQueryTriggersHit = 2
};

namespace Orvel
{
class PhysicsQuery
{
public:
    typedef std::vector<RaycastHit> HitResults;
    typedef std::vector<Collider*> ColliderResults;

    PhysicsQuery();

    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti);
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& out, int layerMask, QueryTriggerInteraction qti);
    const HitResults& RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti);
    int RaycastNonAlloc(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance, int layerMask,
                        QueryTriggerInteraction qti);

    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float maxDistance, RaycastHit& out, int layerMask, QueryTriggerInteraction qti);
    const HitResults& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                     const Vector3f& direction, float maxDistance, int layerMask,
                                     QueryTriggerInteraction qti);
    int CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                            RaycastHit* buffer, int capacity, float maxDistance, int layerMask,
                            QueryTriggerInteraction qti);
    bool CapsuleTest(Vector3f point1, Vector3f point2, float radius, int layerMask, QueryTriggerInteraction qti);

    bool BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                 const Quaternionf& orientation, float maxDistance, RaycastHit& out, int layerMask,
                 QueryTriggerInteraction qti);
    const HitResults& BoxCastAll(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                 const Quaternionf& orientation, float maxDistance, int layerMask,
                                 QueryTriggerInteraction qti);
    int BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                        RaycastHit* buffer, int capacity, const Quaternionf& orientation, float maxDistance,
                        int layerMask, QueryTriggerInteraction qti);
    bool BoxTest(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                 QueryTriggerInteraction qti);

    bool SphereTest(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti);
    const ColliderResults& OverlapSphere(const Vector3f& center, float radius, int layerMask,
                                         QueryTriggerInteraction qti);
    int OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** buffer, int capacity, int layerMask,
                              QueryTriggerInteraction qti);
    const ColliderResults& OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                      const Quaternionf& orientation, int layerMask, QueryTriggerInteraction qti);
    int OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                           Collider** buffer, int capacity, int layerMask, QueryTriggerInteraction qti);

    bool SweepRigidbodyTest(physx::PxRigidActor& actor, const Vector3f& direction, float maxDistance, RaycastHit& out,
                            int layerMask, QueryTriggerInteraction qti);
    const HitResults& SweepRigidbodyTestAll(physx::PxRigidActor& actor, const Vector3f& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction qti);

    /// The results of the collecting overlaps, valid until the next one.
    ColliderResults m_ColliderResults;
    /// The results of the collecting casts and sweeps, valid until the next one.
    HitResults m_HitResults;
};
}
