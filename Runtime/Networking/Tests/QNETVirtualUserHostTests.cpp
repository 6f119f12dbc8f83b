// The main-thread host: slots, connecting and disconnecting, the relay host's
// operations, broadcast credentials and the statistics getters.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
using testhelpers::ConsoleCapture;

/// The first line of every captured message (the log adds where it came from).
std::string VuhMessages(const ConsoleCapture& capture)
{
    // Every message ends in a bar, so two messages read as \"a|b|\" and no message as an empty
    // string. That lets tests compare the whole log, including that nothing else was written. A
    // message without a line break is kept in full.
    std::string all;
    for (const auto& line : capture.lines)
        all += line.second.substr(0, line.second.find('\n')) + "|";
    return all;
}

// Shared by all fixtures that are alive at the same time. Creating a second one sets it back to
// 1.0 for both, and only the test with two stepped hosts moves it.
double s_VuhSeconds = 1.0;
double VuhClock() { return s_VuhSeconds; }

QNETGlobalProfile VuhProfile()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = 1;
    profile.ReactorMaximumReceivedMessages = 128;
    profile.ReactorMaximumSentMessages = 128;
    profile.MaxPacketSize = 1500;
    return profile;
}

/// 2 default connections and 1 special configuration: connection count 4.
QNETHostTopology VuhTopology(uint32_t pingTimeout = 500)
{
    // Id 0 stands for no connection, the special configuration takes id 1, and the two defaults
    // take ids 2 and 3. That is how the count becomes 4.
    QNETConnectionConfig config;
    config.AddChannel(0);
    config.AddChannel(3);
    config.PingTimeout = pingTimeout;
    QNETHostTopology topology(&config, 2);
    // Copied from the default configuration, so it starts with the same two channels and the same
    // ping timeout. The channel added next gives connection 1 three channels, while connections 2
    // and 3 keep two.
    QNETConnectionConfig special(config);
    special.AddChannel(4);
    topology.AddSpecialConnectionConfig(special);
    return topology;
}

// One opened host under the test clock. No reactor step runs by itself, so connections and the
// relay stay in the state a call left them in until a test sets another or steps the host.
struct VuhFixture
{
    VuhFixture() : manager(VuhProfile())
    {
        s_VuhSeconds = 1.0;
        QNET::SetTimeSourceForTests(&VuhClock);
        // The ping timeout of 700 is part of the expected packet rates in the statistics test.
        host.reset(new QNET::VirtualUserHost(&manager, VuhTopology(700), &manager.GetCommunicationBuses()));
        EXPECT_TRUE(host->Init("127.0.0.1", 0));
    }
    ~VuhFixture()
    {
        // The host goes while the test clock is still installed and while its manager still
        // exists.
        host.reset();
        QNET::SetTimeSourceForTests(nullptr);
    }
    uint32_t State(uint16_t id) { return host->GetUsrConnection(id)->GetState(); }

    QNET::NetLibraryManager manager;
    std::unique_ptr<QNET::VirtualUserHost> host;
};

TEST(QNETVirtualUserHost, FindFreeSlotHandsOutDefaultsAndExceptions)
{
    VuhFixture fixture;
    ASSERT_EQ(4, fixture.host->GetConnectionCount());
    // The argument 0 asks for a default connection and a number from 1 up for that special
    // configuration. The defaults come out as 2 and 3, then 0 says that none is left.
    EXPECT_EQ(2, fixture.host->FindFreeSlot(0));
    EXPECT_EQ(3, fixture.host->FindFreeSlot(0));
    EXPECT_EQ(0, fixture.host->FindFreeSlot(0));
    // FindFreeSlot reserves the slot itself, which is why the second call above got 3 and not 2
    // again.
    EXPECT_EQ(QNET::ConnectionState::Claimed, fixture.State(2));

    ConsoleCapture capture;
    EXPECT_EQ(1, fixture.host->FindFreeSlot(1));
    EXPECT_EQ("", VuhMessages(capture));
    // A special configuration has exactly one slot, so a second request for it fails and is
    // logged.
    EXPECT_EQ(0, fixture.host->FindFreeSlot(1));
    EXPECT_EQ(std::string(" Connection {1} has been already in use") + "|", VuhMessages(capture));
    capture.lines.clear();
    // Slot 2 exists, but as a default connection. Only one special configuration was added, so 2
    // is out of range here.
    EXPECT_EQ(0, fixture.host->FindFreeSlot(2));
    EXPECT_EQ(std::string("connection Id {2} greater then registered amount of connection exceptions|"),
              VuhMessages(capture));
    // The special connection runs on its own configuration.
    EXPECT_EQ(3, fixture.host->GetNetConnection(1)->m_Channels.size());
    EXPECT_EQ(2, fixture.host->GetNetConnection(2)->m_Channels.size());
}

