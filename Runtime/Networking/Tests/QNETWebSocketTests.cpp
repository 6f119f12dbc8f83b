// The WebSocket host in a poll-model library manager on 127.0.0.1, against a
// small client in the test (the upgrade with protocol "orvelgame", masked
// frames, pings answered when asked): connections and their ids, frames both
// ways, disconnects, too-small buffers, frames in pieces, a stalled reader,
// ping timeouts on the injected clock, the manager's WebSocket operations.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"
#include "Runtime/Networking/Tests/QNETWsTestClient.h"
#include "Tests/Support/WithoutSystemLibrary.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;
using qnettests::FreeTcpPort;
using qnettests::TestWsClient;

// The injected time in seconds that every fixture installs as the library's time source. It is
// shared by the tests in this file and never set back, so a test may rely on differences in time
// but not on its absolute value. Only Step and the one loop that advances it by hand move it, so
// ping and disconnect timeouts depend on the number of cycles run, not on how fast the machine is.
double s_WsSeconds = 1.0;
double WsClock() { return s_WsSeconds; }

// Owns a manager with one WebSocket host and drives it from the test thread. A test creates
// clients, calls Step or StepUntil to let host and clients exchange bytes, and takes the results
// out with Pop or WaitFor. Nothing moves between those calls, so the state a test inspects cannot
// change under it.
struct WsFixture
{
    // The connection count includes id 0, which is never given to a client: the default of 4
    // leaves ids 1 to 3, and a count of 2 leaves only id 1. The timeouts are in milliseconds of
    // injected time.
    explicit WsFixture(uint16_t connections = 4, uint16_t receivedPool = 1024, uint16_t maxPacketSize = 2000,
                       uint32_t pingTimeout = 500, uint32_t disconnectTimeout = 2000)
        : manager(Profile(maxPacketSize))
    {
        // The clock goes in before the host is added, so the host never sees a mix of real and
        // injected time.
        QNET::SetTimeSourceForTests(&WsClock);
        port = FreeTcpPort();
        config.PingTimeout = pingTimeout;
        config.DisconnectTimeout = disconnectTimeout;
        QNETHostTopology topology(&config, connections);
        topology.ReceivedPoolSize = receivedPool;
        hostId = manager.AddWsHost(&topology, "127.0.0.1", port);
    }
    // The destructor body runs before the members are destroyed, so the injected clock is already
    // uninstalled when the manager goes away.
    ~WsFixture() { QNET::SetTimeSourceForTests(nullptr); }

    // Static, because the constructor needs it to initialise the manager and because tests that
    // build their own manager use it without a fixture. With the poll reactor, work is done inside
    // manager.Update(), which is what makes the cycles countable.
    static QNETGlobalProfile Profile(uint16_t maxPacketSize)
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = QNET::kPollReactor;
        profile.ThreadAwakeTimeout = 1;
        profile.MaxPacketSize = maxPacketSize;
        return profile;
    }
    QNET::VirtualWsUserHost* Host() { return manager.GetWsHost(); }

    /// One reactor cycle (the clock moved on by ms), then every client pumped.
    void Step(std::vector<TestWsClient*> clients = {}, double ms = 1.0)
    {
        // Passing 0 for ms runs a cycle with the clock standing still, so that no timeout can
        // expire however many cycles a test needs.
        s_WsSeconds += ms / 1000.0;
        manager.Update();
        for (TestWsClient* client : clients)
        {
            // A client with m_Reading off is not pumped at all: what the host sends to it stays in
            // the socket buffers until they are full, which is how the tests create a stalled
            // reader.
            if (client->m_Reading)
                client->Pump();
        }
    }
    // Checks the condition before each cycle, so one that already holds costs no time, and once
    // more after the last. The defaults allow 3000 cycles of 1 ms, which is 3 s of injected time
    // and more than the 2 s disconnect timeout. A client that has to stay connected through a long
    // wait must therefore be in the list, or nobody answers its pings.
    template <typename Done>
    bool StepUntil(std::vector<TestWsClient*> clients, Done done, int steps = 3000, double ms = 1.0)
    {
        for (int i = 0; i < steps; ++i)
        {
            if (done())
                return true;
            Step(clients, ms);
            // A short real pause, since the loopback sockets need real time to deliver, whatever
            // the injected clock says.
            usleep(100);
        }
        return done();
    }

    // One result of PopData. The defaults describe "nothing came", which is also what WaitFor
    // returns when it runs out of steps, so tests check the type or a field that differs from its
    // default.
    struct Event
    {
        QNET::NetworkEventType type = QNET::NetworkEventType::Nothing;
        int32_t host = -1;
        uint16_t connection = 0;
        uint8_t channel = 0;
        uint16_t size = 0;
        std::vector<uint8_t> bytes;
        QNET::NetworkError error = QNET::NetworkError::Ok;
    };
    // Takes one event from the manager, offering a buffer of exactly bufferSize bytes so a test
    // can make it too small. The event's size is filled in even when the call reports an error.
    Event Pop(uint16_t bufferSize = 16384)
    {
        Event event;
        std::vector<uint8_t> buffer(bufferSize);
        event.type = manager.PopData(event.host, event.connection, event.channel, buffer.data(), bufferSize,
                                     event.size, event.error);
        // Bytes are copied only on success. With MessageTooLong, size is the length the message
        // needs, larger than the buffer, and assigning that range would read past its end.
        if (event.type == QNET::NetworkEventType::DataEvent && event.error == QNET::NetworkError::Ok)
            event.bytes.assign(buffer.begin(), buffer.begin() + event.size);
        return event;
    }
    /// Steps until an event of the type comes (others are kept in order in skipped).
    Event WaitFor(std::vector<TestWsClient*> clients, QNET::NetworkEventType type, int steps = 3000)
    {
        Event found;
        StepUntil(clients, [&] {
            Event event;
            // Empties the queue in every cycle, so an event that waits behind others is found in
            // the cycle it arrives.
            while ((event = Pop()).type != QNET::NetworkEventType::Nothing)
            {
                if (event.type == type)
                {
                    // Returning here leaves later events in the manager's queue, where the next
                    // Pop or WaitFor finds them.
                    found = event;
                    return true;
                }
                skipped.push_back(event);
            }
            return false;
        }, steps);
        return found;
    }
    /// A client whose upgrade was answered and whose connect event was popped; its id.
    uint16_t Accept(TestWsClient& client, std::vector<TestWsClient*> others = {})
    {
        others.push_back(&client);
        const Event event = WaitFor(others, QNET::NetworkEventType::ConnectEvent);
        StepUntil(others, [&] { return client.Upgraded(); });
        return event.connection;
    }

    // Declared before the manager and so destroyed after it: the topology refers to this object by
    // pointer, and it stays valid for as long as the manager lives.
    QNETConnectionConfig config;
    QNET::NetLibraryManager manager;
    uint16_t port = 0;
    int32_t hostId = -1;
    // Collects what WaitFor passed over during the whole test. It is never cleared, so checking
    // that it is empty, or free of data events, covers every WaitFor call made so far.
    std::vector<Event> skipped;
};

