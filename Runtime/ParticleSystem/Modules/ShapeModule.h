#pragma once

#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class Mesh;
class MinMaxAABB;
class MeshRenderer;
class SkinnedMeshRenderer;

/// Where new particles start and which way they head.
class ShapeModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ShapeModule)
    ShapeModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void CheckConsistency() {}

    void Start(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
               ParticleSystemParticles& /*ps*/, const Matrix4x4f& /*matrix*/, unsigned long /*fromIndex*/, float /*t*/,
               bool /*useProcedural*/) {}
    /// Widens box for the emission shape (speedTimesLifetime: the start speed range times the longest lifetime).
    void CalculateProceduralBounds(MinMaxAABB& box, const Vector3f& scale, Vector2f speedTimesLifetime) const;
    void AcquireMeshData() {}
    void ReleaseMeshData() {}
    void DidDeleteMesh(ParticleSystem* /*system*/) {}
    void DidModifyMeshData() {}
    void MainThreadCleanup() {}
    void UpdateCachedMesh() {}

    Rand& GetRandom() { return m_Random; }

    int type;
    float radius;
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    float arc;
    int placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool randomDirection;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    Rand m_Random;
    ParticleSystem* m_ParticleSystem;
};
