// The animation playables' internal calls as scripts make them, with the
// scripting runtime started: the four groups' order, the clip playable's
// accessors, the "GetRef" rule, and the controller playable's state, layer
// and parameter calls with their warnings.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>
#include <zlib.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/ScriptingBindings/Animation/Tests/AnimationCalls/AnimationCallTestSupport.h"

namespace
{
const char kDirector[] = "OrvelEngine.Experimental.Director";

// The helpers here hide the base versions of the same name and put the Director namespace in
// front, so tests pass only the short class name, such as "AnimationClipPlayable".
class AnimationPlayableCallTest : public AnimationCallTest
{
protected:
    static MonoObject* Call(MonoObject* self, const char* type, const char* method, std::vector<void*> arguments = {})
    {
        return AnimationCallTest::Call(self, (std::string(kDirector) + "." + type).c_str(), method, std::move(arguments));
    }
    static MonoObject* Invoke(MonoObject* self, const char* type, const char* method, std::vector<void*> arguments,
                              MonoObject** exception)
    {
        return AnimationCallTest::Invoke(self, (std::string(kDirector) + "." + type).c_str(), method,
                                         std::move(arguments), exception);
    }
    // Shorthand for calls on the controller playable. It goes through Call, so an exception fails
    // the test; a null self serves for static methods.
    static MonoObject* Controller(MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        return Call(self, "AnimatorControllerPlayable", method, std::move(arguments));
    }
    static MonoObject* CallOverload(MonoObject* self, const char* signature, std::vector<void*> arguments)
    {
        return AnimationCallTest::CallOverload(self, "OrvelEngine.Experimental.Director.AnimatorControllerPlayable",
                                               signature, std::move(arguments));
    }

    /// A managed playable made by its constructor (of one argument, or none).
    MonoObject* Construct(const char* type, MonoObject* argument, bool withArgument)
    {
        MonoClass* klass = TestClass(kDirector, type);
        EXPECT_NE(nullptr, klass) << type;
        if (klass == nullptr)
            return nullptr;
        // Mono only allocates the object here and runs no constructor, so the engine playable does
        // not exist until the invoke below.
        MonoObject* self = mono_object_new(mono_domain_get(), klass);
        std::vector<void*> arguments;
        // The flag keeps "no argument" apart from "a null argument": a null clip or controller
        // must still select the constructor with one parameter.
        if (withArgument)
            arguments.push_back(argument);
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", (int)arguments.size());
        EXPECT_NE(nullptr, constructor) << type;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, self, arguments.data(), &exception);
        EXPECT_EQ(nullptr, exception) << MessageOf(exception);
        // The constructor leaves the engine pointer in the managed object. Recording it lets
        // TearDown schedule the playable; when it is null there is nothing to release.
        if (Playable* playable = ScriptingObjectWithIntPtrField<Playable>(self).GetPtr())
            m_Playables.push_back(playable);
        return self;
    }

    /// The rig's two-state controller ("Rest", "Raise", float "Lift") over two compiled clips.
    AnimatorController& RigController()
    {
        AnimationClip& rest = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        AnimationClip& raise = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        AnimatorRigFixture::CompileTurn(rest, "Shoulder/Arm", 45.0f, true);
        AnimatorRigFixture::CompileTurn(raise, "Shoulder", 90.0f, false);
        AnimatorController& controller = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        // The order of the clips matters to the caller: the resting clip comes first and the
        // raising clip second, matching the two states.
        AnimatorRigFixture::FillController(controller, {&rest, &raise});
        return controller;
    }

    static AnimatorControllerPlayable& Engine(MonoObject* self)
    {
        // GetRef raises on a missing engine object where GetPtr gives null. The cast is unchecked,
        // so self must be a managed AnimatorControllerPlayable.
        return static_cast<AnimatorControllerPlayable&>(ScriptingObjectWithIntPtrField<Playable>(self).GetRef());
    }

