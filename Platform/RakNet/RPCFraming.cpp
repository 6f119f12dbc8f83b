/*
 * Converts remote calls to and from their bit layout. Write emits the optional relay and timestamp
 * prefixes, the call id, the name and the counted parameter bits; Parse walks the same order and
 * refuses a message at the first field that doesn't fit. MakeParameters then exposes the parsed
 * result to a handler without copying it.
 */
#include "Platform/RakNet/RPCFraming.h"

#include <vector>

#include "Platform/RakNet/StringCompressor.h"

namespace RPCFraming
{
void WriteAddress(BitStream& stream, const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    stream.Write(reinterpret_cast<const char*>(&inverted), 4);
    stream.Write(address.port);
}

bool ReadAddress(BitStream& stream, SystemAddress& address)
{
    // Checking all 48 bits up front means neither read below can fail, and address stays unchanged
    // on a false result.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t inverted = 0;
    stream.Read(reinterpret_cast<char*>(&inverted), 4);
    address.binaryAddress = ~inverted;
    stream.Read(address.port);
    return true;
}

void Write(BitStream& out, const char* name, const BitStream* parameters, const RakNetTime* timestamp,
           unsigned char relayType, const SystemAddress& relayTarget)
{
    if (relayType != 0)
    {
        out.Write(relayType);
        if (relayType == 134 || relayType == 135)
            WriteAddress(out, relayTarget);
    }
    if (timestamp != nullptr)
    {
        out.Write((MessageID)ID_TIMESTAMP);
        out.Write(*timestamp);
    }
    out.Write((MessageID)ID_RPC);
    StringCompressor::Instance()->EncodeString(name, kMaxNameLength, &out);
    const uint32_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    out.Write(bits);
    if (parameters != nullptr)
        out.Write(parameters);
}

// Expects a fresh Parsed, since absent prefixes don't clear their fields. After an error, out may
// be partly filled.
const char* Parse(const unsigned char* data, unsigned int length, Parsed& out)
{
    if (data == nullptr || length == 0)
        return "Empty RPC packet";
    BitStream stream(data, length, false);
    unsigned char id = 0;
    stream.Read(id);
    if (id == 133 || id == 134 || id == 135)
    {
        out.relayType = id;
        if (id != 133 && !ReadAddress(stream, out.relayTarget))
            return "RPC packet too short for its relay target";
        if (!stream.Read(id))
            return "RPC packet too short for its message id";
    }
    if (id == ID_TIMESTAMP)
    {
        out.hasTimestamp = true;
        if (!stream.Read(out.timestamp) || !stream.Read(id))
            return "RPC packet too short for its timestamp";
    }
    if (id != ID_RPC)
        return "Not an RPC packet";
    if (!StringCompressor::Instance()->DecodeString(&out.name, kMaxNameLength, &stream))
        return "RPC packet too short for its function name";
    uint32_t bits = 0;
    if (!stream.Read(bits))
        return "RPC packet too short for its bit count";
    // This must come before the buffer is sized, so that the count can't ask for more memory than
    // the packet justifies.
    if (bits > stream.GetNumberOfUnreadBits())
        return "RPC bit count runs past the end of the packet";
    out.bitCount = bits;
    // The extra byte keeps the buffer non-empty when the count is 0. Both calls below pass false,
    // so a final partial byte stays left-aligned through the copy.
    std::vector<unsigned char> bytes((bits + 7) / 8 + 1, 0);
    stream.ReadBits(bytes.data(), bits, false);
    out.parameters.Reset();
    out.parameters.WriteBits(bytes.data(), bits, false);
    return nullptr;
}

// The input and functionName pointers refer into parsed, which must outlive the handler call and
// stay unmodified during it.
RPCParameters MakeParameters(Parsed& parsed, const SystemAddress& sender, RakPeerInterface* recipient)
{
    RPCParameters parameters;
    parameters.input = parsed.parameters.GetData();
    parameters.numberOfBitsOfData = parsed.bitCount;
    parameters.sender = sender;
    parameters.recipient = recipient;
    parameters.functionName = parsed.name.c_str();
    parameters.remoteTimestamp = parsed.timestamp;
    return parameters;
}
}
