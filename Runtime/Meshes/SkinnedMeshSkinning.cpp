// The skinned mesh renderer's skinning: preparing one pass (bone matrices,
// influences, blend-shape weights, target buffer), running it on the CPU as a
// geometry job or on the device, the per-frame pass over the active list, and
// drawing the skinned vertices.

#include <cstring>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/AnimatorSkinMatricesHook.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
/// Temporary arrays below this many bytes live on the stack.
const size_t kMaxStackBytes = 2000;

// With b on the right, b is applied to a vertex first and a second. The result is built in a
// local, so callers can store it over one of the operands, as in poses[i] = Multiply(root,
// poses[i]).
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
    // Decides once, from the byte size, where the array lives. With 64-byte matrices, 31 take 1984
    // bytes and use the stack, while 32 take 2048 and are allocated. No constructors run for the
    // elements, so they must be written before they are read.
    explicit TempArray(size_t count)
        : m_Heap(count * sizeof(T) >= kMaxStackBytes
                     ? static_cast<T*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(T), 16))
                     : nullptr)
    {
    }
    // An allocated block ends with this object, so a pointer from Get must not be used beyond its
    // scope.
    ~TempArray()
    {
        if (m_Heap != nullptr)
            ORVEL_FREE(kMemTempAlloc, m_Heap);
    }
    // The caller owns the stack storage. It must hold kMaxStackBytes, be aligned for T and live as
    // long as the returned pointer is used.
    T* Get(void* stack) { return m_Heap != nullptr ? m_Heap : static_cast<T*>(stack); }

private:
    T* m_Heap;
};

/// The class ID of the animator component searched for animator-driven bones.
const int kAnimatorClassID = 95;
/// Raised by an animator when it releases its bound objects.
const int kAnimatorClearEvent = 3;

/// The job entry of an animator matrix task.
void RunSkinMatricesTask(void* data)
{
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(data);
    // The function pointer is read once, so the test and the call use the same value. The called
    // function takes over the task, which is why this path returns without freeing it.
    if (CalculateAnimatorSkinMatricesFunc* function = gCalculateAnimatorSkinMatricesFunc)
    {
        function(task);
        return;
    }
    // The module went away before the job ran: the bind pose, and the task's
    // own clean-up.
    for (int i = 0; i < task->boneCount; ++i)
        task->outMatrices[i] = Matrix4x4f();
    // Null for a task made without bind poses; otherwise this gives back the reference taken in
    // CreateSkinMatricesTask.
    if (task->sharedMeshData != nullptr)
        task->sharedMeshData->Release();
    ORVEL_FREE(kMemTempJobAlloc, task);
}

// The CRC table is filled on first use, so it has to be checked before each hash.
uint32_t PathHash(const std::string& path)
{
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    return kinetra::processCRC32(path.c_str());
}
}

namespace
{
/// Whether the first stream holds only what the device's skinning writes:
/// the position and optionally the normal and tangent, as floats packed in
/// that order. The draw reads the skinned buffer with the first stream's
/// layout, so any other channel there would be read from misplaced bytes.
bool FirstStreamIsWhatTheDeviceSkins(const VertexData& vertices)
{
    const StreamInfo& stream = vertices.GetStream(0);
    const uint32_t skinned = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    // The position is required, and a single channel outside the three allowed ones is enough to
    // refuse the stream.
    if ((stream.channelMask & (1u << kShaderChannelVertex)) == 0 || (stream.channelMask & ~skinned) != 0)
        return false;
    uint32_t offset = 0;
    const struct
    {
        int channel;
        uint8_t dimension;
    } order[] = { { kShaderChannelVertex, 3 }, { kShaderChannelNormal, 3 }, { kShaderChannelTangent, 4 } };
    for (const auto& entry : order)
    {
        if ((stream.channelMask & (1u << entry.channel)) == 0)
            continue;
        const ChannelInfo& channel = vertices.GetChannel(entry.channel);
        // Each channel present must start where the one before it ended. Position, normal and
        // tangent have to sit at 0, 12 and 24; without a normal, the tangent has to sit at 12.
        if (channel.stream != 0 || channel.offset != offset || channel.format != kChannelFormatFloat ||
            channel.dimension != entry.dimension)
            return false;
        offset += 4u * entry.dimension;
    }
    // The stride must equal the sum of the channels, so trailing padding is refused too: all three
    // make 12 + 12 + 16 = 40 bytes.
    return stream.stride == offset;
}
}

// Cloth rules the device out because it reads the skinned vertices from CPU memory. The pose
// buffer is null until a device exists, and the project setting and the hardware must both agree.
// Limits that depend on the mesh are tested in PrepareSkinCommon.
bool SkinnedMeshRenderer::DoesQualifyForGPUSkinning() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return m_Cloth == nullptr && m_GPUSkinPoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning &&
           GetGraphicsCaps().hasGPUSkinning;
}

