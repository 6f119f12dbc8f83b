// Input: byte 0 chooses the ack window type (value % 3), byte 1 the relay
// state of the host and of every connection (value % 6 into the six states);
// the rest is one datagram, received by a host whose connections 1 to 8 stand
// in the eight connection states and whose channels 0 to 8 have QoS 0 to 8.
// Afterwards the events are taken as the main thread takes them, the
// connections are cleaned up, and every buffer and event must be back.

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/PacketFormat.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// RunDatagram stores this value in every connection and the seeds write it into their headers, so
// a seed carries the session that its target connection holds.
const uint16_t kFuzzPeerSession = 0x5678;
const uint32_t kFuzzStates[] = {QNET::ConnectionState::Free,
                                QNET::ConnectionState::Claimed,
                                QNET::ConnectionState::Connecting,
                                QNET::ConnectionState::Accepted,
                                QNET::ConnectionState::ConnectPending,
                                QNET::ConnectionState::Connected,
                                QNET::ConnectionState::DisconnectRequested,
                                QNET::ConnectionState::DisconnectPending};
// The position in this array is the meaning of input byte 1, so reordering it changes what saved
// inputs and the seeds below exercise: 0 is Idle and 5 is Routed.
const uint32_t kFuzzRelayStates[] = {QNET::RelayState::Idle,       QNET::RelayState::DisconnectRequested,
                                     QNET::RelayState::Disconnected, QNET::RelayState::Connecting,
                                     QNET::RelayState::Registered, QNET::RelayState::Routed};
// Counts entry 0 as well: the table has nine entries, while the topology is told 8. Entry 0 stays
// Free and entry i takes kFuzzStates[i - 1], so connection 6 is Connected.
const uint16_t kFuzzConnections = 9;

QNETGlobalProfile FuzzProfile()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = 1;
    profile.ReactorMaximumReceivedMessages = 256;
    profile.ReactorMaximumSentMessages = 64;
    profile.MaxPacketSize = 1500;
    return profile;
}

