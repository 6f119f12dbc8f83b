// The library manager between hosts on 127.0.0.1 in the poll model, with the
// transport's clock injected and the reactor stepped by hand: host ids and
// their reuse, the removal handshake with the reactor, hosts taking turns in
// PopData, the message size checks, broadcast discovery and the statistics.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

double s_ManagerSeconds = 1.0;
double ManagerClock() { return s_ManagerSeconds; }

// Every call moves the clock on by 10 ms: a poll cycle without hosts reads it three times.
double s_SteppingSeconds = 0.0;
double SteppingClock()
{
    const double now = s_SteppingSeconds;
    s_SteppingSeconds += 0.010;
    return now;
}

struct ManagerFixture
{
    ManagerFixture() : manager(Profile())
    {
        QNET::SetTimeSourceForTests(&ManagerClock);
    }
    ~ManagerFixture() { QNET::SetTimeSourceForTests(nullptr); }

    static QNETGlobalProfile Profile()
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = QNET::kPollReactor;
        profile.ThreadAwakeTimeout = 10;
        profile.ReactorMaximumReceivedMessages = 256;
        profile.ReactorMaximumSentMessages = 256;
        profile.MaxPacketSize = 1500;
        return profile;
    }
    static QNETConnectionConfig Config(uint8_t qos, uint16_t fragmentSize = 500)
    {
        QNETConnectionConfig config;
        config.AddChannel(qos);
        config.FragmentSize = fragmentSize;
        return config;
    }
    int32_t Add(const QNETConnectionConfig& config, uint16_t connections = 2)
    {
        QNETHostTopology topology(&config, connections);
        return manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    }
    uint16_t Port(int32_t hostId)
    {
        return ::GetSocketPort(manager.GetHost(hostId)->GetHost()->GetSocketDescriptor());
    }
    /// One reactor cycle with a send pass: the clock moves past the wake-up period first.
    void Step()
    {
        s_ManagerSeconds += 0.011;
        manager.Update();
    }
    /// Connects a to b and pops both connect events; the connection id on a.
    uint16_t Connect(int32_t a, int32_t b)
    {
        QNET::NetworkError error;
        const uint16_t id = manager.Connect(a, "127.0.0.1", Port(b), 0, error);
        EXPECT_NE(0, id);
        int connects = 0;
        for (int i = 0; i < 200 && connects < 2; ++i)
        {
            Step();
            Event event;
            while ((event = Pop()).type != QNET::NetworkEventType::Nothing)
                connects += event.type == QNET::NetworkEventType::ConnectEvent;
        }
        EXPECT_EQ(2, connects);
        return id;
    }

    struct Event
    {
        QNET::NetworkEventType type = QNET::NetworkEventType::Nothing;
        int32_t host = -1;
        uint16_t connection = 0;
        uint8_t channel = 0;
        std::vector<uint8_t> bytes;
        QNET::NetworkError error = QNET::NetworkError::Ok;
    };
    Event Pop()
    {
        Event event;
        std::vector<uint8_t> buffer(65535);
        uint16_t received = 0;
        event.type = manager.PopData(event.host, event.connection, event.channel, buffer.data(),
                                     (uint16_t)buffer.size(), received, event.error);
        if (event.type == QNET::NetworkEventType::DataEvent)
            event.bytes.assign(buffer.begin(), buffer.begin() + received);
        return event;
    }
    /// Steps until an event of that type arrives (other events are skipped).
    Event WaitFor(QNET::NetworkEventType type, int steps = 300)
    {
        for (int i = 0; i < steps; ++i)
        {
            Step();
            Event event;
            while ((event = Pop()).type != QNET::NetworkEventType::Nothing)
                if (event.type == type)
                    return event;
        }
        return Event();
    }

    QNET::NetLibraryManager manager;
};

