/*
 * Puts a recording device under the renderer, so tests can see which skinning path ran, on which
 * buffers and in what order, without a GPU. CPU skinning is forwarded to RecordingGfxDevice and
 * its output can be read back with SkinnedPosition, while device skinning only has its arguments
 * kept. The Scoped types swap global state (animation module, player settings, capabilities) for
 * the length of a scope and must be destroyed in reverse order of construction. Renderers start
 * without a mesh and unlisted, so a test sets mesh and bones, makes the renderer visible and then
 * runs a pass. Pending jobs have to be finished with Settle before the test's job queue is
 * destroyed.
 */
#pragma once

// The fixture of the skinned mesh renderer tests: a renderer on a game object
// with a skinned mesh, drawn through a device that counts the bone-matrix
// buffers and records the skinning it is asked to do, the skinned meshes and
// positions the tests make and read, and a fake animation module that drives
// the bones of an animator.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/AnimatorSkinMatricesHook.h"
#include "Runtime/Meshes/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{

/// Counts the bone-matrix buffers made and deleted, and records the skinning
/// the device is asked to do.
class PoseBufferDevice : public RecordingGfxDevice
{
public:
    // The renderer kind can be chosen because the mode of the skinned buffer depends on it; the
    // legacy device test passes kGfxRendererOpenGL.
    explicit PoseBufferDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLCore) : RecordingGfxDevice(renderer) {}
    int created = 0;
    int deleted = 0;
    /// "create" and "delete" per pose buffer, in order.
    std::vector<std::string> poseEvents;
    // The buffer is made here and not by the base device, so created minus deleted is the number
    // of pose buffers still alive.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        ++created;
        poseEvents.push_back("create");
        return new GPUSkinPoseBuffer();
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        // Counted before the delete and without looking at the pointer, so even a needless release
        // of a null buffer would show in the count.
        ++deleted;
        poseEvents.push_back("delete");
        delete buffer;
    }

    /// Per ScheduleGeometryJobsInternal call, the target buffer of each instruction.
    std::vector<std::vector<GfxBuffer*> > schedules;
    void ScheduleGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                      uint32_t count) override
    {
        // The targets are copied out first, because the instructions belong to the caller. One
        // entry per call lets a test tell a single batch of two renderers from two separate calls.
        std::vector<GfxBuffer*> buffers;
        for (uint32_t i = 0; i < count; ++i)
            buffers.push_back(instructions[i].vertexBuffer);
        schedules.push_back(buffers);
        RecordingGfxDevice::ScheduleGeometryJobsInternal(function, instructions, count);
    }
    /// Device skinning: the pose uploads (bone counts) and the skinned targets.
    std::vector<int> poseUploads;
    std::vector<GfxBuffer*> deviceSkinned;
    std::vector<bool> lastFlags;
    // Keeps the bone count only; the matrices are not stored or looked at.
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int boneCount) override
    {
        poseUploads.push_back(boneCount);
    }
    // Nothing is written to the destination, so its contents say nothing about device skinning.
    // One call adds one entry to each of deviceSkinned, lastFlags and skinningCalls, so the same
    // index in all three means the same call.
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* influences, GPUSkinPoseBuffer* poses,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                   bool lastThisFrame) override
    {
        deviceSkinned.push_back(destination);
        lastFlags.push_back(lastThisFrame);
        DeviceSkinning call;
        call.source = source;
        call.influences = influences;
        call.poses = poses;
        call.vertexCount = vertexCount;
        call.bonesPerVertex = bonesPerVertex;
        call.channelMask = channelMask;
        skinningCalls.push_back(call);
    }
    // The arguments of one SkinOnGPU call. The buffers are borrowed pointers, to be compared while
    // their owners still hold them.
    struct DeviceSkinning
    {
        VertexStreamSource source;
        GfxBuffer* influences;
        GPUSkinPoseBuffer* poses;
        int vertexCount;
        int bonesPerVertex;
        uint32_t channelMask;
    };
    std::vector<DeviceSkinning> skinningCalls;
    /// "put" per geometry-job fence put, "update" per buffer reallocation, in order.
    std::vector<std::string> bufferEvents;
    // Logged before forwarding, as in UpdateBuffer below, so the log shows whether a fence was
    // waited for before the buffer it guards was resized.
    void PutGeometryJobFence(UniqueSmallID fence) override
    {
        bufferEvents.push_back("put");
        RecordingGfxDevice::PutGeometryJobFence(fence);
    }
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override
    {
        bufferEvents.push_back("update");
        RecordingGfxDevice::UpdateBuffer(buffer, mode, label, size, data, flags);
    }
    // While true, BeginBufferWrite returns null and the base device is not asked, as if the buffer
    // could not be mapped.
    bool failMaps = false;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        return failMaps ? nullptr : RecordingGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
};

