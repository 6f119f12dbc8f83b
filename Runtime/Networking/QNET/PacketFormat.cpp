/*
 * Turns packet structs into datagram bytes and back, at fixed byte offsets that each writer and
 * its reader must share. A writer works out the full size first and returns 0 before touching the
 * buffer if it does not fit. User packets start with a non-zero connection id, while system
 * packets start with two zero bytes and a type, so the first two bytes tell them apart. A user
 * packet is read in layers: its header, then MessageReader over the messages behind it, then
 * CombinedReader over the payload of a combined message. The QoS type of a channel, not the
 * datagram, decides which header fields a message has, so both ends need the same channel list.
 */
#include "Runtime/Networking/QNET/PacketFormat.h"

#include "Runtime/Networking/QNET/QNETConfiguration.h"

#include <cstring>

namespace QNET
{
const uint8_t kLibraryVersion[4] = {1, 0, 1, 0};
const uint8_t kRelayVersion[4] = {0, 1, 1, 0};

namespace
{
const uint8_t kConnectVersion[4] = {0, 1, 0, 1};

// Fills bytes 0 to 10, so the bodies of packets that use this header begin at offset 11. The two
// zero bytes stand where a user packet has its connection id. The caller must have checked the
// capacity.
void WriteSystemHeader(uint8_t* out, const SystemHeader& header)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = header.type;
    WriteBE16(out + 3, header.packetId);
    WriteBE16(out + 5, header.sessionId);
    WriteBE16(out + 7, header.senderConnectionId);
    WriteBE16(out + 9, header.receiverConnectionId);
}

// Does not check the zero bytes or the length; callers run HasType and their size test first.
void ReadSystemHeader(const uint8_t* data, SystemHeader& header)
{
    header.type = data[2];
    header.packetId = ReadBE16(data + 3);
    header.sessionId = ReadBE16(data + 5);
    header.senderConnectionId = ReadBE16(data + 7);
    header.receiverConnectionId = ReadBE16(data + 9);
}

// The length test comes first so that data[0] to data[2] are read only when they exist. Readers
// still have to check the full size of their own packet.
bool HasType(const uint8_t* data, size_t length, uint8_t type)
{
    return length >= 3 && data[0] == 0 && data[1] == 0 && data[2] == type;
}

// Covers the channel byte, the length field and the optional fields of this QoS type. It has to
// agree with the flags of the same type, because those decide which fields are written and read.
size_t MessageHeaderSize(uint8_t qos)
{
    return (size_t)convert_qos(qos).headerSize;
}
}

size_t UserPacketHeaderSize(uint32_t ackWindowType)
{
    // All types share three 16-bit ids (6 bytes). Type 1 adds a 16-bit id and a 32-bit mask (6 + 2
    // + 4 = 12), type 2 the id and a 64-bit mask (6 + 2 + 8 = 16).
    return ackWindowType == 1 ? 12 : ackWindowType == 2 ? 16 : 6;
}

size_t WriteUserPacketHeader(uint8_t* out, size_t capacity, uint32_t ackWindowType, const UserPacketHeader& header,
                             const uint16_t* relayNodeIds)
{
    // The returned size includes the relay prefix: with relay ids and ack window type 2 it is 4 +
    // 16 = 20.
    const size_t prefix = relayNodeIds != nullptr ? 4 : 0;
    const size_t size = prefix + UserPacketHeaderSize(ackWindowType);
    if (capacity < size)
        return 0;
    if (relayNodeIds != nullptr)
    {
        WriteBE16(out, relayNodeIds[0]);
        WriteBE16(out + 2, relayNodeIds[1]);
        // Moving out past the prefix lets the offsets below stay the same with and without a
        // relay.
        out += 4;
    }
    WriteBE16(out, header.connectionId);
    WriteBE16(out + 2, header.packetId);
    WriteBE16(out + 4, header.sessionId);
    if (ackWindowType == 1)
    {
        WriteBE16(out + 6, header.newestReliableId);
        // Only the low 32 bits of the mask travel for type 1. This mask is big-endian, the 64-bit
        // one below little-endian, and the reader mirrors both.
        WriteBE32(out + 8, (uint32_t)header.ackMask);
    }
    else if (ackWindowType == 2)
    {
        WriteBE16(out + 6, header.newestReliableId);
        WriteLE64(out + 8, header.ackMask);
    }
    return size;
}