TEST(QNETLibraryManager, SeventeenthHostIsRefusedAndARemovedHostsIdIsReused)
{
    ManagerFixture fixture;
    const QNETConnectionConfig config = ManagerFixture::Config(0);
    for (int32_t id = 0; id < QNET::kMaxHosts; ++id)
        ASSERT_EQ(id, fixture.Add(config, 1));
    {
        ConsoleCapture capture;
        EXPECT_EQ(-1, fixture.Add(config, 1));
        EXPECT_NE(std::string::npos, capture.Text().find("maximum hosts cannot exceed {16}")) << capture.Text();
    }
    // The reactor takes the hosts on; removing one waits for its confirmation.
    // the manager takes one confirmation per dispatch.
    fixture.Step();
    for (int32_t id = 0; id < QNET::kMaxHosts; ++id)
        EXPECT_TRUE(fixture.manager.DispatchHosts());
    for (int32_t id = 0; id < QNET::kMaxHosts; ++id)
        ASSERT_EQ((uint32_t)QNET::kHostActive, fixture.manager.GetHost(id)->GetIntState()) << id;
    EXPECT_TRUE(fixture.manager.RemoveHost(5));
    EXPECT_EQ(-1, fixture.Add(config, 1)) << "the slot stays taken until the reactor confirms";
    fixture.Step();
    fixture.manager.DispatchHosts();
    EXPECT_EQ(nullptr, fixture.manager.GetHost(5));
    EXPECT_EQ(5, fixture.Add(config, 1));
}

TEST(QNETLibraryManager, RemovingTwiceBeforeTheReactorConfirmsWarnsAndRefuses)
{
    ManagerFixture fixture;
    const int32_t id = fixture.Add(ManagerFixture::Config(0));
    fixture.Step();
    fixture.manager.DispatchHosts();
    ASSERT_EQ((uint32_t)QNET::kHostActive, fixture.manager.GetHost(id)->GetIntState());
    EXPECT_TRUE(fixture.manager.RemoveHost(id));
    ConsoleCapture capture;
    EXPECT_FALSE(fixture.manager.RemoveHost(id));
    EXPECT_NE(std::string::npos,
              capture.Text().find("host id {0} has been already in removed queue, wait for notification please"))
        << capture.Text();
}

TEST(QNETLibraryManager, HostIdChecksTable)
{
    ManagerFixture fixture;
    struct Case
    {
        int32_t hostId;
        const char* line;
    };
    {
        ConsoleCapture capture;
        EXPECT_FALSE(fixture.manager.RemoveHost(0));
        EXPECT_NE(std::string::npos, capture.Text().find("host id out of bound id {0} no host exists"));
    }
    const int32_t id = fixture.Add(ManagerFixture::Config(0));
    ASSERT_EQ(0, id);
    ASSERT_TRUE(fixture.manager.RemoveHost(id)); // add ordered: removal requested
    const Case cases[] = {
        {1, "host id out of bound id {1} max id should be greater 0 and less than {1}"},
        {-1, "host id out of bound id {-1} max id should be greater 0 and less than {1}"},
        {0, "host id {0} has been already deleted"},
        {QNET::kWsHostId, "web socket host doesn't exist"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        EXPECT_EQ(0, fixture.manager.Connect(c.hostId, "127.0.0.1", 9, 0, error)) << c.hostId;
        EXPECT_EQ(QNET::NetworkError::WrongHost, error) << c.hostId;
        EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << c.hostId << ": " << capture.Text();
    }
    ConsoleCapture capture;
    EXPECT_FALSE(fixture.manager.RemoveHost(QNET::kWsHostId));
    EXPECT_NE(std::string::npos, capture.Text().find("web socket host doesn't exist"));
}

TEST(QNETLibraryManager, TwoHostsHoldingEventsAreServedInTurn)
{
    ManagerFixture fixture;
    const QNETConnectionConfig config = ManagerFixture::Config(3);
    const int32_t a = fixture.Add(config);
    const int32_t b = fixture.Add(config);
    const uint16_t ab = fixture.Connect(a, b);
    // b's side of the connection is its first free default connection.
    const uint16_t ba = fixture.manager.GetHost(b)->GetUsrConnection(1)->GetState() ==
                                QNET::ConnectionState::Connected ? 1 : 2;
    const uint8_t message[4] = {1, 2, 3, 4};
    QNET::NetworkError error;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(fixture.manager.Send(a, ab, 0, message, sizeof(message), error));
        ASSERT_TRUE(fixture.manager.Send(b, ba, 0, message, sizeof(message), error));
    }
    for (int i = 0; i < 5; ++i)
        fixture.Step();
    std::vector<int32_t> order;
    ManagerFixture::Event event;
    while ((event = fixture.Pop()).type != QNET::NetworkEventType::Nothing)
        if (event.type == QNET::NetworkEventType::DataEvent)
            order.push_back(event.host);
    ASSERT_EQ(4u, order.size());
    EXPECT_NE(order[0], order[1]);
    EXPECT_NE(order[1], order[2]);
    EXPECT_NE(order[2], order[3]);
}

