// Convex and triangle meshes: cooking into our stream format, reading it back,
// the Bullet shapes of mesh geometries, their mass, bounds and ray tests.
//
// Stream format (little-endian, as the machine writes it):
//   magic "OVMS", u32 version (1), u32 kind (1 convex, 2 triangles), u32 target platform,
//   convex:    u32 vertex count (1..256), u32 hull triangle count,
//              vertices (3 floats each), hull triangles (3 u16 each),
//   triangles: u32 vertex count, u32 triangle count,
//              vertices (3 floats each), triangles (3 u32 each), remap (u32 each),
//   u32 FNV-1a hash of every byte after the magic and before the hash.
#include "Platform/PhysX/PhysXInternal.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace physx
{
namespace internal
{
namespace
{
// These four bytes go out and come back outside the running hash, so they only identify the
// format, and the hash covers what follows them.
const char kMagic[4] = {'O', 'V', 'M', 'S'};
const PxU32 kVersion = 1;
// Convex and triangle streams share one header. The kind is what stops a triangle stream from
// being read as a hull, or the reverse.
const PxU32 kKindConvex = 1, kKindTriangles = 2;
const PxU32 kMaxConvexVertices = 256;
// Far above any mesh a 16-bit index can address, low enough that a damaged
// count cannot ask for gigabytes.
const PxU32 kMaxStreamCount = 1u << 24;

// ---- writing and reading the stream -------------------------------------------------
class HashingWriter
{
public:
    explicit HashingWriter(PxOutputStream& out) : m_Out(out) {}
    // A short write only clears m_Ok and later writes still go ahead, so callers write the whole
    // stream and ask Ok() once at the end. The hash advances by the bytes handed in, whether or
    // not the stream took them.
    void Bytes(const void* data, PxU32 size, bool hashed = true)
    {
        if (hashed)
            Hash(data, size);
        if (m_Out.write(data, size) != size)
            m_Ok = false;
    }
    void U32(PxU32 v) { Bytes(&v, 4); }
    // Must be the last write. The hash is stored unhashed, because the reader compares it with the
    // value it has reached just before this field.
    void Finish()
    {
        const PxU32 h = m_Hash;
        Bytes(&h, 4, false);
    }
    bool Ok() const { return m_Ok; }
private:
    void Hash(const void* data, PxU32 size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        // Xor comes before the multiplication, and the product wraps at 32 bits.
        // HashingReader::Bytes repeats exactly this step, so a change to one without the other
        // makes every stream fail its check.
        for (PxU32 i = 0; i < size; ++i)
            m_Hash = (m_Hash ^ p[i]) * 16777619u;
    }
    PxOutputStream& m_Out;
    PxU32 m_Hash = 2166136261u;
    bool m_Ok = true;
};

class HashingReader
{
public:
    explicit HashingReader(PxInputStream& in) : m_In(in) {}
    // On a short read the hash stays as it was and the buffer may be partly filled, so the caller
    // must give up on the object it was filling.
    bool Bytes(void* data, PxU32 size)
    {
        if (m_In.read(data, size) != size)
            return false;
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (PxU32 i = 0; i < size; ++i)
            m_Hash = (m_Hash ^ p[i]) * 16777619u;
        return true;
    }
    bool U32(PxU32& v) { return Bytes(&v, 4); }
    // Reads count elements in pieces, so that a damaged count fails on the
    // missing bytes before much is allocated.
    template <class T>
    bool Array(std::vector<T>& out, PxU32 count)
    {
        const PxU32 kPiece = 16384;
        out.clear();
        // A count of 40000 is read as 16384, 16384 and 7232 elements, and the vector grows only
        // after the previous piece has arrived. A count of 0 reads nothing, succeeds and leaves
        // the vector empty.
        for (PxU32 done = 0; done < count;)
        {
            const PxU32 n = std::min(kPiece, count - done);
            out.resize(done + n);
            if (!Bytes(out.data() + done, n * static_cast<PxU32>(sizeof(T))))
                return false;
            done += n;
        }
        return true;
    }
    // Call it once all hashed fields have been read. The stored hash is taken straight from the
    // stream rather than through Bytes, which would mix it into the value it is compared with.
    bool Finish()
    {
        const PxU32 expected = m_Hash;
        PxU32 stored = 0;
        if (m_In.read(&stored, 4) != 4)
            return false;
        return stored == expected;
    }
private:
    PxInputStream& m_In;
    PxU32 m_Hash = 2166136261u;
};

void WriteHeader(HashingWriter& w, PxU32 kind, PxU32 platform)
{
    w.Bytes(kMagic, 4, false);
    w.U32(kVersion);
    w.U32(kind);
    w.U32(platform);
}

// The order of the && chain is the order of the fields in the stream, and the first mismatch stops
// the reading. The magic bypasses the hash just as in WriteHeader. The platform is only checked
// for range, not compared with the running machine.
bool ReadHeader(HashingReader& r, PxInputStream& in, PxU32 kind)
{
    char magic[4];
    if (in.read(magic, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0)
        return false;
    PxU32 version = 0, readKind = 0, platform = 0;
    return r.U32(version) && version == kVersion && r.U32(readKind) && readKind == kind && r.U32(platform) &&
           platform <= PxPlatform::eARM;
}

// No points give a default-constructed box. Otherwise the first point seeds both corners, so the
// result never depends on what that default holds.
PxBounds3 BoundsOf(const std::vector<PxVec3>& points)
{
    PxBounds3 b;
    if (points.empty())
        return b;
    b.minimum = b.maximum = points[0];
    for (const PxVec3& p : points)
    {
        b.minimum = PxVec3(std::min(b.minimum.x, p.x), std::min(b.minimum.y, p.y), std::min(b.minimum.z, p.z));
        b.maximum = PxVec3(std::max(b.maximum.x, p.x), std::max(b.maximum.y, p.y), std::max(b.maximum.z, p.z));
    }
    return b;
}

// Used on cooking input and again on loaded vertices: a matching hash shows that the bytes arrived
// unchanged, not that they are usable numbers.
bool AllFinite(const std::vector<PxVec3>& points)
{
    for (const PxVec3& p : points)
        if (!p.isFinite())
            return false;
    return true;
}

// The stride is in bytes and may be larger than three floats, as with interleaved vertex data. The
// offset is computed in size_t so that a large index times the stride does not wrap at 32 bits.
// The caller keeps i below data.count.
PxVec3 PointAt(const PxBoundedData& data, PxU32 i)
{
    const float* f = reinterpret_cast<const float*>(static_cast<const char*>(data.data) + size_t(i) * data.stride);
    return PxVec3(f[0], f[1], f[2]);
}

// ---- convex hulls ---------------------------------------------------------------------
struct Hull
{
    std::vector<PxVec3> vertices;
    std::vector<PxU16> triangles;
};

// Needs at least one point, since it takes the address of points[0]. Bullet returns polygonal
// faces as edge loops; they are cut into triangles here and wound so that their normals point away
// from the hull's centre. Mass and ray code later rely on that winding.
bool ComputeHull(const std::vector<PxVec3>& points, Hull& out)
{
    btConvexHullComputer computer;
    // The two zeros are Bullet's shrink amount and clamp: the hull stays at the points and is not
    // pulled inwards to make room for a margin.
    if (computer.compute(&points[0].x, static_cast<int>(sizeof(PxVec3)), static_cast<int>(points.size()), 0, 0) < 0)
        return false;
    out.vertices.clear();
    out.triangles.clear();
    for (int i = 0; i < computer.vertices.size(); ++i)
        out.vertices.push_back(ToPx(computer.vertices[i]));
    // Triangles store 16-bit indices, so a larger hull could not be addressed and is refused
    // before any index is narrowed.
    if (out.vertices.empty() || out.vertices.size() > 65535)
        return false;
    // The mean of the vertices lies within the hull, which makes it a usable reference for telling
    // outward from inward.
    PxVec3 centre(0, 0, 0);
    for (const PxVec3& v : out.vertices)
        centre += v;
    centre = centre * (1.0f / static_cast<float>(out.vertices.size()));
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        std::vector<int> ring;
        const btConvexHullComputer::Edge* e = first;
        // Walks the face's edges until it is back at the first. The size test ends the walk if the
        // loop does not close after more corners than the hull has vertices.
        do
        {
            ring.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != first && ring.size() <= out.vertices.size());
        // Fans the polygon out from its first corner: a ring 0, 1, 2, 3 gives (0, 1, 2) and (0, 2,
        // 3). A ring with fewer than three corners gives nothing.
        for (size_t k = 1; k + 1 < ring.size(); ++k)
        {
            PxU16 a = static_cast<PxU16>(ring[0]), b = static_cast<PxU16>(ring[k]), c = static_cast<PxU16>(ring[k + 1]);
            const PxVec3 n = (out.vertices[b] - out.vertices[a]).cross(out.vertices[c] - out.vertices[a]);
            // Three corners on one line have no normal, so neither the winding test nor later
            // plane tests could use them.
            if (n.magnitudeSquared() == 0.0f)
                continue;
            // The vector from the centre to a corner points outwards. A normal against it means
            // the triangle is wound inwards, and swapping two corners turns it round.
            if (n.dot(out.vertices[a] - centre) < 0)
                std::swap(b, c);
            out.triangles.push_back(a);
            out.triangles.push_back(b);
            out.triangles.push_back(c);
        }
    }
    return true;
}

// Keeps at most limit hull vertices: the two farthest apart, then each time
// the vertex farthest from those kept, and the hull of what was kept.
bool LimitHull(Hull& hull, PxU32 limit)
{
    if (hull.vertices.size() <= limit)
        return true;
    const std::vector<PxVec3>& v = hull.vertices;
    // For each vertex, the squared distance to the closest vertex kept so far. It starts at the
    // maximum so that the first kept vertex sets every entry.
    std::vector<float> nearest(v.size(), std::numeric_limits<float>::max());
    std::vector<PxVec3> kept;
    // The first vertex kept is the one farthest from v[0]. With x values 0, 1, 5, 9 on a line and
    // a limit of 3, that is 9. The squared distances become 81, 64, 16, 0, so 0 is next; then they
    // are 0, 1, 16, 0, so 5 follows.
    size_t next = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i] - v[0]).magnitudeSquared() > (v[next] - v[0]).magnitudeSquared())
            next = i;
    while (kept.size() < limit)
    {
        kept.push_back(v[next]);
        size_t far = next;
        float farDistance = -1;
        for (size_t i = 0; i < v.size(); ++i)
        {
            nearest[i] = std::min(nearest[i], (v[i] - v[next]).magnitudeSquared());
            if (nearest[i] > farDistance)
            {
                farDistance = nearest[i];
                far = i;
            }
        }
        // Nothing is left at a distance from the kept vertices, so further rounds would only add
        // duplicates. Written as a negation, the test also stops on a NaN.
        if (!(farDistance > 0))
            break;
        next = far;
    }
    Hull reduced;
    // The old triangles index the old vertex list, so the hull has to be computed afresh from the
    // kept points. The caller's hull is replaced only when that succeeds and stays within the
    // limit.
    if (!ComputeHull(kept, reduced) || reduced.vertices.size() > limit)
        return false;
    hull = reduced;
    return true;
}

