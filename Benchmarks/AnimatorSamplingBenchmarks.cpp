/*
 * Each pair of benchmarks builds the same fixture struct before its timed loop, and the fixture's
 * destructor tears the objects down after it, so construction and destruction stay out of the
 * measured time. The fixture holds the scene objects together with the raw data the hand-written
 * half needs: transforms, curves, indices, bind poses or a skeleton. Several values exist twice,
 * once in the compiled clip and once in the hand-written loop, and the ratio means something while
 * both agree. Where an Animator has to be ready first, the benchmark tests that before timing and
 * ends with an error instead of reporting a meaningless time.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/AnimatorBenchmarkRigs.h"
#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarHierarchyMatching.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"

// Sampling a clip outside any playing animation, the skin matrices of an
// optimised character and the search for an avatar's root, each against a
// hand-written loop doing the same arithmetic; read as ratios of the times:
// - Animator::Sample of a 4-bone rig's compiled clip (an Euler rotation and a
//   position curve per bone) against evaluating the same curves and writing
//   the same local rotations and positions;
// - SampleAnimation of a legacy clip with 60 Euler curves against evaluating
//   them and writing the rotations straight into the transforms (the binder);
// - DoCalculateAnimatorSkinMatrices of 100 bones from a ready pose against
//   the same root inverse x node x bind pose products;
// - FindAvatarRoot on 300 transforms with the skeleton near the top against
//   scoring every transform (the early stop).

namespace
{
// The cast is unchecked, so classID has to be the class ID of T; a mismatch would compile and hand
// back a pointer of the wrong type.
template<class T>
T* ProduceForSampling(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// A null parent leaves the node as the root of a new hierarchy. With a parent, the node keeps its
// local pose, so a position set afterwards is relative to that parent.
Orvel::GameObject* NamedNode(const char* name, Transform* parent)
{
    Orvel::GameObject* node = NewBenchmarkGameObject();
    node->SetName(name);
    if (parent != nullptr)
        node->GetComponentTransform().SetParent(parent, Transform::kKeepLocalPose);
    return node;
}

// Paths start below the rig's root, whose own name is left out. They have to match the names and
// nesting that the SamplingRig constructor creates, or the clip's curves would name bones that do
// not exist.
const char* const kSampleBonePaths[4] = {"B1", "B1/B2", "B1/B2/B3", "B1/B2/B3/B4"};

/// Rig > B1 > B2 > B3 > B4 with an Animator and a controller, and a compiled clip turning and moving every bone.
struct SamplingRig
{
    Orvel::GameObject* root = nullptr;
    // B1 to B4 in chain order, pointing into the hierarchy under root; the pointers are valid
    // until root is destroyed.
    std::vector<Transform*> bones;
    Animator* animator = nullptr;
    AnimationClip* clip = nullptr;
    // The clip the controller plays. It is separate from the sampled clip, which the controller is
    // never given.
    AnimationClip* rest = nullptr;
    AnimatorController* controller = nullptr;

    SamplingRig()
    {
        EnsureAnimatorForBenchmarks();
        root = NamedNode("Rig", nullptr);
        Transform* parent = &root->GetComponentTransform();
        for (const char* name : {"B1", "B2", "B3", "B4"})
        {
            // The new node becomes the parent of the next one, which makes a chain and not four
            // siblings.
            parent = &NamedNode(name, parent)->GetComponentTransform();
            // The same x that the position curve holds constant, so sampling changes y alone.
            parent->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
            bones.push_back(parent);
        }
        // The bones are in place before the hierarchy is activated, and the Animator is added to
        // it after that.
        root->Activate();
        clip = ProduceForSampling<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetLegacy(false);
        std::vector<BoundClipFixture::Curve> curves;
        for (const char* path : kSampleBonePaths)
        {
            // Per bone, the first curve turns z from 0 to 45 degrees and the second holds x at 1
            // while y rises from 0 to 1. BM_HandWrittenSample4BoneRig repeats these end values as
            // literals, so change both places together.
            curves.push_back({BoundClipFixture::Transform(path, 4), false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 45.0f}});
            curves.push_back({BoundClipFixture::Transform(path, 1), false, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}});
        }
        BoundClipFixture::Compile(*clip, curves, 1.0f);
        rest = ProduceForSampling<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        AnimatorRigFixture::CompileTurn(*rest, "B1", 10.0f, true);
        controller = ProduceForSampling<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        // The order matters from here on: the controller is filled, then awakened, then assigned
        // to the Animator, and the Animator is awakened last, when its controller is already set.
        AnimatorRigFixture::FillController(*controller, {rest});
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        animator = static_cast<Animator*>(AddComponentUnchecked(*root, ClassTraits_Animator::kClassID, nullptr, nullptr));
        animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(controller));
        animator->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ~SamplingRig()
    {
        // The root goes first and takes the Animator with it, so the controller and the clips are
        // destroyed when that Animator no longer refers to them.
        DestroyObjectHighLevel(root, true);
        DestroyObjectHighLevel(controller, true);
        DestroyObjectHighLevel(clip, true);
        DestroyObjectHighLevel(rest, true);
        GetDirectorManager().ExecuteStage(kStageRenderImage);
    }
};
} // namespace

static void BM_AnimatorSample4BoneRig(benchmark::State& state)
{
    SamplingRig rig;
    // This trial call proves that the clip can be sampled, and it also keeps any one-time work of
    // the first call outside the timed loop.
    if (!rig.animator->Sample(*rig.clip, 0.5f))
    {
        state.SkipWithError("the Animator does not sample the clip");
        return;
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(rig.animator->Sample(*rig.clip, time));
        // The time climbs in steps of 0.01 and returns to 0 once it has reached 0.9. It therefore
        // stays below 0.91, inside the one-second curves, and successive iterations sample
        // different times.
        time = time < 0.9f ? time + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimatorSample4BoneRig);

static void BM_HandWrittenSample4BoneRig(benchmark::State& state)
{
    SamplingRig rig;
    // The clip's curves per bone: Euler z 0 to 45 degrees and position y 0 to 1 over a second; the other
    // components are evaluated as well, as the clip holds them.
    const AnimationCurve zero = kinetra::test::LineCurve(0.0f, 0.0f);
    // The position's x curve, constant at 1; evaluating it keeps the number of curve evaluations
    // at six per bone.
    const AnimationCurve one = kinetra::test::LineCurve(1.0f, 1.0f);
    const AnimationCurve turn = kinetra::test::LineCurve(0.0f, 45.0f);
    const AnimationCurve lift = kinetra::test::LineCurve(0.0f, 1.0f);
    const float toRadians = 3.14159265f / 180.0f;
    float time = 0.0f;
    for (auto _ : state)
    {
        for (Transform* bone : rig.bones)
        {
            const Vector3f euler(zero.Evaluate(time), zero.Evaluate(time), turn.Evaluate(time));
            const Vector3f position(one.Evaluate(time), lift.Evaluate(time), zero.Evaluate(time));
            // The local rotation and position are written as plain fields, so the loop has to
            // record each change in the pending mask itself. The curve yields degrees and the
            // conversion takes radians: 45 degrees becomes about 0.785.
            bone->m_LocalRotation = EulerToQuaternion(euler * toRadians, math::kOrderZXY);
            bone->m_PendingChangeMask |= Transform::kChangedRotation;
            bone->m_LocalPosition = position;
            bone->m_PendingChangeMask |= Transform::kChangedPosition;
        }
        // One notification from the root after all four bones are written, not one per bone.
        rig.root->GetComponentTransform().SendTransformChangedToModifiedTransforms();
        time = time < 0.9f ? time + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenSample4BoneRig);

namespace
{
/// A root with 60 children "N0" … "N59" and a legacy clip with an Euler curve for each.
struct LegacyEulerRig
{
    Orvel::GameObject* root = nullptr;
    // nodes[i] is the target of Euler curve i; BM_HandWrittenLegacy60EulerCurves pairs them by
    // index, so both lists must be filled in the same order.
    std::vector<Transform*> nodes;
    AnimationClip* clip = nullptr;

    LegacyEulerRig()
    {
        EnsureAnimatorForBenchmarks();
        root = NamedNode("Legacy", nullptr);
        clip = ProduceForSampling<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetLegacy(true);
        for (int i = 0; i < 60; ++i)
        {
            const std::string name = "N" + std::to_string(i);
            nodes.push_back(&NamedNode(name.c_str(), &root->GetComponentTransform())->GetComponentTransform());
            AnimationClip::Vector3Curve curve;
            curve.path = name.c_str();
            curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
            // The y end value differs per node, so the curves are not all equal: N0 ends at (10,
            // 0, 30) and N59 at (10, 59, 30).
            curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(10.0f, (float)i, 30.0f)));
            // The hand-written loop does not read this field but passes its own rotation order, so
            // a change here has to be carried over there by hand.
            curve.curve.m_RotationOrder = 4;
            clip->GetEulerCurves().push_back(curve);
        }
        root->Activate();
    }
    ~LegacyEulerRig()
    {
        DestroyObjectHighLevel(root, true);
        DestroyObjectHighLevel(clip, true);
    }
};
} // namespace

static void BM_SampleAnimationLegacy60EulerCurves(benchmark::State& state)
{
    LegacyEulerRig rig;
    float time = 0.0f;
    for (auto _ : state)
    {
        SampleAnimation(*rig.root, *rig.clip, time, 0);
        time = time < 0.9f ? time + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleAnimationLegacy60EulerCurves);

static void BM_HandWrittenLegacy60EulerCurves(benchmark::State& state)
{
    LegacyEulerRig rig;
    AnimationClip::Vector3Curves& curves = rig.clip->GetEulerCurves();
    float time = 0.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < curves.size(); ++i)
        {
            // The factor is pi / 180, turning the curve's degrees into radians: 30 degrees becomes
            // about 0.524.
            const Vector3f euler = curves[i].curve.EvaluateClamp(time) * 0.017453294f;
            // Unlike the loop for the 4-bone rig, this one sets no change bits and sends no
            // notification, so the baseline is curve evaluation, conversion and the store alone.
            rig.nodes[i]->m_LocalRotation = EulerToQuaternion(euler, math::kOrderZXY);
        }
        time = time < 0.9f ? time + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenLegacy60EulerCurves);

namespace
{
// Counts the avatar's nodes including node 0, and serves as the number of skinned bones as well.
const int kSkinBoneCount = 100;

/// An Animator over a flattened hierarchy whose avatar has a chain of 100 nodes, evaluated once so that
/// its global pose is ready, and bind poses for every bone.
struct SkinnedRig
{
    Orvel::GameObject* root = nullptr;
    Animator* animator = nullptr;
    Avatar* avatar = nullptr;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    // Maps skin bone k to an avatar node. The task receives a raw pointer to this data, so the
    // vector must not grow while a benchmark runs.
    std::vector<uint16_t> indices;
    // The same matrices as in the mesh's m_BindPose, kept for the hand-written loop.
    std::vector<Matrix4x4f> bindPoses;
    SharedMeshData* mesh = nullptr;

    SkinnedRig()
    {
        EnsureAnimatorForBenchmarks();
        root = NamedNode("Skinned", nullptr);
        // Backs the skeleton, the pose and the avatar constant while the avatar is being built.
        kinetra::memory::ChainedAllocator alloc(1 << 16);
        kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(kSkinBoneCount, 0, alloc);
        kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        Avatar::TOSMap tos;
        std::string path;
        for (int i = 0; i < kSkinBoneCount; ++i)
        {
            const std::string name = "J" + std::to_string(i);
            // Node 0 has the empty path, node 1 has "J1" and node 2 has "J1/J2": the root's name
            // is left out, and later nodes extend the previous path.
            path = i == 0 ? std::string() : (i == 1 ? name : path + "/" + name);
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_ID[i] = i == 0 ? 0u : kinetra::processCRC32(path.c_str());
            pose->m_X[i].t = i == 0 ? math::_float4(0, 0, 0, 0) : math::_float4(0.1f, 0.05f, 0, 0);
            // About 5 degrees around z relative to the parent, as 2 * asin(0.0436) is roughly
            // 0.087 radians. The chain curls, so the global matrices hold rotation as well as
            // translation.
            pose->m_X[i].q = math::_float4(0, 0, 0.0436f, 0.999f);
            tos[skeleton->m_ID[i]] = path.c_str();
            // The GameObjects are direct children of the root although the avatar's paths nest:
            // node 3 has the path "J1/J2/J3" while its GameObject J3 sits right under "Skinned".
            // Node 0 is the root itself and gets no GameObject.
            if (i != 0)
                NamedNode(name.c_str(), &root->GetComponentTransform());
        }
        avatar = ProduceForSampling<Avatar>(ClassTraits_Avatar::kClassID);
        avatar->SetAsset(kinetra::animation::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1,
                                                                  math::trsX(), alloc),
                         tos);
        // The skeleton and pose pointers come from this allocator and must not be used past this
        // point, so the reset has to follow SetAsset.
        alloc.Reset();
        clip = ProduceForSampling<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        AnimatorRigFixture::CompileTurn(*clip, "J1", 30.0f, true);
        controller = ProduceForSampling<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        AnimatorRigFixture::FillController(*controller, {clip});
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        root->Activate();
        animator = static_cast<Animator*>(AddComponentUnchecked(*root, ClassTraits_Animator::kClassID, nullptr, nullptr));
        animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(controller));
        animator->SetAvatarInternal(PPtr<Avatar>(avatar));
        // Tells the Animator that the transforms are flattened, in line with the sibling nodes
        // built above. It is set, like the controller and the avatar, before AwakeFromLoad.
        animator->SetHasTransformHierarchyInternal(false);
        animator->AwakeFromLoad(kDefaultAwakeFromLoad);
        // The single evaluation that produces the global pose ReadyPose looks for; without it the
        // skin matrix benchmarks would have no pose to read.
        animator->UpdateWithDelta(0.25f);
        mesh = new (kMemVertexData, 16, __FILE__, __LINE__) SharedMeshData(kMemVertexData);
        for (int k = 0; k < kSkinBoneCount; ++k)
        {
            // Bones refer to nodes in reverse: bone 0 uses node 99 and bone 99 uses node 0, so the
            // index table really has to be followed.
            indices.push_back((uint16_t)(kSkinBoneCount - 1 - k));
            Matrix4x4f bind;
            bind.SetTranslate(Vector3f(-0.1f * (float)k, 0.0f, 0.0f));
            mesh->m_BindPose.push_back(bind);
            bindPoses.push_back(bind);
        }
    }
    ~SkinnedRig()
    {
        // The mesh data is reference counted, so the fixture drops its own reference instead of
        // deleting the object.
        mesh->Release();
        DestroyObjectHighLevel(root, true);
        DestroyObjectHighLevel(controller, true);
        DestroyObjectHighLevel(clip, true);
        DestroyObjectHighLevel(avatar, true);
        GetDirectorManager().ExecuteStage(kStageRenderImage);
    }

    /// The Animator's own pose (null when it is not ready, which the benchmark reports as an error).
    const Matrix4x4f* ReadyPose()
    {
        // A pose handed out through temporary is freed here and reported as null, so callers get a
        // pointer into the Animator's own pose, which they must not free.
        kinetra::skeleton::SkeletonPoseAffine* temporary = nullptr;
        kinetra::skeleton::SkeletonPoseAffine* pose = animator->GetGlobalSpaceSkeletonPose(temporary);
        Animator::FreeGlobalSpaceSkeletonPose(temporary);
        // The cast relies on an affine element having the size and column layout of a Matrix4x4f.
        // The hand-written loop fills in the bottom row itself before it multiplies.
        return pose != nullptr && temporary == nullptr ? reinterpret_cast<const Matrix4x4f*>(pose->m_X.Get()) : nullptr;
    }
};
} // namespace

static void BM_AnimatorSkinMatrices100Bones(benchmark::State& state)
{
    SkinnedRig rig;
    if (rig.ReadyPose() == nullptr)
    {
        state.SkipWithError("the Animator's pose is not ready");
        return;
    }
    std::vector<Matrix4x4f> out(kSkinBoneCount);
    for (auto _ : state)
    {
        // Each iteration makes a new task and adds a mesh reference, and the loop gives back
        // neither: it relies on DoCalculateAnimatorSkinMatrices to take over both. The allocation
        // is therefore part of the measured time.
        CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(
            ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
        *task = CalculateSkinMatricesTask();
        task->animator = rig.animator;
        task->skeletonIndices = rig.indices.data();
        // The same node whose matrix the hand-written loop inverts as pose[1].
        task->rootIndex = 1;
        task->boneCount = kSkinBoneCount;
        task->sharedMeshData = rig.mesh;
        task->outMatrices = out.data();
        rig.mesh->AddRef();
        DoCalculateAnimatorSkinMatrices(task);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimatorSkinMatrices100Bones);

static void BM_HandWrittenSkinMatrices100Bones(benchmark::State& state)
{
    SkinnedRig rig;
    const Matrix4x4f* pose = rig.ReadyPose();
    if (pose == nullptr)
    {
        state.SkipWithError("the Animator's pose is not ready");
        return;
    }
    std::vector<Matrix4x4f> out(kSkinBoneCount);
    for (auto _ : state)
    {
        // The root bone's rigid inverse: orthonormal x and y from its first two columns.
        const Matrix4x4f& g = pose[1];
        const Vector3f c0 = g.GetColumn3(0);
        const Vector3f c1 = g.GetColumn3(1) - c0 * Dot(c0, g.GetColumn3(1));
        // The third axis comes from the cross product, so the pose's third column is not read and
        // the three axes form a right-handed set.
        const Vector3f x = c0 / Magnitude(c0), y = c1 / Magnitude(c1), z = Cross(x, y);
        const Vector3f t = g.GetPosition();
        Matrix4x4f inverse;
        const Vector3f axes[3] = {x, y, z};
        for (int r = 0; r < 3; ++r)
        {
            // The inverse of a rigid matrix is its transposed rotation with the translation
            // projected on each axis and negated. With x = (1, 0, 0) and t = (2, 0, 0), entry (0,
            // 3) becomes -2.
            inverse.Get(r, 0) = axes[r].x;
            inverse.Get(r, 1) = axes[r].y;
            inverse.Get(r, 2) = axes[r].z;
            inverse.Get(r, 3) = -Dot(axes[r], t);
        }
        for (int k = 0; k < kSkinBoneCount; ++k)
        {
            // A copy, because the bottom row is overwritten next and the Animator's pose must stay
            // as it is for later iterations.
            Matrix4x4f node = pose[rig.indices[k]];
            node.Get(3, 0) = node.Get(3, 1) = node.Get(3, 2) = 0.0f;
            node.Get(3, 3) = 1.0f;
            Matrix4x4f bone;
            // The order is fixed: a vertex passes through the bind pose first, then the node, then
            // the root bone's inverse.
            MultiplyMatrices4x4(&inverse, &node, &bone);
            MultiplyMatrices4x4(&bone, &rig.bindPoses[k], &out[k]);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenSkinMatrices100Bones);

namespace
{
/// 300 transforms: a root whose first child holds a skeleton of a 120-bone chain with a prop beside every
/// bone (240 nodes), then 58 unrelated transforms in chains of 7 below the root.
struct AvatarRootSearch
{
    Orvel::GameObject* root = nullptr;
    // Owns the skeleton's memory, so the skeleton lives as long as this struct and is not freed
    // separately.
    kinetra::memory::ChainedAllocator alloc{1 << 16};
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    int transformCount = 0;

    AvatarRootSearch()
    {
        EnsureAnimatorForBenchmarks();
        root = NamedNode("Searched", nullptr);
        Transform* holder = &NamedNode("Holder", &root->GetComponentTransform())->GetComponentTransform();
        transformCount = 2;
        const int chain = 120;
        // Node 0 plus a bone and a prop for each of the 120 links, 241 nodes in all. Node 0
        // corresponds to "Holder", since the hashed paths start below it.
        skeleton = kinetra::skeleton::CreateSkeleton(1 + 2 * chain, 0, alloc);
        std::string path;
        Transform* parent = holder;
        int node = 1;
        for (int i = 0; i < chain; ++i)
        {
            const std::string bone = "S" + std::to_string(i);
            const std::string prop = "P" + std::to_string(i);
            // Saved before path is extended, because the prop hangs beside the bone: for i = 1 the
            // bone is "S0/S1" and the prop "S0/P1".
            const std::string parentPath = path;
            path = path.empty() ? bone : path + "/" + bone;
            Transform* boneTransform = &NamedNode(bone.c_str(), parent)->GetComponentTransform();
            NamedNode(prop.c_str(), parent);
            // Bones take the odd indices and props the even ones after them, so the previous bone
            // is two back. For i = 2 the bone is node 5, the prop is node 6, and both have node 3
            // as parent.
            skeleton->m_Node[node].m_ParentId = i == 0 ? 0 : node - 2;
            skeleton->m_ID[node] = kinetra::processCRC32(path.c_str());
            const std::string propPath = parentPath.empty() ? prop : parentPath + "/" + prop;
            skeleton->m_Node[node + 1].m_ParentId = i == 0 ? 0 : node - 2;
            skeleton->m_ID[node + 1] = kinetra::processCRC32(propPath.c_str());
            node += 2;
            parent = boneTransform;
            transformCount += 2;
        }
        skeleton->m_Node[0].m_ParentId = -1;
        // 242 transforms exist by now, so 58 remain: eight chains of 7 and a last one of 2. Both
        // loops test the count, which stops the last chain at exactly 300.
        for (int c = 0; transformCount < 300; ++c)
        {
            Transform* chainParent = &root->GetComponentTransform();
            for (int d = 0; d < 7 && transformCount < 300; ++d, ++transformCount)
                chainParent = &NamedNode(("U" + std::to_string(c) + "_" + std::to_string(d)).c_str(), chainParent)
                                   ->GetComponentTransform();
        }
    }
    ~AvatarRootSearch() { DestroyObjectHighLevel(root, true); }
};
} // namespace

static void BM_FindAvatarRoot300Transforms(benchmark::State& state)
{
    AvatarRootSearch search;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAvatarRoot(search.skeleton, nullptr, search.root->GetComponentTransform(), true));
}
BENCHMARK(BM_FindAvatarRoot300Transforms);

static void BM_FullScanAvatarRoot300Transforms(benchmark::State& state)
{
    AvatarRootSearch search;
    for (auto _ : state)
    {
        // The list is rebuilt in every iteration, so gathering the transforms counts towards the
        // full scan's time.
        dynamic_array<Transform*> list(kMemTempAlloc);
        BuildTransformList(search.root->GetComponentTransform(), list);
        int best = 0;
        Transform* result = nullptr;
        for (Transform* transform : list)
        {
            const int score = HiearchyMatches(transform, search.skeleton, 0, kinetra::crc32());
            // The strict comparison keeps the first of several equal scores, and a score of 0
            // never wins, so result stays null when nothing matches.
            if (score > best)
            {
                best = score;
                result = transform;
            }
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FullScanAvatarRoot300Transforms);
