/*
 * Builds and frees the constant records, memory, workspaces and outputs of an animation state
 * machine, looks things up in them, and decides whether a transition may fire. Constants are
 * assembled from the bottom up: conditions go into transitions, transitions and blend trees into
 * states, states and selectors into the machine. A parent holds pointers to children made
 * beforehand, and destroying it leaves those children alive. The memory holds indexes into the
 * constant's arrays, so the two have to be used as a pair. Evaluation reads parameter values and
 * writes just its result; used triggers are flagged in the workspace by a separate call.
 */
#include "Runtime/Animation/kinetra/StateMachine.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Serialize/AllowNameConversions.h"

namespace kinetra
{
namespace statemachine
{
namespace
{
// Copies the pointers into a new array and leaves the records they point to in place. The source
// array is not kept, so the caller may drop it afterwards, but the records have to live as long as
// the new array is in use.
template<class T>
OffsetPtr<T>* CopyPointerArray(T* const* source, uint32_t count, memory::Allocator& alloc)
{
    OffsetPtr<T>* array = alloc.AllocateArray<OffsetPtr<T> >(count);
    for (uint32_t i = 0; i < count; ++i)
        array[i] = source[i];
    return array;
}

// Frees the array alone, not the records its elements point to. The pointer is then set to null,
// so a second call on the same field does nothing.
template<class T>
void FreeArray(OffsetPtr<T>& array, memory::Allocator& alloc)
{
    if (!array.IsNull())
        alloc.Deallocate(array.Get());
    array = nullptr;
}

// Takes the pointer by value, so unlike FreeArray it cannot clear the caller's copy. Null is
// accepted, which lets the Destroy functions that just forward to it take null too.
template<class T>
void FreeRecord(T* record, memory::Allocator& alloc)
{
    if (record != nullptr)
        alloc.Deallocate(record);
}

/// The value constant of a parameter, or null when the controller has none of that id.
const ValueConstant* FindParameter(const ValueArrayConstant* constant, uint32_t id)
{
    // A missing id comes back as a negative index, so the sign has to be tested before the cast to
    // unsigned.
    const int32_t index = FindValueIndex(constant, id);
    return index >= 0 ? &constant->m_ValueArray[(uint32_t)index] : nullptr;
}
}

// Rewrites clip IDs in the blend tree nodes as positions in one combined clip list, where the IDs
// of a leaf info fill a run that starts at its m_IndexOffset. With IDs {7, 9} at offset 0 and {5}
// at offset 2, a node holding 9 becomes 1 and a node holding 5 becomes 2. An ID found in no list
// stays as it is. A second run would look up the new positions as if they were IDs.
void StateConstant::RenumberLeafClipIDs(const LeafInfoConstant* leafInfos, uint32_t leafInfoCount)
{
    if (leafInfos == nullptr || m_BlendTreeConstantArray.IsNull())
        return;
    for (uint32_t t = 0; t < m_BlendTreeCount; ++t)
    {
        animation::BlendTreeConstant* tree = m_BlendTreeConstantArray[t].GetOrNull();
        if (tree == nullptr || tree->m_NodeArray.IsNull())
            continue;
        for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            animation::BlendTreeNodeConstant* node = tree->m_NodeArray[n].GetOrNull();
            if (node == nullptr)
                continue;
            // Read once before the search, because m_ClipID is overwritten during it and a new
            // position may equal another clip's ID.
            const uint32_t stored = node->m_ClipID;
            for (uint32_t i = 0; i < leafInfoCount; ++i)
            {
                const LeafInfoConstant& info = leafInfos[i];
                for (uint32_t k = 0; k < info.m_Count; ++k)
                {
                    // The search goes on after a match, so for an ID listed more than once the
                    // last listing decides.
                    if (info.m_IDArray[k] == stored)
                        node->m_ClipID = info.m_IndexOffset + k;
                }
            }
        }
    }
}

void StateConstant::InitializeClass()
{
    // Lets serialized data that names this field m_ID load into m_PathID.
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
}

// The mode decides which arguments are stored. The four comparison modes keep the threshold and
// the parameter ID, If and IfNot keep just the ID, and with another mode both fields stay as
// Construct left them.
ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t eventID, float threshold, memory::Allocator& alloc)
{
    ConditionConstant* condition = alloc.Construct<ConditionConstant>();
    condition->m_ConditionMode = mode;
    switch (mode)
    {
        case kConditionModeGreater:
        case kConditionModeLess:
        case kConditionModeEquals:
        case kConditionModeNotEqual:
            condition->m_EventThreshold = threshold;
            [[fallthrough]]; // these test a parameter too
        case kConditionModeIf:
        case kConditionModeIfNot:
            condition->m_EventID = eventID;
            break;
        default:
            break;
    }
    return condition;
}

