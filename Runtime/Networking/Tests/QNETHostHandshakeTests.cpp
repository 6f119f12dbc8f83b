// Two hosts on 127.0.0.1 stepped by hand with an injected clock: connecting,
// accepting, pings, timeouts, disconnects and the send pass.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

// The time in seconds that both hosts read through HandshakeClock. It moves only in HsPair::Step,
// so every timeout below depends on the number and length of steps and not on how fast the machine
// runs.
double s_HandshakeSeconds = 50.0;
double HandshakeClock() { return s_HandshakeSeconds; }

const uint16_t kHsConnections = 3; // ids 1 and 2

// Channel 0 is unreliable and channel 1 reliable in every test here. A count above 2 appends
// channels of type 1, which changes the configuration checksum and so makes two hosts
// incompatible; a count below 2 still gives two channels.
QNETConnectionConfig HsConfig(int channels = 2, uint8_t attempts = 10)
{
    QNETConnectionConfig config;
    config.AddChannel(0);
    config.AddChannel(3);
    for (int i = 2; i < channels; ++i)
        config.AddChannel(1);
    config.MaxConnectionAttempt = attempts;
    return config;
}

QNETGlobalProfile HsProfile()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = 1;
    profile.ReactorMaximumReceivedMessages = 128;
    profile.ReactorMaximumSentMessages = 128;
    profile.MaxPacketSize = 1500;
    return profile;
}

/// One host with its connection table, playing the main thread's part by hand.
struct HsHost
{
    explicit HsHost(const QNETConnectionConfig& config) : manager(HsProfile())
    {
        // The topology counts connections without slot 0, while the table has a slot for it, hence
        // 2 here against 3 entries in the table.
        QNETHostTopology topology(&config, kHsConnections - 1);
        int family = 0;
        // Port 0 lets the system pick a free port, which is then read back from the socket, so
        // tests can run side by side without clashing.
        const int descriptor = CreateUdpSocket("127.0.0.1", 0, &family);
        port = GetSocketPort(descriptor);
        host.reset(new QNET::Host(topology, &manager, descriptor, family));
        host->m_RelayHost = &relay;
        host->AssignConnections(table, kHsConnections);
        for (uint16_t i = 0; i < kHsConnections; ++i)
        {
            table[i].m_ConnectionId = i;
            table[i].m_State = &states[i];
            table[i].m_Error = &errors[i];
            table[i].Reset(host->GetTopology().m_DefaultConfig);
        }
    }
    // Runs before any member is destroyed, so the host and the buses are still alive to take
    // things back. Cleaning up the connections comes first; Events() then releases whatever is
    // still queued for the main thread.
    ~HsHost()
    {
        for (uint16_t i = 0; i < kHsConnections; ++i)
            host->CleanupConnection(table[i]);
        Events();
    }

    // Nothing is sent here. The peer address is filled in before the state, since Connecting is
    // what makes the host act on the connection in the steps that follow.
    void ConnectTo(uint16_t id, uint16_t peerPort)
    {
        table[id].m_PeerAddressLength = PrepareUDPAddress("127.0.0.1", peerPort, table[id].m_PeerAddress,
                                                         sizeof(table[id].m_PeerAddress), AF_INET);
        table[id].SetState(QNET::ConnectionState::Connecting);
    }

    /// Queues a message on a channel of a connection as the main thread does.
    void Queue(uint16_t id, uint8_t channel, const std::vector<uint8_t>& payload)
    {
        QNET::CommunicationBuses& buses = manager.GetCommunicationBuses();
        QNET::UserMessageEvent* event = host->m_SentEventBus->Allocate();
        event->m_Buffer = buses.m_SentMessagesBus.Allocate();
        event->m_Payload = event->m_Buffer->Data();
        event->m_ChannelId = channel;
        event->m_ConnectionId = id;
        event->m_Length = (uint16_t)payload.size();
        // The payload goes behind HeaderSize() bytes that are left free at the front of the buffer
        // for the channel's message header. m_Length above counts the payload alone, without that
        // room.
        std::memcpy(event->m_Payload + table[id].m_Channels[channel].HeaderSize(), payload.data(), payload.size());
        table[id].m_SentQueue.Push(event);
    }

