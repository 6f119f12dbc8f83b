/*
 * Checks the database client from both ends: its calls go out through a fake peer, and the
 * recorded bytes are read back with the client's own request reader. The first test covers the
 * valid messages, their target and every shortened form of them. The second feeds hand-written
 * bytes that each break one rule of the format. The client can send only between OnAttach and
 * OnDetach.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"

namespace
{
// Follows the message id in every request, so each message starts with id, 2, 0, 0.
const unsigned char kProtocol[3] = { 2, 0, 0 };
const SystemAddress kDirectory(0x0100007F, 23466);

// One cell of each type, plus a string cell without a value to exercise the presence byte.
std::vector<DatabaseCellUpdate> SampleCells()
{
    const char addresses[16] = "10.1.2.3";
    return { { "NAT", TableCell::kNumeric, TableCell::Number(1) },
             { "Game name", TableCell::kString, TableCell::String("Arena") },
             { "IP address", TableCell::kBinary, TableCell::Binary(addresses, sizeof(addresses)) },
             { "Comment", TableCell::kString, TableCell() } };
}
} // namespace

TEST(LightweightDatabaseClientTest, MessagesGoToTheTargetOverTheAttachedPeerAndReadBack)
{
    LightweightDatabaseClient client;
    // Without a peer the call reports failure instead of queueing the request for later.
    EXPECT_FALSE(client.RemoveRow(kProtocol, "Game", nullptr, 3, kDirectory, false)); // no peer yet
    FakeLegacyPeer peer;
    client.OnAttach(&peer);
    ASSERT_TRUE(client.UpdateRow(kProtocol, "Game", nullptr, 1, false, 0, SampleCells(), kDirectory, false));
    // Differs from the call above in two ways: it names row 42, and it passes an empty password
    // instead of null. Both forms must read back as an empty password.
    ASSERT_TRUE(client.UpdateRow(kProtocol, "Game", "", 1, true, 42, SampleCells(), kDirectory, false));
    ASSERT_TRUE(client.QueryTable(kProtocol, "Game", nullptr, {}, kDirectory, false));
    ASSERT_TRUE(client.RemoveRow(kProtocol, "Game", nullptr, 42, kDirectory, false));
    ASSERT_EQ(4u, peer.sent.size());

    // In the order of the four calls above; the loop matches them by index.
    const unsigned char ids[4] = { ID_DATABASE_UPDATE_ROW, ID_DATABASE_UPDATE_ROW, ID_DATABASE_QUERY_REQUEST, ID_DATABASE_REMOVE_ROW };
    for (size_t i = 0; i < peer.sent.size(); ++i)
    {
        const std::vector<unsigned char>& bytes = peer.sent[i].bytes;
        EXPECT_EQ(kDirectory, peer.sent[i].target);
        EXPECT_FALSE(peer.sent[i].broadcast);
        // Guards the iterator range on the next line.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::vector<unsigned char>({ ids[i], 2, 0, 0 }), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4));
        DatabaseRequest request;
        ASSERT_TRUE(LightweightDatabaseClient::ReadRequest(bytes.data(), (unsigned int)bytes.size(), request)) << i;
        EXPECT_EQ(ids[i], request.id);
        EXPECT_EQ("Game", request.tableName);
        EXPECT_EQ("", request.password);
        // Every shorter prefix is refused.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(LightweightDatabaseClient::ReadRequest(bytes.data(), (unsigned int)cut, request)) << i << " cut " << cut;
    }

    DatabaseRequest first, second, removal;
    LightweightDatabaseClient::ReadRequest(peer.sent[0].bytes.data(), (unsigned int)peer.sent[0].bytes.size(), first);
    LightweightDatabaseClient::ReadRequest(peer.sent[1].bytes.data(), (unsigned int)peer.sent[1].bytes.size(), second);
    LightweightDatabaseClient::ReadRequest(peer.sent[3].bytes.data(), (unsigned int)peer.sent[3].bytes.size(), removal);
    EXPECT_FALSE(first.hasRowId);
    EXPECT_EQ(1, first.updateMode);
    ASSERT_EQ(4u, first.cells.size());
    EXPECT_EQ("Game name", first.cells[1].columnName);
    EXPECT_EQ("Arena", first.cells[1].cell.text);
    // All 16 bytes arrive, including the zeros behind the text, so the value is not cut at the
    // first zero.
    EXPECT_EQ(16u, first.cells[2].cell.binary.size());
    EXPECT_TRUE(first.cells[3].cell.isEmpty);
    EXPECT_TRUE(second.hasRowId);
    EXPECT_EQ(42u, second.rowId);
    EXPECT_EQ(42u, removal.rowId);

    // The client must pass on the peer's refusal rather than report success.
    peer.refuseSend = true;
    EXPECT_FALSE(client.QueryTable(kProtocol, "Game", nullptr, {}, kDirectory, false));
    // The peer is declared after the client and so destroyed first; detaching ends the client's
    // use of it before that.
    client.OnDetach(&peer);
}

TEST(LightweightDatabaseClientTest, ForeignIdsAndInconsistentFieldsAreRefused)
{
    struct Case { const char* what; std::vector<unsigned char> bytes; };
    // Each entry is wrong in one place. The second announces a name of 9 bytes with only 7 left,
    // the third has 2 where only 0 or 1 may stand, and the fourth gives cell type 5 although types
    // end at 2.
    const Case cases[] = {
        { "reply id", { ID_DATABASE_QUERY_REPLY, 2, 0, 0, 0, 0, 0, 0 } },
        { "table name beyond the bytes", { ID_DATABASE_REMOVE_ROW, 2, 0, 0, 0, 9, 'a', 0, 0, 0, 0, 0, 1 } },
        { "row id flag neither 0 nor 1", { ID_DATABASE_UPDATE_ROW, 2, 0, 0, 0, 0, 0, 0, 1, 2, 0 } },
        { "unknown cell type", { ID_DATABASE_UPDATE_ROW, 2, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 'x', 5, 0 } },
        { "query with filters", { ID_DATABASE_QUERY_REQUEST, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0 } },
    };
    for (const Case& c : cases)
    {
        DatabaseRequest request;
        EXPECT_FALSE(LightweightDatabaseClient::ReadRequest(c.bytes.data(), (unsigned int)c.bytes.size(), request)) << c.what;
    }
    DatabaseRequest request;
    // No data at all must be refused without touching the null pointer.
    EXPECT_FALSE(LightweightDatabaseClient::ReadRequest(nullptr, 0, request));
}
