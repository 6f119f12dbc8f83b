/*
 * Drives legacy animation states through their public calls and compares the resulting time,
 * weight, flags and fired events with hand-worked values. Most tests give a state a clip by Init,
 * enable it, then pass growing global times to UpdateAnimationState, which advances the state by
 * the difference from the time it saw last. Events come back through a static callback that
 * records them and can change the state in the middle of an update. The last fixture builds on the
 * first one and checks how CalculateWeights shares one curve among several states by layer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
TEST(WrapTimeTest, MapsTimesIntoTheRangeByMode)
{
    // One row: a range, a wrap mode, the time to wrap and the result expected.
    struct Case
    {
        float start, stop;
        int mode;
        float t, expected;
    };
    // Repeat takes the offset from start modulo the length: 4.5 in (1, 3) is 3.5 past start,
    // modulo 2 is 1.5, giving 2.5. A time exactly at stop already belongs to the next round, so 3
    // gives 1. Ping-pong has twice the period: the same 3.5 lies past the turn, 0.5 before the end
    // of a period of 4, giving 1.5. Default and the unnamed mode 3 pass the time through.
    const Case cases[] = {
        {1, 3, kWrapRepeat, 4.5f, 2.5f}, {1, 3, kWrapRepeat, 0.5f, 2.5f}, {1, 3, kWrapRepeat, 3, 1},
        {1, 3, kWrapPingPong, 4.5f, 1.5f}, {1, 3, kWrapPingPong, 6, 2}, {1, 3, kWrapOnce, 0.5f, 1},
        {1, 3, kWrapHoldAtEnd, 4, 3}, {1, 3, kWrapDefault, 4, 4}, {0, 2, kWrapRepeat, 5, 1},
        {0, 2, kWrapRepeat, -0.5f, 1.5f}, {0, 2, kWrapPingPong, 3, 1}, {0, 2, kWrapPingPong, 4.5f, 0.5f},
        {0, 2, kWrapOnce, 3, 2}, {0, 2, kWrapDefault, 3, 3}, {0, 2, kWrapHoldAtEnd, -1, 0},
        {0, 2, 3, 5, 5}, {0, 2, kWrapRepeat, 1.25f, 1.25f},
        // An empty or reversed range has nothing to wrap into: start, never a division by zero.
        {1, 1, kWrapRepeat, 5, 1}, {1, 1, kWrapPingPong, 5, 1}, {2, 1, kWrapRepeat, 5, 2}, {1, 1, kWrapDefault, 5, 1},
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message, since every row fails at the same line.
        SCOPED_TRACE(testing::Message() << "range (" << c.start << ", " << c.stop << ") mode " << c.mode << " t " << c.t);
        EXPECT_FLOAT_EQ(c.expected, WrapTime(c.t, std::make_pair(c.start, c.stop), c.mode));
    }
}

// Fixture for tests of single states. It installs Record as the event callback and supplies a
// component to pass as the owner in updates.
class AnimationStateTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The recorder's data is static and outlives each test, so whatever an earlier test left
        // must go before the callback is installed.
        s_Fired.clear();
        s_Action = nullptr;
        AnimationState::SetFireEventFunction(&Record);
        AnimationState::InitializeClass();
        m_Owner = &NewGameObject("Owner").GetComponentTransform();
    }
    void TearDown() override
    {
        AnimationState::SetFireEventFunction(nullptr);
        // The callback stays installed, as the Animation class's start-up leaves it.
        GameObjectTest::TearDown();
    }

    // Static because it is installed as a plain function. The time is stored before s_Action runs,
    // so an action that sees s_Fired.size() == 1 is handling the first event.
    static bool Record(AnimationEvent& event, Orvel::Component&, AnimationState* state, AnimatorStateInfo*,
                       AnimatorClipInfo*)
    {
        s_Fired.push_back(event.time);
        if (s_Action)
            s_Action(*state);
        return true;
    }

    /// A legacy clip over (start, stop) through a float curve, with events at the given times.
    AnimationClip& NewClip(float start, float stop, std::initializer_list<float> eventTimes = {})
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetLegacy(true);
        AnimationCurveTpl<float> curve;
        KeyframeTpl<float> key;
        key.time = start;
        // A flat curve: just the key times matter, as they give the clip its range.
        key.value = key.inSlope = key.outSlope = 0;
        curve.AddKey(key);
        key.time = stop;
        curve.AddKey(key);
        clip->AddFloatCurve(curve, OrvelStr(""), 4, OrvelStr("m_Dummy"));
        std::vector<AnimationEvent> events;
        for (float t : eventTimes)
        {
            AnimationEvent event;
            event.time = t;
            events.push_back(event);
        }
        if (!events.empty())
            clip->SetRuntimeEvents(events.data(), events.size());
        return *clip;
    }

    Orvel::Component& Owner() { return *m_Owner; }

    static inline std::vector<float> s_Fired;
    static inline std::function<void(AnimationState&)> s_Action;
    // The owner's Transform, which belongs to the game object made in SetUp.
    Orvel::Component* m_Owner = nullptr;
};

// A fresh state has no event position yet: index -1 with a seek pending, to be resolved by an
// update.
TEST_F(AnimationStateTest, InitTakesTheClipRangeAndDefaults)
{
    AnimationClip& clip = NewClip(0, 2, {1});
    AnimationState state;
    state.Init(OrvelStr("Walk"), &clip, 5.0, kWrapOnce, false);
    EXPECT_STREQ("Walk", state.GetName().c_str());
    EXPECT_FLOAT_EQ(2, state.GetRange().second);
    EXPECT_TRUE(state.HasFlag(AnimationState::kStateHasEvents));
    EXPECT_EQ(5.0, state.GetLastGlobalTime());
    EXPECT_EQ(1, state.GetSpeed());
    EXPECT_EQ(2, state.GetStopTime());
    EXPECT_EQ(-1, state.GetEventIndex());
    EXPECT_EQ(AnimationState::kEventsSeekPending, state.GetEventCursor());
    EXPECT_EQ(3u, state.GetDirtyMask());
    EXPECT_FALSE(clip.GetAnimationStates().empty());

    // The stop time depends on direction and mode. Playing backwards, a once state ends at the
    // range's start, 0; a repeating one never ends, so its stop time is minus infinity.
    state.SetSpeed(-1);
    EXPECT_EQ(0, state.GetStopTime());
    state.SetWrapMode(kWrapRepeat);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), state.GetStopTime());
}

TEST_F(AnimationStateTest, EnablingAfterAPauseContinuesFromTheOldTime)
{
    // The test's own time manager stands in the shared context until the end, where the previous
    // one is put back. The checks between are non-fatal, so a failing one still reaches that
    // restore.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = static_cast<TimeManager*>(NewObject<Object>(TimeManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);

    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 100), 0.0, kWrapOnce, false);
    state.SetEnabled(true);
    state.UpdateAnimationState(1.0, Owner());
    EXPECT_DOUBLE_EQ(1.0, state.GetTime());
    state.SetEnabled(false);
    time->SetTime(11.0);
    // Enabling takes the time manager's current time as the last global time. Without that, the
    // update to 11.5 would count from 1.0 and add the ten seconds of pause; as it is, it adds 0.5
    // and gives 1.5.
    state.SetEnabled(true);
    EXPECT_DOUBLE_EQ(11.0, state.GetLastGlobalTime());
    state.UpdateAnimationState(11.5, Owner());
    EXPECT_DOUBLE_EQ(1.5, state.GetTime());

    SetManagerPtrInContext(ManagerContext::kTimeManager, previous);
}

TEST_F(AnimationStateTest, FadesReachTheirTargets)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2), 0.0, kWrapRepeat, false);
    state.SetWeight(1);

    // A near-zero length fades at 100000 per second: done in the next update.
    state.SetWeightTarget(0.25f, 0.001f, false);
    // 0.016 s at that rate could move the weight by 1600, far more than the 0.75 needed, so it
    // must be clamped at the target. The result is false because this fade does not stop the
    // state.
    EXPECT_FALSE(state.UpdateFading(0.016f));
    EXPECT_FLOAT_EQ(0.25f, state.GetWeight());
    EXPECT_FALSE(state.IsFading());

    // A second fade toward the same target keeps the faster rate.
    state.SetWeightTarget(1, 0.1f, false);
    const float fast = state.GetFadeSpeed();
    // The distance over the length: from 0.25 to 1 in 0.1 s is 0.75 / 0.1 = 7.5 per second. The 1
    // s fade below would need just 0.75 and is ignored; the 0.01 s fade needs 75 and replaces the
    // rate.
    EXPECT_FLOAT_EQ(7.5f, fast);
    state.SetWeightTarget(1, 1.0f, false);
    EXPECT_FLOAT_EQ(fast, state.GetFadeSpeed());
    state.SetWeightTarget(1, 0.01f, false);
    EXPECT_GT(state.GetFadeSpeed(), fast);

    // A fade toward the current weight still completes in the next update.
    state.SetWeightTargetImmediate(0.5f, false);
    // The last argument asks for a stop once the target is reached, which is why the update below
    // returns true and leaves the state disabled.
    state.SetWeightTarget(0.5f, 2.0f, true);
    EXPECT_EQ(100000.0f, state.GetFadeSpeed());
    state.SetEnabled(true);
    EXPECT_TRUE(state.UpdateFading(0.01f));
    EXPECT_FLOAT_EQ(0.5f, state.GetWeight());
    EXPECT_FALSE(state.IsEnabled());

    // Stopping keeps the weight and rewinds.
    state.SetEnabled(true);
    state.SetTime(1);
    state.Stop();
    EXPECT_FLOAT_EQ(0.5f, state.GetWeight());
    EXPECT_EQ(0.0, state.GetTime());
}

// The first Stop finds the clone disabled and must not mark it; only stopping it while enabled
// does, given that SetAutoCleanup was called.
TEST_F(AnimationStateTest, ClonesStoppedWhileEnabledArePendingDestroy)
{
    AnimationState clone;
    clone.Init(OrvelStr("S - Queued Clone"), &NewClip(0, 2), 0.0, kWrapOnce, true);
    clone.SetAutoCleanup();
    clone.Stop();
    EXPECT_FALSE(clone.IsPendingDestroy());
    clone.SetEnabled(true);
    clone.Stop();
    EXPECT_TRUE(clone.IsPendingDestroy());
}

TEST_F(AnimationStateTest, OnceStateFadesOutAtTheEndAndStopsItself)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2), 0.0, kWrapOnce, false);
    // With the stop time at 2, a fade of 0.3 s has to begin around 1.7.
    state.SetupFadeout(0.3f);
    state.SetWeightTargetImmediate(1, false);
    state.SetEnabled(true);

    double t = 0;
    bool stopped = false;
    // Seventeen steps of 0.1 reach about 1.7, the last point at which the weight must still be
    // untouched.
    for (int i = 0; i < 17 && !stopped; ++i)
        stopped = state.UpdateAnimationState(t += 0.1, Owner());
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(state.HasFlag(AnimationState::kStateFadingOutAtEnd));
    EXPECT_FLOAT_EQ(1, state.GetWeight());

    stopped = state.UpdateAnimationState(t += 0.1, Owner()); // 1.8: the fade-out has begun
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(state.HasFlag(AnimationState::kStateFadingOutAtEnd));
    EXPECT_LT(state.GetWeight(), 1);
    // The bound on t keeps the loop finite if the state never stops.
    while (!stopped && t < 5)
        stopped = state.UpdateAnimationState(t += 0.1, Owner());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(0, state.GetWeight());
    EXPECT_EQ(0.0, state.GetTime());
    EXPECT_FALSE(state.IsEnabled());
    // Stopping rewinds the time to 0, so the position at which the state stopped is kept
    // separately. SetupUnstoppedState below brings it back as the wrapped time.
    const float stoppedAt = state.GetStoppedWrappedTime();
    EXPECT_GT(stoppedAt, 1.7f);
    EXPECT_LE(stoppedAt, 2.0f);

    // One more sampling of the final pose, then everything restored.
    state.SetupUnstoppedState();
    // Copying the bits into a float gives the exact expected value, so the weight can be compared
    // without a tolerance. It has to exceed 0.0001 so that the final pose still counts; the
    // weights tests show 0.00005 being left out.
    const uint32_t bits = 0x38D1ECC8u;
    float expectedWeight;
    std::memcpy(&expectedWeight, &bits, sizeof(expectedWeight));
    EXPECT_EQ(expectedWeight, state.GetWeight());
    EXPECT_GT(state.GetWeight(), 0.0001f);
    EXPECT_EQ(stoppedAt, state.GetWrappedTime());
    EXPECT_TRUE(state.IsEnabled());
    state.CleanupUnstoppedState();
    EXPECT_EQ(0, state.GetWeight());
    EXPECT_EQ(0, state.GetWrappedTime());
    EXPECT_EQ(stoppedAt, state.GetStoppedWrappedTime());
    EXPECT_FALSE(state.IsEnabled());
}

// No fade-out is set up, so the state runs at full weight until an update carries it past 2. The
// default mode does not clamp, hence the stopped time is 2.1 and not 2.
TEST_F(AnimationStateTest, ZeroFadeOutStopsWhenPassingTheEnd)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2), 0.0, kWrapDefault, false);
    state.SetWeightTargetImmediate(1, false);
    state.SetEnabled(true);
    EXPECT_FALSE(state.UpdateAnimationState(1.9, Owner()));
    EXPECT_TRUE(state.UpdateAnimationState(2.1, Owner()));
    EXPECT_FLOAT_EQ(2.1f, state.GetStoppedWrappedTime());
}

TEST_F(AnimationStateTest, ZeroSpeedNeitherAdvancesNorFiresButStillFades)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2, {0.0f, 0.5f}), 0.0, kWrapRepeat, false);
    state.SetEnabled(true);
    state.SetSpeed(0);
    // Fading follows global time and not the state's speed: half of a one-second fade from 0 gives
    // 0.5, although the state's own time stands still.
    state.SetWeightTarget(1, 1, false);
    state.UpdateAnimationState(0.5, Owner());
    EXPECT_EQ(0.0, state.GetTime());
    EXPECT_TRUE(s_Fired.empty());
    EXPECT_FLOAT_EQ(0.5f, state.GetWeight());
}

TEST_F(AnimationStateTest, EventsFireAsTimePassesAndAcrossTheLoop)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2, {0.0f, 0.5f, 1.5f}), 0.0, kWrapRepeat, false);
    state.SetEnabled(true);
    state.UpdateAnimationState(0.6, Owner()); // the forward seek fires the event at the current time
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f}), s_Fired);
    // 2.2 wraps to 0.2, so the walk passes 1.5 and the loop's 0.0 but does not reach 0.5 again.
    state.UpdateAnimationState(2.2, Owner()); // 1.5, then over the loop 0.0
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.5f, 0.0f}), s_Fired);
    EXPECT_FLOAT_EQ(0.2f, state.GetWrappedTime());
}

TEST_F(AnimationStateTest, PingPongWalksBackAfterTheTurn)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2, {0.5f, 1.5f}), 0.0, kWrapPingPong, false);
    state.SetEnabled(true);
    state.UpdateAnimationState(1.0, Owner());
    EXPECT_EQ((std::vector<float>{0.5f}), s_Fired);
    // On the way back the wrapped time is 4 - 2.6 = 1.4. The event at 1.5 therefore fires twice in
    // one update, once in each direction.
    state.UpdateAnimationState(2.6, Owner()); // up past 1.5, turn at 2, back past 1.5 to 1.4
    EXPECT_EQ((std::vector<float>{0.5f, 1.5f, 1.5f}), s_Fired);
    EXPECT_FLOAT_EQ(1.4f, state.GetWrappedTime());
    state.UpdateAnimationState(3.7, Owner()); // back past 0.5 to 0.3
    EXPECT_EQ((std::vector<float>{0.5f, 1.5f, 1.5f, 0.5f}), s_Fired);
    EXPECT_FLOAT_EQ(0.3f, state.GetWrappedTime());
}

TEST_F(AnimationStateTest, ACallbackSettingSpeedZeroPausesOnItsEvent)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 4, {1.0f, 2.0f, 3.0f}), 0.0, kWrapOnce, false);
    state.SetEnabled(true);
    s_Action = [](AnimationState& s) {
        // Acts on the first event only, so that the second one, after the speed is restored, does
        // not pause the state again.
        if (s_Fired.size() == 1)
            s.SetSpeed(0);
    };
    // The update aims at 2.5, but the walk ends at the event that set the speed to zero: the time
    // is left at 1.0 and the event at 2.0 does not fire.
    state.UpdateAnimationState(2.5, Owner());
    EXPECT_EQ((std::vector<float>{1.0f}), s_Fired);
    EXPECT_EQ(AnimationState::kEventsPausedAtEvent, state.GetEventCursor());
    EXPECT_DOUBLE_EQ(1.0, state.GetTime());
    EXPECT_FLOAT_EQ(1.0f, state.GetWrappedTime());

    // The state's time stands still, but the global time is still taken over. The later update to
    // 4.5 thus adds 1.5 to 1.0 and ends at 2.5, short of the event at 3.0.
    state.UpdateAnimationState(3.0, Owner()); // paused
    EXPECT_DOUBLE_EQ(1.0, state.GetTime());
    state.SetSpeed(1);
    EXPECT_EQ(AnimationState::kEventsInStep, state.GetEventCursor());
    state.UpdateAnimationState(4.5, Owner()); // continues with the next event, not the same one again
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), s_Fired);
    EXPECT_DOUBLE_EQ(2.5, state.GetTime());
}

TEST_F(AnimationStateTest, ACallbackSettingTheTimeEndsTheWalk)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 4, {1.0f, 2.0f, 3.0f}), 0.0, kWrapOnce, false);
    state.SetEnabled(true);
    s_Action = [](AnimationState& s) {
        if (s_Fired.size() == 1)
            s.SetTime(0.25f);
    };
    // The time set by the callback wins over the 3.5 this update was heading for, and the
    // remaining events at 2.0 and 3.0 are dropped.
    state.UpdateAnimationState(3.5, Owner());
    EXPECT_EQ((std::vector<float>{1.0f}), s_Fired);
    EXPECT_DOUBLE_EQ(0.25, state.GetTime());
    EXPECT_FLOAT_EQ(0.25f, state.GetWrappedTime());
}

TEST_F(AnimationStateTest, AnUnknownWrapModeIsReportedAndFiresNothing)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 2, {0.5f}), 0.0, 3, false);
    state.SetEnabled(true);
    LogCapture log;
    state.UpdateAnimationState(1.0, Owner());
    state.UpdateAnimationState(3.0, Owner());
    // One report per update, not one per state. The time still advances and passes through
    // unwrapped.
    EXPECT_EQ(2, log.Count("Unknown wrapMode"));
    EXPECT_TRUE(s_Fired.empty());
    EXPECT_FLOAT_EQ(3.0f, state.GetWrappedTime());
}

TEST_F(AnimationStateTest, ScriptValuesNeverDivideByZero)
{
    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0.5f, 2), 0.0, kWrapOnce, false);
    state.SetTime(1);
    // Normalized values are relative to the range's end, not its length: 1 / 2 = 0.5, although the
    // range starts at 0.5. Likewise a normalized speed of 2 becomes 2 * 2 = 4.
    EXPECT_FLOAT_EQ(0.5f, state.GetNormalizedTime());
    state.SetNormalizedSpeed(2);
    EXPECT_FLOAT_EQ(4, state.GetSpeed());
    EXPECT_FLOAT_EQ(4, state.GetSyncedSpeed());

    // A range of zero length gives nothing to divide by; the normalized getters answer 0 and the
    // wrapped time stays at the start.
    AnimationState empty;
    empty.Init(OrvelStr("E"), &NewClip(0, 0), 0.0, kWrapRepeat, false);
    empty.SetTime(3);
    EXPECT_EQ(0, empty.GetNormalizedTime());
    EXPECT_EQ(0, empty.GetNormalizedSpeed());
    empty.SetEnabled(true);
    empty.UpdateAnimationState(1.0, Owner());
    EXPECT_EQ(0, empty.GetWrappedTime());
}

TEST_F(AnimationStateTest, ClipChangesReachTheStates)
{
    AnimationClip& clip = NewClip(0, 2);
    AnimationState state;
    state.Init(OrvelStr("S"), &clip, 0.0, kWrapOnce, false);
    // Clears what Init marked, so that the mask checked below comes from the added event alone.
    state.ClearDirtyMask();
    AnimationEvent event;
    event.time = 3;
    // An event past the last key stretches the clip's range from 2 to 3, and the clip passes this
    // on to the states registered with it.
    clip.AddRuntimeEvent(event);
    EXPECT_TRUE(state.HasFlag(AnimationState::kStateHasEvents));
    EXPECT_FLOAT_EQ(3, state.GetRange().second);
    EXPECT_EQ(unsigned(AnimationState::kDirtyBindings), state.GetDirtyMask());

    // A null clip detaches every state in the list, which also empties the clip's own list.
    AnimationState::DidModifyAnimationClip(nullptr, clip.GetAnimationStates());
    EXPECT_EQ(nullptr, state.GetClip());
    EXPECT_FALSE(state.HasFlag(AnimationState::kStateHasEvents));
    EXPECT_TRUE(clip.GetAnimationStates().empty());

    // Without the class's callback installed, clips tell their states nothing.
    AnimationClip& other = NewClip(0, 2);
    AnimationState quiet;
    quiet.Init(OrvelStr("Q"), &other, 0.0, kWrapOnce, false);
    AnimationState::CleanupClass();
    other.AddRuntimeEvent(event);
    // The callback is shared by the whole class, so it must be installed again here. The state
    // stayed registered with the clip meanwhile, and the next event reaches it.
    AnimationState::InitializeClass();
    EXPECT_FLOAT_EQ(2, quiet.GetRange().second);
    other.AddRuntimeEvent(event);
    EXPECT_FLOAT_EQ(3, quiet.GetRange().second);
}

TEST_F(AnimationStateTest, MixingTransformsRestrictTheAnimatedTransforms)
{
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& arm = NewGameObject("Arm");
    Orvel::GameObject& hand = NewGameObject("Hand");
    Orvel::GameObject& leg = NewGameObject("Leg");
    Transform& rootT = root.GetComponentTransform();
    Transform& armT = arm.GetComponentTransform();
    Transform& handT = hand.GetComponentTransform();
    Transform& legT = leg.GetComponentTransform();
    armT.SetParent(&rootT, Transform::kKeepLocalPose);
    handT.SetParent(&armT, Transform::kKeepLocalPose);
    legT.SetParent(&rootT, Transform::kKeepLocalPose);

    AnimationState state;
    state.Init(OrvelStr("S"), &NewClip(0, 1), 0.0, kWrapOnce, false);
    // With no mixing transforms the state animates everything; the first entry turns the list into
    // a restriction.
    EXPECT_TRUE(state.ShouldMixTransform(legT));
    state.AddMixingTransform(armT, true);
    state.AddMixingTransform(armT, false); // the first entry keeps its flag
    // The hand is included as a child of the arm, which needs the recursive flag of the first call
    // to survive the second.
    EXPECT_TRUE(state.ShouldMixTransform(handT));
    EXPECT_TRUE(state.ShouldMixTransform(armT));
    EXPECT_FALSE(state.ShouldMixTransform(legT));

    state.ClearDirtyMask();
    LogRecorder log;
    state.RemoveMixingTransform(legT);
    // Fatal on purpose: entries()[0] is read next.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("RemoveMixingTransform couldn't find transform 'Leg' in a list of mixing transforms. You can only "
              "remove transforms that have been added through AddMixingTransform",
              log.entries()[0].text);
    EXPECT_EQ(kLogTypeError, LogTypeFromMode(log.entries()[0].mode));
    EXPECT_EQ(1u, state.GetMixingTransforms().size());
    // Even a removal that finds nothing marks the bindings dirty, while the list keeps its one
    // entry.
    EXPECT_EQ(unsigned(AnimationState::kDirtyBindings), state.GetDirtyMask());
    state.RemoveMixingTransform(armT);
    EXPECT_TRUE(state.GetMixingTransforms().empty());
}
} // namespace

#include "Runtime/Animation/AnimationSampling.h"

namespace
{
// Adds states that share one clip and differ in layer, weight and blend mode, and computes their
// weights for a single curve.
class AnimationWeightsTest : public AnimationStateTest
{
protected:
    // Adds an enabled state owned by m_States. Clearing m_States destroys it, so the returned
    // reference must not be used after that.
    AnimationState& Add(int layer, float weight, int blendMode = kBlendNormal, bool hasCurve = true)
    {
        m_States.emplace_back(new AnimationState());
        AnimationState& state = *m_States.back();
        state.Init(OrvelStr("S"), m_Clip, 0.0, kWrapOnce, false);
        state.SetLayer(layer);
        state.SetWeight(weight);
        state.SetBlendMode(blendMode);
        state.SetEnabled(true);
        state.AllocateCurves(1);
        // The state's own address serves merely as a non-null entry meaning that curve 0 is
        // animated; null means that it is not.
        state.GetCurves()[0] = hasCurve ? &state : nullptr;
        return state;
    }
    std::vector<float> Weights()
    {
        std::vector<AnimationState*> list;
        for (auto& state : m_States)
            list.push_back(state.get());
        // CalculateWeights works through the layers from the highest down, so the list is sorted
        // that way first. The stable sort keeps states of one layer in the order they were added.
        std::stable_sort(list.begin(), list.end(), GreaterLayer);
        std::vector<float> weights(list.size());
        CalculateWeights(list.data(), (int)list.size(), 0, weights.data());
        // Back in the order the states were added.
        std::vector<float> result;
        for (auto& state : m_States)
            result.push_back(weights[std::find(list.begin(), list.end(), state.get()) - list.begin()]);
        return result;
    }
    void SetUp() override
    {
        AnimationStateTest::SetUp();
        m_Clip = &NewClip(0, 1);
    }
    AnimationClip* m_Clip = nullptr;
    std::vector<std::unique_ptr<AnimationState> > m_States;
};

TEST_F(AnimationWeightsTest, HigherLayersTakeFirstAndTheResultIsNormalised)
{
    // A lone state gets the full weight: 0.5 is scaled up to 1.
    Add(0, 0.5f);
    EXPECT_EQ((std::vector<float>{1.0f}), Weights());

    m_States.clear();
    Add(0, 1.0f);
    Add(1, 0.6f);
    // Layer 1 takes its 0.6 first and layer 0 gets the remaining 0.4.
    std::vector<float> w = Weights();
    EXPECT_FLOAT_EQ(0.4f, w[0]);
    EXPECT_FLOAT_EQ(0.6f, w[1]);

    m_States.clear();
    Add(0, 1.0f);
    Add(1, 0.5f);
    Add(1, 0.7f);
    // Layer 1 sums to 1.2, more than there is to give, so its states are scaled to 0.5 / 1.2 =
    // 5/12 and 0.7 / 1.2 = 7/12, and nothing is left for layer 0.
    w = Weights();
    EXPECT_FLOAT_EQ(0.0f, w[0]);
    EXPECT_FLOAT_EQ(5.0f / 12.0f, w[1]);
    EXPECT_FLOAT_EQ(7.0f / 12.0f, w[2]);
}

TEST_F(AnimationWeightsTest, NonParticipantsGetNothing)
{
    // Only the first state takes part; the others fail in turn by blend mode, missing curve, tiny
    // weight and being disabled.
    Add(0, 1.0f);
    Add(0, 1.0f, kBlendAdditive);
    Add(0, 1.0f, kBlendNormal, false);
    Add(0, 0.00005f);
    Add(0, 1.0f).SetEnabled(false);
    std::vector<float> w = Weights();
    EXPECT_EQ((std::vector<float>{1.0f, 0, 0, 0, 0}), w);

    m_States.clear();
    // Alone, a tiny weight is still left out and stays 0 instead of being scaled up to 1.
    Add(0, 0.00005f);
    EXPECT_EQ((std::vector<float>{0.0f}), Weights());

    // The masked variant: only the states whose bit is set take part. A new
    // group starts where the layer changes from the state just before, taking
    // part or not: here the layer-0 participant follows a layer-0 state and
    // shares the first group.
    m_States.clear();
    Add(1, 0.5f);
    Add(0, 1.0f);
    Add(0, 1.0f);
    AnimationState* list[] = {m_States[0].get(), m_States[1].get(), m_States[2].get()};
    float weights[3];
    // The cast selects the overload that takes a mask; a plain int would be a curve index. Bits 0
    // and 2 choose the first and third states, which share a group: 0.5 / 1.5 = 1/3 and 1 / 1.5 =
    // 2/3.
    CalculateWeights(list, 3, uint32_t(1 | 4), weights);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, weights[0]);
    EXPECT_FLOAT_EQ(0.0f, weights[1]);
    EXPECT_FLOAT_EQ(2.0f / 3.0f, weights[2]);
    // Now the second state takes part and follows a state of layer 1, so it starts a new group:
    // the first keeps its 0.5 and the second gets the 0.5 that remains.
    CalculateWeights(list, 3, uint32_t(1 | 2), weights);
    EXPECT_FLOAT_EQ(0.5f, weights[0]);
    EXPECT_FLOAT_EQ(0.5f, weights[1]);
    EXPECT_FLOAT_EQ(0.0f, weights[2]);
}
} // namespace
