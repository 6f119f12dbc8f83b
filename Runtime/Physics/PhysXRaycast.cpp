/*
 * Answers ray queries against the PhysX scene in two ways. Single rays and all-hits queries go to
 * the physics manager, while a batch collects the shapes near all its rays with one overlap query
 * and then tests each ray against that short list. The shape list and the list of world boxes run
 * in parallel, so an index means the same shape in both. Cheap box tests come before each exact
 * raycast, and the nearest accepted hit per ray is kept.
 */
#include "Runtime/Physics/PhysXRaycast.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
const float kBoxPadding = 0.00001f;

Vector3f AbsVector(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

/// The broad phase of a batch: an overlap pre-filter that reports nothing and
/// records the candidates instead; height fields whatever the filter says.
class CollectBroadphaseTerrain : public Orvel::CastFilter
{
public:
    // The shapes buffer belongs to the caller and must have room for capacity entries. Height
    // fields go into a separate list that can grow, so a full buffer does not lose them at this
    // stage.
    CollectBroadphaseTerrain(uint32_t layerMask, bool hitTriggers, PxOverlapHit* shapes, int capacity)
        : CastFilter(PxQueryHitType::eTOUCH, nullptr, layerMask, hitTriggers), m_Terrains(kMemTempAlloc),
          m_Shapes(shapes), m_Capacity(capacity), m_Count(0)
    {
        m_Terrains.reserve(capacity > 0 ? (size_t)capacity : 0);
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& hitFlags) override
    {
        PxOverlapHit hit;
        hit.actor = const_cast<PxRigidActor*>(actor);
        hit.shape = const_cast<PxShape*>(shape);
        // Height fields are taken before the capacity, layer and trigger tests, so none of those
        // can drop them here.
        if (shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD)
            m_Terrains.push_back(hit);
        else if (m_Count < m_Capacity && CastFilter::preFilter(filterData, shape, actor, hitFlags) != PxQueryHitType::eNONE)
            m_Shapes[m_Count++] = hit;
        // Rejecting the shape skips PhysX's exact overlap test and keeps the query going to the
        // next one. The recorded shapes are therefore candidates that may lie slightly outside the
        // box.
        return PxQueryHitType::eNONE;
    }

    dynamic_array<PxOverlapHit> m_Terrains;
    PxOverlapHit* m_Shapes;
    int m_Capacity;
    int m_Count;
};
}

void PhysXRaycast::InitializeClass()
{
    SetRaycastInterface(new PhysXRaycast());
}

void PhysXRaycast::CleanupClass()
{
    delete GetRaycastInterface();
    SetRaycastInterface(nullptr);
}

bool PhysXRaycast::Raycast(const Ray& ray, float distance, int mask, int queryTriggerInteraction, RaycastHit& hit)
{
    return GetPhysicsManager().Raycast(ray, distance, hit, mask, (QueryTriggerInteraction)queryTriggerInteraction);
}

void PhysXRaycast::RaycastAll(const Ray& ray, float distance, int mask, int queryTriggerInteraction,
                              dynamic_array<RaycastHit, 8>& hits)
{
    const PhysicsManager::HitResults& found =
        GetPhysicsManager().RaycastAll(ray, distance, mask, (QueryTriggerInteraction)queryTriggerInteraction);
    for (const RaycastHit& h : found)
        hits.push_back(h);
}

bool PhysXRaycast::HoldsNothingToHit()
{
    // Asked every frame by the mouse events: the first rigid actor settles it
    // (a count would walk them all).
    const physx::PxScene* scene = GetDynamicsScene();
    physx::PxActor* first = nullptr;
    return scene == nullptr ||
           scene->getActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC |
                                physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC,
                            &first, 1) == 0;
}

