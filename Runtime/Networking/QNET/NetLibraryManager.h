#pragma once

// The front of the transport: the hosts' main-thread faces addressed by host
// id, the packet buffer buses they share, the reactor that runs them, broadcast
// discovery and the library-wide statistics.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Networking/QNET/CommunicationBus.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETStates.h"
#include "Runtime/Settings/ModuleInterfaces.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

namespace QNET
{
class Reactor;
class VirtualUserHost;
class VirtualWsUserHost;
class LocalBroadcastDiscoveryHost;

/// Where a host stands with the reactor (kept in its lifecycle word).
enum VirtualUserHostState : uint32_t
{
    kHostUnknownToReactor = 0,
    kHostAddOrdered = 1,
    kHostRemoveOrdered = 2,
    kHostActive = 3,
};

/// Host id that always names the WebSocket host.
const int32_t kWsHostId = 65534;
const int32_t kMaxHosts = 16;
const uint32_t kMaxMessageSize = 65527;
const int kMaxBroadcastAddresses = 16;

/// The broadcast addresses every later manager reads instead of the machine's
/// (tests give loopback); a null list goes back to the machine's.
void SetBroadcastAddressesForTests(const in_addr* addresses, int count);

class NetLibraryManager : public INetwork
{
public:
    NetLibraryManager();
    explicit NetLibraryManager(const QNETGlobalProfile& profile);
    ~NetLibraryManager() override;
    NetLibraryManager(const NetLibraryManager&) = delete;
    NetLibraryManager& operator=(const NetLibraryManager&) = delete;

    const GlobalConfig& GetGlobalConfig() const { return m_GlobalConfig; }
    CommunicationBuses& GetCommunicationBuses() { return *m_Buses; }
    Reactor& GetReactor() { return *m_Reactor; }

    void NetworkInitialize();
    void NetworkCleanup() { m_Initialized = false; }
    bool IsInitialized() const { return m_Initialized; }
    void ResetStatistic();
    void ClearCurrentPacketCount();
    /// One reactor cycle on the calling thread.
    void Update();

    // ---- hosts ----
    bool CheckHost(int32_t hostId) const;
    /// The new host's id, or -1. A null topology is refused with "topology is not defined".
    int32_t AddHost(const QNETHostTopology* topology, const char* address, uint16_t port, int32_t minTimeout,
                    int32_t maxTimeout);
    /// The WebSocket host (at most one), id 65534; -1 when it cannot be made.
    int32_t AddWsHost(const QNETHostTopology* topology, const char* address, uint16_t port);
    bool RemoveHost(int32_t hostId);
    /// Takes one finished order from the reactor and hands on waiting orders; false when the reactor is idle.
    bool DispatchHosts();
    /// The main-thread face of a host, or null.
    VirtualUserHost* GetHost(int32_t hostId) const;
    /// The WebSocket host, null without one.
    VirtualWsUserHost* GetWsHost() const { return m_WsHost; }

    // ---- connections and messages ----
    uint16_t Connect(int32_t hostId, const char* address, uint16_t port, uint16_t exceptionConnectionId,
                     NetworkError& error);
    uint16_t ConnectSockAddr(int32_t hostId, const sockaddr* address, uint32_t length,
                             uint16_t exceptionConnectionId, NetworkError& error);
    uint16_t ConnectWithSimulator(int32_t hostId, const char* address, uint16_t port, uint16_t exceptionConnectionId,
                                  NetworkError& error);
    bool Disconnect(int32_t hostId, uint16_t connectionId, NetworkError& error);
    bool Send(int32_t hostId, uint16_t connectionId, uint8_t channelId, const uint8_t* buffer, uint32_t size,
              NetworkError& error);
    bool StartSendMulticast(int32_t hostId, uint8_t channelId, const uint8_t* buffer, uint32_t size,
                            NetworkError& error);
    bool SendMulticast(int32_t hostId, uint16_t connectionId, NetworkError& error);
    bool FinishSendMulticast(int32_t hostId, NetworkError& error);
    /// The next event of any active host, hosts taking turns.
    NetworkEventType PopData(int32_t& hostId, uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                             uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error);
    NetworkEventType PopDataFromHost(int32_t hostId, uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                     uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error);

    // ---- broadcast discovery ----
    bool StartBroadcastDiscovery(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version,
                                 int32_t subversion, const uint8_t* buffer, uint32_t size, uint32_t interval,
                                 NetworkError& error);
    void StopBroadcastDiscovery();
    bool IsBroadcastDiscoveryRunning() const;
    void SetBroadcastCredentials(int32_t hostId, uint32_t key, uint32_t version, uint32_t subversion,
                                 NetworkError& error);
    void GetBroadcastConnectionInfo(int32_t hostId, char* address, uint32_t capacity, int& port,
                                    NetworkError& error);
    void GetBroadcastConnectionMessage(int32_t hostId, uint8_t* buffer, uint32_t size, int& receivedSize,
                                       NetworkError& error);

