/*
 * Drives the reactor through fake hosts and a hand-moved clock to check when orders take effect,
 * when send passes run and how its thread sleeps, wakes and stops. Work enters as a
 * VirtualUserHost whose state names the order; a cycle carries it out, and GetOrderResult hands
 * the same object back. Poll-model tests run each cycle themselves, while the thread tests install
 * no fake clock and wait in real time through WaitFor.
 */
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/LocalBroadcastDiscovery.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

// The injected clock of these tests, in milliseconds.
double gNowMs = 0;
double FakeSeconds() { return gNowMs / 1000.0; }

// Declare it before the manager and the reactor: locals are destroyed in reverse order, so the
// fake clock then stays installed until both are gone. Zeroing gNowMs keeps one test's time out of
// the next.
struct ClockScope
{
    ClockScope() { QNET::SetTimeSourceForTests(&FakeSeconds); gNowMs = 0; }
    ~ClockScope() { QNET::SetTimeSourceForTests(nullptr); }
};

QNETHostTopology SmallTopology()
{
    QNETConnectionConfig config;
    config.AddChannel(0);
    return QNETHostTopology(&config, 2);
}

// Overrides both passes to record that they ran, with no network traffic. The fields have no lock,
// so when a reactor thread is in use they may be read only after Stop.
class FakeHost : public QNET::Host
{
public:
    FakeHost(QNET::NetLibraryManager* manager, int socket = -1)
        : QNET::Host(SmallTopology(), manager, socket, AF_INET) {}

    void UpdateReceive(uint32_t& budget) override
    {
        ++receives;
        // Advancing the clock inside the receive pass makes the cycle appear to take that many
        // milliseconds.
        gNowMs += advanceOnReceive;
        (void)budget;
    }
    void UpdateSend() override
    {
        sendTimes.push_back((uint32_t)gNowMs);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        threadName = name;
    }

    int receives = 0;
    double advanceOnReceive = 0;
    std::vector<uint32_t> sendTimes;
    std::string threadName;
};

QNETGlobalProfile Profile(uint8_t model, uint32_t awake = 10)
{
    QNETGlobalProfile profile;
    profile.ReactorModel = model;
    profile.ThreadAwakeTimeout = awake;
    profile.ReactorMaximumReceivedMessages = 8;
    profile.ReactorMaximumSentMessages = 8;
    profile.MaxPacketSize = 256;
    return profile;
}

// Twenty orders need three cycles here: the first takes 16, the second takes none while those 16
// results are uncollected, and the third, after the results are drained, takes the last 4.
TEST(QNETReactor, OrdersMoveAtMostSixteenHostsPerCycle)
{
    ClockScope clock;
    QNET::NetLibraryManager manager(Profile(QNET::kPollReactor));
    QNET::Reactor reactor(&manager);
    EXPECT_EQ(10000u, reactor.GetTimeLeft());
    std::vector<std::unique_ptr<FakeHost>> hosts;
    std::vector<std::unique_ptr<QNET::VirtualUserHost>> virtuals;
    for (int i = 0; i < 20; ++i)
    {
        hosts.emplace_back(new FakeHost(&manager));
        virtuals.emplace_back(new QNET::VirtualUserHost(hosts.back().get()));
        virtuals.back()->SetIntState(QNET::kHostOrderAdd);
        ASSERT_TRUE(reactor.AddOrder(virtuals.back().get()));
    }
    reactor.Run();
    EXPECT_EQ(16u, reactor.GetActiveHostCount());
    reactor.Run();
    EXPECT_EQ(16u, reactor.GetActiveHostCount());
    int results = 0;
    while (reactor.GetOrderResult() != nullptr)
        ++results;
    EXPECT_EQ(16, results);
    reactor.Run();
    EXPECT_EQ(20u, reactor.GetActiveHostCount());
    while (reactor.GetOrderResult() != nullptr)
        ++results;
    EXPECT_EQ(20, results);

    // Removing closes the host's socket.
    int family = 0;
    const int socket = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(socket, 0);
    FakeHost withSocket(&manager, socket);
    QNET::VirtualUserHost add(&withSocket);
    add.SetIntState(QNET::kHostOrderAdd);
    reactor.AddOrder(&add);
    reactor.Run();
    EXPECT_EQ(21u, reactor.GetActiveHostCount());
    EXPECT_EQ(&add, reactor.GetOrderResult());
    // An order object can be given a new state and queued again, but only once GetOrderResult has
    // handed it back.
    add.SetIntState(QNET::kHostOrderRemove);
    reactor.AddOrder(&add);
    reactor.Run();
    EXPECT_EQ(20u, reactor.GetActiveHostCount());
    EXPECT_EQ(-1, withSocket.GetSocketDescriptor());
    EXPECT_EQ(&add, reactor.GetOrderResult());

    ConsoleCapture capture;
    // State 5 names no order: it is logged and yields no result, so a caller must not wait for
    // one.
    add.SetIntState(5);
    reactor.AddOrder(&add);
    reactor.Run();
    EXPECT_NE(std::string::npos, capture.Text().find("Host is in the wrong state 5"));
    EXPECT_EQ(nullptr, reactor.GetOrderResult());
}

