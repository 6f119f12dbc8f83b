// The network manager against a scripted peer: hosting and connecting, the
// connection events, the protocol's messages bit for bit, players, groups,
// RPC routing and the buffer, state updates and the frame's send pass.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/LegacyNetworking/Tests/ClientInitMessage.h"

namespace
{
// The factory hands its product over as a RakPeerInterface, so the concrete fake is remembered
// here too. SetUp reads this pointer straight after producing the manager; a second manager made
// through the same factory would overwrite it.
FakeLegacyPeer* g_LastFakePeer = nullptr;
RakPeerInterface* MakeFakeLegacyPeer()
{
    g_LastFakePeer = new FakeLegacyPeer;
    return g_LastFakePeer;
}

struct SentMessage
{
    std::string name;
    bool hasData;
    int data;
};
// Both globals outlive a single test, because the observer is a plain function pointer and cannot
// carry a fixture. SetUp therefore empties them before a test body starts.
std::vector<SentMessage> g_NetworkMessages;
void (*g_OnNetworkMessage)(const MessageIdentifier&, int) = nullptr;
void RecordNetworkMessage(const MessageIdentifier& message, bool hasData, int data)
{
    g_NetworkMessages.push_back(SentMessage{ message.messageName, hasData, data });
    // The message is stored before the hook runs, so a hook that sends or calls into the manager
    // already finds its own trigger in the list.
    if (g_OnNetworkMessage != nullptr)
        g_OnNetworkMessage(message, data);
}

const SystemAddress kServerAddress(0x0A00000A, 25000);
const SystemAddress kClientA(0x0B00000A, 30001);
const SystemAddress kClientB(0x0C00000A, 30002);

// Takes ints so that packet ids above 127 can be written as plain numbers; the cast keeps the low
// eight bits of each.
std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back((unsigned char)v);
    return out;
}

class NetworkManagerTest : public ObjectModelTest
{
protected:
    // The factory and the observer must be in place before the manager is produced, because its
    // peer comes into being during that call. Installed later, the factory would leave
    // g_LastFakePeer null or pointing at an earlier test's fake.
    void SetUp() override
    {
        NetworkManager::SetPeerFactory(MakeFakeLegacyPeer);
        SetNetworkMessageObserver(RecordNetworkMessage);
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, manager);
        peer = g_LastFakePeer;
        // Cleared after production, so whatever the manager reported while it was being built does
        // not count in a test.
        g_NetworkMessages.clear();
        g_OnNetworkMessage = nullptr;
        // The views reach their manager through the context, as in the player.
        m_PreviousManager = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }
    // Undoes the process-wide hooks one by one, so that the next test does not inherit this one's
    // manager, observer, factory or clock. The base class runs last, after the context slot no
    // longer names this manager.
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_PreviousManager);
        SetNetworkMessageObserver(nullptr);
        NetworkManager::SetPeerFactory(nullptr);
        NetworkManager::SetWallClock(nullptr);
        g_OnNetworkMessage = nullptr;
        ObjectModelTest::TearDown();
    }
    /// Runs the frame once (all queued packets are processed).
    void Frame() { manager->NetworkUpdate(); }
    // Leaves a server with room for four players and both logs empty, so later counts start at
    // zero. A failing ASSERT in a helper like this one returns from the helper alone; the calling
    // test carries on.
    void StartServer()
    {
        ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
        peer->sent.clear();
        g_NetworkMessages.clear();
    }
    // Plays a client's side of the handshake: id 131 followed by version 1, the same five bytes
    // the manager itself sends when it is the client. The frame that takes the request may also
    // run the send pass, so peer->sent can hold the init, buffered RPCs and first view states.
    void JoinClient(const SystemAddress& address)
    {
        BitStream request;
        request.Write((unsigned char)131);
        request.Write((int32_t)1);
        peer->Push(request, address);
        Frame();
    }
    // Queues the acceptance (14) and the client init together, so a single frame carries the
    // manager from connecting to connected. Batch 3 gives it the ids 150 to 199. Both logs are
    // emptied last, which hides the request the manager sent on the way.
    void ConnectAsClient(int playerID = 5)
    {
        ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, ""));
        peer->Push(Bytes({ 14 }), kServerAddress);
        BitStream init = ClientInitMessage(playerID, { 3 });
        peer->Push(init, kServerAddress);
        Frame();
        peer->sent.clear();
        g_NetworkMessages.clear();
    }
    // Matches messages that carry a number. One sent without data, such as OnConnectedToServer,
    // never matches here, whatever number is passed.
    bool Received(const char* name, int data) const
    {
        for (const SentMessage& m : g_NetworkMessages)
            if (m.name == name && m.hasData && m.data == data)
                return true;
        return false;
    }

    NetworkManager* manager = nullptr;
    FakeLegacyPeer* peer = nullptr;
    Object* m_PreviousManager = nullptr;
};

