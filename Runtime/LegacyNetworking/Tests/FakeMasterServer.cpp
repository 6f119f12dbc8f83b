/*
 * Keeps registered hosts in memory, one table per game type, and plays the master server's side of
 * the database messages. HandlePacket tracks who is connected and hands every other packet to
 * HandleRequest, which answers a query, removes a row, or makes or changes one. Rows outlive the
 * connection that made them: a disconnect only takes the address off the connected list. The Send
 * methods build the remaining messages and can be called by a test at any time while the service
 * runs.
 */
#include "Runtime/LegacyNetworking/Tests/FakeMasterServer.h"

#include <algorithm>
#include <ctime>

#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"

namespace
{
// The host's columns, in the order of the reply row after the server's own four.
const char* const kFakeMasterHostColumns[] = { "NAT", "Game name", "Connected players", "Player limit",
                                               "Password protected", "IP address", "Port", "Comment" };

// A column that was never sent and one sent as an empty cell both give null. The pointer leads
// into the host's own map, so it is valid only while that entry exists.
const DatabaseCellUpdate* FakeMasterCell(const FakeMasterServer::Host& host, const std::string& column)
{
    auto it = host.cells.find(column);
    return it != host.cells.end() && !it->second.cell.isEmpty ? &it->second : nullptr;
}
} // namespace

// A missing column reads as 0, just like a stored 0. A test that has to tell them apart must look
// in cells.
double FakeMasterServer::Host::Number(const std::string& column) const
{
    const DatabaseCellUpdate* cell = FakeMasterCell(*this, column);
    return cell != nullptr ? cell->cell.number : 0;
}

std::string FakeMasterServer::Host::Text(const std::string& column) const
{
    const DatabaseCellUpdate* cell = FakeMasterCell(*this, column);
    return cell != nullptr ? cell->cell.text : std::string();
}

std::vector<char> FakeMasterServer::Host::Binary(const std::string& column) const
{
    const DatabaseCellUpdate* cell = FakeMasterCell(*this, column);
    return cell != nullptr ? cell->cell.binary : std::vector<char>();
}

void FakeMasterServer::HandlePacket(const Packet& packet)
{
    switch (packet.data[0])
    {
        case ID_NEW_INCOMING_CONNECTION:
            m_Connected.push_back(packet.systemAddress);
            break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST:
            m_Connected.erase(std::remove(m_Connected.begin(), m_Connected.end(), packet.systemAddress), m_Connected.end());
            break;
        default:
            HandleRequest(packet);
            break;
    }
}

// The loop polls before it looks at the time, so even PollFor(0) handles one round of packets.
void FakeMasterServer::PollFor(int ms)
{
    const RakNetTime end = RakNet::GetTime() + (RakNetTime)ms;
    do
    {
        Poll();
        RakSleep(1);
    } while (RakNet::GetTime() < end);
}

