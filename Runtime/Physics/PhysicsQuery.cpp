/*
 * Answers scene queries (rays, capsule and box sweeps, overlaps, rigid-body sweeps) by handing a
 * shape, a set of query flags and a CastFilter to the PhysX scene. Yes/no and nearest-hit queries
 * filter as blocking hits and read the single block back. The collecting ones filter as touches,
 * which PhysX delivers in batches to a callback that appends to a member vector or fills the
 * caller's array. The touch buffers and result vectors are members shared between queries, so a
 * returned reference holds only until the next query that fills the same vector. Without a
 * dynamics scene a query reports nothing.
 */
#include "Runtime/Physics/PhysicsQuery.h"

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

// Turns the three-way choice into a plain yes or no. MakeFilter calls it once per query, so the
// global setting is read before the traversal and not again for each shape.
bool QueryHitsTriggers(QueryTriggerInteraction qti)
{
    if (qti == kQueryTriggersIgnore)
        return false;
    if (qti == kQueryTriggersHit)
        return true;
    // The global setting, also for values outside the three known ones.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager there is no setting to read, and triggers are left out.
    return manager != nullptr && manager->GetQueriesHitTriggers();
}

namespace
{
// Null until a terrain query is installed; up to then a terrain hit gets (0, 0) like other
// colliders without coordinates.
TerrainColliderInvSizeQuery gTerrainColliderInvSize = nullptr;
}

void SetTerrainColliderInvSizeQuery(TerrainColliderInvSizeQuery query)
{
    gTerrainColliderInvSize = query;
}

// Picks the source of the coordinate by collider type: a mesh collider uses faceID and the
// barycentric pair, a terrain collider only the world-space hit point. The mesh test comes first
// and returns in both of its outcomes, so a mesh collider never reaches the terrain query.
Vector2f CalculateRaycastTexcoord(Collider* collider, const Vector2f& barycentricUV, const Vector3f& point, uint32_t faceID,
                                  int texcoordChannel)
{
    if (collider == nullptr)
        return Vector2f(0.0f, 0.0f);
    if (collider->IsDerivedFrom(ClassTraits_MeshCollider::kClassID))
    {
        // The cast is valid only because of the class check above. A collider can be without a
        // mesh, hence the null test on the result.
        Mesh* mesh = static_cast<MeshCollider*>(collider)->GetSharedMesh();
        return mesh != nullptr ? InterpolateTriangleTexcoord(*mesh, faceID, barycentricUV, texcoordChannel)
                               : Vector2f(0.0f, 0.0f);
    }
    // A terrain collider: the hit's place across the terrain, 0 to 1.
    Vector3f invSize;
    // The order matters: the game object is checked before GetGameObject() is used below, and
    // invSize is read only after the query has returned true and filled it.
    if (gTerrainColliderInvSize != nullptr && collider->GetGameObjectPtr() != nullptr &&
        gTerrainColliderInvSize(*collider, invSize))
    {
        const Vector3f p = collider->GetGameObject().GetComponentTransform().GetPosition();
        // Only the position of the transform counts, not its rotation or scale, and the height is
        // dropped. With the terrain at x = 50 and an inverse size of 0.01, a hit at x = 75 gives
        // (75 - 50) * 0.01 = 0.25.
        return Vector2f((point.x - p.x) * invSize.x, (point.z - p.z) * invSize.z);
    }
    // Other colliders have no texture coordinates.
    return Vector2f(0.0f, 0.0f);
}

