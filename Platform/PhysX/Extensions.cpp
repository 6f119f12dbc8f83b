// Mass properties of sphere, box and capsule shapes, forces at points, and
// bounds and ray tests of single geometries.
#include "Platform/PhysX/PhysXInternal.h"

#include <algorithm>

namespace physx
{
namespace internal
{
namespace
{
// Turns the shapes of a rigid body into mass, centre of mass and principal inertia, applies forces
// and reads velocities at points, and answers bounds and ray queries for single geometries. Both
// mass setters check their argument and hand over to ComputeMass, which gathers one part per solid
// shape, combines the parts about a common centre and writes the result to the body in one go at
// the end. The ray test works in the geometry's local space and turns the normal back to world
// space, while convex and triangle meshes go to separate mesh helpers. The file keeps no state of
// its own between calls; results go to the body or to the caller's output.
const double kPi = 3.14159265358979323846;

struct MassSum
{
    double mass = 0;
    double com[3] = {0, 0, 0};
    double inertia[3][3] = {};  // about the origin of actor space
};

// Volume and principal moments per unit density of one shape, about its centre.
void ShapeUnitMass(const ShapeImpl& s, double& volume, double moments[3])
{
    // With unit density the mass equals the volume, so callers multiply both results by the
    // density. A sphere's moment is 2/5 m r² about every axis.
    if (s.m_Type == PxGeometryType::eSPHERE)
    {
        const double r = s.m_Radius;
        volume = 4.0 / 3.0 * kPi * r * r * r;
        moments[0] = moments[1] = moments[2] = 0.4 * volume * r * r;
    }
    else if (s.m_Type == PxGeometryType::eBOX)
    {
        const double x = s.m_HalfExtents.x, y = s.m_HalfExtents.y, z = s.m_HalfExtents.z;
        volume = 8.0 * x * y * z;
        // For half extents the usual m/12 of full edges becomes m/3. Half extents (1, 2, 3) give
        // volume 48 and moments 16·(4+9) = 208, 16·(1+9) = 160 and 16·(1+4) = 80.
        moments[0] = volume / 3.0 * (y * y + z * z);
        moments[1] = volume / 3.0 * (x * x + z * z);
        moments[2] = volume / 3.0 * (x * x + y * y);
    }
    else
    {
        // Capsule along x: a cylinder of length h and two hemispheres.
        const double r = s.m_Radius, h = 2.0 * s.m_HalfHeight;
        const double cyl = kPi * r * r * h, caps = 4.0 / 3.0 * kPi * r * r * r;
        volume = cyl + caps;
        moments[0] = cyl * r * r / 2.0 + caps * 0.4 * r * r;
        // Each hemisphere is shifted from the centre by half the cylinder length, and its own
        // centroid lies 3r/8 beyond its flat face; the 3hr/8 term is the cross product of those
        // two offsets. With h = 0 the formula falls back to the sphere's 0.4 m r².
        moments[1] = moments[2] = cyl * (r * r / 4.0 + h * h / 12.0) + caps * (0.4 * r * r + h * h / 4.0 + 3.0 * h * r / 8.0);
    }
}

// Works in one of two modes. With a density, masses and inertia are taken as they come; with null,
// density 1 is used first and the sums are then scaled to totalMass. Returns false before touching
// the body when no shape contributes a positive mass, so callers can choose their own fallback.
bool ComputeMass(PxRigidBody& body, const float* densityOrNull, float totalMass, const PxVec3* massLocalPose, bool includeNonSim)
{
    ActorData* d = DataOf(&body);
    MassSum sum;
    // One shape's mass, its centre in actor space, and its inertia about that centre in actor
    // axes. Parts are kept until the end because the common centre is known only after all masses
    // are summed.
    struct Part { double m; PxVec3 c; double I[3][3]; };
    std::vector<Part> parts;
    for (ShapeImpl* s : d->shapes)
    {
        // Shapes outside simulation and triggers add no mass unless the caller asks for them.
        if (!s->IsSimulation() && !includeNonSim)
            continue;
        if (s->IsTrigger() && !includeNonSim)
            continue;
        const double density = densityOrNull ? *densityOrNull : 1.0;
        if (s->m_Type == PxGeometryType::eTRIANGLEMESH || s->m_Type == PxGeometryType::eHEIGHTFIELD)
            continue;  // a surface without volume
        if (s->m_Type == PxGeometryType::eCONVEXMESH)
        {
            double volume, inertia[3][3];
            PxVec3 centre;
            ConvexMeshUnitMass(*s, volume, centre, inertia);
            // Written as a negated comparison so that a NaN volume is skipped along with zero and
            // negative ones.
            if (!(volume > 0))
                continue;
            Part p;
            p.m = volume * density;
            // A convex mesh's centre of mass need not be at its own origin, so it goes through the
            // whole shape pose, unlike the centred primitives below, which use the pose's position
            // directly.
            p.c = s->m_LocalPose.transform(centre);
            // R I R^T
            const PxQuat& q = s->m_LocalPose.q;
            const PxVec3 axes[3] = {q.rotate(PxVec3(1, 0, 0)), q.rotate(PxVec3(0, 1, 0)), q.rotate(PxVec3(0, 0, 1))};
            double r[3][3];
            for (int i = 0; i < 3; ++i)
            {
                // The rotated unit axes become the columns of R; indexing from x relies on x, y
                // and z lying next to each other in PxVec3.
                r[i][0] = (&axes[0].x)[i];
                r[i][1] = (&axes[1].x)[i];
                r[i][2] = (&axes[2].x)[i];
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    double v = 0;
                    for (int k = 0; k < 3; ++k)
                        for (int l = 0; l < 3; ++l)
                            v += r[i][k] * inertia[k][l] * density * r[j][l];
                    p.I[i][j] = v;
                }
            parts.push_back(p);
            sum.mass += p.m;
            continue;
        }
        double volume, moments[3];
        ShapeUnitMass(*s, volume, moments);
        Part p;
        p.m = volume * density;
        p.c = s->m_LocalPose.p;
        // R diag(moments) R^T
        const PxQuat& q = s->m_LocalPose.q;
        PxVec3 axes[3] = {q.rotate(PxVec3(1, 0, 0)), q.rotate(PxVec3(0, 1, 0)), q.rotate(PxVec3(0, 0, 1))};
        // Here a[k][i] is component i of rotated axis k, the same element as r[i][k] in the convex
        // branch. As the primitive's inertia is diagonal in shape space, one sum over k is enough.
        const float* a[3] = {&axes[0].x, &axes[1].x, &axes[2].x};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                double v = 0;
                for (int k = 0; k < 3; ++k)
                    v += a[k][i] * moments[k] * density * a[k][j];
                p.I[i][j] = v;
            }
        parts.push_back(p);
        sum.mass += p.m;
    }
    if (parts.empty() || !(sum.mass > 0))
        return false;
    // Example for the null-density mode: volumes 2 and 3 sum to 5, so a totalMass of 10 gives
    // scale 2, applied to mass and inertia alike.
    const double scale = densityOrNull ? 1.0 : totalMass / sum.mass;
    double com[3] = {0, 0, 0};
    for (const Part& p : parts)
    {
        // The mass-weighted mean uses unscaled masses, since a common scale would cancel. Mass 1
        // at x = 0 and mass 3 at x = 4 give x = 3.
        com[0] += p.m * p.c.x / sum.mass;
        com[1] += p.m * p.c.y / sum.mass;
        com[2] += p.m * p.c.z / sum.mass;
    }
    // A centre given by the caller replaces the computed one before the inertia is summed, so the
    // tensor is taken about that point too. It is a position in actor space, without a rotation.
    if (massLocalPose)
    {
        com[0] = massLocalPose->x;
        com[1] = massLocalPose->y;
        com[2] = massLocalPose->z;
    }
    double I[3][3] = {};
    for (const Part& p : parts)
    {
        // Parallel axis theorem: moves each part's inertia from its own centre to the common one.
        // A part of mass 2 offset by (3, 0, 0) adds 0 about x and 18 about y and z.
        const double dv[3] = {p.c.x - com[0], p.c.y - com[1], p.c.z - com[2]};
        const double d2 = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                I[i][j] += p.I[i][j] + p.m * ((i == j ? d2 : 0.0) - dv[i] * dv[j]);
    }
    btMatrix3x3 m(I[0][0] * scale, I[0][1] * scale, I[0][2] * scale, I[1][0] * scale, I[1][1] * scale, I[1][2] * scale,
                  I[2][0] * scale, I[2][1] * scale, I[2][2] * scale);
    btMatrix3x3 rot;
    rot.setIdentity();
    // The threshold is relative to the diagonal, so it works for tiny and huge bodies alike. Below
    // it the tensor counts as diagonal already and the identity rotation stays, which keeps the
    // mass frame on the actor's axes. Only the upper triangle is tested because the tensor is
    // symmetric.
    const bool offDiagonal = std::fabs(I[0][1]) + std::fabs(I[0][2]) + std::fabs(I[1][2]) > 1e-12 * (std::fabs(I[0][0]) + std::fabs(I[1][1]) + std::fabs(I[2][2]));
    if (offDiagonal)
        m.diagonalize(rot, 1e-9f, 32);
    btQuaternion bq;
    rot.getRotation(bq);
    body.setMass(static_cast<float>(sum.mass * scale));
    // The body takes just the three principal moments; the rotation that makes them principal goes
    // into the mass pose below, so the two must be set together.
    body.setMassSpaceInertiaTensor(PxVec3(m[0][0], m[1][1], m[2][2]));
    body.setCMassLocalPose(PxTransform(PxVec3(static_cast<float>(com[0]), static_cast<float>(com[1]), static_cast<float>(com[2])),
                                       PxQuat(bq.x(), bq.y(), bq.z(), bq.w())));
    return true;
}
} // namespace
} // namespace internal