    // Owns a copy of the payload, so it stays valid after the buffer has gone back to its bus. The
    // bytes stay empty for an event that has no buffer.
    struct Seen
    {
        uint16_t connection;
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };
    /// Takes every event; a connect event turns ConnectPending into Connected as the main thread does.
    std::vector<Seen> Events()
    {
        std::vector<Seen> seen;
        while (QNET::UserMessageEvent* event = host->m_ReceivedEventBus->Pop())
        {
            Seen one{event->m_ConnectionId, event->m_ChannelId, {}};
            if (event->m_Buffer != nullptr)
                one.bytes.assign(event->m_Payload, event->m_Payload + event->m_Length);
            // Connect and disconnect events look alike: the connection event channel and no
            // buffer. The state tells them apart, so a disconnect event, which finds
            // DisconnectPending, leaves the state as it is.
            if (event->m_ChannelId == QNET::kConnectionEventChannel && event->m_Buffer == nullptr &&
                states[event->m_ConnectionId].load() == QNET::ConnectionState::ConnectPending)
                states[event->m_ConnectionId] = QNET::ConnectionState::Connected;
            // The buffer is reached through the event, so it is given back first; after the
            // event's own release the pointer must not be read any more.
            if (event->m_Buffer != nullptr)
                manager.GetCommunicationBuses().m_ReceivedMessagesBus.ConsumerRelease(event->m_Buffer);
            host->m_ReceivedEventBus->ConsumerRelease(event);
            seen.push_back(one);
        }
        return seen;
    }

    // The host is given a pointer to the manager and uses the relay, table, states and errors.
    // These are declared before it, so they are destroyed after it; keep that order when adding
    // members.
    QNET::NetLibraryManager manager;
    QNET::RelayNetworkHost relay;
    QNET::NetConnection table[kHsConnections];
    std::atomic<uint32_t> states[kHsConnections] = {{1}, {1}, {1}};
    std::atomic<uint8_t> errors[kHsConnections] = {{0}, {0}, {0}};
    std::unique_ptr<QNET::Host> host;
    uint16_t port = 0;
};

struct HsPair
{
    explicit HsPair(const QNETConnectionConfig& a = HsConfig(), const QNETConnectionConfig& b = HsConfig())
    {
        // The clock is set and installed before the hosts are built, so their first timestamps
        // already come from it. Starting each pair at 50 keeps a test independent of the steps
        // taken by the one before.
        s_HandshakeSeconds = 50.0;
        QNET::SetTimeSourceForTests(&HandshakeClock);
        A.reset(new HsHost(a));
        B.reset(new HsHost(b));
    }
    ~HsPair()
    {
        // The hosts go while the test clock is still installed; only then is the time source given
        // back.
        A.reset();
        B.reset();
        QNET::SetTimeSourceForTests(nullptr);
    }
    /// Advances the clock and runs one reactor cycle on each host.
    void Step(uint32_t milliseconds = 10, bool runB = true)
    {
        // Both receive passes run before both send passes, so a datagram sent in one step is read
        // in the next at the earliest. The division by 1000.0 keeps fractions: 10 ms adds 0.01 s.
        // The two hosts draw on one budget of 128, and with runB false the datagrams for B wait in
        // its socket.
        s_HandshakeSeconds += milliseconds / 1000.0;
        uint32_t budget = 128;
        A->host->UpdateReceive(budget);
        if (runB)
            B->host->UpdateReceive(budget);
        A->host->UpdateSend();
        if (runB)
            B->host->UpdateSend();
    }
    /// Connects A's connection 1 to B and steps until both sides saw their connect events.
    void Connect(std::vector<HsHost::Seen>& aEvents, std::vector<HsHost::Seen>& bEvents)
    {
        A->ConnectTo(1, B->port);
        // Gives up after 50 steps, which is 500 ms of test time. When one side gets no event, as
        // with a refused connection, all 50 steps are run, so callers check the sizes themselves.
        for (int i = 0; i < 50 && (aEvents.empty() || bEvents.empty()); ++i)
        {
            Step();
            for (const HsHost::Seen& seen : A->Events())
                aEvents.push_back(seen);
            for (const HsHost::Seen& seen : B->Events())
                bEvents.push_back(seen);
        }
    }

    std::unique_ptr<HsHost> A;
    std::unique_ptr<HsHost> B;
};