// Expects the header at data[0] and does not skip a relay prefix. On a false return the header may
// already hold the connection id, so its content counts only after true.
bool ReadUserPacketHeader(const uint8_t* data, size_t length, uint32_t ackWindowType, UserPacketHeader& header)
{
    if (length < UserPacketHeaderSize(ackWindowType))
        return false;
    header.connectionId = ReadBE16(data);
    // Id 0 is the mark of a system packet, so it can never name a user connection.
    if (header.connectionId == 0)
        return false;
    header.packetId = ReadBE16(data + 2);
    header.sessionId = ReadBE16(data + 4);
    // Type 0 carries no acks; clearing both fields keeps values of an earlier packet out of a
    // reused header.
    header.newestReliableId = 0;
    header.ackMask = 0;
    if (ackWindowType == 1)
    {
        header.newestReliableId = ReadBE16(data + 6);
        header.ackMask = ReadBE32(data + 8);
    }
    else if (ackWindowType == 2)
    {
        header.newestReliableId = ReadBE16(data + 6);
        header.ackMask = ReadLE64(data + 8);
    }
    return true;
}

// Optional fields go out in a fixed order: reliable id, fragment bytes, sequence.
// MessageReader::Next takes them in the same order, so a change here needs the same change there.
// header.length is ignored.
size_t WriteMessage(uint8_t* out, size_t capacity, uint8_t qos, const MessageHeader& header, const uint8_t* payload,
                    size_t payloadLength)
{
    const uint64_t flags = convert_qos(qos).flags;
    const size_t headerSize = MessageHeaderSize(qos);
    const size_t total = headerSize + payloadLength;
    // The length field has 15 bits for the size, since its top bit is the combined flag. A
    // combined message of 20 bytes is stored as 0x8014.
    if (total > 0x7FFF || capacity < total)
        return 0;
    out[0] = header.channel;
    WriteBE16(out + 1, (uint16_t)(total | (header.combined ? 0x8000u : 0u)));
    size_t at = 3;
    if (flags & kQosReliable)
    {
        WriteBE16(out + at, header.reliableId);
        at += 2;
    }
    if (flags & kQosFragmented)
    {
        out[at++] = header.fragmentedId;
        out[at++] = header.fragmentIndex;
        out[at++] = header.fragmentCount;
    }
    if (flags & (kQosSequenced | kQosStateUpdate))
        out[at++] = header.sequence;
    // memcpy must not get a null pointer even for zero bytes, so an empty payload skips it.
    if (payloadLength != 0)
        std::memcpy(out + at, payload, payloadLength);
    return total;
}

// The offset moves only when a message is returned, so after an error another call gives the same
// result again. The payload points into the datagram and is valid as long as its bytes are.
MessageReader::Result MessageReader::Next(MessageHeader& header, const uint8_t*& payload, size_t& payloadLength)
{
    if (m_Offset == m_Length)
        return kEnd;
    // Testing for an offset beyond the end first keeps the unsigned subtraction from wrapping.
    // Three bytes are the channel and the length field, the least needed to go on.
    if (m_Offset > m_Length || m_Length - m_Offset < 3)
        return kLeftOver;
    const uint8_t* at = m_Data + m_Offset;
    header = MessageHeader();
    header.channel = at[0];
    // For bytes 02 80 0A the channel is 2 and the field 0x800A: combined, with a length of 10.
    const uint16_t field = ReadBE16(at + 1);
    header.combined = (field & 0x8000u) != 0;
    header.length = (uint16_t)(field & 0x7FFFu);
    // Has to come before the QoS lookup, which uses the channel byte as an index.
    if (header.channel >= m_ChannelCount)
        return kUnknownChannel;
    const uint8_t qos = m_ChannelQos[header.channel];
    const uint64_t flags = convert_qos(qos).flags;
    const size_t headerSize = MessageHeaderSize(qos);
    // A length below the header would never advance (0) or overlap the header.
    if (header.length < headerSize)
        return kBelowHeader;
    // With this and the check above, the header fields read below lie inside the datagram.
    if (header.length > m_Length - m_Offset)
        return kBeyondEnd;
    size_t pos = 3;
    if (flags & kQosReliable)
    {
        header.reliableId = ReadBE16(at + pos);
        pos += 2;
    }
    if (flags & kQosFragmented)
    {
        header.fragmentedId = at[pos];
        header.fragmentIndex = at[pos + 1];
        header.fragmentCount = at[pos + 2];
        pos += 3;
    }
    if (flags & (kQosSequenced | kQosStateUpdate))
        header.sequence = at[pos++];
    payload = at + pos;
    payloadLength = header.length - pos;
    m_Offset += header.length;
    return kMessage;
}

