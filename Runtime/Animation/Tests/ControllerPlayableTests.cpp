// The animator controller playable: its sub-graph, the frame (state machines,
// motion set and layer weights, triggers, the first-evaluation flag), the
// controller and its constant changing, the recorder hooks and allocation.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/Tests/ControllerPlayableTest.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

using namespace controllertest;

namespace
{
// Adds nothing to the fixture; the derived name makes gtest report these tests as a suite of their
// own.
class ControllerPlayableFrame : public ControllerPlayableTest
{
};
} // namespace

TEST_F(ControllerPlayableFrame, AControllerWithoutLayersGetsALayerMixerWithoutInputsAndSetsNoWeight)
{
    AnimatorControllerPlayable& playable = Playable(&Controller({}, {}));
    ASSERT_EQ(1u, playable.GetInputCount());
    AnimationLayerMixerPlayable* layerMixer = LayerMixerOf(playable);
    ASSERT_NE(nullptr, layerMixer);
    EXPECT_EQ(0u, layerMixer->GetInputCount());
    EXPECT_FALSE(playable.HasTopologyChanged());
    playable.UpdateGraph(0.1f);
    EXPECT_EQ(0u, layerMixer->GetInputCount());

    // Without controller there is no graph and nothing to do.
    AnimatorControllerPlayable& empty = Playable(nullptr);
    EXPECT_EQ(0u, empty.GetInputCount());
    EXPECT_FALSE(empty.IsInitialized());
    // Neither call has a result to check. The test passes when both return without touching the
    // memory or mixers that a playable without a controller lacks.
    empty.UpdateGraph(0.1f);
    empty.PrepareFrame(Frame(1, 0.0, 0.1), nullptr);
}

TEST_F(ControllerPlayableFrame, ASyncedLayerGetsItsOwnMixerAndItsTimingWeightOnlyWhenItAffectsTiming)
{
    for (bool affectsTiming : {true, false})
    {
        LayerShape synced;
        // The synced layer changes its motion set but not its state machine, so both layers run on
        // the same machine, which therefore needs two motion sets.
        synced.motionSet = 1;
        synced.syncedAffectsTiming = affectsTiming;
        MachineShape machine;
        machine.motionSetCount = 2;
        AnimatorControllerPlayable& playable = Playable(&Controller({machine}, {LayerShape(), synced}));
        AnimationLayerMixerPlayable* layerMixer = LayerMixerOf(playable);
        ASSERT_EQ(2u, layerMixer->GetInputCount());
        EXPECT_EQ(layerMixer->GetInput(0), playable.GetStateMachineMixer(0));
        EXPECT_EQ(layerMixer->GetInput(1), playable.GetStateMachineMixer(1));
        EXPECT_NE(playable.GetStateMachineMixer(0), playable.GetStateMachineMixer(1));
        EXPECT_EQ(2u, playable.GetStateMachineMixer(1)->GetInputCount());

        // The weight is written straight into the memory that the next frame reads. With 0.6 here,
        // motion set 1 gets a timing weight of 0.6 in the first pass and 0 in the second, while
        // motion set 0 stays at 1 in both.
        MemoryOf(playable).m_LayerWeights[1] = 0.6f;
        playable.UpdateGraph(0.1f);
        const ControllerWorkspace& workspace = *playable.GetMemory().m_ControllerWorkspace;
        EXPECT_EQ(1.0f, workspace.m_MotionSetWeights[0]);
        EXPECT_FLOAT_EQ(affectsTiming ? 0.6f : 0.0f, workspace.m_MotionSetWeights[1]) << affectsTiming;
        // Both motion sets play the state machine's current state.
        EXPECT_NE(nullptr, playable.GetStateMachineMixer(0)->GetInput(0));
        // A timing weight of 0 does not stop the synced layer from playing: its state mixer is
        // there in the second pass too.
        EXPECT_NE(nullptr, playable.GetStateMachineMixer(1)->GetInput(0));
    }
}

