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
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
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
    /// Host a connects to host b `connections` times over a channel of the QoS.
    MessageBenchPair(uint8_t qos, uint16_t fragmentSize, uint16_t connections = 1)
        : manager(QNETBenchPollProfile()), buffer(65535)
    {
        QNET::SetTimeSourceForTests(&MessageBenchClock);
        QNETConnectionConfig config;
        config.AddChannel(qos);
        config.FragmentSize = fragmentSize;
        QNETHostTopology topology(&config, connections);
        a = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        b = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        const uint16_t port = GetSocketPort(manager.GetHost(b)->GetHost()->GetSocketDescriptor());
        for (uint16_t i = 0; i < connections; ++i)
        {
            QNET::NetworkError error;
            if (const uint16_t id = manager.Connect(a, "127.0.0.1", port, 0, error))
                fromA.push_back(id);
        }
        ab = fromA.empty() ? 0 : fromA[0];
        for (int i = 0; i < 200 * connections && (fromB.size() < connections || connectedA < connections); ++i)
        {
            Step();
            Event event;
            while ((event = Pop()).type != QNET::NetworkEventType::Nothing)
            {
                if (event.type != QNET::NetworkEventType::ConnectEvent)
                    continue;
                if (event.host == b)
                    fromB.push_back(event.connection);
                else
                    ++connectedA;
            }
        }
        ba = fromB.empty() ? 0 : fromB[0];
        wanted = connections;
    }
    ~MessageBenchPair() { QNET::SetTimeSourceForTests(nullptr); }
    bool Connected() const { return fromA.size() == wanted && fromB.size() == wanted && connectedA == wanted; }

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
    /// The connections of a to b, and of b from a.
    std::vector<uint16_t> fromA;
    std::vector<uint16_t> fromB;
    size_t connectedA = 0;
    size_t wanted = 1;
};

const uint32_t kWorkMessages = 4096;
const uint16_t kWorkPayload = 32;

/// Messages of 32 bytes from a to b, spread over the connections in turn, as fast as the
/// transport takes them: sending while half the buffer pool is free, one reactor cycle, then
/// every waiting event popped.
void BM_QNETMessages(benchmark::State& state)
{
    const uint8_t qos = (uint8_t)state.range(0);
    const uint16_t connections = (uint16_t)state.range(1);
    MessageBenchPair pair(qos, 500, connections);
    if (!pair.Connected())
    {
        state.SkipWithError("the hosts did not connect");
        return;
    }
    QNET::MemoryBufferBus& pool = pair.manager.GetCommunicationBuses().m_SentMessagesBus;
    uint8_t message[kWorkPayload] = {};
    QNET::NetworkError error;
    int64_t lost = 0;
    for (auto _ : state)
    {
        uint32_t sent = 0, received = 0, turn = 0;
        for (uint32_t steps = 0; received < kWorkMessages && steps < 100000; ++steps)
        {
            while (sent < kWorkMessages && pool.InUse() < pool.Capacity() / 2 &&
                   pair.manager.Send(pair.a, pair.fromA[turn], 0, message, sizeof(message), error))
            {
                ++sent;
                turn = turn + 1 < pair.fromA.size() ? turn + 1 : 0;
            }
            pair.Step();
            MessageBenchPair::Event event;
            while ((event = pair.Pop()).type != QNET::NetworkEventType::Nothing)
                received += event.type == QNET::NetworkEventType::DataEvent && event.host == pair.b;
        }
        // An unreliable message may be lost; the loop must not wait for it.
        lost += (int64_t)kWorkMessages - received;
    }
    if (qos != 0 && lost != 0)
        state.SkipWithError("a reliable message was lost");
    state.counters["lost"] = (double)lost;
    state.SetItemsProcessed(state.iterations() * kWorkMessages);
}
BENCHMARK(BM_QNETMessages)->Args({3, 1})->Args({3, 64})->Args({0, 1})->Args({0, 64})->Unit(benchmark::kMillisecond);

