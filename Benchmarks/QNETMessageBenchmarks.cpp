// Pairs over two hosts of one library manager on loopback (poll model, the
// transport's clock injected and moved past the send period at every reactor
// cycle, so the pairs measure work and not the send pacing):
// - a reliable round trip (one message, one answer) against the same
//   ping-pong of raw datagrams between two sockets of the socket layer;
// - PopData of the messages of combined events against memcpy of the same bytes;
// - a 64 KiB-class message sent in fragments and reassembled against one memcpy.

#include "Benchmarks/QNETBenchmarkHosts.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace
{
double s_MessageBenchSeconds = 1.0;
double MessageBenchClock() { return s_MessageBenchSeconds; }

const uint32_t kCombinedMessages = 100;
const uint32_t kCombinedMessageSize = 10;
const uint16_t kLongMessageSize = 65000;

struct MessageBenchPair
{
    MessageBenchPair(uint8_t qos, uint16_t fragmentSize) : manager(QNETBenchPollProfile()), buffer(65535)
    {
        QNET::SetTimeSourceForTests(&MessageBenchClock);
        QNETConnectionConfig config;
        config.AddChannel(qos);
        config.FragmentSize = fragmentSize;
        QNETHostTopology topology(&config, 1);
        ab = QNETBenchConnectHosts(manager, topology, a, b);
        for (int i = 0; i < 200 && (ab == 0 || ba == 0); ++i)
        {
            Step();
            Event event;
            while ((event = Pop()).type != QNET::NetworkEventType::Nothing)
            {
                if (event.type == QNET::NetworkEventType::ConnectEvent && event.host == b)
                    ba = event.connection;
            }
        }
    }
    ~MessageBenchPair() { QNET::SetTimeSourceForTests(nullptr); }
    bool Connected() const { return ab != 0 && ba != 0; }

    void Step()
    {
        s_MessageBenchSeconds += 0.011;
        manager.Update();
    }
    struct Event
    {
        QNET::NetworkEventType type;
        int32_t host;
        uint16_t connection;
        uint16_t size;
    };
    Event Pop()
    {
        Event event = {};
        uint8_t channel = 0;
        QNET::NetworkError error;
        event.type = manager.PopData(event.host, event.connection, channel, buffer.data(), (uint16_t)buffer.size(),
                                     event.size, error);
        return event;
    }
    /// Steps until a data event arrives at host; its size, or 0 when none came.
    uint16_t WaitForData(int32_t host)
    {
        for (int i = 0; i < 1000; ++i)
        {
            Step();
            Event event;
            while ((event = Pop()).type != QNET::NetworkEventType::Nothing)
            {
                if (event.type == QNET::NetworkEventType::DataEvent && event.host == host)
                    return event.size;
            }
        }
        return 0;
    }

    QNET::NetLibraryManager manager;
    std::vector<uint8_t> buffer;
    int32_t a = -1;
    int32_t b = -1;
    uint16_t ab = 0;
    uint16_t ba = 0;
};

void BM_QNETReliableRoundTrip(benchmark::State& state)
{
    MessageBenchPair pair(3, 500);
    if (!pair.Connected())
    {
        state.SkipWithError("the hosts did not connect");
        return;
    }
    uint8_t message[100] = {};
    QNET::NetworkError error;
    for (auto _ : state)
    {
        pair.manager.Send(pair.a, pair.ab, 0, message, sizeof(message), error);
        const uint16_t there = pair.WaitForData(pair.b);
        pair.manager.Send(pair.b, pair.ba, 0, message, sizeof(message), error);
        const uint16_t back = pair.WaitForData(pair.a);
        if (there != sizeof(message) || back != sizeof(message))
        {
            state.SkipWithError("a message was lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QNETReliableRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_RawUdpRoundTrip(benchmark::State& state)
{
    int family = AF_INET;
    const int firstDescriptor = CreateUdpSocket("127.0.0.1", 0, &family);
    const int secondDescriptor = CreateUdpSocket("127.0.0.1", 0, &family);
    sockaddr_in to[2] = {};
    const int descriptors[2] = {firstDescriptor, secondDescriptor};
    for (int i = 0; i < 2; ++i)
    {
        to[i].sin_family = AF_INET;
        to[i].sin_port = htons(GetSocketPort(descriptors[i]));
        to[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    UdpSocket first(firstDescriptor);
    UdpSocket second(secondDescriptor);
    first.SetFamily(AF_INET);
    second.SetFamily(AF_INET);
    uint8_t message[100] = {};
    uint8_t buffer[256];
    auto receive = [&buffer](UdpSocket& socket) {
        sockaddr_storage from;
        for (int spins = 0; spins < 10000000; ++spins)
        {
            socklen_t length = sizeof(from);
            const int received = socket.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from), &length);
            if (received > 0)
                return received;
        }
        return 0;
    };
    for (auto _ : state)
    {
        first.Send(message, sizeof(message), reinterpret_cast<const sockaddr*>(&to[1]), sizeof(to[1]));
        const int there = receive(second);
        second.Send(message, sizeof(message), reinterpret_cast<const sockaddr*>(&to[0]), sizeof(to[0]));
        const int back = receive(first);
        if (there != (int)sizeof(message) || back != (int)sizeof(message))
        {
            state.SkipWithError("a datagram was lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawUdpRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_QNETPopCombinedEvents(benchmark::State& state)
{
    MessageBenchPair pair(3, 500);
    if (!pair.Connected())
    {
        state.SkipWithError("the hosts did not connect");
        return;
    }
    uint8_t message[kCombinedMessageSize] = {};
    QNET::NetworkError error;
    QNET::MemoryBufferBus& pool = pair.manager.GetCommunicationBuses().m_SentMessagesBus;
    int64_t popped = 0;
    int64_t sent = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Sent messages keep their buffers until acknowledged: room for the next round first.
        for (int i = 0; i < 100 && pool.InUse() + kCombinedMessages > pool.Capacity() / 2; ++i)
            pair.Step();
        for (uint32_t i = 0; i < kCombinedMessages; ++i)
            sent += pair.manager.Send(pair.a, pair.ab, 0, message, sizeof(message), error);
        // Send and receive passes for the packets the messages fill (a late
        // one is popped in a later round).
        for (int i = 0; i < 3; ++i)
            pair.Step();
        state.ResumeTiming();
        MessageBenchPair::Event event;
        while ((event = pair.Pop()).type != QNET::NetworkEventType::Nothing)
            popped += event.type == QNET::NetworkEventType::DataEvent;
    }
    for (int i = 0; i < 100 && popped < sent; ++i)
    {
        pair.Step();
        MessageBenchPair::Event event;
        while ((event = pair.Pop()).type != QNET::NetworkEventType::Nothing)
            popped += event.type == QNET::NetworkEventType::DataEvent;
    }
    if (sent != state.iterations() * (int64_t)kCombinedMessages || popped != sent)
        state.SkipWithError("not every message was sent and arrived");
    state.SetBytesProcessed(state.iterations() * kCombinedMessages * kCombinedMessageSize);
}
BENCHMARK(BM_QNETPopCombinedEvents)->Unit(benchmark::kMicrosecond);

void BM_MemcpyCombinedMessages(benchmark::State& state)
{
    std::vector<uint8_t> source(kCombinedMessages * kCombinedMessageSize, 7);
    std::vector<uint8_t> destination(65535);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kCombinedMessages; ++i)
        {
            std::memcpy(destination.data(), source.data() + i * kCombinedMessageSize, kCombinedMessageSize);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * kCombinedMessages * kCombinedMessageSize);
}
BENCHMARK(BM_MemcpyCombinedMessages)->Unit(benchmark::kMicrosecond);

void BM_QNETFragmentedMessage(benchmark::State& state)
{
    MessageBenchPair pair(4, 1000);
    if (!pair.Connected())
    {
        state.SkipWithError("the hosts did not connect");
        return;
    }
    std::vector<uint8_t> message(kLongMessageSize, 5);
    QNET::NetworkError error;
    for (auto _ : state)
    {
        if (!pair.manager.Send(pair.a, pair.ab, 0, message.data(), kLongMessageSize, error) ||
            pair.WaitForData(pair.b) != kLongMessageSize)
        {
            state.SkipWithError("the long message did not arrive");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kLongMessageSize);
}
BENCHMARK(BM_QNETFragmentedMessage)->Unit(benchmark::kMicrosecond);

void BM_MemcpyLongMessage(benchmark::State& state)
{
    std::vector<uint8_t> source(kLongMessageSize, 5);
    std::vector<uint8_t> destination(kLongMessageSize);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), kLongMessageSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kLongMessageSize);
}
BENCHMARK(BM_MemcpyLongMessage)->Unit(benchmark::kMicrosecond);
} // namespace
