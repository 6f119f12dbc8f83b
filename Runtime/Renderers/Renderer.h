#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Renderers/BaseRenderer.h"

class LODGroup;
class Mesh;
class Matrix4x4f;
struct SceneNode;
class ShaderPropertySheet;
class Transform;

/// The base of every renderer component (class 25, abstract): the component
/// with its BaseRenderer part, its materials and sub-set indices, its place in
/// the renderer scene, sorting, lightmaps and visibility events.
class Renderer : public Orvel::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef ListNode<Renderer> RendererListNode;
    typedef List<RendererListNode> RendererList;

    /// A renderer of the given type; probe usage and light probes on.
    Renderer(RendererType type, MemLabelIdentifier label, ObjectCreationMode mode);
    ~Renderer() override;

    /// The transform-changed and layer-changed handlers.
    static void InitializeClass();
    /// Creates the shared identity transform on a hidden game object.
    static void PostInitializeClass();
    static void CleanupClass();
    /// The shared identity transform (null outside PostInitializeClass/CleanupClass).
    static Transform* GetIdentityTransform();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void MainThreadCleanup() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void SupportedMessagesDidChange(int mask) override;

    // BaseRenderer.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    /// The game object's layer (0 without one).
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    /// Recomputes the local bounds (nothing in the base).
    virtual void UpdateLocalAABB() {}
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    /// The entry at index, without a range check.
    PPtr<Orvel::Material> GetMaterial(int index) const override { return m_Materials[index]; }
    /// The statically batched sub-mesh of a material when the list is set, else the index itself.
    int GetSubsetIndex(int index) const override
    {
        if (m_Rare == nullptr || m_Rare->subsetIndices.empty())
            return index;
        // Slots past the list (more materials than sub-set indices) draw sub-mesh 0.
        const dynamic_array<uint32_t>& subsets = m_Rare->subsetIndices;
        return (size_t)index < subsets.size() ? (int)subsets[index] : 0;
    }
    virtual void SetSubsetIndex(int index, int subsetIndex);
    /// Joins or leaves the scene as its state says.
    virtual void UpdateRenderer();
    virtual void AddToScene();
    virtual void RemoveFromScene();
    /// Drawing belongs to the renderer kinds.
    void Render(int, const ChannelAssigns&) override {}

    // Materials.
    void SetMaterialCount(int count);
    void SetMaterial(PPtr<Orvel::Material> material, int index) { m_Materials[index] = material; }
    void SetMaterialArray(const dynamic_array<PPtr<Orvel::Material> >& materials,
                          const dynamic_array<uint32_t>& subsetIndices);
    const dynamic_array<PPtr<Orvel::Material> >& GetMaterialArray() const { return m_Materials; }
    Orvel::Material* GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode);
    void HealSubsetIndices();
    void ClearSubsetIndices();
    size_t GetSubsetIndexCount() const { return m_Rare != nullptr ? m_Rare->subsetIndices.size() : 0; }
    /// The sub-set indices; an empty list when none were set.
    const dynamic_array<uint32_t>& GetSubsetIndices() const;

    // Update lists and scene membership.
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    void UpdateManagerState(bool wanted);
    /// Updates every queued renderer once; first takes in the next-frame list when asked.
    static void UpdateAllRenderersInternal(bool takeNextFrameList);
    bool IsInUpdateList() const { return m_RenderersListNode.IsInList(); }
    bool IsInScene() const { return m_SceneHandle != -1; }
    int GetSceneHandle() const { return m_SceneHandle; }
    void NotifySceneHandleChange(int handle) { m_SceneHandle = handle; }
    void UpdateSceneHandle();
    void UpdateLODGroup();
    void LayerChanged();
    void LayerMaskChanged() { LayerChanged(); }
    void SetLODGroup(LODGroup* group);
    LODGroup* GetLODGroup() const { return m_Rare != nullptr ? m_Rare->lodGroup : nullptr; }

    // Placement and bounds.
    /// Marks the bounds dirty and queues the scene node's bounds once.
    void BoundsChanged();
    /// Marks the transform dirty and queues the scene node's bounds once; the
    /// local bounds too, unless they do not depend on the transform.
    void TransformChanged(int changeMask);
    /// The transform the renderer draws with (see the source for the static batch rule).
    Transform& GetTransform();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    /// Sets the local (mesh-space) bounds and flags the bounds dirty.
    void SetLocalAABB(const AABB& bounds);
    PPtr<Transform> GetStaticBatchRoot() const
    {
        return m_Rare != nullptr ? m_Rare->staticBatchRoot : PPtr<Transform>();
    }
    void SetStaticBatchRoot(PPtr<Transform> root);

    // Per-renderer shader properties.
    /// The renderer's own sheet (copied when shared, made when missing); the caller updates its hash.
    ShaderPropertySheet& GetCustomPropertiesRememberToUpdateHash();
    void CopyCustomPropertiesFrom(const ShaderPropertySheet* source);
    void ClearCustomProperties();

    // Lightmaps and probes.
    void SetLightmapIndexInt(int index, LightmapType type = kStaticLightmap);
    void SetLightmapST(const Vector4f& scaleOffset, LightmapType type = kStaticLightmap);
    Vector3f GetLightProbeInterpolationPosition();

    // Sorting.
    void SetSortingLayerID(int id);
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerName(const std::string& name);
    std::string GetSortingLayerName() const;
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetupSortingOverride();
    /// The key of a sorting layer value and order.
    static uint32_t CalculateSortingKey(int16_t layerValue, int16_t order);