// A collider attached to a rigidbody reports the body's object, so a hit on a child collider
// resolves to the parent that carries the body.
Orvel::GameObject* PhysXRaycast::GetGameObjectForRaycastHit(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

// Fills out with ordinary shapes from the front and height fields from the back, and returns how
// many entries are valid. The result never exceeds maxCount, and out must have at least that many
// elements.
int PhysXRaycast::GetShapes(const AABB& box, int maxCount, PxOverlapHit* out, uint32_t layerMask, bool collidesWithDynamic,
                            QueryTriggerInteraction qti)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr || maxCount <= 0)
        return 0;
    CollectBroadphaseTerrain filter(layerMask, QueryHitsTriggers(qti), out, maxCount);
    // Static actors are searched in every case, dynamic ones on request. Without ePREFILTER the
    // filter would not be called and no candidates would be recorded.
    const PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | (collidesWithDynamic ? PxQueryFlag::eDYNAMIC : 0);
    // PhysX needs no room of its own in out: the filter rejects every shape, so no touches are
    // written over the entries it records there.
    PxOverlapBuffer hits(out, 1);
    scene->overlap(PxBoxGeometry(ToPx(box.m_Extent)), PxTransform(ToPx(box.m_Center)), hits, PxQueryFilterData(PxFilterData(), flags), &filter);
    const int terrains = (int)filter.m_Terrains.size();
    const int count = std::min(filter.m_Count + terrains, maxCount);
    // When space runs out, height fields replace the last ordinary shapes. With maxCount 4, 3
    // shapes and 2 height fields, count is 4: the height fields land in out[3] and out[2], and the
    // third shape is overwritten.
    for (int k = 0; k < std::min(terrains, maxCount); ++k)
        out[count - 1 - k] = filter.m_Terrains[(size_t)k];
    return count;
}

void PhysXRaycast::GetAABB(AABB& out, const PxOverlapHit& hit)
{
    const PxBounds3 b = PxShapeExt::getWorldBounds(*hit.shape, *hit.actor, 1.0f);
    out.m_Center = FromPx((b.minimum + b.maximum) * 0.5f);
    // The padding gives flat shapes, such as an axis-aligned plane of triangles, a box with some
    // thickness, so that rounding does not make the box tests miss them.
    out.m_Extent = FromPx((b.maximum - b.minimum) * 0.5f) + Vector3f(kBoxPadding, kBoxPadding, kBoxPadding);
}

// Both arrays must already hold at least maxCount elements, since the results are written by
// pointer and index without resizing.
int PhysXRaycast::BroadPhaseCulling(dynamic_array<PxOverlapHit>& shapes, dynamic_array<AABB>& boxes, const MinMaxAABB& bounds,
                                    int layerMask, bool collidesWithDynamic, int maxCount, QueryTriggerInteraction qti)
{
    const AABB box(bounds);
    const int count = GetShapes(box, maxCount, shapes.data(), (uint32_t)layerMask, collidesWithDynamic, qti);
    for (int i = 0; i < count; ++i)
        GetAABB(boxes[(size_t)i], shapes[(size_t)i]);
    return count;
}

// Finds the nearest hit of one ray among the candidates. The direction must be of unit length,
// because length alone sets the reach. Write to out happens as nearer hits turn up, so its content
// counts only when the result is true.
bool PhysXRaycast::Intersect(const Ray& ray, float length, const PxOverlapHit* shapes, const AABB* boxes, int count,
                             BatchedRaycastResult& out, bool interiorCollisions)
{
    const Vector3f half = ray.GetDirection() * (length * 0.5f);
    // The box spans the segment from end to end. A ray from the origin along x with length 10 gets
    // centre (5, 0, 0) and half-size (5, 0, 0) plus the padding, which keeps it from being flat in
    // y and z.
    const AABB rayBox(ray.GetOrigin() + half, AbsVector(half) + Vector3f(kBoxPadding, kBoxPadding, kBoxPadding));
    const PxHitFlags flags = interiorCollisions ? (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL)
                                                : (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    // PhysX reports distance 0 when a ray starts inside a solid shape. A limit of -1 lets that hit
    // through, while a limit of 0 rejects it.
    const float minDistance = interiorCollisions ? -1.0f : 0.0f;
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        if (shapes[i].shape == nullptr || !IntersectAABBAABBInclusive(rayBox, boxes[i]))
            continue;
        PxRaycastHit hit;
        if (PxShapeExt::raycast(*shapes[i].shape, *shapes[i].actor, ToPx(ray.GetOrigin()), ToPx(ray.GetDirection()), length, flags,
                                1, &hit) == 0 ||
            !(hit.distance > minDistance))
            continue;
        const Vector3f point = FromPx(hit.position);
        const Vector3f d = point - ray.GetOrigin();
        // Hits are ranked by the squared distance to the hit point, which works in both modes, as
        // the distance is not requested for interior collisions. Squares order the same way as the
        // distances and need no root.
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // Written as a negation so that a NaN distance is skipped as well. On a tie the earlier
        // candidate stays.
        if (!(squared < best))
            continue;
        Collider* collider = static_cast<Collider*>(shapes[i].shape->userData);
        // Triggers never count as a batch hit, even if the interaction setting let them into the
        // candidate list. The test comes before best is updated, so a trigger does not hide a
        // solid shape behind it.
        if (collider == nullptr || (collider->SupportsTrigger() && collider->GetIsTrigger()))
            continue;
        Rigidbody* body = collider->GetRigidbody();
        out.colliderInstanceID = collider->GetInstanceID();
        // Without a rigidbody the collider's own ID is stored, so the two IDs are then equal.
        out.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
        out.point = point;
        out.normal = FromPx(hit.normal);
        best = squared;
    }
    return best < std::numeric_limits<float>::infinity();
}