// Owns the device as a member, so it is still there while TearDown takes the test's objects down.
class SkinnedMeshRendererTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base fixture goes first, with the device still installed, so renderers destroyed by
        // it can release their buffers through it.
        GameObjectTest::TearDown();
        SetGfxDevice(nullptr);
    }
    PoseBufferDevice device;

    /// A one-triangle mesh with the named blend-shape channels (one frame each).
    Mesh* NewMesh(const std::vector<const char*>& channels)
    {
        // No bind poses or bone weights are set, so the result is a mesh without skin that still
        // has blend shapes.
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(positions, 3);
        BlendShapeData shapes;
        for (const char* name : channels)
        {
            // Every channel moves vertex 0 by one unit in z at the full weight of 100 and leaves
            // the other two vertices alone.
            const Vector3f deltas[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
            BlendShape frame;
            SetBlendShapeVertices(deltas, nullptr, nullptr, shapes.vertices, frame, 3);
            BlendShapeChannel channel;
            // The channel's first frame is the current number of shapes, so this must come before
            // the frame is appended: the third channel gets index 2 and one frame.
            InitializeChannel(name, (int)shapes.shapes.size(), 1, channel);
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(100.0f);
            shapes.channels.push_back(channel);
        }
        mesh->SwapBlendShapeData(shapes);
        return mesh;
    }

    SkinnedMeshRenderer& NewRenderer(const char* name = "Body")
    {
        // The renderer has no mesh and is not on the active list; tests that need device resources
        // or visibility ask for them.
        Orvel::GameObject& go = NewGameObject(name);
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr);
        return *static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
    }

    static std::vector<SkinnedMeshRenderer*> ActiveList()
    {
        // A copy in list order, so it can be compared with an expected sequence and does not
        // change when the list does.
        std::vector<SkinnedMeshRenderer*> list;
        for (ListNode<SkinnedMeshRenderer>& node : gActiveSkinnedMeshes)
            list.push_back(node.GetData());
        return list;
    }
};
}

namespace
{
/// A three-vertex mesh skinned to two bones (identity bind poses), every
/// vertex with weights w0, w1 on bones b0, b1.
inline Mesh* NewSkinnedMesh(Mesh* mesh, float w0, float w1, int b0 = 0, int b1 = 1)
{
    // Vertex 0 is the one the tests follow. With bones at (4, 0, 0) and (0, 8, 0) weighted 0.4 and
    // 0.6 it goes from (1, 1, 1) to (2.6, 5.8, 1). The three positions span 0..2, 0..1, 0..1,
    // which the bounds tests rely on.
    const Vector3f positions[3] = { Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(2, 0, 0) };
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = { 0, 1, 2 };
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    const Matrix4x4f bindPoses[2];
    mesh->SetBindposes(bindPoses, 2);
    BoneInfluence influences[3];
    for (BoneInfluence& b : influences)
    {
        b.weight[0] = w0;
        b.weight[1] = w1;
        // The indices are stored as given and not checked against the two bind poses; one test
        // passes 2 to get influences that do not match.
        b.boneIndex[0] = b0;
        b.boneIndex[1] = b1;
    }
    mesh->SetBoneWeights(influences, 3);
    return mesh;
}

// Reads the position from the bytes the device recorded, taking it from the start of the vertex:
// with a stride of 24, vertex 2 is at byte 48. Skinning jobs must have finished before the call.
inline Vector3f SkinnedPosition(RecordingGfxDevice& device, SkinnedMeshRenderer& r, int vertex)
{
    const std::vector<uint8_t>& bytes = device.contents[r.GetSkinnedVertexBuffer()];
    const size_t stride = r.GetCachedMesh()->GetVertexData().GetStream(0).stride;
    Vector3f p;
    std::memcpy(&p, bytes.data() + vertex * stride, sizeof(p));
    return p;
}
}