// A counting pattern that wraps at 256: WsBytes(10, 1) is 1 to 10, and with first = 9 the value 0
// comes at index 247. Lost, repeated or shifted bytes show up as a mismatch, and different first
// values tell messages apart.
std::vector<uint8_t> WsBytes(size_t count, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (uint8_t)(first + i);
    return bytes;
}
} // namespace

TEST(QNETWebSocketHost, FramesCarryTheChannelInTheirFirstByteBothWays)
{
    WsFixture fixture;
    ASSERT_EQ(QNET::kWsHostId, fixture.hostId);
    TestWsClient client(fixture.port);
    const uint16_t id = fixture.Accept(client);
    ASSERT_EQ(1, id);
    EXPECT_TRUE(client.Upgraded()) << client.m_Status;

    // The frame on the wire holds 11 bytes, the channel 3 and then the values 1 to 10. The event
    // must give the channel separately and only the 10 payload bytes.
    client.SendMessage(3, WsBytes(10, 1));
    const WsFixture::Event data = fixture.WaitFor({&client}, QNET::NetworkEventType::DataEvent);
    EXPECT_EQ(QNET::kWsHostId, data.host);
    EXPECT_EQ(id, data.connection);
    EXPECT_EQ(3, data.channel);
    EXPECT_EQ(WsBytes(10, 1), data.bytes);

    QNET::NetworkError error;
    const std::vector<uint8_t> message = WsBytes(7, 40);
    ASSERT_TRUE(fixture.manager.Send(QNET::kWsHostId, id, 5, message.data(), 7, error));
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return !client.m_Binary.empty(); }));
    // The other direction: 7 bytes sent on channel 5 reach the client as a frame of 8 bytes that
    // starts with 5.
    std::vector<uint8_t> expected(1, 5);
    expected.insert(expected.end(), message.begin(), message.end());
    EXPECT_EQ(expected, client.m_Binary[0]);

    // An empty frame gives no event.
    client.SendFrame(2, {});
    // A message sent after the empty frame shows that the empty one was passed over: had it
    // produced a data event, WaitFor would have returned that one first, and any other kind of
    // event would be in skipped.
    client.SendMessage(1, WsBytes(2));
    const WsFixture::Event next = fixture.WaitFor({&client}, QNET::NetworkEventType::DataEvent);
    EXPECT_EQ(1, next.channel);
    EXPECT_EQ(WsBytes(2), next.bytes);
    EXPECT_TRUE(fixture.skipped.empty());
}

TEST(QNETWebSocketHost, ConnectionIdsAreHandedOutOnceAndComeBackAfterTheDisconnectEvent)
{
    WsFixture fixture;
    TestWsClient a(fixture.port);
    EXPECT_EQ(1, fixture.Accept(a));
    TestWsClient b(fixture.port);
    EXPECT_EQ(2, fixture.Accept(b, {&a}));
    TestWsClient c(fixture.port);
    EXPECT_EQ(3, fixture.Accept(c, {&a, &b}));

    // No id left: closed at once, and the main thread hears nothing of it.
    TestWsClient d(fixture.port);
    EXPECT_TRUE(fixture.StepUntil({&a, &b, &c, &d}, [&] { return d.Closed(); }));
    // Some more cycles after the refusal, so that an event posted late for the fourth client would
    // be in the queue when it is checked.
    for (int i = 0; i < 20; ++i)
        fixture.Step({&a, &b, &c});
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);

    b.Close();
    // WaitFor pops the disconnect event, and that pop is what gives id 2 back. The next client
    // must then receive 2, the only free id, while 1 and 3 are still held.
    const WsFixture::Event gone = fixture.WaitFor({&a, &c}, QNET::NetworkEventType::DisconnectEvent);
    EXPECT_EQ(2, gone.connection);
    EXPECT_EQ(QNET::NetworkError::Ok, gone.error);
    TestWsClient e(fixture.port);
    EXPECT_EQ(2, fixture.Accept(e, {&a, &c}));
}

