// Network views with the scripting runtime started: the state of an observed
// script through its OnSerializeNetworkView, and the view's script calls on a
// server whose peer is scripted.

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/Tests/Support/StateMessageTestSupport.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

using statemessages::Deliver;
using statemessages::StateMessage;

namespace
{
// Drives network views whose observed component is a live managed script, and checks both the
// messages they put on a fake peer and what managed callers get back. The fixture starts a server
// on that peer, feeds it one connection request so that a player exists, and empties the outbox,
// so a test begins with a connected player and no messages waiting. Tests then build views with
// ScriptView, send their state, take the messages from the peer, and read them or deliver them to
// a second view. Properties and static calls go the other way, from a managed wrapper down to the
// component or manager.
FakeLegacyPeer* g_CallPeer = nullptr;
// The manager sees its peer only as a RakPeerInterface, so the concrete pointer is also left in
// g_CallPeer, where SetUp picks it up. Another manager made with this factory would overwrite it.
RakPeerInterface* MakeCallPeer()
{
    g_CallPeer = new FakeLegacyPeer;
    return g_CallPeer;
}

const SystemAddress kCallPlayer(0x0B00000A, 30001);

class LegacyNetworkingCallTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        SetIsWorldPlaying(true);
        // The factory must be in place before the manager is created, because the peer is made
        // along with the manager and is read from g_CallPeer just after.
        NetworkManager::SetPeerFactory(MakeCallPeer);
        manager = NewObject<NetworkManager>(NetworkManager::GetClassIDStatic());
        peer = g_CallPeer;
        m_PreviousManager = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
        // The casts fix the widths on the wire: one byte, then 32 bits. Once NetworkUpdate has
        // handled this packet, the manager has a player entry for kCallPlayer, which the scope
        // test looks up.
        BitStream request;
        request.Write((unsigned char)131);
        request.Write((int32_t)1);
        peer->Push(request, kCallPlayer);
        manager->NetworkUpdate();
        // Whatever the server sent while accepting the player is dropped, so the message counts in
        // the tests cover their own sends alone.
        peer->sent.clear();
    }
    // The base teardown runs first, while this test's manager is still in the context slot and the
    // scripts still exist. The scripts recorded by ScriptView go next, and then the slot gets its
    // earlier value back.
    void TearDown() override
    {
        GameObjectTest::TearDown();
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_PreviousManager);
        NetworkManager::SetPeerFactory(nullptr);
        SetIsWorldPlaying(false);
    }

    static MonoClass* Fixture(const char* name)
    {
        MonoClass* klass = FixtureAssemblyClass(ORVEL_LEGACY_NETWORKING_CALL_SCRIPTS, "LegacyNetworkingCallFixtures", name);
        // An ASSERT cannot be used in a function that returns a value, so a missing class is
        // recorded as a failure and null is still returned.
        EXPECT_NE(nullptr, klass) << name;
        return klass;
    }

    /// A game object with a script of the fixture class, attached and awoken
    /// as loaded, and a view observing it in mode with the id.
    NetworkView& ScriptView(const char* className, uint32_t id, int mode = NetworkView::kReliableDeltaCompressed)
    {
        Orvel::GameObject& go = NewGameObject(className);
        MonoScript* script = CreateMonoScriptFromScriptingType(Fixture(className));
        m_Scripts.push_back(script);
        // The behaviour is produced bare and put together by hand, so that it is enabled, attached
        // and given its script before AwakeFromLoad runs, as it would be when read from disk.
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetEnabled(true);
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        view.SetStateSynchronization(mode);
        view.SetObserved(behaviour);
        // Views that live in the same test need different ids, such as 7 and 9 for a sender and
        // its receiver, since the manager finds a view by its id.
        NetworkViewID viewID;
        viewID.SetAllocatedID(id);
        view.SetViewID(viewID);
        return view;
    }
    // The cast is unchecked: the view must still observe the behaviour ScriptView gave it. Once
    // the observed object is cleared, this must not be called.
    static MonoObject* Instance(NetworkView& view) { return static_cast<DizoDadurized*>(view.GetObserved())->GetInstance(); }
    // For value types only. Mono copies as many bytes as the managed field holds from the address
    // of value, so T must match the field's type exactly: 1.0f suits a float field, while 1.0
    // would hand over the bytes of a double.
    template<class T>
    static void SetField(NetworkView& view, const char* name, T value)
    {
        MonoObject* instance = Instance(view);
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
        ASSERT_NE(nullptr, field) << name;
        mono_field_set_value(instance, field, &value);
    }
    // A string field holds a reference, and for those Mono takes the object pointer itself and not
    // the address of a variable holding it, so SetField would not do.
    static void SetLabel(NetworkView& view, const char* text)
    {
        MonoObject* instance = Instance(view);
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "label");
        mono_field_set_value(instance, field, scripting_string_new(text));
    }
    // Take is invoked without an instance, so the journal is shared by all StateScript objects,
    // sender and receiver alike. Taking it also empties it: the second delivery in the test below
    // reads back alone.
    static std::string TakeStateJournal()
    {
        MonoMethod* take = mono_class_get_method_from_name(Fixture("StateScript"), "Take", 0);
        MonoObject* text = mono_runtime_invoke(take, nullptr, nullptr, nullptr);
        return scripting_cpp_string_for(reinterpret_cast<MonoString*>(text));
    }
    /// Invokes a static method of an engine class with the arguments; the exception text, or "".
    static std::string EngineStatic(const char* className, const char* method, std::vector<void*> arguments, MonoObject** result = nullptr)
    {
        MonoClass* klass = TestClass("OrvelEngine", className);
        // The lookup goes by name and argument count, so overloads with equally many parameters
        // cannot be told apart. Value-type arguments are passed as the address of the value.
        MonoMethod* target = mono_class_get_method_from_name(klass, method, (int)arguments.size());
        EXPECT_NE(nullptr, target) << method;
        MonoObject* exception = nullptr;
        MonoObject* value = mono_runtime_invoke(target, nullptr, arguments.data(), &exception);
        // The result is stored whether or not the call threw, so a caller should check the
        // returned text before relying on it.
        if (result != nullptr)
            *result = value;
        return ManagedExceptionText(exception);
    }
    static MonoObject* Wrapper(Object& object) { return Scripting::ScriptingWrapperFor(&object); }

    NetworkManager* manager = nullptr;
    FakeLegacyPeer* peer = nullptr;

