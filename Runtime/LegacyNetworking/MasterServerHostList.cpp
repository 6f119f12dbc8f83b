/*
 * Turns the master server's packets into host lists, identifiers, redirect addresses and log text,
 * and writes the same layouts for the server's side. A packet starts with an id byte, which the
 * readers skip without checking, so the caller must already have chosen the reader by it.
 * ReadHostList has the table deserialized and passes its rows to HostDataFromRow, which refuses a
 * malformed row without losing the rest. The writers append to their output and do not clear it.
 */
#include "Runtime/LegacyNetworking/MasterServerHostList.h"

#include <cstring>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace MasterServerMessages
{
namespace
{
// Columns of a reply row; the first four are the master server's own.
enum
{
    // Positions 4 to 11 follow the order of the eight columns in MasterServerHostRow.cpp. Rows are
    // read by position, not by column name.
    kColumnNat = 4,
    kColumnName = 5,
    kColumnConnected = 6,
    kColumnLimit = 7,
    kColumnPassword = 8,
    kColumnAddresses = 9,
    kColumnPort = 10,
    kColumnComment = 11,
    kColumnHostKey = 12,
    // Also sizes the type and name arrays in WriteHostList, so a new column needs an entry in
    // both.
    kReplyColumnCount = 13,
};

// Gives 0 for an empty cell, a NaN or a number outside the range of int, whose conversion would be
// undefined. The range test is negated so that NaN, which fails both comparisons, is caught too.
// Fractions are cut off: 7.9 gives 7. The caller must have checked that the row has this column.
int HostListNumber(const TableRow& row, int column)
{
    const TableCell& cell = row.cells[column];
    if (cell.isEmpty || !(cell.number > -2147483648.0 && cell.number < 2147483648.0))
        return 0;
    return (int)cell.number;
}

void ReadHostAddressTexts(const TableCell& cell, std::vector<std::string>& ips)
{
    const size_t size = cell.binary.size();
    if (size % kAddressTextLength != 0)
    {
        ErrorString(Format("Malformed data inside IP information packet. Size was %f", (double)size));
        return;
    }
    for (size_t offset = 0; offset < size; offset += kAddressTextLength)
    {
        const char* text = cell.binary.data() + offset;
        // Bounded by the slot, so a text that fills all 16 bytes without a terminator does not run
        // into the next one.
        const size_t length = strnlen(text, kAddressTextLength);
        if (length == 0)
            break;
        ips.emplace_back(text, length);
    }
}

// High byte first whatever the platform's byte order: 0x01020304 is appended as 01 02 03 04.
void AppendNetworkOrder32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(value >> shift));
}

// Needs four readable bytes, which the callers check. The casts keep a first byte of 128 or more
// from being shifted into the sign bit of an int.
uint32_t ReadNetworkOrder32(const unsigned char* data)
{
    return ((uint32_t)data[0] << 24) | ((uint32_t)data[1] << 16) | ((uint32_t)data[2] << 8) | data[3];
}

// Appends six bytes: the four address bytes inverted, in memory order, then the port high byte
// first. Address bytes 0A 00 00 01 with port 5000 (0x1388) become F5 FF FF FE 13 88.
void AppendRedirectAddress(std::vector<unsigned char>& out, const SystemAddress& address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &address.binaryAddress, 4);
    for (unsigned char byte : bytes)
        out.push_back((unsigned char)~byte);
    out.push_back((unsigned char)(address.port >> 8));
    out.push_back((unsigned char)address.port);
}

// Undoes AppendRedirectAddress; inverting the bytes a second time restores them. The caller
// guarantees six bytes.
SystemAddress ReadRedirectAddress(const unsigned char* data)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = (unsigned char)~data[i];
    SystemAddress address;
    std::memcpy(&address.binaryAddress, bytes, 4);
    address.port = (uint16_t)((data[4] << 8) | data[5]);
    return address;
}
} // namespace

bool HostDataFromRow(const TableRow& row, const std::string& gameType, HostData& host)
{
    // The size test must come first because the others index the row. A missing or out-of-range
    // port reads as 0 and is refused like a port of 0.
    const bool wellFormed = row.cells.size() >= kReplyColumnCount && !row.cells[kColumnName].isEmpty &&
        !row.cells[kColumnAddresses].isEmpty && !row.cells[kColumnAddresses].binary.empty() &&
        HostListNumber(row, kColumnPort) != 0 && !row.cells[kColumnHostKey].isEmpty;
    if (!wellFormed)
    {
        ErrorString("Received malformed data in the host list from the master server\n");
        return false;
    }
    // Reset only once the row is accepted, so a refused row leaves host untouched. The reset also
    // empties ip, to which the address reader appends.
    host = HostData();
    host.useNat = HostListNumber(row, kColumnNat);
    host.gameType = gameType;
    host.gameName = row.cells[kColumnName].text;
    host.connectedPlayers = HostListNumber(row, kColumnConnected);
    host.playerLimit = HostListNumber(row, kColumnLimit);
    host.passwordProtected = HostListNumber(row, kColumnPassword) != 0;
    host.hostKey = row.cells[kColumnHostKey].text;
    host.port = HostListNumber(row, kColumnPort);
    host.comment = row.cells[kColumnComment].isEmpty ? std::string() : row.cells[kColumnComment].text;
    // A malformed address block does not refuse the row; the host is then returned with no
    // addresses.
    ReadHostAddressTexts(row.cells[kColumnAddresses], host.ip);
    return true;
}