// Turns user descriptions into checked streams that ReadConvexMesh and ReadTriangleMesh load
// again. Of the parameters, only the target platform reaches the stream. Objects are made with new
// in CreateCooking and end through release().
class CookingImpl : public PxCooking
{
public:
    explicit CookingImpl(const PxCookingParams& p) : m_Params(p) {}
    void release() override { delete this; }
    void setParams(const PxCookingParams& p) override { m_Params = p; }
    const PxCookingParams& getParams() override { return m_Params; }

    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, PxConvexMeshCookingResult::Enum* condition) override
    {
        // Set first, so that each early return below already reports failure. Only a stream
        // written in full changes it to success.
        if (condition)
            *condition = PxConvexMeshCookingResult::eFAILURE;
        if (!desc.isValid())
        {
            PX_INVALID("PxCooking::cookConvexMesh: the description is invalid (points, compute-convex flag, vertex limit 4 to 256)");
            return false;
        }
        // Copied into a tightly packed array, because ComputeHull passes sizeof(PxVec3) as the
        // stride while the user's points may be spaced differently.
        std::vector<PxVec3> points(desc.points.count);
        for (PxU32 i = 0; i < desc.points.count; ++i)
            points[i] = PointAt(desc.points, i);
        if (!AllFinite(points))
        {
            PX_INVALID("PxCooking::cookConvexMesh: a point is not finite");
            return false;
        }
        Hull hull;
        if (!ComputeHull(points, hull) || !LimitHull(hull, desc.vertexLimit))
        {
            ReportError(PxErrorCode::eINTERNAL_ERROR, "PxCooking::cookConvexMesh: no hull could be computed from the points", __FILE__, __LINE__);
            return false;
        }
        HashingWriter w(stream);
        WriteHeader(w, kKindConvex, m_Params.targetPlatform);
        w.U32(static_cast<PxU32>(hull.vertices.size()));
        // The stream counts triangles, not indices; the reader multiplies by three again.
        w.U32(static_cast<PxU32>(hull.triangles.size() / 3));
        w.Bytes(hull.vertices.data(), static_cast<PxU32>(hull.vertices.size() * sizeof(PxVec3)));
        w.Bytes(hull.triangles.data(), static_cast<PxU32>(hull.triangles.size() * sizeof(PxU16)));
        w.Finish();
        if (w.Ok() && condition)
            *condition = PxConvexMeshCookingResult::eSUCCESS;
        return w.Ok();
    }

    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        if (!desc.isValid())
        {
            PX_INVALID("PxCooking::cookTriangleMesh: the description is invalid (points, triangles, index size)");
            return false;
        }
        std::vector<PxVec3> vertices(desc.points.count);
        for (PxU32 i = 0; i < desc.points.count; ++i)
            vertices[i] = PointAt(desc.points, i);
        if (!AllFinite(vertices))
        {
            PX_INVALID("PxCooking::cookTriangleMesh: a point is not finite");
            return false;
        }
        const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
        // remap gives, for each triangle kept, its number in the user's list. If the second of
        // three triangles is degenerate, remap holds 0 and 2, and the cooked triangle 1 can still
        // be traced to the user's triangle 2.
        std::vector<PxU32> indices, remap;
        indices.reserve(size_t(desc.triangles.count) * 3);
        remap.reserve(desc.triangles.count);
        for (PxU32 t = 0; t < desc.triangles.count; ++t)
        {
            const char* at = static_cast<const char*>(desc.triangles.data) + size_t(t) * desc.triangles.stride;
            PxU32 i[3];
            for (int k = 0; k < 3; ++k)
            {
                if (small)
                {
                    PxU16 v;
                    // Copied byte by byte since the user's stride need not leave the indices
                    // aligned for a direct read.
                    std::memcpy(&v, at + 2 * k, 2);
                    i[k] = v;
                }
                else
                    std::memcpy(&i[k], at + 4 * k, 4);
                // Has to come before the area test below, which uses the indices to look up
                // vertices. One bad index refuses the whole mesh.
                if (i[k] >= desc.points.count)
                {
                    PX_INVALID("PxCooking::cookTriangleMesh: a triangle index is not below the point count");
                    return false;
                }
            }
            // Swapping two corners reverses the winding and with it the normal, which decides the
            // side a ray can hit.
            if (flip)
                std::swap(i[1], i[2]);
            const PxVec3 n = (vertices[i[1]] - vertices[i[0]]).cross(vertices[i[2]] - vertices[i[0]]);
            // The negated comparison drops zero areas and also a NaN, which can arise when huge
            // but finite coordinates overflow in the cross product.
            if (!(n.magnitudeSquared() > 0.0f))
                continue;  // degenerate: no surface to collide with
            indices.insert(indices.end(), i, i + 3);
            remap.push_back(t);
        }
        if (remap.empty())
        {
            PX_INVALID("PxCooking::cookTriangleMesh: every triangle is degenerate");
            return false;
        }
        HashingWriter w(stream);
        WriteHeader(w, kKindTriangles, m_Params.targetPlatform);
        // All points are written, including those that only dropped triangles used, so the indices
        // need no renumbering.
        w.U32(static_cast<PxU32>(vertices.size()));
        w.U32(static_cast<PxU32>(remap.size()));
        w.Bytes(vertices.data(), static_cast<PxU32>(vertices.size() * sizeof(PxVec3)));
        w.Bytes(indices.data(), static_cast<PxU32>(indices.size() * sizeof(PxU32)));
        w.Bytes(remap.data(), static_cast<PxU32>(remap.size() * sizeof(PxU32)));
        w.Finish();
        return w.Ok();
    }

