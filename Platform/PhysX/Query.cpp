// Scene queries: raycasts, sweeps and overlaps over the scene's broad phase,
// shape by shape, through the caller's filter and hit callback; rigid-body
// sweeps and batched raycasts built on them; the fake scene's scripted answers.
#include "Platform/PhysX/QueryInternal.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace physx
{
namespace internal
{
namespace
{
// The record of queries made while the fake back end is on: Record appends to it, the query fills
// in its arguments before checking them, and fake::Queries hands it out. There is one list for all
// scenes and it grows until fake::ClearQueries empties it, so a test that counts queries has to
// clear it first.
std::vector<fake::Query> gQueries;
const float kClipPadding = 0.01f;  // added to the bounds that clip Bullet's rays and sweeps

bool FiniteNumber(float v) { return std::isfinite(v); }

// Requires a finite vector whose length is within 0.001 of 1. The tolerance admits directions
// normalised in single precision; anything further off is refused, because the queries use t along
// the direction directly as a distance, and a vector of length 2 would halve every distance
// reported.
bool UnitDirection(const PxVec3& d)
{
    return d.isFinite() && std::fabs(d.magnitude() - 1.0f) < 1e-3f;
}

// A query distance: not negative, not NaN (+infinity is allowed).
bool QueryDistance(float distance)
{
    // A NaN fails this comparison and is refused together with negative values. Zero passes and
    // makes a query that covers its starting place only.
    return distance >= 0.0f;
}

// Sphere, capsule or box geometry of a sweep or an overlap, as a Bullet shape.
class QueryShape
{
public:
    // Builds the shape in place for the three simple types, so an ordinary sweep or overlap
    // allocates nothing for its own geometry. Any other type, or a size that is negative or not
    // finite, leaves both m_Shape and m_Hull empty; Get then returns null, and that null is how
    // sweep and overlap recognise geometry they must refuse.
    explicit QueryShape(const PxGeometry& g)
    {
        switch (g.getType())
        {
            case PxGeometryType::eSPHERE:
            {
                const float r = static_cast<const PxSphereGeometry&>(g).radius;
                if (FiniteNumber(r) && r >= 0.0f)
                    m_Shape = new (m_Storage) btSphereShape(r);
                break;
            }
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
                // The capsule lies along x, and Bullet takes the full distance between the two cap
                // centres where the geometry holds half of it. With radius 0.5 and halfHeight 1
                // the height passed is 2 and the whole capsule is 3 long.
                if (FiniteNumber(c.radius) && FiniteNumber(c.halfHeight) && c.radius >= 0.0f && c.halfHeight >= 0.0f)
                    m_Shape = new (m_Storage) btCapsuleShapeX(c.radius, 2.0f * c.halfHeight);
                break;
            }
            case PxGeometryType::eBOX:
            {
                const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
                if (h.isFinite() && h.x >= 0.0f && h.y >= 0.0f && h.z >= 0.0f)
                {
                    btBoxShape* box = new (m_Storage) btBoxShape(ToBt(h));
                    // With no margin the box's core is the box itself, so ConvexOverlap adds no
                    // rounding distance for it and its corners stay sharp.
                    box->setMargin(0.0f);
                    m_Shape = box;
                }
                break;
            }
            case PxGeometryType::eCONVEXMESH:
            {
                // A hull of the scaled vertices (allocated: convex sweeps are the uncommon case).
                const PxConvexMeshGeometry& c = static_cast<const PxConvexMeshGeometry&>(g);
                // An invalid mesh geometry breaks out before m_Hull is made, so it is refused in
                // the same way as a bad radius.
                if (!c.isValid())
                    break;
                // The mesh scale may also act along rotated axes, so it is applied as a full 3 by
                // 3 matrix, each row giving one coordinate of the scaled vertex.
                float m[3][3];
                MeshScaleToMatrix(c.scale, m);
                m_Hull.reset(new btConvexHullShape());
                const PxVec3* v = c.convexMesh->getVertices();
                for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
                {
                    const PxVec3 p(m[0][0] * v[i].x + m[0][1] * v[i].y + m[0][2] * v[i].z,
                                   m[1][0] * v[i].x + m[1][1] * v[i].y + m[1][2] * v[i].z,
                                   m[2][0] * v[i].x + m[2][1] * v[i].y + m[2][2] * v[i].z);
                    // The false puts off the bounds update that addPoint would otherwise do for
                    // each vertex. The single recalcLocalAabb after the loop must therefore stay,
                    // or getAabb would answer with bounds that do not cover the points.
                    m_Hull->addPoint(ToBt(p), false);
                }
                m_Hull->recalcLocalAabb();
                m_Hull->setMargin(0.0f);
                break;
            }
            default:
                break;
        }
    }
    // Only the shape built in m_Storage needs its destructor called by hand, since placement new
    // made it; the hull belongs to its unique_ptr.
    ~QueryShape()
    {
        if (m_Shape)
            m_Shape->~btConvexShape();
    }
    // Copying is forbidden because m_Shape points into this object's own m_Storage: a copy would
    // point into the original and both would destroy the same shape.
    QueryShape(const QueryShape&) = delete;
    QueryShape& operator=(const QueryShape&) = delete;
    const btConvexShape* Get() const { return m_Hull ? m_Hull.get() : m_Shape; }

private:
    // Room for the largest of the three shapes built in place, aligned to 16 bytes as Bullet's
    // vector types require. A further in-place type has to be added to this maximum as well as to
    // the switch.
    static const size_t kSize = std::max(sizeof(btSphereShape), std::max(sizeof(btCapsuleShapeX), sizeof(btBoxShape)));
    alignas(16) unsigned char m_Storage[kSize];
    btConvexShape* m_Shape = nullptr;
    std::unique_ptr<btConvexHullShape> m_Hull;
};

// The part [t0, t1] of origin + dir * t, t in [0, maxDist], inside the box.
bool ClipToBox(const btVector3& origin, const PxVec3& dir, float maxDist, const btVector3& lo, const btVector3& hi, float& t0,
               float& t1)
{
    // Starts from the whole segment and cuts it by the pair of planes of each axis in turn. For an
    // origin at 0, a direction along x, maxDist 4 and a box from x = 2 to x = 5, the x axis leaves
    // [2, 4]. A start inside the box keeps t0 at 0. When the answer is false, t0 and t1 hold only
    // a partial result.
    t0 = 0.0f;
    t1 = maxDist;
    const float d[3] = {dir.x, dir.y, dir.z};
    for (int i = 0; i < 3; ++i)
    {
        const float o = origin[i];
        // A ray parallel to this pair of planes never crosses them, and dividing by its component
        // would give infinities. It either lies between the planes for its whole length, and the
        // axis cuts nothing, or misses the box altogether.
        if (std::fabs(d[i]) < 1e-12f)
        {
            if (o < lo[i] || o > hi[i])
                return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float a = (lo[i] - o) * inv, b = (hi[i] - o) * inv;
        // A negative direction component meets the high plane first, so the two crossings are put
        // in order before they narrow the interval.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // Equal ends still count as a touch. The overlap query relies on this: its probe has
        // length 0, so t0 and t1 are both 0 for a box that contains its centre.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Measures the distance between the two cores, the shapes without their margins, and compares it
// with the margins' sum. For a sphere Bullet takes the centre as core and the radius as margin: a
// sphere of radius 1 whose centre is 0.8 from a box with margin 0 overlaps it, as 0.8 <= 1. Shapes
// that just touch count as overlapping.
bool ConvexOverlap(const btConvexShape& a, const btTransform& at, const btConvexShape& b, const btTransform& bt)
{
    btGjkEpaSolver2::sResults r;
    btVector3 guess = bt.getOrigin() - at.getOrigin();
    // The guess is the direction the distance search starts from. Shapes with the same origin
    // would give a zero vector, which has no direction, so an arbitrary axis takes its place.
    if (guess.length2() < 1e-12f)
        guess = btVector3(1, 0, 0);
    if (!btGjkEpaSolver2::Distance(&a, at, &b, bt, guess, r))
        return true;  // the cores overlap
    return r.distance <= a.getMargin() + b.getMargin();
}

// Whether a convex shape overlaps any triangle of a concave shape.
class TriangleOverlap : public btTriangleCallback
{
public:
    // The shape and both poses are kept by reference, so the callback may live no longer than the
    // call that made it, as in ShapesOverlap.
    TriangleOverlap(const btConvexShape& q, const btTransform& qt, const btTransform& meshPose)
        : m_Query(q), m_QueryPose(qt), m_MeshPose(meshPose) {}
    void processTriangle(btVector3* triangle, int, int) override
    {
        // Bullet's triangle callback has no way to stop the walk, so after the first hit the
        // remaining triangles are passed over cheaply.
        if (m_Hit)
            return;
        btTriangleShape t(triangle[0], triangle[1], triangle[2]);
        // The triangle gets no thickness of its own; only the query shape's margin counts towards
        // the overlap.
        t.setMargin(0.0f);
        m_Hit = ConvexOverlap(m_Query, m_QueryPose, t, m_MeshPose);
    }
    bool m_Hit = false;

private:
    const btConvexShape& m_Query;
    const btTransform& m_QueryPose;
    const btTransform& m_MeshPose;
};

// Convex shapes are tested directly; concave ones triangle by triangle, limited to the triangles
// near the query. A shape that is neither, such as a Bullet compound, never overlaps anything
// here.
bool ShapesOverlap(const btConvexShape& q, const btTransform& qt, const btCollisionShape& s, const btTransform& st)
{
    if (s.isConvex())
        return ConvexOverlap(q, qt, static_cast<const btConvexShape&>(s), st);
    if (s.isConcave())
    {
        // The query's bounds in the mesh's space.
        btVector3 lo, hi;
        // The triangles are stored in the mesh's space, so the query is moved there to get its
        // bounds. The exact test in TriangleOverlap then works with the two world poses.
        q.getAabb(st.inverse() * qt, lo, hi);
        TriangleOverlap cb(q, qt, st);
        static_cast<const btConcaveShape&>(s).processAllTriangles(&cb, lo, hi);
        return cb.m_Hit;
    }
    return false;
}

// Bullet's products of a basis or a transform with a vector, written out term
// for term as Bullet's scalar forms compute them (the same sums in the same
// order, so the same bits): the compiler keeps these in registers, where a
// call to Bullet's returns the vector in two halves that the caller stores
// and reads back whole.
inline btVector3 Rotate(const btMatrix3x3& b, const btVector3& v)
{
    return btVector3(b[0].dot(v), b[1].dot(v), b[2].dot(v));
}
// b.transpose() * v
inline btVector3 RotateBack(const btMatrix3x3& b, const btVector3& v)
{
    return btVector3(b.tdotx(v), b.tdoty(v), b.tdotz(v));
}
// t * x
inline btVector3 Apply(const btTransform& t, const btVector3& x)
{
    const btMatrix3x3& b = t.getBasis();
    return btVector3(x.dot(b[0]), x.dot(b[1]), x.dot(b[2])) + t.getOrigin();
}

// The nearest hit of a ray on one Bullet shape, with the triangle it hit.
struct NearestRay : btCollisionWorld::RayResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        // Only a strictly farther hit is turned away, so of two hits at the same fraction the
        // later one wins. Returning the unchanged fraction tells Bullet to keep its present limit.
        if (r.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        // Bullet turns the normal towards the ray's start: a height field's
        // surface seen from below is its back.
        if (m_SurfaceFromAboveOnly)
        {
            // The test needs the normal in the height field's own space, where y is up, so a world
            // normal is turned back first. m_Basis must therefore be set before the ray is run. A
            // refused hit does not shorten the ray, and a surface behind it can still be found.
            const btVector3 local = normalInWorldSpace ? RotateBack(m_Basis, r.m_hitNormalLocal) : r.m_hitNormalLocal;
            if (local.y() < 0.0f)
                return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        // hasHit in Bullet checks this pointer, so a hit stored without it would be taken for a
        // miss.
        m_collisionObject = r.m_collisionObject;
        m_Normal = normalInWorldSpace ? r.m_hitNormalLocal : Rotate(m_Basis, r.m_hitNormalLocal);
        // Bullet passes shape information only for shapes made of parts or triangles; -1 marks a
        // hit that has no triangle.
        m_Triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ++m_Accepted;
        return m_closestHitFraction;
    }
    btMatrix3x3 m_Basis;
    btVector3 m_Normal;
    int m_Triangle = -1;
    int m_Accepted = 0;  // hits taken as the nearest so far
    bool m_SurfaceFromAboveOnly = false;
};

// The barycentric coordinates (u, v) of a point on a triangle; false (and u, v
// untouched) for a triangle without area.
bool Barycentric(const btVector3* t, const btVector3& point, float& u, float& v)
{
    const btVector3 e0 = t[1] - t[0], e1 = t[2] - t[0], p = point - t[0];
    const btScalar d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = p.dot(e0), d21 = p.dot(e1);
    const btScalar den = d00 * d11 - d01 * d01;
    if (std::fabs(den) < 1e-20f)
        return false;
    u = (d11 * d20 - d01 * d21) / den;
    v = (d00 * d21 - d01 * d20) / den;
    return true;
}

// The barycentric coordinates of a point on one triangle of a concave shape.
class TriangleCoordinates : public btTriangleCallback
{
public:
    TriangleCoordinates(int triangle, const btVector3& point) : m_Triangle(triangle), m_Point(point) {}
    void processTriangle(btVector3* t, int, int index) override
    {
        // The walk goes by bounds and may offer neighbours of the wanted triangle, so the index is
        // compared. If the triangle never turns up or has no area, u and v stay 0.
        if (index != m_Triangle || m_Found)
            return;
        m_Found = Barycentric(t, m_Point, u, v);
    }
    float u = 0, v = 0;

private:
    int m_Triangle;
    btVector3 m_Point;
    bool m_Found = false;
};

// A ray down a height field's own walk of the cells it crosses (what
// rayTestSingle runs for one), keeping the corners of the triangle of the
// nearest hit so that its coordinates need no second walk over the field.
class HeightFieldRay : public btTriangleRaycastCallback
{
public:
    HeightFieldRay(const btVector3& from, const btVector3& to, NearestRay& result, const btCollisionObject* object,
                   const btMatrix3x3& basis)
        : btTriangleRaycastCallback(from, to, result.m_flags), m_Result(result), m_Object(object), m_Basis(basis)
    {
        // Starts the base class from the limit the result already has, so that both reject farther
        // triangles by the same fraction.
        m_hitFraction = result.m_closestHitFraction;
    }
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        // The base class reports a hit through reportHit from inside this call, and only then are
        // the corners known. The pointer is Bullet's and is good only until the call returns,
        // which is why reportHit copies the three corners.
        m_Current = triangle;
        btTriangleRaycastCallback::processTriangle(triangle, partId, triangleIndex);
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int partId, int triangleIndex) override
    {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalRayResult r(m_Object, &info, Rotate(m_Basis, normal), fraction);
        // addSingleResult can refuse a hit, for instance the back of a height field, and its
        // return value does not tell that apart from a tie. Comparing the count before and after
        // shows whether this triangle became the nearest, so m_Hit always belongs to the hit the
        // result holds.
        const int accepted = m_Result.m_Accepted;
        const btScalar answer = m_Result.addSingleResult(r, true);
        if (m_Result.m_Accepted != accepted)
            for (int i = 0; i < 3; ++i)
                m_Hit[i] = m_Current[i];
        // The base class takes the returned fraction as its new limit, which keeps it in step with
        // the result.
        return answer;
    }
    // The corners in the height field's space; they mean something only once the result has
    // accepted a hit.
    btVector3 m_Hit[3];

private:
    NearestRay& m_Result;
    const btCollisionObject* m_Object;
    const btMatrix3x3& m_Basis;
    const btVector3* m_Current = nullptr;
};

// Casts the ray on one Bullet shape in three steps: a start inside a convex shape is answered at
// once, the ray is cut to the shape's bounds, and Bullet tests the part that remains. The place
// must already hold its Bullet half (world, bounds, toShape), which QueryPlaceBullet fills in;
// RayShape does that before calling.
bool RayBulletShape(btCollisionObject& probe, const btCollisionShape& shape, const ShapeQueryPlace& place, const PxVec3& o,
                    const PxVec3& d, float maxDist, PxHitFlags flags, PxRaycastHit& hit)
{
    const btTransform& st = place.world;
    const btVector3 origin = ToBt(o);
    if (shape.isConvex())
    {
        btGjkEpaSolver2::sResults r;
        // A start inside or on a convex shape is a hit at distance 0 with the normal against the
        // ray. Bullet's ray test would otherwise look for an entry point that lies behind the
        // start.
        if (btGjkEpaSolver2::SignedDistance(origin, 0.0f, static_cast<const btConvexShape*>(&shape), st, r) <= 0.0f)
        {
            hit.distance = 0.0f;
            hit.position = o;
            hit.normal = -d;
            return true;
        }
    }
    // Bullet's part of the ray: inside the shape's bounds, grown a little so
    // that a surface on the bounds is never at the very start of it.
    const btVector3 pad(kClipPadding, kClipPadding, kClipPadding);
    float t0, t1;
    // Bullet answers with a fraction of the segment it is given, and over a very long ray a float
    // fraction is too coarse. Cutting the ray to the bounds keeps the precision near the shape,
    // and a ray that misses the bounds ends here.
    if (!ClipToBox(origin, d, maxDist, place.lo - pad, place.hi + pad, t0, t1))
        return false;
    // A ray that only grazes a corner of the bounds can leave a part of no length, which has no
    // direction for Bullet to follow. The small extension can reach past maxDist, so the distance
    // is checked again after the hit.
    t1 = std::max(t1, t0 + 1e-4f);
    NearestRay cb;
    cb.m_Basis = st.getBasis();
    if (!(flags & PxHitFlag::eMESH_BOTH_SIDES))
    {
        // Height fields are one-sided by their up axis, whatever Bullet's winding.
        if (shape.getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
            cb.m_SurfaceFromAboveOnly = true;
        else
            cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    // Only the end points move; t0 is added back when the fraction is turned into a distance.
    const btVector3 from = origin + ToBt(d) * t0, to = origin + ToBt(d) * t1;
    btVector3 hitTriangle[3];
    bool haveTriangle = false;
    if (shape.getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
        !(cb.m_flags & btTriangleRaycastCallback::kF_DisableHeightfieldAccelerator))
    {
        const btTransform& toShape = place.toShape;
        const btVector3 fromLocal = Apply(toShape, from), toLocal = Apply(toShape, to);
        // The field's walk works in its own space, so both ends are taken there first. The
        // fraction along the segment is the same in both spaces because the pose only turns and
        // moves. The probe is passed just as the object of the hit, and its own transform is not
        // read on this path.
        HeightFieldRay field(fromLocal, toLocal, cb, &probe, st.getBasis());
        static_cast<const btHeightfieldTerrainShape&>(shape).performRaycast(&field, fromLocal, toLocal);
        for (int i = 0; i < 3; ++i)
            hitTriangle[i] = field.m_Hit[i];
        haveTriangle = true;
    }
    else
    {
        // The probe is shared by successive tests, so its pose and shape are set anew for each
        // one.
        probe.setWorldTransform(st);
        probe.setCollisionShape(const_cast<btCollisionShape*>(&shape));
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                        &probe, &shape, st, cb);
    }
    if (!cb.hasHit())
        return false;
    // Maps the fraction of the cut segment back to the whole ray. For a ray straight down from y =
    // 10 onto flat bounds at y = 2, the padding gives t0 = 7.99 and t1 = 8.01; a hit at fraction
    // 0.5 is then at distance 7.99 + 0.5 * 0.02 = 8.
    hit.distance = t0 + cb.m_closestHitFraction * (t1 - t0);
    if (hit.distance > maxDist)
        return false;
    hit.position = o + d * hit.distance;
    btVector3 n = cb.m_Normal;
    // A normal of almost no length is left as it is, since normalising it would divide by nearly
    // zero.
    if (n.length2() > 1e-12f)
        n.normalize();
    hit.normal = ToPx(n);
    // Face index and coordinates exist only for triangles of concave shapes; on a convex shape
    // those fields keep what the hit was constructed with.
    if (shape.isConcave() && cb.m_Triangle >= 0)
    {
        hit.faceIndex = static_cast<PxU32>(cb.m_Triangle);
        const btVector3 local = RotateBack(st.getBasis(), ToBt(hit.position) - st.getOrigin());  // st.invXform
        hit.u = 0.0f;
        hit.v = 0.0f;
        // A height field has kept its corners already. For other meshes a second, tiny walk around
        // the hit point finds the triangle with the recorded index again.
        if (haveTriangle)
            Barycentric(hitTriangle, local, hit.u, hit.v);
        else
        {
            const btVector3 pad(1e-3f, 1e-3f, 1e-3f);
            TriangleCoordinates coords(cb.m_Triangle, local);
            static_cast<const btConcaveShape&>(shape).processAllTriangles(&coords, local - pad, local + pad);
            hit.u = coords.u;
            hit.v = coords.v;
        }
    }
    return true;
}

// probe stands for the actor in Bullet's tests (one is made here when null).
bool RayShape(btCollisionObject* probe, const ShapeImpl& s, ShapeQueryPlace& place, const PxVec3& o, const PxVec3& d,
              float maxDist, PxHitFlags flags, PxRaycastHit& hit)
{
    const PxTransform& pose = place.pose;
    switch (s.m_Type)
    {
        case PxGeometryType::eSPHERE:
            return PxGeometryQuery::raycast(o, d, PxSphereGeometry(s.m_Radius), pose, maxDist, flags, 1, &hit) == 1;
        case PxGeometryType::eBOX:
            return PxGeometryQuery::raycast(o, d, PxBoxGeometry(s.m_HalfExtents), pose, maxDist, flags, 1, &hit) == 1;
        case PxGeometryType::eCAPSULE:
            return PxGeometryQuery::raycast(o, d, PxCapsuleGeometry(s.m_Radius, s.m_HalfHeight), pose, maxDist, flags, 1, &hit) == 1;
        default:
        {
            if (!s.m_Bt)
                return false;
            s.QueryPlaceBullet(place);
            if (probe)
                return RayBulletShape(*probe, *s.m_Bt, place, o, d, maxDist, flags, hit);
            btCollisionObject local;
            return RayBulletShape(local, *s.m_Bt, place, o, d, maxDist, flags, hit);
        }
    }
}

// Moves the convex query along d without turning it and reports the first contact with one shape.
// An overlap at the start is settled before the cast; after that the sweep is cut to the stretch
// where the bounds can meet, as RayBulletShape does for a ray.
bool SweepShape(btCollisionObject& probe, const btConvexShape& q, const PxTransform& qpose, const PxVec3& d, float maxDist,
                const ShapeImpl& s, const PxTransform& pose, PxSweepHit& hit)
{
    if (!s.m_Bt)
        return false;
    const btTransform st = ToBt(pose), qt = ToBt(qpose);
    if (ShapesOverlap(q, qt, *s.m_Bt, st))
    {
        // Starting in overlap: distance 0 against the direction of motion.
        hit.distance = 0.0f;
        hit.position = qpose.p;
        hit.normal = -d;
        return true;
    }
    // The part of the sweep where the two bounds can meet.
    btVector3 qlo, qhi, lo, hi;
    q.getAabb(qt, qlo, qhi);
    s.m_Bt->getAabb(st, lo, hi);
    // Two boxes meet exactly when the centre of one lies inside the other grown by the first one's
    // half size. The sweep can therefore be cut as a ray from the query's centre. A query of half
    // size 1 moving along x from 0 towards bounds starting at x = 5 is cut to begin at 5 - 1 -
    // 0.01 = 3.99.
    const btVector3 centre = (qlo + qhi) * 0.5f, grow = (qhi - qlo) * 0.5f + btVector3(kClipPadding, kClipPadding, kClipPadding);
    float t0, t1;
    if (!ClipToBox(centre, d, maxDist, lo - grow, hi + grow, t0, t1))
        return false;
    t1 = std::max(t1, t0 + 1e-4f);
    btTransform from = qt, to = qt;
    // t0 and t1 were measured from the centre of the bounds but apply to the shape's origin too,
    // because both move by the same vector.
    from.setOrigin(qt.getOrigin() + ToBt(d) * t0);
    to.setOrigin(qt.getOrigin() + ToBt(d) * t1);
    probe.setWorldTransform(st);
    probe.setCollisionShape(s.m_Bt.get());
    btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(&q, from, to, &probe, s.m_Bt.get(), st, cb, 0.0f);
    if (!cb.hasHit())
        return false;
    hit.distance = t0 + cb.m_closestHitFraction * (t1 - t0);
    if (hit.distance > maxDist)
        return false;
    btVector3 n = cb.m_hitNormalWorld;
    if (n.length2() > 1e-12f)
        n.normalize();
    // The reported normal has to oppose the motion, as it does for a start in overlap; one that
    // points along it is turned round.
    if (n.dot(ToBt(d)) > 0.0f)
        n = -n;
    hit.normal = ToPx(n);
    hit.position = ToPx(cb.m_hitPointWorld);
    return true;
}

bool OverlapShape(const btConvexShape& q, const PxTransform& qpose, const ShapeImpl& s, const PxTransform& pose)
{
    return s.m_Bt && ShapesOverlap(q, ToBt(qpose), *s.m_Bt, ToBt(pose));
}

float HitDistance(const PxLocationHit& hit) { return hit.distance; }
// Overlaps have no distance, so all of them compare as equal. In the Collector this keeps the
// first blocking overlap and drops later ones, and no touch counts as behind the block. A caller
// who wants every overlapping shape needs touches: eNO_BLOCK, or a filter that answers eTOUCH.
float HitDistance(const PxOverlapHit&) { return 0.0f; }

// The filtering and hit bookkeeping every query shares. Shapes are offered to
// Pre before they are tested and their hits to Add; Finish hands the blocking
// hit and the touches to the caller's callback.
template<class Hit>
class Collector
{
public:
    // The touches go into the scene's own list, so its memory is reused from query to query, and
    // BatchQueryImpl::execute and linearSweepMultiple read it after the query to detect overflow.
    // The filter data is held by reference and must outlive the collector.
    Collector(std::vector<GatheredHit<Hit>>& touches, PxHitCallback<Hit>& callback, const PxQueryFilterData& filterData,
              PxQueryFilterCallback* filter, float maxDistance)
        : m_Touches(touches), m_Callback(callback), m_FilterData(filterData), m_Filter(filter), m_Limit(maxDistance)
    {
        m_Touches.clear();
        m_Callback.hasBlock = false;
        m_Callback.nbTouches = 0;
    }

    bool WantsActor(const PxRigidActor* actor) const
    {
        // Any actor that is not a rigid dynamic counts as static, so a query with neither flag set
        // finds nothing.
        const bool dynamic = actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC;
        return (m_FilterData.flags & (dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) != 0;
    }

    /// What the shape counts as before it is tested (eNONE: skip it).
    PxQueryHitType::Enum Pre(const PxShape* shape, const PxRigidActor* actor, PxHitFlags& hitFlags) const
    {
        if (!(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
            return PxQueryHitType::eNONE;
        // The pre-filter needs both the flag and a callback; a flag with no callback falls back to
        // the bit test below.
        const bool callback = (m_FilterData.flags & PxQueryFlag::ePREFILTER) && m_Filter;
        // Without a pre-filter, query data that is not all zero lets through
        // the shapes whose query data shares a bit with it.
        const PxFilterData& q = m_FilterData.data;
        if (!callback && q != PxFilterData())
        {
            const PxFilterData s = shape->getQueryFilterData();
            // The words are compared in pairs, and one common bit in any pair is enough. A query
            // word0 of 6 and a shape word0 of 3 share the bit 2 and pass; 6 and 1 share nothing,
            // so the other three words decide.
            if (((q.word0 & s.word0) | (q.word1 & s.word1) | (q.word2 & s.word2) | (q.word3 & s.word3)) == 0)
                return PxQueryHitType::eNONE;
        }
        // The filter may change hitFlags for this one shape. That is why the queries pass a fresh
        // copy of the flags for each shape instead of the caller's own.
        if (callback)
            return m_Filter->preFilter(m_FilterData.data, shape, actor, hitFlags);
        return PxQueryHitType::eBLOCK;
    }

    /// Takes a hit; false when the query has its answer (any-hit queries).
    bool Add(Hit& hit, PxQueryHitType::Enum type)
    {
        // The post-filter's answer replaces the earlier type, so a blocking hit can become a touch
        // or be dropped. It runs before the limit is shortened, so a hit it rejects hides nothing
        // behind it.
        if ((m_FilterData.flags & PxQueryFlag::ePOSTFILTER) && m_Filter)
            type = m_Filter->postFilter(m_FilterData.data, hit);
        if (type == PxQueryHitType::eNONE)
            return true;
        // Any accepted hit, touching or blocking, is the answer here and is given back as the
        // block. It need not be the nearest, since the walk stops at once.
        if (m_FilterData.flags & PxQueryFlag::eANY_HIT)
        {
            m_Block = hit;
            m_HasBlock = true;
            return false;
        }
        if (type == PxQueryHitType::eBLOCK && !(m_FilterData.flags & PxQueryFlag::eNO_BLOCK))
        {
            if (!m_HasBlock || HitDistance(hit) < HitDistance(m_Block))
            {
                m_Block = hit;
                m_HasBlock = true;
                // A nearer block shortens the limit, and shapes tested afterwards are asked only
                // up to it. Touches found earlier may lie beyond the new limit; Finish sorts those
                // out.
                m_Limit = std::min(m_Limit, HitDistance(hit));
            }
            return true;
        }
        // This also takes blocking hits when eNO_BLOCK is set: they are reported as touches and
        // leave the limit alone.
        m_Touches.push_back(GatheredHit<Hit>{hit, PxQueryHitType::eTOUCH});
        return true;
    }

    /// The distance beyond which nothing counts any more.
    float Limit() const { return m_Limit; }

    // Has to run after the last Add, because only then is the nearest block known and can the
    // touches behind it be left out. A touch at the same distance as the block is still delivered.
    // Without a touch buffer no touches are handed over, and the result depends on the block
    // alone.
    bool Finish(fake::Query* record)
    {
        if (m_HasBlock)
        {
            m_Callback.block = m_Block;
            m_Callback.hasBlock = true;
        }
        int delivered = 0;
        bool aborted = false;
        if (m_Callback.maxNbTouches > 0 && m_Callback.touches)
        {
            for (const GatheredHit<Hit>& t : m_Touches)
            {
                if (m_HasBlock && HitDistance(t.hit) > HitDistance(m_Block))
                    continue;  // behind the blocking hit
                // A full buffer is handed over only when one more touch needs room, and what is
                // left goes out after the loop. With room for 2 and 5 touches to deliver,
                // processTouches gets 2, 2 and then 1. A false answer ends the delivery and leaves
                // nbTouches as it was, so buffers that always answer false keep their first
                // touches.
                if (m_Callback.nbTouches == m_Callback.maxNbTouches)
                {
                    if (!m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches))
                    {
                        aborted = true;
                        break;
                    }
                    m_Callback.nbTouches = 0;
                }
                m_Callback.touches[m_Callback.nbTouches++] = t.hit;
                ++delivered;
            }
            if (!aborted && m_Callback.nbTouches > 0)
                aborted = !m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
        }
        m_Callback.finalizeQuery();
        if (record)
        {
            record->maxTouches = m_Callback.maxNbTouches;
            record->touchesDelivered = delivered;
            record->aborted = aborted;
        }
        return m_HasBlock || delivered > 0;
    }

private:
    std::vector<GatheredHit<Hit>>& m_Touches;
    PxHitCallback<Hit>& m_Callback;
    const PxQueryFilterData& m_FilterData;
    PxQueryFilterCallback* m_Filter;
    float m_Limit;
    Hit m_Block;
    bool m_HasBlock = false;
};

template<class Hit>
void FillHit(Hit& hit, PxShape* shape, PxHitFlags flags)
{
    hit.shape = shape;
    hit.actor = shape->getActor();
    // Reports back only the flags that describe fields of a hit; flags that merely steer the
    // query, such as eMESH_BOTH_SIDES, are masked out.
    hit.flags = flags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV);
}

// The bounds test of the broad-phase walk: the box grown by extents meets the
// segment origin + dir * t, t in [0, maxDist].
struct Probe
{
    btVector3 origin;
    PxVec3 dir;
    float maxDist;
    btVector3 extents;
    bool Touches(const btDbvtVolume& v) const
    {
        float t0, t1;
        return ClipToBox(origin, dir, maxDist, v.Mins() - extents, v.Maxs() + extents, t0, t1);
    }
};

// Starts a record on the fake back end and returns null on Bullet, so callers check the pointer
// before filling it in. The pointer lasts only until the next Record, because the vector may move
// its elements when it grows.
fake::Query* Record(const char* kind)
{
    if (!IsFake())
        return nullptr;
    gQueries.emplace_back();
    gQueries.back().kind = kind;
    return &gQueries.back();
}

void RecordGeometry(fake::Query* r, const PxGeometry& g, const PxTransform& pose)
{
    if (!r)
        return;
    r->geometry = g.getType();
    r->pose = pose;
    if (g.getType() == PxGeometryType::eBOX)
        r->halfExtents = static_cast<const PxBoxGeometry&>(g).halfExtents;
    else if (g.getType() == PxGeometryType::eSPHERE)
        r->radius = static_cast<const PxSphereGeometry&>(g).radius;
    else if (g.getType() == PxGeometryType::eCAPSULE)
    {
        r->radius = static_cast<const PxCapsuleGeometry&>(g).radius;
        r->halfHeight = static_cast<const PxCapsuleGeometry&>(g).halfHeight;
    }
}
} // namespace

namespace
{
// Compares bytes and not values: 0 and -0 differ, which costs no more than a needless
// recomputation, while a NaN with the same bits matches itself. The size check makes sure there is
// no padding whose bytes could differ.
bool SameBits(const PxTransform& a, const PxTransform& b)
{
    static_assert(sizeof(PxTransform) == 28, "a transform is seven floats");
    return std::memcmp(&a, &b, sizeof(PxTransform)) == 0;
}
} // namespace

// Keeps one world pose per shape from query to query, keyed by the actor pose, the local pose and
// the Bullet offset. Although const, it writes to the kept place, and the reference it returns is
// overwritten by the next call with another pose.
ShapeQueryPlace& ShapeImpl::QueryPlace(const PxTransform& actorPose) const
{
    // Equal bits in give equal bits out: the kept place is the one the
    // products below would make again.
    if (!m_QueryPlace)
        m_QueryPlace.reset(new ShapeQueryPlace);
    ShapeQueryPlace& p = *m_QueryPlace;
    if (p.known && SameBits(p.actorPose, actorPose) && SameBits(p.localPose, m_LocalPose) && SameBits(p.btOffset, m_BtOffset))
        return p;
    p.actorPose = actorPose;
    p.localPose = m_LocalPose;
    p.btOffset = m_BtOffset;
    p.pose = actorPose * BulletLocalPose();
    p.known = true;
    // A new pose makes the Bullet transform, bounds and inverse out of date. They are only marked
    // so here and recomputed by QueryPlaceBullet when a test needs them, since spheres, boxes and
    // capsules never do in a raycast.
    p.bulletKnown = false;
    return p;
}

// Completes a place whose pose is already set. The Bullet shape's pointer is part of the key, so a
// shape that was given another Bullet shape gets new bounds even if it has not moved. m_Bt must
// not be null; RayShape checks that first.
void ShapeImpl::QueryPlaceBullet(ShapeQueryPlace& p) const
{
    const btCollisionShape* bt = m_Bt.get();
    if (p.bulletKnown && p.bt == bt)
        return;
    p.world = ToBt(p.pose);
    bt->getAabb(p.world, p.lo, p.hi);
    p.toShape = p.world.inverse();
    p.bt = bt;
    p.bulletKnown = true;
}

void SceneImpl::PrepareQueries() const
{
    // Bounds are refreshed once, by the first query after they went stale, so several moves
    // between two queries cost a single update.
    if (m_QueryBoundsStale)
    {
        m_World->updateAabbs();
        m_QueryBoundsStale = false;
    }
}

namespace
{
// Visits each actor of the scene whose broad-phase bounds the probe touches,
// then each of its shapes with its world pose, until visit returns false.
template<class Visit>
void ForEachShape(const SceneImpl& scene, btBroadphaseInterface& broadphase, std::vector<const btDbvtNode*>& stack,
                  const Probe& probe, const Visit& visit)
{
    // Must come before the walk: with stale bounds a moved actor would be looked for at its old
    // place and could be missed.
    scene.PrepareQueries();
    // The cast holds only while the scene's broad phase is a btDbvtBroadphase, whose two trees,
    // one for moving and one for resting proxies, are both walked here.
    btDbvtBroadphase& dbvt = static_cast<btDbvtBroadphase&>(broadphase);
    for (int set = 0; set < 2; ++set)
    {
        if (!dbvt.m_sets[set].m_root)
            continue;
        stack.clear();
        stack.push_back(dbvt.m_sets[set].m_root);
        while (!stack.empty())
        {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            // A node that is missed drops its whole subtree. The probe keeps its full length
            // throughout, so a blocking hit already found does not prune the tree; the collector's
            // limit shortens the exact tests instead. Shapes come in tree order, not by distance.
            if (!probe.Touches(node->volume))
                continue;
            if (!node->isleaf())
            {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                continue;
            }
            const btDbvtProxy* proxy = static_cast<const btDbvtProxy*>(node->data);
            const ActorData* d = DataOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            // Objects without actor data and actors already released can still be in the tree and
            // are passed over.
            if (!d || d->released)
                continue;
            const PxTransform actorPose = d->GlobalPose();
            // The pose is taken once per actor and shared by its shapes. A false from visit ends
            // the walk of both trees, which is how an any-hit query stops early.
            for (ShapeImpl* s : d->shapes)
                if (!visit(*d, *s, s->QueryPlace(actorPose)))
                    return;
        }
    }
}
} // namespace

// Checks its arguments, then walks the broad phase and hands each candidate shape to the
// Collector: filter, exact test, Add, and at the end Finish. On the fake back end the scripted
// candidates take the place of the walk and the exact test but go through the same filters. The
// kept query state is reused by each call, so two queries on one scene must not run at the same
// time.
bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall,
                        PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                        const PxQueryCache*) const
{
    fake::Query* record = Record("raycast");
    if (record)
    {
        record->origin = origin;
        record->direction = unitDir;
        record->distance = distance;
        record->hitFlags = hitFlags;
        record->filterData = filterData;
        record->hasFilterCallback = filterCall != nullptr;
    }
    // Cleared before the checks, so a refused query does not leave the caller with the block of an
    // earlier one. A refused query also returns without calling finalizeQuery.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!origin.isFinite() || !UnitDirection(unitDir) || !QueryDistance(distance))
    {
        PX_INVALID("PxScene::raycast: the origin must be finite, the direction of unit length and the distance not negative");
        return false;
    }
    if (m_Simulating)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::raycast: the scene is being simulated", __FILE__, __LINE__);
        return false;
    }
    // An infinite distance is allowed in but becomes the largest finite float, because infinity
    // times a zero component of the direction would be NaN.
    const float maxDist = std::min(distance, PX_MAX_F32);
    // No actor, nothing in the broad phase: the walk would find nothing, and
    // the callback is finished as a walk's collector finishes it with nothing.
    if (m_Actors.empty() && !IsFake())
    {
        hitCall.finalizeQuery();
        return false;
    }
    Collector<PxRaycastHit> collector(m_QueryState->rayHits, hitCall, filterData, filterCall, maxDist);
    if (IsFake())
    {
        for (const fake::QueryCandidate& c : m_QueryState->candidates)
        {
            PxRigidActor* actor = c.shape->getActor();
            if (!actor || !collector.WantsActor(actor))
                continue;
            PxHitFlags flags = hitFlags;
            const PxQueryHitType::Enum type = collector.Pre(c.shape, actor, flags);
            // A candidate beyond a block taken earlier is skipped, just as the shortened limit
            // does for real shapes. The candidates are used in the order in which they were
            // scripted.
            if (type == PxQueryHitType::eNONE || c.distance > collector.Limit())
                continue;
            PxRaycastHit hit;
            FillHit(hit, c.shape, flags);
            hit.position = c.position;
            hit.normal = c.normal;
            hit.distance = c.distance;
            hit.faceIndex = c.faceIndex;
            hit.u = c.u;
            hit.v = c.v;
            if (!collector.Add(hit, type))
                break;
        }
        return collector.Finish(record);
    }
    Probe probe{ToBt(origin), unitDir, maxDist, btVector3(0, 0, 0)};
    btCollisionObject& bulletProbe = m_QueryState->probe;
    ForEachShape(*this, *m_Broadphase, m_QueryState->stack, probe, [&](const ActorData& d, ShapeImpl& s, ShapeQueryPlace& place) {
        if (!collector.WantsActor(d.self))
            return true;
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum type = collector.Pre(&s, d.self, flags);
        if (type == PxQueryHitType::eNONE)
            return true;
        PxRaycastHit hit;
        // Passing the present limit instead of maxDist means a shape behind the nearest block is
        // not reported, and the test on it can end early.
        if (!RayShape(&bulletProbe, s, place, origin, unitDir, collector.Limit(), flags, hit))
            return true;
        const PxU32 face = hit.faceIndex;
        const float u = hit.u, v = hit.v;
        FillHit(hit, &s, flags);
        hit.faceIndex = face;
        hit.u = u;
        hit.v = v;
        return collector.Add(hit, type);
    });
    return collector.Finish(record);
}

// Follows the same path as raycast, with the geometry turned into a Bullet shape first. One
// QueryShape serves the whole walk and lives on the stack until Finish.
bool SceneImpl::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                      PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall, const PxQueryCache*, float inflation) const
{
    fake::Query* record = Record("sweep");
    if (record)
    {
        RecordGeometry(record, geometry, pose);
        record->direction = unitDir;
        record->distance = distance;
        record->hitFlags = hitFlags;
        record->filterData = filterData;
        record->hasFilterCallback = filterCall != nullptr;
        record->inflation = inflation;
    }
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    QueryShape shape(geometry);
    // Writing the last test as a negated comparison refuses a NaN inflation as well as a negative
    // one.
    if (!shape.Get() || !pose.isValid() || !UnitDirection(unitDir) || !QueryDistance(distance) || !(inflation >= 0.0f))
    {
        PX_INVALID("PxScene::sweep: the geometry must be a valid sphere, capsule, box or convex mesh, the pose valid, the direction of "
                   "unit length and the distance not negative");
        return false;
    }
    if (m_Simulating)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::sweep: the scene is being simulated", __FILE__, __LINE__);
        return false;
    }
    const float maxDist = std::min(distance, PX_MAX_F32);
    // No actor, nothing in the broad phase: the walk would find nothing, and
    // the callback is finished as a walk's collector finishes it with nothing.
    if (m_Actors.empty() && !IsFake())
    {
        hitCall.finalizeQuery();
        return false;
    }
    Collector<PxSweepHit> collector(m_QueryState->sweepHits, hitCall, filterData, filterCall, maxDist);
    if (IsFake())
    {
        for (const fake::QueryCandidate& c : m_QueryState->candidates)
        {
            PxRigidActor* actor = c.shape->getActor();
            if (!actor || !collector.WantsActor(actor))
                continue;
            PxHitFlags flags = hitFlags;
            const PxQueryHitType::Enum type = collector.Pre(c.shape, actor, flags);
            if (type == PxQueryHitType::eNONE || c.distance > collector.Limit())
                continue;
            PxSweepHit hit;
            FillHit(hit, c.shape, flags);
            hit.position = c.position;
            hit.normal = c.normal;
            hit.distance = c.distance;
            hit.faceIndex = c.faceIndex;
            if (!collector.Add(hit, type))
                break;
        }
        return collector.Finish(record);
    }
    btVector3 lo, hi;
    shape.Get()->getAabb(ToBt(pose), lo, hi);
    // The broad phase is probed with the centre of the geometry's bounds, and each node is grown
    // by half their size. This can let through shapes that only the bounds reach; SweepShape then
    // decides exactly.
    Probe probe{(lo + hi) * 0.5f, unitDir, maxDist, (hi - lo) * 0.5f};
    btCollisionObject& bulletProbe = m_QueryState->probe;
    ForEachShape(*this, *m_Broadphase, m_QueryState->stack, probe, [&](const ActorData& d, ShapeImpl& s, ShapeQueryPlace& place) {
        if (!collector.WantsActor(d.self))
            return true;
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum type = collector.Pre(&s, d.self, flags);
        if (type == PxQueryHitType::eNONE)
            return true;
        PxSweepHit hit;
        if (!SweepShape(bulletProbe, *shape.Get(), pose, unitDir, collector.Limit(), s, place.pose, hit))
            return true;
        FillHit(hit, &s, flags);
        return collector.Add(hit, type);
    });
    return collector.Finish(record);
}

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    fake::Query* record = Record("overlap");
    if (record)
    {
        RecordGeometry(record, geometry, pose);
        record->filterData = filterData;
        record->hasFilterCallback = filterCall != nullptr;
    }
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    QueryShape shape(geometry);
    if (!shape.Get() || !pose.isValid())
    {
        PX_INVALID("PxScene::overlap: the geometry must be a valid sphere, capsule or box and the pose valid");
        return false;
    }
    if (m_Simulating)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::overlap: the scene is being simulated", __FILE__, __LINE__);
        return false;
    }
    // No actor, nothing in the broad phase: the walk would find nothing, and
    // the callback is finished as a walk's collector finishes it with nothing.
    if (m_Actors.empty() && !IsFake())
    {
        hitCall.finalizeQuery();
        return false;
    }
    // The limit has no meaning for overlaps, and since HitDistance is 0 for each of them it stays
    // 0.
    Collector<PxOverlapHit> collector(m_QueryState->overlapHits, hitCall, filterData, filterCall, 0.0f);
    if (IsFake())
    {
        for (const fake::QueryCandidate& c : m_QueryState->candidates)
        {
            PxRigidActor* actor = c.shape->getActor();
            if (!actor || !collector.WantsActor(actor))
                continue;
            PxHitFlags flags = 0;
            const PxQueryHitType::Enum type = collector.Pre(c.shape, actor, flags);
            if (type == PxQueryHitType::eNONE)
                continue;
            PxOverlapHit hit;
            hit.shape = c.shape;
            hit.actor = actor;
            hit.faceIndex = c.faceIndex;
            if (!collector.Add(hit, type))
                break;
        }
        return collector.Finish(record);
    }
    btVector3 lo, hi;
    shape.Get()->getAabb(ToBt(pose), lo, hi);
    // A segment of length 0 turns the probe into a test of box against box: a node passes when it
    // contains the centre after growing by the half size. The direction has no effect on the
    // answer but must not be zero in every axis by accident of later use with a length.
    Probe probe{(lo + hi) * 0.5f, PxVec3(1, 0, 0), 0.0f, (hi - lo) * 0.5f};
    ForEachShape(*this, *m_Broadphase, m_QueryState->stack, probe, [&](const ActorData& d, ShapeImpl& s, ShapeQueryPlace& place) {
        if (!collector.WantsActor(d.self))
            return true;
        PxHitFlags flags = 0;
        const PxQueryHitType::Enum type = collector.Pre(&s, d.self, flags);
        if (type == PxQueryHitType::eNONE || !OverlapShape(*shape.Get(), pose, s, place.pose))
            return true;
        PxOverlapHit hit;
        hit.shape = &s;
        hit.actor = d.self;
        return collector.Add(hit, type);
    });
    return collector.Finish(record);
}

