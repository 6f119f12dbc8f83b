// The skinned mesh renderer's skinning: preparing one pass (bone matrices,
// influences, blend-shape weights, target buffer), running it on the CPU as a
// geometry job or on the device, the per-frame pass over the active list, and
// drawing the skinned vertices.

#include <cstring>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Rendering/RenderNodeQueue.h"

namespace
{
/// Temporary arrays below this many bytes live on the stack.
const size_t kMaxStackBytes = 2000;

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&a, &b, &result);
    return result;
}

/// Bones per vertex as skinning uses it: a stored quality that names no
/// kernel prepares as 4, so the skinned buffer is always written.
int SanitizedBonesPerVertex(int count)
{
    return (count == 1 || count == 2 || count == 4) ? count : 4;
}

/// A temporary array of count T: on the stack below the limit, else TempAlloc.
template<class T>
class TempArray
{
public:
    explicit TempArray(size_t count)
        : m_Heap(count * sizeof(T) >= kMaxStackBytes
                     ? static_cast<T*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(T), 16))
                     : nullptr)
    {
    }
    ~TempArray()
    {
        if (m_Heap != nullptr)
            ORVEL_FREE(kMemTempAlloc, m_Heap);
    }
    T* Get(void* stack) { return m_Heap != nullptr ? m_Heap : static_cast<T*>(stack); }

private:
    T* m_Heap;
};
}

bool SkinnedMeshRenderer::DoesQualifyForGPUSkinning() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return m_Cloth == nullptr && m_GPUSkinPoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning &&
           GetGraphicsCaps().hasGPUSkinning;
}

void SkinnedMeshRenderer::CreateCachedAnimatorBinding()
{
    // The animator (class 95) does not exist yet: no renderer finds one, so
    // animator-driven renderers stay unskinned.
    ClearCachedAnimatorBinding();
}

Animator* SkinnedMeshRenderer::GetAnimator()
{
    if (m_CachedAnimator == nullptr)
        CreateCachedAnimatorBinding();
    return m_CachedAnimator;
}

bool SkinnedMeshRenderer::CalculateAnimatedPoses(Matrix4x4f* poses, int count)
{
    if (m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetSharedData().m_BindPose.empty())
    {
        // Animator-driven bones: only through a binding.
        if (GetAnimator() == nullptr)
            return false;
        return false;
    }
    if (count <= 0 || m_Bones.size() < (size_t)count)
        return false;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[i].GetInstanceID() != 0 ? static_cast<Transform*>(m_Bones[i]) : nullptr;
        if (bone == nullptr)
        {
            poses[i] = Matrix4x4f();
            continue;
        }
        poses[i] = bone->GetLocalToWorldMatrix();
        any = true;
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* poses, int count)
{
    if (!CalculateAnimatedPoses(poses, count))
        return false;
    for (int i = 0; i < count; ++i)
        poses[i] = Multiply(root, poses[i]);
    return true;
}

