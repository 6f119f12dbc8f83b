// The shape module's analytic shapes: spheres, hemispheres, cones, a box,
// circles and an edge; the store of one particle's place and direction; the
// bounds of a procedural system; the clamps of its settings.

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
const float kShapePi = 3.14159274f;
const float kShapeTwoPi = 6.28318548f;
// Serves both as the length at or below which a vector counts as having no direction and as the
// radius the circle shape's draw runs down to instead of zero.
const float kShapeEpsilon = 0.00001f;

inline float ShapeRing(float u)
{
    return kShapeTwoPi * (1.0f - u);
}

// A vector too short to divide by comes back as zero, so a point at the very centre of a shape
// ends up with no direction and, in EmitterStoreData, with zero velocity.
inline Vector3f ShapeNormalize(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kShapeEpsilon ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

/// (cos, sin) of the ring angle of u, normalized as a planar vector.
inline Vector2f ShapeRimPoint(float u)
{
    const float phi = ShapeRing(u);
    const Vector2f c(std::cos(phi), std::sin(phi));
    const float length = std::sqrt(c.x * c.x + c.y * c.y);
    return length > kShapeEpsilon ? Vector2f(c.x / length, c.y / length) : Vector2f(0.0f, 0.0f);
}

/// A point of the unit disc, uniform in area, from two draws.
inline Vector2f ShapeDiscPoint(float u1, float u2)
{
    const float phi = ShapeRing(u1);
    // The square root makes up for area growing with the square of the radius: u2 = 0.75 gives g =
    // 0.5, so the quarter of draws above 0.75 fills the inner half radius, which is a quarter of
    // the disc.
    const float g = std::sqrt(1.0f - u2);
    return Vector2f(std::cos(phi) * g, std::sin(phi) * g);
}

/// A point of the unit sphere's surface from two draws.
inline Vector3f ShapeSpherePoint(float u1, float u2)
{
    // Equal slices of height on a sphere have equal surface area, so a linear z is already
    // uniform: u1 = 0.25 gives z = 0.5 and a ring radius s of about 0.866.
    const float z = 1.0f - 2.0f * u1;
    const float phi = ShapeRing(u2);
    // Rounding can push 1 - z * z just below zero near the poles; the clamp keeps the root from
    // returning NaN.
    const float s = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(std::cos(phi) * s, std::sin(phi) * s, z);
}

// Adds the fraction of a turn to itself before multiplying by pi: 90 degrees gives (0.25 + 0.25) *
// pi, about 1.571.
inline float ShapeArcRadians(float degrees)
{
    return ((degrees / 360.0f) + (degrees / 360.0f)) * kShapePi;
}

// Sine and cosine of the cone's half angle, worked out once per Start call and shared by all
// particles of that batch.
struct ShapeCone
{
    float sinA;
    float cosA;
};

/// One particle's offset P and direction D of an analytic shape; returns
/// whether the store should still randomize the direction.
template<int kType>
inline bool ShapePoint(const ShapeModule& m, Rand& random, const ShapeCone& cone, Vector3f& P, Vector3f& D)
{
    const float R = m.radius;
    // The switch is on a template argument, so each instantiation keeps to one case. The number
    // and order of draws in a case are part of its result: they advance the module's shared
    // generator, and changing them alters every later particle of the same seed. D need not have
    // unit length here, as the store normalizes it.
    switch (kType)
    {
    case ShapeModule::kSphere:
    case ShapeModule::kHemiSphere:
    {
        const float u1 = random.GetFloat();
        const float u2 = random.GetFloat();
        // The cube root spreads points evenly through the volume: a draw of 0.125 gives g = 0.5,
        // matching the eighth of the ball that lies within half the radius.
        const float g = std::pow(random.GetFloat(), 0.333333343f);
        P = ShapeSpherePoint(u1, u2) * (g * R);
        // Mirroring the lower half upwards keeps the density even and costs no extra draw.
        if (kType == ShapeModule::kHemiSphere)
            P.z = std::fabs(P.z);
        D = P;
        return m.randomDirection;
    }
    case ShapeModule::kSphereShell:
    case ShapeModule::kHemiSphereShell:
    {
        const float u1 = random.GetFloat();
        const float u2 = random.GetFloat();
        P = ShapeSpherePoint(u1, u2) * R;
        if (kType == ShapeModule::kHemiSphereShell)
            P.z = std::fabs(P.z);
        D = P;
        return m.randomDirection;
    }
    case ShapeModule::kCone:
    {
        const float u1 = random.GetFloat();
        const float u2 = random.GetFloat();
        const Vector2f b = ShapeDiscPoint(u1, u2);
        P = Vector3f(b.x * R, b.y * R, 0.0f);
        if (m.randomDirection)
        {
            // The first draw goes into a local because C++ does not fix the order in which
            // arguments are evaluated; two draws inside one call could swap.
            const float u3 = random.GetFloat();
            const Vector2f h = ShapeDiscPoint(u3, random.GetFloat());
            D = Vector3f(cone.sinA * h.x, cone.sinA * h.y, cone.cosA);
        }
        else
        {
            // The tilt grows with the distance from the centre. At 25 degrees (sinA 0.423, cosA
            // 0.906) the centre heads straight along z, the rim leans the full 25 degrees, and a
            // point at half radius leans about 13.
            D = Vector3f(cone.sinA * b.x, cone.sinA * b.y, cone.cosA);
        }
        // False even with randomDirection set: the random heading was already drawn within the
        // cone, and the store would replace it with one from the whole sphere.
        return false;
    }
    case ShapeModule::kBox:
    {
        const float hx = m.boxX * 0.5f, hy = m.boxY * 0.5f, hz = m.boxZ * 0.5f;
        const float u1 = random.GetFloat();
        const float u2 = random.GetFloat();
        const float u3 = random.GetFloat();
        // Each axis runs from +half to -half as its draw goes from 0 to 1: with boxX = 2 and u1 =
        // 0.25, x = 0.75 - 0.25 = 0.5.
        P = Vector3f((1.0f - u1) * hx - hx * u1, (1.0f - u2) * hy - hy * u2, (1.0f - u3) * hz - hz * u3);
        D = Vector3f(0.0f, 0.0f, 1.0f);
        return m.randomDirection;
    }
    case ShapeModule::kConeShell:
    {
        const Vector2f c = ShapeRimPoint(random.GetFloat());
        P = Vector3f(c.x * R, c.y * R, 0.0f);
        if (m.randomDirection)
        {
            const float u2 = random.GetFloat();
            const Vector2f h = ShapeDiscPoint(u2, random.GetFloat());
            D = Vector3f(cone.sinA * h.x, cone.sinA * h.y, cone.cosA);
        }
        else
        {
            D = Vector3f(cone.sinA * c.x, cone.sinA * c.y, cone.cosA);
        }
        return false;
    }
    case ShapeModule::kConeVolume:
    {
        const float u1 = random.GetFloat();
        const float u2 = random.GetFloat();
        const Vector2f b = ShapeDiscPoint(u1, u2);
        D = Vector3f(cone.sinA * b.x, cone.sinA * b.y, cone.cosA);
        // Normalized so that d is a true distance along the slanted path from the base disc,
        // whatever the tilt of this particle.
        const Vector3f n = ShapeNormalize(D);
        const float d = random.GetFloat() * m.length;
        P = Vector3f(b.x * R + n.x * d, b.y * R + n.y * d, n.z * d);
        // Here a random direction replaces only the heading, over the whole sphere; the place
        // inside the cone was already found with the cone's own direction.
        return m.randomDirection;
    }
    case ShapeModule::kConeVolumeShell:
    {
        const Vector2f c = ShapeRimPoint(random.GetFloat());
        D = Vector3f(cone.sinA * c.x, cone.sinA * c.y, cone.cosA);
        const Vector3f n = ShapeNormalize(D);
        const float d = random.GetFloat() * m.length;
        P = Vector3f(c.x * R + n.x * d, c.y * R + n.y * d, n.z * d);
        return m.randomDirection;
    }
    case ShapeModule::kCircle:
    {
        const float arcRad = ShapeArcRadians(m.arc);
        const float u1 = random.GetFloat();
        const float u2 = random.GetFloat();
        const float theta = (1.0f - u1) * arcRad;
        // Linear in u2, unlike ShapeDiscPoint, so half the draws fall within about half the
        // radius. The small term keeps the radius above zero when u2 reaches 1.
        const float rho = (1.0f - u2) * R + u2 * kShapeEpsilon;
        P = Vector3f(std::cos(theta) * rho, std::sin(theta) * rho, 0.0f);
        D = P;
        return m.randomDirection;
    }
    case ShapeModule::kCircleEdge:
    {
        const float theta = (1.0f - random.GetFloat()) * ShapeArcRadians(m.arc);
        P = Vector3f(std::cos(theta) * R, std::sin(theta) * R, 0.0f);
        D = P;
        return m.randomDirection;
    }
    default: // kSingleSidedEdge
    {
        const float u1 = random.GetFloat();
        P = Vector3f((1.0f - u1) * R - R * u1, 0.0f, 0.0f);
        D = Vector3f(0.0f, 1.0f, 0.0f);
        return m.randomDirection;
    }
    }
}

// Runs one shape over the new particles. Their velocities must already hold the start speed,
// because the store reads its magnitude before overwriting them.
template<int kType>
void ShapeStartLoop(const ShapeModule& m, Rand& random, const ShapeCone& cone, const ParticleSystemState& state,
                    ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix, size_t fromIndex,
                    bool setAxisOfRotation)
{
    const size_t count = ps.array_size();
    for (size_t q = fromIndex; q < count; ++q)
    {
        Vector3f P, D;
        const bool rd = ShapePoint<kType>(m, random, cone, P, D);
        EmitterStoreData(emitMatrix, state.shapeScale, ps, q, P, D, random, rd, setAxisOfRotation);
    }
}
}

