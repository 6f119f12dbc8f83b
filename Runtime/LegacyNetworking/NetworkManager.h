#pragma once
// The centre of the legacy multiplayer layer (class 149, manager-context
// slot 13): one peer through which the game runs as a server or a client,
// the table of connected players, the lists of network views, the buffer of
// RPCs kept for late joiners and the allocator of view ids. The player loop's
// network step calls NetworkUpdate once per frame.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/PluginInterface.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/NetworkViewIDAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class ConnectionTester;
class MessageIdentifier;

/// One remote peer: every client on a server, the server on a client.
struct PlayerTable
{
    int playerIndex = -1;
    int initIndex = 0;
    SystemAddress address;
    uint32_t receivingGroups = 0xFFFFFFFFu;
    uint32_t sendingGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    std::string guidText;
};

/// An RPC the server replays to players who join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int sender = -1;
    uint32_t group = 0;
    BitStream parameters;
};

enum NetworkPeerType
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

/// The manager's own message ids (first byte, or the byte after a timestamp).
enum NetworkMessageIDs
{
    ID_STATE_UPDATE = 127,
    ID_STATE_INITIAL = 128,
    ID_CLIENT_INIT = 129,
    ID_REMOVE_RPCS = 130,
    ID_REQUEST_CLIENT_INIT = 131,
    ID_PROXY_INIT_MESSAGE = 132,
    ID_PROXY_CLIENT_MESSAGE = 133,
    ID_PROXY_SERVER_MESSAGE = 134,
    ID_PROXY_MESSAGE = 135,
    ID_PROXY_SERVER_INIT = 136,
};

namespace Orvel
{
class GameObject;
}

/// Orders asset GUIDs by their four words as unsigned numbers, first word first.
struct NetworkGUIDWordsLess
{
    bool operator()(const OrvelGUID& a, const OrvelGUID& b) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkManager() override;

    static void InitializeClass();
    static void CleanupClass();

    /// Test seam: the peer the next manager is built with (null: the real one).
    typedef RakPeerInterface* (*PeerFactory)();
    static void SetPeerFactory(PeerFactory factory);
    /// Test seam: the wall clock, in whole seconds, of the list-connect limit.
    typedef double (*WallClock)();
    static void SetWallClock(WallClock clock);
    /// The wall clock in seconds (the seam's when set), for every rule of the layer counted in seconds.
    static double WallClockSeconds();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void MainThreadCleanup() override;

