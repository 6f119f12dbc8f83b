/*
 * Checks how an Animator passes parameter, state and speed calls to the playables bound to it, and
 * what it answers when there is nothing to pass them to. Two setups are used: a mixer over
 * scripted playables, where the tests dictate each result and read back what arrived, and an
 * Animator with a real controller, where the values come from controller memory. The calls differ
 * in reach: setters visit every controller playable and merge the results, while triggers and
 * getters stop at the first one. Output arguments are seeded with telltale values before a call,
 * so a test can tell a cleared output from an untouched one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"

namespace
{
/// A controller playable that answers the parameter calls with fixed results and keeps the floats it is given.
class ScriptedControllerPlayable : public AnimatorControllerPlayable
{
public:
    GetSetValueResult SetFloat(int id, const float& value) override
    {
        // Logged before the result is returned, so a call that answers with a failure still counts
        // as having arrived.
        calls.push_back("SetFloat");
        // Stored whatever the scripted result is, so a test can read the value that reached this
        // playable directly from the map.
        floats[id] = value;
        return result;
    }
    GetSetValueResult GetFloat(int id, float& value) override
    {
        // The count check keeps a read from inserting an entry, which indexing the map alone would
        // do. An id that was never set reads as 0.
        value = floats.count(id) != 0 ? floats[id] : 0.0f;
        return result;
    }
    GetSetValueResult SetInteger(int, const int&) override
    {
        calls.push_back("SetInteger");
        return result;
    }
    GetSetValueResult GetInteger(int, int& value) override
    {
        // A fixed value that no test passes in, so reading 7 proves that the answer came from a
        // scripted playable.
        value = 7;
        return result;
    }
    GetSetValueResult SetBool(int, const bool&) override
    {
        calls.push_back("SetBool");
        return result;
    }
    GetSetValueResult SetTrigger(int) override
    {
        calls.push_back("SetTrigger");
        return result;
    }

    // Returned by every override above. A test changes it on one playable to make the playables of
    // a graph disagree.
    GetSetValueResult result = kGetSetSuccess;
    std::map<int, float> floats;
    // Setter and trigger names in order of arrival. The getters leave no entry, so reads do not
    // disturb a comparison of this list.
    std::vector<std::string> calls;
};

class AnimatorParameters : public animatortest::AnimatorTest
{
protected:
    /// A script graph of a mixer over the given number of scripted controller playables, bound to an Animator
    /// without controller.
    Animator& ScriptGraph(int count, std::vector<ScriptedControllerPlayable*>& playables)
    {
        AnimationMixerPlayable* mixer = m_GraphAlloc.Construct<AnimationMixerPlayable>();
        m_Graphs.push_back(mixer);
        // A count of 0 is valid and leaves a mixer without inputs, which gives a bound graph that
        // has no controller playable.
        for (int i = 0; i < count; ++i)
        {
            ScriptedControllerPlayable* playable = m_GraphAlloc.Construct<ScriptedControllerPlayable>();
            AnimationPlayable::ConnectNoTopologyChange(playable, mixer, 0, -1);
            // Appended in connection order, so index 0 is the playable that first-only calls reach
            // and the last index is the one whose value damping starts from.
            playables.push_back(playable);
        }
        // The null controller keeps the Animator from having a controller playable of its own, so
        // the scripted ones are all it can find.
        Animator& animator = AddAnimator(Rig(), nullptr);
        animator.SetPlayable(mixer);
        return animator;
    }
};

int LiftHash()
{
    // The parameter calls take an int id, hence the cast. The name matches the parameter of the
    // rest controller, so the same id works in both setups.
    return (int)kinetra::processCRC32("Lift");
}
}

TEST_F(AnimatorParameters, WithoutAGraphEveryCallAnswersItsNeutralResult)
{
    Animator& animator = AddAnimator(Rig(), nullptr);
    // The premise of all the checks below: with a graph bound, they would test something else.
    ASSERT_EQ(nullptr, animator.GetBoundPlayable());
    EXPECT_EQ(kGetSetNoPlayable, animator.SetFloat(LiftHash(), 1.0f));
    EXPECT_EQ(kGetSetNoPlayable, animator.SetBool(LiftHash(), true));
    EXPECT_EQ(kGetSetNoPlayable, animator.SetInteger(LiftHash(), 1));
    EXPECT_EQ(kGetSetNoPlayable, animator.SetFloatDamp(LiftHash(), 1.0f, 0.3f, 0.1f));
    EXPECT_EQ(kGetSetNoPlayable, animator.SetTrigger(LiftHash()));
    EXPECT_EQ(kGetSetNoPlayable, animator.ResetTrigger(LiftHash()));
    EXPECT_EQ(kGetSetNoPlayable, animator.ParameterControlledByCurve(LiftHash()));
    // Seeded with a nonzero value, like the float and the bool below, because a failed getter must
    // overwrite its output with the neutral value.
    int integer = 5;
    EXPECT_EQ(kGetSetNoPlayable, animator.GetInteger(LiftHash(), integer));
    EXPECT_EQ(0, integer);
    float value = 5.0f;
    EXPECT_EQ(kGetSetNoPlayable, animator.GetFloat(LiftHash(), value));
    EXPECT_EQ(0.0f, value);
    bool flag = true;
    EXPECT_EQ(kGetSetNoPlayable, animator.GetBool(LiftHash(), flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(animator.HasParameter(LiftHash()));
    EXPECT_TRUE(animator.GetParameters().empty());
    EXPECT_EQ(0, animator.GetLayerCount());
    EXPECT_EQ("", animator.GetLayerName(0));
    EXPECT_EQ(-1, animator.GetLayerIndex("Base Layer"));
    EXPECT_EQ(-1.0f, animator.GetLayerWeight(0));
    EXPECT_FALSE(animator.IsInTransition(0));
    EXPECT_FALSE(animator.HasState(0, 1));
    AnimatorStateInfo info;
    // Unlike the parameter getters, a failed state query leaves its output alone, so the 77 has to
    // survive.
    info.fullPathHash = 77;
    EXPECT_FALSE(animator.GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(77, info.fullPathHash);
    EXPECT_EQ("", animator.GetAnimatorStateName(0, true));
    EXPECT_FALSE(animator.ValidateHasPlayable());
    EXPECT_FALSE(animator.ValidateHasAnimatorController());
}

TEST_F(AnimatorParameters, SettersReachEveryControllerPlayableAndTriggersAndGettersOnlyTheFirst)
{
    std::vector<ScriptedControllerPlayable*> playables;
    Animator& animator = ScriptGraph(2, playables);
    // One holds the parameter as an int, the other as a float.
    playables[1]->result = kGetSetTypeMismatch;
    // The first playable answers success and the second a type mismatch. The merged value is 3,
    // which equals neither single result, and so it yields no message text below.
    const GetSetValueResult mixed = animator.SetInteger(LiftHash(), 3);
    EXPECT_EQ(3, (int)mixed);
    EXPECT_EQ("", animator.ValidateParameterID(mixed, LiftHash()));
    EXPECT_EQ(3, (int)animator.SetBool(LiftHash(), true));
    // The second playable would still answer a type mismatch, so a plain success shows that it was
    // not asked. The call lists below confirm this.
    EXPECT_EQ(kGetSetSuccess, animator.SetTrigger(LiftHash()));
    const std::vector<std::string> first = {"SetInteger", "SetBool", "SetTrigger"};
    const std::vector<std::string> second = {"SetInteger", "SetBool"};
    EXPECT_EQ(first, playables[0]->calls);
    EXPECT_EQ(second, playables[1]->calls);
    int integer = 0;
    EXPECT_EQ(kGetSetSuccess, animator.GetInteger(LiftHash(), integer));
    EXPECT_EQ(7, integer);
    // Neither playable is initialized: the layer weight falls back per layer.
    EXPECT_EQ(1.0f, animator.GetLayerWeight(0));
    EXPECT_EQ(0.0f, animator.GetLayerWeight(2));
}

TEST_F(AnimatorParameters, AGraphWithoutControllerPlayablesSetsNothing)
{
    std::vector<ScriptedControllerPlayable*> playables;
    Animator& animator = ScriptGraph(0, playables);
    // Setters merge results over the playables they visit, and with none to visit the result stays
    // 0. Calls that need a first playable answer kGetSetNoPlayable instead.
    EXPECT_EQ(0, (int)animator.SetFloat(LiftHash(), 1.0f));
    EXPECT_EQ(0, (int)animator.SetFloatDamp(LiftHash(), 1.0f, 0.3f, 0.1f));
    EXPECT_EQ(kGetSetNoPlayable, animator.SetTrigger(LiftHash()));
    float value = 3.0f;
    EXPECT_EQ(kGetSetNoPlayable, animator.GetFloat(LiftHash(), value));
    EXPECT_EQ(0.0f, value);
    EXPECT_EQ(-1.0f, animator.GetLayerWeight(0));
}

TEST_F(AnimatorParameters, DampedFloatsStartFromTheLastPlayablesValue)
{
    struct Case
    {
        float damp;
        float delta;
        float expected;
    };
    // The expected values follow |delta| / (damp + |delta|), moving from 0 towards the target 1.
    // For damp 0.3 and delta 0.1 that is 0.1 / 0.4 = 0.25. The second case shows that a negative
    // delta counts by its size, 0.1 / 0.2 = 0.5, and the third that zero damping reaches the
    // target at once.
    const Case cases[] = {{0.3f, 0.1f, 0.25f}, {0.1f, -0.1f, 0.5f}, {0.0f, 0.1f, 1.0f}, {0.2f, 0.1f, 1.0f / 3.0f}};
    for (const Case& c : cases)
    {
        std::vector<ScriptedControllerPlayable*> playables;
        Animator& animator = ScriptGraph(2, playables);
        // The first holds 0.8, the last 0: the last one's value is the current one.
        playables[0]->floats[LiftHash()] = 0.8f;
        // Starting from the first playable's 0.8 would give 0.8 + 0.2 * 0.25 = 0.85 in the first
        // case instead of 0.25, so the two start values tell the sources apart.
        playables[1]->floats[LiftHash()] = 0.0f;
        EXPECT_EQ(kGetSetSuccess, animator.SetFloatDamp(LiftHash(), 1.0f, c.damp, c.delta));
        // Both playables receive the same damped value, although their own values differed before
        // the call.
        EXPECT_NEAR(c.expected, playables[0]->floats[LiftHash()], 1e-5f) << c.damp << " " << c.delta;
        EXPECT_NEAR(c.expected, playables[1]->floats[LiftHash()], 1e-5f) << c.damp << " " << c.delta;
    }
}

TEST_F(AnimatorParameters, ValidationBuildsTextsOnlyForSingleResultsAndLogsNothing)
{
    Animator& animator = AddAnimator(Rig(), &RestController());
    LogRecorder log;
    const GetSetValueResult missing = animator.SetFloat((int)kinetra::processCRC32("Speed"), 1.0f);
    EXPECT_EQ(kGetSetParameterMissing, missing);
    EXPECT_EQ("Parameter 'Speed' does not exist.", animator.ValidateParameterString(missing, "Speed"));
    // No name is known for this id, so the text falls back to the number itself.
    EXPECT_EQ("Parameter type 'Hash 1234' does not match.", animator.ValidateParameterID(kGetSetTypeMismatch, 1234));
    EXPECT_EQ("Parameter 'Lift' is controlled by a curve.",
              animator.ValidateParameterString(kGetSetControlledByCurve, "Lift"));
    // 0 is what setters answer on a graph without controller playables, and 5 has two bits set, as
    // a merged result can. None of these values may produce a text.
    for (int result : {0, 1, 5, 8, 64})
        EXPECT_EQ("", animator.ValidateParameterString((GetSetValueResult)result, "Lift")) << result;
    EXPECT_TRUE(log.texts().empty());
    // The parameter the controller has.
    EXPECT_EQ(kGetSetSuccess, animator.SetFloat(LiftHash(), 0.75f));
    float value = 0.0f;
    EXPECT_EQ(kGetSetSuccess, animator.GetFloat(LiftHash(), value));
    EXPECT_EQ(0.75f, value);
    EXPECT_TRUE(animator.HasParameter(LiftHash()));
    // Asserted rather than expected, because the next check indexes the first element.
    ASSERT_EQ(1u, animator.GetParameters().size());
    EXPECT_STREQ("Lift", animator.GetParameters()[0].GetName());
    EXPECT_EQ(1, animator.GetLayerCount());
    EXPECT_EQ("Base Layer", animator.GetLayerName(0));
    EXPECT_EQ("Rest", animator.ResolveHash((int)kinetra::processCRC32("Rest")));
    // The sampling read without a sampling data set.
    EXPECT_EQ(kGetSetNotInitialized, animator.GetFloat(LiftHash(), value, true));
    // The variable still held 0.75 from the earlier read, so 0 shows that this failed read clears
    // its output too.
    EXPECT_EQ(0.0f, value);
}

TEST_F(AnimatorParameters, SpeedIsClampedOfflineAndKeptNegativeWhileRecording)
{
    Animator& animator = AddAnimator(Rig(), &RestController());
    ASSERT_NE(nullptr, animator.GetControllerMemory());
    animator.SetSpeed(-1.0f);
    EXPECT_EQ(0.0f, animator.GetSpeed());
    EXPECT_FALSE(animator.GetControllerMemory()->m_InPlayback);
    // The mode has to change before the speed is set again, since the clamp is applied inside
    // SetSpeed and the earlier -1 is already stored as 0.
    animator.SetRecorderModeInternal(kRecorderRecord);
    animator.SetSpeed(-1.0f);
    EXPECT_EQ(-1.0f, animator.GetSpeed());
    // A negative speed that is kept marks the controller memory as in playback. The clamped one
    // above did not.
    EXPECT_TRUE(animator.GetControllerMemory()->m_InPlayback);
    EXPECT_EQ(-1.0f, animator.GetControllerInput()->m_Speed);
    // A positive speed clears the playback mark although the recorder mode is still recording, so
    // the mark follows the sign of the speed.
    animator.SetSpeed(2.0f);
    EXPECT_FALSE(animator.GetControllerMemory()->m_InPlayback);
    EXPECT_EQ(2.0f, animator.GetControllerInput()->m_Speed);
}

TEST_F(AnimatorParameters, GotoStateAndResolveHashNeedTheAnimatorsOwnController)
{
    std::vector<ScriptedControllerPlayable*> playables;
    Animator& animator = ScriptGraph(1, playables);
    AnimatorController& controller = RestController();
    playables[0]->SetAnimatorController(&controller);
    const int rest = (int)kinetra::processCRC32("Rest");
    // Establishes that the playable itself can resolve the hash, so the empty answer on the next
    // line comes from the Animator lacking its own controller.
    ASSERT_EQ("Rest", playables[0]->ResolveHash(rest));
    EXPECT_EQ("", animator.ResolveHash(rest));
    LogRecorder log;
    animator.GotoState(0, rest, 0.5f, 0.0f, 0.0f);
    animator.GotoStateInFixedTime(0, rest, 0.5f, 0.0f, 0.0f);
    const kinetra::statemachine::StateMachineMemory* memory = playables[0]->GetStateMachineMemory(0);
    ASSERT_NE(nullptr, memory);
    // Both jumps were dropped silently: no pending jump in the playable's memory and, as checked
    // next, no log message.
    EXPECT_FALSE(memory->m_ActiveGotoState);
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(nullptr, animator.GetStateMachineBehaviours());
    EXPECT_EQ(nullptr, animator.GetAnimatorController());

    // With its own controller, the jump reaches the controller playable.
    Animator& own = AddAnimator(Rig("Own"), &controller);
    own.GotoState(0, rest, 0.5f, 0.0f, 0.0f);
    ASSERT_NE(nullptr, own.GetControllerPlayable()->GetStateMachineMemory(0));
    EXPECT_TRUE(own.GetControllerPlayable()->GetStateMachineMemory(0)->m_ActiveGotoState);
    EXPECT_EQ(&controller, own.GetAnimatorController());
    EXPECT_EQ(nullptr, own.GetAnimatorOverrideController());
    EXPECT_NE(nullptr, own.GetStateMachineBehaviours());
    EXPECT_EQ(1u, own.GetAnimationClips().size());
}
