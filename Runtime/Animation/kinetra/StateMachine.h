/*
 * Holds the data side of the state machine evaluation: constants that describe states, transitions
 * and selectors, a memory that carries one instance from frame to frame, and scratch and result
 * structs for a single evaluation. Constants are linked by OffsetPtr arrays and refer to states by
 * index, so list order matters: transitions are tried from the front and the first that fires
 * wins. EvaluateStateMachine reads the constant and the input, updates the memory and writes
 * messages and weights to the output and the layer mixers. The Transfer methods of the constants
 * and of the memory define their stored field order, so reading and writing share one sequence.
 */
#pragma once

// State machines: the compiled layer graph of a controller (states playing
// one blend tree per motion set, transitions with conditions, entry and exit
// selectors), the per-instance memory that is recorded and played back, and
// the workspace, input and output of one evaluation.

#include <cstdint>

#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

class AnimationPlayable;
class StateMachineBehaviourPlayer;

namespace kinetra
{
namespace animation
{
struct AnimationSet;
}

namespace statemachine
{
/// Selector i of a state machine is addressed as kSelectorStateBase + i.
const uint32_t kSelectorStateBase = 30000;
// Marks the absence of a state. EvaluateStateMachine leaves a go-to request alone when the lookup
// of its id gives this value, and EvaluateSelectors turns it into state 0. It lies above
// kSelectorStateBase, so it has to be tested before an index is taken for a selector address.
const uint32_t kStateNone = 0xFFFFFFFFu;

// Bit flags, so one value can carry several messages. "No message" is a bit of its own (128) and
// not 0, and the evaluation compares against it for equality; a zero value would count as a
// message already set.
enum StateMachineMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
    kNoMessage = 128,
    kStateEnterMessages = kOnStateEnter | kOnStateMove | kOnStateIK,    // 25
    kStateUpdateMessages = kOnStateUpdate | kOnStateMove | kOnStateIK,  // 28
    kStateExitMessages = kOnStateExit | kOnStateMove | kOnStateIK       // 26
};

// These numbers are what m_ConditionMode holds in stored data, so they must keep their values; 5
// is not used here.
enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

// Chooses which states' transition lists may interrupt a running transition, and in which order.
// The value is stored in TransitionConstant as a plain int32, so the numbers must not change.
enum TransitionInterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4
};

/// The transition lists searched while a transition runs.
enum TransitionSource : int32_t
{
    // A transition taken from this list records -1 as its source state index, while the other two
    // lists record the index of the state that owns them.
    kTransitionSourceAnyState = 0,
    kTransitionSourceCurrent = 1,
    kTransitionSourceNext = 2
};

// One test of a transition. The conditions of a transition that is taken also go to
// ResetTriggerConditions, so a condition matters both before and after the choice.
struct ConditionConstant
{
    uint32_t m_ConditionMode;
    uint32_t m_EventID;
    float m_EventThreshold;
    float m_ExitTime;

    // The mode starts at kConditionModeIf because 0 is not one of the ConditionMode values.
    ConditionConstant() : m_ConditionMode(kConditionModeIf), m_EventID(0), m_EventThreshold(0), m_ExitTime(0) {}
    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// One edge of the graph, used both in a state's own list and in the any-state list. Its position
// in that list is its rank, and the memory refers to a running transition by that position, so
// reordering a list changes the meaning of a recorded memory.
struct TransitionConstant
{
    uint32_t m_ConditionConstantCount;
    OffsetPtr<OffsetPtr<ConditionConstant> > m_ConditionConstantArray;
    // Either a state index or a selector address: 4 is state 4, while 30002 is selector 2 and is
    // resolved by EvaluateSelectors when the transition is taken.
    uint32_t m_DestinationState;
    uint32_t m_FullPathID;
    uint32_t m_ID;
    uint32_t m_UserID;
    // Seconds when m_HasFixedDuration is set, otherwise lengths of the current state: 0.5 on a
    // state of 2 seconds then fades for 1 second. Zero finishes the transition in the frame in
    // which it starts.
    float m_TransitionDuration;
    // Normalized time at which the destination state begins, so 0.25 starts it a quarter of the
    // way through.
    float m_TransitionOffset;
    // Normalized time in the source state. It is recorded as the start time of the transition only
    // when m_HasExitTime is set; otherwise the source's time at that moment is recorded.
    float m_ExitTime;
    bool m_HasExitTime;
    bool m_HasFixedDuration;
    int32_t m_InterruptionSource;
    // With this set, only candidates up to the running transition's own place in the search order
    // can interrupt it; without it the lists named by m_InterruptionSource are searched whole.
    bool m_OrderedInterruption;
    // Looked at only while no transition is running. It is compared through m_DestinationState, so
    // a destination given as a selector address is not caught by that test.
    bool m_CanTransitionToSelf;