TEST_F(ControllerPlayableFrame, LayerZeroWeighsOneAndOtherLayersTheirAutoWeightTimesTheirWeight)
{
    LayerShape additive;
    additive.stateMachine = 1;
    additive.blendingMode = 1;
    AnimationClip& clip = Clip("Walk");
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape(), MachineShape()}, {LayerShape(), additive},
                                                                {&clip, &clip}));
    // This reference is read again after the frame, so the test relies on UpdateGraph working in
    // the same memory and not replacing it.
    ControllerMemory& memory = MemoryOf(playable);
    memory.m_LayerWeights[0] = 0.3f;
    memory.m_LayerWeights[1] = 0.4f;
    playable.UpdateGraph(0.1f);
    AnimationLayerMixerPlayable* layerMixer = LayerMixerOf(playable);
    const float autoWeight = memory.m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[0];
    EXPECT_EQ(1.0f, autoWeight);
    // The 0.3 stored for layer 0 has no effect on the mix, because the base layer is weighted 1
    // whatever its stored weight. Layer 1 gets its auto weight times the stored one, here 1.0 *
    // 0.4 = 0.4.
    EXPECT_EQ(1.0f, layerMixer->GetInputWeight(0));
    EXPECT_FLOAT_EQ(autoWeight * 0.4f, layerMixer->GetInputWeight(1));
    EXPECT_FALSE(layerMixer->GetParameters(0).m_Additive);
    EXPECT_TRUE(layerMixer->GetParameters(1).m_Additive);
    EXPECT_FLOAT_EQ(0.3f, playable.GetLayerWeight(0)); // the stored weight stays what was set
}

TEST_F(ControllerPlayableFrame, AConsumedTriggerReadsFalseAfterTheFrameAndAnUnconsumedOneStaysSet)
{
    AnimationClip& clip = Clip("Walk");
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape()}, {LayerShape()}, {&clip, &clip}));
    // A frame without any parameter set puts the machine into its default state first, so the
    // transition below can come from nothing but the trigger.
    playable.UpdateGraph(0.1f);
    EXPECT_EQ(kGetSetSuccess, playable.SetTrigger(kGoParam));
    EXPECT_EQ(kGetSetSuccess, playable.SetBool(kFlagParam, true));
    playable.UpdateGraph(0.1f);
    // In the next two reads the variable starts as the opposite of the expected answer: true
    // before the trigger's false, then false before the flag's true. A getter that reports success
    // but writes nothing would fail the test.
    bool value = true;
    EXPECT_EQ(kGetSetSuccess, playable.GetBool(kGoParam, value));
    EXPECT_FALSE(value);
    EXPECT_EQ(kGetSetSuccess, playable.GetBool(kFlagParam, value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(playable.IsInTransition(0));

    // A trigger no transition takes (the machine is already on its way) stays set.
    EXPECT_EQ(kGetSetSuccess, playable.SetTrigger(kGoParam));
    // The short step keeps the machine inside the running transition. A trigger is reset by the
    // transition that takes it, not by the end of a frame, so this one is still set afterwards.
    playable.UpdateGraph(0.01f);
    EXPECT_EQ(kGetSetSuccess, playable.GetBool(kGoParam, value));
    EXPECT_TRUE(value);
}

TEST_F(ControllerPlayableFrame, TheFirstTimedFrameSetsTheFirstEvaluationFlag)
{
    AnimationClip& clip = Clip("Walk");
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape()}, {LayerShape()}, {&clip, &clip}));
    // Previous and current time are equal, so no time passes. Such a frame evaluates the graph but
    // must not count as the first evaluation.
    playable.PrepareFrame(Frame(1, 0.0, 0.0), nullptr);
    EXPECT_EQ(0, MemoryOf(playable).m_FirstEval);
    EXPECT_NE(nullptr, playable.GetStateMachineMixer(0)->GetInput(0)); // evaluated all the same
    // Clearing has an effect only after a timed frame has raised the flag; at 0 it does nothing,
    // so an early call cannot skip the first evaluation.
    playable.ClearFirstEvaluationFlag();
    EXPECT_EQ(0, MemoryOf(playable).m_FirstEval);

    playable.PrepareFrame(Frame(2, 0.0, 0.02), nullptr);
    EXPECT_EQ(1, MemoryOf(playable).m_FirstEval);
    playable.PrepareFrame(Frame(3, 0.02, 0.04), nullptr);
    // Further frames leave the flag at 1 until someone clears it.
    EXPECT_EQ(1, MemoryOf(playable).m_FirstEval);
    playable.ClearFirstEvaluationFlag();
    // Clearing moves the flag on to 2 and not back to 0, which keeps \"already evaluated\"
    // distinct from \"not yet evaluated\".
    EXPECT_EQ(2, MemoryOf(playable).m_FirstEval);
}

