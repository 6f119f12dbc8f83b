// The relay proxy over real peers against the test proxy on 127.0.0.1: a
// server behind it announced with the relay port, a client reaching that
// server through it, RPCs both ways framed 133, 134 and 135, and the client's
// departure relayed to the server. Every wait is bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/Tests/FakeRelayProxy.h"
#include "Runtime/LegacyNetworking/Tests/ManagerPairLoopbackTest.h"

namespace
{
std::vector<std::string> g_RelayTestCalls;
void RelayTestServerRPC(RPCParameters* parameters)
{
    g_RelayTestCalls.push_back("server " + std::to_string(parameters->numberOfBitsOfData));
}
void RelayTestClientRPC(RPCParameters* parameters)
{
    g_RelayTestCalls.push_back("client " + std::to_string(parameters->numberOfBitsOfData));
}

class RelayProxyLoopbackTest : public ManagerPairLoopbackTest
{
protected:
    void SetUp() override
    {
        g_RelayTestCalls.clear();
        SetUpPair(proxy);
        for (NetworkManager* manager : { server, client })
        {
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

    FakeRelayProxy proxy;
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
    EXPECT_GE(proxy.forwardedToServer, 2);
    EXPECT_GE(proxy.forwardedToClients, 2);

    client->Disconnect(200, true);
    EXPECT_TRUE(RunUntil([&] { return Received("OnPlayerDisconnected", 1); })) << "the departure is relayed";
}