TEST(QNETLibraryManager, SendSizeChecksAndTheLargestMessageArrivesWhole)
{
    ManagerFixture fixture;
    QNETConnectionConfig config = ManagerFixture::Config(4, 1000);
    const int32_t a = fixture.Add(config);
    const int32_t b = fixture.Add(config);
    const uint16_t ab = fixture.Connect(a, b);
    std::vector<uint8_t> bytes(65530);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 13 + 1);
    struct Case
    {
        uint32_t size;
        QNET::NetworkError error;
        const char* line;
    };
    const Case cases[] = {
        {65528, QNET::NetworkError::MessageTooLong, "Max message size cannot be greater than 65527"},
        {65530, QNET::NetworkError::MessageTooLong, "Max message size cannot be greater than 65527"},
        {0, QNET::NetworkError::BadMessage, "Cannot send message of 0 bytes length"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        EXPECT_FALSE(fixture.manager.Send(a, ab, 0, bytes.data(), c.size, error)) << c.size;
        EXPECT_EQ(c.error, error) << c.size;
        EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << c.size;
    }
    const uint32_t before = fixture.manager.GetCurrentOutgoingMessageAmount();
    QNET::NetworkError error;
    ASSERT_TRUE(fixture.manager.Send(a, ab, 0, bytes.data(), 65527, error));
    EXPECT_LT(before, fixture.manager.GetCurrentOutgoingMessageAmount());
    const ManagerFixture::Event event = fixture.WaitFor(QNET::NetworkEventType::DataEvent);
    ASSERT_EQ(QNET::NetworkEventType::DataEvent, event.type);
    EXPECT_EQ(b, event.host);
    ASSERT_EQ(65527u, event.bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), event.bytes.data(), 65527));
    EXPECT_LT(0u, fixture.manager.GetCurrentIncomingMessageAmount());
    fixture.manager.ResetStatistic();
    EXPECT_EQ(0u, fixture.manager.GetCurrentIncomingMessageAmount());
    EXPECT_EQ(0u, fixture.manager.GetCurrentOutgoingMessageAmount());
}

struct BroadcastFixture : ManagerFixture
{
    static in_addr Loopback()
    {
        in_addr address;
        address.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    BroadcastFixture() : loopback(Loopback()), seam(&loopback), fixture()
    {
        a = fixture.Add(Config(0));
        b = fixture.Add(Config(0));
        fixture.Step();
        fixture.manager.DispatchHosts();
    }
    /// Sets the test list before the manager is built and clears it afterwards.
    struct Seam
    {
        explicit Seam(const in_addr* address) { QNET::SetBroadcastAddressesForTests(address, 1); }
        ~Seam() { QNET::SetBroadcastAddressesForTests(nullptr, 0); }
    };
    bool Start(int32_t key, const char* message, QNET::NetworkError& error)
    {
        return fixture.manager.StartBroadcastDiscovery(a, fixture.Port(b), key, 1, 2, (const uint8_t*)message,
                                                       (uint32_t)std::strlen(message), 100, error);
    }
    in_addr loopback;
    Seam seam;
    ManagerFixture fixture;
    int32_t a = -1;
    int32_t b = -1;
};

TEST(QNETLibraryManager, BroadcastDiscoveryReachesAHostWithMatchingCredentials)
{
    BroadcastFixture test;
    QNET::NetLibraryManager& manager = test.fixture.manager;
    QNET::NetworkError error;
    manager.SetBroadcastCredentials(test.b, 7, 1, 2, error);
    ASSERT_TRUE(test.Start(7, "hello", error));
    EXPECT_TRUE(manager.IsBroadcastDiscoveryRunning());
    EXPECT_FALSE(test.Start(7, "again", error));
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);

    ManagerFixture::Event event = test.fixture.WaitFor(QNET::NetworkEventType::BroadcastEvent);
    ASSERT_EQ(QNET::NetworkEventType::BroadcastEvent, event.type);
    EXPECT_EQ(test.b, event.host);
    char address[64] = {};
    int port = 0;
    manager.GetBroadcastConnectionInfo(test.b, address, sizeof(address), port, error);
    EXPECT_EQ(QNET::NetworkError::Ok, error);
    EXPECT_NE(std::string::npos, std::string(address).find("127.0.0.1")) << address;
    EXPECT_EQ(test.fixture.Port(test.a), port);
    uint8_t message[64] = {};
    int received = 0;
    manager.GetBroadcastConnectionMessage(test.b, message, sizeof(message), received, error);
    EXPECT_EQ("hello", std::string((const char*)message, (size_t)received));