void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& alloc)
{
    FreeRecord(condition, alloc);
}

// Conditions keep the order given, which is the order EvaluateTransition tests them in. With no
// exit time and no conditions the transition can be built, but EvaluateTransition will not fire
// it.
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                             uint32_t destination, float duration, float offset, float exitTime,
                                             bool hasExitTime, bool hasFixedDuration, int32_t interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf, uint32_t fullPathID,
                                             uint32_t id, uint32_t userID, memory::Allocator& alloc)
{
    TransitionConstant* transition = alloc.Construct<TransitionConstant>();
    transition->m_ConditionConstantCount = conditionCount;
    transition->m_ConditionConstantArray = CopyPointerArray(conditions, conditionCount, alloc);
    transition->m_DestinationState = destination;
    transition->m_FullPathID = fullPathID;
    transition->m_ID = id;
    transition->m_UserID = userID;
    transition->m_TransitionDuration = duration;
    transition->m_TransitionOffset = offset;
    transition->m_ExitTime = exitTime;
    transition->m_HasExitTime = hasExitTime;
    transition->m_HasFixedDuration = hasFixedDuration;
    transition->m_InterruptionSource = interruptionSource;
    transition->m_OrderedInterruption = orderedInterruption;
    transition->m_CanTransitionToSelf = canTransitionToSelf;
    return transition;
}

// The array is freed before the record because the pointer to it lives in the record. The
// conditions need their own DestroyConditionConstant calls.
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& alloc)
{
    if (transition == nullptr)
        return;
    FreeArray(transition->m_ConditionConstantArray, alloc);
    alloc.Deallocate(transition);
}

// A selector transition has no timing, just a destination and conditions. With zero conditions it
// passes in EvaluateSelectorTransition.
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                                             uint32_t destination, memory::Allocator& alloc)
{
    SelectorTransitionConstant* transition = alloc.Construct<SelectorTransitionConstant>();
    transition->m_Destination = destination;
    transition->m_ConditionConstantCount = conditionCount;
    transition->m_ConditionConstantArray = CopyPointerArray(conditions, conditionCount, alloc);
    return transition;
}

void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& alloc)
{
    if (transition == nullptr)
        return;
    FreeArray(transition->m_ConditionConstantArray, alloc);
    alloc.Deallocate(transition);
}

SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t count,
                                                   uint32_t fullPathID, bool isEntry, memory::Allocator& alloc)
{
    SelectorStateConstant* selector = alloc.Construct<SelectorStateConstant>();
    selector->m_TransitionConstantCount = count;
    selector->m_TransitionConstantArray = CopyPointerArray(transitions, count, alloc);
    selector->m_FullPathID = fullPathID;
    selector->m_IsEntry = isEntry;
    return selector;
}

// Leaves the selector transitions alive; each is released through
// DestroySelectorTransitionConstant.
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& alloc)
{
    if (selector == nullptr)
        return;
    FreeArray(selector->m_TransitionConstantArray, alloc);
    alloc.Deallocate(selector);
}

