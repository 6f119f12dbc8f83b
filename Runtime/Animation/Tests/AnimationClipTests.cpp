/*
 * Checks the bookkeeping of AnimationClip: its cached time range, its notifications, its teardown
 * order, its sample rate limit and its statistics. The fixture registers message handlers for a
 * receiver class and swaps in a recording callback; both write into static lists that the tests
 * then compare. A clip's data is either legacy curves or a compiled muscle constant, and most
 * queries are tried on both kinds. The last test covers the small predicates for bindings and
 * needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
using OrvelEngine::Animation::GenericBinding;

// The values are twice the times, so a mix-up of time and value would show in a range check.
AnimationCurveTpl<float> FloatCurveKeyedAt(std::initializer_list<float> times)
{
    AnimationCurveTpl<float> curve;
    for (float t : times)
        curve.AddKey(KeyframeTpl<float>(t, t * 2.0f));
    return curve;
}

AnimationCurveTpl<Vector3f> Vector3CurveKeyedAt(std::initializer_list<float> times)
{
    AnimationCurveTpl<Vector3f> curve;
    for (float t : times)
        curve.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(t, 0, 0)));
    return curve;
}

// The defaults describe a plain float curve; a custom type or the object-reference flag turns it
// into another kind for the statistics and predicates.
GenericBinding Binding(int classID, uint32_t attribute, uint8_t customType = 0, uint8_t isPPtr = 0)
{
    GenericBinding binding;
    binding.classID = (uint16_t)classID;
    binding.attribute = attribute;
    binding.customType = customType;
    binding.isPPtrCurve = isPPtr;
    return binding;
}

/// Clips of a test, with a recording user (kDidModifyMotion / kDidDeleteMotion
/// reach a receiver object) and a recording did-modify-clip callback.
class AnimationClipTest : public GameObjectTest
{
protected:
    static constexpr int kReceiverClass = 33;

    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Heard.clear();
        s_Callbacks.clear();
        // The recorders are static and outlast a test, so they are emptied here. s_Detached is not
        // among them; the test that reads it clears it itself.
        s_Unlink.clear();
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kDidModifyMotion, &HearModify, 0);
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kDidDeleteMotion, &HearDelete, 0);
        });
        m_PreviousCallback = gDidModifyClipCallback; // the legacy states' callback, put back afterwards
        AnimationClip::SetDidModifyClipCallback(&RecordCallback);
    }
    void TearDown() override
    {
        // The earlier callback goes back before the base fixture destroys the clips, so those
        // destructions aren't recorded. The message tables are rebuilt last, when the receiver
        // objects no longer need their handlers.
        AnimationClip::SetDidModifyClipCallback(m_PreviousCallback);
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }
    AnimationClip::DidModifyClipCallback* m_PreviousCallback = nullptr;

    // The flag picks the source of the clip's length: a legacy clip uses its curves and events,
    // while one that isn't legacy uses the attached muscle constant.
    AnimationClip& NewClip(bool legacy = true)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetLegacy(legacy);
        return *clip;
    }

    /// A muscle constant in the clip's allocator, with its size field set.
    static kinetra::animation::ClipMuscleConstant& AttachMuscleClip(AnimationClip& clip, uint32_t size = 100)
    {
        // Placement new into the clip's allocator makes the clip the owner: CleanupKinetraData
        // releases the block, and nothing here calls delete.
        void* memory = clip.GetClipAllocator().Allocate(sizeof(kinetra::animation::ClipMuscleConstant), 16);
        auto* constant = new (memory) kinetra::animation::ClipMuscleConstant();
        clip.GetMuscleClip() = constant;
        clip.SetMuscleClipSize(size);
        return *constant;
    }

    static void HearModify(void* receiver, int, MessageData&) { Hear(receiver, "modify"); }
    static void HearDelete(void* receiver, int, MessageData&) { Hear(receiver, "delete"); }
    static void Hear(void* receiver, const char* what)
    {
        Object* object = static_cast<Object*>(receiver);
        // The message is logged before the receiver unlinks itself. It is therefore counted even
        // when it's the last one that the receiver hears.
        s_Heard.push_back(what);
        for (auto& link : s_Unlink)
        {
            if (link.first == object)
                link.second->Clear();
        }
    }
    // Takes the place of the legacy states' callback. A null clip means that the clip is going
    // away and the listed states have to be released; otherwise the call is just recorded.
    static void RecordCallback(AnimationClip* clip, AnimationClip::AnimationStateList& states)
    {
        s_Callbacks.push_back(clip);
        if (clip == nullptr)
        {
            // Detaching: the legacy states lose their clip and leave the list.
            while (!states.empty())
            {
                // The node is stored before it is unlinked, since begin() names another node
                // afterwards. Removing the first node on each pass is also what lets the loop end.
                s_Detached.push_back(&*states.begin());
                states.begin()->RemoveFromList();
            }
        }
    }
    int CountHeard(const char* what) const
    {
        int n = 0;
        for (const std::string& heard : s_Heard)
            n += heard == what ? 1 : 0;
        return n;
    }

    // Static because message handlers and the clip callback are plain function pointers and can't
    // carry a fixture instance.
    static inline std::vector<std::string> s_Heard;
    static inline std::vector<AnimationClip*> s_Callbacks;
    static inline std::vector<ListNode<AnimationState>*> s_Detached;
    static inline std::vector<std::pair<Object*, UserList*> > s_Unlink;
};

TEST_F(AnimationClipTest, RangeAndLengthFollowCurvesObjectCurvesEventsAndTheMuscleClip)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        void (*fill)(AnimationClip&);
        float start, stop;
    };
    // A clip with nothing to measure falls back to 0..1. An object curve holds its last key for
    // one more sample, so a key at 2 with 24 samples a second stops at 2 + 1/24. Events can widen
    // the range on both sides, here from 0..2 to -0.5..4.
    const Case cases[] = {
        {"float curve without keys", [](AnimationClip& c) { c.AddFloatCurve(AnimationCurveTpl<float>(), "", 23, "a"); }, 0, 1},
        {"float curve 0.5..2.5", [](AnimationClip& c) { c.AddFloatCurve(FloatCurveKeyedAt({0.5f, 2.5f}), "", 23, "a"); }, 0.5f, 2.5f},
        {"object curve 0.5, 2 at 24/s",
         [](AnimationClip& c) {
             c.SetSampleRate(24);
             AnimationClip::PPtrCurve& r = c.GetPPtrCurves().push_back_construct();
             r.curve.push_back(PPtrKeyframe(0.5f, PPtr<Object>()));
             r.curve.push_back(PPtrKeyframe(2.0f, PPtr<Object>()));
         },
         0.5f, 2.0f + 1.0f / 24.0f},
        {"object curve 1 at 10/s",
         [](AnimationClip& c) {
             c.SetSampleRate(10);
             c.GetPPtrCurves().push_back_construct().curve.push_back(PPtrKeyframe(1.0f, PPtr<Object>()));
         },
         1.0f, 1.1f},
        {"events outside the curves",
         [](AnimationClip& c) {
             c.AddPositionCurve(Vector3CurveKeyedAt({0, 2}), "");
             AnimationEvent events[2];
             events[0].time = 4;
             events[1].time = -0.5f;
             c.SetRuntimeEvents(events, 2);
         },
         -0.5f, 4},
        {"object curve without keys is skipped",
         [](AnimationClip& c) {
             c.GetPPtrCurves().push_back_construct();
             c.AddScaleCurve(Vector3CurveKeyedAt({1, 3}), "");
         },
         1, 3},
    };
    for (const Case& test : cases)
    {
        AnimationClip& clip = NewClip();
        test.fill(clip);
        // Adding curves directly doesn't reset the cached range, so it is cleared by hand before
        // it is measured.
        clip.ClearCachedRange();
        const AnimationClip::Range range = clip.GetRange();
        EXPECT_FLOAT_EQ(test.start, range.first) << test.name;
        EXPECT_FLOAT_EQ(test.stop, range.second) << test.name;
        // A legacy clip's length is its stop time and not the span: keys at 0.5 and 2.5 give 2.5,
        // not 2.
        EXPECT_FLOAT_EQ(test.stop, clip.GetLength()) << test.name << ": a legacy clip lasts to its stop";
    }

    // The cache survives a new sample rate until the next reset.
    AnimationClip& clip = NewClip();
    clip.GetPPtrCurves().push_back_construct().curve.push_back(PPtrKeyframe(1.0f, PPtr<Object>()));
    clip.SetSampleRate(10);
    // The key at 1 plus one sample of 1/10 gives 1.1. After the rate changes to 12 the cached 1.1
    // is still returned, and just the explicit reset brings 1 + 1/12.
    EXPECT_FLOAT_EQ(1.1f, clip.GetRange().second);
    clip.SetSampleRate(12);
    EXPECT_FLOAT_EQ(1.1f, clip.GetRange().second);
    clip.ClearCachedRange();
    EXPECT_FLOAT_EQ(1.0f + 1.0f / 12.0f, clip.GetRange().second);
    // The pair of plus and minus infinity is the empty range. An infinite start is what later
    // checks use to see that a cached range was reset.
    EXPECT_EQ(inf, AnimationClip::Range(inf, -inf).first);

    // A compiled clip measures its length by the muscle clip.
    AnimationClip& compiled = NewClip(false);
    kinetra::animation::ClipMuscleConstant& constant = AttachMuscleClip(compiled);
    constant.m_StartTime = 0.25f;
    constant.m_StopTime = 1.75f;
    // Here the length is the span from 0.25 to 1.75, so 1.5. That differs from the legacy rule,
    // which would have returned the stop time.
    EXPECT_FLOAT_EQ(1.5f, compiled.GetLength());
    EXPECT_FLOAT_EQ(1.5f, compiled.GetAverageDuration());
}

TEST_F(AnimationClipTest, EveryChangeTellsItsUsersAndStatesAsItsRowSays)
{
    AnimationClip& clip = NewClip();
    Object* animator = NewObject(kReceiverClass);
    Object* controller = NewObject(kReceiverClass);
    // The two users register by different routes, one as an object user and one through a
    // dependency list. Both get the same message, hence the count of 2 in the rows that notify.
    UserList animatorList(animator), dependencies(controller);
    clip.AddObjectUser(animatorList);
    clip.AddSelfToDependencies(dependencies);

    struct Row
    {
        const char* change;
        void (*apply)(AnimationClip&);
        bool compiledFreed;
        int modifyMessages;
        bool rangeReset;
        bool callback;
    };
    // Changes to curves through SetCurve and ClearCurves free the compiled data, while event
    // changes keep it. The rows share one clip and run in order, so names and curves add up; an
    // expectation may not rely on a fresh clip.
    const Row rows[] = {
        {"SetCurve", [](AnimationClip& c) { AnimationCurveTpl<float> k = FloatCurveKeyedAt({0, 1}); c.SetCurve("", 23, PPtr<MonoScript>(), "p", &k, true); }, true, 2, false /* recomputed at once */, true},
        {"ClearCurves", [](AnimationClip& c) { c.ClearCurves(); }, true, 2, true, true},
        {"SetRuntimeEvents", [](AnimationClip& c) { AnimationEvent e; c.SetRuntimeEvents(&e, 1); }, false, 2, true, true},
        {"AddRuntimeEvent", [](AnimationClip& c) { c.AddRuntimeEvent(AnimationEvent()); }, false, 2, true, true},
        {"SetName (new)", [](AnimationClip& c) { c.SetName((std::string(c.GetName()) + "x").c_str()); }, false, 2, false, false},
        {"SetName (same)", [](AnimationClip& c) { c.SetName(c.GetName()); }, false, 0, false, false},
        {"EnsureQuaternionContinuity", [](AnimationClip& c) { c.EnsureQuaternionContinuity(); }, false, 0, false, true},
        {"SetSampleRate", [](AnimationClip& c) { c.SetSampleRate(30); }, false, 0, false, false},
        {"AddFloatCurve", [](AnimationClip& c) { c.AddFloatCurve(FloatCurveKeyedAt({5}), "", 23, "b"); }, false, 0, false, false},
        {"AwakeFromLoad", [](AnimationClip& c) { c.AwakeFromLoad(kDefaultAwakeFromLoad); }, false, 2, true, true},
    };
    for (const Row& row : rows)
    {
        AttachMuscleClip(clip);
        clip.GetBindingConstant().genericBindings.push_back(Binding(4, 1));
        // Fills the cache with a finite range, so that a reset to infinity can be told apart from
        // a range that was simply not computed yet.
        clip.GetRange();
        s_Heard.clear();
        s_Callbacks.clear();

        row.apply(clip);
        EXPECT_EQ(row.compiledFreed, clip.GetRuntimeAsset() == nullptr) << row.change;
        EXPECT_EQ(row.compiledFreed, clip.GetBindingConstant().genericBindings.empty()) << row.change;
        EXPECT_EQ(row.modifyMessages, CountHeard("modify")) << row.change;
        const float inf = std::numeric_limits<float>::infinity();
        // SetCurve does reset the range but measures it again before it returns, so the cached
        // start is finite once more.
        EXPECT_EQ(row.rangeReset, clip.GetCachedRange().first == inf) << row.change;
        EXPECT_EQ(row.callback ? 1u : 0u, s_Callbacks.size()) << row.change;
        if (row.callback && !s_Callbacks.empty())
        {
            EXPECT_EQ(&clip, s_Callbacks[0]) << row.change;
        }
        // Frees what the row left behind, so that the next row can attach a new constant. The
        // check after the loop confirms that no block remains.
        clip.CleanupKinetraData();
    }
    EXPECT_EQ(nullptr, clip.GetClipAllocator().GetFirstBlock());

    // A user that unlinks itself while it is told does not stop the others.
    s_Heard.clear();
    s_Unlink.push_back({controller, &dependencies});
    clip.ClipWasModified();
    // The controller clears its own list while the message is being delivered, and both users are
    // still reached. The second round finds just the animator, so the count is 1.
    EXPECT_EQ(2, CountHeard("modify"));
    s_Heard.clear();
    clip.ClipWasModified();
    EXPECT_EQ(1, CountHeard("modify"));

    // Without a callback nothing is called and nothing fails.
    AnimationClip::SetDidModifyClipCallback(nullptr);
    s_Callbacks.clear();
    clip.ClipWasModified(true);
    EXPECT_TRUE(s_Callbacks.empty());
    // This list is a local that the clip still refers to, so it's unlinked before the function
    // returns.
    animatorList.Clear();
}