// ---- batched raycasts ---------------------------------------------------------------
namespace
{
// Hands the batch's pre-filter shader the query's and the shape's filter data.
class BatchFilter : public PxQueryFilterCallback
{
public:
    BatchFilter(PxBatchQueryPreFilterShader shader, const void* data, PxU32 size) : m_Shader(shader), m_Data(data), m_Size(size) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags& hitFlags) override
    {
        return m_Shader(filterData, shape->getQueryFilterData(), m_Data, m_Size, hitFlags);
    }
    // Needed by the interface only: execute removes ePOSTFILTER from each query, so the collector
    // does not call it.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }

private:
    PxBatchQueryPreFilterShader m_Shader;
    const void* m_Data;
    PxU32 m_Size;
};

// Stores touches straight into the batch's touch buffer.
struct BatchTouches : PxRaycastCallback
{
    BatchTouches(PxRaycastHit* buffer, PxU32 capacity) : PxRaycastCallback(buffer, capacity) {}
    // Answering false stops the delivery after one buffer and leaves the touches and nbTouches in
    // place, so execute can read them from the callback afterwards. Answering true would let later
    // touches overwrite the earlier ones.
    PxAgain processTouches(const PxRaycastHit*, PxU32) override { return false; }
};

class BatchQueryImpl : public PxBatchQuery
{
public:
    BatchQueryImpl(SceneImpl& scene, const PxBatchQueryDesc& desc)
        : m_Scene(scene), m_Shader(desc.preFilterShader), m_Memory(desc.queryMemory)
    {
        // The shader's data is copied, so the caller's block may go once the query is created. The
        // result and touch buffers in m_Memory are not copied and must stay valid through execute.
        if (desc.filterShaderData && desc.filterShaderDataSize)
            m_ShaderData.assign(static_cast<const char*>(desc.filterShaderData),
                                static_cast<const char*>(desc.filterShaderData) + desc.filterShaderDataSize);
    }
    void execute() override;
    PxBatchQueryPreFilterShader getPreFilterShader() const override { return m_Shader; }
    const void* getFilterShaderData() const override { return m_ShaderData.empty() ? nullptr : m_ShaderData.data(); }
    PxU32 getFilterShaderDataSize() const override { return static_cast<PxU32>(m_ShaderData.size()); }
    void setUserMemory(const PxBatchQueryMemory& memory) override { m_Memory = memory; }
    const PxBatchQueryMemory& getUserMemory() override { return m_Memory; }
    void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxU16 maxTouchHits, PxHitFlags hitFlags,
                 const PxQueryFilterData& filterData, void* userData, const PxQueryCache*) override
    {
        // execute writes the result of the i-th queued ray into slot i, so the queue may not
        // outgrow the result buffer. A ray too many is reported and dropped, and it gets no
        // result.
        if (m_Pending.size() >= m_Memory.raycastResultBufferSize)
        {
            PX_INVALID("PxBatchQuery::raycast: more raycasts than the result buffer holds");
            return;
        }
        m_Pending.push_back(Pending{origin, unitDir, distance, maxTouchHits, hitFlags, filterData, userData});
    }
    void release() override { delete this; }