private:
    PxCookingParams m_Params;
};

// Collects the triangles of the tree along a ray and keeps the nearest hit.
class NearestTriangle : public btTriangleCallback
{
public:
    // The ray is given in scaled space, while the tree holds unscaled vertices; m carries each
    // candidate into the ray's space. Distances are therefore measured along d as the caller means
    // them. m_Best starts at maxDist and doubles as the range limit.
    NearestTriangle(const float (&m)[3][3], const PxVec3& o, const PxVec3& d, float maxDist, bool bothSides)
        : m_O(o), m_D(d), m_Best(maxDist), m_BothSides(bothSides)
    {
        std::memcpy(m_M, m, sizeof(m_M));
    }
    // Bullet calls this for each candidate triangle in the tree's order, not by distance, so each
    // call must compare with the best hit so far.
    void processTriangle(btVector3* triangle, int, int triangleIndex) override
    {
        PxVec3 p[3];
        for (int k = 0; k < 3; ++k)
        {
            const PxVec3 v = ToPx(triangle[k]);
            p[k] = PxVec3(m_M[0][0] * v.x + m_M[0][1] * v.y + m_M[0][2] * v.z, m_M[1][0] * v.x + m_M[1][1] * v.y + m_M[1][2] * v.z,
                          m_M[2][0] * v.x + m_M[2][1] * v.y + m_M[2][2] * v.z);
        }
        const PxVec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        const PxVec3 n = e1.cross(e2);
        const float facing = n.dot(m_D);
        // A positive value means that the ray runs along the normal and meets the back face, which
        // counts only when both sides are wanted. Zero means that it runs parallel to the surface.
        if (facing == 0.0f || (!m_BothSides && facing > 0.0f))
            return;
        // Moeller-Trumbore.
        const PxVec3 pv = m_D.cross(e2);
        const float det = e1.dot(pv);
        if (det == 0.0f)
            return;
        const float inv = 1.0f / det;
        const PxVec3 tv = m_O - p[0];
        const float u = tv.dot(pv) * inv;
        // u and v are the weights of the second and third corner. Together with the test of u + v
        // below, this keeps the point within the triangle, edges included.
        if (u < 0.0f || u > 1.0f)
            return;
        const PxVec3 qv = tv.cross(e1);
        const float v = m_D.dot(qv) * inv;
        if (v < 0.0f || u + v > 1.0f)
            return;
        const float t = e2.dot(qv) * inv;
        // A hit exactly at maxDist still counts, but once there is a hit, an equal one does not
        // replace it. With maxDist 10 and hits at 7, 7 and 4, the first 7 is kept, the second
        // ignored, and 4 takes over.
        if (t < 0.0f || t > m_Best || (m_Hit && t == m_Best))
            return;
        m_Hit = true;
        m_Best = t;
        m_U = u;
        m_V = v;
        m_Face = static_cast<PxU32>(triangleIndex);
        const float len = n.magnitude();
        m_Normal = n * (1.0f / len);
        if (facing > 0.0f)
            m_Normal = -m_Normal;  // a back face seen from the ray's side
    }
    float m_M[3][3];
    PxVec3 m_O, m_D;
    float m_Best;
    bool m_BothSides;
    bool m_Hit = false;
    float m_U = 0, m_V = 0;
    PxU32 m_Face = 0;
    PxVec3 m_Normal;
};

