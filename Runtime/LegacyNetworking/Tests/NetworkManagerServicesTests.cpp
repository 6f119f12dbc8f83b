// The outside services against a scripted peer: a client connecting by GUID
// through the facilitator, the punch-through results, a server that keeps its
// connection to the facilitator; a server behind the relay proxy and a client
// reaching its server through it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/LegacyNetworking/Tests/ClientInitMessage.h"

namespace
{
FakeLegacyPeer* g_NatTestPeer = nullptr;
RakPeerInterface* MakeNatTestPeer()
{
    g_NatTestPeer = new FakeLegacyPeer;
    return g_NatTestPeer;
}

std::vector<std::pair<std::string, int> > g_NatTestMessages;
void RecordNatTestMessage(const MessageIdentifier& message, bool, int data)
{
    g_NatTestMessages.emplace_back(message.messageName, data);
}

const SystemAddress kNatFacilitator(0x3200000A, 50005); // 10.0.0.50
const SystemAddress kNatServer(0x0A00000A, 25000);      // 10.0.0.10
const RakNetGUID kNatTarget(4242);
const SystemAddress kRelayProxy(0x3C00000A, 10746); // 10.0.0.60

class NetworkManagerServicesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_NatTestMessages.clear();
        SetNetworkMessageObserver(RecordNatTestMessage);
        NetworkManager::SetPeerFactory(MakeNatTestPeer);
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, manager);
        peer = g_NatTestPeer;
        manager->SetDebugLevel(1);
        manager->GetFacilitatorAddress(false) = kNatFacilitator;
    }
    void TearDown() override
    {
        SetNetworkMessageObserver(nullptr);
        NetworkManager::SetPeerFactory(nullptr);
        ObjectModelTest::TearDown();
    }
    void Push(std::initializer_list<int> bytes, const SystemAddress& from)
    {
        std::vector<unsigned char> data;
        for (int b : bytes)
            data.push_back((unsigned char)b);
        peer->Push(data, from);
        manager->NetworkUpdate();
    }
    int Messages(const char* name, int data) const
    {
        int count = 0;
        for (const auto& m : g_NatTestMessages)
            count += m.first == name && m.second == data ? 1 : 0;
        return count;
    }
    void ConnectByGuid()
    {
        ASSERT_EQ(0, manager->Connect(kNatTarget, 0, "secret"));
        ASSERT_EQ(std::vector<std::string>{ "10.0.0.50:50005" }, peer->connects);
        peer->sent.clear();
    }

    NetworkManager* manager = nullptr;
    FakeLegacyPeer* peer = nullptr;
};

} // namespace

TEST_F(NetworkManagerServicesTest, AGuidConnectPunchesThroughAndConnectsToTheTarget)
{
    LogCapture log;
    ConnectByGuid();
    EXPECT_TRUE(manager->GetUseNat());
    EXPECT_EQ(1u, peer->plugins.size()) << "the punch-through plug-in is attached";
    EXPECT_EQ(1, log.Count("Sent connect request to facilitator at 10.0.0.50:50005"));

    Push({ 14 }, kNatFacilitator);
    ASSERT_EQ(1u, peer->sent.size());
    const std::vector<unsigned char> request = { 70, 0, 0, 0, 0, 0, 0, 0x10, 0x92 };
    EXPECT_EQ(request, peer->sent[0].bytes) << "the request names the target's GUID";
    EXPECT_TRUE(peer->sent[0].target == kNatFacilitator);
    EXPECT_EQ(1, log.Count("Doing NAT punch through to 4242 using 10.0.0.50:50005"));
    EXPECT_TRUE(manager->GetServerAddress() == UNASSIGNED_SYSTEM_ADDRESS) << "the facilitator is not the server";

    Push({ 74, 1 }, kNatServer);
    EXPECT_EQ("10.0.0.10:25000", peer->connects.back());
    EXPECT_EQ(1, log.Count("Successfully performed NAT punchthrough to 10.0.0.10:25000"));
    peer->sent.clear();
    Push({ 14 }, kNatServer);
    ASSERT_FALSE(peer->sent.empty());
    EXPECT_EQ(131, peer->sent[0].bytes[0]) << "the client asks the target for its initialisation";
    BitStream init = ClientInitMessage(5, { 3 });
    peer->Push(init, kNatServer);
    manager->NetworkUpdate();
    EXPECT_EQ(1, Messages("OnConnectedToServer", 0));
    EXPECT_TRUE(manager->IsClient());
    EXPECT_TRUE(manager->GetUseNat()) << "NAT stays on";
}

