// The legacy networking's hot paths against their plain references:
// reliable ordered 100-byte messages between two peers of our layer on
// loopback against ENet called directly with the same workload on the same
// kind of hosts, and a delta pack plus unpack of a transform state against a
// memcpy of its 40 bytes.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"

namespace
{
// The two network benchmarks send this many messages per iteration and wait for them on the
// receiving side, so an iteration times a whole batch from first send to last receipt. Both also
// multiply their item count by it, which makes their items per second comparable.
const int kLegacyBenchMessages = 1000;

void BM_LegacyPeerReliableOrdered100Bytes(benchmark::State& state)
{
    RakPeer server, client;
    SocketDescriptor any(0, "127.0.0.1");
    server.Startup(2, 1, &any, 1, 0);
    server.SetMaximumIncomingConnections(1);
    client.Startup(1, 1, &any, 1, 0);
    // Port 0 was asked for, so the system picks the port at Startup. The address must be read back
    // after that call, or the client would connect to port 0.
    const SystemAddress serverAddress(server.GetInternalID().binaryAddress, server.GetInternalID().port);
    client.Connect("127.0.0.1", serverAddress.port, "", 0, 0, 12, 500);
    bool connected = false;
    for (RakNetTime end = RakNet::GetTime() + 5000; !connected && RakNet::GetTime() < end;)
    {
        Packet* p = client.Receive();
        if (p == nullptr)
        {
            RakSleep(1);
            continue;
        }
        // Each packet overwrites the flag, and the loop ends on the first acceptance. Other
        // packets that arrive earlier leave it false and are released all the same.
        connected = p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
        client.DeallocatePacket(p);
    }
    if (!connected)
    {
        state.SkipWithError("no connection");
        return;
    }
    char message[100];
    std::memset(message, 0x42, sizeof(message));
    // The first byte marks the benchmark's own messages. The server loop counts a packet only if
    // it starts with 200, so notices from the peer layer don't add to the total.
    message[0] = (char)200;
    for (auto _ : state)
    {
        for (int i = 0; i < kLegacyBenchMessages; ++i)
            client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
        int received = 0;
        for (RakNetTime end = RakNet::GetTime() + 10000; received < kLegacyBenchMessages && RakNet::GetTime() < end;)
        {
            Packet* p = server.Receive();
            if (p == nullptr)
            {
                // Zero rather than the 1 used while connecting: this wait lies inside the timed
                // loop, where a millisecond's sleep would weigh on the result.
                RakSleep(0);
                continue;
            }
            received += p->data[0] == 200 ? 1 : 0;
            server.DeallocatePacket(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLegacyBenchMessages);
    client.Shutdown(0);
    server.Shutdown(0);
}
// Wall-clock time is used because the loop may sleep while messages are in flight, and CPU time
// would leave those waits out.
BENCHMARK(BM_LegacyPeerReliableOrdered100Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: ENet alone, each host serviced by the thread that uses it.
void BM_ENetReliableOrdered100Bytes(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 2, 1, 0, 0);
    ENetHost* client = enet_host_create(&address, 1, 1, 0, 0);
    // The host was created with port 0, so the target comes from the server's own address, which
    // holds the port actually bound.
    ENetAddress target = server->address;
    ENetPeer* peer = enet_host_connect(client, &target, 1, 0);
    ENetEvent event;
    bool up = false, accepted = false;
    // Both ends run on this thread, so each round has to service both for the handshake to
    // advance. The client waits up to 1 ms and the server not at all, which bounds 5000 idle
    // rounds to roughly five seconds.
    for (int i = 0; i < 5000 && !(up && accepted); ++i)
    {
        if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            up = true;
        if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            accepted = true;
    }
    unsigned char message[101];
    std::memset(message, 0x42, sizeof(message));
    for (auto _ : state)
    {
        // Sending only queues the packet; it leaves when the client host is next serviced below.
        // ENet copies the message into the packet and owns the packet once it is queued.
        for (int i = 0; i < kLegacyBenchMessages; ++i)
            enet_peer_send(peer, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        while (received < kLegacyBenchMessages)
        {
            enet_host_service(client, &event, 0);
            // The service call resets the event to "none" on entry, so the type can be tested
            // without looking at the return value.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            while (enet_host_service(server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++received;
                    enet_packet_destroy(event.packet);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kLegacyBenchMessages);
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_ENetReliableOrdered100Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackerDeltaTransform(benchmark::State& state)
{
    std::vector<uint8_t> senderRecord, receiverRecord, next;
    Vector3f position(1, 2, 3), scale(1, 1, 1);
    Quaternionf rotation;
    float step = 0;
    for (auto _ : state)
    {
        step += 0.25f;
        position.x = step;
        BitStream stream;
        next.clear();
        // The writer packs against the sender's last record and collects the new state in next. On
        // the first round the record is empty, so a null base of size 0 is passed.
        BitstreamPacker writer(stream, &next, senderRecord.empty() ? nullptr : senderRecord.data(), (int)senderRecord.size(), false);
        writer.Serialize(position, 0.1f);
        writer.Serialize(rotation, 0.1f);
        writer.Serialize(scale, 0.1f);
        // The swap makes the new state the base of the following round and hands the old buffer
        // back as next, which is cleared and reused by the reader.
        senderRecord.swap(next);
        Vector3f p, s;
        Quaternionf r;
        next.clear();
        // The reader's base must equal the one the writer packed against. Both records start empty
        // and are replaced once a round, so they stay in step.
        BitstreamPacker reader(stream, &next, receiverRecord.empty() ? nullptr : receiverRecord.data(), (int)receiverRecord.size(), true);
        reader.Serialize(p, 0.1f);
        reader.Serialize(r, 0.1f);
        reader.Serialize(s, 0.1f);
        receiverRecord.swap(next);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PackerDeltaTransform);

void BM_MemcpyTransform40Bytes(benchmark::State& state)
{
    // Forty bytes are ten floats: three of position, four of rotation, three of scale. The two
    // copies stand for the pack and the unpack.
    unsigned char from[40], to[40], back[40];
    std::memset(from, 1, sizeof(from));
    for (auto _ : state)
    {
        from[0]++;
        std::memcpy(to, from, sizeof(to));
        benchmark::DoNotOptimize(to);
        std::memcpy(back, to, sizeof(back));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_MemcpyTransform40Bytes);
}

BENCHMARK_MAIN();