    // Stopped, one cycle later a new start sends the new message.
    manager.StopBroadcastDiscovery();
    test.fixture.Step();
    EXPECT_FALSE(manager.IsBroadcastDiscoveryRunning());
    ASSERT_TRUE(test.Start(7, "second", error));
    event = test.fixture.WaitFor(QNET::NetworkEventType::BroadcastEvent);
    ASSERT_EQ(QNET::NetworkEventType::BroadcastEvent, event.type);
    manager.GetBroadcastConnectionMessage(test.b, message, sizeof(message), received, error);
    EXPECT_EQ("second", std::string((const char*)message, (size_t)received));
}

TEST(QNETLibraryManager, BroadcastWithOtherCredentialsIsDropped)
{
    BroadcastFixture test;
    QNET::NetworkError error;
    test.fixture.manager.SetBroadcastCredentials(test.b, 8, 1, 2, error);
    ConsoleCapture capture;
    ASSERT_TRUE(test.Start(7, "hello", error));
    EXPECT_EQ(QNET::NetworkEventType::Nothing, test.fixture.WaitFor(QNET::NetworkEventType::BroadcastEvent, 30).type);
    EXPECT_NE(std::string::npos, capture.Text().find("incoming broadcast packet has wrong credentials"));
}

TEST(QNETLibraryManager, BroadcastStartRefusals)
{
    BroadcastFixture test;
    struct Case
    {
        int32_t hostId;
        int32_t port;
        int32_t key;
        QNET::NetworkError error;
        const char* line;
    };
    const char* const parameters = "check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, "
                                   "version, subversion < 0xFFFFFFFF";
    const Case cases[] = {
        {0, 65535, 1, QNET::NetworkError::WrongOperation, parameters},
        {0, 0, 1, QNET::NetworkError::WrongOperation, parameters},
        {0, 9000, -1, QNET::NetworkError::WrongOperation, parameters},
        {5, 9000, 1, QNET::NetworkError::WrongHost, "host id out of bound id {5}"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        EXPECT_FALSE(test.fixture.manager.StartBroadcastDiscovery(c.hostId, c.port, c.key, 1, 1, nullptr, 0, 100,
                                                                  error));
        EXPECT_EQ(c.error, error) << c.port << " " << c.key;
        EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << capture.Text();
    }
    std::vector<uint8_t> tooLong(1500 - 49 + 1);
    QNET::NetworkError error;
    EXPECT_FALSE(test.fixture.manager.StartBroadcastDiscovery(0, 9000, 1, 1, 1, tooLong.data(),
                                                              (uint32_t)tooLong.size(), 100, error));
    EXPECT_EQ(QNET::NetworkError::MessageTooLong, error);
    EXPECT_FALSE(test.fixture.manager.IsBroadcastDiscoveryRunning());
    ConsoleCapture capture;
    test.fixture.manager.StopBroadcastDiscovery();
    EXPECT_NE(std::string::npos, capture.Text().find("Broadcasting socket doesn't exist"));
}

TEST(QNETLibraryManager, PacketStatisticsIgnoreOtherDirectionsAndIndexes)
{
    ManagerFixture fixture;
    QNET::NetLibraryManager& manager = fixture.manager;
    manager.SetPacketStat(0, 3, 11, 0);
    manager.SetPacketStat(1, 254, 12, 0);
    manager.SetPacketStat(2, 3, 99, 0);
    manager.SetPacketStat(0, 255, 99, 0);
    EXPECT_EQ(11u, manager.GetCurrentPacketCountIncoming(3));
    EXPECT_EQ(0u, manager.GetCurrentPacketCountOutgoing(3));
    EXPECT_EQ(12u, manager.GetCurrentPacketCountOutgoing(254));
    EXPECT_EQ(0u, manager.GetCurrentPacketCountIncoming(255));
    manager.ClearCurrentPacketCount();
    EXPECT_EQ(0u, manager.GetCurrentPacketCountIncoming(3));
    EXPECT_EQ(0u, manager.GetCurrentPacketCountOutgoing(254));
}

TEST(QNETLibraryManager, NetIOTimeIsTheAveragedCycleInMicroseconds)
{
    s_SteppingSeconds = 0.0;
    QNET::NetLibraryManager manager(ManagerFixture::Profile());
    QNET::SetTimeSourceForTests(&SteppingClock);
    manager.Update();
    manager.Update();
    QNET::SetTimeSourceForTests(nullptr);
    EXPECT_EQ(1950u, manager.GetNetIOTimeuS());
}

TEST(QNETLibraryManager, UpdateOutsideThePollModelWarnsAndStillRuns)
{
    QNETGlobalProfile profile = ManagerFixture::Profile();
    profile.ReactorModel = QNET::kFixedRateReactor;
    profile.ThreadAwakeTimeout = 1;
    QNET::NetLibraryManager manager(profile);
    const uint64_t before = manager.GetReactor().GetCycleCount();
    ConsoleCapture capture;
    manager.Update();
    EXPECT_NE(std::string::npos, capture.Text().find("This function should be called with kPollReactor model only"));
    EXPECT_LT(before, manager.GetReactor().GetCycleCount());
}

TEST(QNETLibraryManager, RefusedSecondWebSocketServerAndSimulation)
{
    ManagerFixture fixture;
    const QNETConnectionConfig config = ManagerFixture::Config(0);
    QNETHostTopology topology(&config, 1);
    struct Case
    {
        const char* name;
        int32_t result;
        int32_t expected;
        const char* line;
    };
    const char* const simulation =
        "network simulation allowed only for editor or developer build or in debug mode only";
    ConsoleCapture capture;
    QNET::NetworkError error = QNET::NetworkError::Ok;
    const Case cases[] = {
        {"web socket without topology", fixture.manager.AddWsHost(nullptr, "127.0.0.1", 0), -1, "topology is not defined"},
        {"first web socket server", fixture.manager.AddWsHost(&topology, "127.0.0.1", 0), QNET::kWsHostId, ""},
        {"second web socket server", fixture.manager.AddWsHost(&topology, "127.0.0.1", 0), -1,
         "web socket server has been already existed"},
        {"simulated host", fixture.manager.AddHost(&topology, "127.0.0.1", 0, 1, 5), -1, simulation},
        {"simulated connect", (int32_t)fixture.manager.ConnectWithSimulator(0, "127.0.0.1", 9, 0, error), 0,
         simulation},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, c.result) << c.name;
        EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << c.name;
    }
    EXPECT_EQ(nullptr, fixture.manager.GetHost(0)) << "a refused simulated host takes no slot";
}