TEST_F(NetworkManagerServicesTest, PunchThroughFailuresReachScripts)
{
    struct Case
    {
        std::vector<int> bytes;
        const char* logged;
        int event; // -1: none
    };
    const Case cases[] = {
        { { 69, 0, 0, 0, 0, 0, 0, 0x10, 0x92 }, "NAT target 4242 not connected to NAT facilitator 10.0.0.50:50005", 69 },
        { { 71, 0, 0, 0, 0, 0, 0, 0x10, 0x92 }, "Connection to target 4242 lost", 71 },
        { { 73, 0x80 }, "Initiating NAT punchthrough attempt to target 1234 failed", 73 },
        { { 73, 0x00 }, "Receiving NAT punchthrough attempt from target 1234 failed", -1 },
        { { 69, 0, 0 }, "Refused a NAT punchthrough message 69 of 3 bytes", -1 },
        { { 71 }, "Refused a NAT punchthrough message 71 of 1 bytes", -1 },
        { { 73 }, "Refused a NAT punchthrough message 73 of 1 bytes", -1 },
        { { 74 }, "Refused a NAT punchthrough message 74 of 1 bytes", -1 },
    };
    ConnectByGuid();
    for (const Case& c : cases)
    {
        g_NatTestMessages.clear();
        LogCapture log;
        std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());
        peer->Push(bytes, kNatFacilitator);
        manager->NetworkUpdate();
        EXPECT_EQ(1, log.Count(c.logged)) << c.logged;
        EXPECT_EQ(c.event < 0 ? 0u : 1u, g_NatTestMessages.size()) << c.logged;
        if (c.event >= 0)
        {
            EXPECT_EQ(1, Messages("OnFailedToConnect", c.event)) << c.logged;
        }
        EXPECT_EQ(0, log.Count("Unhandled message")) << c.logged;
    }
}

TEST_F(NetworkManagerServicesTest, AServerWithNatKeepsItsFacilitator)
{
    LogCapture log;
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, true));
    EXPECT_EQ(std::vector<std::string>{ "10.0.0.50:50005" }, peer->connects);
    peer->sent.clear();
    Push({ 14 }, kNatFacilitator);
    EXPECT_TRUE(peer->sent.empty()) << "no client initialisation to the facilitator";
    EXPECT_EQ(1, log.Count("Connected to facilitator at 10.0.0.50:50005"));
    Push({ 20 }, kNatFacilitator);
    EXPECT_EQ(2u, peer->connects.size()) << "connected again";
    EXPECT_EQ(1, log.Count("Connection lost to NAT facilitator, reconnecting."));
    EXPECT_EQ(0, log.Count("A client has disconnected"));
    Push({ 74, 0 }, SystemAddress(0x0B00000A, 30001));
    EXPECT_EQ(1, log.Count("Successfully accepted NAT punchthrough connection from 10.0.0.11:30001"));
    EXPECT_EQ(2u, peer->connects.size());
    peer->refuseConnect = true;
    Push({ 19 }, kNatFacilitator);
    EXPECT_EQ(1, log.Count("Failed to reconnect to NAT facilitator at 10.0.0.50:50005"));
    EXPECT_TRUE(manager->IsServer());

    // A plain connect switches NAT off.
    peer->refuseConnect = false;
    manager->Connect("10.0.0.10", 25000, 0, "");
    EXPECT_FALSE(manager->GetUseNat());
    EXPECT_TRUE(peer->plugins.empty());
}

