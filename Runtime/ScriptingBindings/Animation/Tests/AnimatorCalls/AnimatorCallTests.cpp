// The Animator's internal calls as scripts make them, with the scripting
// runtime started: the table's order, the receiver checks of every call,
// parameter hashing and validation, state changes and their argument order,
// state and clip queries, parameter and behaviour arrays, clip wrappers and
// event arrays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/Tests/HumanRigFixture.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/Tests/AnimatorCommandsFixture.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptingBindings/Animation/AnimatorBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Tested against the implementation flags, which mono_method_get_flags writes through its second
// argument. Its return value holds the ordinary method flags instead, such as the static bit.
const uint32_t kInternalCallFlag = 0x1000u;

/// "Type: message" of a managed exception, "" for none.
std::string DescribeManagedException(MonoObject* exception)
{
    // An empty result stands for "nothing raised", so a test can compare one string to check for
    // success as well as for a given failure.
    if (exception == nullptr)
        return "";
    // The text is read through the managed property, as a script would see it. An exception with
    // an empty message still gives its type and the separator, as in "NullReferenceException: ".
    MonoObject* message = InvokeInstance(exception, "get_Message");
    return std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
           scripting_cpp_string_for(reinterpret_cast<MonoString*>(message));
}

/// The same for a call made natively.
template<class Call>
std::string RaisedNatively(Call call)
{
    // Native code called without a managed caller raises by throwing a C++ object that carries the
    // exception. It is caught here and described in the same form as one that came back from an
    // invoke.
    try
    {
        call();
    }
    catch (const Scripting::ManagedExceptionRaise& raise)
    {
        // Release hands the GC handle over to this function, which must free it. The text is built
        // first because the handle is what keeps the exception alive.
        const ScriptingGCHandle handle = raise.Release();
        std::string text = DescribeManagedException(scripting_gchandle_get_target(handle));
        scripting_gchandle_free(handle);
        return text;
    }
    return "";
}

/// The internal call named method of an engine class (the extern, not a wrapper of the same name).
MonoMethod* EngineInternalCall(const char* type, const char* method)
{
    MonoClass* klass = TestClass("OrvelEngine", type);
    // mono_class_get_methods uses this as its cursor: null starts the walk and each call advances
    // it. If the class was not found, the loop ends at once and the failure below reports it.
    void* iterator = nullptr;
    while (MonoMethod* candidate = klass != nullptr ? mono_class_get_methods(klass, &iterator) : nullptr)
    {
        uint32_t implementation = 0;
        mono_method_get_flags(candidate, &implementation);
        // The name alone is not enough, because a managed overload can share it with the extern.
        // The flag picks the one that goes straight to native code.
        if ((implementation & kInternalCallFlag) != 0 && std::string(method) == mono_method_get_name(candidate))
            return candidate;
    }
    // ADD_FAILURE does not stop the test, so callers must cope with the null that follows. Call
    // does so by skipping the invoke.
    ADD_FAILURE() << "no internal call " << type << "::" << method;
    return nullptr;
}

/// The managed Animator's own overload of method whose first parameter is a string (not an internal call).
MonoMethod* AnimatorStringOverload(const char* method, int parameterCount)
{
    MonoClass* klass = TestClass("OrvelEngine", "Animator");
    void* iterator = nullptr;
    while (MonoMethod* candidate = klass != nullptr ? mono_class_get_methods(klass, &iterator) : nullptr)
    {
        if (std::string(method) != mono_method_get_name(candidate))
            continue;
        MonoMethodSignature* signature = mono_method_signature(candidate);
        // Overloads are told apart by parameter count and then by the type of the first parameter.
        // Asking for CrossFade with 2 finds the one that takes a string and one more argument.
        if ((int)mono_signature_get_param_count(signature) != parameterCount)
            continue;
        // A fresh cursor for each candidate, so the first fetch gives its first parameter. A
        // method without parameters gives null, which the next check skips.
        void* parameters = nullptr;
        MonoType* first = mono_signature_get_params(signature, &parameters);
        if (first != nullptr && mono_type_get_type(first) == MONO_TYPE_STRING)
            return candidate;
    }
    ADD_FAILURE() << "no Animator." << method << "(string, ...) of " << parameterCount << " parameters";
    return nullptr;
}