// These views do not go through the fixture's own Produce; the tests that make them call
// DestroySingleObject before they end.
NetworkView* ProduceView()
{
    return static_cast<NetworkView*>(Object::Produce(NetworkView::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

/// A view that also keeps what the manager handed it with each state update.
class RecordingNetworkView : public NetworkView
{
public:
    RecordingNetworkView() : NetworkView(kMemBaseObject, kCreateObjectDefault) {}
    // The info is copied before the base class runs, since the reference belongs to the caller.
    // Passing the update on keeps the real unpacking, and its log lines, within the test.
    void Unpack(BitStream& stream, NetworkMessageInfo& info, int messageID) override
    {
        ++unpacked;
        lastInfo = info;
        NetworkView::Unpack(stream, info, messageID);
    }
    int unpacked = 0;
    NetworkMessageInfo lastInfo;
};

/// A recording view in mode 2 (every update is taken) with that id and group.
RecordingNetworkView* MakeRecordingView(uint32_t id, unsigned group = 0)
{
    // Allocated by hand because producing by class id would give a plain NetworkView. The instance
    // id has to be assigned explicitly on this path.
    RecordingNetworkView* view =
        static_cast<RecordingNetworkView*>(Object::AllocateAndAssignInstanceID(ORVEL_NEW(RecordingNetworkView, kMemBaseObject)()));
    NetworkViewID viewID;
    viewID.SetAllocatedID(id);
    view->SetViewID(viewID);
    view->SetGroup(group);
    view->SetStateSynchronization(NetworkView::kUnreliableBruteForce);
    return view;
}

/// The state messages (27, time, 127 or 128, ...) the peer was asked to send to target.
std::vector<FakeLegacyPeer::Sent> StateMessagesTo(const FakeLegacyPeer& peer, const SystemAddress& target)
{
    std::vector<FakeLegacyPeer::Sent> out;
    for (const FakeLegacyPeer::Sent& s : peer.sent)
        if (!s.isRPC && s.target == target && s.bytes.size() >= 10 && s.bytes[0] == 27 && (s.bytes[9] == 127 || s.bytes[9] == 128))
            out.push_back(s);
    return out;
}

NetworkView* MakeView(uint32_t id, unsigned group = 0)
{
    NetworkView* view = ProduceView();
    NetworkViewID viewID;
    viewID.SetAllocatedID(id);
    view->SetViewID(viewID);
    view->SetGroup(group);
    return view;
}
}

TEST_F(NetworkManagerTest, ConstructionRegistersTheInternalRPCsAndStartsDisconnected)
{
    EXPECT_EQ(4u, peer->rpcs.size());
    for (const char* name : { "__RPCNetworkInstantiate", "__RPCReceiveViewIDBatch", "__RPCRequestViewIDBatch", "__RPCNetworkDestroy" })
        EXPECT_EQ(1u, peer->rpcs.count(name)) << name;
    EXPECT_TRUE(peer->occasionalPing);
    EXPECT_EQ(0, manager->GetPeerType());
    EXPECT_EQ(-1, manager->GetPlayerID());
    EXPECT_EQ(15.0f, manager->m_Sendrate);
    // With 50 ids to a batch this default makes two batches for a new client, the count the next
    // test reads from the wire.
    EXPECT_EQ(100, manager->GetMinimumAllocatableViewIDs());
    EXPECT_TRUE(manager->GetMessageQueueRunning());
}

TEST_F(NetworkManagerTest, AServerAnnouncesItselfAndInitializesANewClientBitForBit)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
    // The peer is started with two places more than the connections asked for (4 + 2 = 6), while
    // the limit on incoming connections stays at exactly 4.
    EXPECT_EQ(6, peer->maxPeers);
    EXPECT_EQ(4, peer->maxIncoming);
    EXPECT_TRUE(Received("OnServerInitialized", 0));
    EXPECT_TRUE(manager->IsServer());
    EXPECT_EQ(0, manager->GetPlayerID());
    peer->sent.clear();
    g_NetworkMessages.clear();

    JoinClient(kClientA);
    ASSERT_EQ(1u, peer->sent.size());
    const FakeLegacyPeer::Sent& init = peer->sent[0];
    EXPECT_EQ(kClientA, init.target);
    EXPECT_EQ(RELIABLE_ORDERED, init.reliability);
    EXPECT_EQ(HIGH_PRIORITY, init.priority);
    // The reads below follow the wire order, and && stops at the first one that fails. The layout
    // is the id byte, then version, server number, player number, batch size and batch count as
    // 32-bit values, then one 32-bit number for each batch.
    BitStream s(init.bytes.data(), (unsigned)init.bytes.size(), true);
    unsigned char id = 0;
    int32_t version = 0, server = 0, player = 0, batchSize = 0, batches = 0;
    ASSERT_TRUE(s.Read(id) && s.Read(version) && s.Read(server) && s.Read(player) && s.Read(batchSize) && s.Read(batches));
    EXPECT_EQ(129, id);
    EXPECT_EQ(1, version);
    EXPECT_EQ(0, server);
    EXPECT_EQ(1, player);
    EXPECT_EQ(50, batchSize);
    EXPECT_EQ(2, batches);
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(s.Read(first) && s.Read(second));
    // Batch 0 already belongs to the server when the client arrives, so the client's two batches
    // are 1 and 2.
    EXPECT_EQ(1u, first);
    EXPECT_EQ(2u, second);
    // Nothing may follow the last batch number; an extra field would change the protocol for
    // existing clients.
    EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
    EXPECT_TRUE(Received("OnPlayerConnected", 1));
    EXPECT_EQ(1, manager->GetConnectionCount());
    EXPECT_EQ("1234", manager->GetGUID(1));
}

TEST_F(NetworkManagerTest, TheBatchCountOfAClientInitFollowsTheMinimum)
{
    struct Case
    {
        int minimum;
        int batches;
    };
    // The count is the minimum divided by 50 and rounded up, but never below one: 120 gives 3, 100
    // gives exactly 2, and 30, 0 and -5 all give 1. Each round starts the server afresh on the
    // same manager, so the new minimum is the one in force.
    for (const Case& c : { Case{ 120, 3 }, Case{ 30, 1 }, Case{ 100, 2 }, Case{ 1, 1 }, Case{ 0, 1 }, Case{ -5, 1 } })
    {
        manager->SetMinimumAllocatableViewIDs(c.minimum);
        StartServer();
        JoinClient(kClientA);
        ASSERT_EQ(1u, peer->sent.size());
        BitStream s(peer->sent[0].bytes.data(), (unsigned)peer->sent[0].bytes.size(), true);
        // Skips the id byte and four 32-bit fields (version, server, player, batch size), 17 bytes
        // in all, to land on the batch count.
        s.IgnoreBytes(1 + 16);
        int32_t batches = 0;
        ASSERT_TRUE(s.Read(batches));
        EXPECT_EQ(c.batches, batches) << c.minimum;
        // What remains must be one 32-bit number for each announced batch, so the count and the
        // list cannot drift apart.
        EXPECT_EQ((unsigned)c.batches * 32u, s.GetNumberOfUnreadBits());
    }
}

TEST_F(NetworkManagerTest, AClientRequestsInitializationAndBecomesAClient)
{
    ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, "pw"));
    EXPECT_EQ(2, peer->maxPeers);
    ASSERT_EQ(1u, peer->connects.size());
    EXPECT_EQ(0, manager->GetPeerType()) << "still connecting";
    // The request for initialisation goes out when the acceptance arrives, not when Connect is
    // called. Until the init comes back the manager still has no peer type.
    peer->Push(Bytes({ 14 }), kServerAddress);
    Frame();
    ASSERT_EQ(1u, peer->sent.size());
    // Integers travel with the highest byte first, so version 1 is 0, 0, 0, 1 after the id byte.
    EXPECT_EQ(Bytes({ 131, 0, 0, 0, 1 }), peer->sent[0].bytes);
    EXPECT_EQ(kServerAddress, peer->sent[0].target);

    BitStream init = ClientInitMessage(7, { 3, 9 });
    peer->Push(init, kServerAddress);
    Frame();
    EXPECT_TRUE(manager->IsClient());
    EXPECT_EQ(7, manager->GetPlayerID());
    ASSERT_EQ(1u, g_NetworkMessages.size());
    EXPECT_EQ("OnConnectedToServer", g_NetworkMessages[0].name);
    EXPECT_FALSE(g_NetworkMessages[0].hasData);
    EXPECT_EQ(1, manager->GetConnectionCount());
    // Filled with a value no player has, so the 0 read back must have been written by
    // GetConnections. On a client the single connection is the server, player 0.
    int ids[1] = { -9 };
    manager->GetConnections(ids);
    EXPECT_EQ(0, ids[0]);
    NetworkViewID inBatch;
    // 460 / 50 is 9, so the id lies in the second batch of the init (450 to 499) and must be
    // credited to this client, player 7.
    inBatch.SetAllocatedID(460);
    EXPECT_EQ(7, manager->GetViewIDAllocator().FindOwner(inBatch));
    EXPECT_EQ("", manager->GetIPAddress(-2));
    EXPECT_EQ(manager->GetLastPing(0), manager->GetAveragePing(0));
}