TEST(QNETWebSocketHost, DisconnectClosesAConnectedClientOnly)
{
    WsFixture fixture;
    QNET::NetworkError error;
    TestWsClient client(fixture.port);
    // Established but its connect event not yet popped: still ConnectPending.
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return client.Upgraded(); }));
    EXPECT_EQ(QNET::ConnectionState::ConnectPending, fixture.Host()->GetConnectionState(1));
    EXPECT_FALSE(fixture.manager.Disconnect(QNET::kWsHostId, 1, error));
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    EXPECT_EQ(1, fixture.WaitFor({&client}, QNET::NetworkEventType::ConnectEvent).connection);

    // The two ids just outside the valid range: 0 is never handed out, and 4 is one past the last
    // id of a host made for 4 connections.
    for (uint16_t wrong : {(uint16_t)0, (uint16_t)4})
    {
        EXPECT_FALSE(fixture.manager.Disconnect(QNET::kWsHostId, wrong, error)) << wrong;
        EXPECT_EQ(QNET::NetworkError::WrongConnection, error) << wrong;
    }
    ASSERT_TRUE(fixture.manager.Disconnect(QNET::kWsHostId, 1, error));
    // No cycle has run since the first request, so this second call is refused on the state the
    // first one left behind, before the socket is closed.
    EXPECT_FALSE(fixture.manager.Disconnect(QNET::kWsHostId, 1, error)) << "already requested";
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    const WsFixture::Event gone = fixture.WaitFor({&client}, QNET::NetworkEventType::DisconnectEvent);
    EXPECT_EQ(1, gone.connection);
    EXPECT_EQ(QNET::NetworkError::Ok, gone.error);
    EXPECT_TRUE(fixture.StepUntil({&client}, [&] { return client.Closed(); }));
    // One disconnect gives one event: neither the refused second request nor the closing of the
    // socket adds another.
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
}

TEST(QNETWebSocketHost, ATooSmallBufferKeepsTheMessageForTheNextCall)
{
    WsFixture fixture;
    TestWsClient client(fixture.port);
    fixture.Accept(client);
    client.SendMessage(0, WsBytes(10));
    WsFixture::Event event;
    // A 9-byte buffer against a 10-byte payload. The call reports a data event with MessageTooLong
    // and the needed size, 10, so a caller can allocate that much and ask again.
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return (event = fixture.Pop(9)).type != QNET::NetworkEventType::Nothing; }));
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, event.type);
    EXPECT_EQ(QNET::NetworkError::MessageTooLong, event.error);
    EXPECT_EQ(10, event.size);
    // The same message comes out of the second call complete, and the Nothing further down shows
    // it was then removed and not delivered twice.
    event = fixture.Pop(16);
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, event.type);
    EXPECT_EQ(QNET::NetworkError::Ok, event.error);
    EXPECT_EQ(WsBytes(10), event.bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop(16).type);
}

TEST(QNETWebSocketHost, AFrameLongerThanTheLibrarysReceiveBufferArrivesAsOneMessage)
{
    // A packet size of 8000 gives room for the frame of 5000 bytes, the channel byte and 4999 of
    // payload, although the library hands it over in several pieces that the host has to join.
    WsFixture fixture(4, 1024, 8000);
    TestWsClient client(fixture.port);
    fixture.Accept(client);
    const std::vector<uint8_t> message = WsBytes(4999, 9);
    client.SendMessage(6, message);
    const WsFixture::Event event = fixture.WaitFor({&client}, QNET::NetworkEventType::DataEvent);
    EXPECT_EQ(6, event.channel);
    EXPECT_EQ(message, event.bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);

    // One that does not fit a library buffer is dropped; the connection stays.
    ConsoleCapture capture;
    // With its channel byte this frame is 8001 bytes long, one more than MaxPacketSize. The small
    // message behind it arrives only if the host skips all the pieces of the dropped frame and
    // then starts afresh on the same connection.
    client.SendMessage(1, WsBytes(8000));
    client.SendMessage(2, WsBytes(3));
    const WsFixture::Event after = fixture.WaitFor({&client}, QNET::NetworkEventType::DataEvent);
    EXPECT_EQ(2, after.channel);
    EXPECT_NE(std::string::npos, capture.Text().find("WebSocket frame of connection {1} dropped"));
}

TEST(QNETWebSocketHost, FramesToAStalledReaderArriveWholeAndInOrderOnceItReads)
{
    WsFixture fixture;
    TestWsClient client(fixture.port);
    const uint16_t id = fixture.Accept(client);
    const uint32_t count = 8000;
    std::vector<uint8_t> message(1000);
    QNET::NetworkError error;
    client.m_Reading = false;
    uint32_t sent = 0;
    // Sent as fast as the host takes them; the client reads nothing for the
    // first 5000 cycles (the host's queues fill and refuse), then everything.
    // The injected clock stands still: a client that reads nothing answers no ping either.
    for (int steps = 0; client.m_Binary.size() < count && steps < 100000; ++steps)
    {
        // Sends until the host refuses. A refused message keeps its number, as sent is raised only
        // after success, and it is tried again in the next cycle. The numbers the client receives
        // must therefore be 0 to 7999 without gaps or repeats.
        while (sent < count)
        {
            std::memcpy(message.data(), &sent, sizeof(sent));
            if (!fixture.manager.Send(QNET::kWsHostId, id, 0, message.data(), (uint32_t)message.size(), error))
                break;
            ++sent;
        }
        if (steps == 5000)
        {
            // Having sent fewer than count means the inner loop ended at a refused Send, so error
            // holds the reason for that refusal. NoResources tells the caller to try later; the
            // connection itself is still good.
            EXPECT_LT(sent, count) << "the host took every frame while nothing was read";
            EXPECT_EQ(QNET::NetworkError::NoResources, error);
            client.m_Reading = true;
        }
        fixture.Step({&client}, 0.0);
    }
    ASSERT_EQ(count, client.m_Binary.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t number = 0;
        // Each frame must be 1001 bytes, the 1000 of the message and the channel byte. The number
        // sits behind that byte, hence the offset of 1 in the copy below.
        ASSERT_EQ(1001u, client.m_Binary[i].size()) << i;
        std::memcpy(&number, client.m_Binary[i].data() + 1, sizeof(number));
        ASSERT_EQ(i, number);
    }
    // Every buffer taken for a sent message must be back in the pool once its frame is out. A
    // frame that kept its buffer would slowly use up the pool for all connections.
    const QNET::MemoryBufferBus& pool = fixture.manager.GetCommunicationBuses().m_SentMessagesBus;
    EXPECT_EQ(0u, pool.InUse());
}