// Gives the System.Type object of a class, the argument that the behaviour queries take.
MonoObject* TypeObject(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

/// The look-at weights of the IK pass, as the fixture script hands them over.
math::_float4 gCapturedLookAtWeights(0.0f, 0.0f, 0.0f, 0.0f);
// Counts successful captures, so a test can tell weights that were really read from the zeros or
// older values left in the variable above.
int gLookAtCaptures = 0;

// Called back from the fixture script while a frame runs, when the Animator's pose output can be
// read. The weights are copied out so the test can look at them after the frame.
void LookAtWeights_Capture(MonoObject* wrapper)
{
    Animator* animator = ReadOnlyScriptingObjectOfType<Animator>(wrapper).GetPtr();
    const kinetra::animation::AvatarOutput* output =
        animator != nullptr ? animator->GetAvatarDataSet().m_AvatarOutput : nullptr;
    // An Animator without a human pose output leaves the count as it was, so the test's check on
    // the count fails instead of comparing old weights.
    if (output == nullptr || output->m_HumanPoseOutput == nullptr)
        return;
    gCapturedLookAtWeights = output->m_HumanPoseOutput->m_LookAtWeight;
    ++gLookAtCaptures;
}

// The string has to match the namespace, class and method of the extern in the fixture script, or
// the script's call would not resolve to this function.
void ExportAnimatorCallTestCalls()
{
    scripting_add_internal_call("AnimatorCallFixtures.LookAtWeights::Capture", ORVEL_ICALL(LookAtWeights_Capture));
}
// A global object, so the function is handed over during static initialisation, before a test body
// runs.
ManagedTestInternalCalls gAnimatorCallTestCalls(&ExportAnimatorCallTestCalls);

// Extends the Animator fixture with a started scripting runtime and a way to invoke engine externs
// directly. Tests that expect an exception use the Call that fills raised. The shorter Call fails
// the test if anything is raised.
class AnimatorCallTest : public animatortest::AnimatorTest
{
protected:
    static void SetUpTestSuite()
    {
        // The base set-up comes first, then the map from class IDs to managed classes is rebuilt.
        // Without a scripting manager the rebuild is skipped, and SetUp reports the runtime that
        // did not start.
        AnimatorTest::SetUpTestSuite();
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    void SetUp() override
    {
        // Checked before the base set-up. A fatal failure in SetUp makes GoogleTest skip the test
        // body, so the bodies can rely on the runtime.
        ASSERT_TRUE(ManagedRuntimeStarted());
        AnimatorTest::SetUp();
    }

    /// Invokes the Animator's internal call; the raised exception, described, goes to raised.
    static MonoObject* Call(MonoObject* self, const char* method, std::vector<void*> arguments, std::string* raised,
                            const char* type = "Animator")
    {
        // The arguments follow mono_runtime_invoke's convention: addresses for values and objects
        // for references. An extern that is not found has already been recorded as a failure and
        // gives a null result here.
        MonoMethod* target = EngineInternalCall(type, method);
        MonoObject* exception = nullptr;
        MonoObject* result = target ? mono_runtime_invoke(target, self, arguments.data(), &exception) : nullptr;
        *raised = DescribeManagedException(exception);
        return result;
    }
    static MonoObject* Call(MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        // For calls that should succeed: an exception becomes a test failure that names the
        // method. A null self is for static calls such as StringToHash.
        std::string raised;
        MonoObject* result = Call(self, method, std::move(arguments), &raised);
        EXPECT_EQ("", raised) << method;
        return result;
    }
    // Copies the value out of the box, so T must have the same size and layout as the managed
    // struct. A null box fails the test but still gives T(), so the body runs on without a crash.
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    static MonoString* Text(const char* text) { return MonoStringNew(text); }
    // Goes through the script call itself, so the tests use the IDs that a script would get. They
    // are signed, as managed ints are.
    static int Hash(const char* name)
    {
        return Unbox<int>(Call(nullptr, "StringToHash", {Text(name)}));
    }

    /// An initialised Animator on a rig, playing the controller of "Lift" (its default given) and "Drop".
    Animator& CommandedAnimator(float liftDefault = 0.0f, uint32_t layerCount = 1)
    {
        // The clips "Rest" and "Raise" play in the states the tests look up under the same names.
        // The controller is filled first and awoken afterwards, so its content is in place when it
        // loads.
        AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        AnimatorCommandsFixture::FillLiftDropController(
            *controller, {&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder", 90.0f)}, liftDefault,
            layerCount);
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        Animator& animator = AddAnimator(Rig(), controller);
        // One frame is run so that the Animator is initialised and "Rest" is the current state
        // before a test sends its commands.
        Frame();
        EXPECT_TRUE(animator.IsInitialized());
        return animator;
    }
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
};

// Reads one call name per line and skips blank lines. A file that cannot be opened gives an empty
// list, which the count check in the test below turns into a clear failure.
std::vector<std::string> ListedAnimatorCalls()
{
    std::vector<std::string> names;
    std::ifstream in(ORVEL_ANIMATOR_CALL_LIST);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            names.push_back(line);
    return names;
}

TEST_F(AnimatorCallTest, TheTableRegistersTheListedCallsInOrderEachDeclaredOnce)
{
    const std::vector<std::string> listed = ListedAnimatorCalls();
    ASSERT_EQ(134u, listed.size()) << ORVEL_ANIMATOR_CALL_LIST;
    const std::vector<std::string> registered = registrationtests::RecordRegistration(&ExportAnimatorBindings);
    // Comparing the whole vectors checks the names and their order together.
    EXPECT_EQ(listed, registered);
    // Fatal, because front and back must not be called on an empty vector.
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ("OrvelEngine.AnimatorClipInfo::ClipInstanceToScriptingObject", registered.front());
    EXPECT_EQ("OrvelEngine.Animator::set_fireEvents", registered.back());
    for (const std::string& name : registered)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
    // The clip info's call lives on the struct of the engine assembly.
    MonoClass* clipInfo = TestClass("OrvelEngine", "AnimatorClipInfo");
    ASSERT_NE(nullptr, clipInfo);
    // Being a struct, the clip info lies inline in managed arrays. Tests below depend on that when
    // they read elements as MonoAnimatorClipInfo.
    EXPECT_TRUE(mono_class_is_valuetype(clipInfo));
}

TEST_F(AnimatorCallTest, NamesHashToTheChecksumOfTheirUtf8BytesAndBothFormsReachOneParameter)
{
    EXPECT_EQ(0, Unbox<int>(Call(nullptr, "StringToHash", {nullptr})));
    EXPECT_EQ(0, Hash(""));
    // The hash is an unsigned 32-bit checksum kept in a signed int: 3545215282 - 4294967296 =
    // -749752014.
    EXPECT_EQ(-749752014, Hash("Lift"));
    // Five characters but seven UTF-8 bytes, so a hash over characters would differ. The literal
    // is split because a hex escape would otherwise take the following "e" as another digit.
    EXPECT_EQ(-1804693483, Hash("Gr\xC3\xB6\xC3\x9F" "e"));
    const char* const names[] = {"Lift", ("Gr\xC3\xB6\xC3\x9F" "e"), "a much longer parameter name"};
    // zlib's crc32 serves as an independent reference for the engine's hash over the same bytes.
    for (const char* name : names)
        EXPECT_EQ((int)crc32(0, reinterpret_cast<const Bytef*>(name), (uInt)std::strlen(name)), Hash(name)) << name;

    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    float value = 0.7f;
    // Written by name and read by ID, then the other way round. A value that crosses shows that
    // both forms reach the same parameter.
    Call(self, "SetFloatString", {Text("Lift"), &value});
    int lift = Hash("Lift");
    EXPECT_FLOAT_EQ(0.7f, Unbox<float>(Call(self, "GetFloatID", {&lift})));
    float other = 0.2f;
    Call(self, "SetFloatID", {&lift, &other});
    EXPECT_FLOAT_EQ(0.2f, Unbox<float>(Call(self, "GetFloatString", {Text("Lift")})));
    float native = 0.0f;
    // The native read confirms that the value is stored in the Animator itself. Its result code
    // also shows that the ID names a parameter of the right type.
    ASSERT_EQ(kGetSetSuccess, animator.GetFloat(lift, native));
    EXPECT_FLOAT_EQ(0.2f, native);
}

TEST_F(AnimatorCallTest, MissingParametersAnswerZeroAndLogNothing)
{
    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    // Created after the Animator is set up, so that only the calls below are recorded.
    LogRecorder log;
    float one = 1.0f;
    int nope = Hash("Nope");
    Call(self, "SetFloatString", {Text("Nope"), &one});
    Call(self, "SetFloatID", {&nope, &one});
    EXPECT_EQ(0.0f, Unbox<float>(Call(self, "GetFloatString", {Text("Nope")})));
    EXPECT_EQ(0.0f, Unbox<float>(Call(self, "GetFloatID", {&nope})));
    EXPECT_FALSE(Unbox<bool>(Call(self, "IsParameterControlledByCurveString", {Text("Nope")})));
    EXPECT_FALSE(Unbox<bool>(Call(self, "IsParameterControlledByCurveID", {&nope})));
    EXPECT_EQ(0, Unbox<int>(Call(self, "GetIntegerString", {Text("Lift")})));  // a float: wrong type
    EXPECT_FALSE(Unbox<bool>(Call(self, "GetBoolString", {nullptr})));
    // A free parameter is not curve-driven.
    EXPECT_FALSE(Unbox<bool>(Call(self, "IsParameterControlledByCurveString", {Text("Lift")})));
    EXPECT_EQ(std::vector<std::string>(), log.texts());

    // Driven by the animated value 0, "Lift" is controlled by a curve, under both forms, and still quietly.
    OrvelEngine::Animation::AnimationSetBindings* bindings = animator.GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    ASSERT_NE(nullptr, bindings->animationSet);
    ASSERT_NE(nullptr, bindings->animationSet->m_ParameterBindingIndex);
    // Entry 0 belongs to "Lift", the first parameter, and holds the index of the animated value
    // that drives it. The old entry is kept so it can be put back.
    const int32_t previous = bindings->animationSet->m_ParameterBindingIndex[0];
    bindings->animationSet->m_ParameterBindingIndex[0] = 0;
    int lift = Hash("Lift");
    EXPECT_TRUE(Unbox<bool>(Call(self, "IsParameterControlledByCurveID", {&lift})));
    EXPECT_TRUE(Unbox<bool>(Call(self, "IsParameterControlledByCurveString", {Text("Lift")})));
    // Writing to a parameter that a curve controls must stay quiet too. The test looks at the log
    // here and not at the value.
    Call(self, "SetFloatID", {&lift, &one});
    // Put back because the Animator goes on using this animation set after the check.
    bindings->animationSet->m_ParameterBindingIndex[0] = previous;
    EXPECT_EQ(std::vector<std::string>(), log.texts());
}

TEST_F(AnimatorCallTest, TriggersAndBoolsCrossAsOneByte)
{
    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    // A trigger reads as a bool: true once set and false again after the reset by ID.
    Call(self, "SetTriggerString", {Text("Drop")});
    EXPECT_TRUE(Unbox<bool>(Call(self, "GetBoolString", {Text("Drop")})));
    int drop = Hash("Drop");
    Call(self, "ResetTriggerID", {&drop});
    EXPECT_FALSE(Unbox<bool>(Call(self, "GetBoolID", {&drop})));
    // Any non-zero byte is true.
    uint8_t two = 2;
    Call(self, "SetBoolID", {&drop, &two});
    bool stored = false;
    ASSERT_EQ(kGetSetSuccess, animator.GetBool(drop, stored));
    EXPECT_TRUE(stored);
    Call(self, "set_fireEvents", {&two});
    EXPECT_TRUE(Unbox<bool>(Call(self, "get_fireEvents")));
    // The opposite case goes through another setter and is read natively, so the getter plays no
    // part in the answer.
    uint8_t zero = 0;
    Call(self, "set_logWarnings", {&zero});
    EXPECT_FALSE(animator.GetLogWarnings());
}

// On the layer named (0 of one layer, 1 of two): each call's request reaches
// that layer's state machine with its arguments in the Animator's order, and
// leaves the other layer's alone.
TEST_F(AnimatorCallTest, StateChangesReorderTheirArgumentsForTheAnimator)
{
    for (int layer : {0, 1})
    {
        SCOPED_TRACE(layer);
        // One layer when layer 0 is tested and two when layer 1 is, so the target is the last
        // layer. A fresh Animator each time keeps the two rounds apart.
        Animator& animator = CommandedAnimator(0.0f, (uint32_t)layer + 1);
        MonoObject* self = Wrap(&animator);
        ASSERT_EQ((uint32_t)layer + 1, animator.GetControllerPlayable()->GetLayerCount());
        // One request slot per layer. The reference taken below stays bound to the target's slot,
        // so it shows what the latest call wrote.
        kinetra::statemachine::GotoStateInfo* requests = animator.GetControllerInput()->m_GotoStateInfos;
        const kinetra::statemachine::GotoStateInfo& request = requests[layer];
        const kinetra::statemachine::StateMachineMemory* memory =
            animator.GetControllerPlayable()->GetStateMachineMemory((uint32_t)layer);
        ASSERT_NE(nullptr, memory);
        struct Case
        {
            const char* method;
            bool fixedTime;
            float duration;
            float time;
        };
        // Duration and time differ within each case, so swapped arguments would show. The two Play
        // forms are marked by a duration of 0, as they have no such argument.
        const Case cases[] = {
            {"CrossFade", false, 0.3f, 0.1f},
            {"Play", false, 0.0f, 0.6f},
            {"CrossFadeInFixedTime", true, 0.3f, 0.1f},
            {"PlayInFixedTime", true, 0.0f, 0.6f},
        };
        int raise = Hash("Raise");
        for (const Case& c : cases)
        {
            // Resets the slots up to the target layer before each case. Otherwise values left by
            // the previous call, such as a duration of 0.3, could hide a field that the next one
            // fails to write.
            for (int l = 0; l <= layer; ++l)
                requests[l] = kinetra::statemachine::GotoStateInfo();
            float duration = c.duration;
            float time = c.time;
            int named = layer;
            // The managed order is state, duration, layer, time for the cross-fades and state,
            // layer, time for the plays.
            if (c.duration != 0.0f)
                Call(self, c.method, {&raise, &duration, &named, &time});
            else
                Call(self, c.method, {&raise, &named, &time});
            EXPECT_TRUE(memory->m_ActiveGotoState) << c.method;
            EXPECT_EQ((uint32_t)raise, request.m_StateID) << c.method;
            // The offset goes into one field and the other stays 0. CrossFadeInFixedTime with 0.3
            // and 0.1 stores a duration of 0.3, 0.1 seconds and a normalized time of 0, while
            // CrossFade stores 0.1 as the normalized time.
            EXPECT_FLOAT_EQ(c.fixedTime ? 0.0f : c.time, request.m_NormalizedTime) << c.method;
            EXPECT_FLOAT_EQ(c.fixedTime ? c.time : 0.0f, request.m_TimeInSeconds) << c.method;
            EXPECT_EQ(c.fixedTime, request.m_FixedDuration) << c.method;
            EXPECT_FLOAT_EQ(c.duration, request.m_TransitionDuration) << c.method;
            EXPECT_EQ(0.0f, request.m_TransitionTime) << c.method;
            if (layer == 1)
            {
                EXPECT_EQ(0u, requests[0].m_StateID) << c.method << ": the base layer is left alone";
            }
        }
        // The last request plays: Raise is current on that layer after the next frame.
        Frame();
        std::string raised;
        int named = layer;
        MonoObject* info = Call(self, "GetCurrentAnimatorStateInfo", {&named}, &raised);
        EXPECT_EQ("", raised);
        EXPECT_EQ(raise, Unbox<AnimatorStateInfo>(info).nameHash);
        if (layer == 1)
        {
            // On two layers the base layer must still be in its first state, which shows that the
            // request took effect on the named layer alone.
            int base = 0;
            EXPECT_EQ(Hash("Rest"), Unbox<AnimatorStateInfo>(Call(self, "GetCurrentAnimatorStateInfo", {&base})).nameHash);
        }
    }
}

TEST_F(AnimatorCallTest, StateAndClipQueriesAnswerZeroFilledRecordsAndArraysNeverNull)
{
    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    int layer = 0;
    // No transition is running, so there is no next state. The record is compared byte by byte
    // with a zeroed one, which covers its fields without naming them.
    const AnimatorStateInfo next = Unbox<AnimatorStateInfo>(Call(self, "GetNextAnimatorStateInfo", {&layer}));
    const AnimatorStateInfo zero = {};
    EXPECT_EQ(0, std::memcmp(&zero, &next, sizeof(zero)));
    const AnimatorTransitionInfo transition =
        Unbox<AnimatorTransitionInfo>(Call(self, "GetAnimatorTransitionInfo", {&layer}));
    EXPECT_EQ(0, transition.nameHash);
    EXPECT_FALSE(transition.anyState);
    EXPECT_EQ(Hash("Rest"), Unbox<AnimatorStateInfo>(Call(self, "GetCurrentAnimatorStateInfo", {&layer})).nameHash);
    EXPECT_EQ("Base Layer", scripting_cpp_string_for(reinterpret_cast<MonoString*>(Call(self, "GetLayerName", {&layer}))));
    // The lookup takes a layer's name. A full state path starts with that name but is not a layer,
    // so it answers -1.
    EXPECT_EQ(0, Unbox<int>(Call(self, "GetLayerIndex", {Text("Base Layer")})));
    EXPECT_EQ(-1, Unbox<int>(Call(self, "GetLayerIndex", {Text("Base Layer.Rest")})));

    // The next state's clips: none; the array is empty, of the clip info struct.
    MonoArray* none = reinterpret_cast<MonoArray*>(Call(self, "GetNextAnimatorClipInfo", {&layer}));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));
    // Even an empty array must have the right element class, or a script that expects an
    // AnimatorClipInfo[] would be given an array of another type.
    EXPECT_EQ(TestClass("OrvelEngine", "AnimatorClipInfo"), mono_class_get_element_class(mono_object_get_class(
                                                                 reinterpret_cast<MonoObject*>(none))));
    MonoArray* current = reinterpret_cast<MonoArray*>(Call(self, "GetCurrentAnimatorClipInfo", {&layer}));
    ASSERT_NE(nullptr, current);
    ASSERT_EQ(1u, mono_array_length(current));
    const MonoAnimatorClipInfo playing = mono_array_get(current, MonoAnimatorClipInfo, 0);
    // "Rest" was the first clip given to the controller, so it is at index 0. It plays alone,
    // hence the single element with weight 1.
    AnimationClip* rest = animator.GetAnimationClips()[0];
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ(rest->GetInstanceID(), playing.clipInstanceID);
    EXPECT_FLOAT_EQ(1.0f, playing.weight);

    // Without a controller: empty arrays and zero counts.
    MonoObject* bare = Wrap(&AddAnimator(Rig("Bare"), nullptr));
    MonoArray* empty = reinterpret_cast<MonoArray*>(Call(bare, "GetCurrentAnimatorClipInfo", {&layer}));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, mono_array_length(empty));
    EXPECT_EQ(0, Unbox<int>(Call(bare, "get_layerCount")));
    EXPECT_FALSE(Unbox<bool>(Call(bare, "IsInTransition", {&layer})));
}