private:
    struct Pending
    {
        PxVec3 origin, dir;
        float distance;
        PxU16 maxTouches;
        PxHitFlags hitFlags;
        PxQueryFilterData filterData;
        void* userData;
    };
    SceneImpl& m_Scene;
    PxBatchQueryPreFilterShader m_Shader;
    PxBatchQueryMemory m_Memory;
    std::vector<char> m_ShaderData;
    std::vector<Pending> m_Pending;
};

// Runs the queued rays one after another through SceneImpl::raycast, in the order they were
// queued, and empties the queue. Without a result buffer the rays are dropped with an error, so
// they do not turn up again in the next batch.
void BatchQueryImpl::execute()
{
    if (!m_Memory.userRaycastResultBuffer && !m_Pending.empty())
    {
        PX_INVALID("PxBatchQuery::execute: no result buffer");
        m_Pending.clear();
        return;
    }
    BatchFilter filter(m_Shader, getFilterShaderData(), getFilterShaderDataSize());
    PxU32 touchesUsed = 0;
    for (size_t i = 0; i < m_Pending.size(); ++i)
    {
        const Pending& p = m_Pending[i];
        PxRaycastQueryResult& result = m_Memory.userRaycastResultBuffer[i];
        // Reset first, so that nothing from an earlier batch remains when the ray finds nothing or
        // is refused.
        result = PxRaycastQueryResult();
        result.userData = p.userData;
        // The rays share one touch buffer, each taking the stretch after those of the rays before
        // it. With 10 slots, if the first ray stored 3 touches, a second one that asks for 8 gets
        // 7. A ray left with no room still finds its block.
        const PxU32 room = m_Memory.userRaycastTouchBuffer ? m_Memory.raycastTouchBufferSize - touchesUsed : 0;
        const PxU32 capacity = std::min<PxU32>(p.maxTouches, room);
        BatchTouches hits(capacity ? m_Memory.userRaycastTouchBuffer + touchesUsed : nullptr, capacity);
        PxQueryFilterData data = p.filterData;
        // With no shader the pre-filter flag is removed, and the collector falls back to comparing
        // the bits of the filter data.
        if (!m_Shader)
            data.flags &= ~static_cast<PxU32>(PxQueryFlag::ePREFILTER);
        data.flags &= ~static_cast<PxU32>(PxQueryFlag::ePOSTFILTER);
        m_Scene.raycast(p.origin, p.dir, p.distance, hits, p.hitFlags, data, m_Shader ? &filter : nullptr, nullptr);
        result.hasBlock = hits.hasBlock;
        if (hits.hasBlock)
            result.block = hits.block;
        result.touches = hits.nbTouches ? hits.touches : nullptr;
        result.nbTouches = hits.nbTouches;
        touchesUsed += hits.nbTouches;
        // More touches in front of the block than the buffer took.
        size_t found = 0;
        // After a walk the scene's list still holds the touches gathered, whether or not they
        // fitted. Those behind the block are not counted, as they would not have been delivered
        // anyway. With 5 gathered, one of them behind the block, and room for 3, found is 4 and
        // the status is eOVERFLOW.
        for (const GatheredHit<PxRaycastHit>& t : m_Scene.Queries().rayHits)
            found += (!hits.hasBlock || t.hit.distance <= hits.block.distance) ? 1 : 0;
        result.queryStatus = found > hits.nbTouches ? PxBatchQueryStatus::eOVERFLOW : PxBatchQueryStatus::eSUCCESS;
    }
    m_Pending.clear();
}
} // namespace