TEST(QNETWebSocketHost, ABurstOfMessagesOfEverySizeGoesOutAsOneFramePerMessageInOrder)
{
    WsFixture fixture;
    TestWsClient client(fixture.port);
    const uint16_t id = fixture.Accept(client);
    // Lengths around the room a buffer leaves for the library's frame header, and small ones.
    std::vector<std::vector<uint8_t>> expected;
    QNET::NetworkError error;
    // All 300 messages are queued before a single cycle runs, so the host finds a long queue to
    // write out. The 7 lengths and 5 channels have no common factor, so every pairing occurs
    // within 35 messages. The longest, 1999, makes a frame of exactly 2000 bytes with its channel.
    for (uint32_t i = 0; i < 300; ++i)
    {
        const size_t lengths[] = {1, 17, 1982, 1983, 1984, 1999, 100};
        const size_t length = lengths[i % 7];
        std::vector<uint8_t> message = WsBytes(length, (uint8_t)i);
        const uint8_t channel = (uint8_t)(i % 5);
        ASSERT_TRUE(fixture.manager.Send(QNET::kWsHostId, id, channel, message.data(), (uint32_t)length, error)) << i;
        // The channel is put in front only after Send was given the plain payload, so expected
        // holds the frame as the client should see it.
        message.insert(message.begin(), channel);
        expected.push_back(message);
    }
    // Waits on >= so that extra frames do not run into the step limit; the comparison below then
    // fails on them. A message split over two frames, or two joined into one, fails there too.
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return client.m_Binary.size() >= expected.size(); }));
    EXPECT_EQ(expected, client.m_Binary);
    EXPECT_EQ(0u, fixture.manager.GetCommunicationBuses().m_SentMessagesBus.InUse());
}

TEST(QNETWebSocketHost, ASilentClientIsDroppedAfterTheDisconnectTimeoutAnAnsweringOneStays)
{
    WsFixture fixture;
    TestWsClient answering(fixture.port);
    fixture.Accept(answering);
    TestWsClient silent(fixture.port);
    fixture.Accept(silent, {&answering});
    // Switched off only after both clients are accepted. The silent client is still pumped and
    // reads normally, so the missing pongs are the only difference between the two.
    silent.m_AnswerPings = false;
    // 2.5 s of injected time at 10 ms a cycle: the silent one goes, the other stays.
    const WsFixture::Event gone = [&] {
        // WaitFor has no way to set the time per cycle, so its loop is repeated here with 250
        // cycles of 10 ms. That is enough for the 2000 ms disconnect timeout to run out once.
        WsFixture::Event found;
        fixture.StepUntil({&answering, &silent}, [&] {
            WsFixture::Event event;
            while ((event = fixture.Pop()).type != QNET::NetworkEventType::Nothing)
            {
                if (event.type == QNET::NetworkEventType::DisconnectEvent)
                    found = event;
            }
            return found.type == QNET::NetworkEventType::DisconnectEvent;
        }, 250, 10.0);
        return found;
    }();
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, gone.type);
    EXPECT_EQ(2, gone.connection);
    EXPECT_GT(answering.m_Pings, 0);
    // Another 20 s of injected time, ten times the disconnect timeout: each answered ping has to
    // renew the connection, not merely postpone its end once.
    for (int i = 0; i < 2000; ++i)
        fixture.Step({&answering}, 10.0);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
    EXPECT_EQ(QNET::ConnectionState::Connected, fixture.Host()->GetConnectionState(1));
}

