/*
 * Starts particles on a mesh's surface, taking the points from the vertex data in place.
 * SetupParticles builds the matrices, checks the mesh once and then picks a path: vertices in
 * order, random vertices, or random points of triangles in a list or strip. Each path draws the
 * energy and finds a point and normal in mesh space, and all of them end in SetupParticleAt, which
 * does the rest with the LegacyEmission steps. The emitters of this class share gMeshEmitterRand,
 * so the order of the draws is part of the result.
 */
#include "Runtime/ParticlesLegacy/MeshParticleEmitter.h"

#include <cmath>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

Rand gMeshEmitterRand(4);

namespace
{
// Counts the fresh draws made after the first pick, so a strip of nothing but degenerate triangles
// cannot hold the loop forever.
const int kMaxStripDraws = 16;
/// The position source without a usable mesh: one vertex at the origin.
const Vector3f kMeshEmitterOrigin(0.0f, 0.0f, 0.0f);

typedef MeshParticleEmitter::StrideIterator<Vector3f> MeshEmitterChannel;

/// A float channel of at least three components, read in place; false when absent.
bool MeshEmitterFloat3Channel(const VertexDataInfo& data, int channel, MeshEmitterChannel& out)
{
    if (!data.HasChannel((ShaderChannel)channel) || data.GetDataPtr() == nullptr)
        return false;
    const ChannelInfo& info = data.GetChannel(channel);
    // The elements are read as Vector3f without conversion, so another format would give
    // meaningless numbers and fewer components would reach into neighbouring data.
    if (info.format != kChannelFormatFloat || info.dimension < 3)
        return false;
    out.data = data.GetChannelPointer(channel);
    out.stride = data.GetChannelStride(channel);
    return out.data != nullptr;
}

bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    // Compares indices, not positions: two different vertices at the same place still count as a
    // proper triangle.
    return a == b || b == c || a == c;
}

PPtr<Mesh>* FindMeshParticleEmitterMesh(Orvel::Component& emitter)
{
    // The exact class check is what makes the cast below valid. The pointer returned leads to the
    // emitter's own field, so it must not outlive the emitter.
    if (emitter.GetClassID() != ClassTraits_MeshParticleEmitter::kClassID)
        return nullptr;
    return &static_cast<MeshParticleEmitter&>(emitter).m_Mesh;
}
}

void ResetRandSeedForMeshParticleEmitter()
{
    gMeshEmitterRand.SetSeed(4);
}

MeshParticleEmitter::MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_InterpolateTriangles(false), m_Systematic(false), m_MinNormalVelocity(0.0f),
      m_MaxNormalVelocity(0.0f), m_VertexIndex(0)
{
}

MeshParticleEmitter::~MeshParticleEmitter()
{
}

void MeshParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadScene.Register(&ResetRandSeedForMeshParticleEmitter);
    SetMeshParticleEmitterMeshFinder(&FindMeshParticleEmitterMesh);
}