PxBatchQuery* SceneImpl::createBatchQuery(const PxBatchQueryDesc& desc)
{
    if (!desc.isValid())
    {
        PX_INVALID("PxScene::createBatchQuery: invalid descriptor");
        return nullptr;
    }
    return new BatchQueryImpl(*this, desc);
}
} // namespace internal

using namespace internal;

// ---- rigid-body sweeps ------------------------------------------------------------------
namespace
{
// Rebuilds the geometry of a body's shape for a sweep. The caller supplies one object of each kind
// because out points at one of them and must stay valid after the return. Types that cannot be
// swept, such as triangle meshes and height fields, answer false and the callers skip them.
bool SweepGeometry(const ShapeImpl& s, PxBoxGeometry& box, PxSphereGeometry& sphere, PxCapsuleGeometry& capsule,
                   PxConvexMeshGeometry& convex, const PxGeometry*& out)
{
    switch (s.m_Type)
    {
        case PxGeometryType::eCONVEXMESH: out = &convex; return s.getConvexMeshGeometry(convex);
        case PxGeometryType::eBOX: box = PxBoxGeometry(s.m_HalfExtents); out = &box; return true;
        case PxGeometryType::eSPHERE: sphere = PxSphereGeometry(s.m_Radius); out = &sphere; return true;
        case PxGeometryType::eCAPSULE: capsule = PxCapsuleGeometry(s.m_Radius, s.m_HalfHeight); out = &capsule; return true;
        default: return false;
    }
}

// Appends one body shape's touches to the caller's buffer.
struct BodyTouches : PxSweepCallback
{
    // The buffer starts after the touches already stored by the body's earlier shapes, and the
    // capacity is what remains. count is held by reference, so processTouches moves the start for
    // the next shape.
    BodyTouches(PxSweepHit* buffer, PxU32 capacity, PxU32* indices, PxU32 shapeIndex, PxU32& count)
        : PxSweepCallback(buffer + count, capacity - count), m_Indices(indices), m_ShapeIndex(shapeIndex), m_Count(count) {}
    PxAgain processTouches(const PxSweepHit*, PxU32 n) override
    {
        if (m_Indices)
            for (PxU32 i = 0; i < n; ++i)
                m_Indices[m_Count + i] = m_ShapeIndex;
        m_Count += n;
        // Ends the delivery after the first call, so each shape adds its touches to the count once
        // at most and never writes past its share of the buffer.
        return false;
    }
    PxU32* m_Indices;
    PxU32 m_ShapeIndex;
    PxU32& m_Count;
};
} // namespace