bool ReadHostList(const unsigned char* data, unsigned int size, const std::string& gameType,
                  std::vector<HostData>& hosts)
{
    hosts.clear();
    if (data == nullptr || size < 1)
        return false;
    Table table;
    if (!TableSerializer::DeserializeTable(data + 1, size - 1, table))
        return false;
    // Refused rows are skipped, so a readable table with no usable row still answers true, with
    // hosts empty.
    for (const TableRow& row : table.rows)
    {
        HostData host;
        if (HostDataFromRow(row, gameType, host))
            hosts.push_back(host);
    }
    return true;
}

bool ReadRowIdentifier(const unsigned char* data, unsigned int size, uint32_t& rowId)
{
    if (data == nullptr || size < 5)
        return false;
    rowId = ReadNetworkOrder32(data + 1);
    return true;
}

bool ReadRedirect(const unsigned char* data, unsigned int size, SystemAddress& master, SystemAddress& facilitator)
{
    // One id byte and two six-byte addresses make 13, which puts the facilitator at offset 7.
    if (data == nullptr || size < 13)
        return false;
    master = ReadRedirectAddress(data + 1);
    facilitator = ReadRedirectAddress(data + 7);
    return true;
}

bool ReadLogMessage(const unsigned char* data, unsigned int size, std::string& text)
{
    text.clear();
    if (data == nullptr || size < 5)
        return false;
    const int32_t length = (int32_t)ReadNetworkOrder32(data + 1);
    // The size is at least 5 here, so the subtraction cannot wrap. In a packet of 9 bytes a length
    // of 4 passes and 5 is refused; bytes after the text are ignored.
    if (length < 0 || (uint32_t)length > size - 5)
        return false;
    text.assign(reinterpret_cast<const char*>(data + 5), (size_t)length);
    return true;
}

void WriteHostList(std::vector<unsigned char>& out, const std::vector<TableRow>& rows)
{
    // Both arrays must stay in the order of the column constants: entry 9 is binary because
    // kColumnAddresses is 9.
    const TableCell::Type types[kReplyColumnCount] = { TableCell::kNumeric, TableCell::kNumeric, TableCell::kNumeric,
                                                       TableCell::kNumeric, TableCell::kNumeric, TableCell::kString,
                                                       TableCell::kNumeric, TableCell::kNumeric, TableCell::kNumeric,
                                                       TableCell::kBinary,  TableCell::kNumeric, TableCell::kString,
                                                       TableCell::kString };
    const char* const names[kReplyColumnCount] = { "Row id", "Last update", "System address", "Host key", "NAT", "Game name",
                                                   "Connected players", "Player limit", "Password protected", "IP address",
                                                   "Port", "Comment", "Host GUID" };
    Table table;
    for (int i = 0; i < kReplyColumnCount; ++i)
        table.columns.push_back({ names[i], types[i] });
    table.rows = rows;
    BitStream stream;
    // The id goes in front of the table, not into it, matching ReadHostList, which deserializes
    // from the second byte.
    stream.Write((unsigned char)kQueryReply);
    TableSerializer::SerializeTable(table, stream);
    out.insert(out.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

void WriteRowIdentifier(std::vector<unsigned char>& out, uint32_t rowId)
{
    out.push_back(kRowIdentifier);
    AppendNetworkOrder32(out, rowId);
}

void WriteRedirect(std::vector<unsigned char>& out, const SystemAddress& master, const SystemAddress& facilitator)
{
    out.push_back(kRedirect);
    AppendRedirectAddress(out, master);
    AppendRedirectAddress(out, facilitator);
}

// No terminator is written, since the reader relies on the length; an empty text makes a packet of
// five bytes.
void WriteLogMessage(std::vector<unsigned char>& out, const std::string& text)
{
    out.push_back(kLogMessage);
    AppendNetworkOrder32(out, (uint32_t)text.size());
    out.insert(out.end(), text.begin(), text.end());
}
} // namespace MasterServerMessages