std::vector<uint32_t> PollSendTimes(uint32_t awake, uint32_t step, uint32_t until)
{
    ClockScope clock;
    QNET::NetLibraryManager manager(Profile(QNET::kPollReactor, awake));
    QNET::Reactor reactor(&manager);
    FakeHost host(&manager);
    QNET::VirtualUserHost add(&host);
    add.SetIntState(QNET::kHostOrderAdd);
    reactor.AddOrder(&add);
    for (uint32_t t = 0; t <= until; t += step)
    {
        gNowMs = t;
        reactor.Run();
    }
    return host.sendTimes;
}

TEST(QNETReactor, PollModelRunsSendPassesAtTheWakeUpPeriod)
{
    // A pass runs once more than the period has elapsed since the previous pass, not on a fixed
    // grid. With period 12 and step 6, time 12 is not enough but 18 is; 30 is then exactly 12
    // later and still waits, so the next pass comes at 36.
    EXPECT_EQ((std::vector<uint32_t>{16, 32, 48}), PollSendTimes(15, 4, 50));
    EXPECT_EQ((std::vector<uint32_t>{18, 36}), PollSendTimes(12, 6, 40));

    QNET::NetLibraryManager manager(Profile(QNET::kPollReactor));
    QNET::Reactor reactor(&manager);
    // The poll model runs no thread of its own, so StartThread leaves it stopped and the caller
    // has to keep calling Run.
    reactor.StartThread();
    EXPECT_FALSE(reactor.IsThreadRunning());

    QNET::NetLibraryManager other(Profile(7));
    EXPECT_EQ(QNET::kSelectReactor, QNET::Reactor(&other).GetModel());
}

// The newest cycle enters the average with a weight of 0.05: 0.05 x 20 = 1.0 at first, then 0.95 x
// 1.0 + 0.05 x 20 = 1.95.
TEST(QNETReactor, AveragedCycleDuration)
{
    ClockScope clock;
    QNET::NetLibraryManager manager(Profile(QNET::kPollReactor));
    QNET::Reactor reactor(&manager);
    FakeHost host(&manager);
    host.advanceOnReceive = 20;
    QNET::VirtualUserHost add(&host);
    add.SetIntState(QNET::kHostOrderAdd);
    reactor.AddOrder(&add);
    reactor.Run();
    EXPECT_DOUBLE_EQ(1.0, reactor.GetAveragedDuration());
    reactor.Run();
    EXPECT_DOUBLE_EQ(1.95, reactor.GetAveragedDuration());
}