TEST_F(NetworkManagerTest, AClientInitThatAnnouncesMoreBatchesThanItHoldsIsRefused)
{
    LogCapture log;
    ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, ""));
    BitStream init;
    init.Write((unsigned char)129);
    // In wire order: version 1, server 0, player 7, batch size 50, then a count of 1000000 with a
    // single batch number behind it. The count has to be checked against the bytes left before
    // anything is stored, and a refusal must leave no connection entry behind.
    for (int32_t v : { 1, 0, 7, 50, 1000000, 3 })
        init.Write(v);
    peer->Push(init, kServerAddress);
    Frame();
    EXPECT_FALSE(manager->IsClient());
    EXPECT_EQ(0, manager->GetConnectionCount());
    EXPECT_EQ(1, log.Count("announces 1000000 view id batches"));
}

TEST_F(NetworkManagerTest, ConnectionOutcomesReachScriptsWithTheirCodes)
{
    struct Case
    {
        unsigned char id;
        const char* line;
    };
    // The packet id itself is the number handed to scripts, so the table needs no second column
    // for it.
    const Case cases[] = {
        { 23, "has refused our connection because we did not set the correct password" },
        { 18, "is not accepting new connections" },
        { 15, "failed. Are you sure the server can be connected to?" },
        { 16, "because this system is already connected" },
        { 21, "RSA public key" },
        { 22, "We are banned" },
    };
    // The same manager connects again in each round, so a failed attempt must leave it able to
    // start another. The capture lives for one round, which keeps each count at one.
    for (const Case& c : cases)
    {
        LogCapture log;
        g_NetworkMessages.clear();
        ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, ""));
        peer->Push(Bytes({ c.id }), kServerAddress);
        Frame();
        EXPECT_TRUE(Received("OnFailedToConnect", c.id)) << (int)c.id;
        EXPECT_EQ(1, log.Count(c.line)) << (int)c.id;
    }
}

TEST_F(NetworkManagerTest, TheServerGoingAwayReachesTheClientWithItsReason)
{
    // The id of the packet that ended the connection is passed on as the reason. Peer type and
    // connection count must both be back at zero, or the next round could not connect as a new
    // client.
    for (unsigned char reason : { (unsigned char)19, (unsigned char)20 })
    {
        ConnectAsClient();
        peer->Push(Bytes({ reason }), kServerAddress);
        Frame();
        EXPECT_TRUE(Received("OnDisconnectedFromServer", reason));
        EXPECT_EQ(0, manager->GetPeerType());
        EXPECT_EQ(0, manager->GetConnectionCount());
    }
    ConnectAsClient();
    // A disconnect started locally reports the same reason, 19, without any packet having come in.
    manager->Disconnect(0, true);
    EXPECT_TRUE(Received("OnDisconnectedFromServer", 19));
    EXPECT_EQ(-1, manager->GetPlayerID());
}

TEST_F(NetworkManagerTest, StartAndConnectFailuresReturnTheirCodes)
{
    // One capture covers the whole test, so the counts below add up from step to step instead of
    // starting over.
    LogCapture log;
    peer->failStartup = true;
    EXPECT_EQ(-2, manager->InitializeServer(4, 25000, false));
    EXPECT_EQ(1, log.Count("Failed to initialize network interface. Is the listen port already in use?"));
    peer->failStartup = false;
    // Connection counts the peer cannot hold, up to the largest int (whose two
    // extra peers do not fit an int), are refused the same way.
    for (int connections : { -1, 0xFFFE, std::numeric_limits<int>::max() })
        EXPECT_EQ(-2, manager->InitializeServer(connections, 25000, false)) << connections;
    // One line from the failed start and three from the refused counts. -1 must be refused for
    // itself, because with the two extra peers it would come to a harmless-looking 1. 0xFFFE plus
    // two is 65536, one more than 16 bits hold.
    EXPECT_EQ(4, log.Count("Failed to initialize network interface. Is the listen port already in use?"));
    peer->failStartup = true;
    EXPECT_EQ(-2, manager->Connect("10.0.0.10", 25000, 0, ""));
    EXPECT_EQ(1, log.Count("Failed to initialize network connection before connecting."));
    peer->failStartup = false;
    peer->refuseConnect = true;
    EXPECT_EQ(-3, manager->Connect("10.0.0.10", 25000, 0, ""));
    EXPECT_EQ(1, log.Count("Failed to connect. This is caused by an incorrect parameters"));
    EXPECT_EQ(-4, manager->Connect(std::vector<std::string>(), 25000, 0, ""));
    EXPECT_EQ(1, log.Count("Empty host IP list given in Connect"));
    // One address behaves as the single-address form.
    EXPECT_EQ(-3, manager->Connect(std::vector<std::string>{ "10.0.0.10" }, 25000, 0, ""));
    peer->refuseConnect = false;
    EXPECT_EQ(0, manager->Connect(std::vector<std::string>{ "10.0.0.10" }, 25000, 0, ""));
}

TEST_F(NetworkManagerTest, AQuitThatAScriptTookBackLeavesTheNetworkRunning)
{
    // The quit handler asks the input manager whether the quit still stands, so a real one has to
    // sit in the context slot for this test.
    InputManager* input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
    ASSERT_NE(nullptr, input);
    Object* previous = GetManagerPtrFromContext(ManagerContext::kInputManager);
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    StartServer();
    // False stands for a quit that a script cancelled: the same call must then leave the server
    // and its connection limit untouched. With true it shuts the server down and the limit falls
    // to 0.
    input->SetShouldQuit(false);
    manager->NetworkOnApplicationQuit();
    EXPECT_TRUE(manager->IsServer());
    EXPECT_EQ(4, manager->GetMaxConnections());
    input->SetShouldQuit(true);
    manager->NetworkOnApplicationQuit();
    EXPECT_FALSE(manager->IsServer());
    EXPECT_EQ(0, manager->GetMaxConnections());
    SetManagerPtrInContext(ManagerContext::kInputManager, previous);
}

namespace
{
// Time in seconds, moved by hand, so that the six-second limit is reached without waiting.
double g_FakeWallClock = 0;
double FakeWallClock() { return g_FakeWallClock; }
}

