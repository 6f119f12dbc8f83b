/*
 * Registers a running game server with the master server and fetches host lists from it. Host rows
 * travel over the network manager's peer through the register client, while queries use a separate
 * peer with a database client of its own. Neither path waits for a connection: it starts one, sets
 * a pending flag, and ProcessPacket sends the stored request once the connection is accepted.
 * NetworkUpdate refreshes a registered row, closes an idle query peer and hands that peer's
 * packets to ProcessPacket. Both paths share the game type and the master server address.
 */
#include "Runtime/LegacyNetworking/MasterServerInterface.h"

#include <string>

#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/LegacyNetworking/MasterServerHostRow.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/KeptManagerLookUp.h"

namespace
{
// The interface's look-up: every playing frame.
KeptManagerLookUp<MasterServerInterface, ManagerContext::kMasterServerInterface> s_MasterServerLookUp;

// Read once, in the constructor, so a factory set later affects only interfaces built after that.
MasterServerInterface::PeerFactory g_MasterServerPeerFactory = nullptr;
std::string g_MasterServerDefaultHost;

const unsigned short kMasterServerDefaultPort = 23466;
// A RegisterHost call less than this long after the last row was sent is ignored: with a row sent
// at 100.0, a call at 101.5 is dropped and one at 102.0 goes through.
const double kMasterServerRegisterGuardSeconds = 2.0;
const double kMasterServerQueryIdleSeconds = 20.0;

// These values are passed to the network views along with kMasterServerEvent, so renumbering them
// changes what the receivers are told.
enum MasterServerEventCode
{
    kMasterEventEmptyGameType = 0,
    kMasterEventEmptyGameName = 1,
    kMasterEventNotServer = 2,
    kMasterEventIdentifier = 3,
    kMasterEventHostList = 4,
};

// A zero binary address stands for "not set yet"; the port is already filled in, so resolving a
// host name only has to supply the address.
SystemAddress MasterServerDefaultAddress()
{
    SystemAddress address;
    address.binaryAddress = 0;
    address.port = kMasterServerDefaultPort;
    return address;
}

// The text goes through "%s" because it can hold game names and comments: a percent sign in them
// must not be read as a format specifier. Without a network manager the message is dropped.
void MasterServerInfo(const std::string& text)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->NetworkInfo(nullptr, "%s", text.c_str());
}

void MasterServerLog(const std::string& text)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->NetworkLog(nullptr, "%s", text.c_str());
}

// The two false arguments leave out connections that are still being made or are closing, so true
// means that data can be sent now.
bool MasterServerPeerConnected(RakPeerInterface* peer, const SystemAddress& master)
{
    return peer != nullptr && peer->IsActive() && peer->IsConnected(master, false, false);
}

// Starts the attempt and returns at once; true only means that it was started. RakNet makes up to
// 12 tries 500 ms apart, so a silent master server is given up after about 6 seconds, and the
// outcome arrives later as a packet.
bool MasterServerConnectPeer(RakPeerInterface* peer, const SystemAddress& master)
{
    const std::string host = master.ToString(false);
    return peer->Connect(host.c_str(), master.port, nullptr, 0, 0, 12, 500, 0);
}
} // namespace

void MasterServerInterface::SetPeerFactory(PeerFactory factory) { g_MasterServerPeerFactory = factory; }
// Null is stored as an empty name, since a std::string must not be assigned from a null pointer.
void MasterServerInterface::SetDefaultHostName(const char* host) { g_MasterServerDefaultHost = host != nullptr ? host : ""; }
// The pointer refers to the stored string and is good only until the next SetDefaultHostName.
const char* MasterServerInterface::GetDefaultHostName() { return g_MasterServerDefaultHost.c_str(); }

