// Fuzz entry of the peer layer's readers: the input is a packet's bytes. It is
// read as a bit stream of mixed fields, as an encoded string, as our hello and
// welcome messages, as a database request, as a serialized table, as an RPC
// message and as an unconnected datagram.
// Properties: nothing reads outside the bytes given; a parsed RPC's bit count
// is within the packet and its parameters hold exactly that many bits.

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeer.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Tests/Support/Fuzz/FuzzInput.h"

// Hands the same bytes to each reader in turn. Most results are ignored, because there the
// property is only that the reader returns; abort marks a broken promise about the result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A heap copy of exactly the input's size, so that a memory checker can notice a read even one
    // byte past the end.
    std::vector<uint8_t> bytes(data, data + size);
    // Empty input becomes a null pointer with size 0, which each reader has to accept.
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();

    BitStream stream(p, (unsigned int)size, true);
    // A refused read does not move the position, so bits too few for any field could stay unread
    // for good; the limit of 64 rounds ends the loop.
    for (int i = 0; i < 64 && stream.GetNumberOfUnreadBits() > 0; ++i)
    {
        bool bit = false;
        uint32_t word = 0;
        unsigned char field[4] = { 0, 0, 0, 0 };
        stream.Read(bit);
        // Widths run from 1 to 29 bits, which fit the four-byte field and keep changing the
        // alignment of the reads that follow.
        stream.ReadBits(field, (unsigned int)(i % 29) + 1, true);
        stream.Read(word);
        std::string text;
        StringCompressor::Instance()->DecodeString(&text, 4096, &stream);
        // A limit of 4096 includes the terminator, so no decoded string may be longer than 4095.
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

    DatabaseRequest request;
    // An accepted request holds at least 8 bytes besides its two texts: the id, three protocol
    // bytes and two u16 lengths. A table name of 4 characters without a password therefore needs
    // at least 12 bytes.
    if (LightweightDatabaseClient::ReadRequest(p, (unsigned int)size, request) &&
        (request.tableName.size() + request.password.size() + 8 > size))
        abort();
    Table table;
    TableSerializer::DeserializeTable(p, (unsigned int)size, table);

    RPCFraming::Parsed parsed;
    // Null means the message was accepted; only then are the parsed fields meaningful.
    if (RPCFraming::Parse(p, (unsigned int)size, parsed) == nullptr)
    {
        // For a 3-byte input the count may be at most 24, and the parameter stream must hold
        // exactly the announced bits, without padding.
        if (parsed.bitCount > size * 8 || parsed.parameters.GetNumberOfBitsUsed() != parsed.bitCount)
            abort();
    }
    return 0;
}

// Writes one well-formed example per message kind, so that fuzzing starts from inputs that get
// past the first checks instead of having to find them.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    BitStream parameters;
    parameters.Write((uint16_t)0xBEEF);
    RakNetTime stamp = 1234;
    // Three framings: without prefix, with a time stamp, and with both a time stamp and a relay
    // target.
    BitStream plain, timed, relayed;
    RPCFraming::Write(plain, "__RPCNetworkDestroy", &parameters, nullptr, 0, UNASSIGNED_SYSTEM_ADDRESS);
    RPCFraming::Write(timed, "MyRPC", &parameters, &stamp, 0, UNASSIGNED_SYSTEM_ADDRESS);
    RPCFraming::Write(relayed, "MyRPC", &parameters, &stamp, 134, SystemAddress(0x0100007F, 25000));
    FuzzEntrySupport::WriteSeed(folder, "rpc", plain.GetData(), plain.GetNumberOfBytesUsed());
    FuzzEntrySupport::WriteSeed(folder, "rpc-timestamp", timed.GetData(), timed.GetNumberOfBytesUsed());
    FuzzEntrySupport::WriteSeed(folder, "rpc-relay-134", relayed.GetData(), relayed.GetNumberOfBytesUsed());
    // A leading 1, the password behind its u16 length, then the 64-bit GUID: 16 bytes in all.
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
    // Two 0xFF bytes, nine characters of text, eight bytes of time and the flag for answering only
    // while accepting: 2 + 9 + 8 + 1 = 20.
    const unsigned char ping[20] = { 0xFF, 0xFF, 'o', 'r', 'v', 'e', 'l', 'P', 'I', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 1 };
    FuzzEntrySupport::WriteSeed(folder, "ping", ping, sizeof(ping));
    const unsigned char protocol[3] = { 2, 0, 0 };
    // The text fills 8 of the 16 bytes and the rest are zero; the binary cell carries all 16.
    const char addresses[16] = "10.1.2.3";
    const std::vector<DatabaseCellUpdate> cells = { { "Port", TableCell::kNumeric, TableCell::Number(25000) },
                                                    { "Game name", TableCell::kString, TableCell::String("Arena") },
                                                    { "IP address", TableCell::kBinary, TableCell::Binary(addresses, 16) } };
    BitStream update, query, removal;
    LightweightDatabaseClient::WriteUpdate(update, protocol, "Game", nullptr, 1, true, 7, cells);
    LightweightDatabaseClient::WriteQuery(query, protocol, "Game", nullptr, {});
    LightweightDatabaseClient::WriteRemoval(removal, protocol, "Game", nullptr, 7);
    FuzzEntrySupport::WriteSeed(folder, "database-update", update.GetData(), update.GetNumberOfBytesUsed());
    FuzzEntrySupport::WriteSeed(folder, "database-query", query.GetData(), query.GetNumberOfBytesUsed());
    FuzzEntrySupport::WriteSeed(folder, "database-removal", removal.GetData(), removal.GetNumberOfBytesUsed());
    Table table;
    table.columns = { { "Port", TableCell::kNumeric }, { "Game name", TableCell::kString } };
    // Cells follow the order of the columns, because the byte form stores no column name per cell.
    // This table takes 50 bytes: 23 for the columns, 4 for the row count, 4 for the row id, 9 for
    // the number and 10 for the string.
    table.rows.push_back({ 1, { TableCell::Number(25000), TableCell::String("Arena") } });
    BitStream serialized;
    TableSerializer::SerializeTable(table, serialized);
    FuzzEntrySupport::WriteSeed(folder, "table", serialized.GetData(), serialized.GetNumberOfBytesUsed());
    BitStream text;
    StringCompressor::Instance()->EncodeString("a string", 4096, &text);
    FuzzEntrySupport::WriteSeed(folder, "string", text.GetData(), text.GetNumberOfBytesUsed());
}
