// NAT punch-through over real peers against the test facilitator on
// 127.0.0.1: a server registered with the facilitator, a client connecting
// to it by its GUID, the failures the facilitator reports, and the server
// reconnecting after losing the facilitator. Every wait is bounded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/Tests/FakeFacilitator.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
std::vector<std::pair<std::string, int> > g_FacilitatorTestMessages;
void RecordFacilitatorTestMessage(const MessageIdentifier& message, bool, int data)
{
    g_FacilitatorTestMessages.emplace_back(message.messageName, data);
}

class FacilitatorLoopbackTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_FacilitatorTestMessages.clear();
        SetNetworkMessageObserver(RecordFacilitatorTestMessage);
        ASSERT_TRUE(facilitator.Start(0));
        server = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        client = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, server);
        ASSERT_NE(nullptr, client);
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, client);
        for (NetworkManager* manager : { server, client })
        {
            manager->GetFacilitatorAddress(false) = SystemAddress(0x0100007F, facilitator.Port());
            manager->SetDebugLevel(1);
        }
        ASSERT_EQ(0, server->InitializeServer(4, 0, true));
        const SystemAddress at(0x0100007F, facilitator.Port());
        ASSERT_TRUE(RunUntil([&] { return facilitator.Connected() == 1 && server->GetPeer()->IsConnected(at, false, false); }))
            << "the server registers with the facilitator";
    }
    void TearDown() override
    {
        client->Disconnect(100, true);
        server->Disconnect(100, true);
        facilitator.Stop();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        SetNetworkMessageObserver(nullptr);
        ObjectModelTest::TearDown();
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        const RakNetTime end = RakNet::GetTime() + 5000;
        while (RakNet::GetTime() < end)
        {
            facilitator.Poll();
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
        for (const auto& m : g_FacilitatorTestMessages)
            if (m.first == name && m.second == data)
                return true;
        return false;
    }
    RakNetGUID ServerGUID() const
    {
        RakNetGUID guid;
        guid.FromString(server->GetGUID().c_str());
        return guid;
    }

    FakeFacilitator facilitator;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;

private:
    Object* m_Previous = nullptr;
};
} // namespace

TEST_F(FacilitatorLoopbackTest, AGuidConnectEndsWithAConnectedClient)
{
    LogCapture log;
    ASSERT_EQ(0, client->Connect(ServerGUID(), 0, ""));
    ASSERT_TRUE(RunUntil([&] { return Received("OnConnectedToServer", 0); }));
    EXPECT_TRUE(client->IsClient());
    EXPECT_EQ(1, facilitator.requests);
    EXPECT_EQ(1, log.Count("Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(server->GetPort())));
    EXPECT_TRUE(RunUntil([&] { return log.Count("Successfully accepted NAT punchthrough connection from") == 1; }));
    EXPECT_TRUE(RunUntil([&] { return server->GetConnectionCount() == 1; }));
}

TEST_F(FacilitatorLoopbackTest, TheFacilitatorsFailuresReachTheClient)
{
    struct Case
    {
        FakeFacilitator::Outcome outcome;
        bool knownTarget;
        int event;
    };
    for (const Case& c : { Case{ FakeFacilitator::kPunchThrough, false, 69 }, Case{ FakeFacilitator::kTargetLost, true, 71 },
                           Case{ FakeFacilitator::kPunchFails, true, 73 } })
    {
        facilitator.outcome = c.outcome;
        g_FacilitatorTestMessages.clear();
        LogCapture log;
        ASSERT_EQ(0, client->Connect(c.knownTarget ? ServerGUID() : RakNetGUID(77), 0, ""));
        EXPECT_TRUE(RunUntil([&] { return Received("OnFailedToConnect", c.event); })) << c.event;
        if (c.event == 73)
        {
            EXPECT_TRUE(RunUntil([&] { return log.Count("Receiving NAT punchthrough attempt from target") == 1; }))
                << "the server's side is only logged";
        }
        EXPECT_FALSE(Received("OnConnectedToServer", 0)) << c.event;
        EXPECT_FALSE(Received("OnFailedToConnect", -1));
        client->Disconnect(100, true);
    }
}

TEST_F(FacilitatorLoopbackTest, AServerReconnectsAfterLosingTheFacilitator)
{
    LogCapture log;
    facilitator.DropConnections();
    ASSERT_TRUE(RunUntil([&] { return log.Count("Connection lost to NAT facilitator, reconnecting.") == 1; }));
    const SystemAddress at(0x0100007F, facilitator.Port());
    EXPECT_TRUE(RunUntil([&] { return facilitator.Connected() == 1 && server->GetPeer()->IsConnected(at, false, false); }));
    EXPECT_TRUE(server->IsServer());
    ASSERT_EQ(0, client->Connect(ServerGUID(), 0, ""));
    EXPECT_TRUE(RunUntil([&] { return Received("OnConnectedToServer", 0); })) << "reachable again";
}