/// The reference: the same number of 32-byte datagrams sent and received over raw sockets of the
/// socket layer, as many socket pairs as connections, at most 64 in flight.
void BM_RawUdpMessages(benchmark::State& state)
{
    const int pairs = (int)state.range(0);
    int family = AF_INET;
    std::vector<std::unique_ptr<UdpSocket>> senders, receivers;
    std::vector<sockaddr_in> destinations(pairs);
    for (int i = 0; i < pairs; ++i)
    {
        senders.emplace_back(new UdpSocket(CreateUdpSocket("127.0.0.1", 0, &family)));
        const int descriptor = CreateUdpSocket("127.0.0.1", 0, &family);
        destinations[i].sin_family = AF_INET;
        destinations[i].sin_port = htons(GetSocketPort(descriptor));
        destinations[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        receivers.emplace_back(new UdpSocket(descriptor));
        senders.back()->SetFamily(AF_INET);
        receivers.back()->SetFamily(AF_INET);
    }
    uint8_t message[kWorkPayload] = {};
    uint8_t buffer[256];
    for (auto _ : state)
    {
        uint32_t sent = 0, received = 0;
        while (received < kWorkMessages)
        {
            const uint32_t burst = std::min<uint32_t>(64, kWorkMessages - sent);
            for (uint32_t i = 0; i < burst; ++i, ++sent)
                senders[sent % pairs]->Send(message, sizeof(message),
                                            reinterpret_cast<const sockaddr*>(&destinations[sent % pairs]),
                                            sizeof(destinations[0]));
            for (int p = 0; p < pairs && received < sent; ++p)
            {
                sockaddr_storage from;
                socklen_t length = sizeof(from);
                while (receivers[p]->Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from), &length) > 0)
                {
                    ++received;
                    length = sizeof(from);
                }
            }
        }
        benchmark::DoNotOptimize(received);
    }
    state.SetItemsProcessed(state.iterations() * kWorkMessages);
}
BENCHMARK(BM_RawUdpMessages)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

// What the transport puts on the wire for BM_QNETMessages (counted with strace): 1,484-byte packets
// of a 12-byte header and four runs of 11 messages, each run behind a 5-byte message header and
// each message behind its length byte; a 12-byte acknowledgement back after every fourth packet (an
// AckDelay of 33 ms at 11 ms a cycle), and a 27-byte ping, either way in turn, per 12 packets.
const uint32_t kPackedHeader = 12;
const uint32_t kPackedRunHeader = 5;
const uint32_t kPackedRunMessages = 11;
const uint32_t kPackedRunsPerDatagram = 4;
const uint32_t kPackedPerDatagram = kPackedRunMessages * kPackedRunsPerDatagram;
const uint32_t kPackedDatagramsPerAck = 4;
const uint32_t kPackedDatagramsPerPing = 12;
const uint32_t kPackedAckSize = 12;
const uint32_t kPackedPingSize = 27;

