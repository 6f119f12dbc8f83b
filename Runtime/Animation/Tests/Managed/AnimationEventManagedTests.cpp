// Animation events calling script methods with the scripting runtime started:
// the argument each parameter kind receives, the parameter error, exceptions
// and coroutines, the script form of an event both ways, and the clip's walks
// through the real firing.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Fires animation events at real script components and checks two records: the journal the fixture
// scripts write, and the messages caught from the log. Receiver puts a scripted behaviour on a
// game object, Event builds the event, and Fire sends it through FireEvent with the object's
// transform as the target. Journal returns the text and empties it, so each check sees just what
// was heard since the last one. Later tests convert events to and from their script record and let
// a clip choose which events to fire.
MonoClass* Fixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "AnimationFixtures", name);
}

// The parts of a log message that the tests compare; instanceID names the object the message is
// about.
struct Logged
{
    std::string text;
    int mode;
    int instanceID;
};
// The log callback is a plain function without a context argument, so the messages live in a
// static that the fixture clears in SetUp.
std::vector<Logged>& LoggedMessages()
{
    static std::vector<Logged> messages;
    return messages;
}
void Record(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
{
    LoggedMessages().push_back(Logged{text, mode, instanceID});
}

// Builds the exact text expected for a method whose parameters do not fit. It has no line end;
// Errors adds that when comparing.
std::string ParameterError(const char* method, const char* className)
{
    return std::string("Failed to call AnimationEvent ") + method + " of class " + className +
           ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, "
           "enum, Object and AnimationEvent.";
}

AnimationEvent Event(const char* name, float time = 0.0f)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    return event;
}

class AnimationEventManagedTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ASSERT_NE(nullptr, Fixture("Journal"));
        // The result is dropped on purpose: taking the journal empties it, so text from earlier
        // runs cannot reach this test.
        TakeFixtureJournal(Fixture("Journal"));
        LoggedMessages().clear();
        RegisterLogToConsole(Record);
    }
    void TearDown() override
    {
        // Removed before the base tear-down, so messages logged while objects are destroyed are
        // not recorded.
        UnregisterLogToConsole(Record);
        TakeFixtureJournal(Fixture("Journal"));
        ScriptComponentTest::TearDown();
    }
    // Adds a behaviour running the named fixture class to go. Components are called in the order
    // they were added, so the first Receiver call decides who hears an event first.
    DizoDadurized& Receiver(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(Fixture(className));
        EXPECT_NE(nullptr, script);
        m_Scripts.push_back(script);
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Attach, set the script, then wake: when AwakeFromLoad runs, the behaviour has both its
        // game object and its class.
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return *behaviour;
    }
    std::string Journal() { return TakeFixtureJournal(Fixture("Journal")); }
    /// Fires the event on go's transform, as a legacy state would without a state.
    bool Fire(GameObject& go, AnimationEvent event, AnimationState* state = nullptr,
              AnimatorStateInfo* stateInfo = nullptr, AnimatorClipInfo* clipInfo = nullptr)
    {
        const bool fired = FireEvent(event, go.GetComponentAtIndex(0), state, stateInfo, clipInfo);
        // The event carries pointers to the sender's state and infos only during the call. They
        // must be null afterwards, since what they point to may be a local of the caller.
        EXPECT_EQ(nullptr, event.stateSender);
        EXPECT_EQ(nullptr, event.stateInfo);
        EXPECT_EQ(nullptr, event.clipInfo);
        return fired;
    }
    /// How often text was logged (the console adds a line end) about the object.
    int Errors(const std::string& text, int instanceID)
    {
        int count = 0;
        // Counts exact matches of both text and object; the comparison adds 1 when both hold,
        // otherwise 0.
        for (const Logged& logged : LoggedMessages())
            count += logged.text == text + "\n" && logged.instanceID == instanceID;
        return count;
    }
};

