// The host's receive pass against a test socket on 127.0.0.1 that plays the
// peer with hand-made datagrams.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;
typedef std::vector<uint8_t> RxBytes;

// The two flood tests move this clock and nothing sets it back, so tests compare against
// GetCurrentTimeStamp() and not against fixed times. Within the other tests the time stands still,
// which allows exact comparisons.
double s_ReceiveTestSeconds = 100.0;
double ReceiveTestClock() { return s_ReceiveTestSeconds; }

const uint16_t kRxPeerSession = 0x1234;
const uint16_t kRxPeerConnectionId = 7;
const uint16_t kRxConnectionCount = 3; // ids 1 and 2 in use

// A host together with a bare socket that acts as its peer. Connection 1 is put straight into
// Connected without a handshake, while connection 2 stays as Reset leaves it, for tests that need
// an unused slot.
struct RxFixture
{
    explicit RxFixture(uint32_t ackWindowType = 1, uint16_t receivedMessages = 64)
        : manager(Profile(receivedMessages))
    {
        QNET::SetTimeSourceForTests(&ReceiveTestClock);
        QNETConnectionConfig config;
        config.AddChannel(0); // unreliable
        config.AddChannel(3); // reliable
        // Set after the channels, because AddChannel raises the window type itself when it meets a
        // reliable channel. This last assignment wins, which lets a test use type 0 although
        // channel 1 is reliable.
        config.AckWindowType = ackWindowType;
        QNETHostTopology topology(&config, 2);
        int family = 0;
        const int descriptor = CreateUdpSocket("127.0.0.1", 0, &family);
        host.reset(new QNET::Host(topology, &manager, descriptor, family));
        port = GetSocketPort(descriptor);
        host->m_RelayHost = &relayHost;
        host->m_Credentials = &credentials;
        host->AssignConnections(table, kRxConnectionCount);
        for (uint16_t i = 0; i < kRxConnectionCount; ++i)
        {
            table[i].m_ConnectionId = i;
            table[i].m_State = &states[i];
            table[i].m_Error = &errors[i];
            table[i].Reset(host->GetTopology().m_DefaultConfig);
        }
        peer.reset(new UdpSocket(CreateUdpSocket("127.0.0.1", 0, &family)));
        peer->SetFamily(family);
        PrepareUDPAddress("127.0.0.1", port, &hostAddress, sizeof(hostAddress), AF_INET);
        // Has to come after the peer socket exists, since the connection's peer address is built
        // from that socket's port.
        MakeConnected(table[1]);
    }
    ~RxFixture()
    {
        // The host goes while the test clock is still installed, and before the buses and the
        // table it works with. Counts of log lines it still holds back are written at this point,
        // which the flood tests rely on.
        host.reset();
        QNET::SetTimeSourceForTests(nullptr);
    }

    static QNETGlobalProfile Profile(uint16_t receivedMessages)
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = 1;
        profile.ReactorMaximumReceivedMessages = receivedMessages;
        profile.ReactorMaximumSentMessages = 64;
        profile.MaxPacketSize = 1500;
        return profile;
    }

    void MakeConnected(QNET::NetConnection& connection)
    {
        connection.m_PeerSessionId = kRxPeerSession;
        connection.m_PeerConnectionId = kRxPeerConnectionId;
        // Makes 100 the last packet id seen. The first fresh packet is therefore 101, the default
        // of the helpers below, and a packet with id 100 counts as a replay.
        connection.m_Replay.InitPacketId(100);
        const uint32_t length = PrepareUDPAddress("127.0.0.1", GetSocketPort(peer->GetDescriptor()),
                                                  connection.m_PeerAddress, sizeof(connection.m_PeerAddress), AF_INET);
        connection.m_PeerAddressLength = length;
        // The state comes last, when the session, ids and address that received packets are
        // checked against are in place.
        connection.SetState(QNET::ConnectionState::Connected);
    }

    void Send(const RxBytes& datagram)
    {
        ASSERT_TRUE(peer->Send(datagram.data(), datagram.size(), reinterpret_cast<const sockaddr*>(&hostAddress),
                               sizeof(hostAddress)));
    }
    /// Waits (at most two seconds) for the datagrams to arrive, then runs one receive pass.
    uint32_t Pass(uint32_t budget = 64, bool wait = true)
    {
        // The poll returns as soon as one datagram can be read. Tests that expect nothing pass
        // wait as false, which saves them the full two seconds.
        pollfd waiting = {host->GetSocketDescriptor(), POLLIN, 0};
        if (wait)
            poll(&waiting, 1, 2000);
        host->UpdateReceive(budget);
        // What is left of the budget tells how many datagrams were read: 63 of 64 means one,
        // whether it was accepted or refused.
        return budget;
    }
    /// Pops every event handed to the main thread and releases it as the main thread does.
    std::vector<QNET::UserMessageEvent> Events()
    {
        std::vector<QNET::UserMessageEvent> events;
        while (QNET::UserMessageEvent* event = host->m_ReceivedEventBus->Pop())
        {
            // The event is copied before its release, but m_Buffer and m_Payload in the copy then
            // point at a buffer that has gone back to the bus. Callers use ids, channels and
            // counts from the result; a test that reads payload bytes pops the events itself.
            events.push_back(*event);
            if (event->m_Buffer != nullptr)
                manager.GetCommunicationBuses().m_ReceivedMessagesBus.ConsumerRelease(event->m_Buffer);
            host->m_ReceivedEventBus->ConsumerRelease(event);
        }
        return events;
    }
    uint32_t State(int id) const { return states[id].load(); }
    QNET::NetworkError Error(int id) const { return (QNET::NetworkError)errors[id].load(); }

    // The host refers to the manager, relay, credentials, table, states and errors, so these are
    // declared before it and outlive it.
    QNET::NetLibraryManager manager;
    QNET::RelayNetworkHost relayHost;
    QNET::BroadcastCredentials credentials;
    QNET::NetConnection table[kRxConnectionCount];
    std::atomic<uint32_t> states[kRxConnectionCount] = {{1}, {1}, {1}};
    std::atomic<uint8_t> errors[kRxConnectionCount] = {{0}, {0}, {0}};
    std::unique_ptr<QNET::Host> host;
    std::unique_ptr<UdpSocket> peer;
    sockaddr_in hostAddress;
    uint16_t port = 0;
};