// Builds one message with a single reliable id, followed by a length prefix and the bytes of each
// payload. The reader must be given the same maximum size, because the prefix width is not sent.
size_t WriteCombinedMessage(uint8_t* out, size_t capacity, uint8_t channel, uint16_t reliableId,
                            const uint8_t* const* payloads, const size_t* payloadLengths, size_t count,
                            uint16_t maxCombinedReliableMessageSize)
{
    const size_t prefix = CombinedPrefixSize(maxCombinedReliableMessageSize);
    const size_t headerSize = MessageHeaderSize(3);
    size_t total = headerSize;
    for (size_t i = 0; i < count; ++i)
    {
        // A length that does not fit its prefix would be cut off and throw the reader out of step,
        // so the whole message is refused.
        if (payloadLengths[i] > (prefix == 1 ? 0xFFu : 0xFFFFu))
            return 0;
        // With one-byte prefixes, payloads of 3 and 4 bytes add (1 + 3) + (1 + 4) = 9 to the
        // header size.
        total += prefix + payloadLengths[i];
    }
    if (total > 0x7FFF || capacity < total)
        return 0;
    out[0] = channel;
    WriteBE16(out + 1, (uint16_t)(total | 0x8000u));
    WriteBE16(out + 3, reliableId);
    size_t at = headerSize;
    for (size_t i = 0; i < count; ++i)
    {
        if (prefix == 1)
            out[at] = (uint8_t)payloadLengths[i];
        else
            WriteBE16(out + at, (uint16_t)payloadLengths[i]);
        at += prefix;
        if (payloadLengths[i] != 0)
            std::memcpy(out + at, payloads[i], payloadLengths[i]);
        at += payloadLengths[i];
    }
    return total;
}

// Keeps the offset at or below the length, so the subtractions cannot wrap. An empty sub-message
// is returned as a message of length 0 and still moves on by its prefix.
MessageReader::Result CombinedReader::Next(const uint8_t*& subPayload, size_t& subLength)
{
    if (m_Offset == m_Length)
        return MessageReader::kEnd;
    if (m_Length - m_Offset < m_PrefixSize)
        return MessageReader::kMalformed;
    const uint8_t* at = m_Data + m_Offset;
    subLength = m_PrefixSize == 1 ? at[0] : ReadBE16(at);
    // The prefix is known to fit by now, so what remains after it is the most a sub-message may
    // hold.
    if (subLength > m_Length - m_Offset - m_PrefixSize)
        return MessageReader::kMalformed;
    subPayload = at + m_PrefixSize;
    m_Offset += m_PrefixSize + subLength;
    return MessageReader::kMessage;
}

// The 5-byte relay disconnect and keep-alive are below this minimum; their own readers recognise
// them.
bool IsSystemPacket(const uint8_t* data, size_t length, uint8_t& type)
{
    if (length < 6 || data[0] != 0 || data[1] != 0)
        return false;
    type = data[2];
    return true;
}

size_t WriteConnectRequest(uint8_t* out, size_t capacity, const ConnectRequest& request, bool throughRelay)
{
    const size_t size = throughRelay ? kConnectRequestRelaySize : kConnectRequestSize;
    if (capacity < size)
        return 0;
    // The type is set on a copy, so whatever type the caller left in the request has no effect.
    SystemHeader header = request.header;
    header.type = throughRelay ? kConnectRequestRelay : kConnectRequest;
    WriteSystemHeader(out, header);
    std::memcpy(out + 11, kConnectVersion, 4);
    WriteBE32(out + 15, request.checksum);
    // The plain request ends at byte 18; the relay form adds two node ids and the network id, 19 +
    // 2 + 2 + 8 = 31 bytes.
    if (throughRelay)
    {
        WriteBE16(out + 19, request.relayNodeId1);
        WriteBE16(out + 21, request.relayNodeId2);
        WriteLE64(out + 23, request.networkId);
    }
    return size;
}