// The row identifier starts at -1, meaning that the master server has assigned none. The query
// peer is created here but not started; ClientConnect starts it on the first query that needs it.
MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Peer(nullptr)
    , m_RegisterClient(new LightweightDatabaseClient)
    , m_PendingRegister(false)
    , m_PendingQuery(false)
    , m_RowID(-1)
    , m_Registered(false)
    , m_LastHostUpdate(0)
    , m_MasterServerAddress(MasterServerDefaultAddress())
    , m_UpdateRate(10)
    , m_IsDedicatedServer(false)
    , m_LastQueryTime(NetworkManager::WallClockSeconds())
{
    // These three bytes go along with each row update, row removal and table query.
    m_ProtocolBytes[0] = 2;
    m_ProtocolBytes[1] = 0;
    m_ProtocolBytes[2] = 0;
    m_Peer = g_MasterServerPeerFactory != nullptr ? g_MasterServerPeerFactory() : RakNetworkFactory::GetRakPeerInterface();
}

MasterServerInterface::~MasterServerInterface()
{
    // Forgotten first, so that the kept look-up cannot hand out a pointer to an object that is
    // being destroyed.
    s_MasterServerLookUp.Forget(this);
    // Null when MainThreadCleanup has already run, which keeps the peer from being destroyed
    // twice.
    if (m_Peer != nullptr)
    {
        m_Peer->DetachPlugin(&m_QueryClient);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    m_Peer = nullptr;
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        // The register client is a plug-in of a peer this class does not own and which may outlive
        // it. It has to be detached before the delete below, or that peer would keep a dangling
        // plug-in pointer.
        if (manager->GetPeer() != nullptr && m_RegisterClient->GetPeer() == manager->GetPeer())
            manager->GetPeer()->DetachPlugin(m_RegisterClient);
    }
    delete m_RegisterClient;
}

// Destroys the query peer but leaves the register client to the destructor. Clearing m_Peer turns
// later calls of NetworkUpdate, ClientConnect and Disconnect into early returns.
void MasterServerInterface::MainThreadCleanup()
{
    if (m_Peer != nullptr)
    {
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(&m_QueryClient);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    Super::MainThreadCleanup();
}

// Adds no fields to the base class's data: address, update rate and dedicated flag are run-time
// state that starts from the constructor's values.
template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Both connect paths call this just before connecting, so a change of the address or of the
// default host name takes effect on the next attempt.
void MasterServerInterface::ResolveMasterServerAddress()
{
    ResolveAddress(m_MasterServerAddress, g_MasterServerDefaultHost.c_str(),
                   "Cannot resolve master server address, you must be connected to the internet before using it or set the "
                   "address to something accessible to you.");
}

// ---------------------------------------------------------------------------
// Registration.

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // A pending registration also blocks the call, so names given while a connection is being made
    // are dropped and the stored ones are sent.
    if (m_PendingRegister || NetworkManager::WallClockSeconds() - m_LastHostUpdate < kMasterServerRegisterGuardSeconds)
        return;
    SendRegistration(gameType, gameName, comment);
}