bool SkinnedMeshRenderer::CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* poses, int count)
{
    if (m_CachedMesh == nullptr || !CalculateAnimatedPoses(poses, count))
        return false;
    const dynamic_array<Matrix4x4f, 16>& bindPoses = m_CachedMesh->GetSharedData().m_BindPose;
    if (bindPoses.size() < (size_t)count)
        return false;
    for (int i = 0; i < count; ++i)
        poses[i] = Multiply(Multiply(root, poses[i]), bindPoses[i]);
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* poses, int count, MinMaxAABB& out)
{
    out = MinMaxAABB();
    if (m_CachedMesh == nullptr)
        return false;
    // No bones: an empty box (checked first, as no skin passes the index check for 0 bones).
    if (count == 0)
        return true;
    if (!m_CachedMesh->VerifyBoneIndices((unsigned)count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (boxes.size() < (size_t)count)
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[i];
        const bool emptyMin = box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf;
        const bool emptyMax = box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf;
        if (emptyMin || emptyMax)
            continue;
        AABB moved;
        TransformAABB(AABB(box), poses[i], moved);
        out.Encapsulate(moved.CalculateMin());
        out.Encapsulate(moved.CalculateMax());
    }
    return true;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCommon(int flags, JobBatchDispatcher*)
{
    m_NeedsSkinning = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const SharedMeshData& shared = mesh->GetSharedData();
    const int bindPoseCount = (int)shared.m_BindPose.size();
    const int weightCount = GetValidBlendShapeWeightCount();

    bool skinned = false;
    bool deviceSkinning = false;
    if (bindPoseCount > 0)
    {
        if (!mesh->VerifyBoneIndices((unsigned)bindPoseCount))
        {
            ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
            return nullptr;
        }
        if (mesh->HasSkinWeights())
        {
            if (m_Bones.empty() && m_CachedAnimator == nullptr)
                CreateCachedAnimatorBinding();
            if (!m_Bones.empty() || m_CachedAnimator != nullptr)
            {
                skinned = true;
                deviceSkinning = (flags & kPrepareAllowDeviceSkinning) != 0 && weightCount == 0 &&
                                 DoesQualifyForGPUSkinning();
            }
        }
    }
    const int boneCount = skinned ? bindPoseCount : 0;
    const int blendShapeCount = weightCount;

    const VertexData& vertices = shared.m_VertexData;
    m_ChannelMask = vertices.GetChannelMask();
    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, blendShapeCount);
    info->boneCount = boneCount;
    info->blendshapeCount = blendShapeCount;
    info->vertexCount = (int)vertices.GetVertexCount();
    info->skinOnGPU = deviceSkinning;

    if (!skinned)
    {
        info->compactSkin = nullptr;
        // The single pose slot serves cloth without bones: the root's rotation and scale.
        if (m_Cloth != nullptr && info->cachedPose != nullptr && blendShapeCount == 0)
        {
            Matrix4x4f m = GetActualRootBone().GetLocalToWorldMatrix();
            m.m_Data[12] = m.m_Data[13] = m.m_Data[14] = 0.0f;
            *info->cachedPose = m;
        }
        else
            info->cachedPose = nullptr;
    }
    else
    {
        info->bonesPerVertex = SanitizedBonesPerVertex(GetBonesPerVertexCount());
        info->compactSkin = mesh->GetSkinInfluence(info->bonesPerVertex);
        const Matrix4x4f root = GetActualRootBone().GetWorldToLocalMatrixNoScale();
        if (!CalculateSkinningMatrices(root, info->cachedPose, boneCount))
        {
            SkinMeshInfo::Deallocate(info);
            return nullptr;
        }
    }

    if (blendShapeCount > 0)
    {
        std::memcpy(info->blendshapeWeights, m_BlendShapeWeights.data(), sizeof(float) * (size_t)blendShapeCount);
        info->blendshapes = &mesh->GetBlendShapeData();
    }

    const StreamInfo& stream = vertices.GetStream(0);
    info->inVertices = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset : nullptr;
    info->inStride = stream.stride;
    info->outStride = stream.stride;

    if ((flags & kPrepareNoDeviceBuffer) == 0 && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_SkinnedVertexBuffer == nullptr)
            m_SkinnedVertexBuffer = device.CreateVertexBuffer();
        const int mode = deviceSkinning ? 3 : (device.GetRenderer() == kGfxRendererOpenGL ? 2 : 1);
        const uint64_t size = (uint64_t)info->vertexCount * (uint64_t)info->outStride;
        if (m_SkinnedVertexBuffer != nullptr &&
            (m_SkinnedVertexBuffer->GetMode() != (GfxBufferMode)mode || m_SkinnedVertexBuffer->GetBufferSize() != size))
            device.UpdateBuffer(m_SkinnedVertexBuffer, (GfxBufferMode)mode, kGfxBufferLabelDefault, (size_t)size,
                                nullptr, 0);
    }
    if (deviceSkinning)
        return info;

    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    if (normal.dimension != 0 && normal.stream == 0)
    {
        info->skinNormals = true;
        info->normalOffset = normal.offset;
    }
    if (tangent.dimension != 0 && tangent.stream == 0)
    {
        info->skinTangents = true;
        info->tangentOffset = tangent.offset;
    }
    if ((flags & kPrepareToCPUVertices) != 0)
    {
        m_SkinnedVertices.resize_uninitialized((size_t)info->vertexCount * (size_t)info->outStride);
        info->outVertices = m_SkinnedVertices.data();
    }
    return info;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags, JobBatchDispatcher* dispatcher)
{
    SkinMeshInfo* info = PrepareSkinCommon(flags, dispatcher);
    if (info != nullptr && info->skinOnGPU)
        info->gpuSkinSource = m_CachedMesh->QueryGpuSkinSourceBuffer(info->bonesPerVertex);
    return info;
}

