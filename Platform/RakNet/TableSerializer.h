#pragma once
// A small table of typed cells as the master server keeps its hosts, and its
// byte form for the database plug-in's query replies. Layout (big-endian):
//   u32 column count; per column: u16 name length, name bytes, u8 type
//   u32 row count; per row: u32 row id, then per column: u8 present, and when
//   present a number as a double, or a string or binary cell as u32 size and bytes.
// Reading refuses counts or sizes that exceed the bytes left.

#include <cstdint>
#include <string>
#include <vector>

class BitStream;

struct TableCell
{
    enum Type : unsigned char { kNumeric = 0, kString = 1, kBinary = 2 };
    bool isEmpty = true;
    double number = 0;
    std::string text;         // string cells
    std::vector<char> binary; // binary cells, with their size

    static TableCell Number(double value);
    static TableCell String(const std::string& value);
    static TableCell Binary(const void* data, size_t size);
};

struct TableColumn
{
    std::string name;
    TableCell::Type type = TableCell::kNumeric;
};

struct TableRow
{
    uint32_t rowId = 0;
    std::vector<TableCell> cells; // one per column
};

struct Table
{
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
};

class TableSerializer
{
public:
    static void SerializeTable(const Table& table, BitStream& out);
    /// False (and `table` emptied) for a table that cannot be read whole.
    static bool DeserializeTable(BitStream& in, Table& table);
    static bool DeserializeTable(const unsigned char* data, unsigned int size, Table& table);
    /// One cell's presence byte and value; reading refuses sizes beyond the bytes left.
    static void WriteCell(BitStream& out, TableCell::Type type, const TableCell& cell);
    static bool ReadCell(BitStream& in, TableCell::Type type, TableCell& cell);
    /// A u16 length and that many bytes.
    static void WriteShortText(BitStream& out, const std::string& text);
    static bool ReadShortText(BitStream& in, std::string& text);
};
