// The script calls of clips, the legacy Animation component, its states and
// override controllers, with the scripting runtime started: the tables'
// order, the order of the checks and what each raises, events through their
// managed arrays, and the calls that store or answer without the operation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Animation/Tests/AnimationCalls/AnimationCallTestSupport.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Native clips and components come from Clip and AnimationWith, while Event, Events and TypeObject
// build the managed arguments. A script call goes through Call when it should succeed and through
// Invoke when the test wants the raised exception back. Value arguments are passed as pointers to
// the value and reference arguments as the object itself, which is how mono_runtime_invoke takes
// them.
class LegacyAnimationCallTest : public AnimationCallTest
{
protected:
    // Makes a legacy clip whose one position curve moves along x from 0 at time 0 to 1 at time
    // length. The two key times give the clip its range, so Clip("Move", 2.0f) later answers start
    // 0, stop 2 and length 2.
    AnimationClip& Clip(const char* name, float length)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip.SetName(name);
        clip.SetLegacy(true);
        AnimationCurveTpl<Vector3f> curve;
        curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(1, 0, 0)));
        clip.AddPositionCurve(curve, "");
        return clip;
    }
    // Puts the clip into the component's list and also makes it the default clip. Tests build on
    // both: GetClipCount and GetStateCount answer 1, and get_clip answers this clip.
    Animation& AnimationWith(AnimationClip& clip)
    {
        Orvel::GameObject& go = NewGameObject("Animated");
        // The static_cast holds because the class ID passed in is Animation's own.
        Animation& animation = *static_cast<Animation*>(
            AddComponentUnchecked(go, ClassTraits_Animation::kClassID, (MonoScript*)nullptr, nullptr));
        Animation::Clips clips;
        clips.push_back(PPtr<AnimationClip>(&clip));
        animation.SetClips(clips);
        animation.SetClip(PPtr<AnimationClip>(&clip));
        return animation;
    }
    /// A managed event at a time with a function name.
    static MonoObject* Event(float time, const char* function)
    {
        // mono_object_new allocates zeroed memory and runs no constructor, so the constructor has
        // to be run separately to give the other fields their managed defaults.
        MonoObject* event = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AnimationEvent"));
        mono_runtime_object_init(event);
        MonoClass* klass = mono_object_get_class(event);
        // For a value field mono_field_set_value takes the address of the value, but for a
        // reference field it takes the reference itself. Hence &time here and the bare string for
        // the function name.
        mono_field_set_value(event, mono_class_get_field_from_name(klass, "m_Time"), &time);
        mono_field_set_value(event, mono_class_get_field_from_name(klass, "m_FunctionName"), Text(function));
        return event;
    }
    // Builds an AnimationEvent[] in the order given. A nullptr in the vector becomes a null
    // element, which the tests use to reach the per-element check.
    static MonoArray* Events(const std::vector<MonoObject*>& events)
    {
        MonoArray* array =
            mono_array_new(mono_domain_get(), TestClass("OrvelEngine", "AnimationEvent"), (uint32_t)events.size());
        // mono_array_setref stores through the garbage collector's write barrier, which a plain
        // write to a reference element would bypass.
        for (size_t i = 0; i < events.size(); ++i)
            mono_array_setref(array, i, events[i]);
        return array;
    }
    // Wraps a class in its System.Type object, the form in which a script passes a type to
    // SetCurve.
    static MonoObject* TypeObject(MonoClass* klass)
    {
        return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    }
};
}

