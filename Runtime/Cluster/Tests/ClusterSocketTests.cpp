/*
 * Checks address parsing and then the exchange between one master socket and its slaves over
 * loopback. Slaves subscribe and wait for the start, the master waits for their subscriptions,
 * publishes the start and then sends frames, each answered by an acknowledgement. In the exchanges
 * with two sides the slaves run on threads of their own and the master stays on the test's thread.
 * Sleeps and atomic flags keep a slave's socket open until the master has seen what the test is
 * about. A watchdog ends the waits that have no time-out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Cluster/ClusterSocket.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// Port 0 leaves the choice of a free port to the system, which lets several slaves share one
// machine.
std::string LoopbackAddress(uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// The values count up from the seed and wrap after 255: with seed 7, byte 249 is 0 again. The
// memory starts uninitialized, so the loop has to fill every byte.
dynamic_array<uint8_t> Bytes(size_t size, uint8_t seed)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(seed + i);
    return bytes;
}

TEST(ClusterAddress, SplitIPAndPortTakesTheLastPartsAndRefusesOtherCharacters)
{
    // The text is cut at slashes and colons and the last two parts count, so "a/b/" is skipped. A
    // star or nothing as the port gives 0. "1234567890.123456" has 17 characters where a dotted
    // address has at most 15, and 99999 has five digits but exceeds the 65535 a port can hold.
    struct Case
    {
        const char* text;
        bool valid;
        const char* ip;
        uint16_t port;
        const char* error;
    } cases[] = {
        {"localhost", false, "", 0, "Invalid IP format"},
        {"127.0.0.1", false, "", 0, "Invalid IP format"},
        {"10.0.0.1:80x", false, "", 0, "Invalid IP or Port"},
        {"host:80", false, "", 0, "Invalid IP or Port"},
        {"*:5000", true, "*", 5000, nullptr},
        {"127.0.0.1:*", true, "127.0.0.1", 0, nullptr},
        {"a/b/127.0.0.1:7000", true, "127.0.0.1", 7000, nullptr},
        {"127.0.0.1:", true, "127.0.0.1", 0, nullptr},
        {"1234567890.123456:80", false, "", 0, "Invalid IP or Port"},
        {"127.0.0.1:123456", false, "", 0, "Invalid IP or Port"},
        {"127.0.0.1:99999", false, "", 0, "Invalid IP or Port"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log;
        // Values that no valid row expects, which shows that a refused text leaves both outputs
        // untouched.
        std::string ip = "unchanged";
        uint16_t port = 1;
        EXPECT_EQ(c.valid, SplitIPAndPort(c.text, ip, port));
        if (c.valid)
        {
            EXPECT_EQ(c.ip, ip);
            EXPECT_EQ(c.port, port);
            EXPECT_EQ(0u, log.Messages().size());
        }
        else
        {
            EXPECT_EQ("unchanged", ip);
            EXPECT_EQ(1, log.Count(c.error));
        }
    }
}

TEST(ClusterSocketOpen, BadAddressesLeaveTheHostClosedWithTheSideNamed)
{
    LogCapture log;
    // The constructor reports failure through a host id of -1 and a log line, so callers have to
    // check the id.
    MasterSocket master("localhost", 1);
    EXPECT_EQ(-1, master.GetHostId());
    EXPECT_EQ(1, log.Count("Master : Failed to open socket."));
    // Here the master's address is well formed and the slave's own one is not; one bad address is
    // enough.
    SlaveSocket slave("127.0.0.1:1", "127.0.0.1:x");
    EXPECT_EQ(-1, slave.GetHostId());
    EXPECT_EQ(1, log.Count("Slave : Failed to open socket."));
    EXPECT_EQ(64, slave.GetBufferSize());
}

/// One master with its slaves, each slave socket driven on a thread of its own.
class ClusterExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept in a member because NewSlave connects to it and one test opens a second master on
        // it.
        m_Port = FreeLoopbackUdpPort();
        master.reset(new MasterSocket(LoopbackAddress(m_Port), 2));
        ASSERT_NE(-1, master->GetHostId());
    }

    std::unique_ptr<SlaveSocket> NewSlave()
    {
        return std::unique_ptr<SlaveSocket>(new SlaveSocket(LoopbackAddress(m_Port), LoopbackAddress(0)));
    }

    uint16_t m_Port = 0;
    std::unique_ptr<MasterSocket> master;
};

TEST_F(ClusterExchange, TheFirstFrameWaitsForEverySlaveThenFramesArriveAndAreAcknowledged)
{
    Watchdog watchdog(10);
    std::atomic<int> started{0};
    std::atomic<bool> subscriptionDone{false};
    dynamic_array<uint8_t> received[2] = {dynamic_array<uint8_t>(kMemTempAlloc), dynamic_array<uint8_t>(kMemTempAlloc)};
    std::thread slaves[2];
    for (int i = 0; i < 2; ++i)
    {
        slaves[i] = std::thread([&, i] {
            // The second slave comes 300 ms late, so a master that stopped waiting after the first
            // would already have set subscriptionDone.
            if (i == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The master's wait must still be running when the second slave comes.
            EXPECT_FALSE(subscriptionDone.load());
            std::unique_ptr<SlaveSocket> slave = NewSlave();
            slave->Subscribe();
            EXPECT_TRUE(slave->ListenToStart());
            started++;
            EXPECT_TRUE(slave->Listen(received[i], 2000));
            slave->SendAck();
            // The frame of 1000 bytes outgrew the 64-byte buffer once.
            EXPECT_EQ((int32_t)(1000 * 1.1f), slave->GetBufferSize());
            // Keeps the socket open for a moment so that the acknowledgement can leave before the
            // slave is destroyed.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
    }
    master->WaitForSubscription(2);
    subscriptionDone = true;
    EXPECT_EQ(2u, master->GetSubscribers().size());
    // Releases the slaves from ListenToStart, so it has to come before the first frame.
    master->PublishStart();
    const dynamic_array<uint8_t> frame = Bytes(1000, 7);
    master->Publish(frame);
    master->WaitForAck(5000);
    // WaitForAck drops slaves that stay silent; a count of two means both answered.
    EXPECT_EQ(2u, master->GetSubscribers().size());
    for (std::thread& slave : slaves)
        slave.join();
    EXPECT_EQ(2, started.load());
    for (const dynamic_array<uint8_t>& bytes : received)
    {
        ASSERT_EQ(frame.size(), bytes.size());
        EXPECT_EQ(0, memcmp(frame.data(), bytes.data(), frame.size()));
    }
}

TEST_F(ClusterExchange, AFrameThatFitsTheGrownBufferNeedsNoRetry)
{
    Watchdog watchdog(10);
    // The old master goes first because it holds the port. A lone reset with the new socket would
    // construct that one while the old was still open.
    master.reset();
    master.reset(new MasterSocket(LoopbackAddress(m_Port), 1));
    ASSERT_NE(-1, master->GetHostId());
    // The slave stays until the master holds its last ack: a slave torn down
    // right after sending could take the ack with it before it leaves.
    std::atomic<bool> lastAckTaken{false};
    std::thread slaveThread([&] {
        std::unique_ptr<SlaveSocket> slave = NewSlave();
        slave->Subscribe();
        slave->ListenToStart();
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        EXPECT_TRUE(slave->Listen(buffer, 2000));
        EXPECT_EQ(200u, buffer.size());
        // 200 bytes do not fit into 64, so the buffer grows to 220. The next frame of 210 fits,
        // and the one of 30 does not shrink it, while the received size follows each frame.
        EXPECT_EQ(220, slave->GetBufferSize());
        slave->SendAck();
        EXPECT_TRUE(slave->Listen(buffer, 2000));
        EXPECT_EQ(210u, buffer.size());
        EXPECT_EQ(220, slave->GetBufferSize());
        slave->SendAck();
        EXPECT_TRUE(slave->Listen(buffer, 2000));
        EXPECT_EQ(30u, buffer.size());
        EXPECT_EQ(220, slave->GetBufferSize());
        slave->SendAck();
        while (!lastAckTaken)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    master->WaitForSubscription(1);
    master->PublishStart();
    for (size_t size : {200u, 210u, 30u})
    {
        master->Publish(Bytes(size, 1));
        master->WaitForAck(5000);
        EXPECT_EQ(1u, master->GetSubscribers().size());
    }
    lastAckTaken = true;
    slaveThread.join();
}

TEST_F(ClusterExchange, ASlaveThatNeverSubscribedLeavesWithoutAnError)
{
    LogCapture log;
    // Leaving must stay quiet both for an open socket without a subscription and for one whose
    // host was not opened.
    NewSlave()->Unsubscribe();
    std::unique_ptr<SlaveSocket> refused(new SlaveSocket("no address", LoopbackAddress(0)));
    refused->Subscribe();
    refused->Unsubscribe();
    EXPECT_EQ(0, log.Count("Failed to unsubscibe."));
}

TEST_F(ClusterExchange, ADroppedConnectionEndsTheSubscriptionWait)
{
    Watchdog watchdog(10);
    std::thread slaveThread([&] {
        std::unique_ptr<SlaveSocket> slave = NewSlave();
        slave->Subscribe();
        // The slave's side of the connection counts once its connect event is taken.
        QNET::NetworkEventType event = QNET::NetworkEventType::Nothing;
        // Polls until the connect event comes up; the watchdog bounds the loop.
        while (event != QNET::NetworkEventType::ConnectEvent)
        {
            uint16_t connection = 0, received = 0;
            uint8_t channel = 0, byte = 0;
            QNET::NetworkError error = QNET::NetworkError::Ok;
            event = slave->GetLibrary().PopDataFromHost(slave->GetHostId(), connection, channel, &byte, 1, received,
                                                        error);
        }
        // Time for the master to take its connect event before the drop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slave->Unsubscribe();
        // Leaves time for the disconnect to reach the master before the slave's library goes away.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // Asks for two slaves although one exists, so the drop is what ends the wait. The dropped
    // slave is still counted as a subscriber afterwards.
    master->WaitForSubscription(2);
    EXPECT_EQ(1u, master->GetSubscribers().size());
    slaveThread.join();
}

TEST_F(ClusterExchange, ASlaveThatDoesNotAcknowledgeIsDroppedAndTheOtherKeepsItsFrames)
{
    Watchdog watchdog(10);
    std::atomic<bool> finished{false};
    std::atomic<int> framesOfTheFaithful{0};
    std::thread faithful([&] {
        std::unique_ptr<SlaveSocket> slave = NewSlave();
        slave->Subscribe();
        slave->ListenToStart();
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        while (!finished && slave->Listen(buffer, 3000))
        {
            framesOfTheFaithful++;
            slave->SendAck();
        }
    });
    std::thread silent([&] {
        std::unique_ptr<SlaveSocket> slave = NewSlave();
        slave->Subscribe();
        slave->ListenToStart();
        // Stays connected without answering, so the master has to drop it for the missing
        // acknowledgement and not for a lost connection.
        while (!finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    master->WaitForSubscription(2);
    master->PublishStart();
    master->Publish(Bytes(10, 0));
    const auto start = std::chrono::steady_clock::now();
    master->WaitForAck(200);
    // The faithful slave's answer does not end the wait early: the master gives the silent one the
    // full 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(1u, master->GetSubscribers().size());
    for (int frame = 0; frame < 3; ++frame)
    {
        master->Publish(Bytes(10, 0));
        master->WaitForAck(2000);
    }
    EXPECT_EQ(1u, master->GetSubscribers().size());
    // Set before the last frame, which then wakes the faithful slave from Listen. In the other
    // order it could go back to listening and sit out its 3000 ms.
    finished = true;
    master->Publish(Bytes(10, 0));
    faithful.join();
    silent.join();
    // One frame before the drop and three after it are certain. The last is not, as the slave may
    // see the flag first.
    EXPECT_GE(framesOfTheFaithful.load(), 4);
}

TEST_F(ClusterExchange, ASlaveWithoutFramesGivesUpAfterItsTimeOut)
{
    std::unique_ptr<SlaveSocket> slave = NewSlave();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slave->Listen(buffer, 150));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound is the time-out itself; the upper one is wide to allow for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
}
} // namespace
