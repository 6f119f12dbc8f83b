#include "Runtime/Animation/kinetra/Controller.h"

#include <algorithm>

#include "Runtime/Serialize/AllowNameConversions.h"

namespace kinetra
{
namespace animation
{
namespace
{
template<class T>
void FreeArray(OffsetPtr<T>& array, memory::Allocator& alloc)
{
    if (!array.IsNull())
        alloc.Deallocate(array.Get());
    array = nullptr;
}

template<class T>
OffsetPtr<T>* CopyPointerArray(T* const* source, uint32_t count, memory::Allocator& alloc)
{
    OffsetPtr<T>* array = alloc.AllocateArray<OffsetPtr<T> >(count);
    for (uint32_t i = 0; i < count; ++i)
        array[i] = source[i];
    return array;
}

const statemachine::StateMachineConstant* GetStateMachine(const ControllerConstant* controller, uint32_t i)
{
    return controller->m_StateMachineArray[i].GetOrNull();
}
}

void ControllerConstant::InitializeClass()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& alloc)
{
    ControllerConstant* controller = alloc.Construct<ControllerConstant>();
    controller->m_LayerCount = layerCount;
    controller->m_LayerArray = CopyPointerArray(layers, layerCount, alloc);
    controller->m_StateMachineCount = stateMachineCount;
    controller->m_StateMachineArray = CopyPointerArray(stateMachines, stateMachineCount, alloc);
    controller->m_Values = values;
    controller->m_DefaultValues = defaultValues;
    return controller;
}

void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& alloc)
{
    if (controller == nullptr)
        return;
    FreeArray(controller->m_LayerArray, alloc);
    FreeArray(controller->m_StateMachineArray, alloc);
    alloc.Deallocate(controller);
}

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

ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, memory::Allocator& alloc)
{
    ControllerMemory* memory = alloc.Construct<ControllerMemory>();
    memory->m_StateMachineCount = controller->m_StateMachineCount;
    OffsetPtr<statemachine::StateMachineMemory>* memories =
        alloc.AllocateArray<OffsetPtr<statemachine::StateMachineMemory> >(controller->m_StateMachineCount);
    for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineConstant* machine = GetStateMachine(controller, i);
        memories[i] = machine != nullptr ? statemachine::CreateStateMachineMemory(machine, alloc)
                                         : alloc.Construct<statemachine::StateMachineMemory>();
    }
    memory->m_StateMachineMemory = memories;
    memory->m_LayerCount = controller->m_LayerCount;
    float* weights = alloc.AllocateArray<float>(controller->m_LayerCount);
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const LayerConstant* layer = controller->m_LayerArray[i].GetOrNull();
        weights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
    }
    memory->m_LayerWeights = weights;
    ValueArray* values = CreateValueArray(controller->m_Values.GetOrNull(), alloc);
    if (!controller->m_DefaultValues.IsNull())
        ValueArrayCopy(controller->m_DefaultValues.Get(), values);
    memory->m_Values = values;
    memory->m_FirstEval = 0;
    memory->m_InPlayback = false;
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        statemachine::DestroyStateMachineMemory(memory->m_StateMachineMemory[i].GetOrNull(), alloc);
    DestroyValueArray(memory->m_Values.GetOrNull(), alloc);
    memory->m_Values = nullptr;
    FreeArray(memory->m_LayerWeights, alloc);
    FreeArray(memory->m_StateMachineMemory, alloc);
    alloc.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller, memory::Allocator& alloc)
{
    ControllerWorkspace* workspace = alloc.Construct<ControllerWorkspace>();
    const uint32_t count = controller->m_StateMachineCount;
    workspace->m_StateMachineCount = count;
    workspace->m_StateMachineWorkspace = alloc.AllocateArray<statemachine::StateMachineWorkspace*>(count);
    workspace->m_StateMachineOutput = alloc.AllocateArray<statemachine::StateMachineOutput*>(count);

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

    statemachine::StateMachineConstant empty;
    for (uint32_t i = 0; i < count; ++i)
    {
        const statemachine::StateMachineConstant* machine = GetStateMachine(controller, i);
        if (machine == nullptr)
            machine = &empty;
        const uint32_t n = statemachine::GetMaxBlendTreeNodeCount(*machine);
        workspace->m_StateMachineOutput[i] = statemachine::CreateStateMachineOutput(machine, n, alloc);
        workspace->m_StateMachineWorkspace[i] = statemachine::CreateStateMachineWorkspace(machine, n, alloc);
    }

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
    if (values == nullptr || defaults == nullptr)
        return values == defaults;
    return values->m_BoolCount == defaults->m_BoolCount && values->m_IntCount == defaults->m_IntCount &&
           values->m_FloatCount == defaults->m_FloatCount && values->m_PositionCount == defaults->m_PositionCount &&
           values->m_QuaternionCount == defaults->m_QuaternionCount && values->m_ScaleCount == defaults->m_ScaleCount;
}
}
}