// RecordRegistration gives the names in the order in which an export function registers them, so
// an index check pins a call's place. One call inserted in the middle shifts the entries behind it
// and fails the pairs that follow.
TEST(LegacyAnimationCallRegistration, TheTablesInOrderEachNameDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportAnimationsBindings);
    // A fatal check, because the pairs below index up to 78 and a shorter list would be read past
    // its end.
    ASSERT_EQ(79u, names.size());
    // The pairs pin both ends of each class's run: 0 to 19 for clips, 20 to 54 for the component
    // and 55 to 78 for states. That is 20 + 35 + 24 = 79 calls.
    const std::pair<size_t, const char*> expected[] = {
        {0, "OrvelEngine.AnimationClip::SampleAnimation"},
        {1, "OrvelEngine.AnimationClip::Internal_CreateAnimationClip"},
        {7, "OrvelEngine.AnimationClip::SetCurve"},
        {19, "OrvelEngine.AnimationClip::GetEventsInternal"},
        {20, "OrvelEngine.Animation::get_clip"},
        {33, "OrvelEngine.Animation::Play"},
        {43, "OrvelEngine.Animation::INTERNAL_CALL_SyncLayer"},
        {54, "OrvelEngine.Animation::INTERNAL_set_localBounds"},
        {55, "OrvelEngine.AnimationState::get_enabled"},
        {73, "OrvelEngine.AnimationState::AddMixingTransform"},
        {78, "OrvelEngine.AnimationState::set_blendMode"},
    };
    for (const auto& entry : expected)
        EXPECT_EQ(entry.second, names[entry.first]) << entry.first;
    const std::vector<std::string> overrides =
        registrationtests::RecordRegistration(&ExportAnimatorOverrideControllerBindings);
    ASSERT_EQ(9u, overrides.size());
    EXPECT_EQ("OrvelEngine.AnimatorOverrideController::Internal_CreateAnimationSet", overrides[0]);
    EXPECT_EQ("OrvelEngine.AnimatorOverrideController::GetOverrideClips", overrides[8]);
    // Both tables are joined so that one loop can check that each registered name has an extern
    // declaration on the managed side.
    std::vector<std::string> all = names;
    all.insert(all.end(), overrides.begin(), overrides.end());
    for (const std::string& name : all)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

