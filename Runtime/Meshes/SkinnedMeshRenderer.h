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
#include "Runtime/Renderers/Renderer.h"

class ChannelAssigns;
class GfxBuffer;
class GfxDevice;
class JobBatchDispatcher;
class MinMaxAABB;
class RenderNodeQueue;
struct CalculateSkinMatricesTask;
struct GeometryJobInstruction;
struct SkinMeshInfo;
class Mesh;
class Transform;
struct GPUSkinPoseBuffer;
namespace Orvel
{
class Cloth;
class Component;
}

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
    /// The animator found for animator-driven skinning (class 95; held as its
    /// component), binding first when there is none; null when none binds.
    Orvel::Component* GetAnimator();
    /// Each bone's skeleton index, binding first when there are none.
    const dynamic_array<uint16_t>& GetOptBones();
    /// The bone indices for modification, their matrix job completed first.
    dynamic_array<uint16_t>& GetOptBonesWritable();
    uint16_t GetCachedRootBoneIndex() const { return m_CachedRootBoneIndex; }
    /// The pending animator matrix job.
    const JobFence& GetSkinMatricesFence() const { return m_SkinMatricesFence; }
    /// Drops the binding when the animator releases its bound objects (event
    /// code 3) or is destroyed.
    static void AnimatorModifiedCallback(void* userData, void* sender, int eventCode);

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

    // Skinning.
    enum UpdateType
    {
        kUpdateCloth = 0,
        kUpdateNonCloth = 1
    };
    enum PrepareFlags
    {
        kPrepareNoDeviceBuffer = 1,
        kPrepareToCPUVertices = 2,
        kPrepareAllowDeviceSkinning = 8
    };
    /// One skinning pass of this renderer, or null when there is nothing to skin.
    SkinMeshInfo* PrepareSkinCommon(int flags, JobBatchDispatcher* dispatcher);
    /// PrepareSkinCommon, with the influence buffer of a device-skinned record.
    SkinMeshInfo* PrepareSkin(int flags, JobBatchDispatcher* dispatcher);
    SkinMeshInfo* PrepareSkinGPU(int flags, JobBatchDispatcher* dispatcher) { return PrepareSkin(flags, dispatcher); }
    /// Runs a prepared record: on the device, or as one more geometry-job
    /// instruction at instructions[count] (count grows by one).
    void SkinMesh(SkinMeshInfo* info, bool lastDeviceSkinned, GfxDevice& device, GeometryJobInstruction* instructions,
                  int& count);
    /// Prepares and skins this renderer at once; false when preparation fails.
    bool SkinMeshImmediate();
    /// The frame's pass over the active list; output (optional) receives the
    /// renderers a record was prepared for, in list order.
    static void UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* output);
    /// Whether the pass of that type would prepare anything (false: it
    /// returns at once).
    static bool HasSkinnedMeshesToUpdate(UpdateType type);
    /// Completes the pending skinning job.
    void EndCurrentSkinningInstance();
    /// The bones' world matrices; false when none resolves.
    bool CalculateAnimatedPoses(Matrix4x4f* poses, int count);
    bool CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* poses, int count);
    /// root x bone world matrix x bind pose, per bone.
    bool CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* poses, int count);
    /// Bounds of the mesh's per-bone boxes under poses; false without a
    /// usable mesh.
    bool CalculateBoneBasedBounds(const Matrix4x4f* poses, int count, MinMaxAABB& out);
    bool DoesQualifyForGPUSkinning() const;
    /// Binds the bones to the skeleton of the Animator on this game object or
    /// its nearest ancestor.
    void CreateCachedAnimatorBinding();
    /// A skin-matrix task for the animator binding into output (count bones);
    /// with bind poses it holds a reference to the mesh data. Null without a
    /// binding or without the animation module's matrix function.
    CalculateSkinMatricesTask* CreateSkinMatricesTask(Matrix4x4f* output, int count, bool withBindPoses,
                                                      bool worldSpace);
    /// A record for callers that deform the mesh themselves: skin matrices
    /// matrix x root-local x bone x bind pose (the vertices posed in the root
    /// bone's space without scale, then the matrix); vertex pointers are theirs to set.
    SkinMeshInfo* PrepareSkinCustom(const Matrix4x4f& matrix);

    /// World matrix, transform type and bounds from the root bone (and the
    /// bones when the bounds follow them).
    void UpdateTransformInfo() override;
    /// The bones' bounds in the root's local space; false when the poses fail.
    bool CalculateRootLocalSpaceBounds(MinMaxAABB& out);
    /// The local bounds, refreshed first when the transform or bounds are dirty.
    void GetSkinnedMeshLocalAABB(AABB& out);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag) override;
    GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }

    // Cloth.
    /// After the cloth step: uploads each renderer's cloth-written vertices
    /// and takes the cloth's world bounds as the local bounds.
    static void UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers);
    /// Skins into the CPU vertices at once and lets the cloth read them back.
    void UpdateClothData();
    /// Hands a record's output to the cloth.
    void ReadSkinningDataForCloth(const SkinMeshInfo& info, bool readBack);
    const dynamic_array<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }

    /// Writes the current skinned shape into target: vertices in this
    /// renderer's space without scale, bounds from the bones, no bone weights.
    void BakeMesh(Mesh& target);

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
    /// The Animator (class 95) of the binding, held as its component.
    Orvel::Component* m_CachedAnimator;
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
