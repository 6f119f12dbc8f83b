// What each Animator's own state is in the passes' loops: a change made by
// the game between two frames, between the two passes of a frame or inside an
// event callback of another Animator of the pass is seen by the first pass
// that comes after it, and undoing it is seen the same way; a list whose
// Animators were never culled takes a culled one from the frame it is culled
// in, and gives it back when it is seen again.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"

namespace
{
using animatortest::ZDegrees;

std::string FiredByName(const AnimationEvent&, Orvel::Component& source)
{
    return source.GetGameObject().GetName();
}

/// Frames of 0.05 s over rigs whose clips turn the arm 45 degrees a second; the events the Animators fire
/// are recorded by their game object's name, and an action runs on each.
class AnimatorPassLoopTest : public animatortest::AnimatorEventTest<std::string, &FiredByName>
{
protected:
    static constexpr float kDelta = 0.05f;

    /// A clip of the turn with an event in the middle of every frame (none: without events).
    AnimationClip& FrameEventClip(bool withEvents)
    {
        AnimationClip& clip = Clip("Turn", "Shoulder/Arm", 45.0f);
        if (!withEvents)
            return clip;
        std::vector<AnimationEvent> events;
        for (int i = 0; i < 20; ++i)
        {
            AnimationEvent event;
            event.time = kDelta * ((float)i + 0.5f);
            events.push_back(event);
        }
        clip.SetRuntimeEvents(events.data(), events.size());
        return clip;
    }
};

/// Where a change is made in the frame it is made in.
enum ChangePoint
{
    kBetweenFrames,
    kBetweenPasses,
    kInAnEventOfTheFirstRig
};
}

