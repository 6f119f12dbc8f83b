#pragma once
// The database plug-in's client half: row updates, row removals and table
// queries sent to a directory server over the attached peer. Every message
// starts with its id and three protocol bytes. Layout after them (big-endian):
//   table name and password, each u16 length and bytes; then
//   update (76): u8 update mode, u8 has row id, [u32 row id], u8 cell count,
//                per cell u16 name length, name, u8 type, value as in a table;
//   query (75):  u8 column count (0: all), their names, u8 filter count (0),
//                u8 row id count (0: all rows);
//   removal (77): u32 row id.
// The server answers a query with 78 and a serialized table, 79 for an unknown
// table and 80 for a wrong password.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/PluginInterface.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Platform/RakNet/TableSerializer.h"

class BitStream;

enum LightweightDatabaseMessageIDs : unsigned char
{
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
};

/// One named cell of a row update.
struct DatabaseCellUpdate
{
    std::string columnName;
    TableCell::Type type = TableCell::kNumeric;
    TableCell cell;
};

/// A database message as the server reads it.
struct DatabaseRequest
{
    unsigned char id = 0;
    unsigned char protocol[3] = { 0, 0, 0 };
    std::string tableName;
    std::string password;
    unsigned char updateMode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells; // updates
    std::vector<std::string> columns;      // queries: the columns asked for, empty for all
};

class LightweightDatabaseClient : public PluginInterface
{
public:
    /// Each sends over the attached peer; false without one or when the send fails.
    bool QueryTable(const unsigned char protocol[3], const std::string& tableName, const char* password,
                    const std::vector<std::string>& columns, const SystemAddress& target, bool broadcast);
    bool UpdateRow(const unsigned char protocol[3], const std::string& tableName, const char* password,
                   unsigned char updateMode, bool hasRowId, uint32_t rowId, const std::vector<DatabaseCellUpdate>& cells,
                   const SystemAddress& target, bool broadcast);
    bool RemoveRow(const unsigned char protocol[3], const std::string& tableName, const char* password, uint32_t rowId,
                   const SystemAddress& target, bool broadcast);

    static void WriteQuery(BitStream& out, const unsigned char protocol[3], const std::string& tableName,
                           const char* password, const std::vector<std::string>& columns);
    static void WriteUpdate(BitStream& out, const unsigned char protocol[3], const std::string& tableName,
                            const char* password, unsigned char updateMode, bool hasRowId, uint32_t rowId,
                            const std::vector<DatabaseCellUpdate>& cells);
    static void WriteRemoval(BitStream& out, const unsigned char protocol[3], const std::string& tableName,
                             const char* password, uint32_t rowId);
    /// Reads a message of ids 75 to 77; false for any other id, a short or inconsistent message.
    static bool ReadRequest(const unsigned char* data, unsigned int size, DatabaseRequest& request);

private:
    bool SendDatabaseMessage(const BitStream& out, const SystemAddress& target, bool broadcast);
};
