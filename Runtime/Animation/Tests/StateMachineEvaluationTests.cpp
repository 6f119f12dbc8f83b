/*
 * Runs small state machines frame by frame and checks the transitions they take, the messages they
 * send and the mixers and clip playables they build. A test first creates its transitions and
 * states, then calls Finish, and only then sets parameter values and calls Frame. Evaluation reads
 * the values and the pending goto request, and leaves its results in the rig's memory, output and
 * playables. Memory carries over from one frame to the next, so the expectations depend on how
 * many frames have run. Unless a test changes the delta time, a frame lasts 0.25 s and a clip 1 s,
 * which makes a frame a quarter of a state at speed 1.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Animation/Tests/StateMachineFixture.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

using namespace kinetra;
using namespace kinetra::statemachine;

namespace
{
class KinetraStateMachineEvaluation : public GameObjectTest
{
protected:
    /// A clip object whose compiled constant lasts length seconds.
    AnimationClip* ClipOfLength(float length)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        memory::ChainedAllocator& alloc = clip.GetClipAllocator();
        // The constant comes from the clip's own allocator, so its storage is tied to the clip and
        // the tests never free it.
        animation::ClipMuscleConstant* constant = animation::CreateClipMuscleConstant(animation::CreateClipSimple(alloc), alloc);
        constant->m_StartTime = 0.0f;
        constant->m_StopTime = length;
        clip.GetMuscleClip() = constant;
        clip.SetMuscleClipSize(4096);
        return &clip;
    }

    // The factory captures the fixture, so a rig must not outlive the test that made it. The tests
    // hold it in a local variable.
    std::unique_ptr<test::StateMachineRig> NewRig(uint32_t clips = 4)
    {
        return std::unique_ptr<test::StateMachineRig>(
            new test::StateMachineRig(clips, [this](float length) { return ClipOfLength(length); }));
    }
};
} // namespace

TEST_F(KinetraStateMachineEvaluation, MessagesAreEnterThenUpdateAndNoneForUnweightedInputs)
{
    auto rig = NewRig();
    // State 0 blends clips 0 and 1 by the float parameter; at 0 only clip 0 has weight.
    const uint32_t children[] = {1, 2};
    const float thresholds[] = {0, 1};
    // Children are indices into this same array: node 0 blends nodes 1 and 2, and those leaves
    // name clips 0 and 1.
    animation::BlendTreeNodeConstant* nodes[] = {
        animation::CreateBlendTreeNodeConstant(test::kFloatParam, 2, children, thresholds, rig->alloc),
        animation::CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, rig->alloc),
        animation::CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, rig->alloc)};
    rig->State(0, {}, true, animation::CreateBlendTreeConstant(nodes, 3, rig->alloc));
    rig->Finish();

    rig->Frame();
    EXPECT_EQ(25u, rig->output->m_CurrentMessage);
    EXPECT_EQ(128u, rig->output->m_NextMessage);
    ASSERT_NE(nullptr, rig->Clip(0, 1));
    EXPECT_EQ(25u, rig->Clip(0, 0)->GetStateMachineMessage());
    // An input without weight gets 128, the same value the output carries for a next state when
    // there is none.
    EXPECT_EQ(128u, rig->Clip(0, 1)->GetStateMachineMessage());
    EXPECT_EQ(1.0f, rig->layerMixer->GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.25f, rig->Clip(0, 0)->m_StateInfo.normalizedTime);
    EXPECT_FLOAT_EQ(0.25f, rig->Clip(0, 0)->m_Time);
    // The clip covers the span from 0 to 0.25 in this frame, so its previous time is still the
    // start.
    EXPECT_EQ(0.0f, rig->Clip(0, 0)->m_PreviousTime);
    EXPECT_EQ(rig->memory, rig->Clip(0, 0)->m_StateMachineMemory);
    EXPECT_EQ(1.0f, rig->memory->m_MotionSetAutoWeightArray[0]);

    rig->Frame();
    // The first frame of a state gave 25; a further frame in the same state gives 28.
    EXPECT_EQ(28u, rig->output->m_CurrentMessage);
    EXPECT_EQ(28u, rig->Clip(0, 0)->GetStateMachineMessage());
    EXPECT_FLOAT_EQ(0.5f, rig->memory->m_CurrentStatePreviousTime);
    EXPECT_EQ(3000, rig->Clip(0, 0)->m_StateInfo.fullPathHash);

    // Without a behaviour player the evaluation ends after the current state.
    rig->input.m_BehaviourPlayer = nullptr;
    rig->Frame();
    // The current state was still advanced, from 0.5 to 0.75, before the evaluation ended.
    EXPECT_FLOAT_EQ(0.75f, rig->memory->m_CurrentStatePreviousTime);
}

TEST_F(KinetraStateMachineEvaluation, ExitTimeTransitionStartsWithTheOvershootAndEnds)
{
    auto rig = NewRig();
    // With no conditions, the exit time of 0.9 alone decides when this transition starts.
    TransitionConstant* toB = rig->Transition(1, {}, 0.25f, true, 0.9f);
    rig->State(0, {toB});
    rig->State(1, {});
    rig->Finish();

    // Three frames reach 0.75, still short of the exit time.
    for (int i = 0; i < 3; ++i)
        rig->Frame();
    EXPECT_FALSE(rig->memory->m_InTransition);
    rig->Frame(); // 0.75 -> 1.0 crosses 0.9
    ASSERT_TRUE(rig->memory->m_InTransition);
    EXPECT_EQ(1u, rig->memory->m_NextStateIndex);
    EXPECT_FLOAT_EQ(0.9f, rig->memory->m_TransitionStartTime);
    EXPECT_NEAR(0.1f, rig->memory->m_NextStatePreviousTime, 1e-5f); // started at the overshoot
    // The overshoot counts towards the transition too: 0.1 of its 0.25 length is 0.4.
    EXPECT_NEAR(0.4f, rig->memory->m_TransitionTime, 1e-5f);
    EXPECT_EQ(0.0f, rig->gotoState.m_TimeInSeconds);               // consumed by the next state
    EXPECT_FALSE(rig->memory->m_ActiveGotoState);
    EXPECT_EQ(25u, rig->output->m_NextMessage);
    ASSERT_NE(nullptr, rig->Clip(1));
    EXPECT_EQ(25u, rig->Clip(1)->GetStateMachineMessage());
    EXPECT_EQ(1u, GetActiveChildCount(*rig->output, *rig->memory, 0, true));
    EXPECT_EQ(1u, GetActiveChildCount(*rig->output, *rig->memory, 0, false));
    // The weights of the two states add up to 1, with the destination's equal to the transition
    // time.
    EXPECT_NEAR(0.6f, rig->layerMixer->GetInputWeight(0), 1e-5f);
    EXPECT_NEAR(0.4f, rig->layerMixer->GetInputWeight(1), 1e-5f);

    // Kept so that the swap can be recognised later: the same mixer has to move from input 1 to
    // input 0, not be built again.
    AnimationPlayable* nextMixer = rig->StateMixer(1);
    // 0.1 plus another 0.25 passes the length of 0.25, so the transition is complete.
    rig->Frame(); // the transition ends this frame
    EXPECT_FALSE(rig->memory->m_InTransition);
    EXPECT_EQ(1u, rig->memory->m_CurrentStateIndex);
    EXPECT_EQ(0u, rig->memory->m_ExitStateIndex);
    EXPECT_EQ(26u, rig->output->m_CurrentMessage);
    // State 1 is already current in memory, but input 0 still holds the mixer of the state being
    // left, and its clip gets the 26. The flag checked below carries the swap over to the next
    // frame.
    EXPECT_EQ(26u, rig->Clip(0)->GetStateMachineMessage());
    EXPECT_TRUE(rig->memory->m_NeedsEndTransition);
    EXPECT_EQ(-1, rig->memory->m_TransitionIndex);

    rig->Frame(); // the mixers swap first
    EXPECT_EQ(nextMixer, rig->StateMixer(0));
    EXPECT_EQ(nullptr, rig->StateMixer(1));
    EXPECT_FALSE(rig->memory->m_NeedsEndTransition);
    // State 1 had its 25 when the transition began, so after the swap it goes on with 28 and does
    // not enter a second time.
    EXPECT_EQ(28u, rig->output->m_CurrentMessage);
    EXPECT_EQ(0.0f, rig->memory->m_ExitStateSpeedModifier);
}

TEST_F(KinetraStateMachineEvaluation, OvershootBecomesSecondsOfTheCurrentStateDuration)
{
    auto rig = NewRig();
    // A state at speed 2 (0.5 s long) crosses exit time 1.5 between 1.25 and 1.5625: overshoot 0.0625, which is
    // 0.03125 s of the current state and starts the destination (1 s long) at 0.03125.
    TransitionConstant* toB = rig->Transition(1, {}, 4.0f, true, 1.5f);
    // State returns the constant it made, so the speed can be set before Finish. Each frame then
    // moves the state by 0.15625 * 2 = 0.3125 of its length.
    rig->State(0, {toB})->m_Speed = 2.0f;
    rig->State(1, {});
    rig->Finish();
    rig->input.m_DeltaTime = 0.15625f;
    for (int i = 0; i < 4; ++i)
        rig->Frame();
    EXPECT_FALSE(rig->memory->m_InTransition);
    EXPECT_FLOAT_EQ(0.5f, rig->memory->m_CurrentStateDuration);
    rig->Frame();
    ASSERT_TRUE(rig->memory->m_InTransition);
    EXPECT_FLOAT_EQ(1.5f, rig->memory->m_TransitionStartTime);
    // The goto request carried the overshoot to the destination, and its state id is back at 0
    // once it has been used.
    EXPECT_EQ(0u, rig->gotoState.m_StateID);
    EXPECT_FLOAT_EQ(0.03125f, rig->memory->m_NextStatePreviousTime);
    // The length of 4 counts lengths of the current state, so in seconds it is 0.03125 / (4 *
    // 0.5), the same ratio.
    EXPECT_FLOAT_EQ(0.015625f, rig->memory->m_TransitionTime); // 0.0625 / 4
}

TEST_F(KinetraStateMachineEvaluation, ZeroDurationTransitionEndsInItsStartFrame)
{
    auto rig = NewRig();
    // No length is passed, which gives a transition of zero duration.
    TransitionConstant* toB = rig->Transition(1, {rig->Condition(kConditionModeIf, test::kBoolParam)});
    rig->State(0, {toB});
    rig->State(1, {});
    rig->Finish();
    rig->Frame();
    AnimationPlayable* first = rig->StateMixer(0);
    rig->values->m_BoolValues[0] = true;
    rig->Frame();
    // The transition starts and ends inside one Frame call, so a caller never sees it running.
    // What remains visible is the new current state and the message 26.
    EXPECT_FALSE(rig->memory->m_InTransition);
    EXPECT_EQ(1u, rig->memory->m_CurrentStateIndex);
    EXPECT_EQ(26u, rig->output->m_CurrentMessage);
    EXPECT_EQ(first, rig->StateMixer(0)); // swapped at the start of the next evaluation
    rig->Frame();
    EXPECT_NE(first, rig->StateMixer(0));
    // Input 0 now plays the clip of state 1, so the mixers were really exchanged.
    EXPECT_EQ(rig->set->m_ClipConstant[1].m_Clip, rig->Clip(0)->GetClip());
}

TEST_F(KinetraStateMachineEvaluation, SelfTransitionOnlyDuringAnotherTransition)
{
    auto rig = NewRig();
    TransitionConstant* toSelf = rig->Transition(0, {rig->Condition(kConditionModeIf, test::kBoolParam)}, 10.0f);
    TransitionConstant* toB = rig->Transition(1, {rig->Condition(kConditionModeGreater, test::kIntParam, 0.5f)}, 10.0f);
    rig->State(0, {});
    rig->State(1, {});
    // The list given to Finish holds the any-state transitions, which belong to no single state.
    rig->Finish({toSelf, toB});
    rig->values->m_BoolValues[0] = true;
    rig->Frame();
    EXPECT_FALSE(rig->memory->m_InTransition); // playing state 0: the any-state self transition is skipped

    // During a transition from state 0 to 1 (interruptible from any state), the same transition can be taken.
    rig->values->m_BoolValues[0] = false;
    rig->values->m_IntValues[0] = 1;
    // Set before the frame that starts the transition to state 1, so that transition can be
    // interrupted as soon as it runs.
    rig->transitions[1]->m_InterruptionSource = kInterruptionSource;
    rig->Frame();
    ASSERT_TRUE(rig->memory->m_InTransition);
    EXPECT_EQ(1u, rig->memory->m_NextStateIndex);
    // Clearing the integer leaves the self transition as the only one whose condition holds.
    rig->values->m_IntValues[0] = 0;
    rig->values->m_BoolValues[0] = true;
    rig->Frame();
    EXPECT_TRUE(rig->memory->m_InTransition);
    // The target is state 0, the same state the interrupted transition was leaving.
    EXPECT_EQ(0u, rig->memory->m_NextStateIndex);
    EXPECT_TRUE(rig->output->m_Interrupted);
    EXPECT_TRUE(rig->memory->m_InInterruptedTransition);
    // After the interruption a pose playable stands at input 0 in place of the state's mixer. Its
    // capture is still pending when the frame returns.
    AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(rig->StateMixer(0));
    ASSERT_NE(nullptr, pose);
    EXPECT_TRUE(pose->m_CapturePending);
}

TEST_F(KinetraStateMachineEvaluation, TriggersAreFlaggedOnlyByTheTakenTransition)
{
    auto rig = NewRig();
    // Both conditions must hold, and the trigger is tested together with a plain bool to show
    // which of them gets flagged.
    TransitionConstant* toB = rig->Transition(1, {rig->Condition(kConditionModeIf, test::kTriggerParam),
                                                  rig->Condition(kConditionModeIf, test::kBoolParam)});
    rig->State(0, {toB});
    rig->State(1, {});
    rig->Finish();
    rig->values->m_BoolValues[1] = true; // the trigger
    rig->Frame();
    EXPECT_FALSE(rig->memory->m_InTransition);
    // The trigger's condition held but the bool's did not. Flagging the trigger here would use it
    // up without any transition.
    EXPECT_FALSE(rig->triggerFlags[1]);
    rig->values->m_BoolValues[0] = true;
    rig->Frame();
    EXPECT_EQ(1u, rig->memory->m_CurrentStateIndex);
    EXPECT_TRUE(rig->triggerFlags[1]);
    // The bool was a condition of the taken transition as well, yet only triggers are flagged.
    EXPECT_FALSE(rig->triggerFlags[0]);
}

TEST_F(KinetraStateMachineEvaluation, SelectorsRouteAndTellTheirBehaviours)
{
    auto rig = NewRig();
    // The bool stays false throughout this test, so the one way out of this entry selector, to
    // state 2, never opens.
    const uint32_t failingEntry = rig->Selector(true, 777, {{2, {rig->Condition(kConditionModeIf, test::kBoolParam)}}});
    const uint32_t exit = rig->Selector(false, 888, {});
    // A selector's returned value goes where a state index would, so a transition can lead to
    // either.
    TransitionConstant* toEntry = rig->Transition(failingEntry, {rig->Condition(kConditionModeGreater, test::kIntParam, 0.5f)});
    TransitionConstant* toExit = rig->Transition(exit, {rig->Condition(kConditionModeLess, test::kIntParam, -0.5f)});
    rig->State(0, {});
    rig->State(1, {toEntry, toExit});
    rig->State(2, {});
    // The machine starts in state 1, the one whose transitions lead to the selectors.
    rig->Finish({}, 1);
    rig->sender.hasBehaviours = true;

    rig->values->m_IntValues[0] = 1;
    rig->Frame();
    EXPECT_EQ(0u, rig->memory->m_CurrentStateIndex); // no selector transition held: state 0
    EXPECT_EQ(3u, rig->memory->m_TransitionType);
    ASSERT_EQ(1u, rig->player.fired.size());
    EXPECT_EQ(777, rig->player.fired[0].pathHash);
    EXPECT_EQ(32u, rig->player.fired[0].message);

    // Writing the index back puts the machine in state 1 again, so the exit selector can be tried
    // without a path that leads there.
    rig->memory->m_CurrentStateIndex = 1;
    rig->values->m_IntValues[0] = -1;
    rig->sender.hasBehaviours = false;
    rig->Frame();
    // The type is recorded whether or not a behaviour listens: 3 came from the entry selector
    // above, 5 comes from the exit one.
    EXPECT_EQ(5u, rig->memory->m_TransitionType);
    EXPECT_EQ(1u, rig->player.fired.size()); // a sender without behaviours hears nothing

    // A behaviour that disables the sender stops the evaluation where it stands.
    rig->memory->m_CurrentStateIndex = 1;
    rig->sender.hasBehaviours = true;
    // The callback runs in the middle of Frame, as the message is delivered, and not between
    // frames.
    rig->player.onFire = [&] { rig->sender.enabled = false; };
    rig->Frame();
    EXPECT_EQ(2u, rig->player.fired.size());
    EXPECT_EQ(64u, rig->player.fired[1].message);
    EXPECT_TRUE(IsDisabled(&rig->input));
    // The integer is still -1, so the exit selector was reached and its message fired, but the
    // move away from state 1 was not carried out.
    EXPECT_EQ(1u, rig->memory->m_CurrentStateIndex);
    EXPECT_EQ(128u, rig->output->m_NextMessage);
}

TEST_F(KinetraStateMachineEvaluation, InterruptionSourcesLimitTheSearch)
{
    auto rig = NewRig();
    // State 0 has two transitions to 1 (long, interruptible by source) ranked after a transition to 2.
    TransitionConstant* toC = rig->Transition(2, {rig->Condition(kConditionModeGreater, test::kIntParam, 1.5f)}, 10.0f);
    TransitionConstant* toB = rig->Transition(1, {rig->Condition(kConditionModeGreater, test::kIntParam, 0.5f)}, 10.0f, false,
                                              0.9f, kInterruptionNone);
    TransitionConstant* toD = rig->Transition(3, {rig->Condition(kConditionModeGreater, test::kIntParam, 0.5f)}, 10.0f);
    TransitionConstant* anyToD = rig->Transition(3, {rig->Condition(kConditionModeIf, test::kBoolParam)}, 10.0f);
    rig->State(0, {toC, toB, toD});
    rig->State(1, {});
    rig->State(2, {});
    rig->State(3, {});
    rig->Finish({anyToD});

    // At 1, the transitions to states 1 and 3 both hold, and the earlier in the list wins, which
    // is index 1. The one to state 2 needs more than 1.5.
    rig->values->m_IntValues[0] = 1;
    rig->Frame();
    ASSERT_TRUE(rig->memory->m_InTransition);
    EXPECT_EQ(1u, rig->memory->m_NextStateIndex);
    EXPECT_EQ(1, rig->memory->m_TransitionIndex);

    // Source 0: nothing is tested while it runs, any-state transitions included.
    rig->values->m_BoolValues[0] = true;
    // Now the conditions of all the other transitions hold, so the source setting is the only
    // thing that keeps them out.
    rig->values->m_IntValues[0] = 2;
    rig->Frame();
    EXPECT_EQ(1u, rig->memory->m_NextStateIndex);
    EXPECT_FALSE(rig->output->m_Interrupted);

    // Source 1 with ordered interruption: a later transition of the list (to 3) cannot interrupt, an earlier one
    // (to 2) can.
    toB->m_InterruptionSource = kInterruptionSource;
    // With the bool cleared, the any-state transition cannot be what interrupts. At 1 the
    // transition to state 3 holds but ranks after the running one.
    rig->values->m_BoolValues[0] = false;
    rig->values->m_IntValues[0] = 1;
    rig->Frame();
    EXPECT_EQ(1u, rig->memory->m_NextStateIndex);
    // At 2 the transition at index 0 holds as well, and it ranks before the running one at index
    // 1.
    rig->values->m_IntValues[0] = 2;
    rig->Frame();
    EXPECT_TRUE(rig->output->m_Interrupted);
    EXPECT_EQ(2u, rig->memory->m_NextStateIndex);
    EXPECT_EQ(0, rig->memory->m_TransitionIndex);
}

TEST_F(KinetraStateMachineEvaluation, AnyStateTransitionsInterruptAnOrderedTransition)
{
    auto rig = NewRig();
    TransitionConstant* toB = rig->Transition(1, {rig->Condition(kConditionModeGreater, test::kIntParam, 0.5f)}, 10.0f, false,
                                              0.9f, kInterruptionSource);
    // This one is in no state's list, so it has no rank against the running transition and the
    // ordering does not hold it back.
    TransitionConstant* anyToC = rig->Transition(2, {rig->Condition(kConditionModeIf, test::kBoolParam)}, 10.0f);
    rig->State(0, {toB});
    rig->State(1, {});
    rig->State(2, {});
    rig->Finish({anyToC});
    rig->values->m_IntValues[0] = 1;
    rig->Frame();
    ASSERT_EQ(1u, rig->memory->m_NextStateIndex);
    rig->values->m_BoolValues[0] = true;
    rig->Frame();
    EXPECT_TRUE(rig->output->m_Interrupted);
    EXPECT_EQ(2u, rig->memory->m_NextStateIndex);
    // An any-state transition has no source state, which is stored as -1.
    EXPECT_EQ(-1, rig->memory->m_TransitionSourceStateIndex);
}

TEST_F(KinetraStateMachineEvaluation, GotoStartsADynamicTransitionOrStaysPending)
{
    auto rig = NewRig();
    rig->State(0, {});
    rig->State(1, {});
    rig->State(2, {});
    rig->Finish();
    rig->Frame();

    // No state has this id. The request is neither dropped nor an error, and the machine goes on
    // playing state 0.
    rig->gotoState.m_StateID = 9999;
    rig->memory->m_ActiveGotoState = true;
    rig->Frame();
    EXPECT_TRUE(rig->memory->m_ActiveGotoState); // no such state: still pending
    EXPECT_FALSE(rig->memory->m_InTransition);

    // The active flag is still set from the failed request, so changing the id and the other
    // fields is enough to have it taken up.
    rig->gotoState.m_StateID = 2002; // state 2's path id
    rig->gotoState.m_TransitionDuration = 0.5f;
    rig->gotoState.m_NormalizedTime = 0.25f;
    rig->Frame();
    EXPECT_FALSE(rig->memory->m_ActiveGotoState);
    EXPECT_TRUE(rig->memory->m_InTransition);
    EXPECT_TRUE(rig->memory->m_InDynamicTransition);
    EXPECT_EQ(2u, rig->memory->m_NextStateIndex);
    EXPECT_EQ(0.5f, rig->memory->m_TransitionDuration);
    EXPECT_EQ(0.25f, rig->memory->m_TransitionOffset);
    // The destination begins exactly at the requested offset; the 0.25 s of this frame advances
    // the transition but is not added to the state's time.
    EXPECT_FLOAT_EQ(0.25f, rig->Clip(1)->m_StateInfo.normalizedTime);
    EXPECT_EQ(25u, rig->output->m_NextMessage);
    EXPECT_NEAR(0.5f, rig->memory->m_TransitionTime, 1e-5f); // 0.25 s of 0.5
    // Another 0.25 s brings the transition to 1, which ends it.
    rig->Frame();
    EXPECT_FALSE(rig->memory->m_InTransition);
    EXPECT_EQ(2u, rig->memory->m_CurrentStateIndex);
}

TEST_F(KinetraStateMachineEvaluation, LeavesWithoutClipsKeepMixerInputsAligned)
{
    auto rig = NewRig(2);
    // Taken out before Finish and the first frame, so the mixer is built with a leaf that has
    // nothing to play.
    rig->set->m_ClipConstant[0].m_Clip = nullptr;
    const uint32_t children[] = {1, 2};
    const float thresholds[] = {0, 1};
    animation::BlendTreeNodeConstant* nodes[] = {
        animation::CreateBlendTreeNodeConstant(test::kFloatParam, 2, children, thresholds, rig->alloc),
        animation::CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, rig->alloc),
        animation::CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, rig->alloc)};
    rig->State(0, {}, true, animation::CreateBlendTreeConstant(nodes, 3, rig->alloc));
    rig->Finish();
    // The upper threshold, which puts all the weight on the second leaf.
    rig->values->m_FloatValues[0] = 1.0f;
    rig->Frame();
    // The leaf without a clip keeps an input of its own. If it were skipped, the second leaf would
    // move to input 0 and no longer match its weight.
    ASSERT_EQ(2u, rig->StateMixer(0)->GetInputCount());
    EXPECT_EQ(nullptr, rig->Clip(0, 0)->GetClip());
    EXPECT_EQ(rig->set->m_ClipConstant[1].m_Clip, rig->Clip(0, 1)->GetClip());
    EXPECT_EQ(1.0f, rig->StateMixer(0)->GetInputWeight(1));
    EXPECT_EQ(0.0f, rig->StateMixer(0)->GetInputWeight(0));
}

TEST_F(KinetraStateMachineEvaluation, AStateThatKeepsThePoseGetsAPosePlayable)
{
    auto rig = NewRig();
    // A tree with no nodes gives the state no clip, and the false marks it as one that keeps the
    // pose.
    rig->State(0, {}, false, animation::CreateBlendTreeConstant(nullptr, 0, rig->alloc));
    rig->Finish();
    rig->Frame();
    ASSERT_EQ(1u, rig->StateMixer(0)->GetInputCount());
    AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(rig->StateMixer(0)->GetInput(0));
    ASSERT_NE(nullptr, pose);
    EXPECT_TRUE(pose->m_CapturePending);
}

TEST_F(KinetraStateMachineEvaluation, FramesWithoutStateChangesAllocateNothing)
{
    auto rig = NewRig();
    const uint32_t children[] = {1, 2, 3};
    const Vector2f positions[] = {{-1, 0}, {0, 1}, {1, 0}};
    // Both blend axes read the same parameter, so the loop below walks the diagonal from (0, 0) to
    // (0.95, 0.95), with three clips to weigh at each point.
    animation::BlendTreeNodeConstant* nodes[] = {
        animation::CreateBlendTreeNodeConstant(test::kFloatParam, test::kFloatParam, animation::kFreeformCartesian2D, 3,
                                               children, positions, rig->alloc),
        animation::CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, rig->alloc),
        animation::CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, rig->alloc),
        animation::CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, rig->alloc)};
    // Its condition never becomes true, but it has to be tested in each frame, so the search for
    // transitions is covered too.
    TransitionConstant* never = rig->Transition(1, {rig->Condition(kConditionModeIf, test::kBoolParam)});
    rig->State(0, {never}, true, animation::CreateBlendTreeConstant(nodes, 4, rig->alloc));
    rig->State(1, {});
    rig->Finish();
    // The first frame builds the mixers and may allocate, so the counts are read after it.
    rig->Frame();
    const int constants = rig->alloc.allocations;
    const int playables = rig->playables.allocations;
    // Declared only now, so that nothing allocated during the setup can appear in it.
    test::RecordingEngineAllocator engine;
    // 20 frames make 5 s, so the 1 s state also passes its end several times.
    for (int i = 0; i < 20; ++i)
    {
        rig->values->m_FloatValues[0] = 0.05f * (float)i;
        rig->Frame();
    }
    EXPECT_EQ(constants, rig->alloc.allocations);
    EXPECT_EQ(playables, rig->playables.allocations);
    EXPECT_TRUE(engine.allocations.empty());
}

TEST_F(KinetraStateMachineEvaluation, ClipOverridesReplaceTheClipsOfNewMixers)
{
    auto rig = NewRig(2);
    rig->State(0, {});
    rig->Finish();
    AnimationClip* original = rig->set->m_ClipConstant[0].m_Clip;
    AnimationClip* replacement = rig->set->m_ClipConstant[1].m_Clip;
    // The list is flat, an original id followed by its replacement, while the count is in pairs:
    // two numbers are one override.
    const int32_t overrides[] = {original->GetInstanceID(), replacement->GetInstanceID()};
    // The input keeps a plain pointer to the array, which therefore has to stay alive for the
    // frames that follow. It is set before the first frame because clips are chosen when a mixer
    // is built.
    rig->input.m_ClipOverrides = overrides;
    rig->input.m_ClipOverrideCount = 1;
    rig->Frame();
    EXPECT_EQ(replacement, rig->Clip(0)->GetClip());

    // A replacement id of 0 keeps the clip.
    const int32_t none[] = {original->GetInstanceID(), 0};
    // Built directly and not through Frame, so this mixer is not connected to the rig's tree and
    // the test has to destroy it with the same allocator.
    AnimationPlayable* mixer = CreateStateMixer(*rig->states[0], rig->input, 0, none, 1, rig->set, rig->playables);
    EXPECT_EQ(original, dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(0))->GetClip());
    DestroyStateMixer(rig->input, mixer, rig->playables);
}
