// Pairs on loopback, 127.0.0.1:
// - echo round trips of 100-byte messages through the WebSocket host (poll
//   model stepped in a loop, the tests' WebSocket client in this process)
//   against the same bytes echoed over a plain TCP pair of the socket kit;
// - messages of 1 KiB and of 65,000 bytes from the host to a reading client
//   against raw TCP writes of the same frames (the same reader on the client
//   side, which only walks the frames);
// - the threaded and the buffered (pumped by Poll) socket streams moving a
//   mebibyte against a plain blocking send/recv loop on the same kind of pair.

#include "Benchmarks/QNETBenchmarkHosts.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"
#include "Runtime/Networking/Sockets/SocketStreams.h"
#include "Runtime/Networking/Tests/QNETWsTestClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Used by both echo benchmarks, so their payloads match. It must stay within WsBenchHost::buffer,
// from which the echo is sent.
const size_t kWsBenchMessage = 100;
// Must be a multiple of the 4096-byte piece: the blocking benchmark moves whole pieces (256 of
// them) and then compares the total for equality.
const size_t kStreamBenchBytes = 1u << 20;

QNETGlobalProfile WsBenchProfile(uint16_t maxPacketSize)
{
    QNETGlobalProfile profile = QNETBenchPollProfile();
    profile.MaxPacketSize = maxPacketSize;
    return profile;
}

// A host and one client driven on the calling thread. When the connection attempt runs out of
// steps the constructor still returns, with connection at 0, so users check that before anything
// else.
struct WsBenchHost
{
    explicit WsBenchHost(uint16_t maxPacketSize = 2000) : manager(WsBenchProfile(maxPacketSize))
    {
        QNETConnectionConfig config;
        QNETHostTopology topology(&config, 4);
        port = qnettests::FreeTcpPort();
        manager.AddWsHost(&topology, "127.0.0.1", port);
        client.reset(new qnettests::TestWsClient(port));
        // One event is popped per step, and events other than the connect are dropped. The limit
        // keeps a failed connection from hanging the program.
        for (int i = 0; i < 100000 && connection == 0; ++i)
        {
            Step();
            int32_t host;
            uint16_t from = 0, size = 0;
            uint8_t channel;
            QNET::NetworkError error;
            if (manager.PopData(host, from, channel, buffer, sizeof(buffer), size, error) ==
                QNET::NetworkEventType::ConnectEvent)
                connection = from;
        }
    }
    // Nothing moves in the background here: a loop waiting for either end has to keep calling
    // this.
    void Step()
    {
        manager.Update();
        client->Pump();
    }
    /// Steps until a data event comes; false when none did.
    bool WaitForData()
    {
        // Popping comes before stepping, so an event queued by an earlier step is returned at
        // once. The payload stays in buffer until the next PopData, and events of other kinds are
        // discarded.
        for (int i = 0; i < 1000000; ++i)
        {
            int32_t host;
            uint16_t from = 0, size = 0;
            uint8_t channel;
            QNET::NetworkError error;
            if (manager.PopData(host, from, channel, buffer, sizeof(buffer), size, error) ==
                QNET::NetworkEventType::DataEvent)
                return true;
            Step();
        }
        return false;
    }

    // Declared before client: members are destroyed in reverse order, so the client goes first
    // while the host still exists.
    QNET::NetLibraryManager manager;
    uint16_t port = 0;
    uint16_t connection = 0;
    std::unique_ptr<qnettests::TestWsClient> client;
    uint8_t buffer[2048];
};

// Owns both descriptors and closes those that are not -1. Code that hands a descriptor to another
// owner must set the field to -1.
struct TcpBenchPair
{
    TcpBenchPair()
    {
        // Port 0 lets the system pick a free port, which GetPort then reports for the connect
        // below.
        server.StartListening("127.0.0.1", 0, true);
        // Connecting before accepting works on one thread because the system completes the
        // handshake for a listening socket and queues the connection until Accept takes it.
        client = Socket::Connect("127.0.0.1", (uint16_t)server.GetPort(), 2000);
        accepted = server.Accept();
        Socket::SetBlocking(client, true);
        Socket::SetBlocking(accepted, true);
    }
    ~TcpBenchPair()
    {
        if (client >= 0)
            close(client);
        if (accepted >= 0)
            close(accepted);
    }
    // Loops because TCP keeps no message boundaries: 101 bytes may arrive as 60 and then 41. A
    // closed peer (0) or an error (-1) gives false, so the descriptor has to be blocking, or
    // "nothing yet" would count as failure.
    static bool Exactly(int descriptor, void* buffer, size_t length)
    {
        uint8_t* bytes = static_cast<uint8_t*>(buffer);
        while (length > 0)
        {
            const ssize_t got = recv(descriptor, bytes, length, 0);
            if (got <= 0)
                return false;
            bytes += got;
            length -= (size_t)got;
        }
        return true;
    }
    ServerSocket server;
    int client = -1;
    int accepted = -1;
};