TEST_F(ControllerPlayableFrame, TheSameControllerKeepsTheMemoryAndAChangedConstantIsRebuiltAtTheNextFrame)
{
    AnimationClip& clip = Clip("Walk");
    FixtureController& controller = Controller({MachineShape()}, {LayerShape()}, {&clip, &clip});
    AnimatorControllerPlayable& playable = Playable(&controller);
    // The trigger and two frames of one second are enough to take the transition and finish it.
    // State 1 is then current, which can be told from the default state 0.
    playable.SetTrigger(kGoParam);
    playable.UpdateGraph(1.0f);
    playable.UpdateGraph(1.0f);
    ASSERT_EQ(1u, MemoryOf(playable).m_StateMachineMemory[0]->m_CurrentStateIndex);
    ControllerMemory* memory = &MemoryOf(playable);

    playable.SetAnimatorController(&controller);
    // Setting the same controller again must not reset anything. The address shows that the memory
    // was not replaced, and the state index shows that it was not reinitialized in place.
    EXPECT_EQ(memory, &MemoryOf(playable));
    EXPECT_EQ(1u, MemoryOf(playable).m_StateMachineMemory[0]->m_CurrentStateIndex);

    // The asset's constant is replaced under the playable: the next frame starts over from the default state.
    controller.SetAsset(BuildConstant(controller, {MachineShape()}, {LayerShape(), LayerShape()}));
    // Nobody tells the playable about the new constant; PrepareFrame finds it by itself and
    // rebuilds the memory as well as the mixers. The second layer of the new constant shows up as
    // a second mixer input.
    playable.PrepareFrame(Frame(1, 0.0, 0.1), nullptr);
    EXPECT_EQ(controller.GetAsset(), playable.GetMemory().m_ControllerConstant);
    EXPECT_EQ(0u, MemoryOf(playable).m_StateMachineMemory[0]->m_CurrentStateIndex);
    EXPECT_EQ(2u, LayerMixerOf(playable)->GetInputCount());
    EXPECT_EQ(2, playable.GetLayerCount());
}