namespace
{
const int kAnimatorClassID = 95;

/// The animation module as skinning sees it: a skeleton of path hashes, the
/// hashes asked for, and one pose fence per animator.
class FakeAnimation : public IAnimation
{
public:
    std::map<uint32_t, uint16_t> skeleton;
    std::vector<std::vector<uint32_t> > requests;
    std::map<Orvel::Component*, JobFence> fences;

    bool PathHashesToIndices(Orvel::Component&, const uint32_t* hashes, size_t count, uint16_t* indices) override
    {
        // The request is recorded before the lookup, so a request that fails is seen too.
        requests.emplace_back(hashes, hashes + count);
        for (size_t i = 0; i < count; ++i)
        {
            std::map<uint32_t, uint16_t>::const_iterator found = skeleton.find(hashes[i]);
            // Stops at the first unknown hash; indices found before it have already been written,
            // so the output is of use only when true is returned.
            if (found == skeleton.end())
                return false;
            indices[i] = found->second;
        }
        return true;
    }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvel::Component* animator) override
    {
        // The first request for an animator creates its fence. Map nodes do not move, so the
        // returned reference stays valid when other animators are added.
        return fences[animator];
    }
};

/// The fake skeleton pose: node i translated by kNodeOffsets[i].
const Vector3f kNodeOffsets[4] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 8, 0), Vector3f(0, 0, 16) };
// Guards gRuns, as matrix tasks and pose writes may log from different job threads.
std::mutex gRunsMutex;
/// In order: the bone count of every matrix task run, -1 for a pose write.
std::vector<int> gRuns;

inline void LogRun(int value)
{
    std::lock_guard<std::mutex> lock(gRunsMutex);
    gRuns.push_back(value);
}

// Fills one matrix per bone from the fake pose. The function owns the task it is given: it drops
// the task's reference to the shared mesh data and frees the task, so the caller must not touch it
// afterwards.
inline void FakeSkinMatrices(CalculateSkinMatricesTask* task)
{
    for (int k = 0; k < task->boneCount; ++k)
    {
        Matrix4x4f m;
        // The modulo keeps the lookup inside the four offsets: skeleton index 5 uses entry 1, a
        // shift of (4, 0, 0).
        m.SetTranslate(kNodeOffsets[task->skeletonIndices[k] % 4]);
        // The bind pose is applied only when mesh data is present and global poses were not asked
        // for; otherwise the node's own matrix is the result.
        if (!task->useGlobalPoses && task->sharedMeshData != nullptr)
            MultiplyMatrices4x4(&m, &task->sharedMeshData->m_BindPose[k], &task->outMatrices[k]);
        else
            task->outMatrices[k] = m;
    }
    // Log first, then release and free: the bone count is read from the task, and the bind poses
    // used in the loop belong to the shared data.
    LogRun(task->boneCount);
    if (task->sharedMeshData != nullptr)
        task->sharedMeshData->Release();
    ORVEL_FREE(kMemTempJobAlloc, task);
}

inline void WritePose(void*)
{
    // A bone count is not negative, so -1 cannot be taken for a matrix task; its place in gRuns
    // shows whether the pose was written before the matrices were calculated.
    LogRun(-1);
}