void MeshParticleEmitter::CleanupClass()
{
    SetMeshParticleEmitterMeshFinder(nullptr);
    GlobalCallbacks::Get().didLoadScene.Unregister(&ResetRandSeedForMeshParticleEmitter);
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                         const Matrix3x3f& localRotation, int firstIndex)
{
    const float dt = LegacyEmission::FrameDeltaTime();
    Mesh* mesh = m_Mesh;

    Matrix4x4f scaleMatrix;
    scaleMatrix.SetIdentity();
    if (GetGameObjectPtr() != nullptr)
        GetGameObject().QueryComponentTransform()->CalculateTransformMatrixScaleDelta(scaleMatrix);
    // Normals need the inverse transpose to stay at right angles to a stretched surface. With a
    // scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), while the surface direction (1,
    // -1, 0) becomes (2, -1, 0), and their dot product is still 0. The rotation is already
    // included, so these normals are not rotated again later.
    Matrix3x3f normalMatrix = localRotation;
    normalMatrix *= scaleMatrix;
    normalMatrix.InvertTranspose();

    const size_t first = (size_t)firstIndex;
    MeshEmitterChannel positions = {reinterpret_cast<const uint8_t*>(&kMeshEmitterOrigin), 0u};
    MeshEmitterChannel normals = {nullptr, 0u};
    // The order of the tests matters: the mesh is tested for null before it is asked anything, and
    // sub-mesh 0 is read after the count shows that it exists.
    const bool usable = mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMeshFast(0).indexCount != 0 &&
                        mesh->GetVertexData().GetDataPtr() != nullptr &&
                        MeshEmitterFloat3Channel(mesh->GetVertexData(), kShaderChannelVertex, positions);
    if (!usable)
    {
        // A failed channel lookup can leave a null pointer in positions, so the origin is put
        // back. Its stride of 0 makes every index read the same vertex.
        positions = {reinterpret_cast<const uint8_t*>(&kMeshEmitterOrigin), 0u};
        for (size_t i = first; i < particles.size(); ++i)
        {
            SetupParticle(0, particles[i], velocityOffset, scaleMatrix, localRotation, normalMatrix, dt, positions, nullptr);
            m_PrivateInfo.aabb.Encapsulate(particles[i].position);
        }
        return;
    }

    const VertexDataInfo& data = mesh->GetVertexData();
    const uint32_t vertexCount = data.GetVertexCount();
    const MeshEmitterChannel* normalSource =
        MeshEmitterFloat3Channel(data, kShaderChannelNormal, normals) ? &normals : nullptr;
    const SubMesh& subMesh = mesh->GetSubMeshFast(0);
    const uint16_t* indices = mesh->GetSubMeshBuffer16(0);
    // A sub-mesh whose indices lie outside the buffer counts as one without indices.
    const int indexCount = indices != nullptr ? (int)subMesh.indexCount : 0;

    if (m_Systematic)
    {
        if (vertexCount == 0)
            return;
        // The cursor survives between calls, and the mesh may since have been replaced by one with
        // fewer vertices. With 3 vertices and the cursor at 2, four particles take vertices 2, 0,
        // 1 and 2, and the next call begins at 0.
        if (m_VertexIndex < 0 || (uint32_t)m_VertexIndex >= vertexCount)
            m_VertexIndex = 0;
        for (size_t i = first; i < particles.size(); ++i)
        {
            SetupParticle(m_VertexIndex, particles[i], velocityOffset, scaleMatrix, localRotation, normalMatrix, dt,
                          positions, normalSource);
            m_PrivateInfo.aabb.Encapsulate(particles[i].position);
            if ((uint32_t)++m_VertexIndex >= vertexCount)
                m_VertexIndex = 0;
        }
    }
    else if (!m_InterpolateTriangles)
    {
        // Without this return the remainder below would divide by zero. The new records then stay
        // as they were passed in.
        if (vertexCount == 0)
            return;
        for (size_t i = first; i < particles.size(); ++i)
        {
            // This draw comes before those of SetupParticle, so a random vertex costs one draw
            // more than a systematic one.
            const int vertex = (int)(gMeshEmitterRand.Get() % vertexCount);
            SetupParticle(vertex, particles[i], velocityOffset, scaleMatrix, localRotation, normalMatrix, dt, positions,
                          normalSource);
            m_PrivateInfo.aabb.Encapsulate(particles[i].position);
        }
    }
    else if (subMesh.topology == kPrimitiveTriangles || subMesh.topology == kPrimitiveTriangleStrip)
    {
        const bool strip = subMesh.topology == kPrimitiveTriangleStrip;
        for (size_t i = first; i < particles.size(); ++i)
        {
            // A list has a third as many triangles as indices, with any remainder dropped: 7
            // indices make 2 triangles. A strip gets the plain index count, as its triangles
            // overlap.
            const bool made =
                strip ? SetupParticleStrip(particles[i], velocityOffset, scaleMatrix, localRotation, normalMatrix, dt,
                                           positions, normalSource, indices, indexCount, vertexCount)
                      : SetupParticleTri(particles[i], velocityOffset, scaleMatrix, localRotation, normalMatrix, dt,
                                         positions, normalSource, indices, indexCount / 3, vertexCount);
            // A failed record is kept out of the bounds; a zero position would stretch the box
            // towards the origin.
            if (made)
                m_PrivateInfo.aabb.Encapsulate(particles[i].position);
        }
    }
}

