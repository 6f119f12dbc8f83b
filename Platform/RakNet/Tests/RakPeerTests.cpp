// Two peers of the layer in one process on 127.0.0.1 with ephemeral ports.
// Every wait is bounded by a deadline; time-outs are shortened on the peers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/RakNet/RakPeer.h"

namespace
{
// Holds its own copy of the bytes, so the packet can go back to the peer before the test looks at
// them.
struct Received
{
    unsigned char id = 0;
    SystemAddress from;
    std::vector<unsigned char> data;
};

/// Waits (at most timeoutMS) for a packet with the id, keeping what came before in skipped.
bool WaitFor(RakPeerInterface& peer, unsigned char id, Received& out, RakNetTime timeoutMS = 5000,
             std::vector<Received>* skipped = nullptr, bool ignoreRPC = true)
{
    const RakNetTime end = RakNet::GetTime() + timeoutMS;
    while (RakNet::GetTime() < end)
    {
        // By default RPC packets are returned like others, so tests can inspect them; with
        // ignoreRPC false, Receive runs the registered handlers instead.
        Packet* p = ignoreRPC ? peer.ReceiveIgnoreRPC() : peer.Receive();
        if (p == nullptr)
        {
            // Yields for a moment so the wait does not spin while the peers' service threads work.
            RakSleep(1);
            continue;
        }
        Received r;
        r.id = p->data[0];
        r.from = p->systemAddress;
        r.data.assign(p->data, p->data + p->length);
        // Done right after copying, so no path out of the loop leaves a packet unreleased.
        peer.DeallocatePacket(p);
        if (r.id == id)
        {
            out = r;
            return true;
        }
        // Without a skipped list, packets with other ids are dropped. Tests must therefore wait
        // for packets in the order they arrive, or an earlier one is lost.
        if (skipped != nullptr)
            skipped->push_back(r);
    }
    return false;
}

// Gives each test a fresh, unconnected server and client on the loopback address; a test calls
// ConnectClient when it needs them joined. The server takes at most two incoming connections
// unless a test changes that.
class RakPeerPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.reset(new RakPeer);
        client.reset(new RakPeer);
        // Port 0 lets the system pick a free port, so parallel runs do not collide.
        SocketDescriptor any(0, "127.0.0.1");
        ASSERT_TRUE(server->Startup(4, 1, &any, 1, 0));
        server->SetMaximumIncomingConnections(2);
        ASSERT_TRUE(client->Startup(2, 1, &any, 1, 0));
        // The chosen port is known only after Startup, so it is read back here for the connects.
        port = server->GetInternalID().port;
        ASSERT_NE(0, port);
        serverAddress = SystemAddress(server->GetInternalID().binaryAddress, port);
    }
    void TearDown() override
    {
        client->Shutdown(0);
        server->Shutdown(0);
    }
    void ConnectClient(const char* password = "")
    {
        // Twelve attempts 250 ms apart take about 3 s, which stays inside the 5 s that WaitFor
        // allows. A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(client->Connect("127.0.0.1", port, password, (int)strlen(password), 0, 12, 250));
        Received r;
        ASSERT_TRUE(WaitFor(*client, ID_CONNECTION_REQUEST_ACCEPTED, r));
        ASSERT_TRUE(WaitFor(*server, ID_NEW_INCOMING_CONNECTION, r));
        // The client's address as the server sees it, which is what server-side calls need to name
        // this connection.
        clientAddress = r.from;
    }

    std::unique_ptr<RakPeer> server, client;
    unsigned short port = 0;
    SystemAddress clientAddress, serverAddress;
};
}

