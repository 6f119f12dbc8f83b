// The master server's client against scripted peers (the network manager's
// and its own query peer): registration and its refusals, host updates and
// their rules in time, host-list queries and replies, the master server's own
// messages and the connection events, on a clock the tests move.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
FakeLegacyPeer* g_MasterTestLastPeer = nullptr;
RakPeerInterface* MakeMasterTestPeer()
{
    g_MasterTestLastPeer = new FakeLegacyPeer;
    return g_MasterTestLastPeer;
}

double g_MasterTestNow = 1000.0;
double MasterTestClock() { return g_MasterTestNow; }

struct MasterTestMessage
{
    std::string name;
    int data;
};
std::vector<MasterTestMessage> g_MasterTestMessages;
void RecordMasterTestMessage(const MessageIdentifier& message, bool, int data)
{
    g_MasterTestMessages.push_back(MasterTestMessage{ message.messageName, data });
}

const SystemAddress kMaster(0x0100007F, 23466);
const SystemAddress kOtherMaster(0x6300000A, 23467);
const SystemAddress kFacilitator(0x6400000A, 50005);

class MasterServerInterfaceTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_MasterTestNow = 1000.0;
        g_MasterTestMessages.clear();
        NetworkManager::SetWallClock(MasterTestClock);
        SetNetworkMessageObserver(RecordMasterTestMessage);
        NetworkManager::SetPeerFactory(MakeMasterTestPeer);
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, manager);
        game = g_MasterTestLastPeer;
        MasterServerInterface::SetPeerFactory(MakeMasterTestPeer);
        master = static_cast<MasterServerInterface*>(Produce(MasterServerInterface::GetClassIDStatic()));
        ASSERT_NE(nullptr, master);
        query = g_MasterTestLastPeer;
        m_PreviousManager = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        m_PreviousMaster = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
        ASSERT_TRUE(master->GetMasterServerAddress().SetBinaryAddress("127.0.0.1"));
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_PreviousManager);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_PreviousMaster);
        SetNetworkMessageObserver(nullptr);
        NetworkManager::SetPeerFactory(nullptr);
        NetworkManager::SetWallClock(nullptr);
        MasterServerInterface::SetPeerFactory(nullptr);
        ObjectModelTest::TearDown();
    }

    void StartServer(int connections, bool connectedToMaster = true)
    {
        ASSERT_EQ(0, manager->InitializeServer(connections, 25000, false));
        if (connectedToMaster)
            game->connectedTo.push_back(kMaster);
        game->sent.clear();
        g_MasterTestMessages.clear();
    }
    void JoinClient(uint32_t address)
    {
        BitStream request;
        request.Write((unsigned char)131);
        request.Write((int32_t)1);
        game->Push(request, SystemAddress(address, 30000));
        manager->NetworkUpdate();
    }
    /// The database messages sent over a peer, read back.
    static std::vector<DatabaseRequest> Requests(const FakeLegacyPeer& peer)
    {
        std::vector<DatabaseRequest> out;
        for (const FakeLegacyPeer::Sent& s : peer.sent)
        {
            DatabaseRequest request;
            if (!s.isRPC && LightweightDatabaseClient::ReadRequest(s.bytes.data(), (unsigned int)s.bytes.size(), request))
                out.push_back(request);
        }
        return out;
    }
    static double Cell(const DatabaseRequest& update, int column) { return update.cells.at((size_t)column).cell.number; }
    int Messages(const char* name, int data) const
    {
        int count = 0;
        for (const MasterTestMessage& m : g_MasterTestMessages)
            count += m.name == name && m.data == data ? 1 : 0;
        return count;
    }
    void Register(const char* name = "Arena")
    {
        master->RegisterHost("OrvelSample", name, "fun");
    }
    /// The query peer connected to the master server, as after its 14.
    void ConnectQueryPeer()
    {
        master->QueryHostList("OrvelSample");
        query->connectedTo.push_back(kMaster);
        query->Push(std::vector<unsigned char>{ 14 }, kMaster);
        master->NetworkUpdate();
        query->sent.clear();
    }
    void PushReply(const std::vector<TableRow>& rows)
    {
        std::vector<unsigned char> bytes;
        MasterServerMessages::WriteHostList(bytes, rows);
        query->Push(bytes, kMaster);
        master->NetworkUpdate();
    }
    static TableRow ReplyRow(const std::string& name, const std::vector<char>& addresses)
    {
        TableRow row;
        row.cells = { TableCell::Number(1), TableCell::Number(2), TableCell::Number(3), TableCell::Number(4),
                      TableCell::Number(1), TableCell::String(name), TableCell::Number(2), TableCell::Number(6),
                      TableCell::Number(0), TableCell::Binary(addresses.data(), addresses.size()), TableCell::Number(25000),
                      TableCell::String("fun"), TableCell::String("1234") };
        return row;
    }

    NetworkManager* manager = nullptr;
    MasterServerInterface* master = nullptr;
    FakeLegacyPeer* game = nullptr;
    FakeLegacyPeer* query = nullptr;