// Looks up the three vertex indices of the face, reads a float pair for each from the vertex data
// and blends them. Each failed check ends in (0, 0), so a caller can't tell a failure from a real
// coordinate of (0, 0).
Vector2f InterpolateTriangleTexcoord(const Mesh& mesh, uint32_t faceID, const Vector2f& uv, int texcoordChannel)
{
    const VertexData& data = mesh.GetVertexData();
    // Channel 1 falls back to the first channel when the mesh lacks the second. Any other number,
    // negative ones included, reads the first.
    const int channel = (texcoordChannel == 1 && data.HasChannel(kShaderChannelTexCoord1)) ? kShaderChannelTexCoord1
                                                                                          : kShaderChannelTexCoord0;
    uint32_t triangle[3];
    if (!data.HasChannel((ShaderChannel)channel) || !mesh.ExtractTriangle(faceID, triangle))
        return Vector2f(0.0f, 0.0f);
    const ChannelInfo& info = data.GetChannel(channel);
    const uint8_t* base = data.GetChannelPointer(channel);
    // The loop below reads two floats through a raw pointer, so other formats and one-component
    // channels must be turned away here.
    if (info.format != kChannelFormatFloat || info.dimension < 2 || base == nullptr)
        return Vector2f(0.0f, 0.0f);
    const unsigned stride = data.GetChannelStride(channel);
    Vector2f t[3];
    for (int i = 0; i < 3; ++i)
    {
        // Guards the raw read against an index past the end of the vertex data.
        if (triangle[i] >= data.GetVertexCount())
            return Vector2f(0.0f, 0.0f);
        // The stride is the step from one vertex to the next in bytes, so the offset is applied to
        // a byte pointer before the cast to float. Widening the index to size_t first keeps the
        // product from wrapping at 32 bits on 64-bit platforms.
        const float* f = reinterpret_cast<const float*>(base + (size_t)triangle[i] * stride);
        t[i] = Vector2f(f[0], f[1]);
    }
    // The weights add up to 1, and the first vertex takes what u and v leave over. For (u, v) =
    // (0.25, 0.5) the vertices weigh 0.25, 0.25 and 0.5.
    return t[0] * (1.0f - uv.x - uv.y) + t[1] * uv.x + t[2] * uv.y;
}