TEST(QNETWebSocketHost, EventsRunningOutDropFramesAndClosesWithoutLosingTheId)
{
    // Two connections leave a single id, 1, and the pool holds 2 events, so both shortages are
    // reached with one client and a few frames.
    WsFixture fixture(2, 2);
    TestWsClient client(fixture.port);
    ASSERT_EQ(1, fixture.Accept(client));
    ConsoleCapture capture;
    // Three frames, nothing popped: the pool of 2 (plus one) is used up.
    for (uint8_t i = 0; i < 4; ++i)
        client.SendMessage(i, WsBytes(4));
    fixture.StepUntil({&client}, [&] { return capture.Text().find("No free events for incoming message") != std::string::npos; });
    EXPECT_NE(std::string::npos, capture.Text().find("No free events for incoming message"));
    client.Close();
    // With no event to be had, the main thread cannot be told of the close. The host logs that and
    // frees the id at once, because no pop of a disconnect event will ever come to release it.
    fixture.StepUntil({}, [&] { return capture.Text().find("No free events for disconnection events") != std::string::npos; });
    EXPECT_NE(std::string::npos, capture.Text().find("No free events for disconnection events"));
    EXPECT_EQ(QNET::ConnectionState::Free, fixture.Host()->GetConnectionState(1));
    // Popping hands back both the events and the buffers of the messages that did get in, so
    // afterwards neither pool may have anything in use.
    while (fixture.Pop().type != QNET::NetworkEventType::Nothing)
    {
    }
    EXPECT_EQ(0u, fixture.Host()->GetReceivedEventBus().InUse());
    EXPECT_EQ(0u, fixture.manager.GetCommunicationBuses().m_ReceivedMessagesBus.InUse());
    TestWsClient again(fixture.port);
    EXPECT_EQ(1, fixture.Accept(again)) << "the freed id is handed out again";
}

TEST(QNETWebSocketHost, TheManagerKeepsOneWebSocketHostAndRemovesIt)
{
    WsFixture fixture;
    ASSERT_EQ(QNET::kWsHostId, fixture.hostId);
    QNETHostTopology topology(&fixture.config, 4);
    {
        // The inner scope ends this capture right after the check, so the rest of the test logs as
        // usual.
        ConsoleCapture capture;
        EXPECT_EQ(-1, fixture.manager.AddWsHost(&topology, "127.0.0.1", FreeTcpPort()));
        EXPECT_NE(std::string::npos, capture.Text().find("web socket server has been already existed"));
    }
    QNET::NetworkError error;
    // The WebSocket host only accepts connections. An attempt to connect out through it is
    // answered with connection 0 and WrongHost.
    EXPECT_EQ(0, fixture.manager.Connect(QNET::kWsHostId, "127.0.0.1", 9, 0, error));
    EXPECT_EQ(QNET::NetworkError::WrongHost, error);
    char address[64];
    int port = 0;
    uint64_t network = 0;
    uint16_t node = 0;
    fixture.manager.GetConnectionInfo(QNET::kWsHostId, 1, address, sizeof(address), port, network, node, error);
    EXPECT_EQ(QNET::NetworkError::WrongOperation, error);
    EXPECT_TRUE(fixture.manager.CheckHost(QNET::kWsHostId));

    // The WebSocket host's events come before a UDP host's.
    QNETConnectionConfig udp;
    udp.AddChannel(0);
    QNETHostTopology udpTopology(&udp, 2);
    const int32_t a = fixture.manager.AddHost(&udpTopology, "127.0.0.1", 0, 0, 0);
    const int32_t b = fixture.manager.AddHost(&udpTopology, "127.0.0.1", 0, 0, 0);
    ASSERT_GE(b, 0);
    fixture.manager.Connect(a, "127.0.0.1", GetSocketPort(fixture.manager.GetHost(b)->GetHost()->GetSocketDescriptor()),
                            0, error);
    TestWsClient client(fixture.port);
    // The client is waited for without popping, which leaves its connect event in the queue for
    // the comparison of order below.
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return client.Upgraded(); }));
    // 50 cycles of 11 ms are 550 ms of injected time, in which the UDP connection from a to b can
    // make progress too. The client is pumped throughout, so it can answer a ping that falls due
    // at 500 ms.
    for (int i = 0; i < 50; ++i)
        fixture.Step({&client}, 11.0);
    const WsFixture::Event first = fixture.Pop();
    EXPECT_EQ(QNET::kWsHostId, first.host);
    EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, first.type);

    EXPECT_TRUE(fixture.manager.RemoveHost(QNET::kWsHostId));
    EXPECT_EQ(nullptr, fixture.manager.GetWsHost());
    // Removing the host has to close its client sockets as well, and the manager must then accept
    // a new WebSocket host, as the next line checks.
    EXPECT_TRUE(fixture.StepUntil({&client}, [&] { return client.Closed(); }));
    EXPECT_EQ(QNET::kWsHostId, fixture.manager.AddWsHost(&topology, "127.0.0.1", FreeTcpPort()));
}

TEST(QNETWebSocketHost, APortInUseMakesNoHost)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    // The port is left at zero, so bind picks a free one and getsockname reads it back. The
    // listener stays open during AddWsHost, which makes sure the port really is taken.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 1));
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    QNET::NetLibraryManager manager(WsFixture::Profile(2000));
    QNETConnectionConfig config;
    QNETHostTopology topology(&config, 4);
    ConsoleCapture capture;
    EXPECT_EQ(-1, manager.AddWsHost(&topology, "127.0.0.1", ntohs(address.sin_port)));
    const std::string text = capture.Text();
    EXPECT_NE(std::string::npos, text.find("libwebsocket init failed")) << text;
    EXPECT_NE(std::string::npos, text.find("Cannot initialize web socket server")) << text;
    EXPECT_EQ(nullptr, manager.GetWsHost());
    close(listener);
}