// blendTrees has one entry per motion set, and an entry may be null when the state has no motion
// there. The null entries are squeezed out of the stored tree array, and an index array maps a
// motion set to its tree. For {A, null, B} the indices are {0, -1, 1} and the trees {A, B}.
// GetBlendTreeConstant reads the pair back.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed,
                                   uint32_t speedParamID, bool ikOnFeet, bool writeDefaultValues, bool mirror,
                                   uint32_t mirrorParamID, float cycleOffset, uint32_t cycleOffsetParamID,
                                   animation::BlendTreeConstant* const* blendTrees, uint32_t motionSetCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& alloc)
{
    StateConstant* state = alloc.Construct<StateConstant>();
    state->m_TransitionConstantCount = transitionCount;
    state->m_TransitionConstantArray = CopyPointerArray(transitions, transitionCount, alloc);

    // Counted in a pass of its own so that the tree array can be allocated at its exact size.
    uint32_t treeCount = 0;
    for (uint32_t k = 0; k < motionSetCount; ++k)
        treeCount += blendTrees[k] != nullptr ? 1 : 0;
    int32_t* indices = alloc.AllocateArray<int32_t>(motionSetCount);
    OffsetPtr<animation::BlendTreeConstant>* trees = alloc.AllocateArray<OffsetPtr<animation::BlendTreeConstant> >(treeCount);
    int32_t next = 0;
    for (uint32_t k = 0; k < motionSetCount; ++k)
    {
        if (blendTrees[k] == nullptr)
        {
            // -1 marks a motion set without a tree. The index array keeps an entry for it so that
            // later motion sets stay at their own positions.
            indices[k] = -1;
            continue;
        }
        trees[next] = blendTrees[k];
        // next moves on just for stored trees, so it ends equal to treeCount.
        indices[k] = next++;
    }
    state->m_BlendTreeConstantIndexCount = motionSetCount;
    state->m_BlendTreeConstantIndexArray = indices;
    state->m_BlendTreeCount = treeCount;
    state->m_BlendTreeConstantArray = trees;

    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_FullPathID = fullPathID;
    state->m_TagID = tagID;
    state->m_SpeedParamID = speedParamID;
    state->m_MirrorParamID = mirrorParamID;
    state->m_CycleOffsetParamID = cycleOffsetParamID;
    state->m_Speed = speed;
    state->m_CycleOffset = cycleOffset;
    state->m_IKOnFeet = ikOnFeet;
    state->m_WriteDefaultValues = writeDefaultValues;
    state->m_Loop = loop;
    state->m_Mirror = mirror;
    return state;
}

// Frees the three arrays the state allocated for itself. The transitions and blend trees they
// point to are left to whoever created them.
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc)
{
    if (state == nullptr)
        return;
    FreeArray(state->m_TransitionConstantArray, alloc);
    FreeArray(state->m_BlendTreeConstantIndexArray, alloc);
    FreeArray(state->m_BlendTreeConstantArray, alloc);
    alloc.Deallocate(state);
}

// The order of states matters: defaultState and the state indexes in StateMachineMemory are
// positions in this array, so reordering it makes existing memory point at other states.
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyStateCount,
                                                 SelectorStateConstant* const* selectors, uint32_t selectorCount,
                                                 uint32_t motionSetCount, memory::Allocator& alloc)
{
    StateMachineConstant* constant = alloc.Construct<StateMachineConstant>();
    constant->m_StateConstantCount = stateCount;
    constant->m_StateConstantArray = CopyPointerArray(states, stateCount, alloc);
    constant->m_AnyStateTransitionConstantCount = anyStateCount;
    constant->m_AnyStateTransitionConstantArray = CopyPointerArray(anyStateTransitions, anyStateCount, alloc);
    constant->m_SelectorStateConstantCount = selectorCount;
    constant->m_SelectorStateConstantArray = CopyPointerArray(selectors, selectorCount, alloc);
    constant->m_DefaultState = defaultState;
    constant->m_MotionSetCount = motionSetCount;
    return constant;
}

void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    FreeArray(constant->m_StateConstantArray, alloc);
    FreeArray(constant->m_AnyStateTransitionConstantArray, alloc);
    FreeArray(constant->m_SelectorStateConstantArray, alloc);
    alloc.Deallocate(constant);
}

