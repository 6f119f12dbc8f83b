#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"

// The Animator's evaluation pipeline (UpdateAvatars with the FK pass, then
// the IK pass, as the Director calls them) over generic rigs of 4 bones, each
// playing one state of one clip that turns its first bone (an Euler rotation)
// and moves it (a position curve):
// - 200 rigs against a hand-written loop that evaluates the same curves at the
//   same time, writes the same local rotations and positions and sends the
//   same transform notifications per rig;
// - 500 rigs scheduled in batches (one job group per step) against the same
//   work scheduled as one job group per Animator.
// Read as ratios of the times.

namespace
{
/// The object model with the animation classes and worker threads (the benchmark program installs no module
/// table and starts no job queue).
void EnsureAnimatorPipelineForBenchmarks()
{
    EnsureObjectModelForBenchmarks();
    if (Object::ClassIDToRTTI(ClassTraits_AnimationClip::kClassID) == nullptr)
    {
        RegisterModuleClasses_Animation();
        Object::InitializeAllClasses();
    }
    static bool initialized = false;
    if (!initialized)
    {
        Animator::InitializeClass();
        Orvel::GameObject::InitializeMessageHandlers();
        initialized = true;
    }
    if (!JobQueueCreated())
        CreateJobQueueWithWorkerCountForTests(3);
}

/// Rigs "Rig" > "B1" > "B2" > "B3", each with an Animator playing the one-state controller of one clip.
struct AnimatorRigs
{
    std::vector<Orvel::GameObject*> roots;
    std::vector<Transform*> bones;
    std::vector<Animator*> animators;
    std::vector<PlayableController*> controllers;
    std::vector<DirectorJob> jobs;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;

    explicit AnimatorRigs(int count)
    {
        EnsureAnimatorPipelineForBenchmarks();
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        AnimatorRigFixture::CompileTurn(*clip, "B1", 45.0f, true, 1.0f, true);
        controller = static_cast<AnimatorController*>(
            Object::Produce(ClassTraits_AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        AnimatorRigFixture::FillController(*controller, {clip});
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        for (int r = 0; r < count; ++r)
        {
            Orvel::GameObject* root = NewBenchmarkGameObject();
            root->SetName("Rig");
            Transform* parent = &root->GetComponentTransform();
            for (const char* name : {"B1", "B2", "B3"})
            {
                Orvel::GameObject* bone = NewBenchmarkGameObject();
                bone->SetName(name);
                bone->GetComponentTransform().SetParent(parent, Transform::kKeepLocalPose);
                bone->GetComponentTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
                parent = &bone->GetComponentTransform();
                if (std::string(name) == "B1")
                    bones.push_back(parent);
            }
            root->Activate();
            Animator* animator = static_cast<Animator*>(
                AddComponentUnchecked(*root, ClassTraits_Animator::kClassID, nullptr, nullptr));
            animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(controller));
            animator->AwakeFromLoad(kDefaultAwakeFromLoad);
            // One update of the controller, so that its state plays the clip.
            animator->UpdateWithDelta(0.0f);
            roots.push_back(root);
            animators.push_back(animator);
            // The Director's clock of each rig, advanced by a frame.
            PlayableController* clock = new PlayableController();
            clock->Tick(0.02f);
            controllers.push_back(clock);
            jobs.push_back(DirectorJob{clock, animator, 0, animator->GetBoundPlayable(), 0});
        }
    }
    ~AnimatorRigs()
    {
        for (Orvel::GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        for (PlayableController* clock : controllers)
            delete clock;
        DestroyObjectHighLevel(controller, true);
        DestroyObjectHighLevel(clip, true);
        GetDirectorManager().ExecuteStage(kStageRenderImage);
    }

    void UpdateAvatars()
    {
        Animator::UpdateAvatars(jobs.data(), jobs.size(), true, false, false);
        Animator::UpdateAvatars(jobs.data(), jobs.size(), false, true, false);
    }
};

void ReportPerRig(benchmark::State& state, int rigs)
{
    state.counters["time_per_rig"] =
        benchmark::Counter(rigs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_AnimatorUpdateAvatars200Rigs(benchmark::State& state)
{
    AnimatorRigs rigs(200);
    for (auto _ : state)
    {
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 200);
}
BENCHMARK(BM_AnimatorUpdateAvatars200Rigs)->UseRealTime();

static void BM_HandWrittenRigLoop200Rigs(benchmark::State& state)
{
    AnimatorRigs rigs(200);
    // The clip's curves: the Euler z from 0 to 45 degrees and the position y from 0 to 1, over one second;
    // the other axes stay 0 and are evaluated as well, as the clip holds them.
    const AnimationCurve zero = kinetra::test::LineCurve(0.0f, 0.0f);
    const AnimationCurve turn = kinetra::test::LineCurve(0.0f, 45.0f);
    const AnimationCurve lift = kinetra::test::LineCurve(0.0f, 1.0f);
    const float time = 0.0f;
    const float toRadians = 3.14159265f / 180.0f;
    for (auto _ : state)
    {
        for (size_t r = 0; r < rigs.bones.size(); ++r)
        {
            Transform& bone = *rigs.bones[r];
            const Vector3f euler(zero.Evaluate(time), zero.Evaluate(time), turn.Evaluate(time));
            const Vector3f position(zero.Evaluate(time), lift.Evaluate(time), zero.Evaluate(time));
            bone.m_LocalRotation = EulerToQuaternion(euler * toRadians, math::kOrderZXY);
            bone.m_PendingChangeMask |= Transform::kChangedRotation;
            bone.m_LocalPosition = position;
            bone.m_PendingChangeMask |= Transform::kChangedPosition;
            rigs.roots[r]->GetComponentTransform().SendTransformChangedToModifiedTransforms();
        }
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 200);
}
BENCHMARK(BM_HandWrittenRigLoop200Rigs)->UseRealTime();

static void BM_AnimatorUpdateAvatars500RigsBatched(benchmark::State& state)
{
    AnimatorRigs rigs(500);
    Animator::SetScheduleOneGroupPerAnimator(false);
    for (auto _ : state)
    {
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 500);
}
BENCHMARK(BM_AnimatorUpdateAvatars500RigsBatched)->UseRealTime();

static void BM_AnimatorUpdateAvatars500RigsGroupPerAnimator(benchmark::State& state)
{
    AnimatorRigs rigs(500);
    Animator::SetScheduleOneGroupPerAnimator(true);
    for (auto _ : state)
    {
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    Animator::SetScheduleOneGroupPerAnimator(false);
    ReportPerRig(state, 500);
}
BENCHMARK(BM_AnimatorUpdateAvatars500RigsGroupPerAnimator)->UseRealTime();
