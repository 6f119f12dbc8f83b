// The network manager over the real peer layer, against a second peer of the
// layer in the same process on 127.0.0.1 that plays the other side with
// messages built here. Every wait is bounded by a deadline.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/RakNet/RakPeer.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/LegacyNetworking/Tests/ClientInitMessage.h"

namespace
{
struct PeerTestMessage
{
    std::string name;
    int data;
};
std::vector<PeerTestMessage> g_PeerTestMessages;
void RecordPeerTestMessage(const MessageIdentifier& message, bool, int data)
{
    g_PeerTestMessages.push_back(PeerTestMessage{ message.messageName, data });
}

class NetworkManagerPeerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        NetworkManager::SetPeerFactory(nullptr);
        SetNetworkMessageObserver(RecordPeerTestMessage);
        g_PeerTestMessages.clear();
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, manager);
        SocketDescriptor any(0, "127.0.0.1");
        ASSERT_TRUE(other.Startup(4, 1, &any, 1, 0));
        other.SetMaximumIncomingConnections(2);
    }
    void TearDown() override
    {
        manager->Disconnect(0, true);
        other.Shutdown(0);
        SetNetworkMessageObserver(nullptr);
        ObjectModelTest::TearDown();
    }
    /// Runs manager frames until the message arrives (at most 5 s).
    bool FramesUntil(const char* name, int data)
    {
        const RakNetTime end = RakNet::GetTime() + 5000;
        while (RakNet::GetTime() < end)
        {
            manager->NetworkUpdate();
            for (const PeerTestMessage& m : g_PeerTestMessages)
                if (m.name == name && m.data == data)
                    return true;
            RakSleep(2);
        }
        return false;
    }
    /// Waits for a packet with the id on the other peer.
    bool OtherReceives(unsigned char id, std::vector<unsigned char>& bytes, SystemAddress& from)
    {
        return OtherReceivesWhere([id](const Packet& p) { return p.data[0] == id; }, bytes, from);
    }
    /// Waits for a packet that matches on the other peer.
    bool OtherReceivesWhere(const std::function<bool(const Packet&)>& matches, std::vector<unsigned char>& bytes, SystemAddress& from)
    {
        const RakNetTime end = RakNet::GetTime() + 5000;
        while (RakNet::GetTime() < end)
        {
            manager->NetworkUpdate();
            Packet* p = other.ReceiveIgnoreRPC();
            if (p == nullptr)
            {
                RakSleep(2);
                continue;
            }
            const bool match = matches(*p);
            if (match)
            {
                bytes.assign(p->data, p->data + p->length);
                from = p->systemAddress;
            }
            other.DeallocatePacket(p);
            if (match)
                return true;
        }
        return false;
    }

    NetworkManager* manager = nullptr;
    RakPeer other;
};
}

TEST_F(NetworkManagerPeerTest, AClientIsRefusedWithTheWrongPasswordThenInitializedByItsServer)
{
    other.SetIncomingPassword("orvel", 5);
    const unsigned short port = other.GetInternalID().port;
    ASSERT_EQ(0, manager->Connect("127.0.0.1", port, 0, "wrong"));
    ASSERT_TRUE(FramesUntil("OnFailedToConnect", 23));

    ASSERT_EQ(0, manager->Connect("127.0.0.1", port, 0, "orvel"));
    std::vector<unsigned char> bytes;
    SystemAddress client;
    ASSERT_TRUE(OtherReceives(131, bytes, client));
    EXPECT_EQ((std::vector<unsigned char>{ 131, 0, 0, 0, 1 }), bytes);

    BitStream init = ClientInitMessage(1, { 1, 2 });
    ASSERT_TRUE(other.Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, client, false));
    g_PeerTestMessages.clear();
    ASSERT_TRUE(FramesUntil("OnConnectedToServer", 0));
    EXPECT_TRUE(manager->IsClient());
    EXPECT_EQ(1, manager->GetPlayerID());
    EXPECT_EQ(1, manager->GetConnectionCount());
    EXPECT_EQ(client.port, manager->GetPort());
    EXPECT_GE(manager->GetLastPing(0), 0);

    other.CloseConnection(client, true);
    ASSERT_TRUE(FramesUntil("OnDisconnectedFromServer", 19));
    EXPECT_EQ(0, manager->GetPeerType());
}

