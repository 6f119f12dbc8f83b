/*
 * Runs one peer of a networked game session over RakNet: hosting, connecting, the player table,
 * view ids, RPC routing and state updates. NetworkUpdate drives it once a frame, taking packets
 * one at a time into m_Packet, which ProcessPacket hands to the Msg and Process methods;
 * m_BitStream is their shared read and write buffer. A client joins in two steps: the transport
 * connection, then ID_REQUEST_CLIENT_INIT answered by ID_CLIENT_INIT, which carries its player ID
 * and view id batches. The server replays m_RPCBuffer to newcomers. Disconnect returns all this to
 * the idle state and is called before a session starts.
 */
#include "Runtime/LegacyNetworking/NetworkManager.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>

#include "Platform/RakNet/PluginInterface.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/LegacyNetworking/NetworkInstantiate.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeGUID.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// The manager's look-up: every playing frame and most of its operations.
KeptManagerLookUp<NetworkManager, ManagerContext::kNetworkManager> s_NetworkManagerLookUp;

/// A prefab of the network-instantiable table as it is transferred: a
/// "PPtr<GameObject>" whose instance ID is read without loading the prefab.
/// The table is read with the global settings, before the game's script
/// assets are loaded: a prefab loaded then would bind its script components
/// to scripts that are not there yet. The prefab loads when it is first used.
struct NetworkPrefabReference
{
    int instanceID = 0;
};
// Ordered by the words of the GUID, so the transferred table has the same order on each run with
// the same entries.
typedef std::map<OrvelGUID, NetworkPrefabReference, NetworkGUIDWordsLess> NetworkPrefabTable;
} // namespace

template<>
struct SerializeTraits<NetworkPrefabReference>
{
    typedef NetworkPrefabReference value_type;
    // Reports the type of an ordinary prefab pointer, so the transferred data has the layout of a
    // PPtr although the value held here is a bare instance ID.
    static const char* GetTypeString(const void* = nullptr) { return GetPPtrTypeString<Orvel::GameObject>(); }
    // The ID still refers to an object, so passes that look for or remap references must visit it.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        TransferPPtrInstanceIDUnresolved(data.instanceID, transfer);
    }
};

namespace
{
// Process-wide hooks, all optional. With no factory the manager takes its peer from RakNet's own,
// with no clock it uses the system time, and with no observer messages go straight to the scripts.
NetworkManager::PeerFactory g_NetworkPeerFactory = nullptr;
NetworkManager::WallClock g_NetworkWallClock = nullptr;
NetworkMessageObserver g_NetworkMessageObserver = nullptr;

// Both sides write it in the join handshake. The receiving code reads it and at most logs it; no
// version is refused.
const int kNetworkProtocolVersion = 1;
// View ids per batch on a server. A client doesn't use this constant: it takes the size from the
// server's ID_CLIENT_INIT.
const int kDefaultBatchSize = 50;
// The peer calls back through plain function pointers, so these handlers find the manager again by
// look-up and do nothing if there is none. The request has no payload: the sender's address says
// who wants a batch.
void RPCRequestViewIDBatch(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->ReceiveViewIDBatchRequest(parameters->sender);
}

void RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // The length comes in bits and is rounded up to whole bytes: 32 bits give (32 + 7) / 8 = 4,
    // and 33 bits give 5. The last argument makes the stream read the RPC's own memory without
    // copying, so it must not outlive this call.
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    manager->ReceiveViewIDBatch(stream, parameters->sender);
}

struct NetworkInternalRPC
{
    const char* name;
    RPCFunction function;
};
// The constructor registers these on its peer by name. A name must be the same on the sending and
// the receiving side, as the calls to RPC spell it out again.
const NetworkInternalRPC kInternalRPCs[] = { { "__RPCNetworkInstantiate", RPCNetworkInstantiate },
                                             { "__RPCReceiveViewIDBatch", RPCReceiveViewIDBatch },
                                             { "__RPCRequestViewIDBatch", RPCRequestViewIDBatch },
                                             { "__RPCNetworkDestroy", RPCNetworkDestroy } };

// The fallback counts whole seconds, so a wait measured with it can be off by almost one second.
double NetworkWallClockSeconds()
{
    if (g_NetworkWallClock != nullptr)
        return g_NetworkWallClock();
    return (double)time(nullptr);
}

void NetworkLogLine(int mode, const Object* context, const char* format, va_list args)
{
    // vsnprintf cuts a longer line at 4095 characters and still ends it with a zero.
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    DebugStringToFile(text, 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

}

void SetNetworkMessageObserver(NetworkMessageObserver observer)
{
    g_NetworkMessageObserver = observer;
}

// The observer is told before the scripts. The message then goes out through
// SendMessageToEveryone, so receivers need not have a network view.
void SendToAllNetworkViews(const MessageIdentifier& message)
{
    if (g_NetworkMessageObserver != nullptr)
        g_NetworkMessageObserver(message, false, 0);
    MessageData data;
    SendMessageToEveryone(message, data);
}

// As the overload without a value, but the observer gets true and the value, and the scripts get
// the value as the message's data.
void SendToAllNetworkViews(const MessageIdentifier& message, int value)
{
    if (g_NetworkMessageObserver != nullptr)
        g_NetworkMessageObserver(message, true, value);
    MessageData data;
    data.SetData(value);
    SendMessageToEveryone(message, data);
}

// Read once, in the constructor: a factory set later affects managers created after that and
// leaves an existing peer alone.
void NetworkManager::SetPeerFactory(PeerFactory factory) { g_NetworkPeerFactory = factory; }
void NetworkManager::SetWallClock(WallClock clock) { g_NetworkWallClock = clock; }
double NetworkManager::WallClockSeconds() { return NetworkWallClockSeconds(); }

// The initial values are those of a disconnected peer. The peer is created in the body, and has to
// exist before the RPC registrations, which go straight to it.
NetworkManager::NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Sendrate(15.0f)
    , m_DebugLevel(0)
    , m_Peer(nullptr)
    , m_PeerType(kDisconnected)
    , m_PlayerID(-1)
    , m_HighestPlayerID(0)
    , m_MessageQueueRunning(true)
    , m_Packet(nullptr)
    , m_LastSendTime(-1.0f)
    , m_LevelPrefix(0)
    , m_SendingEnabled(0)
    , m_MinimumAllocatableViewIDs(100)
    , m_MaxConnections(0)
    , m_DoNAT(false)
    , m_UseProxy(false)
    , m_RelayPort(0)
    , m_ConnTester(nullptr)
    , m_ConnTesterStatus(-1)
    , m_ConnectingAfterPing(false)
    , m_PingConnectTimestamp(0)
{
    m_Peer = g_NetworkPeerFactory != nullptr ? g_NetworkPeerFactory() : RakNetworkFactory::GetRakPeerInterface();
    for (const NetworkInternalRPC& rpc : kInternalRPCs)
        m_Peer->RegisterAsRemoteProcedureCall(rpc.name, rpc.function);
    RegisterScriptRPCs(*this);
    m_Peer->SetOccasionalPing(true);
    // Puts the peer and the views in the same idle state as after a session. m_PeerType is already
    // kDisconnected, so no script message is sent.
    Disconnect(0, true);
    ResetServiceAddresses();
}

// The kept look-up must forget this object first, or it would go on handing out a dead pointer.
// m_Peer is null here if MainThreadCleanup has already destroyed it.
NetworkManager::~NetworkManager()
{
    s_NetworkManagerLookUp.Forget(this);
    DestroyConnectionTester();
    if (m_Peer != nullptr)
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = nullptr;
}

void NetworkManager::InitializeClass() {}
void NetworkManager::CleanupClass() {}

// Restores the serialized settings and the prefab tables. A running connection, its players and
// its buffer are not touched.
void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The transferred data has the GUID to prefab direction alone, so the reverse table is derived
    // again after each load.
    RebuildPrefabToAsset();
    RegisterScriptRPCs(*this);
}

void NetworkManager::SetAssetToPrefab(const AssetToPrefab& map)
{
    // The guard avoids copying the map onto itself; the reverse table is rebuilt in either case,
    // so a caller may pass the manager's own map.
    if (&map != &m_AssetToPrefab)
        m_AssetToPrefab = map;
    RebuildPrefabToAsset();
}