TEST(QNETVirtualUserHost, OperationsRefuseConnectionsOutOfRangeOrInTheWrongState)
{
    VuhFixture fixture;
    // 0 is no connection, 4 is one past the last id, and 2 is a valid id whose slot is still Free.
    for (uint16_t id : {0, 4, 2})
    {
        QNET::NetworkError error = QNET::NetworkError::Ok;
        EXPECT_FALSE(fixture.host->Disconnect(id, error)) << id;
        EXPECT_EQ(QNET::NetworkError::WrongConnection, error) << id;
        // Set back to Ok, so that the error left by Disconnect cannot satisfy the check after
        // GetCurrentRtt.
        error = QNET::NetworkError::Ok;
        EXPECT_EQ(0u, fixture.host->GetCurrentRtt(id, error)) << id;
        EXPECT_EQ(QNET::NetworkError::WrongConnection, error) << id;
    }
    QNET::NetworkError error;
    // Nothing has to answer on this port: the host is not stepped, so the connection stays in
    // Connecting.
    const uint16_t id = fixture.host->Connect("127.0.0.1", 9, 0, error);
    ASSERT_EQ(2, id);
    EXPECT_EQ(QNET::ConnectionState::Connecting, fixture.State(id));
    EXPECT_FALSE(fixture.host->Disconnect(id, error));
    EXPECT_EQ(QNET::NetworkError::WrongConnection, error);
    // Set by hand in place of a handshake. The same Disconnect that was refused in Connecting is
    // now accepted.
    fixture.host->GetUsrConnection(id)->SetState(QNET::ConnectionState::Connected);
    EXPECT_TRUE(fixture.host->Disconnect(id, error));
    EXPECT_EQ(QNET::NetworkError::Ok, error);
    // The call only records the request; the slot is not freed at this point.
    EXPECT_EQ(QNET::ConnectionState::DisconnectRequested, fixture.State(id));
}

TEST(QNETVirtualUserHost, ConnectRefusesAddressesThatAreNotLiterals)
{
    struct Case
    {
        const char* address;
        const char* line;
    };
    // A host name is refused and not looked up, and a null address is logged like an empty one.
    const Case cases[] = {
        {"localhost", "Wrong ip address {localhost} or port {9}"},
        {"", "Wrong ip address {} or port {9}"},
        {nullptr, "Wrong ip address {} or port {9}"},
    };
    for (const Case& c : cases)
    {
        VuhFixture fixture;
        ConsoleCapture capture;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        EXPECT_EQ(0, fixture.host->Connect(c.address, 9, 0, error));
        EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
        EXPECT_NE(std::string::npos, VuhMessages(capture).find(std::string(c.line) + "|"));
        // A refused connect must not use up a slot.
        EXPECT_EQ(QNET::ConnectionState::Free, fixture.State(2));
    }

    VuhFixture fixture;
    const uint16_t overheadBefore = fixture.host->GetNetConnection(2)->m_Overhead;
    QNET::NetworkError error;
    ASSERT_EQ(2, fixture.host->Connect("127.0.0.1", 9, 0, error));
    // Connect adds 20 to the slot's overhead for this IPv4 address. ConnectSockAddr, further down,
    // leaves the overhead as it was.
    EXPECT_EQ(overheadBefore + 20, fixture.host->GetNetConnection(2)->m_Overhead);

    // A ready address keeps the overhead; one longer than the peer address field is refused.
    sockaddr_storage address = {};
    address.ss_family = AF_INET;
    ConsoleCapture capture;
    // 129 is one more than the 128 bytes of a sockaddr_storage on the usual platforms. That the
    // next call gets slot 3 shows that this refusal did not claim it.
    EXPECT_EQ(0, fixture.host->ConnectSockAddr(reinterpret_cast<sockaddr*>(&address), 129, 0, error));
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    EXPECT_EQ(std::string("Invalid sockaddr object") + "|", VuhMessages(capture));
    const uint16_t overhead3 = fixture.host->GetNetConnection(3)->m_Overhead;
    EXPECT_EQ(3, fixture.host->ConnectSockAddr(reinterpret_cast<sockaddr*>(&address), sizeof(sockaddr_in), 0, error));
    EXPECT_EQ(overhead3, fixture.host->GetNetConnection(3)->m_Overhead);
    capture.lines.clear();
    // Slots 2 and 3 are both taken by now, so the address is fine but no default connection is
    // left.
    EXPECT_EQ(0, fixture.host->Connect("127.0.0.1", 9, 0, error));
    EXPECT_EQ(QNET::NetworkError::NoResources, error);
    EXPECT_EQ(std::string("No free connection") + "|", VuhMessages(capture));
}