// Sweeps each shape of the body as a query of its own and keeps the nearest block; on a tie the
// shape with the lower index stays. closestHit and shapeIndex are written only when something is
// found. Nothing here leaves out the body's own shapes, so the filter has to.
bool PxRigidBodyExt::linearSweepSingle(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                       PxHitFlags outputFlags, PxSweepHit& closestHit, PxU32& shapeIndex,
                                       const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                                       const PxQueryCache* cache, float inflation)
{
    ActorData* d = DataOf(&body);
    if (d->released)
        return false;
    const PxTransform bodyPose = body.getGlobalPose();
    bool found = false;
    for (size_t i = 0; i < d->shapes.size(); ++i)
    {
        const ShapeImpl& s = *d->shapes[i];
        PxBoxGeometry box;
        PxSphereGeometry sphere;
        PxCapsuleGeometry capsule;
        PxConvexMeshGeometry convex;
        const PxGeometry* g = nullptr;
        if (!SweepGeometry(s, box, sphere, capsule, convex, g))
            continue;
        PxSweepBuffer hit;
        if (!scene.sweep(*g, bodyPose * s.m_LocalPose, unitDir, distance, hit, outputFlags, filterData, filterCall, cache,
                         inflation) ||
            !hit.hasBlock)
            continue;
        if (!found || hit.block.distance < closestHit.distance)
        {
            closestHit = hit.block;
            shapeIndex = static_cast<PxU32>(i);
            found = true;
        }
    }
    return found;
}