void SkinnedMeshRenderer::CreateCachedAnimatorBinding()
{
    // Starts from a clean slate, so each early return below leaves the renderer without a binding.
    ClearCachedAnimatorBinding();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // Hashes and bind poses are matched by index, so a difference in count would pair bones with
    // the wrong matrices.
    if (hashes.size() != mesh->GetSharedData().m_BindPose.size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }
    Orvel::GameObject* go = GetGameObjectPtr();
    IAnimation* animation = GetIAnimation();
    if (go == nullptr || animation == nullptr)
        return;
    Orvel::Component* animator = FindAncestorComponentExactTypeImpl(*go, kAnimatorClassID);
    if (animator == nullptr)
        return;
    // The clearing above leaves the fence alone when no animator was bound, so a job still pending
    // is waited for here before the index array is resized.
    if (!m_SkinMatricesFence.IsEmpty())
        CompleteFenceInternal(m_SkinMatricesFence);

    // The root's skeleton index: 0 on the animator's own game object, else by
    // the mesh's root hash or the path from the animator down to here.
    uint16_t rootIndex = 0;
    if (animator->GetGameObjectPtr() != go)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        // A root hash stored in the mesh takes precedence. Only when it is 0 is the path from the
        // animator's transform to this one worked out and hashed.
        if (rootHash == 0)
            rootHash = PathHash(
                CalculateTransformPath(GetTransform(), &animator->GetGameObject().GetComponentTransform()));
        if (rootHash == 0 || !animation->PathHashesToIndices(*animator, &rootHash, 1, &rootIndex))
            return;
    }
    // The binding is made only once the root maps, so that every bound
    // animator carries this renderer's event.
    m_CachedAnimator = animator;
    m_CachedRootBoneIndex = rootIndex;
    m_CachedBoneIndices.resize_uninitialized(hashes.size());
    // If the bones cannot be mapped, the animator stays bound with an empty index list.
    // CreateSkinMatricesTask then sees fewer indices than bones and gives no task.
    if (!hashes.empty() &&
        !animation->PathHashesToIndices(*animator, hashes.data(), hashes.size(), m_CachedBoneIndices.data()))
        m_CachedBoneIndices.clear_dealloc();
    animator->AddEvent(&AnimatorModifiedCallback, this);
}