private:
    Object* m_PreviousManager = nullptr;
    Object* m_PreviousMaster = nullptr;
};
} // namespace

TEST_F(MasterServerInterfaceTest, StartsWithTheDefaultsAndIsTheSlotsManager)
{
    EXPECT_EQ(master, GetMasterServerInterfacePtr());
    EXPECT_EQ(23466, master->GetMasterServerAddress().port);
    EXPECT_EQ(10, master->GetUpdateRate());
    EXPECT_FALSE(master->GetDedicatedServer());
    EXPECT_EQ(-1, master->GetRowID());
    EXPECT_FALSE(master->IsRegistered());
    EXPECT_TRUE(master->PollHostList().empty());
    EXPECT_STREQ("", MasterServerInterface::GetDefaultHostName());
}

TEST_F(MasterServerInterfaceTest, TheRegisteredRowCountsTheServerUnlessItIsDedicated)
{
    StartServer(5);
    JoinClient(0x0B00000A);
    JoinClient(0x0C00000A);
    struct Case
    {
        bool dedicated;
        int players, limit;
    };
    for (const Case& c : { Case{ false, 3, 6 }, Case{ true, 2, 5 } })
    {
        master->UnregisterHost();
        g_MasterTestNow += 3;
        game->sent.clear();
        master->SetDedicatedServer(c.dedicated);
        Register();
        const std::vector<DatabaseRequest> sent = Requests(*game);
        ASSERT_EQ(1u, sent.size()) << c.dedicated;
        const DatabaseRequest& update = sent[0];
        EXPECT_EQ(ID_DATABASE_UPDATE_ROW, update.id);
        EXPECT_EQ(2, update.protocol[0]);
        EXPECT_EQ(0, update.protocol[1]);
        EXPECT_EQ(0, update.protocol[2]);
        EXPECT_EQ("OrvelSample", update.tableName);
        EXPECT_EQ("", update.password);
        EXPECT_EQ(1, update.updateMode);
        EXPECT_FALSE(update.hasRowId);
        ASSERT_EQ(8u, update.cells.size());
        const char* const names[] = { "NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                      "IP address", "Port", "Comment" };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(names[i], update.cells[(size_t)i].columnName);
        EXPECT_EQ(0, Cell(update, 0));
        EXPECT_EQ("Arena", update.cells[1].cell.text);
        EXPECT_EQ(c.players, Cell(update, 2)) << c.dedicated;
        EXPECT_EQ(c.limit, Cell(update, 3)) << c.dedicated;
        EXPECT_EQ(0, Cell(update, 4));
        EXPECT_EQ(0u, update.cells[5].cell.binary.size() % 16);
        EXPECT_EQ(25000, Cell(update, 6));
        EXPECT_EQ("fun", update.cells[7].cell.text);
        EXPECT_TRUE(game->sent.back().target == kMaster);
        EXPECT_TRUE(master->IsRegistered());
    }
}

TEST_F(MasterServerInterfaceTest, RefusedRegistrationsSendTheirEvent)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        int event;
        const char* message;
    };
    const Case cases[] = {
        { "", "Arena", true, 0, "Empty game type given during host registration, aborting" },
        { "OrvelSample", "", true, 1, "Empty game name given during host registration, aborting" },
        { "OrvelSample", "Arena", false, 2, "It's not possible to register a host until it is running." },
    };
    for (const Case& c : cases)
    {
        manager->Disconnect(0, true);
        if (c.running)
            StartServer(4);
        game->sent.clear();
        g_MasterTestMessages.clear();
        LogCapture log;
        master->RegisterHost(c.type, c.name, "");
        EXPECT_EQ(1, log.Count(c.message)) << c.event;
        EXPECT_EQ(1, Messages("OnMasterServerEvent", c.event)) << c.event;
        EXPECT_TRUE(game->sent.empty()) << c.event;
        EXPECT_FALSE(master->IsRegistered());
    }
}