TEST(QNETHostHandshake, ConnectGivesBothSidesAConnectEventAndMessagesFlow)
{
    HsPair pair;
    std::vector<HsHost::Seen> a, b;
    pair.Connect(a, b);
    ASSERT_EQ(1u, a.size());
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ(QNET::kConnectionEventChannel, a[0].channel);
    EXPECT_EQ(1, a[0].connection);
    EXPECT_EQ(QNET::kConnectionEventChannel, b[0].channel);
    EXPECT_EQ(1, b[0].connection); // the first free default slot
    EXPECT_EQ(QNET::ConnectionState::Connected, pair.A->states[1].load());
    EXPECT_EQ(QNET::ConnectionState::Connected, pair.B->states[1].load());

    pair.A->Queue(1, 0, {1, 2, 3});
    pair.A->Queue(1, 1, {4, 5});
    pair.B->Queue(1, 1, {9});
    std::vector<HsHost::Seen> atB, atA;
    for (int i = 0; i < 20 && (atB.size() < 2 || atA.empty()); ++i)
    {
        pair.Step();
        for (const HsHost::Seen& seen : pair.B->Events())
            atB.push_back(seen);
        for (const HsHost::Seen& seen : pair.A->Events())
            atA.push_back(seen);
    }
    ASSERT_EQ(2u, atB.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), atB[0].bytes);
    EXPECT_EQ((std::vector<uint8_t>{4, 5}), atB[1].bytes);
    EXPECT_EQ(1, atB[1].channel);
    ASSERT_EQ(1u, atA.size());
    EXPECT_EQ((std::vector<uint8_t>{9}), atA[0].bytes);
}

TEST(QNETHostHandshake, ChannelConfigurationMismatchRefusesTheConnection)
{
    // A has two channels and B three, so the checksum in A's request differs from B's own. B
    // answers with a refusal and takes no slot: both of its connections stay Free, and only A gets
    // an event.
    HsPair pair(HsConfig(2), HsConfig(3));
    ConsoleCapture capture;
    std::vector<HsHost::Seen> a, b;
    pair.Connect(a, b);
    ASSERT_EQ(1u, a.size());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(QNET::kConnectionEventChannel, a[0].channel);
    EXPECT_EQ(QNET::ConnectionState::DisconnectPending, pair.A->states[1].load());
    EXPECT_EQ((uint8_t)QNET::NetworkError::CrcMismatch, pair.A->errors[1].load());
    EXPECT_NE(std::string::npos, capture.Text().find("Log: Channel configuration mismatch\n"));
    EXPECT_EQ(QNET::ConnectionState::Free, pair.B->states[1].load());
    EXPECT_EQ(QNET::ConnectionState::Free, pair.B->states[2].load());
}

TEST(QNETHostHandshake, ConnectAttemptsAreCountedAgainstMaxConnectionAttempt)
{
    for (uint8_t attempts : {1, 10})
    {
        HsPair pair(HsConfig(2, attempts));
        int family = 0;
        UdpSocket silent(CreateUdpSocket("127.0.0.1", 0, &family));
        const uint16_t silentPort = GetSocketPort(silent.GetDescriptor());
        pair.A->ConnectTo(1, silentPort);
        ConsoleCapture capture;
        int requests = 0;
        for (int i = 0; i < 40 && pair.A->states[1].load() == QNET::ConnectionState::Connecting; ++i)
        {
            // Each step is 20 ms longer than ConnectTimeout, so one attempt falls due in every
            // step. B is left out, as the requests go to a socket that reads them but never
            // answers.
            pair.Step(pair.A->host->GetTopology().m_DefaultConfig.ConnectTimeout + 20, false);
            uint8_t bytes[64];
            sockaddr_storage source;
            socklen_t length = sizeof(source);
            while (silent.Recv(bytes, sizeof(bytes), reinterpret_cast<sockaddr*>(&source), &length) > 0)
            {
                EXPECT_EQ(QNET::kConnectRequest, bytes[2]);
                ++requests;
                length = sizeof(source);
            }
        }
        // The attempt that uses up the count closes the connection instead of sending, so 10
        // attempts put 9 requests on the wire and 1 attempt puts none.
        EXPECT_EQ(attempts - 1, requests) << (int)attempts;
        EXPECT_EQ("Log: cannot connect after " + std::to_string(attempts) + " attempt address {127.0.0.1:" +
                      std::to_string(silentPort) + "}\n",
                  capture.Text());
        EXPECT_EQ((uint8_t)QNET::NetworkError::Timeout, pair.A->errors[1].load());
        const std::vector<HsHost::Seen> events = pair.A->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(QNET::ConnectionState::DisconnectPending, pair.A->states[1].load());
    }
}