// Three rigs (First, Middle, Last) played for two frames; then Middle's own
// state is changed, two frames later changed back, at the same point of the
// frame each time. First fires an event every frame (the callback point);
// Last is never changed. Each frame shows whether Middle's arm was written
// (it is put back to rest before the frame), how far its pose went, whether
// it fired its events, and each Animator's speed in its controller input
// after each pass.
TEST_F(AnimatorPassLoopTest, AChangeOfAnAnimatorsOwnStateIsSeenByTheFirstPassAfterIt)
{
    struct Case
    {
        const char* name;
        bool middleEvents;
        std::function<void(Animator&)> change;
        std::function<void(Animator&)> undo;
        // What the frames whose forward pass comes after the change show.
        bool writtenWhileChanged;
        float speedWhileChanged;
        bool firesWhileChanged;
        // Whether the firing itself reads the change (else the forward evaluation, which collects the events).
        bool firingReadsIt;
    };
    const Case cases[] = {
        {"disabled", true, [](Animator& a) { a.SetEnabled(false); },
         [](Animator& a) { a.SetEnabled(true); }, false, 1.0f, false, false},
        {"culled", false, [](Animator& a) { a.SetCullingMode(Animator::kCullingSkipAll); },
         [](Animator& a) { a.SetCullingMode(Animator::kCullingNone); }, false, 1.0f, false, false},
        {"another speed", false, [](Animator& a) { a.SetSpeed(2.0f); },
         [](Animator& a) { a.SetSpeed(1.0f); }, true, 2.0f, false, false},
        {"events not fired", true, [](Animator& a) { a.SetFireEvents(false); },
         [](Animator& a) { a.SetFireEvents(true); }, true, 1.0f, false, true},
    };
    const int kChangeFrame = 2;
    const int kUndoFrame = 4;
    const int kFrames = 7;
    for (const Case& c : cases)
    {
        for (ChangePoint point : {kBetweenFrames, kBetweenPasses, kInAnEventOfTheFirstRig})
        {
            SCOPED_TRACE(std::string(c.name) + ", point " + std::to_string((int)point));
            Orvel::GameObject& firstRig = Rig("First");
            Orvel::GameObject& middleRig = Rig("Middle");
            Orvel::GameObject& lastRig = Rig("Last");
            Animator* animators[3] = {&AddAnimator(firstRig, &Controller({&FrameEventClip(true)})),
                                      &AddAnimator(middleRig, &Controller({&FrameEventClip(c.middleEvents)})),
                                      &AddAnimator(lastRig, &Controller({&FrameEventClip(false)}))};
            Animator& middle = *animators[1];
            int frame = 0;
            auto act = [&](ChangePoint at) {
                if (at != point)
                    return;
                if (frame == kChangeFrame)
                    c.change(middle);
                else if (frame == kUndoFrame)
                    c.undo(middle);
            };
            s_Action = [&](Orvel::Component& source) {
                if (&source.GetGameObject() == &firstRig)
                    act(kInAnEventOfTheFirstRig);
            };
            auto speedsInInputs = [&](const char* pass) {
                for (Animator* animator : animators)
                {
                    ASSERT_NE(nullptr, animator->GetControllerInput()) << pass;
                    EXPECT_EQ(animator->GetSpeed(), animator->GetControllerInput()->m_Speed) << pass;
                }
            };
            // Whether the forward pass of a frame comes after the change (and before the undo).
            auto changedForward = [&](int f) {
                const int from = point == kBetweenFrames ? kChangeFrame : kChangeFrame + 1;
                const int to = point == kBetweenFrames ? kUndoFrame : kUndoFrame + 1;
                return f >= from && f < to;
            };
            // Events are fired after the whole pass is evaluated: a callback of the first rig comes before the
            // middle one's events are fired, and after they are collected.
            auto changedFiring = [&](int f) {
                return point == kBetweenPasses ? changedForward(f) : f >= kChangeFrame && f < kUndoFrame;
            };
            float lastMiddle = 0.0f;
            float lastLast = 0.0f;
            for (frame = 0; frame < kFrames; ++frame)
            {
                SCOPED_TRACE(frame);
                act(kBetweenFrames);
                ArmOf(middleRig).SetLocalRotation(Quaternionf::identity());
                s_Fired.clear();
                m_Time->m_ActiveTime.m_DeltaTime = kDelta;
                GetDirectorManager().OnAdvanceTime();
                GetDirectorManager().ExecuteStage(kStageAnimationBegin);
                speedsInInputs("forward");
                act(kBetweenPasses);
                GetDirectorManager().ExecuteStage(kStageAnimationEnd);
                speedsInInputs("inverse");

                const float middleDegrees = ZDegrees(ArmOf(middleRig).GetLocalRotation());
                const float lastDegrees = ZDegrees(ArmOf(lastRig).GetLocalRotation());
                EXPECT_NEAR(45.0f * kDelta, lastDegrees - lastLast, 0.01f);
                lastLast = lastDegrees;
                // The write: from the inverse pass of the change's frame up to the undo's.
                const bool written = frame >= kChangeFrame && frame < kUndoFrame ? c.writtenWhileChanged : true;
                EXPECT_EQ(written, std::fabs(middleDegrees) > 0.01f) << middleDegrees;
                // The step of a written frame evaluated forward with or without the change.
                if (written && c.writtenWhileChanged)
                {
                    const float speed = changedForward(frame) ? c.speedWhileChanged : 1.0f;
                    EXPECT_NEAR(45.0f * kDelta * speed, middleDegrees - lastMiddle, 0.01f);
                }
                if (written)
                    lastMiddle = middleDegrees;
                const bool fires =
                    (c.firingReadsIt ? changedFiring(frame) : changedForward(frame)) ? c.firesWhileChanged
                                                                                     : c.middleEvents;
                std::vector<std::string> expected = {"First"};
                if (fires)
                    expected.push_back("Middle");
                EXPECT_EQ(expected, s_Fired);
            }
            s_Action = nullptr;
            DestroyObjectHighLevel(&firstRig);
            DestroyObjectHighLevel(&middleRig);
            DestroyObjectHighLevel(&lastRig);
        }
    }
}

