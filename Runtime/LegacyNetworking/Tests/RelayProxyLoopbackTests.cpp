// The relay proxy over real peers against the test proxy on 127.0.0.1: a
// server behind it announced with the relay port, a client reaching that
// server through it, RPCs both ways framed 133, 134 and 135, and the client's
// departure relayed to the server. Every wait is bounded.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/Tests/FakeRelayProxy.h"
#include "Runtime/LegacyNetworking/Tests/ManagerPairLoopbackTest.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Runs a server and a client manager in one process, both set to use the test proxy, and checks
// what reaches the other side. The server starts first and waits for its relay port, then the
// client connects to that port and stays connected to the proxy. RPC handlers append to this list
// and state messages move mirrored transforms; the tests pump both managers until the expected
// entry, event or position shows up. The list is shared by both sides, so each entry names the
// side that ran the handler.
std::vector<std::string> g_RelayTestCalls;
void RelayTestServerRPC(RPCParameters* parameters)
{
    // Only the size in bits is kept, so an int32 parameter gives "server 32". Each call in a test
    // uses a different size, which tells them apart in the list.
    g_RelayTestCalls.push_back("server " + std::to_string(parameters->numberOfBitsOfData));
}
void RelayTestClientRPC(RPCParameters* parameters)
{
    g_RelayTestCalls.push_back("client " + std::to_string(parameters->numberOfBitsOfData));
}

// Points a pair of managers at one proxy and offers helpers that connect them and build matching
// objects on either side. It owns the objects it builds, through their instance IDs.
class RelayProxyLoopbackTest : public ManagerPairLoopbackTest
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }
    void SetUp() override
    {
        // The list is global and outlives each test; an old entry would satisfy a wait at once.
        g_RelayTestCalls.clear();
        SetUpPair(proxy);
        for (NetworkManager* manager : { server, client })
        {
            // Has to be set on both sides before the server is initialised or the client connects,
            // since those calls decide whether to go through the proxy.
            manager->SetUseProxy(true);
            manager->GetProxyAddress() = ServiceAddress();
        }
    }
    static bool Called(const std::string& call)
    {
        for (const std::string& c : g_RelayTestCalls)
            if (c == call)
                return true;
        return false;
    }

    void TearDown() override
    {
        // The objects go before the managers, because their views sit in the managers' lists. They
        // are looked up by instance ID, so one that is already gone is passed over.
        for (int instanceID : m_Networked)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroyObjectHighLevel(object, true);
        ManagerPairLoopbackTest::TearDown();
    }

    /// Starts the server behind the proxy and connects the client through it.
    void ConnectThroughProxy()
    {
        // A result of 0 means only that starting has begun. The relay port is known once the event
        // with -2 arrives, so the client must not connect earlier.
        ASSERT_EQ(0, server->InitializeServer(4, 0, false));
        ASSERT_TRUE(RunUntil([] { return Received("OnServerInitialized", -2); }));
        ASSERT_EQ(0, client->Connect("127.0.0.1", 24000, 0, ""));
        ASSERT_TRUE(RunUntil([] { return Received("OnConnectedToServer", 0); }));
        ASSERT_TRUE(RunUntil([] { return Received("OnPlayerConnected", 1); }));
    }

    /// A game object of manager's side whose view, of mode and id, observes its transform.
    Transform& NewNetworkedObject(NetworkManager* manager, int mode, const NetworkViewID& id)
    {
        // Both managers live in one process, so the context has to name the right side while the
        // object is built. The client is put back at the end, whichever side was asked for.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName("Relayed");
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, nullptr, nullptr);
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        go->Activate();
        m_Networked.push_back(go->GetInstanceID());
        NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(*go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        // Mode, observed transform and id are set before the view enters the manager's lists, so
        // it is listed complete.
        view.SetStateSynchronization(mode);
        view.SetObserved(go->QueryComponentTransform());
        view.SetViewID(id);
        // The view goes into both of the manager's lists by hand, on the side that was asked for.
        manager->AddAllNetworkView(view.m_AllNode);
        manager->AddNetworkView(view.m_Node);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, client);
        return *go->QueryComponentTransform();
    }
    static void Place(Transform& transform, const Vector3f& position)
    {
        transform.SetLocalTRS(position, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    }
    static bool At(const Transform& transform, const Vector3f& position)
    {
        const Vector3f p = transform.GetLocalPosition();
        return std::fabs(p.x - position.x) < 1e-4f && std::fabs(p.y - position.y) < 1e-4f && std::fabs(p.z - position.z) < 1e-4f;
    }

    FakeRelayProxy proxy;

private:
    std::vector<int> m_Networked;
};
} // namespace

