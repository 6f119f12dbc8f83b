#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/TableSerializer.h"

namespace
{
Table MakeSampleTable()
{
    Table table;
    table.columns = { { "Port", TableCell::kNumeric }, { "Game name", TableCell::kString }, { "IP address", TableCell::kBinary } };
    const char address[4] = { 'a', '\0', 'b', '\0' };
    table.rows.push_back({ 7, { TableCell::Number(25000.75), TableCell::String("Arena"), TableCell::Binary(address, 4) } });
    table.rows.push_back({ 9, { TableCell(), TableCell::String(""), TableCell() } });
    return table;
}

std::vector<unsigned char> SerializedSample()
{
    BitStream out;
    TableSerializer::SerializeTable(MakeSampleTable(), out);
    return std::vector<unsigned char>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}
} // namespace

TEST(TableSerializerTest, RoundTripKeepsColumnsRowsAndEveryKindOfCell)
{
    const std::vector<unsigned char> bytes = SerializedSample();
    Table read;
    ASSERT_TRUE(TableSerializer::DeserializeTable(bytes.data(), (unsigned int)bytes.size(), read));
    ASSERT_EQ(3u, read.columns.size());
    EXPECT_EQ("Game name", read.columns[1].name);
    EXPECT_EQ(TableCell::kBinary, read.columns[2].type);
    ASSERT_EQ(2u, read.rows.size());
    EXPECT_EQ(7u, read.rows[0].rowId);
    EXPECT_DOUBLE_EQ(25000.75, read.rows[0].cells[0].number);
    EXPECT_EQ("Arena", read.rows[0].cells[1].text);
    EXPECT_EQ(std::vector<char>({ 'a', '\0', 'b', '\0' }), read.rows[0].cells[2].binary);
    EXPECT_TRUE(read.rows[1].cells[0].isEmpty);
    EXPECT_FALSE(read.rows[1].cells[1].isEmpty);
    EXPECT_EQ("", read.rows[1].cells[1].text);
    EXPECT_TRUE(read.rows[1].cells[2].isEmpty);
}

TEST(TableSerializerTest, EveryTruncationAndOversizedCountIsRefusedWithAnEmptyTable)
{
    const std::vector<unsigned char> bytes = SerializedSample();
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        Table read = MakeSampleTable();
        EXPECT_FALSE(TableSerializer::DeserializeTable(bytes.data(), (unsigned int)cut, read)) << "cut at " << cut;
        EXPECT_TRUE(read.columns.empty() && read.rows.empty()) << "cut at " << cut;
    }

    struct Case { const char* what; std::vector<unsigned char> bytes; };
    const Case cases[] = {
        { "column count beyond the bytes", { 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0 } },
        { "unknown column type", { 0, 0, 0, 1, 0, 1, 'x', 9, 0, 0, 0, 0 } },
        { "row count beyond the bytes", { 0, 0, 0, 1, 0, 1, 'x', 0, 0x7F, 0xFF, 0xFF, 0xFF } },
        { "string size beyond the bytes", { 0, 0, 0, 1, 0, 1, 'x', 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0, 'a' } },
        { "presence byte neither 0 nor 1", { 0, 0, 0, 1, 0, 1, 'x', 0, 0, 0, 0, 1, 0, 0, 0, 0, 2 } },
    };
    for (const Case& c : cases)
    {
        Table read;
        EXPECT_FALSE(TableSerializer::DeserializeTable(c.bytes.data(), (unsigned int)c.bytes.size(), read)) << c.what;
    }
    Table empty;
    EXPECT_FALSE(TableSerializer::DeserializeTable(nullptr, 0, empty));
}