void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    // Keyed by instance ID, which is known without loading the prefab.
    for (const AssetToPrefab::value_type& entry : m_AssetToPrefab)
        m_PrefabToAsset.insert(std::make_pair(entry.second.GetInstanceID(), entry.first));
}

// Takes the peer down ahead of the destructor and leaves m_Peer null, so that it is not destroyed
// twice. From here on the methods that use m_Peer unchecked must not be called; Disconnect and the
// destructor test it.
void NetworkManager::MainThreadCleanup()
{
    if (m_Peer != nullptr)
    {
        m_Peer->Shutdown(0);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    m_SyncViews.Clear();
    m_NonSyncViews.Clear();
    m_AllViews.Clear();
    Super::MainThreadCleanup();
}

void NetworkManager::NetworkOnApplicationQuit()
{
    // Only a quit that goes ahead: a script may have taken the quit flag back. Without an input
    // manager nothing can take it back, as the player's quit has it.
    const InputManager* input = GetInputManagerPtr();
    if (input != nullptr && !input->ShouldQuit())
        return;
    // Gives the peer up to 100 milliseconds to send what is waiting, the disconnection notice
    // included, before the settings below return to their starting values.
    Disconnect(100, true);
    // Sets the field alone. The allocator takes this number when it is next cleared, by
    // InitializeServer or MsgClientInit.
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    DestroyConnectionTester();
    ResetServiceAddresses();
    m_MaxConnections = 0;
    m_UseProxy = false;
    m_PingQueue.Join();
}

void NetworkManager::PingWrapper(Ping* ping)
{
    m_PingQueue.Add(ping);
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    // The prefabs pass through a table of bare instance IDs in both directions, so that a transfer
    // doesn't load them. For writing it is filled from m_AssetToPrefab here.
    NetworkPrefabTable table;
    for (const AssetToPrefab::value_type& entry : m_AssetToPrefab)
        table[entry.first].instanceID = entry.second.GetInstanceID();
    transfer.Transfer(table, "m_AssetToPrefab", kHiddenFieldFlag);
    // Reading brings new entries and remapping changes their IDs, so both must be copied back. For
    // a pure write this block is not compiled in.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_AssetToPrefab.clear();
        for (const NetworkPrefabTable::value_type& entry : table)
        {
            PPtr<Orvel::GameObject> prefab;
            prefab.SetInstanceID(entry.second.instanceID);
            // The hint makes each insertion cheap when the table's order is also the map's order.
            // With another order the result is the same, just slower.
            m_AssetToPrefab.emplace_hint(m_AssetToPrefab.end(), entry.first, prefab);
        }
    }
}

// ---------------------------------------------------------------------------
// View-id batches.

void NetworkManager::SetMinimumAllocatableViewIDs(int n)
{
    // Kept twice on purpose of lifetime: the allocator uses its copy now, and the field is passed
    // in again each time the allocator is cleared for a new session.
    m_MinimumAllocatableViewIDs = n;
    m_ViewIDAllocator.SetMinAvailableViewIDs(n);
}