TEST(QNETHostHandshake, SilentPeerIsDisconnectedByTimeoutAtTheNextPingTimer)
{
    HsPair pair;
    std::vector<HsHost::Seen> a, b;
    pair.Connect(a, b);
    ASSERT_EQ(QNET::ConnectionState::Connected, pair.A->states[1].load());
    // The timeout is looked at when the ping timer fires, so the disconnect can come up to one
    // PingTimeout after DisconnectTimeout has passed. The loop bound below allows for both, in
    // steps of 50 ms.
    const QNET::ConnectionConfig& config = pair.A->host->GetTopology().m_DefaultConfig;
    ConsoleCapture capture;
    // B stops answering.
    for (uint32_t waited = 0; waited <= config.DisconnectTimeout + config.PingTimeout &&
                              pair.A->states[1].load() == QNET::ConnectionState::Connected;
         waited += 50)
        pair.Step(50, false);
    EXPECT_EQ("Log: connection {1} has been disconnected by timeout; address {127.0.0.1:" +
                  std::to_string(pair.B->port) + "}\n",
              capture.Text());
    EXPECT_EQ((uint8_t)QNET::NetworkError::Timeout, pair.A->errors[1].load());
    const std::vector<HsHost::Seen> events = pair.A->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(QNET::kConnectionEventChannel, events[0].channel);
}

TEST(QNETHostHandshake, RequestedDisconnectReachesThePeerWithOk)
{
    HsPair pair;
    std::vector<HsHost::Seen> a, b;
    pair.Connect(a, b);
    pair.A->states[1] = QNET::ConnectionState::DisconnectRequested;
    // Two steps are needed: A sends the disconnect at the end of the first, after B's receive
    // pass, so B reads it in the second. Connect already took the connect events, so the single
    // event left on each side is the disconnect.
    pair.Step();
    pair.Step();
    EXPECT_EQ(QNET::ConnectionState::DisconnectPending, pair.A->states[1].load());
    EXPECT_EQ(QNET::ConnectionState::DisconnectPending, pair.B->states[1].load());
    EXPECT_EQ((uint8_t)QNET::NetworkError::Ok, pair.A->errors[1].load());
    EXPECT_EQ((uint8_t)QNET::NetworkError::Ok, pair.B->errors[1].load());
    EXPECT_EQ(1u, pair.A->Events().size());
    EXPECT_EQ(1u, pair.B->Events().size());
}

/// A connect request as a peer connection 5 of session 0x4444 sends it, for B's default configuration.
std::vector<uint8_t> HsRequest(const HsPair& pair, uint16_t session = 0x4444)
{
    QNET::ConnectRequest request;
    request.header.packetId = 1;
    request.header.sessionId = session;
    request.header.senderConnectionId = 5;
    // Taken from B's own configuration, as any other value would get the request refused for a
    // channel mismatch.
    request.checksum = pair.B->host->GetTopology().m_DefaultConfig.m_CRC32;
    std::vector<uint8_t> bytes(64);
    bytes.resize(QNET::WriteConnectRequest(bytes.data(), bytes.size(), request, false));
    return bytes;
}