    // The unsigned checksum is cast to int because scripts see hashes as signed. For "Lift" the
    // checksum 3545215282 becomes 3545215282 - 4294967296 = -749752014.
    static int Hash(const char* text) { return (int)crc32(0, reinterpret_cast<const Bytef*>(text), (uInt)strlen(text)); }

};
}

TEST(AnimationPlayableCallRegistration, TheFourGroupsInOrderEachNameDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::string prefix = "OrvelEngine.Experimental.Director.";
    struct Group
    {
        void (*registration)();
        size_t count;
        // Pairs of a position in the registration order and the name expected there, without the
        // namespace prefix.
        std::vector<std::pair<size_t, std::string>> samples;
    };
    // The counts pin the size of each group, so adding or removing a call means changing the
    // number here and any sample index behind it. Only chosen positions of the controller group
    // are named; the others are covered by the count and the declaration check.
    const Group groups[] = {
        {&ExportAnimationPlayableBindings, 1, {{0, "AnimationPlayable::InstantiateEnginePlayable"}}},
        {&ExportAnimationMixerPlayableBindings, 1, {{0, "AnimationMixerPlayable::InstantiateEnginePlayable"}}},
        {&ExportAnimationClipPlayableBindings,
         4,
         {{0, "AnimationClipPlayable::InstantiateEnginePlayable"},
          {1, "AnimationClipPlayable::get_clip"},
          {2, "AnimationClipPlayable::get_speed"},
          {3, "AnimationClipPlayable::set_speed"}}},
        {&ExportAnimatorControllerPlayableBindings,
         40,
         {{0, "AnimatorControllerPlayable::InstantiateEnginePlayable"},
          {1, "AnimatorControllerPlayable::get_animatorController"},
          {9, "AnimatorControllerPlayable::GetAnimatorTransitionInfo"},
          {12, "AnimatorControllerPlayable::ResolveHash"},
          {15, "AnimatorControllerPlayable::get_parameters"},
          {16, "AnimatorControllerPlayable::StringToHash"},
          {17, "AnimatorControllerPlayable::CrossFadeInFixedTime"},
          {21, "AnimatorControllerPlayable::HasState"},
          {22, "AnimatorControllerPlayable::SetFloatString"},
          {37, "AnimatorControllerPlayable::ResetTriggerID"},
          {39, "AnimatorControllerPlayable::IsParameterControlledByCurveID"}}},
    };
    for (const Group& group : groups)
    {
        const std::vector<std::string> names = registrationtests::RecordRegistration(group.registration);
        // Has to be fatal, because the samples below index into names; the highest one, 39, needs
        // all 40 entries.
        ASSERT_EQ(group.count, names.size());
        for (const auto& sample : group.samples)
            EXPECT_EQ(prefix + sample.second, names[sample.first]) << sample.first;
        // Covers the names that have no sample too: each registered name must match an internal
        // call that the managed side declares.
        for (const std::string& name : names)
            EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
    }
}

TEST_F(AnimationPlayableCallTest, ClipPlayableSpeedStartsAtOneTakesAnyValueAndKeepsItsClip)
{
    // A null clip is allowed: the constructor still makes an engine playable, so the accessors
    // below answer instead of raising.
    MonoObject* none = Construct("AnimationClipPlayable", nullptr, true);
    ASSERT_NE(nullptr, ScriptingObjectWithIntPtrField<Playable>(none).GetPtr());
    EXPECT_EQ(nullptr, Call(none, "AnimationClipPlayable", "get_clip"));
    EXPECT_EQ(1.0f, Unbox<float>(Call(none, "AnimationClipPlayable", "get_speed")));
    // A negative speed must come back unchanged, which shows that the setter neither clamps it nor
    // takes its absolute value.
    float speed = -2.0f;
    Call(none, "AnimationClipPlayable", "set_speed", {&speed});
    EXPECT_EQ(-2.0f, Unbox<float>(Call(none, "AnimationClipPlayable", "get_speed")));

    AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    MonoObject* playing = Construct("AnimationClipPlayable", Wrap(&clip), true);
    // Compared by pointer: wrapping the clip again and asking the playable for it must both give
    // the same managed object.
    EXPECT_EQ(Wrap(&clip), Call(playing, "AnimationClipPlayable", "get_clip"));
    AnimationClipPlayable* engine =
        static_cast<AnimationClipPlayable*>(ScriptingObjectWithIntPtrField<Playable>(playing).GetPtr());
    EXPECT_EQ(&clip, engine->GetClip());
    // The engine playable is bound to its managed object.
    EXPECT_EQ(playing, Playable::GetScriptInstance(engine));
}

