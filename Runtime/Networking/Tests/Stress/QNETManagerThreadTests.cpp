// The library manager with its reactor on its own thread: hosts handed over by
// orders, messages queued on the main thread and sent by the network thread,
// events delivered back, and the hosts removed again once the reactor confirms.
// Under ThreadSanitizer (scripts/tsan.sh) a missing barrier shows as a race.

#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using ThreadClock = std::chrono::steady_clock;

// Bounds both waiting loops to ten seconds each, so that a lost message or confirmation ends in a
// failed expectation and not in a hang. The steady clock ignores changes of the system time.
bool ManagerThreadDeadlinePassed(ThreadClock::time_point start)
{
    return ThreadClock::now() - start > std::chrono::seconds(10);
}

TEST(QNETManagerThread, ReliableMessagesArriveInOrderAndHostsAreRemoved)
{
    QNETGlobalProfile profile;
    profile.ReactorModel = QNET::kSelectReactor;
    profile.ThreadAwakeTimeout = 2;
    QNET::NetLibraryManager manager(profile);
    ASSERT_TRUE(manager.GetReactor().IsThreadRunning());

    QNETConnectionConfig config;
    config.AddChannel(5); // reliable sequenced
    QNETHostTopology topology(&config, 2);
    const int32_t a = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    const int32_t b = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    ASSERT_EQ(0, a);
    ASSERT_EQ(1, b);
    // Both hosts were added with port 0, so the port to connect to has to be read from b's socket.
    const uint16_t portB = GetSocketPort(manager.GetHost(b)->GetHost()->GetSocketDescriptor());
    QNET::NetworkError error;
    const uint16_t ab = manager.Connect(a, "127.0.0.1", portB, 0, error);
    ASSERT_NE(0, ab);

    const uint32_t kMessages = 200;
    // next is both the number of messages received and the value the next one must carry; sent
    // runs ahead of it by whatever is still on its way.
    uint32_t next = 0, sent = 0;
    int connects = 0;
    const ThreadClock::time_point start = ThreadClock::now();
    while (next < kMessages && !ManagerThreadDeadlinePassed(start))
    {
        int32_t host = -1;
        uint16_t connection = 0, received = 0;
        uint8_t channel = 0;
        uint8_t buffer[16];
        const QNET::NetworkEventType type =
            manager.PopData(host, connection, channel, buffer, sizeof(buffer), received, error);
        // Both ends live in this one manager, so a single connection yields two connect events,
        // one per host.
        if (type == QNET::NetworkEventType::ConnectEvent)
            ++connects;
        else if (type == QNET::NetworkEventType::DataEvent)
        {
            ASSERT_EQ(b, host);
            ASSERT_EQ(4, received);
            // Reverses the byte split done when sending, lowest byte first: 513 travels as 1, 2,
            // 0, 0 and comes back as 1 + 2 * 256.
            const uint32_t value = (uint32_t)buffer[0] | (uint32_t)buffer[1] << 8 | (uint32_t)buffer[2] << 16 |
                                   (uint32_t)buffer[3] << 24;
            // A lost, repeated or reordered message breaks the sequence here.
            ASSERT_EQ(next, value);
            ++next;
        }
        else if (type == QNET::NetworkEventType::Nothing)
        {
            // Sending waits until no event is pending and the connection is up, because Connect
            // returns its number before the handshake is done.
            const bool connected =
                manager.GetHost(a)->GetUsrConnection(ab)->GetState() == QNET::ConnectionState::Connected;
            while (connected && sent < kMessages)
            {
                const uint8_t bytes[4] = {(uint8_t)sent, (uint8_t)(sent >> 8), (uint8_t)(sent >> 16),
                                          (uint8_t)(sent >> 24)};
                if (!manager.Send(a, ab, 0, bytes, sizeof(bytes), error))
                    break; // queue full: again after the reactor took some
                // Counted only after a successful Send, so a refused value is offered again on a
                // later pass.
                ++sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(2, connects);
    EXPECT_EQ(kMessages, next);
    EXPECT_LE(kMessages, manager.GetCurrentIncomingMessageAmount());

    // RemoveHost only starts the removal. GetHost keeps returning the host until DispatchHosts has
    // handled the reactor's confirmation, hence the loop below.
    EXPECT_TRUE(manager.RemoveHost(a));
    EXPECT_TRUE(manager.RemoveHost(b));
    const ThreadClock::time_point removing = ThreadClock::now();
    while ((manager.GetHost(a) != nullptr || manager.GetHost(b) != nullptr) && !ManagerThreadDeadlinePassed(removing))
    {
        manager.DispatchHosts();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(nullptr, manager.GetHost(a));
    EXPECT_EQ(nullptr, manager.GetHost(b));
}
}