// An element of a clip-info array a script holds names its clip by instance
// ID: once the clip is destroyed, its clip property reads null and the weight
// stays as it was.
TEST_F(AnimatorCallTest, AClipDestroyedAfterItsClipInfoArrayWasTakenReadsNull)
{
    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    int layer = 0;
    MonoArray* current = reinterpret_cast<MonoArray*>(Call(self, "GetCurrentAnimatorClipInfo", {&layer}));
    ASSERT_NE(nullptr, current);
    ASSERT_EQ(1u, mono_array_length(current));
    AnimationClip* rest = animator.GetAnimationClips()[0];
    ASSERT_NE(nullptr, rest);
    MonoClass* clipInfo = TestClass("OrvelEngine", "AnimatorClipInfo");
    // The struct's managed property getter, as a script would use it on an element, and not the
    // internal call behind it.
    MonoMethod* getClip = clipInfo != nullptr ? mono_class_get_method_from_name(clipInfo, "get_clip", 0) : nullptr;
    ASSERT_NE(nullptr, getClip);
    auto clipOfElement = [&]() {
        MonoObject* exception = nullptr;
        // An instance method of a struct is invoked on the address of the unboxed value. The
        // address lies inside the array, so the getter works on the very element the script holds.
        MonoObject* clip = mono_runtime_invoke(getClip, mono_array_addr(current, MonoAnimatorClipInfo, 0), nullptr, &exception);
        EXPECT_EQ(nullptr, exception);
        return clip;
    };
    // Checked before the destruction, so that the null found afterwards has a live result to stand
    // against.
    EXPECT_EQ(Wrap(rest), clipOfElement());

    DestroySingleObject(rest);
    // The element still holds the old instance ID, but no object answers to it any more. The array
    // itself is not touched by the destruction.
    EXPECT_EQ(nullptr, clipOfElement());
    const MonoAnimatorClipInfo element = mono_array_get(current, MonoAnimatorClipInfo, 0);
    EXPECT_FLOAT_EQ(1.0f, element.weight);
    // The Animator goes on without the clip.
    Frame();
}

