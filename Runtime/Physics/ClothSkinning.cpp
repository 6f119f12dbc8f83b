// The cloth's collision shapes and its per-frame vertex exchange with the
// skinned mesh renderer: skinned positions become motion and separation
// constraints, simulated particles are written back into the renderer's buffer.
#include "Runtime/Physics/Cloth.h"

#include <cstring>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/SphereCollider.h"

using namespace physx;

namespace
{
// An empty reference is rejected by its ID before any lookup. The result can be null, and callers
// skip such colliders.
template<class T>
T* ClothUsable(const PPtr<T>& reference)
{
    return reference.GetInstanceID() != 0 ? static_cast<T*>(reference) : nullptr;
}

// A missing ID yields the list size, which is also the index it gets if pushed next. For {7, 9},
// ID 9 gives 1 and ID 5 gives 2.
int ClothSphereIndex(const dynamic_array<int>& ids, int id)
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return static_cast<int>(i);
    return static_cast<int>(ids.size());
}

// The stride spans a whole vertex of the renderer's buffer, so index 2 with stride 24 reads at
// byte 48. Copying bytes avoids any demand on the alignment of the buffer.
Vector3f ClothReadVector(const void* base, size_t index, size_t stride)
{
    Vector3f v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + index * stride, sizeof(v));
    return v;
}

// Overwrites just the vector itself, leaving the other attributes of the vertex intact.
void ClothWriteVector(void* base, size_t index, size_t stride, const Vector3f& v)
{
    std::memcpy(static_cast<uint8_t*>(base) + index * stride, &v, sizeof(v));
}
} // namespace

namespace Orvel
{
// Builds the list of distinct spheres and the capsules that join them by index. Spheres of the
// pairs come first, then two per capsule collider, and UpdateColliders must produce them in that
// same order.
void Cloth::SetupColliders()
{
    if (m_Cloth == nullptr)
        return;
    m_SphereColliderIDs.clear();
    // An upper bound: a pair brings at most two spheres, and a capsule collider stands for two.
    m_SphereColliderIDs.reserve(2 * (m_CapsuleColliders.size() + m_SphereColliders.size()));
    dynamic_array<PxU32> capsules(kMemTempAlloc);
    for (const SphereColliderPair& pair : m_SphereColliders)
    {
        SphereCollider* first = ClothUsable(pair.first);
        int i1 = ClothSphereIndex(m_SphereColliderIDs, pair.first.GetInstanceID());
        if (first != nullptr && i1 == static_cast<int>(m_SphereColliderIDs.size()))
            m_SphereColliderIDs.push_back(pair.first.GetInstanceID());
        // Looked up after the first sphere was added, so shared spheres are found. Pairs (A, B)
        // and (B, C) give A = 0, B = 1, C = 2 and the capsules 0-1 and 1-2.
        SphereCollider* second = ClothUsable(pair.second);
        int i2 = ClothSphereIndex(m_SphereColliderIDs, pair.second.GetInstanceID());
        if (second != nullptr && i2 == static_cast<int>(m_SphereColliderIDs.size()))
            m_SphereColliderIDs.push_back(pair.second.GetInstanceID());
        // A pair with one usable collider, or the same one twice, remains a plain sphere.
        if (first != nullptr && second != nullptr && pair.first.GetInstanceID() != pair.second.GetInstanceID())
        {
            capsules.push_back(static_cast<PxU32>(i1));
            capsules.push_back(static_cast<PxU32>(i2));
        }
    }
    // Capsule ends are numbered after the distinct spheres: with 3 of those, two capsule colliders
    // take 3-4 and 5-6.
    PxU32 n = static_cast<PxU32>(m_SphereColliderIDs.size());
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
    {
        if (ClothUsable(capsule) == nullptr)
            continue;
        capsules.push_back(n);
        capsules.push_back(n + 1);
        n += 2;
    }
    // The spheres go to the cloth before the capsules, which refer to them by index.
    UpdateColliders();
    m_Cloth->setCollisionSpheres(m_CollisionSpheres.data(), static_cast<PxU32>(m_CollisionSpheres.size()));
    // The cloth's capsules always match the collider lists: the old ones go first.
    for (PxU32 held = m_Cloth->getNbCollisionCapsules(); held > 0; --held)
        m_Cloth->removeCollisionCapsule(held - 1);
    for (size_t i = 0; i + 1 < capsules.size(); i += 2)
        m_Cloth->addCollisionCapsule(capsules[i], capsules[i + 1]);
}

// Recomputes sphere positions without touching the capsule indices, so it can run each time the
// skinned buffers are set up.
void Cloth::UpdateColliders()
{
    m_CollisionSpheres.clear();
    SkinnedMeshRenderer* renderer = GetRendererPtr();
    // The cloth's pose has no scale, so shapes are brought into the root bone's frame by rotation
    // and translation alone and keep their world size.
    const Matrix4x4f M = renderer != nullptr ? renderer->GetActualRootBone().GetWorldToLocalMatrixNoScale() : Matrix4x4f();
    const Vector3f unit(1, 1, 1);
    for (int id : m_SphereColliderIDs)
    {
        PPtr<SphereCollider> reference;
        reference.SetInstanceID(id);
        SphereCollider* sphere = ClothUsable(reference);
        if (sphere == nullptr)
            continue;
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(M.MultiplyPoint3(sphere->GetGlobalCenter())), sphere->GetScaledRadius(unit)));
    }
    for (const PPtr<CapsuleCollider>& reference : m_CapsuleColliders)
    {
        CapsuleCollider* capsule = ClothUsable(reference);
        if (capsule == nullptr)
            continue;
        const Vector2f extents = capsule->GetGlobalExtents(unit);
        // Applied right to left: the capsule's own frame to world, then world to the root bone.
        Matrix4x4f L = M;
        L *= capsule->CalculateTransform();
        // The extents hold the radius in x and the distance between the end centres in y. Extents
        // (0.5, 2) give spheres of radius 0.5 at x = 1 and x = -1.
        const float half = extents.y * 0.5f;
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(L.MultiplyPoint3(Vector3f(half, 0, 0))), extents.x));
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(L.MultiplyPoint3(Vector3f(-half, 0, 0))), extents.x));
    }
}