// Sweeps the body's shapes one by one, appending their touches to one buffer and keeping the
// nearest block of all. Each sweep drops only the touches behind its own block, so a final pass
// compares them with the block of the whole body.
PxU32 PxRigidBodyExt::linearSweepMultiple(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                          PxHitFlags outputFlags, PxSweepHit* touchHitBuffer, PxU32* touchHitShapeIndices,
                                          PxU32 touchHitBufferSize, PxSweepHit& block, PxI32& blockingShapeIndex,
                                          bool& overflow, const PxQueryFilterData& filterData,
                                          PxQueryFilterCallback* filterCall, const PxQueryCache* cache, float inflation)
{
    ActorData* d = DataOf(&body);
    blockingShapeIndex = -1;
    overflow = false;
    PxU32 count = 0;
    if (d->released)
        return 0;
    const PxTransform bodyPose = body.getGlobalPose();
    for (size_t i = 0; i < d->shapes.size(); ++i)
    {
        const ShapeImpl& s = *d->shapes[i];
        PxBoxGeometry box;
        PxSphereGeometry sphere;
        PxCapsuleGeometry capsule;
        PxConvexMeshGeometry convex;
        const PxGeometry* g = nullptr;
        if (!SweepGeometry(s, box, sphere, capsule, convex, g))
            continue;
        const PxTransform pose = bodyPose * s.m_LocalPose;
        const PxU32 before = count;
        BodyTouches hits(touchHitBuffer, touchHitBufferSize, touchHitShapeIndices, static_cast<PxU32>(i), count);
        scene.sweep(*g, pose, unitDir, distance, hits, outputFlags, filterData, filterCall, cache, inflation);
        // More touches found than the buffer had room for.
        if (static_cast<SceneImpl&>(scene).Queries().sweepHits.size() > count - before)
            overflow = true;
        // block holds nothing useful until an index has been set, so the sign of
        // blockingShapeIndex is tested before the distances are compared.
        if (hits.hasBlock && (blockingShapeIndex < 0 || hits.block.distance < block.distance))
        {
            block = hits.block;
            blockingShapeIndex = static_cast<PxI32>(i);
        }
    }
    // Touches behind the nearest block do not count.
    if (blockingShapeIndex >= 0)
    {
        // Closes the gaps in place: kept never passes i, so no entry is overwritten before it has
        // been read. With touches at 3, 7 and 5 and the block at 5, the entries 3 and 5 remain and
        // the count is 2. The shape indices move along with their touches.
        PxU32 kept = 0;
        for (PxU32 i = 0; i < count; ++i)
            if (touchHitBuffer[i].distance <= block.distance)
            {
                touchHitBuffer[kept] = touchHitBuffer[i];
                if (touchHitShapeIndices)
                    touchHitShapeIndices[kept] = touchHitShapeIndices[i];
                ++kept;
            }
        count = kept;
    }
    return count;
}