// Also called by ProcessPacket when an awaited connection is accepted. Each refused argument or
// state is logged and reported to the network views, and leaves the names stored earlier
// untouched.
void MasterServerInterface::SendRegistration(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToAllNetworkViews(kMasterServerEvent, kMasterEventEmptyGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToAllNetworkViews(kMasterServerEvent, kMasterEventEmptyGameName);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    // Port 0 is taken to mean that no server is running, so there would be nothing to list.
    if (manager == nullptr || manager->GetPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToAllNetworkViews(kMasterServerEvent, kMasterEventNotServer);
        return;
    }
    // Stored before the connection check: if the peer is not connected yet, these members are all
    // that remains of the request when the connection is accepted.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // Attached only when the client is not on this peer already; UnregisterHost or a new manager
    // peer makes it necessary again.
    if (m_RegisterClient->GetPeer() != manager->GetPeer())
        manager->GetPeer()->AttachPlugin(m_RegisterClient);

    // On false, ServerConnect has been called and the registration is left pending; ProcessPacket
    // then runs this method again from the start.
    if (!CheckServerConnection())
        return;

    // The result is ignored on purpose of a registration: the row is sent even when no cell has
    // changed, because the master server may not hold it.
    PopulateUpdate(m_GameName, m_Comment);
    m_LastHostUpdate = NetworkManager::WallClockSeconds();
    SendRowUpdate(false);
    using namespace MasterServerHostRow;
    MasterServerLog(Format("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                            m_HostRow[kNat].cell.number != 0 ? "" : "non-", m_GameName.c_str(),
                            (int)m_HostRow[kConnectedPlayers].cell.number, (int)m_HostRow[kPlayerLimit].cell.number,
                            m_HostRow[kPasswordProtected].cell.number != 0 ? "password protected" : "not password protected",
                            m_Comment.c_str()));
    // From here on NetworkUpdate refreshes the row, and the idle shutdown of the query peer is
    // held off.
    m_Registered = true;
}

// With an identifier the update names an existing row; without one, 0 is passed and the flag says
// that it has no meaning. With m_RowID at 42 the pair is (true, 42), with m_RowID at -1 callers
// pass false and the pair is (false, 0).
void MasterServerInterface::SendRowUpdate(bool withRowId)
{
    m_RegisterClient->UpdateRow(m_ProtocolBytes, m_GameType, nullptr, 1, withRowId, withRowId ? (uint32_t)m_RowID : 0,
                                m_HostRow, m_MasterServerAddress, false);
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is checked first. PopulateUpdate overwrites the stored row, so running it
    // while unconnected would make values that were never sent look already sent at the next
    // comparison.
    if (!CheckServerConnection() || !PopulateUpdate(m_GameName, m_Comment))
        return;
    // Moved on only when a row is really sent. While nothing changes, the timer in NetworkUpdate
    // stays expired and the comparison runs on each call, so a later change goes out without
    // another full wait.
    m_LastHostUpdate = NetworkManager::WallClockSeconds();
    // Until the identifier has arrived the row cannot be named, so the update goes out as a new
    // one.
    const bool withRowId = m_RowID != -1;
    SendRowUpdate(withRowId);
    if (withRowId)
        MasterServerLog(Format("Sent host update to master server with identifier %d", m_RowID));
    else
        MasterServerLog("Sent new host update to master server");
    m_Registered = true;
}

// Gathers the manager's current state and lets MasterServerHostRow compare it with the stored row.
// False means that nothing changed or that there is no manager; in both cases m_HostRow stays as
// it was.
bool MasterServerInterface::PopulateUpdate(const std::string& gameName, const std::string& comment)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    HostRowValues values;
    values.useNat = manager->GetUseNat();
    values.gameName = gameName;
    values.connections = manager->GetConnectionCount();
    values.maxConnections = manager->GetMaxConnections();
    values.dedicatedServer = m_IsDedicatedServer;
    values.passwordProtected = manager->IsPasswordProtected();
    // Zeroed, so that each address text is padded with NULs to its full length, as AddressColumn
    // expects.
    char ips[kMaxLocalIPs][kLocalIPLength] = {};
    const int count = GetIPs(ips);
    values.addresses = MasterServerHostRow::AddressColumn(ips, count);
    values.port = manager->GetPort();
    values.comment = comment;
    if (!MasterServerHostRow::PopulateUpdate(m_HostRow, values))
        return false;
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    return true;
}

// False does not mean failure: an attempt has normally been started, and the caller should return
// and leave the rest to the accepted-connection packet.
bool MasterServerInterface::CheckServerConnection()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    // The question is asked of the manager's peer, not the query peer, so a connection opened for
    // host lists does not count here.
    if (MasterServerPeerConnected(manager->GetPeer(), m_MasterServerAddress))
        return true;
    ServerConnect();
    return false;
}

void MasterServerInterface::ServerConnect()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    ResolveMasterServerAddress();
    if (!MasterServerConnectPeer(manager->GetPeer(), m_MasterServerAddress))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -5);
    }
    MasterServerInfo(Format("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
                            (int)m_MasterServerAddress.port));
    // Holds back RegisterHost and the refresh timer until the outcome is known. An accepted
    // connection clears it and sends the registration, a failed one clears it through
    // ResetHostState.
    m_PendingRegister = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer() != nullptr)
    {
        RakPeerInterface* peer = manager->GetPeer();
        // The removal needs the game type, the row identifier and an attached client, so it comes
        // before the detaching and clearing below.
        if (MasterServerPeerConnected(peer, m_MasterServerAddress) && m_RegisterClient->GetPeer() == peer)
            m_RegisterClient->RemoveRow(m_ProtocolBytes, m_GameType, nullptr, (uint32_t)m_RowID, m_MasterServerAddress, false);
        if (manager->IsServer() && m_RegisterClient->GetPeer() == peer)
            peer->DetachPlugin(m_RegisterClient);
    }
    // Back to "no identifier", so a later registration cannot be mistaken for an update of the
    // removed row.
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
    // A registration waiting for a connection the manager has just closed
    // would otherwise hold back every later registration.
    m_PendingRegister = false;
}