TEST_F(ControllerPlayableFrame, RecordedFramesDriveThePlayableUntilItIsForced)
{
    AnimationClip& clip = Clip("Walk");
    FixtureController& controller = Controller({MachineShape()}, {LayerShape()}, {&clip, &clip});
    AnimatorControllerPlayable& recorder = Playable(&controller);
    // The recorder is brought to state 1, while the player below stays in state 0, so the index
    // tells whose memory is in use.
    recorder.SetTrigger(kGoParam);
    recorder.UpdateGraph(1.0f);
    recorder.UpdateGraph(1.0f);
    ASSERT_EQ(1u, MemoryOf(recorder).m_StateMachineMemory[0]->m_CurrentStateIndex);

    AnimatorControllerPlayable& player = Playable(&controller);
    // The player is evaluated once so that it has a state mixer, which taking over the recorded
    // frame must then remove.
    player.UpdateGraph(0.1f);
    ASSERT_NE(nullptr, player.GetStateMachineMixer(0)->GetInput(0));
    kinetra::memory::KinetraAllocator blocks(kMemAnimation);
    // The memory size becomes nonzero here; the next test never makes this call and expects 0.
    player.PrepareForPlayback(blocks);
    EXPECT_NE(0u, player.GetMemory().m_ControllerMemorySize);
    player.SetRecorderData(&MemoryOf(recorder), blocks);
    EXPECT_TRUE(MemoryOf(player).m_InPlayback);
    EXPECT_EQ(1u, MemoryOf(player).m_StateMachineMemory[0]->m_CurrentStateIndex);
    // The recorded frame's state mixers are built again by the next evaluation.
    EXPECT_EQ(nullptr, player.GetStateMachineMixer(0)->GetInput(0));

    // In playback an ordinary frame does not evaluate the state machines, so the mixer stays
    // empty. The third argument of the following call forces the evaluation, and the mixer is then
    // built from the recorded state.
    player.PrepareFrame(Frame(1, 0.0, 0.1), nullptr);
    EXPECT_EQ(nullptr, player.GetStateMachineMixer(0)->GetInput(0));
    player.PrepareFrame(Frame(2, 0.1, 0.2), nullptr, true);
    AnimationPlayable* stateMixer = player.GetStateMachineMixer(0)->GetInput(0);
    ASSERT_NE(nullptr, stateMixer);
    // The path runs from the state machine's mixer through the state's mixer to the clip playable.
    // Both states play the same clip, so this proves that a clip is connected, not which state it
    // belongs to.
    ASSERT_NE(nullptr, stateMixer->GetInput(0));
    EXPECT_EQ(&clip, stateMixer->GetInput(0)->GetAsset());
    // The local allocator ends with the test body, before TearDown destroys the playable, so the
    // playable has to let go of the block here.
    player.SetAnimatorController(nullptr); // the block goes back to the playable's allocator
}

TEST_F(ControllerPlayableFrame, AFrameRecordedFromAnotherControllerIsIgnored)
{
    AnimationClip& clip = Clip("Walk");
    AnimatorControllerPlayable& oneLayer = Playable(&Controller({MachineShape()}, {LayerShape()}, {&clip, &clip}));
    LayerShape second;
    second.stateMachine = 1;
    AnimatorControllerPlayable& twoLayers =
        Playable(&Controller({MachineShape(), MachineShape()}, {LayerShape(), second}, {&clip, &clip}));
    oneLayer.UpdateGraph(0.1f);
    twoLayers.UpdateGraph(0.1f);
    ControllerMemory* before = &MemoryOf(twoLayers);
    kinetra::memory::KinetraAllocator blocks(kMemAnimation);

    // The recorded memory has one layer and one state machine, while this playable's constant has
    // two of each. The mismatch makes the call leave everything as it was: the same memory, no
    // playback and no block size.
    twoLayers.SetRecorderData(&MemoryOf(oneLayer), blocks);
    EXPECT_EQ(before, &MemoryOf(twoLayers));
    EXPECT_FALSE(MemoryOf(twoLayers).m_InPlayback);
    EXPECT_EQ(0u, twoLayers.GetMemory().m_ControllerMemorySize);
    twoLayers.UpdateGraph(0.1f);
    // An ordinary frame still evaluates the second layer, which it would not do if the rejected
    // recording had switched the playable to playback.
    EXPECT_NE(nullptr, twoLayers.GetStateMachineMixer(1)->GetInput(0));
}

TEST_F(ControllerPlayableFrame, FramesWithoutAStateChangeAllocateNothingAndAStateChangeOneStateMixer)
{
    AnimationClip& clip = Clip("Walk");
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape()}, {LayerShape()}, {&clip, &clip}));
    // The first frame builds the current state's mixer and would allocate, so it runs before the
    // recording allocator below starts to count.
    playable.UpdateGraph(0.01f);
    kinetra::test::RecordingEngineAllocator engine;
    for (int frame = 0; frame < 5; ++frame)
        playable.UpdateGraph(0.01f);
    EXPECT_EQ(0u, engine.allocations.size());
    EXPECT_EQ(0u, engine.frees.size());

    // The transition starts: the next state's mixer and its clip playable.
    playable.SetTrigger(kGoParam);
    playable.UpdateGraph(0.01f);
    EXPECT_EQ(2u, engine.allocations.size());
    // Nothing is freed yet, because the state being left keeps playing until the transition ends.
    EXPECT_EQ(0u, engine.frees.size());
}