private:
    std::vector<MonoScript*> m_Scripts;
    Object* m_PreviousManager = nullptr;
};
}

TEST_F(LegacyNetworkingCallTest, AScriptsStateTravelsThroughItsSerializationMethodAndIsDeltaCompressed)
{
    NetworkView& sender = ScriptView("StateScript", 7);
    SetField(sender, "count", 42);
    SetField(sender, "level", 1.0f);
    SetLabel(sender, "hello");
    sender.SendToAllButOwner();
    // The player has had nothing from this view yet, so the whole state goes out as type 128.
    // Later sends carry changes against the recorded state, as type 127.
    std::vector<StateMessage> initial = statemessages::Take(*peer);
    ASSERT_EQ(1u, initial.size());
    EXPECT_EQ(128, initial[0].type);

    NetworkView& receiver = ScriptView("StateScript", 9);
    // Empties the journal first, so that the next take holds only what the delivery adds.
    TakeStateJournal();
    Deliver(initial[0], receiver);
    EXPECT_EQ("42 1 hello;", TakeStateJournal());

    // Level moves by 0.25 from the recorded 1, while count and label stay as they were, so no
    // value counts as changed and no message is sent at all.
    SetField(sender, "level", 1.25f); // within the script's threshold of 0.5
    sender.SendToAllButOwner();
    EXPECT_TRUE(statemessages::Take(*peer).empty());
    SetField(sender, "count", 43);
    sender.SendToAllButOwner();
    std::vector<StateMessage> delta = statemessages::Take(*peer);
    ASSERT_EQ(1u, delta.size());
    EXPECT_EQ(127, delta[0].type);
    Deliver(delta[0], receiver);
    // The changed count makes a message, but level is still within its threshold and is left out
    // of it. The receiver therefore fills in its recorded 1, not the sender's 1.25.
    EXPECT_EQ("43 1 hello;", TakeStateJournal()) << "the level kept its recorded value";
}