/// The fair reference of BM_QNETMessages (BM_RawUdpMessages sends one message per datagram, where
/// the transport packs 44): the datagrams the transport sends, over raw sockets of the socket layer,
/// as many socket pairs as connections, the messages dealt to the pairs in turn. Each round sends
/// one packet per pair that has messages left (the transport sends one packet per connection per
/// send interval), each message copied in behind its length byte; each receiver reads what came and
/// copies every message out by the length byte before it (the copy PopData makes), and sends the
/// acknowledgements and pings the transport sends for as many packets.
void BM_RawUdpPackedMessages(benchmark::State& state)
{
    const int pairs = (int)state.range(0);
    int family = AF_INET;
    std::vector<std::unique_ptr<UdpSocket>> senders, receivers;
    std::vector<sockaddr_in> toReceiver(pairs), toSender(pairs);
    auto loopback = [](int descriptor) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(GetSocketPort(descriptor));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    };
    for (int i = 0; i < pairs; ++i)
    {
        const int sender = CreateUdpSocket("127.0.0.1", 0, &family);
        const int receiver = CreateUdpSocket("127.0.0.1", 0, &family);
        toSender[i] = loopback(sender);
        toReceiver[i] = loopback(receiver);
        senders.emplace_back(new UdpSocket(sender));
        receivers.emplace_back(new UdpSocket(receiver));
        senders.back()->SetFamily(AF_INET);
        receivers.back()->SetFamily(AF_INET);
    }
    // Each pair's share of the messages: the transport deals them to the connections in turn.
    std::vector<uint32_t> share(pairs, kWorkMessages / pairs);
    for (int i = 0; i < (int)(kWorkMessages % pairs); ++i)
        ++share[i];
    std::vector<uint32_t> left(pairs), packets(pairs);
    uint8_t message[kWorkPayload] = {};
    uint8_t datagram[2048] = {};
    uint8_t into[2048];
    uint8_t out[kWorkPayload];
    uint8_t control[kPackedPingSize] = {};
    sockaddr_storage from;
    socklen_t fromLength = sizeof(from);
    // The datagrams sent to each socket and not yet read: the floor reads
    // each once, with no receive that finds nothing (loopback has delivered
    // a datagram when its send returns; a late one is waited for).
    std::vector<uint32_t> toReceiverPending(pairs), toSenderPending(pairs);
    // Reads the datagrams sent to the socket; unpacks those longer than a control datagram.
    auto drain = [&](UdpSocket& socket, uint32_t& pending) {
        uint32_t messages = 0, data = 0;
        for (; pending > 0; --pending)
        {
            int got = socket.Recv(into, sizeof(into), reinterpret_cast<sockaddr*>(&from), &fromLength);
            while (got <= 0)
            {
                pollfd ready = {socket.GetDescriptor(), POLLIN, 0};
                poll(&ready, 1, 1000);
                got = socket.Recv(into, sizeof(into), reinterpret_cast<sockaddr*>(&from), &fromLength);
            }
            fromLength = sizeof(from);
            if (got <= (int)kPackedPingSize)
                continue;
            ++data;
            for (int at = kPackedHeader; at < got;)
            {
                const int runEnd = std::min(got, at + (int)kPackedRunHeader +
                                                     (int)(kPackedRunMessages * (1 + kWorkPayload)));
                for (at += kPackedRunHeader; at < runEnd;)
                {
                    const uint8_t length = into[at];
                    std::memcpy(out, into + at + 1, length);
                    benchmark::ClobberMemory();
                    at += 1 + length;
                    ++messages;
                }
            }
        }
        return std::make_pair(messages, data);
    };
    for (auto _ : state)
    {
        uint32_t received = 0;
        std::copy(share.begin(), share.end(), left.begin());
        std::fill(packets.begin(), packets.end(), 0u);
        for (uint32_t steps = 0; received < kWorkMessages && steps < 100000; ++steps)
        {
            for (int p = 0; p < pairs; ++p)
            {
                if (left[p] == 0)
                    continue;
                const uint32_t count = std::min(left[p], kPackedPerDatagram);
                size_t at = kPackedHeader;
                for (uint32_t m = 0; m < count; ++m)
                {
                    if (m % kPackedRunMessages == 0)
                        at += kPackedRunHeader;
                    datagram[at] = (uint8_t)kWorkPayload;
                    std::memcpy(datagram + at + 1, message, kWorkPayload);
                    at += 1 + kWorkPayload;
                }
                left[p] -= count;
                senders[p]->Send(datagram, at, reinterpret_cast<const sockaddr*>(&toReceiver[p]),
                                 sizeof(toReceiver[p]));
                ++toReceiverPending[p];
            }
            for (int p = 0; p < pairs; ++p)
            {
                const std::pair<uint32_t, uint32_t> got = drain(*receivers[p], toReceiverPending[p]);
                received += got.first;
                for (uint32_t d = 0; d < got.second; ++d)
                {
                    ++packets[p];
                    if (packets[p] % kPackedDatagramsPerAck == 0)
                    {
                        receivers[p]->Send(control, kPackedAckSize, reinterpret_cast<const sockaddr*>(&toSender[p]),
                                           sizeof(toSender[p]));
                        ++toSenderPending[p];
                    }
                    if (packets[p] % kPackedDatagramsPerPing == 0)
                    {
                        const bool back = packets[p] % (2 * kPackedDatagramsPerPing) == 0;
                        UdpSocket& pinger = back ? *receivers[p] : *senders[p];
                        const sockaddr_in& to = back ? toSender[p] : toReceiver[p];
                        pinger.Send(control, kPackedPingSize, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
                        ++(back ? toSenderPending[p] : toReceiverPending[p]);
                    }
                }
                drain(*senders[p], toSenderPending[p]);
            }
        }
        benchmark::DoNotOptimize(received);
    }
    state.SetItemsProcessed(state.iterations() * kWorkMessages);
}
BENCHMARK(BM_RawUdpPackedMessages)->Arg(1)->Unit(benchmark::kMillisecond);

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
        // Sent messages keep their buffers until acknowledged: room for the next round first.
        for (int i = 0; i < 100 && pool.InUse() + kCombinedMessages > pool.Capacity() / 2; ++i)
            pair.Step();
        for (uint32_t i = 0; i < kCombinedMessages; ++i)
            sent += pair.manager.Send(pair.a, pair.ab, 0, message, sizeof(message), error);
        // Send and receive passes for the packets the messages fill (a late
        // one is popped in a later round).
        for (int i = 0; i < 3; ++i)
            pair.Step();
        // Only the pops are timed, by hand: pausing the benchmark's own clocks costs more than they take.
        const auto start = std::chrono::steady_clock::now();
        MessageBenchPair::Event event;
        while ((event = pair.Pop()).type != QNET::NetworkEventType::Nothing)
            popped += event.type == QNET::NetworkEventType::DataEvent;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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