namespace Orvel
{
namespace
{
// Query flags and hit flags of the query set-ups.
const PxQueryFlags kTestRay = 0x1F;      // static, dynamic, pre-filter, post-filter, any hit
// With the post-filter on, hits at distance 0 or less are dropped, so a cast doesn't report a
// shape it starts in.
const PxQueryFlags kCast = 0x0F;         // static, dynamic, pre-filter, post-filter
// Without the post-filter flag postFilter isn't called, so the collecting capsule and box casts
// keep touches at distance 0. Overlaps must leave it out as well, since their hits carry no
// distance for it to read.
const PxQueryFlags kCollect = 0x07;      // static, dynamic, pre-filter
// Any hit ends the traversal at the first accepted shape and returns it as the block, which is why
// the overlap tests read hasBlock even though blocking is otherwise switched off.
const PxQueryFlags kTestOverlap = 0x37;  // static, dynamic, pre-filter, any hit, no block
const PxHitFlags kHitFlags = 0x0F;       // position, normal, distance, uv
const PxHitFlags kSweepAllFlags = 0x8F;  // the same, on both sides of mesh triangles

// Rays and body sweeps take +infinity as the largest finite distance.
float ClampInfinity(float distance)
{
    // Only positive infinity is replaced; all other values, negative or NaN included, pass through
    // unchanged.
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

// The zero filter data switches off PhysX's own word-by-word filter test, which leaves the
// decision to CastFilter. The same zero data reaches preFilter as its filterData argument.
PxQueryFilterData FilterData(PxQueryFlags flags)
{
    return PxQueryFilterData(PxFilterData(), flags);
}

// The mask is cast to unsigned so that its bits can be tested without sign trouble: -1 becomes all
// 32 layers. With no ignored actor the null pointer matches no actor in the filter.
CastFilter MakeFilter(PxQueryHitType::Enum type, int layerMask, QueryTriggerInteraction qti, PxRigidActor* ignored = nullptr)
{
    return CastFilter(type, ignored, (uint32_t)layerMask, QueryHitsTriggers(qti));
}

// Relies on each shape's userData holding its Collider pointer. A hit without a shape gives null,
// which the overlap callbacks store like any other result.
Collider* ColliderOf(const PxQueryHit& hit)
{
    return hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
}

// Hit callbacks over the query object's buffers: the collecting forms append
// every touch to a result vector; the NonAlloc forms fill the caller's buffer
// and stop the query when it is full with touches left over.
template<class Base, class Hit>
class AppendHits : public Base
{
public:
    // The buffer must have room for kHitBufferSize entries, as that size is what PhysX is told.
    // The base class fills it and calls processTouches when it is full and once more for the
    // remainder.
    AppendHits(Hit* buffer, PhysicsQuery::HitResults* results) : Base(buffer, PhysicsQuery::kHitBufferSize), m_Results(results) {}
    PxAgain processTouches(const Hit* buffer, PxU32 count) override
    {
        // A query may deliver several batches, so this adds to what is already there; 300 touches
        // could come as 128, 128 and 44. Clearing the vector is the caller's job, before the query
        // starts.
        m_Results->reserve(m_Results->size() + count);
        for (PxU32 i = 0; i < count; ++i)
        {
            m_Results->emplace_back();
            PxToRaycastHit(buffer[i], m_Results->back());
        }
        // True asks PhysX to go on, so the number of results has no upper limit here.
        return true;
    }
    // Not owned; points at the query object's vector and must outlive the callback.
    PhysicsQuery::HitResults* m_Results;
};

// Uses two arrays: PhysX writes its touches to the query object's buffer, and they are converted
// from there into the caller's array. The count runs on across batches.
template<class Base, class Hit>
class StoreHits : public Base
{
public:
    StoreHits(Hit* touches, RaycastHit* buffer, int capacity)
        : Base(touches, PhysicsQuery::kHitBufferSize), m_Buffer(buffer), m_Capacity(capacity), m_Count(0)
    {
    }
    PxAgain processTouches(const Hit* buffer, PxU32 count) override
    {
        PxU32 i = 0;
        for (; i < count && m_Count < m_Capacity; ++i)
            PxToRaycastHit(buffer[i], m_Buffer[m_Count++]);
        // False stops the query once a touch had to be left out. With a capacity of 200, a batch
        // of 128 fits and returns true; a second batch of 100 stores 72 and returns false. An
        // array filled exactly returns true, and a further batch then stores nothing and stops.
        return i == count;
    }
    RaycastHit* m_Buffer;
    int m_Capacity;
    int m_Count;
};

// The second argument is the PhysX hit type, so rays and sweeps share the templates and differ
// only in which hit is passed to PxToRaycastHit.
typedef AppendHits<PxRaycastCallback, PxRaycastHit> RaycastCallback;
typedef StoreHits<PxRaycastCallback, PxRaycastHit> RaycastCallbackNonAlloc;
typedef AppendHits<PxSweepCallback, PxSweepHit> SweepCallback;
typedef StoreHits<PxSweepCallback, PxSweepHit> SweepCallbackNonAlloc;

// The overlap form of AppendHits: an overlap has no position or distance, so only the collider is
// kept. A collider with several shapes would be listed once per touching shape, as nothing here
// removes duplicates.
class OverlapCallback : public PxOverlapCallback
{
public:
    OverlapCallback(PxOverlapHit* buffer, PhysicsQuery::ColliderResults* results)
        : PxOverlapCallback(buffer, PhysicsQuery::kHitBufferSize), m_Results(results)
    {
    }
    PxAgain processTouches(const PxOverlapHit* buffer, PxU32 count) override
    {
        m_Results->reserve(m_Results->size() + count);
        for (PxU32 i = 0; i < count; ++i)
            m_Results->push_back(ColliderOf(buffer[i]));
        return true;
    }
    PhysicsQuery::ColliderResults* m_Results;
};

// The overlap form of StoreHits, with the same rule for stopping. With a capacity of 0 or less it
// stores nothing and the first batch ends the query.
class OverlapCallbackNonAlloc : public PxOverlapCallback
{
public:
    OverlapCallbackNonAlloc(PxOverlapHit* touches, Collider** buffer, int capacity)
        : PxOverlapCallback(touches, PhysicsQuery::kHitBufferSize), m_Buffer(buffer), m_Capacity(capacity), m_Count(0)
    {
    }
    PxAgain processTouches(const PxOverlapHit* buffer, PxU32 count) override
    {
        PxU32 i = 0;
        for (; i < count && m_Count < m_Capacity; ++i)
            m_Buffer[m_Count++] = ColliderOf(buffer[i]);
        return i == count;
    }
    Collider** m_Buffer;
    int m_Capacity;
    int m_Count;
};

// May be null, so each query checks the result before using it.
PxScene* Scene()
{
    return GetDynamicsScene();
}

// Gives null for static actors and for articulation links, as only the rigid-dynamic type is
// accepted. The body sweeps then report no hit.
PxRigidBody* BodyOf(PxRigidActor& actor)
{
    return actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC ? static_cast<PxRigidBody*>(&actor) : nullptr;
}
}

// ---- filter ------------------------------------------------------------------------
PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags&)
{
    // A body sweep passes its own actor here; otherwise the body would hit the shapes it is made
    // of.
    if (actor == m_IgnoredActor)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // userData is read as a Rigidbody only for dynamic actors. On other actor types it isn't
    // touched, and a dynamic actor without one goes on to the next tests.
    if (actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC && actor->userData != nullptr &&
        !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        if (manager->GetIgnoreCollision(&filterData, &shapeData))
            return PxQueryHitType::eNONE;
    // The low five bits of word0 are the shape's layer, and the & 31 also keeps the shift within
    // the 32 bits of the mask. Layer 8 tests bit 256, so a mask of 256 lets it through and a mask
    // of 255 doesn't.
    if ((m_LayerMask & (1u << (shapeData.word0 & 31))) == 0)
        return PxQueryHitType::eNONE;
    // As a block, the shape competes to be the single nearest hit; as a touch, it is collected and
    // the query carries on past it.
    return m_HitType;
}

PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // The cast holds for ray and sweep hits, which derive from PxLocationHit. Overlap hits don't,
    // so this must not run for overlap queries.
    return static_cast<const PxLocationHit&>(hit).distance > 0.0f ? m_HitType : PxQueryHitType::eNONE;
}

// PhysX capsules lie along their own x axis, so the pose has to turn that axis onto the segment.
// halfHeight is half the distance between the end-cap centres, without the radius. For (0, 0, 0)
// and (0, 2, 0) it is 1, the centre is (0, 1, 0), and the rotation is a quarter turn about z.
PxTransform CapsulePose(const Vector3f& point1, const Vector3f& point2, float& halfHeight)
{
    const Vector3f d = point2 - point1;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    halfHeight = length * 0.5f;
    const Vector3f centre = (point1 + point2) * 0.5f;
    // Shortest arc from the x axis onto d.
    const float w = d.x + length;
    // The vector part is the cross product of the x axis and d, and w is their dot product plus
    // the length. When d points along -x both vanish and no axis is defined, so a half turn about
    // z is used. Equal end points also land here, with a halfHeight of 0.
    PxQuat q = w < 0.0001f ? PxQuat(0.0f, 0.0f, 1.0f, 0.0f) : PxQuat(0.0f, -d.z, d.y, w);
    const float qLength = std::sqrt(q.magnitudeSquared());
    if (qLength != 0.0f)
        q = PxQuat(q.x / qLength, q.y / qLength, q.z / qLength, q.w / qLength);
    return PxTransform(ToPx(centre), q);
}

// ---- query object ----------------------------------------------------------------------
PhysicsQuery::PhysicsQuery()
    : m_SweepHitBuffer(kHitBufferSize), m_RaycastHitBuffer(kHitBufferSize), m_OverlapHitBuffer(kHitBufferSize)
{
    // The hit buffers are sized, because PhysX writes into them directly; the result vectors are
    // only reserved. Up to 128 results then need no allocation, and larger sets grow the vector.
    m_ColliderResults.reserve(kHitBufferSize);
    m_HitResults.reserve(kHitBufferSize);
}

// Asks only whether something is hit: no hit details are requested and the first accepted shape
// ends the search, so the block need not be the nearest one.
bool PhysicsQuery::RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxRaycastBuffer hit;
    scene->raycast(ToPx(ray.GetOrigin()), ToPx(ray.GetDirection()), ClampInfinity(maxDistance), hit, 0, FilterData(kTestRay),
                   &filter);
    return hit.hasBlock;
}