TEST_F(AnimationEventManagedTest, EachParameterKindReceivesItsValue)
{
    GameObject& go = NewGameObject("Animated");
    Receiver(go, "EventReceiver");
    GameObject& other = NewGameObject("Other");

    struct Case
    {
        const char* method;
        float floatParameter;
        int intParameter;
        const char* data;
        Object* object;
        const char* heard;
    };
    // The fixture writes floats in thousandths, so 2.25 is heard as 2250. Each row also fills
    // values the method does not take, to show that its parameter type alone picks the field;
    // NoArgument ignores them all.
    const Case cases[] = {
        {"NoArgument", 1.5f, 3, "x", &other, "none;"},
        {"TakesFloat", 2.25f, 3, "x", nullptr, "float 2250;"},
        {"TakesInt", 2.25f, 42, "x", nullptr, "int 42;"},
        {"TakesEnum", 0.0f, 7, "x", nullptr, "enum Cross;"},
        {"TakesString", 0.0f, 0, "hello", nullptr, "string hello;"},
        {"TakesObject", 0.0f, 0, "", &other, "object GameObject;"},
        {"TakesObject", 0.0f, 0, "", nullptr, "object null;"},
        {"TakesTransform", 0.0f, 0, "", &other.GetComponentAtIndex(0), "transform Transform;"},
        {"NoSuchMethod", 0.0f, 0, "", nullptr, ""},
    };
    for (const Case& test : cases)
    {
        AnimationEvent event = Event(test.method);
        event.floatParameter = test.floatParameter;
        event.intParameter = test.intParameter;
        event.data = test.data;
        event.objectReferenceParameter = PPtr<Object>(test.object);
        // True means the event was sent, not that a method ran: NoSuchMethod also gives true and
        // leaves the journal empty.
        EXPECT_TRUE(Fire(go, event)) << test.method;
        EXPECT_EQ(test.heard, Journal()) << test.method;
    }
    // An object that cannot be found reads as none.
    AnimationEvent gone = Event("TakesObject");
    // Unlike the null rows above, this reference holds an ID other than 0, and it is the look-up
    // that finds nothing.
    gone.objectReferenceParameter.SetInstanceID(987654321);
    EXPECT_TRUE(Fire(go, gone));
    EXPECT_EQ("object null;", Journal());
    // Neither the missing method nor the missing object may log anything.
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(AnimationEventManagedTest, AnEventParameterSeesTheEventAndWhoFiredIt)
{
    GameObject& go = NewGameObject("Animated");
    Receiver(go, "EventReceiver");
    AnimationEvent event = Event("TakesEvent", 0.75f);
    event.data = "text";
    event.floatParameter = 0.5f;
    event.intParameter = 9;
    event.messageOptions = 1;
    event.objectReferenceParameter = PPtr<Object>(&go);

    // A legacy state: source 1, the state's wrapper, no animator information.
    AnimationState state;
    // The journal shows thousandths again, 0.75 as 750 and 0.5 as 500. Without animator
    // information its four numbers read as 0.
    EXPECT_TRUE(Fire(go, event, &state));
    EXPECT_EQ("event 750 TakesEvent text 500 9 1 GameObject legacy True animator False state AnimationState "
              "info 0/0 clip 0/0;",
              Journal());
    // The state keeps its one wrapper.
    MonoObject* wrapper = Scripting::TrackedReferenceBaseToScriptingObjectImpl(
        &state, GetAnimationScriptingClasses().animationState);
    EXPECT_EQ(wrapper, Scripting::TrackedReferenceBaseToScriptingObjectImpl(
                           &state, GetAnimationScriptingClasses().animationState));

    // The Animator: source 2 with its state and clip information; a clip that
    // is gone reads as 0.
    AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    // The values 11 to 14 differ so that a mixed-up field would show: the journal prints the third
    // and fourth entries, 13 and 0.25, as 13/250.
    AnimatorStateInfo info = {11, 12, 13, 0.25f, 2.0f, 1.0f, 1.0f, 14, 1};
    AnimatorClipInfo clipInfo = {clip->GetInstanceID(), 0.5f};
    EXPECT_TRUE(Fire(go, event, nullptr, &info, &clipInfo));
    EXPECT_EQ("event 750 TakesEvent text 500 9 1 GameObject legacy False animator True state null info 13/250 clip " +
                  std::to_string(clip->GetInstanceID()) + "/500;",
              Journal());
    AnimatorClipInfo goneClip = {987654321, 0.25f};
    EXPECT_TRUE(Fire(go, event, nullptr, &info, &goneClip));
    // Only the clip reference is lost; its weight of 0.25 still arrives as 250.
    EXPECT_NE(std::string::npos, Journal().find("clip 0/250;"));
}

TEST_F(AnimationEventManagedTest, ABadParameterIsLoggedAndTheNextComponentIsStillCalled)
{
    GameObject& go = NewGameObject("Animated");
    // Kept because the errors must be logged against this behaviour, not against the game object
    // or the second receiver.
    DizoDadurized& first = Receiver(go, "EventReceiver");
    Receiver(go, "SecondReceiver");

    // A Transform parameter given a GameObject.
    AnimationEvent event = Event("TakesTransform");
    event.objectReferenceParameter = PPtr<Object>(&go);
    EXPECT_TRUE(Fire(go, event));
    // The first receiver is skipped after its error, while the second takes the same event with
    // the same GameObject.
    EXPECT_EQ("second GameObject;", Journal());
    EXPECT_EQ(1, Errors(ParameterError("TakesTransform", "EventReceiver"), first.GetInstanceID()));

    // Two parameters, and a parameter of no supported kind.
    EXPECT_TRUE(Fire(go, Event("TakesTwo")));
    EXPECT_EQ("second two;", Journal());
    EXPECT_EQ(1, Errors(ParameterError("TakesTwo", "EventReceiver"), first.GetInstanceID()));
    EXPECT_TRUE(Fire(go, Event("TakesDouble")));
    EXPECT_EQ("", Journal());
    EXPECT_EQ(1, Errors(ParameterError("TakesDouble", "EventReceiver"), first.GetInstanceID()));
    // One message for each of the three bad calls, so the second receiver caused none of its own.
    EXPECT_EQ(3u, LoggedMessages().size());
}

TEST_F(AnimationEventManagedTest, ExceptionsAreLoggedAgainstTheBehaviourAndCoroutinesStart)
{
    WithDelayedCalls();
    GameObject& go = NewGameObject("Animated");
    DizoDadurized& first = Receiver(go, "EventReceiver");
    Receiver(go, "SecondReceiver");

    EXPECT_TRUE(Fire(go, Event("Throws")));
    // The exception thrown in the first receiver does not keep the second from being called.
    EXPECT_EQ("second throws;", Journal());
    ASSERT_EQ(1u, LoggedMessages().size());
    // Searched for rather than compared whole, because the log text holds more than the
    // exception's message.
    EXPECT_NE(std::string::npos, LoggedMessages()[0].text.find("event receiver failed"));
    EXPECT_EQ(first.GetInstanceID(), LoggedMessages()[0].instanceID);

    // A method returning an enumerator runs as a coroutine: its first step now.
    EXPECT_TRUE(Fire(go, Event("Runs")));
    EXPECT_EQ("coroutine start;", Journal());
    // Only the first step has run, so the coroutine must still be listed as active; it is stopped
    // below so that it does not outlive the test.
    EXPECT_FALSE(first.GetActiveCoroutines().empty());
    first.StopAllCoroutines();
}

TEST_F(AnimationEventManagedTest, AnInactiveGameObjectCallsNothing)
{
    GameObject& go = NewGameObject("Animated");
    Receiver(go, "EventReceiver");
    go.SetActiveRecursivelyDeprecated(false);
    AnimationEvent event = Event("NoArgument");
    // An inactive object gives false, unlike a missing method on an active one, for which Fire
    // returns true.
    EXPECT_FALSE(FireEvent(event, go.GetComponentAtIndex(0), nullptr, nullptr, nullptr));
    EXPECT_EQ("", Journal());
}

TEST_F(AnimationEventManagedTest, TheScriptRecordMatchesTheManagedClassAndConvertsBothWays)
{
    // The managed fields sit at the record's offsets.
    MonoClass* klass = GetAnimationScriptingClasses().animationEvent;
    ASSERT_NE(nullptr, klass);
    // The native record is laid over the managed object's fields, so a field moved on one side
    // only would make the other read wrong data.
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {
        {"m_Time", offsetof(MonoAnimationEvent, time)},
        {"m_FunctionName", offsetof(MonoAnimationEvent, functionName)},
        {"m_StringParameter", offsetof(MonoAnimationEvent, stringParameter)},
        {"m_ObjectReferenceParameter", offsetof(MonoAnimationEvent, objectReferenceParameter)},
        {"m_FloatParameter", offsetof(MonoAnimationEvent, floatParameter)},
        {"m_IntParameter", offsetof(MonoAnimationEvent, intParameter)},
        {"m_MessageOptions", offsetof(MonoAnimationEvent, messageOptions)},
        {"m_Source", offsetof(MonoAnimationEvent, source)},
        {"m_StateSender", offsetof(MonoAnimationEvent, stateSender)},
        {"m_AnimatorStateInfo", offsetof(MonoAnimationEvent, animatorStateInfo)},
        {"m_AnimatorClipInfo", offsetof(MonoAnimationEvent, animatorClipInfo)},
    };
    for (const auto& field : fields)
    {
        MonoClassField* managed = mono_class_get_field_from_name(klass, field.field);
        ASSERT_NE(nullptr, managed) << field.field;
        // Mono counts a field's offset from the start of the object, header included, while the
        // record begins after the header. With 8-byte pointers the header takes 16 bytes, so the
        // state info at 56 sits at 72 in the object.
        EXPECT_EQ(field.offset + sizeof(MonoObject), (size_t)mono_field_get_offset(managed)) << field.field;
    }
    // With 8-byte pointers: the time padded to 8, three references up to 32, four 4-byte values up
    // to 48 and the sender up to 56. The state info's nine 4-byte values then take 36 bytes, which
    // puts the clip info at 92.
    EXPECT_EQ(56u, offsetof(MonoAnimationEvent, animatorStateInfo));
    EXPECT_EQ(92u, offsetof(MonoAnimationEvent, animatorClipInfo));

    GameObject& go = NewGameObject("Target");
    AnimationEvent event = Event("Step", 1.25f);
    // Two accented letters as UTF-8 bytes. Managed strings are UTF-16, so the text must survive a
    // change of encoding in both directions.
    event.data = "d\xC3\xA9j\xC3\xA0";
    event.objectReferenceParameter = PPtr<Object>(&go);
    event.floatParameter = -2.0f;
    event.intParameter = -5;
    event.messageOptions = 1;
    MonoAnimationEvent mono;
    AnimationEventToMono(event, mono);
    // Plain conversion names no sender; source 1 or 2 appears only when an event is fired with a
    // state or with animator information.
    EXPECT_EQ(0, mono.source);
    EXPECT_EQ(nullptr, mono.stateSender);
    EXPECT_EQ(go.GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(mono.objectReferenceParameter));
    EXPECT_EQ("Step", MonoStringToCpp(mono.functionName));

    AnimationEvent back;
    AnimationEventFromMono(mono, back);
    EXPECT_EQ(1.25f, back.time);
    EXPECT_STREQ("Step", back.functionName.c_str());
    EXPECT_STREQ(event.data.c_str(), back.data.c_str());
    EXPECT_EQ(go.GetInstanceID(), back.objectReferenceParameter.GetInstanceID());
    EXPECT_EQ(-2.0f, back.floatParameter);
    EXPECT_EQ(-5, back.intParameter);
    EXPECT_EQ(1, back.messageOptions);

    // No managed object, or one without its native object, gives 0.
    mono.objectReferenceParameter = nullptr;
    AnimationEventFromMono(mono, back);
    // back still held the target's ID from the conversion above, so 0 shows that the field is
    // overwritten and not just left alone.
    EXPECT_EQ(0, back.objectReferenceParameter.GetInstanceID());
    // Allocates the managed object without running its constructor; the ID set next belongs to no
    // native object.
    MonoObject* orphan = mono_object_new(mono_domain_get(), GetCoreScriptingClasses().object);
    Scripting::SetInstanceIDOnScriptingWrapper(orphan, 987654321);
    mono.objectReferenceParameter = orphan;
    AnimationEventFromMono(mono, back);
    EXPECT_EQ(0, back.objectReferenceParameter.GetInstanceID());
}

TEST_F(AnimationEventManagedTest, TheClipWalksCallTheScripts)
{
    GameObject& go = NewGameObject("Animated");
    Receiver(go, "EventReceiver");
    struct Case
    {
        std::vector<float> events;
        float from, to;
        bool reverse;
        const char* heard;
    };
    // Reading the rows: the start time never fires. The end time fires in a straight walk, 0.3 to
    // 0.7 giving 0.5 and 0.7, but not in one that wraps: 0.9 to 0.2 gives 0.95, then 0.1, without
    // 0.2. Reverse walks mirror this, and equal times fire nothing.
    const Case cases[] = {
        {{0.3f, 0.5f, 0.7f, 0.9f}, 0.3f, 0.7f, false, "float 500;float 700;"},
        {{0.1f, 0.2f, 0.5f, 0.95f}, 0.9f, 0.2f, false, "float 950;float 100;"},
        {{0.25f, 0.3f, 0.45f, 0.6f}, 0.6f, 0.3f, true, "float 450;float 300;"},
        {{0.1f, 0.2f, 0.7f, 0.85f}, 0.2f, 0.7f, true, "float 100;float 850;"},
        {{0.5f}, 0.5f, 0.5f, false, ""},
    };
    for (const Case& test : cases)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        std::vector<AnimationEvent> events;
        for (float t : test.events)
        {
            events.push_back(Event("TakesFloat", t));
            // The event passes its own time as the argument, so the journal tells which events
            // fired and in what order.
            events.back().floatParameter = t;
        }
        clip->SetRuntimeEvents(events.data(), events.size());
        clip->FireAnimationEvents(test.from, test.to, go.GetComponentAtIndex(0), nullptr, nullptr, test.reverse);
        EXPECT_EQ(test.heard, Journal()) << test.from << " -> " << test.to;
    }

    // Three events added at one time fire in the reverse order of adding.
    AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    for (int i = 1; i <= 3; ++i)
    {
        AnimationEvent event = Event("TakesInt", 1.0f);
        event.intParameter = i;
        clip->AddRuntimeEvent(event);
    }
    AnimatorClipInfo clipInfo = {clip->GetInstanceID(), 1.0f};
    // The walk ends exactly at the events' time of 1.0, which counts because the end of a straight
    // walk is included.
    clip->FireAnimationEvents(0.0f, 1.0f, go.GetComponentAtIndex(0), nullptr, &clipInfo, false);
    EXPECT_EQ("int 3;int 2;int 1;", Journal());
}
} // namespace