// Starts the machine in the default state. The motion set count is copied from the constant so
// that IsStateMachineMemoryValid can later tell whether the two still match.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant, memory::Allocator& alloc)
{
    StateMachineMemory* memory = alloc.Construct<StateMachineMemory>();
    memory->m_CurrentStateIndex = constant->m_DefaultState;
    memory->m_MotionSetCount = constant->m_MotionSetCount;
    // The weights are zeroed by hand right after allocation, so the code does not depend on what
    // AllocateArray leaves in the elements.
    float* weights = alloc.AllocateArray<float>(constant->m_MotionSetCount);
    for (uint32_t k = 0; k < constant->m_MotionSetCount; ++k)
        weights[k] = 0.0f;
    memory->m_MotionSetAutoWeightArray = weights;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    FreeArray(memory->m_MotionSetAutoWeightArray, alloc);
    alloc.Deallocate(memory);
}

// Makes one blend tree input, output and workspace per motion set. The workspace size is shared by
// all of them, so it has to cover the largest tree that may be evaluated here;
// CreateStateMachineWorkspace gets it from GetMaxBlendTreeNodeCount.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t blendWorkspaceSize, uint32_t blendOutputSlotCount,
                                     memory::Allocator& alloc)
{
    StateWorkspace* workspace = alloc.Construct<StateWorkspace>();
    workspace->m_MotionSetCount = motionSetCount;
    workspace->m_BlendTreeInputArray = alloc.AllocateArray<animation::BlendTreeInput*>(motionSetCount);
    workspace->m_BlendTreeOutputArray = alloc.AllocateArray<animation::BlendTreeOutput*>(motionSetCount);
    workspace->m_BlendTreeWorkspaceArray = alloc.AllocateArray<animation::BlendTreeWorkspace*>(motionSetCount);
    for (uint32_t k = 0; k < motionSetCount; ++k)
    {
        workspace->m_BlendTreeInputArray[k] = animation::CreateBlendTreeInput(alloc);
        workspace->m_BlendTreeOutputArray[k] = animation::CreateBlendTreeOutput(blendOutputSlotCount, alloc);
        workspace->m_BlendTreeWorkspaceArray[k] = animation::CreateBlendTreeWorkspace(blendWorkspaceSize, alloc);
    }
    return workspace;
}

void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    // Elements go before the arrays that hold them. The loop relies on m_MotionSetCount still
    // having the value used at creation.
    for (uint32_t k = 0; k < workspace->m_MotionSetCount; ++k)
    {
        animation::DestroyBlendTreeInput(workspace->m_BlendTreeInputArray[k], alloc);
        animation::DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[k], alloc);
        animation::DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[k], alloc);
    }
    FreeRecord(workspace->m_BlendTreeInputArray, alloc);
    FreeRecord(workspace->m_BlendTreeOutputArray, alloc);
    FreeRecord(workspace->m_BlendTreeWorkspaceArray, alloc);
    alloc.Deallocate(workspace);
}

// Finds one size that fits the blend trees of all states, as the larger of the highest node count
// and the highest child count. Two trees with 4 and 9 nodes, and at most 3 children per node, give
// 9. Without any tree the result is 0.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray[s].GetOrNull();
        if (state == nullptr)
            continue;
        for (uint32_t t = 0; t < state->m_BlendTreeCount; ++t)
        {
            const animation::BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].GetOrNull();
            if (tree == nullptr)
                continue;
            largest = std::max(largest, tree->m_NodeCount);
            // The workspace also holds the child weights of the widest node.
            for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
            {
                if (const animation::BlendTreeNodeConstant* node = tree->GetNode(n))
                    largest = std::max(largest, node->m_ChildCount);
            }
        }
    }
    return largest;
}

// The constant is read here for sizes and not kept. A workspace made for one constant may be too
// small for another with larger trees or more motion sets.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant* constant, uint32_t blendOutputSlotCount,
                                                   memory::Allocator& alloc)
{
    StateMachineWorkspace* workspace = alloc.Construct<StateMachineWorkspace>();
    // Without motion sets no blend workspace is created, so the walk over the states is skipped.
    const uint32_t size = constant->m_MotionSetCount != 0 ? GetMaxBlendTreeNodeCount(*constant) : 0u;
    workspace->m_StateWorkspace = CreateStateWorkspace(constant->m_MotionSetCount, size, blendOutputSlotCount, alloc);
    // These two pointers are borrowed: they start as null and DestroyStateMachineWorkspace does
    // not free them. While m_TriggerResetFlags is null, ResetTriggerConditions does nothing.
    workspace->m_ValuesConstant = nullptr;
    workspace->m_TriggerResetFlags = nullptr;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    DestroyStateWorkspace(workspace->m_StateWorkspace, alloc);
    alloc.Deallocate(workspace);
}

