/*
 * Lets a test put together a state machine by hand and step it frame by frame. Condition,
 * Transition, State and Selector each create one record, keep its pointer in a vector and return a
 * handle for the next level up, so building runs from conditions through transitions to states.
 * Finish turns what was collected into the machine with its memory, workspace and output, and has
 * to run before Frame. Frame evaluates against the values, trigger flags and input held by the
 * rig, which tests may change between frames.
 */
#pragma once

// A state machine over one-clip states with fake playables and a recording
// behaviour player, for the evaluation tests and benchmarks.

#include <functional>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/StateMachine.h"

namespace kinetra
{
namespace test
{
// Answers straight from public fields, so a test can switch a reply between frames. By default it
// reports itself initialized but without behaviours, and the vector description stays null
// whatever the fields say.
class FakeSender : public IStateMachineBehaviourSender
{
public:
    bool IsInitialized() const override { return enabled; }
    bool HasStateMachineBehaviour() const override { return hasBehaviours; }
    const dynamic_array<int>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override { return nullptr; }
    dynamic_array<int> behaviours{kMemDynamicArray};
    bool enabled = true;
    bool hasBehaviours = false;
};

struct FiredMessage
{
    // The message is stored as a plain number, so expectations can compare it without the enum
    // type.
    int pathHash;
    int layer;
    uint32_t message;
};

class RecordingBehaviourPlayer : public StateMachineBehaviourPlayer
{
public:
    explicit RecordingBehaviourPlayer(FakeSender* sender) : StateMachineBehaviourPlayer(sender) {}
    void FireStateMachineBehaviour(int pathHash, int layer, statemachine::StateMachineMessage message) override
    {
        // The entry is added before the callback runs, so onFire already finds the current message
        // in fired.back().
        fired.push_back({pathHash, layer, (uint32_t)message});
        // An empty std::function throws when called, hence the test before the call.
        if (onFire)
            onFire();
    }
    std::vector<FiredMessage> fired;
    // Runs synchronously inside the firing call, so whatever it changes takes effect while that
    // call is still in progress.
    std::function<void()> onFire;
};

/// Parameter ids of the machine's controller.
enum : uint32_t
{
    // These are ids, not positions. The rig's constructor places them in slots 0 to 3 in the order
    // float, bool, trigger, int, so kTriggerParam is slot 2 of the parameter list. Bools and
    // triggers share one value array, where kBoolParam is entry 0 and kTriggerParam entry 1.
    kFloatParam = 100,
    kBoolParam = 200,
    kTriggerParam = 300,
    kIntParam = 400
};

/// Builds states, transitions and selectors, then runs frames.
class StateMachineRig
{
public:
    explicit StateMachineRig(uint32_t clipCount, std::function<AnimationClip*(float)> makeClip)
    {
        // The two arrays run in parallel: entry i of types and entry i of ids describe the same
        // parameter, so a new parameter needs both, plus the count of 4 here and in the loop.
        const uint32_t types[] = {kValueFloat, kValueBool, kValueTrigger, kValueInt};
        const uint32_t ids[] = {kFloatParam, kBoolParam, kTriggerParam, kIntParam};
        parameters = CreateValueArrayConstant(types, 4, alloc);
        for (uint32_t i = 0; i < 4; ++i)
            parameters->m_ValueArray[i].m_ID = ids[i];
        values = CreateValueArray(parameters, alloc);
        set = animation::CreateAnimationSet(clipCount, 1, 0, alloc);
        // An empty makeClip leaves each clip slot null, which suits tests that look only at state
        // logic.
        for (uint32_t i = 0; i < clipCount; ++i)
            set->m_ClipConstant[i].m_Clip = makeClip ? makeClip(1.0f) : nullptr;
    }

