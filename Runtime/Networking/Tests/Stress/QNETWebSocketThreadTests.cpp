// The WebSocket host on a library manager whose reactor runs on its own
// thread: the main thread sends and pops while the reactor services the
// library, writes frames and delivers a client's echoes; then the host is
// removed with the reactor's confirmation. Under ThreadSanitizer
// (scripts/tsan.sh) a missing barrier shows as a race.

#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"
#include "Runtime/Networking/Tests/QNETWsTestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// Exercises a WebSocket host under QNET's select reactor in two tests. The first sends 300
// numbered messages to a client that echoes them, and checks on the main thread that they return
// whole and in order; it then removes the host and adds it again. The second installs a counting
// hook in place of the reactor's idle sleep and checks the length the reactor asks for. Both loops
// have a time limit, so a stall ends in a failed expectation and not in a hang.
TEST(QNETWebSocketThread, MessagesGoOutAndComeBackWhileTheReactorRunsOnItsThread)
{
    QNETGlobalProfile profile;
    profile.ReactorModel = QNET::kSelectReactor;
    profile.ThreadAwakeTimeout = 2;
    QNET::NetLibraryManager manager(profile);
    ASSERT_TRUE(manager.GetReactor().IsThreadRunning());
    QNETConnectionConfig config;
    QNETHostTopology topology(&config, 4);
    const uint16_t port = qnettests::FreeTcpPort();
    ASSERT_EQ(QNET::kWsHostId, manager.AddWsHost(&topology, "127.0.0.1", port));

    qnettests::TestWsClient client(port);
    const auto start = std::chrono::steady_clock::now();
    auto late = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(10); };
    uint16_t connection = 0;
    uint8_t buffer[256];
    const uint32_t count = 300;
    uint32_t sent = 0, echoed = 0;
    bool inOrder = true;
    while (echoed < count && !late())
    {
        client.Pump();
        // The client sends every frame back as it came.
        for (const std::vector<uint8_t>& frame : client.m_Binary)
            client.SendFrame(2, frame);
        client.m_Binary.clear();
        int32_t host = -1;
        uint16_t from = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error;
        QNET::NetworkEventType type;
        // Drains the queue on each pass, since several echoes may have arrived since the last one.
        while ((type = manager.PopData(host, from, channel, buffer, sizeof(buffer), received, error)) !=
               QNET::NetworkEventType::Nothing)
        {
            if (type == QNET::NetworkEventType::ConnectEvent)
                connection = from;
            else if (type == QNET::NetworkEventType::DataEvent)
            {
                uint32_t number = 0;
                std::memcpy(&number, buffer, sizeof(number));
                // Message n carries the number n, so the count of echoes so far is the number
                // expected next: with 5 counted, the payload must be 5. One mismatch keeps inOrder
                // false to the end.
                inOrder &= host == QNET::kWsHostId && received == sizeof(number) && number == echoed && channel == 2;
                ++echoed;
            }
        }
        // Nothing is sent before the connect event sets a non-zero connection. When Send refuses,
        // sent stays put, so the same number is tried again on the next pass and no gap appears in
        // the sequence.
        while (connection != 0 && sent < count &&
               manager.Send(QNET::kWsHostId, connection, 2, reinterpret_cast<const uint8_t*>(&sent), sizeof(sent), error))
            ++sent;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(count, echoed);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(manager.RemoveHost(QNET::kWsHostId));
    EXPECT_EQ(nullptr, manager.GetWsHost());
    // Getting the same host ID again shows that removal released the slot.
    EXPECT_EQ(QNET::kWsHostId, manager.AddWsHost(&topology, "127.0.0.1", qnettests::FreeTcpPort()));
    EXPECT_TRUE(manager.RemoveHost(QNET::kWsHostId));
}

namespace
{
std::atomic<int> s_IdleSleeps{0};
std::atomic<uint32_t> s_IdleSleepLength{0};
void CountIdleSleep(uint32_t milliseconds)
{
    // Stored before the count goes up, so a thread that sees the count also sees a length.
    s_IdleSleepLength.store(milliseconds);
    s_IdleSleeps.fetch_add(1);
    // Sleeps 1 ms whatever was asked, which keeps the test short without letting the reactor spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST(QNETWebSocketThread, ASelectCycleWithOnlyAWebSocketHostSleepsItsWakeUpPeriod)
{
    s_IdleSleeps.store(0);
    QNET::Reactor::SetIdleSleepForTests(&CountIdleSleep);
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = QNET::kSelectReactor;
        profile.ThreadAwakeTimeout = 7;
        QNET::NetLibraryManager manager(profile);
        QNETConnectionConfig config;
        QNETHostTopology topology(&config, 4);
        ASSERT_EQ(QNET::kWsHostId, manager.AddWsHost(&topology, "127.0.0.1", qnettests::FreeTcpPort()));
        const auto start = std::chrono::steady_clock::now();
        while (s_IdleSleeps.load() < 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(s_IdleSleeps.load(), 5);
        // The hook receives the profile's ThreadAwakeTimeout unchanged, here 7.
        EXPECT_EQ(7u, s_IdleSleepLength.load());
        EXPECT_TRUE(manager.RemoveHost(QNET::kWsHostId));
    }
    // The hook is static state that outlives the manager, so it is reset for later tests, after
    // the inner block has destroyed the manager.
    QNET::Reactor::SetIdleSleepForTests(nullptr);
}
