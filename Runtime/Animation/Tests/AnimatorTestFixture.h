/*
 * Builds a three-transform hierarchy in code together with the assets that animate it, and keeps
 * the global state the tests touch from carrying over between them. SetUp puts a fresh TimeManager
 * into the manager context and TearDown puts the former one back. In between, a test makes a rig,
 * a controller and perhaps an avatar, joins them through AddAnimator and runs the passes with
 * Frame. The event fixture layered on top installs a hook for fired events and keeps what it
 * catches in statics, because the hook is a plain function.
 */
#pragma once

// The fixture of the Animator tests: a small rig, its clips, controllers and
// avatar, Animators on it and graphs the tear-down destroys, worker threads and
// a time manager.

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace animatortest
{
/// Gives the clip runtime events at these times, each with no function.
inline void AddEvents(AnimationClip& clip, std::initializer_list<float> times)
{
    std::vector<AnimationEvent> events;
    for (float time : times)
    {
        AnimationEvent event;
        event.time = time;
        events.push_back(event);
    }
    clip.SetRuntimeEvents(events.data(), events.size());
}

/// A rig "Rig" with "Shoulder" at (0, 1, 0) holding "Arm" at (1, 0, 0), the clips and controllers an
/// Animator on it plays, worker threads and a time manager.
class AnimatorTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // TearDown leaves the queue running, so later tests reuse it; the count of 3 applies only
        // when no queue existed yet.
        if (!JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(3);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        // Runs once the new time manager is in the context, so the stage sees m_Time and not the
        // former manager.
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        // The counters are static; zeroing them last keeps earlier tests and the stage just run
        // out of a test's counts.
        Animator::GetPassStatistics() = Animator::PassStatistics{0, 0, 0};
    }
    void TearDown() override
    {
        // The base goes first, while the graphs and m_Time still exist.
        GameObjectTest::TearDown();
        for (AnimationPlayable* playable : m_Graphs)
        {
            // Resources must go before the playable itself does. Both calls recurse, so one entry
            // stands for a whole graph, and the allocator has to be the one ClipGraph constructed
            // with.
            playable->DeallocateResourcesRecursive();
            playable->DestroyRecursive(m_GraphAlloc);
        }
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        // The context must stop pointing at m_Time before it is destroyed, or it would hold a
        // dangling pointer.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        // A static switch: a test that turned it on would otherwise change how the next one
        // schedules.
        Animator::SetScheduleOneGroupPerAnimator(false);
    }

    // The active flag reaches only the root object. Names and nesting must match the path
    // "Shoulder/Arm" used by RestController and RigAvatar. Positions are local, so with no
    // rotation or scale Arm sits at (1, 1, 0) from the root.
    Orvel::GameObject& Rig(const char* name = "Rig", bool active = true)
    {
        Orvel::GameObject& rig = NewGameObject(name, active);
        Orvel::GameObject& shoulder = NewGameObject("Shoulder");
        Orvel::GameObject& arm = NewGameObject("Arm");
        Attach(shoulder, rig);
        Attach(arm, shoulder);
        shoulder.GetComponentTransform().SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
        arm.GetComponentTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
        return rig;
    }
    static Transform& Child(Orvel::GameObject& rig, size_t index)
    {
        return rig.GetComponentTransform().GetChild(index);
    }
    // Relies on Rig attaching Shoulder as the root's first child and Arm as Shoulder's first.
    static Transform& ArmOf(Orvel::GameObject& rig) { return Child(rig, 0).GetChild(0); }

    AnimationClip& Clip(const char* name, const char* path, float degrees, bool withPosition = false)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetName(name);
        return AnimatorRigFixture::CompileTurn(*clip, path, degrees, true, 1.0f, withPosition);
    }
    AnimatorController& Controller(const std::vector<AnimationClip*>& clips)
    {
        AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        AnimatorRigFixture::FillController(*controller, clips, "Lift");
        // Woken only after FillController, so waking finds the controller's content in place.
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        return *controller;
    }
    AnimatorController& RestController() { return Controller({&Clip("Rest", "Shoulder/Arm", 45.0f)}); }

    /// The rig's avatar: the four nodes identified by their paths' checksums (and a root motion node, or -1).
    Avatar& RigAvatar(int rootMotionNode = -1)
    {
        // Holds the skeleton, pose and avatar constant only while the avatar is built; none of
        // these pointers may be used after the Reset below.
        kinetra::memory::ChainedAllocator alloc(4096);
        const char* const paths[] = {"", "Shoulder", "Shoulder/Arm"};
        kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(3, 0, alloc);
        kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        Avatar::TOSMap tos;
        for (int i = 0; i < 3; ++i)
        {
            // Makes a chain: the root gets parent -1, Shoulder 0 and Arm 1.
            skeleton->m_Node[i].m_ParentId = i - 1;
            // The checksum covers the whole path, "Shoulder/Arm" and not "Arm"; the root takes 0
            // directly.
            skeleton->m_ID[i] = i == 0 ? 0u : kinetra::processCRC32(paths[i]);
            // These repeat the local positions set in Rig, so a change there needs one here.
            pose->m_X[i].t = i == 0 ? math::_float4(0, 0, 0, 0) : (i == 1 ? math::_float4(0, 1, 0, 0) : math::_float4(1, 0, 0, 0));
            tos[skeleton->m_ID[i]] = paths[i];
        }
        Avatar* avatar = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
        avatar->SetAsset(kinetra::animation::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr,
                                                                  rootMotionNode, math::trsX(), alloc),
                         tos);
        alloc.Reset();
        return *avatar;
    }

    /// An Animator on go with the controller (or none) and the avatar (or none), then woken.
    Animator& AddAnimator(Orvel::GameObject& go, RuntimeAnimatorController* controller, Avatar* avatar = nullptr,
                          Animator::CullingMode culling = Animator::kCullingNone)
    {
        Animator* animator =
            static_cast<Animator*>(AddComponentUnchecked(go, ClassTraits_Animator::kClassID, nullptr, nullptr));
        // All three settings precede AwakeFromLoad, so the Animator wakes with them complete.
        animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(controller));
        animator->SetAvatarInternal(PPtr<Avatar>(avatar));
        animator->SetCullingModeInternal(culling);
        animator->AwakeFromLoad(kDefaultAwakeFromLoad);
        return *animator;
    }

    // The fixture owns the returned playable and TearDown destroys it, so a test must not.
    AnimationClipPlayable& ClipGraph(AnimationClip& clip)
    {
        AnimationClipPlayable* playable = m_GraphAlloc.Construct<AnimationClipPlayable>();
        playable->SetClip(&clip);
        m_Graphs.push_back(playable);
        return *playable;
    }

    /// The two passes of a frame as the Director runs them.
    static void Frame()
    {
        // Begin has to precede end. The clock is not set here, so a test that needs a time step
        // sets it on m_Time.
        GetDirectorManager().ExecuteStage(kStageAnimationBegin);
        GetDirectorManager().ExecuteStage(kStageAnimationEnd);
    }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    kinetra::test::CountingAllocator m_GraphAlloc;
    std::vector<AnimationPlayable*> m_Graphs;
};