// ---------------------------------------------------------------------------
// Host lists.

bool MasterServerInterface::IsQueryPeerConnected()
{
    return MasterServerPeerConnected(m_Peer, m_MasterServerAddress);
}

// Repeats the query for the stored type, which a registration or an earlier query has set. After
// UnregisterHost the type is empty and the call ends with the empty-type error.
void MasterServerInterface::QueryHostList()
{
    QueryHostList(m_GameType);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Renewed before anything else, even for a query that is then dropped. NetworkUpdate measures
    // idle time from here and would otherwise shut down a peer that has just been started for this
    // query.
    m_LastQueryTime = NetworkManager::WallClockSeconds();
    // Only one query can wait for a connection; a second one is dropped together with its game
    // type.
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Besides being the table asked for, the stored type is passed to ReadHostList when the reply
    // comes in, and host updates use it too.
    m_GameType = gameType;
    if (IsQueryPeerConnected())
    {
        m_QueryClient.QueryTable(m_ProtocolBytes, m_GameType, nullptr, std::vector<std::string>(), m_MasterServerAddress, false);
        return;
    }
    ClientConnect();
    m_PendingQuery = true;
}

// Brings the query peer up as far as needed: resolve, start, attach the client, connect. Startup
// and attaching are skipped when already done, so it can be called again after Disconnect or after
// the idle shutdown.
void MasterServerInterface::ClientConnect()
{
    if (m_Peer == nullptr)
        return;
    ResolveMasterServerAddress();
    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system choose a free local port, so the query peer does not compete with
        // a game server for a fixed one. The peer is started for a single connection, the master
        // server.
        SocketDescriptor any(0, nullptr);
        if (!m_Peer->Startup(1, 30, &any, 1, -99999))
        {
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -2);
            return;
        }
    }
    if (m_QueryClient.GetPeer() != m_Peer)
        m_Peer->AttachPlugin(&m_QueryClient);
    if (MasterServerConnectPeer(m_Peer, m_MasterServerAddress))
        return;
    // Tells a full peer from other refusals: with one connection allowed, an existing connection
    // already reaches the limit. This case is only logged, while the one below also notifies the
    // network views.
    if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
    {
        ErrorString("Internal error while connecting to master server. Too many connected peers.");
        return;
    }
    ErrorString("Internal error while attempting to connect to master server.");
    SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -3);
}

void MasterServerInterface::Disconnect()
{
    // A query waiting for the connection that is closed here would otherwise
    // hold back every later query.
    m_PendingQuery = false;
    if (m_Peer == nullptr)
        return;
    // Waits up to 200 ms for outgoing messages, so that the master server can still be told of the
    // disconnection.
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
    m_Peer->DetachPlugin(&m_QueryClient);
}

// ---------------------------------------------------------------------------
// The frame.

