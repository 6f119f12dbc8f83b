#pragma once

// The renderer component that draws a mesh following a skeleton of bone
// transforms and a set of blend-shape weights (class 137): the bone list and
// root bone, bones per vertex, the weights, the local bounds, the device
// buffers receiving the skinned vertices, and the list of renderers skinned
// every frame.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Renderer.h"

class Animator;
class GfxBuffer;
class Mesh;
class Transform;
struct GPUSkinPoseBuffer;
namespace Orvel { class Cloth; }

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef List<ListNode<SkinnedMeshRenderer> > SkinnedMeshList;

    SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    /// The four message handlers, the old mesh field name and the blend-shape binding.
    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void UpdateRenderer() override;

    // Mesh and bones.
    void SetMesh(Mesh* mesh);
    /// The mesh of m_Mesh, loaded when needed; null for no mesh.
    Mesh* GetMesh() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    void SetBones(const dynamic_array<PPtr<Transform> >& bones);
    const dynamic_array<PPtr<Transform> >& GetBones() const { return m_Bones; }
    void Setup(Mesh* mesh, const dynamic_array<PPtr<Transform> >& bones);
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    /// The root bone's transform when it resolves, else the renderer's own.
    Transform& GetActualRootBone();
    Transform& GetActualRootBoneFromAnyThread();
    int GetBindposeCount() const;
    /// m_Quality when set, else the quality level's blend weights.
    int GetBonesPerVertexCount() const;
    void SetQuality(int quality) { m_Quality = quality; }
    int GetQuality() const { return m_Quality; }
    /// Drops the animator-driven bone binding (its matrix job completed first).
    void ClearCachedAnimatorBinding();

    // Blend-shape weights.
    float GetBlendShapeWeight(unsigned index) const;
    void SetBlendShapeWeight(unsigned index, float weight);
    /// One past the last weight above 0.0001 among the first min(weights, channels).
    int GetValidBlendShapeWeightCount() const;
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    uint32_t GetCachedBlendShapeCount() const { return m_CachedBlendShapeCount; }

    // Bounds.
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    /// Stores the local bounds and stops recomputing them.
    void SetLocalAABB(const AABB& bounds);
    const AABB& GetStoredLocalAABB() const { return m_AABB; }
    bool GetDirtyAABB() const { return m_DirtyAABB; }

    // Visibility and the list of renderers skinned each frame.
    void BecameVisible();
    void BecameInvisible();
    /// Makes the list membership equal to visible, enabled and active.
    void UpdateVisibleSkinnedMeshQueue(bool active);
    bool IsSkinnedVisible() const { return m_Visible; }
    bool GetNeedsSkinning() const { return m_NeedsSkinning; }
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }

    // Device resources.
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice();

    // Mesh messages.
    void DidDeleteMesh();
    void DidModifyMesh() {}

    void SetCloth(Orvel::Cloth* cloth) { m_Cloth = cloth; }
    Orvel::Cloth* GetCloth() const { return m_Cloth; }

private:
    JobFence m_SkinMatricesFence;
    uint32_t m_GeometryJobFence;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    dynamic_array<PPtr<Transform> > m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_CachedBoneIndices;
    uint16_t m_CachedRootBoneIndex;
    Animator* m_CachedAnimator;
    uint32_t m_CachedBlendShapeCount;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_DirtyAABB;
    /// Seen by a camera (the visibility messages); the renderer's own flag,
    /// kept apart from Renderer's scene visibility.
    bool m_Visible;
    GfxBuffer* m_SkinnedVertexBuffer;
    dynamic_array<uint8_t> m_SkinnedVertices;
    uint32_t m_ChannelMask;
    bool m_NeedsSkinning;
    Orvel::Cloth* m_Cloth;
    GPUSkinPoseBuffer* m_GPUSkinPoseBuffer;
    ListNode<Object> m_MeshNode;
    ListNode<SkinnedMeshRenderer> m_ActiveNode;
};

/// The renderers skinned each frame: visible, enabled and active, in order of entry.
extern SkinnedMeshRenderer::SkinnedMeshList gActiveSkinnedMeshes;
