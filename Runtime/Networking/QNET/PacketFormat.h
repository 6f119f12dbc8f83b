#pragma once

// The bytes of QNET datagrams: user packet headers, message headers, combined
// sub-messages and the system packets. Writers return the bytes written (0 when
// the buffer is too small); readers never read past the datagram and return
// false on anything malformed. What a host does with a refused packet is the
// host's business.

#include <cstddef>
#include <cstdint>

namespace QNET
{
enum SystemPacketType : uint8_t
{
    kConnectRequest = 1,
    kConnectRequestRelay = 2,
    kDisconnect = 3,
    kPing = 4,
    kRelayConnect = 5,
    kRelayDisconnect = 6,
    kRelayKeepAlive = 7,
    kBroadcastDiscovery = 9,
};

/// Library version bytes as sent in a disconnect; a connect request carries 0, 1, 0, 1.
extern const uint8_t kLibraryVersion[4];
extern const uint8_t kRelayVersion[4];

/// Byte helpers: big-endian 16/32-bit, little-endian 64-bit.
inline void WriteBE16(uint8_t* p, uint16_t v) { p[0] = (uint8_t)(v >> 8); p[1] = (uint8_t)v; }
inline void WriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24); p[1] = (uint8_t)(v >> 16); p[2] = (uint8_t)(v >> 8); p[3] = (uint8_t)v;
}
inline void WriteLE64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}
inline uint16_t ReadBE16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}
inline uint64_t ReadLE64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// ---- user packets ----

struct UserPacketHeader
{
    uint16_t connectionId = 0;
    uint16_t packetId = 0;
    uint16_t sessionId = 0; // the two session bytes as they travel (byte 0 high)
    uint16_t newestReliableId = 0;
    uint64_t ackMask = 0;
};

/// 6, 12 or 16 bytes for ack window type 0, 1 or 2 (any other type counts as 0).
size_t UserPacketHeaderSize(uint32_t ackWindowType);
/// The relay prefix (two node ids) comes first when relayNodeIds is not null.
size_t WriteUserPacketHeader(uint8_t* out, size_t capacity, uint32_t ackWindowType, const UserPacketHeader& header,
                             const uint16_t* relayNodeIds = nullptr);
/// False when the datagram is shorter than the header or addresses connection 0.
bool ReadUserPacketHeader(const uint8_t* data, size_t length, uint32_t ackWindowType, UserPacketHeader& header);

struct MessageHeader
{
    uint8_t channel = 0;
    bool combined = false;
    uint16_t length = 0; // whole message, header included
    uint16_t reliableId = 0;
    uint8_t fragmentedId = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0;
    uint8_t sequence = 0;
};

/// Writes header and payload of a message of the QoS type; the length field is computed.
size_t WriteMessage(uint8_t* out, size_t capacity, uint8_t qos, const MessageHeader& header, const uint8_t* payload,
                    size_t payloadLength);

/// Walks the messages of a user packet behind its header.
class MessageReader
{
public:
    enum Result
    {
        kMessage,   // one message read
        kEnd,       // the lengths added up exactly to the datagram
        kMalformed, // a combined sub-message does not fit
        kUnknownChannel, // a channel above the connection's highest
        kBeyondEnd,      // a message length beyond the bytes left
        kLeftOver,       // bytes left after the last message that hold no message header
        kBelowHeader,    // a message length below its QoS header size
    };

    /// channelQos lists the QoS type of each channel of the connection.
    MessageReader(const uint8_t* data, size_t length, size_t offset, const uint8_t* channelQos, size_t channelCount)
        : m_Data(data), m_Length(length), m_Offset(offset), m_ChannelQos(channelQos), m_ChannelCount(channelCount) {}

    Result Next(MessageHeader& header, const uint8_t*& payload, size_t& payloadLength);
    size_t Offset() const { return m_Offset; }

private:
    const uint8_t* m_Data;
    size_t m_Length;
    size_t m_Offset;
    const uint8_t* m_ChannelQos;
    size_t m_ChannelCount;
};

/// Length prefix size of combined sub-messages: 1 up to 255, else 2.
inline size_t CombinedPrefixSize(uint16_t maxCombinedReliableMessageSize)
{
    return maxCombinedReliableMessageSize <= 255 ? 1 : 2;
}
/// Writes a combined QoS-3 message of the given payloads.
size_t WriteCombinedMessage(uint8_t* out, size_t capacity, uint8_t channel, uint16_t reliableId,
                            const uint8_t* const* payloads, const size_t* payloadLengths, size_t count,
                            uint16_t maxCombinedReliableMessageSize);

/// Walks the sub-messages of a combined payload.
class CombinedReader
{
public:
    CombinedReader(const uint8_t* payload, size_t length, uint16_t maxCombinedReliableMessageSize)
        : m_Data(payload), m_Length(length), m_PrefixSize(CombinedPrefixSize(maxCombinedReliableMessageSize)) {}
    MessageReader::Result Next(const uint8_t*& subPayload, size_t& subLength);

private:
    const uint8_t* m_Data;
    size_t m_Length;
    size_t m_Offset = 0;
    size_t m_PrefixSize;
};