    TransitionConstant()
        : m_ConditionConstantCount(0), m_DestinationState(0), m_FullPathID(0), m_ID(0), m_UserID(0),
          m_TransitionDuration(0), m_TransitionOffset(0), m_ExitTime(0.9f), m_HasExitTime(false),
          m_HasFixedDuration(false), m_InterruptionSource(kInterruptionNone), m_OrderedInterruption(true),
          m_CanTransitionToSelf(false) {}
    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count is passed along with the array and has no Transfer line of its own, so the two
        // have to stay a pair.
        TransferOffsetPtrArray(transfer, "m_ConditionConstantArray", m_ConditionConstantCount, m_ConditionConstantArray);
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // The two bools leave the position off a 4-byte boundary, so it is padded before the int32
        // that follows. Removing or moving an Align changes the stored layout.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

/// Clip ids of the leaves of older data and where their new numbers start.
struct LeafInfoConstant
{
    uint32_t m_Count;
    OffsetPtr<uint32_t> m_IDArray;
    // Added to a position in m_IDArray to get the new number: with an offset of 10, the id at
    // position 2 becomes clip index 12.
    uint32_t m_IndexOffset;

    LeafInfoConstant() : m_Count(0), m_IndexOffset(0) {}
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_IDArray", m_Count, m_IDArray);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// One state with its outgoing transitions and its blend trees, looked up per motion set through
// GetBlendTreeConstant. That lookup may give null for a motion set, and the evaluation then treats
// the set as playing nothing in this state.
struct StateConstant
{
    uint32_t m_TransitionConstantCount;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount;
    OffsetPtr<OffsetPtr<animation::BlendTreeConstant> > m_BlendTreeConstantArray;
    uint32_t m_NameID;
    uint32_t m_PathID;
    uint32_t m_FullPathID;
    uint32_t m_TagID;
    // In this id and the two below, 0 means that no parameter is attached. If a parameter is named
    // but cannot be read as the needed type, mirror and cycle offset fall back to the constant
    // fields and the speed multiplier to 1.
    uint32_t m_SpeedParamID;
    uint32_t m_MirrorParamID;
    uint32_t m_CycleOffsetParamID;
    // The sign reaches only the time scale of the clips. The advance of the state's normalized
    // time uses the absolute value, so a speed of -1 still moves the state time forward when the
    // other factors are positive.
    float m_Speed;
    // Clamped to the range 0 to 1 at evaluation, also when it comes from a parameter.
    float m_CycleOffset;
    bool m_IKOnFeet;
    // When false, a motion set whose mixer has no inputs gets a captured pose, so the current pose
    // is kept instead of defaults.
    bool m_WriteDefaultValues;
    // Passed on to the clips as part of their state info; the time computed in EvaluateState does
    // not wrap because of it.
    bool m_Loop;
    bool m_Mirror;

    StateConstant()
        : m_TransitionConstantCount(0), m_BlendTreeConstantIndexCount(0), m_BlendTreeCount(0), m_NameID(0),
          m_PathID(0), m_FullPathID(0), m_TagID(0), m_SpeedParamID(0), m_MirrorParamID(0), m_CycleOffsetParamID(0),
          m_Speed(1), m_CycleOffset(0), m_IKOnFeet(true), m_WriteDefaultValues(true), m_Loop(false), m_Mirror(false) {}

