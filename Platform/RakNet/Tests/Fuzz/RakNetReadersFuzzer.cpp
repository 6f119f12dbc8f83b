// Fuzz entry of the peer layer's readers: the input is a packet's bytes. It is
// read as a bit stream of mixed fields, as an encoded string, as our hello and
// welcome messages, as an RPC message and as an unconnected datagram.
// Properties: nothing reads outside the bytes given; a parsed RPC's bit count
// is within the packet and its parameters hold exactly that many bits.

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeer.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();

    BitStream stream(p, (unsigned int)size, true);
    for (int i = 0; i < 64 && stream.GetNumberOfUnreadBits() > 0; ++i)
    {
        bool bit = false;
        uint32_t word = 0;
        unsigned char field[4] = { 0, 0, 0, 0 };
        stream.Read(bit);
        stream.ReadBits(field, (unsigned int)(i % 29) + 1, true);
        stream.Read(word);
        std::string text;
        StringCompressor::Instance()->DecodeString(&text, 4096, &stream);
        if (text.size() > 4095)
            abort();
    }

    std::string password;
    RakNetGUID guid;
    RakPeer::ParseHello(p, size, password, guid);
    unsigned char code = 0;
    SystemAddress seen;
    RakPeer::ParseWelcome(p, size, code, guid, seen);
    bool isPong = false, onlyIfAccepting = false;
    RakNetTime time = 0;
    RakPeer::ParseUnconnectedDatagram(p, size, isPong, time, onlyIfAccepting);

    RPCFraming::Parsed parsed;
    if (RPCFraming::Parse(p, (unsigned int)size, parsed) == nullptr)
    {
        if (parsed.bitCount > size * 8 || parsed.parameters.GetNumberOfBitsUsed() != parsed.bitCount)
            abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    BitStream parameters;
    parameters.Write((uint16_t)0xBEEF);
    RakNetTime stamp = 1234;
    BitStream plain, timed, relayed;
    RPCFraming::Write(plain, "__RPCNetworkDestroy", &parameters, nullptr, 0, UNASSIGNED_SYSTEM_ADDRESS);
    RPCFraming::Write(timed, "MyRPC", &parameters, &stamp, 0, UNASSIGNED_SYSTEM_ADDRESS);
    RPCFraming::Write(relayed, "MyRPC", &parameters, &stamp, 134, SystemAddress(0x0100007F, 25000));
    FuzzEntrySupport::WriteSeed(folder, "rpc", plain.GetData(), plain.GetNumberOfBytesUsed());
    FuzzEntrySupport::WriteSeed(folder, "rpc-timestamp", timed.GetData(), timed.GetNumberOfBytesUsed());
    FuzzEntrySupport::WriteSeed(folder, "rpc-relay-134", relayed.GetData(), relayed.GetNumberOfBytesUsed());
    BitStream hello;
    hello.Write((unsigned char)1);
    hello.Write((uint16_t)5);
    hello.Write("orvel", 5);
    hello.Write((uint64_t)77);
    FuzzEntrySupport::WriteSeed(folder, "hello", hello.GetData(), hello.GetNumberOfBytesUsed());
    BitStream welcome;
    welcome.Write((unsigned char)2);
    welcome.Write((unsigned char)14);
    welcome.Write((uint64_t)88);
    RPCFraming::WriteAddress(welcome, SystemAddress(0x0100007F, 25001));
    FuzzEntrySupport::WriteSeed(folder, "welcome", welcome.GetData(), welcome.GetNumberOfBytesUsed());
    const unsigned char ping[20] = { 0xFF, 0xFF, 'o', 'r', 'v', 'e', 'l', 'P', 'I', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 1 };
    FuzzEntrySupport::WriteSeed(folder, "ping", ping, sizeof(ping));
    BitStream text;
    StringCompressor::Instance()->EncodeString("a string", 4096, &text);
    FuzzEntrySupport::WriteSeed(folder, "string", text.GetData(), text.GetNumberOfBytesUsed());
}