TEST(QNETWebSocketHost, AnIdleClientDoesNotStallTheReactorOrItsUdpHosts)
{
    WsFixture fixture;
    TestWsClient idle(fixture.port);
    fixture.Accept(idle);
    QNETConnectionConfig udp;
    udp.AddChannel(3);
    QNETHostTopology udpTopology(&udp, 2);
    const int32_t a = fixture.manager.AddHost(&udpTopology, "127.0.0.1", 0, 0, 0);
    const int32_t b = fixture.manager.AddHost(&udpTopology, "127.0.0.1", 0, 0, 0);
    QNET::NetworkError error;
    const uint16_t ab = fixture.manager.Connect(
        a, "127.0.0.1", GetSocketPort(fixture.manager.GetHost(b)->GetHost()->GetSocketDescriptor()), 0, error);
    int connects = 0;
    int data = 0;
    const uint8_t message[4] = {1, 2, 3, 4};
    // Written out instead of using Step, because the idle client must not be pumped. 100 cycles of
    // 11 ms are 1.1 s, less than the 2 s disconnect timeout, so the idle connection is still there
    // the whole time.
    for (int i = 0; i < 100; ++i)
    {
        s_WsSeconds += 0.011;
        fixture.manager.Update();
        // Sending starts only when both ends have reported their connect event, one from a and one
        // from b. At most one message goes out per cycle, so more than 50 arrivals in 100 cycles
        // means the UDP hosts were served steadily.
        if (connects >= 2)
            fixture.manager.Send(a, ab, 0, message, sizeof(message), error);
        WsFixture::Event event;
        while ((event = fixture.Pop()).type != QNET::NetworkEventType::Nothing)
        {
            // The comparison yields 0 or 1, so this adds one for each connect event of a UDP host
            // and none for the WebSocket host's.
            connects += event.type == QNET::NetworkEventType::ConnectEvent && event.host != QNET::kWsHostId;
            data += event.type == QNET::NetworkEventType::DataEvent;
        }
    }
    EXPECT_EQ(2, connects);
    EXPECT_GT(data, 50);
}

TEST(QNETWebSocketHost, APingTimeoutBeyondTheWheelLeavesTheConnectionWithoutATimer)
{
    // Opened before the fixture, so that a line logged while the host is being created is caught
    // as well.
    ConsoleCapture capture;
    // The ping timeout of 500 ms is longer than the disconnect timeout of 400 ms, so it cannot be
    // scheduled. The host logs this and still accepts the client, with -1 as its timer slot.
    WsFixture fixture(4, 1024, 2000, 500, 400);
    TestWsClient client(fixture.port);
    EXPECT_EQ(1, fixture.Accept(client));
    EXPECT_NE(std::string::npos, capture.Text().find("Requested timeout for ping is to big: {500}"));
    EXPECT_EQ(-1, fixture.Host()->GetConnection(1)->m_TimerSlot);
    // No timer, no ping and no timeout: it stays however long it is silent.
    for (int i = 0; i < 200; ++i)
        fixture.Step({&client}, 10.0);
    EXPECT_EQ(0, client.m_Pings);
    EXPECT_EQ(QNET::ConnectionState::Connected, fixture.Host()->GetConnectionState(1));
}

TEST(QNETWebSocketHost, DisconnectClosesAClientThatReadsNothingInTheCycleAfterTheRequestIsTaken)
{
    WsFixture fixture;
    TestWsClient client(fixture.port);
    const uint16_t id = fixture.Accept(client);
    client.m_Reading = false;
    std::vector<uint8_t> message(1000);
    QNET::NetworkError error;
    // Sends one message per cycle until the host refuses one, with 3000 as an upper limit, so
    // frames are still queued when the disconnect is requested. The clock stands still, so the
    // close that follows comes from the request and not from a timeout.
    for (int i = 0; i < 3000 && fixture.manager.Send(QNET::kWsHostId, id, 0, message.data(), 1000, error); ++i)
        fixture.Step({}, 0.0);
    ASSERT_TRUE(fixture.manager.Disconnect(QNET::kWsHostId, id, error));
    // The first cycle takes the request and the second closes the connection, without waiting for
    // the queued frames to go out. A client that reads nothing would otherwise hold its connection
    // open.
    fixture.Step({}, 0.0);
    fixture.Step({}, 0.0);
    // The connection is closed but its event has not been popped yet, so the id stays reserved as
    // DisconnectPending.
    EXPECT_EQ(QNET::ConnectionState::DisconnectPending, fixture.Host()->GetConnectionState(id));
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, fixture.Pop().type);
    EXPECT_EQ(0u, fixture.manager.GetCommunicationBuses().m_SentMessagesBus.InUse()) << "its queued frames were dropped";
}

TEST(QNETWebSocketHost, EveryMessageAReceiveDeliversCanBeSentBackLongerOnesAreRefused)
{
    // Received frames carry up to MaxPacketSize bytes: messages of up to
    // MaxPacketSize - 1 bytes after the channel byte.
    WsFixture fixture;
    TestWsClient client(fixture.port);
    const uint16_t id = fixture.Accept(client);
    // 1999 bytes and the channel byte fill MaxPacketSize, 2000, exactly: the largest message that
    // can be received must also be accepted by Send.
    const std::vector<uint8_t> largest = WsBytes(1999, 3);
    client.SendMessage(4, largest);
    const WsFixture::Event received = fixture.WaitFor({&client}, QNET::NetworkEventType::DataEvent);
    ASSERT_EQ(largest, received.bytes);
    for (size_t length : {(size_t)1983, (size_t)1984, (size_t)1999})
    {
        // Preset to an error, so the Ok checked below must have been written by this Send and
        // cannot be a leftover.
        QNET::NetworkError error = QNET::NetworkError::WrongHost;
        const std::vector<uint8_t> message = WsBytes(length, (uint8_t)length);
        ASSERT_TRUE(fixture.manager.Send(QNET::kWsHostId, id, 4, message.data(), (uint32_t)length, error)) << length;
        EXPECT_EQ(QNET::NetworkError::Ok, error);
        ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return !client.m_Binary.empty(); })) << length;
        std::vector<uint8_t> expected(1, 4);
        expected.insert(expected.end(), message.begin(), message.end());
        EXPECT_EQ(expected, client.m_Binary.back()) << length;
        // Cleared so that the wait in the next round is for a new frame and not satisfied by this
        // one.
        client.m_Binary.clear();
    }
    QNET::NetworkError error = QNET::NetworkError::Ok;
    // One byte more than the largest: 2000 and the channel byte make 2001. Send refuses it with
    // MessageTooLong, which a retry cannot cure, unlike NoResources.
    const std::vector<uint8_t> tooLong = WsBytes(2000);
    EXPECT_FALSE(fixture.manager.Send(QNET::kWsHostId, id, 4, tooLong.data(), 2000, error));
    EXPECT_EQ(QNET::NetworkError::MessageTooLong, error);
}

