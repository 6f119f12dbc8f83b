/*
 * Builds, frees and checks the data an animator controller runs on: the shared constant, and the
 * input, memory and workspace sized from it. The constant comes first, because the other three
 * Create functions read its layer and state machine counts without a null test. State machine data
 * is kept per machine, while weights and goto requests are kept per layer, so several layers can
 * share one machine through different motion sets. The validity checks work from the outside in:
 * pointer arrays are proven filled before their elements are dereferenced, and state machines are
 * checked before the layers that index them.
 */
#include "Runtime/Animation/kinetra/Controller.h"

#include <algorithm>

#include "Runtime/Serialize/AllowNameConversions.h"

namespace kinetra
{
namespace animation
{
namespace
{
// Releases only the array's own storage. Whatever the elements point to has to be released by the
// caller beforehand, since the array is the way to reach it.
template<class T>
void FreeControllerArray(OffsetPtr<T>& array, memory::Allocator& alloc)
{
    if (!array.IsNull())
        alloc.Deallocate(array.Get());
    // Clearing the pointer makes a second call on the same field do nothing.
    array = nullptr;
}

// Turns a plain array of raw pointers into an array of OffsetPtr, one assignment per element. The
// records themselves are not copied, so they must outlive the returned array.
template<class T>
OffsetPtr<T>* CopyControllerPointerArray(T* const* source, uint32_t count, memory::Allocator& alloc)
{
    OffsetPtr<T>* array = alloc.AllocateArray<OffsetPtr<T> >(count);
    for (uint32_t i = 0; i < count; ++i)
        array[i] = source[i];
    return array;
}

// Returns null for an empty slot, but does not range-check: i must be below m_StateMachineCount.
const statemachine::StateMachineConstant* GetStateMachine(const ControllerConstant* controller, uint32_t i)
{
    return controller->m_StateMachineArray[i].GetOrNull();
}
}

// Count and array are mapped together because they describe one list: a stored m_HumanLayerCount
// of 2 must land in m_LayerCount for the two entries of m_HumanLayerArray to be reachable through
// m_LayerArray.
void ControllerConstant::InitializeClass()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

// The caller's two pointer arrays are copied and may be discarded afterwards, but the layers,
// state machines, values and default values are linked in place and must stay alive as long as the
// controller.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& alloc)
{
    ControllerConstant* controller = alloc.Construct<ControllerConstant>();
    controller->m_LayerCount = layerCount;
    controller->m_LayerArray = CopyControllerPointerArray(layers, layerCount, alloc);
    controller->m_StateMachineCount = stateMachineCount;
    controller->m_StateMachineArray = CopyControllerPointerArray(stateMachines, stateMachineCount, alloc);
    controller->m_Values = values;
    controller->m_DefaultValues = defaultValues;
    return controller;
}

// Frees the two pointer arrays and the controller itself. The layers, state machines and value
// records it points to are left alone, so the caller still has to release them.
void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& alloc)
{
    if (controller == nullptr)
        return;
    FreeControllerArray(controller->m_LayerArray, alloc);
    FreeControllerArray(controller->m_StateMachineArray, alloc);
    alloc.Deallocate(controller);
}

// Fields other than the two indices keep their constructor defaults. The default weight is
// therefore 0, and CreateControllerMemory will start this layer at weight 0 unless the caller sets
// m_DefaultWeight first.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& alloc)
{
    LayerConstant* layer = alloc.Construct<LayerConstant>();
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    return layer;
}

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& alloc)
{
    if (layer != nullptr)
        alloc.Deallocate(layer);
}

// Speed starts at 1, and there is one goto request per layer, not per state machine. The layer
// count is copied so the array's length travels with the input.
ControllerInput* CreateControllerInput(const ControllerConstant* controller, memory::Allocator& alloc)
{
    ControllerInput* input = alloc.Construct<ControllerInput>();
    input->m_Speed = 1.0f;
    input->m_LayerCount = controller->m_LayerCount;
    input->m_GotoStateInfos = alloc.AllocateArray<statemachine::GotoStateInfo>(controller->m_LayerCount);
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc)
{
    if (input == nullptr)
        return;
    if (input->m_GotoStateInfos != nullptr)
        alloc.Deallocate(input->m_GotoStateInfos);
    alloc.Deallocate(input);
}

