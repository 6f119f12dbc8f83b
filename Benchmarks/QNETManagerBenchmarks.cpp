// Messages through the library manager between two of its hosts on loopback
// in real time (poll model, the reactor stepped in a loop, a send pass every
// millisecond), so that the transport's pacing bounds them: each connection
// sends at most one packet per send interval (MinUpdateTimeout), and a
// reliable connection has at most a send window of messages in flight per
// acknowledgement round. Each pair prints the bound beside its figure.
// - 100-byte messages on a QoS 3 channel against a hand-written loop sending
//   and receiving the same number of datagrams between two sockets of the
//   same socket layer;
// - 32-byte messages on QoS 3 and QoS 0 at MinUpdateTimeout 10 and 1.

#include "Benchmarks/QNETBenchmarkHosts.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const uint32_t kManagerBenchMessages = 1000;

QNETConnectionConfig PacingConfig(uint8_t qos, uint32_t minUpdateTimeout)
{
    QNETConnectionConfig config;
    config.AddChannel(qos);
    config.MinUpdateTimeout = minUpdateTimeout;
    return config;
}

/// The messages of a payload size one packet of the configuration holds: unreliable ones back to
/// back; short reliable ones (QoS 3) in combined runs of up to MaxCombinedReliableMessageCount + 1,
/// each run a message of its own behind one header, a length byte before each of its messages.
uint32_t MessagesPerPacket(const QNETConnectionConfig& config, uint8_t qos, uint32_t payload)
{
    const uint32_t ackFields = config.AckWindowType == 2 ? 10 : (config.AckWindowType == 1 ? 6 : 0);
    uint32_t room = config.PacketSize - 6 - ackFields;
    const uint32_t header = (uint32_t)QNET::convert_qos(qos).headerSize;
    uint32_t messages = 0;
    if (qos == 3 && payload <= config.MaxCombinedReliableMessageSize)
    {
        const uint32_t prefix = config.MaxCombinedReliableMessageSize > 255 ? 2 : 1;
        const uint32_t run = config.MaxCombinedReliableMessageCount + 1u;
        while (room >= header + payload)
        {
            // A run takes as many as fit (one alone travels without a prefix).
            uint32_t taken = 1;
            while (taken < run && header + (taken + 1) * (prefix + payload) <= room)
                ++taken;
            const uint32_t length = taken == 1 ? header + payload : header + taken * (prefix + payload);
            room -= length;
            messages += taken;
        }
        return messages;
    }
    return room / (header + payload);
}

/// The Parts' bound on one connection's messages a second: a packet per send interval, and for a
/// reliable channel the send window (32 or 64 messages, each a combined run) per acknowledgement
/// round. In one-way traffic the receiver acknowledges in packets of their own only once AckDelay
/// has passed since its last acknowledgement, at its next send pass: a round of AckDelay + 1 ms
/// rounded up to whole send intervals.
double PacingBound(const QNETConnectionConfig& config, uint8_t qos, uint32_t payload, double& packetBound,
                   double& windowBound)
{
    const uint32_t interval = config.MinUpdateTimeout;
    const uint32_t perPacket = MessagesPerPacket(config, qos, payload);
    packetBound = 1000.0 / interval * perPacket;
    windowBound = 0;
    if (!(QNET::convert_qos(qos).flags & QNET::kQosReliable))
        return packetBound;
    const uint32_t window = config.AckWindowType == 2 ? 64 : 32;
    const uint32_t perSlot =
        qos == 3 && payload <= config.MaxCombinedReliableMessageSize ? config.MaxCombinedReliableMessageCount + 1u : 1u;
    const uint32_t round = (config.AckDelay + 1 + interval - 1) / interval * interval;
    windowBound = 1000.0 * window * perSlot / round;
    return std::min(packetBound, windowBound);
}

struct ManagerBenchPair
{
    explicit ManagerBenchPair(const QNETConnectionConfig& config) : manager(QNETBenchPollProfile())
    {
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

/// Sends `count` messages of `size` bytes from a to b as fast as the pacing lets them go (queued
/// while half the buffers are free: a refused send would log), stepping until all have arrived.
void PacedTraffic(ManagerBenchPair& pair, uint32_t count, uint32_t size)
{
    QNET::MemoryBufferBus& pool = pair.manager.GetCommunicationBuses().m_SentMessagesBus;
    std::vector<uint8_t> message(size);
    QNET::NetworkError error;
    uint32_t sent = 0, received = 0;
    for (uint32_t steps = 0; received < count && steps < 100000000; ++steps)
    {
        while (sent < count && pool.InUse() < pool.Capacity() / 2 &&
               pair.manager.Send(pair.a, pair.ab, 0, message.data(), size, error))
            ++sent;
        pair.manager.Update();
        pair.Drain(&received);
    }
    benchmark::DoNotOptimize(received);
}

void SetPacingCounters(benchmark::State& state, const QNETConnectionConfig& config, uint8_t qos, uint32_t size,
                       uint32_t count, double seconds)
{
    double packetBound = 0, windowBound = 0;
    const double bound = PacingBound(config, qos, size, packetBound, windowBound);
    const double rate = seconds > 0 ? count * (double)state.iterations() / seconds : 0;
    state.counters["bound"] = bound;
    state.counters["packet_bound"] = packetBound;
    state.counters["window_bound"] = windowBound;
    state.counters["of_bound"] = bound > 0 ? rate / bound : 0;
}

void BM_QNETManagerMessagesLoopback(benchmark::State& state)
{
    const QNETConnectionConfig config = PacingConfig(3, 10);
    ManagerBenchPair pair(config);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        PacedTraffic(pair, kManagerBenchMessages, 100);
    SetPacingCounters(state, config, 3, 100, kManagerBenchMessages,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetItemsProcessed(state.iterations() * kManagerBenchMessages);
}
BENCHMARK(BM_QNETManagerMessagesLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

/// 32-byte messages on one connection of a QoS (first argument) at a MinUpdateTimeout (second).
void BM_QNETPacedMessages(benchmark::State& state)
{
    const uint8_t qos = (uint8_t)state.range(0);
    const QNETConnectionConfig config = PacingConfig(qos, (uint32_t)state.range(1));
    ManagerBenchPair pair(config);
    const uint32_t count = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        PacedTraffic(pair, count, 32);
    SetPacingCounters(state, config, qos, 32, count,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QNETPacedMessages)->Args({3, 10})->Args({3, 1})->Args({0, 10})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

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