void FakeMasterServer::HandleRequest(const Packet& packet)
{
    DatabaseRequest request;
    // Every packet that is not about a connection comes here, so one that does not parse as a
    // database request is dropped without being counted.
    if (!LightweightDatabaseClient::ReadRequest(packet.data, packet.length, request))
        return;
    if (request.id == ID_DATABASE_QUERY_REQUEST)
    {
        ++m_Queries;
        m_LastQuerySender = packet.systemAddress;
        // Queries are answered before m_Tables is indexed below, since operator[] would create the
        // table and a game type nobody registered would then be answered with an empty list.
        Reply(packet.systemAddress, request.tableName);
        return;
    }
    std::vector<Host>& table = m_Tables[request.tableName];
    if (request.id == ID_DATABASE_REMOVE_ROW)
    {
        ++m_Removals;
        table.erase(std::remove_if(table.begin(), table.end(), [&](const Host& h) { return h.rowId == request.rowId; }),
                    table.end());
        return;
    }
    ++m_Updates;
    // A row is found by the identifier it was given, else by the host that made it.
    Host* host = nullptr;
    // An update with an identifier matches by that alone, even if it comes from another address.
    // If no row has it, a new row is made under the next free number: an update for row 9 on a
    // fresh server creates row 1.
    for (Host& h : table)
        if ((request.hasRowId && h.rowId == request.rowId) || (!request.hasRowId && h.owner == packet.systemAddress))
            host = &h;
    const bool made = host == nullptr;
    if (made)
    {
        table.push_back(Host());
        // The pointer is taken after push_back, which may move the whole vector. It must not be
        // kept past this call, as the next new row may move the hosts again.
        host = &table.back();
        host->rowId = m_NextRowId++;
        host->owner = packet.systemAddress;
        host->guid = packet.guid.ToString();
    }
    ++host->updates;
    // Cells are merged by name, so a column left out of this update keeps its earlier value.
    for (const DatabaseCellUpdate& cell : request.cells)
        host->cells[cell.columnName] = cell;
    if (onHostChanged != nullptr)
        onHostChanged(request.tableName, *host);
    // The identifier goes out only when the row is made. Later updates from the same host get no
    // reply.
    if (made && identifyNewHosts)
        SendRowIdentifier(packet.systemAddress, host->rowId);
}

void FakeMasterServer::Reply(const SystemAddress& to, const std::string& gameType)
{
    auto it = m_Tables.find(gameType);
    if (it == m_Tables.end())
    {
        SendBytes(to, { (unsigned char)ID_DATABASE_UNKNOWN_TABLE });
        return;
    }
    std::vector<TableRow> rows;
    for (const Host& host : it->second)
    {
        TableRow row;
        row.rowId = host.rowId;
        // The client reads cells by position, so the order is fixed: these 4, then the 8 host
        // columns, then the GUID, 13 in all.
        row.cells = { TableCell::Number(host.rowId), TableCell::Number((double)time(nullptr)),
                      TableCell::Number(host.owner.binaryAddress), TableCell::Number(0) };
        for (const char* column : kFakeMasterHostColumns)
        {
            const DatabaseCellUpdate* cell = FakeMasterCell(host, column);
            // A column the host never sent still takes up an empty cell. Skipping it would shift
            // all the cells after it.
            row.cells.push_back(cell != nullptr ? cell->cell : TableCell());
        }
        row.cells.push_back(TableCell::String(host.guid));
        rows.push_back(row);
    }
    std::vector<unsigned char> bytes;
    MasterServerMessages::WriteHostList(bytes, rows);
    SendBytes(to, bytes);
}

bool FakeMasterServer::SendRowIdentifier(const SystemAddress& to, uint32_t rowId)
{
    std::vector<unsigned char> bytes;
    MasterServerMessages::WriteRowIdentifier(bytes, rowId);
    return SendBytes(to, bytes);
}

bool FakeMasterServer::SendRedirect(const SystemAddress& to, const SystemAddress& master, const SystemAddress& facilitator)
{
    std::vector<unsigned char> bytes;
    MasterServerMessages::WriteRedirect(bytes, master, facilitator);
    return SendBytes(to, bytes);
}

bool FakeMasterServer::SendLogMessage(const SystemAddress& to, const std::string& text)
{
    std::vector<unsigned char> bytes;
    MasterServerMessages::WriteLogMessage(bytes, text);
    return SendBytes(to, bytes);
}

bool FakeMasterServer::SendBytes(const SystemAddress& to, const std::vector<unsigned char>& bytes)
{
    return SendTo(to, bytes.data(), (unsigned int)bytes.size());
}

// Returns a copy, so a test can keep it while later polls change the table. An unknown game type
// gives an empty list.
std::vector<FakeMasterServer::Host> FakeMasterServer::Hosts(const std::string& gameType) const
{
    auto it = m_Tables.find(gameType);
    return it != m_Tables.end() ? it->second : std::vector<Host>();
}