void SkinnedMeshRenderer::AnimatorModifiedCallback(void* userData, void*, int eventCode)
{
    // Destruction drops the binding too: the renderer must never keep a
    // pointer to an animator that is gone.
    if (eventCode == kAnimatorClearEvent || eventCode == Object::kWillDestroyEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearCachedAnimatorBinding();
}

Orvel::Component* SkinnedMeshRenderer::GetAnimator()
{
    // A failed attempt is not remembered, so each call without a binding searches again.
    if (m_CachedAnimator == nullptr)
        CreateCachedAnimatorBinding();
    return m_CachedAnimator;
}

const dynamic_array<uint16_t>& SkinnedMeshRenderer::GetOptBones()
{
    // The test is on the indices and not on the animator, so a binding whose bones failed to map
    // is tried again as well.
    if (m_CachedBoneIndices.empty())
        CreateCachedAnimatorBinding();
    return m_CachedBoneIndices;
}

dynamic_array<uint16_t>& SkinnedMeshRenderer::GetOptBonesWritable()
{
    // The job reads this array through a raw pointer, so it has to be finished before the caller
    // may write.
    if (!m_SkinMatricesFence.IsEmpty())
        CompleteFenceInternal(m_SkinMatricesFence);
    return m_CachedBoneIndices;
}

CalculateSkinMatricesTask* SkinnedMeshRenderer::CreateSkinMatricesTask(Matrix4x4f* output, int count,
                                                                       bool withBindPoses, bool worldSpace)
{
    if (m_CachedBoneIndices.empty())
        CreateCachedAnimatorBinding();
    // A usable binding maps every bone the task reads.
    if (m_CachedAnimator == nullptr || count <= 0 || m_CachedBoneIndices.size() < (size_t)count ||
        gCalculateAnimatorSkinMatricesFunc == nullptr)
        return nullptr;
    // The task multiplies by one bind pose per bone, so the mesh must hold at least count of them.
    if (withBindPoses && (m_CachedMesh == nullptr || m_CachedMesh->GetSharedData().m_BindPose.size() < (size_t)count))
        return nullptr;
    // The block is raw memory and no constructor runs, so the fields are set by hand below.
    // Whoever runs the task also frees it.
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(
        ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
    task->animator = m_CachedAnimator;
    // A borrowed pointer: the index array must neither move nor change until the task has run.
    // That is why the methods that touch it complete m_SkinMatricesFence first.
    task->skeletonIndices = m_CachedBoneIndices.data();
    task->rootIndex = m_CachedRootBoneIndex;
    task->boneCount = count;
    // The reference keeps the bind poses alive if the mesh changes or goes away before the job
    // runs.
    task->sharedMeshData = withBindPoses ? m_CachedMesh->AcquireSharedMeshData() : nullptr;
    task->useGlobalPoses = worldSpace;
    task->outMatrices = output;
    return task;
}

bool SkinnedMeshRenderer::CalculateAnimatedPoses(Matrix4x4f* poses, int count)
{
    // An empty bone list on a mesh with bind poses means the skeleton comes from an animator. In
    // all other cases the bone transforms are read directly.
    if (m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetSharedData().m_BindPose.empty())
    {
        // Animator-driven bones: the skeleton's world matrices, computed here.
        CalculateSkinMatricesTask* task = CreateSkinMatricesTask(poses, count, false, true);
        if (task == nullptr)
            return false;
        // Called directly and not scheduled, so the matrices are ready on return. The function
        // takes over the task.
        gCalculateAnimatorSkinMatricesFunc(task);
        return true;
    }
    if (count <= 0 || m_Bones.size() < (size_t)count)
        return false;
    // A bone that does not resolve gets a default matrix and does not fail the call. With three
    // bones of which one resolves the result is true; only when none does is it false.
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
    // Changed in place: what was the bone's world matrix becomes root x world. When the poses
    // fail, the array's contents must not be used.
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
    // Read from right to left: the bind pose takes a vertex from mesh space to the bone's space,
    // the pose takes it to world space, and root takes it to the space the caller wants.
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
    // The boxes are stored per bone, so the skin must not refer to bones beyond count.
    if (!m_CachedMesh->VerifyBoneIndices((unsigned)count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (boxes.size() < (size_t)count)
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[i];
        // A box still at its starting infinities encloses no vertices. Moving it through a matrix
        // would multiply infinity by zero and spoil the whole result with NaN, so it is skipped.
        const bool emptyMin = box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf;
        const bool emptyMax = box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf;
        if (emptyMin || emptyMax)
            continue;
        AABB moved;
        TransformAABB(AABB(box), poses[i], moved);
        // Adding the two corners of a moved box adds the whole box. If every box was skipped, out
        // stays empty although the result is true, which is why callers also test IsValid.
        out.Encapsulate(moved.CalculateMin());
        out.Encapsulate(moved.CalculateMax());
    }
    return true;
}

// Builds the record for one pass: pose, influences, weights, input stream and target. Failures
// after the allocation free the record before null is returned. On success the record belongs to
// the caller, who frees it or hands it to a job that does.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCommon(int flags, JobBatchDispatcher* dispatcher)
{
    // Cleared first, so a draw after this pass does not skin the renderer a second time unless it
    // becomes visible again.
    m_NeedsSkinning = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const SharedMeshData& shared = mesh->GetSharedData();
    const int bindPoseCount = (int)shared.m_BindPose.size();
    // Only the weights up to the last one in use are taken. A count of 0 skips blend shapes
    // altogether and is also a condition for skinning on the device.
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
            // Bones from transforms, or from an animator's skeleton; without
            // either there is no pose to skin with, and nothing is drawn.
            if (m_Bones.empty() && m_CachedBoneIndices.empty())
                CreateCachedAnimatorBinding();
            if (m_Bones.empty() && m_CachedBoneIndices.empty())
                return nullptr;
            skinned = true;
            // More bones than the device's bone storage takes are skinned on
            // the CPU: the device could not hold the pose; so is a first
            // stream the device would not write whole.
            deviceSkinning = (flags & kPrepareAllowDeviceSkinning) != 0 && weightCount == 0 &&
                             DoesQualifyForGPUSkinning() && bindPoseCount <= GetGraphicsCaps().maxGPUSkinningBones &&
                             FirstStreamIsWhatTheDeviceSkins(shared.m_VertexData);
        }
    }
    // Bind poses alone do not make a mesh skinned: without skin weights the bone count is 0 and
    // only blend shapes or cloth remain to be handled.
    const int boneCount = skinned ? bindPoseCount : 0;
    const int blendShapeCount = weightCount;

    const VertexData& vertices = shared.m_VertexData;
    m_ChannelMask = vertices.GetChannelMask();
    // The counts size the record's own arrays for the pose and the weights, so they must be final
    // before this call.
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
            // Elements 12 to 14 are the translation of the column-major matrix; clearing them
            // leaves vertices relative to the root's position.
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
        if (m_Bones.empty())
        {
            // Animator-driven: a job computes the skin matrices once the
            // animator's pose is written; the next pose writer waits for it.
            IAnimation* animation = GetIAnimation();
            CalculateSkinMatricesTask* task =
                animation != nullptr ? CreateSkinMatricesTask(info->cachedPose, boneCount, true, false) : nullptr;
            if (task == nullptr)
            {
                // Nothing has been scheduled at this point, so the record can be freed directly.
                SkinMeshInfo::Deallocate(info);
                return nullptr;
            }
            // This fence guards the animator's pose. The matrix job depends on it, so it reads the
            // pose only after the job that writes it has finished.
            JobFence& poseFence = animation->GetReadWriteGlobalSpaceSkeletonPoseFence(m_CachedAnimator);
            if (dispatcher != nullptr)
                dispatcher->ScheduleJobDependsInternal(m_SkinMatricesFence, &RunSkinMatricesTask, task, poseFence);
            else
                ScheduleJobDependsInternal(m_SkinMatricesFence, &RunSkinMatricesTask, task, poseFence,
                                           kJobPriorityNormal);
            // The old fence can be dropped without waiting, because the matrix job just scheduled
            // already depends on it. The matrix job's fence takes its place, so the next writer of
            // the pose waits until the matrices have been read.
            ClearFenceWithoutSync(poseFence);
            poseFence = m_SkinMatricesFence;
            // The record carries the fence along, so whoever uses cachedPose can wait for the job
            // that fills it.
            info->skinMatricesFence = m_SkinMatricesFence;
        }
        else
        {
            // The root's scale is left out on purpose: UpdateTransformInfo gives a skinned mesh a
            // world matrix of position and rotation only, so the scale has to stay in the
            // vertices. With it removed here, a scaled character would be drawn at the wrong size.
            const Matrix4x4f root = GetActualRootBone().GetWorldToLocalMatrixNoScale();
            if (!CalculateSkinningMatrices(root, info->cachedPose, boneCount))
            {
                SkinMeshInfo::Deallocate(info);
                return nullptr;
            }
        }
    }

    if (blendShapeCount > 0)
    {
        // The record gets its own copy, so later SetBlendShapeWeight calls do not reach a running
        // job. The count cannot exceed the array, as GetValidBlendShapeWeightCount is bounded by
        // its size. The shapes themselves are only pointed to.
        std::memcpy(info->blendshapeWeights, m_BlendShapeWeights.data(), sizeof(float) * (size_t)blendShapeCount);
        info->blendshapes = &mesh->GetBlendShapeData();
    }

    const StreamInfo& stream = vertices.GetStream(0);
    // Skinning reads the first stream only, and the output keeps the same stride, so channels can
    // be found at equal offsets on both sides.
    info->inVertices = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset : nullptr;
    info->inStride = stream.stride;
    info->outStride = stream.stride;

    if ((flags & kPrepareNoDeviceBuffer) == 0 && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_SkinnedVertexBuffer == nullptr)
            m_SkinnedVertexBuffer = device.CreateVertexBuffer();
        // The buffer's mode depends on how it will be filled, so a renderer that switches between
        // device and CPU skinning gets its buffer set up again below.
        const int mode = deviceSkinning ? 3 : (device.GetRenderer() == kGfxRendererOpenGL ? 2 : 1);
        // Computed in 64 bits, as vertices times stride may exceed an int. 1000 vertices with a
        // stride of 40 need 40000 bytes; a mesh with another count or stride leads to a new
        // allocation.
        const uint64_t size = (uint64_t)info->vertexCount * (uint64_t)info->outStride;
        if (m_SkinnedVertexBuffer != nullptr &&
            (m_SkinnedVertexBuffer->GetMode() != (GfxBufferMode)mode || m_SkinnedVertexBuffer->GetBufferSize() != size))
        {
            // The previous pass's job may still be writing into the buffer:
            // it finishes before the buffer is reallocated.
            EndCurrentSkinningInstance();
            device.UpdateBuffer(m_SkinnedVertexBuffer, (GfxBufferMode)mode, kGfxBufferLabelDefault, (size_t)size,
                                nullptr, 0);
        }
    }
    // Device skinning takes its channels from the stream's mask in SkinMesh, so the offsets and
    // CPU output below are of no use to it.
    if (deviceSkinning)
        return info;

    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    // Normals and tangents are skinned only when they share the first stream with the positions,
    // because their offsets are applied to that stream's data.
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
        // The record points into this array, so it must not be resized while a job still writes
        // through outVertices.
        m_SkinnedVertices.resize_uninitialized((size_t)info->vertexCount * (size_t)info->outStride);
        info->outVertices = m_SkinnedVertices.data();
    }
    return info;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags, JobBatchDispatcher* dispatcher)
{
    SkinMeshInfo* info = PrepareSkinCommon(flags, dispatcher);
    // The influence buffer must match the bones per vertex stored in the record, so it is looked
    // up only after preparation has settled that number.
    if (info != nullptr && info->skinOnGPU)
        info->gpuSkinSource = m_CachedMesh->QueryGpuSkinSourceBuffer(info->bonesPerVertex);
    return info;
}