// Takes the freshly skinned vertices as the cloth's goal for the coming step: rebuilds if the mesh
// changed, moves the pose, refreshes both kinds of constraints and the colliders, and remembers
// the buffers for ReadBackSkinnedBuffers.
void Cloth::SetUpSkinnedBuffers(void* vertices, void* normals, void* /*tangents*/, size_t stride)
{
    SkinnedMeshRenderer* renderer = GetRendererPtr();
    if (renderer == nullptr)
        return;
    // 1. A new mesh, or one whose vertex count changed, builds the cloth anew.
    Mesh* mesh = renderer->GetMesh();
    Mesh* built = m_Mesh;
    if (mesh != built || (mesh != nullptr && mesh->GetVertexData().GetVertexCount() != m_NumMeshVertices))
    {
        if (mesh == nullptr && built == nullptr)
            return;
        Create();
    }
    if (m_Cloth == nullptr || vertices == nullptr)
        return;
    Transform& root = renderer->GetActualRootBone();
    const PxTransform pose(ToPx(root.GetPosition()), ToPx(root.GetRotation()));
    // A target pose lets the cloth feel the root's movement as inertia during the next step.
    m_Cloth->setTargetPose(pose);

    const size_t particleCount = m_NumParticles;
    const size_t vertexCount = std::min<size_t>(m_NumMeshVertices, m_VertexToParticle.size());
    // One temporary array serves the reset, the motion and the separation constraints.
    dynamic_array<PxClothParticleMotionConstraint> scratch(kMemTempAlloc);
    // Left uninitialized and reused as three record types, which the equal sizes asserted below
    // make possible.
    scratch.resize_uninitialized(particleCount);
    static_assert(sizeof(PxClothParticle) == sizeof(PxClothParticleMotionConstraint), "16-byte records");
    static_assert(sizeof(PxClothParticleSeparationConstraint) == sizeof(PxClothParticleMotionConstraint), "16-byte records");

    // 4. Particles on the skinned pose with zero velocity.
    if (m_ResetParticles || !IsWorldPlaying())
    {
        // Cleared before use, so a reset happens once while the world plays; when it does not
        // play, the particles are snapped on every call.
        m_ResetParticles = false;
        if (PxClothParticleData* data = m_Cloth->lockParticleData(PxDataAccessFlag::eREADABLE))
        {
            PxClothParticle* particles = reinterpret_cast<PxClothParticle*>(scratch.data());
            // Copying whole particles preserves their inverse weights, so fixed ones stay fixed
            // when the positions are replaced. Where several vertices share a particle, the last
            // one wins.
            std::memcpy(particles, data->particles, particleCount * sizeof(PxClothParticle));
            data->unlock();
            for (size_t i = 0; i < vertexCount; ++i)
            {
                const uint16_t p = m_VertexToParticle[i];
                if (p < particleCount)
                    particles[p].pos = ToPx(ClothReadVector(vertices, i, stride));
            }
            // The second argument is the previous state. Passing the same positions twice leaves
            // no difference from which velocity could arise.
            m_Cloth->setParticles(particles, particles);
            // The global pose is set as well, so the jump to the skinned pose causes no inertia.
            m_Cloth->setGlobalPose(pose);
            m_Cloth->clearInterpolation();
        }
    }

    // 5-7. Motion constraints.
    const Vector3f lossy = root.GetWorldScaleLossy();
    // Distances are single numbers, so the three scale axes are averaged: scale (1, 2, 3) gives 2,
    // and a maxDistance of 0.5 becomes a radius of 1.
    const float a = (lossy.x + lossy.y + lossy.z) / 3.0f;
    bool constrained = false;
    for (size_t i = 0; i < vertexCount; ++i)
    {
        const uint16_t p = m_VertexToParticle[i];
        if (p >= particleCount || p >= m_Coefficients.size())
            continue;
        const float d = m_Coefficients[p].maxDistance;
        float radius = d;
        // The unconstrained value stays unscaled, since a factor above 1 would overflow it.
        if (d < FLT_MAX)
        {
            radius = d * a;
            constrained = true;
        }
        scratch[p] = PxClothParticleMotionConstraint(ToPx(ClothReadVector(vertices, i, stride)), radius);
    }
    // While a fade runs the constraints are set even if nothing is limited, because
    // ReadBackSkinnedBuffers takes the skinned positions for its blend from them.
    if (constrained || m_EnabledFading != 1.0f)
        m_Cloth->setMotionConstraints(scratch.data());
    else if (m_Cloth->getNbMotionConstraints() != 0)
        m_Cloth->setMotionConstraints(nullptr);

    // 8. Separation constraints, only with normals.
    bool separated = false;
    if (normals != nullptr)
    {
        Mesh* current = m_Mesh;
        // Half the diagonal of the mesh's bounds caps the sphere size; extents (3, 4, 0) give 5.
        const float E = current != nullptr ? Magnitude(current->GetLocalAABB().GetExtent()) : 0.0f;
        PxClothParticleSeparationConstraint* separation = reinterpret_cast<PxClothParticleSeparationConstraint*>(scratch.data());
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const uint16_t p = m_VertexToParticle[i];
            if (p >= particleCount || p >= m_Coefficients.size())
                continue;
            const float d = m_Coefficients[p].maxDistance, c = m_Coefficients[p].collisionSphereDistance;
            // The smaller of E and 2d, where an unconstrained d overflows to infinity and leaves
            // E. With E = 5, d = 0.5 and c = 0.2, s is 1 and the offset 1.2. At scale 1 the
            // sphere's surface then lies 0.2 behind the skinned vertex, which is how far the
            // particle may sink.
            const float s = E < 2.0f * d ? E : 2.0f * d;
            const float offset = c + s;
            const Vector3f centre = ClothReadVector(vertices, i, stride) - ClothReadVector(normals, i, stride) * offset;
            float radius = s;
            // An unconstrained c keeps the offset at FLT_MAX or above, so it does not count as a
            // reason to set constraints.
            if (offset < FLT_MAX)
            {
                radius = s * a;
                separated = true;
            }
            separation[p] = PxClothParticleSeparationConstraint(ToPx(centre), radius);
        }
        if (separated)
            m_Cloth->setSeparationConstraints(separation);
    }
    if (!separated && m_Cloth->getNbSeparationConstraints() != 0)
        m_Cloth->setSeparationConstraints(nullptr);

    // 9-10.
    m_SkinnedVertices = vertices;
    // The pointers are kept, not the contents, so the buffers must stay valid until
    // ReadBackSkinnedBuffers has written to them.
    m_SkinnedNormals = normals;
    m_SkinnedStride = stride;
    // Capsules keep their indices from SetupColliders; only the spheres move.
    UpdateColliders();
    if (!m_CollisionSpheres.empty())
        m_Cloth->setCollisionSpheres(m_CollisionSpheres.data(), static_cast<PxU32>(m_CollisionSpheres.size()));
}

