// The controller playable's queries: parameters (types, curves, an
// uninitialized playable), layers, state jumps, state, transition and clip
// information, and the warnings that validate parameter results.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Runtime/Animation/Tests/ControllerPlayableTest.h"
#include "Runtime/Core/Logging/LogAssert.h"

using namespace controllertest;

namespace
{
// Stands for "no time given" in the jump calls. Zero could not do so, because it is a valid start
// time.
const float kNoTime = -std::numeric_limits<float>::infinity();

// Adds a shared controller layout to the playable fixture. The tests read hashes by the scheme of
// BuildFixtureConstant: kind base plus state plus 10000 times the machine, so state 2 of machine 2
// has full path 23002.
class ControllerPlayableQueries : public ControllerPlayableTest
{
protected:
    /// Layers 0 and 1 on their own machines, layer 2 on a third, layer 3 synced to layer 0.
    AnimatorControllerPlayable& FourLayers()
    {
        // Layer 3 leaves its machine at the default 0 and takes motion set 1, which makes it
        // synced to layer 0. Machine 0 therefore needs two motion sets.
        LayerShape one, two, synced;
        one.stateMachine = 1;
        one.name = "Upper";
        two.stateMachine = 2;
        synced.motionSet = 1;
        MachineShape first;
        first.motionSetCount = 2;
        MachineShape wide;
        // The third state exists on machine 2 alone, which lets a test search for a state that a
        // single layer can supply.
        wide.stateCount = 3;
        LayerShape base;
        base.name = "Base";
        return Playable(&Controller({first, MachineShape(), wide}, {base, one, two, synced}, {&Clip("A"), &Clip("B"), &Clip("C")}));
    }
};
} // namespace

