#pragma once
// The eight cells a registered host sends the master server, and the check
// that decides whether a host update carries anything new.

#include <string>
#include <vector>

#include "Platform/RakNet/LightweightDatabaseClient.h"

/// What the host row is filled from.
struct HostRowValues
{
    bool useNat = false;
    std::string gameName;
    int connections = 0;    // the manager's connection count
    int maxConnections = 0; // the manager's maximum connections
    bool dedicatedServer = false; // when false the server counts itself as a player
    bool passwordProtected = false;
    std::vector<char> addresses; // address texts, 16 bytes each
    int port = 0;
    std::string comment;
};

namespace MasterServerHostRow
{
enum Column { kNat, kGameName, kConnectedPlayers, kPlayerLimit, kPasswordProtected, kAddresses, kPort, kComment, kColumnCount };

/// The address column from a list of address texts (at most 10, 16 bytes each, NUL padded).
std::vector<char> AddressColumn(const char (*ips)[16], int count);

/// Compares `row` with `values`: false and `row` unchanged when all cells are
/// equal, else the eight cells refilled and true. A stored empty game name or
/// comment always counts as changed.
bool PopulateUpdate(std::vector<DatabaseCellUpdate>& row, const HostRowValues& values);
} // namespace MasterServerHostRow