TEST_F(RakPeerPair, ConnectReportsAcceptedAndNewIncomingWithAddressesAndGuids)
{
    ConnectClient();
    EXPECT_EQ(1, server->NumberOfConnections());
    EXPECT_EQ(1, client->NumberOfConnections());
    EXPECT_TRUE(client->IsConnected(serverAddress));
    EXPECT_EQ(client->GetInternalID().port, clientAddress.port);
    // The client cannot know this address by itself; it has to come from the server's side of the
    // handshake.
    EXPECT_EQ(clientAddress, client->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS)) << "what the server saw";
    // Passing the unassigned address asks a peer for its own GUID, which must equal what the other
    // side stored during the handshake.
    EXPECT_EQ(client->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), server->GetGuidFromSystemAddress(clientAddress));
    EXPECT_EQ(server->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), client->GetGuidFromSystemAddress(serverAddress));
    EXPECT_GE(client->GetLastPing(serverAddress), 0);
    EXPECT_EQ(client->GetLastPing(serverAddress), client->GetAveragePing(serverAddress));
    EXPECT_NE(nullptr, client->GetStatistics(serverAddress));
    EXPECT_EQ(nullptr, client->GetStatistics(UNASSIGNED_SYSTEM_ADDRESS));
}

TEST_F(RakPeerPair, RefusedConnectionsReportTheirReason)
{
    server->SetIncomingPassword("secret", 6);
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "nope", 4, 0, 12, 250));
    Received r;
    ASSERT_TRUE(WaitFor(*client, ID_INVALID_PASSWORD, r));
    EXPECT_EQ(0, server->NumberOfConnections());
    int length = 0;
    // A null buffer asks for the length only.
    server->GetIncomingPassword(nullptr, &length);
    EXPECT_EQ(6, length);

    // A full server: room for none.
    server->SetIncomingPassword(nullptr, 0);
    // Lowering the limit affects new connections; the refused attempt before must not have left
    // one behind.
    server->SetMaximumIncomingConnections(0);
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "", 0, 0, 12, 250));
    ASSERT_TRUE(WaitFor(*client, ID_NO_FREE_INCOMING_CONNECTIONS, r));
    EXPECT_EQ(0, client->NumberOfConnections());
}

TEST_F(RakPeerPair, NoListenerFailsAfterTheAttemptsAndBadArgumentsFailAtOnce)
{
    // Starting and stopping a peer yields a port that was free a moment ago and now has no
    // listener. The number must be read before Shutdown, because an inactive peer has no address.
    RakPeer idle;
    SocketDescriptor any(0, "127.0.0.1");
    ASSERT_TRUE(idle.Startup(1, 1, &any, 1, 0));
    const unsigned short silentPort = idle.GetInternalID().port;
    idle.Shutdown(0);
    const RakNetTime start = RakNet::GetTime();
    ASSERT_TRUE(client->Connect("127.0.0.1", silentPort, "", 0, 0, 4, 100));
    Received r;
    ASSERT_TRUE(WaitFor(*client, ID_CONNECTION_ATTEMPT_FAILED, r, 3000));
    const RakNetTime took = RakNet::GetTime() - start;
    // Four attempts 100 ms apart make about 400 ms. The lower bound shows that the attempts really
    // were spread out, the upper one that the peer gives up after them.
    EXPECT_GE(took, 350u);
    EXPECT_LT(took, 2500u);

    // Bad arguments are reported by the return value at once, without a packet: no host, an empty
    // host, port 0, a missing password with a length, and below a peer that was never started.
    EXPECT_FALSE(client->Connect(nullptr, port, "", 0));
    EXPECT_FALSE(client->Connect("", port, "", 0));
    EXPECT_FALSE(client->Connect("127.0.0.1", 0, "", 0));
    EXPECT_FALSE(client->Connect("127.0.0.1", port, nullptr, 3));
    RakPeer stopped;
    EXPECT_FALSE(stopped.Connect("127.0.0.1", port, "", 0));
}

TEST_F(RakPeerPair, ASecondConnectWhileConnectedReportsAlreadyConnected)
{
    ConnectClient();
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "", 0, 0, 12, 250));
    Received r;
    // The call itself succeeds; the refusal comes as a packet, and the existing connection stays.
    ASSERT_TRUE(WaitFor(*client, ID_ALREADY_CONNECTED, r, 2000));
    EXPECT_EQ(1, client->NumberOfConnections());
}

