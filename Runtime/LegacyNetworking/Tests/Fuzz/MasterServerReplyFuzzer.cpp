// Fuzz entry of the master server's replies: the input is a packet's bytes,
// read as a host-list reply, a row identifier, a redirection and a log message.
// Properties: nothing reads outside the bytes given; every host read has a
// non-zero port and at most as many address texts as the packet could hold; a
// log message's text fits in the packet.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    const unsigned int length = (unsigned int)size;

    std::vector<HostData> hosts;
    MasterServerMessages::ReadHostList(p, length, "Fuzz", hosts);
    for (const HostData& host : hosts)
    {
        if (host.port == 0 || host.ip.size() * MasterServerMessages::kAddressTextLength > size)
            abort();
    }
    uint32_t rowId = 0;
    MasterServerMessages::ReadRowIdentifier(p, length, rowId);
    SystemAddress master, facilitator;
    MasterServerMessages::ReadRedirect(p, length, master, facilitator);
    std::string text;
    if (MasterServerMessages::ReadLogMessage(p, length, text) && text.size() + 5 > size)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    char addresses[32] = "10.1.2.3";
    TableRow row;
    row.cells = { TableCell::Number(0), TableCell::Number(0), TableCell::Number(0), TableCell::Number(0),
                  TableCell::Number(0), TableCell::String("Arena"), TableCell::Number(1), TableCell::Number(5),
                  TableCell::Number(0), TableCell::Binary(addresses, sizeof(addresses)), TableCell::Number(25000),
                  TableCell::String("comment"), TableCell::String("key") };
    std::vector<unsigned char> message;
    MasterServerMessages::WriteHostList(message, { row, row });
    FuzzEntrySupport::WriteSeed(folder, "host-list", message.data(), message.size());
    message.clear();
    MasterServerMessages::WriteRowIdentifier(message, 42);
    FuzzEntrySupport::WriteSeed(folder, "row-identifier", message.data(), message.size());
    message.clear();
    MasterServerMessages::WriteRedirect(message, SystemAddress(0x0100007F, 23466), SystemAddress(0x0100007F, 50005));
    FuzzEntrySupport::WriteSeed(folder, "redirect", message.data(), message.size());
    message.clear();
    MasterServerMessages::WriteLogMessage(message, "hello from the directory");
    FuzzEntrySupport::WriteSeed(folder, "log-message", message.data(), message.size());
}