PxVec3 Apply(const float (&m)[3][3], const PxVec3& v)
{
    return PxVec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// Cofactors divided by the determinant, in double to limit cancellation with very uneven scales.
// When it returns false, out has not been written.
bool Invert(const float (&m)[3][3], float (&out)[3][3])
{
    const double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                       double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                       double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    // A scale of 0 on one axis flattens space and gives a determinant of 0: there is no way back
    // to mesh space.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double i = 1.0 / det;
    out[0][0] = float((double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) * i);
    out[0][1] = float((double(m[0][2]) * m[2][1] - double(m[0][1]) * m[2][2]) * i);
    out[0][2] = float((double(m[0][1]) * m[1][2] - double(m[0][2]) * m[1][1]) * i);
    out[1][0] = float((double(m[1][2]) * m[2][0] - double(m[1][0]) * m[2][2]) * i);
    out[1][1] = float((double(m[0][0]) * m[2][2] - double(m[0][2]) * m[2][0]) * i);
    out[1][2] = float((double(m[0][2]) * m[1][0] - double(m[0][0]) * m[1][2]) * i);
    out[2][0] = float((double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]) * i);
    out[2][1] = float((double(m[0][1]) * m[2][0] - double(m[0][0]) * m[2][1]) * i);
    out[2][2] = float((double(m[0][0]) * m[1][1] - double(m[0][1]) * m[1][0]) * i);
    return true;
}

// Corners of local bounds through a matrix: the bounds of the result.
PxBounds3 TransformBounds(const PxBounds3& b, const float (&m)[3][3], const PxTransform& pose)
{
    PxBounds3 out;
    for (int c = 0; c < 8; ++c)
    {
        // Each bit of c picks the upper or lower value for one axis: c = 5 (binary 101) takes
        // maximum x, minimum y and maximum z. All eight corners are needed because a rotation can
        // make any of them the outermost.
        const PxVec3 corner((c & 1) ? b.maximum.x : b.minimum.x, (c & 2) ? b.maximum.y : b.minimum.y, (c & 4) ? b.maximum.z : b.minimum.z);
        const PxVec3 w = pose.transform(Apply(m, corner));
        if (c == 0)
            out.minimum = out.maximum = w;
        out.minimum = PxVec3(std::min(out.minimum.x, w.x), std::min(out.minimum.y, w.y), std::min(out.minimum.z, w.z));
        out.maximum = PxVec3(std::max(out.maximum.x, w.x), std::max(out.maximum.y, w.y), std::max(out.maximum.z, w.z));
    }
    return out;
}
} // namespace

