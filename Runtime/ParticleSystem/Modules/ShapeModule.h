/*
 * Declares the module that gives new particles their starting offset and heading, along with the
 * triangle record and helpers used for emission from meshes. AwakeFromLoad caches the mesh, builds
 * the triangle table and seeds the generator. Start then picks a route by type, and both the
 * analytic and the mesh route finish in EmitterStoreData. For mesh types, Start must run between
 * AcquireMeshData and ReleaseMeshData, as it places nothing without the held data. All draws come
 * from m_Random, so the order of calls affects the outcome.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/StrideIterator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class Mesh;
class MinMaxAABB;
class MeshRenderer;
class Object;
class SharedMeshData;
class SkinnedMeshRenderer;
struct SkinMeshInfo;

/// One triangle of an emitter mesh: its sub-mesh colour, its area and corners.
struct MeshTriangleData
{
    // Used only when the mesh supplies no vertex colours to the emission.
    ColorRGBA32 color;
    float area;
    uint16_t indices[3];
};

/// Largest area first.
inline bool CompareMeshTriangleData(const MeshTriangleData& a, const MeshTriangleData& b)
{
    // Strictly greater, so equal areas compare false both ways, as std::sort requires. Large
    // triangles in front let the area search stop early.
    return a.area > b.area;
}

/// How mesh emission picks its points.
enum MeshDistributionMode
{
    // Every triangle corner is equally likely whatever the triangle's size, so a vertex shared by
    // many triangles is picked more often.
    kDistributionVertex = 0,
    // Triangles are picked in proportion to their area; serves both the edge and the surface
    // placement.
    kDistributionArea = 1
};

/// One emission point of a mesh (a vertex, or a point on an edge or triangle).
template<MeshDistributionMode mode>
void GetPositionMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color, const StrideIterator<Vector3f>& positions,
                     const StrideIterator<Vector3f>& normals, const StrideIterator<ColorRGBA32>& colors,
                     const MeshTriangleData* table, unsigned int triangleCount, float totalArea, float normalOffset,
                     Rand& random, bool edge, SkinMeshInfo* skin);

/// One vertex, skinned when skin is not null.
void CalculateVertexData(const StrideIterator<Vector3f>& positions, const StrideIterator<Vector3f>& normals,
                         const StrideIterator<ColorRGBA32>& colors, int vertex, SkinMeshInfo* skin,
                         Vector3f& position, Vector3f& normal, ColorRGBA32& color);

/// Stores one particle's shape result: position offset and direction through the emit matrix.
void EmitterStoreData(const Matrix4x4f& emitMatrix, const Vector3f& shapeScale, ParticleSystemParticles& ps,
                      size_t index, Vector3f& position, Vector3f& direction, Rand& random, bool randomDirection,
                      bool setAxisOfRotation);

/// Where new particles start and which way they head.
class ShapeModule : public ParticleSystemModule
{
public:
    // CheckConsistency clamps type to kMaxShapeTypes - 1, so a new shape has to go before that
    // entry and needs a case in Start.
    enum
    {
        kSphere = 0,
        kSphereShell,
        kHemiSphere,
        kHemiSphereShell,
        kCone,
        kBox,
        kMesh,
        kConeShell,
        kConeVolume,
        kConeVolumeShell,
        kCircle,
        kCircleEdge,
        kSingleSidedEdge,
        kMeshRenderer,
        kSkinnedMeshRenderer,
        kMaxShapeTypes
    };

    DECLARE_PARTICLE_MODULE_TRANSFER(ShapeModule)
    ShapeModule();
    ~ShapeModule() override;
    ShapeModule& operator=(const ShapeModule& other);
    ShapeModule(const ShapeModule&) = delete;

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void CheckConsistency();

    /// Places particles fromIndex..count-1 on the shape and turns their velocities.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
               ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix, unsigned long fromIndex, float dt,
               bool setAxisOfRotation);
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& scale, Vector2f distanceRange) const;

    // Takes the hold on the mesh data, and the skin data for a skinned renderer; calling it again
    // while data is held does nothing.
    void AcquireMeshData();
    void ReleaseMeshData();
    void DidDeleteMesh(ParticleSystem* system);
    void DidModifyMeshData();
    void MainThreadCleanup();
    void UpdateCachedMesh();

    Rand& GetRandom() { return m_Random; }
    const dynamic_array<MeshTriangleData>& GetTriangleTable() const { return m_TriangleTable; }
    float GetTotalArea() const { return m_TotalArea; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    SharedMeshData* GetMeshData() const { return m_MeshData; }

    int type;
    float radius;
    // Half angle of the cone in degrees, kept within 0 to 90: the lean of a rim particle away from
    // z.
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    float arc;
    // Mesh placement: 0 picks corners, 1 points on edges, 2 points inside triangles.
    int placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int m_MeshMaterialIndex;
    // Distance a mesh point is moved along its normal; negative values move it inwards.
    float m_MeshNormalOffset;
    // Sum of the areas in m_TriangleTable; the two must change together, as the area pick scales
    // its draw by this.
    float m_TotalArea;
    Mesh* m_CachedMesh;
    // Non-null only while mesh data is held.
    SharedMeshData* m_MeshData;
    dynamic_array<MeshTriangleData> m_TriangleTable;
    ListNode<Object> m_MeshUserNode;
    SkinMeshInfo* m_SkinInfo;
    bool randomDirection;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    Rand m_Random;
    ParticleSystem* m_ParticleSystem;

private:
    void StartMesh(const ParticleSystemState& state, ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix,
                   unsigned long fromIndex, bool setAxisOfRotation);
    void ClearTriangleTable();
};
