#pragma once

// The playable that runs an animator controller inside a playable graph: it
// owns the controller's run-time data (input, memory, workspace), builds the
// fixed part of its sub-graph (one layer mixer, one state machine mixer per
// layer), evaluates the state machines once per frame, sets the layer weights,
// copies curve-driven values back into the parameters after the animation pass,
// and answers the parameter, layer, state and behaviour queries of scripts and
// of the Animator.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class RuntimeAnimatorController;
class UserList;
typedef struct _MonoClass MonoClass;

namespace kinetra
{
struct ValueConstant;
namespace animation
{
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
}
namespace statemachine
{
struct GotoStateInfo;
struct StateMachineConstant;
struct StateMachineMemory;
}
}

/// The result of every parameter read or write of a controller (bits).
enum GetSetValueResult
{
    kGetSetSuccess = 1,
    kGetSetTypeMismatch = 2,
    kGetSetParameterMissing = 4,
    kGetSetNotInitialized = 8,
    kGetSetControlledByCurve = 16,
    kGetSetNoPlayable = 64
};

/// The state machine mixers of one state machine: one per motion set (a synced layer plays the
/// state machine of another layer through its own motion set).
struct StateMachineMixerSet
{
    AnimationPlayable** mixers;
    uint32_t count;
};

/// A layer and a state of it, found by state ID (GetLayerAndStateIndex).
bool GetLayerAndStateIndex(const kinetra::animation::ControllerConstant* controller, unsigned int stateID, int* layer,
                           int* stateIndex);

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    /// The controller's run-time data, made from its compiled constant with the playable's allocator.
    class Memory
    {
    public:
        virtual ~Memory() {}
        /// Destroys input, memory (as one block once it is one) and workspace and clears the fields.
        void Reset(kinetra::memory::Allocator& allocator);

        const kinetra::animation::ControllerConstant* m_ControllerConstant = nullptr;
        kinetra::animation::ControllerInput* m_ControllerInput = nullptr;
        kinetra::animation::ControllerMemory* m_ControllerMemory = nullptr;
        kinetra::animation::ControllerWorkspace* m_ControllerWorkspace = nullptr;
        /// 0 while the memory is the structured record; else the byte size of the one block it was written into.
        uint64_t m_ControllerMemorySize = 0;
    };

    AnimatorControllerPlayable();
    /// A controller playable made by a script, bound to its managed object.
    explicit AnimatorControllerPlayable(MonoObject* scriptObject);
    ~AnimatorControllerPlayable() override;

    // Parameters.
    virtual GetSetValueResult GetFloat(int id, float& value);
    virtual GetSetValueResult SetFloat(int id, const float& value);
    virtual GetSetValueResult GetInteger(int id, int& value);
    virtual GetSetValueResult SetInteger(int id, const int& value);
    virtual GetSetValueResult GetBool(int id, bool& value);
    virtual GetSetValueResult SetBool(int id, const bool& value);
    virtual GetSetValueResult ResetTrigger(int id);
    virtual GetSetValueResult SetTrigger(int id);

    // The behaviour sender.
    bool HasStateMachineBehaviour() const override;
    const dynamic_array<int>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override;
    bool IsInitialized() const override;

    // The animation playable.
    void PrepareFrame(const FrameData& frameData, Playable* output) override;
    /// As PrepareFrame; force evaluates during playback too.
    void PrepareFrame(const FrameData& frameData, Playable* output, bool force);
    void DeallocateResources() override;
    void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override;
    /// What the evaluation adds once the inputs wrote the output: the parameters that clips animate take
    /// the values the inputs wrote for them.
    void WriteParameterValues(const AnimationPlayableEvaluationConstant* constant,
                              AnimationPlayableEvaluationOutput* output) const;
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                             const kinetra::animation::AnimationNodeState* nodeState) override;
    void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void SetupStateMachineBehaviours(Object* sender) override;
    void CleanupStateMachineBehaviours() override;
    void ClearBindings() override;
    void AddObjectUser(UserList& users) override;
    Object* GetAsset() const override;
    void Destroy(kinetra::memory::Allocator& allocator) override;

    // Set-up and the frame.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    /// An override controller of the current one: stored without touching the memory.
    void SetOverrideController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetAnimatorController() const { return m_Controller; }
    void RebuildMemory();
    void SyncControllerConstant();
    void ClearMemory();
    void GenerateGraph();
    void UpdateGraph(float deltaTime);
    /// The layer's state machine mixer; the caller passes a valid layer.
    AnimationPlayable* GetStateMachineMixer(int layerIndex) const;
    const Memory& GetMemory() const { return m_Memory; }
    /// Counts the controller inputs made and freed by every controller playable: while it stays the same,
    /// an input address taken earlier still names the input it named.
    static uint32_t GetControllerInputGeneration()
    {
        return __atomic_load_n(&s_ControllerInputGeneration, __ATOMIC_RELAXED);
    }
    StateMachineBehaviourPlayer& GetBehaviourPlayer() { return m_BehaviourPlayer; }
    /// How many controller playables hold behaviours now: while none does, no state message has anyone to go to.
    static uint32_t GetPlayablesWithBehaviours()
    {
        return __atomic_load_n(&s_PlayablesWithBehaviours, __ATOMIC_RELAXED);
    }

    // The recorder.
    void PrepareForPlayback(kinetra::memory::Allocator& allocator);
    void SetRecorderData(kinetra::animation::ControllerMemory* memory, kinetra::memory::Allocator& allocator);
    kinetra::animation::ControllerMemory* GetRecorderData() const { return m_Memory.m_ControllerMemory; }
    void ClearFirstEvaluationFlag();

    // Parameters beyond the eight above.
    bool HasParameter(int id) const;
    GetSetValueResult ParameterControlledByCurve(int id) const;
    std::vector<AnimatorControllerParameter> GetParameters() const;
    std::string ResolveHash(int id) const;
    void ValidateParameterString(GetSetValueResult result, const std::string& name) const;
    void ValidateParameterID(GetSetValueResult result, int id) const;

    // Layers.
    bool ValidateLayerIndex(int index) const;
    int GetLayerCount() const;
    std::string GetLayerName(int index) const;
    int GetLayerIndex(const std::string& name) const;
    float GetLayerWeight(int index) const;
    void SetLayerWeight(int index, float weight);

    // States and transitions.
    const kinetra::statemachine::StateMachineConstant* GetStateMachineConstant(int layer) const;
    kinetra::statemachine::StateMachineMemory* GetStateMachineMemory(int layer) const;
    bool IsInTransition(int layer) const;
    bool IsInTransitionInternal(int layer) const;
    bool GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const;
    bool GetAnimatorStateInfoFromStateIndex(int layer, int stateIndex, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool HasState(int layer, int stateID) const;
    std::string GetAnimatorStateName(int layer, bool current) const;
    bool GetAnimatorClipInfo(int layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const;

    // GotoState.
    bool ValidateGoToState(int& layer, int& stateID) const;
    void GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration, float transitionTime);

    // Behaviours.
    Object* GetBehaviour(MonoClass* klass) const;
    std::vector<Object*> GetBehaviours(MonoClass* klass) const;

private:
    static uint32_t s_ControllerInputGeneration;
    static uint32_t s_PlayablesWithBehaviours;
    /// The value entry of a parameter, or the result that says why there is none.
    GetSetValueResult FindParameter(int id, bool checkCurve, const kinetra::ValueConstant** entry) const;
    template<class T>
    GetSetValueResult SetParameter(int id, const T& value);
    template<class T>
    GetSetValueResult GetParameter(int id, T& value) const;
    void LogControllerWarning(const std::string& text) const;
    /// Marks the layer's state machine for a jump and writes its request (the fixed-time fields stay); null when
    /// the layer has none.
    kinetra::statemachine::GotoStateInfo* WriteGotoStateRequest(int layer, int stateID, float normalizedTime,
                                                                float transitionDuration, float transitionTime);
    void FreeMixerTable();
    /// Clears the topology flag of another playable of the sub-graph.
    static void ClearTopologyFlag(AnimationPlayable* playable);

    RuntimeAnimatorController* m_Controller;
    Memory m_Memory;
    dynamic_array<int> m_StateMachineBehaviours;
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    StateMachineMixerSet* m_StateMachineMixers;
    uint32_t m_StateMachineMixerCount;
};
