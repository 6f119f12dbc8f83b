/*
 * Compares reading a human pose through a handler with running the retargeting step alone. Both
 * benchmarks share one rig and avatar, built on first use. The first goes through the handler with
 * the rig's root transform, while the second takes the avatar's human data, prepares its skeleton
 * poses before the loop and calls RetargetFrom directly.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanPoseHandler.h"
#include "Runtime/Animation/Tests/HumanRigFixture.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/Retarget.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/Transform.h"

// HumanPoseHandler::GetHumanPose of a humanoid built at run time against
// RetargetFrom called directly on a human skeleton pose read beforehand: the
// difference is the handler's reading of the transforms and its pose copies.

namespace
{
using namespace kinetra;

// Builds the transform hierarchy first and the avatar from it afterwards. There is no destructor,
// so the objects stay alive for the rest of the process.
struct PoseHandlerBench
{
    Orvel::GameObject* root = nullptr;
    Avatar* avatar = nullptr;

    PoseHandlerBench()
    {
        // Comes before the first game object is created, as the objects below depend on the object
        // model.
        EnsureObjectModelForBenchmarks();
        root = NewBenchmarkGameObject();
        root->SetName("Root");
        HumanDescription description;
        MakeHumanRig(root->GetComponentTransform(), description,
                     [](const char* name, Transform& parent, const Vector3f& position) -> Transform& {
                         Orvel::GameObject* go = NewBenchmarkGameObject();
                         go->SetName(name);
                         Transform& transform = go->GetComponentTransform();
                         // The parent is set before the local position, so the position given is
                         // relative to that parent.
                         transform.SetParent(&parent, Transform::kKeepLocalPose);
                         transform.SetLocalPosition(position);
                         return transform;
                     },
                     true);
        avatar = static_cast<Avatar*>(
            Object::Produce(ClassTraits_Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->Reset();
        AvatarBuilder::Options options;
        options.avatarType = kHumanoid;
        options.readTransform = true;
        AvatarBuilder::BuildAvatar(*avatar, *root, false, description, options);
    }
};

// A local static is built when a benchmark first asks for it, not during static initialization,
// and only once, however often the benchmarks are called.
PoseHandlerBench& GetPoseHandlerBench()
{
    static PoseHandlerBench bench;
    return bench;
}

void BM_HumanPoseHandlerGetHumanPose(benchmark::State& state)
{
    PoseHandlerBench& bench = GetPoseHandlerBench();
    HumanPoseHandler handler(bench.avatar, &bench.root->GetComponentTransform());
    // GetHumanPose gets a bare pointer without a length, so the vector is sized by the handler's
    // own constant.
    std::vector<float> muscles(HumanPoseHandler::kMuscleCount);
    Vector3f position;
    Quaternionf rotation;
    for (auto _ : state)
    {
        handler.GetHumanPose(position, rotation, muscles.data());
        benchmark::DoNotOptimize(muscles.data());
    }
}
BENCHMARK(BM_HumanPoseHandlerGetHumanPose);

void BM_RetargetFromReadPose(benchmark::State& state)
{
    PoseHandlerBench& bench = GetPoseHandlerBench();
    const animation::AvatarConstant& constant = *bench.avatar->GetAsset();
    const human::Human* human = constant.m_Human.Get();
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    memory::KinetraAllocator alloc(kMemAnimation);
    std::vector<skeleton::SkeletonPose*> poses;
    // Five poses for the same skeleton: poses[0] is the input, the other four are passed to
    // RetargetFrom as further skeleton poses. They are created here to keep allocation out of the
    // timed loop.
    for (int i = 0; i < 5; ++i)
        poses.push_back(skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, alloc));
    // The input is the pose stored with the human, copied once, so no transform is read in the
    // loop.
    skeleton::SkeletonPoseCopy(human->m_SkeletonPose.Get(), poses[0]);
    for (auto _ : state)
    {
        // Constructed in each iteration, so its initialization is part of the time.
        human::HumanPose pose;
        human::RetargetFrom(human, poses[0], &pose, poses[1], poses[2], poses[3], poses[4], nullptr);
        benchmark::DoNotOptimize(pose.m_DoFArray);
    }
    // The poses are plain pointers that the vector doesn't free; they go back to the allocator
    // that made them, while it still exists.
    for (skeleton::SkeletonPose* pose : poses)
        skeleton::DestroySkeletonPose(pose, alloc);
}
BENCHMARK(BM_RetargetFromReadPose);
}