TEST_F(AnimationPlayableCallTest, MixerAndBasePlayablesAreMadeByTheirConstructors)
{
    for (const char* type : {"AnimationPlayable", "AnimationMixerPlayable"})
    {
        MonoObject* self = Construct(type, nullptr, false);
        Playable* playable = ScriptingObjectWithIntPtrField<Playable>(self).GetPtr();
        ASSERT_NE(nullptr, playable) << type;
        EXPECT_EQ(self, Playable::GetScriptInstance(playable));
        // The cast is valid for both types in the loop, as each is an AnimationPlayable.
        // Construction alone must not allocate the playable.
        EXPECT_FALSE(static_cast<AnimationPlayable*>(playable)->IsAllocated());
    }
    MonoObject* mixer = Construct("AnimationMixerPlayable", nullptr, false);
    // The loop's checks would also pass if the mixer's constructor made a plain AnimationPlayable;
    // the dynamic cast tells the two apart.
    EXPECT_NE(nullptr, dynamic_cast<AnimationMixerPlayable*>(ScriptingObjectWithIntPtrField<Playable>(mixer).GetPtr()));
}

TEST_F(AnimationPlayableCallTest, EveryCallOnAPlayableWithoutItsEngineObjectRaisesGetRef)
{
    // Allocated without running a constructor, so both objects hold no engine pointer. That is the
    // state each call in the table must detect.
    MonoObject* clip = mono_object_new(mono_domain_get(), TestClass(kDirector, "AnimationClipPlayable"));
    MonoObject* controller = mono_object_new(mono_domain_get(), TestClass(kDirector, "AnimatorControllerPlayable"));
    int layer = 0;
    int id = 7;
    float value = 1.0f;
    bool flag = true;
    MonoString* name = Text("Lift");
    struct Case
    {
        MonoObject* self;
        const char* type;
        const char* method;
        std::vector<void*> arguments;
    };
    // Numbers and flags are passed by address and the string as the object itself, following
    // Mono's calling rule. The locals above must therefore outlive the loop. Each row needs as
    // many arguments as the managed method has parameters, since that count is part of the lookup.
    const Case cases[] = {
        {clip, "AnimationClipPlayable", "get_clip", {}},
        {clip, "AnimationClipPlayable", "get_speed", {}},
        {clip, "AnimationClipPlayable", "set_speed", {&value}},
        {controller, "AnimatorControllerPlayable", "get_animatorController", {}},
        {controller, "AnimatorControllerPlayable", "get_layerCount", {}},
        {controller, "AnimatorControllerPlayable", "GetLayerName", {&layer}},
        {controller, "AnimatorControllerPlayable", "GetLayerIndex", {name}},
        {controller, "AnimatorControllerPlayable", "GetLayerWeight", {&layer}},
        {controller, "AnimatorControllerPlayable", "SetLayerWeight", {&layer, &value}},
        {controller, "AnimatorControllerPlayable", "GetCurrentAnimatorStateInfo", {&layer}},
        {controller, "AnimatorControllerPlayable", "GetNextAnimatorStateInfo", {&layer}},
        {controller, "AnimatorControllerPlayable", "GetAnimatorTransitionInfo", {&layer}},
        {controller, "AnimatorControllerPlayable", "GetCurrentAnimatorClipInfo", {&layer}},
        {controller, "AnimatorControllerPlayable", "GetNextAnimatorClipInfo", {&layer}},
        {controller, "AnimatorControllerPlayable", "ResolveHash", {&id}},
        {controller, "AnimatorControllerPlayable", "IsInTransition", {&layer}},
        {controller, "AnimatorControllerPlayable", "get_parameterCount", {}},
        {controller, "AnimatorControllerPlayable", "get_parameters", {}},
        {controller, "AnimatorControllerPlayable", "HasState", {&layer, &id}},
        {controller, "AnimatorControllerPlayable", "SetFloatString", {name, &value}},
        {controller, "AnimatorControllerPlayable", "SetFloatID", {&id, &value}},
        {controller, "AnimatorControllerPlayable", "GetFloatString", {name}},
        {controller, "AnimatorControllerPlayable", "GetFloatID", {&id}},
        {controller, "AnimatorControllerPlayable", "SetBoolString", {name, &flag}},
        {controller, "AnimatorControllerPlayable", "GetBoolID", {&id}},
        {controller, "AnimatorControllerPlayable", "SetIntegerID", {&id, &id}},
        {controller, "AnimatorControllerPlayable", "GetIntegerString", {name}},
        {controller, "AnimatorControllerPlayable", "SetTriggerString", {name}},
        {controller, "AnimatorControllerPlayable", "ResetTriggerID", {&id}},
        {controller, "AnimatorControllerPlayable", "IsParameterControlledByCurveString", {name}},
    };
    // Records from here on, so the last check can show that the calls raise without also writing a
    // warning.
    LogRecorder log;
    for (const Case& entry : cases)
    {
        MonoObject* exception = nullptr;
        Invoke(entry.self, entry.type, entry.method, entry.arguments, &exception);
        // Fatal, because the next line reads the class of the exception and needs one to exist.
        ASSERT_NE(nullptr, exception) << entry.method;
        EXPECT_STREQ("NullReferenceException", mono_class_get_name(mono_object_get_class(exception))) << entry.method;
        EXPECT_EQ("GetRef", MessageOf(exception)) << entry.method;
    }
    int hash = 5;
    float time = 0.0f;
    MonoObject* exception = nullptr;
    // Play is chosen by its signature, because a name and an argument count say nothing about
    // whether the state is given as a hash or as a string.
    InvokeOverload(controller, "OrvelEngine.Experimental.Director.AnimatorControllerPlayable", "Play(int,int,single)",
                   {&hash, &layer, &time}, &exception);
    EXPECT_EQ("GetRef", MessageOf(exception));
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(AnimationPlayableCallTest, ParametersByNameAndByHashReachTheSameValueAndFailuresWarn)
{
    AnimatorController& controller = RigController();
    MonoObject* self = Construct("AnimatorControllerPlayable", Wrap(&controller), true);
    EXPECT_EQ(Wrap(&controller), Controller(self, "get_animatorController"));

    MonoString* lift = Text("Lift");
    int hash = Unbox<int>(Controller(self, "StringToHash", {lift}));
    EXPECT_EQ(Hash("Lift"), hash);
    // The fixed number guards the hash itself. The line above only shows that the script call and
    // the local helper agree.
    EXPECT_EQ(-749752014, hash);

    LogRecorder log;
    float value = 0.7f;
    Controller(self, "SetFloatString", {lift, &value});
    // Written by name and read by hash, then the other way round with 0.2. The different second
    // value shows that the second write arrived and the first was not simply read again.
    EXPECT_FLOAT_EQ(0.7f, Unbox<float>(Controller(self, "GetFloatID", {&hash})));
    value = 0.2f;
    Controller(self, "SetFloatID", {&hash, &value});
    EXPECT_FLOAT_EQ(0.2f, Unbox<float>(Controller(self, "GetFloatString", {lift})));
    EXPECT_FALSE(Unbox<bool>(Controller(self, "IsParameterControlledByCurveString", {lift})));
    EXPECT_TRUE(log.texts().empty());

    MonoString* nope = Text("Nope");
    value = 1.0f;
    Controller(self, "SetFloatString", {nope, &value});
    // Fatal, since the checks below read entry 0. One failed write must give exactly one warning.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Parameter 'Nope' does not exist.", log.entries()[0].text);
    // The warning carries the instance ID of the controller asset, since the playable is not the
    // object it is reported against.
    EXPECT_EQ(controller.GetInstanceID(), log.entries()[0].instanceID);
    // Only this bit of the mode is checked; the other bits may change without failing the test.
    EXPECT_NE(0, log.entries()[0].mode & 512);
    log.clear();
    // A failed read warns just as a failed write does and falls back to zero.
    EXPECT_EQ(0.0f, Unbox<float>(Controller(self, "GetFloatString", {nope})));
    EXPECT_EQ(std::vector<std::string>{"Parameter 'Nope' does not exist."}, log.texts());
    log.clear();

    // A float read as a bool has another type; an ID no parameter has is named by its hash.
    EXPECT_FALSE(Unbox<bool>(Controller(self, "GetBoolString", {lift})));
    // With only a hash there is no name to report, so the message shows the number in decimal:
    // 12345 gives 'Hash 12345'.
    int unknown = 12345;
    EXPECT_EQ(0, Unbox<int>(Controller(self, "GetIntegerID", {&unknown})));
    // The order of the texts follows the order of the two calls, the type mismatch first and the
    // unknown hash second.
    EXPECT_EQ((std::vector<std::string>{"Parameter type 'Lift' does not match.", "Parameter 'Hash 12345' does not exist."}),
              log.texts());
}

TEST_F(AnimationPlayableCallTest, APlayableWithoutControllerWarnsThatItIsNotInitialized)
{
    // The engine playable exists here and only the controller is missing. The calls therefore get
    // past the GetRef check and must deal with the missing controller themselves.
    MonoObject* self = Construct("AnimatorControllerPlayable", nullptr, true);
    LogRecorder log;
    float value = 1.0f;
    MonoString* lift = Text("Lift");
    Controller(self, "SetFloatString", {lift, &value});
    EXPECT_EQ(0.0f, Unbox<float>(Controller(self, "GetFloatString", {lift})));
    // One warning for the write and one for the read; the read still returns 0.
    EXPECT_EQ((std::vector<std::string>{"Animator has not been initialized.", "Animator has not been initialized."}),
              log.texts());
    log.clear();
    // Unlike the parameter calls above, the count and list queries answer zero or empty without a
    // warning, which the last check of the test confirms.
    EXPECT_EQ(0, Unbox<int>(Controller(self, "get_layerCount")));
    EXPECT_EQ(0, Unbox<int>(Controller(self, "get_parameterCount")));
    MonoArray* parameters = reinterpret_cast<MonoArray*>(Controller(self, "get_parameters"));
    // Scripts get an array of length 0, not null, so they can loop over the result without a
    // check.
    ASSERT_NE(nullptr, parameters);
    EXPECT_EQ(0u, mono_array_length(parameters));
    int layer = 0;
    MonoArray* clips = reinterpret_cast<MonoArray*>(Controller(self, "GetCurrentAnimatorClipInfo", {&layer}));
    ASSERT_NE(nullptr, clips);
    EXPECT_EQ(0u, mono_array_length(clips));
    EXPECT_EQ(nullptr, Controller(self, "get_animatorController"));
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(AnimationPlayableCallTest, StringToHashAgreesWithTheChecksumOfTheUtf8Bytes)
{
    // "Größe" has 5 characters but 7 UTF-8 bytes, as ö and ß take two each. Hashing UTF-16 units
    // or Latin-1 bytes would give another value, which plain ASCII texts show less clearly.
    const char* const texts[] = {"", "Lift", "Größe", "Base Layer.Raise"};
    for (const char* text : texts)
        EXPECT_EQ(Hash(text), Unbox<int>(Controller(nullptr, "StringToHash", {Text(text)}))) << text;
    EXPECT_EQ(-1804693483, Unbox<int>(Controller(nullptr, "StringToHash", {Text("Größe")})));
    // A null string hashes to 0 and raises nothing, since Call would fail the test on an
    // exception.
    EXPECT_EQ(0, Unbox<int>(Controller(nullptr, "StringToHash", {nullptr})));
}

TEST_F(AnimationPlayableCallTest, LayersStatesAndParametersOfTheRunningController)
{
    AnimatorController& controller = RigController();
    MonoObject* self = Construct("AnimatorControllerPlayable", Wrap(&controller), true);
    EXPECT_EQ(1, Unbox<int>(Controller(self, "get_layerCount")));
    int layer = 0;
    EXPECT_EQ("Base Layer", MonoStringToCpp(reinterpret_cast<MonoString*>(Controller(self, "GetLayerName", {&layer}))));
    EXPECT_EQ(0, Unbox<int>(Controller(self, "GetLayerIndex", {Text("Base Layer")})));
    // An unknown layer name is an ordinary answer of -1 and not an exception.
    EXPECT_EQ(-1, Unbox<int>(Controller(self, "GetLayerIndex", {Text("Other")})));
    // The full path joins the layer and state names with a dot. ResolveHash turns this hash back
    // into the text, so the controller must know the path.
    int restPath = Hash("Base Layer.Rest");
    EXPECT_EQ("Base Layer.Rest", MonoStringToCpp(reinterpret_cast<MonoString*>(Controller(self, "ResolveHash", {&restPath}))));

    // Nothing has evaluated the graph yet, so this shows that the controller already stands in
    // "Rest" once it is constructed.
    AnimatorStateInfo current = Unbox<AnimatorStateInfo>(Controller(self, "GetCurrentAnimatorStateInfo", {&layer}));
    // nameHash covers the state name alone and fullPathHash the name with its layer, so the two
    // differ for the same state.
    EXPECT_EQ(Hash("Rest"), current.nameHash);
    EXPECT_EQ(restPath, current.fullPathHash);
    AnimatorStateInfo next = Unbox<AnimatorStateInfo>(Controller(self, "GetNextAnimatorStateInfo", {&layer}));
    // Without a transition there is no next state, and the call returns zeroed info instead of
    // raising. The transition info below behaves the same way.
    EXPECT_EQ(0, next.nameHash);
    EXPECT_EQ(0.0f, next.length);
    AnimatorTransitionInfo transition =
        Unbox<AnimatorTransitionInfo>(Controller(self, "GetAnimatorTransitionInfo", {&layer}));
    EXPECT_EQ(0, transition.fullPathHash);
    EXPECT_FALSE(Unbox<bool>(Controller(self, "IsInTransition", {&layer})));
    int raise = Hash("Raise");
    // HasState is given the hash of the short name here, without the "Base Layer." prefix.
    EXPECT_TRUE(Unbox<bool>(Controller(self, "HasState", {&layer, &raise})));

    EXPECT_EQ(1, Unbox<int>(Controller(self, "get_parameterCount")));
    MonoArray* parameters = reinterpret_cast<MonoArray*>(Controller(self, "get_parameters"));
    ASSERT_EQ(1u, mono_array_length(parameters));
    MonoObject* parameter = mono_array_get(parameters, MonoObject*, 0);
    ASSERT_NE(nullptr, parameter);
    EXPECT_STREQ("AnimatorControllerParameter", mono_class_get_name(mono_object_get_class(parameter)));
    // Skips the object header, two pointers or 16 bytes in a 64-bit process, to reach the first
    // managed field. The struct must list its fields in the same order and sizes as the managed
    // class.
    const MonoAnimatorControllerParameter& fields =
        *reinterpret_cast<const MonoAnimatorControllerParameter*>(reinterpret_cast<char*>(parameter) + 16);
    EXPECT_EQ("Lift", MonoStringToCpp(fields.m_Name));
    // "Lift" is the rig's float parameter, and the float type is reported as 1. The default fields
    // of the other types stay zero.
    EXPECT_EQ(1, fields.m_Type);
    EXPECT_EQ(0.0f, fields.m_DefaultFloat);
    EXPECT_EQ(0, fields.m_DefaultInt);
    EXPECT_EQ(0, fields.m_DefaultBool);

    LogRecorder log;
    float weight = 0.5f;
    // The controller has one layer, so 0 is the only valid index. Reading layer 3 gives weight 0
    // and a warning that names the index.
    int bad = 3;
    EXPECT_EQ(0.0f, Unbox<float>(Controller(self, "GetLayerWeight", {&bad})));
    Controller(self, "SetLayerWeight", {&layer, &weight});
    // Exactly one text: the bad read warned, while setting the weight of the valid layer 0 added
    // nothing.
    EXPECT_EQ(std::vector<std::string>{"Invalid Layer Index '3'"}, log.texts());
}

TEST_F(AnimationPlayableCallTest, PlayAndCrossFadeReorderTheirArgumentsIntoTheLayersRequest)
{
    AnimatorController& controller = RigController();
    MonoObject* self = Construct("AnimatorControllerPlayable", Wrap(&controller), true);
    // A reference into the playable's own memory, not a copy, so each script call below shows up
    // in it without fetching it again.
    const kinetra::animation::ControllerInput& input = *Engine(self).GetMemory().m_ControllerInput;
    // Entry 0 belongs to layer 0, the layer passed in each call.
    const kinetra::statemachine::GotoStateInfo& request = input.m_GotoStateInfos[0];
    struct Case
    {
        const char* method;
        bool crossFade;
        float duration;
        float time;
        bool fixed;
        float expectedNormalized;
        float expectedFixed;
    };
    // Each row gives the managed arguments and where they must land. CrossFade with duration 0.3
    // and time 0.1 must store 0.3 as the transition duration and 0.1 as the normalized time.
    // CrossFadeInFixedTime with 0.25 and 0.4 must store 0.4 as seconds and leave the normalized
    // time at 0.
    const Case cases[] = {
        {"CrossFade", true, 0.3f, 0.1f, false, 0.1f, 0.0f},
        {"Play", false, 0.0f, 0.6f, false, 0.6f, 0.0f},
        {"CrossFadeInFixedTime", true, 0.25f, 0.4f, true, 0.0f, 0.4f},
        {"PlayInFixedTime", false, 0.0f, 0.5f, true, 0.0f, 0.5f},
    };
    int raise = Hash("Raise");
    int layer = 0;
    for (const Case& entry : cases)
    {
        float duration = entry.duration;
        float time = entry.time;
        // The cross-fade calls take the duration before the layer, while the play calls have no
        // duration at all, so the two need different signatures and argument lists.
        if (entry.crossFade)
            CallOverload(self, (std::string(entry.method) + "(int,single,int,single)").c_str(),
                         {&raise, &duration, &layer, &time});
        else
            CallOverload(self, (std::string(entry.method) + "(int,int,single)").c_str(), {&raise, &layer, &time});
        // The managed side passes a signed hash and the request stores it unsigned; the cast keeps
        // the same bits.
        EXPECT_EQ((uint32_t)raise, request.m_StateID) << entry.method;
        EXPECT_FLOAT_EQ(entry.expectedNormalized, request.m_NormalizedTime) << entry.method;
        // For the two play calls the expected duration is 0. As the request is reused, this also
        // shows that the duration of the cross-fade before it was overwritten.
        EXPECT_FLOAT_EQ(entry.duration, request.m_TransitionDuration) << entry.method;
        EXPECT_EQ(0.0f, request.m_TransitionTime) << entry.method;
        EXPECT_EQ(entry.fixed, request.m_FixedDuration) << entry.method;
        // The seconds are checked only for the fixed-time calls; for the normalized ones
        // expectedFixed is just a filler.
        if (entry.fixed)
        {
            EXPECT_FLOAT_EQ(entry.expectedFixed, request.m_TimeInSeconds) << entry.method;
        }
    }
}