// ---- mesh objects -------------------------------------------------------------------
template <class Interface>
void CountedMesh<Interface>::release()
{
    // The user holds one reference and each shape its own. While shapes keep the mesh alive, a
    // second release must not give back a reference that belongs to them.
    if (m_UserReleased)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxMesh::release: the mesh has been released", __FILE__, __LINE__);
        return;
    }
    // Marked before Drop, and no member is touched afterwards, since giving up the last reference
    // may end the object.
    m_UserReleased = true;
    Drop();
}
// release() is defined in this source file only, so the three mesh kinds are instantiated here for
// other files to link against.
template class CountedMesh<PxConvexMesh>;
template class CountedMesh<PxTriangleMesh>;
template class CountedMesh<PxHeightField>;

TriangleMeshImpl::~TriangleMeshImpl()
{
    // The tree's shape points to the index array, so it has to go before the array does.
    m_Bvh.reset();
    m_Array.reset();
}

void TriangleMeshImpl::BuildBullet()
{
    // Bullet keeps pointers into m_Indices and m_Vertices and copies neither. Both must be
    // complete before this call, and must not be resized while the shape lives.
    m_Array.reset(new btTriangleIndexVertexArray(static_cast<int>(m_Remap.size()), reinterpret_cast<int*>(m_Indices.data()),
                                                 3 * static_cast<int>(sizeof(PxU32)), static_cast<int>(m_Vertices.size()),
                                                 &m_Vertices[0].x, static_cast<int>(sizeof(PxVec3))));
    m_Bvh.reset(new btBvhTriangleMeshShape(m_Array.get(), true, true));
}

ConvexMeshImpl* ReadConvexMesh(PxInputStream& stream)
{
    HashingReader r(stream);
    PxU32 vertexCount = 0, triangleCount = 0;
    if (!ReadHeader(r, stream, kKindConvex) || !r.U32(vertexCount) || !r.U32(triangleCount))
        return nullptr;
    // Checked before anything is allocated. The limit also keeps triangleCount * 3 at 50331648 or
    // less, well within 32 bits.
    if (vertexCount < 1 || vertexCount > kMaxConvexVertices || triangleCount > kMaxStreamCount)
        return nullptr;
    std::unique_ptr<ConvexMeshImpl> mesh(new ConvexMeshImpl);
    if (!r.Array(mesh->m_Vertices, vertexCount) || !r.Array(mesh->m_HullTriangles, triangleCount * 3) || !r.Finish())
        return nullptr;
    if (!AllFinite(mesh->m_Vertices))
        return nullptr;
    // Later code looks up vertices through these indices without a test of its own, so a bad index
    // has to be caught at loading.
    for (PxU16 i : mesh->m_HullTriangles)
        if (i >= vertexCount)
            return nullptr;
    mesh->m_Bounds = BoundsOf(mesh->m_Vertices);
    return mesh.release();
}

TriangleMeshImpl* ReadTriangleMesh(PxInputStream& stream)
{
    HashingReader r(stream);
    PxU32 vertexCount = 0, triangleCount = 0;
    if (!ReadHeader(r, stream, kKindTriangles) || !r.U32(vertexCount) || !r.U32(triangleCount))
        return nullptr;
    if (vertexCount < 3 || vertexCount > kMaxStreamCount || triangleCount < 1 || triangleCount > kMaxStreamCount)
        return nullptr;
    std::unique_ptr<TriangleMeshImpl> mesh(new TriangleMeshImpl);
    if (!r.Array(mesh->m_Vertices, vertexCount) || !r.Array(mesh->m_Indices, triangleCount * 3) ||
        !r.Array(mesh->m_Remap, triangleCount) || !r.Finish())
        return nullptr;
    if (!AllFinite(mesh->m_Vertices))
        return nullptr;
    for (PxU32 i : mesh->m_Indices)
        if (i >= vertexCount)
            return nullptr;
    mesh->m_Bounds = BoundsOf(mesh->m_Vertices);
    // Comes last, once the arrays have their final size and every index has been checked, because
    // building the tree follows the indices. The caller receives the mesh and its first reference.
    mesh->BuildBullet();
    return mesh.release();
}

PxCooking* CreateCooking(const PxCookingParams& params) { return new CookingImpl(params); }

namespace
{
// Bullet stores a triangle's index where a contact point keeps the child
// shape of the compound; the child is the wrapper just below the compound.
int ChildIndex(const btCollisionObjectWrapper* wrap, int index)
{
    // Climbs from the wrapper towards the outermost shape and stops where the parent is a
    // compound; the index there is the child's. Without a compound above it, the index Bullet
    // passed is kept.
    for (const btCollisionObjectWrapper* w = wrap; w != nullptr && w->m_parent != nullptr; w = w->m_parent)
        if (w->m_parent->getCollisionShape()->isCompound())
            return w->m_index;
    return index;
}

bool RestoreChildIndices(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int index0,
                         const btCollisionObjectWrapper* wrap1, int, int index1)
{
    cp.m_index0 = ChildIndex(wrap0, index0);
    cp.m_index1 = ChildIndex(wrap1, index1);
    return false;
}
} // namespace