// Finds the nearest accepted hit. out is written only when the result is true and otherwise keeps
// its old content.
bool PhysicsQuery::Raycast(const Ray& ray, float maxDistance, RaycastHit& out, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxRaycastBuffer hit;
    scene->raycast(ToPx(ray.GetOrigin()), ToPx(ray.GetDirection()), ClampInfinity(maxDistance), hit, kHitFlags,
                   FilterData(kCast), &filter);
    if (!hit.hasBlock)
        return false;
    PxToRaycastHit(hit.block, out);
    return true;
}

// Shared by the collecting ray casts. The callback decides where the touches go and when to stop;
// without a scene it is never called.
void PhysicsQuery::RaycastInternal(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti,
                                   PxRaycastCallback& callback)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter = MakeFilter(PxQueryHitType::eTOUCH, layerMask, qti);
    scene->raycast(ToPx(ray.GetOrigin()), ToPx(ray.GetDirection()), ClampInfinity(maxDistance), callback, kHitFlags,
                   FilterData(kCast), &filter);
}

const PhysicsQuery::HitResults& PhysicsQuery::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                         QueryTriggerInteraction qti)
{
    // Cleared before the scene is looked up, so a missing scene gives an empty result and not the
    // hits of an earlier query. The hits stay in the order PhysX reports them, not sorted by
    // distance.
    m_HitResults.clear();
    RaycastCallback callback(m_RaycastHitBuffer.data(), &m_HitResults);
    RaycastInternal(ray, maxDistance, layerMask, qti, callback);
    return m_HitResults;
}