// The order of checks is made visible by giving SetCurve two faults at once, a destroyed clip and
// a bad type: the result tells which check ran first. The message tells the null cases apart,
// empty for a missing object and "(null)" for a missing type.
TEST_F(LegacyAnimationCallTest, ClipCallsCheckTheirArgumentsInTheirOwnOrder)
{
    AnimationClip& clip = Clip("Move", 2.0f);
    MonoObject* self = Wrap(&clip);
    float time = 0.5f;
    // Reused by the calls below. The later check that nothing was raised therefore needs Invoke to
    // clear it when a call succeeds.
    MonoObject* exception = nullptr;

    // The game object is tested before the clip.
    Invoke(self, "OrvelEngine.AnimationClip", "SampleAnimation", {nullptr, &time}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("", MessageOf(exception));

    // On a destroyed clip, a null type raises "(null)", and a script type without
    // its script object is reported before the clip is tested.
    AnimationClip& gone = Clip("Gone", 1.0f);
    // The wrapper has to be taken while the clip still exists. After the destruction it stays a
    // valid managed object that no longer leads to a native clip.
    MonoObject* goneWrapper = Wrap(&gone);
    DestroySingleObject(&gone);
    // Null in the three calls below, none of which gets far enough for the curve to matter.
    MonoObject* curve = nullptr;
    Invoke(goneWrapper, "OrvelEngine.AnimationClip", "SetCurve", {Text(""), nullptr, Text("m_Value"), curve}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("(null)", MessageOf(exception));
    // A script class rather than an engine type, so SetCurve needs a script object for it and
    // finds none.
    MonoClass* script = TestClass("Bindings", "Plain");
    ASSERT_NE(nullptr, script);
    LogRecorder log;
    Invoke(goneWrapper, "OrvelEngine.AnimationClip", "SetCurve", {Text(""), TypeObject(script), Text("m_Value"), curve},
           &exception);
    // This failure goes to the log and the call returns normally. Had the destroyed clip been
    // tested first, an exception would show up here.
    EXPECT_EQ(nullptr, exception) << MessageOf(exception);
    EXPECT_EQ(std::vector<std::string>{"The script class couldn't be found"}, log.texts());
    // An engine type passes both type checks, so the call finally reaches the test of the
    // destroyed clip and raises with the empty message.
    MonoClass* transform = TestClass("OrvelEngine", "Transform");
    Invoke(goneWrapper, "OrvelEngine.AnimationClip", "SetCurve",
           {Text(""), TypeObject(transform), Text("m_LocalPosition.x"), curve}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("", MessageOf(exception));

    // The range follows from the curve's keys at 0 and 2: 2 - 0 gives the length.
    EXPECT_FLOAT_EQ(2.0f, Unbox<float>(Call(self, "OrvelEngine.AnimationClip", "get_length")));
    EXPECT_FLOAT_EQ(0.0f, Unbox<float>(Call(self, "OrvelEngine.AnimationClip", "get_startTime")));
    EXPECT_FLOAT_EQ(2.0f, Unbox<float>(Call(self, "OrvelEngine.AnimationClip", "get_stopTime")));
    int wrap = 2;
    Call(self, "OrvelEngine.AnimationClip", "set_wrapMode", {&wrap});
    EXPECT_EQ(2, clip.GetWrapMode());
    // On a clip the bounds that are set can be read back, unlike on the Animation component, whose
    // getter answers zero bounds.
    AABB bounds(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    Call(self, "OrvelEngine.AnimationClip", "INTERNAL_set_localBounds", {&bounds});
    AABB read;
    Call(self, "OrvelEngine.AnimationClip", "INTERNAL_get_localBounds", {&read});
    EXPECT_EQ(Vector3f(4, 5, 6), read.GetExtent());
    EXPECT_TRUE(Unbox<bool>(Call(self, "OrvelEngine.AnimationClip", "get_legacy")));

    // The same wrapper that just answered now has no native clip behind it, so even a plain getter
    // has to raise.
    DestroySingleObject(&clip);
    Invoke(self, "OrvelEngine.AnimationClip", "get_length", {}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("", MessageOf(exception));
}

TEST_F(LegacyAnimationCallTest, EventsGoInAndOutThroughManagedArrays)
{
    AnimationClip& clip = Clip("Move", 1.0f);
    MonoObject* self = Wrap(&clip);
    // A clip without events answers an empty array and not null, so a script can loop over the
    // result without a check.
    MonoArray* none = reinterpret_cast<MonoArray*>(Call(self, "OrvelEngine.AnimationClip", "GetEventsInternal"));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));

    Call(self, "OrvelEngine.AnimationClip", "SetEventsInternal", {Events({Event(0.25f, "Step"), Event(0.75f, "Land")})});
    ASSERT_EQ(2u, clip.GetEvents().size());
    EXPECT_EQ("Land", std::string(clip.GetEvents()[1].functionName.c_str()));
    // Adding appends to the stored events and does not replace them: 2 + 1 = 3.
    Call(self, "OrvelEngine.AnimationClip", "AddEventInternal", {Event(0.5f, "Turn")});
    EXPECT_EQ(3u, clip.GetEvents().size());

    MonoArray* out = reinterpret_cast<MonoArray*>(Call(self, "OrvelEngine.AnimationClip", "GetEventsInternal"));
    ASSERT_EQ(3u, mono_array_length(out));
    MonoObject* first = mono_array_get(out, MonoObject*, 0);
    EXPECT_STREQ("AnimationEvent", mono_class_get_name(mono_object_get_class(first)));
    // Skips the object header, two pointers of 8 bytes on a 64-bit runtime, to reach the fields.
    // MonoAnimationEvent must therefore match the managed field layout. The event at 0.25 comes
    // first whether the order is by time or by insertion.
    EXPECT_EQ(0.25f, reinterpret_cast<MonoAnimationEvent*>(reinterpret_cast<char*>(first) + 16)->time);

    // A null element raises with its index; the clip keeps its events.
    MonoObject* exception = nullptr;
    // Element 0 is good and element 1 is null. The count staying at 3 shows that the good element
    // was not applied on its own.
    Invoke(self, "OrvelEngine.AnimationClip", "SetEventsInternal", {Events({Event(0.1f, "A"), nullptr})}, &exception);
    EXPECT_EQ("Element 1 is null", MessageOf(exception));
    EXPECT_EQ(3u, clip.GetEvents().size());
    Invoke(self, "OrvelEngine.AnimationClip", "AddEventInternal", {nullptr}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));

    // A null array clears them.
    Call(self, "OrvelEngine.AnimationClip", "SetEventsInternal", {nullptr});
    EXPECT_TRUE(clip.GetEvents().empty());
}

TEST_F(LegacyAnimationCallTest, ComponentCallsStoreTheirFlagsAndAnswerWithoutBounds)
{
    AnimationClip& clip = Clip("Move", 2.0f);
    Animation& animation = AnimationWith(clip);
    MonoObject* self = Wrap(&animation);
    // Comparing pointers is enough, as an object that already has a wrapper gives the same one
    // back.
    EXPECT_EQ(Wrap(&clip), Call(self, "OrvelEngine.Animation", "get_clip"));
    EXPECT_EQ(1, Unbox<int>(Call(self, "OrvelEngine.Animation", "GetClipCount")));

    // The culling type and animateOnlyIfVisible are two views of one stored value: type 1 reads as
    // true, and setting the flag to false stores type 0.
    int type = 1;
    Call(self, "OrvelEngine.Animation", "set_cullingType", {&type});
    EXPECT_TRUE(Unbox<bool>(Call(self, "OrvelEngine.Animation", "get_animateOnlyIfVisible")));
    bool flag = false;
    Call(self, "OrvelEngine.Animation", "set_animateOnlyIfVisible", {&flag});
    EXPECT_EQ(0, animation.GetCullingType());
    EXPECT_FALSE(Unbox<bool>(Call(self, "OrvelEngine.Animation", "get_animateOnlyIfVisible")));

    AABB bounds(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    Call(self, "OrvelEngine.Animation", "INTERNAL_set_localBounds", {&bounds});
    // Filled with nines so that the zeros below prove that the getter wrote to it. The bounds set
    // just before do not come back.
    AABB read(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    Call(self, "OrvelEngine.Animation", "INTERNAL_get_localBounds", {&read});
    EXPECT_EQ(Vector3f(0, 0, 0), read.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), read.GetExtent());

    // INTERNAL_CALL forms are static and take the component as their first argument, so the
    // receiver is null. Syncing 3, then 1, then 1 again leaves {1, 3}: sorted and without
    // duplicates.
    int layer = 3;
    Call(nullptr, "OrvelEngine.Animation", "INTERNAL_CALL_SyncLayer", {self, &layer});
    layer = 1;
    Call(nullptr, "OrvelEngine.Animation", "INTERNAL_CALL_SyncLayer", {self, &layer});
    Call(nullptr, "OrvelEngine.Animation", "INTERNAL_CALL_SyncLayer", {self, &layer});
    EXPECT_EQ((std::vector<int>{1, 3}), animation.GetSyncedLayers());

    // AddClip tests self, then the clip.
    MonoObject* exception = nullptr;
    int first = 0, last = 10;
    bool loop = false;
    Invoke(self, "OrvelEngine.Animation", "AddClip", {nullptr, Text("Copy"), &first, &last, &loop}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    // The raising call added nothing, so the clip given at set-up is still the only one.
    EXPECT_EQ(1, animation.GetClipCount());
}

TEST_F(LegacyAnimationCallTest, StatesByIndexAndTheirNormalizedValues)
{
    AnimationClip& clip = Clip("Move", 2.0f);
    Animation& animation = AnimationWith(clip);
    MonoObject* self = Wrap(&animation);
    EXPECT_EQ(1, Unbox<int>(Call(self, "OrvelEngine.Animation", "GetStateCount")));
    // With one state the valid range is just index 0, so -1 and 1 are the nearest values outside
    // it on either side.
    for (int index : {-1, 1})
    {
        MonoObject* exception = nullptr;
        Invoke(self, "OrvelEngine.Animation", "GetStateAtIndex", {&index}, &exception);
        EXPECT_EQ("OrvelException", ExceptionClass(exception)) << index;
        EXPECT_EQ("Animation State out of bounds!", MessageOf(exception)) << index;
    }
    int zero = 0;
    MonoObject* state = Call(self, "OrvelEngine.Animation", "GetStateAtIndex", {&zero});
    ASSERT_NE(nullptr, state);
    // Lookup by index and by name give the same managed object, not two wrappers of one state. An
    // unknown name answers null, whereas an index out of range raises.
    EXPECT_EQ(state, Call(self, "OrvelEngine.Animation", "GetState", {Text("Move")}));
    EXPECT_EQ(nullptr, Call(self, "OrvelEngine.Animation", "GetState", {Text("Missing")}));
    // The managed state keeps its native pointer in an IntPtr field. The reference is borrowed, so
    // it is good only while the component keeps the state.
    AnimationState& native = *ScriptingObjectWithIntPtrField<AnimationState>(state).GetPtr();
    EXPECT_EQ(Wrap(&clip), Call(state, "OrvelEngine.AnimationState", "get_clip"));
    EXPECT_EQ("Move", String(Call(state, "OrvelEngine.AnimationState", "get_name")));
    EXPECT_FLOAT_EQ(2.0f, Unbox<float>(Call(state, "OrvelEngine.AnimationState", "get_length")));

    // Normalized values are scaled by the clip length of 2: speed 1 becomes 2 and time 0.5 becomes
    // 1. The synced speed follows the speed.
    float one = 1.0f;
    Call(state, "OrvelEngine.AnimationState", "set_normalizedSpeed", {&one});
    EXPECT_FLOAT_EQ(2.0f, native.GetSpeed());
    EXPECT_FLOAT_EQ(2.0f, native.GetSyncedSpeed());
    float half = 0.5f;
    Call(state, "OrvelEngine.AnimationState", "set_normalizedTime", {&half});
    EXPECT_FLOAT_EQ(1.0f, Unbox<float>(Call(state, "OrvelEngine.AnimationState", "get_time")));

    // Cleared first, so that the sort-order bit found below can only come from set_layer.
    native.ClearDirtyMask();
    int layer = 2;
    Call(state, "OrvelEngine.AnimationState", "set_layer", {&layer});
    EXPECT_EQ(2, native.GetLayer());
    EXPECT_NE(0u, native.GetDirtyMask() & AnimationState::kDirtySortOrder);
    // Renaming comes last because the lookup above finds the state by its first name, "Move".
    Call(state, "OrvelEngine.AnimationState", "set_name", {Text("Renamed")});
    EXPECT_EQ("Renamed", std::string(native.GetName().c_str()));
}

TEST_F(LegacyAnimationCallTest, AStateWrapperWithoutItsStateRaisesGetRef)
{
    // No constructor is run, so the zeroed object holds a null native pointer, the case these
    // calls have to detect.
    MonoObject* state = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AnimationState"));
    float value = 1.0f;
    // A sample of the call shapes: a bool getter, a setter, a float getter, and getters that
    // return an object and a string.
    const std::pair<const char*, std::vector<void*>> calls[] = {
        {"get_enabled", {}}, {"set_weight", {&value}}, {"get_time", {}}, {"get_clip", {}}, {"get_name", {}},
    };
    for (const auto& call : calls)
    {
        MonoObject* exception = nullptr;
        Invoke(state, "OrvelEngine.AnimationState", call.first, call.second, &exception);
        EXPECT_EQ("GetRef", MessageOf(exception)) << call.first;
    }
}

TEST_F(LegacyAnimationCallTest, OverrideControllerMadeByItsConstructorAnswersForItsClips)
{
    MonoClass* klass = TestClass("OrvelEngine", "AnimatorOverrideController");
    ASSERT_NE(nullptr, klass);
    MonoObject* self = mono_object_new(mono_domain_get(), klass);
    // Running the managed constructor creates the native controller and links it to this wrapper.
    // Until then the wrapper has no cached pointer to read.
    mono_runtime_object_init(self);
    AnimatorOverrideController* native =
        static_cast<AnimatorOverrideController*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
    ASSERT_NE(nullptr, native);
    EXPECT_NE(0, native->GetInstanceID());
    EXPECT_EQ(nullptr, Call(self, "OrvelEngine.AnimatorOverrideController", "get_runtimeAnimatorController"));
    // Passed by address, as a managed bool argument is. With no controller set there is no clip to
    // find, so the answer is null and not an exception.
    bool effective = true;
    EXPECT_EQ(nullptr, Call(self, "OrvelEngine.AnimatorOverrideController", "Internal_GetClipByName",
                            {Text("Nothing"), &effective}));
    MonoArray* originals =
        reinterpret_cast<MonoArray*>(Call(self, "OrvelEngine.AnimatorOverrideController", "GetOriginalClips"));
    ASSERT_NE(nullptr, originals);
    EXPECT_EQ(0u, mono_array_length(originals));

    AnimatorController& controller = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    Call(self, "OrvelEngine.AnimatorOverrideController", "set_runtimeAnimatorController", {Wrap(&controller)});
    EXPECT_EQ(Wrap(&controller), Call(self, "OrvelEngine.AnimatorOverrideController", "get_runtimeAnimatorController"));
    // The controller was made by the managed constructor and not by NewObject, so the test
    // destroys it itself.
    DestroySingleObject(native);
}

TEST_F(LegacyAnimationCallTest, AClipMadeByItsConstructorIsWrappedAndLive)
{
    MonoObject* self = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AnimationClip"));
    mono_runtime_object_init(self);
    AnimationClip* clip = static_cast<AnimationClip*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
    ASSERT_NE(nullptr, clip);
    // Wrapping the native clip gives back the object whose constructor made it, so the link holds
    // in both directions.
    EXPECT_EQ(self, Wrap(clip));
    EXPECT_NE(0, clip->GetInstanceID());
    // Compared exactly, because the call should pass the stored float on unchanged.
    EXPECT_EQ(clip->GetSampleRate(), Unbox<float>(Call(self, "OrvelEngine.AnimationClip", "get_frameRate")));
    DestroySingleObject(clip);
}

TEST_F(LegacyAnimationCallTest, SetCurveOfAnEngineTypeAddsTheCurveAndANullCurveRemovesTheWholeOne)
{
    AnimationClip& clip = Clip("Move", 1.0f);
    MonoObject* self = Wrap(&clip);
    MonoObject* curve = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "AnimationCurve"));
    mono_runtime_object_init(curve);
    // The managed curve owns a native one, reached through its IntPtr field. Keys added to it here
    // are what SetCurve will read from the managed argument.
    AnimationCurve* native = ScriptingObjectWithIntPtrField<AnimationCurve>(curve).GetPtr();
    ASSERT_NE(nullptr, native);
    native->AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    native->AddKey(KeyframeTpl<float>(0.5f, 3.0f));
    MonoObject* transform = TypeObject(TestClass("OrvelEngine", "Transform"));
    Call(self, "OrvelEngine.AnimationClip", "SetCurve", {Text("Child"), transform, Text("m_LocalScale.y"), curve});
    AnimationCurve stored;
    // A curve is looked up by path, class ID, script and property together. For an engine type the
    // script part stays an empty reference.
    ASSERT_TRUE(clip.GetCurve(OrvelStr("Child"), ClassTraits_Transform::kClassID, PPtr<MonoScript>(),
                              OrvelStr("m_LocalScale.y"), &stored));
    EXPECT_EQ(2, stored.GetKeyCount());
    // A transform curve goes as a whole.
    Call(self, "OrvelEngine.AnimationClip", "SetCurve", {Text("Child"), transform, Text("m_LocalScale"), nullptr});
    // Removal names "m_LocalScale" without a component, yet the lookup of ".y", which succeeded
    // before, now fails.
    EXPECT_FALSE(clip.GetCurve(OrvelStr("Child"), ClassTraits_Transform::kClassID, PPtr<MonoScript>(),
                               OrvelStr("m_LocalScale.y"), &stored));
}
