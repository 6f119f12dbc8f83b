#pragma once

// Generic rigs with an Animator each, for the Animator benchmarks: a chain of
// bones below "Rig", one clip turning one path (optionally moving it too) in
// the one-state controller of the rig fixture, and per rig a Director clock
// advanced by one frame with the job the passes take.

#include <functional>
#include <initializer_list>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/Transform.h"

/// The object model with the animation classes and worker threads (the benchmark program installs no module
/// table and starts no job queue).
inline void EnsureAnimatorForBenchmarks()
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

struct AnimatorBenchmarkRigs
{
    std::vector<Orvel::GameObject*> roots;
    /// The first bone of each rig.
    std::vector<Transform*> bones;
    std::vector<Animator*> animators;
    std::vector<PlayableController*> controllers;
    std::vector<DirectorJob> jobs;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;

    /// count rigs of the bones (each at (1, 0, 0) of its parent) whose clip turns clipPath; prepare runs on each
    /// woken Animator.
    AnimatorBenchmarkRigs(int count, std::initializer_list<const char*> boneNames, const char* clipPath,
                          bool withPosition, const std::function<void(Animator&)>& prepare)
    {
        EnsureAnimatorForBenchmarks();
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        AnimatorRigFixture::CompileTurn(*clip, clipPath, 45.0f, true, 1.0f, withPosition);
        controller = static_cast<AnimatorController*>(
            Object::Produce(ClassTraits_AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        AnimatorRigFixture::FillController(*controller, {clip});
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        for (int r = 0; r < count; ++r)
        {
            Orvel::GameObject* root = NewBenchmarkGameObject();
            root->SetName("Rig");
            Transform* parent = &root->GetComponentTransform();
            for (const char* name : boneNames)
            {
                Orvel::GameObject* bone = NewBenchmarkGameObject();
                bone->SetName(name);
                bone->GetComponentTransform().SetParent(parent, Transform::kKeepLocalPose);
                bone->GetComponentTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
                if (parent == &root->GetComponentTransform())
                    bones.push_back(&bone->GetComponentTransform());
                parent = &bone->GetComponentTransform();
            }
            root->Activate();
            Animator* animator = static_cast<Animator*>(
                AddComponentUnchecked(*root, ClassTraits_Animator::kClassID, nullptr, nullptr));
            animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(controller));
            animator->AwakeFromLoad(kDefaultAwakeFromLoad);
            prepare(*animator);
            roots.push_back(root);
            animators.push_back(animator);
            // The Director's clock of each rig, advanced by a frame.
            PlayableController* clock = new PlayableController();
            clock->Tick(0.02f);
            controllers.push_back(clock);
            jobs.push_back(DirectorJob{clock, animator, 0, animator->GetBoundPlayable(), 0});
        }
    }
    ~AnimatorBenchmarkRigs()
    {
        for (Orvel::GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        for (PlayableController* clock : controllers)
            delete clock;
        DestroyObjectHighLevel(controller, true);
        DestroyObjectHighLevel(clip, true);
        GetDirectorManager().ExecuteStage(kStageRenderImage);
    }
    AnimatorBenchmarkRigs(const AnimatorBenchmarkRigs&) = delete;
    AnimatorBenchmarkRigs& operator=(const AnimatorBenchmarkRigs&) = delete;

    /// The FK pass, then the IK pass, as the Director calls them.
    void UpdateAvatars()
    {
        Animator::UpdateAvatars(jobs.data(), jobs.size(), true, false, false);
        Animator::UpdateAvatars(jobs.data(), jobs.size(), false, true, false);
    }
};