TEST(QNETWebSocketHost, PortZeroListensOnAPortTheSystemChoosesAndSaysWhich)
{
    QNET::NetLibraryManager manager(WsFixture::Profile(2000));
    QNETConnectionConfig config;
    QNETHostTopology topology(&config, 4);
    ConsoleCapture capture;
    ASSERT_EQ(QNET::kWsHostId, manager.AddWsHost(&topology, "127.0.0.1", 0));
    // The host must report the port the system gave it, not the 0 it was asked for, or a caller
    // would have no way to tell clients where to connect.
    const uint16_t port = manager.GetWsHost()->GetListenPort();
    ASSERT_NE(0, port);
    EXPECT_NE(std::string::npos, capture.Text().find("web socket server listens on port " + std::to_string(port)))
        << capture.Text();
    TestWsClient client(port);
    bool connected = false;
    // Without a fixture the test runs the cycles itself: update, pump, then one pop, until the
    // connect event comes. The 16-byte buffer is enough because a connect event carries no
    // payload.
    for (int i = 0; i < 3000 && !connected; ++i)
    {
        manager.Update();
        client.Pump();
        int32_t host = -1;
        uint16_t connection = 0, size = 0;
        uint8_t channel = 0, buffer[16];
        QNET::NetworkError error;
        connected = manager.PopData(host, connection, channel, buffer, sizeof(buffer), size, error) ==
                    QNET::NetworkEventType::ConnectEvent;
        usleep(100);
    }
    EXPECT_TRUE(connected) << "a client reaches the chosen port";
}

TEST(QNETWebSocketHost, TheLibrarysOwnErrorsGoIntoTheLog)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 1));
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    QNET::NetLibraryManager manager(WsFixture::Profile(2000));
    QNETConnectionConfig config;
    QNETHostTopology topology(&config, 4);
    ConsoleCapture capture;
    // Catches what the library would write to stderr by itself during the failed start, so the
    // test can tell that apart from lines that went through the log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, manager.AddWsHost(&topology, "127.0.0.1", ntohs(address.sin_port)));
    const std::string err = testing::internal::GetCapturedStderr();
    close(listener);
    // The library's line on the refused bind, as an error line of the log.
    bool logged = false;
    // Each captured entry is a pair whose second part is the text. One line with the library's
    // prefix is enough, since the wording of the bind error is the library's own.
    for (const auto& line : capture.lines)
        logged = logged || line.second.find("libwebsockets: ") != std::string::npos;
    EXPECT_TRUE(logged) << capture.Text();
    // The error must not show up on stderr in the library's own format as well: it is redirected
    // into the log, not copied there.
    EXPECT_EQ(std::string::npos, err.find("E: ")) << err;
}

TEST(QNETWebSocketHost, AFrameAnnouncedLongerThanABufferIsDroppedBeforeAnyOfItIsKept)
{
    QNET::NetLibraryManager manager(WsFixture::Profile(600));
    QNETConnectionConfig config;
    QNETHostTopology topology(&config, 4);
    const QNET::HostTopology copy(topology);
    QNET::MemoryBufferBus& pool = manager.GetCommunicationBuses().m_ReceivedMessagesBus;
    // Buffers are compared with this starting value, so the checks measure only what the pieces
    // below take.
    const uint32_t before = pool.InUse();
    // Built directly on the manager's buses and not added to the manager, so the test can call the
    // host's callbacks with pieces of its own choosing. It is declared after the manager and thus
    // destroyed first, while the buses it uses still exist.
    QNET::VirtualWsUserHost host(copy, manager.GetCommunicationBuses(), 600);
    ASSERT_TRUE(host.Init("127.0.0.1", 0));
    QNET::WsConnection* connection = host.OnEstablished(nullptr);
    ASSERT_NE(nullptr, connection);
    const std::vector<uint8_t> piece = WsBytes(100, 1);
    ConsoleCapture capture;
    // The first piece of a frame whose header announced 70000 bytes.
    host.OnReceivePiece(connection, piece.data(), piece.size(), false, 69900);
    EXPECT_EQ(before, pool.InUse()) << "no buffer is taken for it";
    // The last piece of the dropped frame, with nothing remaining. It takes no buffer either, and
    // it ends the dropping so that the next piece counts as the start of a new frame.
    host.OnReceivePiece(connection, piece.data(), piece.size(), true, 0);
    EXPECT_EQ(before, pool.InUse());
    EXPECT_NE(std::string::npos, capture.Text().find("WebSocket frame of connection {1} dropped")) << capture.Text();
    // The next frame, announced within the buffer, arrives.
    host.OnReceivePiece(connection, piece.data(), 50, false, 50);
    host.OnReceivePiece(connection, piece.data() + 50, 50, true, 0);
    uint16_t id = 0, received = 0;
    uint8_t channel = 0;
    std::vector<uint8_t> buffer(600);
    QNET::NetworkError error;
    // Events come out in the order they arose: the connect event from OnEstablished first, then
    // the one complete message. The dropped frame left nothing between them.
    EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, host.PopData(id, channel, buffer.data(), 600, received, error));
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, host.PopData(id, channel, buffer.data(), 600, received, error));
    EXPECT_EQ(99, received);
    host.OnClosed(connection);
    // Takes out the event left by OnClosed, so that the connection is finished before the host is
    // destroyed.
    host.PopData(id, channel, buffer.data(), 600, received, error);
}