TEST_F(MasterServerInterfaceTest, ASecondRegistrationWithinTwoSecondsIsIgnoredSilently)
{
    StartServer(4);
    Register();
    ASSERT_EQ(1u, Requests(*game).size());
    g_MasterTestNow += 1.5;
    LogCapture log;
    master->RegisterHost("OrvelSample", "Changed", "");
    EXPECT_EQ(1u, Requests(*game).size());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(g_MasterTestMessages.empty());
    EXPECT_EQ("Arena", master->GetGameName());
    g_MasterTestNow += 1.0;
    master->RegisterHost("OrvelSample", "Changed", "");
    ASSERT_EQ(2u, Requests(*game).size());
    EXPECT_EQ("Changed", Requests(*game)[1].cells[1].cell.text);
}

TEST_F(MasterServerInterfaceTest, WithoutAConnectionTheRegistrationWaitsForTheMasterServer)
{
    StartServer(4, false);
    Register();
    EXPECT_EQ(std::vector<std::string>{ "127.0.0.1:23466" }, game->connects);
    EXPECT_TRUE(master->IsRegistrationPending());
    EXPECT_TRUE(Requests(*game).empty());
    // The accepted connection reaches the interface through the manager's frame.
    game->connectedTo.push_back(kMaster);
    game->Push(std::vector<unsigned char>{ 14 }, kMaster);
    manager->NetworkUpdate();
    EXPECT_FALSE(master->IsRegistrationPending());
    ASSERT_EQ(1u, Requests(*game).size());
    EXPECT_EQ(-1, manager->GetIndexFromSystemAddress(kMaster)) << "the master server is no player";

    // A disconnect while a registration waits leaves nothing waiting.
    game->connectedTo.clear();
    g_MasterTestNow += 3;
    Register();
    ASSERT_TRUE(master->IsRegistrationPending());
    manager->Disconnect(0, true);
    EXPECT_FALSE(master->IsRegistrationPending());
    StartServer(4);
    g_MasterTestNow += 3;
    Register();
    EXPECT_EQ(1u, Requests(*game).size());
}

TEST_F(MasterServerInterfaceTest, HostUpdatesFollowTheRateAndCarryTheRowIdentifier)
{
    StartServer(4);
    Register();
    game->Push(std::vector<unsigned char>{ 200, 0, 0, 0, 77 }, kMaster);
    manager->NetworkUpdate();
    EXPECT_EQ(77, master->GetRowID());
    EXPECT_EQ(1, Messages("OnMasterServerEvent", 3));
    game->sent.clear();

    g_MasterTestNow += 5;
    master->NetworkUpdate();
    EXPECT_TRUE(Requests(*game).empty()) << "before the rate";
    g_MasterTestNow += 6;
    master->NetworkUpdate();
    EXPECT_TRUE(Requests(*game).empty()) << "nothing changed";
    JoinClient(0x0B00000A);
    game->sent.clear();
    master->NetworkUpdate();
    const std::vector<DatabaseRequest> sent = Requests(*game);
    ASSERT_EQ(1u, sent.size()) << "checked again on the next frame";
    EXPECT_TRUE(sent[0].hasRowId);
    EXPECT_EQ(77u, sent[0].rowId);
    EXPECT_EQ(2, Cell(sent[0], 2));
    game->sent.clear();
    JoinClient(0x0C00000A);
    game->sent.clear();
    master->NetworkUpdate();
    EXPECT_TRUE(Requests(*game).empty()) << "the rate counts from the last update";
}

TEST_F(MasterServerInterfaceTest, AOneCharacterNameIsRegisteredButNeverRefreshed)
{
    StartServer(4);
    Register("A");
    EXPECT_EQ(1u, Requests(*game).size());
    JoinClient(0x0B00000A);
    game->sent.clear();
    g_MasterTestNow += 30;
    master->NetworkUpdate();
    EXPECT_TRUE(Requests(*game).empty());
    master->SetUpdateRate(0);
    Register("AB");
    JoinClient(0x0C00000A);
    game->sent.clear();
    g_MasterTestNow += 30;
    master->NetworkUpdate();
    EXPECT_TRUE(Requests(*game).empty()) << "a rate of 0 turns updates off";
}

