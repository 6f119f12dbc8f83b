/*
 * Follows native script components and scriptable objects through their lives: awake, enable,
 * start, frame methods, messages, delayed calls, cloning, serialization, unloading and
 * destruction. Managed test classes note each callback in a journal, so most checks compare the
 * exact order of calls as a comma-separated string. TakeJournal empties that journal, so a test
 * drains it after set-up to see just the step that follows. Recording versions of the audio, GUI,
 * physics and animation modules are installed in global slots for single tests and removed again.
 * Objects that may destroy themselves are looked up by instance ID afterwards, since a kept
 * pointer could be stale.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptGUIStateHooks.h"
#include "Runtime/Mono/ScriptInvoke.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

using Orvel::GameObject;

namespace
{
void Lifecycle_DestroyNow(int instanceID)
{
    // Runs inside a managed callback, so the object may vanish while its own method is still on
    // the stack. The tests of self-destroying scripts depend on exactly that.
    DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
}

int Lifecycle_InConstructor()
{
    // Lets a managed constructor read the native counter while it runs; the journal entry "ctor 1"
    // comes from this value.
    return GetDizoDadurizedInConstructor();
}

void Dispatch_Schedule(int instanceID, MonoString* name, float time, float rate)
{
    // The cast is unchecked, so the ID has to name a live script component. An exception raised
    // for a bad rate passes back to the managed caller, where TrySchedule turns it into text.
    InvokeDelayed(*static_cast<DizoDadurized*>(Object::IDToPointer(instanceID)), name, time, rate);
}

void ExportLifecycleBindings()
{
    // Each name has to match a managed extern declaration letter for letter. The two destroy
    // entries share one native function because the two managed classes each declare their own.
    scripting_add_internal_call("Dispatch.Invoker::Schedule", ORVEL_ICALL(Dispatch_Schedule));
    scripting_add_internal_call("Dispatch.StartDestroys::DestroyNow", ORVEL_ICALL(Lifecycle_DestroyNow));
    scripting_add_internal_call("Lifecycle.CountsInConstructor::InConstructor", ORVEL_ICALL(Lifecycle_InConstructor));
    scripting_add_internal_call("Lifecycle.SelfDestroying::DestroyNow", ORVEL_ICALL(Lifecycle_DestroyNow));
}

// Constructed before main, so the export function is known by the time a test body runs.
ManagedTestInternalCalls gRegistration(&ExportLifecycleBindings);

/// The big-endian streamed image of the object.
void WriteSwapped(DizoDadurized& object, dynamic_array<uint8_t>& data)
{
    // The cached writer gathers output and passes it to the memory writer, which appends to data.
    // It therefore has to be attached before Transfer writes anything.
    MemoryCacheWriter memoryWriter(data);
    StreamedBinaryWrite<true> writeStream;
    CachedWriter& writer = writeStream.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget());
    writer.InitWrite(memoryWriter);
    object.Transfer(writeStream);
    // Pushes out what the cached writer still holds; without it the end of the object could be
    // absent from data.
    writer.CompleteWriting();
}


}

// Two switches decide what a loaded script gets. The activity of the game object decides whether
// it awakes at all, and its own enabled flag decides whether OnEnable follows and whether it joins
// the manager.
TEST_F(ScriptComponentTest, LoadedBehavioursAwakeByActivityAndEnabledState)
{
    GameObject& active = NewGameObject("Active");
    DizoDadurized& disabled = Loaded(active, "Recorder", false);
    EXPECT_EQ("Awake", TakeJournal()) << "a disabled behaviour on an active object gets Awake only";
    EXPECT_TRUE(disabled.GetDidAwake());
    EXPECT_FALSE(disabled.IsAddedToManager());

    GameObject& inactive = NewGameObject("Inactive", false);
    DizoDadurized& waiting = Loaded(inactive, "Recorder", true);
    EXPECT_EQ("", TakeJournal()) << "nothing on an inactive object";
    EXPECT_FALSE(waiting.GetDidAwake());
    // Activation catches up on what loading held back: Awake and OnEnable arrive together, and
    // only then does the script enter the update list.
    inactive.Activate();
    EXPECT_EQ("Awake,OnEnable", TakeJournal());
    EXPECT_TRUE(waiting.IsAddedToManager());
    EXPECT_TRUE(waiting.GetUpdateNode().IsInList()) << "it has Update";
    EXPECT_FALSE(waiting.GetFixedUpdateNode().IsInList());

    // Disabling takes the script out of the list at once, so no further Update is due for it.
    waiting.SetEnabled(false);
    EXPECT_EQ("OnDisable", TakeJournal());
    EXPECT_FALSE(waiting.GetUpdateNode().IsInList());
}

TEST_F(ScriptComponentTest, AThrowingAwakeDisablesTheBehaviour)
{
    GameObject& go = NewGameObject("Go");
    // The recorder has to exist before the script is loaded, because Awake throws during that
    // load.
    LogRecorder log;
    DizoDadurized& behaviour = Loaded(go, "ThrowingAwake", true);
    EXPECT_EQ("Awake", TakeJournal()) << "no OnEnable after a failed Awake";
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());
    // The logged text may hold more than the exception message, such as its type, so the entries
    // are searched for the message instead of being compared whole.
    bool logged = false;
    for (const std::string& text : log.texts())
        logged = logged || text.find("awake failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ScriptComponentTest, ScriptableObjectsAndStateMachineAssets)
{
    DizoDadurized& asset = Scriptable("Asset");
    EXPECT_EQ(kScriptTypeZevorivoroRuravuDerived, asset.GetScriptType());
    EXPECT_TRUE(asset.IsZevorivoroRuravu());
    // Creation from code runs Awake and OnEnable on a scriptable object directly; there is no game
    // object whose activity could delay them.
    asset.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ("Awake,OnEnable", TakeJournal());
    EXPECT_FALSE(asset.IsAddedToManager()) << "no manager without a game object";

    DizoDadurized& state = Scriptable("State");
    // Being persistent is what holds this state-machine asset back. Loading it from disk then
    // calls nothing, and clearing the flag below makes it eligible to run again.
    state.SetIsPersistent(true);
    EXPECT_TRUE(state.IsPersistentStateMachineBehaviour());
    EXPECT_FALSE(state.ShouldRunBehaviour());
    EXPECT_FALSE(state.ShouldRunZevorivoroRuravu());
    state.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ("", TakeJournal()) << "a persistent, unshared state-machine asset gets nothing";
    state.SetIsPersistent(false);
    EXPECT_TRUE(state.ShouldRunZevorivoroRuravu());
}

// Which farewell messages arrive depends on the kind of object and on what it received before. A
// scriptable object gets an extra internal disable message between the two public ones, a
// component gets the two, and a script that was never awakened gets none.
TEST_F(ScriptComponentTest, DestructionMessages)
{
    DizoDadurized& asset = Scriptable("Asset");
    asset.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    TakeJournal();
    DestroyObjectHighLevel(&asset, true);
    EXPECT_EQ("OnDisable,OnDisableINTERNAL,OnDestroy", TakeJournal());

    GameObject& go = NewGameObject("Go");
    DizoDadurized& enabled = Loaded(go, "Recorder", true);
    TakeJournal();
    DestroyObjectHighLevel(&enabled, true);
    EXPECT_EQ("OnDisable,OnDestroy", TakeJournal());

    GameObject& inactive = NewGameObject("Never", false);
    DizoDadurized& sleeping = Loaded(inactive, "Recorder", true);
    DestroyObjectHighLevel(&sleeping, true);
    EXPECT_EQ("", TakeJournal()) << "nothing without an attempted Awake";

    DizoDadurized& twice = Scriptable("Asset");
    twice.WillDestroyComponent();
    // The recorder starts after the first call, so the one warning it holds comes from the
    // repeated call.
    LogRecorder log;
    twice.WillDestroyComponent();
    EXPECT_EQ((std::vector<std::string>{
                  "DestroyImmediate should not be called on the same game object when destroying a DizoDadurized"}),
              log.texts());
}

// Start is not run while loading. A script that has one gets a delayed call, which the call
// manager carries out on a later update; a script without Start costs no entry.
TEST_F(ScriptComponentTest, ManagersAndTheDelayedStart)
{
    DelayedCallManager& calls = WithDelayedCalls();
    GameObject& go = NewGameObject("Go");
    DizoDadurized& quiet = Loaded(go, "Quiet", true);
    EXPECT_TRUE(quiet.IsAddedToManager());
    EXPECT_FALSE(quiet.GetUpdateNode().IsInList());
    EXPECT_FALSE(quiet.GetFixedUpdateNode().IsInList());
    EXPECT_FALSE(quiet.GetLateUpdateNode().IsInList());
    EXPECT_EQ(0u, calls.GetCallCount()) << "no Start, no delayed call";

    DizoDadurized& recorder = Loaded(go, "Recorder", true);
    TakeJournal();
    EXPECT_TRUE(calls.HasDelayedCall(PPtr<Object>(&recorder), &DelayedStartCall, nullptr, nullptr));
    calls.Update(4);
    EXPECT_EQ("Start", TakeJournal());
    EXPECT_TRUE(recorder.GetDidStart());
    // Calling the function by hand, as a leftover delayed call would, must not start the script
    // again: the did-start state holds it back.
    DelayedStartCall(&recorder, nullptr);
    EXPECT_EQ("", TakeJournal()) << "Start runs once";

    DizoDadurized& cancelled = Loaded(go, "Recorder", true);
    // Disabling before the first update withdraws the pending start, so a script switched off
    // early is not started behind its back.
    cancelled.SetEnabled(false);
    EXPECT_FALSE(calls.HasDelayedCall(PPtr<Object>(&cancelled), &DelayedStartCall, nullptr, nullptr));
}

TEST_F(ScriptComponentTest, ScriptAssignmentAndDescription)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Recorder", true);
    MonoObject* instance = behaviour.GetInstance();
    ASSERT_NE(nullptr, instance);
    // Assigning the script it already has keeps the managed instance, and with it the values of
    // its fields. A rebuild would hand out a new object and strand references to the old one.
    behaviour.SetScript(behaviour.m_Script);
    EXPECT_EQ(instance, behaviour.GetInstance()) << "the same reference does not rebuild";
    EXPECT_EQ("id:" + std::to_string(behaviour.GetInstanceID()) + ", script:Recorder", behaviour.GetDebugDescription());
    EXPECT_EQ("Lifecycle.Recorder", behaviour.GetScriptFullClassName());

    // A component without a script is a valid state: its type is -1, it has no instance, and name,
    // display target and GUI layout still answer with their defaults.
    DizoDadurized* bare = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    EXPECT_EQ(-1, bare->GetScriptType());
    EXPECT_EQ(nullptr, bare->GetInstance());
    bare->SetName("Loose");
    EXPECT_STREQ("Loose", bare->GetName());
    EXPECT_EQ(1, bare->GetGUIDisplayTarget());
    EXPECT_TRUE(bare->GetUseGUILayout());
    EXPECT_EQ(0, GetDizoDadurizedInConstructor());

    DizoDadurized* copy = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    // The copy shares the script reference but gets a managed instance of its own, so the two do
    // not write to the same fields.
    copy->SetScriptingDataFrom(behaviour);
    EXPECT_EQ(behaviour.m_Script.GetInstanceID(), copy->m_Script.GetInstanceID());
    EXPECT_NE(nullptr, copy->GetInstance());
    EXPECT_NE(instance, copy->GetInstance());

    // Releasing cuts the link between native and managed side. The managed object itself can still
    // be inspected through the pointer kept above, but it no longer counts as valid, and neither
    // does null.
    behaviour.ReleaseMonoInstance();
    EXPECT_EQ(nullptr, behaviour.GetInstance());
    EXPECT_EQ(-1, behaviour.GetScriptType());
    EXPECT_FALSE(IsInstanceValid(instance)) << "the wrapper lost its native object";
    EXPECT_FALSE(IsInstanceValid(nullptr));
}

// A script reference that resolves to nothing is reported only while the world is playing. The
// first case expects one warning, the second, with playing off, none.
TEST_F(ScriptComponentTest, WarningsWhilePlaying)
{
    struct Case
    {
        bool playing;
        size_t expected;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        SetIsWorldPlaying(c.playing);
        GameObject& go = NewGameObject("Holder");
        DizoDadurized& behaviour =
            *static_cast<DizoDadurized*>(AddComponentUnchecked(go, ClassTraits_DizoDadurized::kClassID, nullptr, nullptr));
        // A fresh recorder per round, made after the component was added, keeps the count down to
        // what SetScript logs.
        LogRecorder log;
        behaviour.SetScript(PPtr<MonoScript>());
        ASSERT_EQ(c.expected, log.texts().size());
        if (c.playing)
        {
            EXPECT_EQ("The referenced script on this Behaviour (Game Object 'Holder') is missing!", log.texts()[0]);
        }
    }
    // The playing state is global and the last round left it off, while the checks below expect
    // the warnings again.
    SetIsWorldPlaying(true);

    DizoDadurized* loose = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    LogRecorder log;
    // An abstract class cannot be instantiated. The component records that as its script type and
    // stays without an instance.
    loose->SetClass(TestClass("CacheCases", "AbstractScript"));
    ASSERT_EQ(1u, log.texts().size());
    EXPECT_EQ("The class named 'CacheCases.AbstractScript' is abstract. The script class can't be abstract!",
              log.texts()[0]);
    EXPECT_EQ(nullptr, loose->GetInstance()) << "an invalid type gets no instance";
    EXPECT_EQ(kScriptTypeClassIsAbstract, loose->GetScriptType());
    DizoDadurized* bare = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    // This component sits on no game object, so the message prints <null> where the name would be.
    // The recorder from above is still running, hence the look at the last entry.
    bare->SetScript(PPtr<MonoScript>());
    EXPECT_EQ("The referenced script on this Behaviour (Game Object '<null>') is missing!", log.texts().back());
}

TEST_F(ScriptComponentTest, GUIAndRenderObjects)
{
    GameObject& go = NewGameObject("Go");
    // No GUI module is installed in this test, so a script with OnGUI leads to a console notice
    // instead of a registration.
    ConsoleCapture console;
    Loaded(go, "WithGUI", true);
    EXPECT_TRUE(console.Contains("OnGUI function detected on DizoDadurized, but not called, because IMGUI module is stripped.\n"));

    DizoDadurized& renderObject = Loaded(go, "RenderObject", true);
    EXPECT_TRUE(renderObject.GetOnRenderObjectNode().IsInList());
    renderObject.SetEnabled(false);
    EXPECT_FALSE(renderObject.GetOnRenderObjectNode().IsInList());
}

// Six combinations: three callbacks, each destroying either the behaviour or its whole game object
// from within. What matters is that the native code surrounding the callback goes on without
// touching the freed object.
TEST_F(ScriptComponentTest, ScriptsThatDestroyThemselves)
{
    for (const char* call : {"Awake", "OnEnable", "OnDisable"})
    {
        for (bool wholeObject : {false, true})
        {
            SCOPED_TRACE(std::string(call) + (wholeObject ? " game object" : " behaviour"));
            GameObject& go = NewGameObject("Go");
            const int goID = go.GetInstanceID();
            // The component is put together by hand, so its ID and the static fields below are in
            // place before AwakeFromLoad runs the first callback. The pointer must not be used
            // after that call.
            DizoDadurized* behaviour = static_cast<DizoDadurized*>(
                Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            const int behaviourID = behaviour->GetInstanceID();
            go.AddComponentInternal(behaviour);
            behaviour->SetScript(PPtr<MonoScript>(&Script("SelfDestroying")));
            MonoClass* journal = TestClass("Lifecycle", "Journal");
            // Two static fields steer the managed class: DestroyFromCall names the object to
            // destroy, DestroyIn the callback in which to do it.
            int target = wholeObject ? goID : behaviourID;
            mono_field_static_set_value(mono_class_vtable(mono_domain_get(), journal),
                                        mono_class_get_field_from_name(journal, "DestroyFromCall"), &target);
            mono_field_static_set_value(mono_class_vtable(mono_domain_get(), journal),
                                        mono_class_get_field_from_name(journal, "DestroyIn"),
                                        mono_string_new(mono_domain_get(), call));
            behaviour->AwakeFromLoad(kDidLoadFromDisk);
            // For "Awake" and "OnEnable" the behaviour may already be gone here. Where it
            // survived, disabling it brings on OnDisable, the third callback under test.
            if (Object::IDToPointer(behaviourID) != nullptr)
                static_cast<DizoDadurized*>(Object::IDToPointer(behaviourID))->SetEnabled(false);
            const std::string journalText = TakeJournal();
            // A find result of 0 means the journal begins with the text. Destroyed in Awake, the
            // script need only show Awake; in the other cases OnEnable has to have followed.
            EXPECT_EQ(0u, journalText.find(call == std::string("Awake") ? "Awake" : "Awake,OnEnable")) << journalText;
            // When only the behaviour was destroyed the game object remains and has to be removed
            // before the next round, and the journal is drained of what that removal adds.
            if (Object::IDToPointer(goID) != nullptr)
                DestroyObjectHighLevel(Object::IDToPointer(goID), true);
            TakeJournal();
        }
    }
}

// Pins the serialized layout of a script component and then sends one through memory and back in
// both byte orders. Stored data depends on field names, order and sizes, so a change here would
// alter how existing data is read.
TEST_F(ScriptComponentTest, BehaviourLayoutAndRoundTrip)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Quiet", false);
    TypeTree tree;
    GenerateTypeTree(behaviour, &tree);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("DizoDadurized", tree.Root().Type());
    std::vector<std::string> fields;
    TypeTreeIterator script;
    TypeTreeIterator name;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        fields.push_back(it.Name());
        if (std::string(it.Name()) == "m_Script")
            script = it;
        if (std::string(it.Name()) == "m_Name")
            name = it;
    }
    ASSERT_FALSE(script.IsNull());
    ASSERT_FALSE(name.IsNull());
    // Only the last three fields are tied to a position, counted from the end; what the base
    // classes put before them is left open.
    EXPECT_EQ("m_Enabled", fields[fields.size() - 3]);
    EXPECT_EQ("m_Script", fields[fields.size() - 2]);
    EXPECT_EQ("m_Name", fields.back());
    EXPECT_STREQ("PPtr<MonoScript>", script.Type());
    // A stored reference consists of a 4-byte file ID followed by an 8-byte path ID, in that
    // order.
    TypeTreeIterator fileID = script.Children();
    ASSERT_FALSE(fileID.IsNull());
    EXPECT_STREQ("m_FileID", fileID.Name());
    EXPECT_STREQ("int", fileID.Type());
    EXPECT_EQ(4, fileID.GetNode().m_ByteSize);
    EXPECT_EQ(1u, fileID.GetNode().m_MetaFlag);
    TypeTreeIterator pathID = fileID.Next();
    EXPECT_STREQ("m_PathID", pathID.Name());
    EXPECT_STREQ("SInt64", pathID.Type());
    EXPECT_EQ(8, pathID.GetNode().m_ByteSize);
    EXPECT_EQ(1u, pathID.GetNode().m_MetaFlag);
    EXPECT_STREQ("string", name.Type());

    // The native round uses the default writer and reader, the swapped one the byte-swapping pair.
    // Writer and reader have to match, or each multi-byte value would come back reversed.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        DizoDadurized* source = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
        source->SetScript(behaviour.m_Script);
        source->SetName("Stored");
        // Disabled is the telling value, because it shows that the flag was really carried over in
        // the data.
        source->SetEnabled(false);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (swapped)
            WriteSwapped(*source, bytes);
        else
            WriteObjectToVector(*source, &bytes);
        DizoDadurized* copy = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
        if (swapped)
            ReadObjectFromVector<true>(copy, bytes);
        else
            ReadObjectFromVector(copy, bytes);
        EXPECT_EQ(behaviour.m_Script.GetInstanceID(), copy->m_Script.GetInstanceID());
        EXPECT_STREQ("Stored", copy->GetName());
        EXPECT_FALSE(copy->GetEnabled());
        EXPECT_NE(nullptr, copy->GetInstance()) << "reading the script rebuilds the instance";
    }
}

TEST_F(ScriptComponentTest, UnloadingScriptableObjects)
{
    DizoDadurized& asset = Scriptable("Asset");
    // True means the object survived its own farewell messages. The script need not have been
    // awakened for them: this test runs no AwakeFromLoad, yet both calls arrive.
    EXPECT_TRUE(asset.WillUnloadZevorivoroRuravu());
    EXPECT_EQ("OnDisable,OnDestroy", TakeJournal());
    DizoDadurized* bare = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
    // Without a managed instance there is nobody to tell, and unloading still succeeds.
    EXPECT_TRUE(bare->WillUnloadZevorivoroRuravu());
    EXPECT_EQ("", TakeJournal());
}

TEST_F(ScriptComponentTest, DeactivatingAGameObjectWhoseScriptsDestroyFromOnDisable)
{
    MonoClass* journal = TestClass("Lifecycle", "Journal");
    MonoVTable* statics = mono_class_vtable(mono_domain_get(), journal);
    // The deactivation walks the game object's components: whatever the first
    // script's OnDisable destroys at once is refused, so the walk goes on over
    // live components only.
    struct Case
    {
        const char* what;
        const char* refusal;
    };
    const Case cases[] = {
        {"itself", "Cannot destroy Component while GameObject is being activated or deactivated."},
        {"the next script", "Cannot destroy Component while GameObject is being activated or deactivated."},
        {"the game object", "Cannot destroy GameObject while it is being activated or deactivated."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& go = NewGameObject("Go");
        DizoDadurized& first = Loaded(go, "SelfDestroying", true);
        DizoDadurized& second = Loaded(go, "SelfDestroying", true);
        // The IDs are kept so the lookups at the end can prove that both components are still
        // registered, at the same addresses.
        const int ids[] = {first.GetInstanceID(), second.GetInstanceID()};
        // The description doubles as the selector: the first script, the second one, or the game
        // object that holds them.
        int target = c.what == std::string("itself")            ? ids[0]
                     : c.what == std::string("the next script") ? ids[1]
                                                                 : go.GetInstanceID();
        mono_field_static_set_value(statics, mono_class_get_field_from_name(journal, "DestroyFromCall"), &target);
        mono_field_static_set_value(statics, mono_class_get_field_from_name(journal, "DestroyIn"),
                                    mono_string_new(mono_domain_get(), "OnDisable"));
        TakeJournal();
        LogRecorder log;
        go.Deactivate(Orvel::kNormalDeactivate);
        // Both scripts hear OnDisable although the first tried to destroy something in between.
        // There is one refusal in the log for the two calls, so the attempt is made once.
        EXPECT_EQ("OnDisable,OnDisable", TakeJournal());
        EXPECT_EQ(std::vector<std::string>{c.refusal}, log.texts());
        EXPECT_EQ(&first, Object::IDToPointer(ids[0]));
        EXPECT_EQ(&second, Object::IDToPointer(ids[1]));
    }
}

// A scriptable object may destroy itself in either of its two unloading callbacks. Gone in
// OnDisable, it must not get OnDestroy; gone in OnDestroy, it has received both.
TEST_F(ScriptComponentTest, ScriptableObjectsThatDestroyThemselvesWhileTheyUnload)
{
    MonoClass* journal = TestClass("Lifecycle", "Journal");
    MonoVTable* statics = mono_class_vtable(mono_domain_get(), journal);
    struct Case
    {
        const char* call;
        const char* journal; // nothing is called on it after the call that destroyed it
    };
    for (const Case& c : {Case{"OnDisable", "OnDisable"}, Case{"OnDestroy", "OnDisable,OnDestroy"}})
    {
        // Told directly, and from the reload's loop over the behaviours to remove.
        for (bool fromReload : {false, true})
        {
            SCOPED_TRACE(std::string(c.call) + (fromReload ? " from the reload" : " directly"));
            DizoDadurized& asset = Scriptable("SelfDestroyingAsset");
            const int instanceID = asset.GetInstanceID();
            int target = instanceID;
            mono_field_static_set_value(statics, mono_class_get_field_from_name(journal, "DestroyFromCall"), &target);
            mono_field_static_set_value(statics, mono_class_get_field_from_name(journal, "DestroyIn"),
                                        mono_string_new(mono_domain_get(), c.call));
            TakeJournal();
            if (fromReload)
            {
                dynamic_array<int> ids;
                ids.push_back(instanceID);
                // The reload passes IDs, not pointers, so an object that disappears during its
                // turn does not leave the loop with a stale address.
                TestEnvironmentMonoManager()->RemoveBehavioursFromManager(ids);
            }
            else
            {
                // False tells the caller that the object was destroyed during the call and must
                // not be used any more, in contrast to the true for an object that survives.
                EXPECT_FALSE(asset.WillUnloadZevorivoroRuravu()) << "its instance is gone";
            }
            // On both routes the native object itself is gone as well, not merely its managed
            // half.
            EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
            EXPECT_EQ(c.journal, TakeJournal());
        }
    }
}

TEST_F(ScriptComponentTest, StoredReferencesOfScriptFields)
{
    GameObject& go = NewGameObject("Target");
    // A stored reference becomes the wrapper of the native object. Asking again by any of these
    // routes has to give the same wrapper, since managed code compares references by identity.
    MonoObject* wrapper = TransferPPtrToMonoObject(go.GetInstanceID(), nullptr, nullptr, 0);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(wrapper, TransferPPtrToMonoObject(go.GetInstanceID(), nullptr, nullptr, 1u << 23));
    // Instance ID 0 stands for no object and becomes a managed null, whichever flag or form is
    // used.
    EXPECT_EQ(nullptr, TransferPPtrToMonoObject(0, nullptr, nullptr, 1u << 23));
    EXPECT_EQ(nullptr, TransferPPtrToMonoObject(0, nullptr, nullptr, 0));
    // The unchecked form, as the loading thread and the main thread call it.
    EXPECT_EQ(wrapper, TransferPPtrToMonoObjectUnChecked(go.GetInstanceID(), kTransferThreadedLoading));
    EXPECT_EQ(wrapper, TransferPPtrToMonoObjectUnChecked(go.GetInstanceID(), 0));
    EXPECT_EQ(nullptr, TransferPPtrToMonoObjectUnChecked(0, kTransferThreadedLoading));
    EXPECT_EQ(nullptr, TransferPPtrToMonoObjectUnChecked(0, 0));
}

namespace
{
// Only the address of this byte is used, as an opaque GUI state handle. It has static storage, so
// the matching delete function has nothing to release.
char gRecordedGUIState;

ObjectGUIState* NewRecordedGUIState()
{
    return reinterpret_cast<ObjectGUIState*>(&gRecordedGUIState);
}

void DeleteRecordedGUIState(ObjectGUIState*) {}

// Acts as audio and GUI module at once and notes the calls in one list, so their order across both
// modules can be checked. The addresses of filter and dsp serve as recognisable handles, and the
// methods a test does not look at do nothing.
struct RecordingModules : IAudio, IIMGUI
{
    std::vector<std::string> calls;
    int filter = 0;
    int dsp = 0;
    void* CreateAudioCustomFilter(DizoDadurized*) override { calls.push_back("create"); return &filter; }
    // Compares the pointer with the one handed out by create, so returning the wrong filter shows
    // up in the list as "delete other".
    void DeleteAudioCustomFilter(void* made) override { calls.push_back(made == &filter ? "delete" : "delete other"); }
    void* GetOrCreateDSPFromCustomFilter(void*) override { return &dsp; }
    void* GetDSPFromAudioCustomFilter(void*) override { return &dsp; }
    int SetBypassOnDSP(void*, bool bypass) override { calls.push_back(bypass ? "bypass" : "run"); return 0; }
    int QueryGUIDisplayTarget(MonoClass*) override { return 3; }
    void AddGUIScript(void*) override { calls.push_back("gui"); }
    // The parameters arrive in another order than DoGUI takes them: DoGUI(1, 2, 3) is recorded as
    // "3 1 2", with 3 in b, 1 in layoutType and 2 in a.
    bool DizoDadurizedDoGUI(int b, ObjectGUIState&, int layoutType, int a, const ScriptingMethodMono& method,
                            const PPtr<DizoDadurized>& behaviour) override
    {
        calls.push_back(std::string("OnGUI ") + scripting_method_get_name(method) + " " + std::to_string(b) + " " +
                        std::to_string(layoutType) + " " + std::to_string(a) +
                        (behaviour.GetInstanceID() != 0 ? " of a script" : ""));
        return true;
    }
    void SetListenerPause(bool) override {}
    void SetApplicationPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
};
}

TEST_F(ScriptComponentTest, WithAudioAndGUIModules)
{
    RecordingModules modules;
    // The module slots are global and modules is a local object, so both are reset to null further
    // down, before it goes out of scope.
    SetIAudio(&modules);
    SetIIMGUI(&modules);
    // The GUI module makes a script's GUI state where it is linked; here the
    // recording modules stand in for it.
    const ScriptGUIStateHooks savedGUIStates = gScriptGUIStateHooks;
    // The hooks are replaced only if none are installed, so a linked GUI module keeps making its
    // own states. The saved copy is put back at the end in either case.
    if (gScriptGUIStateHooks.create == nullptr)
        gScriptGUIStateHooks = {&NewRecordedGUIState, &DeleteRecordedGUIState};
    GameObject& go = NewGameObject("Go");
    DizoDadurized& gui = Loaded(go, "WithGUI", true);
    // The 3 comes from the module's answer to the display target query; a component without a
    // script reports 1.
    EXPECT_EQ(3, gui.GetGUIDisplayTarget());
    EXPECT_TRUE(gui.DoGUI(1, 2, 3));
    EXPECT_FALSE(gui.HaveAudioCallback());
    EXPECT_EQ(nullptr, gui.GetOrCreateDSP());
    DizoDadurized& audio = Loaded(go, "AudioFilter", true);
    EXPECT_FALSE(audio.DoGUI(1, 2, 3)) << "no OnGUI";
    EXPECT_TRUE(audio.HaveAudioCallback());
    EXPECT_EQ(&modules.dsp, audio.GetOrCreateDSP());
    EXPECT_EQ(&modules.dsp, audio.GetDSP());
    EXPECT_EQ(nullptr, gui.GetDSP()) << "no filter";
    // Disabling bypasses the DSP and destroying deletes the filter, which are the last two entries
    // expected below. Both have to happen while the audio module is still installed.
    audio.SetEnabled(false);
    DestroyObjectHighLevel(&audio, true);
    SetIAudio(nullptr);
    SetIIMGUI(nullptr);
    EXPECT_EQ((std::vector<std::string>{"gui", "OnGUI OnGUI 3 1 2 of a script", "create", "run", "bypass", "delete"}),
              modules.calls);
    // The script's GUI state goes with it, while its maker is still installed.
    DestroyObjectHighLevel(&gui, true);
    gScriptGUIStateHooks = savedGUIStates;
}

namespace
{
// Takes the place of both physics modules. It notes the native record it was given and returns a
// new, empty managed collision, enough to tell a converted argument from null.
struct RecordingPhysics : IPhysics, IPhysics2D
{
    MonoObject* ConvertContactToMono(Collision* collision) override
    {
        records.push_back(collision);
        return mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "Collision"));
    }
    MonoObject* ConvertCollision2DToScripting(void* collision) override
    {
        records.push_back(collision);
        return mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "Collision2D"));
    }
    std::vector<void*> records;
};
}

TEST_F(ScriptComponentTest, CollisionRecordsBecomeManagedThroughThePhysicsModules)
{
    GameObject& go = NewGameObject("Go");
    Loaded(go, "Collides", true, "Dispatch");
    TakeJournal();
    int contact = 0;
    int contact2D = 0;
    // Sends one 3D and one 2D contact. The address travels as an integer, and the type field tells
    // the receiver which module has to convert it, so it is changed together with the data.
    auto send = [&] {
        MessageData data;
        data.type = MessageData::kCollision;
        data.data = reinterpret_cast<intptr_t>(&contact);
        go.SendMessageAny(kEnterContact, data);
        data.type = MessageData::kCollision2D;
        data.data = reinterpret_cast<intptr_t>(&contact2D);
        go.SendMessageAny(kCollisionEnter2D, data);
    };
    // Without a module there is nobody to convert the record, but the message is still delivered,
    // with null as its argument.
    send();
    EXPECT_EQ("3d null,2d null", TakeJournal()) << "no physics modules";
    RecordingPhysics physics;
    SetIPhysics(&physics);
    SetIPhysics2D(&physics);
    send();
    SetIPhysics(nullptr);
    SetIPhysics2D(nullptr);
    EXPECT_EQ("3d,2d", TakeJournal());
    // The same two addresses arrive in the order sent, so the records reach the modules unchanged
    // and each goes through its own interface.
    EXPECT_EQ((std::vector<void*>{&contact, &contact2D}), physics.records);
}

namespace
{
// Keeps what the registration passes in, so the test can use the binding directly without an
// animation system.
struct RecordingAnimation : IAnimation
{
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* registered) override
    {
        registeredClass = classID;
        type = customType;
        binding = registered;
    }
    int registeredClass = 0;
    int type = 0;
    IAnimationBinding* binding = nullptr;
};
}

TEST_F(ScriptComponentTest, AnimationBindingOfTheEnabledState)
{
    RecordingAnimation animation;
    InitializeDizoDadurizedAnimationBindingInterface();
    EXPECT_EQ(nullptr, animation.binding) << "nothing without an animation module";
    SetIAnimation(&animation);
    // The first call had no module to register with. After one is installed the same call has to
    // be made again; it is not caught up by itself.
    InitializeDizoDadurizedAnimationBindingInterface();
    SetIAnimation(nullptr);
    ASSERT_NE(nullptr, animation.binding);
    EXPECT_EQ(114, animation.registeredClass);
    EXPECT_EQ(24, animation.type);
    IAnimationBinding& binding = *animation.binding;
    // The binding accepts one property, m_Enabled, and only as a float curve. The same name as an
    // object-reference curve and any other name are turned down.
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, nullptr));
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, nullptr)) << "an object-reference curve";
    EXPECT_FALSE(binding.GenerateBinding("m_Speed", false, nullptr));

    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Quiet", true);
    BoundCurve bound;
    EXPECT_EQ(100001, binding.BindValue(behaviour, nullptr, bound));
    // The binding reads and writes through the bound target, so it has to be set before the first
    // value is asked for.
    bound.targetObject = &behaviour;
    EXPECT_EQ(1.0f, binding.GetFloatValue(bound));
    for (float value : {0.0005f, 0.002f, -0.0005f, -0.002f, 0.0f, 1.0f})
    {
        binding.SetFloatValue(bound, value);
        // Values within 0.001 of zero count as off, on either side: 0.0005 and -0.0005 disable,
        // 0.002 and -0.002 enable. Reading back gives a plain 1 or 0, not the value written.
        const bool enabled = value > 0.001f || value < -0.001f;
        EXPECT_EQ(enabled, behaviour.GetEnabled()) << value;
        EXPECT_EQ(enabled ? 1.0f : 0.0f, binding.GetFloatValue(bound)) << value;
    }
    EXPECT_EQ(0, binding.GetPPtrValue(bound));
    // Undoes the registration set-up, so later tests do not find a binding left over.
    CleanupDizoDadurizedAnimationBindingInterface();
}

TEST_F(ScriptComponentTest, EngineMessagesReachTheScript)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Messages", true);
    MessageData data;
    go.SendMessageAny(kBecameVisible, data);
    go.SendMessageAny(kOnWillRenderObject, data);
    EXPECT_EQ("OnBecameVisible,OnWillRenderObject", TakeJournal());
    // The disabled state is checked per message. OnBecameVisible still arrives, so a script can
    // learn that it is seen, while OnWillRenderObject is dropped.
    behaviour.SetEnabled(false);
    go.SendMessageAny(kBecameVisible, data);
    go.SendMessageAny(kOnWillRenderObject, data);
    EXPECT_EQ("OnBecameVisible", TakeJournal()) << "a disabled behaviour misses the messages that say so";
    // Whether a message can be handled is answered for the disabled script as well: the question
    // is about the message, not about the current state.
    EXPECT_TRUE(CanHandleNotifications(&behaviour, kBecameVisible.messageID, data));
    EXPECT_FALSE(CanHandleNotifications(&behaviour, kEnterContact.messageID, data));
}

TEST_F(ScriptComponentTest, ManagedConstructors)
{
    DizoDadurized& counted = Scriptable("CountsInConstructor");
    EXPECT_NE(nullptr, counted.GetInstance());
    // The script reads the counter inside its constructor and sees 1; afterwards it is back at 0.
    // A counter left raised would make later code believe a constructor is still running.
    EXPECT_EQ("ctor 1", TakeJournal()) << "the counter is raised around the constructor";
    EXPECT_EQ(0, GetDizoDadurizedInConstructor());

    LogRecorder log;
    DizoDadurized& throwing = Scriptable("ThrowingConstructor");
    // An exception in the constructor is logged against the component, but the instance is kept,
    // so the component still has a managed side.
    EXPECT_NE(nullptr, throwing.GetInstance()) << "the instance stays";
    bool logged = false;
    for (const LogRecorder::Entry& entry : log.entries())
        logged = logged || (entry.text.find("constructor failed") != std::string::npos &&
                            entry.instanceID == throwing.GetInstanceID());
    EXPECT_TRUE(logged);
}

// Every instance of a class runs its constructor the same way, the first and
// those after it: field initialisers, the counter around the constructor, and
// what the constructor throws logged against each.
TEST_F(ScriptComponentTest, EveryInstanceOfAClassRunsItsConstructor)
{
    TakeJournal();
    for (int i = 0; i < 4; ++i)
    {
        DizoDadurized& counted = Scriptable("CountsInConstructor");
        EXPECT_NE(nullptr, counted.GetInstance()) << i;
        EXPECT_EQ("ctor 1", TakeJournal()) << i;
        // Checked after each instance, since a counter that was not lowered would show 2 in the
        // next journal entry.
        EXPECT_EQ(0, GetDizoDadurizedInConstructor()) << i;
    }

    std::string journal;
    for (int i = 0; i < 4; ++i)
    {
        Scriptable("InitialisesFields");
        // The four results are joined with commas, as the journal itself does, so the static
        // constructor's entry, if present, stands at the very front.
        journal += (i == 0 ? "" : ",") + TakeJournal();
    }
    // The class's static constructor runs before its first instance in the
    // domain, and the instances count on from there (a repeated run in the same
    // domain continues the count without it).
    const bool staticRan = journal.rfind("static,", 0) == 0;
    // "static," has seven characters; cutting them off leaves the instance entries alone.
    const std::string instances = staticRan ? journal.substr(7) : journal;
    int first = 0;
    // Reads the number of the first instance. It is 1 exactly when the static constructor ran in
    // this test, and higher when earlier runs in the domain have counted already.
    EXPECT_EQ(1, std::sscanf(instances.c_str(), "ctor %d", &first)) << journal;
    EXPECT_EQ(first == 1, staticRan) << journal;
    std::string expected;
    // Starting at 1 gives "ctor 1,ctor 2,ctor 3,ctor 4"; starting at 5 the list runs from 5 to 8.
    // A skipped or doubled constructor would break the sequence.
    for (int i = 0; i < 4; ++i)
        expected += (i == 0 ? "ctor " : ",ctor ") + std::to_string(first + i);
    EXPECT_EQ(expected, instances);

    for (int i = 0; i < 4; ++i)
    {
        // A new recorder in each round limits the count to one instance, and the ID comparison
        // ties the entry to the component that threw.
        LogRecorder log;
        DizoDadurized& throwing = Scriptable("ThrowingConstructor");
        EXPECT_NE(nullptr, throwing.GetInstance()) << i;
        int logged = 0;
        for (const LogRecorder::Entry& entry : log.entries())
            logged += entry.text.find("constructor failed") != std::string::npos &&
                      entry.instanceID == throwing.GetInstanceID();
        EXPECT_EQ(1, logged) << i;
        EXPECT_EQ(0, GetDizoDadurizedInConstructor()) << i;
    }

    // A clone's instance is made the same way.
    GameObject& go = NewGameObject("Go");
    Loaded(go, "CountsInConstructor", true);
    TakeJournal();
    for (int i = 0; i < 3; ++i)
    {
        // Cloning a game object makes new components, so exactly one constructor entry is due per
        // copy. The copy is destroyed in the same round and does not add to the next.
        Object* copy = CloneObject(go);
        ASSERT_NE(nullptr, copy) << i;
        EXPECT_EQ("ctor 1", TakeJournal()) << i;
        DestroyObjectHighLevel(copy, true);
    }
}

TEST_F(ScriptComponentTest, FixedAndLateUpdateListsFollowTheEnabledState)
{
    WithDelayedCalls();
    GameObject& go = NewGameObject("Go");
    DizoDadurized& frames = Loaded(go, "Frames", true, "Dispatch");
    DizoDadurized& quiet = Loaded(go, "Quiet", true);
    struct Case
    {
        bool enabled;
        bool inLists;
    };
    // Off and on again: the first round confirms the state after loading, the last that a script
    // comes back into all three lists after leaving them.
    for (const Case& c : {Case{true, true}, Case{false, false}, Case{true, true}})
    {
        frames.SetEnabled(c.enabled);
        EXPECT_EQ(c.inLists, frames.GetUpdateNode().IsInList());
        EXPECT_EQ(c.inLists, frames.GetFixedUpdateNode().IsInList());
        EXPECT_EQ(c.inLists, frames.GetLateUpdateNode().IsInList());
        // The node keeps pointing at its script even while it is in no list, so it can be inserted
        // again without being set up anew.
        EXPECT_EQ(&frames, frames.GetFixedUpdateNode().GetData());
        EXPECT_EQ(&frames, frames.GetLateUpdateNode().GetData());
    }
    EXPECT_FALSE(quiet.GetFixedUpdateNode().IsInList());
    EXPECT_FALSE(quiet.GetOnRenderObjectNode().IsInList());
    EXPECT_FALSE(quiet.GetGUINode().IsInList());
    TakeJournal();
    DestroyObjectHighLevel(&frames, true);
    // The managers are run directly after the script was destroyed. A node still linked would lead
    // them to a deleted object, and the journal would show a call.
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ("", TakeJournal()) << "a destroyed script leaves the fixed and late lists";
}

TEST_F(ScriptComponentTest, StartRunsOnceBeforeTheFirstFrameMethod)
{
    DelayedCallManager& calls = WithDelayedCalls();
    GameObject& go = NewGameObject("Go");
    DizoDadurized& frames = Loaded(go, "Frames", true, "Dispatch");
    TakeJournal();
    // The pending start has not run yet, so the first frame method has to carry it out before its
    // own call. The two after it find the script started.
    frames.FixedUpdate();
    frames.Update();
    frames.LateUpdate();
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", TakeJournal());
    // The delayed start was queued when the script was loaded. Running the call manager now, and
    // again after the script was switched off and on, must not produce a second Start.
    calls.Update(1);
    frames.SetEnabled(false);
    frames.SetEnabled(true);
    calls.Update(4);
    frames.Update();
    EXPECT_EQ("Update", TakeJournal()) << "disabling and enabling again does not start twice";

    DizoDadurized& both = Loaded(go, "MainAndStart", true, "Dispatch");
    TakeJournal();
    // This script has no frame method that could trigger its start, so the delayed call does it,
    // with Main before Start.
    calls.Update(2);
    EXPECT_EQ("Main,Start", TakeJournal()) << "a script without frame methods starts from the delayed call";

    LogRecorder log;
    DizoDadurized& throwing = Loaded(go, "ThrowingStart", true, "Dispatch");
    TakeJournal();
    throwing.Update();
    throwing.Update();
    // The failed Start still counts as done. It does not keep Update from running, and the second
    // Update does not try it again.
    EXPECT_EQ("Start,Update,Update", TakeJournal()) << "a throwing Start is attempted once";
    EXPECT_FALSE(log.texts().empty());
    (void)both;
}

// Each class's own frame method runs, however it was declared, and each call's
// exception is reported against the component while the next call runs again.
TEST_F(ScriptComponentTest, FrameMethodsOfEveryShapeRunAndReportWhatTheyThrow)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& base = Loaded(go, "BaseFrames", true, "Dispatch");
    DizoDadurized& derived = Loaded(go, "DerivedFrames", true, "Dispatch");
    TakeJournal();
    // Two frames show that a method found once is found the same way the next time.
    for (int frame = 0; frame < 2; ++frame)
    {
        base.FixedUpdate();
        base.Update();
        derived.FixedUpdate();
        derived.Update();
        derived.LateUpdate();
    }
    // The third entry belongs to the derived script, which inherits FixedUpdate but has an Update
    // of its own. Its LateUpdate returns a value, which does not keep it from being called.
    const std::string frame = "base FixedUpdate,base Update,base FixedUpdate,derived Update,LateUpdate with a result";
    EXPECT_EQ(frame + "," + frame, TakeJournal());

    LogRecorder log;
    DizoDadurized& throwing = Loaded(go, "ThrowingUpdate", true, "Dispatch");
    TakeJournal();
    throwing.Update();
    throwing.Update();
    EXPECT_EQ("Update 1,Update 2", TakeJournal());
    // Each exception carries its own number and must be logged with the component's ID, so two
    // matches mean one report for each call.
    int reported = 0;
    for (const LogRecorder::Entry& entry : log.entries())
        reported += (entry.text.find("InvalidOperationException: update 1 failed") != std::string::npos ||
                     entry.text.find("InvalidOperationException: update 2 failed") != std::string::npos) &&
                    entry.instanceID == throwing.GetInstanceID();
    EXPECT_EQ(2, reported);
}

TEST_F(ScriptComponentTest, FrameMethodsNeedAnActiveGameObject)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& frames = Loaded(go, "Frames", true, "Dispatch");
    TakeJournal();
    // Deactivation happens before the script had a chance to start. Calling a frame method now
    // still runs Start, and the check for an active object then stops FixedUpdate.
    go.Deactivate(Orvel::kNormalDeactivate);
    frames.FixedUpdate();
    EXPECT_EQ("Start", TakeJournal()) << "started, but no FixedUpdate while inactive";
}

// A call by name converts its argument to the parameter type: between numbers, from text to a
// number, or by dropping it when the method takes none. Where no conversion helps, the call is not
// made and the reason is logged.
TEST_F(ScriptComponentTest, NamedCallsConvertTheirArgument)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Arguments", true, "Dispatch");
    TakeJournal();
    MonoDomain* domain = mono_domain_get();
    int three = 3;
    float half = 2.5f;
    double deep = -7.75;
    MonoObject* boxedInt = mono_value_box(domain, mono_get_int32_class(), &three);
    MonoObject* boxedFloat = mono_value_box(domain, mono_get_single_class(), &half);
    MonoObject* boxedDouble = mono_value_box(domain, mono_get_double_class(), &deep);
    MonoObject* text = reinterpret_cast<MonoObject*>(mono_string_new(domain, "12"));
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* journal;
    };
    // The float and double methods note their argument times four, which turns quarters into whole
    // numbers: 3 gives 12, 2.5 gives 10 and -7.75 gives -31. Conversion to int cuts towards zero,
    // so -7.75 becomes -7 and 2.5 becomes 2.
    const Case cases[] = {
        {"TakesFloat", boxedInt, "float*4 12"},   {"TakesFloat", boxedDouble, "float*4 -31"},
        {"TakesFloat", boxedFloat, "float*4 10"}, {"TakesDouble", boxedFloat, "double*4 10"},
        {"TakesDouble", boxedInt, "double*4 12"},    {"TakesInt", boxedDouble, "int -7"},
        {"TakesInt", boxedFloat, "int 2"},        {"TakesInt", text, "int 12"},
        {"TakesString", text, "string 12"},       {"TakesNothing", boxedInt, "nothing"},
    };
    for (const Case& c : cases)
    {
        behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod(c.method), c.argument);
        EXPECT_EQ(c.journal, TakeJournal()) << c.method;
    }

    LogRecorder log;
    // A null argument counts as no parameter at all, and a single argument is not enough for two.
    // Each case logs its own message and leaves the journal empty.
    behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod("TakesInt"), nullptr);
    behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod("TakesTwo"), boxedInt);
    EXPECT_EQ("", TakeJournal());
    EXPECT_EQ((std::vector<std::string>{
                  "Failed to call function TakesInt of class Arguments\nCalling function TakesInt with no parameters "
                  "but the function requires 1.",
                  "Failed to call function TakesTwo of class Arguments\nCalling function TakesTwo with 1 parameter but "
                  "the function requires 2."}),
              log.texts());

    EXPECT_EQ(1 | 2 | 128 | 512, behaviour.CalculateSupportedMessages());
    // The return value tells whether the method ran. One without parameters does, one that needs
    // an argument is refused, and the journal confirms that just one call was made.
    EXPECT_TRUE(behaviour.CallMethodInactive("TakesNothing"));
    EXPECT_FALSE(behaviour.CallMethodInactive("TakesInt"));
    EXPECT_EQ("nothing", TakeJournal());
}

// The supported-message mask is found once per script class and shared by its
// instances (each game object still gets it), and the classes keep their own.
TEST_F(ScriptComponentTest, SupportedMessagesAreFoundOncePerClassAndKeptApart)
{
    GameObject& first = NewGameObject("First");
    GameObject& second = NewGameObject("Second");
    GameObject& other = NewGameObject("Other");
    DizoDadurized& a = Loaded(first, "Arguments", true, "Dispatch");
    DizoDadurized& b = Loaded(second, "Arguments", true, "Dispatch");
    DizoDadurized& hits = Loaded(other, "Hits", true, "Dispatch");
    TakeJournal();
    // The second round asks again after the masks of both classes are known, so a result stored
    // under the wrong class would show up there.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(1 | 2 | 128 | 512, a.CalculateSupportedMessages()) << round;
        EXPECT_EQ(1 | 2 | 128 | 512, b.CalculateSupportedMessages()) << round;
        EXPECT_EQ(0, hits.CalculateSupportedMessages()) << round;
    }
    // The game object combines the masks of its components, so only the four bits of interest are
    // compared. Other is masked the same way and has to show none of them.
    EXPECT_EQ(1 | 2 | 128 | 512, first.GetSupportedMessagesRecalculate() & (1 | 2 | 128 | 512));
    EXPECT_EQ(1 | 2 | 128 | 512, second.GetSupportedMessagesRecalculate() & (1 | 2 | 128 | 512));
    EXPECT_EQ(0, other.GetSupportedMessagesRecalculate() & (1 | 2 | 128 | 512));

    // Instances of one class share its cache, and a clone takes the cache of
    // its source's class, with the same methods and mask.
    EXPECT_EQ(a.GetScriptCache(), b.GetScriptCache());
    EXPECT_NE(a.GetScriptCache(), hits.GetScriptCache());
    for (DizoDadurized* source : {&a, &hits})
    {
        GameObject* copy = static_cast<GameObject*>(CloneObject(source->GetGameObject()));
        ASSERT_NE(nullptr, copy);
        DizoDadurized* cloned = copy->QueryComponent<DizoDadurized>();
        ASSERT_NE(nullptr, cloned);
        EXPECT_EQ(source->GetScriptCache(), cloned->GetScriptCache());
        // Compares addresses, not contents: the clone's first method lies at the start of the
        // cache's own array, so the table is shared and not copied.
        EXPECT_EQ(source->GetScriptCache()->methods.data(), &cloned->GetMethod(0));
        EXPECT_EQ(source->CalculateSupportedMessages(), cloned->CalculateSupportedMessages());
        EXPECT_NE(nullptr, cloned->GetInstance());
        DestroyObjectHighLevel(copy, true);
    }
}

TEST_F(ScriptComponentTest, ManagedMessageArgumentsMustMatchTheParameter)
{
    GameObject& go = NewGameObject("Go");
    Loaded(go, "Hits", true, "Dispatch");
    TakeJournal();
    MessageData data;
    data.type = MessageData::kScriptingObject;
    // The first argument has exactly the parameter's type and is passed on; null fits any
    // reference parameter and is passed on too.
    data.scriptingObjectData = mono_object_new(mono_domain_get(), TestClass("Dispatch", "Unrelated"));
    go.SendMessageAny(kControllerColliderHit, data);
    data.scriptingObjectData = nullptr;
    go.SendMessageAny(kControllerColliderHit, data);
    EXPECT_EQ("hit,hit null", TakeJournal());

    LogRecorder log;
    data.scriptingObjectData = reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "wrong"));
    // The type field is unchanged, so only the object differs. A string does not fit the
    // parameter, and the call has to be stopped before managed code would treat it as the wrong
    // type.
    go.SendMessageAny(kControllerColliderHit, data);
    EXPECT_EQ("", TakeJournal());
    EXPECT_EQ((std::vector<std::string>{"OnControllerColliderHit couldn't be called because the expected parameter "
                                        "Unrelated doesn't match String."}),
              log.texts());
}

namespace
{
// Goes through managed code so that a refused rate comes back as the text of its exception; an
// accepted one returns "scheduled".
std::string TrySchedule(DizoDadurized& behaviour, const char* name, float rate)
{
    int instanceID = behaviour.GetInstanceID();
    MonoString* text = mono_string_new(mono_domain_get(), name);
    return InvokeStaticString("Dispatch", "Invoker", "TrySchedule", {&instanceID, text, &rate});
}
}

TEST_F(ScriptComponentTest, InvokeRepeatRatesAndRepetition)
{
    DelayedCallManager& calls = WithDelayedCalls();
    SetClock(10.0);
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Invoked", true, "Dispatch");
    TakeJournal();
    const float infinity = std::numeric_limits<float>::infinity();
    // The limit itself is refused along with what lies below it, and so are negative infinity and
    // NaN. NaN fails every comparison, so the check has to be written in a way that does not let
    // it slip through.
    for (float bad : {0.000009f, 0.00001f, -1.0f, -infinity, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)", TrySchedule(behaviour, "a", bad)) << bad;
    EXPECT_FALSE(IsInvoking(behaviour));

    // Zero is the exception to the lower limit: it means a single call, which is gone from the
    // list once made. The second update shows that it does not repeat.
    EXPECT_EQ("scheduled", TrySchedule(behaviour, "a", 0.0f));
    EXPECT_TRUE(IsInvoking(behaviour, "a"));
    calls.Update(2);
    calls.Update(2);
    EXPECT_EQ("a", TakeJournal()) << "rate 0 calls once";
    EXPECT_FALSE(IsInvoking(behaviour, "a"));

    EXPECT_EQ("scheduled", TrySchedule(behaviour, "Throws", 0.00002f));
    calls.Update(1);
    SetClock(10.5);
    // Half a second covers 25000 periods of 0.00002, yet the two updates leave only two entries,
    // so periods that went by are not caught up one by one.
    calls.Update(2);
    EXPECT_EQ("throws,throws", TakeJournal()) << "an exception does not end a repeating call";
    EXPECT_TRUE(IsInvoking(behaviour, "Throws"));
    // A repeating call does not end by itself, so it has to be cancelled to leave the list.
    CancelInvoke(behaviour);
    EXPECT_FALSE(IsInvoking(behaviour));
}

TEST_F(ScriptComponentTest, InvokeCancellationAndTargets)
{
    DelayedCallManager& calls = WithDelayedCalls();
    SetClock(10.0);
    GameObject& go = NewGameObject("Go");
    DizoDadurized& first = Loaded(go, "Invoked", true, "Dispatch");
    DizoDadurized& second = Loaded(go, "Invoked", true, "Dispatch");
    TakeJournal();
    InvokeDelayed(first, "a", 1.0f, 0.0f);
    InvokeDelayed(first, "a", 2.0f, 0.0f);
    InvokeDelayed(first, "b", 1.0f, 0.0f);
    InvokeDelayed(second, "a", 1.0f, 0.0f);
    // Cancelling by name removes both pending calls of "a" on this script. The "b" on the same
    // script and the "a" on the other one stay, so the match is on target and name together.
    CancelInvoke(first, "a");
    EXPECT_FALSE(IsInvoking(first, "a"));
    EXPECT_TRUE(IsInvoking(first, "b"));
    EXPECT_TRUE(IsInvoking(second, "a"));
    CancelInvoke(first);
    EXPECT_FALSE(IsInvoking(first));
    EXPECT_TRUE(IsInvoking(second));

    second.SetEnabled(false);
    LogRecorder log;
    InvokeDelayed(second, "WithParameter", 0.0f, 0.0f);
    // The remaining call was due one second after 10.0, so at 12.0 it is ready. The method that
    // needs a parameter is passed over without a log entry.
    SetClock(12.0);
    calls.Update(2);
    EXPECT_EQ("a", TakeJournal()) << "a disabled behaviour is invoked; a method with a parameter is not";
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ScriptComponentTest, RenderCallbacksStartTheBehaviourFirst)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& rendering = Loaded(go, "Rendering", true, "Dispatch");
    TakeJournal();
    // The filter is the first callback the script gets, so it has to start the script; the second
    // callback finds it started. Null textures are enough because only the calls are noted.
    RenderImageFilter(&rendering, nullptr, nullptr);
    rendering.InvokeOnRenderObject();
    EXPECT_EQ("Start,OnRenderImage,OnRenderObject", TakeJournal());

    go.Deactivate(Orvel::kNormalDeactivate);
    rendering.InvokeOnRenderObject();
    RenderImageFilter(&rendering, nullptr, nullptr);
    EXPECT_EQ("OnRenderImage", TakeJournal()) << "OnRenderObject needs an active game object, the camera's filter not";
}

TEST_F(ScriptComponentTest, BehaviourBindingsFollowTheManagers)
{
    // Reads a managed bool property. An exception is reported as a failed check, and a null result
    // reads as false instead of being unboxed.
    auto managedBool = [](MonoObject* object, const char* method) {
        MonoObject* exception = nullptr;
        MonoObject* result = InvokeInstance(object, method, {}, &exception);
        EXPECT_EQ(nullptr, exception) << method;
        return result != nullptr && *static_cast<bool*>(mono_object_unbox(result));
    };
    GameObject& active = NewGameObject("Active");
    DizoDadurized& enabled = Loaded(active, "Quiet", true);
    DizoDadurized& disabled = Loaded(active, "Quiet", false);
    GameObject& inactive = NewGameObject("Inactive", false);
    DizoDadurized& sleeping = Loaded(inactive, "Quiet", true);
    // isActiveAndEnabled needs both conditions: the disabled script fails on its own flag, the
    // sleeping one on its game object, though its enabled property by itself is still true.
    EXPECT_TRUE(managedBool(enabled.GetInstance(), "get_isActiveAndEnabled"));
    EXPECT_FALSE(managedBool(disabled.GetInstance(), "get_isActiveAndEnabled"));
    EXPECT_FALSE(managedBool(sleeping.GetInstance(), "get_isActiveAndEnabled"));
    EXPECT_TRUE(managedBool(sleeping.GetInstance(), "get_enabled"));

    bool off = false;
    // The managed setter has to go the same way as the native one: the flag changes and the script
    // leaves its manager at once.
    InvokeInstance(enabled.GetInstance(), "set_enabled", {&off});
    EXPECT_FALSE(enabled.GetEnabled());
    EXPECT_FALSE(enabled.IsAddedToManager());
}

TEST_F(ScriptComponentTest, AStartThatDestroysItsBehaviourPreventsUpdate)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "StartDestroys", true, "Dispatch");
    int selfID = behaviour.GetInstanceID();
    MonoObject* instance = behaviour.GetInstance();
    // selfID is an instance field, so it is written to the object itself and not through a vtable
    // as the static fields are. It has to be set before Update, which runs Start first.
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "selfID"), &selfID);
    TakeJournal();
    // Start destroys the component in the middle of this call, so Update must not go on to the
    // managed method. The reference is stale afterwards, and the check below uses the ID saved
    // earlier.
    behaviour.Update();
    EXPECT_EQ("Start", TakeJournal());
    EXPECT_EQ(nullptr, Object::IDToPointer(selfID));
}