protected:
    int32_t m_SceneHandle;
    // Beside the scene handle, which a move reads too.
    /// Set by renderers whose local bounds come from their own data alone
    /// (every change of which calls BoundsChanged): a move of their transform
    /// then leaves the local bounds as they are and refreshes only the world
    /// matrix and the world bounds. False by default: the move marks both.
    bool m_LocalBoundsIgnoreTransform;
    /// What the local bounds come from may have changed without BoundsChanged
    /// (a load, SetMaterialArray) since they were last computed: the next move
    /// marks them dirty as well.
    bool m_LocalBoundsMayBeStale;
    // The small fields are grouped so that the renderer has no padding (the
    // base's tail holds the scene handle).
    bool m_Enabled;
    bool m_Visible;
    int32_t m_SortingLayerID;
    dynamic_array<PPtr<Orvel::Material> > m_Materials;
    int16_t m_SortingOrder;
    int16_t m_SortingLayer;
    /// The storage of a list of at most one material, lent to m_Materials (most
    /// renderers have one): a longer list moves to memory of its own.
    PPtr<Orvel::Material> m_FirstMaterial;
    /// What only statically batched renderers, LOD group members and meshes
    /// with extra vertex streams use, made the first time one is set (most
    /// renderers never set any): the scene holds one renderer per drawn object.
    struct RareFields
    {
        explicit RareFields(MemLabelIdentifier label) : subsetIndices(MemLabel(label)) {}
        bool IsEmpty() const
        {
            return subsetIndices.empty() && staticBatchRoot.GetInstanceID() == 0 && lodGroup == nullptr &&
                   additionalVertexStreams.GetInstanceID() == 0;
        }
        dynamic_array<uint32_t> subsetIndices;
        PPtr<Transform> staticBatchRoot;
        /// Used by mesh renderers only.
        PPtr<Mesh> additionalVertexStreams;
        LODGroup* lodGroup = nullptr;
    };
    RareFields* m_Rare;
    RendererListNode m_RenderersListNode;

    /// The rare fields, made when missing.
    RareFields& GetRareFields();
    /// Keeps fields that a transfer read into a temporary block: the block is
    /// made only when the read set one of them.
    void AdoptRareFields(RareFields& read);

private:
    void PushToUpdateList();
};

/// What a renderer asks of the scene of renderers, which the rendering area
/// keeps above the renderer base: the scene fills the table when it is
/// created. Without it a renderer never enters a scene (its handle stays -1).
struct RendererSceneHooks
{
    /// Adds the renderer; its handle.
    int (*addRenderer)(Renderer& renderer) = nullptr;
    /// Takes the renderer of handle out.
    void (*removeRenderer)(int handle) = nullptr;
    /// The scene's record of the renderer of handle.
    SceneNode& (*rendererNode)(int handle) = nullptr;
    /// The scene's world bounds of the renderer of handle.
    AABB& (*rendererAABB)(int handle) = nullptr;
    /// Marks the bounds of handle for an update before the next culling.
    void (*setDirtyAABB)(int handle) = nullptr;
};
extern RendererSceneHooks gRendererSceneHooks;

/// What a renderer asks of its LOD group (the group sets itself on the
/// renderer), which lives above the renderer base: LODGroup's class
/// initialisation fills the table. Without it a renderer's LOD index and mask are 0.
struct RendererLODGroupHooks
{
    /// The renderer's LOD group index and its mask of LOD levels.
    void (*indexAndMask)(const LODGroup& group, const Renderer& renderer, uint32_t* index, uint32_t* mask) = nullptr;
    /// Drops the renderer from the group's cached renderers.
    void (*forgetRenderer)(LODGroup& group, Renderer* renderer) = nullptr;
};
extern RendererLODGroupHooks gRendererLODGroupHooks;

/// The renderers waiting for the next update pass, and those deferred to the next frame.
Renderer::RendererList& GetRenderersToUpdate();
Renderer::RendererList& GetNextFrameUpdateRenderers();

/// Binds renderer properties for animation curves (nothing until the bindings land).
void InitializeRendererAnimationBindingInterface();
void CleanupRendererAnimationBindingInterface();