    // Raise this together with a new branch in Transfer whenever the stored layout changes, or
    // older data cannot be told apart on reading.
    static constexpr int kVersion = 3;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Comes ahead of the fields because the version checks at the end depend on it.
        transfer.SetVersion(kVersion);
        TransferOffsetPtrArray(transfer, "m_TransitionConstantArray", m_TransitionConstantCount,
                               m_TransitionConstantArray);
        TransferOffsetPtrArray(transfer, "m_BlendTreeConstantIndexArray", m_BlendTreeConstantIndexCount,
                               m_BlendTreeConstantIndexArray);
        TransferOffsetPtrArray(transfer, "m_BlendTreeConstantArray", m_BlendTreeCount, m_BlendTreeConstantArray);
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
        transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
        transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // The upgrade steps are compiled only for transfers that read and are not blob transfers.
        // They run after the fields above, since they correct values that have just been read.
        if constexpr (TransferFunction::IsReading() && !IsBlobTransfer<TransferFunction>::value)
        {
            // States before version 2 had no cycle offset; before version 3
            // their leaves named clips by id, renumbered through leaf infos.
            if (transfer.IsVersionSmallerOrEqual(1))
                m_CycleOffset = 0;
            // A version 1 state takes this branch as well as the one above. The blend trees must
            // already be loaded here, because the renumbering changes the clip ids in their
            // leaves.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                // The leaf infos live only in these locals: they are needed for the renumbering
                // and are not part of the current layout.
                uint32_t leafInfoCount = 0;
                OffsetPtr<LeafInfoConstant> leafInfos;
                TransferOffsetPtrArray(transfer, "m_LeafInfoArray", leafInfoCount, leafInfos);
                RenumberLeafClipIDs(leafInfos.GetOrNull(), leafInfoCount);
            }
        }
    }
    /// Turns stored clip ids of the leaves into clip indices: the id at
    /// position k of a leaf info becomes its offset + k (the last match counts).
    void RenumberLeafClipIDs(const LeafInfoConstant* leafInfos, uint32_t leafInfoCount);
    /// Registers the older field names the stored form still reads.
    static void InitializeClass();
};

// An edge out of a selector. It has no duration, offset or exit time, because selectors are passed
// through within one evaluation and never play. Its destination may be a state or another
// selector.
struct SelectorTransitionConstant
{
    uint32_t m_Destination;
    uint32_t m_ConditionConstantCount;
    OffsetPtr<OffsetPtr<ConditionConstant> > m_ConditionConstantArray;

    SelectorTransitionConstant() : m_Destination(0), m_ConditionConstantCount(0) {}
    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferOffsetPtrArray(transfer, "m_ConditionConstantArray", m_ConditionConstantCount, m_ConditionConstantArray);
    }
};

// A junction rather than a state: its transitions are tried in order and the first whose
// conditions hold gives the next destination. If none holds, EvaluateSelectors falls back to state
// 0.
struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant> > m_TransitionConstantArray;
    uint32_t m_FullPathID;
    // Decides which message the behaviours get (kOnStateMachineEnter or kOnStateMachineExit) and
    // which bit, 2 or 4, is added to m_TransitionType.
    bool m_IsEntry;

    SelectorStateConstant() : m_TransitionConstantCount(0), m_FullPathID(0), m_IsEntry(false) {}
    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_TransitionConstantArray", m_TransitionConstantCount,
                               m_TransitionConstantArray);
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

// The root of one compiled state machine. Indices kept in StateMachineMemory point into these
// arrays, so a memory fits only a constant with matching lists; IsStateMachineMemoryValid is the
// check for a restored one.
struct StateMachineConstant
{
    uint32_t m_StateConstantCount;
    OffsetPtr<OffsetPtr<StateConstant> > m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount;
    // Outside a transition this list is searched before the current state's own, so its entries
    // take precedence.
    OffsetPtr<OffsetPtr<TransitionConstant> > m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount;
    OffsetPtr<OffsetPtr<SelectorStateConstant> > m_SelectorStateConstantArray;
    uint32_t m_DefaultState;
    // Number of layer mixers driven in step: StateMachineOutput::m_LayerMixers, when not null, is
    // indexed up to this count.
    uint32_t m_MotionSetCount;