int PhysicsQuery::RaycastNonAlloc(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance, int layerMask,
                                  QueryTriggerInteraction qti)
{
    // Returns before a query is run whose hits could not be stored.
    if (capacity <= 0)
        return 0;
    RaycastCallbackNonAlloc callback(m_RaycastHitBuffer.data(), buffer, capacity);
    RaycastInternal(ray, maxDistance, layerMask, qti, callback);
    return callback.m_Count;
}

// The direction is passed on as given, and PhysX expects a unit vector. The last argument is the
// sweep's inflation, 0 here, so the shape is swept at its exact size.
bool PhysicsQuery::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                               float maxDistance, RaycastHit& out, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    float halfHeight;
    const PxTransform pose = CapsulePose(point1, point2, halfHeight);
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxSweepBuffer hit;
    scene->sweep(PxCapsuleGeometry(radius, halfHeight), pose, ToPx(direction), maxDistance, hit, kHitFlags, FilterData(kCast),
                 &filter, nullptr, 0.0f);
    if (!hit.hasBlock)
        return false;
    PxToRaycastHit(hit.block, out);
    return true;
}

// Differs from CapsuleCast in more than collecting: it runs without the post-filter and hits both
// sides of mesh triangles, so it can report shapes that the single cast leaves out.
void PhysicsQuery::CapsuleCastInternal(const Vector3f& point1, const Vector3f& point2, float radius,
                                       const Vector3f& direction, float maxDistance, int layerMask,
                                       QueryTriggerInteraction qti, PxSweepCallback& callback)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    float halfHeight;
    const PxTransform pose = CapsulePose(point1, point2, halfHeight);
    CastFilter filter = MakeFilter(PxQueryHitType::eTOUCH, layerMask, qti);
    scene->sweep(PxCapsuleGeometry(radius, halfHeight), pose, ToPx(direction), maxDistance, callback, kSweepAllFlags,
                 FilterData(kCollect), &filter, nullptr, 0.0f);
}

const PhysicsQuery::HitResults& PhysicsQuery::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                             const Vector3f& direction, float maxDistance, int layerMask,
                                                             QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    // Uses the sweep buffer, which the box casts and SweepRigidbodyTestAll fill too.
    SweepCallback callback(m_SweepHitBuffer.data(), &m_HitResults);
    CapsuleCastInternal(point1, point2, radius, direction, maxDistance, layerMask, qti, callback);
    return m_HitResults;
}

int PhysicsQuery::CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius,
                                      const Vector3f& direction, RaycastHit* buffer, int capacity, float maxDistance,
                                      int layerMask, QueryTriggerInteraction qti)
{
    if (capacity <= 0)
        return 0;
    SweepCallbackNonAlloc callback(m_SweepHitBuffer.data(), buffer, capacity);
    CapsuleCastInternal(point1, point2, radius, direction, maxDistance, layerMask, qti, callback);
    return callback.m_Count;
}