TEST_F(RakPeerPair, ClosingWithNotificationReportsDisconnectionOnTheOtherSide)
{
    ConnectClient();
    server->CloseConnection(clientAddress, true);
    Received r;
    ASSERT_TRUE(WaitFor(*client, ID_DISCONNECTION_NOTIFICATION, r));
    EXPECT_EQ(serverAddress, r.from);
    EXPECT_EQ(0, client->NumberOfConnections());
    // Shows an absence, so it waits the full 300 ms on every run.
    EXPECT_FALSE(WaitFor(*server, ID_DISCONNECTION_NOTIFICATION, r, 300)) << "the closing side hears nothing";
}

TEST_F(RakPeerPair, ShuttingDownWithABlockDurationNotifiesEveryConnection)
{
    // Longer than the 2 s wait below, so losing the connection by time-out cannot end it first.
    server->SetTimeoutTime(5000, UNASSIGNED_SYSTEM_ADDRESS);
    ConnectClient();
    // The block duration gives the notice time to leave. TearDown shuts the client down again, so
    // a second Shutdown must do no harm.
    client->Shutdown(300);
    Received r;
    ASSERT_TRUE(WaitFor(*server, ID_DISCONNECTION_NOTIFICATION, r, 2000)) << "not left to time out";
    EXPECT_EQ(clientAddress, r.from);
}

TEST_F(RakPeerPair, MessagesSentJustBeforeAShutDownArriveBeforeItsNotice)
{
    server->SetTimeoutTime(5000, UNASSIGNED_SYSTEM_ADDRESS);
    ConnectClient();
    const std::vector<char> message(600, 'm');
    // Sends 20 times 600 bytes without a pause, so messages are likely still on their way when the
    // shutdown begins.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(client->Send(message.data(), (int)message.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    client->Shutdown(1000);
    std::vector<Received> before;
    Received r;
    // Collects everything received ahead of the notice; a message that came after it would be
    // missing from the count.
    ASSERT_TRUE(WaitFor(*server, ID_DISCONNECTION_NOTIFICATION, r, 3000, &before));
    int messages = 0;
    for (const Received& b : before)
        messages += b.id == 'm' ? 1 : 0;
    EXPECT_EQ(20, messages);
}

TEST_F(RakPeerPair, ASilentPeerIsReportedLostAfterTheTimeOut)
{
    server->SetTimeoutTime(800, UNASSIGNED_SYSTEM_ADDRESS);
    ConnectClient();
    // Keeps the peer alive but silent, so the server gets no notice and can only go by its timer.
    client->SetServiceSuspended(true);
    const RakNetTime start = RakNet::GetTime();
    Received r;
    ASSERT_TRUE(WaitFor(*server, ID_CONNECTION_LOST, r, 6000));
    // The timer runs from the last packet heard, which may be slightly before start, hence 700
    // rather than 800.
    EXPECT_GE(RakNet::GetTime() - start, 700u);
    EXPECT_EQ(clientAddress, r.from);
    client->SetServiceSuspended(false);
}

TEST_F(RakPeerPair, UnconnectedPingIsAnsweredFromThePingedAddress)
{
    // No connection exists in this test; ping and answer travel outside of one.
    ASSERT_TRUE(client->Ping("127.0.0.1", port, false));
    Received r;
    ASSERT_TRUE(WaitFor(*client, ID_PONG, r));
    EXPECT_EQ(serverAddress, r.from);
    // The id byte and eight more.
    EXPECT_EQ(9u, r.data.size());
    // Asked to answer only while accepting: a full server stays quiet.
    server->SetMaximumIncomingConnections(0);
    ASSERT_TRUE(client->Ping("127.0.0.1", port, true));
    EXPECT_FALSE(WaitFor(*client, ID_PONG, r, 300));
}

