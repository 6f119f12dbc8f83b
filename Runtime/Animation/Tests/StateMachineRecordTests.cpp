/*
 * Checks the state machine's records and small rule functions one at a time, without evaluating a
 * whole machine. Tests that create records draw them from a CountingAllocator, destroy them by
 * hand and finish by requiring that nothing is still live, so a forgotten Destroy fails the test.
 * The rule tests mostly run tables of inputs and expected results through one function.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/StateMachine.h"

using namespace kinetra;
using namespace kinetra::statemachine;

namespace
{
// A state with no transitions and no motion sets, for tests where only the three ids matter.
StateConstant* PlainState(memory::Allocator& alloc, uint32_t nameID, uint32_t pathID, uint32_t fullPathID)
{
    return CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, nullptr, 0, nameID, pathID, fullPathID,
                               0, false, alloc);
}
} // namespace

TEST(KinetraStateMachineRecords, StateIndexArrayNumbersTheTreesOfEachMotionSet)
{
    test::CountingAllocator alloc;
    animation::BlendTreeConstant* a = animation::CreateBlendTreeConstant(0u, alloc);
    animation::BlendTreeConstant* b = animation::CreateBlendTreeConstant(1u, alloc);
    // Four motion sets, two of them without a tree. The state keeps one index per set but stores
    // only the trees that exist, so set 3 maps to index 1, which is b, and an empty set maps to
    // -1.
    animation::BlendTreeConstant* trees[] = {nullptr, a, nullptr, b};
    StateConstant* state = CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, trees, 4, 1, 2, 3, 4,
                                               false, alloc);
    ASSERT_EQ(4u, state->m_BlendTreeConstantIndexCount);
    const int32_t expected[] = {-1, 0, -1, 1};
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(expected[k], state->m_BlendTreeConstantIndexArray[k]);
    ASSERT_EQ(2u, state->m_BlendTreeCount);
    EXPECT_EQ(a, state->m_BlendTreeConstantArray[0].Get());
    EXPECT_EQ(b, state->m_BlendTreeConstantArray[1].Get());
    EXPECT_EQ(nullptr, GetBlendTreeConstant(*state, 0));
    EXPECT_EQ(b, GetBlendTreeConstant(*state, 3));
    // Set 4 is one past the last; the lookup answers null instead of reading beyond the index
    // array.
    EXPECT_EQ(nullptr, GetBlendTreeConstant(*state, 4));

    // A Destroy frees only what its Create allocated.
    DestroyStateConstant(state, alloc);
    // Reading a after the state is gone shows that the tree outlived it and still belongs to the
    // test.
    EXPECT_EQ(1u, a->m_NodeCount);
    animation::DestroyBlendTreeConstant(a, alloc);
    animation::DestroyBlendTreeConstant(b, alloc);
    EXPECT_TRUE(alloc.live.empty());

    // Default-constructed records take nothing from alloc, so they may follow the live check.
    StateConstant defaults;
    EXPECT_EQ(1.0f, defaults.m_Speed);
    EXPECT_TRUE(defaults.m_IKOnFeet);
    EXPECT_TRUE(defaults.m_WriteDefaultValues);
    EXPECT_EQ(3, (int)StateConstant::kVersion);
    TransitionConstant transition;
    EXPECT_FLOAT_EQ(0.9f, transition.m_ExitTime);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    EXPECT_EQ(1u, ConditionConstant().m_ConditionMode);
}

TEST(KinetraStateMachineRecords, GetStateIndexTakesTheFirstMatchOfAnyId)
{
    test::CountingAllocator alloc;
    // Id 20 belongs to two states, so looking it up has two candidates and the lower index has to
    // win.
    StateConstant* states[] = {PlainState(alloc, 10, 11, 12), PlainState(alloc, 20, 21, 22), PlainState(alloc, 30, 31, 20)};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 3, 1, nullptr, 0, nullptr, 0, 1, alloc);
    EXPECT_EQ(1u, GetStateIndex(machine, 20)); // state 1's name id, state 2's full path id
    EXPECT_EQ(0u, GetStateIndex(machine, 11));
    EXPECT_EQ(2u, GetStateIndex(machine, 31));
    EXPECT_EQ(kStateNone, GetStateIndex(machine, 99));

    StateMachineMemory* memory = CreateStateMachineMemory(machine, alloc);
    // Fresh memory has no transition running, marked by -1, and starts in the machine's default
    // state, here 1.
    EXPECT_EQ(-1, memory->m_TransitionIndex);
    EXPECT_EQ(-1, memory->m_TransitionSourceStateIndex);
    EXPECT_EQ(1u, memory->m_TransitionType);
    EXPECT_EQ(1u, memory->m_CurrentStateIndex);
    ASSERT_EQ(1u, memory->m_MotionSetCount);
    EXPECT_EQ(0.0f, memory->m_MotionSetAutoWeightArray[0]);
    EXPECT_FALSE(memory->m_NeedsEndTransition);
    EXPECT_TRUE(IsStateMachineMemoryValid(machine, memory));
    // True even though no transition is running, because the type starts as 1. Code that asks this
    // must also look at the transition index; with -1 the transition lookup gives null.
    EXPECT_TRUE(IsCurrentTransitionAnyState(memory));
    EXPECT_EQ(nullptr, GetTransitionConstant(machine, memory));

    // A restored memory whose indices do not fit is refused.
    memory->m_NextStateIndex = 3;
    EXPECT_FALSE(IsStateMachineMemoryValid(machine, memory));
    // Put back in range, so that the next refusal can come only from the transition index.
    memory->m_NextStateIndex = 0;
    memory->m_TransitionIndex = 0; // the any-state list is empty
    EXPECT_FALSE(IsStateMachineMemoryValid(machine, memory));
    memory->m_TransitionIndex = -1;

    DestroyStateMachineMemory(memory, alloc);
    DestroyStateMachineConstant(machine, alloc);
    for (StateConstant* state : states)
        DestroyStateConstant(state, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraStateMachineRecords, ConditionsTestTheirParameterByType)
{
    test::CountingAllocator alloc;
    // Ids 100 to 103 follow this order. Int and float each have entry 0 of their own array, while
    // bool and trigger share the bool array: id 102 is entry 0 and id 103 entry 1.
    const uint32_t types[] = {kValueInt, kValueFloat, kValueBool, kValueTrigger};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 4, alloc);
    for (uint32_t i = 0; i < 4; ++i)
        constant->m_ValueArray[i].m_ID = 100 + i;
    ValueArray* values = CreateValueArray(constant, alloc);
    values->m_IntValues[0] = 3;
    values->m_FloatValues[0] = 2.0f;
    values->m_BoolValues[0] = true;
    values->m_BoolValues[1] = false;

    struct Case
    {
        uint32_t mode;
        uint32_t id;
        float threshold;
        bool expected;
    };
    // Ints are compared with the float threshold, so 3 is greater than 2.5. Modes 0 and 5 test
    // nothing and yield false. The last row uses -1e9 because a missing parameter read as zero
    // would pass it; false shows that a failed lookup fails the condition.
    const Case cases[] = {
        {kConditionModeGreater, 100, 2.5f, true},  {kConditionModeLess, 100, 2.5f, false},
        {kConditionModeEquals, 100, 3.0f, true},   {kConditionModeNotEqual, 100, 3.0f, false},
        {kConditionModeGreater, 101, 1.5f, true},  {kConditionModeEquals, 101, 2.0f, false}, // equals on a float never holds
        {kConditionModeIf, 101, 0.0f, false},      // if on a float never holds
        {kConditionModeIf, 102, 0.0f, true},       {kConditionModeIfNot, 102, 0.0f, false},
        {kConditionModeIfNot, 103, 0.0f, true},    {kConditionModeIf, 103, 0.0f, false},
        {5, 100, 0.0f, false},                     {0, 100, 0.0f, false},
        {kConditionModeGreater, 999, -1e9f, false}, // a parameter the controller lacks
    };
    for (const Case& c : cases)
    {
        ConditionConstant* condition = CreateConditionConstant(c.mode, c.id, c.threshold, alloc);
        EXPECT_EQ(c.expected, EvaluateCondition(condition, constant, values)) << "mode " << c.mode << " id " << c.id;
        DestroyConditionConstant(condition, alloc);
    }
    // The id is kept for modes that test a parameter, the threshold only for the comparing ones.
    ConditionConstant* ifCondition = CreateConditionConstant(kConditionModeIf, 7, 3.0f, alloc);
    EXPECT_EQ(7u, ifCondition->m_EventID);
    EXPECT_EQ(0.0f, ifCondition->m_EventThreshold);
    // A mode that tests no parameter loses its id as well as its threshold.
    ConditionConstant* never = CreateConditionConstant(5, 7, 3.0f, alloc);
    EXPECT_EQ(0u, never->m_EventID);

    // Only if-conditions on triggers flag their parameter for reset.
    ConditionConstant* onTrigger = CreateConditionConstant(kConditionModeIf, 103, 0.0f, alloc);
    ConditionConstant* onBool = CreateConditionConstant(kConditionModeIf, 102, 0.0f, alloc);
    ConditionConstant* conditions[] = {onTrigger, onBool};
    TransitionConstant* transition = CreateTransitionConstant(conditions, 2, 0, 0, 0, 0.9f, false, false, 0, true, false, 0,
                                                              0, 0, alloc);
    bool flags[2] = {false, false};
    // Flags are indexed by entry in the bool array, not by parameter position, so two are enough
    // here: the trigger 103 sets flags[1], and the bool 102 leaves flags[0] alone.
    StateMachineWorkspace workspace = {nullptr, constant, flags};
    ResetTriggerConditions(transition->m_ConditionConstantArray.Get(), 2, constant, &workspace);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);

    // The transition only refers to its conditions, so they are destroyed separately afterwards.
    DestroyTransitionConstant(transition, alloc);
    for (ConditionConstant* c : {ifCondition, never, onTrigger, onBool})
        DestroyConditionConstant(c, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraStateMachineRecords, InterruptionSourceTables)
{
    EXPECT_EQ(2, GetTransitionSource(4, 1));
    EXPECT_EQ(1, GetTransitionSourceIndex(4, 2));
    // Indexed by interruption source. Source 0 and the out-of-range 5 have no steps, yet asking
    // for their step 0 still gives 0.
    const int32_t counts[] = {0, 2, 2, 3, 3, 0};
    for (int32_t source = 0; source <= 5; ++source)
    {
        EXPECT_EQ(counts[source], GetTransitionInterruptionSourceCount(source));
        EXPECT_EQ(0, GetTransitionSource(source, 0));
        // The two functions must be inverses: turning a step into a source and back has to return
        // the same step. For setting 4, step 1 is source 2, and source 2 is step 1.
        for (int32_t step = 0; step < counts[source]; ++step)
            EXPECT_EQ(step, GetTransitionSourceIndex(source, GetTransitionSource(source, step))) << source;
    }
    // A source that the setting does not include gives -1, which callers must not use as a step.
    EXPECT_EQ(-1, GetTransitionSourceIndex(1, 2));
    EXPECT_EQ(-1, GetTransitionSourceIndex(0, 1));
    EXPECT_EQ(0.5f, GetMirrorOffset(true));
    EXPECT_EQ(0.0f, GetMirrorOffset(false));
}

TEST(KinetraStateMachineRecords, ExitTimesFollowThePerCycleRule)
{
    test::CountingAllocator alloc;
    struct Case
    {
        float exitTime;
        float previous, current;
        bool reached;
        float overshoot;
    };
    // Times count cycles, so 2.7 lies in the third. An exit time below one recurs each cycle: 0.9
    // becomes 2.9, crossed between 2.7 and 3.2 with an overshoot of 3.2 - 2.9 = 0.3. Likewise 0.1
    // becomes 3.1, but 0.5 falls at 2.5 and 3.5, both outside the frame. 1.5 does not recur, so
    // 3.4 to 3.6 misses it.
    const Case cases[] = {
        {0.9f, 2.7f, 3.2f, true, 0.3f},  // the state wrapped this frame
        {0.9f, 2.7f, 2.8f, false, 0},
        {0.1f, 2.7f, 3.2f, true, 0.1f},  // reached after the wrap, measured from the unadjusted time
        {0.5f, 2.7f, 3.2f, false, 0},    // already behind when the cycle started
        {1.5f, 1.4f, 1.6f, true, 0.1f},  // beyond one cycle: only once
        {1.5f, 1.6f, 1.8f, false, 0},
        {1.5f, 3.4f, 3.6f, false, 0},
    };
    for (const Case& c : cases)
    {
        TransitionConstant* transition =
            CreateTransitionConstant(nullptr, 0, 0, 0, 0, c.exitTime, true, false, 0, true, false, 0, 0, 0, alloc);
        // The input takes the current time before the previous one, the opposite of the order in
        // Case.
        TransitionInput input = {nullptr, c.current, c.previous};
        TransitionOutput output = {false, -1};
        TransitionMemory memory = {nullptr, false};
        EvaluateTransition(transition, &input, &output, &memory);
        EXPECT_EQ(c.reached, output.m_Result) << c.exitTime << " over " << c.previous << " -> " << c.current;
        // The overshoot is compared only for a transition that fired.
        if (c.reached)
        {
            EXPECT_NEAR(c.overshoot, output.m_Overshoot, 1e-5f) << c.exitTime;
        }
        DestroyTransitionConstant(transition, alloc);
    }
    // No exit time and no condition: never.
    TransitionConstant* empty = CreateTransitionConstant(nullptr, 0, 0, 0, 0, 0.9f, false, false, 0, true, false, 0, 0, 0, alloc);
    // Going from 0 to 5 passes 0.9 several times over, so only the switched-off exit time can
    // explain the refusal.
    TransitionInput input = {nullptr, 5, 0};
    // Starts as true, so the check below also proves that the evaluation writes the result instead
    // of leaving it untouched.
    TransitionOutput output = {true, 0};
    TransitionMemory memory = {nullptr, false};
    EvaluateTransition(empty, &input, &output, &memory);
    EXPECT_FALSE(output.m_Result);
    DestroyTransitionConstant(empty, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraStateMachineRecords, WorkspaceIsSizedByTheLargestTree)
{
    test::CountingAllocator alloc;
    // Positions in the nodes array: node 0 is the parent of nodes 1 to 3, which play clips 0 to 2.
    // The parent counts too, which makes the tree four nodes.
    const uint32_t children[] = {1, 2, 3};
    const float thresholds[] = {0, 1, 2};
    animation::BlendTreeNodeConstant* nodes[] = {
        animation::CreateBlendTreeNodeConstant(1, 3, children, thresholds, alloc),
        animation::CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, alloc),
        animation::CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, alloc),
        animation::CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, alloc)};
    animation::BlendTreeConstant* big = animation::CreateBlendTreeConstant(nodes, 4, alloc);
    animation::BlendTreeConstant* small = animation::CreateBlendTreeConstant(0u, alloc);
    // The larger tree sits in the second set of the second state, so the maximum is right only if
    // the search covers every state and every set and skips the null entries.
    animation::BlendTreeConstant* trees0[] = {small, nullptr};
    animation::BlendTreeConstant* trees1[] = {nullptr, big};
    StateConstant* states[] = {
        CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, trees0, 2, 1, 1, 1, 0, false, alloc),
        CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, trees1, 2, 2, 2, 2, 0, false, alloc)};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 2, alloc);
    EXPECT_EQ(4u, GetMaxBlendTreeNodeCount(*machine));
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(machine, 4, alloc);
    ASSERT_EQ(2u, workspace->m_StateWorkspace->m_MotionSetCount);
    // Both sets get room for four nodes, although the only tree in set 0 has a single node. One
    // workspace can then serve whichever state is being evaluated.
    EXPECT_EQ(4u, workspace->m_StateWorkspace->m_BlendTreeWorkspaceArray[1]->m_Count);
    EXPECT_EQ(4u, workspace->m_StateWorkspace->m_BlendTreeOutputArray[0]->m_MaxBlendCount);
    StateMachineOutput* output = CreateStateMachineOutput(machine, 0, alloc);
    // A new output starts with both messages at 128, not at zero.
    EXPECT_EQ(128u, output->m_CurrentMessage);
    EXPECT_EQ(128u, output->m_NextMessage);
    DestroyStateMachineOutput(output, alloc);
    DestroyStateMachineWorkspace(workspace, alloc);
    DestroyStateMachineConstant(machine, alloc);
    for (StateConstant* state : states)
        DestroyStateConstant(state, alloc);
    // Trees are destroyed after the states that refer to them.
    animation::DestroyBlendTreeConstant(big, alloc);
    animation::DestroyBlendTreeConstant(small, alloc);
    // Null must be accepted: StateMachineRig's destructor passes it when Finish was never called.
    DestroyStateMachineWorkspace(nullptr, alloc);
    EXPECT_TRUE(alloc.live.empty());
}