// ---- system packets ----

struct SystemHeader
{
    uint8_t type = 0;
    uint16_t packetId = 0;
    uint16_t sessionId = 0;
    uint16_t senderConnectionId = 0;
    uint16_t receiverConnectionId = 0;
};

struct ConnectRequest
{
    SystemHeader header;
    uint32_t checksum = 0;
    // through a relay only
    uint16_t relayNodeId1 = 0;
    uint16_t relayNodeId2 = 0;
    uint64_t networkId = 0;
};

struct Disconnect
{
    SystemHeader header;
    uint8_t reason = 0;
};

struct Ping
{
    SystemHeader header;
    uint32_t sendTime = 0;
    uint32_t echoTime = 0;
    uint32_t delay = 0;
    uint8_t overflowDropRate = 0;
    uint8_t networkDropRate = 0;
    uint16_t receiverSessionId = 0;
    bool hasReceiveTime = false;
    uint32_t receiveTime = 0;
};

struct RelayConnectRequest
{
    uint64_t networkId = 0;
    uint64_t sourceId = 0;
    uint16_t nodeId = 0;
    uint16_t connectionId = 0;
};

struct RelayConnectResponse
{
    uint8_t error = 0;
    uint16_t connectionId = 0;
    uint16_t nodeId1 = 0; // bytes 6-7
    uint16_t nodeId2 = 0; // bytes 8-9
};

struct BroadcastDiscovery
{
    uint16_t port = 0; // host order; travels in network order
    uint32_t key = 0;
    uint32_t version = 0;
    uint32_t subversion = 0;
    const uint8_t* message = nullptr;
    size_t messageLength = 0;
};

enum : size_t
{
    kConnectRequestSize = 19,
    kConnectRequestRelaySize = 31,
    kDisconnectSize = 16,
    kPingSize = 27,
    kPingWithReceiveTimeSize = 31,
    kRelayConnectRequestSize = 27,
    kRelayConnectResponseSize = 10,
    kRelayDisconnectHostSize = 5,
    kRelayDisconnectRelaySize = 11,
    kRelayKeepAliveSize = 5,
    kBroadcastHeaderSize = 49,
    kCredentialSize = 36,
};

/// True for a datagram of at least 6 bytes whose first two are 0; type gets byte 2.
bool IsSystemPacket(const uint8_t* data, size_t length, uint8_t& type);

size_t WriteConnectRequest(uint8_t* out, size_t capacity, const ConnectRequest& request, bool throughRelay);
bool ReadConnectRequest(const uint8_t* data, size_t length, ConnectRequest& request);
size_t WriteDisconnect(uint8_t* out, size_t capacity, const Disconnect& packet);
/// Any reason byte is read; what it means is the host's business.
bool ReadDisconnect(const uint8_t* data, size_t length, Disconnect& packet);
size_t WritePing(uint8_t* out, size_t capacity, const Ping& ping);
/// Appends the receive time at bytes 27-30 of a 27-byte ping in a buffer of at least 31 bytes.
size_t AppendPingReceiveTime(uint8_t* ping, size_t length, size_t capacity, uint32_t receiveTime);
/// Accepts 27 bytes, or 31 with the receive time.
bool ReadPing(const uint8_t* data, size_t length, Ping& ping);
size_t WriteRelayConnectRequest(uint8_t* out, size_t capacity, const RelayConnectRequest& request);
bool ReadRelayConnectRequest(const uint8_t* data, size_t length, RelayConnectRequest& request);
size_t WriteRelayConnectResponse(uint8_t* out, size_t capacity, const RelayConnectResponse& response);
bool ReadRelayConnectResponse(const uint8_t* data, size_t length, RelayConnectResponse& response);
size_t WriteRelayDisconnectFromHost(uint8_t* out, size_t capacity, uint16_t nodeId);
size_t WriteRelayDisconnectFromRelay(uint8_t* out, size_t capacity, uint64_t networkId);
/// Reads either form: 5 bytes (node id) or 11 bytes (network id).
bool ReadRelayDisconnect(const uint8_t* data, size_t length, bool& fromRelay, uint16_t& nodeId, uint64_t& networkId);
size_t WriteRelayKeepAlive(uint8_t* out, size_t capacity, uint16_t nodeId);
bool ReadRelayKeepAlive(const uint8_t* data, size_t length, uint16_t& nodeId);
size_t WriteBroadcastDiscovery(uint8_t* out, size_t capacity, const BroadcastDiscovery& discovery);
/// The message points into data.
bool ReadBroadcastDiscovery(const uint8_t* data, size_t length, BroadcastDiscovery& discovery);
}