TEST_F(ControllerPlayableQueries, ParametersAreReadAndWrittenByTypeAndACurveDrivenOneOnlyByTheCurve)
{
    AnimatorControllerPlayable& playable = Playable(&Controller({}, {}));
    struct Case
    {
        const char* what;
        GetSetValueResult result;
        GetSetValueResult expected;
    };
    int count = 0;
    float f = 0.0f;
    // The calls run while the array is initialized, and a braced list is evaluated from first to
    // last. So SetInteger stores 9 before GetInteger reads it, and ResetTrigger undoes the SetBool
    // on the trigger. Reordering the rows changes the values checked below.
    const Case cases[] = {
        {"SetInteger", playable.SetInteger(kCountParam, 9), kGetSetSuccess},
        {"SetInteger on a float", playable.SetInteger(kSpeedParam, 9), kGetSetTypeMismatch},
        {"SetBool on a trigger", playable.SetBool(kGoParam, true), kGetSetSuccess},
        {"SetTrigger on a bool", playable.SetTrigger(kFlagParam), kGetSetSuccess},
        {"ResetTrigger", playable.ResetTrigger(kGoParam), kGetSetSuccess},
        {"SetTrigger on an integer", playable.SetTrigger(kCountParam), kGetSetTypeMismatch},
        {"SetFloat of a missing parameter", playable.SetFloat(12345, 1.0f), kGetSetParameterMissing},
        {"GetInteger", playable.GetInteger(kCountParam, count), kGetSetSuccess},
        {"GetFloat on an integer", playable.GetFloat(kCountParam, f), kGetSetTypeMismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.what;
    EXPECT_EQ(9, count);
    // The mismatched GetFloat must not deliver the integer's 9 as a float.
    EXPECT_EQ(0.0f, f);
    bool b = false;
    EXPECT_EQ(kGetSetSuccess, playable.GetBool(kFlagParam, b));
    // Triggers and bools share their setters: SetTrigger made this plain bool true, and the
    // trigger read next is false again after its reset.
    EXPECT_TRUE(b);
    EXPECT_EQ(kGetSetSuccess, playable.GetBool(kGoParam, b));
    EXPECT_FALSE(b);

    // The speed parameter is driven by the animated value 0: it takes that value after the evaluation
    // and refuses scripts.
    FixtureController& controller = *m_Controllers.back();
    // Ties parameter 0, the speed, to animated value 0. The count parameter is left unbound and
    // still reports success.
    controller.bindings.animationSet->m_ParameterBindingIndex[0] = 0;
    EXPECT_EQ(kGetSetControlledByCurve, playable.ParameterControlledByCurve(kSpeedParam));
    EXPECT_EQ(kGetSetSuccess, playable.ParameterControlledByCurve(kCountParam));
    EXPECT_EQ(kGetSetControlledByCurve, playable.SetFloat(kSpeedParam, 3.0f));
    EXPECT_EQ(kGetSetSuccess, playable.GetFloat(kSpeedParam, f));
    // Reading stays allowed under a curve. The value is still the fixture's default 1.5, which
    // shows that the refused 3.0 was not stored.
    EXPECT_EQ(1.5f, f);

    AnimationPlayableEvaluationConstant constant = OneFloatConstant(controller);
    // The playable is allocated for this constant before it processes anything, and the same
    // constant is then used for the node state and the evaluation.
    playable.AnimationPlayableAllocateRecursive(&constant);
    AnimationNodeState* state =
        CreateAnimationNodeState(constant.m_ValueArrayConstant, false, false, true, m_GraphAllocator);
    // Plays the part of the curve's result: animated value 0 holds 4.5, and ProcessAnimation has
    // to carry it into the speed parameter.
    state->m_Values->m_FloatValues[0] = 4.5f;
    AnimationPlayableEvaluationInput input;
    AnimationPlayableEvaluationOutput output;
    output.m_NodeState = state;
    AnimationPlayableEvaluateBegin(&constant, &input, &output);
    playable.ProcessAnimation(&constant, &input, &output);
    EXPECT_EQ(kGetSetSuccess, playable.GetFloat(kSpeedParam, f));
    EXPECT_EQ(4.5f, f);
    // The output still points at this state, so it is released only after the last evaluation that
    // uses it.
    DestroyAnimationNodeState(state, m_GraphAllocator);

    // Without memory every parameter call says so, and getters give zero.
    AnimatorControllerPlayable& empty = Playable(nullptr);
    // The variables start away from zero, so the checks below prove that the getters wrote zero
    // and did not merely leave them alone.
    f = 2.0f;
    b = true;
    count = 3;
    EXPECT_EQ(kGetSetNotInitialized, empty.GetFloat(kSpeedParam, f));
    EXPECT_EQ(kGetSetNotInitialized, empty.SetFloat(kSpeedParam, 1.0f));
    EXPECT_EQ(kGetSetNotInitialized, empty.GetBool(kGoParam, b));
    EXPECT_EQ(kGetSetNotInitialized, empty.SetTrigger(kGoParam));
    EXPECT_EQ(kGetSetNotInitialized, empty.ResetTrigger(kGoParam));
    EXPECT_EQ(kGetSetNotInitialized, empty.GetInteger(kCountParam, count));
    EXPECT_EQ(kGetSetNotInitialized, empty.SetInteger(kCountParam, 1));
    EXPECT_EQ(kGetSetNotInitialized, empty.SetBool(kFlagParam, true));
    EXPECT_EQ(kGetSetNotInitialized, empty.ParameterControlledByCurve(kSpeedParam));
    EXPECT_EQ(0.0f, f);
    EXPECT_FALSE(b);
    EXPECT_EQ(0, count);
    EXPECT_TRUE(empty.GetParameters().empty());
}

TEST_F(ControllerPlayableQueries, ParametersListTheirNamesTypesAndDefaults)
{
    FixtureController& controller = Controller({}, {});
    // Parameter names come from the controller's hash-to-name table, which the fixture does not
    // fill for parameters, so the test adds the one it checks.
    controller.GetTOS()[kSpeedParam] = OrvelStr("Speed");
    AnimatorControllerPlayable& playable = Playable(&controller);
    const std::vector<AnimatorControllerParameter> parameters = playable.GetParameters();
    // The list has four entries even without custom machines or layers, in the order of the
    // fixture's ids: speed, go, flag, count. Hence index 1 is the trigger and index 3 the integer
    // with default 7.
    ASSERT_EQ(4u, parameters.size());
    EXPECT_STREQ("Speed", parameters[0].GetName());
    EXPECT_EQ(1.5f, parameters[0].m_DefaultFloat);
    EXPECT_EQ(AnimatorControllerParameterTypeTrigger, parameters[1].m_Type);
    EXPECT_EQ(7, parameters[3].m_DefaultInt);
    EXPECT_EQ("Speed", playable.ResolveHash(kSpeedParam));
    EXPECT_TRUE(playable.HasParameter(kCountParam));
    EXPECT_FALSE(playable.HasParameter(1));
}

TEST_F(ControllerPlayableQueries, ValidationWarnsForEachBitInOrderUnderTheControllersID)
{
    AnimatorControllerPlayable& playable = Playable(&Controller({}, {}));
    LogRecorder log;
    // Results are bits and can be combined, so one call can give two warnings. The three calls
    // here yield four texts, since success adds none.
    playable.ValidateParameterString((GetSetValueResult)(kGetSetTypeMismatch | kGetSetParameterMissing), "Speed");
    // The variant that takes an id prints it as a signed number after the word Hash, as there is
    // no name to show.
    playable.ValidateParameterID((GetSetValueResult)(kGetSetNotInitialized | kGetSetControlledByCurve), -5);
    playable.ValidateParameterString(kGetSetSuccess, "Speed");
    const std::vector<std::string> expected = {"Parameter type 'Speed' does not match.", "Parameter 'Speed' does not exist.",
                                               "Animator has not been initialized.",
                                               "Parameter 'Hash -5' is controlled by a curve."};
    EXPECT_EQ(expected, log.texts());
    for (const LogRecorder::Entry& entry : log.entries())
    {
        EXPECT_EQ(kLogModeWarning, entry.mode);
        // The warnings carry the controller's instance id, which ties the log entry to that
        // object.
        EXPECT_EQ(m_Controllers.back()->GetInstanceID(), entry.instanceID);
    }
}

TEST_F(ControllerPlayableQueries, LayersAreFoundByTheirCutNameAndBadIndicesWarnOnlyWhenInitialized)
{
    const std::string longName(200, 'x');
    LayerShape named;
    named.stateMachine = 1;
    // The shape keeps a bare pointer, so longName has to outlive the call that builds the
    // controller from it.
    named.name = longName.c_str();
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape(), MachineShape()}, {LayerShape(), named}));
    // A layer bound to the hash of all 200 characters is never found: only 127 are hashed.
    EXPECT_EQ(-1, playable.GetLayerIndex(longName));
    EXPECT_EQ(-1, playable.GetLayerIndex("Nothing"));
    // Finding the name from an index works regardless of length: the binding hash leads to the
    // full 200 characters in the name table.
    EXPECT_EQ(longName, playable.GetLayerName(1));
    EXPECT_EQ(2, playable.GetLayerCount());

    // Binds the layer to the hash of the first 127 characters, which is what the lookup computes.
    // Now the 200 and 127 character names both match, while 126 characters give another hash.
    m_Controllers.back()->GetAsset()->m_LayerArray[1]->m_Binding = processCRC32(longName.substr(0, 127).c_str());
    EXPECT_EQ(1, playable.GetLayerIndex(longName));
    EXPECT_EQ(1, playable.GetLayerIndex(longName.substr(0, 127)));
    EXPECT_EQ(-1, playable.GetLayerIndex(longName.substr(0, 126)));

    LogRecorder log;
    EXPECT_EQ(0.0f, playable.GetLayerWeight(5));
    playable.SetLayerWeight(-2, 0.5f);
    // A bad index still yields a neutral result next to its warning: weight 0, an empty name, no
    // transition.
    EXPECT_EQ("", playable.GetLayerName(2));
    EXPECT_FALSE(playable.IsInTransition(9));
    const std::vector<std::string> expected = {"Invalid Layer Index '5'", "Invalid Layer Index '-2'",
                                               "Invalid Layer Index '2'", "Invalid Layer Index '9'"};
    EXPECT_EQ(expected, log.texts());
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(kLogModeWarning, log.entries()[0].mode);
    EXPECT_EQ(m_Controllers.back()->GetInstanceID(), log.entries()[0].instanceID);

    log.clear();
    AnimatorControllerPlayable& empty = Playable(nullptr);
    // Without a controller, layer 0 reports full weight and layer 1 reports 0, and nothing is
    // logged even though no layer exists.
    EXPECT_EQ(1.0f, empty.GetLayerWeight(0));
    EXPECT_EQ(0.0f, empty.GetLayerWeight(1));
    EXPECT_EQ(-1, empty.GetLayerIndex(longName));
    EXPECT_EQ(0, empty.GetLayerCount());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(ControllerPlayableQueries, GotoStateFindsTheLayerOfAStateAndRefusesWhatItCannotJump)
{
    AnimatorControllerPlayable& playable = FourLayers();
    // One evaluation comes first, so that the machines are in their start states before a jump is
    // requested.
    playable.UpdateGraph(0.1f);
    // This is the playable's live input, so the test can read a request here and also plant values
    // in it.
    ControllerInput& input = *playable.GetMemory().m_ControllerInput;

    // A state only layer 2 has: that layer jumps, no other.
    LogRecorder log;
    // Layer -1 asks for a search through the layers. Full path 23002 belongs to machine 2, which
    // layer 2 runs.
    playable.GotoState(-1, (int)StateFullPath(2, 2), 0.25f, 0.1f, 0.0f);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(playable.GetStateMachineMemory(2)->m_ActiveGotoState);
    EXPECT_FALSE(playable.GetStateMachineMemory(0)->m_ActiveGotoState);
    EXPECT_FALSE(playable.GetStateMachineMemory(1)->m_ActiveGotoState);
    EXPECT_EQ(StateFullPath(2, 2), input.m_GotoStateInfos[2].m_StateID);
    EXPECT_EQ(0.25f, input.m_GotoStateInfos[2].m_NormalizedTime);
    EXPECT_EQ(0.1f, input.m_GotoStateInfos[2].m_TransitionDuration);
    // The call merely records the request; the next update starts the transition. A step of 0.01
    // leaves it under way, so state 2 is still the next state and not the current one.
    playable.UpdateGraph(0.01f);
    EXPECT_EQ(2u, playable.GetStateMachineMemory(2)->m_NextStateIndex);
    EXPECT_TRUE(playable.IsInTransition(2));
    EXPECT_FALSE(playable.IsInTransition(0));

    struct Case
    {
        int layer;
        int state;
        std::vector<std::string> messages;
    };
    // An unknown state with layer -1 warns twice, because the search fails and the index is then
    // still -1. Layer 3 is refused for being synced, and 7 lies beyond the four layers.
    const Case refused[] = {
        {-1, 987654, {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"}},
        {3, (int)StateFullPath(0, 1), {"Calling Animator.GotoState on Synchronize layer"}},
        {7, (int)StateFullPath(0, 1), {"Invalid Layer Index '7'"}},
    };
    for (const Case& c : refused)
    {
        log.clear();
        playable.GotoState(c.layer, c.state, kNoTime, 0.0f, 0.0f);
        playable.GotoStateInFixedTime(c.layer, c.state, kNoTime, 0.0f, 0.0f);
        std::vector<std::string> twice = c.messages;
        // Both jump calls must give the same messages, so the expected list is doubled. The second
        // half is copied from c.messages, since a vector may not insert a range of its own
        // elements.
        twice.insert(twice.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(twice, log.texts()) << c.layer << " " << c.state;
        EXPECT_FALSE(playable.GetStateMachineMemory(0)->m_ActiveGotoState);
    }

    // The current state without a time: nothing to do. Another state without a time starts at 0.
    log.clear();
    // The value 1000 is the name hash of state 0 on machine 0, so this also shows that a jump
    // accepts the short name and not just the full path.
    playable.GotoState(0, (int)(1000 + 0), kNoTime, 0.0f, 0.0f);
    EXPECT_FALSE(playable.GetStateMachineMemory(0)->m_ActiveGotoState);
    // A leftover time is planted so that the 0 expected after the jump must have been written by
    // it.
    input.m_GotoStateInfos[0].m_NormalizedTime = 0.5f;
    playable.GotoState(0, (int)StateFullPath(0, 1), kNoTime, 0.0f, 0.0f);
    EXPECT_TRUE(playable.GetStateMachineMemory(0)->m_ActiveGotoState);
    EXPECT_EQ(0.0f, input.m_GotoStateInfos[0].m_NormalizedTime);
    EXPECT_FALSE(input.m_GotoStateInfos[0].m_FixedDuration);
    // The fixed-time call stores 0.75 in the seconds field and leaves the normalized time at 0,
    // where GotoState fills the normalized field instead.
    playable.GotoStateInFixedTime(1, (int)StateFullPath(1, 1), 0.75f, 0.2f, 0.1f);
    EXPECT_TRUE(input.m_GotoStateInfos[1].m_FixedDuration);
    EXPECT_EQ(0.75f, input.m_GotoStateInfos[1].m_TimeInSeconds);
    EXPECT_EQ(0.0f, input.m_GotoStateInfos[1].m_NormalizedTime);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(ControllerPlayableQueries, StateAndTransitionInformation)
{
    AnimatorControllerPlayable& playable = FourLayers();
    // The state queries describe evaluated memory, so one update puts each machine in its first
    // state.
    playable.UpdateGraph(0.1f);
    AnimatorStateInfo info = {};
    EXPECT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(1000, info.nameHash);
    EXPECT_EQ(2000, info.pathHash);
    EXPECT_EQ(3000, info.fullPathHash);
    EXPECT_EQ(4000, info.tagHash);
    EXPECT_EQ(1, info.loop);
    EXPECT_EQ(1.0f, info.speed);
    // The name is looked up by path hash, 2000 for this state; that is the key under which the
    // fixture stores the state names.
    EXPECT_EQ("State0", playable.GetAnimatorStateName(0, true));
    EXPECT_EQ("", playable.GetAnimatorStateName(0, false));
    // Outside a transition there is no next state.
    EXPECT_FALSE(playable.GetAnimatorStateInfo(0, kNextState, info));
    AnimatorTransitionInfo transition = {};
    EXPECT_FALSE(playable.GetAnimatorTransitionInfo(0, transition));
    EXPECT_TRUE(playable.HasState(2, (int)StateFullPath(2, 2)));
    // 22001 is the path hash of state 1 on machine 2, so HasState matches the path as well as the
    // full path.
    EXPECT_TRUE(playable.HasState(2, (int)(2000 + 1 + 20000)));
    EXPECT_FALSE(playable.HasState(0, (int)StateFullPath(2, 2)));

    // A transition started by a state jump has no constant behind it.
    playable.GotoState(1, (int)StateFullPath(1, 1), 0.0f, 0.5f, 0.0f);
    // The step is short against the duration of 0.5, so the transition is still there to be
    // queried.
    playable.UpdateGraph(0.01f);
    ASSERT_TRUE(playable.GetAnimatorTransitionInfo(1, transition));
    EXPECT_EQ(0, transition.fullPathHash);
    EXPECT_EQ(0, transition.userNameHash);
    EXPECT_EQ(0, transition.nameHash);
    // With no constant to read from, the hashes are 0 and the transition counts as coming from any
    // state.
    EXPECT_TRUE(transition.anyState);
    EXPECT_EQ(0, transition.transitionType);
    EXPECT_TRUE(playable.GetAnimatorStateInfo(1, kNextState, info));
    EXPECT_EQ((int)StateFullPath(1, 1), info.fullPathHash);
    EXPECT_EQ("State1", playable.GetAnimatorStateName(1, false));

    // A transition of the state machine has its hashes.
    playable.SetTrigger(kGoParam);
    playable.UpdateGraph(0.01f);
    ASSERT_TRUE(playable.GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(90, transition.fullPathHash);
    EXPECT_EQ(70, transition.userNameHash);
    EXPECT_EQ(80, transition.nameHash);
    EXPECT_FALSE(transition.anyState);
}

TEST_F(ControllerPlayableQueries, ClipInformationWeighsEachClipByItsStateAndItsPort)
{
    AnimationClip& a = Clip("A");
    AnimationClip& b = Clip("B");
    AnimatorControllerPlayable& playable = Playable(&Controller({MachineShape()}, {LayerShape()}, {&a, &b}));
    playable.UpdateGraph(0.1f);
    AnimationPlayable* machineMixer = playable.GetStateMachineMixer(0);
    AnimationPlayable* stateMixer = machineMixer->GetInput(0);
    ASSERT_NE(nullptr, stateMixer);
    // A second clip in the current state, as a blend tree would give it.
    AnimationClipPlayable* second = m_GraphAllocator.Construct<AnimationClipPlayable>();
    second->SetClip(&b);
    // Port -1 appends a new input, so the second clip lands on port 1 beside the clip that the
    // state already plays.
    AnimationPlayable::ConnectNoTopologyChange(second, stateMixer, 0, -1);
    stateMixer->SetInputWeight(0, 0.75f);
    stateMixer->SetInputWeight(1, 0.25f);
    // A clip's weight is its port's weight times that of its state: 0.75 * 0.8 = 0.6 for the first
    // and 0.25 * 0.8 = 0.2 for the second.
    machineMixer->SetInputWeight(0, 0.8f);

    dynamic_array<AnimatorClipInfo> clips(kMemDynamicArray);
    ASSERT_TRUE(playable.GetAnimatorClipInfo(0, true, clips));
    ASSERT_EQ(2u, clips.size());
    EXPECT_EQ(a.GetInstanceID(), clips[0].clipInstanceID);
    EXPECT_FLOAT_EQ(0.6f, clips[0].weight);
    EXPECT_EQ(b.GetInstanceID(), clips[1].clipInstanceID);
    EXPECT_FLOAT_EQ(0.2f, clips[1].weight);

    // Without a next state there is nothing to tell; a weightless clip is left out.
    clips.clear();
    EXPECT_FALSE(playable.GetAnimatorClipInfo(0, false, clips));
    stateMixer->SetInputWeight(1, 0.0f);
    ASSERT_TRUE(playable.GetAnimatorClipInfo(0, true, clips));
    EXPECT_EQ(1u, clips.size());
    // The controller has one layer, so index 3 is out of range and the query returns false.
    EXPECT_FALSE(playable.GetAnimatorClipInfo(3, true, clips));
}