using namespace internal;

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, float mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    PX_GUARD_RELEASED(IsReleased(body), "PxRigidBodyExt", "actor", false);
    // The negated comparison also rejects NaN, and isfinite rejects infinity.
    if (!(mass > 0) || !std::isfinite(mass))
    {
        PX_INVALID("PxRigidBodyExt::setMassAndUpdateInertia: the mass must be positive");
        return false;
    }
    if (!ComputeMass(body, nullptr, mass, massLocalPose, includeNonSimShapes))
    {
        // With no usable volume the requested mass is still applied, with all three moments equal
        // to it: mass 5 gives (5, 5, 5). The centre of mass changes only if one was passed, and
        // the call still reports success.
        body.setMass(mass);
        body.setMassSpaceInertiaTensor(PxVec3(mass));
        if (massLocalPose)
            body.setCMassLocalPose(PxTransform(*massLocalPose));
    }
    return true;
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, float density, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    PX_GUARD_RELEASED(IsReleased(body), "PxRigidBodyExt", "actor", false);
    if (!(density > 0) || !std::isfinite(density))
    {
        PX_INVALID("PxRigidBodyExt::updateMassAndInertia: the density must be positive");
        return false;
    }
    // The zero is a placeholder, as totalMass is not read when a density is given. Without a
    // usable volume this returns false and leaves the body unchanged, since a density alone then
    // yields no mass.
    return ComputeMass(body, &density, 0, massLocalPose, includeNonSimShapes);
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    PX_GUARD_RELEASED(IsReleased(body), "PxRigidBodyExt", "actor");
    // The centre of mass is stored in actor space, so it is brought to world space, where force
    // and pos are given.
    const PxVec3 com = body.getGlobalPose().transform(body.getCMassLocalPose().p);
    body.addForce(force, mode, wakeup);
    // The lever arm runs from the centre of mass to pos. A force (0, 1, 0) applied at an offset of
    // (2, 0, 0) gives the torque (0, 0, 2); at the centre itself the torque is zero.
    body.addTorque((pos - com).cross(force), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    PX_GUARD_RELEASED(IsReleased(body), "PxRigidBodyExt", "actor");
    const PxTransform pose = body.getGlobalPose();
    // The force is a direction and is only rotated, while the position is rotated and translated.
    addForceAtPos(body, pose.q.rotate(force), pose.transform(pos), mode, wakeup);
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos)
{
    const PxVec3 com = body.getGlobalPose().transform(body.getCMassLocalPose().p);
    // Rigid body motion: linear velocity plus ω × r, with r measured from the world-space centre
    // of mass rather than from the actor's origin.
    return body.getLinearVelocity() + body.getAngularVelocity().cross(pos - com);
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& g, const PxTransform& pose, float inflation)
{
    PxVec3 ext;
    const PxVec3 ax = pose.q.rotate(PxVec3(1, 0, 0)), ay = pose.q.rotate(PxVec3(0, 1, 0)), az = pose.q.rotate(PxVec3(0, 0, 1));
    auto absv = [](const PxVec3& v) { return PxVec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); };
    switch (g.getType())
    {
        case PxGeometryType::eBOX:
        {
            const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
            // Each world extent sums the absolute shares of the three rotated half axes. A box (1,
            // 2, 0.5) turned 90 degrees about z gets extents (2, 1, 0.5); without the absolute
            // values, axes turned negative would shrink the bounds.
            ext = absv(ax) * h.x + absv(ay) * h.y + absv(az) * h.z;
            break;
        }
        case PxGeometryType::eSPHERE:
            ext = PxVec3(static_cast<const PxSphereGeometry&>(g).radius);
            break;
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
            // The segment along local x is bounded first, then the radius is added in every
            // direction, as the end spheres look the same under any rotation.
            ext = absv(ax) * c.halfHeight + PxVec3(c.radius);
            break;
        }
        case PxGeometryType::eCONVEXMESH:
        case PxGeometryType::eTRIANGLEMESH:
            return MeshWorldBounds(g, pose, inflation);
        default:
            break;
    }
    // Inflation is a factor about the centre, not a margin: 1.01 enlarges the extents by one
    // percent. Meshes have returned above and received the factor as an argument.
    ext = ext * inflation;
    PxBounds3 b;
    b.minimum = pose.p - ext;
    b.maximum = pose.p + ext;
    return b;
}