void SkinnedMeshRenderer::SkinMesh(SkinMeshInfo* info, bool lastDeviceSkinned, GfxDevice& device,
                                   GeometryJobInstruction* instructions, int& count)
{
    if (m_GeometryJobFence != 0)
    {
        device.PutGeometryJobFence(m_GeometryJobFence);
        m_GeometryJobFence = 0;
    }
    if (info->skinOnGPU)
    {
        if (!info->skinMatricesFence.IsEmpty())
            CompleteFenceInternal(info->skinMatricesFence);
        device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, info->cachedPose, info->boneCount);
        device.SkinOnGPU(*info, m_SkinnedVertexBuffer, m_GPUSkinPoseBuffer, lastDeviceSkinned);
        SkinMeshInfo::Deallocate(info);
        return;
    }
    info->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    m_GeometryJobFence = device.CreateGeometryJobFence();
    GeometryJobInstruction& instruction = instructions[count++];
    std::memset(&instruction, 0, sizeof(instruction));
    instruction.fence = m_GeometryJobFence;
    instruction.data = &info->jobData;
    instruction.vertexStride = (uint32_t)info->outStride;
    instruction.vertexCount = (uint32_t)info->vertexCount;
    instruction.vertexBuffer = m_SkinnedVertexBuffer;
    instruction.vertexWriteOffset = 0;
    instruction.vertexWriteSize = m_SkinnedVertexBuffer != nullptr ? (uint32_t)m_SkinnedVertexBuffer->GetBufferSize() : 0u;
}

bool SkinnedMeshRenderer::SkinMeshImmediate()
{
    if (!IsGfxDevice())
        return false;
    SkinMeshInfo* info = PrepareSkin(0, nullptr);
    if (info == nullptr)
        return false;
    info->releaseAfterDeform = true;
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction instruction;
    int count = 0;
    SkinMesh(info, true, device, &instruction, count);
    if (count > 0)
        device.ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, &instruction, 1);
    return true;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* output)
{
    if (type != kUpdateNonCloth || !IsGfxDevice())
        return; // the cloth pass belongs with the cloth component
    size_t listed = 0;
    for (ListNode<SkinnedMeshRenderer>& node : gActiveSkinnedMeshes)
    {
        (void)node;
        ++listed;
    }
    if (listed == 0)
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    renderers.reserve(listed);
    records.reserve(listed);
    int lastDevice = -1;
    for (ListNode<SkinnedMeshRenderer>& node : gActiveSkinnedMeshes)
    {
        SkinnedMeshRenderer* renderer = node.GetData();
        if (renderer->m_Cloth != nullptr)
            continue;
        SkinMeshInfo* info = renderer->PrepareSkin(kPrepareAllowDeviceSkinning, nullptr);
        if (info == nullptr)
            continue;
        info->releaseAfterDeform = true;
        if (info->skinOnGPU)
            lastDevice = (int)records.size();
        renderers.push_back(renderer);
        records.push_back(info);
    }
    if (!records.empty())
    {
        GfxDevice& device = GetGfxDevice();
        TempArray<GeometryJobInstruction> storage(records.size());
        alignas(16) uint8_t stack[kMaxStackBytes];
        GeometryJobInstruction* instructions = storage.Get(stack);
        int count = 0;
        for (size_t i = 0; i < records.size(); ++i)
            renderers[i]->SkinMesh(records[i], (int)i == lastDevice, device, instructions, count);
        if (count > 0)
            device.ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, instructions, (uint32_t)count);
    }
    if (output != nullptr)
        output->assign(renderers.begin(), renderers.end());
}

void SkinnedMeshRenderer::EndCurrentSkinningInstance()
{
    if (m_GeometryJobFence != 0 && IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(m_GeometryJobFence);
    m_GeometryJobFence = 0;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCustom(const Matrix4x4f& matrix)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSharedData().m_BindPose.empty() || !mesh->HasSkinWeights())
        return nullptr;
    if (m_Bones.empty() && GetAnimator() == nullptr)
        return nullptr;
    const int boneCount = (int)mesh->GetSharedData().m_BindPose.size();
    const int weightCount = GetValidBlendShapeWeightCount();
    if (!mesh->VerifyBoneIndices((unsigned)boneCount))
        return nullptr;
    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, weightCount);
    info->boneCount = boneCount;
    info->blendshapeCount = weightCount;
    info->vertexCount = (int)mesh->GetSharedData().m_VertexData.GetVertexCount();
    info->bonesPerVertex = SanitizedBonesPerVertex(GetBonesPerVertexCount());
    info->compactSkin = mesh->GetSkinInfluence(info->bonesPerVertex);
    const Matrix4x4f root = Multiply(GetActualRootBone().GetWorldToLocalMatrixNoScale(), matrix);
    if (!CalculateSkinningMatrices(root, info->cachedPose, boneCount))
    {
        SkinMeshInfo::Deallocate(info);
        return nullptr;
    }
    if (weightCount > 0)
    {
        std::memcpy(info->blendshapeWeights, m_BlendShapeWeights.data(), sizeof(float) * (size_t)weightCount);
        info->blendshapes = &mesh->GetBlendShapeData();
    }
    return info;
}

// ---------------------------------------------------------------------------
// Transform information and bounds

