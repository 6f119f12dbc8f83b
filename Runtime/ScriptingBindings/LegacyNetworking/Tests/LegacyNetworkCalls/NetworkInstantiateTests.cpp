// Network instantiate and destroy between a server and its peers on scripted
// peers: prefabs of network views with a fixture script, the instantiation's
// parameters, the clones' view ids on both sides, the buffered call a late
// joiner gets, destroying by view id and by player, refused instantiations,
// and the script calls that reach them.

#include "Runtime/ScriptingBindings/LegacyNetworking/Tests/LegacyNetworkCalls/NetworkRPCTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkInstantiate.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

// Declared by hand because a test calls the function directly, not through a script; the signature
// must match the definition in NetworkingBindings.cpp.
MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView();

using namespace NetworkRPCTesting;

namespace
{
// The first and last words have their top bit set, so they compare equal after the trip only if
// all 32 bits survive.
const OrvelGUID kTokenGUID(0x80000001u, 2u, 3u, 0xFFFFFFFEu);

// Adds mapped prefabs, clean-up of clones and handmade message parameters to the RPC fixture. A
// test calls Prefab, which also tells the current manager about the asset, then either
// instantiates it or lets a message arrive, and gives clones that it doesn't destroy itself to
// Keep.
class NetworkInstantiateTest : public NetworkRPCTest
{
protected:
    /// An active prefab "Token" with rootViews views and the fixture script on
    /// its root and childViews views on a child, mapped in manager.
    GameObject& Prefab(int rootViews, int childViews)
    {
        GameObject& root = NewGameObject("Token");
        // The views go in before the script, right after the transform, so the first one sits at
        // component index 1. The refusal test relies on that index.
        for (int i = 0; i < rootViews; ++i)
            AddComponentUnchecked(root, NetworkView::GetClassIDStatic(), nullptr, nullptr);
        Loaded(root, "Instantiated", true, "NetworkRPCCalls");
        if (childViews > 0)
        {
            GameObject& child = NewGameObject("Child");
            child.GetComponentTransform().SetParent(&root.GetComponentTransform(), Transform::kKeepLocalPose);
            for (int i = 0; i < childViews; ++i)
                AddComponentUnchecked(child, NetworkView::GetClassIDStatic(), nullptr, nullptr);
        }
        Map(root);
        return root;
    }
    void Map(GameObject& prefab)
    {
        // The new map replaces the manager's whole previous one, so after this call the manager
        // knows just this prefab. The map belongs to one manager, so it has to be set again after
        // a test switches to a client.
        NetworkManager::AssetToPrefab map;
        map[kTokenGUID] = PPtr<GameObject>(&prefab);
        manager->SetAssetToPrefab(map);
    }
    /// The view ids of a hierarchy, depth first in component order.
    static std::vector<NetworkViewID> ViewIDs(Transform& transform)
    {
        // An object's own views come before those of its children, so for Prefab(1, 1) entry 0 is
        // the root's view and entry 1 the child's. Comparing two such lists therefore compares
        // position by position.
        std::vector<NetworkViewID> ids;
        GameObject& go = transform.GetGameObject();
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (go.GetComponentClassIDAtIndex(i) == NetworkView::GetClassIDStatic())
                ids.push_back(static_cast<NetworkView&>(go.GetComponentAtIndex(i)).GetViewID());
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        {
            const std::vector<NetworkViewID> below = ViewIDs(transform.GetChild(i));
            ids.insert(ids.end(), below.begin(), below.end());
        }
        return ids;
    }
    static std::vector<NetworkViewID> ViewIDs(Object* clone)
    {
        // Instantiate can return a game object or a component, and both lead to the game object
        // here. Null fails both casts and gives an empty list.
        GameObject* go = dynamic_cast<GameObject*>(clone);
        if (go == nullptr && dynamic_cast<Orvel::Component*>(clone) != nullptr)
            go = static_cast<Orvel::Component*>(clone)->GetGameObjectPtr();
        return go != nullptr ? ViewIDs(go->GetComponentTransform()) : std::vector<NetworkViewID>();
    }
    /// The clone goes with the test's other objects.
    Object* Keep(Object* clone)
    {
        GameObject* go = dynamic_cast<GameObject*>(clone);
        if (go == nullptr && dynamic_cast<Orvel::Component*>(clone) != nullptr)
            go = static_cast<Orvel::Component*>(clone)->GetGameObjectPtr();
        // The instance id is kept rather than the pointer, because the clone may be destroyed
        // before the test ends. A null clone is not recorded and is returned as it came, which
        // lets Keep wrap a call that may fail.
        if (go != nullptr)
            m_Clones.push_back(go->GetInstanceID());
        return clone;
    }
    void TearDown() override
    {
        // An id whose object is already gone resolves to null and is skipped. The clones go before
        // the base class takes down what they were made with.
        for (int instanceID : m_Clones)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroyObjectHighLevel(object, true);
        m_Clones.clear();
        NetworkRPCTest::TearDown();
    }
    std::vector<int> m_Clones;