// Neither the constant nor the count affects the result. The message fields start at kNoMessage,
// so an output that has not been filled in names no message.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant*, uint32_t, memory::Allocator& alloc)
{
    StateMachineOutput* output = alloc.Construct<StateMachineOutput>();
    output->m_IKOnFeet = 0;
    output->m_CurrentMessage = kNoMessage;
    output->m_NextMessage = kNoMessage;
    output->m_LayerMixers = nullptr;
    output->m_Interrupted = false;
    return output;
}

// Frees the record alone; whatever m_LayerMixers points to is left untouched.
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc)
{
    FreeRecord(output, alloc);
}

StateOutput* CreateStateOutput(const StateConstant*, memory::Allocator& alloc)
{
    StateOutput* output = alloc.Construct<StateOutput>();
    output->m_StateMessage = nullptr;
    output->m_LayerMixers = nullptr;
    return output;
}

void DestroyStateOutput(StateOutput* output, memory::Allocator& alloc)
{
    FreeRecord(output, alloc);
}

// Accepts a full path, path or name ID and returns the first state for which any of the three
// matches. When states share a name the lowest index wins, and an earlier match by name beats a
// later match by full path. Callers have to check for kStateNone before using the result as an
// index.
uint32_t GetStateIndex(const StateMachineConstant* constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant->m_StateConstantCount; ++i)
    {
        const StateConstant* state = constant->m_StateConstantArray[i].GetOrNull();
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return i;
    }
    return kStateNone;
}