TEST_F(AnimatorCallTest, ParametersComeBackAsNewManagedObjects)
{
    // Without a controller there are no parameters, and the answer is an empty array and a count
    // of 0, not null.
    MonoObject* bare = Wrap(&AddAnimator(Rig("Bare"), nullptr));
    MonoArray* none = reinterpret_cast<MonoArray*>(Call(bare, "get_parameters"));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));
    EXPECT_EQ(0, Unbox<int>(Call(bare, "get_parameterCount")));

    MonoObject* self = Wrap(&CommandedAnimator(0.25f));
    EXPECT_EQ(2, Unbox<int>(Call(self, "get_parameterCount")));
    MonoArray* parameters = reinterpret_cast<MonoArray*>(Call(self, "get_parameters"));
    ASSERT_NE(nullptr, parameters);
    ASSERT_EQ(2u, mono_array_length(parameters));
    struct Expected
    {
        const char* name;
        int type;
        float defaultFloat;
        int defaultInt;
        bool defaultBool;
    };
    // Type 1 belongs to "Lift", which the tests set as a float, and 9 to "Drop", which they set as
    // a trigger. The 0.25 is the default passed to CommandedAnimator and has to turn up in the
    // float field alone.
    const Expected expected[] = {{"Lift", 1, 0.25f, 0, false}, {"Drop", 9, 0.0f, 0, false}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        MonoObject* parameter = mono_array_get(parameters, MonoObject*, i);
        ASSERT_NE(nullptr, parameter);
        EXPECT_STREQ("AnimatorControllerParameter", mono_class_get_name(mono_object_get_class(parameter)));
        // Lays the native struct over the managed object's fields, just behind the object header.
        // The two layouts have to agree field by field, so a change to one needs the same change
        // in the other.
        const MonoAnimatorControllerParameter& form = *reinterpret_cast<const MonoAnimatorControllerParameter*>(
            reinterpret_cast<const char*>(parameter) + kAnimatorManagedFieldOffset);
        EXPECT_EQ(expected[i].name, scripting_cpp_string_for(form.m_Name));
        EXPECT_EQ(expected[i].type, form.m_Type);
        EXPECT_FLOAT_EQ(expected[i].defaultFloat, form.m_DefaultFloat);
        EXPECT_EQ(expected[i].defaultInt, form.m_DefaultInt);
        EXPECT_EQ(expected[i].defaultBool, form.m_DefaultBool != 0);
        // The managed accessors read the same block.
        EXPECT_EQ(expected[i].name,
                  scripting_cpp_string_for(reinterpret_cast<MonoString*>(InvokeInstance(parameter, "get_name"))));
    }
    // Every call makes new objects.
    MonoArray* again = reinterpret_cast<MonoArray*>(Call(self, "get_parameters"));
    EXPECT_NE(mono_array_get(parameters, MonoObject*, 0), mono_array_get(again, MonoObject*, 0));
}