/// A user packet for connection 1: header of the ack window type (acknowledging ackId), then the messages.
struct RxUserPacket
{
    explicit RxUserPacket(uint16_t packetId, uint32_t ackWindowType = 1, uint16_t connectionId = 1,
                        uint16_t session = kRxPeerSession, uint16_t ackId = 0)
        : bytes(1500)
    {
        QNET::UserPacketHeader header;
        header.connectionId = connectionId;
        header.packetId = packetId;
        header.sessionId = session;
        header.newestReliableId = ackId;
        // The header size depends on the window type: 12 bytes for type 1 and 6 for type 0, which
        // carries no acks. Messages are appended from there on.
        length = QNET::WriteUserPacketHeader(bytes.data(), bytes.size(), ackWindowType, header);
    }
    // Writes behind what is already there and returns the packet, so calls can be chained. The qos
    // selects the header layout and has to match the channel's type: 0 for channel 0, 3 for
    // channel 1. The reliable id matters for the second kind.
    RxUserPacket& Message(uint8_t channel, uint8_t qos, const RxBytes& payload, uint16_t reliableId = 0)
    {
        QNET::MessageHeader header;
        header.channel = channel;
        header.reliableId = reliableId;
        length += QNET::WriteMessage(bytes.data() + length, bytes.size() - length, qos, header, payload.data(),
                                     payload.size());
        return *this;
    }
    // Copies just the used part. Raising length by hand before this call adds the zero bytes that
    // follow, which is how a test makes a packet with bytes left over.
    RxBytes Bytes() const { return RxBytes(bytes.begin(), bytes.begin() + length); }

    RxBytes bytes;
    size_t length;
};

RxBytes RxSystemPacket(uint8_t type, size_t length, uint16_t receiver = 1, uint16_t session = kRxPeerSession,
                      uint16_t packetId = 101)
{
    // The two leading bytes stay zero; a user packet has its connection id there, so zero marks a
    // system packet. The type follows at index 2.
    RxBytes bytes(length, 0);
    bytes[2] = type;
    // The common fields end at byte 11: packet id, session, sender and receiver, two bytes each
    // from index 3. A shorter packet is left with its type alone, which is enough to test the size
    // check.
    if (length >= 11)
    {
        QNET::WriteBE16(&bytes[3], packetId);
        QNET::WriteBE16(&bytes[5], session);
        QNET::WriteBE16(&bytes[7], kRxPeerConnectionId);
        QNET::WriteBE16(&bytes[9], receiver);
    }
    return bytes;
}

RxBytes RxDisconnect(uint8_t reason, uint16_t receiver = 1)
{
    QNET::Disconnect packet;
    packet.header.packetId = 101;
    packet.header.sessionId = kRxPeerSession;
    packet.header.senderConnectionId = kRxPeerConnectionId;
    packet.header.receiverConnectionId = receiver;
    packet.reason = reason;
    RxBytes bytes(QNET::kDisconnectSize);
    QNET::WriteDisconnect(bytes.data(), bytes.size(), packet);
    return bytes;
}

RxBytes RxPing(uint16_t receiver, size_t length = QNET::kPingSize, uint16_t packetId = 101)
{
    QNET::Ping ping;
    ping.header.packetId = packetId;
    ping.header.sessionId = kRxPeerSession;
    ping.header.senderConnectionId = kRxPeerConnectionId;
    ping.header.receiverConnectionId = receiver;
    // Written whole into a larger buffer and then cut or lengthened, so a ping of 26 or 28 bytes
    // has valid fields and can fail by its size alone.
    RxBytes bytes(64, 0);
    QNET::WritePing(bytes.data(), bytes.size(), ping);
    bytes.resize(length);
    return bytes;
}

// A response for connection id 0 answers the host's own registration, and any other id answers the
// route of that connection. The meaning of the two node ids differs accordingly, as the relay test
// below shows.
RxBytes RxRelayResponse(uint8_t error, uint16_t connectionId, uint16_t node1, uint16_t node2)
{
    QNET::RelayConnectResponse response;
    response.error = error;
    response.connectionId = connectionId;
    response.nodeId1 = node1;
    response.nodeId2 = node2;
    RxBytes bytes(QNET::kRelayConnectResponseSize);
    QNET::WriteRelayConnectResponse(bytes.data(), bytes.size(), response);
    return bytes;
}

RxBytes RxRelayDisconnect(uint64_t networkId)
{
    RxBytes bytes(QNET::kRelayDisconnectRelaySize);
    QNET::WriteRelayDisconnectFromRelay(bytes.data(), bytes.size(), networkId);
    return bytes;
}

RxBytes RxBroadcast(uint32_t key, uint16_t port, const std::string& message)
{
    QNET::BroadcastDiscovery discovery;
    discovery.port = port;
    discovery.key = key;
    discovery.version = 2;
    discovery.subversion = 3;
    discovery.message = reinterpret_cast<const uint8_t*>(message.data());
    discovery.messageLength = message.size();
    RxBytes bytes(QNET::kBroadcastHeaderSize + message.size());
    QNET::WriteBroadcastDiscovery(bytes.data(), bytes.size(), discovery);
    return bytes;
}

