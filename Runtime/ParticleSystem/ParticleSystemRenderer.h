#pragma once

// The renderer component of the particle system (class 199): the render
// settings and meshes, the bounds the update hands over, the per-camera render
// data the geometry jobs consume, the particle sort, and the draws from the
// dynamic buffer chunk the jobs wrote.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"

class Camera;
class Mesh;
class Plane;
class ParticleSystem;
class SharedMeshData;
class VertexDeclaration;
struct ParticleSystemNonIncrementalModules;
struct ParticleSystemParticles;
struct ParticleSystemParticlesTempData;

const int kParticleSystemRendererClassID = 199;

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum ParticleSystemRenderMode : int
{
    kParticleRenderModeBillboard = 0,
    kParticleRenderModeStretch = 1,
    kParticleRenderModeHorizontalBillboard = 2,
    kParticleRenderModeVerticalBillboard = 3,
    kParticleRenderModeMesh = 4
};

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum ParticleSystemSortMode : int
{
    kParticleSortModeNone = 0,
    kParticleSortModeDistance = 1,
    kParticleSortModeOldestInFront = 2,
    kParticleSortModeYoungestInFront = 3
};

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum ParticleSystemRenderSpace : int
{
    kParticleRenderSpaceView = 0,
    kParticleRenderSpaceWorld = 1,
    kParticleRenderSpaceLocal = 2
};

enum
{
    kMaxParticleMeshes = 4,
    kMaxParticleMeshBatches = 8,
    /// A mesh batch ends before the particle that brings it to this many vertices.
    kParticleMeshBatchVertexLimit = 0x8000,
    /// Billboards are drawn in slices of at most this many particles.
    kMaxParticlesPerBillboardSlice = 16384,
    kParticleVertexStride = 52,
    kParticleBillboardBytesPerParticle = 4 * kParticleVertexStride
};

/// The render settings; the geometry jobs take a copy.
struct ParticleSystemRendererData
{
    uint16_t renderMode = kParticleRenderModeBillboard;
    uint16_t sortMode = kParticleSortModeNone;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = kParticleRenderSpaceView;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
    float maxMeshExtent = 0.0f;
    Mesh* cachedMesh[kMaxParticleMeshes] = {nullptr, nullptr, nullptr, nullptr};

    /// The defaults of every setting but the cached meshes.
    void ResetSettings();
};

/// One sort entry: the particle's index, then its key (a float's bits,
/// compared as an unsigned integer).
struct ParticleSort
{
    uint32_t index;
    uint32_t key;

    /// Greater keys first.
    static bool CompareValue(const ParticleSort& left, const ParticleSort& right) { return left.key > right.key; }
};

/// The render data of one render of one system for one camera: the main
/// thread fills part of it, the geometry job the rest.
struct ParticleSystemTempData
{
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f localToWorld;
    Matrix4x4f localToCamera;
    Matrix4x4f transformRotation;
    Vector3f cameraVelocity;
    uint16_t tilesX;
    /// Low 15 bits: tiles in y; top bit: the render values carry sheet frames.
    uint16_t tilesY;
    float perspectiveSizeFactors[2];
    float orthographicSizes[2];
    float frameCount;
    float inverseTiles[2];
    Vector3f axisR;
    Vector3f axisU;
    float normalBend;
    Vector3f baseNormal;
    Vector3f emitterScale;
    bool uniformRotation;
};

const uint16_t kParticleTilesYSheetFlag = 0x8000;

/// One mesh of a mesh-mode render.
struct ParticleMeshData
{
    uint8_t uvDimensions[4];
    int32_t indexCount;
    const uint16_t* indices;
    /// One reference held; released by the geometry job.
    SharedMeshData* meshData;
};

/// The mesh render data of one mesh-mode render.
struct ParticleSystemTempMeshData
{
    uint16_t meshCount;
    uint16_t vertexStride;
    uint16_t uvSetCount;
    uint16_t batchCount;
    int32_t maxVertexCount;
    uint32_t normalTangentMask;
    uint32_t channelMask;
    VertexDeclaration* vertexDeclaration;
    uint32_t batchEndParticle[kMaxParticleMeshBatches];
    uint32_t batchEndVertex[kMaxParticleMeshBatches];
    uint32_t batchEndIndex[kMaxParticleMeshBatches];
    ParticleMeshData meshes[kMaxParticleMeshes];
};

/// The mesh a particle of randomSeed draws among meshCount meshes (also the
/// mesh writer's choice).
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);

/// Sort keys of the particles for modes 1 to 3 (mode 1 measured from plane).
void GenerateSortIndices(ParticleSort* entries, const Plane& plane, const ParticleSystemParticles& ps,
                         ParticleSystemSortMode mode);
