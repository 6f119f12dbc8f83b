#pragma once
// The client of the master server, the directory of running game servers
// (class 155, manager-context slot 14). A server registers its host row and
// keeps it fresh over the network manager's peer; host-list queries go over a
// peer of this class's own, shut down after 20 s without use. The player
// loop's network step calls NetworkUpdate after the network manager's.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"
#include "Runtime/Objects/GameManager.h"

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    /// Test seam: the query peer the next interface is built with (null: the real one).
    typedef RakPeerInterface* (*PeerFactory)();
    static void SetPeerFactory(PeerFactory factory);
    /// The host looked up when the master server's address is unset; empty
    /// by default, so nothing is looked up until a script sets an address.
    static void SetDefaultHostName(const char* host);
    static const char* GetDefaultHostName();

    void MainThreadCleanup() override;
    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    // Registration, over the network manager's peer.
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void SendHostUpdate();
    /// Refills the host row from the manager; false (nothing changed) when all cells are equal.
    bool PopulateUpdate(const std::string& gameName, const std::string& comment);

    // Host lists, over the query peer.
    void QueryHostList();
    void QueryHostList(const std::string& gameType);
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }

    /// One packet from the master server, from either peer.
    void ProcessPacket(Packet* packet);
    /// Shuts the query peer down and detaches its database client.
    void Disconnect();

    void ClientConnect();
    void ServerConnect();
    /// True when the manager's peer is connected to the master server;
    /// otherwise starts a connection (ServerConnect) and answers false.
    bool CheckServerConnection();
    void ResetHostState()
    {
        m_PendingRegister = false;
        m_Registered = false;
    }
    void ResolveMasterServerAddress();

    SystemAddress& GetMasterServerAddress() { return m_MasterServerAddress; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int rate) { m_UpdateRate = rate; }
    bool GetDedicatedServer() const { return m_IsDedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegister; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    const std::vector<DatabaseCellUpdate>& GetHostRow() const { return m_HostRow; }
    RakPeerInterface* GetQueryPeer() { return m_Peer; }

private:
    bool IsQueryPeerConnected();
    /// RegisterHost's steps after the 2-second guard.
    void SendRegistration(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendRowUpdate(bool withRowId);
    void ProcessRedirect(Packet* packet);

    RakPeerInterface* m_Peer;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient* m_RegisterClient;
    bool m_PendingRegister;
    bool m_PendingQuery;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID;
    bool m_Registered;
    double m_LastHostUpdate;
    SystemAddress m_MasterServerAddress;
    unsigned char m_ProtocolBytes[3];
    int m_UpdateRate;
    bool m_IsDedicatedServer;
    double m_LastQueryTime;
    std::vector<DatabaseCellUpdate> m_HostRow;
};

MasterServerInterface& GetMasterServerInterface();
MasterServerInterface* GetMasterServerInterfacePtr();