    StateMachineConstant()
        : m_StateConstantCount(0), m_AnyStateTransitionConstantCount(0), m_SelectorStateConstantCount(0),
          m_DefaultState(0), m_MotionSetCount(0) {}
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_StateConstantArray", m_StateConstantCount, m_StateConstantArray);
        TransferOffsetPtrArray(transfer, "m_AnyStateTransitionConstantArray", m_AnyStateTransitionConstantCount,
                               m_AnyStateTransitionConstantArray);
        TransferOffsetPtrArray(transfer, "m_SelectorStateConstantArray", m_SelectorStateConstantCount,
                               m_SelectorStateConstantArray);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// What one instance carries from frame to frame. Times of states are normalized (1 is one full
// length), while state durations are in seconds. The playables are not part of it, so after a
// restore the evaluation rebuilds missing mixers from the indices here.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount;
    // One weight per motion set: 1 when the current state plays something in it, 0 when it does
    // not, and a value that follows the fade when only one side of a transition plays.
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex;
    uint32_t m_NextStateIndex;
    uint32_t m_ExitStateIndex;
    // Position in the list the running transition came from, or -1 when no transition runs or the
    // transition is dynamic. It has meaning only together with m_TransitionSourceStateIndex, which
    // tells whose list that is.
    int32_t m_TransitionIndex;
    // Index of the state whose list was used. -1 stands for the any-state list, and is also the
    // value for a dynamic transition or none.
    int32_t m_TransitionSourceStateIndex;
    // Starts at 1 for a transition taken from a list and gains 2 for an entry selector passed and
    // 4 for an exit selector: leaving one machine and entering another gives 1 + 4 + 2 = 7.
    uint32_t m_TransitionType;
    // Time reached by the last evaluation, so during the next one it serves as the previous time
    // until EvaluateState overwrites it.
    float m_CurrentStatePreviousTime;
    float m_NextStatePreviousTime;
    // Seconds for one full length at the effective speed. Infinity when that speed is 0, so code
    // that multiplies by it must handle that case.
    float m_CurrentStateDuration;
    float m_NextStateDuration;
    float m_ExitStateDuration;
    float m_CurrentStateSpeedModifier;
    float m_NextStateSpeedModifier;
    float m_ExitStateSpeedModifier;
    float m_TransitionStartTime;
    // Progress of the fade, where 1 is finished, whatever unit the duration has. It may pass 1 in
    // the last step and is clamped before it is used as a weight.
    float m_TransitionTime;
    float m_TransitionDuration;
    float m_TransitionOffset;
    // The current slot holds a captured pose instead of the current state's mixer, so the current
    // state is not evaluated until this transition ends.
    bool m_InInterruptedTransition;
    bool m_InTransition;
    // The transition came from a go-to request and not from a list. There is no TransitionConstant
    // behind it, and the transition lists are not searched while it runs.
    bool m_InDynamicTransition;
    // Set while a start request waits to be consumed. The request's state id separates the two
    // uses: an id of 0 is the destination of a transition just taken, otherwise it names the state
    // to go to.
    bool m_ActiveGotoState;
    // Copy of the duration unit, kept here because a dynamic transition has no constant to ask.
    bool m_FixedTransition;
    /// A transition finished during the last evaluation; the next one first swaps the mixers. Never stored.
    bool m_NeedsEndTransition;

    StateMachineMemory()
        : m_MotionSetCount(0), m_CurrentStateIndex(0), m_NextStateIndex(0), m_ExitStateIndex(0), m_TransitionIndex(-1),
          m_TransitionSourceStateIndex(-1), m_TransitionType(1), m_CurrentStatePreviousTime(0),
          m_NextStatePreviousTime(0), m_CurrentStateDuration(0), m_NextStateDuration(0), m_ExitStateDuration(0),
          m_CurrentStateSpeedModifier(0), m_NextStateSpeedModifier(0), m_ExitStateSpeedModifier(0),
          m_TransitionStartTime(0), m_TransitionTime(0), m_TransitionDuration(0), m_TransitionOffset(0),
          m_InInterruptedTransition(false), m_InTransition(false), m_InDynamicTransition(false),
          m_ActiveGotoState(false), m_FixedTransition(false), m_NeedsEndTransition(false) {}

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_MotionSetAutoWeightArray", m_MotionSetCount, m_MotionSetAutoWeightArray);
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        transfer.Align();
        // The flag speaks about live mixers, not about recorded data. Without the reset, a memory
        // read over a running one would keep its old flag and the next evaluation would move
        // mixers for a transition that the read data does not contain.
        if constexpr (TransferFunction::IsReading())
            m_NeedsEndTransition = false;
    }
};

// Scratch for evaluating one state, with one array entry per motion set. The same object serves
// the current and then the next state, so the results of the first are gone once the second has
// been evaluated.
struct StateWorkspace
{
    animation::BlendTreeInput** m_BlendTreeInputArray;
    animation::BlendTreeOutput** m_BlendTreeOutputArray;
    animation::BlendTreeWorkspace** m_BlendTreeWorkspaceArray;
    uint32_t m_MotionSetCount;
};

// A view into StateMachineOutput for one side of a transition: m_StateMessage points at its
// current or next message, and the mixers are the shared array.
struct StateOutput
{
    uint32_t* m_StateMessage;
    AnimationPlayable** m_LayerMixers;
};

struct StateMachineWorkspace
{
    StateWorkspace* m_StateWorkspace;
    const ValueArrayConstant* m_ValuesConstant;
    bool* m_TriggerResetFlags;
};

