// The relay proxy over real peers against the test proxy on 127.0.0.1: a
// server behind it announced with the relay port, a client reaching that
// server through it, RPCs both ways framed 133, 134 and 135, and the client's
// departure relayed to the server. Every wait is bounded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/Tests/FakeRelayProxy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
std::vector<std::pair<std::string, int> > g_RelayTestMessages;
void RecordRelayTestMessage(const MessageIdentifier& message, bool, int data)
{
    g_RelayTestMessages.emplace_back(message.messageName, data);
}

std::vector<std::string> g_RelayTestCalls;
void RelayTestServerRPC(RPCParameters* parameters)
{
    g_RelayTestCalls.push_back("server " + std::to_string(parameters->numberOfBitsOfData));
}
void RelayTestClientRPC(RPCParameters* parameters)
{
    g_RelayTestCalls.push_back("client " + std::to_string(parameters->numberOfBitsOfData));
}

class RelayProxyLoopbackTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_RelayTestMessages.clear();
        g_RelayTestCalls.clear();
        SetNetworkMessageObserver(RecordRelayTestMessage);
        ASSERT_TRUE(proxy.Start(0));
        server = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        client = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, server);
        ASSERT_NE(nullptr, client);
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, client);
        for (NetworkManager* manager : { server, client })
        {
            manager->SetUseProxy(true);
            manager->GetProxyAddress() = SystemAddress(0x0100007F, proxy.Port());
        }
    }
    void TearDown() override
    {
        client->Disconnect(100, true);
        server->Disconnect(100, true);
        proxy.Stop();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        SetNetworkMessageObserver(nullptr);
        ObjectModelTest::TearDown();
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        const RakNetTime end = RakNet::GetTime() + 5000;
        while (RakNet::GetTime() < end)
        {
            proxy.Poll();
            server->NetworkUpdate();
            client->NetworkUpdate();
            if (done())
                return true;
            RakSleep(2);
        }
        return false;
    }
    static bool Received(const char* name, int data)
    {
        for (const auto& m : g_RelayTestMessages)
            if (m.first == name && m.second == data)
                return true;
        return false;
    }
    static bool Called(const std::string& call)
    {
        for (const std::string& c : g_RelayTestCalls)
            if (c == call)
                return true;
        return false;
    }

    FakeRelayProxy proxy;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;

private:
    Object* m_Previous = nullptr;
};
} // namespace

TEST_F(RelayProxyLoopbackTest, AServerBehindTheProxyIsAnnouncedWithItsRelayPort)
{
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    EXPECT_FALSE(Received("OnServerInitialized", 0));
    ASSERT_TRUE(RunUntil([] { return Received("OnServerInitialized", -2); }));
    EXPECT_EQ("127.0.0.1", server->GetIPAddress(-2));
    EXPECT_EQ(24000, server->GetPort(-2));
    EXPECT_NE("0", server->GetGUID(-2));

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
    EXPECT_TRUE(client->GetServerAddress() == SystemAddress(0x0100007F, proxy.Port())) << "the proxy stands for the server";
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
    EXPECT_GE(proxy.forwardedToServer, 2);
    EXPECT_GE(proxy.forwardedToClients, 2);

    client->Disconnect(200, true);
    EXPECT_TRUE(RunUntil([&] { return Received("OnPlayerDisconnected", 1); })) << "the departure is relayed";
}