TEST_F(MasterServerInterfaceTest, ALostMasterServerIsReconnectedAndTheHostResent)
{
    StartServer(4);
    Register();
    g_MasterTestNow += 0.5;
    game->connectedTo.clear();
    game->Push(std::vector<unsigned char>{ 20 }, kMaster);
    manager->NetworkUpdate();
    EXPECT_TRUE(master->IsRegistrationPending());
    EXPECT_EQ(0, Messages("OnDisconnectedFromMasterServer", 20)) << "a server reconnects quietly";
    EXPECT_EQ(0, manager->GetConnectionCount());
    game->sent.clear();
    game->connectedTo.push_back(kMaster);
    game->Push(std::vector<unsigned char>{ 14 }, kMaster);
    manager->NetworkUpdate();
    EXPECT_EQ(1u, Requests(*game).size()) << "resent although the last update is less than 2 s old";
    EXPECT_TRUE(master->IsRegistered());
}

TEST_F(MasterServerInterfaceTest, AQueryConnectsFirstThenAsksForEveryRowAndColumn)
{
    LogCapture log;
    master->QueryHostList("");
    EXPECT_EQ(1, log.Count("Empty game type given in QueryHostList(), aborting query."));
    EXPECT_EQ(0, query->startups);

    master->QueryHostList("OrvelSample");
    EXPECT_EQ(1, query->startups);
    EXPECT_EQ(1u, query->maxPeers);
    EXPECT_EQ(std::vector<std::string>{ "127.0.0.1:23466" }, query->connects);
    EXPECT_TRUE(master->IsQueryPending());
    master->QueryHostList("OrvelSample");
    EXPECT_EQ(1u, query->connects.size()) << "ignored while pending";

    query->connectedTo.push_back(kMaster);
    query->Push(std::vector<unsigned char>{ 14 }, kMaster);
    master->NetworkUpdate();
    std::vector<DatabaseRequest> sent = Requests(*query);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(ID_DATABASE_QUERY_REQUEST, sent[0].id);
    EXPECT_EQ("OrvelSample", sent[0].tableName);
    EXPECT_TRUE(sent[0].columns.empty());
    master->QueryHostList("OrvelSample");
    EXPECT_EQ(2u, Requests(*query).size()) << "connected: sent at once";
    EXPECT_TRUE(Requests(*game).empty());
}

TEST_F(MasterServerInterfaceTest, AReplyBecomesTheHostListAndEvent4)
{
    ConnectQueryPeer();
    std::vector<char> addresses(32, '\0');
    std::memcpy(addresses.data(), "10.1.2.3", 8);
    std::memcpy(addresses.data() + 16, "192.168.1.7", 11);
    LogCapture log;
    PushReply({ ReplyRow("Arena", addresses), ReplyRow("Odd", std::vector<char>(40, 'x')) });
    EXPECT_EQ(1, Messages("OnMasterServerEvent", 4));
    EXPECT_EQ(1, log.Count("Malformed data inside IP information packet. Size was 40.000000"));
    const std::vector<HostData> hosts = master->PollHostList();
    ASSERT_EQ(2u, hosts.size());
    EXPECT_EQ("OrvelSample", hosts[0].gameType);
    EXPECT_EQ("Arena", hosts[0].gameName);
    EXPECT_EQ(std::vector<std::string>({ "10.1.2.3", "192.168.1.7" }), hosts[0].ip);
    EXPECT_EQ(25000, hosts[0].port);
    EXPECT_EQ("1234", hosts[0].hostKey);
    EXPECT_EQ("Odd", hosts[1].gameName);
    EXPECT_TRUE(hosts[1].ip.empty());

    // An unreadable table empties the list and still reports it.
    g_MasterTestMessages.clear();
    query->Push(std::vector<unsigned char>{ 78, 0, 0, 0, 9 }, kMaster);
    master->NetworkUpdate();
    EXPECT_EQ(1, Messages("OnMasterServerEvent", 4));
    EXPECT_TRUE(master->PollHostList().empty());
    PushReply({ ReplyRow("Arena", addresses) });
    master->ClearHostList();
    EXPECT_TRUE(master->PollHostList().empty());
}