/// Host 0 serves three client hosts connected to it.
struct MulticastFixture : ManagerFixture
{
    explicit MulticastFixture(const QNETConnectionConfig& config)
    {
        server = Add(config, 3);
        for (int i = 0; i < 3; ++i)
        {
            clients[i] = Add(config, 1);
            Connect(clients[i], server);
        }
        for (uint16_t id = 1; id <= 3; ++id)
            EXPECT_EQ((uint32_t)QNET::ConnectionState::Connected,
                      manager.GetHost(server)->GetUsrConnection(id)->GetState());
    }
    uint32_t BuffersInUse() { return manager.GetCommunicationBuses().m_SentMessagesBus.InUse(); }
    int32_t server = -1;
    int32_t clients[3] = {-1, -1, -1};
};

TEST(QNETLibraryManager, MulticastDeliversOnePreparedMessageToEveryConnection)
{
    struct Case
    {
        const char* name;
        uint8_t qos;
        uint16_t fragmentSize;
        uint32_t length;
        uint8_t buffers;
    };
    const Case cases[] = {
        {"unreliable", 0, 500, 300, 1},
        {"reliable fragmented", 4, 100, 1000, 10},
    };
    for (const Case& c : cases)
    {
        MulticastFixture fixture(ManagerFixture::Config(c.qos, c.fragmentSize));
        QNET::NetLibraryManager& manager = fixture.manager;
        std::vector<uint8_t> bytes(c.length);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (uint8_t)(i * 5 + c.qos);
        const uint32_t before = fixture.BuffersInUse();
        QNET::NetworkError error;
        ASSERT_TRUE(manager.StartSendMulticast(fixture.server, 0, bytes.data(), c.length, error)) << c.name;
        QNET::VirtualUserHost& host = *manager.GetHost(fixture.server);
        ASSERT_EQ(c.buffers, host.GetMulticastCount()) << c.name;
        {
            ConsoleCapture capture;
            EXPECT_FALSE(manager.Send(fixture.server, 1, 0, bytes.data(), 4, error));
            EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
            uint16_t connection = 0, received = 0;
            uint8_t channel = 0;
            uint8_t buffer[16];
            EXPECT_EQ(QNET::NetworkEventType::Nothing,
                      manager.PopDataFromHost(fixture.server, connection, channel, buffer, sizeof(buffer), received,
                                              error));
            EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
            EXPECT_NE(std::string::npos, capture.Text().find("Previous multicast sending has not finished yet"));
        }
        for (uint16_t id = 1; id <= 3; ++id)
            EXPECT_TRUE(manager.SendMulticast(fixture.server, id, error)) << c.name << " " << id;
        EXPECT_EQ(4u, host.GetMulticastBuffer(0)->m_RefCount.load()) << "the host's and one per connection";
        EXPECT_TRUE(manager.FinishSendMulticast(fixture.server, error));
        EXPECT_EQ(0, host.GetMulticastCount());

        std::vector<int32_t> receivers;
        for (int step = 0; step < 300 && receivers.size() < 3; ++step)
        {
            fixture.Step();
            ManagerFixture::Event event;
            while ((event = fixture.Pop()).type != QNET::NetworkEventType::Nothing)
                if (event.type == QNET::NetworkEventType::DataEvent)
                {
                    EXPECT_EQ(bytes, event.bytes) << c.name;
                    receivers.push_back(event.host);
                }
        }
        std::sort(receivers.begin(), receivers.end());
        EXPECT_EQ(std::vector<int32_t>(fixture.clients, fixture.clients + 3), receivers) << c.name;
        // Reliable fragments go back once acknowledged.
        for (int step = 0; step < 100 && fixture.BuffersInUse() != before; ++step)
            fixture.Step();
        EXPECT_EQ(before, fixture.BuffersInUse()) << c.name;
    }
}