TEST_F(RelayProxyLoopbackTest, AServerBehindTheProxyIsAnnouncedWithItsRelayPort)
{
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    EXPECT_FALSE(Received("OnServerInitialized", 0));
    // The event value says how the server can be reached: -2 means through the proxy, and the same
    // value then selects the relayed address and port in the getters. Nothing is announced
    // straight after the call, as the proxy must answer first.
    ASSERT_TRUE(RunUntil([] { return Received("OnServerInitialized", -2); }));
    EXPECT_EQ("127.0.0.1", server->GetIPAddress(-2));
    EXPECT_EQ(24000, server->GetPort(-2));
    EXPECT_NE("0", server->GetGUID(-2));

    // The running server has to be shut down before it can be started again. With a relay port of
    // 0 the proxy offers none, and the event carries -1 instead of -2.
    server->Disconnect(100, true);
    proxy.relayPort = 0;
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    EXPECT_TRUE(RunUntil([] { return Received("OnServerInitialized", -1); }));
}

TEST_F(RelayProxyLoopbackTest, AClientExchangesRPCsWithItsServerThroughTheProxy)
{
    server->RegisterRPC("RelayedToServer", RelayTestServerRPC);
    client->RegisterRPC("RelayedToClient", RelayTestClientRPC);
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    ASSERT_TRUE(RunUntil([] { return Received("OnServerInitialized", -2); }));
    ASSERT_EQ(0, client->Connect("127.0.0.1", 24000, 0, ""));
    ASSERT_TRUE(RunUntil([] { return Received("OnConnectedToServer", 0); }));
    EXPECT_TRUE(client->GetServerAddress() == ServiceAddress()) << "the proxy stands for the server";
    ASSERT_TRUE(RunUntil([&] { return Received("OnPlayerConnected", 1); }));
    EXPECT_EQ(1, server->GetConnectionCount());

    BitStream parameters;
    parameters.Write((int32_t)7);
    client->PerformRPC("RelayedToServer", 0, parameters, NetworkViewID(), 0);
    EXPECT_TRUE(RunUntil([] { return Called("server 32"); })) << "133 from the client, 135 at the server";
    BitStream answer;
    answer.Write((int16_t)3);
    server->PerformRPC("RelayedToClient", 0, answer, NetworkViewID(), 0);
    EXPECT_TRUE(RunUntil([] { return Called("client 16"); })) << "134 from the server, unframed at the client";
    // The test makes one RPC each way, so a count of two shows that other traffic of the
    // connection is forwarded as well. The exact number is left open.
    EXPECT_GE(proxy.forwardedToServer, 2);
    EXPECT_GE(proxy.forwardedToClients, 2);

    client->Disconnect(200, true);
    EXPECT_TRUE(RunUntil([&] { return Received("OnPlayerDisconnected", 1); })) << "the departure is relayed";
}