// Uses the geometry for the simple types and the Bullet shape's bounds for the rest. A shape with
// neither gives a box of no size at its position.
PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation)
{
    const ShapeImpl& s = static_cast<const ShapeImpl&>(shape);
    const PxTransform pose = actor.getGlobalPose() * s.BulletLocalPose();
    switch (s.m_Type)
    {
        case PxGeometryType::eSPHERE: return PxGeometryQuery::getWorldBounds(PxSphereGeometry(s.m_Radius), pose, inflation);
        case PxGeometryType::eBOX: return PxGeometryQuery::getWorldBounds(PxBoxGeometry(s.m_HalfExtents), pose, inflation);
        case PxGeometryType::eCAPSULE:
            return PxGeometryQuery::getWorldBounds(PxCapsuleGeometry(s.m_Radius, s.m_HalfHeight), pose, inflation);
        default:
            break;
    }
    PxBounds3 b;
    b.minimum = b.maximum = pose.p;
    if (s.m_Bt)
    {
        btVector3 lo, hi;
        s.m_Bt->getAabb(ToBt(pose), lo, hi);
        // Inflation is a factor on the half size and not an added distance: with 1.01 a half size
        // of 2 becomes 2.02, and 1 leaves the bounds as they are.
        const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * inflation;
        b.minimum = ToPx(centre - half);
        b.maximum = ToPx(centre + half);
    }
    return b;
}