TEST_F(NetworkManagerServicesTest, AServerBehindTheProxyIsAnnouncedWithTheProxysAnswer)
{
    manager->SetUseProxy(true);
    manager->GetProxyAddress() = kRelayProxy;
    manager->SetDebugLevel(2);
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
    EXPECT_EQ(std::vector<std::string>{ "10.0.0.60:10746" }, peer->connects);
    EXPECT_TRUE(g_NatTestMessages.empty()) << "not announced before the proxy answers";
    peer->sent.clear();
    Push({ 14 }, kRelayProxy);
    ASSERT_EQ(1u, peer->sent.size());
    EXPECT_EQ(std::vector<unsigned char>({ 136, 0, 0, 0, 1 }), peer->sent[0].bytes);
    EXPECT_TRUE(peer->sent[0].target == kRelayProxy);

    LogCapture log;
    Push({ 136, 0, 0, 0, 2, 0x5D, 0xC0 }, kRelayProxy);
    EXPECT_EQ(1, Messages("OnServerInitialized", -2));
    EXPECT_EQ(1, log.Count("Successfully initialized relay service from proxy server. Using port 24000."));
    EXPECT_EQ("10.0.0.60", manager->GetIPAddress(-2));
    EXPECT_EQ(24000, manager->GetPort(-2));
    Push({ 136, 0, 0, 0, 2, 0, 0 }, kRelayProxy);
    EXPECT_EQ(1, Messages("OnServerInitialized", -1));
    Push({ 136, 0, 0 }, kRelayProxy);
    Push({ 136, 0, 0, 0, 2, 0, 9 }, SystemAddress(0x0B00000A, 30001));
    EXPECT_EQ(2, log.Count("Unhandled message 136")) << "a short reply, a reply from elsewhere";
    EXPECT_EQ(2u, g_NatTestMessages.size()) << "only the two replies announce the server";
}

TEST_F(NetworkManagerServicesTest, AClientReachesItsServerThroughTheProxy)
{
    manager->SetUseProxy(true);
    manager->GetProxyAddress() = kRelayProxy;
    ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, "pw"));
    EXPECT_EQ(std::vector<std::string>{ "10.0.0.60:10746" }, peer->connects);
    EXPECT_TRUE(manager->GetServerAddress() == kNatServer);
    peer->sent.clear();
    Push({ 14 }, kRelayProxy);
    ASSERT_EQ(1u, peer->sent.size());
    BitStream request(peer->sent[0].bytes.data(), (unsigned int)peer->sent[0].bytes.size(), true);
    unsigned char id = 0;
    int32_t first = 0, last = 0;
    SystemAddress server;
    uint64_t length = 0;
    char password[2] = {};
    ASSERT_TRUE(request.Read(id));
    EXPECT_EQ(132, id);
    ASSERT_TRUE(request.Read(first));
    EXPECT_EQ(1, first);
    ASSERT_TRUE(RPCFraming::ReadAddress(request, server));
    EXPECT_TRUE(server == kNatServer);
    EXPECT_TRUE(request.ReadBit()) << "a password follows";
    ASSERT_TRUE(request.Read(length));
    EXPECT_EQ(2u, length);
    ASSERT_TRUE(request.Read(password, 2));
    EXPECT_EQ(std::string("pw"), std::string(password, 2));
    EXPECT_FALSE(request.ReadBit()) << "no punch-through";
    ASSERT_TRUE(request.Read(last));
    EXPECT_EQ(1, last);

    BitStream init = ClientInitMessage(5, { 3 });
    peer->Push(init, kRelayProxy);
    manager->NetworkUpdate();
    EXPECT_EQ(1, Messages("OnConnectedToServer", 0));
    EXPECT_TRUE(manager->GetServerAddress() == kRelayProxy) << "everything goes to the proxy from now on";

    LogCapture log;
    Push({ 23 }, kRelayProxy);
    EXPECT_EQ(1, log.Count("The proxy server is using a password and has refused our connection because we did not set it correctly."));
    EXPECT_EQ(1, Messages("OnFailedToConnect", 23));
}