void EmitterStoreData(const Matrix4x4f& emitMatrix, const Vector3f& shapeScale, ParticleSystemParticles& ps,
                      size_t index, Vector3f& position, Vector3f& direction, Rand& random, bool randomDirection,
                      bool setAxisOfRotation)
{
    // Happens before the normalizing and consumes two draws, so switching randomDirection on also
    // shifts the random sequence for the particles that follow.
    if (randomDirection)
    {
        const float e1 = random.GetFloat();
        direction = ShapeSpherePoint(e1, random.GetFloat());
    }
    direction = ShapeNormalize(direction);
    position = Scale(position, shapeScale);
    // Only the speed of the old velocity survives: (0, 0, 5) with direction (1, 0, 0) becomes (5,
    // 0, 0) before the emit matrix is applied.
    const float speed = Magnitude(ps.velocity[index]);
    const Vector3f moved = emitMatrix.MultiplyPoint3(position);
    const Vector3f translation = emitMatrix.GetPosition();
    // Takes the matrix's translation out again, so only the turned and scaled offset is added to
    // the position the particle already has.
    position = Vector3f(moved.x - translation.x, moved.y - translation.y, moved.z - translation.z);
    ps.position[index] += position;
    ps.velocity[index] = emitMatrix.MultiplyVector3(direction * speed);
    if (ps.usesAxisOfRotation && setAxisOfRotation)
    {
        // This axis is at right angles to the direction and lies in the xy plane. The limit of
        // 0.01 is on the squared length, so it fails for directions within about 6 degrees of the
        // z axis, such as those of a box.
        Vector3f a(-direction.y, direction.x, 0.0f);
        if ((double)a.x * a.x + (double)a.y * a.y <= 0.01)
        {
            a = Vector3f(-position.y, position.x, 0.0f);
            if ((double)a.x * a.x + (double)a.y * a.y <= 0.01)
                a = Vector3f(0.0f, 1.0f, 0.0f);
        }
        // The length is above 0.1 or, for the last fallback, exactly 1, so this never divides by
        // zero.
        ps.axisOfRotation[index] = a / Magnitude(a);
    }
}