// Bullet calls the contact callback only when one of the two objects carries this flag. It depends
// on the actor's current shapes, so it must be applied again when they change; removing the last
// triangle mesh or height field clears it.
void ApplyMeshContactFlag(ActorData& actor)
{
    if (!actor.object)
        return;
    bool triangles = false;
    for (const ShapeImpl* s : actor.shapes)
        triangles = triangles || s->m_Type == PxGeometryType::eTRIANGLEMESH || s->m_Type == PxGeometryType::eHEIGHTFIELD;
    int flags = actor.object->getCollisionFlags();
    if (triangles)
    {
        gContactAddedCallback = &RestoreChildIndices;
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    }
    else
        flags &= ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    actor.object->setCollisionFlags(flags);
}

void MeshScaleToMatrix(const PxMeshScale& scale, float m[3][3])
{
    // Column j: R^-1 (S (R e_j)).
    for (int j = 0; j < 3; ++j)
    {
        PxVec3 e(j == 0 ? 1.0f : 0.0f, j == 1 ? 1.0f : 0.0f, j == 2 ? 1.0f : 0.0f);
        PxVec3 r = scale.rotation.rotate(e);
        // The scale acts along the rotated axes. For a rotation of 90 degrees about z and a scale
        // of (2, 1, 1), x turns into y and keeps its length, while y turns into -x and doubles.
        // The matrix then doubles y and leaves x alone.
        r = PxVec3(r.x * scale.scale.x, r.y * scale.scale.y, r.z * scale.scale.z);
        const PxVec3 c = scale.rotation.rotateInv(r);
        m[0][j] = c.x;
        m[1][j] = c.y;
        m[2][j] = c.z;
    }
}

namespace
{
void MeshMatrix(const ShapeImpl& s, float (&m)[3][3]) { MeshScaleToMatrix(s.m_MeshScale, m); }
}

// Builds everything in locals first, so an invalid geometry returns false with the shape as it
// was. Any type other than convex is taken for a triangle mesh; the caller has to rule out the
// rest.
bool SetMeshGeometry(ShapeImpl& shape, const PxGeometry& g)
{
    std::unique_ptr<btCollisionShape> bt;
    std::vector<PxVec3> baked;
    std::unique_ptr<btTriangleIndexVertexArray> bakedArray;
    ConvexMeshImpl* convex = nullptr;
    TriangleMeshImpl* triangles = nullptr;
    PxMeshScale scale;
    PxMeshGeometryFlags flags = 0;
    float m[3][3];
    if (g.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& c = static_cast<const PxConvexMeshGeometry&>(g);
        if (!c.isValid())
            return false;
        convex = static_cast<ConvexMeshImpl*>(c.convexMesh);
        scale = c.scale;
        MeshScaleToMatrix(scale, m);
        btConvexHullShape* hull = new btConvexHullShape();
        // The scale goes into the points themselves, so each shape has a hull of its own while the
        // mesh stays unscaled and shared.
        for (const PxVec3& v : convex->m_Vertices)
            hull->addPoint(ToBt(Apply(m, v)), false);
        // The points were added with the bounds update switched off; one pass here replaces one
        // for each point.
        hull->recalcLocalAabb();
        hull->setMargin(0.0f);  // exact faces, like the boxes
        hull->initializePolyhedralFeatures();
        bt.reset(hull);
    }
    else
    {
        const PxTriangleMeshGeometry& t = static_cast<const PxTriangleMeshGeometry&>(g);
        if (!t.isValid())
            return false;
        triangles = static_cast<TriangleMeshImpl*>(t.triangleMesh);
        scale = t.scale;
        flags = t.meshFlags;
        // Without a rotation, the shape can share the mesh's tree and apply the scale on top,
        // which costs no copy of the vertices.
        if (scale.rotation == PxQuat())
            bt.reset(new PaddedMeshShape<btScaledBvhTriangleMeshShape>(triangles->m_Bvh.get(), ToBt(scale.scale)));
        else
        {
            // Bullet scales along the mesh's axes only: a rotated scale is baked
            // into a mesh of the shape's own.
            MeshScaleToMatrix(scale, m);
            baked.reserve(triangles->m_Vertices.size());
            for (const PxVec3& v : triangles->m_Vertices)
                baked.push_back(Apply(m, v));
            // Only the vertices are the shape's own; the indices still belong to the mesh. That is
            // why the mesh is acquired in this case too.
            bakedArray.reset(new btTriangleIndexVertexArray(static_cast<int>(triangles->m_Remap.size()),
                                                            reinterpret_cast<int*>(triangles->m_Indices.data()),
                                                            3 * static_cast<int>(sizeof(PxU32)), static_cast<int>(baked.size()),
                                                            &baked[0].x, static_cast<int>(sizeof(PxVec3))));
            bt.reset(new PaddedMeshShape<btBvhTriangleMeshShape>(bakedArray.get(), true, true));
        }
    }
    // The new mesh is acquired before the old one is dropped. If the shape is given the mesh it
    // already uses, the opposite order could drop the last reference.
    if (convex)
        convex->Acquire();
    if (triangles)
        triangles->Acquire();
    // The old Bullet shape goes first, then what it used.
    shape.m_Bt = std::move(bt);
    // Runs while the shape still holds its old pointers, so it must precede the assignments below,
    // or it would drop the new mesh instead.
    ReleaseMeshGeometry(shape);
    shape.m_Type = g.getType();
    shape.m_ConvexMesh = convex;
    shape.m_TriangleMesh = triangles;
    shape.m_MeshScale = scale;
    shape.m_MeshFlags = flags;
    // A swap hands over the vector's memory without moving it. The baked array holds a pointer to
    // the first vertex, which a copy would leave pointing at freed memory.
    shape.m_BakedVertices.swap(baked);
    shape.m_BakedArray = std::move(bakedArray);
    return true;
}

