#pragma once
// The peer the legacy networking talks through. RakPeer (over ENet) is the
// real one; tests give the engine a scripted peer with the same interface.

#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

class PluginInterface;

/// Transfer counters of one connection.
struct RakNetStatistics
{
    unsigned long long messagesSent = 0;
    unsigned long long messagesReceived = 0;
    unsigned long long bytesSent = 0;
    unsigned long long bytesReceived = 0;
    unsigned int roundTripTime = 0;
    unsigned int packetLoss = 0;
};

/// Formats statistics as text lines (verbosity 0 shortest).
void StatisticsToString(const RakNetStatistics* s, char* buffer, int verbosity);

class RakPeerInterface
{
public:
    virtual ~RakPeerInterface() {}

    /// Binds the socket and starts the service thread; false when the port cannot be bound.
    virtual bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                         unsigned int socketDescriptorCount, int threadPriority) = 0;
    /// Closes every connection (notifying them) waiting at most blockDuration ms, then stops.
    virtual void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY) = 0;
    virtual bool IsActive() const = 0;
    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;
    virtual unsigned short GetMaximumNumberOfPeers() const = 0;
    virtual unsigned short NumberOfConnections() const = 0;
    virtual bool IsConnected(const SystemAddress& address, bool includeInProgress = false, bool includeDisconnecting = false) = 0;

    /// Starts a connection; false at once on bad arguments. The outcome arrives as a packet.
    virtual bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                         unsigned int connectionSocketIndex = 0, unsigned int sendConnectionAttemptCount = 12,
                         unsigned int timeBetweenSendConnectionAttemptsMS = 500, RakNetTime timeoutTime = 0) = 0;
    virtual void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY) = 0;

    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    /// Copies the password into passwordData (when not null) and sets its length.
    virtual void GetIncomingPassword(char* passwordData, int* passwordDataLength) = 0;
    virtual bool InitializeSecurity(const char* pubKeyE, const char* pubKeyN, const char* privKeyP, const char* privKeyQ) = 0;
    virtual void DisableSecurity() = 0;

    virtual void SetOccasionalPing(bool doPing) = 0;
    virtual int GetLastPing(const SystemAddress& address) const = 0;
    virtual int GetAveragePing(const SystemAddress& address) = 0;
    /// Sends an unconnected ping; a pong (28) comes back from a running peer there.
    virtual bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned int connectionSocketIndex = 0) = 0;
    /// Time after which a silent connection is reported lost (20).
    virtual void SetTimeoutTime(RakNetTime timeMS, const SystemAddress& target) = 0;

    virtual SystemAddress GetInternalID(const SystemAddress& systemAddress = UNASSIGNED_SYSTEM_ADDRESS) const = 0;
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress& input) const = 0;
    /// Statistics of a connection, or null when there is none.
    virtual RakNetStatistics* GetStatistics(const SystemAddress& systemAddress) = 0;
    virtual void ApplyNetworkSimulator(double maxSendBPS, unsigned short minExtraPing, unsigned short extraPingVariance) = 0;

    virtual bool Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
                      const SystemAddress& systemAddress, bool broadcast) = 0;
    virtual bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel,
                      const SystemAddress& systemAddress, bool broadcast) = 0;
    /// Takes the next packet; RPC packets are run through their handlers and not returned.
    virtual Packet* Receive() = 0;
    /// Takes the next packet, RPC packets included.
    virtual Packet* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;

    virtual void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer) = 0;
    virtual bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
                     char orderingChannel, const SystemAddress& systemAddress, bool broadcast, RakNetTime* includedTimestamp,
                     NetworkID networkID, BitStream* replyFromTarget) = 0;
    /// The same with a relay prefix: relayType (133, 134) first, and for 134 the relay target.
    virtual bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
                     char orderingChannel, const SystemAddress& systemAddress, bool broadcast, RakNetTime* includedTimestamp,
                     NetworkID networkID, BitStream* replyFromTarget, unsigned char relayType, const SystemAddress& relayTarget) = 0;
    /// Runs the handler of an RPC message; null on success, else the reason it was refused.
    virtual const char* HandleRPCPacket(const char* data, int length, const SystemAddress& sender) = 0;

    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;
};

/// Creates and destroys the real peer.
class RakNetworkFactory
{
public:
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);
};