void MasterServerInterface::NetworkUpdate()
{
    // Without a query peer the host refresh below is skipped as well, although it uses the
    // manager's peer.
    if (m_Peer == nullptr)
        return;
    // One time value serves both timers. At the default rate of 10, a row sent at 100.0 becomes
    // due once the clock is past 110.0; a rate of 0 or less turns refreshing off. A pending
    // registration blocks it, since SendHostUpdate would start another connection attempt.
    const double now = NetworkManager::WallClockSeconds();
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdate > (double)m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegister)
        SendHostUpdate();

    // A peer that was never started or is already shut down has no packets to deliver and needs no
    // idle check.
    if (!m_Peer->IsActive())
        return;
    // Closes the peer once more than 20 seconds have passed since the last QueryHostList call. A
    // registered host, or one waiting to register, keeps it open.
    if (!m_Registered && !m_PendingRegister && now - m_LastQueryTime > kMasterServerQueryIdleSeconds)
    {
        m_Peer->Shutdown(50, 0, LOW_PRIORITY);
        m_PendingQuery = false;
    }
    // The shut-down peer still hands over what arrived before.
    while (Packet* packet = m_Peer->Receive())
    {
        // The packet belongs to the peer, so it is handed back after processing and ProcessPacket
        // must not keep pointers into it.
        ProcessPacket(packet);
        m_Peer->DeallocatePacket(packet);
    }
}

// Puts the state back to the constructor's starting values, so a later run does not inherit names,
// flags or a redirected address. The query peer is only shut down, not destroyed, and
// ClientConnect can start it again.
void MasterServerInterface::NetworkOnApplicationQuit()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(100, 0, LOW_PRIORITY);
    m_HostList.clear();
    m_MasterServerAddress = MasterServerDefaultAddress();
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_RowID = -1;
    m_UpdateRate = 10;
    m_IsDedicatedServer = false;
}

// ---------------------------------------------------------------------------
// Packets.