TEST_F(AnimatorCallTest, EveryCheckedCallRaisesOnADestroyedAnimatorAndTheUncheckedOnesReturnQuietly)
{
    Animator& animator = CommandedAnimator();
    // The wrapper is taken first and outlives the Animator, which gives the calls below a receiver
    // without a native object.
    MonoObject* self = Wrap(&animator);
    ASSERT_NE(nullptr, self);
    DestroyObjectHighLevel(&animator, true);
    MonoClass* behaviourClass = TestClass("OrvelEngine", "StateMachineBehaviour");
    // These calls are expected to return quietly without a live Animator. A new extern that does
    // not raise on a destroyed Animator has to be listed here, and the two counts below adjusted.
    const std::vector<std::string> unchecked = {"IsControlled", "set_recorderStartTime", "set_recorderStopTime",
                                                "StringToHash", "ClipInstanceToScriptingObject"};
    int checkedCount = 0;
    int uncheckedCount = 0;
    for (const char* type : {"Animator", "AnimatorClipInfo"})
    {
        MonoClass* klass = TestClass("OrvelEngine", type);
        ASSERT_NE(nullptr, klass);
        void* iterator = nullptr;
        // Walks the externs by reflection and not from a fixed list, so a newly declared one is
        // covered without a change to the loop.
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementation = 0;
            mono_method_get_flags(method, &implementation);
            if ((implementation & kInternalCallFlag) == 0)
                continue;
            const std::string name = mono_method_get_name(method);
            // Zeroed values, the destroyed Animator for an Animator argument, a type, else null.
            MonoMethodSignature* signature = mono_method_signature(method);
            // The argument pointers lead into the inner vectors. Those keep their storage when the
            // outer vector grows, because they are moved and not copied, so earlier pointers stay
            // valid.
            std::vector<std::vector<uint64_t>> buffers;
            std::vector<void*> arguments;
            void* parameterIterator = nullptr;
            while (MonoType* parameter = mono_signature_get_params(signature, &parameterIterator))
            {
                MonoClass* parameterClass = mono_class_from_mono_type(parameter);
                // Plain references are passed as the object itself. Values and by-reference
                // parameters fall through and get an address.
                if (!mono_type_is_byref(parameter) && mono_type_is_reference(parameter))
                {
                    // Some externs are static and take the Animator as an argument, so the
                    // destroyed one has to go in there as well.
                    if (parameterClass == TestClass("OrvelEngine", "Animator"))
                        arguments.push_back(self);
                    else if (std::string(mono_class_get_name(parameterClass)) == "Type")
                        arguments.push_back(TypeObject(behaviourClass));
                    else
                        arguments.push_back(nullptr);
                    continue;
                }
                // Eight words of 8 bytes give 64 zeroed bytes for the value or for what the call
                // writes back.
                buffers.emplace_back(8, 0u);
                arguments.push_back(buffers.back().data());
            }
            uint32_t unused = 0;
            // The static bit comes from the return value this time. mono_runtime_invoke takes no
            // receiver for a static method.
            const bool isStatic = (mono_method_get_flags(method, &unused) & 0x0010u) != 0;
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, isStatic ? nullptr : self, arguments.data(), &exception);
            const std::string raised = DescribeManagedException(exception);
            const bool isUnchecked = std::find(unchecked.begin(), unchecked.end(), name) != unchecked.end();
            if (isUnchecked)
            {
                EXPECT_EQ("", raised) << name;
                ++uncheckedCount;
            }
            else
            {
                // The text ends after the separator: a destroyed receiver raises with an empty
                // message.
                EXPECT_EQ("NullReferenceException: ", raised) << name;
                ++checkedCount;
            }
        }
    }
    EXPECT_EQ(5, uncheckedCount);
    // Together 129 + 5 = 134, the number of calls that the registration test expects in the table.
    EXPECT_EQ(129, checkedCount);
}