namespace
{
// Ray against a sphere at the origin: entry distance, or <0 when missed.
bool RaySphere(const PxVec3& o, const PxVec3& d, float r, float& t)
{
    // Needs a unit direction, because the quadratic's leading coefficient is taken as 1. An origin
    // at (-5, 0, 0) looking along +x at radius 1 gives b = -5, c = 24, disc = 1 and t = 4. On a
    // miss t is left unwritten, so test the return value first.
    const float b = o.dot(d), c = o.dot(o) - r * r;
    if (c <= 0)
    {
        t = 0;
        return true;
    }
    const float disc = b * b - c;
    // The origin is outside here, so b > 0 means the ray points away from the sphere.
    if (b > 0 || disc < 0)
        return false;
    t = -b - std::sqrt(disc);
    return true;
}
} // namespace

PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& g, const PxTransform& pose,
                               float maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* hits)
{
    // At most one hit is written, the nearest, however large maxHits is.
    if (maxHits == 0 || !hits)
        return 0;
    if (g.getType() == PxGeometryType::eCONVEXMESH || g.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        // Hit flag 0x80: both sides of mesh triangles.
        const PxVec3 lo = pose.transformInv(origin), ld = pose.q.rotateInv(unitDir);
        float t = 0, u = 0, v = 0;
        PxVec3 n;
        PxU32 face = 0xFFFFFFFFu;
        if (!RaycastMeshGeometry(g, lo, ld, maxDist, (hitFlags & 0x80u) != 0, t, n, face, u, v))
            return 0;
        PxRaycastHit& h = hits[0];
        h = PxRaycastHit();
        h.distance = t;
        h.position = origin + unitDir * t;
        h.normal = pose.q.rotate(n);
        h.faceIndex = face;
        h.u = u;
        h.v = v;
        h.flags = PxHitFlag::ePOSITION | PxHitFlag::eDISTANCE | PxHitFlag::eNORMAL;
        return 1;
    }
    const PxVec3 o = pose.transformInv(origin);
    const PxVec3 d = pose.q.rotateInv(unitDir);
    float t = -1;
    PxVec3 n;  // local normal
    bool hit = false;
    switch (g.getType())
    {
        case PxGeometryType::eSPHERE:
            hit = RaySphere(o, d, static_cast<const PxSphereGeometry&>(g).radius, t);
            if (hit)
                n = (o + d * t) * (1.0f / std::max(1e-12f, (o + d * t).magnitude()));
            break;
        case PxGeometryType::eBOX:
        {
            const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
            // Slab test: tmin is the latest entry and tmax the earliest exit over the three axis
            // pairs of faces; the ray hits while tmin <= tmax. For a unit half-extent box, origin
            // (-5, 0, 0) and direction +x, the x slab gives 4 and 6, so t = 4 with normal (-1, 0,
            // 0).
            float tmin = -1e30f, tmax = 1e30f;
            int axis = -1;
            float sign = 1;
            const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, hh[3] = {h.x, h.y, h.z};
            hit = true;
            for (int i = 0; i < 3 && hit; ++i)
            {
                // A ray parallel to this slab never crosses its faces, so it misses if it starts
                // outside and is otherwise not limited by this axis. This also keeps the divisions
                // below away from zero.
                if (std::fabs(dd[i]) < 1e-12f)
                {
                    if (oo[i] < -hh[i] || oo[i] > hh[i])
                        hit = false;
                    continue;
                }
                float t1 = (-hh[i] - oo[i]) / dd[i], t2 = (hh[i] - oo[i]) / dd[i];
                // Moving in the positive direction enters through the negative face, hence sign
                // -1; swapped distances mean the opposite.
                float s = -1;
                if (t1 > t2)
                {
                    std::swap(t1, t2);
                    s = 1;
                }
                if (t1 > tmin)
                {
                    tmin = t1;
                    axis = i;
                    sign = s;
                }
                tmax = std::min(tmax, t2);
                // A negative tmax puts the whole box behind the origin.
                if (tmin > tmax || tmax < 0)
                    hit = false;
            }
            if (hit)
            {
                // A negative entry distance means that the origin is inside the box, which counts
                // as a hit at distance 0.
                t = tmin < 0 ? 0 : tmin;
                float nn[3] = {0, 0, 0};
                if (axis >= 0)
                    nn[axis] = sign;
                n = PxVec3(nn[0], nn[1], nn[2]);
            }
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            // Closest approach to the segment: test the two end spheres and the cylinder.
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
            const float r = c.radius, hh = c.halfHeight;
            float best = 1e30f;
            for (int end = -1; end <= 1; end += 2)
            {
                float te;
                const PxVec3 center(end * hh, 0, 0);
                if (RaySphere(o - center, d, r, te) && te < best)
                {
                    best = te;
                    // Left unnormalised, as the winning candidate is normalised once after all
                    // tests.
                    n = (o + d * te - center);
                }
            }
            // cylinder about x
            const float a = d.y * d.y + d.z * d.z, b = o.y * d.y + o.z * d.z, cc = o.y * o.y + o.z * o.z - r * r;
            if (cc <= 0 && std::fabs(o.x) <= hh)
            {
                best = 0;
                n = PxVec3(0, o.y, o.z);
            }
            else if (a > 1e-12f)
            {
                const float disc = b * b - a * cc;
                if (disc >= 0)
                {
                    const float tc = (-b - std::sqrt(disc)) / a;
                    const float x = o.x + d.x * tc;
                    // The infinite cylinder's entry point counts only in front of the origin,
                    // between the two ends, and if nearer than an end sphere.
                    if (tc >= 0 && std::fabs(x) <= hh && tc < best)
                    {
                        best = tc;
                        n = PxVec3(0, o.y + d.y * tc, o.z + d.z * tc);
                    }
                }
            }
            hit = best < 1e30f;
            t = best;
            if (hit)
                n = n * (1.0f / std::max(1e-12f, n.magnitude()));
            break;
        }
        default:
            return 0;
    }
    // A hit at exactly maxDist is still accepted.
    if (!hit || t > maxDist)
        return 0;
    PxRaycastHit& h = hits[0];
    h = PxRaycastHit();
    h.distance = t;
    h.position = origin + unitDir * t;
    // At distance 0 the ray starts inside or on the shape and has no entry face, so the normal
    // faces back along the ray.
    h.normal = t == 0 ? -unitDir : pose.q.rotate(n);
    h.flags = PxHitFlag::ePOSITION | PxHitFlag::eDISTANCE | PxHitFlag::eNORMAL;
    return 1;
}

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32)
{
    // One trigger in the pair is enough. Such pairs report touch begin and end but leave out
    // eRESOLVE_CONTACTS, so they do not push each other apart; other pairs are resolved without
    // asking for touch events. The filter data of both objects is ignored.
    if ((attributes0 | attributes1) & PxFilterObjectFlag::eTRIGGER)
        pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    else
        pairFlags = PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}
} // namespace physx
