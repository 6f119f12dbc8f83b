#pragma once

// The renderer component that draws a billboard asset at its game object
// (class 227): at the transform's position, sized by its scale, turned by its
// rotation about the vertical axis, facing the camera through the billboard
// values; singly or in batches through the billboard batch manager.

#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"

class BillboardAsset;

class BillboardRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BillboardRenderer() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    PPtr<BillboardAsset> GetBillboard() const { return m_Billboard; }
    /// Relinks only for another instance ID.
    void SetBillboard(PPtr<BillboardAsset> billboard);
    BillboardAsset* GetCachedBillboard() const { return m_CachedBillboard; }

    void UpdateCachedBillboard();
    void DidModifyBillboardBounds();
    void DidDeleteBillboard();

    /// The wind time of the tree the billboard stands for, passed to the shader as the fourth per-instance value.
    void SetWindTime(float time) { m_WindTime = time; }
    float GetWindTime() const { return m_WindTime; }

    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }
    float GetRotation() const { return m_Rotation; }
    bool IsLinked() const { return m_BillboardNode.IsInList(); }
    const ListNode<Object>& GetBillboardNodeForTests() const { return m_BillboardNode; }

    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int GetMaterialCount() const override;
    PPtr<Orvel::Material> GetMaterial(int index) const override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return m_CachedBillboard != nullptr; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    /// The single draw of Render without custom properties; an asset must be cached.
    void RenderInstance(const ChannelAssigns& channels) const;

private:
    PPtr<BillboardAsset> m_Billboard;
    ListNode<Object> m_BillboardNode;
    BillboardAsset* m_CachedBillboard;
    PPtr<Orvel::Material> m_CachedMaterial;
    float m_WidthScale;
    float m_HeightScale;
    float m_Rotation;
    float m_WindTime; // not stored
};