TEST_F(AnimatorCallTest, BehaviourQueriesCheckTheTypeFirstAndAnswerArraysOfTheClass)
{
    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    MonoClass* behaviourClass = TestClass("OrvelEngine", "StateMachineBehaviour");
    std::string raised;
    // No behaviour matches: an empty array of the class asked for.
    MonoObject* found = Call(self, "GetBehaviours", {TypeObject(behaviourClass)}, &raised);
    EXPECT_EQ("", raised);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(0u, mono_array_length(reinterpret_cast<MonoArray*>(found)));
    EXPECT_EQ(behaviourClass, mono_class_get_element_class(mono_object_get_class(found)));
    // The single form has no empty array to give, so it answers null without raising.
    EXPECT_EQ(nullptr, Call(self, "GetBehaviour", {TypeObject(behaviourClass)}, &raised));
    EXPECT_EQ("", raised);

    // A null type raises "(null)", before the receiver is looked at.
    DestroyObjectHighLevel(&animator, true);
    // Two faults at once, a destroyed Animator and a null type. The message "(null)", not the
    // empty one, shows that the type is checked first.
    Call(self, "GetBehaviour", {nullptr}, &raised);
    EXPECT_EQ("NullReferenceException: (null)", raised);
    Call(self, "GetBehaviours", {nullptr}, &raised);
    EXPECT_EQ("NullReferenceException: (null)", raised);
}

TEST_F(AnimatorCallTest, BehaviourArraysAreTheSameFromTheStackBufferAndFromTheHeap)
{
    MonoClass* gameObjectClass = TestClass("OrvelEngine", "GameObject");
    std::vector<int> ids;
    // The objects are made before the counting starts, so their own allocations stay out of the
    // numbers below.
    for (int i = 0; i < 249; ++i)
        ids.push_back(NewGameObject("Behaviour").GetInstanceID());
    // 248 references take 1999 bytes with the alignment slack, the most the stack holds.
    for (int count : {248, 249})
    {
        // Read right before and after the call, so the difference is the number of native
        // allocations the call itself requested on this thread.
        const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
        MonoArray* array = AnimatorBehaviourArray(ids.data(), count, gameObjectClass);
        const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount() - before;
        ASSERT_EQ((uint32_t)count, mono_array_length(array));
        EXPECT_EQ(gameObjectClass, mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array))));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Wrap(Object::IDToPointer(ids[(size_t)i])), mono_array_get(array, MonoObject*, i)) << i;
        // 248 x 8 + 15 = 1999 bytes still fit on the stack and request nothing, while 249 x 8 + 15
        // = 2007 do not and cost one heap request. The arrays must be the same either way.
        EXPECT_EQ(count == 249 ? 1u : 0u, requests) << count;
    }
    // An object without a wrapper raises "(null)".
    Orvel::GameObject& holder = NewGameObject("Holder");
    // A component added without a script has no managed object, so there is nothing to put into
    // the array for it.
    DizoDadurized& scriptless = static_cast<DizoDadurized&>(
        *AddComponentUnchecked(holder, ClassTraits_DizoDadurized::kClassID, nullptr, nullptr));
    // The first ID is good, so the exception shows that one bad element fails the whole call
    // instead of leaving a null behind.
    const int withNone[] = {ids[0], scriptless.GetInstanceID()};
    EXPECT_EQ("NullReferenceException: (null)",
              RaisedNatively([&] { AnimatorBehaviourArray(withNone, 2, gameObjectClass); }));
}

