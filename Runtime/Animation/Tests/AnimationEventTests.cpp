/*
 * Drives the clip event walk, direct event firing, the name helpers and clip cutting through a
 * fixture that swaps in its own event function. While a test runs, FireAnimationEvents reaches
 * Record, which appends each event's time and name to static lists that the test then compares
 * with what it expects. A test can also set s_Action, which Record runs in the middle of an event,
 * to change the clip while its events are being walked. The lists only grow, so a test that fires
 * more than once clears them in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
/// Records the events FireAnimationEvents hands over; an optional action runs on each.
class AnimationEventTest : public GameObjectTest
{
protected:
    // The recording state is static and outlives each fixture object, so it is reset here;
    // otherwise a test would see the events, action or clip of the one before.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Fired.clear();
        s_Names.clear();
        s_NamesAfterAction.clear();
        s_Action = nullptr;
        s_Clip = nullptr;
        SetFireEventFunction(&Record);
    }
    void TearDown() override
    {
        // Record must not stay installed after the test, since it is reached through a function
        // pointer and not through this object.
        SetFireEventFunction(nullptr);
        GameObjectTest::TearDown();
    }
    // Static because it is installed as a plain function pointer, which is also why all it touches
    // is static. The name is noted once before the action and once after it, so a test can compare
    // the two lists.
    static bool Record(AnimationEvent& event, Orvel::Component&, AnimationState* state, AnimatorStateInfo*,
                       AnimatorClipInfo*)
    {
        EXPECT_EQ(nullptr, state);
        s_Fired.push_back(event.time);
        s_Names.push_back(event.functionName.c_str());
        if (s_Clip != nullptr && !s_Clip->GetEvents().empty())
        {
            // A copy: the clip's list may change under a called script.
            const AnimationEvent* events = &s_Clip->GetEvents()[0];
            EXPECT_TRUE(&event < events || &event >= events + s_Clip->GetEvents().size());
        }
        if (s_Action != nullptr)
            s_Action();
        // The event handed over outlives a change of the clip's events.
        s_NamesAfterAction.push_back(event.functionName.c_str());
        return true;
    }
    // Builds a clip whose events carry only a time, in the order given.
    AnimationClip& ClipWithEvents(std::initializer_list<float> times)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        std::vector<AnimationEvent> events;
        for (float t : times)
        {
            AnimationEvent event;
            event.time = t;
            events.push_back(event);
        }
        clip->SetRuntimeEvents(events.data(), events.size());
        return *clip;
    }

    static inline std::vector<float> s_Fired;
    static inline std::vector<std::string> s_Names;
    static inline std::vector<std::string> s_NamesAfterAction;
    static inline void (*s_Action)() = nullptr;
    // Set only by tests that want Record to check that the event lies outside the clip's own
    // array.
    static inline AnimationClip* s_Clip = nullptr;
};

TEST_F(AnimationEventTest, TheFourWalksFireTheEventsTheyPass)
{
    struct Case
    {
        const char* name;
        std::vector<float> events;
        float from, to;
        bool reverse;
        std::vector<float> fired;
    };
    // The start bound never fires, so a time sitting on the border of two consecutive walks is not
    // fired twice. Without a wrap the end bound does fire: 0.3 to 0.7 gives 0.5 and 0.7. With a
    // wrap it does not: forward from 0.9 to 0.2 fires 0.95, then 0.1, and leaves 0.2 out. In
    // reverse, 0.2 to 0.7 runs down through 0.1 and goes on from the end to 0.85.
    const Case cases[] = {
        {"forward", {0.3f, 0.5f, 0.7f, 0.9f}, 0.3f, 0.7f, false, {0.5f, 0.7f}},
        {"forward wrapped", {0.1f, 0.2f, 0.5f, 0.95f}, 0.9f, 0.2f, false, {0.95f, 0.1f}},
        {"reverse", {0.25f, 0.3f, 0.45f, 0.6f}, 0.6f, 0.3f, true, {0.45f, 0.3f}},
        {"reverse wrapped", {0.1f, 0.2f, 0.7f, 0.85f}, 0.2f, 0.7f, true, {0.1f, 0.85f}},
        {"equal bounds", {0.5f}, 0.5f, 0.5f, false, {}},
        {"forward, to bound inclusive", {0.2f, 0.35f, 0.5f}, 0.2f, 0.5f, false, {0.35f, 0.5f}},
        {"forward wrapped, to bound exclusive", {0.1f, 0.9f, 1.0f}, 0.8f, 0.1f, false, {0.9f, 1.0f}},
    };
    Orvel::GameObject& go = NewGameObject("Animated");
    for (const Case& test : cases)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        std::vector<AnimationEvent> events(test.events.size());
        for (size_t i = 0; i < events.size(); ++i)
            events[i].time = test.events[i];
        clip->SetRuntimeEvents(events.data(), events.size());
        s_Fired.clear();
        clip->FireAnimationEvents(test.from, test.to, go.GetComponentAtIndex(0), nullptr, nullptr, test.reverse);
        EXPECT_EQ(test.fired, s_Fired) << test.name;
    }
}

TEST_F(AnimationEventTest, AMethodThatRemovesTheEventsEndsTheWalk)
{
    Orvel::GameObject& go = NewGameObject("Animated");
    s_Clip = &ClipWithEvents({0.1f, 0.2f, 0.3f});
    // A lambda without captures converts to the function pointer; it reaches the clip through the
    // static s_Clip, so it also works on the clip assigned later.
    s_Action = []() { s_Clip->SetRuntimeEvents(nullptr, 0); };
    s_Clip->FireAnimationEvents(0.0f, 1.0f, go.GetComponentAtIndex(0), nullptr, nullptr, false);
    EXPECT_EQ(std::vector<float>{0.1f}, s_Fired);
    s_Fired.clear();
    // The action emptied the previous clip, so the reverse walk needs a new one. It meets 0.3
    // first and stops there.
    s_Clip = &ClipWithEvents({0.1f, 0.2f, 0.3f});
    s_Clip->FireAnimationEvents(1.0f, 0.0f, go.GetComponentAtIndex(0), nullptr, nullptr, true);
    EXPECT_EQ(std::vector<float>{0.3f}, s_Fired);

    // Events replaced by a longer list while one fires: the fired one stays
    // whole, and the walk goes on over the new list.
    s_Fired.clear();
    s_Names.clear();
    s_NamesAfterAction.clear();
    s_Clip = &ClipWithEvents({0.1f, 0.2f});
    std::vector<AnimationEvent> clipEvents(2);
    clipEvents[0].functionName = "a fairly long name that lives on the heap";
    clipEvents[0].time = 0.1f;
    clipEvents[1].functionName = "the first one";
    clipEvents[1].time = 0.2f;
    s_Clip->SetRuntimeEvents(clipEvents.data(), clipEvents.size());
    s_Action = []() {
        // Clears itself first so that the list is replaced only once, though a further event fires
        // later in the walk.
        s_Action = nullptr;
        std::vector<AnimationEvent> replacement(3);
        for (int i = 0; i < 3; ++i)
        {
            replacement[i].time = 0.3f + 0.1f * i;
            replacement[i].functionName = "replacement";
        }
        s_Clip->SetRuntimeEvents(replacement.data(), replacement.size());
    };
    s_Clip->FireAnimationEvents(0.0f, 1.0f, go.GetComponentAtIndex(0), nullptr, nullptr, false);
    EXPECT_EQ(s_Names, s_NamesAfterAction);
    // The new times are 0.3, 0.4 and 0.5. The walk has already passed the first slot, so 0.3 does
    // not fire; the second slot gives 0.4; the third lies beyond the two events the walk began
    // with.
    EXPECT_EQ((std::vector<float>{0.1f, 0.4f}), s_Fired);
}

TEST_F(AnimationEventTest, EventsAddedAtOneTimeFireInReverseOrderOfAdding)
{
    Orvel::GameObject& go = NewGameObject("Animated");
    // The events at 0.5 and 2.0 lie on either side of the added ones and outside the walk from 0.9
    // to 1.5, so only the three at 1.0 fire.
    AnimationClip& clip = ClipWithEvents({0.5f, 2.0f});
    for (const char* name : {"first", "second", "third"})
    {
        AnimationEvent event;
        event.time = 1.0f;
        event.functionName = name;
        clip.AddRuntimeEvent(event);
    }
    s_Names.clear();
    clip.FireAnimationEvents(0.9f, 1.5f, go.GetComponentAtIndex(0), nullptr, nullptr, false);
    EXPECT_EQ((std::vector<std::string>{"third", "second", "first"}), s_Names);
    // Each added event goes in front of those with the same time, which gives 0.5, third, second,
    // first, 2.0. The size is asserted because index 4 is read next.
    ASSERT_EQ(5u, clip.GetEvents().size());
    EXPECT_EQ(2.0f, clip.GetEvents()[4].time);
}

TEST_F(AnimationEventTest, AnInactiveGameObjectFiresNothing)
{
    // Takes Record out, so the results below come from FireEvent's own handling and not from
    // Record's constant true.
    SetFireEventFunction(nullptr);
    Orvel::GameObject& inactive = NewGameObject("Sleeping", false);
    AnimationEvent event;
    EXPECT_FALSE(FireEvent(event, inactive.GetComponentAtIndex(0), nullptr, nullptr, nullptr));
    Orvel::GameObject& active = NewGameObject("Awake");
    EXPECT_TRUE(FireEvent(event, active.GetComponentAtIndex(0), nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, event.stateSender);
}

TEST_F(AnimationEventTest, NameTablesTransitionNamesAndFileNames)
{
    TOSVector table;
    const unsigned int key = ProccessString(table, "Idle");
    // Adding a known string returns the same key and leaves the table at one entry; looking up a
    // key that is not there gives an empty string.
    EXPECT_EQ(key, ProccessString(table, "Idle"));
    EXPECT_EQ(1u, table.size());
    EXPECT_EQ(0x7C161A2Bu, key) << "the CRC-32 of \"Idle\"";
    EXPECT_EQ("Idle", FindString(table, key));
    EXPECT_EQ("", FindString(table, key + 1));
    EXPECT_EQ("Walk -> Exit", BuildTransitionName("Walk", ""));
    EXPECT_EQ("Entry -> Exit", BuildTransitionName("", ""));
    EXPECT_EQ("c", FileNameNoExt("a\\b/c.anim"));
    EXPECT_EQ("c.anim", FileName("a\\b/c.anim"));
}

TEST_F(AnimationEventTest, ClipAnimationCutsCurvesAndKeepsTheirHash)
{
    AnimationClip& src = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    AnimationClip& dst = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    src.SetSampleRate(30);
    AnimationCurveTpl<float> curve;
    curve.AddKey(KeyframeTpl<float>(0, 0));
    curve.AddKey(KeyframeTpl<float>(4, 8));
    src.AddFloatCurve(curve, "Body", 23, "m_Value");
    // An arbitrary marker: finding it again in the cut curve shows that the hash was carried over.
    src.GetFloatCurves()[0].hash = 1234;
    AnimationCurveTpl<float> early;
    early.AddKey(KeyframeTpl<float>(0, 0));
    early.AddKey(KeyframeTpl<float>(0.5f, 1));
    src.AddFloatCurve(early, "Early", 23, "m_Value");

    // Cuts the range 1 to 3, larger bound first, and moves it to start at 0. Neither source key,
    // at 0 and 4, lies inside, so the cut makes its own keys at 0 and 2, plus one a frame later,
    // 1/30 at the sample rate of 30.
    ClipAnimation(src, dst, 3, 1, true);
    ASSERT_EQ(1u, dst.GetFloatCurves().size()) << "a curve whose keys all lie before 1 is left out";
    const AnimationClip::FloatCurve& cut = dst.GetFloatCurves()[0];
    EXPECT_EQ("Body", cut.path);
    EXPECT_EQ(1234u, cut.hash);
    EXPECT_EQ(kInternalClamp, cut.curve.m_PreInfinity);
    EXPECT_EQ(kInternalClamp, cut.curve.m_PostInfinity);
    ASSERT_EQ(3, cut.curve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, cut.curve.GetKey(0).time);
    EXPECT_FLOAT_EQ(2.0f, cut.curve.GetKey(1).time);
    EXPECT_FLOAT_EQ(2.0f + 1.0f / 30.0f, cut.curve.GetKey(2).time);

    // The copy replaces what the destination held: appending would give three curves, not two.
    CopyAnimation(src, dst);
    EXPECT_EQ(2u, dst.GetFloatCurves().size());
}
} // namespace
