// Steady traffic between two hosts of one library manager in the poll model,
// with the transport's clock injected and the reactor stepped by hand: once
// the pools, queues and rings have grown to the traffic's peak, sending,
// the reactor's cycles and popping allocate nothing more on this thread.

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
double s_SteadySeconds = 1.0;
double SteadyClock() { return s_SteadySeconds; }

struct SteadyTrafficPair
{
    explicit SteadyTrafficPair(uint8_t qos) : manager(Profile())
    {
        QNET::SetTimeSourceForTests(&SteadyClock);
        QNETConnectionConfig config;
        config.AddChannel(qos);
        QNETHostTopology topology(&config, 1);
        a = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        b = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        QNET::NetworkError error;
        connection = manager.Connect(a, "127.0.0.1", GetSocketPort(manager.GetHost(b)->GetHost()->GetSocketDescriptor()),
                                     0, error);
        for (int i = 0; i < 200 && connects < 2; ++i)
            Step();
    }
    ~SteadyTrafficPair() { QNET::SetTimeSourceForTests(nullptr); }

    static QNETGlobalProfile Profile()
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = QNET::kPollReactor;
        profile.ThreadAwakeTimeout = 0;
        return profile;
    }
    /// One reactor cycle past the send period, then every waiting event popped
    /// (data events checked against the next number expected).
    void Step()
    {
        s_SteadySeconds += 0.011;
        manager.Update();
        int32_t host = -1;
        uint16_t from = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error;
        QNET::NetworkEventType type;
        while ((type = manager.PopData(host, from, channel, buffer, sizeof(buffer), received, error)) !=
               QNET::NetworkEventType::Nothing)
        {
            connects += type == QNET::NetworkEventType::ConnectEvent;
            if (type != QNET::NetworkEventType::DataEvent)
                continue;
            uint32_t number = 0;
            std::memcpy(&number, buffer, sizeof(number));
            inOrder &= received == sizeof(number) && number == delivered;
            ++delivered;
        }
    }
    /// Sends count numbers from a to b, up to a batch each step while half the
    /// message buffers are free (a refused send would log), stepping until all have arrived.
    void Traffic(uint32_t count, uint32_t batch)
    {
        const uint32_t end = sent + count;
        QNET::MemoryBufferBus& pool = manager.GetCommunicationBuses().m_SentMessagesBus;
        QNET::NetworkError error;
        for (int steps = 0; delivered < end && steps < 1000000; ++steps)
        {
            for (uint32_t i = 0; i < batch && sent < end && pool.InUse() < pool.Capacity() / 2; ++i)
            {
                if (!manager.Send(a, connection, 0, reinterpret_cast<const uint8_t*>(&sent), sizeof(sent), error))
                    break;
                ++sent;
            }
            Step();
        }
    }

    QNET::NetLibraryManager manager;
    int32_t a = -1;
    int32_t b = -1;
    uint16_t connection = 0;
    int connects = 0;
    uint32_t sent = 0;
    uint32_t delivered = 0;
    bool inOrder = true;
    uint8_t buffer[256];
};
} // namespace

TEST(QNETSteadyTraffic, AllocatesNothingOnThisThreadAfterWarmUp)
{
    struct Case
    {
        const char* name;
        uint8_t qos;
    };
    for (const Case& c : {Case{"unreliable", 0}, Case{"reliable", 3}, Case{"reliable sequenced", 5}})
    {
        SteadyTrafficPair pair(c.qos);
        ASSERT_EQ(2, pair.connects) << c.name;
        pair.Traffic(1000, 50);
        ASSERT_EQ(1000u, pair.delivered) << c.name;
        const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
        pair.Traffic(100000, 50);
        EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount()) << c.name;
        EXPECT_EQ(101000u, pair.delivered) << c.name;
        EXPECT_TRUE(pair.inOrder) << c.name;
    }
}
