/*
 * Steps small controller records through frames and checks what the memory, the workspace and the
 * playables hold afterwards. KinetraControllerFrame collects the constants a test creates, and
 * PlayingController builds the running side over a finished ControllerConstant. Within a frame the
 * first-evaluation flag is raised, the state machines run in index order over shared parameter
 * values, and the flag is lowered again. The machines also share one weight array and one set of
 * trigger flags, so the order of resetting, evaluating and clearing decides the result. A
 * PlayingController is local to the test body, so it is gone before TearDown destroys the
 * constants it points to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Tests/StateMachineFixture.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

// The controller playable's calls replayed over real records: PrepareFrame and
// the first-evaluation flag, UpdateGraph's per-state-machine input and its
// trigger clearing after all state machines, BuildCustomController's single-clip
// controller and SetRecorderData's blob copy with its validity check.

using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

namespace
{
// The running side of one controller: input, memory and workspace come from the test's allocator
// and are released here, while the constant is borrowed and must outlive this object.
struct PlayingController
{
    const ControllerConstant* controller;
    ControllerInput* input;
    ControllerMemory* memory;
    ControllerWorkspace* workspace;
    std::vector<AnimationPlayable*> layerMixers;                    // one per layer
    std::vector<std::vector<AnimationPlayable*> > machineMixers;    // per state machine, one per motion set
    test::CountingAllocator& alloc;
    // Playables have their own allocator, so the empty check on the test's allocator in TearDown
    // covers records and not mixers or clip playables.
    test::CountingAllocator playables;
    test::FakeSender sender;
    test::RecordingBehaviourPlayer player{&sender};
    // May stay null, as in the trigger test. A test that expects clips assigns it before the first
    // Frame, because UpdateGraph hands it to the state machines.
    const AnimationSet* set = nullptr;

    PlayingController(const ControllerConstant* c, test::CountingAllocator& a) : controller(c), alloc(a)
    {
        input = CreateControllerInput(c, alloc);
        memory = CreateControllerMemory(c, alloc);
        workspace = CreateControllerWorkspace(c, alloc);
        for (uint32_t l = 0; l < c->m_LayerCount; ++l)
        {
            // A state machine mixer has its two ports, current and next, from the start.
            layerMixers.push_back(playables.Construct<AnimationMixerPlayable>());
            layerMixers.back()->SetInputConnection(nullptr, -1);
            layerMixers.back()->SetInputConnection(nullptr, -1);
        }
        // Slots start as null and are filled from the layers below, so a motion set that no layer
        // names keeps a null mixer.
        machineMixers.resize(c->m_StateMachineCount);
        for (uint32_t s = 0; s < c->m_StateMachineCount; ++s)
            machineMixers[s].resize(c->m_StateMachineArray[s]->m_MotionSetCount, nullptr);
        for (uint32_t l = 0; l < c->m_LayerCount; ++l)
        {
            const LayerConstant& layer = *c->m_LayerArray[l];
            // A layer's mixer is filed under its machine and motion set: layer 1 on machine 1 with
            // motion set 0 goes to machineMixers[1][0]. Two layers naming the same pair would
            // leave the later one in the slot.
            machineMixers[layer.m_StateMachineIndex][layer.m_StateMachineMotionSetIndex] = layerMixers[l];
        }
    }
    ~PlayingController()
    {
        // Only the layer mixers are walked, since machineMixers holds the same pointers and a
        // second pass would destroy them twice. The recursion takes the state mixers and clips
        // connected below.
        for (AnimationPlayable* mixer : layerMixers)
            mixer->DestroyRecursive(playables);
        DestroyControllerWorkspace(workspace, alloc);
        DestroyControllerMemory(memory, alloc);
        DestroyControllerInput(input, alloc);
    }

    void PrepareFrame(float dt)
    {
        // The flag goes from 0 to 1 on the first frame with time in it. A frame of zero time
        // leaves it at 0, so the first evaluation is still to come.
        if (memory->m_FirstEval == 0 && dt != 0.0f)
            memory->m_FirstEval = 1;
    }

    void UpdateGraph(float dt)
    {
        // The flags are reset once for the whole frame, not per machine, so that what one machine
        // consumed is still marked after the others have run.
        for (uint32_t i = 0; i < workspace->m_TriggerResetFlagCount; ++i)
            workspace->m_TriggerResetFlags[i] = false;
        workspace->m_IKOnFeet = false;
        for (uint32_t s = 0; s < controller->m_StateMachineCount; ++s)
        {
            const StateMachineConstant& machine = *controller->m_StateMachineArray[s];
            uint32_t firstLayer = 0;
            // The weight array is shared by the machines, so the entries this one uses are zeroed
            // first. Otherwise a motion set without a layer would keep the weight of the machine
            // before it.
            for (uint32_t k = 0; k < machine.m_MotionSetCount; ++k)
                workspace->m_MotionSetWeights[k] = 0.0f;
            for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
            {
                const LayerConstant& layer = *controller->m_LayerArray[l];
                if (layer.m_StateMachineIndex != s)
                    continue;
                // Motion set 0 marks the layer that owns the machine. Its index picks the jump
                // request and the layer index passed on below; the synced layers contribute a
                // timing weight at most.
                const uint32_t k = layer.m_StateMachineMotionSetIndex;
                if (k == 0)
                    firstLayer = l;
                // The owning layer counts fully. A synced layer with weight 0.4 adds 0.4 if it
                // affects timing and 0 if it does not.
                workspace->m_MotionSetWeights[k] =
                    k == 0 ? 1.0f : (layer.m_SyncedLayerAffectsTiming ? memory->m_LayerWeights[l] : 0.0f);
            }
            StateMachineInput in = {};
            in.m_DeltaTime = dt;
            in.m_AnimationSet = set;
            in.m_Speed = input->m_Speed;
            in.m_Values = memory->m_Values.Get();
            in.m_MotionSetTimingWeightArray = workspace->m_MotionSetWeights;
            in.m_GotoStateInfo = &input->m_GotoStateInfos[firstLayer];
            in.m_FirstEval = memory->m_FirstEval;
            in.m_BehaviourPlayer = &player;
            in.m_LayerIndex = firstLayer;
            in.m_PlayableAllocator = &playables;
            // These pointers are set again before each evaluation. All machines get the same
            // trigger flag array, which is how their consumed triggers come together for the loop
            // at the end.
            workspace->m_StateMachineWorkspace[s]->m_ValuesConstant = controller->m_Values.Get();
            workspace->m_StateMachineWorkspace[s]->m_TriggerResetFlags = workspace->m_TriggerResetFlags;
            workspace->m_StateMachineOutput[s]->m_LayerMixers = machineMixers[s].data();
            EvaluateStateMachine(machine, in, *workspace->m_StateMachineOutput[s], *memory->m_StateMachineMemory[s],
                                 *workspace->m_StateMachineWorkspace[s]);
            // Leaving here skips the remaining machines and also the trigger clearing, so triggers
            // consumed so far stay set in the values.
            if (IsDisabled(&in))
                return;
            workspace->m_IKOnFeet |= workspace->m_StateMachineOutput[s]->m_IKOnFeet != 0;
        }
        ValueArray& values = *memory->m_Values;
        // Flags are indexed by position among the bools, not among all parameters. Clearing waits
        // until the last machine has run; done inside the loop above, it would hide the trigger
        // from later machines.
        for (uint32_t i = 0; i < workspace->m_TriggerResetFlagCount && i < values.m_BoolCount; ++i)
        {
            if (workspace->m_TriggerResetFlags[i])
                values.m_BoolValues[i] = false;
        }
    }

    void ClearFirstEvaluationFlag()
    {
        // Moves 1 to 2 and leaves 0 alone, so the evaluations see 1 in a single frame and
        // PrepareFrame, which tests for 0, does not raise the flag again.
        if (memory->m_FirstEval == 1)
            memory->m_FirstEval = 2;
    }

    void Frame(float dt)
    {
        PrepareFrame(dt);
        UpdateGraph(dt);
        ClearFirstEvaluationFlag();
    }
};

// Owns the constants of a test. Whatever a test creates from alloc must be pushed into one of
// these vectors, stored in values or defaults, or destroyed in the test body, or the check in
// TearDown fails.
class KinetraControllerFrame : public GameObjectTest
{
protected:
    test::CountingAllocator alloc;
    std::vector<BlendTreeConstant*> trees;
    std::vector<StateConstant*> states;
    std::vector<TransitionConstant*> transitions;
    std::vector<ConditionConstant*> conditions;
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerConstant*> layers;
    std::vector<ControllerConstant*> controllers;
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;

    void TearDown() override
    {
        // Holders go before what they refer to: controllers, layers, machines, states,
        // transitions, conditions, then trees. The values and defaults passed to the controller
        // come last.
        for (ControllerConstant* c : controllers)
            DestroyControllerConstant(c, alloc);
        for (LayerConstant* l : layers)
            DestroyLayerConstant(l, alloc);
        for (StateMachineConstant* m : machines)
            DestroyStateMachineConstant(m, alloc);
        for (StateConstant* s : states)
            DestroyStateConstant(s, alloc);
        for (TransitionConstant* t : transitions)
            DestroyTransitionConstant(t, alloc);
        for (ConditionConstant* c : conditions)
            DestroyConditionConstant(c, alloc);
        for (BlendTreeConstant* t : trees)
            DestroyBlendTreeConstant(t, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(values, alloc);
        EXPECT_TRUE(alloc.live.empty());
        GameObjectTest::TearDown();
    }

    /// A two-state machine (0 -> 1 when the trigger fires).
    StateMachineConstant* TriggeredMachine(uint32_t triggerID)
    {
        conditions.push_back(CreateConditionConstant(kConditionModeIf, triggerID, 0.0f, alloc));
        transitions.push_back(CreateTransitionConstant(&conditions.back(), 1, 1, 0.0f, 0.0f, 0.9f, false, false, 0, true,
                                                       false, 0, 0, 0, alloc));
        for (uint32_t s = 0; s < 2; ++s)
        {
            trees.push_back(CreateBlendTreeConstant(s, alloc));
            // State 1 passes a count of 0 with a null entry, so it has no way out and the machine
            // stays there once it arrives.
            TransitionConstant* out = s == 0 ? transitions.back() : nullptr;
            // The fifth argument is true for state 1 alone; it is the foot IK request that the
            // test later reads from the workspace.
            states.push_back(CreateStateConstant(&out, s == 0 ? 1 : 0, 1, 0, s == 1, true, false, 0, 0, 0, &trees.back(), 1,
                                                 s + 1, s + 1, s + 1, 0, true, alloc));
        }
        // The vector gathers the states of all machines, so the pair is taken from its end: the
        // second call gets entries 2 and 3, not 0 and 1.
        StateConstant* pair[] = {states[states.size() - 2], states.back()};
        machines.push_back(CreateStateMachineConstant(pair, 2, 0, nullptr, 0, nullptr, 0, 1, alloc));
        return machines.back();
    }
};
} // namespace

TEST_F(KinetraControllerFrame, TriggersAreClearedAfterEveryStateMachineRan)
{
    const uint32_t types[] = {kValueFloat, kValueTrigger, kValueBool};
    values = CreateValueArrayConstant(types, 3, alloc);
    // Ids are set by position among all parameters, while values are stored by type: parameter 1
    // is bool 0 and parameter 2 is bool 1.
    values->m_ValueArray[1].m_ID = 55;
    values->m_ValueArray[2].m_ID = 66;
    defaults = CreateValueArray(values, alloc);
    // Both machines wait on the same id 55, so a trigger cleared after the first would leave the
    // second in state 0.
    StateMachineConstant* both[] = {TriggeredMachine(55), TriggeredMachine(55)};
    layers.push_back(CreateLayerConstant(0, 0, alloc));
    layers.push_back(CreateLayerConstant(1, 0, alloc));
    controllers.push_back(CreateControllerConstant(2, layers.data(), 2, both, values, defaults, alloc));
    PlayingController playing(controllers.back(), alloc);

    playing.Frame(0.0f); // a frame of no time keeps the first-evaluation flag for the next
    EXPECT_EQ(0, playing.memory->m_FirstEval);
    playing.Frame(0.1f);
    EXPECT_EQ(2, playing.memory->m_FirstEval);
    EXPECT_FALSE(playing.workspace->m_IKOnFeet);

    playing.memory->m_Values->m_BoolValues[0] = true; // the trigger
    playing.memory->m_Values->m_BoolValues[1] = true; // a plain bool stays
    // One frame must bring both machines to state 1 as their current state, not merely into a
    // transition.
    playing.Frame(0.1f);
    // Both state machines saw the trigger in the same frame; then it was consumed.
    EXPECT_EQ(1u, playing.memory->m_StateMachineMemory[0]->m_CurrentStateIndex);
    EXPECT_EQ(1u, playing.memory->m_StateMachineMemory[1]->m_CurrentStateIndex);
    EXPECT_FALSE(playing.memory->m_Values->m_BoolValues[0]);
    EXPECT_TRUE(playing.memory->m_Values->m_BoolValues[1]);
    EXPECT_TRUE(playing.workspace->m_IKOnFeet); // state 1 asks for foot IK

    // The recorder's copy: a blob image of the memory, checked against the controller before use.
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
    writer.Transfer(*playing.memory, "Base");
    // Storage of 16-byte elements gives the image the alignment that a plain byte vector would not
    // promise. The extra element rounds up: 100 bytes need 7 elements, or 112 bytes.
    std::vector<math::_float4> block(blob.size() / 16 + 1);
    std::memcpy(block.data(), blob.data(), blob.size());
    ControllerMemory* recorded = reinterpret_cast<ControllerMemory*>(block.data());
    EXPECT_TRUE(IsControllerMemoryValid(controllers.back(), recorded));
    EXPECT_EQ(1u, recorded->m_StateMachineMemory[1]->m_CurrentStateIndex);
    // The machine has states 0 and 1, so 2 is the first index out of range and the check has to
    // refuse the memory.
    recorded->m_StateMachineMemory[0]->m_CurrentStateIndex = 2;
    EXPECT_FALSE(IsControllerMemoryValid(controllers.back(), recorded));
}

TEST_F(KinetraControllerFrame, ASingleClipControllerPlaysItsClip)
{
    const uint32_t types[] = {kValueFloat};
    values = CreateValueArrayConstant(types, 1, alloc);
    defaults = CreateValueArray(values, alloc);
    AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    clip.SetName("Walk");

    // As the runtime builds it for one clip: one full-body layer, one state whose only motion set plays clip 0.
    LayerConstant* layer = CreateLayerConstant(0, 0, alloc);
    layer->m_BodyMask = human::FullBodyMask();
    layers.push_back(layer);
    trees.push_back(CreateBlendTreeConstant(0u, alloc));
    // One hash serves as the state's name, path and full path, so the lookup by id and the
    // fullPathHash check below use the same number.
    const uint32_t id = processCRC32(clip.GetName());
    states.push_back(CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, &trees.back(), 1, id, id, id, 0,
                                         true, alloc));
    machines.push_back(CreateStateMachineConstant(&states.back(), 1, 0, nullptr, 0, nullptr, 0, 1, alloc));
    controllers.push_back(CreateControllerConstant(1, layers.data(), 1, &machines.back(), values, defaults, alloc));

    PlayingController playing(controllers.back(), alloc);
    AnimationSet* set = CreateAnimationSet(1, 1, 0, alloc);
    // Slot 0 matches the index 0 given to the blend tree; this is the link from the state to the
    // clip.
    set->m_ClipConstant[0].m_Clip = &clip;
    playing.set = set;
    playing.Frame(0.1f);
    EXPECT_EQ(0u, GetStateIndex(machines.back(), id));
    // Port 0 is the current state's port of the two that the constructor opened.
    AnimationPlayable* stateMixer = playing.layerMixers[0]->GetInput(0);
    ASSERT_NE(nullptr, stateMixer);
    ASSERT_EQ(1u, stateMixer->GetInputCount());
    EXPECT_EQ(1.0f, stateMixer->GetInputWeight(0));
    AnimationClipPlayable* playable = dynamic_cast<AnimationClipPlayable*>(stateMixer->GetInput(0));
    ASSERT_NE(nullptr, playable);
    EXPECT_EQ(&clip, playable->GetAsset());
    EXPECT_EQ(0, playable->GetPlayState());
    EXPECT_EQ(1, playable->m_StateInfo.loop);
    EXPECT_EQ((int)id, playable->m_StateInfo.fullPathHash);
    // The set belongs to the test and comes from alloc, so it has to go before TearDown looks for
    // live allocations.
    DestroyAnimationSet(set, alloc);
}
