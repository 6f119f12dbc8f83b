#pragma once

// The scene-query object of the physics manager: ray casts, capsule and box
// casts, overlap tests and collections, and rigid-body sweeps against the
// dynamics scene. The manager's query operations of the same names forward to
// it. Queries share preallocated hit buffers and result vectors, so they are
// not reentrant: no query may start from inside another query's callback.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/RaycastHit.h"

class Collider;
class Mesh;
class Ray;

/// Whether a query reports trigger colliders.
/// Every int is a value of this type: numbers outside the enumerators (from
/// stored data and scripts) are held and compared as the integers they are.
enum QueryTriggerInteraction : int
{
    kQueryTriggersGlobalSetting = 0,  // the physics manager's queries-hit-triggers setting
    kQueryTriggersIgnore = 1,
    kQueryTriggersHit = 2
};

/// Whether a query with this choice reports trigger colliders (the manager's
/// setting for 0 and for any value outside 0-2).
bool QueryHitsTriggers(QueryTriggerInteraction qti);

/// The texture coordinate at a hit of the collider: (0, 0) for a null
/// collider and for every collider without texture coordinates.
Vector2f CalculateRaycastTexcoord(Collider* collider, const Vector2f& barycentricUV, const Vector3f& point, uint32_t faceID,
                                  int texcoordChannel);
/// How the texture coordinate of a terrain collider's hit learns the inverse
/// of the terrain's size: true, with the size, for a terrain collider. The
/// terrain physics module installs it (null: none).
typedef bool (*TerrainColliderInvSizeQuery)(const Collider& collider, Vector3f& invSize);
void SetTerrainColliderInvSizeQuery(TerrainColliderInvSizeQuery query);
/// The mesh part of it: the texture coordinates of triangle faceID blended by
/// the barycentric (u, v); channel 1 reads the second channel when the mesh
/// has one. (0, 0) without the channel as two or more floats, or for a
/// triangle the mesh does not have.
Vector2f InterpolateTriangleTexcoord(const Mesh& mesh, uint32_t faceID, const Vector2f& barycentricUV, int texcoordChannel);

namespace Orvel
{
/// The filter of every scene query: leaves out one actor, triggers unless
/// asked for, shapes of bodies that detect no collisions, ignored pairs and
/// layers outside the mask; reports the rest as m_HitType. The post-filter
/// drops hits at distance 0 or less (queries starting inside a shape).
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, physx::PxRigidActor* ignoredActor, uint32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& hitFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

    physx::PxQueryHitType::Enum m_HitType;
    physx::PxRigidActor* m_IgnoredActor;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

class PhysicsQuery
{
public:
    static const int kHitBufferSize = 128;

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

    // The collecting queries with the caller's callback.
    void RaycastInternal(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti,
                         physx::PxRaycastCallback& callback);
    void CapsuleCastInternal(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                             float maxDistance, int layerMask, QueryTriggerInteraction qti, physx::PxSweepCallback& callback);
    void BoxCastInternal(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                         const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti,
                         physx::PxSweepCallback& callback);
    void OverlapSphereInternal(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti,
                               physx::PxOverlapCallback& callback);
    void OverlapBoxInternal(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                            int layerMask, QueryTriggerInteraction qti, physx::PxOverlapCallback& callback);

    /// The touch buffers handed to the layer (kHitBufferSize entries each).
    std::vector<physx::PxSweepHit> m_SweepHitBuffer;
    std::vector<physx::PxRaycastHit> m_RaycastHitBuffer;
    std::vector<physx::PxOverlapHit> m_OverlapHitBuffer;
    /// The results of the collecting overlaps, valid until the next one.
    ColliderResults m_ColliderResults;
    /// The results of the collecting casts and sweeps, valid until the next one.
    HitResults m_HitResults;
};

/// The capsule of a cast or test between two end-point centres: posed
/// half-way, its x axis turned onto point2 - point1.
physx::PxTransform CapsulePose(const Vector3f& point1, const Vector3f& point2, float& halfHeight);
}