bool PhysicsQuery::CapsuleTest(Vector3f point1, Vector3f point2, float radius, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    float halfHeight;
    const PxTransform pose = CapsulePose(point1, point2, halfHeight);
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxOverlapBuffer hit;
    scene->overlap(PxCapsuleGeometry(radius, halfHeight), pose, hit, FilterData(kTestOverlap), &filter);
    return hit.hasBlock;
}

// The extents are half sizes, as PhysX boxes take them: (1, 1, 1) is a cube two units wide.
bool PhysicsQuery::BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                           const Quaternionf& orientation, float maxDistance, RaycastHit& out, int layerMask,
                           QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxSweepBuffer hit;
    scene->sweep(PxBoxGeometry(ToPx(halfExtents)), PxTransform(ToPx(center), ToPx(orientation)), ToPx(direction), maxDistance, hit,
                 kHitFlags, FilterData(kCast), &filter, nullptr, 0.0f);
    if (!hit.hasBlock)
        return false;
    PxToRaycastHit(hit.block, out);
    return true;
}

// Uses the same flags as CapsuleCastInternal, so touches at distance 0 are kept here as well.
void PhysicsQuery::BoxCastInternal(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                   const Quaternionf& orientation, float maxDistance, int layerMask,
                                   QueryTriggerInteraction qti, PxSweepCallback& callback)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter = MakeFilter(PxQueryHitType::eTOUCH, layerMask, qti);
    scene->sweep(PxBoxGeometry(ToPx(halfExtents)), PxTransform(ToPx(center), ToPx(orientation)), ToPx(direction), maxDistance,
                 callback, kSweepAllFlags, FilterData(kCollect), &filter, nullptr, 0.0f);
}

const PhysicsQuery::HitResults& PhysicsQuery::BoxCastAll(const Vector3f& center, const Vector3f& halfExtents,
                                                         const Vector3f& direction, const Quaternionf& orientation,
                                                         float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    SweepCallback callback(m_SweepHitBuffer.data(), &m_HitResults);
    BoxCastInternal(center, halfExtents, direction, orientation, maxDistance, layerMask, qti, callback);
    return m_HitResults;
}

int PhysicsQuery::BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                  RaycastHit* buffer, int capacity, const Quaternionf& orientation, float maxDistance,
                                  int layerMask, QueryTriggerInteraction qti)
{
    if (capacity <= 0)
        return 0;
    SweepCallbackNonAlloc callback(m_SweepHitBuffer.data(), buffer, capacity);
    BoxCastInternal(center, halfExtents, direction, orientation, maxDistance, layerMask, qti, callback);
    return callback.m_Count;
}

bool PhysicsQuery::BoxTest(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                           int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxOverlapBuffer hit;
    scene->overlap(PxBoxGeometry(ToPx(halfExtents)), PxTransform(ToPx(center), ToPx(orientation)), hit, FilterData(kTestOverlap),
                   &filter);
    return hit.hasBlock;
}

// A sphere looks the same from all sides, so the pose needs only a position.
bool PhysicsQuery::SphereTest(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti);
    PxOverlapBuffer hit;
    scene->overlap(PxSphereGeometry(radius), PxTransform(ToPx(center)), hit, FilterData(kTestOverlap), &filter);
    return hit.hasBlock;
}

// Shared by the two sphere collections. Touch hits without any-hit make PhysX go through all
// overlapping shapes until the callback stops it.
void PhysicsQuery::OverlapSphereInternal(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti,
                                         PxOverlapCallback& callback)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter = MakeFilter(PxQueryHitType::eTOUCH, layerMask, qti);
    scene->overlap(PxSphereGeometry(radius), PxTransform(ToPx(center)), callback, FilterData(kCollect), &filter);
}

const PhysicsQuery::ColliderResults& PhysicsQuery::OverlapSphere(const Vector3f& center, float radius, int layerMask,
                                                                 QueryTriggerInteraction qti)
{
    m_ColliderResults.clear();
    OverlapCallback callback(m_OverlapHitBuffer.data(), &m_ColliderResults);
    OverlapSphereInternal(center, radius, layerMask, qti, callback);
    return m_ColliderResults;
}