// Runs B's receive pass alone, without moving the clock or sending. The poll waits up to two
// seconds of real time for the datagram, so the pass does not run before it has arrived.
void HsSendTo(HsPair& pair, UdpSocket& from, const std::vector<uint8_t>& bytes)
{
    sockaddr_in address;
    PrepareUDPAddress("127.0.0.1", pair.B->port, &address, sizeof(address), AF_INET);
    ASSERT_TRUE(from.Send(bytes.data(), bytes.size(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    pollfd waiting = {pair.B->host->GetSocketDescriptor(), POLLIN, 0};
    poll(&waiting, 1, 2000);
    uint32_t budget = 8;
    pair.B->host->UpdateReceive(budget);
}

TEST(QNETHostHandshake, ARepeatedRequestTakesNoFurtherSlotFromAnyPortOfTheSameHost)
{
    HsPair pair;
    int family = 0;
    UdpSocket peer(CreateUdpSocket("127.0.0.1", 0, &family));
    UdpSocket otherPort(CreateUdpSocket("127.0.0.1", 0, &family));
    const std::vector<uint8_t> request = HsRequest(pair);
    ConsoleCapture capture;
    // The same bytes are sent three times. B knows the request again by the sender's host,
    // connection id 5 and session 0x4444; the port plays no part, so slot 1 is kept and slot 2
    // stays Free.
    HsSendTo(pair, peer, request);
    HsSendTo(pair, peer, request); // a retry
    HsSendTo(pair, otherPort, request); // a copy from another port
    EXPECT_EQ(QNET::ConnectionState::Accepted, pair.B->states[1].load());
    EXPECT_EQ(QNET::ConnectionState::Free, pair.B->states[2].load());
    EXPECT_EQ(5, pair.B->table[1].m_PeerConnectionId);
    EXPECT_EQ(0x4444, pair.B->table[1].m_PeerSessionId);
    // Another session of the same peer is another connection.
    HsSendTo(pair, peer, HsRequest(pair, 0x5555));
    EXPECT_EQ(QNET::ConnectionState::Accepted, pair.B->states[2].load());
    EXPECT_EQ(0x5555, pair.B->table[2].m_PeerSessionId);
    EXPECT_EQ("", capture.Text());
}

TEST(QNETHostHandshake, AnAcceptedConnectionWhosePeerNeverAnswersIsFreedSoonAndUntold)
{
    HsPair pair;
    int family = 0;
    UdpSocket silent(CreateUdpSocket("127.0.0.1", 0, &family));
    HsSendTo(pair, silent, HsRequest(pair));
    ASSERT_EQ(QNET::ConnectionState::Accepted, pair.B->states[1].load());
    const QNET::ConnectionConfig& config = pair.B->host->GetTopology().m_DefaultConfig;
    const uint32_t limit = QNET::Host::HalfOpenTimeout(config);
    EXPECT_LT(limit, config.DisconnectTimeout);
    ConsoleCapture capture;
    uint32_t waited = 0;
    for (; waited <= config.DisconnectTimeout && pair.B->states[1].load() == QNET::ConnectionState::Accepted;
         waited += 10)
        pair.Step(10);
    EXPECT_EQ(QNET::ConnectionState::Free, pair.B->states[1].load());
    // The connection must not be dropped before the limit. It is noticed by a timer that runs
    // every ReducedPingTimeout, so the drop may come that much later, plus 20 ms for two steps of
    // this loop.
    EXPECT_GE(waited, limit);
    EXPECT_LE(waited, limit + config.ReducedPingTimeout + 20);
    // The main thread was not told of this connection when it was accepted, so its end produces no
    // event either.
    EXPECT_TRUE(pair.B->Events().empty());
    EXPECT_EQ("", capture.Text());
    // The freed slot takes the next request.
    UdpSocket next(CreateUdpSocket("127.0.0.1", 0, &family));
    HsSendTo(pair, next, HsRequest(pair, 0x6666));
    EXPECT_EQ(QNET::ConnectionState::Accepted, pair.B->states[1].load());
}

TEST(QNETHostHandshake, RelayRegistrationGivesUpAfterItsAttemptsAndDisconnectSendsTheNodeId)
{
    HsPair pair;
    int family = 0;
    UdpSocket relayServer(CreateUdpSocket("127.0.0.1", 0, &family));
    QNET::RelayNetworkHost& relay = pair.A->relay;
    relay.m_AddressLength = PrepareUDPAddress("127.0.0.1", GetSocketPort(relayServer.GetDescriptor()),
                                              relay.m_Address, sizeof(relay.m_Address), AF_INET);
    // With 3 attempts the relay gets 2 requests, by the same rule as for peers: the last attempt
    // gives up instead of sending. The state is set after the address and the count because
    // Connecting starts the sending.
    relay.Reset(3);
    relay.SetState(QNET::RelayState::Connecting);
    const uint32_t timeout = pair.A->host->GetTopology().m_DefaultConfig.RelayConnectTimeout;
    int requests = 0;
    for (int i = 0; i < 10 && relay.GetState() == QNET::RelayState::Connecting; ++i)
    {
        pair.Step(timeout + 1, false);
        uint8_t bytes[64];
        while (relayServer.Recv(bytes, sizeof(bytes), nullptr, nullptr) > 0)
            ++requests;
    }
    EXPECT_EQ(2, requests);
    EXPECT_EQ(QNET::RelayState::Disconnected, relay.GetState());

    // Registration failed above, so the node id is put in by hand. It has to arrive in big endian
    // order after the type byte: 0x0203 becomes 02 at index 3 and 03 at index 4.
    relay.m_NodeId = 0x0203;
    relay.SetState(QNET::RelayState::DisconnectRequested);
    pair.Step(10, false);
    pollfd waiting = {relayServer.GetDescriptor(), POLLIN, 0};
    ASSERT_EQ(1, poll(&waiting, 1, 2000));
    uint8_t bytes[64];
    ASSERT_EQ(5, relayServer.Recv(bytes, sizeof(bytes), nullptr, nullptr));
    EXPECT_EQ(QNET::kRelayDisconnect, bytes[2]);
    EXPECT_EQ(0x02, bytes[3]);
    EXPECT_EQ(0x03, bytes[4]);
    EXPECT_EQ(QNET::RelayState::Disconnected, relay.GetState());
}
}

namespace
{
/// Sits between A and B on 127.0.0.1, forwarding both ways and dropping the chosen datagrams from A.
struct HsDroppingProxy
{
    HsDroppingProxy(uint16_t portA, uint16_t portB)
    {
        int family = 0;
        socket.reset(new UdpSocket(CreateUdpSocket("127.0.0.1", 0, &family)));
        port = GetSocketPort(socket->GetDescriptor());
        PrepareUDPAddress("127.0.0.1", portA, &a, sizeof(a), AF_INET);
        PrepareUDPAddress("127.0.0.1", portB, &b, sizeof(b), AF_INET);
    }
    void Pump()
    {
        uint8_t bytes[2048];
        sockaddr_in source;
        socklen_t length = sizeof(source);
        int received;
        while ((received = socket->Recv(bytes, sizeof(bytes), reinterpret_cast<sockaddr*>(&source), &length)) > 0)
        {
            // Both hosts share one address, so the source port decides the direction. Both ports
            // are in network byte order and can be compared as they are; whatever does not come
            // from A is passed on to A.
            const bool fromA = source.sin_port == a.sin_port;
            length = sizeof(source);
            // User packets of A that carry a message are counted; the chosen ones are lost.
            if (fromA && received > 12 && (bytes[0] != 0 || bytes[1] != 0) && ++userPacketsFromA == dropNumber)
                continue;
            const sockaddr_in& to = fromA ? b : a;
            socket->Send(bytes, (size_t)received, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    std::unique_ptr<UdpSocket> socket;
    uint16_t port = 0;
    sockaddr_in a, b;
    int userPacketsFromA = 0;
    // A resent message travels in a later packet with a higher count, so it gets through. The
    // counter moves only for packets of A longer than the 12 byte header with a connection id
    // other than 0 in front.
    int dropNumber = 2;
};

TEST(QNETHostHandshake, ReliableChannelSurvivesADroppedDatagramAndUnreliableLosesIt)
{
    for (uint8_t channel : {0, 1})
    {
        HsPair pair;
        HsDroppingProxy proxy(pair.A->port, pair.B->port);
        pair.A->ConnectTo(1, proxy.port);
        std::vector<uint8_t> delivered;
        uint8_t queued = 0;
        // At least 100 steps are run even when all five messages have arrived, so a message
        // delivered twice would still be seen. The unreliable run ends with four messages and so
        // uses all 400 steps.
        for (int step = 0; step < 400 && (delivered.size() < 5 || step < 100); ++step)
        {
            // One message every fourth step, 40 ms apart, gives each its own datagram. The second
            // counted packet then carries message 2, the one absent from the unreliable result.
            if (pair.A->states[1].load() == QNET::ConnectionState::Connected && step % 4 == 0 && queued < 5)
                pair.A->Queue(1, channel, {++queued});
            pair.Step(10);
            proxy.Pump();
            pair.A->Events();
            for (const HsHost::Seen& seen : pair.B->Events())
                if (seen.channel == channel && !seen.bytes.empty())
                    delivered.push_back(seen.bytes[0]);
        }
        // A resent message can be delivered after later ones, so the test compares which messages
        // came and leaves their order out.
        std::sort(delivered.begin(), delivered.end());
        if (channel == 1)
        {
            EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), delivered);
        }
        else
        {
            EXPECT_EQ((std::vector<uint8_t>{1, 3, 4, 5}), delivered);
        }
    }
}
}