void MasterServerInterface::ProcessPacket(Packet* packet)
{
    // The message identifier is the first byte, so an empty packet cannot be classified and is
    // ignored.
    if (packet == nullptr || packet->data == nullptr || packet->length == 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    // True only with a manager present, which is why the server branch of the redirect case uses
    // the manager without another check.
    const bool server = manager != nullptr && manager->IsServer();
    const std::string sender = packet->systemAddress.ToString(true);
    const unsigned char id = packet->data[0];
    // A handled message returns. A break, used for unknown identifiers and for messages that fail
    // to parse, falls through to the error at the end.
    switch (id)
    {
        case ID_CONNECTION_REQUEST_ACCEPTED:
            MasterServerInfo(Format("Connected to master server at %s", sender.c_str()));
            if (m_PendingRegister)
            {
                // Cleared before sending: SendRegistration may find the peer unconnected and set
                // the flag again through ServerConnect, and clearing it afterwards would lose
                // that.
                m_PendingRegister = false;
                // The registration a connection waited for is not held back by
                // the 2-second guard against repeated calls: a reconnect soon
                // after an update would otherwise drop the host for good.
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                SendRegistration(type, name, comment);
            }
            if (m_PendingQuery)
            {
                // Must be cleared first, because QueryHostList returns at once while a query is
                // pending.
                m_PendingQuery = false;
                // A copy, since the parameter is a reference and the callee assigns m_GameType.
                const std::string type = m_GameType;
                QueryHostList(type);
            }
            return;
        case ID_CONNECTION_ATTEMPT_FAILED:
            ErrorString(Format("Failed to connect to master server at %s", sender.c_str()));
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, ID_CONNECTION_ATTEMPT_FAILED);
            // Ends the wait for the connection, so that RegisterHost is accepted again.
            ResetHostState();
            return;
        case ID_ALREADY_CONNECTED:
            ErrorString("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
                        "disconnection.");
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, ID_ALREADY_CONNECTED);
            // No accepted-connection packet will follow, so a waiting query is given up here and a
            // new one may be made.
            m_PendingQuery = false;
            return;
        case ID_DISCONNECTION_NOTIFICATION:
            MasterServerInfo("Disconnected from master server");
            SendToAllNetworkViews(kDisconnectedFromMasterServer, ID_DISCONNECTION_NOTIFICATION);
            m_PendingQuery = false;
            return;
        case ID_CONNECTION_LOST:
            if (server)
            {
                MasterServerInfo("Lost connection to master server, reconnecting and resending host info");
                // Comes before SendHostUpdate, which goes through ServerConnect and sets the
                // pending flag; the reverse order would wipe that flag, and the accepted
                // connection would not send the host again.
                ResetHostState();
                SendHostUpdate();
                return;
            }
            ErrorString("Connection with master server lost");
            SendToAllNetworkViews(kDisconnectedFromMasterServer, ID_CONNECTION_LOST);
            m_PendingQuery = false;
            return;
        case ID_CONNECTION_BANNED:
            ErrorString("Temporarily banned from the master server");
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, ID_CONNECTION_BANNED);
            return;
        case MasterServerMessages::kQueryReply:
            MasterServerInfo("Incoming host list query response from master server.");
            // Fills the list that PollHostList copies out, so it has to be complete before the
            // event below tells scripts to fetch it.
            MasterServerMessages::ReadHostList(packet->data, packet->length, m_GameType, m_HostList);
            SendToAllNetworkViews(kMasterServerEvent, kMasterEventHostList);
            return;
        case MasterServerMessages::kUnknownTable:
            ErrorString("Unkown game type");
            return;
        case MasterServerMessages::kIncorrectPassword:
            ErrorString("Incorrect master server password");
            return;
        case MasterServerMessages::kRowIdentifier:
        {
            uint32_t rowId = 0;
            if (!MasterServerMessages::ReadRowIdentifier(packet->data, packet->length, rowId))
                break;
            MasterServerInfo(Format("Received identifier %u from master server", rowId));
            SendToAllNetworkViews(kMasterServerEvent, kMasterEventIdentifier);
            // Later calls of SendHostUpdate use it to refresh this row instead of adding another.
            m_RowID = (int)rowId;
            return;
        }
        case MasterServerMessages::kRedirect:
        {
            SystemAddress master, facilitator;
            if (!MasterServerMessages::ReadRedirect(packet->data, packet->length, master, facilitator))
                break;
            if (manager != nullptr)
            {
                manager->SwapFacilitatorID(facilitator);
                // Handed over while m_MasterServerAddress still holds the old server.
                manager->SetOldMasterServerAddress(m_MasterServerAddress);
            }
            // Kept because the member is overwritten on the next line and the server branch still
            // has to close the old connection.
            const SystemAddress old = m_MasterServerAddress;
            m_MasterServerAddress = master;
            ResetHostState();
            if (server)
            {
                manager->GetPeer()->CloseConnection(old, true, 0, LOW_PRIORITY);
                MasterServerLog(Format("Redirecting master server host updates to %s", master.ToString(true).c_str()));
                MasterServerLog(Format("Changing facilitator location to %s", facilitator.ToString(true).c_str()));
                // The manager's peer is not yet connected to the new address, so this normally
                // starts a connection, and its acceptance sends a full registration.
                SendHostUpdate();
                return;
            }
            MasterServerLog(Format("Redirecting master server host list queries to %s", master.ToString(true).c_str()));
            MasterServerLog(Format("Changing facilitator location to %s", facilitator.ToString(true).c_str()));
            if (m_Peer != nullptr)
            {
                // The query peer allows one connection, so the old one has to go before the new
                // master server can be reached; ClientConnect starts the peer again.
                m_Peer->Shutdown(200, 0, LOW_PRIORITY);
                m_Peer->DetachPlugin(&m_QueryClient);
            }
            // A query left pending would make the QueryHostList call below return without
            // connecting.
            m_PendingQuery = false;
            const std::string type = m_GameType;
            QueryHostList(type);
            return;
        }
        case MasterServerMessages::kLogMessage:
        {
            std::string text;
            if (!MasterServerMessages::ReadLogMessage(packet->data, packet->length, text))
                break;
            if (!text.empty())
                MasterServerLog(Format("Message from master server: %s", text.c_str()));
            return;
        }
        default:
            break;
    }
    ErrorString(Format("Unknown message from master server (%s) %d", sender.c_str(), (int)id));
}

// Goes through the kept look-up; callers that may run without an interface use this form and test
// for null.
MasterServerInterface* GetMasterServerInterfacePtr()
{
    return s_MasterServerLookUp.Get();
}

// For callers that know the interface exists: a missing one trips the assertion rather than being
// reported.
MasterServerInterface& GetMasterServerInterface()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    DebugAssert(master != nullptr);
    return *master;
}

IMPLEMENT_OBJECT_CLASS(MasterServerInterface, MasterServerInterface)
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)
