/*
 * Turns tables into a bit stream and back. The columns go first, each a name and a type, and then
 * the rows, each an id and one cell per column. Cells carry no type on the wire, so both
 * directions take it from the column and must visit columns in the same order. Reading checks
 * counts and sizes against the bits left before allocating, and a failure anywhere yields an empty
 * table.
 */
#include "Platform/RakNet/TableSerializer.h"

#include <cstring>

#include "Platform/RakNet/BitStream.h"

// Clearing isEmpty keeps a stored 0 distinct from a cell with no value; the other two factories do
// the same for empty text and empty bytes.
TableCell TableCell::Number(double value)
{
    TableCell cell;
    cell.isEmpty = false;
    cell.number = value;
    return cell;
}

TableCell TableCell::String(const std::string& value)
{
    TableCell cell;
    cell.isEmpty = false;
    cell.text = value;
    return cell;
}

TableCell TableCell::Binary(const void* data, size_t size)
{
    TableCell cell;
    cell.isEmpty = false;
    const char* bytes = static_cast<const char*>(data);
    cell.binary.assign(bytes, bytes + size);
    return cell;
}

void TableSerializer::SerializeTable(const Table& table, BitStream& out)
{
    out.Write((uint32_t)table.columns.size());
    for (const TableColumn& column : table.columns)
    {
        WriteShortText(out, column.name);
        out.Write((unsigned char)column.type);
    }
    out.Write((uint32_t)table.rows.size());
    for (const TableRow& row : table.rows)
    {
        out.Write(row.rowId);
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            // The reader expects a cell for every column, so a row with 2 cells in a table of 3
            // columns gets an empty third. Cells beyond the columns are not written.
            const TableCell empty;
            const TableCell& cell = i < row.cells.size() ? row.cells[i] : empty;
            WriteCell(out, table.columns[i].type, cell);
        }
    }
}

namespace
{
// Reads size bytes into whichever target is not null. The size is compared with what is left
// first, so a corrupt count cannot force a huge allocation.
bool ReadTableSized(BitStream& in, uint32_t size, std::string* text, std::vector<char>* binary)
{
    if (size > in.GetNumberOfUnreadBits() / 8)
        return false;
    std::vector<char> bytes(size);
    if (size > 0 && !in.Read(bytes.data(), size))
        return false;
    if (text != nullptr)
        text->assign(bytes.begin(), bytes.end());
    if (binary != nullptr)
        binary->swap(bytes);
    return true;
}

bool ReadTableBody(BitStream& in, Table& table)
{
    uint32_t columnCount = 0;
    // Every column takes at least three bytes.
    if (!in.Read(columnCount) || columnCount > in.GetNumberOfUnreadBits() / 24)
        return false;
    table.columns.resize(columnCount);
    for (TableColumn& column : table.columns)
    {
        unsigned char type = 0;
        if (!TableSerializer::ReadShortText(in, column.name) || !in.Read(type) || type > TableCell::kBinary)
            return false;
        column.type = (TableCell::Type)type;
    }
    uint32_t rowCount = 0;
    // Every row takes its id and one presence byte per column.
    const uint64_t rowBytes = 4 + (uint64_t)columnCount;
    // With 3 columns a row needs at least 7 bytes, so 70 bytes left allow at most 10 rows.
    if (!in.Read(rowCount) || rowCount > in.GetNumberOfUnreadBits() / 8 / rowBytes)
        return false;
    table.rows.resize(rowCount);
    for (TableRow& row : table.rows)
    {
        if (!in.Read(row.rowId))
            return false;
        row.cells.resize(columnCount);
        for (uint32_t i = 0; i < columnCount; ++i)
        {
            if (!TableSerializer::ReadCell(in, table.columns[i].type, row.cells[i]))
                return false;
        }
    }
    return true;
}
} // namespace

// The body fills the table in place, so a failure halfway has to clear it again. The read position
// is not put back.
bool TableSerializer::DeserializeTable(BitStream& in, Table& table)
{
    table = Table();
    if (ReadTableBody(in, table))
        return true;
    table = Table();
    return false;
}

bool TableSerializer::DeserializeTable(const unsigned char* data, unsigned int size, Table& table)
{
    BitStream in(data, size, true);
    return DeserializeTable(in, table);
}

void TableSerializer::WriteCell(BitStream& out, TableCell::Type type, const TableCell& cell)
{
    out.Write((unsigned char)(cell.isEmpty ? 0 : 1));
    if (cell.isEmpty)
        return;
    // The column's type picks the field, so a number cell in a string column travels as present
    // with empty text.
    switch (type)
    {
    case TableCell::kNumeric: out.Write(cell.number); break;
    case TableCell::kString:
        out.Write((uint32_t)cell.text.size());
        out.Write(cell.text.data(), (unsigned int)cell.text.size());
        break;
    case TableCell::kBinary:
        out.Write((uint32_t)cell.binary.size());
        out.Write(cell.binary.data(), (unsigned int)cell.binary.size());
        break;
    }
}

bool TableSerializer::ReadCell(BitStream& in, TableCell::Type type, TableCell& cell)
{
    cell = TableCell();
    unsigned char present = 0;
    // Only 0 and 1 are valid presence bytes; anything else means the data is malformed.
    if (!in.Read(present) || present > 1)
        return false;
    cell.isEmpty = present == 0;
    if (cell.isEmpty)
        return true;
    uint32_t size = 0;
    switch (type)
    {
    case TableCell::kNumeric: return in.Read(cell.number);
    case TableCell::kString: return in.Read(size) && ReadTableSized(in, size, &cell.text, nullptr);
    case TableCell::kBinary: return in.Read(size) && ReadTableSized(in, size, nullptr, &cell.binary);
    }
    return false;
}

void TableSerializer::WriteShortText(BitStream& out, const std::string& text)
{
    // Clamped before the cast, since 65536 would otherwise wrap to a length of 0. Longer text is
    // cut to 65535 bytes.
    const uint16_t length = (uint16_t)(text.size() > 0xFFFF ? 0xFFFF : text.size());
    out.Write(length);
    out.Write(text.data(), length);
}

bool TableSerializer::ReadShortText(BitStream& in, std::string& text)
{
    uint16_t length = 0;
    return in.Read(length) && ReadTableSized(in, length, &text, nullptr);
}