// Builds the manager, host, relay host and connection table afresh for each input, so one
// datagram's effects cannot reach the next run. It then delivers the datagram, drains what came
// out of it and compares the in-use counts with those taken before delivery.
void RunDatagram(uint32_t ackWindowType, uint32_t relayState, const uint8_t* data, size_t size)
{
    QNET::NetLibraryManager manager(FuzzProfile());
    QNETConnectionConfig config;
    // Channel n gets QoS n, a pairing the seeds rely on when they write one message per channel.
    for (uint8_t qos = 0; qos < 9; ++qos)
        config.AddChannel(qos);
    config.AckWindowType = ackWindowType;
    QNETHostTopology topology(&config, kFuzzConnections - 1);
    // The host gets -1 instead of an open socket, because the datagram is handed to
    // ReceiveDatagram directly.
    QNET::Host host(topology, &manager, -1, AF_INET);
    QNET::RelayNetworkHost relayHost;
    relayHost.m_NetworkId = 42;
    relayHost.SetState(relayState);
    QNET::BroadcastCredentials credentials;
    credentials.m_Credential[3] = 1;
    host.m_RelayHost = &relayHost;
    host.m_Credentials = &credentials;

    std::unique_ptr<QNET::NetConnection[]> table(new QNET::NetConnection[kFuzzConnections]);
    // The connections keep pointers into these two arrays, so the arrays must stay in scope until
    // the last CleanupConnection call.
    std::atomic<uint32_t> states[kFuzzConnections];
    std::atomic<uint8_t> errors[kFuzzConnections];
    host.AssignConnections(table.get(), kFuzzConnections);
    for (uint16_t i = 0; i < kFuzzConnections; ++i)
    {
        states[i] = i == 0 ? QNET::ConnectionState::Free : kFuzzStates[i - 1];
        errors[i] = 0;
        QNET::NetConnection& connection = table[i];
        connection.m_ConnectionId = i;
        connection.m_State = &states[i];
        connection.m_Error = &errors[i];
        // The peer ids, replay start and relay state are set after Reset, so that Reset cannot
        // overwrite them.
        connection.Reset(host.GetTopology().m_DefaultConfig);
        connection.m_PeerSessionId = kFuzzPeerSession;
        connection.m_PeerConnectionId = 3;
        // The seeds use packet ids 0x1231 and 0x1234, one and four past this starting id.
        connection.m_Replay.InitPacketId(0x1230);
        connection.m_Relay.SetState(relayState);
    }

    QNET::MemoryBufferBus& pool = manager.GetCommunicationBuses().m_ReceivedMessagesBus;
    // Both counts are taken after the setup, so anything it holds is not mistaken for a leak, and
    // before Allocate, so the datagram's own buffer must come back too.
    const uint32_t buffersBefore = pool.InUse();
    const uint32_t eventsBefore = host.m_ReceivedEventBus->InUse();

    QNET::QnetMemoryBuffer* buffer = pool.Allocate();
    // Cuts the input to what the buffer holds and to the profile's MaxPacketSize: 2000 bytes
    // become at most 1500. The cast to uint16_t below therefore loses nothing.
    const size_t length = std::min<size_t>(size, std::min<uint32_t>(buffer->m_Capacity, 1500));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (length != 0)
        std::memcpy(buffer->Data(), data, length);
    buffer->m_Length = (uint16_t)length;
    sockaddr_in source = {};
    source.sin_family = AF_INET;
    std::memcpy(buffer->m_PeerAddress, &source, sizeof(source));
    buffer->m_PeerAddressLength = sizeof(source);
    host.ReceiveDatagram(buffer);
    // Gives back the buffer allocated above. Events that carry a buffer have it released
    // separately when they are taken below.
    pool.Release(buffer);
    host.HandlePresortLists();

    // The main thread's side: take every event, and the newest state of each state-update channel.
    while (QNET::UserMessageEvent* event = host.m_ReceivedEventBus->Pop())
    {
        // Reading the last byte checks that payload pointer and length stay within readable
        // memory: a length of 6 reads m_Payload[5]. The volatile keeps the compiler from dropping
        // the read.
        if (event->m_Buffer != nullptr && event->m_Length != 0)
        {
            volatile uint8_t last = event->m_Payload[event->m_Length - 1];
            (void)last;
        }
        // The buffer goes first, because its pointer is read from the event, which must not be
        // touched once it is released.
        if (event->m_Buffer != nullptr)
            pool.ConsumerRelease(event->m_Buffer);
        host.m_ReceivedEventBus->ConsumerRelease(event);
    }
    for (uint16_t i = 0; i < kFuzzConnections; ++i)
    {
        // The exchange empties the slot, so CleanupConnection cannot find the same event there and
        // release it a second time.
        for (QNET::NetChannel& channel : table[i].m_Channels)
            if (QNET::UserMessageEvent* newest = channel.m_ReceivedStateUpdate.exchange(nullptr))
            {
                if (newest->m_Buffer != nullptr)
                    pool.ConsumerRelease(newest->m_Buffer);
                host.m_ReceivedEventBus->ConsumerRelease(newest);
            }
        host.CleanupConnection(table[i]);
    }
    // The test is for inequality, so a count that ends too low, as after a double release, fails
    // just like a leak. The abort makes the fuzzer report the input as a crash.
    if (pool.InUse() != buffersBefore || host.m_ReceivedEventBus->InUse() != eventsBefore)
        abort();
}
}

// For example, bytes 4 and 11 give ack window type 1 and relay state 5, Routed. An input of
// exactly two bytes is still run, as an empty datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static, so the setup runs on the first input only.
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 2)
        return 0;
    // A copy of exactly the datagram's size, so that reading past it is caught.
    std::vector<uint8_t> datagram(data + 2, data + size);
    RunDatagram(data[0] % 3, kFuzzRelayStates[data[1] % 6], datagram.data(), datagram.size());
    return 0;
}