// Tests this one shape without the scene, so no filter runs and neither the broad phase nor the
// fake's scripted candidates play a part. It gives the nearest hit only, so the answer is 0 or 1
// however large maxHits is.
PxU32 PxShapeExt::raycast(const PxShape& shape, const PxRigidActor& actor, const PxVec3& origin, const PxVec3& unitDir,
                          float maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits)
{
    if (maxHits == 0 || !rayHits)
        return 0;
    if (!origin.isFinite() || !UnitDirection(unitDir) || !QueryDistance(maxDist))
    {
        PX_INVALID("PxShapeExt::raycast: the origin must be finite, the direction of unit length and the distance not negative");
        return 0;
    }
    const ShapeImpl& s = static_cast<const ShapeImpl&>(shape);
    PxRaycastHit hit;
    ShapeQueryPlace place;  // made afresh: the shape's own ray keeps nothing
    place.pose = actor.getGlobalPose() * s.BulletLocalPose();
    const float limit = std::min(maxDist, PX_MAX_F32);
    if (!RayShape(nullptr, s, place, origin, unitDir, limit, hitFlags, hit))
        return 0;
    const PxU32 face = hit.faceIndex;
    const float u = hit.u, v = hit.v;
    FillHit(hit, const_cast<PxShape*>(&shape), hitFlags);
    // The hit names the actor passed in, whose pose was used, in place of the one the shape itself
    // returns.
    hit.actor = const_cast<PxRigidActor*>(&actor);
    hit.faceIndex = face;
    hit.u = u;
    hit.v = v;
    rayHits[0] = hit;
    return 1;
}

namespace fake
{
// Changes only the type kept in m_ReportedType; the queries above go by m_Type and behave as
// before. On Bullet the call does nothing.
void SetReportedGeometryType(PxShape& shape, PxGeometryType::Enum type)
{
    if (IsFake())
        static_cast<ShapeImpl&>(shape).m_ReportedType = type;
}

// Replaces the scene's whole list with a copy. The candidates are not used up: each later raycast,
// sweep and overlap of the fake scene goes through them again until another list is set.
void ScriptQueryCandidates(PxScene& scene, const std::vector<QueryCandidate>& candidates)
{
    static_cast<SceneImpl&>(scene).Queries().candidates = candidates;
}
// Returns the live list, not a copy, so later queries and ClearQueries change what the reference
// shows.
const std::vector<Query>& Queries() { return gQueries; }
void ClearQueries() { gQueries.clear(); }
} // namespace fake
} // namespace physx