TEST_F(AnimatorCallTest, ClipInstancesBecomeTheirWrappersOrNull)
{
    AnimationClip& clip = Clip("Rest", "Shoulder/Arm", 45.0f);
    int none = 0;
    std::string raised;
    EXPECT_EQ(nullptr, Call(nullptr, "ClipInstanceToScriptingObject", {&none}, &raised, "AnimatorClipInfo"));
    EXPECT_EQ("", raised);
    int id = clip.GetInstanceID();
    EXPECT_EQ(Wrap(&clip), Call(nullptr, "ClipInstanceToScriptingObject", {&id}, &raised, "AnimatorClipInfo"));
    // An ID that names no object is treated like 0: the answer is null and nothing is raised.
    int unknown = id + 1000001;
    EXPECT_EQ(nullptr, Call(nullptr, "ClipInstanceToScriptingObject", {&unknown}, &raised, "AnimatorClipInfo"));

    // The script form of a clip info (the clip info arrays' elements) keeps a live clip and the weight;
    // a clip destroyed meanwhile becomes 0.
    AnimationClip& doomed = Clip("Raise", "Shoulder", 90.0f);
    // The three cases are a live clip, one about to be destroyed and no clip at all. The IDs are
    // copied here because doomed must not be read once it is gone.
    const AnimatorClipInfo infos[] = {{clip.GetInstanceID(), 0.25f}, {doomed.GetInstanceID(), 0.75f}, {0, 1.0f}};
    DestroySingleObject(&doomed);
    const int expectedIDs[] = {clip.GetInstanceID(), 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        // Filled with -1 so that a field the conversion failed to write would stand out.
        MonoAnimatorClipInfo form = {-1, -1.0f};
        AnimatorClipInfoToMono(infos[i], form);
        EXPECT_EQ(expectedIDs[i], form.clipInstanceID) << i;
        // The weight is kept even when the clip is gone: {doomed, 0.75} becomes {0, 0.75}.
        EXPECT_EQ(infos[i].weight, form.weight) << i;
    }
}

