/*
 * Builds, sends and parses the three database requests: query, row update and row removal. Each
 * send call fills a local BitStream through its static writer, which starts with the shared
 * header, and passes it to SendDatabaseMessage. ReadRequest is the reverse path and consumes the
 * fields in the order the writers emit them. The fields carry no tags, so a change to one side's
 * order or widths must be made on the other side too.
 */
#include "Platform/RakNet/LightweightDatabaseClient.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeerInterface.h"

namespace
{
// Writes the part common to all requests, which ReadRequest consumes before it switches on the id.
void WriteDatabaseHeader(BitStream& out, unsigned char id, const unsigned char protocol[3], const std::string& tableName,
                         const char* password)
{
    out.Write(id);
    for (int i = 0; i < 3; ++i)
        out.Write(protocol[i]);
    TableSerializer::WriteShortText(out, tableName);
    // A null password goes out as empty text, so the field is present in every message and a
    // reader can't tell null from empty.
    TableSerializer::WriteShortText(out, password != nullptr ? std::string(password) : std::string());
}
} // namespace

void LightweightDatabaseClient::WriteQuery(BitStream& out, const unsigned char protocol[3], const std::string& tableName,
                                           const char* password, const std::vector<std::string>& columns)
{
    WriteDatabaseHeader(out, ID_DATABASE_QUERY_REQUEST, protocol, tableName, password);
    // The count travels in one byte, so the list is cut to match it: of 300 columns the first 255
    // are sent and the rest are dropped without an error. Without the cut, 300 would be written as
    // 44 while 300 names followed.
    const size_t count = columns.size() > 255 ? 255 : columns.size();
    out.Write((unsigned char)count);
    for (size_t i = 0; i < count; ++i)
        TableSerializer::WriteShortText(out, columns[i]);
    out.Write((unsigned char)0); // filters
    out.Write((unsigned char)0); // row ids: all rows
}

void LightweightDatabaseClient::WriteUpdate(BitStream& out, const unsigned char protocol[3], const std::string& tableName,
                                            const char* password, unsigned char updateMode, bool hasRowId, uint32_t rowId,
                                            const std::vector<DatabaseCellUpdate>& cells)
{
    WriteDatabaseHeader(out, ID_DATABASE_UPDATE_ROW, protocol, tableName, password);
    out.Write(updateMode);
    // The reader learns from this byte whether four row id bytes follow, so the flag and the
    // optional field must stay in step.
    out.Write((unsigned char)(hasRowId ? 1 : 0));
    if (hasRowId)
        out.Write(rowId);
    // As with query columns, cells after the first 255 are not sent.
    const size_t count = cells.size() > 255 ? 255 : cells.size();
    out.Write((unsigned char)count);
    for (size_t i = 0; i < count; ++i)
    {
        TableSerializer::WriteShortText(out, cells[i].columnName);
        // The type goes ahead of the value because ReadCell needs it to decode what follows.
        out.Write((unsigned char)cells[i].type);
        TableSerializer::WriteCell(out, cells[i].type, cells[i].cell);
    }
}

void LightweightDatabaseClient::WriteRemoval(BitStream& out, const unsigned char protocol[3], const std::string& tableName,
                                             const char* password, uint32_t rowId)
{
    WriteDatabaseHeader(out, ID_DATABASE_REMOVE_ROW, protocol, tableName, password);
    // A removal has no presence flag, as its row id is mandatory; row 5 goes out as 00 00 00 05.
    out.Write(rowId);
}

// Clears request first, so nothing from an earlier message survives. Fields are filled as they are
// read, so after a false result request may be partly filled and should not be used. Bytes left
// over after the last field are not checked.
bool LightweightDatabaseClient::ReadRequest(const unsigned char* data, unsigned int size, DatabaseRequest& request)
{
    request = DatabaseRequest();
    // Null data gives an empty stream, so the read of the id below fails and the request is
    // refused.
    BitStream in(data, data != nullptr ? size : 0, true);
    // The range test relies on the three request ids being consecutive, 75 to 77; replies such as
    // 78 are refused here.
    if (!in.Read(request.id) || request.id < ID_DATABASE_QUERY_REQUEST || request.id > ID_DATABASE_REMOVE_ROW)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        if (!in.Read(request.protocol[i]))
            return false;
    }
    if (!TableSerializer::ReadShortText(in, request.tableName) || !TableSerializer::ReadShortText(in, request.password))
        return false;
    unsigned char count = 0;
    switch (request.id)
    {
    case ID_DATABASE_QUERY_REQUEST:
    {
        if (!in.Read(count))
            return false;
        // The count comes from a single byte, so a message can't make this allocate more than 255
        // entries before its names are read.
        request.columns.resize(count);
        for (std::string& column : request.columns)
        {
            if (!TableSerializer::ReadShortText(in, column))
                return false;
        }
        unsigned char filters = 0, rowIds = 0;
        // Filters and row subsets are not sent by this client.
        return in.Read(filters) && in.Read(rowIds) && filters == 0 && rowIds == 0;
    }
    case ID_DATABASE_UPDATE_ROW:
    {
        unsigned char hasRowId = 0;
        // Only 0 and 1 are accepted as the flag; a value such as 2 rejects the message.
        if (!in.Read(request.updateMode) || !in.Read(hasRowId) || hasRowId > 1)
            return false;
        request.hasRowId = hasRowId == 1;
        if (request.hasRowId && !in.Read(request.rowId))
            return false;
        if (!in.Read(count))
            return false;
        request.cells.resize(count);
        for (DatabaseCellUpdate& update : request.cells)
        {
            unsigned char type = 0;
            // The type is checked against kBinary before the cast, so ReadCell is not handed a
            // value above that range.
            if (!TableSerializer::ReadShortText(in, update.columnName) || !in.Read(type) || type > TableCell::kBinary)
                return false;
            update.type = (TableCell::Type)type;
            if (!TableSerializer::ReadCell(in, update.type, update.cell))
                return false;
        }
        return true;
    }
    // The id check above leaves only ID_DATABASE_REMOVE_ROW for this case. The flag is set by hand
    // because a removal doesn't carry one.
    default:
        request.hasRowId = true;
        return in.Read(request.rowId);
    }
}

// True means that the peer accepted the message for sending; it says nothing about the server's
// answer.
bool LightweightDatabaseClient::SendDatabaseMessage(const BitStream& out, const SystemAddress& target, bool broadcast)
{
    RakPeerInterface* peer = GetPeer();
    return peer != nullptr && peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast);
}

bool LightweightDatabaseClient::QueryTable(const unsigned char protocol[3], const std::string& tableName, const char* password,
                                           const std::vector<std::string>& columns, const SystemAddress& target, bool broadcast)
{
    BitStream out;
    WriteQuery(out, protocol, tableName, password, columns);
    return SendDatabaseMessage(out, target, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const unsigned char protocol[3], const std::string& tableName, const char* password,
                                          unsigned char updateMode, bool hasRowId, uint32_t rowId,
                                          const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& target,
                                          bool broadcast)
{
    BitStream out;
    WriteUpdate(out, protocol, tableName, password, updateMode, hasRowId, rowId, cells);
    return SendDatabaseMessage(out, target, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const unsigned char protocol[3], const std::string& tableName, const char* password,
                                          uint32_t rowId, const SystemAddress& target, bool broadcast)
{
    BitStream out;
    WriteRemoval(out, protocol, tableName, password, rowId);
    return SendDatabaseMessage(out, target, broadcast);
}
