#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Terrain/TerrainColliderLink.h"

class TerrainData;
class TerrainRenderer;
namespace physx
{
class PxHeightField;
struct PxHeightFieldDesc;
}

/// The largest sample written: local height = sample * m_Scale.y / kHeightmapMaxSample.
const int kHeightmapMaxSample = 32766;

/// Positions, normals or texture coordinates written with a byte stride.
template<class T>
class HeightmapStrideIterator
{
public:
    HeightmapStrideIterator(void* first, int stride) : m_Pointer(static_cast<uint8_t*>(first)), m_Stride(stride) {}
    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    HeightmapStrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }

private:
    uint8_t* m_Pointer;
    int m_Stride;
};

/// The height field of a terrain asset: samples stored at x * m_Height + y,
/// a pyramid of 17 x 17-sample patches (level 0 finest) with their
/// level-of-detail errors and height ranges, and the physics height field.
class Heightmap
{
public:
    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    /// Does nothing: loading's work is the argument-less AwakeFromLoad.
    virtual void AwakeFromLoad(AwakeFromLoadMode) {}

    // Resolution and size.
    void SetResolution(int resolution);
    int GetResolution() const { return m_Width; }
    static int GetAdjustedSize(int resolution);
    void SetSize(const Vector3f& size);
    Vector3f GetSize() const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetMipLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    float GetThickness() const { return m_Thickness; }
    int GetTotalPatchCount() const { return GetPatchCountForLevels(m_Levels); }
    static int GetPatchCountForLevels(int levels);

    // Heights.
    float GetHeight(int x, int y) const;
    void GetHeights(int xBase, int yBase, int width, int height, float* heights) const;
    void SetHeights(int xBase, int yBase, int width, int height, const float* heights, bool delayLodComputation);
    void ExtractRawHeightData(dynamic_array<int16_t>& out, int xBase, int yBase, int width, int height) const;
    void GetPatchData(int x, int y, int level, float* heights) const;

    // The patch pyramid.
    int GetPatchIndex(int x, int y, int level) const;
    void GetPatchRegion(int patchIndex, int& x, int& y, int& patchesPerSide) const;
    float GetMaximumHeightError(int x, int y, int level) const;
    float ComputeMaximumHeightError(int x, int y, int level) const;
    void PrecomputeError(int minX, int minY, int width, int height, bool delayLodComputation);
    void RecalculateMinMaxHeight(int x, int y, int level);
    void RecomputeInvalidPatches(dynamic_array<int>& recomputedPatches);
    AABB GetBounds(int x, int y, int level) const;
    AABB GetBounds() const { return GetBounds(0, 0, m_Levels); }

    // Sampling.
    float GetInterpolatedHeight(float x, float y) const;
    static float Bilerp(const float* corners, float u, float v);
    static float InterpolatePatchHeight(const float* patch, float x, float y);
    Vector3f GetInterpolatedNormal(float x, float y) const;
    float GetSteepness(float x, float y) const;
    static Vector3f CalculateNormalSobel(int x, int y, int width, int height, const int16_t* samples, const Vector3f& scale);
    Vector3f CalculateNormalSobel(int x, int y) const;
    float GetHeightRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const;
    Vector3f CalculateNormalSobelRespectingNeighbors(int x, int y, const TerrainRenderer* renderer) const;
    void FillPatchVertices(HeightmapStrideIterator<Vector3f> positions, HeightmapStrideIterator<Vector3f> normals,
                           HeightmapStrideIterator<Vector2f> uvs, int x, int y, int level,
                           const TerrainRenderer* renderer) const;

    // The physics height field.
    bool BuildDesc(physx::PxHeightFieldDesc& desc);
    void InitPxHeightFieldDesc(physx::PxHeightFieldDesc& desc, int rows, int columns, void* samples) const;
    physx::PxHeightField* GetPxHeightField();
    /// Rebuilds the height field (with a physics module) and recreates every collider's shape.
    void AwakeFromLoad();
    void CreatePhysics();
    void UpdatePhysics();
    void CleanupPhysics();
    void RecreateShapes();
    void SetThickness(float thickness);
    /// The list the shape users link their nodes into.
    HeightmapShapeLink& GetShapeUsers() { return m_Colliders; }

    /// Makes the next physics-sample allocations fail (tests of the out-of-memory path).
    static void SetForcePhysicsAllocationFailure(bool fail);

    /// Rebuilds a stored heightmap whose arrays disagree with its sizes at the
    /// resolution its width asks for, all samples 0, but at no more samples
    /// than were stored (at least 33 x 33); false when nothing was wrong.
    bool RepairAfterLoad();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "Heightmap"; }

    // The stored fields (in memory order).
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;

private:
    /// Replaces the arrays by a flat grid of the level count (sizes included);
    /// false, with an error and nothing changed, when memory cannot be had.
    bool MakeFlat(int levels);
    void ReleaseHeightField();
    void CreateHeightField();
    /// Rebuilds an existing height field (release, then create).
    void RebuildHeightFieldIfPresent();
    void NotifyOwner(int flags);
    int SampleIndex(int64_t x, int64_t y) const;
    void GetCoarseSamples(int x, int y, int level, float* out) const;

    TerrainData* m_Owner;
    HeightmapShapeLink m_Colliders;

public:
    int m_Width;
    int m_Height;
    int m_Levels;
    float m_Thickness;
    Vector3f m_Scale;

private:
    physx::PxHeightField* m_HeightField;
};
