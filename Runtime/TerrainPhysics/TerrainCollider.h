#pragma once

// The terrain collider (class 154): a height-field shape over its terrain
// asset's heightmap and, while the world plays, static actors on a coarse grid
// that carry copies of the tree prefabs' box, sphere and capsule colliders.
// Terrains do not rotate: every pose here has the identity rotation.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Terrain/TerrainColliderLink.h"

class TerrainData;

class TerrainCollider : public Collider, public HeightmapShapeUser
{
    DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    bool SupportsTrigger() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    bool GetIsTrigger() override { return false; }
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int changeMask) override;
    void FetchPoseFromTransform() override;

    void SetTerrainData(PPtr<TerrainData> data);
    /// The asset: null for instance ID 0, else the object, loaded on demand.
    TerrainData* GetTerrainData() const;
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }

    void CreateTrees();
    void CleanupTreeColliders();
    void TerrainChanged(int flags);
    /// The heightmap asks for the shape again (its height field changed).
    void RecreateShapeWithoutBody() override { Create(nullptr); }

    /// The grid size for a number of trees: about 64 trees per cell.
    static int TreeGridSize(size_t treeCount);
    /// The cell of a normalised tree position on a grid of n x n cells.
    static int TreeGridCell(const Vector3f& position, int n);

    const Vector3f& GetCachedInvSize() const { return m_CachedInvSize; }
    const dynamic_array<physx::PxRigidStatic*>& GetTreeColliders() const { return m_TreeColliders; }
    const HeightmapShapeLink& GetHeightmapNode() const { return m_HeightmapNode; }

    PPtr<TerrainData> m_TerrainData;
    bool m_EnableTreeColliders;

private:
    HeightmapShapeLink m_HeightmapNode;
    dynamic_array<physx::PxRigidStatic*> m_TreeColliders;
    Vector3f m_CachedInvSize;
};