TEST_F(NetworkManagerTest, AListConnectTakesTheFirstPongOrFailsAfterSixSeconds)
{
    NetworkManager::SetWallClock(FakeWallClock);
    g_FakeWallClock = 100;
    // The empty entry is skipped: three names lead to two pings. Connect returns 0 here although
    // no connection has been attempted yet.
    ASSERT_EQ(0, manager->Connect(std::vector<std::string>{ "10.0.0.10", "", "10.0.0.11" }, 25000, 0, "pw"));
    EXPECT_EQ(2u, peer->pings.size());
    peer->Push(Bytes({ 28, 0, 0, 0, 0, 0, 0, 0, 0 }), SystemAddress(0x0B00000A, 25000));
    Frame();
    ASSERT_EQ(1u, peer->connects.size());
    EXPECT_EQ("10.0.0.11:25000", peer->connects[0]);

    LogCapture log;
    // The clock still reads 100, so this attempt runs out at 106. At 105 nothing may be reported;
    // at 106 the failure arrives as -5 through the script message, since Connect itself returned
    // long before.
    ASSERT_EQ(0, manager->Connect(std::vector<std::string>{ "10.0.0.10", "10.0.0.11" }, 25000, 0, ""));
    g_FakeWallClock = 105;
    Frame();
    EXPECT_FALSE(Received("OnFailedToConnect", -5));
    g_FakeWallClock = 106;
    Frame();
    EXPECT_TRUE(Received("OnFailedToConnect", -5));
    EXPECT_EQ(1, log.Count("Unable to connect internally to NAT target(s), no response."));
}

namespace
{
// An RPC handler is a plain function with no room for a captured manager, so it finds the manager
// here.
NetworkManager* g_PausingManager = nullptr;
void PauseQueueRPC(RPCParameters*)
{
    g_PausingManager->SetMessageQueueRunning(false);
}
}

TEST_F(NetworkManagerTest, APausedQueueLeavesPacketsInOrderAndAPauseStopsAfterThePacket)
{
    ConnectAsClient();
    g_PausingManager = manager;
    manager->RegisterRPC("Pause", PauseQueueRPC);
    BitStream rpc;
    RPCFraming::Write(rpc, "Pause", nullptr, nullptr, 0, UNASSIGNED_SYSTEM_ADDRESS);
    // Three packets wait: the one that pauses the queue, then 200 and 201, two ids the manager
    // does not handle. Their log lines later show both that they survived the pause and in which
    // order they were taken.
    peer->Push(rpc, kServerAddress);
    peer->Push(Bytes({ 200 }), kServerAddress);
    peer->Push(Bytes({ 201 }), kServerAddress);
    Frame();
    EXPECT_EQ(2u, peer->incoming.size()) << "the loop stops after the pausing packet";
    // Counts the calls to the peer's receive as well as the packets left. A paused frame must not
    // even ask, because a packet once taken from the peer would have to be handled or lost.
    const int calls = peer->receiveCalls;
    Frame();
    EXPECT_EQ(calls, peer->receiveCalls) << "nothing is taken while paused";
    EXPECT_EQ(2u, peer->incoming.size());
    LogCapture log;
    manager->SetMessageQueueRunning(true);
    Frame();
    EXPECT_TRUE(peer->incoming.empty());
    ASSERT_EQ(2, log.Count("Unhandled message"));
    EXPECT_NE(std::string::npos, log.Messages()[0].first.find("Unhandled message 200"));
    EXPECT_NE(std::string::npos, log.Messages()[1].first.find("Unhandled message 201"));
}

TEST_F(NetworkManagerTest, RemoveRPCsMatchesPlayerViewAndGroup)
{
    StartServer();
    BitStream parameters;
    parameters.Write((uint32_t)5);
    NetworkViewID view1, view2, zero;
    view1.SetAllocatedID(1);
    view2.SetAllocatedID(2);
    struct Case
    {
        int player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    };
    // A buffered call goes when player, view and group all match; player -1 and the zero view id
    // match anything, and the mask has one bit for each group. Of A (player 0, view 1, group 0), B
    // (player 0, view 2, group 3) and C (player 1, view 1, group 0), player 0 removes A and B and
    // leaves 1, while mask 1 << 3 removes just B and leaves 2. An empty mask removes nothing.
    const Case cases[] = {
        { -1, zero, 0xFFFFFFFFu, 0 },
        { -1, zero, 0u, 3 },
        { 0, zero, 0xFFFFFFFFu, 1 },
        { 1, zero, 0xFFFFFFFFu, 2 },
        { -1, view2, 0xFFFFFFFFu, 2 },
        { -1, zero, 1u << 3, 2 },
    };
    for (const Case& c : cases)
    {
        // Empties the buffer through the wildcard form, so each case starts from the same three
        // calls.
        manager->RemoveRPCs(-1, zero, 0xFFFFFFFFu);
        manager->AddRPC("A", 0, view1, 0, parameters);
        manager->AddRPC("B", 0, view2, 3, parameters);
        manager->AddRPC("C", 1, view1, 0, parameters);
        manager->RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(c.left, manager->GetRPCBuffer().size()) << c.player << " " << c.view.ToString() << " " << c.mask;
    }
}

TEST_F(NetworkManagerTest, ALateJoinerReceivesTheBufferedRPCsInOrder)
{
    StartServer();
    BitStream parameters;
    parameters.Write((uint16_t)9);
    NetworkViewID view;
    view.SetAllocatedID(3);
    // The buffering hangs on bit 4 of the mode: the third call below has the same target without
    // it and leaves no trace in the buffer. Buffering happens even with no player connected, as
    // the calls are kept for those who come later.
    manager->PerformRPC("First", 4 | 2, parameters, view, 0); // buffered, to all
    manager->PerformRPC("Second", 4 | 2, parameters, view, 0);
    manager->PerformRPC("NotKept", 2, parameters, view, 0);
    EXPECT_EQ(2u, manager->GetRPCBuffer().size());
    EXPECT_TRUE(peer->sent.empty()) << "nobody to send to yet";
    JoinClient(kClientA);
    // The init has to precede the replayed calls, because a client has neither its player number
    // nor its connected state until it has read it. The calls then follow in the order they were
    // made.
    ASSERT_EQ(3u, peer->sent.size());
    EXPECT_FALSE(peer->sent[0].isRPC) << "the client init comes first";
    EXPECT_EQ("First", peer->sent[1].rpcName);
    EXPECT_EQ("Second", peer->sent[2].rpcName);
    EXPECT_TRUE(peer->sent[1].hasTimestamp);
    EXPECT_EQ(kClientA, peer->sent[2].target);
}

TEST_F(NetworkManagerTest, AClientForwardsRemoveRPCsToTheServer)
{
    ConnectAsClient();
    NetworkViewID view;
    view.SetAllocatedID(9000);
    manager->RemoveRPCs(3, view, 0x11);
    ASSERT_EQ(1u, peer->sent.size());
    // After the id come player 3, the packed view id and the mask. 9000 is 0x2328 and takes two
    // bytes: the bits 01, then the low byte 00101000, then the upper six bits 100011, which
    // together read 0x4A 0x23. The id field has no fixed width, so the mask's offset depends on
    // the id.
    EXPECT_EQ(Bytes({ 130, 0, 0, 0, 3, 0x4A, 0x23, 0, 0, 0, 0x11 }), peer->sent[0].bytes);
    EXPECT_EQ(kServerAddress, peer->sent[0].target);
}

