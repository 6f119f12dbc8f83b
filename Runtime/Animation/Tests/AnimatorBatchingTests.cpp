// How the passes hand their Animators to the workers must not show in what
// the Animators do: the same Animators, played frame by frame with one job
// group per Animator and with the Animators of a step shared out in runs,
// fire the same events in the same order, take the same states and write
// the same poses: with one Animator, with a few (a step short enough for
// the calling thread) and with more than one thread's share (runs on the
// workers).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// What one Animator showed after one frame.
struct AnimatorFrame
{
    int stateHash;
    float normalizedTime;
    Quaternionf armRotation;
    Vector3f armPosition;
};

/// One event as the pass fired it: the Animator's index among the rigs and the event's time.
struct FiredEvent
{
    int animator;
    float time;
    bool operator==(const FiredEvent& other) const { return animator == other.animator && time == other.time; }
};

std::ostream& operator<<(std::ostream& out, const FiredEvent& event)
{
    return out << "(" << event.animator << ", " << event.time << ")";
}

class AnimatorBatchingTest : public animatortest::AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        s_Fired.clear();
        s_Animators.clear();
        SetFireEventFunction(&Record);
    }
    void TearDown() override
    {
        SetFireEventFunction(nullptr);
        s_Animators.clear();
        AnimatorTest::TearDown();
    }

    static bool Record(AnimationEvent& event, Orvel::Component& source, AnimationState*, AnimatorStateInfo*,
                       AnimatorClipInfo*)
    {
        int index = -1;
        for (size_t i = 0; i < s_Animators.size(); ++i)
            if (s_Animators[i] == &source)
                index = (int)i;
        s_Fired.push_back(FiredEvent{index, event.time});
        return true;
    }

    /// count rigs, each playing a controller of a resting and a raising clip (both with events) at its own
    /// speed; every third one switches to "Raise" in frame 3. Returns per frame what each Animator showed, and
    /// the events fired over all frames.
    std::vector<std::vector<AnimatorFrame>> Play(int count, bool groupPerAnimator, std::vector<FiredEvent>& fired)
    {
        AnimationClip& rest = Clip("Rest", "Shoulder/Arm", 45.0f, true);
        animatortest::AddEvents(rest, {0.05f, 0.3f, 0.55f, 0.9f});
        AnimationClip& raise = Clip("Raise", "Shoulder/Arm", 90.0f);
        animatortest::AddEvents(raise, {0.0f, 0.1f, 0.4f});
        AnimatorController& controller = Controller({&rest, &raise});
        std::vector<Orvel::GameObject*> rigs;
        s_Animators.clear();
        for (int i = 0; i < count; ++i)
        {
            Orvel::GameObject& rig = Rig("Rig");
            Animator& animator = AddAnimator(rig, &controller);
            animator.SetSpeed(0.5f + 0.125f * (float)(i % 9));
            rigs.push_back(&rig);
            s_Animators.push_back(&animator);
        }
        Animator::SetScheduleOneGroupPerAnimator(groupPerAnimator);
        s_Fired.clear();
        const int lift = (int)kinetra::processCRC32("Lift");
        std::vector<std::vector<AnimatorFrame>> frames;
        for (int frame = 0; frame < 8; ++frame)
        {
            if (frame == 3)
                for (int i = 0; i < count; i += 3)
                    s_Animators[(size_t)i]->SetFloat(lift, 1.0f);
            m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
            GetDirectorManager().OnAdvanceTime();
            Frame();
            std::vector<AnimatorFrame> shown;
            for (int i = 0; i < count; ++i)
            {
                AnimatorStateInfo info{};
                EXPECT_TRUE(s_Animators[(size_t)i]->GetAnimatorStateInfo(0, kCurrentState, info));
                Transform& arm = ArmOf(*rigs[(size_t)i]);
                shown.push_back(AnimatorFrame{info.fullPathHash, info.normalizedTime, arm.GetLocalRotation(),
                                              arm.GetLocalPosition()});
            }
            frames.push_back(shown);
        }
        Animator::SetScheduleOneGroupPerAnimator(false);
        fired = s_Fired;
        for (Orvel::GameObject* rig : rigs)
            DestroyObjectHighLevel(rig);
        s_Animators.clear();
        return frames;
    }

    static inline std::vector<FiredEvent> s_Fired;
    static inline std::vector<Animator*> s_Animators;
};

TEST_F(AnimatorBatchingTest, AnimatorsSharedOutInRunsDoWhatAGroupPerAnimatorDoes)
{
    const int raiseHash = (int)kinetra::processCRC32("Base Layer.Raise");
    for (int count : {1, 3, 40, 130, 1200})
    {
        SCOPED_TRACE(count);
        std::vector<FiredEvent> alone;
        const std::vector<std::vector<AnimatorFrame>> reference = Play(count, true, alone);
        std::vector<FiredEvent> shared;
        const std::vector<std::vector<AnimatorFrame>> frames = Play(count, false, shared);
        // The events of each frame come Animator after Animator, in the order of the rigs.
        EXPECT_EQ(alone, shared);
        ASSERT_FALSE(alone.empty());
        ASSERT_EQ(reference.size(), frames.size());
        for (size_t frame = 0; frame < frames.size(); ++frame)
        {
            for (size_t i = 0; i < (size_t)count; ++i)
            {
                SCOPED_TRACE(testing::Message() << "frame " << frame << ", Animator " << i);
                const AnimatorFrame& want = reference[frame][i];
                const AnimatorFrame& got = frames[frame][i];
                EXPECT_EQ(want.stateHash, got.stateHash);
                EXPECT_EQ(want.normalizedTime, got.normalizedTime);
                EXPECT_EQ(want.armRotation.x, got.armRotation.x);
                EXPECT_EQ(want.armRotation.y, got.armRotation.y);
                EXPECT_EQ(want.armRotation.z, got.armRotation.z);
                EXPECT_EQ(want.armRotation.w, got.armRotation.w);
                EXPECT_EQ(want.armPosition.y, got.armPosition.y);
            }
        }
        // The switch happened, and the Animators did not all play alike.
        EXPECT_EQ(raiseHash, frames.back()[0].stateHash);
        if (count > 1)
        {
            EXPECT_NE(raiseHash, frames.back()[1].stateHash);
            EXPECT_NE(frames.back()[0].armRotation.z, frames.back()[1].armRotation.z);
        }
    }
}
} // namespace
