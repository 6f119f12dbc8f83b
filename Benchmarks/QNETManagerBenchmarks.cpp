// Messages through the library manager between two of its hosts on loopback
// (poll model, the reactor stepped in the loop, 100-byte messages on a QoS 3
// channel) against a hand-written loop sending and receiving the same number
// of 100-byte datagrams between two sockets of the same socket layer.

#include "Benchmarks/QNETBenchmarkHosts.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <cstring>
#include <memory>

namespace
{
const uint32_t kManagerBenchMessages = 1000;

struct ManagerBenchPair
{
    ManagerBenchPair() : manager(QNETBenchPollProfile())
    {
        QNETConnectionConfig config;
        config.AddChannel(3);
        QNETHostTopology topology(&config, 1);
        ab = QNETBenchConnectHosts(manager, topology, a, b);
        int connects = 0;
        for (int i = 0; i < 100000 && connects < 2; ++i)
        {
            manager.Update();
            connects += Drain(nullptr);
        }
    }
    /// Pops every waiting event; the connect events (data events are counted into data).
    int Drain(uint32_t* data)
    {
        int connects = 0;
        int32_t host = -1;
        uint16_t connection = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error;
        QNET::NetworkEventType type;
        while ((type = manager.PopData(host, connection, channel, buffer, sizeof(buffer), received, error)) !=
               QNET::NetworkEventType::Nothing)
        {
            connects += type == QNET::NetworkEventType::ConnectEvent;
            if (data != nullptr && type == QNET::NetworkEventType::DataEvent)
                ++*data;
        }
        return connects;
    }

    QNET::NetLibraryManager manager;
    int32_t a = -1;
    int32_t b = -1;
    uint16_t ab = 0;
    uint8_t buffer[256];
};

void BM_QNETManagerMessagesLoopback(benchmark::State& state)
{
    ManagerBenchPair pair;
    QNET::MemoryBufferBus& pool = pair.manager.GetCommunicationBuses().m_SentMessagesBus;
    uint8_t message[100] = {};
    QNET::NetworkError error;
    for (auto _ : state)
    {
        uint32_t sent = 0, received = 0;
        // Messages are queued only while half the buffers are free: a refused send would log.
        for (uint32_t steps = 0; received < kManagerBenchMessages && steps < 10000000; ++steps)
        {
            while (sent < kManagerBenchMessages && pool.InUse() < pool.Capacity() / 2 &&
                   pair.manager.Send(pair.a, pair.ab, 0, message, sizeof(message), error))
                ++sent;
            pair.manager.Update();
            pair.Drain(&received);
        }
        benchmark::DoNotOptimize(received);
    }
    state.SetItemsProcessed(state.iterations() * kManagerBenchMessages);
}
BENCHMARK(BM_QNETManagerMessagesLoopback)->Unit(benchmark::kMillisecond);

void BM_RawUdpMessagesLoopback(benchmark::State& state)
{
    int family = AF_INET;
    UdpSocket sender(CreateUdpSocket("127.0.0.1", 0, &family));
    const int receiverDescriptor = CreateUdpSocket("127.0.0.1", 0, &family);
    const uint16_t port = GetSocketPort(receiverDescriptor);
    UdpSocket receiver(receiverDescriptor);
    sender.SetFamily(AF_INET);
    receiver.SetFamily(AF_INET);
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint8_t message[100] = {};
    uint8_t buffer[256];
    for (auto _ : state)
    {
        uint32_t sent = 0, received = 0;
        while (received < kManagerBenchMessages)
        {
            // As many in flight as the other loop allows itself at most.
            for (int i = 0; i < 64 && sent < kManagerBenchMessages; ++i, ++sent)
                sender.Send(message, sizeof(message), reinterpret_cast<const sockaddr*>(&destination),
                            sizeof(destination));
            sockaddr_storage from;
            socklen_t length = sizeof(from);
            while (received < sent && receiver.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from),
                                                    &length) > 0)
            {
                ++received;
                length = sizeof(from);
            }
        }
        benchmark::DoNotOptimize(received);
    }
    state.SetItemsProcessed(state.iterations() * kManagerBenchMessages);
}
BENCHMARK(BM_RawUdpMessagesLoopback)->Unit(benchmark::kMillisecond);
}