TEST_F(AnimationClipTest, DestroyingAClipDetachesItsStatesBeforeTellingItsUsers)
{
    AnimationClip& clip = NewClip();
    Object* animator = NewObject(kReceiverClass);
    UserList users(animator);
    clip.AddObjectUser(users);
    // Bare list nodes are enough here, since the clip and the callback just link and unlink them
    // and don't touch an actual state.
    ListNode<AnimationState> first, second;
    clip.GetAnimationStates().push_back(first);
    clip.GetAnimationStates().push_back(second);
    s_Detached.clear();

    // The callback with a null clip runs before kDidDeleteMotion is heard.
    std::vector<std::string>* heard = &s_Heard;
    // The lambda can't capture, because the setter takes a plain function pointer, so it writes to
    // the static list. Callback and message land in the same list, which makes their relative
    // order visible.
    AnimationClip::SetDidModifyClipCallback([](AnimationClip* c, AnimationClip::AnimationStateList& states) {
        RecordCallback(c, states);
        s_Heard.push_back(c == nullptr ? "detached" : "refreshed");
    });
    clip.MainThreadCleanup();
    EXPECT_EQ((std::vector<std::string>{"detached", "delete"}), *heard);
    EXPECT_EQ(2u, s_Detached.size());
    EXPECT_TRUE(clip.GetAnimationStates().empty());
    EXPECT_FALSE(first.IsInList());
    EXPECT_TRUE(users.empty()) << "the user list is dissolved";

    // Without a callback the states are unlinked all the same.
    AnimationClip::SetDidModifyClipCallback(nullptr);
    // With the callback gone, no "refreshed" entry can appear, so an entry here could only come
    // from a user that is still linked.
    s_Heard.clear();
    clip.ClipWasModified();
    EXPECT_TRUE(s_Heard.empty()) << "no user hears the clip any more";

    AnimationClip& other = NewClip();
    // The node can be reused because the first cleanup unlinked it. This time the clip has to
    // empty the list itself.
    other.GetAnimationStates().push_back(first);
    other.MainThreadCleanup();
    EXPECT_FALSE(first.IsInList());
}

