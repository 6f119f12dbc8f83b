#pragma once

// The engine-facing raycast interface over the physics scene: single and
// all-hits raycasts forward to the manager's scene queries; batches gather the
// shapes inside the box around all their rays once and test each ray only
// against the shapes whose boxes it touches.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Settings/ModuleInterfaces.h"

class PhysXRaycast : public IRaycast
{
public:
    /// Creates the interface and registers it; CleanupClass deletes it.
    static void InitializeClass();
    static void CleanupClass();

    int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& results,
                       unsigned int layerMask, bool collidesWithDynamic, int maxCollisionShapes, int queryTriggerInteraction,
                       bool interiorCollisions) override;
    bool Raycast(const Ray& ray, float distance, int mask, int queryTriggerInteraction, RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float distance, int mask, int queryTriggerInteraction,
                    dynamic_array<RaycastHit, 8>& hits) override;
    Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) override;
    bool HoldsNothingToHit() override;

    /// The shapes inside bounds (at most maxCount, height fields first to
    /// survive the cut) and their boxes, written into the arrays' storage.
    static int BroadPhaseCulling(dynamic_array<physx::PxOverlapHit>& shapes, dynamic_array<AABB>& boxes,
                                 const MinMaxAABB& bounds, int layerMask, bool collidesWithDynamic, int maxCount,
                                 QueryTriggerInteraction qti);
    /// The shapes overlapping the box: filtered ones first, then the height
    /// fields (found whatever their layer) written in reverse at the end.
    static int GetShapes(const AABB& box, int maxCount, physx::PxOverlapHit* out, uint32_t layerMask, bool collidesWithDynamic,
                         QueryTriggerInteraction qti);
    /// The world box of the hit's shape, a little grown.
    static void GetAABB(AABB& out, const physx::PxOverlapHit& hit);
    /// The nearest hit of the ray over the shapes whose boxes it touches;
    /// triggers are never hit.
    static bool Intersect(const Ray& ray, float length, const physx::PxOverlapHit* shapes, const AABB* boxes, int count,
                          BatchedRaycastResult& out, bool interiorCollisions);
};
