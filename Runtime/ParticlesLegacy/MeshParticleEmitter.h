#pragma once

// The mesh emitter (class 87): new particles start at the vertices of a mesh
// (in order or at random) or at random points of its triangles, and can be
// pushed out along the surface normal.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"

class Mesh;

/// The mesh emitter's generator (seed 4).
extern Rand gMeshEmitterRand;

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Reads a vertex channel in place: element i at data + i · stride.
    template<class T>
    struct StrideIterator
    {
        const uint8_t* data;
        unsigned stride;
        const T& operator[](size_t i) const { return *reinterpret_cast<const T*>(data + i * stride); }
    };

    MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshParticleEmitter() override;

    /// Add and remove the mesh generator's reset; install the mesh filter's finder of the mesh reference.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;

    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& localRotation,
                        int firstIndex) override;
    /// A particle at a vertex: 9 draws, 10 with a random rotation.
    void SetupParticle(int vertex, Particle& p, const Vector3f& velocityOffset, const Matrix4x4f& scaleMatrix,
                       const Matrix3x3f& localRotation, const Matrix3x3f& normalMatrix, float deltaTime,
                       StrideIterator<Vector3f> positions, const StrideIterator<Vector3f>* normals);
    /// A particle at a random point of a random triangle of a list; false (a zero
    /// record) when there is no triangle or one names a vertex past vertexCount.
    bool SetupParticleTri(Particle& p, const Vector3f& velocityOffset, const Matrix4x4f& scaleMatrix,
                          const Matrix3x3f& localRotation, const Matrix3x3f& normalMatrix, float deltaTime,
                          StrideIterator<Vector3f> positions, const StrideIterator<Vector3f>* normals,
                          const uint16_t* indices, int triangleCount, uint32_t vertexCount);
    /// The same over the non-degenerate triangles of a strip; false (a zero record)
    /// for a strip of fewer than 3 indices or without a usable triangle after 16 draws.
    bool SetupParticleStrip(Particle& p, const Vector3f& velocityOffset, const Matrix4x4f& scaleMatrix,
                            const Matrix3x3f& localRotation, const Matrix3x3f& normalMatrix, float deltaTime,
                            StrideIterator<Vector3f> positions, const StrideIterator<Vector3f>* normals,
                            const uint16_t* indices, int indexCount, uint32_t vertexCount);

    int GetSystematicCursor() const { return m_VertexIndex; }

    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    PPtr<Mesh> m_Mesh;

private:
    /// The rest of a particle once its point and normal (both in mesh space) are known.
    void SetupParticleAt(const Vector3f& point, const Vector3f& normal, Particle& p, const Vector3f& velocityOffset,
                         const Matrix4x4f& scaleMatrix, const Matrix3x3f& localRotation,
                         const Matrix3x3f& normalMatrix, float deltaTime);

    /// The vertex the next systematic particle uses; carried over, never stored.
    int m_VertexIndex;
};

/// Puts gMeshEmitterRand back to its seed (an after-scene-load callback).
void ResetRandSeedForMeshParticleEmitter();