    ~StateMachineRig()
    {
        // The mixer exists only once Finish has run. It came from playables, so it goes back there
        // and not to alloc.
        if (layerMixer != nullptr)
            layerMixer->DestroyRecursive(playables);
        statemachine::DestroyStateMachineOutput(output, alloc);
        statemachine::DestroyStateMachineWorkspace(workspace, alloc);
        statemachine::DestroyStateMachineMemory(memory, alloc);
        // Destroying the machine does not destroy the states it refers to, nor does a state
        // destroy its trees. Each kind of record therefore needs its own loop, and the referring
        // record goes before what it refers to.
        statemachine::DestroyStateMachineConstant(machine, alloc);
        for (statemachine::StateConstant* s : states)
            statemachine::DestroyStateConstant(s, alloc);
        for (statemachine::TransitionConstant* t : transitions)
            statemachine::DestroyTransitionConstant(t, alloc);
        for (statemachine::SelectorStateConstant* s : selectors)
            statemachine::DestroySelectorStateConstant(s, alloc);
        for (statemachine::SelectorTransitionConstant* t : selectorTransitions)
            statemachine::DestroySelectorTransitionConstant(t, alloc);
        for (statemachine::ConditionConstant* c : conditions)
            statemachine::DestroyConditionConstant(c, alloc);
        for (animation::BlendTreeConstant* t : trees)
            animation::DestroyBlendTreeConstant(t, alloc);
        animation::DestroyAnimationSet(set, alloc);
        DestroyValueArray(values, alloc);
        DestroyValueArrayConstant(parameters, alloc);
    }

    statemachine::ConditionConstant* Condition(uint32_t mode, uint32_t id, float threshold = 0.0f)
    {
        conditions.push_back(statemachine::CreateConditionConstant(mode, id, threshold, alloc));
        return conditions.back();
    }

    // With the defaults the transition fires on its conditions alone. An empty condition list and
    // no exit time give a transition that never fires.
    statemachine::TransitionConstant* Transition(uint32_t destination, std::vector<statemachine::ConditionConstant*> c,
                                                 float duration = 0.0f, bool hasExitTime = false, float exitTime = 0.9f,
                                                 int32_t interruptionSource = 0, bool ordered = true, bool toSelf = false)
    {
        // The creator takes exitTime before hasExitTime, the reverse of this method's parameter
        // order.
        transitions.push_back(statemachine::CreateTransitionConstant(c.data(), (uint32_t)c.size(), destination, duration,
                                                                     0.0f, exitTime, hasExitTime, false,
                                                                     interruptionSource, ordered, toSelf, 0, 0, 0, alloc));
        return transitions.back();
    }

    /// A state playing one clip (or the given tree); ids are 1000 + index (name), 2000 + index (path), 3000 + index (full path).
    statemachine::StateConstant* State(uint32_t clip, std::vector<statemachine::TransitionConstant*> t,
                                       bool writeDefaults = true, animation::BlendTreeConstant* tree = nullptr)
    {
        // A given tree wins and clip is then ignored.
        if (tree == nullptr)
            tree = animation::CreateBlendTreeConstant(clip, alloc);
        // The rig also takes over a tree passed in by the caller. It must come from alloc and be
        // given to one State call only, or the destructor would destroy it twice.
        trees.push_back(tree);
        // Read before the push, so it is the new state's own position: the third state gets index
        // 2 and the ids 1002, 2002 and 3002. The three ranges stay apart for up to 1000 states.
        const uint32_t index = (uint32_t)states.size();
        states.push_back(statemachine::CreateStateConstant(t.data(), (uint32_t)t.size(), 1.0f, 0, true, writeDefaults, false,
                                                           0, 0.0f, 0, &tree, 1, 1000 + index, 2000 + index, 3000 + index, 0,
                                                           true, alloc));
        return states.back();
    }

    // Each route pairs a destination with the conditions that lead there, and the routes keep the
    // order given.
    uint32_t Selector(bool isEntry, uint32_t fullPathID, std::vector<std::pair<uint32_t, std::vector<statemachine::ConditionConstant*> > > routes)
    {
        std::vector<statemachine::SelectorTransitionConstant*> list;
        for (auto& route : routes)
        {
            selectorTransitions.push_back(statemachine::CreateSelectorTransitionConstant(
                route.second.data(), (uint32_t)route.second.size(), route.first, alloc));
            list.push_back(selectorTransitions.back());
        }
        selectors.push_back(statemachine::CreateSelectorStateConstant(list.data(), (uint32_t)list.size(), fullPathID,
                                                                       isEntry, alloc));
        // The selector is already in the list, hence the minus one: the first selector yields
        // kSelectorStateBase + 0, the second kSelectorStateBase + 1.
        return statemachine::kSelectorStateBase + (uint32_t)selectors.size() - 1;
    }