TEST(QNETVirtualUserHost, RelayHostOperationsFollowTheRelayState)
{
    VuhFixture fixture;
    QNET::NetworkError error;
    fixture.host->ConnectAsNetworkHost("127.0.0.1", 9, 1, 2, 3, error);
    // There is no return value: the outcome shows in error and in the state of the relay host.
    EXPECT_EQ(QNET::NetworkError::Ok, error);
    EXPECT_EQ(QNET::RelayState::Connecting, fixture.host->GetRelayHost()->GetState());
    {
        ConsoleCapture capture;
        fixture.host->ConnectAsNetworkHost("127.0.0.1", 9, 1, 2, 3, error);
        EXPECT_EQ(QNET::NetworkError::NoResources, error);
        // The number in the line is the relay state, here Connecting. The call is refused because
        // the relay host is already in use.
        EXPECT_EQ(std::string("Network host has been already existed state={4}") + "|", VuhMessages(capture));
    }

    // A second fixture, because the relay host of the first one has left Idle.
    VuhFixture idle;
    {
        ConsoleCapture capture;
        idle.host->DisconnectNetworkHost(error);
        EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
        EXPECT_EQ(std::string("Host in the wrong state {1}") + "|", VuhMessages(capture));
        EXPECT_EQ(QNET::RelayState::Idle, idle.host->GetRelayHost()->GetState());
    }
    EXPECT_EQ(QNET::NetworkEventType::Nothing, idle.host->PopRelayHostData(error));
    // Set by hand, as no relay server takes part in this test.
    idle.host->GetRelayHost()->SetState(QNET::RelayState::Registered);
    // Popping does two things: it reports the event and moves the state on to Routed. The state
    // change is what keeps the same event from being reported twice.
    EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, idle.host->PopRelayHostData(error));
    EXPECT_EQ(QNET::RelayState::Routed, idle.host->GetRelayHost()->GetState());
    idle.host->DisconnectNetworkHost(error);
    EXPECT_EQ(QNET::RelayState::DisconnectRequested, idle.host->GetRelayHost()->GetState());
    idle.host->GetRelayHost()->SetState(QNET::RelayState::Disconnected);
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, idle.host->PopRelayHostData(error));
    // Popping the disconnect event brings the relay host back to Idle, the state it had at the
    // start.
    EXPECT_EQ(QNET::RelayState::Idle, idle.host->GetRelayHost()->GetState());
}

TEST(QNETVirtualUserHost, StatisticsOfAConnectedConnection)
{
    VuhFixture fixture;
    QNET::NetworkError error;
    const uint16_t id = fixture.host->Connect("127.0.0.1", 9, 0, error);
    fixture.host->GetUsrConnection(id)->SetState(QNET::ConnectionState::Connected);
    QNET::NetConnection& net = *fixture.host->GetNetConnection(id);
    net.m_Stats.m_PacketsSent = 3;
    // 3 packets within the ping timeout of 700 ms are 4.28 a second, cut to 4 by the integer
    // division.
    EXPECT_EQ(4u, fixture.host->GetPacketSentRate(id, error)); // 3000 / 700
    EXPECT_EQ(4u, fixture.host->GetRemotePacketReceivedRate(id, error));

    // As long as no clock offset is known, no delay can be worked out, so the result is 0 together
    // with an error.
    EXPECT_EQ(0u, fixture.host->GetRemoteDelayTimeMS(id, 990, error));
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    net.m_Stats.m_ClockOffset = 5;
    // The next results depend on this time: 1.0 on the test clock is 1000 ms.
    ASSERT_EQ(1000u, QNET::GetCurrentTimeStamp());
    // 1000 - 990 is 10 ms, less the clock offset of 5 leaves 5.
    EXPECT_EQ(5u, fixture.host->GetRemoteDelayTimeMS(id, 990, error));
    EXPECT_EQ(QNET::NetworkError::Ok, error);
    // 1000 - 996 - 5 would be -1. The result is held at 0, as an unsigned value would otherwise
    // wrap to a huge delay.
    EXPECT_EQ(0u, fixture.host->GetRemoteDelayTimeMS(id, 996, error));

    char text[64] = {};
    int port = 0;
    uint64_t network = 0;
    uint16_t node = 0;
    fixture.host->GetConnectionInfo(id, text, sizeof(text), port, network, node, error);
    EXPECT_EQ(9, port);
    // A connection made directly by address belongs to no relay network and reports all ones
    // instead of a network id.
    EXPECT_EQ(~0ull, network);
}