TEST_F(MasterServerInterfaceTest, TheMasterServersOwnMessagesAndRefusals)
{
    manager->SetDebugLevel(2); // the master server's text is a log line
    ConnectQueryPeer();
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* logged;
    };
    const Case cases[] = {
        { { 202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o' }, "Message from master server: hello" },
        { { 202, 0xFF, 0xFF, 0xFF, 0xFE, 'x' }, "Unknown message from master server (127.0.0.1:23466) 202" },
        { { 202, 0, 0, 0, 9, 'x' }, "Unknown message from master server (127.0.0.1:23466) 202" },
        { { 200, 0, 1 }, "Unknown message from master server (127.0.0.1:23466) 200" },
        { { 201, 1, 2, 3 }, "Unknown message from master server (127.0.0.1:23466) 201" },
        { { 79 }, "Unkown game type" },
        { { 80 }, "Incorrect master server password" },
        { { 22 }, "Temporarily banned from the master server" },
        { { 150, 1 }, "Unknown message from master server (127.0.0.1:23466) 150" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        query->Push(c.bytes, kMaster);
        master->NetworkUpdate();
        EXPECT_EQ(1, log.Count(c.logged)) << c.logged;
    }
    EXPECT_EQ(-1, master->GetRowID());
    EXPECT_EQ(1, Messages("OnFailedToConnectToMasterServer", 22));
    EXPECT_EQ(0, Messages("OnMasterServerEvent", 3));
}

TEST_F(MasterServerInterfaceTest, ConnectionEventsReachScriptsAndClearTheWaits)
{
    struct Case
    {
        unsigned char id;
        const char* message;
        int data;
        const char* logged;
    };
    const Case cases[] = {
        { 15, "OnFailedToConnectToMasterServer", 15, "Failed to connect to master server at 127.0.0.1:23466" },
        { 16, "OnFailedToConnectToMasterServer", 16, "Already connected to the master server" },
        { 19, "OnDisconnectedFromMasterServer", 19, nullptr },
        { 20, "OnDisconnectedFromMasterServer", 20, "Connection with master server lost" },
    };
    for (const Case& c : cases)
    {
        master->Disconnect();
        query->connectedTo.clear();
        master->QueryHostList("OrvelSample");
        ASSERT_TRUE(master->IsQueryPending());
        g_MasterTestMessages.clear();
        LogCapture log;
        query->Push(std::vector<unsigned char>{ c.id }, kMaster);
        master->NetworkUpdate();
        EXPECT_EQ(1, Messages(c.message, c.data)) << (int)c.id;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(1, log.Count(c.logged)) << (int)c.id;
        }
        if (c.id != 15)
        {
            EXPECT_FALSE(master->IsQueryPending()) << (int)c.id;
        }
    }
}

TEST_F(MasterServerInterfaceTest, ARedirectMovesAServersUpdatesAndItsFacilitator)
{
    StartServer(4);
    Register();
    game->sent.clear();
    std::vector<unsigned char> redirect;
    MasterServerMessages::WriteRedirect(redirect, kOtherMaster, kFacilitator);
    game->Push(redirect, kMaster);
    manager->NetworkUpdate();
    EXPECT_TRUE(master->GetMasterServerAddress() == kOtherMaster);
    EXPECT_TRUE(manager->GetFacilitatorAddress(false) == kFacilitator);
    ASSERT_FALSE(game->closed.empty());
    EXPECT_TRUE(game->closed.back() == kMaster) << "the old master's connection is closed";
    EXPECT_EQ(std::vector<std::string>{ "10.0.0.99:23467" }, game->connects);
    g_MasterTestNow += 0.5;
    game->connectedTo.push_back(kOtherMaster);
    game->Push(std::vector<unsigned char>{ 14 }, kOtherMaster);
    manager->NetworkUpdate();
    const std::vector<DatabaseRequest> sent = Requests(*game);
    ASSERT_EQ(1u, sent.size());
    EXPECT_TRUE(game->sent.back().target == kOtherMaster);
    // The old master's disconnection notice is not a client leaving.
    LogCapture log;
    game->Push(std::vector<unsigned char>{ 19 }, kMaster);
    manager->NetworkUpdate();
    EXPECT_EQ(0, log.Count("A client has disconnected"));
    EXPECT_EQ(0, Messages("OnDisconnectedFromMasterServer", 19));
}

TEST_F(MasterServerInterfaceTest, ARedirectSendsAClientsQueriesToTheNewMasterServer)
{
    ConnectQueryPeer();
    const int shutdowns = query->shutdowns;
    std::vector<unsigned char> redirect;
    MasterServerMessages::WriteRedirect(redirect, kOtherMaster, kFacilitator);
    query->Push(redirect, kMaster);
    master->NetworkUpdate();
    EXPECT_EQ(shutdowns + 1, query->shutdowns);
    EXPECT_TRUE(master->GetMasterServerAddress() == kOtherMaster);
    EXPECT_EQ("10.0.0.99:23467", query->connects.back());
    EXPECT_TRUE(master->IsQueryPending());
    EXPECT_TRUE(manager->GetFacilitatorAddress(false) == kFacilitator);
}

TEST_F(MasterServerInterfaceTest, TheQueryPeerShutsDownAfterTwentyIdleSeconds)
{
    ConnectQueryPeer();
    const int shutdowns = query->shutdowns;
    g_MasterTestNow += 19;
    master->NetworkUpdate();
    EXPECT_TRUE(query->active);
    master->QueryHostList("OrvelSample");
    g_MasterTestNow += 19;
    master->NetworkUpdate();
    EXPECT_TRUE(query->active) << "a query keeps it up";
    g_MasterTestNow += 1.5;
    master->NetworkUpdate();
    EXPECT_FALSE(query->active);
    EXPECT_EQ(shutdowns + 1, query->shutdowns);
}

TEST_F(MasterServerInterfaceTest, DisconnectingTheManagerRemovesTheHost)
{
    StartServer(4);
    Register();
    game->Push(std::vector<unsigned char>{ 200, 0, 0, 0, 9 }, kMaster);
    manager->NetworkUpdate();
    game->sent.clear();
    manager->Disconnect(0, true);
    const std::vector<DatabaseRequest> sent = Requests(*game);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(ID_DATABASE_REMOVE_ROW, sent[0].id);
    EXPECT_EQ("OrvelSample", sent[0].tableName);
    EXPECT_EQ(9u, sent[0].rowId);
    EXPECT_EQ(-1, master->GetRowID());
    EXPECT_EQ("", master->GetGameType());
    EXPECT_FALSE(master->IsRegistered());
    EXPECT_TRUE(game->plugins.empty()) << "the registering client is detached";
}

TEST_F(MasterServerInterfaceTest, QuittingRestoresTheDefaults)
{
    ConnectQueryPeer();
    master->SetUpdateRate(3);
    master->SetDedicatedServer(true);
    master->NetworkOnApplicationQuit();
    EXPECT_FALSE(query->active);
    EXPECT_EQ(0u, master->GetMasterServerAddress().binaryAddress);
    EXPECT_EQ(23466, master->GetMasterServerAddress().port);
    EXPECT_EQ(10, master->GetUpdateRate());
    EXPECT_FALSE(master->GetDedicatedServer());
    EXPECT_FALSE(master->IsQueryPending());
    EXPECT_EQ("", master->GetGameType());
}

TEST_F(MasterServerInterfaceTest, AnUnsetAddressIsLookedUpFromTheDefaultHostName)
{
    master->GetMasterServerAddress().binaryAddress = 0;
    LogCapture log;
    master->QueryHostList("OrvelSample");
    EXPECT_EQ(1, log.Count("Cannot resolve master server address, you must be connected to the internet before using it or "
                           "set the address to something accessible to you."));
    EXPECT_EQ(0u, master->GetMasterServerAddress().binaryAddress);
    master->Disconnect();
    EXPECT_FALSE(master->IsQueryPending()) << "a closed connection leaves no query waiting";
    MasterServerInterface::SetDefaultHostName("127.0.0.1");
    master->QueryHostList("OrvelSample");
    MasterServerInterface::SetDefaultHostName(nullptr);
    EXPECT_EQ(0x0100007Fu, master->GetMasterServerAddress().binaryAddress);
    EXPECT_EQ("127.0.0.1:23466", query->connects.back());
}
