/*
 * Checks how an AnimationClipPlayable samples its clip, picks its event window, advances its time
 * and binds its memory. The fixture compiles small clips by hand, lists them in a record table and
 * points an EvaluationFrame at that table. A playable that allocates against the frame looks up
 * its clip there and keeps a pointer to the record's bindings, so the table has to be complete
 * before allocation and must stay in place while the playable holds memory. Tests that look at
 * finished values go through frame.Evaluate, while those that inspect a mask, a pose or the motion
 * output run the allocate, begin and process steps themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Tests/AnimationPlayableFixture.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/Tests/StateMachineFixture.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

using namespace kinetra;
using namespace kinetra::animation;
using kinetra::test::EvaluationFrame;
using kinetra::test::FloatTypes;

namespace
{
// Owns the playables that the tests create and the clip records that the frames point into. Both
// live in the fixture because playables keep pointers into them beyond a single loop pass.
class AnimationClipPlayableTest : public GameObjectTest
{
protected:
    /// A clip of length seconds whose single float curve rises linearly from 0 to 1.
    AnimationClip& RisingClip(float length, bool loop)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        return Compile(clip, RisingCurveClip(clip, length), length, loop);
    }
    /// The compiled clip of clip whose streamed curve 0 rises linearly from 0 to 1 over length seconds.
    static Clip* RisingCurveClip(AnimationClip& clip, float length)
    {
        // The compiled data comes from the clip's own allocator, so it belongs to the clip and
        // needs no separate release in the tests.
        memory::ChainedAllocator& alloc = clip.GetClipAllocator();
        Clip* compiled = CreateClipSimple(alloc);
        StreamedClipBuilder* builder = CreateStreamedClipBuilder(1, 0);
        AnimationCurve curve;
        KeyframeTpl<float> key;
        // Equal slopes of 1 / length at both keys turn the cubic segment into a straight line. For
        // a length of 2 the slope is 0.5, so time 0.5 gives exactly 0.25; flat tangents would give
        // an ease curve and break the expected values.
        key.inSlope = key.outSlope = 1.0f / length;
        key.time = 0.0f;
        key.value = 0.0f;
        curve.AddKey(key);
        key.time = length;
        key.value = 1.0f;
        curve.AddKey(key);
        AddCurveToStreamedClip(builder, 0, curve);
        CreateStreamClipConstant(builder, compiled->m_StreamedClip, alloc);
        // The builder is a temporary. It may go once CreateStreamClipConstant has written the
        // stream into the clip's allocator, but not before.
        DestroyStreamedClipBuilder(builder);
        return compiled;
    }
    /// A clip with one constant curve of that value.
    AnimationClip& ConstantClip(float value)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        memory::ChainedAllocator& alloc = clip.GetClipAllocator();
        Clip* compiled = CreateClipSimple(alloc);
        CreateConstantClip(compiled->m_ConstantClip, 1, alloc);
        compiled->m_ConstantClip.data[0] = value;
        return Compile(clip, compiled, 1.0f, false);
    }
    // Wraps the compiled curves in a muscle constant and attaches it to the clip. The constant
    // starts at its default start time, so length serves as the stop time; callers may still edit
    // the constant through GetRuntimeAsset before they evaluate.
    AnimationClip& Compile(AnimationClip& clip, Clip* compiled, float length, bool loop)
    {
        ClipMuscleConstant* constant = CreateClipMuscleConstant(compiled, clip.GetClipAllocator());
        constant->m_StopTime = length;
        constant->m_LoopTime = loop;
        clip.GetMuscleClip() = constant;
        // The size must not be 0: GetRuntimeAsset returns null for a clip of size 0 even when a
        // constant is attached. The tests don't depend on the exact number.
        clip.SetMuscleClipSize(4096);
        return clip;
    }

    /// The clip's record in the frame's clip table, its curve 0 bound to float value 0.
    void Bind(EvaluationFrame& frame, AnimationClip* clip)
    {
        // Growing the vector can move the records, which is why the frame's pointer and count are
        // set anew below. A playable allocated before another Bind could be left with a dangling
        // bindings pointer, so bind every clip of a frame first. Records of earlier loop passes
        // stay in the table unless a test clears them.
        records.resize(records.size() + 1);
        AnimationSet::Clip& record = records.back();
        record.m_Clip = clip;
        record.m_OptimizedCurveCount = 1;
        record.m_Bindings = {};
        record.m_Bindings.m_FloatIndex = floatIndex;
        frame.evaluation.m_Clips = records.data();
        frame.evaluation.m_ClipCount = (uint32_t)records.size();
    }

    // Builds a playable in the counting allocator and registers it for TearDown. The clip may be
    // null, which the time-advance test uses.
    AnimationClipPlayable* NewPlayable(AnimationClip* clip)
    {
        AnimationClipPlayable* playable = playables.Construct<AnimationClipPlayable>();
        playable->SetClip(clip);
        created.push_back(playable);
        return playable;
    }

    // Releases the playables while their clips still exist, then lets the base fixture tear down
    // the objects. Some tests have already called DeallocateResources by then, so the second call
    // has to cope with a playable that holds nothing.
    void TearDown() override
    {
        for (AnimationClipPlayable* playable : created)
        {
            playable->DeallocateResources();
            playable->Destroy(playables);
        }
        GameObjectTest::TearDown();
    }

    // Maps curve 0 to float 0 and leaves the other entries unbound with -1. The records store a
    // pointer to this array, so it has to outlive them.
    int16_t floatIndex[4] = {0, -1, -1, -1};
    std::vector<AnimationSet::Clip> records;
    test::CountingAllocator playables;
    std::vector<AnimationClipPlayable*> created;
};

// An event needs a function name as well as a time to resemble a real one; the tests here look at
// the time window and don't call the function.
AnimationEvent EventAt(float time)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = "OnStep";
    return event;
}
} // namespace

TEST_F(AnimationClipPlayableTest, SamplesAtTheClipTimeOfItsLoopAndDirection)
{
    struct Case
    {
        const char* name;
        bool loop;
        float time;
        float timeScale;
        float expected;
    };
    // Expected values follow from the clip length of 2. Time 4.5 is 2.25 cycles, and the loop
    // keeps the fraction 0.25. Time 0.6 is the fraction 0.3, which a negative time scale mirrors
    // to 0.7. Time 5 lies past the stop and is held at the end value 1.
    const Case cases[] = {
        {"a loop at 2.25 cycles", true, 4.5f, 1.0f, 0.25f},
        {"backwards at 0.3", false, 0.6f, -1.0f, 0.7f},
        {"past the end without a loop", false, 5.0f, 1.0f, 1.0f},
        {"forwards at 0.3", false, 0.6f, 1.0f, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EvaluationFrame frame(FloatTypes(2));
        frame.defaults->m_FloatValues[1] = 4.0f;
        AnimationClip& clip = RisingClip(2.0f, c.loop);
        Bind(frame, &clip);
        AnimationClipPlayable* playable = NewPlayable(&clip);
        playable->m_Time = c.time;
        playable->m_TimeScale = c.timeScale;
        frame.Evaluate(*playable);
        EXPECT_NEAR(c.expected, frame.Float(0), 1e-4f);
        EXPECT_FALSE(frame.FloatMask(0));
        // Float 1 has no curve bound to it, so it takes the default 4 and its mask stays true. A
        // false mask, as on float 0, marks a value the clip wrote.
        EXPECT_EQ(4.0f, frame.Float(1));
        EXPECT_TRUE(frame.FloatMask(1));
    }
}

TEST_F(AnimationClipPlayableTest, ConstantsPastTheSetsCurveCountReadAsZero)
{
    // Curve 0 rises from 0 to 1 over a second; curves 1-3 are the constants 7, 8 and 9. Each curve is bound
    // to the float of its index; a set's curve count samples only the constants before it.
    struct Case
    {
        const char* name;
        bool useSetCount;
        uint32_t setCount;
        float expected[4];
    };
    // The set's count includes the streamed curve. A count of 3 therefore leaves 3 - 1 = 2
    // constants, so 7 and 8 are sampled and curve 3 reads 0. In the first case the count of 1 is
    // present but switched off, so the three constants all come through.
    const Case cases[] = {
        {"the clip's own count", false, 1, {0.25f, 7.0f, 8.0f, 9.0f}},
        {"the streamed curve only", true, 1, {0.25f, 0.0f, 0.0f, 0.0f}},
        {"one constant", true, 2, {0.25f, 7.0f, 0.0f, 0.0f}},
        {"two constants", true, 3, {0.25f, 7.0f, 8.0f, 0.0f}},
        {"every curve", true, 4, {0.25f, 7.0f, 8.0f, 9.0f}},
    };
    int16_t everyFloat[4] = {0, 1, 2, 3};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        memory::ChainedAllocator& alloc = clip.GetClipAllocator();
        Clip* compiled = RisingCurveClip(clip, 1.0f);
        CreateConstantClip(compiled->m_ConstantClip, 3, alloc);
        for (uint32_t i = 0; i < 3; ++i)
            compiled->m_ConstantClip.data[i] = 7.0f + (float)i;
        Compile(clip, compiled, 1.0f, false);

        EvaluationFrame frame(FloatTypes(4));
        // Defaults of 100 and up tell a curve that was written as 0 apart from a float that was
        // not written at all, which would show 103 instead of 0.
        for (uint32_t i = 0; i < 4; ++i)
            frame.defaults->m_FloatValues[i] = 100.0f + (float)i;
        Bind(frame, &clip);
        // Bind assumes one curve and one bound float, so both fields are replaced here, before the
        // playable allocates and picks up the record.
        records.back().m_OptimizedCurveCount = c.setCount;
        records.back().m_Bindings.m_FloatIndex = everyFloat;
        frame.evaluation.m_UseSetCurveCounts = c.useSetCount;
        AnimationClipPlayable* playable = NewPlayable(&clip);
        playable->m_Time = 0.25f;
        frame.Evaluate(*playable);
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.expected[i], frame.Float(i), 1e-5f) << "float " << i;
            EXPECT_FALSE(frame.FloatMask(i)) << "float " << i;
        }
        // The playable holds a pointer into records, so it lets go of its memory before the table
        // is emptied for the next case.
        playable->DeallocateResources();
        records.clear();
    }
}

TEST_F(AnimationClipPlayableTest, AClipOutsideTheSetWritesNothing)
{
    for (bool writeDefaults : {true, false})
    {
        SCOPED_TRACE(writeDefaults ? "write defaults" : "keep base values");
        EvaluationFrame frame(FloatTypes(2));
        frame.defaults->m_FloatValues[0] = 5.0f;
        frame.defaults->m_FloatValues[1] = 6.0f;
        // Base values differ from the defaults in both floats, so the result shows which source
        // was used. The array comes from the frame's allocator and is destroyed below while the
        // frame still exists.
        ValueArray* base = CreateValueArray(frame.constant, frame.alloc);
        base->m_FloatValues[0] = 40.0f;
        base->m_FloatValues[1] = 41.0f;
        frame.input.m_BaseValues = base;
        AnimationClip& bound = RisingClip(1.0f, false);
        // The two clips have the same content; they differ in that just the first gets a record.
        // What is tested is therefore the lookup in the table and not the curve data.
        AnimationClip& unbound = RisingClip(1.0f, false);
        Bind(frame, &bound);
        AnimationClipPlayable* playable = NewPlayable(&unbound);
        playable->m_WriteDefaultValues = writeDefaults;
        playable->m_Time = 0.5f;

        playable->AnimationPlayableAllocate(&frame.evaluation);
        EXPECT_TRUE(playable->IsAllocated());
        // Allocation counts as done even though no record was found. The null constant is how the
        // later steps recognise a playable that has nothing to sample.
        EXPECT_EQ(nullptr, playable->m_Memory.m_ClipConstant);
        AnimationPlayableEvaluateBegin(&frame.evaluation, &frame.input, &frame.output);
        playable->ProcessAnimation(&frame.evaluation, &frame.input, &frame.output);
        // The mask is read between processing and AnimationPlayableEvaluateEnd, which is why the
        // steps are called one by one. With write defaults off, both mask entries are set and the
        // floats end up as 40 and 41; with it on, they end up as the defaults 5 and 6.
        EXPECT_EQ(!writeDefaults, frame.FloatMask(0) && frame.FloatMask(1)) << "the whole mask set keeps the base";
        AnimationPlayableEvaluateEnd(&frame.evaluation, &frame.input, &frame.output);
        EXPECT_EQ(writeDefaults ? 5.0f : 40.0f, frame.Float(0));
        EXPECT_EQ(writeDefaults ? 6.0f : 41.0f, frame.Float(1));
        DestroyValueArray(base, frame.alloc);
    }
}

TEST_F(AnimationClipPlayableTest, WithoutWriteDefaultsTheValuesTheClipLacksKeepTheBaseValues)
{
    EvaluationFrame frame(FloatTypes(2));
    frame.defaults->m_FloatValues[1] = 6.0f;
    ValueArray* base = CreateValueArray(frame.constant, frame.alloc);
    base->m_FloatValues[1] = 41.0f;
    frame.input.m_BaseValues = base;
    AnimationClip& clip = RisingClip(2.0f, false);
    Bind(frame, &clip);
    AnimationClipPlayable* playable = NewPlayable(&clip);
    // Float 0 is driven by the clip, at half of its 2 seconds, so 0.5. Float 1 has no curve and
    // has to come from the base value 41 and not from the default 6.
    playable->m_WriteDefaultValues = false;
    playable->m_Time = 1.0f;
    frame.Evaluate(*playable);
    EXPECT_NEAR(0.5f, frame.Float(0), 1e-4f);
    EXPECT_EQ(41.0f, frame.Float(1));
    DestroyValueArray(base, frame.alloc);
}

TEST_F(AnimationClipPlayableTest, AllocationBindsToTheClipsRecordAndClearingBindingsFreesTheMemory)
{
    EvaluationFrame frame(FloatTypes(1));
    AnimationClip& other = RisingClip(1.0f, false);
    AnimationClip& clip = RisingClip(1.0f, false);
    Bind(frame, &other);
    // The clip under test is bound second, so a lookup that simply took the first record would
    // fail the pointer check below. Both records are added before allocation because the vector
    // may move them.
    Bind(frame, &clip);
    AnimationClipPlayable* playable = NewPlayable(&clip);
    // Created after the clips, the records and the playable, so that the counts cover what the
    // playable itself takes and gives back.
    test::RecordingEngineAllocator recorder;
    playable->AnimationPlayableAllocate(&frame.evaluation);
    EXPECT_TRUE(playable->IsAllocated());
    EXPECT_EQ(&records[1].m_Bindings, playable->m_Memory.m_ClipBindings);
    EXPECT_EQ(clip.GetRuntimeAsset(), playable->m_Memory.m_ClipConstant);
    ASSERT_NE(nullptr, playable->m_Memory.m_ClipMemory);
    const size_t taken = recorder.allocations.size();
    EXPECT_GT(taken, 0u);
    playable->AnimationPlayableAllocate(&frame.evaluation);
    EXPECT_EQ(taken, recorder.allocations.size()) << "an allocated playable does not allocate again";

    playable->ClearBindings();
    EXPECT_FALSE(playable->IsAllocated());
    EXPECT_EQ(nullptr, playable->m_Memory.m_ClipMemory);
    // ClearBindings gives back as many blocks as the first allocation took. Afterwards the
    // playable can allocate again, and the totals have to match once more after
    // DeallocateResources.
    EXPECT_EQ(taken, recorder.frees.size());
    playable->AnimationPlayableAllocate(&frame.evaluation);
    EXPECT_TRUE(playable->IsAllocated());
    playable->DeallocateResources();
    EXPECT_FALSE(playable->IsAllocated());
    EXPECT_EQ(recorder.allocations.size(), recorder.frees.size());

    dynamic_array<AnimationClip*> clips;
    // Freeing the memory does not drop the clip: the playable still names it as its asset, which
    // is what makes a later allocation possible.
    playable->GetAnimationClips(clips);
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(&clip, clips[0]);
    EXPECT_EQ(&clip, playable->GetAsset());
}

TEST_F(AnimationClipPlayableTest, PrepareFrameAdvancesPlayingClipsOncePerFrame)
{
    struct Case
    {
        PlayState state;
        float expected;
    };
    // The playing case moves by the frame's time span times the speed: 0.5 + (1.0 - 0.9) * 2 =
    // 0.7. The paused case stays at 0.5.
    for (const Case& c : {Case{kPlayStatePlaying, 0.7f}, Case{kPlayStatePaused, 0.5f}})
    {
        SCOPED_TRACE(c.state);
        AnimationClipPlayable* playable = NewPlayable(nullptr);
        playable->SetPlayState(c.state);
        playable->m_Speed = 2.0f;
        playable->m_Time = 0.5f;
        FrameData frame;
        frame.m_FrameCounter = 3;
        frame.m_PreviousTime = 0.9;
        frame.m_CurrentTime = 1.0;
        playable->PrepareFrame(frame, nullptr);
        EXPECT_NEAR(c.expected, playable->m_Time, 1e-6f);
        // The frame counter is still 3, so this call must change nothing. Were it to advance
        // again, the time would become 0.9 and the previous time 0.7, and the start of the event
        // window would be lost.
        playable->PrepareFrame(frame, nullptr);
        EXPECT_NEAR(c.expected, playable->m_Time, 1e-6f) << "the same frame again";
        if (c.state == kPlayStatePlaying)
        {
            EXPECT_EQ(0.5f, playable->m_PreviousTime);
            EXPECT_EQ(3u, playable->m_LastFrameID);
        }
    }
    AnimationClipPlayable* playable = NewPlayable(nullptr);
    playable->m_Time = 2.0f;
    // Setting the time by hand also moves the old time, 2, into m_PreviousTime, even though the
    // new time is earlier.
    playable->SetTime(0.25);
    EXPECT_EQ(2.0f, playable->m_PreviousTime);
    EXPECT_EQ(0.25, playable->GetTime());
}

TEST_F(AnimationClipPlayableTest, EnteringAStateLetsAnEventAtTheStartFire)
{
    AnimationClip& clip = RisingClip(2.0f, false);
    clip.AddRuntimeEvent(EventAt(0.0f));
    AnimationClipPlayable* playable = NewPlayable(&clip);
    // The multiplier 2 and the time scale 0.5 have the product 1, the speed expected in the event
    // record below.
    playable->m_StateInfo.speedMultiplier = 2.0f;
    playable->m_TimeScale = 0.5f;
    playable->m_StateInfo.fullPathHash = 77;
    // The enter message is what pushes the previous time below 0. An event window excludes its own
    // start, so a window that began at exactly 0 would miss an event placed at 0.
    playable->SetStateMachineMessage(statemachine::kStateEnterMessages);
    dynamic_array<AnimationClipEventInfo> events;
    playable->PrepareAnimationEvents(0.5f, events);
    ASSERT_EQ(1u, events.size());
    const AnimationClipEventInfo& info = events[0];
    EXPECT_EQ(&clip, info.m_Clip);
    EXPECT_EQ(0.0f, info.m_Time);
    EXPECT_LT(info.m_PreviousTime, 0.0f) << "the event at 0 lies after the previous time";
    EXPECT_EQ(clip.GetInstanceID(), info.m_ClipInfo.clipInstanceID);
    EXPECT_EQ(0.5f, info.m_ClipInfo.weight);
    EXPECT_EQ(1.0f, info.m_Speed);
    EXPECT_EQ(77, info.m_StateInfo.fullPathHash);
}

TEST_F(AnimationClipPlayableTest, EventRecordsNeedAWeightOrAnEnterOrExit)
{
    struct Case
    {
        const char* name;
        bool events;
        float weight;
        uint32_t message;
        size_t expected;
    };
    // A record is made when the clip has events and either the weight is above 0 or the state is
    // being entered or left. An exit with weight 0 still reports, so that a state's last events
    // aren't lost when its blend weight has already run out.
    const Case cases[] = {
        {"weight 0 while updating", true, 0.0f, statemachine::kStateUpdateMessages, 0},
        {"weight 0 without a message", true, 0.0f, statemachine::kNoMessage, 0},
        {"weight 0 on exit", true, 0.0f, statemachine::kStateExitMessages, 1},
        {"weighted", true, 0.25f, statemachine::kStateUpdateMessages, 1},
        {"no events", false, 1.0f, statemachine::kStateEnterMessages, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip& clip = RisingClip(2.0f, false);
        if (c.events)
            clip.AddRuntimeEvent(EventAt(1.0f));
        AnimationClipPlayable* playable = NewPlayable(&clip);
        // The playable sits in the middle of a clip that doesn't loop, so the window from 0.5 to
        // 1.0 reaches the record unchanged.
        playable->m_Time = 1.0f;
        playable->m_PreviousTime = 0.5f;
        playable->SetStateMachineMessage((statemachine::StateMachineMessage)c.message);
        dynamic_array<AnimationClipEventInfo> events;
        playable->PrepareAnimationEvents(c.weight, events);
        ASSERT_EQ(c.expected, events.size());
        if (c.expected != 0)
        {
            EXPECT_NEAR(1.0f, events[0].m_Time, 1e-6f);
            EXPECT_NEAR(0.5f, events[0].m_PreviousTime, 1e-6f);
        }
    }
}

TEST_F(AnimationClipPlayableTest, GravityWeightComesFromItsCurveElseFromTheRootMotionSetup)
{
    struct Case
    {
        const char* name;
        bool gravityCurve;
        bool rootMotionBone;
        bool loopBlendPositionY;
        float expected;
    };
    // The first case has a setup that would give 1 without the curve, so 0.3 shows that the
    // written value wins. Without the curve, the weight is 0 just for a root-motion bone whose
    // clip doesn't blend Y over the loop; the other two setups give 1.
    const Case cases[] = {
        {"a written gravity weight", true, true, true, 0.3f},
        {"a root-motion bone without loop blend Y", false, true, false, 0.0f},
        {"a root-motion bone with loop blend Y", false, true, true, 1.0f},
        {"no root-motion bone, not human", false, false, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EvaluationFrame frame(FloatTypes(1), true);
        AvatarConstant avatar;
        avatar.m_RootMotionBoneIndex = c.rootMotionBone ? 1 : -1;
        frame.evaluation.m_AvatarConstant = &avatar;
        // The index with all bits set means that no float carries the gravity weight. Index 0 is
        // the float that the constant clip writes with 0.3.
        frame.evaluation.m_GravityWeightIndex = c.gravityCurve ? 0u : 0xFFFFFFFFu;
        AnimationClip& clip = ConstantClip(0.3f);
        clip.GetRuntimeAsset()->m_LoopBlendPositionY = c.loopBlendPositionY;
        Bind(frame, &clip);
        AnimationClipPlayable* playable = NewPlayable(&clip);
        playable->AnimationPlayableAllocate(&frame.evaluation);
        AnimationPlayableEvaluateBegin(&frame.evaluation, &frame.input, &frame.output);
        playable->ProcessAnimation(&frame.evaluation, &frame.input, &frame.output);
        // The motion output is filled by ProcessAnimation, so the test reads it there and doesn't
        // need the end step.
        EXPECT_FLOAT_EQ(c.expected, frame.state->m_MotionOutput->m_GravityWeight);
    }
}

TEST_F(AnimationClipPlayableTest, AnAdditiveClipWritesItsDifferenceFromTheReference)
{
    EvaluationFrame frame(FloatTypes(1));
    frame.input.m_Additive = true;
    AnimationClip& clip = RisingClip(2.0f, false);
    Bind(frame, &clip);
    // The reference of a clip without a reference pose is the start value of its curve.
    clip.GetRuntimeAsset()->m_ValueArrayDelta[0].m_Start = 0.25f;
    AnimationClipPlayable* playable = NewPlayable(&clip);
    playable->m_Time = 1.5f;
    frame.Evaluate(*playable);
    // At 1.5 of 2 seconds the curve is at 0.75; less the reference 0.25 that leaves 0.5. An
    // override clip would give 0.75 here.
    EXPECT_NEAR(0.5f, frame.Float(0), 1e-4f);
}

TEST_F(AnimationClipPlayableTest, TheGraphAStateMachineBuildsSamplesItsStateAtTheStatesTime)
{
    test::StateMachineRig rig(1, [this](float) { return &RisingClip(2.0f, true); });
    rig.State(0, {});
    rig.Finish();
    EvaluationFrame frame(FloatTypes(1));
    // The record is copied from the rig's set so that the clip and curve count match what the
    // state machine uses. Just the float binding is redirected, to the one float of this frame.
    records.push_back(rig.set->m_ClipConstant[0]);
    records.back().m_Bindings.m_FloatIndex = floatIndex;
    frame.evaluation.m_Clips = records.data();
    frame.evaluation.m_ClipCount = 1;
    // A rig frame moves the state by an eighth of its length. Since the curve rises from 0 to 1
    // over the clip, the sampled value equals the state's normalized time.
    const float expected[] = {0.125f, 0.25f, 0.375f};
    for (float value : expected)
    {
        rig.Frame();
        frame.Evaluate(*rig.layerMixer);
        EXPECT_NEAR(value, frame.Float(0), 1e-4f);
        EXPECT_FALSE(frame.FloatMask(0));
    }
    AnimationClipPlayable* playable = rig.Clip(0);
    ASSERT_NE(nullptr, playable);
    EXPECT_EQ(&records[0].m_Bindings, playable->m_Memory.m_ClipBindings);
    EXPECT_EQ(3000, playable->m_StateInfo.fullPathHash);
    EXPECT_NEAR(0.375f, playable->m_StateInfo.normalizedTime, 1e-6f);
    // These playables were built by the rig and are not in the fixture's list, so TearDown would
    // not release them. Their memory is given back here, while the frame they were allocated
    // against still exists.
    rig.layerMixer->DeallocateResourcesRecursive();
}

TEST_F(AnimationClipPlayableTest, AClipOfLengthZeroSamplesItsStartAndReportsEventsAtZero)
{
    EvaluationFrame frame(FloatTypes(1));
    AnimationClip& clip = RisingClip(2.0f, false);
    // Only the stop time is changed; the curve still spans 2 seconds. Sampling at the raw time 0.5
    // would give 0.25, so the expected 0 shows that a length of 0 maps to the start and isn't used
    // as a divisor.
    clip.GetRuntimeAsset()->m_StopTime = 0.0f;
    clip.AddRuntimeEvent(EventAt(0.0f));
    Bind(frame, &clip);
    AnimationClipPlayable* playable = NewPlayable(&clip);
    playable->m_Time = 0.5f;
    playable->m_PreviousTime = 0.25f;
    frame.Evaluate(*playable);
    EXPECT_EQ(0.0f, frame.Float(0));
    dynamic_array<AnimationClipEventInfo> events;
    playable->PrepareAnimationEvents(1.0f, events);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0.0f, events[0].m_Time);
    EXPECT_EQ(0.0f, events[0].m_PreviousTime);
}

TEST_F(AnimationClipPlayableTest, LeavingALoopingStateEndsItsEventsAtTheTransitionsEnd)
{
    struct Case
    {
        const char* name;
        float transitionStart;
        float duration;
        float expectedTime;
        float expectedPrevious;
    };
    // The transition start is a fraction of the clip and the duration is in seconds. In the first
    // case it ends at 0.25 * 2 + 0.1 = 0.6, so both times, 1.7 and 1.6, are cut to 0.6. In the
    // second it ends at 0.9 * 2 + 0.5 = 2.3, past the stop at 2, so the times stay as they were.
    const Case cases[] = {
        {"the transition ends before the stop", 0.25f, 0.1f, 0.6f, 0.6f},
        {"the transition ends past the stop", 0.9f, 0.5f, 1.7f, 1.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip& clip = RisingClip(2.0f, true);
        clip.AddRuntimeEvent(EventAt(1.0f));
        statemachine::StateMachineMemory memory;
        memory.m_TransitionStartTime = c.transitionStart;
        memory.m_TransitionDuration = c.duration;
        AnimationClipPlayable* playable = NewPlayable(&clip);
        playable->m_StateMachineMemory = &memory;
        playable->m_Time = 1.7f;
        playable->m_PreviousTime = 1.6f;
        playable->SetStateMachineMessage(statemachine::kStateExitMessages);
        dynamic_array<AnimationClipEventInfo> events;
        playable->PrepareAnimationEvents(0.0f, events);
        // The record describes a time window and is made even when the window is empty. In the
        // first case it runs from 0.6 to 0.6 and doesn't contain the event at 1.0.
        ASSERT_EQ(1u, events.size());
        EXPECT_NEAR(c.expectedTime, events[0].m_Time, 1e-5f);
        EXPECT_NEAR(c.expectedPrevious, events[0].m_PreviousTime, 1e-5f);
    }
}

TEST_F(AnimationClipPlayableTest, AHumanoidClipWritesItsPoseOrItsDifferenceFromTheReferencePose)
{
    for (bool additive : {false, true})
    {
        SCOPED_TRACE(additive ? "additive" : "override");
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        // Body muscle 0 rises from 0.2 to 0.6 over the second; goal 0 sits half a unit along x.
        test::HumanoidClip humanoid({{42, test::LineCurve(0.2f, 0.6f)}, {14, test::ConstantCurve(0.5f)}},
                                    clip.GetClipAllocator());
        humanoid.Prepare();
        humanoid.constant->m_LoopBlendPositionY = true;
        clip.GetMuscleClip() = humanoid.constant;
        clip.SetMuscleClipSize(4096);

        EvaluationFrame frame(FloatTypes(1), false, true);
        frame.input.m_Additive = additive;
        frame.avatarInput.m_LinearVelocityBlending = true;
        Bind(frame, &clip);
        AnimationClipPlayable* playable = NewPlayable(&clip);
        playable->m_Time = 0.5f;
        playable->m_PreviousTime = 0.25f;
        playable->AnimationPlayableAllocate(&frame.evaluation);
        AnimationPlayableEvaluateBegin(&frame.evaluation, &frame.input, &frame.output);
        playable->ProcessAnimation(&frame.evaluation, &frame.input, &frame.output);

        const human::HumanPose& pose = *frame.state->m_HumanPose;
        // Halfway through, the muscle is at 0.2 + 0.5 * 0.4 = 0.4. The additive pass subtracts the
        // reference pose, where it is 0.2, and so keeps 0.2.
        EXPECT_NEAR(additive ? 0.2f : 0.4f, pose.m_DoFArray[0], 1e-3f);
        EXPECT_EQ(pose.m_DoFArray[0], frame.state->m_HumanPoseBase->m_DoFArray[0]) << "the second pose is a copy";
        if (additive)
        {
            EXPECT_EQ(0.0f, pose.m_GoalArray[0].m_X.t.x) << "goals carry no offset in an additive pose";
            EXPECT_EQ(0.0f, frame.state->m_MotionOutput->m_Velocity.x);
        }
        else
            EXPECT_NE(0.0f, pose.m_GoalArray[0].m_X.t.x);
        EXPECT_EQ(1.0f, frame.state->m_MotionOutput->m_GravityWeight);
        // The playable gives up its memory while the constant is still attached. Then the clip
        // drops its pointer to the constant that humanoid made, because the clip object lives on
        // after humanoid leaves scope.
        playable->DeallocateResources();
        clip.GetMuscleClip() = nullptr;
        clip.SetMuscleClipSize(0);
    }
}