TEST(QNETVirtualUserHost, BroadcastGettersNeedAHeldBroadcastEvent)
{
    VuhFixture fixture;
    ConsoleCapture capture;
    QNET::NetworkError error;
    char text[64];
    int port = 0;
    fixture.host->GetBroadcastConnectionInfo(text, sizeof(text), port, error);
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    int received = 0;
    uint8_t bytes[8];
    fixture.host->GetBroadcastConnectionMessage(bytes, sizeof(bytes), received, error);
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    // Each getter logs its own line. The spelling has to stay as it is, because it is compared
    // with the logged text.
    EXPECT_EQ("No diecovery message received|No diecovery message received|", VuhMessages(capture));

    fixture.host->SetBroadcastCredentials(0x01020304, 5, 6);
    const QNET::BroadcastCredentials& credentials = fixture.host->GetBroadcastCredentials();
    // The number is stored with its highest byte first, so byte 0 is 1 and byte 3 is 4 whatever
    // the byte order of the machine.
    EXPECT_EQ(0x01, credentials.m_Credential[0]);
    EXPECT_EQ(0x04, credentials.m_Credential[3]);
    EXPECT_EQ(0, credentials.m_Credential[35]);
    EXPECT_EQ(5u, credentials.m_Version);
}

TEST(QNETVirtualUserHost, OccupiedPortLeavesTheHostWithoutSocket)
{
    VuhFixture first;
    const uint16_t port = GetSocketPort(first.host->GetHost()->GetSocketDescriptor());
    // Built without a fixture, whose constructor expects Init to succeed. With a manager of its
    // own, the second host shares nothing with the first except the port.
    QNET::NetLibraryManager manager(VuhProfile());
    QNET::VirtualUserHost second(&manager, VuhTopology(), &manager.GetCommunicationBuses());
    ConsoleCapture capture;
    EXPECT_FALSE(second.Init("127.0.0.1", port));
    EXPECT_NE(std::string::npos, VuhMessages(capture).find("Cannot open socket on ip {127.0.0.1} and port {" +
                                                           std::to_string(port) +
                                                           "}; check please your network, most probably port has "
                                                           "been already occupied"));
    // The host object still exists after the failed Init and can be asked about its socket.
    EXPECT_FALSE(second.GetHost()->IsOpen());
}

TEST(QNETVirtualUserHost, TwoHostsConnectThroughTheirTables)
{
    VuhFixture a;
    VuhFixture b;
    const uint16_t portB = GetSocketPort(b.host->GetHost()->GetSocketDescriptor());
    QNET::NetworkError error;
    const uint16_t id = a.host->Connect("127.0.0.1", portB, 0, error);
    ASSERT_EQ(2, id);
    // Ends as soon as both sides have reached ConnectPending, after at most 20 rounds of 10 ms.
    // The bound turns a handshake that gets stuck into a failed check below.
    for (int i = 0; i < 20 && (a.State(id) != QNET::ConnectionState::ConnectPending ||
                               b.State(2) != QNET::ConnectionState::ConnectPending);
         ++i)
    {
        s_VuhSeconds += 0.01;
        uint32_t budget = 64;
        a.host->GetHost()->UpdateReceive(budget);
        b.host->GetHost()->UpdateReceive(budget);
        a.host->GetHost()->UpdateSend();
        b.host->GetHost()->UpdateSend();
    }
    // The handshake is done, but neither side is Connected yet, because no PopData call has handed
    // the connect event to the user.
    EXPECT_EQ(QNET::ConnectionState::ConnectPending, a.State(id));
    EXPECT_EQ(QNET::ConnectionState::ConnectPending, b.State(2));
    // Taken straight from the bus and not through PopData, which shows the raw event the reactor
    // queued: the reserved channel marks it as a connection event, and it carries the stamp of the
    // host.
    QNET::UserMessageEvent* event = a.host->GetReceivedEventBus()->Pop();
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(id, event->m_ConnectionId);
    EXPECT_EQ(QNET::kConnectionEventChannel, event->m_ChannelId);
    EXPECT_EQ(a.host->GetHostStamp(), event->m_HostStamp);
    // Whoever pops an event from the bus has to give it back; here that is the test and not
    // PopData.
    a.host->GetReceivedEventBus()->ConsumerRelease(event);
}
}