NetworkViewID NetworkManager::AllocateViewID()
{
    // Supplies are refilled before the id is taken. A client has to ask the server and gets the
    // batches in a later frame; a server, or a peer without a session, makes them on the spot.
    const int wanted = m_ViewIDAllocator.ShouldRequestMoreBatches();
    if (IsClient())
    {
        // Counts the batches as on their way. ReceiveViewIDBatch takes one off for each that
        // arrives.
        m_ViewIDAllocator.AddRequestedBatches(wanted);
        for (int i = 0; i < wanted; ++i)
        {
            BitStream empty;
            if (!m_Peer->RPC("__RPCRequestViewIDBatch", &empty, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, nullptr,
                             UNASSIGNED_NETWORK_ID, nullptr))
                NetworkError(nullptr, "Failed to request view id batch");
        }
    }
    else
    {
        for (int i = 0; i < wanted; ++i)
            m_ViewIDAllocator.FeedAvailableBatchOnServer((uint32_t)m_ViewIDAllocator.AllocateBatch(m_PlayerID));
    }
    // On a client this draws on batches received earlier, as those requested above can't be here
    // yet.
    const NetworkViewID id = m_ViewIDAllocator.AllocateViewID();
    // A default id means that nothing was left. The error is logged and that id is still returned,
    // so callers have to be ready for it.
    if (id == NetworkViewID())
        NetworkError(nullptr, "Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                              "increase the minimum client NetworkViewID count.");
    NetworkInfo(nullptr, "Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

// Server side of a client's request. The batch is recorded under the player's index, so the sender
// must already be in the player table; an index of -1 is refused like an unknown address.
void NetworkManager::ReceiveViewIDBatchRequest(const SystemAddress& sender)
{
    PlayerTable* entry = GetPlayerEntry(sender);
    if (entry == nullptr || entry->playerIndex == -1)
    {
        NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int batch = m_ViewIDAllocator.AllocateBatch(entry->playerIndex);
    BitStream answer;
    // Written as a signed and read by ReceiveViewIDBatch as an unsigned number; both are 32 bits
    // wide, so the value arrives unchanged.
    answer.Write((int32_t)batch);
    if (m_Peer->RPC("__RPCReceiveViewIDBatch", &answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, sender, false, nullptr,
                    UNASSIGNED_NETWORK_ID, nullptr))
        NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", batch, m_ViewIDAllocator.GetBatchSize(), entry->playerIndex);
    else
        NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatch(BitStream& parameters, const SystemAddress& sender)
{
    uint32_t batch = 0;
    // The number is taken only from the address this peer has as its server. Behind the relay
    // proxy that is the proxy's address, which MsgClientInit stored in m_ServerAddress.
    if (!parameters.Read(batch) || sender != m_ServerAddress)
    {
        NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    // Settles one of the requests counted by AllocateViewID.
    m_ViewIDAllocator.AddRequestedBatches(-1);
}

NetworkViewID NetworkManager::AllocateSceneViewID()
{
    // One above the highest scene id in use: views with 3 and 7 give 8, and gaps aren't filled.
    // With no scene views the result is 1, so the number 0, which ValidateSceneViewID refuses, is
    // not handed out as the first id.
    uint32_t highest = 0;
    m_AllViews.ForEach([&highest](NetworkView& view) {
        const NetworkViewID id = view.GetViewID();
        if (id.IsSceneID() && id.GetIDNumber() > highest)
            highest = id.GetIDNumber();
    });
    NetworkViewID id;
    id.SetSceneID(highest + 1);
    return id;
}

// Keeps the id if it is a scene id, is not 0 and belongs to no other view; otherwise returns a
// fresh one. The view itself is not changed, so the caller has to store the result.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id)
{
    bool valid = id.IsSceneID() && id.GetIDNumber() != 0;
    auto differentViewWithID = [&](NetworkView& other) {
        // The view is compared by address, so one that already carries the id doesn't collide with
        // itself.
        if (&other != view && other.GetViewID() == id)
            valid = false;
    };
    // The lists are walked only for an id that passed the cheap tests.
    if (valid)
    {
        m_SyncViews.ForEach(differentViewWithID);
        m_NonSyncViews.ForEach(differentViewWithID);
    }
    if (valid)
        return id;
    const NetworkViewID fixed = AllocateSceneViewID();
    const std::string line = Format("Fixing invalid scene view ID %s", id.ToString().c_str());
    DebugStringToFile(line.c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0);
    return fixed;
}

// ---------------------------------------------------------------------------
// Logging.

void NetworkManager::NetworkError(const Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    NetworkLogLine(kLogModeError, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkWarning(const Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    NetworkLogLine(kLogModeError, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkInfo(const Object* context, const char* format, ...) const
{
    // Shown from debug level 1 upwards. The test comes before the text is formatted, though the
    // caller's arguments have been evaluated by then.
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    NetworkLogLine(kLogModeLog, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkLog(const Object* context, const char* format, ...) const
{
    // Shown from debug level 2 upwards, for the chatter of single batches and relayed calls.
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    NetworkLogLine(kLogModeLog, context, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// Hosting and connecting.

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Any earlier session ends first. The false keeps the incoming password and the security
    // layer, which have to be set up before the server starts; Connect passes true and drops them.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    SocketDescriptor descriptor((unsigned short)listenPort, nullptr);
    // Two peers more than the connections, counted wide: the largest int has no room for them.
    const int64_t peers = (int64_t)connections + 2;
    // The peer count must fit 16 bits, so 65533 connections (65535 peers) is the most accepted and
    // 65534 is refused. The range tests stand before Startup, which therefore never sees a cut-off
    // number.
    if (connections < 0 || peers > 0xFFFF || !m_Peer->Startup((unsigned short)peers, 1, &descriptor, 1, -99999))
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    // Players may fill the requested number of places and no more. The two extra peers remain for
    // connections this server opens itself, such as those to the facilitator and the proxy.
    m_Peer->SetMaximumIncomingConnections((unsigned short)connections);
    // The server is player 0. MsgNewConnection raises m_HighestPlayerID before using it, so the
    // first client becomes player 1.
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    // One bit for each of the 32 groups, all open. Disconnect set this to 0.
    m_SendingEnabled = 0xFFFFFFFFu;
    // The allocator must be cleared first, as that sets the batch size by which the next line cuts
    // the server's own first batch.
    m_ViewIDAllocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    m_ViewIDAllocator.FeedAvailableBatchOnServer((uint32_t)m_ViewIDAllocator.AllocateBatch(0));
    m_PeerType = kServer;
    // An existing facilitator connection is used again. Failing to reach the facilitator is
    // reported but doesn't stop the server: the result is still 0.
    if (m_DoNAT && !m_Peer->IsConnected(m_FacilitatorAddress, false, false))
    {
        ResolveFacilitatorAddress();
        if (!ConnectToFacilitator())
            ErrorString("Failed to connect to NAT facilitator\n");
    }
    NetworkInfo(nullptr, "Running as server. Player ID is 0.");
    // Behind the relay proxy the server is announced once the proxy answers.
    if (m_UseProxy)
        ConnectToProxy("Failed to connect to proxy server at %s.");
    else
        SendToAllNetworkViews(kServerInitialized, 0);
    return 0;
}

// Expects a started peer. The result 0 means just that the attempt is under way; its outcome
// arrives as a packet and is handled in ProcessConnectionEvent. A refusal by the peer gives -3,
// and with the proxy in use the result is that of ConnectThroughProxy.
int NetworkManager::ConnectionStep(const char* ip, unsigned short port, const std::string& password)
{
    SetUseNat(false);
    if (m_UseProxy)
        return ConnectThroughProxy(ip, port, password);
    if (!m_Peer->Connect(ip, port, password.data(), (int)password.size(), 0, 12, 500, 0))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Connects to one known address. Clears the old session, starts the peer on the listen port and
// leaves the rest to ConnectionStep; -2 means that the peer could not be started.
int NetworkManager::Connect(const std::string& ip, int remotePort, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    SocketDescriptor descriptor((unsigned short)listenPort, nullptr);
    if (!m_Peer->Startup(2, 1, &descriptor, 1, -99999))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return -2;
    }
    return ConnectionStep(ip.c_str(), (unsigned short)remotePort, password);
}

// For a host that may be reached at several addresses: pings them all and connects to the first
// that answers. The connection is made later, in the ID_PONG case of ProcessConnectionEvent, so 0
// says just that the pings are out. An empty list gives -4.
int NetworkManager::Connect(const std::vector<std::string>& ips, int remotePort, int listenPort, const std::string& password)
{
    if (ips.empty())
    {
        ErrorString("Empty host IP list given in Connect\n");
        return -4;
    }
    if (ips.size() == 1)
        return Connect(ips[0], remotePort, listenPort, password);
    // Kept for ConnectionStep, which runs when a pong arrives and no longer has this call's
    // arguments.
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        // The first usable address starts the peer; the later ones find it active.
        if (!m_Peer->IsActive())
        {
            SocketDescriptor descriptor((unsigned short)listenPort, nullptr);
            if (!m_Peer->Startup(2, 1, &descriptor, 1, -99999))
            {
                ErrorString("Failed to initialize network connection before connecting.");
                return -2;
            }
        }
        m_Peer->Ping(ip.c_str(), (unsigned short)remotePort, false, 0);
        m_ConnectingAfterPing = true;
        // Set again for each address, so the six seconds NetworkUpdate waits are counted from the
        // last ping.
        m_PingConnectTimestamp = NetworkWallClockSeconds();
    }
    return 0;
}

// Ends whatever session there is and resets the session's state; without a session it is harmless
// and sends no message. The constructor, the quit, InitializeServer and the single-address Connect
// rely on it for a fresh start.
void NetworkManager::Disconnect(int blockDuration, bool resetPassword)
{
    // The host is taken off the master server while the peer can still send.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->Disconnect();
    }
    if (m_Peer != nullptr)
        m_Peer->Shutdown(blockDuration > 0 ? (unsigned int)blockDuration : 0, 0, LOW_PRIORITY);
    // Sent before m_PeerType and the player table are reset, so scripts that handle it can still
    // ask about the session that ends.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAllNetworkViews(kDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
    // MainThreadCleanup leaves no peer, so it is tested again here.
    if (resetPassword && m_Peer != nullptr)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword("", 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = UNASSIGNED_SYSTEM_ADDRESS;
    // Cleared whatever resetPassword says: this is the password for joining a server, not the one
    // asked of incoming players.
    m_ServerPassword.clear();
    m_HighestPlayerID = 0;
    m_PlayerID = -1;
    m_LastSendTime = -1.0f;
    m_ConnectingAfterPing = false;
    // The slots and the views' per-player state belong together. GetValidInitIndex starts again at
    // slot 0, so the views must not remember the old players.
    m_UsedInitIndices.clear();
    m_AllViews.ForEach([](NetworkView& view) { view.ClearInitStateAndOwner(); });
}

// Takes a player ID. It closes the transport connection and leaves m_Players alone; the table
// entry is removed in MsgClientDidDisconnect.
void NetworkManager::CloseConnection(int player, bool sendDisconnectionNotification)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (entry == nullptr)
    {
        ErrorString("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(entry->address, sendDisconnectionNotification, 0, LOW_PRIORITY);
}

// Has to come before the peer is started. With four null arguments RakNet makes the keys itself.
// Disconnect turns the layer off again when it resets the password.
void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        ErrorString("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), (int)password.size());
}

std::string NetworkManager::GetIncomingPassword()
{
    int length = 0;
    // Without a buffer the peer just reports the length. The second call below fills a string of
    // that size and may correct the length, hence the final resize. The length is counted, so zero
    // bytes in the password survive.
    m_Peer->GetIncomingPassword(nullptr, &length);
    if (length <= 0)
        return std::string();
    std::string password((size_t)length, '\0');
    m_Peer->GetIncomingPassword(&password[0], &length);
    password.resize((size_t)length);
    return password;
}

bool NetworkManager::IsPasswordProtected()
{
    int length = 0;
    m_Peer->GetIncomingPassword(nullptr, &length);
    return length != 0;
}

void NetworkManager::SetMaxConnections(int n)
{
    // The value -1 freezes the session at its present size: with 3 players the limit becomes 3 and
    // no one else gets in. Other negative numbers reach the peer as 0.
    if (n == -1)
        n = (int)m_Players.size();
    m_Peer->SetMaximumIncomingConnections((unsigned short)(n < 0 ? 0 : n));
    m_MaxConnections = n;
}

// ---------------------------------------------------------------------------
// Queries.

void NetworkManager::GetConnections(int* out) const
{
    // The caller's array needs room for one int per entry of m_Players. On a client the table
    // holds the server, so its ID is what comes out.
    for (size_t i = 0; i < m_Players.size(); ++i)
        out[i] = m_Players[i].playerIndex;
}

double NetworkManager::GetTime() const
{
    // The peer's clock counts milliseconds: 1500 becomes 1.5 seconds.
    return (double)RakNet::GetTime() / 1000.0;
}

RakNetTime NetworkManager::GetTimestamp() const
{
    return RakNet::GetTime();
}

SystemAddress NetworkManager::GetPlayerAddress() const
{
    // Asked about the unassigned address, the peer answers with its own.
    return m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
}

// An unknown player gives the unassigned address, which the callers below test for or pass on.
SystemAddress NetworkManager::GetSystemAddressFromIndex(int player) const
{
    for (const PlayerTable& p : m_Players)
        if (p.playerIndex == player)
            return p.address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

// The reverse search; -1 stands for an address that isn't in the table.
int NetworkManager::GetIndexFromSystemAddress(const SystemAddress& address) const
{
    for (const PlayerTable& p : m_Players)
        if (p.address == address)
            return p.playerIndex;
    return -1;
}

void NetworkManager::RegisterRPC(const char* name, RPCFunction function)
{
    m_Peer->RegisterAsRemoteProcedureCall(name, function);
}

std::string NetworkManager::GetIPAddress() const
{
    if (!m_Peer->IsActive())
        return std::string();
    return m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

std::string NetworkManager::GetIPAddress(int player) const
{
    // On a server behind the relay proxy, player -2 stands for the server as seen from outside:
    // the proxy's address here, m_RelayPort in GetPort and the proxy's GUID in GetGUID.
    if (player == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const SystemAddress address = GetSystemAddressFromIndex(player);
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return std::string();
    return address.ToString(false);
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
}

int NetworkManager::GetPort() const
{
    if (!m_Peer->IsActive())
        return 0;
    return m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
}

int NetworkManager::GetPort(int player) const
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    const SystemAddress address = GetSystemAddressFromIndex(player);
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return 0;
    return address.port;
}

std::string NetworkManager::GetGUID() const
{
    return m_Peer->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS).ToString();
}

std::string NetworkManager::GetGUID(int player) const
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    // The text was stored when the player joined, so it doesn't depend on the connection still
    // being up. An unknown player gives "0".
    for (const PlayerTable& p : m_Players)
        if (p.playerIndex == player)
            return p.guidText;
    return "0";
}

int NetworkManager::GetLastPing(int player) const
{
    return m_Peer->GetLastPing(GetSystemAddressFromIndex(player));
}

int NetworkManager::GetAveragePing(int player) const
{
    return GetLastPing(player);
}

std::string NetworkManager::GetStats(int i)
{
    char buffer[8000];
    buffer[0] = 0;
    // A client has one connection, to the server, and ignores i. On a server i is a position in
    // m_Players, not a player ID. No session, a bad position or a connection without statistics
    // gives an empty string.
    if (IsClient())
    {
        RakNetStatistics* stats = m_Peer->GetStatistics(m_ServerAddress);
        if (stats == nullptr)
            return std::string();
        StatisticsToString(stats, buffer, 1);
        return buffer;
    }
    if (IsServer())
    {
        if (i < 0 || i >= (int)m_Players.size())
            return std::string();
        RakNetStatistics* stats = m_Peer->GetStatistics(m_Players[(size_t)i].address);
        if (stats == nullptr)
            return std::string();
        StatisticsToString(stats, buffer, 1);
        char head[32];
        snprintf(head, sizeof(head), "Player %d\n", i);
        return std::string(head) + buffer;
    }
    return std::string();
}

void NetworkManager::SetSimulation(int simulation)
{
    // Level 1 is the mildest and 4 the harshest. Any other value, 0 included, passes zeros and so
    // turns the simulation off.
    switch (simulation)
    {
        case 1: m_Peer->ApplyNetworkSimulator(1000000, 20, 0); break;
        case 2: m_Peer->ApplyNetworkSimulator(700000, 40, 0); break;
        case 3: m_Peer->ApplyNetworkSimulator(128000, 60, 0); break;
        case 4: m_Peer->ApplyNetworkSimulator(56000, 150, 100); break;
        default: m_Peer->ApplyNetworkSimulator(0, 0, 0); break;
    }
}

// ---------------------------------------------------------------------------
// The frame.

void NetworkManager::NetworkUpdate()
{
    // ReceiveIgnoreRPC returns RPCs as ordinary packets, so they are run from ProcessPacket in
    // their turn among the others. With the message queue stopped nothing is fetched, but the
    // steps below, sending included, still run.
    m_Packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;

    // Started by Connect with several addresses and cancelled by the first pong. If none comes
    // within six seconds the attempt counts as failed, with -5 as the reason given to the scripts.
    if (m_ConnectingAfterPing && NetworkWallClockSeconds() - m_PingConnectTimestamp >= 6.0)
    {
        m_ConnectingAfterPing = false;
        ErrorString("Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kConnectionAttemptFailed, -5);
    }

    if (m_ConnTester != nullptr)
        m_ConnTesterStatus = m_ConnTester->Update();

    m_PingQueue.Update();

    while (m_Packet != nullptr)
    {
        unsigned char id = m_Packet->length > 0 ? m_Packet->data[0] : 0;
        // A timestamped packet has ID_TIMESTAMP in byte 0, eight bytes of time and the real id in
        // byte 9, so it needs ten bytes. A shorter one keeps ID_TIMESTAMP as its id and ends in
        // the unhandled case.
        if (id == ID_TIMESTAMP && m_Packet->length >= 10)
            id = m_Packet->data[9];
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        // Packets from the master server are told apart by address, before their id is looked at,
        // and don't reach the game's handlers.
        if (master != nullptr && m_Packet->systemAddress == master->GetMasterServerAddress())
            master->ProcessPacket(m_Packet);
        else if (m_Packet->length > 0)
            ProcessPacket(id);
        // The handlers read m_Packet directly, so it is released after they return. A stream that
        // must last longer needs its own copy of the bytes.
        m_Peer->DeallocatePacket(m_Packet);
        // The flag is read anew for each packet: a script called by a handler may have stopped the
        // queue, and the remaining packets then wait in the peer.
        m_Packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    }

    if (!m_Peer->IsActive())
        return;

    TimeManager* time = GetTimeManagerPtr();
    const float realtime = time != nullptr ? (float)time->GetRealtime() : (float)GetTime();
    // A rate of 15 sends about every 0.067 seconds, at most once a frame. The starting value -1 of
    // m_LastSendTime makes the first send due at once. A rate of 0 makes the interval infinite, so
    // no state is sent.
    if (realtime > 1.0f / m_Sendrate + m_LastSendTime && !m_Players.empty())
    {
        const SystemAddress own = m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
        m_SyncViews.ForEach([&](NetworkView& view) {
            // The group of each view can be switched off for the whole peer with
            // SetSendingGroupEnabled.
            if (!MaySend((int)view.GetGroup()))
                return;
            if (IsClient())
            {
                // A client sends the views it owns, to the server alone. The server passes a view
                // on to the others and leaves out its owner, who has the newer state.
                if (view.GetOwnerAddress() == own)
                    view.Send(m_ServerAddress, false);
            }
            else if (IsServer())
            {
                view.SendToAllButOwner();
            }
        });
        // Set to the current time, not moved on by one interval, so a long frame isn't followed by
        // a burst of catching up.
        m_LastSendTime = realtime;
    }
    RakSleep(0);
}

// ---------------------------------------------------------------------------
// Packets.

void NetworkManager::ProcessPacket(unsigned char id)
{
    // The id has been picked out by NetworkUpdate, behind a timestamp if there is one. The
    // handlers work on m_Packet itself, which still begins with that timestamp.
    const SystemAddress sender = m_Packet->systemAddress;
    switch (id)
    {
        case ID_PING:
            return;
        case ID_RPC:
        {
            // Gets the packet from its first byte, timestamp included. The result is null on
            // success and otherwise the text to report.
            const char* error = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(m_Packet->data), (int)m_Packet->length, sender);
            if (error != nullptr)
                NetworkError(nullptr, "%s", error);
            return;
        }
        case ID_CONNECTION_REQUEST_ACCEPTED:
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_ALREADY_CONNECTED:
        case ID_NEW_INCOMING_CONNECTION:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        case ID_RSA_PUBLIC_KEY_MISMATCH:
        case ID_CONNECTION_BANNED:
        case ID_INVALID_PASSWORD:
        case ID_MODIFIED_PACKET:
        case ID_PONG:
            ProcessConnectionEvent(id);
            return;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST:
            ProcessDisconnection(id);
            return;
        case ID_STATE_UPDATE:
        case ID_STATE_INITIAL:
            // Starts at byte 0, because MsgStateUpdate reads the timestamp and the id itself. The
            // stream copies the data.
            m_BitStream = BitStream(m_Packet->data, m_Packet->length, true);
            MsgStateUpdate(sender);
            return;
        case ID_CLIENT_INIT:
            MsgClientInit();
            return;
        case ID_REMOVE_RPCS:
            MsgRemoveRPCs();
            return;
        case ID_REQUEST_CLIENT_INIT:
            m_BitStream = BitStream(m_Packet->data, m_Packet->length, true);
            m_BitStream.IgnoreBytes(1);
            // The unassigned address marks a client that is connected directly. MsgRelayed passes
            // the real address of one behind the proxy.
            MsgNewConnection(UNASSIGNED_SYSTEM_ADDRESS);
            return;
        case ID_PROXY_MESSAGE:
            MsgRelayed();
            return;
        case ID_NAT_TARGET_NOT_CONNECTED:
        case ID_NAT_CONNECTION_TO_TARGET_LOST:
        case ID_NAT_PUNCHTHROUGH_FAILED:
        case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
            ProcessNatEvent(id);
            return;
        case ID_PROXY_SERVER_INIT:
            MsgProxyServerInit();
            return;
        default:
            NetworkError(nullptr, "Unhandled message %d from %s", (int)id, sender.ToString(true).c_str());
            return;
    }
}

// Handles the transport's own events. Here a connection is accepted or refused; a player comes
// into being later, through the client init messages.
void NetworkManager::ProcessConnectionEvent(unsigned char id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string text = sender.ToString(true);
    switch (id)
    {
        case ID_CONNECTION_REQUEST_ACCEPTED:
        {
            // The facilitator and the proxy are tried before the game server. Otherwise their
            // acceptance would overwrite m_ServerAddress and they would be asked for a client
            // init.
            if (sender == m_FacilitatorAddress && (IsServer() || m_DoNAT))
            {
                FacilitatorConnected();
                return;
            }
            if (sender == m_ProxyAddress && (IsServer() || m_UseProxy))
            {
                ProxyConnected();
                return;
            }
            m_ServerAddress = sender;
            m_BitStream.Reset();
            // Second step of joining: the server answers with ID_CLIENT_INIT. Until MsgClientInit
            // has read that, this peer has no player ID and isn't a client.
            m_BitStream.Write((unsigned char)ID_REQUEST_CLIENT_INIT);
            m_BitStream.Write((int32_t)kNetworkProtocolVersion);
            if (!m_Peer->Send(&m_BitStream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, sender, false))
                ErrorString("Failed to send client init to server.");
            NetworkInfo(nullptr, "Connected to %s\n", text.c_str());
            return;
        }
        case ID_CONNECTION_ATTEMPT_FAILED:
            ErrorString(Format("The connection request to %s failed. Are you sure the server can be connected to?", text.c_str()));
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_CONNECTION_ATTEMPT_FAILED);
            return;
        case ID_ALREADY_CONNECTED:
            NetworkError(nullptr, "Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).", text.c_str());
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_ALREADY_CONNECTED);
            return;
        case ID_NEW_INCOMING_CONNECTION:
            // The connection tester's connection is expected even on a peer that isn't a server,
            // so it is looked for before such connections are turned away.
            if (m_ConnTester != nullptr && sender == m_ConnTesterAddress)
            {
                TesterConnectedBack();
                return;
            }
            if (!IsServer())
            {
                m_Peer->CloseConnection(sender, true, 0, LOW_PRIORITY);
                NetworkError(nullptr, "New incoming connection but not a server.");
                return;
            }
            // No player is added yet: that happens when the newcomer sends ID_REQUEST_CLIENT_INIT.
            NetworkInfo(nullptr, "New connection established (%s)", text.c_str());
            return;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            ErrorString("The system we attempted to connect to is not accepting new connections.");
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_NO_FREE_INCOMING_CONNECTIONS);
            return;
        case ID_RSA_PUBLIC_KEY_MISMATCH:
            ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_RSA_PUBLIC_KEY_MISMATCH);
            return;
        case ID_CONNECTION_BANNED:
            ErrorString("We are banned from the system we attempted to connect to.");
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_CONNECTION_BANNED);
            return;
        case ID_INVALID_PASSWORD:
            if (sender == m_ProxyAddress)
                ErrorString("The proxy server is using a password and has refused our connection because we did not set it correctly.");
            else
                ErrorString("The remote system is using a password and has refused our connection because we did not set the correct password.");
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_INVALID_PASSWORD);
            return;
        case ID_MODIFIED_PACKET:
            ErrorString("A packet has been tampered with in transit.");
            return;
        case ID_PONG:
        {
            printf_console("Received pong from %s\n", text.c_str());
            // The first pong wins. Clearing the flag makes later pongs mere log lines and stops
            // the six-second limit in NetworkUpdate. The address and port connected to are those
            // the pong came from.
            if (m_ConnectingAfterPing)
            {
                m_ConnectingAfterPing = false;
                const std::string ip = sender.ToString(false);
                ConnectionStep(ip.c_str(), sender.port, m_ServerPassword);
            }
            return;
        }
        default:
            return;
    }
}

// The sender decides what a lost connection means, and the order of the tests matters: services
// are sorted out first, so that what is left is the game server for a client and a player for a
// server.
void NetworkManager::ProcessDisconnection(unsigned char id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (sender == m_ConnTesterAddress)
        return;
    // These addresses were replaced by newer ones, so the end of their connections is expected and
    // changes nothing.
    if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
        return;
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        FacilitatorLost();
        return;
    }
    // Losing the proxy ends the session for a client, as it was the way to the server. A server
    // logs it and keeps running.
    if (sender == m_ProxyAddress && m_UseProxy)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", sender.ToString(true).c_str());
        if (!IsServer())
            ClientConnectionDisconnected(id);
        return;
    }
    if (!IsServer())
    {
        ErrorString("The server has disconnected from the client. Most likely the server has shut down.");
        ClientConnectionDisconnected(id);
        return;
    }
    // The index is looked up for the log here, while the player is still in the table.
    NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", GetIndexFromSystemAddress(sender),
                sender.ToString(true).c_str());
    MsgClientDidDisconnect(sender);
}

void NetworkManager::MsgClientInit()
{
    m_BitStream = BitStream(m_Packet->data, m_Packet->length, true);
    m_BitStream.IgnoreBytes(1);
    int32_t version = 0, serverID = 0, clientID = 0, batchSize = 0, batchCount = 0;
    // The fields in the order SendClientInit writes them. Nothing is stored before the whole
    // message has been checked, so a broken one leaves the manager as it was.
    if (!m_BitStream.Read(version) || !m_BitStream.Read(serverID) || !m_BitStream.Read(clientID) ||
        !m_BitStream.Read(batchSize) || !m_BitStream.Read(batchCount))
    {
        NetworkError(nullptr, "Client initialization message from %s is too short", m_Packet->systemAddress.ToString(true).c_str());
        return;
    }
    // Each batch number takes 32 bits, so two batches need 64 unread bits. The negative count is
    // tested first, as the cast would turn it into a huge number, and the product is taken in 64
    // bits so that it can't overflow.
    if (batchCount < 0 || (unsigned long long)batchCount * 32ull > m_BitStream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Client initialization message from %s announces %d view id batches but does not hold them",
                     m_Packet->systemAddress.ToString(true).c_str(), (int)batchCount);
        return;
    }
    m_PlayerID = clientID;
    // Must come before the batches are fed in, because it empties the allocator and sets the
    // server's batch size.
    m_ViewIDAllocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverID, clientID);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.Read(batch);
        m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    }
    // A client's table has the server as its entry. GetPlayerEntry needs it to accept state
    // updates and to find the server's group settings.
    PlayerTable server;
    server.playerIndex = serverID;
    server.initIndex = 0;
    server.address = m_Packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingEnabled = 0xFFFFFFFFu;
    // Traffic arrives from the proxy, so later checks against m_ServerAddress have to compare with
    // the proxy's address.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent after the ID, the table and the type are in place, so scripts can use the network from
    // within the message.
    SendToAllNetworkViews(kConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Adds a player and brings it up to date. m_BitStream must stand just behind the message id; it is
// read for the version and then reused for the answer.
void NetworkManager::MsgNewConnection(const SystemAddress& relayedAddress)
{
    if (!IsServer())
    {
        NetworkError(nullptr, "Unhandled message %d from %s", (int)ID_REQUEST_CLIENT_INIT, m_Packet->systemAddress.ToString(true).c_str());
        return;
    }
    // IDs only count up during a session, so a late message about a player who left can't be taken
    // for a newcomer. The init index, by contrast, is reused.
    const int newID = ++m_HighestPlayerID;
    int32_t version = 0;
    if (m_BitStream.Read(version))
        NetworkLog(nullptr, "Network protocol version %d connected", (int)version);
    m_BitStream.Reset();

    PlayerTable player;
    player.playerIndex = newID;
    player.initIndex = GetValidInitIndex();
    player.guidText = m_Packet->guid.ToString();
    const bool relayed = relayedAddress != UNASSIGNED_SYSTEM_ADDRESS;
    if (relayed)
    {
        player.address = relayedAddress;
        player.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", relayedAddress.ToString(true).c_str());
        // The relay header goes first and tells the proxy which client is meant. SendClientInit
        // appends its message to the same stream and sends it to the proxy, which is the sender of
        // this packet.
        m_BitStream.Write((unsigned char)ID_PROXY_SERVER_MESSAGE);
        RPCFraming::WriteAddress(m_BitStream, relayedAddress);
    }
    else
    {
        player.address = m_Packet->systemAddress;
    }
    m_Players.push_back(player);
    // The order matters: both go out reliable and ordered on channel 0, so the client knows its
    // player ID and has its batches before the buffered calls arrive. The scripts hear of the
    // player last.
    SendClientInit(m_Packet->systemAddress, m_Players.back(), relayed);
    PlayerTable entry = m_Players.back();
    SendRPCBuffer(entry);
    SendToAllNetworkViews(kPlayerConnected, newID);
}

// Appends to m_BitStream without resetting it, as a relay header may already be there; the caller
// has to clear it. The field order is what MsgClientInit reads.
void NetworkManager::SendClientInit(const SystemAddress& target, PlayerTable& player, bool)
{
    const int batchSize = m_ViewIDAllocator.GetBatchSize();
    const int minimum = m_MinimumAllocatableViewIDs < 1 ? 1 : m_MinimumAllocatableViewIDs;
    // Enough batches to cover the minimum, rounded up: 100 ids at 50 a batch give 99 / 50 + 1 = 2,
    // and 101 give 3. A minimum below 1 was raised to 1, so there is at least one batch.
    const int batches = (minimum - 1) / batchSize + 1;
    m_BitStream.Write((unsigned char)ID_CLIENT_INIT);
    m_BitStream.Write((int32_t)kNetworkProtocolVersion);
    m_BitStream.Write((int32_t)m_PlayerID);
    m_BitStream.Write((int32_t)player.playerIndex);
    m_BitStream.Write((int32_t)batchSize);
    m_BitStream.Write((int32_t)batches);
    for (int i = 0; i < batches; ++i)
        m_BitStream.Write((uint32_t)m_ViewIDAllocator.AllocateBatch(player.playerIndex));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", batches, batchSize, player.playerIndex);
    if (m_Peer->Send(&m_BitStream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false))
        NetworkInfo(nullptr, "Sent initalization to player %d", player.playerIndex);
    else
        ErrorString("Failed to send initialization message to new client");
}

void NetworkManager::MsgRemoveRPCs()
{
    m_BitStream = BitStream(m_Packet->data, m_Packet->length, true);
    m_BitStream.IgnoreBytes(1);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    // The same order in which RemoveRPCs writes its message on the client. A message that ends
    // early changes nothing.
    if (!m_BitStream.Read(player) || !viewID.Read(m_BitStream) || !m_BitStream.Read(mask))
    {
        NetworkError(nullptr, "Remove RPCs message from %s is too short", m_Packet->systemAddress.ToString(true).c_str());
        return;
    }
    RemoveRPCs(player, viewID, mask);
}

// Unwraps a message the proxy passes on for a client. Byte 0 is the proxy id, six bytes hold the
// client's address, and the client's own message starts at byte 7. It is handled like a direct
// one, with that address as the sender.
void NetworkManager::MsgRelayed()
{
    const unsigned int length = m_Packet->length;
    const unsigned char* data = m_Packet->data;
    m_ProxyAddress = m_Packet->systemAddress;
    // With a timestamp in front the inner id lies nine bytes further on, at 7 + 9 = 16. The
    // shortest message is thus 8 bytes without and 17 with a timestamp.
    const bool innerTimestamp = length >= 8 && data[7] == ID_TIMESTAMP;
    const unsigned int offset = innerTimestamp ? 16 : 7;
    if (length < offset + 1)
    {
        NetworkError(nullptr, "Unhandled relayed message %d from %s", length > 7 ? (int)data[7] : -1,
                     m_ProxyAddress.ToString(true).c_str());
        return;
    }
    BitStream header(data, length, true);
    header.IgnoreBytes(1);
    SystemAddress client;
    RPCFraming::ReadAddress(header, client);
    const unsigned char inner = data[offset];
    switch (inner)
    {
        case ID_RPC:
        {
            // Passed on from byte 7, so an inner timestamp stays in front of the RPC just as in a
            // direct packet.
            const char* error = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(data + 7), (int)(length - 7), client);
            if (error != nullptr)
                NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
            return;
        }
        case ID_STATE_UPDATE:
        case ID_STATE_INITIAL:
            NetworkLog(nullptr, "State update from client %s, through proxy", client.ToString(true).c_str());
            m_BitStream = BitStream(data + 7, length - 7, true);
            MsgStateUpdate(client);
            return;
        case ID_REQUEST_CLIENT_INIT:
        {
            m_BitStream = BitStream(data + 7, length - 7, true);
            m_BitStream.IgnoreBytes(1);
            // Takes one number off the stream, so the protocol version MsgNewConnection reads is
            // the number after it.
            int32_t proxyVersion = 0;
            if (m_BitStream.Read(proxyVersion))
                NetworkLog(nullptr, "Proxy version %d", (int)proxyVersion);
            MsgNewConnection(client);
            return;
        }
        case ID_DISCONNECTION_NOTIFICATION:
            NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                        GetIndexFromSystemAddress(client), client.ToString(true).c_str());
            MsgClientDidDisconnect(client);
            return;
        default:
            NetworkError(nullptr, "Unhandled relayed message %d from %s", (int)inner, m_ProxyAddress.ToString(true).c_str());
            return;
    }
}

// ---------------------------------------------------------------------------
// Players and groups.

PlayerTable* NetworkManager::GetPlayerEntry(const SystemAddress& address)
{
    // The result points into m_Players. Adding or removing a player makes it invalid, so it must
    // not be kept across a message to scripts.
    for (PlayerTable& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
}

PlayerTable* NetworkManager::GetPlayerEntry(int player)
{
    for (PlayerTable& p : m_Players)
        if (p.playerIndex == player)
            return &p;
    return nullptr;
}

// Gives a player a small slot number for the per-player state the views keep. The lowest free slot
// is reused: with 0 and 2 taken the result is 1. When all are taken, the list grows by one.
int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            // A reused slot still has the former player's marks. Clearing the init state makes
            // each view count as not yet initialized for the newcomer; a new slot below needs just
            // its scope set.
            m_AllViews.ForEach([i](NetworkView& view) {
                view.SetInitState((unsigned)i, false);
                view.SetScope((unsigned)i, true);
            });
            return (int)i;
        }
    }
    const size_t index = m_UsedInitIndices.size();
    m_UsedInitIndices.push_back(true);
    m_AllViews.ForEach([index](NetworkView& view) { view.SetScope((unsigned)index, true); });
    return (int)index;
}

