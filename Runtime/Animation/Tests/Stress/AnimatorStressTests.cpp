// Two Animators on disjoint hierarchies through many frames of the Director's
// two animation stages, their evaluation and hierarchy writes on worker
// threads. Under ThreadSanitizer the passes must run without a report; in
// every run each arm ends where its clip puts it and no transform is left
// with a change its listeners were not told of.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
class AnimatorStress : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        if (!JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(4);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->m_ActiveTime.m_DeltaTime = 0.001f;
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
    }

    /// "Rig" > "Shoulder" > "Arm" with an Animator playing a turn of the arm by degrees a second.
    Transform& AnimatedArm(float degrees)
    {
        Orvel::GameObject& rig = NewGameObject("Rig");
        Orvel::GameObject& shoulder = NewGameObject("Shoulder");
        Orvel::GameObject& arm = NewGameObject("Arm");
        Attach(shoulder, rig);
        Attach(arm, shoulder);
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        AnimatorRigFixture::CompileTurn(*clip, "Shoulder/Arm", degrees, true);
        AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        AnimatorRigFixture::FillController(*controller, {clip});
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        Animator* animator =
            static_cast<Animator*>(AddComponentUnchecked(rig, ClassTraits_Animator::kClassID, nullptr, nullptr));
        animator->SetControllerInternal(PPtr<RuntimeAnimatorController>(controller));
        animator->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(animator->IsInitialized());
        return arm.GetComponentTransform();
    }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};

float ZDegrees(const Quaternionf& q)
{
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
}
}

TEST_F(AnimatorStress, TwoAnimatorsOnDisjointHierarchiesRunThePassesOnWorkersForManyFrames)
{
    Transform& slow = AnimatedArm(20.0f);
    Transform& fast = AnimatedArm(40.0f);
    const int frames = 500;
    for (int frame = 0; frame < frames; ++frame)
    {
        GetDirectorManager().OnAdvanceTime();
        GetDirectorManager().ExecuteStage(kStageAnimationBegin);
        GetDirectorManager().ExecuteStage(kStageAnimationEnd);
        ASSERT_EQ(0, slow.m_PendingChangeMask) << frame;
        ASSERT_EQ(0, fast.m_PendingChangeMask) << frame;
    }
    // Half a second of a looping one-second clip: both arms half way, the fast one twice as far.
    const float slowAngle = ZDegrees(slow.GetLocalRotation());
    const float fastAngle = ZDegrees(fast.GetLocalRotation());
    EXPECT_GT(slowAngle, 5.0f);
    EXPECT_NEAR(2.0f * slowAngle, fastAngle, 0.5f);
}
