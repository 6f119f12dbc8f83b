#pragma once

// The draw-once renderer of one terrain patch and material: draws the patch's
// vertex buffer with the shared index buffer of its edge mask. Taken from its
// own pool; the camera's list deletes it after the frame.

#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class MemoryPool;
class Mesh;
class TerrainRenderer;
class Transform;
struct QuadTreeNode;

class QuadTreeNodeRenderer : public IntermediateRenderer
{
public:
    QuadTreeNodeRenderer();
    ~QuadTreeNodeRenderer() override;

    void Setup(TerrainRenderer* terrainRenderer, QuadTreeNode* node, int reflectionProbeUsage, Transform* probeAnchor);
    void SetLightmapParams(unsigned short index, const Vector4f& scaleOffset, LightmapType type);
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderWithSecondaryMesh(const ChannelAssigns& channels, Mesh* secondaryMesh);
    void OnAssetDeleted() override {}

    /// Both null when the terrain renderer went away before the draw.
    void Detach()
    {
        m_TerrainRenderer = nullptr;
        m_Node = nullptr;
    }
    TerrainRenderer* GetTerrainRenderer() const { return m_TerrainRenderer; }
    QuadTreeNode* GetNode() const { return m_Node; }

    static void StaticInitialize(void* = nullptr);
    static void StaticDestroy(void* = nullptr);
    static void* operator new(size_t size);
    static void operator delete(void* block);
    static MemoryPool* GetPool() { return s_Pool; }

    /// The link into the owning terrain renderer's list of live node renderers.
    ListNode<QuadTreeNodeRenderer> m_LiveNode;

private:
    TerrainRenderer* m_TerrainRenderer;
    QuadTreeNode* m_Node;
    static MemoryPool* s_Pool;
};