// Runs after SetUpSkinnedBuffers and overwrites the same buffers with the simulated shape.
// Positions are also kept per particle in m_Vertices, from which the normals are computed.
void Cloth::ReadBackSkinnedBuffers()
{
    if (m_SkinnedVertices == nullptr || m_Cloth == nullptr)
        return;
    PxClothParticleData* data = m_Cloth->lockParticleData(PxDataAccessFlag::eREADABLE);
    if (data == nullptr)
        return;
    const size_t particleCount = std::min<size_t>(m_NumParticles, m_Vertices.size());
    const size_t vertexCount = std::min<size_t>(m_NumMeshVertices, m_VertexToParticle.size());
    const PxClothParticle* particles = data->particles;
    const float f = m_EnabledFading;
    const PxU32 held = m_Cloth->getNbMotionConstraints();
    // The motion constraints hold the skinned pose, so a partial fade can mix the two without
    // another copy.
    if (f != 1.0f && held != 0)
    {
        dynamic_array<PxClothParticleMotionConstraint> skinned(kMemTempAlloc);
        skinned.resize_uninitialized(held);
        m_Cloth->getMotionConstraints(skinned.data());
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const uint16_t p = m_VertexToParticle[i];
            if (p >= particleCount || p >= held)
                continue;
            // At f = 0.25 a simulated x of 4 and a skinned x of 0 give 1.
            const Vector3f position = FromPx(particles[p].pos) * f + FromPx(skinned[p].pos) * (1.0f - f);
            m_Vertices[p] = position;
            ClothWriteVector(m_SkinnedVertices, i, m_SkinnedStride, position);
        }
    }
    else
    {
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const uint16_t p = m_VertexToParticle[i];
            if (p >= particleCount)
                continue;
            m_Vertices[p] = FromPx(particles[p].pos);
            ClothWriteVector(m_SkinnedVertices, i, m_SkinnedStride, m_Vertices[p]);
        }
    }
    if (m_SkinnedNormals != nullptr)
    {
        // Must follow the loops above, as it reads the new m_Vertices. Vertices that share a
        // particle receive the same normal.
        UpdateNormals();
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const uint16_t p = m_VertexToParticle[i];
            if (p < m_Normals.size())
                ClothWriteVector(m_SkinnedNormals, i, m_SkinnedStride, m_Normals[p]);
        }
    }
    // The particle pointer is valid only while the data is locked, so the unlock waits until the
    // positions have been read.
    data->unlock();
    SetBoundsFromCloth();
}