// Consumes the record in one of two ways. On the device path the work is issued and the record
// freed before returning. On the CPU path an instruction is filled in and the record has to live
// until the caller's scheduled job has used it.
void SkinnedMeshRenderer::SkinMesh(SkinMeshInfo* info, bool lastDeviceSkinned, GfxDevice& device,
                                   GeometryJobInstruction* instructions, int& count)
{
    // A fence from an earlier pass is given back first, since the member holds just one and would
    // otherwise be overwritten.
    if (m_GeometryJobFence != 0)
    {
        device.PutGeometryJobFence(m_GeometryJobFence);
        m_GeometryJobFence = 0;
    }
    if (info->skinOnGPU)
    {
        // The pose is uploaded on this thread, so an animator matrix job has to be done writing it
        // by now.
        if (!info->skinMatricesFence.IsEmpty())
            CompleteFenceInternal(info->skinMatricesFence);
        device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, info->cachedPose, info->boneCount);
        // The device reads the mesh's first stream with the channels it holds.
        const uint32_t channelMask = m_CachedMesh->GetVertexData().GetStream(0).channelMask;
        MeshBuffers buffers;
        // If the mesh has no usable buffers the dispatch is skipped, but the record is still freed
        // below.
        if (m_CachedMesh->GetMeshBuffers(buffers, channelMask) && buffers.vertexBufferCount > 0)
        {
            device.SkinOnGPU(buffers.vertexBuffers[0], info->gpuSkinSource, m_GPUSkinPoseBuffer,
                             m_SkinnedVertexBuffer, info->vertexCount, info->bonesPerVertex, channelMask,
                             lastDeviceSkinned);
            device.GetFrameStats().AddDeviceSkinning(info->vertexCount);
        }
        SkinMeshInfo::Deallocate(info);
        return;
    }
    // The reference keeps the source vertices, influences and blend shapes in place while the job
    // reads them, even if the mesh is modified in the meantime.
    info->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    m_GeometryJobFence = device.CreateGeometryJobFence();
    // The caller's array must have room for one entry per record that is skinned on the CPU.
    GeometryJobInstruction& instruction = instructions[count++];
    ClearGeometryJobInstruction(instruction);
    instruction.fence = m_GeometryJobFence;
    // Points into the record itself, so freeing the record before the job has run would leave the
    // instruction dangling.
    instruction.data = &info->jobData;
    instruction.vertexStride = (uint32_t)info->outStride;
    instruction.vertexCount = (uint32_t)info->vertexCount;
    instruction.vertexBuffer = m_SkinnedVertexBuffer;
    instruction.vertexWriteOffset = 0;
    // The whole buffer is declared as the write range, starting at offset 0.
    instruction.vertexWriteSize = m_SkinnedVertexBuffer != nullptr ? (uint32_t)m_SkinnedVertexBuffer->GetBufferSize() : 0u;
}

