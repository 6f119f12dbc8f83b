/*
 * Checks how the client decodes the master server's messages: host lists, row identifiers,
 * redirections and log texts. The helpers build a row and write it into a packet, and the tests
 * read that packet back through the same message functions. Damaged input is covered at two
 * levels, a bad row inside a readable packet and a packet cut short. Output variables are often
 * filled beforehand, to show that the readers replace or clear what was there.
 */
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"
#include "Runtime/Objects/Tests/LogCapture.h"

using namespace MasterServerMessages;

namespace
{
// Lays the texts out in slots of 16 bytes padded with zeros, so a text may not be longer than its
// slot. Extra bytes make the size uneven: two texts and 8 extra bytes give 40, which is not a
// multiple of 16.
std::vector<char> AddressTexts(const std::vector<std::string>& texts, size_t extraBytes = 0)
{
    std::vector<char> bytes(texts.size() * kAddressTextLength + extraBytes, '\0');
    for (size_t i = 0; i < texts.size(); ++i)
        std::memcpy(bytes.data() + i * kAddressTextLength, texts[i].data(), texts[i].size());
    return bytes;
}

// A reply row as the master server sends it: four columns of its own, then the host's.
TableRow ReplyRow(const std::string& name, const std::vector<char>& addresses, double port, const char* comment)
{
    TableRow row;
    // The row has 13 cells, with the port at index 10, the comment at 11 and the key at 12. A null
    // comment becomes an empty cell, which differs from an empty string. The player count of 3.9
    // is there to show truncation.
    row.cells = { TableCell::Number(1), TableCell::Number(2), TableCell::Number(3), TableCell::Number(4),
                  TableCell::Number(1), TableCell::String(name), TableCell::Number(3.9), TableCell::Number(6),
                  TableCell::Number(1), TableCell::Binary(addresses.data(), addresses.size()), TableCell::Number(port),
                  comment != nullptr ? TableCell::String(comment) : TableCell(), TableCell::String("key-1") };
    return row;
}

std::vector<unsigned char> ReplyPacket(const std::vector<TableRow>& rows)
{
    std::vector<unsigned char> packet;
    WriteHostList(packet, rows);
    return packet;
}
} // namespace

TEST(MasterServerHostListTest, ReplyRowsBecomeHostsWithTheirFieldsInOrder)
{
    const std::vector<unsigned char> packet =
        ReplyPacket({ ReplyRow("Arena", AddressTexts({ "10.1.2.3", "192.168.1.7" }), 25000, "fun"),
                      ReplyRow("Second", AddressTexts({ "10.0.0.9", "", "10.0.0.8" }), 25001, nullptr) });
    // Starts with three entries where two are expected, so a reader that appended or left old
    // entries would fail the count.
    std::vector<HostData> hosts(3);
    ASSERT_TRUE(ReadHostList(packet.data(), (unsigned int)packet.size(), "OrvelSample", hosts));
    ASSERT_EQ(2u, hosts.size());
    const HostData& first = hosts[0];
    EXPECT_EQ(1, first.useNat);
    EXPECT_EQ("OrvelSample", first.gameType);
    EXPECT_EQ("Arena", first.gameName);
    EXPECT_EQ(3, first.connectedPlayers); // numbers are truncated
    EXPECT_EQ(6, first.playerLimit);
    EXPECT_EQ(std::vector<std::string>({ "10.1.2.3", "192.168.1.7" }), first.ip);
    EXPECT_EQ(25000, first.port);
    EXPECT_TRUE(first.passwordProtected);
    EXPECT_EQ("fun", first.comment);
    EXPECT_EQ("key-1", first.hostKey);
    // Address texts stop at the first empty one; a missing comment is empty.
    EXPECT_EQ(std::vector<std::string>({ "10.0.0.9" }), hosts[1].ip);
    EXPECT_EQ("", hosts[1].comment);
}

TEST(MasterServerHostListTest, MalformedRowsAreSkippedAndOddAddressSizesKeepTheHost)
{
    LogCapture log;
    TableRow noKey = ReplyRow("NoKey", AddressTexts({ "10.0.0.1" }), 25000, "");
    // Cell 12 is the host key, and a row without it is refused.
    noKey.cells[12] = TableCell();
    TableRow shortRow = ReplyRow("Short", AddressTexts({ "10.0.0.1" }), 25000, "");
    // Keeps cells 0 to 10, so the row ends with the port and lacks both comment and key.
    shortRow.cells.resize(11);
    const std::vector<unsigned char> packet = ReplyPacket({
        TableRow(), // every cell empty
        ReplyRow("NoAddresses", {}, 25000, ""),
        ReplyRow("NoPort", AddressTexts({ "10.0.0.1" }), 0, ""),
        noKey,
        ReplyRow("Forty", AddressTexts({ "10.0.0.1", "10.0.0.2" }, 8), 25002, ""),
    });
    std::vector<HostData> hosts;
    ASSERT_TRUE(ReadHostList(packet.data(), (unsigned int)packet.size(), "T", hosts));
    ASSERT_EQ(1u, hosts.size());
    EXPECT_EQ("Forty", hosts[0].gameName);
    // The two complete addresses are dropped as well: with an uneven size none of the block is
    // used, yet the host stays in the list.
    EXPECT_TRUE(hosts[0].ip.empty());
    EXPECT_EQ(1, log.Count("Malformed data inside IP information packet. Size was 40.000000"));
    // One message for each refused row: the empty one, the one without addresses, the one without
    // a port and the one without a key.
    EXPECT_EQ(4, log.Count("Received malformed data in the host list from the master server"));

    HostData host;
    EXPECT_FALSE(HostDataFromRow(shortRow, "T", host));
}

