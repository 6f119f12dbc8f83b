#pragma once
// The real peer: ENet under one service thread. ENet gives the connections,
// reliable ordered and unreliable sequenced delivery, round-trip times,
// keep-alives, time-outs and disconnect codes; this class adds our own
// handshake (password, GUID, the address the server sees), unconnected ping
// and pong as raw datagrams on the host's socket, and RPCs by name.
//
// Threads: the service thread runs ENet and appends received packets to the
// queue; the main thread's calls take the same mutex for ENet and the queue.
// RPC handlers and plug-ins run on the caller's thread without the mutex.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/RakNet/RakPeerInterface.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

class RakPeer : public RakPeerInterface
{
public:
    RakPeer();
    ~RakPeer() override;

    bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                 unsigned int socketDescriptorCount, int threadPriority) override;
    void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY) override;
    bool IsActive() const override;
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override;
    unsigned short GetMaximumIncomingConnections() const override;
    unsigned short GetMaximumNumberOfPeers() const override;
    unsigned short NumberOfConnections() const override;
    bool IsConnected(const SystemAddress& address, bool includeInProgress = false, bool includeDisconnecting = false) override;

    bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                 unsigned int connectionSocketIndex = 0, unsigned int sendConnectionAttemptCount = 12,
                 unsigned int timeBetweenSendConnectionAttemptsMS = 500, RakNetTime timeoutTime = 0) override;
    void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY) override;

    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override;
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) override;
    bool InitializeSecurity(const char* pubKeyE, const char* pubKeyN, const char* privKeyP, const char* privKeyQ) override;
    void DisableSecurity() override;

    void SetOccasionalPing(bool doPing) override;
    int GetLastPing(const SystemAddress& address) const override;
    int GetAveragePing(const SystemAddress& address) override;
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned int connectionSocketIndex = 0) override;
    void SetTimeoutTime(RakNetTime timeMS, const SystemAddress& target) override;

    SystemAddress GetInternalID(const SystemAddress& systemAddress = UNASSIGNED_SYSTEM_ADDRESS) const override;
    SystemAddress GetExternalID(const SystemAddress& target) const override;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& input) const override;
    RakNetStatistics* GetStatistics(const SystemAddress& systemAddress) override;
    void ApplyNetworkSimulator(double maxSendBPS, unsigned short minExtraPing, unsigned short extraPingVariance) override;

    bool Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& systemAddress, bool broadcast) override;
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& systemAddress, bool broadcast) override;
    Packet* Receive() override;
    Packet* ReceiveIgnoreRPC() override;
    void DeallocatePacket(Packet* packet) override;

    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer) override;
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& systemAddress, bool broadcast, RakNetTime* includedTimestamp,
             NetworkID networkID, BitStream* replyFromTarget) override;
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& systemAddress, bool broadcast, RakNetTime* includedTimestamp,
             NetworkID networkID, BitStream* replyFromTarget, unsigned char relayType, const SystemAddress& relayTarget) override;
    const char* HandleRPCPacket(const char* data, int length, const SystemAddress& sender) override;

    void AttachPlugin(PluginInterface* plugin) override;
    void DetachPlugin(PluginInterface* plugin) override;

    /// Test seam: while set, the service thread neither receives nor sends,
    /// so the other side sees this peer go silent.
    void SetServiceSuspended(bool suspended) { m_Suspended = suspended; }
    /// The values last given to ApplyNetworkSimulator.
    double GetSimulatedMaxSendBPS() const { return m_SimMaxSendBPS; }
    unsigned short GetSimulatedMinExtraPing() const { return m_SimMinExtraPing; }
    unsigned short GetSimulatedExtraPingVariance() const { return m_SimExtraPingVariance; }
    bool IsSecurityInitialized() const { return m_Security; }

    /// Reads the raw ping and pong datagrams of our prefix (null when the bytes are not one):
    /// sets isPong and the time they carry, and the reply flag of a ping.
    static bool ParseUnconnectedDatagram(const unsigned char* data, size_t length, bool& isPong, RakNetTime& time, bool& onlyIfAccepting);
    /// Reads our handshake messages; false when malformed.
    static bool ParseHello(const unsigned char* data, size_t length, std::string& password, RakNetGUID& guid);
    static bool ParseWelcome(const unsigned char* data, size_t length, unsigned char& code, RakNetGUID& guid, SystemAddress& seen);

    struct Connection;
    /// Called by ENet's receive hook for every datagram on the socket.
    int InterceptDatagram(_ENetHost* host);