/// The turn of a rotation about z, in degrees.
inline float ZDegrees(const Quaternionf& q)
{
    // A turn by a about z has z = sin(a/2) and w = cos(a/2), hence the doubling: for 90 degrees
    // both are about 0.7071, atan2 gives 45 and the result is 90. It holds only for pure z
    // rotations. The negated quaternion is the same rotation but reads 360 degrees apart, 45
    // becoming -315.
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
}

/// AnimatorTest with the events the Animators fire caught: each is recorded in s_Fired as EntryOf makes it,
/// then handed to the action a test sets in s_Action.
template<class Entry, Entry (*EntryOf)(const AnimationEvent&, Orvel::Component&)>
class AnimatorEventTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        // Statics outlive the fixture object, so entries of the previous test are dropped before
        // the hook is installed.
        s_Fired.clear();
        s_Action = nullptr;
        SetFireEventFunction(&Record);
    }
    void TearDown() override
    {
        // Unhooked before the base tear-down, so events fired during it are not recorded and
        // cannot reach an action whose captures are gone.
        SetFireEventFunction(nullptr);
        s_Action = nullptr;
        AnimatorTest::TearDown();
    }

    static bool Record(AnimationEvent& event, Orvel::Component& source, AnimationState*, AnimatorStateInfo*,
                       AnimatorClipInfo*)
    {
        // The entry is made before the action runs, so it shows the source as it was when the
        // event fired, even if the action changes it. Events the action itself sets off are
        // recorded after this one.
        s_Fired.push_back(EntryOf(event, source));
        if (s_Action)
            s_Action(source);
        return true;
    }

    // Each instantiation of the template has its own pair of statics, so fixtures with different
    // entry types do not share records.
    static inline std::vector<Entry> s_Fired;
    static inline std::function<void(Orvel::Component&)> s_Action;
};
}
