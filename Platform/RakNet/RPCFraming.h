#pragma once
// The framing of remote procedure calls between our peers:
//   [relay type byte (133, 134 or 135), and for 134/135 the 48-bit address]
//   [27, 64-bit time]  11, the encoded name, 32-bit bit count, the bits.
// Addresses travel as the inverted IPv4 word and the big-endian port.

#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

namespace RPCFraming
{
/// The longest function name carried.
const int kMaxNameLength = 256;

void WriteAddress(BitStream& stream, const SystemAddress& address);
bool ReadAddress(BitStream& stream, SystemAddress& address);

/// Builds a whole RPC message. relayType 0 means none; the target follows 134 only.
void Write(BitStream& out, const char* name, const BitStream* parameters, const RakNetTime* timestamp,
           unsigned char relayType, const SystemAddress& relayTarget);

struct Parsed
{
    std::string name;
    bool hasTimestamp = false;
    RakNetTime timestamp = 0;
    unsigned char relayType = 0;
    SystemAddress relayTarget;
    unsigned int bitCount = 0;
    BitStream parameters; // exactly the parameter bits
};

/// Parses a message built by Write; returns null or the reason it is refused.
const char* Parse(const unsigned char* data, unsigned int length, Parsed& out);

/// What a handler of a parsed message receives (pointing into parsed).
RPCParameters MakeParameters(Parsed& parsed, const SystemAddress& sender, RakPeerInterface* recipient);
}