    /// The prefabs that may be network-instantiated, by asset GUID, and the
    /// reverse map (prefab instance ID to GUID) rebuilt from it.
    typedef std::map<OrvelGUID, PPtr<Orvel::GameObject>, NetworkGUIDWordsLess> AssetToPrefab;
    typedef std::map<int, OrvelGUID> PrefabToAsset;
    void SetAssetToPrefab(const AssetToPrefab& map);
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    const PrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }
    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    // Hosting and connecting; results are connection error codes.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& ip, int remotePort, int listenPort, const std::string& password);
    int Connect(const std::vector<std::string>& ips, int remotePort, int listenPort, const std::string& password);
    /// A server known by its GUID, reached by punch-through with the facilitator's help.
    int Connect(const RakNetGUID& guid, int listenPort, const std::string& password);
    void Disconnect(int blockDuration, bool resetPassword = true);
    void CloseConnection(int player, bool sendDisconnectionNotification);
    void InitializeSecurity();
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword();
    bool IsPasswordProtected();
    void SetMaxConnections(int n);
    int GetMaxConnections() const { return m_MaxConnections; }
    /// Runs ping on the ping thread (one at a time; later ones wait their turn).
    void PingWrapper(Ping* ping);
    PingQueue& GetPingQueue() { return m_PingQueue; }

    // State and queries.
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionCount() const { return (int)m_Players.size(); }
    void GetConnections(int* out) const;
    void SetMessageQueueRunning(bool run) { m_MessageQueueRunning = run; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    double GetTime() const;
    RakNetTime GetTimestamp() const;
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    RakPeerInterface* GetPeer() { return m_Peer; }
    SystemAddress GetPlayerAddress() const;
    SystemAddress GetSystemAddressFromIndex(int player) const;
    int GetIndexFromSystemAddress(const SystemAddress& address) const;
    void RegisterRPC(const char* name, RPCFunction function);
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }

    std::string GetIPAddress() const;
    std::string GetIPAddress(int player) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetPort() const;
    int GetPort(int player) const;
    std::string GetGUID() const;
    std::string GetGUID(int player) const;
    int GetLastPing(int player) const;
    int GetAveragePing(int player) const;
    std::string GetStats(int i);
    void SetSimulation(int simulation);

    // Packets.
    void ProcessPacket(unsigned char id);
    void MsgClientInit();
    void MsgNewConnection(const SystemAddress& relayedAddress);
    void MsgRemoveRPCs();
    void MsgRelayed();

    // Players and groups.
    PlayerTable* GetPlayerEntry(const SystemAddress& address);
    PlayerTable* GetPlayerEntry(int player);
    std::vector<PlayerTable> GetPlayerAddresses() const { return m_Players; }
    int GetValidInitIndex();
    int GetInitIndexSize() const { return (int)m_UsedInitIndices.size(); }
    void MsgClientDidDisconnect(const SystemAddress& address);
    void MsgClientDidDisconnect();
    void ClientConnectionDisconnected(int reason);
    bool MaySend(int group) const;
    bool MaySendToPlayer(const SystemAddress& address, int group);
    bool MayReceiveFromPlayer(const SystemAddress& address, int group);
    void SetSendingGroupEnabled(int group, bool enabled);
    void SetSendingGroupEnabled(int player, int group, bool enabled);
    void SetReceivingGroupEnabled(int player, int group, bool enabled);

    // RPC routing and the buffer.
    void PerformRPC(const std::string& name, int mode, BitStream& parameters, const NetworkViewID& viewID, uint32_t group);
    void PerformRPCSpecificTarget(const char* name, PlayerTable* target, BitStream& parameters, uint32_t group);
    void BroadcastRPC(const char* name, const BitStream* parameters, PacketPriority priority, const SystemAddress& exclude,
                      RakNetTime* timestamp, uint32_t group);
    void PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, RakNetTime timestamp,
                           const SystemAddress& sender, BitStream& parameters);
    void PerformRPCRelaySpecific(const char* name, BitStream& parameters, int player);
    void AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group, const BitStream& parameters);
    void SendRPCBuffer(PlayerTable& player);
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::list<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

    // State updates and views.
    void MsgStateUpdate(const SystemAddress& sender);
    void AddNetworkView(NetworkViewListNode& node) { m_SyncViews.PushBack(node); }
    void AddNonSyncNetworkView(NetworkViewListNode& node) { m_NonSyncViews.PushBack(node); }
    void AddAllNetworkView(NetworkViewListNode& node) { m_AllViews.PushBack(node); }
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    NetworkViewID NetworkViewToViewID(const NetworkView* view) const;

    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    /// Also the allocator's minimum of free ids.
    void SetMinimumAllocatableViewIDs(int n);
    /// A fresh view id; a client first asks the server for the batches it
    /// lacks, a server feeds itself. The zero id (with an error) when none is free.
    NetworkViewID AllocateViewID();
    /// The internal RPCs of view-id batches: a client's request on the server,
    /// the server's answer (a 32-bit batch index) on the client.
    void ReceiveViewIDBatchRequest(const SystemAddress& sender);
    void ReceiveViewIDBatch(BitStream& parameters, const SystemAddress& sender);
    /// The largest scene id number among all views plus 1 (1 when there is none).
    NetworkViewID AllocateSceneViewID();
    /// id itself when it is a scene id other than 0 that no other managed view
    /// carries; otherwise a new scene id, with a log line.
    NetworkViewID ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id);
    /// The player owning an id (its batch's owner).
    int GetNetworkViewIDOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    bool WasViewIdAllocatedByMe(const NetworkViewID& id) const { return GetNetworkViewIDOwner(id) == m_PlayerID; }
    bool WasViewIdAllocatedByPlayer(const NetworkViewID& id, int player) const { return GetNetworkViewIDOwner(id) == player; }
    bool GetUseProxy() const { return m_UseProxy; }
    bool GetUseNat() const { return m_DoNAT; }
    /// Attaches or detaches the punch-through plug-in on the game peer when the value changes.
    void SetUseNat(bool useNat);
    /// The facilitator, looked up first (when unset) if resolve is set.
    SystemAddress& GetFacilitatorAddress(bool resolve);
    void ResolveFacilitatorAddress();
    void ResolveProxyAddress();
    void ResolveConnTesterAddress();
    SystemAddress& GetProxyAddress() { return m_ProxyAddress; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const SystemAddress& GetConnTesterAddress() const { return m_ConnTesterAddress; }
    /// A new tester address: the tester (made when there is none) starts over, the stored result is -1.
    void SetConnTesterAddress(const SystemAddress& address);
    /// The stored result unless forceTest or there is none; else a test is (re)started.
    int TestConnection(bool natTest, bool forceTest);
    ConnectionTester* GetConnectionTester() { return m_ConnTester; }
    /// The host names an unset facilitator, proxy or tester address is looked up
    /// from; empty by default, so nothing is looked up unless a script or a test
    /// sets an address.
    static void SetServiceHostNames(const char* facilitator, const char* proxy, const char* tester);
    /// The master server moved this peer to another facilitator: the old
    /// connection is closed and the new facilitator is used from now on.
    void SwapFacilitatorID(const SystemAddress& newFacilitator);
    /// Disconnection notices from the master server this peer was moved away from are ignored on a server.
    void SetOldMasterServerAddress(const SystemAddress& address) { m_OldMasterServerAddress = address; }
    const SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }

    // Logging gated by the debug level: errors and warnings always, info from 1, log from 2.
    void NetworkError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkWarning(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    float m_Sendrate;
    int m_DebugLevel;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;

private:
    void ResetServiceAddresses();
    void DestroyConnectionTester();
    /// The tester's connection to this server (17 from its address): the public-address test passed.
    void TesterConnectedBack();
    /// Asks the game peer to connect to the facilitator; false when it refuses.
    bool ConnectToFacilitator();
    /// 14 from the facilitator (registered server, or a client about to punch through).
    void FacilitatorConnected();
    /// 19 or 20 from the facilitator on a server: it connects again.
    void FacilitatorLost();
    /// The punch-through results 69, 71, 73 and 74.
    void ProcessNatEvent(unsigned char id);
    /// Connects the game peer to the relay proxy with its password; errorFormat names the proxy on refusal.
    bool ConnectToProxy(const char* errorFormat);
    int ConnectThroughProxy(const char* ip, unsigned short port, const std::string& password);
    /// 14 from the proxy: a server asks for its relay port, a client for its server (132).
    void ProxyConnected();
    /// The proxy's answer to a server (136): its version and the relay port.
    void MsgProxyServerInit();
    void RebuildPrefabToAsset();
    void ConnectStep(const std::string& ip, int remotePort, const std::string& password, int& result);
    int ConnectionStep(const char* ip, unsigned short port, const std::string& password);
    void ProcessConnectionEvent(unsigned char id);
    void ProcessDisconnection(unsigned char id);
    void SendClientInit(const SystemAddress& target, PlayerTable& player, bool relayed);
    bool SendRPCTo(const char* name, const BitStream* parameters, PacketPriority priority, const SystemAddress& target,
                   RakNetTime* timestamp, unsigned char relayType, const SystemAddress& relayTarget);

    RakPeerInterface* m_Peer;
    int m_PeerType;
    int m_PlayerID;
    int m_HighestPlayerID;
    SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    RakNetGUID m_ServerGUID;
    bool m_MessageQueueRunning;
    Packet* m_Packet;
    BitStream m_BitStream;
    float m_LastSendTime;
    int m_LevelPrefix;
    std::vector<PlayerTable> m_Players;
    std::vector<bool> m_UsedInitIndices;
    NetworkViewList m_SyncViews;
    NetworkViewList m_NonSyncViews;
    NetworkViewList m_AllViews;
    std::list<BufferedRPC> m_RPCBuffer;
    uint32_t m_SendingEnabled;
    NetworkViewIDAllocator m_ViewIDAllocator;
    int m_MinimumAllocatableViewIDs;
    int m_MaxConnections;
    bool m_DoNAT;
    bool m_UseProxy;
    SystemAddress m_ProxyAddress;
    SystemAddress m_FacilitatorAddress;
    SystemAddress m_OldFacilitatorAddress;
    SystemAddress m_OldMasterServerAddress;
    SystemAddress m_ConnTesterAddress;
    NatPunchthroughClient m_NatPunchthrough;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort;
    ConnectionTester* m_ConnTester;
    int m_ConnTesterStatus;
    bool m_ConnectingAfterPing;
    double m_PingConnectTimestamp;
    PingQueue m_PingQueue;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();

/// Sends an engine message to every object (scripts receive it under its
/// script name); the second form carries an integer (type 100000).
void SendToAllNetworkViews(const MessageIdentifier& message);
void SendToAllNetworkViews(const MessageIdentifier& message, int data);
/// Test seam: observes every message sent through SendToAllNetworkViews
/// (hasData false for the form without an integer).
typedef void (*NetworkMessageObserver)(const MessageIdentifier& message, bool hasData, int data);
void SetNetworkMessageObserver(NetworkMessageObserver observer);