TEST_F(NetworkManagerPeerTest, AServerAnswersAnInitializationRequestWithItsClientInit)
{
    ASSERT_EQ(0, manager->InitializeServer(2, 0, false));
    const int port = manager->GetPort();
    ASSERT_NE(0, port);
    ASSERT_TRUE(other.Connect("127.0.0.1", (unsigned short)port, "", 0, 0, 12, 250));
    std::vector<unsigned char> bytes;
    SystemAddress server;
    ASSERT_TRUE(OtherReceives(ID_CONNECTION_REQUEST_ACCEPTED, bytes, server));
    const unsigned char request[] = { 131, 0, 0, 0, 1 };
    ASSERT_TRUE(other.Send(reinterpret_cast<const char*>(request), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false));
    ASSERT_TRUE(OtherReceives(129, bytes, server));
    BitStream s(bytes.data(), (unsigned)bytes.size(), true);
    s.IgnoreBytes(1);
    int32_t version = 0, serverID = -1, clientID = 0, batchSize = 0;
    ASSERT_TRUE(s.Read(version) && s.Read(serverID) && s.Read(clientID) && s.Read(batchSize));
    EXPECT_EQ(1, version);
    EXPECT_EQ(0, serverID);
    EXPECT_EQ(1, clientID);
    EXPECT_EQ(50, batchSize);
    ASSERT_TRUE(FramesUntil("OnPlayerConnected", 1));
    other.Shutdown(100);
    ASSERT_TRUE(FramesUntil("OnPlayerDisconnected", 1));
    EXPECT_EQ(0, manager->GetConnectionCount());
}

TEST_F(NetworkManagerPeerTest, AServersViewSendsItsInitialStateThenDeltasOverThePeer)
{
    EnsureGameObjectModel();
    Object* previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    Orvel::GameObject& go = *static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go.Reset();
    AddComponentUnchecked(go, ClassTraits_Transform::kClassID, nullptr, nullptr);
    go.AwakeFromLoad(kDefaultAwakeFromLoad);
    go.Activate();
    Transform& transform = *go.QueryComponentTransform();
    transform.SetLocalTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
    view.SetObserved(&transform);
    NetworkViewID id;
    id.SetSceneID(3);
    view.SetViewID(id);

    ASSERT_EQ(0, manager->InitializeServer(2, 0, false));
    ASSERT_TRUE(other.Connect("127.0.0.1", (unsigned short)manager->GetPort(), "", 0, 0, 12, 250));
    std::vector<unsigned char> bytes;
    SystemAddress server;
    ASSERT_TRUE(OtherReceives(ID_CONNECTION_REQUEST_ACCEPTED, bytes, server));
    const unsigned char request[] = { 131, 0, 0, 0, 1 };
    ASSERT_TRUE(other.Send(reinterpret_cast<const char*>(request), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false));

    // The view's state messages as the other peer receives them: 27, the time, the type, the id, the state.
    auto receiveState = [&](unsigned char type, BitStream& state) {
        const bool received = OtherReceivesWhere([type](const Packet& p) { return p.length >= 12 && p.data[0] == 27 && p.data[9] == type; },
                                                 bytes, server);
        if (received)
            state = BitStream(bytes.data(), (unsigned)bytes.size(), true);
        return received;
    };
    BitStream state;
    ASSERT_TRUE(receiveState(128, state));
    state.IgnoreBytes(10);
    NetworkViewID received;
    ASSERT_TRUE(received.Read(state));
    EXPECT_EQ(id, received);
    std::vector<uint8_t> record;
    BitstreamPacker reader(state, &record, nullptr, 0, true);
    Vector3f position;
    reader.Serialize(position, 0.00001f);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), position);

    transform.SetLocalTRS(Vector3f(1.0f, 2.5f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(receiveState(127, state));
    state.IgnoreBytes(10);
    ASSERT_TRUE(received.Read(state));
    EXPECT_FALSE(state.ReadBit()) << "x did not move";
    EXPECT_TRUE(state.ReadBit());
    float y = 0.0f;
    ASSERT_TRUE(state.Read(y));
    EXPECT_EQ(2.5f, y);

    DestroyObjectHighLevel(&go, true);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, previous);
}