TEST_F(ControllerPlayableFrame, PreProcessingHandsEachLayerItsBodyMaskAndClearsTheTopologyFlags)
{
    LayerShape second;
    second.stateMachine = 1;
    AnimationClip& clip = Clip("Walk");
    FixtureController& controller = Controller({MachineShape(), MachineShape()}, {LayerShape(), second}, {&clip, &clip});
    AnimatorControllerPlayable& playable = Playable(&controller);
    playable.UpdateGraph(0.1f);

    AnimationPlayableEvaluationConstant constant = OneFloatConstant(controller);
    playable.AnimationPlayableAllocateRecursive(&constant);
    AnimationLayerMixerPlayable* layerMixer = LayerMixerOf(playable);
    // A connection made from outside marks the graph for new bindings.
    layerMixer->SetInputConnection(layerMixer->GetInput(1), 1);
    EXPECT_TRUE(playable.ComputeNeedsBindingRebuilded());

    playable.PreProcessAnimation(&constant, nullptr);
    EXPECT_FALSE(playable.ComputeNeedsBindingRebuilded());
    // Addresses are compared, not contents: the mixer points at the masks inside the controller's
    // constant, so that constant must live as long as the mixer uses them.
    for (uint32_t l = 0; l < 2; ++l)
        EXPECT_EQ(&controller.GetAsset()->m_LayerArray[l]->m_BodyMask, layerMixer->GetParameters(l).m_BodyMask) << l;

    dynamic_array<AnimatorControllerPlayable*> found(kMemDynamicArray);
    playable.CollectAnimatorControllerPlayables(found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(&playable, found[0]);
    dynamic_array<AnimationClip*> clips(kMemDynamicArray);
    playable.GetAnimationClips(clips);
    EXPECT_TRUE(clips.empty()); // the controller lists no clips of its own
    controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(&clip));
    controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>());
    playable.GetAnimationClips(clips);
    // The unset reference comes back as a null entry and is not dropped, so the result keeps the
    // controller's order and count, and callers must expect null.
    ASSERT_EQ(2u, clips.size());
    EXPECT_EQ(&clip, clips[0]);
    EXPECT_EQ(nullptr, clips[1]);
}

TEST_F(ControllerPlayableFrame, AnOverrideControllerOfAnotherShapeGetsAMixerTableOfItsOwn)
{
    AnimationClip& clip = Clip("Walk");
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape()}, {LayerShape()}, {&clip, &clip}));
    playable.UpdateGraph(0.1f);
    LayerShape one, two;
    one.stateMachine = 1;
    two.stateMachine = 2;
    FixtureController& other =
        Controller({MachineShape(), MachineShape(), MachineShape()}, {LayerShape(), one, two}, {&clip, &clip});
    // The mixers are rebuilt at once, so the layer mixer has three inputs before any frame has
    // run, while the memory follows with the next PrepareFrame.
    playable.SetOverrideController(&other);
    EXPECT_EQ(3u, LayerMixerOf(playable)->GetInputCount());
    // The next frame takes the new constant's memory.
    playable.PrepareFrame(Frame(1, 0.0, 0.1), nullptr);
    ASSERT_EQ(3, playable.GetLayerCount());
    for (uint32_t l = 0; l < 3; ++l)
    {
        // Three layers on three state machines need three table entries where the first controller
        // had one. Comparing the table with the layer mixer's inputs catches a table that still
        // has the old size or the old mixers.
        EXPECT_EQ(LayerMixerOf(playable)->GetInput(l), playable.GetStateMachineMixer((int)l)) << l;
        EXPECT_NE(nullptr, playable.GetStateMachineMixer((int)l)->GetInput(0)) << l;
    }
}