// The generator gets its seed only in ResetSeed, and m_ParticleSystem stays null until
// AwakeFromLoad; until then UpdateCachedMesh does not enter the node in a mesh's user list.
ShapeModule::ShapeModule()
    : ParticleSystemModule(true)
    , type(kCone)
    , radius(1.0f)
    , angle(25.0f)
    , length(5.0f)
    , boxX(1.0f)
    , boxY(1.0f)
    , boxZ(1.0f)
    , arc(360.0f)
    , placementMode(0)
    , m_MeshMaterialIndex(0)
    , m_MeshNormalOffset(0.0f)
    , m_TotalArea(0.0f)
    , m_CachedMesh(nullptr)
    , m_MeshData(nullptr)
    , m_SkinInfo(nullptr)
    , randomDirection(false)
    , m_UseMeshMaterialIndex(false)
    , m_UseMeshColors(true)
    , m_ParticleSystem(nullptr)
{
}

ShapeModule::~ShapeModule()
{
    // The shared data is given back by the owner after every update (an
    // assigned copy names the same data without a reference of its own, so
    // it is not released here); a node still in a mesh's user list leaves it.
    m_MeshUserNode.RemoveFromList();
}

// Leaves the generator, the mesh user node and m_ParticleSystem as they are: the node is a link in
// one mesh's list and belongs to this object alone.
ShapeModule& ShapeModule::operator=(const ShapeModule& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    m_Mesh = other.m_Mesh;
    m_MeshRenderer = other.m_MeshRenderer;
    m_SkinnedMeshRenderer = other.m_SkinnedMeshRenderer;
    m_MeshMaterialIndex = other.m_MeshMaterialIndex;
    m_MeshNormalOffset = other.m_MeshNormalOffset;
    m_TotalArea = other.m_TotalArea;
    m_CachedMesh = other.m_CachedMesh;
    // Copied without taking a reference, as is m_SkinInfo below, so only one of the two modules
    // may call ReleaseMeshData for it.
    m_MeshData = other.m_MeshData;
    m_TriangleTable.resize_uninitialized(other.m_TriangleTable.size());
    std::copy(other.m_TriangleTable.begin(), other.m_TriangleTable.end(), m_TriangleTable.begin());
    m_SkinInfo = other.m_SkinInfo;
    randomDirection = other.randomDirection;
    m_UseMeshMaterialIndex = other.m_UseMeshMaterialIndex;
    m_UseMeshColors = other.m_UseMeshColors;
    return *this;
}