// Four rigs none of which was ever culled; then the third is culled, two
// frames later the first too, two frames later the third is seen again (and
// a culled one gets another speed between the passes of a frame). Each frame
// shows which arms were written (all are put back to rest before it) and each
// Animator's speed in its controller input after each pass.
TEST_F(AnimatorPassLoopTest, AListOfAnimatorsNeverCulledTakesACulledOneFromItsFrameOnAndGivesItBack)
{
    Orvel::GameObject* rigs[4];
    Animator* animators[4];
    for (int r = 0; r < 4; ++r)
    {
        rigs[r] = &Rig(("R" + std::to_string(r)).c_str());
        animators[r] = &AddAnimator(*rigs[r], &Controller({&FrameEventClip(false)}));
    }
    const struct
    {
        int frame;
        std::function<void()> betweenFrames;
        std::function<void()> betweenPasses;
    } changes[] = {
        {2, [&] { animators[2]->SetCullingMode(Animator::kCullingSkipAll); }, nullptr},
        {3, nullptr, [&] { animators[2]->SetSpeed(1.5f); }},
        {4, [&] { animators[0]->SetCullingMode(Animator::kCullingSkipAll); }, nullptr},
        {6, [&] {
             animators[2]->SetCullingMode(Animator::kCullingNone);
             animators[2]->SetSpeed(1.0f);
         },
         [&] { animators[0]->SetSpeed(0.5f); }},
    };
    auto speedsInInputs = [&](const char* pass) {
        for (Animator* animator : animators)
        {
            ASSERT_NE(nullptr, animator->GetControllerInput()) << pass;
            EXPECT_EQ(animator->GetSpeed(), animator->GetControllerInput()->m_Speed) << pass;
        }
    };
    for (int frame = 0; frame < 9; ++frame)
    {
        SCOPED_TRACE(frame);
        for (const auto& change : changes)
        {
            if (change.frame == frame && change.betweenFrames)
                change.betweenFrames();
        }
        for (Orvel::GameObject* rig : rigs)
            ArmOf(*rig).SetLocalRotation(Quaternionf::identity());
        m_Time->m_ActiveTime.m_DeltaTime = kDelta;
        GetDirectorManager().OnAdvanceTime();
        GetDirectorManager().ExecuteStage(kStageAnimationBegin);
        speedsInInputs("forward");
        for (const auto& change : changes)
        {
            if (change.frame == frame && change.betweenPasses)
                change.betweenPasses();
        }
        GetDirectorManager().ExecuteStage(kStageAnimationEnd);
        speedsInInputs("inverse");
        const bool written[4] = {frame < 4, true, frame < 2 || frame >= 6, true};
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(written[r], std::fabs(ZDegrees(ArmOf(*rigs[r]).GetLocalRotation())) > 0.01f) << r;
    }
    for (Orvel::GameObject* rig : rigs)
        DestroyObjectHighLevel(rig);
}

// An Animator cleared (its controller modified) between frames is set up
// again by the forward pass, whose first evaluation of the fresh state shows
// its start; cleared between the passes or in an event of the first rig, it
// is set up again by the inverse pass and written without an evaluation of
// that frame (its start). Either way the next frame plays on from there. An Animator without a controller, which no pass can set
// up, is never written; the first rig plays on.
TEST_F(AnimatorPassLoopTest, AnAnimatorClearedInAFrameIsSetUpAgainByTheNextPass)
{
    for (ChangePoint point : {kBetweenFrames, kBetweenPasses, kInAnEventOfTheFirstRig})
    {
        SCOPED_TRACE((int)point);
        Orvel::GameObject& firstRig = Rig("First");
        Orvel::GameObject& clearedRig = Rig("Cleared");
        Orvel::GameObject& emptyRig = Rig("Empty");
        AddAnimator(firstRig, &Controller({&FrameEventClip(true)}));
        Animator& cleared = AddAnimator(clearedRig, &Controller({&FrameEventClip(false)}));
        Animator& empty = AddAnimator(emptyRig, nullptr);
        const int kClearFrame = 2;
        int frame = 0;
        auto act = [&](ChangePoint at) {
            if (at != point || frame != kClearFrame)
                return;
            MessageData data;
            clearedRig.SendMessageAny(kDidModifyAnimatorController, data);
            EXPECT_FALSE(cleared.IsInitialized());
        };
        s_Action = [&](Orvel::Component& source) {
            if (&source.GetGameObject() == &firstRig)
                act(kInAnEventOfTheFirstRig);
        };
        for (frame = 0; frame < 5; ++frame)
        {
            SCOPED_TRACE(frame);
            act(kBetweenFrames);
            ArmOf(clearedRig).SetLocalRotation(Quaternionf::identity());
            m_Time->m_ActiveTime.m_DeltaTime = kDelta;
            GetDirectorManager().OnAdvanceTime();
            GetDirectorManager().ExecuteStage(kStageAnimationBegin);
            act(kBetweenPasses);
            GetDirectorManager().ExecuteStage(kStageAnimationEnd);
            EXPECT_TRUE(cleared.IsInitialized());
            EXPECT_FALSE(empty.IsInitialized());
            // The frames the cleared Animator's fresh state has played.
            int played = frame + 1;
            if (frame >= kClearFrame)
                played = frame - kClearFrame;
            EXPECT_NEAR(45.0f * kDelta * (float)played, ZDegrees(ArmOf(clearedRig).GetLocalRotation()), 0.01f);
            EXPECT_NEAR(45.0f * kDelta * (float)(frame + 1), ZDegrees(ArmOf(firstRig).GetLocalRotation()), 0.01f);
            EXPECT_EQ(0.0f, ZDegrees(ArmOf(emptyRig).GetLocalRotation()));
        }
        s_Action = nullptr;
        DestroyObjectHighLevel(&firstRig);
        DestroyObjectHighLevel(&clearedRig);
        DestroyObjectHighLevel(&emptyRig);
    }
}