// Takes the bytes by value, so the caller's packet is unchanged. Growing adds zero bytes at the
// end.
RxBytes RxResized(RxBytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

TEST(QNETHostReceive, DatagramsThatCannotBeTakenAreReportedAndLeaveTheConnection)
{
    struct Case
    {
        const char* name;
        RxBytes datagram;
        const char* line; // "" when nothing is logged
    };
    // Each datagram has to be dropped without any effect on connection 1. Several sit right at a
    // limit: connection id 3 in a table of 3, 1501 bytes against a MaxPacketSize of 1500, and
    // packet id 100 when 100 is the last one seen.
    const Case cases[] = {
        {"5 bytes", RxBytes(5, 1),
         "Warning: Received packet has size less than Packet header, possible hack attack\n"},
        {"connection id equal to the count", RxUserPacket(101, 1, kRxConnectionCount).Bytes(),
         "Warning: wrong connectionId in received user packet\n"},
        {"system packet under 10 bytes", RxSystemPacket(QNET::kPing, 9),
         "Warning: received system packet has size less than system message header, possible hack attack\n"},
        {"ping of 26 bytes", RxPing(1, 26), "Warning: malformed ping received\n"},
        {"ping of 28 bytes", RxPing(1, 28), "Warning: malformed ping received\n"},
        {"ping to connection 0", RxPing(0), ""},
        {"relay disconnection of 12 bytes", RxResized(RxRelayDisconnect(5), 12),
         "Log: malformed disconnection packet from relay come in\n"},
        {"relay connect answer of 11 bytes", RxResized(RxRelayResponse(0, 0, 1, 1), 11),
         "Log: malformed connection packet from relay come in\n"},
        {"relay answer for connection out of range", RxRelayResponse(0, kRxConnectionCount, 1, 1),
         "Log: malformed connection packet from relay come in, connection id is not in the allowed range\n"},
        {"relay answer for an idle connection", RxRelayResponse(0, 1, 1, 1),
         "Error: receive relay packet for connection {1} which in the wrong state {1}\n"},
        {"system packet for connection out of range", RxSystemPacket(QNET::kDisconnect, 16, kRxConnectionCount),
         "Warning: received system packet has wrong connection id\n"},
        {"system packet of another session", RxSystemPacket(QNET::kDisconnect, 16, 1, 0x4321),
         "Warning: received system packet belongs to wrong session\n"},
        {"unknown system type", RxSystemPacket(8, 12), "Warning: received unknown type of system request\n"},
        {"user packet of another session", RxUserPacket(101, 1, 1, 0x4321).Message(0, 0, {1, 2}).Bytes(),
         "Warning: received user packet belongs to wrong session\n"},
        {"replayed packet", RxUserPacket(100).Message(0, 0, {1}).Bytes(),
         "Warning: Packet has been already received, connection {1}\n"},
        {"user packet of its own session longer than the largest packet",
         RxResized(RxUserPacket(101).Message(0, 0, {1}).Bytes(), 1501),
         "Warning: Received packet is longer than the largest packet, possible hack attack\n"},
        {"datagram of 4000 bytes", RxBytes(4000, 7),
         "Warning: Received packet is longer than the largest packet, possible hack attack\n"},
        {"broadcast under 49 bytes", RxResized(RxBroadcast(1, 9, ""), 48), ""},
        {"broadcast with other credentials", RxBroadcast(99, 9, "x"), "incoming broadcast packet has wrong credentials\n"},
    };
    for (const Case& c : cases)
    {
        RxFixture fixture;
        // These match the key 1, version 2 and subversion 3 of a broadcast, so the case with key
        // 99 fails on the key and on nothing else.
        fixture.credentials.m_Credential[3] = 1;
        fixture.credentials.m_Version = 2;
        fixture.credentials.m_Subversion = 3;
        // Compared with the count afterwards instead of zero, so the test needs no assumption
        // about buffers the host keeps for itself. A rejected datagram must not keep one.
        const uint32_t poolBefore = fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.InUse();
        ConsoleCapture capture;
        fixture.Send(c.datagram);
        EXPECT_EQ(63u, fixture.Pass()) << c.name;
        // The whole captured text is compared, so a second line for the same datagram would fail
        // the case as well.
        EXPECT_EQ(std::string(c.line), capture.Text()) << c.name;
        EXPECT_TRUE(fixture.Events().empty()) << c.name;
        EXPECT_EQ(QNET::ConnectionState::Connected, fixture.State(1)) << c.name;
        EXPECT_EQ(QNET::NetworkError::Ok, fixture.Error(1)) << c.name;
        EXPECT_EQ(poolBefore, fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.InUse()) << c.name;
    }
}

TEST(QNETHostReceive, MalformedPacketsAndDisconnectsCloseTheConnection)
{
    struct Case
    {
        const char* name;
        RxBytes datagram;
        const char* line;
        QNET::NetworkError error;
        // The value is 1 for the packet with bytes left over: its first message is complete and is
        // handed out before the rest turns out to be bad.
        size_t deliveredFirst = 0; // messages read before the fault
    };
    RxUserPacket leftOver(101);
    leftOver.Message(0, 0, {1, 2});
    // Two bytes are too few for another message header, whose smallest size is 3, so they can't be
    // read as a message.
    leftOver.length += 2;
    RxUserPacket beyond(101);
    beyond.Message(0, 0, {1, 2, 3});
    // The length field counts the 3 header bytes as well, so these three payload bytes give 6. A
    // value of 9 reaches 3 bytes past the end of the packet.
    beyond.bytes[14] = 9; // low byte of the length of the message at offset 12
    RxUserPacket belowHeader(101);
    belowHeader.Message(0, 0, {1, 2, 3});
    // A length of 2 is less than the 3 bytes of the header itself. Taken at face value it would
    // leave a negative payload size.
    belowHeader.bytes[14] = 2;
    // In these cases the peer either closes the connection or breaks the packet format, and both
    // end in DisconnectPending. The last packet has 8 bytes: enough for the three ids in the first
    // 6, but short of the 12 that window type 1 needs.
    const Case cases[] = {
        {"disconnect reason 0", RxDisconnect(0), "", QNET::NetworkError::Ok},
        {"disconnect reason 4", RxDisconnect(4), "Log: Connected peer has not got free resources\n",
         QNET::NetworkError::NoResources},
        {"disconnect reason 9", RxDisconnect(9), "Log: Library version mismatch\n",
         QNET::NetworkError::VersionMismatch},
        {"disconnect reason 10", RxDisconnect(10), "Log: Channel configuration mismatch\n",
         QNET::NetworkError::CrcMismatch},
        {"disconnect reason 7", RxDisconnect(7), "Error: Hack attack in disconnect packet\n",
         QNET::NetworkError::BadMessage},
        {"message for a channel above the highest", RxUserPacket(101).Message(2, 0, {1}).Bytes(), nullptr,
         QNET::NetworkError::BadMessage},
        {"message length beyond the bytes left", beyond.Bytes(),
         "Warning: this packet is not well formed. Possible hack attack, connection will be closed. Connection {1}\n",
         QNET::NetworkError::BadMessage},
        {"message length below its header", belowHeader.Bytes(),
         "Warning: this packet is not well formed. Possible hack attack, connection will be closed. Connection {1}\n",
         QNET::NetworkError::BadMessage},
        {"bytes left over", leftOver.Bytes(),
         "Warning: not well formed packet received; connection. Possible hack attack, connection will be closed. "
         "Connection {1}\n",
         QNET::NetworkError::BadMessage, 1},
        {"packet too short for its acks", RxResized(RxUserPacket(101).Bytes(), 8),
         "Warning: received packet too short to hold regular acks, connection {1} will be closed\n",
         QNET::NetworkError::BadMessage},
    };
    for (const Case& c : cases)
    {
        RxFixture fixture;
        const uint32_t poolBefore = fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.InUse();
        ConsoleCapture capture;
        fixture.Send(c.datagram);
        fixture.Pass();
        // A null line stands for the text about a non-existing channel.
        const std::string expected =
            c.line != nullptr ? c.line
                              : "Warning: Received packet contains message for non-existing channel. Possible hack "
                                "attack, connection will be closed. Connection {1}, channel {2}\n";
        EXPECT_EQ(expected, capture.Text()) << c.name;
        EXPECT_EQ(QNET::ConnectionState::DisconnectPending, fixture.State(1)) << c.name;
        EXPECT_EQ(c.error, fixture.Error(1)) << c.name;
        const std::vector<QNET::UserMessageEvent> events = fixture.Events();
        // One event more than the messages delivered: the disconnect comes last, after any message
        // that was read before the fault.
        ASSERT_EQ(c.deliveredFirst + 1, events.size()) << c.name;
        EXPECT_EQ(1, events.back().m_ConnectionId) << c.name;
        EXPECT_EQ(QNET::kConnectionEventChannel, events.back().m_ChannelId) << c.name;
        EXPECT_EQ(poolBefore, fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.InUse()) << c.name;
        // The connection was reset: a new session of its own, no peer.
        EXPECT_EQ(0, fixture.table[1].m_PeerSessionId) << c.name;
        EXPECT_EQ(0u, fixture.table[1].m_PeerAddressLength) << c.name;
    }
}

TEST(QNETHostReceive, UserPacketsDeliverTheirMessagesAndCountThem)
{
    RxFixture fixture;
    const uint64_t before = fixture.manager.m_IncomingMessageTotal.load();
    fixture.Send(RxUserPacket(101).Message(0, 0, {1, 2, 3}).Message(0, 0, {4}).Message(1, 3, {5, 6}, 1).Bytes());
    // Id 102 is left out on purpose, so that the statistics below have a gap to count. The
    // reliable ids stay consecutive, so message {8} is not held back.
    fixture.Send(RxUserPacket(103).Message(0, 0, {7}).Message(1, 3, {8}, 2).Bytes());
    EXPECT_EQ(62u, fixture.Pass());
    const std::vector<RxBytes> expected = {{1, 2, 3}, {4}, {5, 6}, {7}, {8}};
    // The events are popped by hand here because the payload has to be compared before its buffer
    // is released.
    std::vector<QNET::UserMessageEvent> events;
    while (QNET::UserMessageEvent* event = fixture.host->m_ReceivedEventBus->Pop())
    {
        // Keeps the index inside the expected list if too many events arrive; the count is checked
        // after the loop.
        if (events.size() < expected.size())
        {
            EXPECT_EQ(expected[events.size()], RxBytes(event->m_Payload, event->m_Payload + event->m_Length));
        }
        events.push_back(*event);
        fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.ConsumerRelease(event->m_Buffer);
        fixture.host->m_ReceivedEventBus->ConsumerRelease(event);
    }
    ASSERT_EQ(5u, events.size());
    EXPECT_EQ(1, events[2].m_ChannelId);
    EXPECT_EQ(before + 5, fixture.manager.m_IncomingMessageTotal.load());
    // Packet 102 was skipped: counted as lost.
    EXPECT_EQ(1u, fixture.table[1].m_Stats.m_PacketsLost);
    // The ids run on from 100: 101 to 103 make three expected packets, two came in, and one is
    // lost.
    EXPECT_EQ(3u, fixture.table[1].m_Stats.m_PacketsExpected);
    EXPECT_EQ(2, fixture.table[1].m_Stats.m_PacketsReceived);
    EXPECT_EQ(QNET::GetCurrentTimeStamp(), fixture.table[1].m_LastReceiveTime);
}

TEST(QNETHostReceive, HeaderOnlyPacketOfAckWindowTypeZeroIsAcceptedAndDeliversNothing)
{
    RxFixture fixture(0);
    ConsoleCapture capture;
    const RxBytes packet = RxUserPacket(101, 0).Bytes();
    // The header of type 0 is just the connection, packet and session ids, two bytes each. A
    // packet of this size has no messages and must still count as received, without any warning.
    ASSERT_EQ(6u, packet.size());
    fixture.Send(packet);
    fixture.Pass();
    EXPECT_EQ("", capture.Text());
    EXPECT_TRUE(fixture.Events().empty());
    EXPECT_EQ(1, fixture.table[1].m_Stats.m_PacketsReceived);
    EXPECT_EQ(QNET::ConnectionState::Connected, fixture.State(1));
}

TEST(QNETHostReceive, AcceptedConnectionBecomesConnectedWithItsFirstUserPacket)
{
    RxFixture fixture;
    // Brings connection 2 to where a host is after accepting a request: the peer's session and id
    // are known, but no user packet has come yet.
    fixture.table[2].m_PeerSessionId = kRxPeerSession;
    fixture.table[2].m_PeerConnectionId = kRxPeerConnectionId;
    fixture.table[2].SetState(QNET::ConnectionState::Accepted);
    ConsoleCapture capture;
    // Connection 2 has seen no packet so far, so any id may come first. 500 is taken as the
    // starting point of the replay check, which is why the same packet is refused when it is sent
    // again.
    fixture.Send(RxUserPacket(500, 1, 2).Message(0, 0, {42}).Bytes());
    fixture.Pass();
    EXPECT_EQ("", capture.Text());
    // Events() in this file leaves the states alone, so the connection stays ConnectPending. The
    // connect event must come before the message that caused it, or the main thread would get data
    // for a connection it does not know.
    EXPECT_EQ(QNET::ConnectionState::ConnectPending, fixture.State(2));
    const std::vector<QNET::UserMessageEvent> events = fixture.Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(QNET::kConnectionEventChannel, events[0].m_ChannelId);
    EXPECT_EQ(2, events[0].m_ConnectionId);
    EXPECT_EQ(0, events[1].m_ChannelId);
    EXPECT_EQ(500, fixture.table[2].m_Replay.m_LastPacketId);
    // The same packet again is a replay now.
    fixture.Send(RxUserPacket(500, 1, 2).Message(0, 0, {42}).Bytes());
    fixture.Pass();
    EXPECT_EQ("Warning: Packet has been already received, connection {2}\n", capture.Text());
}

TEST(QNETHostReceive, PacketsForFreeOrClosingConnectionsAreIgnored)
{
    // Each state gets a disconnect and then a user packet. In the first three both are dropped
    // without a log line; Connecting accepts the disconnect, as a refused request needs that
    // answer, and this gives the single event.
    for (uint32_t state : {QNET::ConnectionState::Free, QNET::ConnectionState::DisconnectRequested,
                           QNET::ConnectionState::DisconnectPending, QNET::ConnectionState::Connecting})
    {
        RxFixture fixture;
        fixture.table[1].SetState(state);
        ConsoleCapture capture;
        fixture.Send(RxDisconnect(0));
        fixture.Send(RxUserPacket(101).Message(0, 0, {1}).Bytes());
        fixture.Pass();
        EXPECT_EQ("", capture.Text()) << state;
        // A connecting connection takes a disconnect; nothing takes its user packets.
        const std::vector<QNET::UserMessageEvent> events = fixture.Events();
        EXPECT_EQ(state == QNET::ConnectionState::Connecting ? 1u : 0u, events.size()) << state;
    }
}

TEST(QNETHostReceive, RelayAnswersMoveTheRelayStates)
{
    struct Case
    {
        const char* name;
        uint32_t hostState;
        uint32_t connectionRelayState;
        RxBytes datagram;
        const char* line;
        uint32_t hostStateAfter;
        uint32_t connectionRelayStateAfter;
    };
    // Logged in hexadecimal without the leading zero, so it appears as 102030405060708 in the
    // expected text.
    const uint64_t network = 0x0102030405060708ull;
    // Answers for connection id 0 move the host's relay state, and answers for id 1 move that of
    // connection 1. Registration needs the same node id twice: 4 and 4 register, 4 and 5 fail. An
    // answer that nobody waits for changes nothing.
    const Case cases[] = {
        {"disconnection with the host's network", QNET::RelayState::Registered, 1, RxRelayDisconnect(network), "",
         QNET::RelayState::Disconnected, 1},
        {"disconnection of another network", QNET::RelayState::Registered, 1, RxRelayDisconnect(5),
         "Log: disconnection packet for network {5} doesn't match host network {102030405060708}\n",
         QNET::RelayState::Registered, 1},
        {"disconnection while not registered", QNET::RelayState::Idle, 1, RxRelayDisconnect(network),
         "Log: host has been already disconnected\n", QNET::RelayState::Idle, 1},
        {"registration refused", QNET::RelayState::Connecting, 1, RxRelayResponse(3, 0, 4, 4),
         "Error: host connection request failed with error code {3}\n", QNET::RelayState::Disconnected, 1},
        {"registration with two node ids", QNET::RelayState::Connecting, 1, RxRelayResponse(0, 0, 4, 5),
         "Error: host connection request failed host nodeid assignment\n", QNET::RelayState::Disconnected, 1},
        {"registration accepted", QNET::RelayState::Connecting, 1, RxRelayResponse(0, 0, 4, 4), "",
         QNET::RelayState::Registered, 1},
        {"registration answer while idle", QNET::RelayState::Idle, 1, RxRelayResponse(0, 0, 4, 4), "",
         QNET::RelayState::Idle, 1},
        {"connection routed", QNET::RelayState::Registered, QNET::RelayState::Connecting, RxRelayResponse(0, 1, 6, 9),
         "", QNET::RelayState::Registered, QNET::RelayState::Routed},
        {"connection already routed", QNET::RelayState::Registered, QNET::RelayState::Routed,
         RxRelayResponse(0, 1, 6, 9), "", QNET::RelayState::Registered, QNET::RelayState::Routed},
    };
    for (const Case& c : cases)
    {
        RxFixture fixture;
        fixture.relayHost.m_NetworkId = network;
        fixture.relayHost.SetState(c.hostState);
        fixture.table[1].m_Relay.SetState(c.connectionRelayState);
        ConsoleCapture capture;
        fixture.Send(c.datagram);
        fixture.Pass();
        EXPECT_EQ(std::string(c.line), capture.Text()) << c.name;
        EXPECT_EQ(c.hostStateAfter, fixture.relayHost.GetState()) << c.name;
        EXPECT_EQ(c.connectionRelayStateAfter, fixture.table[1].m_Relay.GetState()) << c.name;
    }

    // One fixture is kept for the rest of the test, as each step builds on the last: the host
    // registers, then connection 1 gets its route, then the relay refuses that connection.
    RxFixture fixture;
    fixture.relayHost.SetState(QNET::RelayState::Connecting);
    fixture.Send(RxRelayResponse(0, 0, 4, 4));
    fixture.Pass();
    EXPECT_EQ(4, fixture.relayHost.m_NodeId);
    fixture.table[1].m_Relay.SetState(QNET::RelayState::Connecting);
    fixture.Send(RxRelayResponse(0, 1, 6, 9));
    fixture.Pass();
    EXPECT_EQ(6, fixture.table[1].m_Relay.m_NodeId1);
    EXPECT_EQ(9, fixture.table[1].m_Relay.m_NodeId2);

    // A refused connection through the relay is closed.
    ConsoleCapture capture;
    // The error code 2 closes the connection itself and not just its relay route, though the route
    // was already set up.
    fixture.Send(RxRelayResponse(2, 1, 6, 9));
    fixture.Pass();
    EXPECT_EQ("Error: relay connection request for connection {1} failed with error code {2}\n", capture.Text());
    EXPECT_EQ(QNET::ConnectionState::DisconnectPending, fixture.State(1));
}

TEST(QNETHostReceive, BroadcastWithMatchingCredentialsReachesTheMainThreadWithTheSendersHostPort)
{
    RxFixture fixture;
    fixture.credentials.m_Credential[3] = 0x2A;
    fixture.credentials.m_Version = 2;
    fixture.credentials.m_Subversion = 3;
    fixture.Send(RxBroadcast(0x2A, 4567, "hello"));
    fixture.Pass();
    QNET::UserMessageEvent* event = fixture.host->m_ReceivedEventBus->Pop();
    ASSERT_NE(nullptr, event);
    // A broadcast belongs to no connection, so it carries id 0. It uses the same channel as
    // connect events and differs from them by having a buffer.
    EXPECT_EQ(0, event->m_ConnectionId);
    EXPECT_EQ(QNET::kConnectionEventChannel, event->m_ChannelId);
    EXPECT_EQ("hello", std::string(reinterpret_cast<const char*>(event->m_Payload), event->m_Length));
    char text[64] = {};
    int port = 0;
    ExtractAddress(reinterpret_cast<const sockaddr*>(event->m_Buffer->m_PeerAddress),
                   event->m_Buffer->m_PeerAddressLength, text, sizeof(text), &port);
    // The port is the one named inside the packet, 4567, and not the port the datagram was sent
    // from, so the main thread can connect to the address as it stands.
    EXPECT_EQ(4567, port);
    fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.ConsumerRelease(event->m_Buffer);
    fixture.host->m_ReceivedEventBus->ConsumerRelease(event);
}

TEST(QNETHostReceive, PassStopsAtTheBudgetAndLeavesTheRestForTheNext)
{
    RxFixture fixture;
    for (uint16_t id = 101; id < 104; ++id)
        fixture.Send(RxUserPacket(id).Message(0, 0, {1}).Bytes());
    // Two of the three datagrams use up the budget and the third waits in the socket. The next
    // pass starts with 64 and reads that one, which leaves 63.
    EXPECT_EQ(0u, fixture.Pass(2));
    EXPECT_EQ(2u, fixture.Events().size());
    EXPECT_EQ(63u, fixture.Pass());
    EXPECT_EQ(1u, fixture.Events().size());
}

TEST(QNETHostReceive, ExhaustedPoolDrainsOneDatagramIntoTheSpareBuffer)
{
    RxFixture fixture(1, 4);
    QNET::MemoryBufferBus& pool = fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus;
    std::vector<QNET::QnetMemoryBuffer*> held;
    // Takes every buffer the pool still has, so the host can't get one for the datagrams that
    // follow.
    while (!pool.IsFull())
        held.push_back(pool.Allocate());
    fixture.Send(RxUserPacket(101).Message(0, 0, {1}).Bytes());
    fixture.Send(RxUserPacket(102).Message(0, 0, {2}).Bytes());
    ConsoleCapture capture;
    // Both datagrams are read and thrown away, one unit of the budget each. If they stayed in the
    // socket, it would keep reporting data and the host could not get past them.
    EXPECT_EQ(62u, fixture.Pass());
    // One line for the first datagram drained; the second, from the same host within the second, is counted.
    EXPECT_EQ("Error: insufficient buffers number for received messages\n", capture.Text());
    EXPECT_TRUE(fixture.Events().empty());
    for (QNET::QnetMemoryBuffer* buffer : held)
        pool.Release(buffer);
    // Both datagrams were drained: nothing is left to receive.
    EXPECT_EQ(64u, fixture.Pass(64, false));
}

TEST(QNETHostReceive, AnEmptyDatagramIsSkippedAndTheRestAreRead)
{
    RxFixture fixture;
    fixture.Send(RxUserPacket(101).Message(0, 0, {1}).Bytes());
    char nothing = 0;
    // Sent with sendto directly; its result is the number of bytes sent, so 0 means success and a
    // failure would give -1.
    ASSERT_EQ(0, sendto(fixture.peer->GetDescriptor(), &nothing, 0, 0,
                        reinterpret_cast<const sockaddr*>(&fixture.hostAddress), sizeof(fixture.hostAddress)));
    fixture.Send(RxUserPacket(102).Message(0, 0, {2}).Bytes());
    fixture.Send(RxUserPacket(103).Message(0, 0, {3}).Bytes());
    // The empty datagram counts against the budget like any other.
    EXPECT_EQ(60u, fixture.Pass());
    const std::vector<QNET::UserMessageEvent> events = fixture.Events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(QNET::ConnectionState::Connected, fixture.State(1));
}

TEST(QNETHostReceive, AFloodOfJunkDatagramsIsLoggedOncePerSecondForEachHostWithACount)
{
    // These are beginnings of lines without the newline, because a repeated warning has its host
    // and count added at the end.
    const std::string kShort = "Warning: Received packet has size less than Packet header, possible hack attack";
    const std::string kWrongId = "Warning: wrong connectionId in received user packet";
    const int kSockets = 25;
    const int kRounds = 8; // a quarter of a second apart: two seconds in all
    const int kPerSocket = 20; // per round and kind, within the socket's receive buffer
    // Declared outside the fixture's block, so it also catches the lines the host writes when it
    // is destroyed. Without those the totals below would fall short.
    ConsoleCapture capture;
    {
        RxFixture fixture(1, 512);
        std::vector<std::unique_ptr<UdpSocket>> senders;
        for (int i = 0; i < kSockets; ++i)
        {
            int family = 0;
            senders.emplace_back(new UdpSocket(CreateUdpSocket("127.0.0.1", 0, &family)));
        }
        // One datagram of each kind, sent in turn, so each kind makes up half of the flood.
        const RxBytes junk[2] = {RxBytes(5, 1), RxUserPacket(101, 1, kRxConnectionCount).Bytes()};
        for (int round = 0; round < kRounds; ++round)
        {
            for (const std::unique_ptr<UdpSocket>& sender : senders)
            {
                for (int i = 0; i < kPerSocket; ++i)
                    ASSERT_TRUE(sender->Send(junk[i % 2].data(), junk[i % 2].size(),
                                             reinterpret_cast<const sockaddr*>(&fixture.hostAddress),
                                             sizeof(fixture.hostAddress)));
                // Reads one socket's share before the next one sends, so the receive buffer does
                // not overflow. A pass may find only part of the 20 and is repeated for the rest;
                // one that reads nothing in two seconds means that datagrams were lost.
                for (uint32_t left = kPerSocket; left != 0;)
                {
                    const uint32_t after = fixture.Pass(left);
                    ASSERT_NE(left, after) << "datagrams lost";
                    left = after;
                }
            }
            s_ReceiveTestSeconds += 0.25;
        }
        EXPECT_TRUE(fixture.Events().empty());
    }
    // Per kind: at most one line a second for the one host, one for the count left when the host goes.
    for (const std::string& kind : {kShort, kWrongId})
    {
        unsigned lines = 0, total = 0;
        for (const auto& line : capture.lines)
        {
            if (line.second.compare(0, kind.size(), kind) != 0)
                continue;
            ++lines;
            const size_t from = line.second.find(" (from 127.0.0.1: ");
            // A line without the suffix stands for one occurrence. With it, the number starts 18
            // characters on, right after the searched text, and stoul stops at the first character
            // that is no digit.
            total += from == std::string::npos ? 1u : (unsigned)std::stoul(line.second.substr(from + 18));
        }
        EXPECT_LE(lines, 4u) << kind;
        // 25 sockets with 20 datagrams in each of 8 rounds make 4000, which is 2000 for each kind.
        // The sockets use different ports but one address, so they share one count.
        EXPECT_EQ((unsigned)(kSockets * kPerSocket * kRounds / 2), total) << kind;
    }
}

TEST(QNETHostReceive, AFloodOfMessagesOutsideTheWindowsIsLoggedOncePerSecondForEachKindWithACount)
{
    // Each packet acknowledges an id far behind the last one sent and carries
    // a reliable message far ahead of the receive window: both warnings name
    // numbers that differ from packet to packet, and are counted by kind.
    const std::string kYounger = "Warning: receive reliable message younger than window size last was {0} incoming is {";
    // Both prefixes stop before the number that changes from packet to packet, so one prefix
    // matches every line of its kind.
    const std::string kOutOfWindow = "Warning: Incoming message has out of window acknowledged id; connection {1} ack Id {";
    const int kRounds = 8; // a quarter of a second apart: two seconds in all
    const int kPerRound = 100;
    ConsoleCapture capture;
    {
        RxFixture fixture(1, 512);
        uint16_t packetId = 101;
        for (int round = 0; round < kRounds; ++round)
        {
            for (int i = 0; i < kPerRound; ++i, ++packetId)
            {
                // Lies 600 plus the packet id behind the last reliable id sent, 701 for the first
                // packet. The cast wraps the result into 16 bits, so a last sent id close to 0
                // works too.
                const uint16_t ackId = (uint16_t)(fixture.table[1].m_LastReliableSent - 600 - packetId);
                fixture.Send(RxUserPacket(packetId, 1, 1, kRxPeerSession, ackId)
                                 .Message(1, 3, {1, 2}, (uint16_t)(100 + packetId))
                                 .Bytes());
                // The 100 packets of a round are read in five batches of 20, which keeps the
                // socket's receive buffer from filling up.
                if (i % 20 == 19)
                {
                    for (uint32_t left = 20; left != 0;)
                    {
                        const uint32_t after = fixture.Pass(left);
                        ASSERT_NE(left, after) << "datagrams lost";
                        left = after;
                    }
                }
            }
            s_ReceiveTestSeconds += 0.25;
        }
        // Messages outside the window are dropped, but the packets themselves are well formed, so
        // the connection stays open.
        EXPECT_TRUE(fixture.Events().empty());
        EXPECT_EQ((uint32_t)QNET::ConnectionState::Connected, fixture.State(1));
    }
    for (const std::string& kind : {kYounger, kOutOfWindow})
    {
        unsigned lines = 0, total = 0;
        for (const auto& line : capture.lines)
        {
            if (line.second.compare(0, kind.size(), kind) != 0)
                continue;
            ++lines;
            const size_t from = line.second.find(" (from 127.0.0.1: ");
            total += from == std::string::npos ? 1u : (unsigned)std::stoul(line.second.substr(from + 18));
        }
        // The first occurrence as the text has it, then at most one line a second and the count left at the end.
        EXPECT_LE(lines, 4u) << kind;
        EXPECT_EQ((unsigned)(kRounds * kPerRound), total) << kind;
    }
    // The first packet has id 101 and so carries the reliable id 100 + 101 = 201. The newline
    // right after the brace shows that the first line has no count added.
    EXPECT_NE(std::string::npos, capture.Text().find(kYounger + "201}\n")) << "the first line keeps the text";
}

TEST(QNETHostReceive, SendDisconnectOnlyInDisconnectRequested)
{
    RxFixture fixture;
    {
        // Connection 1 is still Connected, so the call is refused with a log line. The inner block
        // ends the capture before the accepted call.
        ConsoleCapture capture;
        fixture.host->SendDisconnect(fixture.table[1]);
        EXPECT_EQ("Log: call disconnect for connection which not in proper state; connection {1}, state {12}\n",
                  capture.Text());
    }
    fixture.table[1].SetState(QNET::ConnectionState::DisconnectRequested);
    fixture.host->SendDisconnect(fixture.table[1]);
    pollfd waiting = {fixture.peer->GetDescriptor(), POLLIN, 0};
    ASSERT_EQ(1, poll(&waiting, 1, 2000));
    uint8_t bytes[64];
    sockaddr_storage source;
    socklen_t sourceLength = sizeof(source);
    const int received = fixture.peer->Recv(bytes, sizeof(bytes), reinterpret_cast<sockaddr*>(&source), &sourceLength);
    QNET::Disconnect packet;
    ASSERT_TRUE(QNET::ReadDisconnect(bytes, (size_t)received, packet));
    EXPECT_EQ(0, packet.reason);
    // The sender and session fields hold the host's own values, and the receiver field holds the
    // id the peer gave itself, 7. Swapping them would make the peer look up the wrong connection.
    EXPECT_EQ(1, packet.header.senderConnectionId);
    EXPECT_EQ(kRxPeerConnectionId, packet.header.receiverConnectionId);
    EXPECT_EQ(fixture.table[1].m_SessionId, packet.header.sessionId);
}

TEST(QNETHostReceive, ClosingReturnsEveryQueuedEventAndBuffer)
{
    RxFixture fixture;
    QNET::CommunicationBuses& buses = fixture.manager.GetCommunicationBuses();
    // The counts before and after are compared, so whatever the buses had in use at the start does
    // not matter.
    const uint32_t eventsBefore = fixture.host->m_SentEventBus->InUse();
    const uint32_t buffersBefore = buses.m_SentMessagesBus.InUse();
    for (int i = 0; i < 3; ++i)
    {
        QNET::UserMessageEvent* event = fixture.host->m_SentEventBus->Allocate();
        event->m_Buffer = buses.m_SentMessagesBus.Allocate();
        event->m_Payload = event->m_Buffer->Data();
        event->m_ConnectionId = 1;
        fixture.table[1].m_SentQueue.Push(event);
    }
    // A packet under construction is held apart from the queue and comes from a bus of its own, so
    // closing has to return it as well.
    fixture.table[1].m_Packet = buses.m_SentPacketBus.Allocate();
    fixture.host->CloseConnection(fixture.table[1]);
    // What went back through the return queues is reused by the next allocations.
    for (int i = 0; i < 3; ++i)
    {
        // One round for each of the three queued messages, so that every returned event and buffer
        // is picked up again before the counts are read.
        fixture.host->m_SentEventBus->Release(fixture.host->m_SentEventBus->Allocate());
        buses.m_SentMessagesBus.Release(buses.m_SentMessagesBus.Allocate());
    }
    EXPECT_EQ(eventsBefore, fixture.host->m_SentEventBus->InUse());
    EXPECT_EQ(buffersBefore, buses.m_SentMessagesBus.InUse());
    EXPECT_EQ(0u, buses.m_SentPacketBus.InUse());
    EXPECT_EQ(nullptr, fixture.table[1].m_SentQueue.Pop());
    EXPECT_EQ(QNET::ConnectionState::DisconnectPending, fixture.State(1));
}

TEST(QNETHostReceive, ResetStartsAFreshSession)
{
    RxFixture fixture;
    QNET::NetConnection& connection = fixture.table[1];
    connection.m_Stats.m_ClockOffset = 5;
    connection.Reset(fixture.host->GetTopology().m_DefaultConfig);
    const uint32_t now = QNET::GetCurrentTimeStamp();
    // The clock stands still during the test, so the times can be compared exactly. The receive
    // time is set 1500 ms into the past, while the time of the last ack starts at the present.
    EXPECT_EQ(now - 1500, connection.m_LastReceiveTime);
    EXPECT_EQ(now - 1500, connection.m_LastTime);
    EXPECT_EQ(now, connection.m_Receive.m_LastAckTime);
    EXPECT_NE(0, connection.m_SessionId);
    EXPECT_EQ(0, connection.m_PeerSessionId);
    EXPECT_EQ(0, connection.m_PeerConnectionId);
    EXPECT_EQ(0u, connection.m_PeerAddressLength);
    // The offset was set to 5 above, so this shows that Reset clears the statistics too. The
    // cleared value has all bits set and is not 0.
    EXPECT_EQ(0xFFFFFFFFu, connection.m_Stats.m_ClockOffset);
    EXPECT_EQ(12, connection.m_HeaderSize);
    EXPECT_EQ(20, connection.m_Overhead);
    EXPECT_EQ(fixture.host->GetTopology().m_DefaultConfig.MaxConnectionAttempt, connection.m_ConnectAttempts);
    EXPECT_EQ(QNET::RelayState::Idle, connection.m_Relay.GetState());
    EXPECT_EQ(~0ull, connection.m_Relay.m_NetworkId);
    EXPECT_EQ(0, connection.m_Replay.m_Initialized);
}

TEST(QNETHostReceive, RelayConnectRequestCarriesTheRelayIds)
{
    QNET::RelayNetworkUser relay;
    // Every byte of the two long ids is different, so a wrong byte order or two swapped fields
    // would show when the packet is read back.
    relay.m_NetworkId = 0x1112131415161718ull;
    relay.m_SourceId = 0x2122232425262728ull;
    relay.m_NodeId = 9;
    uint8_t bytes[64];
    ASSERT_EQ(27u, QNET::prepare_relay_connection_packet(3, relay, bytes, sizeof(bytes)));
    QNET::RelayConnectRequest read;
    ASSERT_TRUE(QNET::ReadRelayConnectRequest(bytes, 27, read));
    EXPECT_EQ(relay.m_NetworkId, read.networkId);
    EXPECT_EQ(relay.m_SourceId, read.sourceId);
    EXPECT_EQ(9, read.nodeId);
    EXPECT_EQ(3, read.connectionId);
    // With one byte less than the 27 needed the result is 0, and no shortened packet is reported.
    EXPECT_EQ(0u, QNET::prepare_relay_connection_packet(3, relay, bytes, 26));
}

TEST(QNETHostReceive, HostWithoutSocketIsNotOpenAndReceivesNothing)
{
    QNETConnectionConfig config;
    config.AddChannel(0);
    QNETHostTopology topology(&config, 1);
    QNET::NetLibraryManager manager(RxFixture::Profile(8));
    // A descriptor of -1 stands for no socket. The host can still be built and stepped, and its
    // receive pass must return at once with the budget of 5 untouched.
    QNET::Host host(topology, &manager, -1, AF_INET);
    EXPECT_FALSE(host.IsOpen());
    uint32_t budget = 5;
    host.UpdateReceive(budget);
    EXPECT_EQ(5u, budget);
}
}