// Sums the face normals around each particle and scales the sums to unit length. Create uses it on
// the rest shape, ReadBackSkinnedBuffers on the simulated one.
void Cloth::UpdateNormals()
{
    m_Normals.resize_uninitialized(m_NumParticles);
    for (Vector3f& n : m_Normals)
        n = Vector3f(0, 0, 0);
    const size_t count = std::min<size_t>(m_NumParticles, m_Vertices.size());
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
    {
        const uint16_t a = m_Indices[t], b = m_Indices[t + 1], c = m_Indices[t + 2];
        if (a >= count || b >= count || c >= count)
            continue;
        // Not normalized on purpose of weighting: the length is twice the triangle's area, so
        // larger triangles count for more. Legs of 1 give length 1, legs of 2 give 4.
        const Vector3f n = Cross(m_Vertices[b] - m_Vertices[a], m_Vertices[c] - m_Vertices[a]);
        m_Normals[a] += n;
        m_Normals[b] += n;
        m_Normals[c] += n;
    }
    for (Vector3f& n : m_Normals)
    {
        const float length = Magnitude(n);
        // A particle without triangles, or whose faces cancel out, gets a zero normal instead of a
        // division by nearly zero.
        n = length > 1e-5f ? n / length : Vector3f(0, 0, 0);
    }
}
}