TEST(MasterServerHostListTest, AnUnreadableOrEmptyReplyLeavesNoHosts)
{
    const std::vector<unsigned char> empty = ReplyPacket({});
    std::vector<HostData> hosts(2);
    EXPECT_TRUE(ReadHostList(empty.data(), (unsigned int)empty.size(), "T", hosts));
    EXPECT_TRUE(hosts.empty());

    const std::vector<unsigned char> full = ReplyPacket({ ReplyRow("Arena", AddressTexts({ "10.0.0.1" }), 25000, "") });
    // Tries every shorter length from zero to one byte less than the packet, so no part of the
    // reply is optional. The list gets a stale entry before each read, which a failed read has to
    // remove.
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        hosts.resize(1);
        EXPECT_FALSE(ReadHostList(full.data(), (unsigned int)cut, "T", hosts)) << "cut at " << cut;
        EXPECT_TRUE(hosts.empty());
    }
}

TEST(MasterServerHostListTest, ServerMessagesRoundTripAndShortOnesAreRefused)
{
    std::vector<unsigned char> identifier;
    WriteRowIdentifier(identifier, 0x01020304u);
    // The identifier is one message byte and four value bytes, high byte first. With a length of 4
    // the last value byte is missing and the read fails.
    EXPECT_EQ(std::vector<unsigned char>({ 200, 1, 2, 3, 4 }), identifier);
    uint32_t rowId = 0;
    EXPECT_TRUE(ReadRowIdentifier(identifier.data(), 5, rowId));
    EXPECT_EQ(0x01020304u, rowId);
    EXPECT_FALSE(ReadRowIdentifier(identifier.data(), 4, rowId));

    std::vector<unsigned char> redirect;
    const SystemAddress master(inet_addr("127.0.0.1"), 23466), facilitator(inet_addr("10.1.2.3"), 50005);
    WriteRedirect(redirect, master, facilitator);
    // One message byte and two addresses of six bytes each, four for the IP and two for the port,
    // make 13.
    ASSERT_EQ(13u, redirect.size());
    // The IP bytes are stored inverted: 7F 00 00 01 becomes 80 FF FF FE. The port is not inverted
    // and goes high byte first, so 23466 is 5B AA.
    EXPECT_EQ(std::vector<unsigned char>({ 201, 0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA }),
              std::vector<unsigned char>(redirect.begin(), redirect.begin() + 7));
    SystemAddress readMaster, readFacilitator;
    EXPECT_TRUE(ReadRedirect(redirect.data(), 13, readMaster, readFacilitator));
    EXPECT_EQ(master, readMaster);
    EXPECT_EQ(facilitator, readFacilitator);
    EXPECT_FALSE(ReadRedirect(redirect.data(), 12, readMaster, readFacilitator));

    std::vector<unsigned char> message;
    WriteLogMessage(message, "maintenance at noon");
    std::string text;
    EXPECT_TRUE(ReadLogMessage(message.data(), (unsigned int)message.size(), text));
    EXPECT_EQ("maintenance at noon", text);

    struct Case { const char* what; std::vector<unsigned char> bytes; bool readable; };
    // The four bytes after 202 are the text's length, high byte first. Zero is a valid empty text,
    // while 3 with two bytes left, or FF FF FF FF, which is -1 as a signed number, has to be
    // refused.
    const Case cases[] = {
        { "length zero", { 202, 0, 0, 0, 0 }, true },
        { "length beyond the bytes", { 202, 0, 0, 0, 3, 'a', 'b' }, false },
        { "negative length", { 202, 0xFF, 0xFF, 0xFF, 0xFF, 'a' }, false },
        { "no length", { 202, 0, 0 }, false },
    };
    for (const Case& c : cases)
    {
        // Filled before each case, because a refused message has to clear the text as well and not
        // leave the old one.
        text = "left over";
        EXPECT_EQ(c.readable, ReadLogMessage(c.bytes.data(), (unsigned int)c.bytes.size(), text)) << c.what;
        EXPECT_EQ("", text) << c.what;
    }
}