// Results of one evaluation. The messages and m_Interrupted describe that frame only, while the
// layer mixers hold the playables that stay alive between frames.
struct StateMachineOutput
{
    // 0 or 1, taken from the current state and combined by OR with the next state during a
    // transition, so one side asking for it is enough.
    uint32_t m_IKOnFeet;
    uint32_t m_CurrentMessage;
    uint32_t m_NextMessage;
    AnimationPlayable** m_LayerMixers;
    // True when a transition was started this frame while another was running. It makes the
    // evaluation replace the current slots by captured poses.
    bool m_Interrupted;
};

/// A start request of one layer: a state to go to, or (state id 0) the destination of a starting transition.
struct GotoStateInfo
{
    uint32_t m_StateID;
    // Start time of the destination as a fraction of its length. For a transition taken from a
    // list it is filled from m_TransitionOffset.
    float m_NormalizedTime;
    float m_TransitionDuration;
    float m_TransitionTime;
    // Extra start time in seconds. EvaluateState divides it by the duration of the destination and
    // then sets it to 0, so it is applied once.
    float m_TimeInSeconds;
    bool m_FixedDuration;

    GotoStateInfo() : m_StateID(0), m_NormalizedTime(0), m_TransitionDuration(0), m_TransitionTime(0), m_TimeInSeconds(0),
                      m_FixedDuration(false) {}
};

struct StateMachineInput
{
    float m_DeltaTime;
    const int32_t* m_ClipOverrides;     // pairs of instance ids: replaced clip, replacement
    uint32_t m_ClipOverrideCount;       // pairs
    const animation::AnimationSet* m_AnimationSet;
    // Scales the state time and the fade of a transition alike, so 0 stops both.
    float m_Speed;
    ValueArray* m_Values;
    // Weights by which the motion sets' durations combine into the state length. When null, only
    // motion set 0 counts.
    const float* m_MotionSetTimingWeightArray;
    GotoStateInfo* m_GotoStateInfo;
    // The value 1 makes clips that have no message yet, and the state's message, start with the
    // enter messages instead of the update ones.
    int32_t m_FirstEval;
    // Called when selectors are passed. When null, the evaluation returns before the search for
    // transitions.
    StateMachineBehaviourPlayer* m_BehaviourPlayer;
    uint32_t m_LayerIndex;
    // Playables are built and destroyed through this. When null, no mixer is started, swapped or
    // replaced by a pose.
    memory::Allocator* m_PlayableAllocator;
};

ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t eventID, float threshold, memory::Allocator& alloc);
void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& alloc);
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                             uint32_t destination, float duration, float offset, float exitTime,
                                             bool hasExitTime, bool hasFixedDuration, int32_t interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf, uint32_t fullPathID,
                                             uint32_t id, uint32_t userID, memory::Allocator& alloc);
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& alloc);
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                                             uint32_t destination, memory::Allocator& alloc);
void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& alloc);
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t count,
                                                   uint32_t fullPathID, bool isEntry, memory::Allocator& alloc);
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& alloc);
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed,
                                   uint32_t speedParamID, bool ikOnFeet, bool writeDefaultValues, bool mirror,
                                   uint32_t mirrorParamID, float cycleOffset, uint32_t cycleOffsetParamID,
                                   animation::BlendTreeConstant* const* blendTrees, uint32_t motionSetCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& alloc);
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyStateCount,
                                                 SelectorStateConstant* const* selectors, uint32_t selectorCount,
                                                 uint32_t motionSetCount, memory::Allocator& alloc);
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& alloc);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant, memory::Allocator& alloc);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc);
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t blendWorkspaceSize, uint32_t blendOutputSlotCount,
                                     memory::Allocator& alloc);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& alloc);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant* constant, uint32_t blendOutputSlotCount,
                                                   memory::Allocator& alloc);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant* constant, uint32_t count, memory::Allocator& alloc);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc);
StateOutput* CreateStateOutput(const StateConstant* state, memory::Allocator& alloc);
void DestroyStateOutput(StateOutput* output, memory::Allocator& alloc);

/// The largest node count of any blend tree of any state.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant);