TEST(QNETLibraryManager, MulticastRefusals)
{
    ManagerFixture fixture;
    QNETConnectionConfig config = ManagerFixture::Config(4, 10);
    QNETConnectionConfig special = ManagerFixture::Config(0);
    QNETHostTopology topology(&config, 2);
    topology.AddSpecialConnectionConfig(special);
    const int32_t id = fixture.manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    ASSERT_EQ(0, id);
    const uint8_t bytes[400] = {};
    QNET::MemoryBufferBus& pool = fixture.manager.GetCommunicationBuses().m_SentMessagesBus;
    struct Case
    {
        const char* name;
        int operation; // 0 start, 1 send to the connection, 2 finish
        uint32_t value; // length or connection id
        QNET::NetworkError error;
        const char* line;
    };
    const Case cases[] = {
        {"finish with nothing prepared", 2, 0, QNET::NetworkError::WrongOperation, "No Multicast operation was invoked"},
        {"nothing prepared", 1, 2, QNET::NetworkError::WrongOperation,
         "No multicast/brodacst messages were initialized"},
        {"connection 0", 1, 0, QNET::NetworkError::WrongConnection,
         "Only default connection can be used for multicast or broadcast sending"},
        {"special configuration", 1, 1, QNET::NetworkError::WrongConnection,
         "Only default connection can be used for multicast or broadcast sending"},
        {"beyond the table", 1, 4, QNET::NetworkError::WrongConnection, "Connection Id is too large"},
        {"40 fragments", 0, 400, QNET::NetworkError::NoResources, "no free events for long message"},
        {"longer than a packet", 0, 1500, QNET::NetworkError::MessageTooLong,
         "Multicast message is too long, maximum message length should be less then {1472}"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        const uint32_t before = pool.InUse();
        QNET::NetworkError error = QNET::NetworkError::Ok;
        std::vector<uint8_t> message(c.operation == 0 ? c.value : 1);
        const bool result =
            c.operation == 0   ? fixture.manager.StartSendMulticast(id, 0, message.data(), c.value, error)
            : c.operation == 1 ? fixture.manager.SendMulticast(id, (uint16_t)c.value, error)
                               : fixture.manager.FinishSendMulticast(id, error);
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
        EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << c.name << ": " << capture.Text();
        EXPECT_EQ(before, pool.InUse()) << c.name;
    }
    ConsoleCapture capture;
    QNET::NetworkError error;
    ASSERT_TRUE(fixture.manager.StartSendMulticast(id, 0, bytes, 20, error));
    EXPECT_FALSE(fixture.manager.SendMulticast(id, 2, error));
    EXPECT_EQ(QNET::NetworkError::WrongConnection, error);
    EXPECT_NE(std::string::npos, capture.Text().find("Attempt to send to not connected connection"));
    EXPECT_FALSE(fixture.manager.StartSendMulticast(id, 1, bytes, 20, error));
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    EXPECT_TRUE(fixture.manager.FinishSendMulticast(id, error));
    EXPECT_FALSE(fixture.manager.StartSendMulticast(id, 1, bytes, 20, error));
    EXPECT_EQ(QNET::NetworkError::WrongChannel, error);
    EXPECT_NE(std::string::npos, capture.Text().find("Channel not exist"));
}

TEST(QNETLibraryManager, HostsRunByTheirOwnUpdateConnectAndDeliver)
{
    // The reactor never runs here: each host receives and sends in its own Update.
    ManagerFixture fixture;
    const QNETConnectionConfig config = ManagerFixture::Config(3);
    const int32_t a = fixture.Add(config, 1);
    const int32_t b = fixture.Add(config, 1);
    QNET::Host* hosts[2] = {fixture.manager.GetHost(a)->GetHost(), fixture.manager.GetHost(b)->GetHost()};
    QNET::NetworkError error;
    const uint16_t ab = fixture.manager.Connect(a, "127.0.0.1", fixture.Port(b), 0, error);
    ASSERT_NE(0, ab);
    const uint8_t message[3] = {7, 8, 9};
    bool sent = false;
    std::vector<uint8_t> received;
    for (int step = 0; step < 200 && received.empty(); ++step)
    {
        s_ManagerSeconds += 0.011;
        for (QNET::Host* host : hosts)
            host->Update();
        for (int32_t id : {a, b})
        {
            uint16_t connection = 0, size = 0;
            uint8_t channel = 0;
            uint8_t buffer[64];
            const QNET::NetworkEventType type =
                fixture.manager.PopDataFromHost(id, connection, channel, buffer, sizeof(buffer), size, error);
            if (type == QNET::NetworkEventType::DataEvent && id == b)
                received.assign(buffer, buffer + size);
        }
        if (!sent && fixture.manager.GetHost(a)->GetUsrConnection(ab)->GetState() == QNET::ConnectionState::Connected)
            sent = fixture.manager.Send(a, ab, 0, message, sizeof(message), error);
    }
    EXPECT_EQ(0u, fixture.manager.GetReactor().GetCycleCount());
    EXPECT_EQ(std::vector<uint8_t>(message, message + 3), received);
}

/// The connect request a host's connection sends, byte for byte: what a forger copies off the wire.
std::vector<uint8_t> CopyOfConnectRequest(QNET::NetLibraryManager& manager, int32_t hostId, uint16_t connectionId)
{
    const QNET::NetConnection& connection = *manager.GetHost(hostId)->GetHost()->GetConnection(connectionId);
    QNET::ConnectRequest request;
    request.header.packetId = connection.m_PacketId;
    request.header.sessionId = connection.m_SessionId;
    request.header.senderConnectionId = connection.m_ConnectionId;
    request.checksum = connection.m_Config->m_CRC32;
    std::vector<uint8_t> bytes(QNET::kConnectRequestRelaySize);
    bytes.resize(QNET::WriteConnectRequest(bytes.data(), bytes.size(), request, false));
    return bytes;
}

TEST(QNETLibraryManager, CopiesOfConnectRequestsFromNewPortsTakeNoSlotAndRealClientsStillConnect)
{
    ManagerFixture fixture;
    const QNETConnectionConfig config = ManagerFixture::Config(3);
    const int32_t server = fixture.Add(config, 4);
    const int32_t clients[3] = {fixture.Add(config, 1), fixture.Add(config, 1), fixture.Add(config, 1)};
    sockaddr_in target;
    PrepareUDPAddress("127.0.0.1", fixture.Port(server), &target, sizeof(target), AF_INET);
    std::vector<std::unique_ptr<UdpSocket>> forgers;
    for (int i = 0; i < 40; ++i)
    {
        int family = 0;
        forgers.emplace_back(new UdpSocket(CreateUdpSocket("127.0.0.1", 0, &family)));
    }

    int serverConnects = 0, serverDisconnects = 0, clientConnects = 0;
    std::vector<uint16_t> announced;
    auto popAll = [&] {
        ManagerFixture::Event event;
        while ((event = fixture.Pop()).type != QNET::NetworkEventType::Nothing)
        {
            if (event.host == server && event.type == QNET::NetworkEventType::ConnectEvent)
            {
                ++serverConnects;
                announced.push_back(event.connection);
            }
            else if (event.host == server && event.type == QNET::NetworkEventType::DisconnectEvent)
            {
                ++serverDisconnects;
                EXPECT_NE(announced.end(), std::find(announced.begin(), announced.end(), event.connection))
                    << "a disconnect event for connection " << event.connection << ", which never connected";
            }
            else if (event.type == QNET::NetworkEventType::ConnectEvent)
                ++clientConnects;
        }
    };
    // Each client's request is copied as soon as it is on the wire, and sent again from 40 new
    // ports, 5 times each, while the handshakes run.
    for (int32_t client : clients)
    {
        QNET::NetworkError error;
        const uint16_t id = fixture.manager.Connect(client, "127.0.0.1", fixture.Port(server), 0, error);
        ASSERT_EQ(1, id);
        fixture.Step();
        const std::vector<uint8_t> copy = CopyOfConnectRequest(fixture.manager, client, id);
        for (int round = 0; round < 5; ++round)
        {
            for (const std::unique_ptr<UdpSocket>& forger : forgers)
                ASSERT_TRUE(forger->Send(copy.data(), copy.size(), reinterpret_cast<const sockaddr*>(&target),
                                         sizeof(target)));
            fixture.Step();
            popAll();
        }
    }
    // Long enough for every connection that its peer never answers to time out.
    for (int i = 0; i < 400; ++i)
    {
        fixture.Step();
        popAll();
    }
    EXPECT_EQ(3, clientConnects);
    EXPECT_EQ(3, serverConnects);
    EXPECT_EQ(0, serverDisconnects);
    int connected = 0;
    for (uint16_t id = 1; id <= 4; ++id)
    {
        const uint32_t state = fixture.manager.GetHost(server)->GetUsrConnection(id)->GetState();
        connected += state == QNET::ConnectionState::Connected;
        EXPECT_TRUE(state == QNET::ConnectionState::Connected || state == QNET::ConnectionState::Free) << id;
    }
    EXPECT_EQ(3, connected);
}

TEST(QNETLibraryManager, AConnectionThatClosesBeforeItsConnectEventIsTakenEndsUnseen)
{
    ManagerFixture fixture;
    const QNETConnectionConfig config = ManagerFixture::Config(3);
    const int32_t server = fixture.Add(config, 2);
    const int32_t client = fixture.Add(config, 1);
    QNET::NetworkError error;
    const uint16_t id = fixture.manager.Connect(client, "127.0.0.1", fixture.Port(server), 0, error);
    ASSERT_NE(0, id);
    auto popClient = [&] {
        uint16_t connection = 0, size = 0;
        uint8_t channel = 0, byte = 0;
        QNET::NetworkError popped = QNET::NetworkError::Ok;
        return fixture.manager.PopDataFromHost(client, connection, channel, &byte, 1, size, popped);
    };
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i)
    {
        fixture.Step();
        connected = popClient() == QNET::NetworkEventType::ConnectEvent;
    }
    ASSERT_TRUE(connected);
    // The client leaves while the server's game has not looked at its events yet.
    ASSERT_TRUE(fixture.manager.Disconnect(client, id, error));
    QNET::UsrConnection* accepted = fixture.manager.GetHost(server)->GetUsrConnection(1);
    for (int i = 0; i < 50 && accepted->GetState() != QNET::ConnectionState::DisconnectPending; ++i)
    {
        fixture.Step();
        popClient();
    }
    ASSERT_EQ(QNET::ConnectionState::DisconnectPending, accepted->GetState());
    uint16_t connection = 0, size = 0;
    uint8_t channel = 0, byte = 0;
    QNET::NetworkError popped = QNET::NetworkError::Ok;
    EXPECT_EQ(QNET::NetworkEventType::Nothing,
              fixture.manager.PopDataFromHost(server, connection, channel, &byte, 1, size, popped));
    EXPECT_EQ(QNET::ConnectionState::Free, accepted->GetState());
}
}