bool SkinnedMeshRenderer::SkinMeshImmediate()
{
    if (!IsGfxDevice())
        return false;
    SkinMeshInfo* info = PrepareSkin(0, nullptr);
    if (info == nullptr)
        return false;
    // Nothing after this call frees the record on the CPU path, so the job is told to do it.
    info->releaseAfterDeform = true;
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction instruction;
    int count = 0;
    SkinMesh(info, true, device, &instruction, count);
    // The count is still 0 when the device did the skinning, and then there is no job to schedule.
    if (count > 0)
        device.ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, &instruction, 1);
    return true;
}

bool SkinnedMeshRenderer::HasSkinnedMeshesToUpdate(UpdateType type)
{
    // The cloth pass works without a device because its results go to CPU memory; the other pass
    // writes into device buffers.
    return (type == kUpdateCloth || IsGfxDevice()) && !gActiveSkinnedMeshes.empty();
}

// Works in two stages: every record is prepared before the first one is skinned, so the animator
// matrix jobs can run side by side and the last device-skinned record is known in advance. Cloth
// and other renderers go through separate calls.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* output)
{
    if (output != nullptr)
        output->clear();
    const bool cloth = type == kUpdateCloth;
    if (!HasSkinnedMeshesToUpdate(type))
        return;
    // The cloth pass also sets up the device buffer, as kPrepareNoDeviceBuffer is not given, but
    // leaves filling it to UploadCloths after the cloth step.
    const int flags = cloth ? kPrepareToCPUVertices : kPrepareAllowDeviceSkinning;
    // The list is counted by walking it, so that both arrays can be reserved in one go.
    size_t listed = 0;
    for (ListNode<SkinnedMeshRenderer>& node : gActiveSkinnedMeshes)
    {
        (void)node;
        ++listed;
    }
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    renderers.reserve(listed);
    records.reserve(listed);
    int lastDevice = -1;
    {
        JobBatchDispatcher dispatcher(kJobPriorityNormal, -1);
        for (ListNode<SkinnedMeshRenderer>& node : gActiveSkinnedMeshes)
        {
            SkinnedMeshRenderer* renderer = node.GetData();
            // Each renderer matches exactly one update type, so running both passes does not skin
            // it twice.
            if ((renderer->m_Cloth != nullptr) != cloth)
                continue;
            SkinMeshInfo* info = renderer->PrepareSkin(flags, &dispatcher);
            if (info == nullptr)
                continue;
            // Without cloth the deform job frees the record. With cloth the record is needed after
            // the job to read the output, and the loop at the end frees it.
            info->releaseAfterDeform = renderer->m_Cloth == nullptr;
            // Remembers the index of the latest device record: for CPU, device, device, CPU it
            // ends at 2, and SkinMesh gets true for that one alone.
            if (info->skinOnGPU)
                lastDevice = (int)records.size();
            renderers.push_back(renderer);
            records.push_back(info);
        }
        // The animator matrix jobs of the pass start together.
        dispatcher.KickJobs();
    }
    if (records.empty())
        return;

    if (!cloth)
    {
        GfxDevice& device = GetGfxDevice();
        TempArray<GeometryJobInstruction> storage(records.size());
        // Declared outside any inner block, because the instructions may live in it until they are
        // scheduled.
        alignas(16) uint8_t stack[kMaxStackBytes];
        GeometryJobInstruction* instructions = storage.Get(stack);
        // Grows only for CPU records, so the instructions stay gap-free: four records with two on
        // the device leave a count of 2.
        int count = 0;
        for (size_t i = 0; i < records.size(); ++i)
            renderers[i]->SkinMesh(records[i], (int)i == lastDevice, device, instructions, count);
        if (count > 0)
            device.ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, instructions, (uint32_t)count);
    }
    else
    {
        // Every record deforms on a job; the cloth takes each output once its job is done.
        dynamic_array<JobFence> fences(kMemTempAlloc);
        fences.resize_initialized(records.size(), JobFence());
        // All jobs are scheduled before the first wait below, so they can overlap. Their fences
        // share the records' indices.
        for (size_t i = 0; i < records.size(); ++i)
            ScheduleJobDependsInternal(fences[i], &DeformSkinnedMeshJob, records[i], JobFence(),
                                       kJobPriorityNoDependency);
        for (size_t i = 0; i < records.size(); ++i)
        {
            // The output must be complete before the cloth is given pointers into it, and the
            // record, which holds those offsets, is freed last.
            CompleteFenceInternal(fences[i]);
            renderers[i]->ReadSkinningDataForCloth(*records[i], false);
            SkinMeshInfo::Deallocate(records[i]);
        }
    }
    if (output != nullptr)
        output->assign(renderers.begin(), renderers.end());
}