TEST_F(AnimationClipTest, SampleRateBelowTheLimitIsRefusedWithALogMessage)
{
    AnimationClip& clip = NewClip();
    {
        LogCapture log;
        clip.SetSampleRate(0.000009f);
        // Both values are below the limit and leave the rate at its default of 60. The limit
        // itself, 0.00001, is accepted and logs nothing.
        clip.SetSampleRate(0);
        EXPECT_EQ(2, log.Count("Framerate of 0 or less is not allowed"));
        EXPECT_TRUE(log.AllModesAre(4));
    }
    EXPECT_FLOAT_EQ(60.0f, clip.GetSampleRate());
    LogCapture log;
    clip.SetSampleRate(0.00001f);
    EXPECT_FLOAT_EQ(0.00001f, clip.GetSampleRate());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(AnimationClipTest, StatsCountBindingsByKindAndHumanMotionLooksAtMusclesAboveThirteen)
{
    AnimationClip& clip = NewClip(false);
    // Without a muscle constant the statistics are zero, even for a clip that isn't legacy.
    AnimationClipStats stats;
    clip.GetStats(stats);
    EXPECT_EQ(0u, stats.totalCurves);

    AttachMuscleClip(clip, 321);
    auto& bindings = clip.GetBindingConstant().genericBindings;
    bindings.push_back(Binding(4, 1));
    bindings.push_back(Binding(224, 1));
    bindings.push_back(Binding(23, 77, 21, 1));
    bindings.push_back(Binding(95, 20, OrvelEngine::Animation::kBindMuscle));
    clip.GetStats(stats);
    EXPECT_EQ(321u, stats.size);
    EXPECT_EQ(1u, stats.positionCurves);
    EXPECT_EQ(1u, stats.genericCurves);
    EXPECT_EQ(1u, stats.pptrCurves);
    EXPECT_EQ(1u, stats.muscleCurves);
    // The position binding counts as three curves and the generic, object and muscle bindings as
    // one each: 3 + 1 + 1 + 1 = 6.
    EXPECT_EQ(6u, stats.totalCurves);
    EXPECT_EQ(0u, stats.quaternionCurves);

    // With the size 0 only zeros, yet the muscle queries still read the constant.
    clip.GetMuscleClip()->m_LoopTime = true;
    clip.SetMuscleClipSize(0);
    clip.GetStats(stats);
    EXPECT_EQ(0u, stats.totalCurves);
    // A size of 0 hides the constant from GetRuntimeAsset, but GetMuscleClip still returns it. The
    // queries below go through the pointer, so they keep their answers.
    EXPECT_EQ(nullptr, clip.GetRuntimeAsset());
    EXPECT_TRUE(clip.IsLooping());
    EXPECT_TRUE(clip.IsHumanMotion()) << "a class-95 binding with a muscle clip";

    struct Case
    {
        const char* attribute;
        int classID;
        bool human;
    };
    // A legacy clip is judged by its curves: the class has to be 95 and the attribute a muscle
    // whose index is above 13. The pair at 13 and 14 pins that border; an unknown name or another
    // class doesn't count.
    const Case cases[] = {
        {"RootT.x", 95, false},          {"RootQ.w", 95, false}, // index 13
        {"LeftFootT.x", 95, true},       // index 14
        {"Spine Front-Back", 95, true},  {"Spine Front-Back", 114, false},
        {"Not A Muscle", 95, false},
    };
    for (const Case& test : cases)
    {
        AnimationClip& legacy = NewClip();
        legacy.AddFloatCurve(FloatCurveKeyedAt({0}), "", test.classID, test.attribute);
        EXPECT_EQ(test.human, legacy.IsHumanMotion()) << test.attribute << " " << test.classID;
    }

    kinetra::animation::ClipMuscleConstant& constant = *clip.GetMuscleClip();
    constant.m_AverageSpeed = math::_float4(0, 0, 3, 0);
    constant.m_AverageAngularSpeed = 2;
    // The average speed has the length 3 and the angular speed is 2; the apparent speed is their
    // product, 6.
    EXPECT_FLOAT_EQ(6.0f, clip.GetApparentSpeed());
    EXPECT_FLOAT_EQ(3.0f, clip.GetAverageSpeed().z);

    dynamic_array<PPtr<AnimationClip> > clips = clip.GetAnimationClips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(clip.GetInstanceID(), clips[0].GetInstanceID());

    clip.CleanupKinetraData();
    EXPECT_EQ(nullptr, clip.GetMuscleClip());
    EXPECT_EQ(nullptr, clip.GetClipAllocator().GetFirstBlock());
    // Capacity and not just size has to be 0, so the binding array gives its memory back as well.
    // With the constant gone, the queries return false or 0 and don't read through the null
    // pointer.
    EXPECT_EQ(0u, clip.GetBindingConstant().genericBindings.capacity());
    EXPECT_FALSE(clip.IsLooping());
    EXPECT_EQ(0.0f, clip.GetApparentSpeed());
}

TEST(GenericBindingTest, PredicatesAndCurveCounts)
{
    // The count depends on the attribute: 2 stands for four components, 1, 3 and 4 for three, and
    // other values, including large hashes, for a single curve.
    EXPECT_EQ(4, OrvelEngine::Animation::GetCurveCountForBindingType(2));
    for (uint32_t attribute : {1u, 3u, 4u})
        EXPECT_EQ(3, OrvelEngine::Animation::GetCurveCountForBindingType(attribute));
    for (uint32_t attribute : {0u, 5u, 0xDEADBEEFu})
        EXPECT_EQ(1, OrvelEngine::Animation::GetCurveCountForBindingType(attribute));
    EXPECT_TRUE(OrvelEngine::Animation::IsMuscleBinding(Binding(95, 3, 8)));
    // Class and custom type both have to match. Class 95 without the type fails, and so does the
    // type on class 4.
    EXPECT_FALSE(OrvelEngine::Animation::IsMuscleBinding(Binding(95, 3, 0)));
    EXPECT_FALSE(OrvelEngine::Animation::IsMuscleBinding(Binding(4, 3, 8)));
    EXPECT_TRUE(OrvelEngine::Animation::IsPPtrAnimation(Binding(212, 3, 23, 1)));
    EXPECT_TRUE(OrvelEngine::Animation::IsTransformType(224));
    EXPECT_FALSE(OrvelEngine::Animation::IsTransformType(1));
}
} // namespace