bool ReadConnectRequest(const uint8_t* data, size_t length, ConnectRequest& request)
{
    // Type and size must match as a pair: a plain type with 31 bytes is refused, and so is a relay
    // type with 19.
    const bool plain = HasType(data, length, kConnectRequest) && length == kConnectRequestSize;
    const bool relay = HasType(data, length, kConnectRequestRelay) && length == kConnectRequestRelaySize;
    if (!plain && !relay)
        return false;
    // Resetting leaves the relay fields at 0 for a plain request.
    request = ConnectRequest();
    ReadSystemHeader(data, request.header);
    request.checksum = ReadBE32(data + 15);
    if (relay)
    {
        request.relayNodeId1 = ReadBE16(data + 19);
        request.relayNodeId2 = ReadBE16(data + 21);
        request.networkId = ReadLE64(data + 23);
    }
    return true;
}

size_t WriteDisconnect(uint8_t* out, size_t capacity, const Disconnect& packet)
{
    if (capacity < kDisconnectSize)
        return 0;
    SystemHeader header = packet.header;
    header.type = kDisconnect;
    WriteSystemHeader(out, header);
    std::memcpy(out + 11, kLibraryVersion, 4);
    out[15] = packet.reason;
    return kDisconnectSize;
}

bool ReadDisconnect(const uint8_t* data, size_t length, Disconnect& packet)
{
    if (!HasType(data, length, kDisconnect) || length != kDisconnectSize)
        return false;
    const uint8_t reason = data[15];
    ReadSystemHeader(data, packet.header);
    packet.reason = reason;
    return true;
}

// Writes the 27-byte form whatever hasReceiveTime says; the receive time is added by
// AppendPingReceiveTime.
size_t WritePing(uint8_t* out, size_t capacity, const Ping& ping)
{
    if (capacity < kPingSize)
        return 0;
    SystemHeader header = ping.header;
    header.type = kPing;
    WriteSystemHeader(out, header);
    WriteBE32(out + 11, ping.sendTime);
    WriteBE32(out + 15, ping.echoTime);
    WriteBE32(out + 19, ping.delay);
    out[23] = ping.overflowDropRate;
    out[24] = ping.networkDropRate;
    WriteBE16(out + 25, ping.receiverSessionId);
    return kPingSize;
}

size_t AppendPingReceiveTime(uint8_t* ping, size_t length, size_t capacity, uint32_t receiveTime)
{
    // Requiring exactly 27 bytes also stops a second receive time from being appended to a ping
    // that has one.
    if (length != kPingSize || capacity < kPingWithReceiveTimeSize)
        return 0;
    WriteBE32(ping + kPingSize, receiveTime);
    return kPingWithReceiveTimeSize;
}

bool ReadPing(const uint8_t* data, size_t length, Ping& ping)
{
    if (!HasType(data, length, kPing) || (length != kPingSize && length != kPingWithReceiveTimeSize))
        return false;
    ReadSystemHeader(data, ping.header);
    ping.sendTime = ReadBE32(data + 11);
    ping.echoTime = ReadBE32(data + 15);
    ping.delay = ReadBE32(data + 19);
    ping.overflowDropRate = data[23];
    ping.networkDropRate = data[24];
    ping.receiverSessionId = ReadBE16(data + 25);
    // No flag travels for the receive time; the length alone, 31 instead of 27, shows that it is
    // there.
    ping.hasReceiveTime = length == kPingWithReceiveTimeSize;
    ping.receiveTime = ping.hasReceiveTime ? ReadBE32(data + 27) : 0;
    return true;
}

size_t WriteRelayConnectRequest(uint8_t* out, size_t capacity, const RelayConnectRequest& request)
{
    if (capacity < kRelayConnectRequestSize)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kRelayConnect;
    std::memcpy(out + 3, kRelayVersion, 4);
    WriteLE64(out + 7, request.networkId);
    WriteLE64(out + 15, request.sourceId);
    WriteBE16(out + 23, request.nodeId);
    WriteBE16(out + 25, request.connectionId);
    return kRelayConnectRequestSize;
}

// Request and response share one type byte, so the exact length, 27 against 10, is what separates
// them.
bool ReadRelayConnectRequest(const uint8_t* data, size_t length, RelayConnectRequest& request)
{
    if (!HasType(data, length, kRelayConnect) || length != kRelayConnectRequestSize)
        return false;
    request.networkId = ReadLE64(data + 7);
    request.sourceId = ReadLE64(data + 15);
    request.nodeId = ReadBE16(data + 23);
    request.connectionId = ReadBE16(data + 25);
    return true;
}