int PhysicsQuery::OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** buffer, int capacity,
                                        int layerMask, QueryTriggerInteraction qti)
{
    // Needs no early return for a capacity of 0 or less: the callback then stores nothing and the
    // count stays 0.
    OverlapCallbackNonAlloc callback(m_OverlapHitBuffer.data(), buffer, capacity);
    OverlapSphereInternal(center, radius, layerMask, qti, callback);
    return callback.m_Count;
}

void PhysicsQuery::OverlapBoxInternal(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                                      int layerMask, QueryTriggerInteraction qti, PxOverlapCallback& callback)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter = MakeFilter(PxQueryHitType::eTOUCH, layerMask, qti);
    scene->overlap(PxBoxGeometry(ToPx(halfExtents)), PxTransform(ToPx(center), ToPx(orientation)), callback, FilterData(kCollect),
                   &filter);
}

const PhysicsQuery::ColliderResults& PhysicsQuery::OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                                              const Quaternionf& orientation, int layerMask,
                                                              QueryTriggerInteraction qti)
{
    // Shared with OverlapSphere, so this call replaces the colliders that one returned.
    m_ColliderResults.clear();
    OverlapCallback callback(m_OverlapHitBuffer.data(), &m_ColliderResults);
    OverlapBoxInternal(center, halfExtents, orientation, layerMask, qti, callback);
    return m_ColliderResults;
}

int PhysicsQuery::OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                                     Collider** buffer, int capacity, int layerMask, QueryTriggerInteraction qti)
{
    OverlapCallbackNonAlloc callback(m_OverlapHitBuffer.data(), buffer, capacity);
    OverlapBoxInternal(center, halfExtents, orientation, layerMask, qti, callback);
    return callback.m_Count;
}

// Sweeps the actor's own shapes from its current pose and reports the nearest hit. An actor that
// BodyOf turns away gives false, the same answer as a sweep that hits nothing.
bool PhysicsQuery::SweepRigidbodyTest(PxRigidActor& actor, const Vector3f& direction, float maxDistance, RaycastHit& out,
                                      int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    PxRigidBody* body = BodyOf(actor);
    if (scene == nullptr || body == nullptr)
        return false;
    CastFilter filter = MakeFilter(PxQueryHitType::eBLOCK, layerMask, qti, &actor);
    PxSweepHit hit;
    PxU32 shapeIndex = 0;
    if (!PxRigidBodyExt::linearSweepSingle(*body, *scene, ToPx(direction), ClampInfinity(maxDistance), kHitFlags, hit,
                                           shapeIndex, FilterData(kCast), &filter))
        return false;
    PxToRaycastHit(hit, out);
    return true;
}

const PhysicsQuery::HitResults& PhysicsQuery::SweepRigidbodyTestAll(PxRigidActor& actor, const Vector3f& direction,
                                                                    float maxDistance, int layerMask,
                                                                    QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    PxScene* scene = Scene();
    PxRigidBody* body = BodyOf(actor);
    if (scene == nullptr || body == nullptr)
        return m_HitResults;
    CastFilter filter = MakeFilter(PxQueryHitType::eTOUCH, layerMask, qti, &actor);
    // PhysX writes one index per hit, naming the shape of the body that made it, so this needs as
    // many entries as the hit buffer.
    PxU32 shapeIndices[kHitBufferSize];
    PxSweepHit block;
    PxI32 blockIndex = -1;
    bool overflow = false;
    // Runs as a single call without a callback, so the result holds at most 128 hits, unlike the
    // other collecting queries. The filter returns touches only, so the hits are read from the
    // buffer and not from block.
    const PxU32 count = PxRigidBodyExt::linearSweepMultiple(*body, *scene, ToPx(direction), ClampInfinity(maxDistance),
                                                            kHitFlags, m_SweepHitBuffer.data(), shapeIndices,
                                                            kHitBufferSize, block, blockIndex, overflow, FilterData(kCast),
                                                            &filter);
    // The vector was cleared at the top, so all entries are new and the loop fills each one.
    m_HitResults.resize(count);
    for (PxU32 i = 0; i < count; ++i)
        PxToRaycastHit(m_SweepHitBuffer[i], m_HitResults[i]);
    return m_HitResults;
}
}