// Memory starts from the controller's defaults. With 3 layers running on 2 state machines it holds
// 2 state machine memories and 3 weights. DestroyControllerMemory releases all of it, including
// the nested records.
ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, memory::Allocator& alloc)
{
    ControllerMemory* memory = alloc.Construct<ControllerMemory>();
    memory->m_StateMachineCount = controller->m_StateMachineCount;
    OffsetPtr<statemachine::StateMachineMemory>* memories =
        alloc.AllocateArray<OffsetPtr<statemachine::StateMachineMemory> >(controller->m_StateMachineCount);
    for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineConstant* machine = GetStateMachine(controller, i);
        // An empty machine slot still gets a default-constructed memory, so the array keeps one
        // entry per machine and indices stay aligned with the controller's.
        memories[i] = machine != nullptr ? statemachine::CreateStateMachineMemory(machine, alloc)
                                         : alloc.Construct<statemachine::StateMachineMemory>();
    }
    memory->m_StateMachineMemory = memories;
    memory->m_LayerCount = controller->m_LayerCount;
    float* weights = alloc.AllocateArray<float>(controller->m_LayerCount);
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const LayerConstant* layer = controller->m_LayerArray[i].GetOrNull();
        // A missing layer gets weight 0, which keeps the later weights at their own layer index.
        weights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
    }
    memory->m_LayerWeights = weights;
    ValueArray* values = CreateValueArray(controller->m_Values.GetOrNull(), alloc);
    // The value array takes its layout from the parameter descriptions; the defaults are then
    // copied over it. Without defaults, the array stays as CreateValueArray made it.
    if (!controller->m_DefaultValues.IsNull())
        ValueArrayCopy(controller->m_DefaultValues.Get(), values);
    memory->m_Values = values;
    memory->m_FirstEval = 0;
    memory->m_InPlayback = false;
    return memory;
}

// Unlike DestroyControllerConstant, this owns its nested records. The state machine memories go
// first, because they are reached through the array that is freed near the end.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        statemachine::DestroyStateMachineMemory(memory->m_StateMachineMemory[i].GetOrNull(), alloc);
    DestroyValueArray(memory->m_Values.GetOrNull(), alloc);
    memory->m_Values = nullptr;
    FreeControllerArray(memory->m_LayerWeights, alloc);
    FreeControllerArray(memory->m_StateMachineMemory, alloc);
    alloc.Deallocate(memory);
}

// Allocates the scratch data for evaluation: an output and a workspace per state machine, one
// weight buffer shared by all machines, and the trigger reset flags.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller, memory::Allocator& alloc)
{
    ControllerWorkspace* workspace = alloc.Construct<ControllerWorkspace>();
    const uint32_t count = controller->m_StateMachineCount;
    workspace->m_StateMachineCount = count;
    workspace->m_StateMachineWorkspace = alloc.AllocateArray<statemachine::StateMachineWorkspace*>(count);
    workspace->m_StateMachineOutput = alloc.AllocateArray<statemachine::StateMachineOutput*>(count);

    // The shared weight buffer is sized for the largest machine. Motion set counts of 1, 3 and 2
    // give a buffer of 3 floats, and empty slots add nothing.
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (const statemachine::StateMachineConstant* machine = GetStateMachine(controller, i))
            motionSets = std::max(motionSets, machine->m_MotionSetCount);
    }
    workspace->m_MotionSetCount = motionSets;
    workspace->m_MotionSetWeights = alloc.AllocateArray<float>(motionSets);
    for (uint32_t k = 0; k < motionSets; ++k)
        workspace->m_MotionSetWeights[k] = 0.0f;

    // Stands in for empty machine slots, so the loop can create an output and a workspace for
    // every index without special cases.
    statemachine::StateMachineConstant empty;
    for (uint32_t i = 0; i < count; ++i)
    {
        const statemachine::StateMachineConstant* machine = GetStateMachine(controller, i);
        if (machine == nullptr)
            machine = &empty;
        // Output and workspace are both created with the same node count, so they agree on the
        // largest blend tree they can hold.
        const uint32_t n = statemachine::GetMaxBlendTreeNodeCount(*machine);
        workspace->m_StateMachineOutput[i] = statemachine::CreateStateMachineOutput(machine, n, alloc);
        workspace->m_StateMachineWorkspace[i] = statemachine::CreateStateMachineWorkspace(machine, n, alloc);
    }

    // Bool and trigger parameters both take a flag. Parameters of type float, bool, trigger and
    // int therefore give 2 flags, not 1, and a controller without parameter descriptions gives 0.
    uint32_t flags = 0;
    if (const ValueArrayConstant* values = controller->m_Values.GetOrNull())
    {
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const uint32_t type = values->m_ValueArray[i].m_Type;
            flags += type == kValueBool || type == kValueTrigger ? 1u : 0u;
        }
    }
    workspace->m_TriggerResetFlagCount = flags;
    workspace->m_TriggerResetFlags = alloc.AllocateArray<bool>(flags);
    for (uint32_t i = 0; i < flags; ++i)
        workspace->m_TriggerResetFlags[i] = false;
    workspace->m_IKOnFeet = false;
    return workspace;
}