// Goes from motion set to tree through the index array that CreateStateConstant fills. Null covers
// a motion set out of range, one without a tree, and an index outside the tree array.
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSetIndex)
{
    if (motionSetIndex >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSetIndex];
    if (index < 0 || (uint32_t)index >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[(uint32_t)index].GetOrNull();
}

// Finds the running transition from the two indexes in memory. A source of 0 or more picks that
// state's own list, and a negative source picks the any-state list. For source 2 and transition 1
// the result is the second transition of the third state.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    // A negative transition index means that no transition is running.
    if (memory->m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = (uint32_t)memory->m_TransitionIndex;
    if (memory->m_TransitionSourceStateIndex < 0)
        return index < constant->m_AnyStateTransitionConstantCount ? constant->m_AnyStateTransitionConstantArray[index].GetOrNull()
                                                                   : nullptr;
    const uint32_t source = (uint32_t)memory->m_TransitionSourceStateIndex;
    if (source >= constant->m_StateConstantCount)
        return nullptr;
    const StateConstant* state = constant->m_StateConstantArray[source].GetOrNull();
    return state != nullptr && index < state->m_TransitionConstantCount ? state->m_TransitionConstantArray[index].GetOrNull()
                                                                         : nullptr;
}

// Looks at the source index alone, so the answer has meaning just while m_TransitionIndex is not
// negative.
bool IsCurrentTransitionAnyState(const StateMachineMemory* memory)
{
    return memory->m_TransitionSourceStateIndex == -1;
}

// Gives the transition list to look at in a given step, so that a caller can walk the steps in
// order of priority. Any-state transitions come first at step 0, then the setting decides. For
// kInterruptionDestinationThenSource, steps 0, 1 and 2 give any state, next and current. Steps
// past the end fall back to any state, so callers need GetTransitionInterruptionSourceCount to
// know where to stop.
int32_t GetTransitionSource(int32_t interruptionSource, int32_t step)
{
    if (step == 0)
        return kTransitionSourceAnyState;
    switch (interruptionSource)
    {
        case kInterruptionSource:
            return step == 1 ? kTransitionSourceCurrent : kTransitionSourceAnyState;
        case kInterruptionDestination:
            return step == 1 ? kTransitionSourceNext : kTransitionSourceAnyState;
        case kInterruptionSourceThenDestination:
            return step == 1 ? kTransitionSourceCurrent : step == 2 ? kTransitionSourceNext : kTransitionSourceAnyState;
        case kInterruptionDestinationThenSource:
            return step == 1 ? kTransitionSourceNext : step == 2 ? kTransitionSourceCurrent : kTransitionSourceAnyState;
        default:
            return kTransitionSourceAnyState;
    }
}

// The reverse of GetTransitionSource: the step at which a source comes up, where a lower step
// means higher priority. A source that the setting does not list gives -1, for example the next
// state under kInterruptionSource.
int32_t GetTransitionSourceIndex(int32_t interruptionSource, int32_t source)
{
    if (source == kTransitionSourceAnyState)
        return 0;
    const int32_t count = GetTransitionInterruptionSourceCount(interruptionSource);
    // Starts at 1 because step 0 is any state, which was answered above.
    for (int32_t step = 1; step < count; ++step)
    {
        if (GetTransitionSource(interruptionSource, step) == source)
            return step;
    }
    return -1;
}

// The count includes the any-state step, so a setting with one named source gives 2.
int32_t GetTransitionInterruptionSourceCount(int32_t interruptionSource)
{
    switch (interruptionSource)
    {
        case kInterruptionSource:
        case kInterruptionDestination:
            return 2;
        case kInterruptionSourceThenDestination:
        case kInterruptionDestinationThenSource:
            return 3;
        default:
            // With any other setting there are no steps at all, not even the one for any state.
            return 0;
    }
}

// Any-state transitions belong to no single state, hence kStateNone for them.
uint32_t GetTransitionSourceStateIndex(int32_t source, const StateMachineMemory* memory)
{
    if (source == kTransitionSourceCurrent)
        return memory->m_CurrentStateIndex;
    if (source == kTransitionSourceNext)
        return memory->m_NextStateIndex;
    return kStateNone;
}

namespace
{
// Turns a stale or unset index into null, so GetTransitionArray and GetTransitionCount need no
// range checks of their own.
const StateConstant* SourceState(int32_t source, const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    const uint32_t index = GetTransitionSourceStateIndex(source, memory);
    if (index == kStateNone || index >= constant->m_StateConstantCount)
        return nullptr;
    return constant->m_StateConstantArray[index].GetOrNull();
}
}

// Any source other than current or next gives the any-state list. The array has to be used with
// GetTransitionCount for the same source and memory; both pick the state in the same way, so a
// missing state gives null here and 0 there.
const OffsetPtr<TransitionConstant>* GetTransitionArray(int32_t source, const StateMachineConstant* constant,
                                                        const StateMachineMemory* memory)
{
    if (source == kTransitionSourceCurrent || source == kTransitionSourceNext)
    {
        const StateConstant* state = SourceState(source, constant, memory);
        return state != nullptr ? state->m_TransitionConstantArray.GetOrNull() : nullptr;
    }
    return constant->m_AnyStateTransitionConstantArray.GetOrNull();
}

uint32_t GetTransitionCount(int32_t source, const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    if (source == kTransitionSourceCurrent || source == kTransitionSourceNext)
    {
        const StateConstant* state = SourceState(source, constant, memory);
        return state != nullptr ? state->m_TransitionConstantCount : 0u;
    }
    return constant->m_AnyStateTransitionConstantCount;
}

// Marks the triggers that a transition's conditions used up. The parameter values stay as they
// are; just the flag is set, at the same index that EvaluateCondition uses in m_BoolValues, so the
// flag array has to cover that range.
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                            const ValueArrayConstant* valuesConstant, StateMachineWorkspace* workspace)
{
    if (workspace == nullptr || workspace->m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].GetOrNull();
        // Other modes do not use up a trigger. IfNot in particular passes while the trigger is
        // unset, so there is nothing to reset.
        if (condition == nullptr || condition->m_ConditionMode != kConditionModeIf)
            continue;
        const ValueConstant* parameter = FindParameter(valuesConstant, condition->m_EventID);
        // A plain bool can also be tested with If, but it has to keep its value.
        if (parameter != nullptr && parameter->m_Type == kValueTrigger)
            workspace->m_TriggerResetFlags[parameter->m_Index] = true;
    }
}

