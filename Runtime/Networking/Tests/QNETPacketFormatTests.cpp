#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Take(const uint8_t* data, size_t length) { return Bytes(data, data + length); }

QNET::UserPacketHeader SampleHeader(uint64_t mask)
{
    QNET::UserPacketHeader header;
    header.connectionId = 0x0102;
    header.packetId = 0xFFFE;
    header.sessionId = 0xABCD;
    header.newestReliableId = 7;
    header.ackMask = mask;
    return header;
}

TEST(QNETPacketFormat, UserHeaderForEachAckWindowType)
{
    uint8_t buffer[32];
    size_t n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), 1, SampleHeader(0x80000001u));
    EXPECT_EQ((Bytes{0x01, 0x02, 0xFF, 0xFE, 0xAB, 0xCD, 0x00, 0x07, 0x80, 0x00, 0x00, 0x01}), Take(buffer, n));
    n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), 2, SampleHeader(0x0000000080000001ull));
    EXPECT_EQ((Bytes{0x01, 0x02, 0xFF, 0xFE, 0xAB, 0xCD, 0x00, 0x07, 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0}),
              Take(buffer, n));
    n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), 0, SampleHeader(0));
    EXPECT_EQ((Bytes{0x01, 0x02, 0xFF, 0xFE, 0xAB, 0xCD}), Take(buffer, n));

    const uint16_t relay[2] = {0x0011, 0x0022};
    n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), 0, SampleHeader(0), relay);
    EXPECT_EQ((Bytes{0x00, 0x11, 0x00, 0x22, 0x01, 0x02, 0xFF, 0xFE, 0xAB, 0xCD}), Take(buffer, n));
    EXPECT_EQ(0u, QNET::WriteUserPacketHeader(buffer, 15, 2, SampleHeader(0)));

    // 64-bit mask little-endian, 32-bit mask big-endian.
    n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), 2, SampleHeader(3));
    EXPECT_EQ((Bytes{3, 0, 0, 0, 0, 0, 0, 0}), Bytes(buffer + 8, buffer + 16));
    n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), 1, SampleHeader(3));
    EXPECT_EQ((Bytes{0, 0, 0, 3}), Bytes(buffer + 8, buffer + 12));

    for (uint32_t type : {0u, 1u, 2u})
    {
        n = QNET::WriteUserPacketHeader(buffer, sizeof(buffer), type, SampleHeader(0x80000001u));
        QNET::UserPacketHeader read;
        ASSERT_TRUE(QNET::ReadUserPacketHeader(buffer, n, type, read));
        EXPECT_EQ(0xFFFE, read.packetId);
        EXPECT_EQ(0xABCD, read.sessionId);
        EXPECT_EQ(type == 0 ? 0u : 0x80000001u, read.ackMask);
        EXPECT_FALSE(QNET::ReadUserPacketHeader(buffer, n - 1, type, read));
    }
}

TEST(QNETPacketFormat, MessagesByQos)
{
    uint8_t buffer[64];
    QNET::MessageHeader header;
    header.channel = 2;
    header.reliableId = 0x0102;
    header.sequence = 9;
    const uint8_t payload[] = {0xAA, 0xBB, 0xCC, 0xDD};
    size_t n = QNET::WriteMessage(buffer, sizeof(buffer), 5, header, payload, 4);
    EXPECT_EQ((Bytes{0x02, 0x00, 0x0A, 0x01, 0x02, 0x09, 0xAA, 0xBB, 0xCC, 0xDD}), Take(buffer, n));

    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    header.channel = 0;
    header.reliableId = 0x0304;
    header.fragmentedId = 5;
    header.fragmentIndex = 1;
    header.fragmentCount = 3;
    n = QNET::WriteMessage(buffer, sizeof(buffer), 4, header, ten, 10);
    EXPECT_EQ(18u, n);
    EXPECT_EQ((Bytes{0x00, 0x00, 0x12, 0x03, 0x04, 5, 1, 3}), Take(buffer, 8));

    n = QNET::WriteMessage(buffer, sizeof(buffer), 3, header, ten, 10);
    EXPECT_EQ(15u, n);

    // Every QoS round-trips through the reader.
    for (uint8_t qos = 0; qos < 9; ++qos)
    {
        header.channel = 0;
        header.sequence = 77;
        n = QNET::WriteMessage(buffer, sizeof(buffer), qos, header, payload, 4);
        QNET::MessageReader reader(buffer, n, 0, &qos, 1);
        QNET::MessageHeader read;
        const uint8_t* body = nullptr;
        size_t bodyLength = 0;
        ASSERT_EQ(QNET::MessageReader::kMessage, reader.Next(read, body, bodyLength)) << (int)qos;
        EXPECT_EQ(4u, bodyLength);
        EXPECT_EQ(Bytes(payload, payload + 4), Take(body, bodyLength));
        const uint64_t flags = QNET::convert_qos(qos).flags;
        EXPECT_EQ((flags & QNET::kQosReliable) ? 0x0304 : 0, read.reliableId);
        EXPECT_EQ((flags & (QNET::kQosSequenced | QNET::kQosStateUpdate)) ? 77 : 0, read.sequence);
        EXPECT_EQ(QNET::MessageReader::kEnd, reader.Next(read, body, bodyLength));
    }
}