void NetworkManager::MsgClientDidDisconnect(const SystemAddress& address)
{
    PlayerTable* entry = GetPlayerEntry(address);
    if (entry == nullptr || entry->playerIndex == -1)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Set before the scripts are told, so that BroadcastRPC skips the player for calls made from
    // their handlers.
    entry->disconnected = true;
    // Copied because entry may no longer be valid once the scripts have run.
    const int id = entry->playerIndex;
    SendToAllNetworkViews(kPlayerDisconnected, id);
    // Scripts may have changed the table: find the entry again.
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerIndex != id)
            continue;
        // Frees the slot for the next player. Its old marks in the views are dealt with in
        // GetValidInitIndex.
        const int initIndex = m_Players[i].initIndex;
        if (initIndex >= 0 && (size_t)initIndex < m_UsedInitIndices.size())
            m_UsedInitIndices[(size_t)initIndex] = false;
        // The erase shifts the entries after it, so the loop ends here.
        m_Players.erase(m_Players.begin() + (std::ptrdiff_t)i);
        return;
    }
}

void NetworkManager::MsgClientDidDisconnect()
{
    if (m_Packet != nullptr)
        MsgClientDidDisconnect(m_Packet->systemAddress);
}

void NetworkManager::ClientConnectionDisconnected(int reason)
{
    // Scripts are told while the type and the table still describe the session. The peer itself
    // stays started, and as the type is then kDisconnected, a later Disconnect won't send the
    // message again.
    SendToAllNetworkViews(kDisconnectedFromServer, reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

bool NetworkManager::MaySend(int group) const
{
    // One bit per group, with groups repeating every 32: group 33 uses bit 1. The unsigned cast
    // and the remainder keep the shift within 0 to 31 for negative groups too: -1 uses bit 31.
    return (m_SendingEnabled & (1u << ((unsigned)group % 32))) != 0;
}

// The setting for one player, apart from the peer-wide mask in MaySend. An address that isn't in
// the table counts as closed.
bool NetworkManager::MaySendToPlayer(const SystemAddress& address, int group)
{
    PlayerTable* entry = GetPlayerEntry(address);
    if (entry == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", address.ToString(true).c_str());
        return false;
    }
    return (entry->sendingGroups & (1u << ((unsigned)group % 32))) != 0;
}

bool NetworkManager::MayReceiveFromPlayer(const SystemAddress& address, int group)
{
    PlayerTable* entry = GetPlayerEntry(address);
    // An unknown sender gets false, and without a log line.
    return entry != nullptr && (entry->receivingGroups & (1u << ((unsigned)group % 32))) != 0;
}

void NetworkManager::SetSendingGroupEnabled(int group, bool enabled)
{
    // This mask holds back the regular state updates in NetworkUpdate. The RPC methods look at
    // each player's sendingGroups instead.
    const uint32_t bit = 1u << ((unsigned)group % 32);
    m_SendingEnabled = enabled ? (m_SendingEnabled | bit) : (m_SendingEnabled & ~bit);
}

// Affects what goes to this one player. The setting lives in the table entry, so it is gone when
// the player leaves.
void NetworkManager::SetSendingGroupEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (entry == nullptr)
    {
        ErrorString("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    const uint32_t bit = 1u << ((unsigned)group % 32);
    entry->sendingGroups = enabled ? (entry->sendingGroups | bit) : (entry->sendingGroups & ~bit);
    NetworkInfo(nullptr, enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d", group, player);
}

void NetworkManager::SetReceivingGroupEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (entry == nullptr)
    {
        ErrorString("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    const uint32_t bit = 1u << ((unsigned)group % 32);
    entry->receivingGroups = enabled ? (entry->receivingGroups | bit) : (entry->receivingGroups & ~bit);
}

// ---------------------------------------------------------------------------
// RPC routing and the buffer.

bool NetworkManager::SendRPCTo(const char* name, const BitStream* parameters, PacketPriority priority, const SystemAddress& target,
                               RakNetTime* timestamp, unsigned char relayType, const SystemAddress& relayTarget)
{
    // RPCs go out reliable and ordered on channel 0 either way, so they reach a peer in the order
    // sent. With a relay type, target is the proxy and relayTarget the peer it should pass the
    // call to.
    if (relayType == 0)
        return m_Peer->RPC(name, parameters, priority, RELIABLE_ORDERED, 0, target, false, timestamp, UNASSIGNED_NETWORK_ID, nullptr);
    return m_Peer->RPC(name, parameters, priority, RELIABLE_ORDERED, 0, target, false, timestamp, UNASSIGNED_NETWORK_ID, nullptr,
                       relayType, relayTarget);
}

// Sends a call from this peer. A server broadcasts it and, if bit 4 of mode is set, buffers it for
// later players. A client sends it to the server, which does the passing on and buffering in
// PeformRPCRelayAll. Without a session nothing happens.
void NetworkManager::PerformRPC(const std::string& name, int mode, BitStream& parameters, const NetworkViewID& viewID, uint32_t group)
{
    RakNetTime now = GetTimestamp();
    if (IsServer())
    {
        // No address is left out: the unassigned one matches none of the players.
        BroadcastRPC(name.c_str(), &parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, &now, group);
        NetworkInfo(nullptr, "Sent RPC call '%s' to all connected clients\n", name.c_str());
        if (mode & 4)
            AddRPC(name, m_PlayerID, viewID, group, parameters);
        return;
    }
    if (IsClient())
    {
        if (m_UseProxy)
        {
            PlayerTable* server = GetPlayerEntry(m_ServerAddress);
            if (server == nullptr)
            {
                NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                            m_ServerAddress.ToString(true).c_str());
            }
            else if (server->sendingGroups & (1u << (group % 32)))
            {
                NetworkLog(nullptr, "Performing proxied RPC '%s' to server %s", name.c_str(), m_ServerAddress.ToString(true).c_str());
                if (!SendRPCTo(name.c_str(), &parameters, HIGH_PRIORITY, m_ProxyAddress, &now, ID_PROXY_CLIENT_MESSAGE, m_ServerAddress))
                    ErrorString(Format("Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str()));
                return;
            }
        }
        if (!SendRPCTo(name.c_str(), &parameters, HIGH_PRIORITY, m_ServerAddress, &now, 0, UNASSIGNED_SYSTEM_ADDRESS))
            ErrorString(Format("Couldn't send RPC function '%s' to server\n", name.c_str()));
    }
}

void NetworkManager::PerformRPCSpecificTarget(const char* name, PlayerTable* target, BitStream& parameters, uint32_t group)
{
    // The caller's entry may be an old copy, so the current one is looked up by its address. A
    // null target is reported like an unknown player.
    PlayerTable* entry = target != nullptr ? GetPlayerEntry(target->address) : nullptr;
    if (entry == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                    target != nullptr ? target->address.ToString(true).c_str() : "");
        return;
    }
    // A closed group drops the call without an error.
    if ((entry->sendingGroups & (1u << (group % 32))) == 0)
        return;
    RakNetTime now = GetTimestamp();
    bool sent;
    // Three routes: a server reaches a proxied client through the proxy, a proxied client sends by
    // way of the proxy as well, and the rest goes direct.
    if (IsServer() && entry->relayed)
    {
        NetworkLog(nullptr, "Server sending specific target RPC '%s' to %s", name, entry->address.ToString(true).c_str());
        sent = SendRPCTo(name, &parameters, HIGH_PRIORITY, m_ProxyAddress, &now, ID_PROXY_SERVER_MESSAGE, entry->address);
    }
    else if (IsClient() && m_UseProxy)
    {
        NetworkLog(nullptr, "Client sending specific target RPC '%s' to %s", name, entry->address.ToString(true).c_str());
        sent = SendRPCTo(name, &parameters, HIGH_PRIORITY, m_ProxyAddress, &now, ID_PROXY_CLIENT_MESSAGE, entry->address);
    }
    else
    {
        sent = SendRPCTo(name, &parameters, HIGH_PRIORITY, entry->address, &now, 0, UNASSIGNED_SYSTEM_ADDRESS);
    }
    if (!sent)
        ErrorString(Format("Couldn't send RPC function '%s'\n", name));
}

void NetworkManager::BroadcastRPC(const char* name, const BitStream* parameters, PacketPriority priority, const SystemAddress& exclude,
                                  RakNetTime* timestamp, uint32_t group)
{
    // Works through a copy and looks each player up again, so a change to the table during the
    // loop can't upset it. The current entry decides on groups and on disconnection.
    const std::vector<PlayerTable> players = m_Players;
    for (const PlayerTable& p : players)
    {
        if (p.address == exclude)
            continue;
        PlayerTable* entry = GetPlayerEntry(p.address);
        if (entry == nullptr)
        {
            NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", p.address.ToString(true).c_str());
            continue;
        }
        if ((entry->sendingGroups & (1u << (group % 32))) == 0 || entry->disconnected)
            continue;
        if (!entry->relayed)
        {
            if (!SendRPCTo(name, parameters, priority, entry->address, timestamp, 0, UNASSIGNED_SYSTEM_ADDRESS))
                ErrorString(Format("Couldn't send RPC function '%s'\n", name));
        }
        else if (!SendRPCTo(name, parameters, priority, m_ProxyAddress, timestamp, ID_PROXY_SERVER_MESSAGE, entry->address))
        {
            ErrorString(Format("Couldn't send RPC function '%s' through proxy\n", name));
        }
    }
}

void NetworkManager::PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, RakNetTime timestamp,
                                       const SystemAddress& sender, BitStream& parameters)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString(true).c_str());
    if (!IsServer())
        return;
    // The low two bits of mode say who gets it: with 1 or 2 the other players do, but not the
    // sender; with 0 it stays on the server. Bit 4 asks for buffering on its own, so mode 5 is
    // relayed and buffered and mode 4 just buffered. The sender's timestamp is kept.
    if ((mode & 3) == 1 || (mode & 3) == 2)
        BroadcastRPC(name, &parameters, HIGH_PRIORITY, sender, &timestamp, group);
    // Stored under the player who made the call, not the server, so that RemoveRPCs can later find
    // that player's calls.
    if (mode & 4)
        AddRPC(name, GetIndexFromSystemAddress(sender), viewID, group, parameters);
}

void NetworkManager::PerformRPCRelaySpecific(const char* name, BitStream& parameters, int player)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (entry == nullptr)
    {
        ErrorString(Format("Couldn't relay RPC call '%s' because the player %d is not connected", name, player));
        return;
    }
    // The relayed call gets the server's present time as its timestamp.
    RakNetTime now = GetTimestamp();
    bool sent;
    if (entry->relayed)
    {
        NetworkLog(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name, entry->address.ToString(true).c_str());
        sent = SendRPCTo(name, &parameters, HIGH_PRIORITY, m_ProxyAddress, &now, ID_PROXY_SERVER_MESSAGE, entry->address);
    }
    else
    {
        sent = SendRPCTo(name, &parameters, HIGH_PRIORITY, entry->address, &now, 0, UNASSIGNED_SYSTEM_ADDRESS);
    }
    if (!sent)
        ErrorString(Format("Couldn't relay RPC call '%s'", name));
}

void NetworkManager::AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group, const BitStream& parameters)
{
    // Added at the end, so the buffer keeps the order in which calls were made, and newcomers get
    // them in that order.
    m_RPCBuffer.emplace_back();
    BufferedRPC& rpc = m_RPCBuffer.back();
    rpc.name = name;
    rpc.sender = sender;
    rpc.viewID = viewID;
    rpc.group = group;
    // The entry gets its own copy of the bits, as the caller's stream won't last as long as the
    // buffer.
    rpc.parameters.Write(&parameters);
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name.c_str());
}