float GetMirrorOffset(bool mirror)
{
    return mirror ? 0.5f : 0.0f;
}

// A machine without a behaviour player counts as enabled.
bool IsDisabled(const StateMachineInput* input)
{
    return input->m_BehaviourPlayer != nullptr && !input->m_BehaviourPlayer->IsSenderEnabled();
}

// Checks that stored memory can index into this constant before anything uses it, for instance
// when the constant was rebuilt with fewer states. A constant with no states fails for any memory,
// as no index is below 0.
bool IsStateMachineMemoryValid(const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    if (constant == nullptr || memory == nullptr)
        return false;
    const uint32_t states = constant->m_StateConstantCount;
    // All three indexes have to be in range, even when no transition is running.
    if (memory->m_CurrentStateIndex >= states || memory->m_NextStateIndex >= states || memory->m_ExitStateIndex >= states)
        return false;
    // The weight array in memory was sized from this count, so a difference would let loops over
    // the motion sets run past its end.
    if (memory->m_MotionSetCount != constant->m_MotionSetCount)
        return false;
    // -1 stands for any state. This check has to come before the source is used as an index into
    // the state array below.
    if (memory->m_TransitionSourceStateIndex < -1 || memory->m_TransitionSourceStateIndex >= (int32_t)states)
        return false;
    if (memory->m_TransitionIndex < -1)
        return false;
    if (memory->m_TransitionIndex >= 0)
    {
        uint32_t count = constant->m_AnyStateTransitionConstantCount;
        if (memory->m_TransitionSourceStateIndex >= 0)
        {
            const StateConstant* state = constant->m_StateConstantArray[(uint32_t)memory->m_TransitionSourceStateIndex].GetOrNull();
            count = state != nullptr ? state->m_TransitionConstantCount : 0u;
        }
        // The limit is the length of the list the transition came from. With 3 transitions in the
        // source state, index 2 passes and 3 does not.
        if ((uint32_t)memory->m_TransitionIndex >= count)
            return false;
    }
    return true;
}

// Tests one parameter against a condition. Anything that cannot be tested gives false, including
// for the negated modes: IfNot and NotEqual on an unknown parameter do not pass.
bool EvaluateCondition(const ConditionConstant* condition, const ValueArrayConstant* valuesConstant, const ValueArray* values)
{
    const ValueConstant* parameter = FindParameter(valuesConstant, condition->m_EventID);
    if (parameter == nullptr || values == nullptr)
        return false;
    const uint32_t type = parameter->m_Type;
    const uint32_t index = parameter->m_Index;
    switch (condition->m_ConditionMode)
    {
        case kConditionModeIf:
        case kConditionModeIfNot:
        {
            // Bools and triggers share m_BoolValues, so one index check serves both.
            if ((type != kValueBool && type != kValueTrigger) || index >= values->m_BoolCount)
                return false;
            const bool value = values->m_BoolValues[index];
            return condition->m_ConditionMode == kConditionModeIf ? value : !value;
        }
        case kConditionModeGreater:
        case kConditionModeLess:
        {
            float value;
            // The type picks the array that the index belongs to, so it has to be checked together
            // with that array's count.
            if (type == kValueFloat && index < values->m_FloatCount)
                value = values->m_FloatValues[index];
            else if (type == kValueInt && index < values->m_IntCount)
                value = (float)values->m_IntValues[index];
            else
                return false;
            return condition->m_ConditionMode == kConditionModeGreater ? value > condition->m_EventThreshold
                                                                       : value < condition->m_EventThreshold;
        }
        case kConditionModeEquals:
        case kConditionModeNotEqual:
        {
            // Equality is offered for ints alone; a float parameter gives false in both modes.
            if (type != kValueInt || index >= values->m_IntCount)
                return false;
            // The threshold is a float, so the int is compared as one, which is exact up to
            // 16777216.
            const float value = (float)values->m_IntValues[index];
            return condition->m_ConditionMode == kConditionModeEquals ? value == condition->m_EventThreshold
                                                                      : value != condition->m_EventThreshold;
        }
        default:
            return false;
    }
}