void MeshParticleEmitter::SetupParticle(int vertex, Particle& p, const Vector3f& velocityOffset,
                                        const Matrix4x4f& scaleMatrix, const Matrix3x3f& localRotation,
                                        const Matrix3x3f& normalMatrix, float deltaTime,
                                        StrideIterator<Vector3f> positions, const StrideIterator<Vector3f>* normals)
{
    // The vertex number is not checked here. Callers pass one below the vertex count, or 0
    // together with the single origin vertex.
    InitParticleEnergy(gMeshEmitterRand, p, deltaTime);
    const Vector3f normal = normals != nullptr ? (*normals)[(size_t)vertex] : Vector3f(0.0f, 0.0f, 0.0f);
    SetupParticleAt(positions[(size_t)vertex], normal, p, velocityOffset, scaleMatrix, localRotation, normalMatrix,
                    deltaTime);
}

void MeshParticleEmitter::SetupParticleAt(const Vector3f& point, const Vector3f& normal, Particle& p,
                                          const Vector3f& velocityOffset, const Matrix4x4f& scaleMatrix,
                                          const Matrix3x3f& localRotation, const Matrix3x3f& normalMatrix,
                                          float deltaTime)
{
    Rand& rand = gMeshEmitterRand;
    // The point is only scaled at this stage, because StartPosition applies localRotation to it.
    // The energy must already be set, since each caller draws it before choosing its point.
    const Vector3f v = scaleMatrix.MultiplyPoint3(point);
    Vector3f n = normalMatrix.MultiplyVector3(normal);
    const float lengthSquared = SqrMagnitude(n);
    // A zero normal, as used for a mesh without normals, stays zero and gives no push; dividing by
    // its length would fill the velocity with undefined numbers.
    if (lengthSquared != 0.0f)
        n = n / std::sqrt(lengthSquared);
    LegacyEmission::StartPosition(*this, rand, p, velocityOffset, localRotation, v, deltaTime);
    // Drawn even when the normal is zero, so a mesh with normals and one without use up the same
    // number of draws.
    const float speed = RandomBetween(m_MinNormalVelocity, m_MaxNormalVelocity, rand.GetFloat());
    p.velocity = velocityOffset + n * speed;
    LegacyEmission::AddRandomVelocity(*this, rand, p, localRotation);
    LegacyEmission::SetSpin(*this, rand, p);
    LegacyEmission::SetColorAndSize(*this, rand, p);
}

namespace
{
/// The blend a·P0 + b·P1 + c·P2 of three corners with a + b folded to at most 1.
struct TrianglePoint
{
    float a, b, c;
};

TrianglePoint DrawTrianglePoint(Rand& rand)
{
    float a = rand.GetFloat();
    float b = rand.GetFloat();
    // Two free draws cover a parallelogram; folding its far half back keeps the point inside the
    // triangle and the spread even. Draws of 0.8 and 0.6 become 0.2 and 0.4, leaving c = 0.4,
    // where the unfolded pair would give c = -0.4.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    return {a, b, (1.0f - a) - b};
}

template<class T>
T BlendCorners(const T& p0, const T& p1, const T& p2, const TrianglePoint& w)
{
    // Blended normals are in general shorter than 1; SetupParticleAt restores their length.
    return p0 * w.a + p1 * w.b + p2 * w.c;
}
}