TEST_F(NetworkManagerTest, StateUpdatesAreCheckedBeforeTheViewGetsThem)
{
    manager->SetDebugLevel(1);
    ConnectAsClient();
    RecordingNetworkView* view = MakeRecordingView(70, 2);
    manager->AddNetworkView(view->m_Node);
    manager->AddAllNetworkView(view->m_AllNode);
    // Builds one state message and runs the frame. The optional prefix is 27 with a time in
    // milliseconds, so 4500 must reach the view as 4.5 seconds; without it the view sees -1. The
    // view's packed id and a 32-bit body follow the id 127.
    auto update = [&](bool timestamp, const SystemAddress& from) {
        BitStream s;
        if (timestamp)
        {
            s.Write((unsigned char)27);
            s.Write((uint64_t)4500);
        }
        s.Write((unsigned char)127);
        view->GetViewID().Write(s);
        s.Write((uint32_t)1);
        peer->Push(s, from);
        Frame();
    };
    {
        LogCapture log;
        update(false, kServerAddress);
        ASSERT_EQ(1, view->unpacked);
        EXPECT_EQ(-1.0, view->lastInfo.timestamp);
        EXPECT_EQ(0, view->lastInfo.sender);
        EXPECT_EQ(view->GetViewID(), view->lastInfo.viewID);
        // The view observes nothing and says so while unpacking. That line shows the update went
        // through the base class and not just the counter.
        EXPECT_EQ(1, log.Count("Receiving state for an object whose network view exists but the observed object no longer exists"))
            << "the view itself took the update";
    }
    update(true, kServerAddress);
    ASSERT_EQ(2, view->unpacked);
    EXPECT_DOUBLE_EQ(4.5, view->lastInfo.timestamp);

    {
        LogCapture log;
        // Group 2 is the view's group and player 0 is the server. The update must be dropped
        // before the view sees it, so the counter stays at 2 here and in the blocks that follow.
        manager->SetReceivingGroupEnabled(0, 2, false);
        update(true, kServerAddress);
        EXPECT_EQ(2, view->unpacked);
        EXPECT_EQ(1, log.Count("ignored it because the channel 2 is disabled."));
        manager->SetReceivingGroupEnabled(0, 2, true);
    }
    {
        LogCapture log;
        update(false, kClientB);
        EXPECT_EQ(2, view->unpacked);
        EXPECT_EQ(1, log.Count("ignored it because the channel")) << "an unknown sender accepts no group";
    }
    {
        LogCapture log;
        // Sender and group are both acceptable in this step, so the owner address alone decides.
        // It is put back to unassigned afterwards.
        view->SetOwnerAddress(kClientA);
        update(false, kServerAddress);
        EXPECT_EQ(2, view->unpacked);
        EXPECT_EQ(1, log.Count("State update for an object this players owns has been received. Packet was ignored."));
        view->SetOwnerAddress(UNASSIGNED_SYSTEM_ADDRESS);
    }
    {
        LogCapture log;
        // The view exists and carries id 71 but was never added to the manager's lists. The lookup
        // goes through those lists, so it fails, and both the lookup and the update handler log a
        // line.
        NetworkView* missing = MakeView(71);
        BitStream s;
        s.Write((unsigned char)127);
        missing->GetViewID().Write(s);
        peer->Push(s, kServerAddress);
        Frame();
        EXPECT_EQ(1, log.Count("Received state update for view id' AllocatedID: 71' but the NetworkView doesn't exist"));
        EXPECT_EQ(1, log.Count("View ID AllocatedID: 71 not found during lookup. Strange behaviour may occur"));
        DestroySingleObject(missing);
    }
    DestroySingleObject(view);
}

TEST_F(NetworkManagerTest, AStateUpdateFromAnotherPeerThanTheServerIsIgnoredOnAClient)
{
    ConnectAsClient();
    RecordingNetworkView* view = MakeRecordingView(70);
    manager->AddNetworkView(view->m_Node);
    // Give the other peer an entry, as if known, so that only the sender rule refuses it.
    manager->GetPlayerEntry(0)->address = kClientB;
    LogCapture log;
    BitStream s;
    // The message ends after the view id. No body is needed, because the sender is refused before
    // anything is unpacked.
    s.Write((unsigned char)127);
    view->GetViewID().Write(s);
    peer->Push(s, kClientB);
    Frame();
    EXPECT_EQ(0, view->unpacked);
    EXPECT_EQ(1, log.Count("State update was received from someone else than the server. Packet was ignored. Sender was 10.0.0.12:30002"));
    DestroySingleObject(view);
}

TEST_F(NetworkManagerTest, APlayerIndexIsReusedAndViewsForgetItsInitialState)
{
    StartServer();
    NetworkView* view = MakeView(5);
    // The manager finds the view through this list when it has to clear the bit of a freed index;
    // a view outside its lists would keep the old one.
    manager->AddAllNetworkView(view->m_AllNode);
    JoinClient(kClientA);
    JoinClient(kClientB);
    // Player numbers and init indices are separate: players 1 and 2 get indices 0 and 1. The index
    // picks the bit in which a view remembers whether that player has had its first full state.
    EXPECT_EQ(0, manager->GetPlayerEntry(1)->initIndex);
    EXPECT_EQ(1, manager->GetPlayerEntry(2)->initIndex);
    EXPECT_TRUE(view->GetScope(1));
    // Marks both players as already served, so that the bit cleared later can be told apart from
    // one that was never set.
    view->SetInitState(0, true);
    view->SetInitState(1, true);
    peer->Push(Bytes({ 19 }), kClientA);
    Frame();
    EXPECT_TRUE(Received("OnPlayerDisconnected", 1));
    EXPECT_EQ(1, manager->GetConnectionCount());
    // The newcomer becomes player 3 but takes index 0, left free by the first client. If its bit
    // stayed set, the view would treat it as having a first state it never received. The other
    // client's bit must survive, and the index range stays at 2.
    JoinClient(SystemAddress(0x0D00000A, 30003));
    EXPECT_EQ(0, manager->GetPlayerEntry(3)->initIndex);
    EXPECT_FALSE(view->GetInitState(0)) << "the newcomer receives full states";
    EXPECT_TRUE(view->GetInitState(1));
    EXPECT_EQ(2, manager->GetInitIndexSize());
    DestroySingleObject(view);
}

namespace
{
NetworkManager* g_BroadcastingManager = nullptr;
void BroadcastOnDisconnect(const MessageIdentifier& message, int)
{
    // The observer passes on each message the manager sends, so anything but the departure is let
    // through untouched. The broadcast then runs inside the notification, as a script's would.
    if (std::string(message.messageName) != "OnPlayerDisconnected")
        return;
    BitStream parameters;
    g_BroadcastingManager->BroadcastRPC("Goodbye", &parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, 0);
}
}