TEST_F(RakPeerPair, ReliableOrderedMessagesArriveInOrderWhileTheReceiverIsBusy)
{
    ConnectClient();
    for (uint32_t i = 0; i < 1000; ++i)
    {
        BitStream s;
        s.Write((unsigned char)200);
        s.Write(i);
        ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    }
    // The backlog has to wait in the server's queue without being lost and without the connection
    // timing out.
    RakSleep(300); // the service thread keeps the connection while nobody reads
    for (uint32_t i = 0; i < 1000; ++i)
    {
        Received r;
        ASSERT_TRUE(WaitFor(*server, 200, r)) << i;
        BitStream s(r.data.data(), (unsigned int)r.data.size(), true);
        // Skips the id byte; the counter comes behind it.
        s.IgnoreBytes(1);
        uint32_t value = 0;
        ASSERT_TRUE(s.Read(value));
        ASSERT_EQ(i, value);
    }
    // Without broadcast an unassigned target reaches nobody and is refused; with it, the same
    // address is accepted.
    EXPECT_FALSE(client->Send("x", 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, false)) << "no such target";
    EXPECT_TRUE(client->Send("x", 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, true)) << "broadcast to all";
}

namespace
{
struct RPCRecord
{
    int calls = 0;
    unsigned int bits = 0;
    uint16_t word = 0;
    RakNetTime time = 0;
    SystemAddress sender;
};
// Handlers are plain functions without a context argument, so the result passes through this
// global. A test must reset it before counting calls.
RPCRecord g_RakPeerRPCRecord;

void RakPeerTestRPC(RPCParameters* p)
{
    g_RakPeerRPCRecord.calls++;
    g_RakPeerRPCRecord.bits = p->numberOfBitsOfData;
    g_RakPeerRPCRecord.time = p->remoteTimestamp;
    g_RakPeerRPCRecord.sender = p->sender;
    // Rounds the bits up to whole bytes: 17 bits become (17 + 7) / 8 = 3.
    BitStream s(p->input, (p->numberOfBitsOfData + 7) / 8, true);
    s.Read(g_RakPeerRPCRecord.word);
}
}

TEST_F(RakPeerPair, RPCsByNameArriveWithTheirBitsAndPrefixes)
{
    ConnectClient();
    server->RegisterAsRemoteProcedureCall("Hello", RakPeerTestRPC);
    BitStream parameters;
    parameters.Write((uint16_t)0xCAFE);
    parameters.Write(true);
    RakNetTime stamp = 4242;
    ASSERT_TRUE(client->RPC("Hello", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, &stamp,
                            UNASSIGNED_NETWORK_ID, nullptr));
    // Goes out second on the same ordered channel, so waiting for the time-stamped call first
    // cannot drop this one.
    ASSERT_TRUE(client->RPC("Hello", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, nullptr,
                            UNASSIGNED_NETWORK_ID, nullptr, 134, clientAddress));
    Received r;
    ASSERT_TRUE(WaitFor(*server, ID_TIMESTAMP, r));
    ASSERT_GE(r.data.size(), 10u);
    // The id of the stamp and its eight bytes come first, so the RPC id sits at index 9.
    EXPECT_EQ(ID_RPC, r.data[9]);
    g_RakPeerRPCRecord = RPCRecord();
    ASSERT_EQ(nullptr, server->HandleRPCPacket((const char*)r.data.data(), (int)r.data.size(), r.from));
    EXPECT_EQ(1, g_RakPeerRPCRecord.calls);
    // The handler gets the exact count, not the 24 bits that three bytes would suggest.
    EXPECT_EQ(17u, g_RakPeerRPCRecord.bits);
    EXPECT_EQ(0xCAFE, g_RakPeerRPCRecord.word);
    EXPECT_EQ(4242u, g_RakPeerRPCRecord.time);
    EXPECT_EQ(clientAddress, g_RakPeerRPCRecord.sender);

    ASSERT_TRUE(WaitFor(*server, 134, r));
    ASSERT_GE(r.data.size(), 8u);
    BitStream relayed(r.data.data(), (unsigned int)r.data.size(), true);
    relayed.IgnoreBytes(1);
    uint32_t inverted = 0;
    uint16_t relayPort = 0;
    // Copied as raw bytes, since the address keeps its memory order; the port below is read as a
    // number. Inverting the bits again gives the address back.
    relayed.Read(reinterpret_cast<char*>(&inverted), 4);
    relayed.Read(relayPort);
    EXPECT_EQ(clientAddress.binaryAddress, ~inverted);
    EXPECT_EQ(clientAddress.port, relayPort);
    // The relay byte, four address bytes and two port bytes come first: 1 + 4 + 2 = 7.
    EXPECT_EQ(ID_RPC, r.data[7]);
    ASSERT_EQ(nullptr, server->HandleRPCPacket((const char*)r.data.data(), (int)r.data.size(), r.from));
    // The record was not reset since the first call, so the count goes on to 2.
    EXPECT_EQ(2, g_RakPeerRPCRecord.calls);

    // The RPC id alone, with nothing behind it, must give an error text.
    EXPECT_NE(nullptr, server->HandleRPCPacket("\x0b", 1, r.from));
    BitStream unknown;
    ASSERT_TRUE(client->RPC("Nobody", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, nullptr,
                            UNASSIGNED_NETWORK_ID, nullptr));
    ASSERT_TRUE(WaitFor(*server, ID_RPC, r));
    // Well formed, but no function is registered under this name on the server.
    EXPECT_NE(nullptr, server->HandleRPCPacket((const char*)r.data.data(), (int)r.data.size(), r.from));
}