// Polls every millisecond and gives up after 20 seconds, so a stuck thread fails the test instead
// of hanging it. A condition that calls GetOrderResult takes a result off the queue at each try,
// even one that is not the result awaited.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(QNETReactor, ThreadSleepsWithoutHostsAndRunsAgainAfterResume)
{
    QNET::NetLibraryManager manager(Profile(QNET::kSelectReactor, 5));
    QNET::Reactor reactor(&manager);
    FakeHost host(&manager);
    QNET::VirtualUserHost order(&host);
    order.SetIntState(QNET::kHostOrderAdd);
    reactor.AddOrder(&order);
    reactor.StartThread();
    reactor.Resume();
    ASSERT_TRUE(WaitFor([&] { return reactor.GetOrderResult() == &order; }));
    // Several cycles must pass without another Resume: one active host is enough to keep the
    // thread going.
    ASSERT_TRUE(WaitFor([&] { return reactor.GetCycleCount() >= 3; }));

    order.SetIntState(QNET::kHostOrderRemove);
    reactor.AddOrder(&order);
    ASSERT_TRUE(WaitFor([&] { return reactor.GetOrderResult() == &order; }));
    // Without hosts the thread settles on its semaphore (a signal left from the
    // first Resume may buy one more cycle): wait until the count rests, then
    // check that it stays put.
    uint64_t settled = reactor.GetCycleCount();
    // The 30 ms pause is several times the 5 ms awake timeout, so a thread still cycling would
    // change the count in between.
    ASSERT_TRUE(WaitFor([&] {
        const uint64_t before = reactor.GetCycleCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        settled = reactor.GetCycleCount();
        return settled == before;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(settled, reactor.GetCycleCount());

    reactor.Resume();
    ASSERT_TRUE(WaitFor([&] { return reactor.GetCycleCount() > settled; }));
    reactor.Stop();
    EXPECT_FALSE(reactor.IsThreadRunning());
}

TEST(QNETReactor, SendPassesRunOnTheThreadNamedQNET)
{
    QNET::NetLibraryManager manager(Profile(QNET::kFixedRateReactor, 1));
    QNET::Reactor reactor(&manager);
    FakeHost host(&manager);
    QNET::VirtualUserHost order(&host);
    order.SetIntState(QNET::kHostOrderAdd);
    reactor.AddOrder(&order);
    reactor.StartThread();
    reactor.Resume();
    ASSERT_TRUE(WaitFor([&] { return reactor.GetOrderResult() == &order; }));
    order.SetIntState(QNET::kHostOrderRemove);
    reactor.AddOrder(&order);
    ASSERT_TRUE(WaitFor([&] { return reactor.GetOrderResult() == &order; }));
    // Stop has to come before the checks below, because the reactor's thread wrote the values they
    // read.
    reactor.Stop();
    EXPECT_FALSE(host.sendTimes.empty());
    EXPECT_EQ("QNET", host.threadName);
}

TEST(QNETReactor, BroadcastDiscoverySendsAtItsInterval)
{
    ClockScope clock;
    int family = 0;
    const int receiverSocket = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(receiverSocket, 0);
    UdpSocket receiver(receiverSocket);
    const int senderSocket = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(senderSocket, 0);

    QNET::LocalDiscoveryCredential credential;
    credential.m_Version = 1;
    credential.m_Subversion = 2;
    const uint8_t message[2] = {'h', 'i'};
    QNET::LocalBroadcastDiscoveryHost sender(senderSocket, 7777, htons(GetSocketPort(receiverSocket)), 1000,
                                             0x01020304, credential, message, 2);
    EXPECT_EQ(51, sender.m_PacketLength);

    QNET::NetLibraryManager manager(Profile(QNET::kPollReactor));
    QNET::Reactor reactor(&manager);
    in_addr loopback;
    inet_pton(AF_INET, "127.0.0.1", &loopback);
    reactor.SetBroadcastDiscovery(&sender, &loopback, 1);

    uint8_t buffer[128];
    sockaddr_storage source;
    socklen_t sourceLength = sizeof(source);
    // Nothing goes out one millisecond short of the 1000 ms interval; at exactly 1000 the packet
    // is sent.
    gNowMs = 999;
    reactor.Run();
    EXPECT_FALSE(receiver.WaitForAvailableRecvData(0));
    gNowMs = 1000;
    reactor.Run();
    ASSERT_TRUE(receiver.WaitForAvailableRecvData(5000));
    ASSERT_EQ(51, receiver.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&source), &sourceLength));
    QNET::BroadcastDiscovery read;
    ASSERT_TRUE(QNET::ReadBroadcastDiscovery(buffer, 51, read));
    EXPECT_EQ(7777, read.port);
    EXPECT_EQ(0x01020304u, read.key);

    // The request is only a flag, which the next Run turns into kStopped. Times 5000 and 9000 are
    // both past the interval and still nothing arrives, so the cycle that handles the request
    // sends no last packet.
    sender.SetState(QNET::LocalBroadcastDiscoveryHost::kStopRequested);
    gNowMs = 5000;
    reactor.Run();
    EXPECT_EQ((uint32_t)QNET::LocalBroadcastDiscoveryHost::kStopped, sender.GetState());
    gNowMs = 9000;
    reactor.Run();
    EXPECT_FALSE(receiver.WaitForAvailableRecvData(50));
}
}