size_t WriteRelayConnectResponse(uint8_t* out, size_t capacity, const RelayConnectResponse& response)
{
    if (capacity < kRelayConnectResponseSize)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kRelayConnect;
    out[3] = response.error;
    WriteBE16(out + 4, response.connectionId);
    WriteBE16(out + 6, response.nodeId1);
    WriteBE16(out + 8, response.nodeId2);
    return kRelayConnectResponseSize;
}

bool ReadRelayConnectResponse(const uint8_t* data, size_t length, RelayConnectResponse& response)
{
    if (!HasType(data, length, kRelayConnect) || length != kRelayConnectResponseSize)
        return false;
    response.error = data[3];
    response.connectionId = ReadBE16(data + 4);
    response.nodeId1 = ReadBE16(data + 6);
    response.nodeId2 = ReadBE16(data + 8);
    return true;
}

size_t WriteRelayDisconnectFromHost(uint8_t* out, size_t capacity, uint16_t nodeId)
{
    if (capacity < kRelayDisconnectHostSize)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kRelayDisconnect;
    WriteBE16(out + 3, nodeId);
    return kRelayDisconnectHostSize;
}

size_t WriteRelayDisconnectFromRelay(uint8_t* out, size_t capacity, uint64_t networkId)
{
    if (capacity < kRelayDisconnectRelaySize)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kRelayDisconnect;
    WriteLE64(out + 3, networkId);
    return kRelayDisconnectRelaySize;
}

// Only the id belonging to the form found is written and the other argument keeps its old value,
// so look at fromRelay before using either.
bool ReadRelayDisconnect(const uint8_t* data, size_t length, bool& fromRelay, uint16_t& nodeId, uint64_t& networkId)
{
    if (!HasType(data, length, kRelayDisconnect))
        return false;
    if (length == kRelayDisconnectHostSize)
    {
        fromRelay = false;
        nodeId = ReadBE16(data + 3);
        return true;
    }
    if (length == kRelayDisconnectRelaySize)
    {
        fromRelay = true;
        networkId = ReadLE64(data + 3);
        return true;
    }
    return false;
}

size_t WriteRelayKeepAlive(uint8_t* out, size_t capacity, uint16_t nodeId)
{
    if (capacity < kRelayKeepAliveSize)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kRelayKeepAlive;
    WriteBE16(out + 3, nodeId);
    return kRelayKeepAliveSize;
}

bool ReadRelayKeepAlive(const uint8_t* data, size_t length, uint16_t& nodeId)
{
    if (!HasType(data, length, kRelayKeepAlive) || length != kRelayKeepAliveSize)
        return false;
    nodeId = ReadBE16(data + 3);
    return true;
}

size_t WriteBroadcastDiscovery(uint8_t* out, size_t capacity, const BroadcastDiscovery& discovery)
{
    const size_t size = kBroadcastHeaderSize + discovery.messageLength;
    if (capacity < size)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kBroadcastDiscovery;
    WriteBE16(out + 3, discovery.port);
    // Clears the whole 36-byte field at bytes 5 to 40 before the key goes into its first four; the
    // other order would wipe the key. The version follows at 5 + 36 = 41.
    std::memset(out + 5, 0, kCredentialSize);
    WriteBE32(out + 5, discovery.key);
    WriteBE32(out + 41, discovery.version);
    WriteBE32(out + 45, discovery.subversion);
    if (discovery.messageLength != 0)
        std::memcpy(out + kBroadcastHeaderSize, discovery.message, discovery.messageLength);
    return size;
}

bool ReadBroadcastDiscovery(const uint8_t* data, size_t length, BroadcastDiscovery& discovery)
{
    // A minimum rather than an exact size, since the message takes up the rest: 59 bytes hold a
    // message of 10, and 49 an empty one.
    if (!HasType(data, length, kBroadcastDiscovery) || length < kBroadcastHeaderSize)
        return false;
    discovery.port = ReadBE16(data + 3);
    discovery.key = ReadBE32(data + 5);
    discovery.version = ReadBE32(data + 41);
    discovery.subversion = ReadBE32(data + 45);
    discovery.message = data + kBroadcastHeaderSize;
    discovery.messageLength = length - kBroadcastHeaderSize;
    return true;
}
}