TEST_F(RakPeerPair, ReceiveRunsRPCHandlersAndReturnsOnlyOtherPackets)
{
    ConnectClient();
    server->RegisterAsRemoteProcedureCall("Hello", RakPeerTestRPC);
    g_RakPeerRPCRecord = RPCRecord();
    BitStream parameters;
    parameters.Write((uint16_t)7);
    ASSERT_TRUE(client->RPC("Hello", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, nullptr,
                            UNASSIGNED_NETWORK_ID, nullptr));
    // 0xC8 is 200, the id awaited below. It follows the RPC on the same ordered channel, so once
    // it arrives the handler must already have run.
    ASSERT_TRUE(client->Send("\xC8", 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    Received r;
    // The final false selects Receive, which consumes the RPC packet instead of returning it.
    ASSERT_TRUE(WaitFor(*server, 200, r, 5000, nullptr, false));
    EXPECT_EQ(1, g_RakPeerRPCRecord.calls);
    EXPECT_EQ(7, g_RakPeerRPCRecord.word);
}

TEST(RakPeer, SettingsAreKeptAndTheBoundPortIsReadable)
{
    RakPeer peer;
    EXPECT_FALSE(peer.IsActive());
    // No socket is bound yet, so there is no address to report.
    EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, peer.GetInternalID());
    SocketDescriptor any(0, "127.0.0.1");
    ASSERT_TRUE(peer.Startup(3, 1, &any, 1, 0));
    EXPECT_TRUE(peer.IsActive());
    EXPECT_EQ(3, peer.GetMaximumNumberOfPeers());
    EXPECT_NE(0, peer.GetInternalID().port);
    // A second peer cannot take the same port.
    RakPeer other;
    // Names the first peer's port outright, so Startup must report the conflict instead of moving
    // to another port.
    SocketDescriptor same(peer.GetInternalID().port, "127.0.0.1");
    EXPECT_FALSE(other.Startup(1, 1, &same, 1, 0));
    // Three different values, so a mix-up between rate, ping and variance would show.
    peer.ApplyNetworkSimulator(56000, 150, 100);
    EXPECT_EQ(56000, peer.GetSimulatedMaxSendBPS());
    EXPECT_EQ(150, peer.GetSimulatedMinExtraPing());
    EXPECT_EQ(100, peer.GetSimulatedExtraPingVariance());
    EXPECT_TRUE(peer.InitializeSecurity(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(peer.IsSecurityInitialized());
    peer.DisableSecurity();
    EXPECT_FALSE(peer.IsSecurityInitialized());
    peer.Shutdown(0);
    EXPECT_FALSE(peer.IsActive());
}
