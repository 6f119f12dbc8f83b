/*
 * Builds a host's row of eight columns for the master server and tells whether it differs from the
 * row built before. The caller keeps the row between calls: PopulateUpdate compares it with the
 * new values and refills it only on a difference. AddressColumn packs address texts into a binary
 * block of the kind the address column holds.
 */
#include "Runtime/LegacyNetworking/MasterServerHostRow.h"

#include <cstring>

namespace MasterServerHostRow
{
namespace
{
// Names and types are both indexed by Column, so the two arrays and that enum must keep the same
// order.
const char* const kHostRowColumnNames[kColumnCount] = { "NAT", "Game name", "Connected players", "Player limit",
                                                        "Password protected", "IP address", "Port", "Comment" };
const TableCell::Type kHostRowColumnTypes[kColumnCount] = { TableCell::kNumeric, TableCell::kString, TableCell::kNumeric,
                                                            TableCell::kNumeric, TableCell::kNumeric, TableCell::kBinary,
                                                            TableCell::kNumeric, TableCell::kString };

// Counts the host itself as a player unless the server is dedicated: 3 connections give 4 players,
// and a maximum of 8 gives a limit of 9.
int HostRowPlayers(int count, const HostRowValues& values) { return count + (values.dedicatedServer ? 0 : 1); }

// An empty cell matches nothing, so it is not mistaken for a stored 0.
bool HostRowNumberIs(const std::vector<DatabaseCellUpdate>& row, Column column, double value)
{
    return !row[column].cell.isEmpty && row[column].cell.number == value;
}

// The size is checked before any cell is indexed, so a row not yet filled counts as changed. So
// does a row whose stored name or comment is empty, even if the new value is empty too.
bool HostRowUnchanged(const std::vector<DatabaseCellUpdate>& row, const HostRowValues& values)
{
    if (row.size() != kColumnCount)
        return false;
    const TableCell& name = row[kGameName].cell;
    const TableCell& comment = row[kComment].cell;
    return HostRowNumberIs(row, kNat, values.useNat ? 1 : 0) && !name.text.empty() && name.text == values.gameName &&
        HostRowNumberIs(row, kConnectedPlayers, HostRowPlayers(values.connections, values)) &&
        HostRowNumberIs(row, kPlayerLimit, HostRowPlayers(values.maxConnections, values)) &&
        HostRowNumberIs(row, kPasswordProtected, values.passwordProtected ? 1 : 0) &&
        row[kAddresses].cell.binary == values.addresses && HostRowNumberIs(row, kPort, values.port) &&
        !comment.text.empty() && comment.text == values.comment;
}
} // namespace

// Packs up to 10 addresses into 16-byte slots, the layout ReadHostAddressTexts splits: 2 addresses
// give 32 bytes, 12 give 160. A count of 0 or less gives an empty column, and HostDataFromRow
// refuses a row without address data.
std::vector<char> AddressColumn(const char (*ips)[16], int count)
{
    if (count > 10)
        count = 10;
    std::vector<char> column;
    for (int i = 0; i < count; ++i)
    {
        char text[16] = {};
        std::memcpy(text, ips[i], sizeof(text));
        // Cuts a text that fills its slot to 15 characters, so every slot ends in a terminator.
        text[15] = '\0';
        column.insert(column.end(), text, text + sizeof(text));
    }
    return column;
}

// On false the row is left exactly as it was, ready for the next comparison.
bool PopulateUpdate(std::vector<DatabaseCellUpdate>& row, const HostRowValues& values)
{
    if (HostRowUnchanged(row, values))
        return false;
    row.assign(kColumnCount, DatabaseCellUpdate());
    for (int i = 0; i < kColumnCount; ++i)
    {
        row[i].columnName = kHostRowColumnNames[i];
        row[i].type = kHostRowColumnTypes[i];
    }
    row[kNat].cell = TableCell::Number(values.useNat ? 1 : 0);
    row[kGameName].cell = TableCell::String(values.gameName);
    row[kConnectedPlayers].cell = TableCell::Number(HostRowPlayers(values.connections, values));
    row[kPlayerLimit].cell = TableCell::Number(HostRowPlayers(values.maxConnections, values));
    row[kPasswordProtected].cell = TableCell::Number(values.passwordProtected ? 1 : 0);
    row[kAddresses].cell = TableCell::Binary(values.addresses.data(), values.addresses.size());
    row[kPort].cell = TableCell::Number(values.port);
    row[kComment].cell = TableCell::String(values.comment);
    return true;
}
} // namespace MasterServerHostRow