TEST_F(NetworkManagerTest, AnRPCSentWhileAPlayerLeavesDoesNotReachIt)
{
    StartServer();
    JoinClient(kClientA);
    JoinClient(kClientB);
    peer->sent.clear();
    g_BroadcastingManager = manager;
    g_OnNetworkMessage = BroadcastOnDisconnect;
    peer->Push(Bytes({ 20 }), kClientA);
    Frame();
    // The leaving player has to be out of reach before scripts are told. Otherwise this broadcast
    // would be addressed to it as well and two messages would be recorded.
    ASSERT_EQ(1u, peer->sent.size());
    EXPECT_EQ(kClientB, peer->sent[0].target);
    LogCapture log;
    // The address was removed with the packet above, so a second report about it finds no entry
    // and ends in a log line.
    manager->MsgClientDidDisconnect(kClientA);
    EXPECT_EQ(1, log.Count("A client which was not in the connected player list disconnected. ???"));
}

TEST_F(NetworkManagerTest, GroupMasksGateBroadcastsAndTheirSettersReportUnknownPlayers)
{
    StartServer();
    JoinClient(kClientA);
    JoinClient(kClientB);
    peer->sent.clear();
    manager->SetSendingGroupEnabled(2, 5, false);
    BitStream parameters;
    manager->BroadcastRPC("G5", &parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, 5);
    // Groups wrap at 32: 37 is 32 + 5, so it shares the bit that was switched off for the second
    // client. In the next call the exclusion comes from the address argument, not from a mask.
    manager->BroadcastRPC("G37", &parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, 37);
    manager->BroadcastRPC("G6", &parameters, HIGH_PRIORITY, kClientA, nullptr, 6);
    ASSERT_EQ(3u, peer->sent.size());
    EXPECT_EQ(kClientA, peer->sent[0].target) << "group 5 is off for B";
    EXPECT_EQ(kClientA, peer->sent[1].target) << "group 37 is group 5";
    EXPECT_EQ(kClientB, peer->sent[2].target) << "A is excluded";
    EXPECT_TRUE(manager->MaySend(31));
    // The form without a player sets the manager's own mask. Group 31 is the topmost bit of the
    // 32, and 63 wraps onto it.
    manager->SetSendingGroupEnabled(31, false);
    EXPECT_FALSE(manager->MaySend(31));
    EXPECT_FALSE(manager->MaySend(63));
    LogCapture log;
    // No player 9 exists. Each call must log its own line and stop there; the single closed
    // connection checked below also shows that the last of the three closed nothing.
    manager->SetSendingGroupEnabled(9, 1, false);
    manager->SetReceivingGroupEnabled(9, 1, false);
    manager->CloseConnection(9, true);
    EXPECT_EQ(1, log.Count("SetSendingEnabled failed because the player is not connected."));
    EXPECT_EQ(1, log.Count("SetReceivingEnabled failed because the player is not connected."));
    EXPECT_EQ(1, log.Count("Couldn't close connection because the player is not connected."));
    manager->CloseConnection(2, true);
    ASSERT_EQ(1u, peer->closed.size());
    EXPECT_EQ(kClientB, peer->closed[0]);
}

TEST_F(NetworkManagerTest, PacketIdsAfterATimestampAndRelayedMessages)
{
    StartServer();
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* line;
    };
    // A 27 too short to hold its time and a following id is reported as 27 itself. A relayed
    // message starts with 135, four address bytes and two port bytes, so the inner id sits at
    // offset 7: with nothing there it is reported as -1, and a cut-off inner 27 again as 27.
    const Case cases[] = {
        { Bytes({ 27, 1, 2, 3 }), "Unhandled message 27 from 10.0.0.11:30001" },
        { Bytes({ 132 }), "Unhandled message 132 from" },
        { Bytes({ 135, 1, 2, 3, 4, 5, 6 }), "Unhandled relayed message -1 from" },
        { Bytes({ 135, 1, 2, 3, 4, 5, 6, 27, 0, 0 }), "Unhandled relayed message 27 from" },
        { Bytes({ 135, 1, 2, 3, 4, 5, 6, 200 }), "Unhandled relayed message 200 from" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        peer->Push(c.bytes, kClientA);
        Frame();
        EXPECT_EQ(1, log.Count(c.line)) << c.line;
    }
    // A relayed initialisation request behind an inner timestamp: dispatched by the byte at offset 16.
    BitStream relayed;
    relayed.Write((unsigned char)135);
    // The original sender's address travels with its bits inverted, and the manager has to invert
    // it back to find the player under the right key.
    const uint32_t inverted = ~kClientB.binaryAddress;
    // Written as raw bytes to keep the order they have in memory. The typed Write would put the
    // highest byte first, as it does for the port on the next line.
    relayed.Write(reinterpret_cast<const char*>(&inverted), 4);
    relayed.Write(kClientB.port);
    relayed.Write((unsigned char)27);
    relayed.Write((uint64_t)77);
    // Seven bytes of relay header, one for the inner 27 and eight of time put this id at offset
    // 16.
    relayed.Write((unsigned char)131);
    relayed.Write((int32_t)1);
    relayed.Write((int32_t)1);
    peer->Push(relayed, SystemAddress(0x0E00000A, 10746));
    Frame();
    PlayerTable* entry = manager->GetPlayerEntry(kClientB);
    ASSERT_NE(nullptr, entry);
    EXPECT_TRUE(entry->relayed);
}

TEST_F(NetworkManagerTest, TheSendPassRunsAtTheSendRateOnlyWithPlayers)
{
    StartServer();
    // With nothing observed only initial states are sent: clearing the
    // player's initial bit before a frame makes any pass send one.
    NetworkView* view = MakeView(5);
    view->SetStateSynchronization(NetworkView::kUnreliableBruteForce);
    manager->AddNetworkView(view->m_Node);
    Frame();
    EXPECT_TRUE(peer->sent.empty()) << "no player connected";
    JoinClient(kClientA);
    // The join and the send pass happen in the same frame, so the newcomer already has its first
    // state, sent as 128 and reliably, although the view's own mode is the unreliable one.
    std::vector<FakeLegacyPeer::Sent> states = StateMessagesTo(*peer, kClientA);
    ASSERT_EQ(1u, states.size());
    EXPECT_EQ(128, states[0].bytes[9]) << "the new player's initial state";
    EXPECT_EQ(RELIABLE_ORDERED, states[0].reliability);
    EXPECT_EQ(HIGH_PRIORITY, states[0].priority);
    const int initIndex = manager->GetPlayerEntry(kClientA)->initIndex;
    // Clearing the bit makes the view owe this player a state again, so a pass that ran now would
    // show up as a second message. At the default rate of 15 a second the next pass is about 67 ms
    // away, far longer than the gap between these two calls.
    view->SetInitState((unsigned)initIndex, false);
    Frame();
    EXPECT_EQ(1u, StateMessagesTo(*peer, kClientA).size()) << "within the interval";
    manager->SetSendRate(0);
    // The bit is cleared before each frame, so any of the three would send if a pass ran. The
    // count must stay at the one message from the join.
    for (int i = 0; i < 3; ++i)
    {
        view->SetInitState((unsigned)initIndex, false);
        Frame();
    }
    EXPECT_EQ(1u, StateMessagesTo(*peer, kClientA).size()) << "a rate of 0 sends nothing";
    DestroySingleObject(view);
}

