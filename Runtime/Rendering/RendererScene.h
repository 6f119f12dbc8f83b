#pragma once

// The renderer scene: every renderer that can be drawn owns one node, known
// by its handle (the node's index). Nodes, world bounds and visibility bytes
// sit in three parallel flat arrays that the culling jobs scan. With occlusion
// data the first S nodes are the occlusion objects in the data's order; the
// dynamic nodes follow, unordered, and leave by swap-back.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

class BaseRenderer;
class Renderer;

namespace Orvel
{
class RendererScene
{
public:
    /// Bits of a node's visibility byte.
    enum
    {
        kVisibleThisFrame = 1,
        kVisiblePreviousFrame = 2,
        kBecameVisibleReported = 4
    };

    /// Registers SceneAfterCullingOutputReady with the after-culling callbacks.
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    /// The renderer's new handle, -1 while additions are prevented.
    int AddRenderer(Renderer* renderer);
    /// Appends a node (renderer may be null: a placeholder); returns its handle.
    int AddRendererInternal(Renderer* renderer, int layer, const AABB& bounds);
    /// The node's renderer, null (with "Invalid SceneHandle") for a bad handle.
    BaseRenderer* RemoveRenderer(int handle);
    /// Stores the world bounds of every node flagged dirty, then empties the list.
    void RecalculateDirtyBounds();
    /// A frame that draws nothing: the dirty bounds wait for their next reader
    /// (a cull recalculates them first, and renderers refresh their own), so
    /// they are stored now only when the list has outgrown the scene (removed
    /// or re-handled renderers leave entries behind).
    void RecalculateDirtyBoundsIfOutgrown();
    size_t GetDirtyListSizeForTests() const { return m_DirtyRenderers.size(); }
    /// Counts up (true) or down (false); while non-zero additions are refused
    /// and removals wait for EndCameraRender.
    void SetPreventAddRemoveRenderer(bool prevent) { m_PreventAddRemoveRenderer += prevent ? 1 : -1; }
    bool IsPreventingAddRemove() const { return m_PreventAddRemoveRenderer != 0; }

    /// Rebuilds the occlusion prefix when that was requested.
    void BeginCameraRender();
    /// Applies the deferred removals, highest handle first.
    void EndCameraRender();
    /// Sends became-invisible to renderers seen last frame and not since, then ages the bytes.
    void NotifyInvisible();
    /// Marks the visible static and dynamic nodes and sends became-visible once per frame.
    void SceneAfterCullingOutputReady(const IndexList* visible, const RendererCullData* cullData);
    void ClearIntermediateRenderers();

    void CleanupUmbra();
    void CleanupPVSAndRequestRebuild();
    void InitializeUmbra();
    void SetOcclusionPortalEnabled(uint32_t portalIndex, bool enabled);

    size_t GetStaticObjectCount() const;
    size_t GetDynamicObjectCount() const { return m_RendererNodes.size() - GetStaticObjectCount(); }
    size_t GetIntermediateObjectCount() const { return m_IntermediateRenderers.GetSceneNodeCount(); }
    size_t GetNodeCount() const { return m_RendererNodes.size(); }
    const SceneNode* GetStaticSceneNodes() const { return m_RendererNodes.data(); }
    const SceneNode* GetDynamicSceneNodes() const { return m_RendererNodes.data() + GetStaticObjectCount(); }
    const AABB* GetStaticBoundingBoxes() const { return m_BoundingBoxes.data(); }
    const AABB* GetDynamicBoundingBoxes() const { return m_BoundingBoxes.data() + GetStaticObjectCount(); }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    /// The node of a handle (renderers write their own node fields).
    SceneNode& GetRendererNode(int handle) { return m_RendererNodes[handle]; }
    AABB& GetRendererAABB(int handle) { return m_BoundingBoxes[handle]; }
    uint8_t GetVisibilityBits(int handle) const { return m_VisibilityBits[handle]; }
    /// Queues the handle's bounds for the next RecalculateDirtyBounds (once).
    void SetDirtyAABB(int handle);
    bool HasPendingRemovals() const { return !m_PendingRemoval.empty(); }

    const void* GetUmbraTome() const { return m_UmbraTome; }
    void* GetUmbraGateState() const { return m_UmbraGateState; }
    bool IsStaticPVSRebuildRequested() const { return m_RequestStaticPVSRebuild; }

    // Test support: raw nodes for renderers that are no components, a static
    // prefix without occlusion data, and an empty scene again.
    /// Appends a node; a static one goes to the end of the static prefix.
    void AppendNodeForTests(const SceneNode& node, const AABB& bounds, bool isStatic);
    /// Drops every node and pending list (no renderer is told).
    void ResetForTests();

private:
    /// Swaps two nodes with their bounds and visibility bytes and tells both renderers.
    void SwapNodes(int a, int b);
    static void NotifyHandleChange(BaseRenderer* renderer, int handle);
    void RecalculateDirtyBoundsNow();

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<int32_t> m_PendingRemoval;
    dynamic_array<SceneNode> m_RendererNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<uint8_t> m_VisibilityBits;
    dynamic_array<int32_t> m_DirtyRenderers;
    void* m_UmbraGateState = nullptr;
    const void* m_UmbraTome = nullptr;
    int32_t m_PreventAddRemoveRenderer = 0;
    bool m_RequestStaticPVSRebuild = false;
    size_t m_StaticCountForTests = 0;
};

/// The scene (made on first use, destroyed by the run-time clean-up).
RendererScene& GetRendererScene();
}