/// Installs the fake module and matrix function for one test.
struct ScopedAnimationModule
{
    FakeAnimation animation;
    IAnimation* previous;
    ScopedAnimationModule() : previous(GetIAnimation())
    {
        SetIAnimation(&animation);
        gCalculateAnimatorSkinMatricesFunc = &FakeSkinMatrices;
        // gRuns is global, so entries from an earlier test are dropped here.
        gRuns.clear();
    }
    ~ScopedAnimationModule()
    {
        SetIAnimation(previous);
        gCalculateAnimatorSkinMatricesFunc = nullptr;
    }
};

/// Finishes the renderer's pending jobs (before the job queue goes away).
inline void Settle(SkinnedMeshRenderer& r)
{
    // Both calls are made for the jobs they finish; the bones the second one returns are not used.
    r.EndCurrentSkinningInstance();
    r.GetOptBonesWritable();
}

inline void SetHashes(Mesh* mesh, std::initializer_list<uint32_t> hashes)
{
    // Replaces the hashes the mesh had; the order given is the bone order.
    mesh->GetBoneNameHashes().assign(hashes.begin(), hashes.end());
}

inline Orvel::GameObject& Child(Orvel::GameObject& child, Orvel::GameObject& parent)
{
    // The local pose is kept and so the world pose changes: a child at local (2, 0, 0) under a
    // parent scaled by 2 ends up at world (4, 0, 0). The child is returned so calls can be nested.
    child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepLocalPose);
    return child;
}

inline SkinnedMeshRenderer& AddRenderer(Orvel::GameObject& go)
{
    // Uses an existing game object, so a test can place it in a hierarchy first, which NewRenderer
    // does not allow.
    return *static_cast<SkinnedMeshRenderer*>(
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr));
}
}

namespace
{
// Gives a three-vertex mesh a single channel that lifts vertex 0 by 1 in z at weight 100, so
// weight 50 lifts it by 0.5.
inline void AddBlendShapeChannel(Mesh* mesh)
{
    BlendShapeData shapes;
    const Vector3f deltas[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    BlendShape frame;
    SetBlendShapeVertices(deltas, nullptr, nullptr, shapes.vertices, frame, 3);
    BlendShapeChannel channel;
    InitializeChannel("lift", 0, 1, channel);
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    shapes.channels.push_back(channel);
    mesh->SwapBlendShapeData(shapes);
}

/// Device skinning allowed by the player setting and the capabilities.
struct ScopedDeviceSkinning
{
    PlayerSettings settings;
    PlayerSettings* previous;
    bool hadCapability;
    int32_t hadBoneLimit;
    // The previous values are read in the initialiser list, before the body overwrites them. A
    // pose with more bones than boneLimit is skinned on the CPU, and the default is far above what
    // these tests use.
    explicit ScopedDeviceSkinning(int32_t boneLimit = 1024)
        : previous(GetPlayerSettingsPtr()), hadCapability(GetGraphicsCaps().hasGPUSkinning),
          hadBoneLimit(GetGraphicsCaps().maxGPUSkinningBones)
    {
        settings.gpuSkinning = true;
        SetPlayerSettingsPtr(&settings);
        GetGraphicsCaps().hasGPUSkinning = true;
        GetGraphicsCaps().maxGPUSkinningBones = boneLimit;
    }
    ~ScopedDeviceSkinning()
    {
        SetPlayerSettingsPtr(previous);
        GetGraphicsCaps().hasGPUSkinning = hadCapability;
        GetGraphicsCaps().maxGPUSkinningBones = hadBoneLimit;
    }
};

inline void SetOwnBones(SkinnedMeshRenderer& r, int count)
{
    dynamic_array<PPtr<Transform> > bones;
    // Every bone is the renderer's own transform. While that stays at the origin, and the bind
    // poses are identity, skinning leaves the vertices where they are.
    for (int i = 0; i < count; ++i)
        bones.push_back(PPtr<Transform>(&r.GetTransform()));
    r.SetBones(bones);
}
}