BENCHMARK(BM_QNETPopCombinedEvents)->Unit(benchmark::kMicrosecond)->UseManualTime();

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

/// The same bytes laid out as combined events carry them (a length byte before each message),
/// each message copied out by the length read before it: the copy an unpacking must do.
void BM_MemcpyCombinedMessagesByLength(benchmark::State& state)
{
    std::vector<uint8_t> source;
    for (uint32_t i = 0; i < kCombinedMessages; ++i)
    {
        source.push_back((uint8_t)kCombinedMessageSize);
        source.insert(source.end(), kCombinedMessageSize, 7);
    }
    std::vector<uint8_t> destination(65535);
    for (auto _ : state)
    {
        for (size_t at = 0; at < source.size();)
        {
            const size_t length = source[at];
            std::memcpy(destination.data(), source.data() + at + 1, length);
            benchmark::ClobberMemory();
            at += 1 + length;
        }
    }
    state.SetBytesProcessed(state.iterations() * kCombinedMessages * kCombinedMessageSize);
}
BENCHMARK(BM_MemcpyCombinedMessagesByLength)->Unit(benchmark::kMicrosecond);

/// A 65,000-byte message on a reliable fragmented channel, cut into fragments of the argument's size.
void BM_QNETFragmentedMessage(benchmark::State& state)
{
    MessageBenchPair pair(4, (uint16_t)state.range(0));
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
BENCHMARK(BM_QNETFragmentedMessage)->Arg(1000)->Arg(1464)->Unit(benchmark::kMicrosecond);

/// The reference of the fragmented message: the datagrams it takes on the wire (one per fragment: a
/// 12-byte packet header, an 8-byte message header and the fragment) sent and received one by one
/// over raw sockets of the socket layer, and three copies of the message (into the send buffers,
/// into the packets, out of the fragments).
void BM_RawUdpFragmentsAndThreeCopies(benchmark::State& state)
{
    const size_t fragment = (size_t)state.range(0);
    int family = AF_INET;
    UdpSocket sender(CreateUdpSocket("127.0.0.1", 0, &family));
    const int receiverDescriptor = CreateUdpSocket("127.0.0.1", 0, &family);
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(GetSocketPort(receiverDescriptor));
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    UdpSocket receiver(receiverDescriptor);
    sender.SetFamily(AF_INET);
    receiver.SetFamily(AF_INET);
    std::vector<uint8_t> message(kLongMessageSize, 5), sendCopy(kLongMessageSize), out(kLongMessageSize);
    std::vector<uint8_t> datagram(20 + fragment), into(2048);
    for (auto _ : state)
    {
        std::memcpy(sendCopy.data(), message.data(), kLongMessageSize);
        for (size_t at = 0; at < kLongMessageSize; at += fragment)
        {
            const size_t length = std::min(fragment, kLongMessageSize - at);
            std::memcpy(datagram.data() + 20, sendCopy.data() + at, length);
            sender.Send(datagram.data(), 20 + length, reinterpret_cast<const sockaddr*>(&destination),
                        sizeof(destination));
            sockaddr_storage from;
            socklen_t fromLength = sizeof(from);
            int got = 0;
            for (int spins = 0; got <= 0 && spins < 1000000; ++spins)
            {
                fromLength = sizeof(from);
                got = receiver.Recv(into.data(), into.size(), reinterpret_cast<sockaddr*>(&from), &fromLength);
            }
            if (got != (int)(20 + length))
            {
                state.SkipWithError("a datagram was lost");
                return;
            }
            std::memcpy(out.data() + at, into.data() + 20, length);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kLongMessageSize);
}
BENCHMARK(BM_RawUdpFragmentsAndThreeCopies)->Arg(1000)->Arg(1464)->Unit(benchmark::kMicrosecond);

/// The fair reference of the fragmented message: BM_RawUdpFragmentsAndThreeCopies with the datagrams
/// the transport also sends for it (counted with strace; the anchor leaves them out): a 12-byte
/// acknowledgement back after every fourth fragment (an AckDelay of 33 ms at 11 ms a cycle), read by
/// the sender, and a 27-byte ping, either way in turn, per 12 fragments.
void BM_RawUdpFragmentsAcksAndThreeCopies(benchmark::State& state)
{
    const size_t fragment = (size_t)state.range(0);
    int family = AF_INET;
    const int senderDescriptor = CreateUdpSocket("127.0.0.1", 0, &family);
    const int receiverDescriptor = CreateUdpSocket("127.0.0.1", 0, &family);
    sockaddr_in toReceiver = {}, toSender = {};
    toReceiver.sin_family = toSender.sin_family = AF_INET;
    toReceiver.sin_port = htons(GetSocketPort(receiverDescriptor));
    toSender.sin_port = htons(GetSocketPort(senderDescriptor));
    toReceiver.sin_addr.s_addr = toSender.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    UdpSocket sender(senderDescriptor);
    UdpSocket receiver(receiverDescriptor);
    sender.SetFamily(AF_INET);
    receiver.SetFamily(AF_INET);
    std::vector<uint8_t> message(kLongMessageSize, 5), sendCopy(kLongMessageSize), out(kLongMessageSize);
    std::vector<uint8_t> datagram(20 + fragment), into(2048);
    uint8_t control[kPackedPingSize] = {};
    sockaddr_storage from;
    socklen_t fromLength = sizeof(from);
    // Waits for one datagram at the socket; its length, or 0 when none came.
    auto receive = [&](UdpSocket& socket) {
        for (int spins = 0; spins < 1000000; ++spins)
        {
            fromLength = sizeof(from);
            const int got = socket.Recv(into.data(), into.size(), reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got > 0)
                return got;
        }
        return 0;
    };
    for (auto _ : state)
    {
        std::memcpy(sendCopy.data(), message.data(), kLongMessageSize);
        uint32_t fragments = 0;
        for (size_t at = 0; at < kLongMessageSize; at += fragment)
        {
            const size_t length = std::min(fragment, kLongMessageSize - at);
            std::memcpy(datagram.data() + 20, sendCopy.data() + at, length);
            sender.Send(datagram.data(), 20 + length, reinterpret_cast<const sockaddr*>(&toReceiver),
                        sizeof(toReceiver));
            if (receive(receiver) != (int)(20 + length))
            {
                state.SkipWithError("a datagram was lost");
                return;
            }
            std::memcpy(out.data() + at, into.data() + 20, length);
            ++fragments;
            if (fragments % kPackedDatagramsPerAck == 0)
            {
                receiver.Send(control, kPackedAckSize, reinterpret_cast<const sockaddr*>(&toSender), sizeof(toSender));
                receive(sender);
            }
            if (fragments % kPackedDatagramsPerPing == 0)
            {
                const bool back = fragments % (2 * kPackedDatagramsPerPing) == 0;
                (back ? receiver : sender)
                    .Send(control, kPackedPingSize,
                          reinterpret_cast<const sockaddr*>(back ? &toSender : &toReceiver), sizeof(toSender));
                receive(back ? sender : receiver);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kLongMessageSize);
}
BENCHMARK(BM_RawUdpFragmentsAcksAndThreeCopies)->Arg(1000)->Arg(1464)->Unit(benchmark::kMicrosecond);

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