// The result may be kStateNone, so compare with it before using the index.
uint32_t GetStateIndex(const StateMachineConstant* constant, uint32_t id);
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSetIndex);
// Callers must expect null, for instance for a dynamic transition, which has no entry in a list.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant* constant, const StateMachineMemory* memory);
bool IsCurrentTransitionAnyState(const StateMachineMemory* memory);
int32_t GetTransitionSource(int32_t interruptionSource, int32_t step);
int32_t GetTransitionSourceIndex(int32_t interruptionSource, int32_t source);
int32_t GetTransitionInterruptionSourceCount(int32_t interruptionSource);
uint32_t GetTransitionSourceStateIndex(int32_t source, const StateMachineMemory* memory);
const OffsetPtr<TransitionConstant>* GetTransitionArray(int32_t source, const StateMachineConstant* constant,
                                                        const StateMachineMemory* memory);
uint32_t GetTransitionCount(int32_t source, const StateMachineConstant* constant, const StateMachineMemory* memory);
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                            const ValueArrayConstant* valuesConstant, StateMachineWorkspace* workspace);
float GetMirrorOffset(bool mirror);
// Ask again after a call that can run a behaviour: the behaviour may have removed the controller,
// and the memory must not be touched then.
bool IsDisabled(const StateMachineInput* input);

/// Whether a restored memory's indices fit the constant: current, next and exit states below the state count, the
/// transition index and source inside their lists, one auto weight per motion set.
bool IsStateMachineMemoryValid(const StateMachineConstant* constant, const StateMachineMemory* memory);

bool EvaluateCondition(const ConditionConstant* condition, const ValueArrayConstant* valuesConstant, const ValueArray* values);

// The times are normalized times of the state whose list is searched; for the any-state list they
// are those of the current state. Together they span the stretch played this frame.
struct TransitionInput
{
    const ValueArray* m_Values;
    float m_CurrentTime;
    float m_PreviousTime;
};

// m_Overshoot is measured in lengths of the current state: the evaluation multiplies it by that
// state's duration to get seconds.
struct TransitionOutput
{
    bool m_Result;
    float m_Overshoot;
};

struct TransitionMemory
{
    const ValueArrayConstant* m_ValuesConstant;
    bool m_InTransition;
};

void EvaluateTransition(const TransitionConstant* transition, const TransitionInput* input, TransitionOutput* output,
                        const TransitionMemory* memory);
bool EvaluateSelectorTransition(const SelectorTransitionConstant* transition, const ValueArrayConstant* valuesConstant,
                                const ValueArray* values);

// Evaluation: one frame of one state machine, keeping the layer mixers' graph in step.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
// Returns the address of the state's time inside memory, so the pointer stays usable only as long
// as the memory does and shows later changes.
float* EvaluateState(const ValueArrayConstant* valuesConstant, const StateConstant& state, const StateMachineInput& input,
                     StateMachineOutput& output, StateMachineMemory& memory, const StateOutput& stateOutput,
                     StateWorkspace& stateWorkspace, bool isCurrent, bool gotoStarted);
// Returns the combined length of the state's motion sets, which may be 0 when nothing plays.
float DoBlendTreeEvaluation(const StateConstant& state, const StateOutput& stateOutput, StateWorkspace& stateWorkspace,
                           const ValueArrayConstant* valuesConstant, const StateMachineInput& input, bool isCurrent);
// A false result means that nothing was taken or that a behaviour disabled the machine. Callers
// tell the two apart with IsDisabled.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count,
                         const TransitionInput& transitionInput, TransitionOutput& transitionOutput,
                         TransitionMemory& transitionMemory, const StateMachineConstant& constant,
                         const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                         StateMachineWorkspace& workspace, int32_t sourceStateIndex);
// Resolves a destination to a state index. 0 is returned both for state 0 and when no state could
// be found.
uint32_t EvaluateSelectors(const StateMachineConstant& constant, const ValueArrayConstant* valuesConstant,
                           const ValueArray* values, uint32_t stateIndex, const StateMachineInput& input,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace);
AnimationPlayable* CreateStateMixer(const StateConstant& state, const StateMachineInput& input, uint32_t motionSetIndex,
                                    const int32_t* clipOverrides, uint32_t clipOverrideCount,
                                    const animation::AnimationSet* animationSet, memory::Allocator& alloc);
void DestroyStateMixer(const StateMachineInput& input, AnimationPlayable* mixer, memory::Allocator& alloc);
// Builds mixers for the current or next state index held in memory, so that index has to be set
// before the call.
void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                StateMachineMemory& memory, bool isCurrent);
void EndTransition(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                   memory::Allocator& alloc);
void SetMessageOnChildStates(uint32_t message, const StateMachineMemory& memory, StateMachineOutput& output, bool isCurrent);
uint32_t GetActiveChildCount(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSetIndex,
                             bool isCurrent);
}
}