TEST_F(RelayProxyLoopbackTest, TransformStatesTravelBothWaysThroughTheProxyInEitherMode)
{
    ConnectThroughProxy();
    struct Case
    {
        const char* name;
        int mode;
    };
    const Case cases[] = { { "reliable delta compressed", NetworkView::kReliableDeltaCompressed },
                           { "unreliable", NetworkView::kUnreliableBruteForce } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each side allocates one id and so owns the view that carries it. The client can do this
        // only once it is connected.
        const NetworkViewID serverOwned = server->AllocateViewID();
        const NetworkViewID clientOwned = client->AllocateViewID();
        ASSERT_NE(serverOwned, clientOwned);
        // Two pairs, each with one id on both sides: the owner's object is moved by the test and
        // its mirror only by messages.
        Transform& serverSide = NewNetworkedObject(server, c.mode, serverOwned);
        Transform& serverMirror = NewNetworkedObject(client, c.mode, serverOwned);
        Transform& clientSide = NewNetworkedObject(client, c.mode, clientOwned);
        Transform& clientMirror = NewNetworkedObject(server, c.mode, clientOwned);
        // The proxy counts on across both cases, so the checks below compare with the values at
        // the start of this one. More than two new messages each way covers the three positions.
        const int toServer = proxy.forwardedToServer;
        const int toClients = proxy.forwardedToClients;

        // The first state is the initial one (128), the later ones updates (127).
        for (const Vector3f& position : { Vector3f(1.0f, 2.0f, 3.0f), Vector3f(-4.5f, 0.25f, 9.0f), Vector3f(-4.5f, 7.0f, 9.0f) })
        {
            Place(serverSide, position);
            EXPECT_TRUE(RunUntil([&] { return At(serverMirror, position); })) << "134 from the server, unframed at the client";
            // The client's object is kept 10 further along x, so a state applied to the wrong pair
            // would show. The last position changes only y, from 0.25 to 7, which in delta mode is
            // a single coordinate.
            Place(clientSide, position + Vector3f(10.0f, 0.0f, 0.0f));
            EXPECT_TRUE(RunUntil([&] { return At(clientMirror, position + Vector3f(10.0f, 0.0f, 0.0f)); }))
                << "133 from the client, 135 at the server";
        }
        EXPECT_GT(proxy.forwardedToServer, toServer + 2);
        EXPECT_GT(proxy.forwardedToClients, toClients + 2);
        EXPECT_TRUE(At(serverSide, Vector3f(-4.5f, 7.0f, 9.0f))) << "an owner never takes its own state back";
        EXPECT_TRUE(At(clientSide, Vector3f(5.5f, 7.0f, 9.0f)));
    }
}

TEST_F(RelayProxyLoopbackTest, BufferedAndSingleTargetRPCsReachThroughTheProxy)
{
    server->RegisterRPC("RelayedToServer", RelayTestServerRPC);
    client->RegisterRPC("RelayedToClient", RelayTestClientRPC);
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    ASSERT_TRUE(RunUntil([] { return Received("OnServerInitialized", -2); }));
    BitStream buffered;
    // Eight bits here, then 64 and 40 below: the list is not cleared during the test, so every
    // wait needs a size that has not been seen yet.
    buffered.Write((int8_t)1);
    server->PerformRPC("RelayedToClient", 6, buffered, NetworkViewID(), 0); // all, buffered: nobody is connected yet
    ASSERT_EQ(0, client->Connect("127.0.0.1", 24000, 0, ""));
    ASSERT_TRUE(RunUntil([&] { return Received("OnPlayerConnected", 1); }));
    EXPECT_TRUE(RunUntil([] { return Called("client 8"); })) << "the buffer is sent to a relayed player framed 134";

    BitStream toServer;
    toServer.Write((int64_t)5);
    // On a client entry 0 is the server, reached here through the proxy.
    client->PerformRPCSpecificTarget("RelayedToServer", client->GetPlayerEntry(0), toServer, 0);
    EXPECT_TRUE(RunUntil([] { return Called("server 64"); })) << "133 from the client to its one target";
    BitStream toClient;
    toClient.Write((int32_t)9);
    toClient.Write((int8_t)9);
    // Player 1 is the relayed client, and its parameters are 32 + 8 = 40 bits long.
    server->PerformRPCRelaySpecific("RelayedToClient", toClient, 1);
    EXPECT_TRUE(RunUntil([] { return Called("client 40"); })) << "134 to the relayed player";
}