// Writes 64 seeds, seed-0 to seed-63: 24 user packets (3 window types by 8 connections), 27 system
// packets (3 kinds by 9 receivers), 12 relay packets and one broadcast discovery.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    // Puts the two choice bytes in front of the datagram, the layout LLVMFuzzerTestOneInput takes
    // apart. The bytes are copied, so callers can reuse their packet array at once.
    auto write = [&](uint8_t ackWindowType, uint8_t relay, const uint8_t* bytes, size_t length) {
        std::vector<uint8_t> seed = {ackWindowType, relay};
        seed.insert(seed.end(), bytes, bytes + length);
        FuzzEntrySupport::WriteSeed(folder, "seed-" + std::to_string(index++), seed.data(), seed.size());
    };
    const uint8_t payload[6] = {1, 2, 3, 4, 5, 6};
    for (uint8_t ackWindowType = 0; ackWindowType < 3; ++ackWindowType)
        for (uint16_t connection = 1; connection < kFuzzConnections; ++connection)
        {
            uint8_t packet[512];
            QNET::UserPacketHeader header;
            header.connectionId = connection;
            header.packetId = 0x1234;
            header.sessionId = kFuzzPeerSession;
            header.newestReliableId = 0;
            header.ackMask = 0;
            size_t n = QNET::WriteUserPacketHeader(packet, sizeof(packet), ackWindowType, header);
            for (uint8_t channel = 0; channel < 9; ++channel)
            {
                QNET::MessageHeader message;
                message.channel = channel;
                message.reliableId = (uint16_t)(channel + 1);
                message.sequence = (uint8_t)(channel + 2);
                message.fragmentCount = 2;
                // Each message is appended at offset n with only the remaining space offered. The
                // one number serves as channel and QoS because RunDatagram pairs them.
                n += QNET::WriteMessage(packet + n, sizeof(packet) - n, channel, message, payload, sizeof(payload));
            }
            write(ackWindowType, 5, packet, n);
        }

    uint8_t packet[128];
    for (uint16_t receiver = 0; receiver < kFuzzConnections; ++receiver)
    {
        QNET::Disconnect disconnect;
        disconnect.header.sessionId = kFuzzPeerSession;
        disconnect.header.receiverConnectionId = receiver;
        disconnect.header.packetId = 0x1231;
        // The parity of the receiver picks the reason, and below it the last argument of the
        // connect request, so each connection state meets one variant of each.
        disconnect.reason = (uint8_t)(receiver % 2 == 0 ? 7 : 10);
        write(1, 0, packet, QNET::WriteDisconnect(packet, sizeof(packet), disconnect));
        QNET::Ping ping;
        ping.header = disconnect.header;
        write(1, 0, packet, QNET::WritePing(packet, sizeof(packet), ping));
        QNET::ConnectRequest request;
        request.header = disconnect.header;
        write(1, 0, packet, QNET::WriteConnectRequest(packet, sizeof(packet), request, receiver % 2 == 1));
    }
    // The loop index is also the relay choice byte, so each of the six relay states gets a
    // response and a disconnect.
    for (uint8_t relay = 0; relay < 6; ++relay)
    {
        QNET::RelayConnectResponse response;
        response.connectionId = relay;
        response.nodeId1 = 4;
        // Index 2 gives two differing node ids and index 1 a nonzero error; the other responses
        // have equal ids and no error.
        response.nodeId2 = relay == 2 ? 5 : 4;
        response.error = relay == 1 ? 3 : 0;
        write(1, relay, packet, QNET::WriteRelayConnectResponse(packet, sizeof(packet), response));
        // 42 is the network id that RunDatagram gives the relay host.
        write(1, relay, packet, QNET::WriteRelayDisconnectFromRelay(packet, sizeof(packet), 42));
    }
    QNET::BroadcastDiscovery discovery;
    discovery.port = 9000;
    discovery.key = 1;
    discovery.message = payload;
    discovery.messageLength = sizeof(payload);
    write(0, 0, packet, QNET::WriteBroadcastDiscovery(packet, sizeof(packet), discovery));
}