// Writes one result per ray that hits, packed at the front of results, and returns their number.
// The caller must size results for up to one entry per ray, as it is not grown here.
int PhysXRaycast::BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& results,
                                 unsigned int layerMask, bool collidesWithDynamic, int maxCollisionShapes,
                                 int queryTriggerInteraction, bool interiorCollisions)
{
    // Particle update jobs query from several threads at once; the world's
    // query state is not made for that, so one batch runs at a time.
    static std::mutex s_BatchIntersectMutex;
    std::lock_guard<std::mutex> batchLock(s_BatchIntersectMutex);
    if (maxCollisionShapes <= 0)
        return 0;
    MinMaxAABB bounds = IRaycast::ComputeBatchAABB(rays.data(), rays.size());
    const Vector3f pad(kBoxPadding, kBoxPadding, kBoxPadding);
    // Rays that all lie in one plane would give bounds with no thickness; the padding keeps the
    // overlap box from being flat.
    bounds.m_Min = bounds.m_Min - pad;
    bounds.m_Max = bounds.m_Max + pad;
    dynamic_array<PxOverlapHit> shapes(kMemTempAlloc);
    dynamic_array<AABB> boxes(kMemTempAlloc);
    shapes.resize_uninitialized((size_t)maxCollisionShapes);
    boxes.resize_uninitialized((size_t)maxCollisionShapes);
    if (shapes.size() != (size_t)maxCollisionShapes || boxes.size() != (size_t)maxCollisionShapes)
        return 0;  // out of memory, already reported
    const int n = GetShapes(AABB(bounds), maxCollisionShapes, shapes.data(), layerMask, collidesWithDynamic,
                            (QueryTriggerInteraction)queryTriggerInteraction);
    if (n == 0)
        return 0;
    for (int i = 0; i < n; ++i)
        GetAABB(boxes[(size_t)i], shapes[(size_t)i]);
    int count = 0;
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const BatchedRaycast& r = rays[i];
        // Rejects rays that touch no candidate box before the square root and the exact tests are
        // spent on them.
        if (!IRaycast::IntersectAny(r, boxes.data(), (size_t)n))
            continue;
        const Vector3f d = r.to - r.from;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Protects the division below: a ray whose ends coincide has no direction.
        if (length <= 0.000001f)
            continue;
        // The slot is kept only on a hit, otherwise the next ray reuses it. If rays 0 and 2 hit
        // and ray 1 misses, results[0] and results[1] carry ray indices 0 and 2, and the count is
        // 2.
        BatchedRaycastResult& result = results[(size_t)count];
        if (Intersect(Ray(r.from, d / length), length, shapes.data(), boxes.data(), n, result, interiorCollisions))
        {
            result.rayIndex = (uint32_t)i;
            ++count;
        }
    }
    return count;
}