void NetworkManager::SendRPCBuffer(PlayerTable& player)
{
    // All replayed calls carry the time of the replay, not the time they were first made.
    RakNetTime now = GetTimestamp();
    for (const BufferedRPC& rpc : m_RPCBuffer)
    {
        if (player.relayed)
        {
            if (!SendRPCTo(rpc.name.c_str(), &rpc.parameters, HIGH_PRIORITY, m_ProxyAddress, &now, ID_PROXY_SERVER_MESSAGE, player.address))
                ErrorString("Couldn't send buffered RPCs to proxied client");
        }
        else if (!SendRPCTo(rpc.name.c_str(), &rpc.parameters, HIGH_PRIORITY, player.address, &now, 0, UNASSIGNED_SYSTEM_ADDRESS))
        {
            ErrorString("Couldn't send buffered RPCs to client");
        }
    }
}

// Removes buffered calls that match all three filters. A player of -1 and a default view id each
// match anything; groupMask has one bit per group. Player 3 with a default id and a mask of all
// ones removes all of player 3's calls.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    // The buffer that counts is the server's, so a client sends the filters there; MsgRemoveRPCs
    // calls this method again on the other side.
    if (IsClient())
    {
        m_BitStream.Reset();
        m_BitStream.Write((unsigned char)ID_REMOVE_RPCS);
        m_BitStream.Write((int32_t)player);
        viewID.Write(m_BitStream);
        m_BitStream.Write(groupMask);
        if (m_Peer->Send(&m_BitStream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            ErrorString("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    const NetworkViewID zero;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        const bool groupMatches = (groupMask & (1u << (it->group % 32))) != 0;
        const bool viewMatches = viewID == zero || viewID == it->viewID;
        const bool playerMatches = player == -1 || player == it->sender;
        if (groupMatches && viewMatches && playerMatches)
        {
            NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                        it->viewID.ToString().c_str(), it->sender, (int)it->group);
            // erase returns the next entry, so the loop moves on by itself only when nothing was
            // removed.
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
        {
            ++it;
        }
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// ---------------------------------------------------------------------------
// State updates and views.

void NetworkManager::MsgStateUpdate(const SystemAddress& sender)
{
    // The stream begins at the timestamp, or at the message id if there is none. Whatever fails a
    // check is dropped before the view reads its data.
    unsigned char id = 0;
    NetworkMessageInfo info;
    // Stays -1 if the message has no timestamp.
    info.timestamp = -1.0;
    if (!m_BitStream.Read(id))
        return;
    if (id == ID_TIMESTAMP)
    {
        RakNetTime time = 0;
        if (!m_BitStream.Read(time) || !m_BitStream.Read(id))
        {
            NetworkError(nullptr, "State update from %s is too short", sender.ToString(true).c_str());
            return;
        }
        // From milliseconds to seconds, the unit GetTime uses.
        info.timestamp = (double)time / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_BitStream))
    {
        NetworkError(nullptr, "State update from %s is too short for its view id", sender.ToString(true).c_str());
        return;
    }
    info.viewID = viewID;
    PlayerTable* entry = GetPlayerEntry(sender);
    info.sender = entry != nullptr ? entry->playerIndex : -1;
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkWarning(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    // An update is dropped if its sender isn't in the player table or if receiving the view's
    // group from that player is switched off.
    if (entry == nullptr || (entry->receivingGroups & (1u << (view->GetGroup() % 32))) == 0)
    {
        NetworkInfo(nullptr, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), (int)view->GetGroup());
        return;
    }
    if (IsClient())
    {
        if (view->HasOwner())
        {
            NetworkError(nullptr, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // A proxied client gets its updates from the proxy. What is compared is the address the
        // packet came from, not the sender passed in.
        const SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (m_Packet != nullptr && m_Packet->systemAddress != expected)
        {
            NetworkError(nullptr, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         m_Packet->systemAddress.ToString(true).c_str());
            return;
        }
    }
    // The id goes along so that the view can tell an initial state from a later update.
    view->Unpack(m_BitStream, info, id);
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    // Searches the synchronized views first, then the others. Each miss walks both lists and logs
    // an error, so this isn't meant for testing whether an id exists.
    for (NetworkViewListNode* n = m_SyncViews.first; n != nullptr; n = n->next)
        if (n->view->GetViewID() == id)
            return n->view;
    for (NetworkViewListNode* n = m_NonSyncViews.first; n != nullptr; n = n->next)
        if (n->view->GetViewID() == id)
            return n->view;
    ErrorString(Format("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()));
    return nullptr;
}

NetworkViewID NetworkManager::NetworkViewToViewID(const NetworkView* view) const
{
    return view != nullptr ? view->GetViewID() : NetworkViewID();
}

void NetworkManager::SwapFacilitatorID(const SystemAddress& newFacilitator)
{
    // The old address has to be closed and remembered before it is overwritten:
    // ProcessDisconnection uses it to ignore the notice that follows.
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = newFacilitator;
    m_NatPunchthrough.SetFacilitator(m_FacilitatorAddress);
    // Without a connection to the old facilitator just the address changes. InitializeServer
    // connects when it needs to.
    if (!m_Peer->IsConnected(m_OldFacilitatorAddress, false, false))
        return;
    const std::string host = m_FacilitatorAddress.ToString(false);
    if (!m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, 12, 500, 0))
        ErrorString("Internal problem connecting to new facilitator address");
}

// Null when there is no manager. The RPC handlers above test for that.
NetworkManager* GetNetworkManagerPtr()
{
    return s_NetworkManagerLookUp.Get();
}

// For callers that know the manager exists, as the pointer is used without a test.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

IMPLEMENT_OBJECT_CLASS(NetworkManager, NetworkManager)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)