void SkinnedMeshRenderer::EndCurrentSkinningInstance()
{
    // Giving the fence back needs a device; without one the number is only cleared. A fence of 0
    // means no job is pending, so repeated calls do nothing.
    if (m_GeometryJobFence != 0 && IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(m_GeometryJobFence);
    m_GeometryJobFence = 0;
}

// ---------------------------------------------------------------------------
// Cloth

void SkinnedMeshRenderer::ReadSkinningDataForCloth(const SkinMeshInfo& info, bool readBack)
{
    IPhysics* physics = GetIPhysics();
    // A record without CPU output, such as one skinned on the device, has nothing for the cloth to
    // read.
    if (physics == nullptr || m_Cloth == nullptr || info.outVertices == nullptr)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(info.outVertices);
    // Positions, normals and tangents are interleaved: all three pointers lead into the same
    // vertices and share one stride. A channel that was not skinned is passed as null.
    physics->SetUpSkinnedBuffersOnSkinnedCloth(*m_Cloth, vertices,
                                               info.skinNormals ? vertices + info.normalOffset : nullptr,
                                               info.skinTangents ? vertices + info.tangentOffset : nullptr,
                                               (size_t)info.outStride, readBack);
}

void SkinnedMeshRenderer::UpdateClothData()
{
    if (m_Cloth == nullptr)
        return;
    // No device buffer is asked for, because this pass only feeds the cloth and draws nothing.
    SkinMeshInfo* info = PrepareSkin(kPrepareNoDeviceBuffer | kPrepareToCPUVertices, nullptr);
    if (info == nullptr)
        return;
    // Run directly on this thread, so the output is ready for the next line and the record can be
    // freed right after it.
    DeformSkinnedMesh(*info);
    ReadSkinningDataForCloth(*info, true);
    SkinMeshInfo::Deallocate(info);
}

void SkinnedMeshRenderer::UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        const dynamic_array<uint8_t>& vertices = renderer->m_SkinnedVertices;
        // Empty when no pass has written CPU vertices for this renderer; its bounds are then left
        // alone too.
        if (vertices.empty())
            continue;
        GfxBuffer* buffer = renderer->m_SkinnedVertexBuffer;
        if (device != nullptr && buffer != nullptr)
        {
            // No skinning job may still be writing into the buffer.
            renderer->EndCurrentSkinningInstance();
            // A failed map skips the copy; the bounds are taken all the same.
            if (void* mapped = device->BeginBufferWrite(buffer, 0, 0))
            {
                // The smaller size wins, so a buffer and an array from different mesh sizes cannot
                // lead to a copy beyond either.
                const size_t bytes = std::min<size_t>(vertices.size(), (size_t)buffer->GetBufferSize());
                std::memcpy(mapped, vertices.data(), bytes);
                device->EndBufferWrite(buffer, bytes);
            }
        }
        AABB clothBounds;
        IPhysics* physics = GetIPhysics();
        if (renderer->m_Cloth != nullptr && physics != nullptr && physics->GetClothWorldBounds(*renderer->m_Cloth, clothBounds))
        {
            // The cloth reports world bounds, while m_AABB is kept in the root bone's local space.
            // The inverse includes the scale because UpdateTransformInfo applies the root's full
            // matrix to this box again.
            TransformAABB(clothBounds, renderer->GetActualRootBone().GetWorldToLocalMatrix(), renderer->m_AABB);
            // Otherwise the next transform update would replace the cloth's bounds with ones from
            // the bones.
            renderer->m_DirtyAABB = false;
            renderer->BoundsChanged();
        }
    }
}

