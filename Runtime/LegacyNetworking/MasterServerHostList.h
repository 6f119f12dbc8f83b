#pragma once
// What the master server sends a game: host-list replies (a serialized table
// whose rows become HostData), the row identifier it gives a registered host,
// its redirection to other services and its log messages. Every reader checks
// the packet's length before it reads a field.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/RakNetTypes.h"

struct Table;
struct TableRow;

/// One host of a received list, in the order scripts see its fields.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ip;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string hostKey;
};

namespace MasterServerMessages
{
enum : unsigned char
{
    kQueryReply = 78,
    kUnknownTable = 79,
    kIncorrectPassword = 80,
    kRowIdentifier = 200,
    kRedirect = 201,
    kLogMessage = 202,
};

/// Size of one address text of the "IP address" column.
const int kAddressTextLength = 16;

/// Builds a host from one row of a query reply; logs and answers false for a
/// row that lacks a field a host must have.
bool HostDataFromRow(const TableRow& row, const std::string& gameType, HostData& host);

/// Reads a query reply (the packet, id byte first) into the hosts of `gameType`.
/// `hosts` is emptied first; false when the table could not be read.
bool ReadHostList(const unsigned char* data, unsigned int size, const std::string& gameType,
                  std::vector<HostData>& hosts);

/// The 200 packet's identifier; false for a packet shorter than its field.
bool ReadRowIdentifier(const unsigned char* data, unsigned int size, uint32_t& rowId);

/// The 201 packet's new master server and facilitator; false when short.
bool ReadRedirect(const unsigned char* data, unsigned int size, SystemAddress& master, SystemAddress& facilitator);

/// The 202 packet's text: false when its length is negative or exceeds the
/// bytes left; true with an empty text for a length of 0.
bool ReadLogMessage(const unsigned char* data, unsigned int size, std::string& text);

/// Writers of the same layouts, for the master server's side. A host list's
/// rows hold the reply's 13 columns (the first four the server's own).
void WriteHostList(std::vector<unsigned char>& out, const std::vector<TableRow>& rows);
void WriteRowIdentifier(std::vector<unsigned char>& out, uint32_t rowId);
void WriteRedirect(std::vector<unsigned char>& out, const SystemAddress& master, const SystemAddress& facilitator);
void WriteLogMessage(std::vector<unsigned char>& out, const std::string& text);
} // namespace MasterServerMessages