    // Call it once, after the last State and Selector call. A second call would overwrite the
    // pointers that the destructor needs to free the first set.
    void Finish(std::vector<statemachine::TransitionConstant*> anyState = {}, uint32_t defaultState = 0)
    {
        machine = statemachine::CreateStateMachineConstant(states.data(), (uint32_t)states.size(), defaultState,
                                                           anyState.data(), (uint32_t)anyState.size(), selectors.data(),
                                                           (uint32_t)selectors.size(), 1, alloc);
        memory = statemachine::CreateStateMachineMemory(machine, alloc);
        // The machine must exist first, because the workspace is sized by the largest blend tree
        // found in it.
        workspace = statemachine::CreateStateMachineWorkspace(machine, statemachine::GetMaxBlendTreeNodeCount(*machine), alloc);
        workspace->m_ValuesConstant = parameters;
        workspace->m_TriggerResetFlags = triggerFlags;
        output = statemachine::CreateStateMachineOutput(machine, 0, alloc);
        layerMixer = playables.Construct<AnimationMixerPlayable>();
        // A state machine mixer has its two ports, current and next, from the start.
        layerMixer->SetInputConnection(nullptr, -1);
        layerMixer->SetInputConnection(nullptr, -1);
        // Output, workspace and input hold addresses of the rig's own members, so the rig must
        // stay where it is after this point.
        output->m_LayerMixers = &layerMixer;

        // A quarter is exact in binary floating point, so four frames at speed 1 add up to exactly
        // 1.0.
        input.m_DeltaTime = 0.25f;
        input.m_ClipOverrides = nullptr;
        input.m_ClipOverrideCount = 0;
        input.m_AnimationSet = set;
        input.m_Speed = 1.0f;
        input.m_Values = values;
        input.m_MotionSetTimingWeightArray = motionSetWeights;
        input.m_GotoStateInfo = &gotoState;
        input.m_FirstEval = 1;
        input.m_BehaviourPlayer = &player;
        input.m_LayerIndex = 0;
        input.m_PlayableAllocator = &playables;
    }

    void Frame()
    {
        // Cleared up front, so after Frame the flags show the triggers used by this frame alone.
        // Frame itself does not apply them to values.
        for (bool& flag : triggerFlags)
            flag = false;
        statemachine::EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
        // Set after the evaluation, so just the first frame sees the value 1 from Finish.
        input.m_FirstEval = 2;
    }

    AnimationPlayable* StateMixer(int port) const { return layerMixer->GetInput(port); }
    // Null means either that nothing is connected at the port or that the input at leaf is not a
    // clip playable; the cast also passes a null input through.
    AnimationClipPlayable* Clip(int port, uint32_t leaf = 0) const
    {
        AnimationPlayable* mixer = StateMixer(port);
        return mixer != nullptr ? dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(leaf)) : nullptr;
    }

    CountingAllocator alloc;
    CountingAllocator playables;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* values = nullptr;
    animation::AnimationSet* set = nullptr;
    std::vector<animation::BlendTreeConstant*> trees;
    std::vector<statemachine::ConditionConstant*> conditions;
    std::vector<statemachine::TransitionConstant*> transitions;
    std::vector<statemachine::SelectorTransitionConstant*> selectorTransitions;
    std::vector<statemachine::SelectorStateConstant*> selectors;
    std::vector<statemachine::StateConstant*> states;
    statemachine::StateMachineConstant* machine = nullptr;
    statemachine::StateMachineMemory* memory = nullptr;
    statemachine::StateMachineWorkspace* workspace = nullptr;
    statemachine::StateMachineOutput* output = nullptr;
    AnimationPlayable* layerMixer = nullptr;
    statemachine::StateMachineInput input = {};
    statemachine::GotoStateInfo gotoState;
    float motionSetWeights[1] = {1.0f};
    bool triggerFlags[4] = {false, false, false, false};
    FakeSender sender;
    // Takes the address of sender, which is declared just above and so is constructed first.
    RecordingBehaviourPlayer player{&sender};
};
}
}