void BM_QNETWebSocketEchoRoundTrip(benchmark::State& state)
{
    WsBenchHost bench;
    if (bench.connection == 0)
    {
        state.SkipWithError("the client did not connect");
        return;
    }
    const std::vector<uint8_t> message(kWsBenchMessage, 3);
    QNET::NetworkError error;
    for (auto _ : state)
    {
        bench.client->SendMessage(1, message);
        // The echo is sent straight from bench.buffer, where WaitForData left the message, so it
        // must go out before another event is popped.
        if (!bench.WaitForData() ||
            !bench.manager.Send(QNET::kWsHostId, bench.connection, 1, bench.buffer, kWsBenchMessage, error))
        {
            state.SkipWithError("the message did not come");
            return;
        }
        for (int i = 0; i < 1000000 && bench.client->m_Binary.empty(); ++i)
            bench.Step();
        if (bench.client->m_Binary.empty())
        {
            state.SkipWithError("the echo did not come");
            return;
        }
        // The wait above tests for emptiness; without this clear the next iteration would take the
        // old echo for its own.
        bench.client->m_Binary.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QNETWebSocketEchoRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_TcpEchoRoundTrip(benchmark::State& state)
{
    TcpBenchPair pair;
    // One byte more than the message, standing for the channel byte that the host's frames carry.
    uint8_t frame[kWsBenchMessage + 1] = {};
    for (auto _ : state)
    {
        // The steps run in order on one thread and stop at the first failure. A frame this small
        // fits in the socket's buffer, so send does not wait for the read that follows it.
        if (send(pair.client, frame, sizeof(frame), MSG_NOSIGNAL) != (ssize_t)sizeof(frame) ||
            !TcpBenchPair::Exactly(pair.accepted, frame, sizeof(frame)) ||
            send(pair.accepted, frame, sizeof(frame), MSG_NOSIGNAL) != (ssize_t)sizeof(frame) ||
            !TcpBenchPair::Exactly(pair.client, frame, sizeof(frame)))
        {
            state.SkipWithError("the TCP pair failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TcpEchoRoundTrip)->Unit(benchmark::kMicrosecond);

/// Reads what has come on a client socket and walks the server's frames in place (unmasked, a 2-
/// or 4-byte header): counts the binary ones and keeps a partial frame for the next call.
struct FrameCounter
{
    explicit FrameCounter(int socket) : socket(socket), bytes(1u << 20) {}
    void Pump()
    {
        for (;;)
        {
            // A full buffer would make the recv length 0, and its result of 0 would end the loop
            // with data still waiting, so it grows first.
            if (filled == bytes.size())
                bytes.resize(bytes.size() * 2);
            // MSG_DONTWAIT applies to this call alone, so Pump returns when nothing is left even
            // on the blocking sockets of TcpBenchPair.
            const ssize_t got = recv(socket, bytes.data() + filled, bytes.size() - filled, MSG_DONTWAIT);
            if (got <= 0)
                break;
            filled += (size_t)got;
        }
        size_t at = 0;
        while (filled - at >= 2)
        {
            // The low seven bits hold the length, or 126 when two big-endian bytes follow: 04 01
            // gives 4 * 256 + 1 = 1025. The 8-byte form (127) is not decoded, so a frame's payload
            // must not exceed 65,535 bytes.
            size_t length = bytes[at + 1] & 0x7F;
            size_t header = 2;
            if (length == 126)
            {
                if (filled - at < 4)
                    break;
                length = (size_t)bytes[at + 2] << 8 | bytes[at + 3];
                header = 4;
            }
            // The frame is not complete yet; at stays on its first byte so the next call parses it
            // again from the header.
            if (filled - at < header + length)
                break;
            const uint8_t opcode = bytes[at] & 0x0F;
            // Opcode 2 is a binary frame and 9 a ping. Frames of other kinds are skipped, though
            // their length still adds to payload.
            frames += opcode == 2;
            payload += length;
            if (opcode == 9 && length <= 125)
                Pong(bytes.data() + at + header, length);
            at += header + length;
        }
        // Moves the unfinished tail to the front, where the next recv appends to it. The ranges
        // can overlap, hence memmove.
        std::memmove(bytes.data(), bytes.data() + at, filled - at);
        filled -= at;
    }
    /// Answers a ping (so that the host keeps a reader that never writes otherwise).
    void Pong(const uint8_t* data, size_t length)
    {
        // Final-frame bit with the pong opcode, then the mask bit, which client frames must set,
        // with the length. Four key bytes come before the data. The caller's limit of 125 keeps
        // the copy inside the array and the length within seven bits.
        uint8_t frame[2 + 4 + 125] = {0x8A, (uint8_t)(0x80 | length), 0, 0, 0, 0};
        std::memcpy(frame + 6, data, length);
        send(socket, frame, 6 + length, MSG_NOSIGNAL);
    }
    // Borrowed: the counter never closes it, so the owner must outlive the reading.
    int socket;
    std::vector<uint8_t> bytes;
    size_t filled = 0;
    uint64_t frames = 0;
    uint64_t payload = 0;
};

/// Messages per burst: about 200 KiB of frames.
uint32_t WsBurst(size_t message) { return message < 4096 ? 200 : 4; }

void BM_QNETWebSocketMessagesToAReadingClient(benchmark::State& state)
{
    const size_t size = (size_t)state.range(0);
    // The default limit of 2000 is too small for the 65,000-byte messages.
    WsBenchHost bench(65535);
    if (bench.connection == 0)
    {
        state.SkipWithError("the client did not connect");
        return;
    }
    // Reads the client's socket directly, so the loop below calls manager.Update rather than Step:
    // the client's own Pump would take bytes from the same stream.
    FrameCounter reader(bench.client->Descriptor());
    const std::vector<uint8_t> message(size, 5);
    const uint32_t burst = WsBurst(size);
    QNET::NetworkError error;
    for (auto _ : state)
    {
        uint32_t sent = 0;
        // The frame count runs on across iterations, so the target is relative to its present
        // value.
        const uint64_t end = reader.frames + burst;
        for (int i = 0; i < 1000000 && reader.frames < end; ++i)
        {
            // A refused Send ends the turn; sent keeps its value, and the rest of the burst is
            // tried again after the host and the reader have run.
            while (sent < burst && bench.manager.Send(QNET::kWsHostId, bench.connection, 0, message.data(),
                                                      (uint32_t)size, error))
                ++sent;
            bench.manager.Update();
            reader.Pump();
        }
        if (reader.frames < end)
        {
            state.SkipWithError("the messages did not all come");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.SetBytesProcessed(state.iterations() * burst * (int64_t)size);
}
BENCHMARK(BM_QNETWebSocketMessagesToAReadingClient)->Arg(1024)->Arg(65000)->Unit(benchmark::kMicrosecond);

/// The reference: the same frames (header, channel byte, message) written by hand on a plain TCP
/// pair of the socket kit, as much as the socket takes between the reader's turns.
void BM_RawTcpFramesToAReadingClient(benchmark::State& state)
{
    const size_t size = (size_t)state.range(0);
    TcpBenchPair pair;
    // Writer and reader share this thread: a blocking send on a full socket would wait for a
    // reader that never gets its turn.
    Socket::SetBlocking(pair.accepted, false);
    std::vector<uint8_t> frame;
    frame.push_back(0x82);
    if (size + 1 < 126)
        frame.push_back((uint8_t)(size + 1));
    else
    {
        // For 1024 bytes the payload is 1025 with the channel byte, so the header is 82 7E 04 01
        // and the whole frame 1029 bytes.
        frame.push_back(126);
        frame.push_back((uint8_t)((size + 1) >> 8));
        frame.push_back((uint8_t)(size + 1));
    }
    frame.push_back(0);
    frame.insert(frame.end(), size, 5);
    FrameCounter reader(pair.client);
    const uint32_t burst = WsBurst(size);
    for (auto _ : state)
    {
        uint32_t sent = 0;
        // Bytes of the current frame already written. If 40,000 of a 65,005-byte frame go out, the
        // next send offers the remaining 25,005. It is back at 0 when a burst completes, so
        // restarting it per iteration cuts no frame.
        size_t partial = 0;
        const uint64_t end = reader.frames + burst;
        for (int i = 0; i < 1000000 && reader.frames < end; ++i)
        {
            while (sent < burst)
            {
                const ssize_t wrote = send(pair.accepted, frame.data() + partial, frame.size() - partial, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                partial += (size_t)wrote;
                if (partial == frame.size())
                {
                    partial = 0;
                    ++sent;
                }
            }
            reader.Pump();
        }
        if (reader.frames < end)
        {
            state.SkipWithError("the TCP pair failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.SetBytesProcessed(state.iterations() * burst * (int64_t)size);
}
BENCHMARK(BM_RawTcpFramesToAReadingClient)->Arg(1024)->Arg(65000)->Unit(benchmark::kMicrosecond);

/// Moves kStreamBenchBytes from one stream of a pair to the other in 4 KiB pieces; false when they did not all come.
template <typename Stream, typename Pump>
bool MoveThroughStreams(Stream& writer, Stream& reader, Pump pump)
{
    std::vector<uint8_t> piece(4096, 1);
    std::vector<uint8_t> into(4096);
    size_t sent = 0, received = 0;
    for (long spins = 0; received < kStreamBenchBytes && spins < 100000000; ++spins)
    {
        if (sent < kStreamBenchBytes)
        {
            // Send may take only part of the piece or nothing; sent advances by what was taken.
            // The min keeps the total at kStreamBenchBytes, so the equality test at the end holds
            // exactly.
            const int taken = writer.Send(piece.data(), std::min(piece.size(), kStreamBenchBytes - sent));
            if (taken > 0)
                sent += (size_t)taken;
        }
        pump();
        const int got = reader.Recv(into.data(), into.size());
        if (got > 0)
            received += (size_t)got;
    }
    return received == kStreamBenchBytes;
}

void BM_ThreadedSocketStreamThroughput(benchmark::State& state)
{
    TcpBenchPair pair;
    ThreadedSocketStream writer(pair.client, 65536, 65536);
    ThreadedSocketStream reader(pair.accepted, 65536, 65536);
    // The pair's destructor now closes neither descriptor; they are left to the streams, which are
    // destroyed before the pair because they are declared after it.
    pair.client = pair.accepted = -1;
    for (auto _ : state)
    {
        if (!MoveThroughStreams(writer, reader, [] {}))
        {
            state.SkipWithError("the bytes did not all come");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kStreamBenchBytes);
}
BENCHMARK(BM_ThreadedSocketStreamThroughput)->Unit(benchmark::kMillisecond);

void BM_BufferedSocketStreamThroughput(benchmark::State& state)
{
    TcpBenchPair pair;
    BufferedSocketStream writer(pair.client, 65536, 65536);
    BufferedSocketStream reader(pair.accepted, 65536, 65536);
    pair.client = pair.accepted = -1;
    for (auto _ : state)
    {
        // These streams advance through Poll on this thread, so both ends get a turn on every
        // spin, where the threaded case passes an empty pump.
        if (!MoveThroughStreams(writer, reader, [&] {
                writer.Poll(0);
                reader.Poll(0);
            }))
        {
            state.SkipWithError("the bytes did not all come");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kStreamBenchBytes);
}
BENCHMARK(BM_BufferedSocketStreamThroughput)->Unit(benchmark::kMillisecond);

void BM_BlockingSendRecvThroughput(benchmark::State& state)
{
    TcpBenchPair pair;
    std::vector<uint8_t> piece(4096, 1);
    std::vector<uint8_t> into(4096);
    for (auto _ : state)
    {
        size_t received = 0;
        // Each piece is read back before the next is sent, so at most 4096 bytes are in flight and
        // the blocking send does not stall on a full socket. A failed read leaves received short,
        // which the check below reports.
        for (size_t sent = 0; sent < kStreamBenchBytes; sent += piece.size())
        {
            send(pair.client, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (!TcpBenchPair::Exactly(pair.accepted, into.data(), into.size()))
                break;
            received += into.size();
        }
        if (received != kStreamBenchBytes)
        {
            state.SkipWithError("the bytes did not all come");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kStreamBenchBytes);
}
BENCHMARK(BM_BlockingSendRecvThroughput)->Unit(benchmark::kMillisecond);
} // namespace