// ---------------------------------------------------------------------------
// Baking

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* source = m_CachedMesh;
    if (source == nullptr)
        return;
    // The renderer's own transform is the root while baking.
    const PPtr<Transform> rootBone = m_RootBone;
    // With the root bone cleared, GetActualRootBone returns the renderer's own transform, which
    // puts the vertices in its space. Every exit from here on has to restore the field.
    m_RootBone = PPtr<Transform>();
    // Neither a device buffer nor the renderer's CPU array is requested; the output is pointed at
    // the target's own vertices below.
    SkinMeshInfo* info = PrepareSkin(kPrepareNoDeviceBuffer, nullptr);
    if (info == nullptr)
    {
        m_RootBone = rootBone;
        return;
    }
    // The record reads the source's payload: keep it alive while the target
    // (possibly the source itself) takes a private copy.
    info->sharedMeshData = source->AcquireSharedMeshData();
    const SharedMeshData& from = *info->sharedMeshData;

    // The baked vertices are already posed, so weights left on the target would deform them a
    // second time.
    target.SetBoneWeights(nullptr, 0);
    {
        SharedMeshData& to = target.GetWritableSharedData();
        // Every channel of the skinned layout, copied from the source; the first
        // stream is then overwritten by the deformation.
        VertexData baked(from.m_VertexData, m_ChannelMask);
        // After the swap the target holds the copied vertices, and its former data goes away with
        // the local at the end of the block.
        to.m_VertexData.Swap(baked);
        // The first stream's position and stride are taken from the copy, since its layout may
        // differ from the source's. The input side of the record still points to the source.
        info->outVertices = to.m_VertexData.GetDataPtr() != nullptr
                                ? to.m_VertexData.GetDataPtr() + to.m_VertexData.GetStream(0).offset
                                : nullptr;
        info->outStride = (int)to.m_VertexData.GetStream(0).stride;
        // Runs at once on this thread, so the baked vertices are complete before the record is
        // freed.
        DeformSkinnedMesh(*info);
        to.m_IndexBuffer.assign(from.m_IndexBuffer.begin(), from.m_IndexBuffer.end());
        to.m_SubMeshes.assign(from.m_SubMeshes.begin(), from.m_SubMeshes.end());
    }
    // The source data was reached through this record, so it must not be used after this line.
    SkinMeshInfo::Deallocate(info);
    target.SetColorsSwizzled((source->GetStateFlags() & Mesh::kColorsSwizzled) != 0);
    target.SetChannelsDirty(m_ChannelMask, true);

    // Bounds from the bones, in the renderer's space without scale.
    const int count = (int)source->GetSharedData().m_BindPose.size();
    // Without bind poses there are no bone boxes to build bounds from, and this step leaves the
    // target's bounds alone.
    if (count > 0)
    {
        TempArray<Matrix4x4f> storage((size_t)count);
        alignas(16) uint8_t stack[kMaxStackBytes];
        Matrix4x4f* poses = storage.Get(stack);
        MinMaxAABB box;
        // The same scale-free matrix of the renderer's transform is used as for the vertices, so
        // box and vertices share one space. An invalid box is not stored.
        if (CalculateAnimatedPosesWithRoot(GetTransform().GetWorldToLocalMatrixNoScale(), poses, count) &&
            CalculateBoneBasedBounds(poses, count, box) && box.IsValid())
            target.SetBounds(AABB(box));
    }
    m_RootBone = rootBone;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCustom(const Matrix4x4f& matrix)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSharedData().m_BindPose.empty() || !mesh->HasSkinWeights())
        return nullptr;
    // GetAnimator tries to bind when nothing is bound yet, so a renderer without a bone list fails
    // only if no animator can be found.
    if (m_Bones.empty() && GetAnimator() == nullptr)
        return nullptr;
    const int boneCount = (int)mesh->GetSharedData().m_BindPose.size();
    const int weightCount = GetValidBlendShapeWeightCount();
    if (!mesh->VerifyBoneIndices((unsigned)boneCount))
        return nullptr;
    // The record is owned by the caller on success. Unlike PrepareSkinCommon, this method neither
    // schedules a job nor touches the device, the visibility flags or the active list.
    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, weightCount);
    info->boneCount = boneCount;
    info->blendshapeCount = weightCount;
    info->vertexCount = (int)mesh->GetSharedData().m_VertexData.GetVertexCount();
    info->bonesPerVertex = SanitizedBonesPerVertex(GetBonesPerVertexCount());
    info->compactSkin = mesh->GetSkinInfluence(info->bonesPerVertex);
    // The posed vertices are brought into the root bone's space first, and the
    // caller's matrix then applies in that space: matrix x root-local. (The
    // other order turned the world-space pose by the matrix before moving it
    // into the root's space, which only agrees for a root at the origin
    // without rotation.)
    const Matrix4x4f root = Multiply(matrix, GetActualRootBone().GetWorldToLocalMatrixNoScale());
    // The matrices are computed at once for both kinds of bones, so the record has no fence to
    // wait for.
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
    // The mesh's bind poses set the number of bones. With none, the pose step refuses the count of
    // 0 and the result is false.
    const int count = (int)m_CachedMesh->GetSharedData().m_BindPose.size();
    TempArray<Matrix4x4f> storage((size_t)count);
    alignas(16) uint8_t stack[kMaxStackBytes];
    Matrix4x4f* poses = storage.Get(stack);
    // The scale is included here, unlike in skinning, because the box is later carried back by the
    // root's full matrix. With a root scaled by 2, a world extent of 1 is stored as 0.5 and
    // becomes 1 again.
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
    // Without skin weights the bones do not move the vertices, so boxes built from them would not
    // describe the drawn shape.
    const bool boneBoundsAllowed = !(mesh != nullptr && !mesh->HasSkinWeights());
    TransformInfo& info = m_TransformInfo;
    int type = rootType;
    // With cloth, or with a root of type 0, the branch below does the work with position and
    // rotation alone.
    if (mesh != nullptr && !mesh->HasSkinWeights() && m_Cloth == nullptr && rootType != 0)
    {
        // A rigid mesh: drawn with the root's full matrix.
        info.worldMatrix = root.GetLocalToWorldMatrix();
        // The type is worked out from the matrix actually stored, and the same value decides below
        // how the bounds are transformed.
        type = (int)ComputeTransformType(info.worldMatrix, 1e-5f);
        info.transformType = (uint32_t)type;
    }
    else
    {
        // Position and rotation only, since the skinned vertices already contain the scale. Of the
        // root's type only the odd-negative-scale bit is passed on.
        info.worldMatrix.SetTR(position, rotation);
        info.transformType = (uint32_t)(rootType & kOddNegativeScaleTransform);
        if (m_UpdateWhenOffscreen && boneBoundsAllowed && mesh != nullptr)
        {
            const int count = (int)mesh->GetSharedData().m_BindPose.size();
            TempArray<Matrix4x4f> storage((size_t)count);
            alignas(16) uint8_t stack[kMaxStackBytes];
            Matrix4x4f* poses = storage.Get(stack);
            MinMaxAABB box;
            // Here the bounds follow the pose on each update. They are found in world space first
            // and then brought back by the inverse position and rotation. The early return leaves
            // m_AABB and its dirty flag as they were; if a step fails, the stored bounds below are
            // used.
            if (CalculateAnimatedPoses(poses, count) && CalculateBoneBasedBounds(poses, count, box) && box.IsValid())
            {
                info.worldAABB = AABB(box);
                InverseTransformAABB(info.worldAABB, position, rotation, info.localAABB);
                return;
            }
        }
    }
    // The stored box is computed once and then kept. If no valid box can be made, a zero-sized one
    // is used while the flag stays set, so the next update tries again.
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
    // With type 0, position and rotation describe the root completely, so the stored box already
    // is the local box and the matrix work below is not needed.
    if (type == 0)
    {
        info.localAABB = m_AABB;
        TransformAABB(m_AABB, position, rotation, info.worldAABB);
        return;
    }
    // The world box needs the root's full matrix, including scale. The local box is expressed
    // relative to position and rotation alone, so the scale must be worked into it: a root scaled
    // by 2 turns an extent of 1 into 2.
    Matrix4x4f full;
    root.CalculateTransformMatrix(full);
    TransformAABB(m_AABB, full, info.worldAABB);
    Matrix4x4f inverseTR;
    inverseTR.SetTRInverse(position, rotation);
    TransformAABB(m_AABB, Multiply(inverseTR, full), info.localAABB);
}