// The per-machine outputs and workspaces must be destroyed before the two pointer arrays that lead
// to them. m_StateMachineCount has to be unchanged since creation, as it bounds that loop.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        statemachine::DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], alloc);
        statemachine::DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], alloc);
    }
    if (workspace->m_MotionSetWeights != nullptr)
        alloc.Deallocate(workspace->m_MotionSetWeights);
    if (workspace->m_TriggerResetFlags != nullptr)
        alloc.Deallocate(workspace->m_TriggerResetFlags);
    if (workspace->m_StateMachineWorkspace != nullptr)
        alloc.Deallocate(workspace->m_StateMachineWorkspace);
    if (workspace->m_StateMachineOutput != nullptr)
        alloc.Deallocate(workspace->m_StateMachineOutput);
    alloc.Deallocate(workspace);
}

namespace
{
// The checks below call this before they dereference elements of a pointer array; once it returns
// true, every index below count is set.
template<class T>
bool AllSet(const OffsetPtr<OffsetPtr<T> >& array, uint32_t count)
{
    // An empty list is valid even when its array pointer is null, so the count has to be tested
    // before the pointer.
    if (count == 0)
        return true;
    if (array.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (array[i].IsNull())
            return false;
    }
    return true;
}

// One number addresses either a state or a selector, split at kSelectorStateBase (30000). With 3
// selectors, 30002 becomes selector 2 and passes, while 30003 fails.
bool IsDestinationValid(const statemachine::StateMachineConstant& machine, uint32_t destination)
{
    // This value means no destination. It has to be accepted first, since it lies above the
    // selector base and would otherwise be refused as a selector index.
    if (destination == 0xFFFFFFFFu)
        return true;
    // Testing the range first also keeps the subtraction below from wrapping around for plain
    // state numbers.
    if (destination < statemachine::kSelectorStateBase)
        return destination < machine.m_StateConstantCount;
    return destination - statemachine::kSelectorStateBase < machine.m_SelectorStateConstantCount;
}

bool IsTransitionValid(const statemachine::StateMachineConstant& machine, const statemachine::TransitionConstant& t)
{
    return AllSet(t.m_ConditionConstantArray, t.m_ConditionConstantCount) &&
           IsDestinationValid(machine, t.m_DestinationState);
}

// Checks each node's child indices, clip and blend data against the tree. The node array is proven
// filled first, because the loop dereferences every node.
bool IsBlendTreeValid(const BlendTreeConstant& tree, uint32_t clipCount)
{
    if (!AllSet(tree.m_NodeArray, tree.m_NodeCount))
        return false;
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
        if (node.m_ChildCount != 0 && node.m_ChildIndices.IsNull())
            return false;
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
        {
            if (node.m_ChildIndices[c] >= tree.m_NodeCount)
                return false;
        }
        // A node may have no clip at all, but a real clip index must be below clipCount. With a
        // clipCount of 0, only nodes without a clip pass.
        if (node.m_ClipID != kBlendTreeNone && node.m_ClipID >= clipCount)
            return false;
        // Only nodes with children need blend data. The data must cover at least as many children
        // as the node has: a 1D node with 3 children fails if its data covers 2, and passes if it
        // covers 3 or more. Blend types not listed need no data.
        if (node.m_ChildCount != 0)
        {
            const Blend1dDataConstant* d1 = node.m_Blend1dData.GetOrNull();
            const Blend2dDataConstant* d2 = node.m_Blend2dData.GetOrNull();
            const BlendDirectDataConstant* dd = node.m_BlendDirectData.GetOrNull();
            switch (node.m_BlendType)
            {
                case kSimple1D:
                    if (d1 == nullptr || d1->m_ChildCount < node.m_ChildCount)
                        return false;
                    break;
                case kSimpleDirectional2D:
                case kFreeformDirectional2D:
                case kFreeformCartesian2D:
                    if (d2 == nullptr || d2->m_ChildCount < node.m_ChildCount)
                        return false;
                    break;
                case kDirectBlend:
                    if (dd == nullptr || dd->m_ChildCount < node.m_ChildCount)
                        return false;
                    break;
                default:
                    break;
            }
        }
    }
    return true;
}