TEST(QNETPacketFormat, CombinedMessagesChooseTheirPrefixSize)
{
    const uint8_t a[3] = {1, 2, 3}, b[7] = {4, 5, 6, 7, 8, 9, 10}, c[2] = {11, 12};
    const uint8_t* payloads[] = {a, b, c};
    const size_t lengths[] = {3, 7, 2};
    uint8_t buffer[64];
    size_t n = QNET::WriteCombinedMessage(buffer, sizeof(buffer), 1, 0x0005, payloads, lengths, 3, 300);
    EXPECT_EQ(23u, n);
    EXPECT_EQ((Bytes{0x01, 0x80, 0x17, 0x00, 0x05, 0x00, 0x03, 1, 2, 3, 0x00, 0x07, 4, 5, 6, 7, 8, 9, 10, 0x00, 0x02,
                     11, 12}),
              Take(buffer, n));

    const uint8_t four[4] = {1, 2, 3, 4}, six[6] = {5, 6, 7, 8, 9, 10};
    const uint8_t* shortPayloads[] = {four, six};
    const size_t shortLengths[] = {4, 6};
    n = QNET::WriteCombinedMessage(buffer, sizeof(buffer), 0, 1, shortPayloads, shortLengths, 2, 100);
    EXPECT_EQ(17u, n);
    EXPECT_EQ(0x8011, QNET::ReadBE16(buffer + 1));
    EXPECT_EQ((Bytes{4, 1, 2, 3, 4, 6, 5, 6, 7, 8, 9, 10}), Bytes(buffer + 5, buffer + n));

    const uint8_t qos = 3;
    QNET::MessageReader reader(buffer, n, 0, &qos, 1);
    QNET::MessageHeader header;
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    ASSERT_EQ(QNET::MessageReader::kMessage, reader.Next(header, body, bodyLength));
    EXPECT_TRUE(header.combined);
    QNET::CombinedReader sub(body, bodyLength, 100);
    const uint8_t* subPayload = nullptr;
    size_t subLength = 0;
    ASSERT_EQ(QNET::MessageReader::kMessage, sub.Next(subPayload, subLength));
    EXPECT_EQ(4u, subLength);
    ASSERT_EQ(QNET::MessageReader::kMessage, sub.Next(subPayload, subLength));
    EXPECT_EQ(6u, subLength);
    EXPECT_EQ(QNET::MessageReader::kEnd, sub.Next(subPayload, subLength));
    QNET::CombinedReader truncated(body, bodyLength - 1, 100);
    truncated.Next(subPayload, subLength);
    EXPECT_EQ(QNET::MessageReader::kMalformed, truncated.Next(subPayload, subLength));
}

