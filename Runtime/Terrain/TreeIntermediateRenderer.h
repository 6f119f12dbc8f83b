#pragma once

// The light-weight renderers of single trees drawn as real objects: a mesh
// tree, one mesh renderer of a LOD-group tree, or a LOD-group tree's billboard.
// They live in their tree renderer's linear allocator and are fed to culling
// as scene nodes by the terrain manager.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

class BillboardAsset;
class ForwardLinearAllocator;
class MeshRenderer;
class TreeRenderer;
namespace Orvel
{
class Material;
}

class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    enum Kind
    {
        kLegacy = 0,
        kLODMesh = 1,
        kBillboard = 2
    };

    TreeIntermediateRenderer(int kind, TreeRenderer& owner, int instanceIndex, Mesh* mesh);

    /// The owner's layer: every tree of a terrain follows the layer it is drawn in.
    int GetLayer() const override;
    uint32_t GetLayerMask() const { return 1u << ((uint32_t)GetLayer() & 31u); }
    Mesh* GetMesh() const override { return mesh; }
    void OnAssetDeleted() override {}

    /// Stores the matrix, its transform type and the local bounds; the new world bounds.
    AABB UpdateTransform(const Matrix4x4f& matrix, const AABB& localBounds);

    /// Memory comes from s_Allocator (alignment 4); nothing is given back singly.
    static void* operator new(size_t size);
    static void operator delete(void*) {}
    /// Set by the owner while it creates or destroys its renderers, null otherwise.
    static ForwardLinearAllocator* s_Allocator;

    int kind;
    TreeRenderer& owner;
    int instanceIndex;
    Mesh* mesh;

protected:
    /// Shared by the legacy and LOD mesh renderers.
    int AddMeshRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag);
    void SetCustomProperties(ShaderPropertySheet* sheet) { m_CustomProperties = sheet; }
};

class LegacyTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh,
                               const dynamic_array<Orvel::Material*>* materials, const Matrix4x4f& matrix,
                               const AABB& localBounds);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag) override
    {
        return AddMeshRenderNode(queue, callerValue1, callerValue2, tag);
    }
    bool AllowsBatching() const override { return mesh != nullptr; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override;
    PPtr<Orvel::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }

    /// A tree still cross-fading neither casts nor receives shadows.
    void Update(bool fullyFadedIn);

    const dynamic_array<Orvel::Material*>* materials;
};

class LODTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LODTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, MeshRenderer& source, const Matrix4x4f& matrix,
                            int windDataIndex);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag) override
    {
        return AddMeshRenderNode(queue, callerValue1, callerValue2, tag);
    }
    bool AllowsBatching() const override { return false; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override { return materials != nullptr ? (int)materials->size() : 0; }
    PPtr<Orvel::Material> GetMaterial(int index) const override { return (*materials)[(size_t)index]; }
    int GetSubsetIndex(int index) const override { return index; }

    /// Takes the tree's mesh wind sheet from the owner (none while wind is disabled).
    void UpdateWind();

    const dynamic_array<PPtr<Orvel::Material> >* materials;
    int windDataIndex;
    bool windActive;
    bool windDisabled;
};

class BillboardTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    BillboardTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, int windDataIndex, bool blendLightProbes);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    /// Draws this one billboard under the current world matrix, without binding properties.
    void RenderInstance(const ChannelAssigns& channels) const;

    /// Takes the tree's billboard wind sheet and wind time from the owner, per its material's wind quality.
    void UpdateWind();

    BillboardAsset* billboard;
    int windDataIndex;
    float width;
    float height;
    float rotation;
    float windTime;
    bool windDisabled;
};
