// Script callbacks inside the Animator's passes: the direction events are
// fired in, and callbacks that destroy or clear their Animator while the pass
// is running.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"

namespace
{
using animatortest::ZDegrees;

float FiredAtTime(const AnimationEvent& event, Orvel::Component&)
{
    return event.time;
}

/// Records the times of the events the Animators fire, and runs an action on each.
class AnimatorPassCallbackTest : public animatortest::AnimatorEventTest<float, &FiredAtTime>
{
protected:
    /// One frame of the Director's two passes over every Animator, delta seconds long.
    void FrameOf(float delta)
    {
        m_Time->m_ActiveTime.m_DeltaTime = delta;
        GetDirectorManager().OnAdvanceTime();
        Frame();
    }
};

// The direction is the sign bit of the clip's effective speed: a clip at
// -0.0 plays backwards like one at -1, so its clip times run from 1 - t back
// and its events fire latest first; at +0.0 it plays forwards. The graph's
// clock goes from 0.3 to 0.6: clip times 0.7 to 0.4 backwards, 0.3 to 0.6
// forwards. (The paused graph keeps the step the test gives it.)
TEST_F(AnimatorPassCallbackTest, EventsOfAClipPlayedAtSpeedMinusZeroFireInReverse)
{
    const struct
    {
        float timeScale;
        std::vector<float> fired;
    } cases[] = {
        {-0.0f, {0.65f, 0.5f, 0.45f}},
        {-1.0f, {0.65f, 0.5f, 0.45f}},
        {0.0f, {0.45f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.timeScale);
        AnimationClip& clip = Clip("Rest", "Shoulder/Arm", 45.0f);
        animatortest::AddEvents(clip, {0.1f, 0.45f, 0.5f, 0.65f, 0.8f});
        Animator& animator = AddAnimator(Rig(), nullptr);
        AnimationClipPlayable& playable = ClipGraph(clip);
        playable.m_TimeScale = c.timeScale;
        playable.m_StateInfo.speedMultiplier = 1.0f;
        animator.SetPlayable(&playable);
        animator.CreateObject();
        ASSERT_TRUE(animator.IsInitialized());
        // The clip's step of this update: 0.3 to 0.6 on the graph's clock.
        playable.SetPlayState(kPlayStatePaused);
        playable.m_PreviousTime = 0.3f;
        playable.m_Time = 0.6f;
        s_Fired.clear();
        animator.UpdateWithDelta(0.1f);
        EXPECT_EQ(c.fired, s_Fired);
    }
}

// Destroying the game object from an event is refused with the object code's
// message while the step runs (the object stays, and is written); the other
// Animator of the pass is written as well.
TEST_F(AnimatorPassCallbackTest, AnEventThatDestroysItsGameObjectIsRefusedAndThePassGoesOn)
{
    AnimationClip& clip = Clip("Rest", "Shoulder/Arm", 45.0f);
    animatortest::AddEvents(clip, {0.05f});
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &Controller({&clip}));
    Orvel::GameObject& other = Rig("Other");
    AddAnimator(other, &RestController());
    ASSERT_TRUE(animator.IsInitialized());
    const int rigID = rig.GetInstanceID();
    int calls = 0;
    s_Action = [&](Orvel::Component& source) {
        ++calls;
        DestroyObjectHighLevel(&source.GetGameObject());
    };
    ArmOf(rig).SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    {
        LogCapture log;
        FrameOf(0.1f);
        EXPECT_EQ(1, log.Count("Destroying GameObjects immediately is not permitted"));
    }
    EXPECT_EQ(1, calls);
    ASSERT_EQ(&rig, Object::IDToPointer(rigID));
    EXPECT_TRUE(animator.IsInitialized());
    EXPECT_NEAR(4.5f, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
    EXPECT_NEAR(4.5f, ZDegrees(ArmOf(other).GetLocalRotation()), 0.2f);
}

// An event that clears its Animator (its controller changed) makes the rest of
// the forward pass skip it: it leaves the pass cleared, its playables gone
// untouched. The IK pass then builds it again, as it builds any Animator not
// initialized, and writes it without an evaluation of this frame; the other
// Animator is evaluated and written as usual. The next frame plays it again.
TEST_F(AnimatorPassCallbackTest, AnEventThatClearsItsAnimatorIsSkippedByTheRestOfThePass)
{
    AnimationClip& clip = Clip("Rest", "Shoulder/Arm", 45.0f);
    animatortest::AddEvents(clip, {0.05f});
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &Controller({&clip}));
    Orvel::GameObject& other = Rig("Other");
    AddAnimator(other, &RestController());
    int calls = 0;
    s_Action = [&](Orvel::Component& source) {
        ++calls;
        MessageData data;
        source.GetGameObject().SendMessageAny(kDidModifyAnimatorController, data);
        EXPECT_FALSE(static_cast<Animator&>(source).IsInitialized());
    };
    m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
    GetDirectorManager().OnAdvanceTime();
    GetDirectorManager().ExecuteStage(kStageAnimationBegin);
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(animator.IsInitialized());
    GetDirectorManager().ExecuteStage(kStageAnimationEnd);
    EXPECT_TRUE(animator.IsInitialized());
    EXPECT_NEAR(0.0f, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.01f);
    EXPECT_NEAR(4.5f, ZDegrees(ArmOf(other).GetLocalRotation()), 0.2f);

    s_Action = nullptr;
    FrameOf(0.1f);
    EXPECT_EQ(1, calls);
    EXPECT_NEAR(4.5f, ZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
}

// Events fire only once every Animator of the pass is evaluated, in the
// list's order: the first rig's event sees the last rig's pose of this frame
// in its output already, then the last rig's event fires. The rig between
// them has no events. The same over a frame whose evaluation the workers
// run, one group per Animator.
TEST_F(AnimatorPassCallbackTest, EventsFireInListOrderAfterTheWholePassIsEvaluated)
{
    for (bool perAnimator : {false, true})
    {
        SCOPED_TRACE(perAnimator);
        Animator::SetScheduleOneGroupPerAnimator(perAnimator);
        AnimationClip& first = Clip("Rest", "Shoulder/Arm", 45.0f);
        animatortest::AddEvents(first, {0.05f});
        AnimationClip& last = Clip("Rest", "Shoulder/Arm", 45.0f);
        animatortest::AddEvents(last, {0.06f});
        Orvel::GameObject& firstRig = Rig("First");
        AddAnimator(firstRig, &Controller({&first}));
        Orvel::GameObject& middleRig = Rig("Middle");
        AddAnimator(middleRig, &RestController());
        Orvel::GameObject& lastRig = Rig("Last");
        Animator& lastAnimator = AddAnimator(lastRig, &Controller({&last}));
        // The arm's half-angle sine at 4.5 degrees, the clip's turn at 0.1 s.
        const float turned = std::sin(4.5f * 3.14159265f / 360.0f);
        auto lastIsEvaluated = [&]() {
            const kinetra::ValueArray* values = lastAnimator.GetAvatarDataSet().m_AvatarOutput->m_Values;
            for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
            {
                if (std::fabs(values->m_QuaternionValues[i].z - turned) < 1e-3f)
                    return true;
            }
            return false;
        };
        std::vector<std::string> sources;
        std::vector<bool> evaluated;
        s_Action = [&](Orvel::Component& source) {
            sources.push_back(source.GetGameObject().GetName());
            evaluated.push_back(lastIsEvaluated());
        };
        FrameOf(0.1f);
        EXPECT_EQ((std::vector<std::string>{"First", "Last"}), sources);
        EXPECT_EQ((std::vector<bool>{true, true}), evaluated);
        EXPECT_NEAR(4.5f, ZDegrees(ArmOf(middleRig).GetLocalRotation()), 0.2f);
        EXPECT_NEAR(4.5f, ZDegrees(ArmOf(lastRig).GetLocalRotation()), 0.2f);
        s_Action = nullptr;
        DestroyObjectHighLevel(&firstRig);
        DestroyObjectHighLevel(&middleRig);
        DestroyObjectHighLevel(&lastRig);
        Animator::SetScheduleOneGroupPerAnimator(false);
    }
}
}