bool MeshParticleEmitter::SetupParticleTri(Particle& p, const Vector3f& velocityOffset, const Matrix4x4f& scaleMatrix,
                                           const Matrix3x3f& localRotation, const Matrix3x3f& normalMatrix,
                                           float deltaTime, StrideIterator<Vector3f> positions,
                                           const StrideIterator<Vector3f>* normals, const uint16_t* indices,
                                           int triangleCount, uint32_t vertexCount)
{
    // Leaves before any draw and before p is touched, unlike the failure further down.
    if (indices == nullptr || triangleCount < 1)
        return false;
    InitParticleEnergy(gMeshEmitterRand, p, deltaTime);
    // Triangle number tri owns the indices from 3 * tri on, so triangle 2 uses entries 6, 7 and 8.
    const uint32_t tri = gMeshEmitterRand.Get() % (uint32_t)triangleCount;
    const uint16_t i0 = indices[3 * tri], i1 = indices[3 * tri + 1], i2 = indices[3 * tri + 2];
    const TrianglePoint w = DrawTrianglePoint(gMeshEmitterRand);
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
    {
        // The energy was written above, so the whole record has to be cleared, or a particle with
        // life left but no position would remain.
        p = ZeroParticle();
        return false;
    }
    const Vector3f point = BlendCorners(positions[i0], positions[i1], positions[i2], w);
    const Vector3f normal = normals != nullptr ? BlendCorners((*normals)[i0], (*normals)[i1], (*normals)[i2], w)
                                               : Vector3f(0.0f, 0.0f, 0.0f);
    SetupParticleAt(point, normal, p, velocityOffset, scaleMatrix, localRotation, normalMatrix, deltaTime);
    return true;
}

bool MeshParticleEmitter::SetupParticleStrip(Particle& p, const Vector3f& velocityOffset,
                                             const Matrix4x4f& scaleMatrix, const Matrix3x3f& localRotation,
                                             const Matrix3x3f& normalMatrix, float deltaTime,
                                             StrideIterator<Vector3f> positions,
                                             const StrideIterator<Vector3f>* normals, const uint16_t* indices,
                                             int indexCount, uint32_t vertexCount)
{
    if (indices == nullptr || indexCount < 3)
        return false;
    InitParticleEnergy(gMeshEmitterRand, p, deltaTime);
    // A strip of n indices holds n - 2 overlapping triangles. With 5 indices span is 3 and k, the
    // last corner of the pick, lies in 2..4. Every other strip triangle has reversed winding,
    // which does not matter here because the normals come from the vertices.
    const uint32_t span = (uint32_t)indexCount - 2u;
    uint32_t k = gMeshEmitterRand.Get() % span + 2u;
    uint16_t i0 = indices[k - 2], i1 = indices[k - 1], i2 = indices[k];
    // A degenerate pick is replaced: a fresh draw, then the next triangles
    // after it; a strip without a usable triangle gives up after a few draws.
    bool found = !IsDegenerate(i0, i1, i2);
    for (int draw = 0; !found && draw < kMaxStripDraws; ++draw)
    {
        const uint32_t u = gMeshEmitterRand.Get() % span;
        i0 = indices[u];
        i1 = indices[u + 1];
        i2 = indices[u + 2];
        // Slides the window on by one index until the corners differ or the strip ends. In the
        // strip 0 1 2 2 3 4 a draw of u = 2 gives (2, 2, 3), and the next window (2, 3, 4) is
        // taken. The walk does not wrap round to the start, which is why a run to the end leads to
        // another draw.
        for (uint32_t j = u + 3; IsDegenerate(i0, i1, i2) && j < (uint32_t)indexCount; ++j)
        {
            i0 = indices[j - 2];
            i1 = indices[j - 1];
            i2 = indices[j];
        }
        found = !IsDegenerate(i0, i1, i2);
    }
    // An index past the vertex data is not replaced by a new pick as a degenerate triangle is; the
    // particle is given up at once, before the weights are drawn.
    if (!found || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
    {
        p = ZeroParticle();
        return false;
    }
    const TrianglePoint w = DrawTrianglePoint(gMeshEmitterRand);
    const Vector3f point = BlendCorners(positions[i0], positions[i1], positions[i2], w);
    const Vector3f normal = normals != nullptr ? BlendCorners((*normals)[i0], (*normals)[i1], (*normals)[i2], w)
                                               : Vector3f(0.0f, 0.0f, 0.0f);
    SetupParticleAt(point, normal, p, velocityOffset, scaleMatrix, localRotation, normalMatrix, deltaTime);
    return true;
}

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // Follows the two bools so that the floats after them start on an aligned position; moving it
    // would change the layout of the data.
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_CLASS(MeshParticleEmitter, MeshParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)