TEST(QNETPacketFormat, ReaderRefusesLengthsThatDoNotAddUp)
{
    const uint8_t channels[2] = {0, 3};
    uint8_t buffer[64];
    QNET::MessageHeader header;
    const uint8_t payload[4] = {1, 2, 3, 4};
    size_t n = QNET::WriteMessage(buffer, sizeof(buffer), 0, header, payload, 4);
    header.channel = 1;
    n += QNET::WriteMessage(buffer + n, sizeof(buffer) - n, 3, header, payload, 4);

    struct Case
    {
        const char* name;
        void (*mutate)(uint8_t*, size_t&);
        QNET::MessageReader::Result expected;
    };
    const Case cases[] = {
        {"one byte too many", [](uint8_t*, size_t& length) { ++length; }, QNET::MessageReader::kLeftOver},
        {"one byte short", [](uint8_t*, size_t& length) { --length; }, QNET::MessageReader::kBeyondEnd},
        {"length zero", [](uint8_t* data, size_t&) { data[1] = 0; data[2] = 0; }, QNET::MessageReader::kBelowHeader},
        {"length below header", [](uint8_t* data, size_t&) { data[9] = 0; data[10] = 4; },
         QNET::MessageReader::kBelowHeader},
        {"length beyond the end", [](uint8_t* data, size_t&) { data[8] = 2; }, QNET::MessageReader::kBeyondEnd},
        {"unknown channel", [](uint8_t* data, size_t&) { data[7] = 2; }, QNET::MessageReader::kUnknownChannel},
    };
    for (const Case& c : cases)
    {
        uint8_t copy[65] = {};
        std::copy(buffer, buffer + n, copy);
        size_t length = n;
        c.mutate(copy, length);
        QNET::MessageReader reader(copy, length, 0, channels, 2);
        QNET::MessageReader::Result result;
        QNET::MessageHeader read;
        const uint8_t* body = nullptr;
        size_t bodyLength = 0;
        int guard = 0;
        while ((result = reader.Next(read, body, bodyLength)) == QNET::MessageReader::kMessage && ++guard < 10)
        {
        }
        EXPECT_EQ(c.expected, result) << c.name;
    }
}