void ShapeModule::AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState)
{
    // Must come first: UpdateCachedMesh moves the node only when it finds a mesh, so without this
    // a module that now has none would stay in the old mesh's list. The system is set next because
    // the node carries it.
    m_MeshUserNode.RemoveFromList();
    m_ParticleSystem = system;
    UpdateCachedMesh();
    ResetSeed(roState);
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.SetSeed(GetModuleSeed(roState));
}

// The comparisons are written so that NaN fails them and falls to the lower bound: an angle of NaN
// becomes 0, one of 120 becomes 90. The radius stops at 0.01, which keeps radial shapes from
// collapsing to a point without direction.
void ShapeModule::CheckConsistency()
{
    type = std::min(std::max(type, 0), (int)kMaxShapeTypes - 1);
    placementMode = std::min(std::max(placementMode, 0), 2);
    angle = std::min(angle > 0.0f ? angle : 0.0f, 90.0f);
    radius = radius > 0.01f ? radius : 0.01f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
    arc = std::min(arc > 0.0f ? arc : 0.0f, 360.0f);
    if (m_CachedMesh != nullptr)
        m_MeshMaterialIndex = m_MeshMaterialIndex < 0
                                  ? 0
                                  : std::min(m_MeshMaterialIndex, (int)m_CachedMesh->GetSubMeshCount() - 1);
}