    // ---- relay ----
    void ConnectAsNetworkHost(int32_t hostId, const char* relayAddress, uint16_t relayPort, uint64_t networkId,
                              uint64_t sourceId, uint16_t nodeId, NetworkError& error);
    uint16_t ConnectToNetworkPeer(int32_t hostId, const char* relayAddress, uint16_t relayPort,
                                  uint16_t exceptionConnectionId, uint16_t relaySlotId, uint64_t networkId,
                                  uint64_t sourceId, uint16_t nodeId, uint32_t bytesPerSecond,
                                  float bucketSizeFactor, NetworkError& error);
    void DisconnectNetworkHost(int32_t hostId, NetworkError& error);
    NetworkEventType PopRelayHostData(int32_t hostId, NetworkError& error);

    // ---- statistics and time ----
    uint32_t GetNetworkLostPacketNum(int32_t hostId, uint16_t connectionId, NetworkError& error);
    uint32_t GetCurrentRtt(int32_t hostId, uint16_t connectionId, NetworkError& error);
    uint32_t GetPacketSentRate(int32_t hostId, uint16_t connectionId, NetworkError& error);
    uint32_t GetPacketReceivedRate(int32_t hostId, uint16_t connectionId, NetworkError& error);
    uint32_t GetRemotePacketReceivedRate(int32_t hostId, uint16_t connectionId, NetworkError& error);
    uint32_t GetRemoteDelayTimeMS(int32_t hostId, uint16_t connectionId, uint32_t remoteTime, NetworkError& error);
    void GetConnectionInfo(int32_t hostId, uint16_t connectionId, char* address, uint32_t capacity, int& port,
                           uint64_t& networkId, uint16_t& nodeId, NetworkError& error);

    uint32_t GetCurrentIncomingMessageAmount() const { return m_IncomingMessageTotal.load(std::memory_order_relaxed); }
    uint32_t GetCurrentOutgoingMessageAmount() const { return m_OutgoingMessageTotal.load(std::memory_order_relaxed); }
    /// Reactor thread.
    void AddIncomingMessages(uint32_t count)
    {
        if (count != 0)
            m_IncomingMessageTotal.fetch_add(count, std::memory_order_relaxed);
    }
    void AddOutgoingMessage() { m_OutgoingMessageTotal.fetch_add(1, std::memory_order_relaxed); }
    void SetPacketStat(uint16_t direction, uint16_t index, uint32_t value, uint32_t unused);
    uint32_t GetCurrentPacketCountIncoming(uint16_t index) const { return index < kStatCount ? m_Incoming[index] : 0; }
    uint32_t GetCurrentPacketCountOutgoing(uint16_t index) const { return index < kStatCount ? m_Outgoing[index] : 0; }
    uint32_t GetNetIOTimeuS() const;
    uint32_t GetNetworkTimestamp() const;

    /// Messages delivered to the main thread by every host.
    std::atomic<uint32_t> m_IncomingMessageTotal{0};
    /// Messages the main thread queued successfully on every host.
    std::atomic<uint32_t> m_OutgoingMessageTotal{0};

private:
    static const uint16_t kStatCount = 255;

    void Construct();
    /// The host with that id when it passes CheckHost; else null with WrongHost.
    VirtualUserHost* CheckedHost(int32_t hostId, NetworkError& error) const;
    void DestroyHost(VirtualUserHost* host);
    static void Unlink(std::vector<VirtualUserHost*>& list, VirtualUserHost* host);
    bool SizeRefused(uint32_t size, NetworkError& error) const;

    bool m_Initialized = true;
    GlobalConfig m_GlobalConfig;
    std::unique_ptr<CommunicationBuses> m_Buses;
    dynamic_array<VirtualUserHost*> m_Hosts{kMemDynamicArray};
    VirtualWsUserHost* m_WsHost = nullptr;
    std::vector<VirtualUserHost*> m_WaitingToAdd;
    std::vector<VirtualUserHost*> m_WaitingToRemove;
    std::vector<VirtualUserHost*> m_Active;
    std::unique_ptr<Reactor> m_Reactor;
    /// Index into the active list at which the next PopData starts.
    size_t m_PollingPosition = 0;
    uint32_t m_Incoming[kStatCount] = {};
    uint32_t m_Outgoing[kStatCount] = {};
    in_addr m_BroadcastAddresses[kMaxBroadcastAddresses] = {};
    int m_BroadcastAddressCount = 0;
    std::unique_ptr<LocalBroadcastDiscoveryHost> m_Broadcast;
};
}