// The Bullet shape using these must be gone already. The array goes before the vertices it points
// to. Clearing the mesh pointers at the end means that a second call drops nothing twice.
void ReleaseMeshGeometry(ShapeImpl& shape)
{
    ReleaseHeightFieldGeometry(shape);
    shape.m_BakedArray.reset();
    shape.m_BakedVertices.clear();
    if (shape.m_ConvexMesh)
        shape.m_ConvexMesh->Drop();
    if (shape.m_TriangleMesh)
        shape.m_TriangleMesh->Drop();
    shape.m_ConvexMesh = nullptr;
    shape.m_TriangleMesh = nullptr;
}

// Mass properties at density 1, with the mesh scale applied: the volume, the centre, and the
// inertia about that centre. All stay zero when there is no convex mesh or the hull encloses no
// volume.
void ConvexMeshUnitMass(const ShapeImpl& shape, double& volume, PxVec3& centre, double inertia[3][3])
{
    volume = 0;
    centre = PxVec3(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inertia[i][j] = 0;
    const ConvexMeshImpl* mesh = shape.m_ConvexMesh;
    if (!mesh)
        return;
    float m[3][3];
    MeshMatrix(shape, m);
    const double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                       double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                       double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    // Signed tetrahedra from the origin to each face: volume, first and second moments.
    double v = 0, c[3] = {0, 0, 0}, s[3][3] = {};
    for (size_t t = 0; t + 2 < mesh->m_HullTriangles.size(); t += 3)
    {
        PxVec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = Apply(m, mesh->m_Vertices[mesh->m_HullTriangles[t + k]]);
        if (det < 0)
            std::swap(p[1], p[2]);  // a mirrored scale turns the faces inwards
        const double a[3] = {p[0].x, p[0].y, p[0].z}, b[3] = {p[1].x, p[1].y, p[1].z}, d[3] = {p[2].x, p[2].y, p[2].z};
        // One sixth of the triple product. Corners (1,0,0), (0,1,0) and (0,0,1) give 1/6. Faces
        // turned towards the origin give negative volumes, which cancel the part outside the hull,
        // so the origin need not lie inside.
        const double dv = (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) + a[2] * (b[0] * d[1] - b[1] * d[0])) / 6.0;
        v += dv;
        // The centroid of a tetrahedron is the mean of its four corners; the fourth is the origin
        // and adds nothing to the sum.
        for (int i = 0; i < 3; ++i)
            c[i] += dv * (a[i] + b[i] + d[i]) / 4.0;
        // The integral of the product of two coordinates over the tetrahedron. For the corners
        // (1,0,0), (0,1,0), (0,0,1), the xx entry is (1/6) / 20 * (1 + 1) = 1/60.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s[i][j] += dv / 20.0 * (a[i] * a[j] + b[i] * b[j] + d[i] * d[j] + (a[i] + b[i] + d[i]) * (a[j] + b[j] + d[j]));
    }
    // A flat hull or a scale with a zero axis ends here, before the divisions by v, and leaves the
    // zeros set at the top.
    if (!(v > 0))
        return;
    const double cc[3] = {c[0] / v, c[1] / v, c[2] / v};
    // Covariance about the centre, then the inertia tensor.
    double cov[3][3];
    // The moments were taken about the origin; subtracting volume times the centre's products
    // moves them to the centre.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cov[i][j] = s[i][j] - v * cc[i] * cc[j];
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    // On the diagonal, the trace minus the axis's own term leaves the other two: xx becomes cov yy
    // + cov zz. Off the diagonal, the covariance changes sign.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inertia[i][j] = (i == j ? trace : 0.0) - cov[i][j];
    volume = v;
    centre = PxVec3(float(cc[0]), float(cc[1]), float(cc[2]));
}

// A hull is bounded vertex by vertex, which is tight. A triangle mesh uses only the corners of its
// local box, so the cost does not grow with the mesh, but a rotated box can come out larger than
// needed.
PxBounds3 MeshWorldBounds(const PxGeometry& g, const PxTransform& pose, float inflation)
{
    PxBounds3 b;
    float m[3][3];
    if (g.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& c = static_cast<const PxConvexMeshGeometry&>(g);
        if (!c.convexMesh)
            return PxBounds3{pose.p, pose.p};
        MeshScaleToMatrix(c.scale, m);
        const ConvexMeshImpl* mesh = static_cast<const ConvexMeshImpl*>(c.convexMesh);
        bool first = true;
        for (const PxVec3& v : mesh->m_Vertices)
        {
            const PxVec3 w = pose.transform(Apply(m, v));
            if (first)
                b.minimum = b.maximum = w;
            first = false;
            b.minimum = PxVec3(std::min(b.minimum.x, w.x), std::min(b.minimum.y, w.y), std::min(b.minimum.z, w.z));
            b.maximum = PxVec3(std::max(b.maximum.x, w.x), std::max(b.maximum.y, w.y), std::max(b.maximum.z, w.z));
        }
    }
    else
    {
        const PxTriangleMeshGeometry& t = static_cast<const PxTriangleMeshGeometry&>(g);
        if (!t.triangleMesh)
            return PxBounds3{pose.p, pose.p};
        MeshScaleToMatrix(t.scale, m);
        b = TransformBounds(t.triangleMesh->getLocalBounds(), m, pose);
    }
    // Inflation is a factor about the centre, not a distance. Bounds from 0 to 10 with 1.1 give
    // centre 5 and extent 5.5, so -0.5 to 10.5; a factor of 1 changes nothing.
    const PxVec3 centre = (b.minimum + b.maximum) * 0.5f;
    const PxVec3 extent = (b.maximum - b.minimum) * (0.5f * inflation);
    return PxBounds3{centre - extent, centre + extent};
}