void ShapeModule::Start(const ParticleSystemReadOnlyState&, const ParticleSystemState& state,
                        ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix, unsigned long fromIndex, float,
                        bool setAxisOfRotation)
{
    if (fromIndex >= ps.array_size())
        return;
    const float A = ((angle / 360.0f) + (angle / 360.0f)) * kShapePi;
    const ShapeCone cone = { std::sin(A), std::cos(A) };
    Rand& random = m_Random;
    // Turns the run-time type into a template argument once per batch rather than once per
    // particle.
    switch (type)
    {
    case kSphere:
        return ShapeStartLoop<kSphere>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kSphereShell:
        return ShapeStartLoop<kSphereShell>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kHemiSphere:
        return ShapeStartLoop<kHemiSphere>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kHemiSphereShell:
        return ShapeStartLoop<kHemiSphereShell>(*this, random, cone, state, ps, emitMatrix, fromIndex,
                                                setAxisOfRotation);
    case kCone:
        return ShapeStartLoop<kCone>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kBox:
        return ShapeStartLoop<kBox>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kConeShell:
        return ShapeStartLoop<kConeShell>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kConeVolume:
        return ShapeStartLoop<kConeVolume>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kConeVolumeShell:
        return ShapeStartLoop<kConeVolumeShell>(*this, random, cone, state, ps, emitMatrix, fromIndex,
                                                setAxisOfRotation);
    case kCircle:
        return ShapeStartLoop<kCircle>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kCircleEdge:
        return ShapeStartLoop<kCircleEdge>(*this, random, cone, state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    case kSingleSidedEdge:
        return ShapeStartLoop<kSingleSidedEdge>(*this, random, cone, state, ps, emitMatrix, fromIndex,
                                                setAxisOfRotation);
    case kMesh:
    case kMeshRenderer:
    case kSkinnedMeshRenderer:
        return StartMesh(state, ps, emitMatrix, fromIndex, setAxisOfRotation);
    default:
        return; // A type that bypassed the clamps emits from nowhere.
    }
}

// Builds the box of possible starting points, scales it, then widens it by how far particles may
// travel along the directions the shape allows. The distances are added after scaling, so scale
// affects the starting shape alone.
void ShapeModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& scale, Vector2f distanceRange) const
{
    const float R = radius;
    Vector3f low, high;
    switch (type)
    {
    case kSphere:
    case kSphereShell:
        low = Vector3f(-R, -R, -R), high = Vector3f(R, R, R);
        break;
    case kHemiSphere:
    case kHemiSphereShell:
        low = Vector3f(-R, -R, 0.0f), high = Vector3f(R, R, R);
        break;
    case kCone:
    case kConeShell:
        low = Vector3f(-R, -R, 0.0f), high = Vector3f(R, R, 0.0f);
        break;
    case kBox:
        low = Vector3f(-boxX, -boxY, -boxZ) * 0.5f, high = Vector3f(boxX, boxY, boxZ) * 0.5f;
        break;
    case kMesh:
    case kMeshRenderer:
    case kSkinnedMeshRenderer:
        if (m_CachedMesh != nullptr)
        {
            low = m_CachedMesh->GetLocalAABB().CalculateMin();
            high = m_CachedMesh->GetLocalAABB().CalculateMax();
        }
        else
        {
            low = high = Vector3f(0.0f, 0.0f, 0.0f);
        }
        break;
    case kConeVolume:
    case kConeVolumeShell:
    {
        const float A = ((angle / 360.0f) + (angle / 360.0f)) * kShapePi;
        // The widest point is a rim particle carried the full length along the slant: angle 25,
        // length 5 and radius 1 give 0.423 * 5 + 1, about 3.11.
        const float w = std::sin(A) * length + R;
        low = Vector3f(-w, -w, 0.0f), high = Vector3f(w, w, std::cos(A) * length);
        break;
    }
    case kCircle:
    case kCircleEdge:
        low = Vector3f(-R, -R, -0.1f), high = Vector3f(R, R, 0.1f);
        break;
    default:
        low = Vector3f(-R, -0.1f, -0.1f), high = Vector3f(R, 0.1f, 0.1f);
        break;
    }
    bounds.m_Min = Scale(low, scale);
    bounds.m_Max = Scale(high, scale);

    const float sA = std::sin(((angle / 360.0f) + (angle / 360.0f)) * kShapePi);
    // These two types keep their headings within the cone even when randomDirection is set, so
    // they must not take the whole-sphere branch below.
    const bool coneBase = type == kCone || type == kConeShell;
    // The full range stays in force for spheres, circles and meshes, whose directions may point to
    // any side.
    Vector3f dmin(-1.0f, -1.0f, -1.0f), dmax(1.0f, 1.0f, 1.0f);
    if (randomDirection && !coneBase)
    {
        distanceRange = Vector2f(std::fabs(distanceRange.x), std::fabs(distanceRange.y));
    }
    else if (type == kHemiSphere || type == kHemiSphereShell)
        dmin.z = 0.0f;
    else if (coneBase || type == kConeVolume || type == kConeVolumeShell)
        dmin = Vector3f(-sA, -sA, 0.0f), dmax = Vector3f(sA, sA, 1.0f);
    else if (type == kBox)
        dmin = Vector3f(0.0f, 0.0f, 0.0f), dmax = Vector3f(0.0f, 0.0f, 1.0f);
    else if (type == kSingleSidedEdge)
        dmin = Vector3f(0.0f, 0.0f, 0.0f), dmax = Vector3f(0.0f, 1.0f, 0.0f);

    const float nearD = distanceRange.x, farD = distanceRange.y;
    for (int k = 0; k < 3; ++k)
    {
        float& m = bounds.m_Min[k];
        float& M = bounds.m_Max[k];
        // With radius 1, scale 1 and a far distance of 10, a sphere's low side goes to -10 - 1 =
        // -11. The outer min keeps the side from moving inwards when the product is positive.
        m = std::min(dmin[k] * farD + m, m);
        M = std::max(dmax[k] * farD + M, M);
        m = std::min(std::min(dmax[k] * nearD, dmin[k] * nearD), m);
        M = std::max(std::max(dmax[k] * nearD, dmin[k] * nearD), M);
    }
}