    /// Instantiation parameters as a peer writes them.
    static BitStream Parameters(unsigned char componentIndex, std::vector<uint32_t> ids, unsigned count)
    {
        BitStream stream;
        // The second argument chooses the direction: false packs into the stream, and true, used
        // further down, reads from it.
        BitstreamPacker packer(stream, false);
        // The order is the message format: group, the four words of the asset's GUID, component
        // index, position, rotation, count, then the view ids. The test for a prefab without views
        // reads the same fields back in this order.
        unsigned int group = 0;
        packer.Serialize(group);
        for (uint32_t word : kTokenGUID.data)
        {
            unsigned int bits = word;
            packer.Serialize(bits);
        }
        packer.Serialize(componentIndex);
        Vector3f position(1.0f, 2.0f, 3.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        packer.Serialize(position);
        packer.Serialize(rotation);
        // The count is separate from the list, so a test can claim more ids than the message
        // holds, such as 100000 with a single id.
        packer.Serialize(count);
        for (uint32_t id : ids)
        {
            NetworkViewID viewID;
            viewID.SetAllocatedID(id);
            packer.Serialize(viewID);
        }
        return stream;
    }
};
} // namespace

TEST_F(NetworkInstantiateTest, TheServersInstantiationMakesTheSameViewIDsOnTheClient)
{
    StartServerWithTwoClients();
    GameObject& prefab = Prefab(1, 1);
    const Vector3f where(0.0f, 1.0f, 0.0f);
    Object* clone = Keep(manager->Instantiate(prefab, where, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
    ASSERT_NE(nullptr, clone);
    const std::vector<NetworkViewID> serverIDs = ViewIDs(clone);
    ASSERT_EQ(2u, serverIDs.size());
    EXPECT_NE(serverIDs[0], serverIDs[1]);
    EXPECT_TRUE(serverIDs[0].IsAllocatedID());
    // Player 0 is the server itself, whose allocator supplied the ids.
    EXPECT_EQ(0, manager->GetNetworkViewIDOwner(serverIDs[0]));
    EXPECT_EQ("OnNetworkInstantiate Token(Clone) from 0", TakeRPCJournal());
    EXPECT_NE(nullptr, manager->ViewIDToNetworkView(serverIDs[1]));

    const auto sent = SentRPCs("__RPCNetworkInstantiate");
    ASSERT_EQ(2u, sent.size()) << "to both clients";
    EXPECT_TRUE(sent[0]->hasTimestamp);
    ASSERT_EQ(1u, manager->GetRPCBuffer().size()) << "buffered for later players";
    // The buffered call is filed under the root's view id, the first in the list.
    EXPECT_EQ(serverIDs[0], manager->GetRPCBuffer().front().viewID);
    // The parameters are copied out now, because sent points at recorded messages that are cleared
    // just below.
    BitStream parameters = SentParameters(*sent[0]);

    // A player joining later gets the buffered instantiation.
    peer->sent.clear();
    BitStream request;
    request.Write((unsigned char)131);
    request.Write((int32_t)1);
    peer->Push(request, SystemAddress(0x0D00000A, 30003));
    Frame();
    // The record was cleared before the join, so a count of one shows that the call went out once
    // and was not repeated to the two earlier clients.
    EXPECT_EQ(1u, SentRPCs("__RPCNetworkInstantiate").size());

    // The client: the same prefab under the same asset.
    NetworkManager* client = NewManager();
    // From here on manager is the client, which has its own asset map and its own views.
    Use(client, LastPeer());
    ConnectAsClient();
    Map(prefab);
    // The bytes that the server really sent are played back, so the writing and the reading side
    // are checked against each other.
    Arrive("__RPCNetworkInstantiate", parameters, kServerAddress);
    EXPECT_EQ("OnNetworkInstantiate Token(Clone) from 0", TakeRPCJournal());
    // The arriving call returns no object, so the clone is found through the id that the server
    // gave its root view.
    NetworkView* view = manager->ViewIDToNetworkView(serverIDs[0]);
    ASSERT_NE(nullptr, view);
    Keep(&view->GetGameObject());
    // The client takes the ids from the message in the same order instead of allocating its own.
    // If the order differed, calls for the root would land on the child.
    EXPECT_EQ(serverIDs, ViewIDs(view->GetGameObject().GetComponentTransform()));
    EXPECT_EQ(where, view->GetGameObject().GetComponentTransform().GetPosition());
    EXPECT_TRUE(SentRPCs("__RPCNetworkInstantiate").empty()) << "a client relays nothing";
}

TEST_F(NetworkInstantiateTest, APrefabWithoutViewsTravelsWithCountZeroAndTheZeroViewID)
{
    StartServerWithTwoClients();
    GameObject& prefab = Prefab(0, 0);
    ASSERT_NE(nullptr, Keep(manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0)));
    ASSERT_EQ(1u, manager->GetRPCBuffer().size());
    EXPECT_EQ(NetworkViewID(), manager->GetRPCBuffer().front().viewID);
    BitStream parameters = SentParameters(*SentRPCs("__RPCNetworkInstantiate").at(0));
    BitstreamPacker packer(parameters, true);
    // The five words are the group followed by the asset's GUID, so the GUID starts at words[1].
    unsigned int words[5] = {};
    for (unsigned int& word : words)
        packer.Serialize(word);
    EXPECT_EQ(kTokenGUID.data[0], words[1]);
    EXPECT_EQ(kTokenGUID.data[3], words[4]);
    unsigned char component = 0;
    packer.Serialize(component);
    EXPECT_EQ(255, component) << "the whole game object";
    Vector3f position;
    Quaternionf rotation;
    packer.Serialize(position);
    packer.Serialize(rotation);
    // Starts at 7 so that the 0 checked below must have come from the message.
    unsigned int count = 7;
    packer.Serialize(count);
    EXPECT_TRUE(packer.HasReadOK());
    EXPECT_EQ(0u, count);
    // Nothing may follow a count of zero, so the stream has to be used up.
    EXPECT_EQ(0u, parameters.GetNumberOfUnreadBits());
}

TEST_F(NetworkInstantiateTest, AnArrivingInstantiationIsCheckedBeforeAnythingIsMade)
{
    ConnectAsClient();
    GameObject& prefab = Prefab(2, 0);
    // Valid component indices run from 0 to one below the count, so the count itself is the first
    // one refused.
    const int components = prefab.GetComponentCount();
    struct Case
    {
        const char* what;
        BitStream parameters;
        const char* line;
        bool cloned;
    };
    // Two integers cover the group and the first word of the GUID, so the message ends inside the
    // GUID.
    BitStream shortened;
    shortened.Write((int32_t)0);
    shortened.Write((int32_t)1);
    // The wrong number of ids is noticed only once the clone exists, so that row logs its line and
    // still expects the script's callback. The other three are refused before anything is made and
    // leave the journal empty.
    Case cases[] = {
        { "component index at the count", Parameters((unsigned char)components, { 60, 61 }, 2), "Network.Instantiate component index is out of bounds.", false },
        { "fewer ids than views", Parameters(255, { 60 }, 1), "Network.Instantiate received non-matching number of view id's as contained in prefab", true },
        { "a count the message cannot hold", Parameters(255, { 60 }, 100000), "refused: the parameters didn't match", false },
        { "cut short", shortened, "refused: the parameters didn't match", false },
    };
    for (Case& test : cases)
    {
        // A new capture for each case keeps the counts from adding up.
        LogCapture log;
        Arrive("__RPCNetworkInstantiate", test.parameters, kServerAddress);
        EXPECT_EQ(1, log.Count(test.line)) << test.what;
        EXPECT_EQ(test.cloned ? "OnNetworkInstantiate Token(Clone) from 0" : "", TakeRPCJournal()) << test.what;
        // The clone isn't returned by Arrive, so it is looked up by the first id that was sent
        // and, when found, handed over for clean-up.
        if (NetworkView* view = manager->ViewIDToNetworkView([] { NetworkViewID id; id.SetAllocatedID(60); return id; }()))
            Keep(&view->GetGameObject());
    }

    // An unknown asset, and a mapped asset whose prefab is gone.
    NetworkManager::AssetToPrefab none;
    manager->SetAssetToPrefab(none);
    LogCapture log;
    Arrive("__RPCNetworkInstantiate", Parameters(255, {}, 0), kServerAddress);
    EXPECT_EQ(1, log.Count("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"));
    NetworkManager::AssetToPrefab gone;
    // The asset is known this time but its reference is null, which is reported differently from
    // an asset missing from the map.
    gone[kTokenGUID] = PPtr<GameObject>();
    manager->SetAssetToPrefab(gone);
    Arrive("__RPCNetworkInstantiate", Parameters(255, {}, 0), kServerAddress);
    EXPECT_EQ(1, log.Count("Network.Instantiate sent component but found asset is not a prefab."));
}

TEST_F(NetworkInstantiateTest, InstantiateRefusesWhatItCannotSend)
{
    // The prefab is mapped before the first attempt, so the missing connection is the one reason
    // left for refusing it.
    GameObject& prefab = Prefab(1, 0);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
        EXPECT_EQ(1, log.Count("Failed Network.Instantiate because we are not connected."));
    }
    StartServerWithTwoClients();
    GameObject& unmapped = NewGameObject("Unmapped");
    // Despite the variable's name this is a MonoScript asset, an object that is neither a
    // component nor a game object.
    Object* texture = NewObject(ClassTraits_MonoScript::kClassID);
    texture->SetName("Script asset");
    LogCapture log;
    EXPECT_EQ(nullptr, manager->Instantiate(unmapped, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
    EXPECT_EQ(1, log.Count("The object Unmapped must be a prefab in the project view."));
    EXPECT_EQ(nullptr, manager->Instantiate(*texture, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
    EXPECT_EQ(1, log.Count("The prefab 'Script asset' reference must be a component or game object."));
    EXPECT_TRUE(SentRPCs("__RPCNetworkInstantiate").empty());

    // A component of the prefab is sent with its index and cloned with its game object.
    Object* clone = Keep(manager->Instantiate(prefab.GetComponentAtIndex(1), Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
    ASSERT_NE(nullptr, clone);
    // The caller gets back the same kind of object it passed in: component 1 of the prefab is its
    // view, so the result is the clone's view and not its game object.
    EXPECT_EQ(NetworkView::GetClassIDStatic(), clone->GetClassID());
    EXPECT_EQ(1u, ViewIDs(clone).size());
}

TEST_F(NetworkInstantiateTest, AClientWithoutIdsGetsTheZeroViewIDAndTheErrorLine)
{
    // The empty list leaves the client without view ids to hand out.
    ConnectAsClient({});
    GameObject& prefab = Prefab(1, 0);
    LogCapture log;
    Object* clone = Keep(manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
    ASSERT_NE(nullptr, clone);
    // Running out of ids doesn't stop the instantiation: the clone is made and its view carries
    // the zero id.
    EXPECT_EQ(std::vector<NetworkViewID>{ NetworkViewID() }, ViewIDs(clone));
    EXPECT_EQ(1, log.Count("Failed to allocate view id because no NetworkView's were available to allocate from. You should increase the minimum client NetworkViewID count."));
    // The failed allocation also asks for more ids, so a later instantiation can succeed once a
    // batch arrives.
    EXPECT_GT(manager->GetViewIDAllocator().GetRequestedBatches(), 0);
    EXPECT_EQ(1u, SentRPCs("__RPCNetworkInstantiate").size()) << "a client sends it to the server";
    EXPECT_EQ(kServerAddress, SentRPCs("__RPCNetworkInstantiate")[0]->target);
}

TEST_F(NetworkInstantiateTest, DestroyRemovesTheObjectHereAndOnEveryPeer)
{
    StartServerWithTwoClients();
    DelayedCallManager& calls = WithDelayedCalls();
    GameObject& prefab = Prefab(1, 0);
    // This clone isn't given to Keep, because the test destroys it itself.
    Object* clone = manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0);
    ASSERT_NE(nullptr, clone);
    // Both ids are read while the clone still exists; the pointer must not be used after the
    // destruction.
    const int cloneID = clone->GetInstanceID();
    const NetworkViewID id = ViewIDs(clone).at(0);
    peer->sent.clear();
    manager->DestroyDelayed(id);
    // DestroyDelayed only queues the work, so the checks below would fail without running the
    // delayed calls first.
    calls.Update(DelayedCallManager::kDelayedCallFrame);
    EXPECT_EQ(nullptr, Object::IDToPointer(cloneID));
    const auto destroys = SentRPCs("__RPCNetworkDestroy");
    ASSERT_EQ(2u, destroys.size()) << "broadcast to every client";
    EXPECT_FALSE(destroys[0]->hasTimestamp);
    BitStream parameters = SentParameters(*destroys[0]);
    NetworkViewID sentID;
    ASSERT_TRUE(sentID.Read(parameters));
    EXPECT_EQ(id, sentID);

    // On a server, a client's destroy is carried out and passed to the others.
    Object* second = manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0);
    ASSERT_NE(nullptr, second);
    const int secondID = second->GetInstanceID();
    BitStream request;
    ViewIDs(second).at(0).Write(request);
    peer->sent.clear();
    Arrive("__RPCNetworkDestroy", request, kClientA);
    calls.Update(DelayedCallManager::kDelayedCallFrame);
    EXPECT_EQ(nullptr, Object::IDToPointer(secondID));
    const auto passed = SentRPCs("__RPCNetworkDestroy");
    // The client that asked for the destruction is left out, so of the two clients just B gets the
    // message.
    ASSERT_EQ(1u, passed.size());
    EXPECT_EQ(kClientB, passed[0]->target);

    LogCapture log;
    // The same request again names a view that is gone by now. The expected line is matched up to
    // the id, so the number itself isn't checked.
    Arrive("__RPCNetworkDestroy", request, kClientA);
    EXPECT_EQ(1, log.Count("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: "));
}

TEST_F(NetworkInstantiateTest, DestroyingAPlayersObjectsTakesOnlyThatPlayersViews)
{
    StartServerWithTwoClients();
    DelayedCallManager& calls = WithDelayedCalls();
    GameObject& prefab = Prefab(1, 0);
    // Views with ids of a batch handed to player 1, and the server's own clone.
    const int batch = manager->GetViewIDAllocator().AllocateBatch(1);
    // Ids are numbered batch by batch, so the batch number times the batch size is where player
    // 1's range begins: with a size of 50, batch 2 would start at 100. The owner follows from the
    // range, which makes both views below count as player 1's.
    const uint32_t first = (uint32_t)batch * (uint32_t)manager->GetViewIDAllocator().GetBatchSize();
    NetworkView& a = ViewWithScripts("Player1 A", first + 1, {});
    NetworkView& b = ViewWithScripts("Player1 B", first + 2, {});
    const int aID = a.GetGameObject().GetInstanceID();
    const int bID = b.GetGameObject().GetInstanceID();
    // The server's own clone takes its id from the server's range, so it must outlive the
    // destruction of player 1's objects.
    Object* own = Keep(manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0));
    ASSERT_NE(nullptr, own);
    peer->sent.clear();
    manager->DestroyPlayerObjects(1);
    calls.Update(DelayedCallManager::kDelayedCallFrame);
    EXPECT_EQ(nullptr, Object::IDToPointer(aID));
    EXPECT_EQ(nullptr, Object::IDToPointer(bID));
    EXPECT_NE(nullptr, Object::IDToPointer(own->GetInstanceID()));
    EXPECT_EQ(4u, SentRPCs("__RPCNetworkDestroy").size()) << "two views, each to both clients";
    LogCapture log;
    manager->DestroyPlayerObjects(3);
    EXPECT_EQ(1, log.Count("No objects for the given player ID were deleted 3"));

    // A client may only name itself.
    NetworkManager* client = NewManager();
    Use(client, LastPeer());
    ConnectAsClient();
    // The view's id lies in player 1's range, so without the refusal there would be something to
    // destroy.
    NetworkView& remote = ViewWithScripts("Remote", first + 3, {});
    manager->DestroyPlayerObjects(1);
    EXPECT_EQ(1, log.Count("A client can only destroy his own player objects, 1 is a remote player"));
    // The delayed calls are run here too, to show that the refused request queued nothing.
    calls.Update(DelayedCallManager::kDelayedCallFrame);
    EXPECT_EQ(&remote, manager->ViewIDToNetworkView(remote.GetViewID()));
    EXPECT_TRUE(peer->sent.empty());
}

TEST_F(NetworkInstantiateTest, TheScriptCallsReachTheManager)
{
    EXPECT_EQ(nullptr, NetworkMessageInfo_CUSTOM_NullNetworkView());
    EXPECT_EQ("NullReferenceException", InvokeStaticString("NetworkRPCCalls", "Calls", "InstantiateNull"));
    int minimum = 7;
    // The script sets the value and returns what it reads back as a boxed int. The checks after it
    // show that the setting reached both the manager and its allocator.
    MonoObject* result = InvokeStatic("NetworkRPCCalls", "Calls", "MinimumViewIDs", { &minimum });
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(7, *static_cast<int*>(mono_object_unbox(result)));
    EXPECT_EQ(7, manager->GetMinimumAllocatableViewIDs());
    EXPECT_EQ(7, manager->GetViewIDAllocator().GetMinAvailableViewIDs());

    StartServerWithTwoClients();
    NetworkView& view = ViewWithScripts("Scripted", 5, { "Receiver" });
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&view);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("sent", InvokeStaticString("NetworkRPCCalls", "Calls", "RPCOn", { wrapper }));
    // A find result of 0 means that the journal begins with this text; whatever follows it isn't
    // checked.
    EXPECT_EQ(0u, TakeRPCJournal().find("Ping 1 from 0"));
    // Without its native pointer the wrapper looks like that of a destroyed view, although the
    // view still exists. The pointer is put back at the end, so the two belong together again
    // before the fixture is taken down.
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, nullptr);
    EXPECT_EQ("NullReferenceException", InvokeStaticString("NetworkRPCCalls", "Calls", "RPCOn", { wrapper }));
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, &view);
}

TEST_F(NetworkInstantiateTest, TheMessageInfoNamesTheReceivingViewAndNoneForAnInstantiation)
{
    StartServerWithTwoClients();
    ViewWithScripts("Reporter", 9, { "ViewReporter" });
    Arrive("Which", CallHeader(9, 0), kClientA);
    EXPECT_EQ("Which Reporter AllocatedID: 9", TakeRPCJournal());

    // The prefab is put together by hand because it needs the ViewReporter script, while Prefab
    // always adds Instantiated.
    GameObject& prefab = NewGameObject("Reported");
    AddComponentUnchecked(prefab, NetworkView::GetClassIDStatic(), nullptr, nullptr);
    Loaded(prefab, "ViewReporter", true, "NetworkRPCCalls");
    Map(prefab);
    LogCapture log;
    ASSERT_NE(nullptr, Keep(manager->Instantiate(prefab, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 0)));
    // The script runs during the instantiation, where no view received the message, so it must see
    // none although the object has a view of its own.
    EXPECT_EQ("Instantiated view none", TakeRPCJournal());
    EXPECT_EQ(0, log.Count("not found during lookup")) << "the zero id is not looked up";
}

TEST_F(NetworkInstantiateTest, AScriptDestroysAnObjectThroughItsNetworkView)
{
    StartServerWithTwoClients();
    DelayedCallManager& calls = WithDelayedCalls();
    enum Target
    {
        kTheView,
        kItsGameObject,
        kAnotherComponent,
        kAGameObjectWithoutView,
        kNothing
    };
    struct Case
    {
        const char* what;
        Target target;
        bool destroyed;
    };
    const Case cases[] = {
        { "the view", kTheView, true },
        { "its game object", kItsGameObject, true },
        { "its transform", kAnotherComponent, true },
        { "a game object without a view", kAGameObjectWithoutView, false },
        { "null", kNothing, false },
    };
    uint32_t id = 40;
    for (const Case& test : cases)
    {
        // The id is raised before use, so the cases get 41 to 45 and no case meets an id left over
        // from an earlier one.
        NetworkView& view = ViewWithScripts("Doomed", ++id, {});
        GameObject& go = view.GetGameObject();
        GameObject& plain = NewGameObject("Plain");
        // The instance ids are taken beforehand, since go may be destroyed by the time of the
        // checks.
        const int goID = go.GetInstanceID();
        const int plainID = plain.GetInstanceID();
        Object* target = nullptr;
        switch (test.target)
        {
            case kTheView: target = &view; break;
            case kItsGameObject: target = &go; break;
            // Any component of the object will do as a target, as the view is found through the
            // game object they share.
            case kAnotherComponent: target = &go.GetComponentTransform(); break;
            case kAGameObjectWithoutView: target = &plain; break;
            case kNothing: break;
        }
        MonoObject* wrapper = target != nullptr ? Scripting::ScriptingWrapperFor(target) : nullptr;
        peer->sent.clear();
        LogCapture log;
        InvokeStatic("NetworkRPCCalls", "Calls", "Destroy", { wrapper });
        calls.Update(DelayedCallManager::kDelayedCallFrame);
        // The plain object must survive in all cases, even when it is the target itself, because
        // without a view it can't be named to the other peers.
        EXPECT_EQ(test.destroyed, Object::IDToPointer(goID) == nullptr) << test.what;
        EXPECT_NE(nullptr, Object::IDToPointer(plainID)) << test.what;
        const auto destroys = SentRPCs("__RPCNetworkDestroy");
        // A destruction sends one message to each of the two clients, and a refused one sends
        // none. The assertion also guards the use of destroys[0] below.
        ASSERT_EQ(test.destroyed ? 2u : 0u, destroys.size()) << test.what;
        EXPECT_EQ(test.destroyed ? 0 : 1, log.Count("Couldn't destroy object because the associate network view was not found")) << test.what;
        if (test.destroyed)
        {
            BitStream parameters = SentParameters(*destroys[0]);
            NetworkViewID sentID;
            ASSERT_TRUE(sentID.Read(parameters));
            // Whatever the script passed in, the message carries the id of the view: 42 for the
            // second case, where the game object was the target.
            EXPECT_EQ(id, sentID.GetIDNumber()) << test.what;
        }
    }
}