TEST_F(LegacyNetworkingCallTest, ScriptsWithoutTheMethodOrOnAnInactiveObjectWriteNothing)
{
    struct Case
    {
        const char* className;
        bool deactivate;
    };
    // The first script is active but lacks the method; the second has the method but sits on an
    // inactive object. Both must end in the same result.
    const Case cases[] = { { "SilentScript", false }, { "StateScript", true } };
    uint32_t id = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        NetworkView& view = ScriptView(c.className, id++);
        // Deactivation comes after ScriptView has awoken the script, so the case covers a script
        // that has an instance and is merely inactive.
        if (c.deactivate)
            view.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
        view.SendToAllButOwner();
        std::vector<StateMessage> sent = statemessages::Take(*peer);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(0u, sent[0].body.GetNumberOfUnreadBits()) << "the initial receiver gets the header alone";
        view.SendToAllButOwner();
        EXPECT_TRUE(statemessages::Take(*peer).empty()) << "delta receivers get nothing";
    }
}

TEST_F(LegacyNetworkingCallTest, AScriptsExceptionIsLoggedAndWhatItWroteIsSent)
{
    NetworkView& view = ScriptView("ThrowingScript", 7);
    // The capture has to exist before the send, since the exception is logged while the script is
    // being called.
    LogCapture log;
    view.SendToAllButOwner();
    EXPECT_EQ(1, log.Count("the script's own failure"));
    std::vector<StateMessage> sent = statemessages::Take(*peer);
    ASSERT_EQ(1u, sent.size());
    // In the delta mode a change bit precedes the value. It must be read first, or the 32 bits
    // after it would be read one bit out of place. The 3 was written before the script threw.
    EXPECT_TRUE(sent[0].body.ReadBit()) << "the first value's change bit";
    uint32_t first = 0;
    ASSERT_TRUE(sent[0].body.Read(first));
    EXPECT_EQ(3u, first);
}

TEST_F(LegacyNetworkingCallTest, AStreamKeptByAScriptReachesNoPackerAfterTheCall)
{
    // Brute force mode writes no change bits, so the short can be read from the very start of the
    // body.
    NetworkView& view = ScriptView("KeepingScript", 7, NetworkView::kUnreliableBruteForce);
    view.SendToAllButOwner();
    std::vector<StateMessage> sent = statemessages::Take(*peer);
    ASSERT_EQ(1u, sent.size());
    short value = 0;
    ASSERT_TRUE(sent[0].body.Read(value));
    EXPECT_EQ(7, value) << "the one-parameter form is called too";
    // The send is over when the script touches its stream again. The call must end in a managed
    // exception, caught here through the exception argument, and not reach a packer that has gone.
    MonoMethod* useKept = mono_class_get_method_from_name(Fixture("KeepingScript"), "UseKept", 0);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(useKept, nullptr, nullptr, &exception);
    EXPECT_EQ("NullReferenceException: CHECK_PTR", ManagedExceptionText(exception));
}

