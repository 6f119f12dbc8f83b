#pragma once

// Controllers: the compiled animator controller (layers, the state machines
// they run, parameter descriptions and defaults), and per playing animator
// its input, its memory (recorded and played back as a blob) and its
// workspace.

#include <cstdint>

#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

namespace kinetra
{
namespace animation
{
struct LayerConstant
{
    uint32_t m_StateMachineIndex;
    uint32_t m_StateMachineMotionSetIndex;
    human::HumanPoseMask m_BodyMask;
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding;
    int32_t m_LayerBlendingMode;
    float m_DefaultWeight;
    bool m_IKPass;
    bool m_SyncedLayerAffectsTiming;

    // Our choice: the indices, the binding and the default weight of a default layer are 0.
    LayerConstant()
        : m_StateMachineIndex(0), m_StateMachineMotionSetIndex(0), m_Binding(0), m_LayerBlendingMode(0),
          m_DefaultWeight(0), m_IKPass(true), m_SyncedLayerAffectsTiming(false) {}
    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ControllerConstant
{
    uint32_t m_LayerCount;
    OffsetPtr<OffsetPtr<LayerConstant> > m_LayerArray;
    uint32_t m_StateMachineCount;
    OffsetPtr<OffsetPtr<statemachine::StateMachineConstant> > m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    ControllerConstant() : m_LayerCount(0), m_StateMachineCount(0) {}
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_LayerArray", m_LayerCount, m_LayerArray);
        TransferOffsetPtrArray(transfer, "m_StateMachineArray", m_StateMachineCount, m_StateMachineArray);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
    /// Registers the older field names the stored form still reads.
    static void InitializeClass();
};

struct ControllerInput
{
    float m_Speed;
    uint32_t m_LayerCount;
    statemachine::GotoStateInfo* m_GotoStateInfos;
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount;
    OffsetPtr<OffsetPtr<statemachine::StateMachineMemory> > m_StateMachineMemory;
    uint32_t m_LayerCount;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval;
    bool m_InPlayback;

    ControllerMemory() : m_StateMachineCount(0), m_LayerCount(0), m_FirstEval(0), m_InPlayback(false) {}

    static const char* GetTypeString() { return "ControllerMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_StateMachineMemory", m_StateMachineCount, m_StateMachineMemory);
        TransferOffsetPtrArray(transfer, "m_LayerWeights", m_LayerCount, m_LayerWeights);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
        transfer.Align();
    }
};

struct ControllerWorkspace
{
    statemachine::StateMachineWorkspace** m_StateMachineWorkspace;
    statemachine::StateMachineOutput** m_StateMachineOutput;
    uint32_t m_TriggerResetFlagCount;
    bool* m_TriggerResetFlags;
    uint32_t m_StateMachineCount;
    uint32_t m_MotionSetCount;
    float* m_MotionSetWeights;
    bool m_IKOnFeet;
};

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& alloc);
void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& alloc);
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& alloc);
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& alloc);

ControllerInput* CreateControllerInput(const ControllerConstant* controller, memory::Allocator& alloc);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc);
ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, memory::Allocator& alloc);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller, memory::Allocator& alloc);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc);

/// Whether a restored controller memory fits the controller: one memory per state machine, each valid for its state
/// machine (IsStateMachineMemoryValid), one weight per layer and a value array of the parameters' shape.
bool IsControllerMemoryValid(const ControllerConstant* controller, const ControllerMemory* memory);

/// Whether a loaded controller constant only names records it has: every array
/// element set, each layer's state machine and motion set, default states,
/// transition and selector destinations (a state below 30000, 30000 + n a
/// selector n, 0xFFFFFFFF none), the states' tree indices (or -1), blend node
/// children and data, clip indices below clipCount (or none) and condition
/// arrays. Stored data that fail it are not used.
bool IsControllerConstantValid(const ControllerConstant* controller, uint32_t clipCount);
}
}
