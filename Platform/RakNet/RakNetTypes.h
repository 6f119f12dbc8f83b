#pragma once
// The shared records of our peer layer: addresses, GUIDs, packets, times,
// priorities, reliabilities and the message ids the engine reacts to.

#include <cstddef>
#include <cstdint>
#include <string>

typedef uint64_t RakNetTime;
typedef uint8_t MessageID;

/// An IPv4 address (stored in network byte order) and a port (host order).
struct SystemAddress
{
    uint32_t binaryAddress;
    uint16_t port;

    constexpr SystemAddress() : binaryAddress(0xFFFFFFFFu), port(0xFFFF) {}
    constexpr SystemAddress(uint32_t networkOrderAddress, uint16_t hostPort) : binaryAddress(networkOrderAddress), port(hostPort) {}

    /// Dotted text of the address, with ":port" when writePort is set; "UNASSIGNED_SYSTEM_ADDRESS" when unassigned.
    std::string ToString(bool writePort = true) const;
    /// Sets the address from dotted text or a host name (resolved); false and unchanged when neither.
    bool SetBinaryAddress(const char* text);

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const { return binaryAddress < o.binaryAddress || (binaryAddress == o.binaryAddress && port < o.port); }
};

/// The 64-bit identity of a peer, all ones when unassigned.
struct RakNetGUID
{
    uint64_t g;

    constexpr RakNetGUID() : g(~0ull) {}
    explicit constexpr RakNetGUID(uint64_t value) : g(value) {}

    /// Decimal text of the value.
    std::string ToString() const;
    /// Parses decimal text; false (and unchanged) on anything else.
    bool FromString(const char* text);

    bool operator==(const RakNetGUID& o) const { return g == o.g; }
    bool operator!=(const RakNetGUID& o) const { return g != o.g; }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

/// Opaque network object id of RPC calls; only the unassigned value is used.
struct NetworkID
{
    uint16_t localSystemAddress = 0xFFFF;
    uint16_t localIndex = 0xFFFF;
};
extern const NetworkID UNASSIGNED_NETWORK_ID;

enum PacketPriority
{
    SYSTEM_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4,
};

/// The message ids of this layer (first byte of a packet).
enum DefaultMessageIDTypes
{
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_PUNCHTHROUGH_REQUEST = 70,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    ID_USER_PACKET_ENUM = 127,
};

/// One received message; owned by the peer until DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;
    unsigned int bitSize = 0;
    unsigned char* data = nullptr;
};

class RakPeerInterface;

/// What an RPC handler receives: the parameter bits and who sent them.
struct RPCParameters
{
    unsigned char* input = nullptr;
    unsigned int numberOfBitsOfData = 0;
    SystemAddress sender;
    RakPeerInterface* recipient = nullptr;
    const char* functionName = nullptr;
    RakNetTime remoteTimestamp = 0;
    class BitStream* replyToSender = nullptr;
};

typedef void (*RPCFunction)(RPCParameters*);

/// A socket to bind: the port (0 for any) and an optional host address text.
struct SocketDescriptor
{
    unsigned short port = 0;
    char hostAddress[32] = {0};

    SocketDescriptor() {}
    SocketDescriptor(unsigned short p, const char* host);
};

namespace RakNet
{
/// Milliseconds on the monotonic clock: the same for every process of a machine.
RakNetTime GetTime();
}

/// Sleeps the calling thread (0 only yields).
void RakSleep(unsigned int ms);
