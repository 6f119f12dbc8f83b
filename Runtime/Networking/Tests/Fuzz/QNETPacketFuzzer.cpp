// Input: byte 0 chooses the ack window type (value % 3) and whether the
// combined sub-messages use 2-byte prefixes (bit 7); byte 1 is the channel
// count n, the next n bytes the channels' QoS types (% 9); the rest is one
// datagram, read as a system packet when it starts with two zero bytes and as
// a user packet otherwise.

#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

#include <vector>

namespace
{
// Offers the same bytes to every system packet reader, whatever the packet's type, so each reader
// also has to cope with packets of the other kinds and with any length. The results are ignored
// except for the discovery message, whose extent is checked.
void ReadSystemPacket(const uint8_t* data, size_t size)
{
    QNET::ConnectRequest request;
    QNET::ReadConnectRequest(data, size, request);
    QNET::Disconnect disconnect;
    QNET::ReadDisconnect(data, size, disconnect);
    QNET::Ping ping;
    QNET::ReadPing(data, size, ping);
    QNET::RelayConnectRequest relayRequest;
    QNET::ReadRelayConnectRequest(data, size, relayRequest);
    QNET::RelayConnectResponse relayResponse;
    QNET::ReadRelayConnectResponse(data, size, relayResponse);
    bool fromRelay = false;
    uint16_t node = 0;
    uint64_t network = 0;
    QNET::ReadRelayDisconnect(data, size, fromRelay, node, network);
    QNET::ReadRelayKeepAlive(data, size, node);
    QNET::BroadcastDiscovery discovery;
    // The length test comes before the read because 0 - 1 would wrap to a huge index.
    if (QNET::ReadBroadcastDiscovery(data, size, discovery) && discovery.messageLength != 0)
    {
        volatile uint8_t last = discovery.message[discovery.messageLength - 1];
        (void)last;
    }
}

// Walks a user packet as a receiver would: header first, then each message, then the parts inside
// a combined message. It reads the payloads it is given, so a pointer or length that leaves the
// datagram shows up as a bad read.
void ReadUserPacket(const uint8_t* data, size_t size, uint32_t ackWindowType, const std::vector<uint8_t>& channels,
                    uint16_t maxCombined)
{
    QNET::UserPacketHeader header;
    // A packet whose header cannot be read ends here, since the message reader starts right behind
    // that header.
    if (!QNET::ReadUserPacketHeader(data, size, ackWindowType, header))
        return;
    QNET::MessageReader reader(data, size, QNET::UserPacketHeaderSize(ackWindowType), channels.data(), channels.size());
    QNET::MessageHeader message;
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
    // Being volatile, the sum forces the payload reads to happen. Its value is never used and may
    // wrap.
    volatile uint32_t sum = 0;
    // Any result other than kMessage stops the loop, so the end of the packet and malformed data
    // are treated alike.
    while (reader.Next(message, payload, payloadLength) == QNET::MessageReader::kMessage)
    {
        for (size_t i = 0; i < payloadLength; ++i)
            sum = sum + payload[i];
        if (message.combined)
        {
            QNET::CombinedReader sub(payload, payloadLength, maxCombined);
            const uint8_t* subPayload = nullptr;
            size_t subLength = 0;
            // The outer loop has already read the whole payload, so the last byte of each part is
            // enough to check where the part ends.
            while (sub.Next(subPayload, subLength) == QNET::MessageReader::kMessage)
                if (subLength != 0)
                    sum = sum + subPayload[subLength - 1];
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 2)
        return 0;
    const uint32_t ackWindowType = data[0] % 3;
    // Both choices share byte 0 yet stay independent: 0x80, 0x81 and 0x82 give window types 2, 0
    // and 1, all with the limit 300. That limit does not fit in one byte, while 100 does.
    const uint16_t maxCombined = (data[0] & 0x80) ? 300 : 100;
    const size_t channelCount = data[1];
    // Must precede the copy of the QoS bytes, which would otherwise run past the input. With a
    // count of 4, five bytes are refused and six give an empty datagram.
    if (size < 2 + channelCount)
        return 0;
    std::vector<uint8_t> channels(data + 2, data + 2 + channelCount);
    // Folds any byte into the nine QoS values 0 to 8, so 9 becomes 0 and 17 becomes 8.
    for (uint8_t& qos : channels)
        qos %= 9;
    const size_t offset = 2 + channelCount;
    // A copy of exactly the datagram's size, so that reading past it is caught.
    std::vector<uint8_t> datagram(data + offset, data + size);
    uint8_t type = 0;
    // The datagram can be empty here, so the size has to be checked before any byte is looked at.
    // The type is not used, because ReadSystemPacket tries every reader.
    if (QNET::IsSystemPacket(datagram.data(), datagram.size(), type))
        ReadSystemPacket(datagram.data(), datagram.size());
    else
        ReadUserPacket(datagram.data(), datagram.size(), ackWindowType, channels, maxCombined);
    return 0;
}

// Writes 15 seeds, seed-0 to seed-14: four user packets with all nine channels, then eleven system
// packets that need no channels.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    // Lays out mode, channel count, QoS bytes and datagram in the order LLVMFuzzerTestOneInput
    // reads them. With an empty channel list the count is 0 and the datagram starts at byte 2.
    auto write = [&](uint8_t mode, const std::vector<uint8_t>& channels, const uint8_t* bytes, size_t length) {
        std::vector<uint8_t> seed;
        seed.push_back(mode);
        seed.push_back((uint8_t)channels.size());
        seed.insert(seed.end(), channels.begin(), channels.end());
        seed.insert(seed.end(), bytes, bytes + length);
        FuzzEntrySupport::WriteSeed(folder, "seed-" + std::to_string(index++), seed.data(), seed.size());
    };

    const std::vector<uint8_t> allQos = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t payload[6] = {1, 2, 3, 4, 5, 6};
    // Covers the three window types with the small limit, then 0x81, which is type 0 again (129 %
    // 3) with the large one.
    for (uint8_t mode : {0, 1, 2, 0x81})
    {
        uint8_t packet[512];
        QNET::UserPacketHeader header;
        header.connectionId = 1;
        header.packetId = 0x1234;
        header.sessionId = 0x5678;
        header.newestReliableId = 3;
        header.ackMask = 0x5;
        // The header must be written with the same mode % 3 that the fuzzer derives from byte 0,
        // or it would be read back with another window type.
        size_t n = QNET::WriteUserPacketHeader(packet, sizeof(packet), mode % 3, header);
        for (uint8_t channel = 0; channel < 9; ++channel)
        {
            QNET::MessageHeader message;
            message.channel = channel;
            message.reliableId = channel;
            message.sequence = channel;
            message.fragmentCount = 2;
            n += QNET::WriteMessage(packet + n, sizeof(packet) - n, channel, message, payload, sizeof(payload));
        }
        // Splits the payload into the parts {1, 2} and {3, 4, 5, 6}, which reach the nested reader
        // as one combined message.
        const uint8_t* parts[] = {payload, payload + 2};
        const size_t lengths[] = {2, 4};
        // The limit follows bit 7 exactly as maxCombined does on the reading side, so that both
        // agree on the prefix size.
        n += QNET::WriteCombinedMessage(packet + n, sizeof(packet) - n, 3, 9, parts, lengths, 2,
                                        (mode & 0x80) ? 300 : 100);
        write(mode, allQos, packet, n);
    }

    // One array serves all the packets below, because write copies the bytes out before the next
    // packet overwrites them.
    uint8_t packet[128];
    QNET::ConnectRequest request;
    request.header.packetId = 7;
    request.checksum = 0x7DDB4A94u;
    write(0, {}, packet, QNET::WriteConnectRequest(packet, sizeof(packet), request, false));
    write(0, {}, packet, QNET::WriteConnectRequest(packet, sizeof(packet), request, true));
    QNET::Disconnect disconnect;
    disconnect.reason = 9;
    write(0, {}, packet, QNET::WriteDisconnect(packet, sizeof(packet), disconnect));
    QNET::Ping ping;
    ping.sendTime = 100;
    size_t n = QNET::WritePing(packet, sizeof(packet), ping);
    write(0, {}, packet, n);
    // Extends the ping still lying in packet from its length n, so no other packet may be written
    // between the two calls.
    write(0, {}, packet, QNET::AppendPingReceiveTime(packet, n, sizeof(packet), 200));
    QNET::RelayConnectRequest relay;
    relay.networkId = 42;
    write(0, {}, packet, QNET::WriteRelayConnectRequest(packet, sizeof(packet), relay));
    QNET::RelayConnectResponse response;
    response.nodeId1 = response.nodeId2 = 3;
    write(0, {}, packet, QNET::WriteRelayConnectResponse(packet, sizeof(packet), response));
    write(0, {}, packet, QNET::WriteRelayDisconnectFromHost(packet, sizeof(packet), 3));
    write(0, {}, packet, QNET::WriteRelayDisconnectFromRelay(packet, sizeof(packet), 42));
    write(0, {}, packet, QNET::WriteRelayKeepAlive(packet, sizeof(packet), 3));
    QNET::BroadcastDiscovery discovery;
    discovery.port = 9000;
    discovery.message = payload;
    discovery.messageLength = sizeof(payload);
    write(0, {}, packet, QNET::WriteBroadcastDiscovery(packet, sizeof(packet), discovery));
}