TEST(QNETWebSocketHost, AClientFrameThatIsNotMaskedClosesTheConnectionWithAProtocolError)
{
    // Every frame a client sends must be masked (RFC 6455, 5.1): an unmasked
    // one, of any length form, data or control, ends its connection with
    // status 1002 and never reaches the main thread. Other connections go on.
    const struct
    {
        const char* what;
        uint8_t opcode;
        size_t length;
        bool final;
    } frames[] = {{"binary", 2, 10, true}, {"binary of a 16-bit length", 2, 300, true}, {"ping", 9, 4, true},
                  {"first piece of a message", 2, 5, false}};
    for (const auto& frame : frames)
    {
        // A new host and two new clients for each case, so that ids start again at 1 and skipped
        // holds the events of this case alone.
        WsFixture fixture;
        TestWsClient client(fixture.port), other(fixture.port);
        const uint16_t id = fixture.Accept(client);
        const uint16_t otherId = fixture.Accept(other, {&client});
        // The last argument turns masking off. The frame is otherwise well formed, so only the
        // missing mask can be the cause of the close.
        client.SendFrame(frame.opcode, WsBytes(frame.length, 1), frame.final, false);
        const WsFixture::Event closed = fixture.WaitFor({&client, &other}, QNET::NetworkEventType::DisconnectEvent);
        EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, closed.type) << frame.what;
        EXPECT_EQ(id, closed.connection) << frame.what;
        EXPECT_TRUE(fixture.StepUntil({&client, &other}, [&] { return client.Closed(); })) << frame.what;
        EXPECT_EQ(1002, client.m_CloseStatus) << frame.what;
        for (const WsFixture::Event& event : fixture.skipped)
            EXPECT_NE(QNET::NetworkEventType::DataEvent, event.type) << frame.what;

        other.SendMessage(4, WsBytes(3, 7));
        const WsFixture::Event data = fixture.WaitFor({&other}, QNET::NetworkEventType::DataEvent);
        EXPECT_EQ(otherId, data.connection) << frame.what;
        EXPECT_EQ(WsBytes(3, 7), data.bytes) << frame.what;
    }
}

TEST(QNETWebSocketHost, AClientsPingIsAnsweredWithItsPayloadAndItsCloseIsAnsweredAndEndsTheConnection)
{
    WsFixture fixture;
    TestWsClient client(fixture.port);
    const uint16_t id = fixture.Accept(client);
    client.SendFrame(9, {1, 2, 3});
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return !client.m_Pongs.empty(); }));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), client.m_Pongs[0]);

    // A ping between the frames of a message leaves the message whole.
    client.SendFrame(2, {4}, false);
    client.SendFrame(9, {});
    client.SendFrame(0, {5, 6});
    const WsFixture::Event data = fixture.WaitFor({&client}, QNET::NetworkEventType::DataEvent);
    EXPECT_EQ(4, data.channel);
    EXPECT_EQ((std::vector<uint8_t>{5, 6}), data.bytes);
    // The second pong answers the empty ping: a ping without payload still has to be answered.
    ASSERT_TRUE(fixture.StepUntil({&client}, [&] { return client.m_Pongs.size() == 2; }));

    // The status is sent with the high byte first: 0x03E9 is 1001. The host has to return the same
    // status in its own close frame before the connection ends.
    client.SendFrame(8, {0x03, 0xE9});  // 1001, going away
    const WsFixture::Event closed = fixture.WaitFor({&client}, QNET::NetworkEventType::DisconnectEvent);
    EXPECT_EQ(id, closed.connection);
    EXPECT_TRUE(fixture.StepUntil({&client}, [&] { return client.Closed(); }));
    EXPECT_EQ(1001, client.m_CloseStatus);
}

TEST(QNETWebSocketHost, WithoutTheLibraryTheHostDoesNotStartAndTheLogNamesIt)
{
    // libwebsockets is opened by the first host.
    ExpectWithoutSystemLibrary("libwebsockets.so.17", [] {
        QNET::NetLibraryManager manager(WsFixture::Profile(2000));
        QNETConnectionConfig config;
        QNETHostTopology topology(&config, 4);
        ConsoleCapture capture;
        EXPECT_EQ(-1, manager.AddWsHost(&topology, "127.0.0.1", FreeTcpPort()));
        EXPECT_EQ(-1, manager.AddWsHost(&topology, "127.0.0.1", FreeTcpPort())); // again: never a crash
        const std::string text = capture.Text();
        // The open bracket is part of the text searched for, because a reason follows it in the
        // log; the test leaves that reason open as it depends on the system.
        EXPECT_NE(std::string::npos, text.find("libwebsockets.so.17 could not be loaded (")) << text;
        EXPECT_NE(std::string::npos, text.find(": the WebSocket host does not start")) << text;
    });
}