TEST_F(NetworkManagerTest, SimulationPresetsReachThePeer)
{
    struct Case
    {
        int preset;
        std::vector<double> values;
    };
    // The order matters: 7, which is no known preset, comes after one with non-zero values, so it
    // must overwrite them with zeros and not just leave the peer alone.
    const Case cases[] = {
        { 1, { 1000000, 20, 0 } }, { 2, { 700000, 40, 0 } }, { 3, { 128000, 60, 0 } },
        { 4, { 56000, 150, 100 } }, { 7, { 0, 0, 0 } }, { 0, { 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        manager->SetSimulation(c.preset);
        EXPECT_EQ(c.values, peer->simulator) << c.preset;
    }
}

TEST_F(NetworkManagerTest, PasswordSecurityAndQueries)
{
    // Set before the server starts; the start must carry the password over and not reset it.
    manager->SetIncomingPassword("orvel");
    EXPECT_EQ("orvel", manager->GetIncomingPassword());
    EXPECT_TRUE(manager->IsPasswordProtected());
    manager->InitializeSecurity();
    EXPECT_TRUE(peer->security);
    StartServer();
    EXPECT_EQ("orvel", manager->GetIncomingPassword()) << "a server start keeps the password";
    LogCapture log;
    // The same call that succeeded before the start is refused once the server runs, and leaves
    // just a log line.
    manager->InitializeSecurity();
    EXPECT_EQ(1, log.Count("You may not be connected when initializing security layer."));
    EXPECT_EQ("127.0.0.1", manager->GetIPAddress());
    EXPECT_EQ(25000, manager->GetPort());
    EXPECT_EQ("", manager->GetStats(0)) << "an index beyond the players";
    JoinClient(kClientA);
    // GetStats counts positions from 0, so the first client is at 0, while GetIPAddress and
    // GetPort take the player number, which is 1 for the same client. The find result of 0 means
    // the text begins with that line.
    EXPECT_EQ(0u, manager->GetStats(0).find("Player 0\n"));
    EXPECT_EQ("10.0.0.11", manager->GetIPAddress(1));
    EXPECT_EQ(30001, manager->GetPort(1));
    // An unknown player gives the text 0, not an empty string.
    EXPECT_EQ("0", manager->GetGUID(8));
    manager->SetMaxConnections(-1);
    EXPECT_EQ(1, manager->GetMaxConnections());
    manager->Disconnect(0, true);
    // The password survived the start but not the disconnect, which also clears the manager's own
    // address and port.
    EXPECT_FALSE(manager->IsPasswordProtected());
    EXPECT_EQ("", manager->GetIPAddress());
    EXPECT_EQ(0, manager->GetPort());
}

namespace
{
/// The manager in its context slot, where the internal RPC handlers find it.
class NetworkViewIDBatchTest : public NetworkManagerTest
{
protected:
    // Wraps a second layer around the context slot, which the base SetUp has already filled.
    // TearDown must unwind in the reverse order, so that the base class still puts back what it
    // found.
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        NetworkManagerTest::TearDown();
    }
    /// A client that received the batches given with its initialisation.
    void ConnectWithBatches(std::initializer_list<int32_t> batches)
    {
        ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, ""));
        peer->Push(Bytes({ 14 }), kServerAddress);
        BitStream init = ClientInitMessage(5, batches);
        peer->Push(init, kServerAddress);
        Frame();
        peer->sent.clear();
    }
    // Frames the answer as a real RPC packet, so the registered handler is reached through the
    // manager's own dispatch and the sender check is part of what is tested.
    void PushBatch(const SystemAddress& from, const BitStream* parameters)
    {
        BitStream rpc;
        RPCFraming::Write(rpc, "__RPCReceiveViewIDBatch", parameters, nullptr, 0, UNASSIGNED_SYSTEM_ADDRESS);
        peer->Push(rpc, from);
        Frame();
    }
    int SentRPCs(const char* name) const
    {
        int count = 0;
        for (const FakeLegacyPeer::Sent& s : peer->sent)
            count += s.isRPC && s.rpcName == name ? 1 : 0;
        return count;
    }
    Object* m_Previous = nullptr;
};

std::string AllocatedText(uint32_t id)
{
    NetworkViewID viewID;
    viewID.SetAllocatedID(id);
    return viewID.ToString();
}
}

TEST_F(NetworkViewIDBatchTest, AServerFeedsItselfAndSendsNothing)
{
    StartServer();
    // The server draws from batch 0, whose ids would start at 0. The zero id means no view, so the
    // first one handed out is 1.
    EXPECT_EQ(AllocatedText(1), manager->AllocateViewID().ToString());
    EXPECT_EQ(AllocatedText(2), manager->AllocateViewID().ToString());
    EXPECT_TRUE(peer->sent.empty());
    EXPECT_EQ(0, manager->GetViewIDAllocator().FindOwner(manager->AllocateViewID()));
}

TEST_F(NetworkViewIDBatchTest, AClientRequestsWhatItLacksAndTakesTheServersAnswer)
{
    ConnectWithBatches({ 3 });
    manager->SetMinimumAllocatableViewIDs(120);
    EXPECT_EQ(120, manager->GetViewIDAllocator().GetMinAvailableViewIDs());
    // Batch 3 starts at 3 * 50 = 150. Taking that id leaves 49, which is 71 short of 120, so two
    // batches are requested and 149 ids would be at hand once both arrive.
    EXPECT_EQ(AllocatedText(150), manager->AllocateViewID().ToString());
    EXPECT_EQ(2, SentRPCs("__RPCRequestViewIDBatch"));
    for (const FakeLegacyPeer::Sent& s : peer->sent)
    {
        EXPECT_EQ(kServerAddress, s.target);
        EXPECT_EQ(RELIABLE_ORDERED, s.reliability);
        EXPECT_FALSE(s.hasTimestamp);
    }
    EXPECT_EQ(2, manager->GetViewIDAllocator().GetRequestedBatches());

    BitStream batch;
    batch.Write((int32_t)7);
    {
        LogCapture log;
        // The batch itself is well formed; it is refused because a client takes ids from the
        // server alone. The second attempt has the right sender but one byte where four are
        // needed. Neither may lower the number of outstanding requests.
        PushBatch(kClientA, &batch);
        BitStream cut;
        cut.Write((unsigned char)7);
        PushBatch(kServerAddress, &cut);
        EXPECT_EQ(2, log.Count("Failed receiving RPC batch index")) << "a stranger's batch and a short one";
    }
    EXPECT_EQ(2, manager->GetViewIDAllocator().GetRequestedBatches());
    PushBatch(kServerAddress, &batch);
    EXPECT_EQ(1, manager->GetViewIDAllocator().GetRequestedBatches());
    // Batch 7 covers 350 to 399, so id 353 now belongs to this client, player 5.
    EXPECT_EQ(5, manager->GetViewIDAllocator().FindOwner([] {
        NetworkViewID id;
        id.SetAllocatedID(7 * 50 + 3);
        return id;
    }()));
}