TEST(QNETPacketFormat, SystemPacketsHaveTheirExactBytes)
{
    uint8_t buffer[128];
    QNET::ConnectRequest request;
    request.header.packetId = 0x1234;
    request.header.sessionId = 0x5678;
    request.header.senderConnectionId = 3;
    request.checksum = 0x7DDB4A94u;
    size_t n = QNET::WriteConnectRequest(buffer, sizeof(buffer), request, false);
    EXPECT_EQ((Bytes{0x00, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x7D,
                     0xDB, 0x4A, 0x94}),
              Take(buffer, n));
    QNET::ConnectRequest read;
    EXPECT_TRUE(QNET::ReadConnectRequest(buffer, n, read));
    EXPECT_EQ(0x7DDB4A94u, read.checksum);
    EXPECT_FALSE(QNET::ReadConnectRequest(buffer, n - 1, read));

    request.relayNodeId1 = 1;
    request.relayNodeId2 = 2;
    request.networkId = 0x0102030405060708ull;
    n = QNET::WriteConnectRequest(buffer, sizeof(buffer), request, true);
    EXPECT_EQ(31u, n);
    EXPECT_EQ(2, buffer[2]);
    ASSERT_TRUE(QNET::ReadConnectRequest(buffer, n, read));
    EXPECT_EQ(0x0102030405060708ull, read.networkId);
    EXPECT_EQ(0x08, buffer[23]);

    QNET::Disconnect disconnect;
    disconnect.reason = 10;
    n = QNET::WriteDisconnect(buffer, sizeof(buffer), disconnect);
    EXPECT_EQ(16u, n);
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x00, 0x0A}), Bytes(buffer + 11, buffer + 16));
    EXPECT_TRUE(QNET::ReadDisconnect(buffer, n, disconnect));
    buffer[15] = 7;
    ASSERT_TRUE(QNET::ReadDisconnect(buffer, n, disconnect));
    EXPECT_EQ(7, disconnect.reason);
    EXPECT_FALSE(QNET::ReadDisconnect(buffer, n - 1, disconnect));

    QNET::RelayConnectRequest relay;
    relay.networkId = 0x0102030405060708ull;
    relay.sourceId = 0x1112131415161718ull;
    relay.nodeId = 5;
    n = QNET::WriteRelayConnectRequest(buffer, sizeof(buffer), relay);
    EXPECT_EQ((Bytes{0x00, 0x00, 0x05, 0x00, 0x01, 0x01, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x18,
                     0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x00, 0x05, 0x00, 0x00}),
              Take(buffer, n));
    QNET::RelayConnectRequest relayRead;
    ASSERT_TRUE(QNET::ReadRelayConnectRequest(buffer, n, relayRead));
    EXPECT_EQ(relay.sourceId, relayRead.sourceId);

    QNET::Ping ping;
    ping.sendTime = 1000;
    ping.receiverSessionId = 0x4242;
    n = QNET::WritePing(buffer, sizeof(buffer), ping);
    EXPECT_EQ(27u, n);
    QNET::Ping pingRead;
    EXPECT_TRUE(QNET::ReadPing(buffer, n, pingRead));
    EXPECT_FALSE(pingRead.hasReceiveTime);
    EXPECT_FALSE(QNET::ReadPing(buffer, 26, pingRead));
    EXPECT_FALSE(QNET::ReadPing(buffer, 28, pingRead));
    n = QNET::AppendPingReceiveTime(buffer, n, sizeof(buffer), 2000);
    EXPECT_EQ((size_t)QNET::Host::MaxSystemPacketSize(), n);
    ASSERT_TRUE(QNET::ReadPing(buffer, n, pingRead));
    EXPECT_EQ(2000u, pingRead.receiveTime);
    EXPECT_EQ(0x4242, pingRead.receiverSessionId);

    QNET::RelayConnectResponse response;
    response.connectionId = 4;
    response.nodeId1 = 6;
    response.nodeId2 = 8;
    n = QNET::WriteRelayConnectResponse(buffer, sizeof(buffer), response);
    EXPECT_EQ(10u, n);
    QNET::RelayConnectResponse responseRead;
    ASSERT_TRUE(QNET::ReadRelayConnectResponse(buffer, n, responseRead));
    EXPECT_EQ(8, responseRead.nodeId2);
    EXPECT_FALSE(QNET::ReadRelayConnectResponse(buffer, 11, responseRead));

    bool fromRelay = false;
    uint16_t node = 0;
    uint64_t network = 0;
    EXPECT_EQ(5u, QNET::WriteRelayDisconnectFromHost(buffer, sizeof(buffer), 9));
    EXPECT_TRUE(QNET::ReadRelayDisconnect(buffer, 5, fromRelay, node, network));
    EXPECT_EQ(9, node);
    EXPECT_EQ(11u, QNET::WriteRelayDisconnectFromRelay(buffer, sizeof(buffer), 77));
    EXPECT_TRUE(QNET::ReadRelayDisconnect(buffer, 11, fromRelay, node, network));
    EXPECT_TRUE(fromRelay);
    EXPECT_EQ(77u, network);
    EXPECT_FALSE(QNET::ReadRelayDisconnect(buffer, 10, fromRelay, node, network));
    EXPECT_EQ(5u, QNET::WriteRelayKeepAlive(buffer, sizeof(buffer), 3));
    EXPECT_TRUE(QNET::ReadRelayKeepAlive(buffer, 5, node));

    QNET::BroadcastDiscovery discovery;
    discovery.port = 9000;
    discovery.key = 0x01020304;
    discovery.version = 1;
    discovery.subversion = 2;
    discovery.message = reinterpret_cast<const uint8_t*>("hi");
    discovery.messageLength = 2;
    n = QNET::WriteBroadcastDiscovery(buffer, sizeof(buffer), discovery);
    EXPECT_EQ(51u, n);
    EXPECT_EQ((Bytes{0x23, 0x28, 0x01, 0x02, 0x03, 0x04, 0x00}), Bytes(buffer + 3, buffer + 10));
    QNET::BroadcastDiscovery discoveryRead;
    ASSERT_TRUE(QNET::ReadBroadcastDiscovery(buffer, n, discoveryRead));
    EXPECT_EQ(2u, discoveryRead.messageLength);
    EXPECT_EQ(2u, discoveryRead.subversion);
    EXPECT_FALSE(QNET::ReadBroadcastDiscovery(buffer, 48, discoveryRead));
}
}
