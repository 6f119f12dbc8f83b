// NAT punch-through over real peers against the test facilitator on
// 127.0.0.1: a server registered with the facilitator, a client connecting
// to it by its GUID, the failures the facilitator reports, and the server
// reconnecting after losing the facilitator. Every wait is bounded.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/Tests/FakeFacilitator.h"
#include "Runtime/LegacyNetworking/Tests/ManagerPairLoopbackTest.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// Adds a facilitator to the pair of managers and starts every test with the server already
// registered. RunUntil drives all the peers, so a condition that depends on a packet has to be
// waited for with it and not checked once.
class FacilitatorLoopbackTest : public ManagerPairLoopbackTest
{
protected:
    void SetUp() override
    {
        SetUpPair(facilitator);
        for (NetworkManager* manager : { server, client })
        {
            // The call returns a reference, so this assignment sets the manager's stored address.
            // No host name has to be resolved.
            manager->GetFacilitatorAddress(false) = ServiceAddress();
            manager->SetDebugLevel(1);
        }
        ASSERT_EQ(0, server->InitializeServer(4, 0, true));
        ASSERT_TRUE(RunUntil([&] { return Registered(); })) << "the server registers with the facilitator";
    }
    /// Both sides see the server's connection to the facilitator.
    bool Registered() { return facilitator.Connected() == 1 && server->GetPeer()->IsConnected(ServiceAddress(), false, false); }
    // The manager gives its GUID as text, while Connect takes a RakNetGUID, so the text is parsed
    // back.
    RakNetGUID ServerGUID() const
    {
        RakNetGUID guid;
        guid.FromString(server->GetGUID().c_str());
        return guid;
    }

    FakeFacilitator facilitator;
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
    // The server logs its side when its own packets arrive, which may be after the client is
    // connected, so this is waited for.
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
    // The first case connects to GUID 77, which no peer has, and so gets 69 although the outcome
    // is kPunchThrough. The other two need a registered target, because the facilitator looks at
    // the GUID before it applies the scripted outcome.
    for (const Case& c : { Case{ FakeFacilitator::kPunchThrough, false, 69 }, Case{ FakeFacilitator::kTargetLost, true, 71 },
                           Case{ FakeFacilitator::kPunchFails, true, 73 } })
    {
        facilitator.outcome = c.outcome;
        // Without this, an OnFailedToConnect left from the round before could be taken for one of
        // this round.
        ClearMessages();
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
        // Ends the failed attempt, so the next case starts with a client that is not connecting.
        client->Disconnect(100, true);
    }
}

TEST_F(FacilitatorLoopbackTest, AServerReconnectsAfterLosingTheFacilitator)
{
    LogCapture log;
    // This also empties the facilitator's table at once, so Registered() can only become true
    // again through a new connection, not through the old one.
    facilitator.DropConnections();
    ASSERT_TRUE(RunUntil([&] { return log.Count("Connection lost to NAT facilitator, reconnecting.") == 1; }));
    EXPECT_TRUE(RunUntil([&] { return Registered(); }));
    EXPECT_TRUE(server->IsServer());
    ASSERT_EQ(0, client->Connect(ServerGUID(), 0, ""));
    EXPECT_TRUE(RunUntil([&] { return Received("OnConnectedToServer", 0); })) << "reachable again";
}