TEST_F(NetworkViewIDBatchTest, AClientWithoutIdsGetsTheZeroIdWhileItsRequestsAreOutstanding)
{
    ConnectWithBatches({});
    manager->SetMinimumAllocatableViewIDs(50);
    LogCapture log;
    // The call does not wait for the server. It sends the request, logs, and returns the zero id,
    // which callers must be ready for.
    EXPECT_EQ(NetworkViewID(), manager->AllocateViewID());
    EXPECT_EQ(1, SentRPCs("__RPCRequestViewIDBatch"));
    // The 50 ids already on order count towards the minimum of 50, so a second request is not
    // sent. Without that, a script that retries each frame would flood the server.
    EXPECT_EQ(NetworkViewID(), manager->AllocateViewID());
    EXPECT_EQ(1, SentRPCs("__RPCRequestViewIDBatch")) << "the outstanding request counts";
    EXPECT_EQ(2, log.Count("Failed to allocate view id because no NetworkView's were available to allocate from."));
}

TEST_F(NetworkViewIDBatchTest, TheServerAnswersAPlayersRequestWithANewBatch)
{
    StartServer();
    JoinClient(kClientA);
    peer->sent.clear();
    BitStream request;
    // The request has no parameters; the server knows the player by the address the packet came
    // from.
    RPCFraming::Write(request, "__RPCRequestViewIDBatch", nullptr, nullptr, 0, UNASSIGNED_SYSTEM_ADDRESS);
    peer->Push(request, kClientA);
    Frame();
    ASSERT_EQ(1, SentRPCs("__RPCReceiveViewIDBatch"));
    RPCFraming::Parsed answer;
    // Parse returns null on success, so the comparison with nullptr checks that the answer is well
    // formed before its batch number is read.
    ASSERT_EQ(nullptr, RPCFraming::Parse(peer->sent.back().bytes.data(), (unsigned)peer->sent.back().bytes.size(), answer));
    EXPECT_EQ(kClientA, peer->sent.back().target);
    int32_t batch = -1;
    ASSERT_TRUE(answer.parameters.Read(batch));
    // The table is indexed by batch number and holds the owning player. The entry must name the
    // requester, since later ownership questions about these ids are answered from it.
    EXPECT_EQ(1, manager->GetViewIDAllocator().m_AllocatedBatches.at((size_t)batch)) << "owned by the requesting player";

    peer->sent.clear();
    LogCapture log;
    // The same bytes from an address that never joined: no answer goes out, and the log says why.
    peer->Push(request, kClientB);
    Frame();
    EXPECT_EQ(0, SentRPCs("__RPCReceiveViewIDBatch"));
    EXPECT_EQ(1, log.Count("Failed to send RPC batch to because he is not in the player list!"));
}

TEST_F(NetworkManagerTest, SceneViewIDsAreNumberedAfterTheHighestAndDuplicatesAreFixed)
{
    EXPECT_EQ("SceneID: 1 Level Prefix: 0", manager->AllocateSceneViewID().ToString()) << "no view yet";
    auto sceneView = [](uint32_t number) {
        NetworkView* view = ProduceView();
        NetworkViewID id;
        id.SetSceneID(number);
        view->SetViewID(id);
        return view;
    };
    // Both views deliberately carry scene id 4, and the third has an allocated id far above it.
    // Were allocated ids counted, the next free scene id would be 91 and not 5.
    NetworkView* first = sceneView(4);
    NetworkView* second = sceneView(4);
    NetworkView* allocated = MakeView(90);
    for (NetworkView* view : { first, second, allocated })
    {
        manager->AddAllNetworkView(view->m_AllNode);
        manager->AddNetworkView(view->m_Node);
    }
    EXPECT_EQ("SceneID: 5 Level Prefix: 0", manager->AllocateSceneViewID().ToString()) << "allocated ids do not count";

    struct Case
    {
        NetworkView* view;
        NetworkViewID id;
        const char* expected;
    };
    NetworkViewID four, zero, seven;
    four.SetSceneID(4);
    zero.SetSceneID(0);
    seven.SetSceneID(7);
    // An id is kept if it is a scene id other than 0 that no other view carries; otherwise the
    // next free number replaces it and a line is logged. Passing a null view asks the question for
    // an id that has no view yet.
    const Case cases[] = {
        { first, four, "SceneID: 5 Level Prefix: 0" },     // the second view carries 4 too
        { nullptr, seven, "SceneID: 7 Level Prefix: 0" },  // nobody carries 7
        { first, zero, "SceneID: 5 Level Prefix: 0" },     // 0 is no scene id
        { first, allocated->GetViewID(), "SceneID: 5 Level Prefix: 0" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(c.expected, manager->ValidateSceneViewID(c.view, c.id).ToString()) << c.id.ToString();
        EXPECT_EQ(c.id == seven ? 0 : 1, log.Count("Fixing invalid scene view ID " + c.id.ToString()));
    }
    // The view leaves the one list and stays on the list of all views, which is enough to end the
    // clash: the first view may then keep its 4.
    second->m_Node.RemoveFromList();
    EXPECT_EQ(four, manager->ValidateSceneViewID(first, four)) << "a view that left the manager's lists no longer clashes";
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(allocated);
}

TEST_F(NetworkViewIDBatchTest, OwnershipFollowsTheBatchAnIdCameFrom)
{
    StartServer();
    JoinClient(kClientA);
    const NetworkViewID own = manager->AllocateViewID();
    NetworkViewID players;
    // Hands player 1 a further batch and picks an id inside it; batch 3, for example, would give 3
    // * 50 + 2 = 152. Going through the allocator keeps the test independent of which batches the
    // join has used up.
    players.SetAllocatedID((uint32_t)manager->GetViewIDAllocator().AllocateBatch(1) * 50 + 2);
    struct Case
    {
        NetworkViewID id;
        int owner;
    };
    for (const Case& c : { Case{ own, 0 }, Case{ players, 1 } })
    {
        EXPECT_EQ(c.owner, manager->GetNetworkViewIDOwner(c.id)) << c.id.ToString();
        EXPECT_EQ(c.owner == 0, manager->WasViewIdAllocatedByMe(c.id));
        EXPECT_TRUE(manager->WasViewIdAllocatedByPlayer(c.id, c.owner));
        // 1 - owner swaps players 0 and 1, so each id is also tested against the player that does
        // not own it.
        EXPECT_FALSE(manager->WasViewIdAllocatedByPlayer(c.id, 1 - c.owner));
    }
}