// The ray is in the shape's own frame, as no pose is applied here. t counts in lengths of d, so it
// is a distance when d is a unit vector. A miss leaves t and normal unwritten, while u, v and
// faceIndex may have been reset.
bool RaycastMeshGeometry(const PxGeometry& g, const PxVec3& o, const PxVec3& d, float maxDist, bool bothSides, float& t,
                         PxVec3& normal, PxU32& faceIndex, float& u, float& v)
{
    // An infinite maxDist passes this test on purpose-built terms: the hull test only compares
    // with it, and the mesh test shortens the segment below.
    if (!o.isFinite() || !d.isFinite() || std::isnan(maxDist) || maxDist < 0)
        return false;
    float m[3][3];
    u = v = 0;
    // Hull hits name no face, so this value stays for them; only a triangle mesh hit replaces it.
    faceIndex = 0xFFFFFFFFu;
    if (g.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& c = static_cast<const PxConvexMeshGeometry&>(g);
        const ConvexMeshImpl* mesh = static_cast<const ConvexMeshImpl*>(c.convexMesh);
        if (!mesh || mesh->m_HullTriangles.empty())
            return false;
        MeshScaleToMatrix(c.scale, m);
        float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        // Clip the ray against every face plane.
        float enter = -std::numeric_limits<float>::max(), leave = std::numeric_limits<float>::max();
        PxVec3 enterNormal;
        bool inside = true;
        for (size_t i = 0; i + 2 < mesh->m_HullTriangles.size(); i += 3)
        {
            const PxVec3 a = Apply(m, mesh->m_Vertices[mesh->m_HullTriangles[i]]);
            const PxVec3 b = Apply(m, mesh->m_Vertices[mesh->m_HullTriangles[i + 1]]);
            const PxVec3 e = Apply(m, mesh->m_Vertices[mesh->m_HullTriangles[i + 2]]);
            PxVec3 n = (b - a).cross(e - a);
            // A mirrored scale turns the winding over, so the normal is turned back to point
            // outwards.
            if (det < 0)
                n = -n;
            const float len = n.magnitude();
            if (!(len > 0))
                continue;
            n = n * (1.0f / len);
            const float dist = n.dot(a - o);  // >= 0: the origin is behind the plane
            const float denom = n.dot(d);
            if (dist < 0)
                inside = false;
            // Parallel to this face: outside its plane the ray can never get in, and behind it the
            // plane sets no limit.
            if (denom == 0.0f)
            {
                if (dist < 0)
                    return false;
                continue;
            }
            const float s = dist / denom;
            // Against the normal the ray enters, along it the ray leaves. For a cube from -1 to 1
            // and a ray from x = -3 along +x, the left face gives -2 / -1 = 2 for enter and the
            // right face 4 / 1 = 4 for leave, so the hit is at 2.
            if (denom < 0)
            {
                if (s > enter)
                {
                    enter = s;
                    enterNormal = n;
                }
            }
            else
                leave = std::min(leave, s);
        }
        // An origin within the hull or on its surface hits at once, at distance 0, with the normal
        // facing back along the ray.
        if (inside)
        {
            t = 0;
            normal = -d;
            return true;
        }
        // Entering after leaving means that the ray passes beside the hull. A negative entry lies
        // behind the origin, which also covers the case where no plane was entered.
        if (enter > leave || enter < 0 || enter > maxDist)
            return false;
        t = enter;
        normal = enterNormal;
        return true;
    }
    const PxTriangleMeshGeometry& tg = static_cast<const PxTriangleMeshGeometry&>(g);
    const TriangleMeshImpl* mesh = static_cast<const TriangleMeshImpl*>(tg.triangleMesh);
    if (!mesh)
        return false;
    MeshScaleToMatrix(tg.scale, m);
    float inv[3][3];
    if (!Invert(m, inv))
        return false;
    // The ray's reach is bounded by the scaled bounds, so the segment handed to
    // the tree stays finite.
    const PxBounds3 local = TransformBounds(mesh->m_Bounds, m, PxTransform());
    const PxVec3 centre = (local.minimum + local.maximum) * 0.5f;
    // For a unit d, no point of the mesh is farther than the distance to the centre plus half the
    // diagonal. At distance 10 with a diagonal of 4, the reach is 10 + 2 + 1 = 13, the 1 being
    // slack.
    const float reach = (o - centre).magnitude() + (local.maximum - local.minimum).magnitude() * 0.5f + 1.0f;
    const float length = std::min(maxDist, reach);
    NearestTriangle nearest(m, o, d, maxDist, bothSides);
    // The segment's ends go back to mesh space, where the tree was built. Distances change on the
    // way, so the tree only supplies candidates and NearestTriangle measures them in scaled space.
    const PxVec3 from = Apply(inv, o), to = Apply(inv, o + d * length);
    mesh->m_Bvh->performRaycast(&nearest, ToBt(from), ToBt(to));
    if (!nearest.m_Hit)
        return false;
    t = nearest.m_Best;
    normal = nearest.m_Normal;
    // Counts the cooked triangles, with degenerate ones already left out; the mesh's remap leads
    // to the user's numbering.
    faceIndex = nearest.m_Face;
    u = nearest.m_U;
    v = nearest.m_V;
    return true;
}
} // namespace internal
} // namespace physx