/// Reorders ps in place by a permutation (entry q's key: the new place of particle q).
void ApplySortRemap(ParticleSort* entries, ParticleSystemParticles& ps);

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    /// The mesh deletion handler.
    static void InitializeClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetInternal() { Reset(); }

    // Settings.
    const ParticleSystemRendererData& GetData() const { return m_Data; }
    ParticleSystemRenderMode GetRenderMode() const { return (ParticleSystemRenderMode)m_Data.renderMode; }
    void SetRenderMode(ParticleSystemRenderMode mode) { m_Data.renderMode = (uint16_t)mode; }
    ParticleSystemSortMode GetSortMode() const { return (ParticleSystemSortMode)m_Data.sortMode; }
    void SetSortMode(ParticleSystemSortMode mode) { m_Data.sortMode = (uint16_t)mode; }
    void SetMinParticleSize(float size) { m_Data.minParticleSize = size; }
    void SetMaxParticleSize(float size) { m_Data.maxParticleSize = size; }
    void SetCameraVelocityScale(float scale) { m_Data.cameraVelocityScale = scale; }
    void SetVelocityScale(float scale) { m_Data.velocityScale = scale; }
    void SetLengthScale(float scale) { m_Data.lengthScale = scale; }
    void SetSortingFudge(float fudge) { m_Data.sortingFudge = fudge; }
    void SetNormalDirection(float direction) { m_Data.normalDirection = direction; }
    void SetRenderAlignment(ParticleSystemRenderSpace space) { m_Data.renderAlignment = (int32_t)space; }
    void SetPivot(const Vector3f& pivot) { m_Data.pivot = pivot; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Mesh[slot]; }
    /// Stores the reference of slot (0 to 3); UpdateCachedMesh resolves it.
    void SetMesh(int slot, PPtr<Mesh> mesh) { m_Mesh[slot] = mesh; }
    Mesh* GetCachedMesh(int slot) const { return m_Data.cachedMesh[slot]; }
    const dynamic_array<uint16_t>& GetCachedIndices(int slot) const { return m_CachedIndices[slot]; }

    // Meshes.
    /// Resolves the four references into the compacted cache with their triangle lists.
    void UpdateCachedMesh();
    void OnDidDeleteMesh(Mesh* mesh);

    // Bounds.
    /// Takes the system's bounds (in the renderer's frame: position and
    /// rotation, no scale) and keeps the renderer in the update list. The
    /// base's GetLocalAABB answers them and its GetWorldAABB answers them moved
    /// by the transform's position and rotation (UpdateTransformInfo).
    void Update(const AABB& bounds);
    void UpdateLocalAABB() override;
    static void CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool root);
    static void SetUsesAxisOfRotationRec(ParticleSystem& system, bool first);

    // Render preparation.
    void PrepareForRender(ParticleSystem& system, const Camera& camera, float farPlaneWidth,
                          ParticleSystemParticles* particles, ParticleSystemTempData& renderData) const;
    static void PrepareForRenderThreaded(const ParticleSystemNonIncrementalModules& modules,
                                         ParticleSystemParticlesTempData& renderValues,
                                         ParticleSystemParticles* particles, ParticleSystemTempData& renderData,
                                         const ParticleSystemRendererData& settings);
    void PrepareForMeshRender(ParticleSystemTempMeshData& meshData, ParticleSystem& system) const;
    static void Sort(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToWorld, ParticleSystemParticles& ps,
                     ParticleSystemSortMode mode);

    // Drawing.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return true; }
    float GetSortingFudge() const override { return m_Data.sortingFudge; }
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;

    // The geometry the jobs wrote (filled when the jobs are scheduled).
    DynamicVBOChunkHandle& GetGeometryChunk() { return m_GeometryChunk; }
    void SetGeometry(uint32_t vertexByteOffset, uint32_t indexByteOffset, const Matrix4x4f& matrix)
    {
        m_VertexByteOffset = vertexByteOffset;
        m_IndexByteOffset = indexByteOffset;
        m_GeometryMatrix = matrix;
    }
    void SetGeometryParticleCount(uint32_t count) { m_GeometryParticleCount = count; }
    uint32_t GetGeometryParticleCount() const { return m_GeometryParticleCount; }
    uint32_t GetVertexByteOffset() const { return m_VertexByteOffset; }
    uint32_t GetIndexByteOffset() const { return m_IndexByteOffset; }
    void SetGeometryCamera(int32_t instanceID) { m_GeometryCamera = instanceID; }
    int32_t GetGeometryCamera() const { return m_GeometryCamera; }
    ParticleSystemTempMeshData& GetGeometryMeshData() { return m_GeometryMeshData; }

private:
    ParticleSystemRendererData m_Data;
    ListNode<Object> m_MeshUserNodes[kMaxParticleMeshes];
    dynamic_array<uint16_t> m_CachedIndices[kMaxParticleMeshes];
    PPtr<Mesh> m_Mesh[kMaxParticleMeshes];
    AABB m_LocalBounds;
    DynamicVBOChunkHandle m_GeometryChunk;
    uint32_t m_VertexByteOffset;
    uint32_t m_IndexByteOffset;
    uint32_t m_GeometryParticleCount;
    Matrix4x4f m_GeometryMatrix;
    ParticleSystemTempMeshData m_GeometryMeshData;
    int32_t m_GeometryCamera;
};

/// The system's renderer (class 199 on its game object), or null.
ParticleSystemRenderer* GetParticleSystemRenderer(const ParticleSystem& system);
/// The particle system (class 198) on the renderer's game object, or null.
ParticleSystem* GetRendererParticleSystem(const ParticleSystemRenderer& renderer);

/// Without a material of its own a particle renderer draws nothing: the player has no default.
Orvel::Material* GetDefaultParticleMaterial();
