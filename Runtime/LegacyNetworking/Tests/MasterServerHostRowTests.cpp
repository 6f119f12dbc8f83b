#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/MasterServerHostRow.h"

using namespace MasterServerHostRow;

namespace
{
HostRowValues SampleHost()
{
    HostRowValues values;
    values.gameName = "Arena";
    values.connections = 3;
    values.maxConnections = 8;
    const char ips[2][16] = { "10.1.2.3", "192.168.1.7" };
    values.addresses = AddressColumn(ips, 2);
    values.port = 25000;
    values.comment = "fun";
    return values;
}
} // namespace

TEST(MasterServerHostRowTest, CellsFollowTheColumnOrderAndCountTheServerUnlessDedicated)
{
    struct Case { bool dedicated; int connections, limit; double sentPlayers, sentLimit; };
    const Case cases[] = { { false, 3, 8, 4, 9 }, { false, 2, 5, 3, 6 }, { true, 2, 5, 2, 5 } };
    for (const Case& c : cases)
    {
        HostRowValues values = SampleHost();
        values.dedicatedServer = c.dedicated;
        values.connections = c.connections;
        values.maxConnections = c.limit;
        values.useNat = true;
        values.passwordProtected = true;
        std::vector<DatabaseCellUpdate> row;
        ASSERT_TRUE(PopulateUpdate(row, values));
        ASSERT_EQ((size_t)kColumnCount, row.size());
        EXPECT_EQ(c.sentPlayers, row[kConnectedPlayers].cell.number);
        EXPECT_EQ(c.sentLimit, row[kPlayerLimit].cell.number);
        const char* names[] = { "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment" };
        for (int i = 0; i < kColumnCount; ++i)
            EXPECT_EQ(names[i], row[i].columnName);
        EXPECT_EQ(1, row[kNat].cell.number);
        EXPECT_EQ("Arena", row[kGameName].cell.text);
        EXPECT_EQ(1, row[kPasswordProtected].cell.number);
        EXPECT_EQ(32u, row[kAddresses].cell.binary.size());
        EXPECT_EQ(TableCell::kBinary, row[kAddresses].type);
        EXPECT_EQ(25000, row[kPort].cell.number);
        EXPECT_EQ("fun", row[kComment].cell.text);
    }
}

TEST(MasterServerHostRowTest, AnUnchangedHostSendsNothingAndEveryChangedFieldCounts)
{
    std::vector<DatabaseCellUpdate> row;
    ASSERT_TRUE(PopulateUpdate(row, SampleHost()));
    const std::vector<DatabaseCellUpdate> stored = row;
    EXPECT_FALSE(PopulateUpdate(row, SampleHost()));
    EXPECT_EQ(stored.size(), row.size());

    struct Case { const char* what; void (*change)(HostRowValues&); };
    const Case cases[] = {
        { "NAT", [](HostRowValues& v) { v.useNat = true; } },
        { "name", [](HostRowValues& v) { v.gameName = "Other"; } },
        { "players", [](HostRowValues& v) { v.connections = 4; } },
        { "limit", [](HostRowValues& v) { v.maxConnections = 9; } },
        { "dedicated", [](HostRowValues& v) { v.dedicatedServer = true; } },
        { "password", [](HostRowValues& v) { v.passwordProtected = true; } },
        { "addresses", [](HostRowValues& v) { v.addresses.resize(16); } },
        { "port", [](HostRowValues& v) { v.port = 25001; } },
        { "comment", [](HostRowValues& v) { v.comment = "other"; } },
    };
    for (const Case& c : cases)
    {
        std::vector<DatabaseCellUpdate> copy = stored;
        HostRowValues values = SampleHost();
        c.change(values);
        EXPECT_TRUE(PopulateUpdate(copy, values)) << c.what;
        EXPECT_FALSE(PopulateUpdate(copy, values)) << c.what;
    }

    // A stored empty name or comment is always sent again.
    HostRowValues empty = SampleHost();
    empty.comment.clear();
    ASSERT_TRUE(PopulateUpdate(row, empty));
    EXPECT_TRUE(PopulateUpdate(row, empty));
}

TEST(MasterServerHostRowTest, TheAddressColumnHoldsAtMostTenPaddedTexts)
{
    char ips[12][16] = {};
    for (int i = 0; i < 12; ++i)
        snprintf(ips[i], 16, "10.0.0.%d", i + 1);
    const std::vector<char> column = AddressColumn(ips, 12);
    ASSERT_EQ(160u, column.size());
    EXPECT_STREQ("10.0.0.1", column.data());
    EXPECT_STREQ("10.0.0.10", column.data() + 144);
    EXPECT_EQ('\0', column[15]);
    EXPECT_TRUE(AddressColumn(ips, 0).empty());
}