TEST_F(AnimatorCallTest, EventArraysFillTheEngineEventsAndStopAtANullElement)
{
    MonoClass* eventClass = TestClass("OrvelEngine", "AnimationEvent");
    ASSERT_NE(nullptr, eventClass);
    // Makes an event through its constructor and writes the time straight into the first field
    // behind the object header. This holds as long as the time stays the first field of the
    // managed class.
    auto NewEvent = [&](float time) {
        MonoObject* event = mono_object_new(mono_domain_get(), eventClass);
        mono_runtime_object_init(event);
        *reinterpret_cast<float*>(reinterpret_cast<char*>(event) + kAnimatorManagedFieldOffset) = time;
        return event;
    };
    MonoArray* pair = mono_array_new(mono_domain_get(), eventClass, 2);
    mono_array_setref(pair, 0, NewEvent(0.25f));
    mono_array_setref(pair, 1, NewEvent(0.5f));
    AnimationClip::Events events(kMemAnimation);
    // Called natively, so an exception would arrive as a C++ throw, which RaisedNatively turns
    // into text.
    EXPECT_EQ("", RaisedNatively([&] { ScriptingClassArrayToVector(pair, events); }));
    ASSERT_EQ(2u, events.size());
    EXPECT_FLOAT_EQ(0.25f, events[0].time);
    EXPECT_FLOAT_EQ(0.5f, events[1].time);
    EXPECT_EQ("", std::string(events[0].functionName.c_str()));

    // The same array is used again with its second element cleared, so the index in the message
    // has to be 1 and not 0.
    mono_array_setref(pair, 1, nullptr);
    EXPECT_EQ("NullReferenceException: Element 1 is null",
              RaisedNatively([&] { ScriptingClassArrayToVector(pair, events); }));

    // A null array counts as "no events": it raises nothing and empties the target, whatever the
    // calls before left in it.
    ScriptingClassArrayToVector(nullptr, events);
    EXPECT_TRUE(events.empty());
}
TEST_F(AnimatorCallTest, TheManagedNamedFormsHashAndLeaveLayerAndTimeToTheAnimator)
{
    Animator& animator = CommandedAnimator();
    MonoObject* self = Wrap(&animator);
    // Slot 0 is the base layer's. The calls below name no layer, so a request that turns up here
    // shows where the default leads.
    const kinetra::statemachine::GotoStateInfo& request = animator.GetControllerInput()->m_GotoStateInfos[0];
    float duration = 0.5f;
    MonoObject* exception = nullptr;
    void* crossFade[] = {Text("Raise"), &duration};
    // This is the managed overload and not an extern. It has to hash the name and supply the layer
    // and time that were left out before it reaches native code.
    mono_runtime_invoke(AnimatorStringOverload("CrossFade", 2), self, crossFade, &exception);
    EXPECT_EQ("", DescribeManagedException(exception));
    EXPECT_EQ((uint32_t)Hash("Raise"), request.m_StateID);
    EXPECT_FLOAT_EQ(0.5f, request.m_TransitionDuration);
    // With a duration of 0.5 one frame starts the transition without ending it, so Raise is found
    // as the next state and not as the current one.
    Frame();
    int layer = 0;
    EXPECT_TRUE(Unbox<bool>(Call(self, "IsInTransition", {&layer})));
    EXPECT_EQ(Hash("Raise"), Unbox<AnimatorStateInfo>(Call(self, "GetNextAnimatorStateInfo", {&layer})).nameHash);

    // The named parameter forms reach the same parameters as the hashed ones.
    float value = 0.4f;
    void* setFloat[] = {Text("Lift"), &value};
    mono_runtime_invoke(AnimatorStringOverload("SetFloat", 2), self, setFloat, &exception);
    EXPECT_EQ("", DescribeManagedException(exception));
    int lift = Hash("Lift");
    EXPECT_FLOAT_EQ(0.4f, Unbox<float>(Call(self, "GetFloatID", {&lift})));
}
TEST_F(AnimatorCallTest, BehavioursOfTheControllerAreFoundByTheirClassOrABaseClass)
{
    // Loads a class from the compiled fixture scripts. They lie outside the engine assembly, so
    // TestClass with the engine's namespace would not do.
    auto FixtureClass = [](const char* name) {
        return FixtureAssemblyClass(ORVEL_ANIMATOR_CALL_SCRIPTS, "AnimatorCallFixtures", name);
    };
    MonoClass* step = FixtureClass("StepBehaviour");
    MonoClass* leap = FixtureClass("LeapBehaviour");
    MonoClass* other = FixtureClass("OtherBehaviour");
    ASSERT_NE(nullptr, step);
    ASSERT_NE(nullptr, leap);
    ASSERT_NE(nullptr, other);
    // The native behaviour needs a script object to know its managed class, so one is made from
    // the type.
    MonoScript* leapScript = CreateMonoScriptFromScriptingType(leap);
    ASSERT_NE(nullptr, leapScript);
    DizoDadurized* behaviour = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    behaviour->SetScript(PPtr<MonoScript>(leapScript));

    AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    AnimatorCommandsFixture::FillLiftDropController(
        *controller, {&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder", 90.0f)});
    // The behaviour is added before the controller awakes, so it is already part of the controller
    // when the Animator is built on it.
    controller->GetBehavioursForEdit().push_back(PPtr<DizoDadurized>(behaviour));
    controller->AwakeFromLoad(kDefaultAwakeFromLoad);
    Animator& animator = AddAnimator(Rig(), controller);
    Frame();
    MonoObject* self = Wrap(&animator);

    // The derived behaviour answers for its base class; the array is of the class asked for.
    std::string raised;
    MonoObject* steps = Call(self, "GetBehaviours", {TypeObject(step)}, &raised);
    EXPECT_EQ("", raised);
    ASSERT_NE(nullptr, steps);
    // The array has the class asked for, while its element keeps the class it was made with, as
    // the check against leap below shows.
    EXPECT_EQ(step, mono_class_get_element_class(mono_object_get_class(steps)));
    ASSERT_EQ(1u, mono_array_length(reinterpret_cast<MonoArray*>(steps)));
    MonoObject* found = mono_array_get(reinterpret_cast<MonoArray*>(steps), MonoObject*, 0);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(leap, mono_object_get_class(found));
    // Both queries answer with the same managed object, so state that a script keeps on it is
    // shared whichever way it was found.
    EXPECT_EQ(found, Call(self, "GetBehaviour", {TypeObject(step)}, &raised));

    // No match: an empty array of the class asked for, and null.
    MonoObject* others = Call(self, "GetBehaviours", {TypeObject(other)}, &raised);
    ASSERT_NE(nullptr, others);
    EXPECT_EQ(0u, mono_array_length(reinterpret_cast<MonoArray*>(others)));
    EXPECT_EQ(other, mono_class_get_element_class(mono_object_get_class(others)));
    EXPECT_EQ(nullptr, Call(self, "GetBehaviour", {TypeObject(other)}, &raised));
    EXPECT_EQ("", raised);
}
TEST_F(AnimatorCallTest, TheOverallLookAtWeightScalesBodyHeadAndEyesButNotTheClamp)
{
    // A humanoid on the human rig, whose only layer takes part in the IK pass.
    HumanDescription description;
    Orvel::GameObject& root = NewGameObject("Human");
    MakeHumanRig(root.GetComponentTransform(), description,
                 [this](const char* name, Transform& parent, const Vector3f& position) -> Transform& {
                     Transform& child = NewGameObject(name).GetComponentTransform();
                     child.SetParent(&parent, Transform::kKeepLocalPose);
                     child.SetLocalPosition(position);
                     return child;
                 });
    Avatar* avatar = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
    AvatarBuilder::Options options;
    options.avatarType = kHumanoid;
    options.readTransform = true;
    // BuildAvatar reports an error as text, so comparing with a default string prints the reason
    // when the build fails.
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(*avatar, root, false, description, options));
    AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    AnimatorCommandsFixture::FillLiftDropController(
        *controller, {&Clip("Rest", "Shoulder/Arm", 45.0f), &Clip("Raise", "Shoulder", 90.0f)});
    // The flag is set in the controller's asset before it awakes. Without an IK pass on the layer
    // the script would get no chance to set or capture weights.
    controller->GetAsset()->m_LayerArray[0]->m_IKPass = true;
    controller->AwakeFromLoad(kDefaultAwakeFromLoad);

    MonoClass* lookAt = FixtureAssemblyClass(ORVEL_ANIMATOR_CALL_SCRIPTS, "AnimatorCallFixtures", "LookAtWeights");
    ASSERT_NE(nullptr, lookAt);
    MonoScript* script = CreateMonoScriptFromScriptingType(lookAt);
    ASSERT_NE(nullptr, script);
    Animator& animator = AddAnimator(root, controller, avatar);
    // The script component is put together by hand: it joins the game object, then gets its
    // script, and awakes last, when both are known.
    DizoDadurized* behaviour = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    root.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    behaviour->AwakeFromLoad(kDidLoadFromDisk);
    // The capture needs a human pose output, so a rig that was not accepted as human should stop
    // the test here with a clear reason.
    ASSERT_TRUE(animator.IsHuman());
    // Reset right before the frame, so that the check below counts only captures of this Animator.
    gLookAtCaptures = 0;
    Frame();
    ASSERT_GT(gLookAtCaptures, 0);
    const math::_float4 weights = gCapturedLookAtWeights;
    // The order within the vector is clamp, body, head, eyes. The last three carry the overall
    // weight already multiplied in, and the clamp is stored as it was given.
    EXPECT_FLOAT_EQ(0.8f, weights.x);  // clamp
    EXPECT_FLOAT_EQ(0.3f, weights.y);  // body
    EXPECT_FLOAT_EQ(0.5f, weights.z);  // head
    EXPECT_FLOAT_EQ(0.2f, weights.w);  // eyes
}
}