// Decides whether the transition fires between the previous and current time, and how far the exit
// time was passed. The exit time is tested first and, if it was not crossed, the conditions are
// not looked at. m_Overshoot has meaning just when m_Result is true, since a failed condition
// leaves it as computed.
void EvaluateTransition(const TransitionConstant* transition, const TransitionInput* input, TransitionOutput* output,
                        const TransitionMemory* memory)
{
    const uint32_t conditionCount = transition->m_ConditionConstantCount;
    output->m_Result = conditionCount > 0;
    output->m_Overshoot = 0.0f;
    if (transition->m_HasExitTime)
    {
        // Has to be cleared because the early returns below leave it as the answer.
        output->m_Result = false;
        const float e = transition->m_ExitTime;
        const float c = input->m_CurrentTime;
        const float p = input->m_PreviousTime;
        // An exit time up to 1 comes round in every loop, so just the fractions of the times are
        // compared. Larger values are matched against the full time further down.
        if (e <= 1.0f)
        {
            // From 1.75 to 2.25 the fractions are 0.75 and 0.25, which shows a wrap. The adjusted
            // values become -0.25, the old time seen from the new loop, and 1.25, the new time
            // seen from the old loop.
            const float pf = p - std::trunc(p);
            const float cf = c - std::trunc(c);
            float pfAdjusted = pf, cfAdjusted = cf;
            if (pf > cf)
            {
                // The state looped this frame.
                pfAdjusted = pf - 1.0f;
                cfAdjusted = cf + 1.0f;
            }
            // The first test compares the current time as it is; the exit time is already behind a state that
            // started this frame past it.
            if (pfAdjusted < e && e <= cf)
            {
                // Crossed within the current loop. With the times above and an exit time of 0.125,
                // -0.25 < 0.125 <= 0.25 holds and the overshoot is 0.125.
                output->m_Result = true;
                output->m_Overshoot = cf - e;
            }
            else if (e <= pf)
            {
                // The exit time was already reached by the previous frame. With the times above,
                // 0.5 lies behind 0.75 and has not come round again at 0.25.
                return;
            }
            else if (cfAdjusted >= e)
            {
                // Reached just when the state looped and the exit time lay in the end of the old
                // loop. With the times above and 0.875, 1.25 >= 0.875 gives an overshoot of 0.375.
                output->m_Result = true;
                output->m_Overshoot = cfAdjusted - e;
            }
            else
            {
                return;
            }
        }
        else
        {
            // The start is exclusive and the end inclusive, so two frames that share a boundary
            // cannot both fire. An exit time of 2.5 fires between 2.25 and 2.75 with an overshoot
            // of 0.25.
            if (!(p < e && e <= c))
                return;
            output->m_Result = true;
            output->m_Overshoot = c - e;
        }
    }
    else if (conditionCount == 0)
    {
        // With neither an exit time nor conditions there is nothing to trigger the transition, and
        // m_Result is already false.
        return;
    }

    // All conditions have to hold, and the first that fails ends the loop. With an exit time and
    // no conditions the loop does not run, so the true set above stands.
    for (uint32_t i = 0; i < conditionCount; ++i)
    {
        const ConditionConstant* condition = transition->m_ConditionConstantArray[i].GetOrNull();
        output->m_Result = condition != nullptr && EvaluateCondition(condition, memory->m_ValuesConstant, input->m_Values);
        if (!output->m_Result)
            break;
    }
}

// All conditions have to hold. An empty list passes, which suits a default route, whereas
// EvaluateTransition refuses a transition with neither conditions nor an exit time.
bool EvaluateSelectorTransition(const SelectorTransitionConstant* transition, const ValueArrayConstant* valuesConstant,
                                const ValueArray* values)
{
    for (uint32_t i = 0; i < transition->m_ConditionConstantCount; ++i)
    {
        const ConditionConstant* condition = transition->m_ConditionConstantArray[i].GetOrNull();
        // A null condition counts as failed, the same as in EvaluateTransition.
        if (condition == nullptr || !EvaluateCondition(condition, valuesConstant, values))
            return false;
    }
    return true;
}
}
}