void SkinnedMeshRenderer::GetSkinnedMeshLocalAABB(AABB& out)
{
    // Clearing both flags after the update lets further calls reuse the result until something
    // changes again.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    // With updates while offscreen, the fresh box is only in the transform information, as that
    // path does not write m_AABB.
    out = m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

// ---------------------------------------------------------------------------
// Drawing

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr || !IsGfxDevice())
        return;
    // Covers a renderer drawn before a frame pass has reached it, such as one that has just become
    // visible or has no buffer yet. If skinning fails, nothing is drawn.
    if ((m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinMeshImmediate())
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*m_CustomProperties);
    // The geometry job must be finished with the buffer before the draw reads it.
    EndCurrentSkinningInstance();
    MeshBuffers buffers;
    if (!m_CachedMesh->GetMeshBuffers(buffers, channels.GetSourceMap()))
        return;
    // Only the first stream is replaced by the skinned vertices. Channels in other streams, and
    // the indices, still come from the mesh's own buffers, which is why the skinned stream must
    // keep the mesh's layout.
    if (buffers.vertexBufferCount > 0)
        buffers.vertexBuffers[0].buffer = m_SkinnedVertexBuffer;
    DrawUtil::DrawMeshBuffersRaw(buffers, *m_CachedMesh, channels, subsetIndex);
}

// Adds this renderer to a queue and returns the node's index, or -1 when there is no mesh or
// skinning fails. The failure checks come before the node is made, so no half-filled node is left
// behind.
int SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return -1;
    // Pending vertex or index changes are brought to the mesh's buffers first, as the draw uses
    // them together with the skinned vertices.
    if (mesh->GetIsReadable() && (mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)))
        mesh->CreateMesh();
    if ((m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinMeshImmediate())
        return -1;
    // Done here because the queued draw only receives the buffer pointer and does not know this
    // renderer's fence.
    EndCurrentSkinningInstance();
    const int index = BaseRenderer::FlattenToRenderQueue(queue, *this, callerValue1, callerValue2, tag);
    // The drawing data lives in the queue's own storage and is referred to by offset; the node
    // keeps the offset for the draw callback.
    const uint32_t offset = queue.ReserveBytes(sizeof(MeshRenderingData));
    RenderNodeQueue::Node& node = queue.GetNode((uint32_t)index);
    node.rendererType = kRendererSkinnedMesh;
    node.meshSmallID = mesh->GetMeshID();
    node.customDataOffset = (int32_t)offset;
    // Passing the skinned buffer makes the queued draw use it in the same role as in Render.
    queue.GetData<MeshRenderingData>(offset)->Init(*mesh, nullptr, GetInstanceID(), m_SkinnedVertexBuffer);
    node.drawCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    // Paired with the draw callback so that what Init stored in the queue can be cleaned up once
    // the node is done.
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return index;
}