private:
    void ServiceLoop(int socket);
    /// Asks the service thread for a round now (after a send).
    void Wake();
    void ServiceOnce();
    /// One round with the peer's mutex held: queued frames to ENet, its events, dead attempts, flush.
    void ServiceLocked();
    /// The oldest received packet, or null.
    Packet* TakeIncoming();
    void HandleEvent(_ENetEvent& event);
    void Post(const unsigned char* data, size_t length, const SystemAddress& from, const RakNetGUID& guid);
    void PostId(unsigned char id, const SystemAddress& from, const RakNetGUID& guid);
    Connection* FindConnection(const SystemAddress& address) const;
    void DropConnection(Connection* connection);
    bool SendFrame(const unsigned char* data, size_t length, PacketReliability reliability,
                   const SystemAddress& address, bool broadcast);
    /// Queues a frame for the service thread's next round; false when no connected peer is its target.
    bool QueueFrame(const unsigned char* data, size_t length, PacketReliability reliability,
                    const SystemAddress& address, bool broadcast);
    /// With the peer's mutex held: hands the queued frames to ENet, in the order they were sent; how many.
    size_t DrainOutgoingLocked();
    /// With the peer's mutex held: the addresses sends may go to, after a connection's state changed.
    void RefreshTargetsLocked();
    void StopLocked();

    mutable std::mutex m_Mutex;
    /// Sends only queue their frames (under this lock, never held across a call into ENet or the
    /// system), so that a caller never waits for a service round; the round hands them to ENet.
    struct OutgoingFrame
    {
        size_t offset;
        size_t length;
        PacketReliability reliability;
        SystemAddress address;
        bool broadcast;
    };
    std::mutex m_OutgoingMutex;
    std::vector<OutgoingFrame> m_Outgoing;
    std::vector<unsigned char> m_OutgoingBytes;
    /// The connected peers' addresses (under m_OutgoingMutex).
    std::vector<SystemAddress> m_Targets;
    /// The queue a round is handing to ENet (service side, under m_Mutex).
    std::vector<OutgoingFrame> m_OutgoingTaken;
    std::vector<unsigned char> m_OutgoingBytesTaken;
    /// Guards the received packets, so that taking one never waits for a service round.
    std::mutex m_IncomingMutex;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Suspended{false};
    /// Wakes the service thread out of its wait on the socket; a wake-up is pending until its round.
    int m_WakeFd = -1;
    std::atomic<bool> m_WakePending{false};
    /// When the caller last ran a round itself (RakNet::GetTime).
    std::atomic<RakNetTime> m_CallerRound{0};
    _ENetHost* m_Host = nullptr;
    /// m_Host != nullptr, readable without m_Mutex (set with m_Host, under it).
    std::atomic<bool> m_HostOpen{false};
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::deque<Packet*> m_Incoming;
    /// m_Incoming.size(), readable without m_IncomingMutex: a poll with
    /// nothing waiting takes no lock (changed with m_Incoming, under it).
    std::atomic<size_t> m_IncomingCount{0};
    std::map<std::string, RPCFunction> m_RPCs;
    std::vector<PluginInterface*> m_Plugins;
    std::string m_Password;
    std::string m_LastRPCError;
    RakNetGUID m_Guid;
    SystemAddress m_BoundAddress;
    unsigned short m_MaxPeers = 0;
    unsigned short m_MaxIncoming = 0;
    RakNetTime m_TimeoutMS = 10000;
    bool m_Security = false;
    bool m_OccasionalPing = false;
    double m_SimMaxSendBPS = 0;
    unsigned short m_SimMinExtraPing = 0;
    unsigned short m_SimExtraPingVariance = 0;
    RakNetStatistics m_StatisticsCopy;
};