// Checks everything a state machine refers to by pointer or index. The three top-level arrays come
// first, as the later loops dereference their elements directly.
bool IsStateMachineValid(const statemachine::StateMachineConstant& machine, uint32_t clipCount)
{
    if (!AllSet(machine.m_StateConstantArray, machine.m_StateConstantCount) ||
        !AllSet(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount) ||
        !AllSet(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount))
        return false;
    // A machine without states has no index that could be valid, so its default state is not
    // looked at.
    if (machine.m_StateConstantCount != 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
        return false;
    for (uint32_t i = 0; i < machine.m_AnyStateTransitionConstantCount; ++i)
    {
        if (!IsTransitionValid(machine, *machine.m_AnyStateTransitionConstantArray[i]))
            return false;
    }
    for (uint32_t i = 0; i < machine.m_SelectorStateConstantCount; ++i)
    {
        const statemachine::SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[i];
        // Selector transitions are a separate type from state transitions, so their conditions and
        // destination are checked here instead of through IsTransitionValid.
        if (!AllSet(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount))
            return false;
        for (uint32_t k = 0; k < selector.m_TransitionConstantCount; ++k)
        {
            const statemachine::SelectorTransitionConstant& t = *selector.m_TransitionConstantArray[k];
            if (!AllSet(t.m_ConditionConstantArray, t.m_ConditionConstantCount) ||
                !IsDestinationValid(machine, t.m_Destination))
                return false;
        }
    }
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
        if (!AllSet(state.m_TransitionConstantArray, state.m_TransitionConstantCount) ||
            !AllSet(state.m_BlendTreeConstantArray, state.m_BlendTreeCount))
            return false;
        for (uint32_t k = 0; k < state.m_TransitionConstantCount; ++k)
        {
            if (!IsTransitionValid(machine, *state.m_TransitionConstantArray[k]))
                return false;
        }
        // Each state needs a tree index for every motion set of its machine. Together with the
        // layer check in IsControllerConstantValid, this keeps a layer's motion set index within
        // the index count of every state.
        if (state.m_BlendTreeConstantIndexCount < machine.m_MotionSetCount)
            return false;
        for (uint32_t k = 0; k < state.m_BlendTreeConstantIndexCount; ++k)
        {
            // -1 is allowed and means the state has no tree for that motion set. The sign is
            // tested before the cast, which would turn -1 into a huge unsigned number. With 2
            // trees, the accepted values are -1, 0 and 1.
            const int32_t index = state.m_BlendTreeConstantIndexArray[k];
            if (index < -1 || (index >= 0 && (uint32_t)index >= state.m_BlendTreeCount))
                return false;
        }
        for (uint32_t k = 0; k < state.m_BlendTreeCount; ++k)
        {
            if (!IsBlendTreeValid(*state.m_BlendTreeConstantArray[k], clipCount))
                return false;
        }
    }
    return true;
}
}

// Stops at the first failure. A null controller is invalid, whereas one with no layers and no
// machines passes.
bool IsControllerConstantValid(const ControllerConstant* controller, uint32_t clipCount)
{
    if (controller == nullptr)
        return false;
    if (!AllSet(controller->m_LayerArray, controller->m_LayerCount) ||
        !AllSet(controller->m_StateMachineArray, controller->m_StateMachineCount))
        return false;
    for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
    {
        if (!IsStateMachineValid(*controller->m_StateMachineArray[i], clipCount))
            return false;
    }
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const LayerConstant& layer = *controller->m_LayerArray[i];
        // The machine index must be proven in range before it is used to fetch the machine whose
        // motion sets are checked next.
        if (layer.m_StateMachineIndex >= controller->m_StateMachineCount)
            return false;
        const statemachine::StateMachineConstant& machine = *controller->m_StateMachineArray[layer.m_StateMachineIndex];
        if (layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
            return false;
        // A layer may have no mask or an empty one; only a mask that claims entries must also have
        // their data.
        const skeleton::SkeletonMask* mask = layer.m_SkeletonMask.GetOrNull();
        if (mask != nullptr && mask->m_Count != 0 && mask->m_Data.IsNull())
            return false;
    }
    return true;
}

// Compares a memory with the controller it is about to run on, for example after being restored
// from a recording. The counts must match first, because the loop uses the memory's count to index
// the controller's machines.
bool IsControllerMemoryValid(const ControllerConstant* controller, const ControllerMemory* memory)
{
    if (controller == nullptr || memory == nullptr)
        return false;
    if (memory->m_StateMachineCount != controller->m_StateMachineCount || memory->m_LayerCount != controller->m_LayerCount)
        return false;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
    {
        if (!statemachine::IsStateMachineMemoryValid(GetStateMachine(controller, i), memory->m_StateMachineMemory[i].GetOrNull()))
            return false;
    }
    const ValueArray* values = memory->m_Values.GetOrNull();
    const ValueArray* defaults = controller->m_DefaultValues.GetOrNull();
    // At least one pointer is null here, so the comparison is true only when both are.
    if (values == nullptr || defaults == nullptr)
        return values == defaults;
    // The shape is the number of values of each type. The values themselves may differ from the
    // defaults, as they change during play.
    return values->m_BoolCount == defaults->m_BoolCount && values->m_IntCount == defaults->m_IntCount &&
           values->m_FloatCount == defaults->m_FloatCount && values->m_PositionCount == defaults->m_PositionCount &&
           values->m_QuaternionCount == defaults->m_QuaternionCount && values->m_ScaleCount == defaults->m_ScaleCount;
}
}
}