bool SkinnedMeshRenderer::CalculateRootLocalSpaceBounds(MinMaxAABB& out)
{
    out = MinMaxAABB();
    if (m_CachedMesh == nullptr)
        return false;
    const int count = (int)m_CachedMesh->GetSharedData().m_BindPose.size();
    TempArray<Matrix4x4f> storage((size_t)count);
    alignas(16) uint8_t stack[kMaxStackBytes];
    Matrix4x4f* poses = storage.Get(stack);
    const Matrix4x4f toRoot = GetActualRootBone().GetWorldToLocalMatrix();
    if (!CalculateAnimatedPosesWithRoot(toRoot, poses, count))
        return false;
    return CalculateBoneBasedBounds(poses, count, out);
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetActualRootBone();
    Vector3f position;
    Quaternionf rotation;
    const int rootType = root.GetPositionAndRotationWithTransformType(position, rotation);
    Mesh* mesh = m_CachedMesh;
    const bool boneBoundsAllowed = !(mesh != nullptr && !mesh->HasSkinWeights());
    TransformInfo& info = m_TransformInfo;
    int type = rootType;
    if (mesh != nullptr && !mesh->HasSkinWeights() && m_Cloth == nullptr && rootType != 0)
    {
        // A rigid mesh: drawn with the root's full matrix.
        info.worldMatrix = root.GetLocalToWorldMatrix();
        type = (int)ComputeTransformType(info.worldMatrix, 1e-5f);
        info.transformType = (uint32_t)type;
    }
    else
    {
        info.worldMatrix.SetTR(position, rotation);
        info.transformType = (uint32_t)(rootType & kOddNegativeScaleTransform);
        if (m_UpdateWhenOffscreen && boneBoundsAllowed && mesh != nullptr)
        {
            const int count = (int)mesh->GetSharedData().m_BindPose.size();
            TempArray<Matrix4x4f> storage((size_t)count);
            alignas(16) uint8_t stack[kMaxStackBytes];
            Matrix4x4f* poses = storage.Get(stack);
            MinMaxAABB box;
            if (CalculateAnimatedPoses(poses, count) && CalculateBoneBasedBounds(poses, count, box) && box.IsValid())
            {
                info.worldAABB = AABB(box);
                InverseTransformAABB(info.worldAABB, position, rotation, info.localAABB);
                return;
            }
        }
    }
    if (m_DirtyAABB)
    {
        MinMaxAABB box;
        if (!boneBoundsAllowed && mesh != nullptr)
        {
            m_AABB = mesh->GetLocalAABB();
            m_DirtyAABB = false;
        }
        else if (CalculateRootLocalSpaceBounds(box) && box.IsValid())
        {
            m_AABB = AABB(box);
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    if (type == 0)
    {
        info.localAABB = m_AABB;
        TransformAABB(m_AABB, position, rotation, info.worldAABB);
        return;
    }
    Matrix4x4f full;
    root.CalculateTransformMatrix(full);
    TransformAABB(m_AABB, full, info.worldAABB);
    Matrix4x4f inverseTR;
    inverseTR.SetTRInverse(position, rotation);
    TransformAABB(m_AABB, Multiply(inverseTR, full), info.localAABB);
}

void SkinnedMeshRenderer::GetSkinnedMeshLocalAABB(AABB& out)
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    out = m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

// ---------------------------------------------------------------------------
// Drawing

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr || !IsGfxDevice())
        return;
    if ((m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinMeshImmediate())
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*m_CustomProperties);
    EndCurrentSkinningInstance();
    MeshBuffers buffers;
    if (!m_CachedMesh->GetMeshBuffers(buffers, channels.GetSourceMap()))
        return;
    if (buffers.vertexBufferCount > 0)
        buffers.vertexBuffers[0].buffer = m_SkinnedVertexBuffer;
    DrawUtil::DrawMeshBuffersRaw(buffers, *m_CachedMesh, channels, subsetIndex);
}

int SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return -1;
    if (mesh->GetIsReadable() && (mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)))
        mesh->CreateMesh();
    if ((m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinMeshImmediate())
        return -1;
    EndCurrentSkinningInstance();
    const int index = BaseRenderer::FlattenToRenderQueue(queue, *this, callerValue1, callerValue2, tag);
    const uint32_t offset = queue.ReserveBytes(sizeof(MeshRenderingData));
    RenderNodeQueue::Node& node = queue.GetNode((uint32_t)index);
    node.rendererType = kRendererSkinnedMesh;
    node.meshSmallID = mesh->GetMeshID();
    node.customDataOffset = (int32_t)offset;
    queue.GetData<MeshRenderingData>(offset)->Init(*mesh, nullptr, GetInstanceID(), m_SkinnedVertexBuffer);
    node.drawCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return index;
}