TEST_F(LegacyNetworkingCallTest, TheViewsPropertiesReachTheComponent)
{
    NetworkView& view = ScriptView("SilentScript", 7);
    MonoObject* self = Wrapper(view);
    ASSERT_NE(nullptr, self);
    EXPECT_EQ(Wrapper(*view.GetObserved()), InvokeInstance(self, "get_observed"));
    // This is one argument whose value is null, not an empty argument list.
    InvokeInstance(self, "set_observed", { nullptr });
    EXPECT_EQ(nullptr, view.GetObserved());

    int mode = 2;
    InvokeInstance(self, "set_stateSynchronization", { &mode });
    EXPECT_EQ(2, view.GetStateSynchronization());
    // A value-type result comes back boxed, so it is unboxed to a pointer before it is read.
    EXPECT_EQ(2, *static_cast<int*>(mono_object_unbox(InvokeInstance(self, "get_stateSynchronization"))));

    int group = 5;
    InvokeInstance(self, "set_group", { &group });
    {
        LogCapture log;
        // 32 is the first value past the range. It is logged and refused, and the group read back
        // below is still the 5 set before.
        int tooLarge = 32;
        InvokeInstance(self, "set_group", { &tooLarge });
        EXPECT_EQ(1, log.Count("Groups must be between 0 and 31."));
    }
    EXPECT_EQ(5, *static_cast<int*>(mono_object_unbox(InvokeInstance(self, "get_group"))));

    NetworkViewID id;
    id.SetAllocatedID(12);
    InvokeInstance(self, "set_viewID", { &id });
    EXPECT_EQ(id, view.GetViewID());
    NetworkViewID read = *static_cast<NetworkViewID*>(mono_object_unbox(InvokeInstance(self, "get_viewID")));
    EXPECT_EQ(id, read);
    MonoObject* found = nullptr;
    EXPECT_EQ("", EngineStatic("NetworkView", "Find", { &id }, &found));
    EXPECT_EQ(self, found) << "the view is in the manager's lists once awoken";
    NetworkViewID unknown;
    unknown.SetAllocatedID(999);
    // An unknown id is no error: no exception text comes back, and found, which held the view's
    // wrapper until now, is overwritten with null.
    EXPECT_EQ("", EngineStatic("NetworkView", "Find", { &unknown }, &found));
    EXPECT_EQ(nullptr, found);

    // The script call names the player by playerIndex, while the native scope is kept by
    // initIndex, so the check below goes through the player's entry to get the other number.
    int player = manager->GetPlayerEntry(kCallPlayer)->playerIndex;
    bool relevant = false;
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(InvokeInstance(self, "SetScope", { &player, &relevant }))));
    EXPECT_FALSE(view.GetScope((unsigned)manager->GetPlayerEntry(kCallPlayer)->initIndex));
    // No player has index 77, so the call returns false and logs the player together with the
    // view's id, the 12 set above.
    int missing = 77;
    LogCapture log;
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(InvokeInstance(self, "SetScope", { &missing, &relevant }))));
    EXPECT_EQ(1, log.Count("Player index 77 not found when setting scope in network view AllocatedID: 12"));
}

TEST_F(LegacyNetworkingCallTest, AViewIdKnowsItsOwnerAndACallOnANullViewRaises)
{
    NetworkViewID mine = manager->AllocateViewID();
    // A value type's instance method is invoked on its unboxed value.
    MonoClass* idClass = TestClass("OrvelEngine", "NetworkViewID");
    auto property = [idClass](NetworkViewID& id, const char* getter) {
        MonoMethod* method = mono_class_get_method_from_name(idClass, getter, 0);
        EXPECT_NE(nullptr, method) << getter;
        MonoObject* exception = nullptr;
        MonoObject* result = method != nullptr ? mono_runtime_invoke(method, &id, nullptr, &exception) : nullptr;
        EXPECT_EQ(nullptr, exception);
        return result;
    };
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(property(mine, "get_isMine"))));
    EXPECT_EQ(manager->GetPlayerID(), *static_cast<int*>(mono_object_unbox(property(mine, "get_owner"))));
    NetworkViewID foreign;
    // Lands in batch 1000, far beyond those handed out. With a batch size of 50, for example, the
    // id is 50001, and 50001 / 50 gives 1000.
    foreign.SetAllocatedID(manager->GetViewIDAllocator().GetBatchSize() * 1000 + 1);
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(property(foreign, "get_isMine"))));
    EXPECT_EQ(-1, *static_cast<int*>(mono_object_unbox(property(foreign, "get_owner")))) << "a batch nobody was given";

    MonoClass* viewClass = TestClass("OrvelEngine", "NetworkView");
    MonoMethod* getGroup = mono_class_get_method_from_name(viewClass, "get_group", 0);
    ASSERT_NE(nullptr, getGroup);
    NetworkView& view = ScriptView("SilentScript", 7);
    // The wrapper is taken while the view is alive. The managed object outlives the native one,
    // which is the state the getter must report.
    MonoObject* wrapper = Wrapper(view);
    DestroyObjectHighLevel(&view, false);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(getGroup, wrapper, nullptr, &exception);
    // Only the exception's type is compared: the name, colon and space make 24 characters, and the
    // message after them is left open.
    EXPECT_EQ("NullReferenceException: ", ManagedExceptionText(exception).substr(0, 24));
}
