#pragma once

// The main-thread face of one QNET host: the connection and channel tables it
// shares with its reactor-side host, connecting and disconnecting, the relay
// host's main-thread operations, broadcast credentials and statistics.

#include "Runtime/Networking/QNET/Host.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QNET
{
/// Reassembly and numbering of a fragmenting channel's messages.
struct FragmentedMessageContext
{
    struct Fragment
    {
        QnetMemoryBuffer* m_Buffer = nullptr;
        uint8_t* m_Payload = nullptr;
        uint16_t m_Length = 0;
    };

    uint8_t m_OutgoingId = 1;
    uint8_t m_IncomingId = 0; // 0: nothing being assembled
    uint8_t m_Received = 0;
    uint8_t m_Count = 0;
    Fragment m_Fragments[128];
};

struct UsrChannel
{
    uint8_t m_ChannelId = 0;
    const QosEntry* m_Entry = nullptr;
    /// The channel's state slots live in its net channel.
    NetChannel* m_NetChannel = nullptr;
    std::unique_ptr<FragmentedMessageContext> m_Fragments;
};

struct UsrConnection
{
    uint16_t m_ConnectionId = 0;
    std::atomic<uint32_t> m_State{ConnectionState::Free};
    /// The reason of the last close, written by the reactor before DisconnectPending.
    std::atomic<uint8_t> m_Error{0};
    UsrChannel* m_Channels = nullptr;
    const ConnectionConfig* m_Config = nullptr;
    MessageQueue<UserMessageEvent>* m_SentQueue = nullptr;
    EventBus* m_SentEventBus = nullptr;
    /// Whether the game knows the connection: it asked for it, or was handed its connect event.
    /// Only such a connection ends with a disconnect event. Main thread only.
    bool m_Announced = false;

    uint32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    /// A full barrier, as on the reactor's side: a sequentially consistent exchange.
    void SetState(uint32_t state) { m_State.exchange(state, std::memory_order_seq_cst); }
};

class VirtualUserHost
{
public:
    /// A lifecycle record around a given reactor-side host (the reactor's own tests use it).
    explicit VirtualUserHost(Host* host) : m_Host(host) {}
    VirtualUserHost(NetLibraryManager* manager, const QNETHostTopology& topology, CommunicationBuses* buses);
    virtual ~VirtualUserHost();
    VirtualUserHost(const VirtualUserHost&) = delete;
    VirtualUserHost& operator=(const VirtualUserHost&) = delete;

    /// Builds the tables and the reactor-side host; true when its socket is open.
    bool Init(const char* address, uint16_t port);

    uint16_t Connect(const char* address, uint16_t port, uint16_t exceptionConnectionId, NetworkError& error);
    uint16_t ConnectSockAddr(const sockaddr* address, uint32_t length, uint16_t exceptionConnectionId,
                             NetworkError& error);
    bool Disconnect(uint16_t connectionId, NetworkError& error);
    uint16_t ConnectToNetworkPeer(const char* relayAddress, uint16_t relayPort, uint16_t exceptionConnectionId,
                                  uint16_t peerSlotId, uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                  uint32_t bytesPerSecond, float bucketSizeFactor, NetworkError& error);

    void ConnectAsNetworkHost(const char* relayAddress, uint16_t relayPort, uint64_t networkId, uint64_t sourceId,
                              uint16_t nodeId, NetworkError& error);
    void DisconnectNetworkHost(NetworkError& error);
    NetworkEventType PopRelayHostData(NetworkError& error);

    void SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion);
    const BroadcastCredentials& GetBroadcastCredentials() const { return m_Credentials; }
    void GetBroadcastConnectionInfo(char* address, uint32_t bufferSize, int& port, NetworkError& error) const;
    void GetBroadcastConnectionMessage(uint8_t* buffer, uint32_t bufferSize, int& receivedSize,
                                       NetworkError& error) const;

    /// Queues one message for the reactor; long messages on fragmenting channels go as fragments.
    bool Send(uint16_t connectionId, uint8_t channelId, const uint8_t* data, uint16_t length, NetworkError& error);

    /// Prepares one message for several default connections: once, then per connection, then finished.
    bool StartSendMulticast(uint8_t channelId, const uint8_t* data, uint16_t length, NetworkError& error);
    bool SendMulticast(uint16_t connectionId, NetworkError& error);
    bool FinishSendMulticast(NetworkError& error);
    /// Prepared multicast buffers (while a multicast is in progress).
    uint8_t GetMulticastCount() const { return m_MulticastCount; }
    QnetMemoryBuffer* GetMulticastBuffer(uint8_t index) const { return m_MulticastBuffers[index]; }

    /// The next message, connection event or broadcast for the script; Nothing when none waits.
    NetworkEventType PopData(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer, uint16_t bufferSize,
                             uint16_t& receivedSize, NetworkError& error);

    uint32_t GetCurrentRtt(uint16_t connectionId, NetworkError& error) const;
    uint32_t GetNetworkLostPacketNum(uint16_t connectionId, NetworkError& error) const;
    uint32_t GetPacketSentRate(uint16_t connectionId, NetworkError& error) const;
    uint32_t GetPacketReceivedRate(uint16_t connectionId, NetworkError& error) const;
    uint32_t GetRemotePacketReceivedRate(uint16_t connectionId, NetworkError& error) const;
    uint32_t GetRemoteDelayTimeMS(uint16_t connectionId, uint32_t remoteTime, NetworkError& error) const;
    void GetConnectionInfo(uint16_t connectionId, char* address, uint32_t bufferSize, int& port, uint64_t& networkId,
                           uint16_t& nodeId, NetworkError& error) const;

    /// Claims a slot: 0 for any default connection, else that connection exception; 0 when none.
    uint16_t FindFreeSlot(uint16_t exceptionConnectionId);
    /// Releases what the main thread holds for a closed connection.
    void CleanupConnection(UsrConnection& usrConnection, NetConnection& netConnection);

    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    uint32_t GetIntState() const { return m_State.load(std::memory_order_seq_cst); }
    /// The store releases: whatever was written before it is seen by the thread that loads the state.
    void SetIntState(uint32_t state) { m_State.store(state, std::memory_order_seq_cst); }
    Host* GetHost() { return m_Host; }
    static uint16_t MaxHeaderSize() { return Host::MaxHeaderSize(); }

    uint16_t GetConnectionCount() const { return m_ConnectionCount; }
    UsrConnection* GetUsrConnection(uint16_t id) { return id < m_ConnectionCount ? &m_UsrConnections[id] : nullptr; }
    NetConnection* GetNetConnection(uint16_t id) { return id < m_ConnectionCount ? &m_NetConnections[id] : nullptr; }
    RelayNetworkHost* GetRelayHost() { return m_RelayHost.get(); }
    EventBus* GetReceivedEventBus() { return m_ReceivedEventBus.get(); }
    EventBus* GetSentEventBus() { return m_SentEventBus.get(); }
    uint32_t GetHostStamp() const { return m_HostStamp; }
    const HostTopology& GetTopology() const { return *m_Topology; }

    /// Set once the library manager was asked to remove the host.
    bool m_RemoveRequested = false;

    /// The event being delivered (a broadcast event stays here after it was returned).
    UserMessageEvent* m_CurrentEvent = nullptr;

private:
    bool AllocateInternalStructures();
    void InitInternalStructures(const char* address, uint16_t port);
    /// A valid connection id in state Connected, or null with WrongConnection.
    const NetConnection* ConnectedNetConnection(uint16_t connectionId, NetworkError& error) const;
    int HostFamily() const;
    bool SendInt(UsrConnection& connection, UsrChannel& channel, const uint8_t* data, uint16_t length,
                 NetworkError& error);
    /// Puts a filled event into the channel's sent state slot, notifying the reactor when the slot was empty.
    bool QueueStateUpdate(UsrConnection& connection, UsrChannel& channel, UserMessageEvent* event,
                          uint16_t headerSize, NetworkError& error);
    void ReleaseMulticastBuffers();
    /// Takes count events from the sent bus, or none.
    bool TakeSentEvents(UserMessageEvent** events, uint32_t count);
    /// Numbers a message's fragments with the channel's next message id and queues them.
    void QueueFragments(UsrConnection& connection, UsrChannel& channel, QnetMemoryBuffer** buffers,
                        UserMessageEvent** events, uint32_t count);
    bool SendFragmented(UsrConnection& connection, UsrChannel& channel, const uint8_t* data, uint16_t length,
                        NetworkError& error);
    /// Releases an event taken from the sent bus together with its buffer reference.
    void ReleaseSentEvent(UserMessageEvent* event);
    void FillSentEvent(UserMessageEvent& event, QnetMemoryBuffer* buffer, const UsrConnection& connection,
                       uint8_t channelId, uint16_t channelHeaderSize) const;
    void ReleaseReceivedEvent(UserMessageEvent* event);
    /// Delivers the current event; Nothing when it was used up or is still incomplete.
    NetworkEventType DeliverCurrent(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                    uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error, bool& next);
    NetworkEventType GetArrayEncodedMessage(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                            uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error);
    void GetLongMessage(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer, uint16_t bufferSize,
                        uint16_t& receivedSize, NetworkError& error);
    /// True when the current fragment completes its message.
    bool ChannelAddReceivedFragment(UsrChannel& channel);
    void GetFragmentedMessage(UsrChannel& channel, uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                              uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error);
    /// Sent-bus events still free (capacity less in use; the bus allows one beyond its capacity).
    uint32_t FreeSentEvents() const;
    uint16_t IpHeaderSize() const { return HostFamily() == AF_INET ? 20 : 40; }

    Host* m_Host = nullptr;
    std::unique_ptr<Host> m_OwnedHost;
    std::atomic<uint32_t> m_State{0};
    int32_t m_Id = -1;
    NetLibraryManager* m_Manager = nullptr;
    CommunicationBuses* m_Buses = nullptr;
    std::unique_ptr<HostTopology> m_Topology;
    uint32_t m_HostStamp = 0;
    uint16_t m_MaxPayload = 0;
    uint16_t m_ConnectionCount = 0;
    std::unique_ptr<UsrConnection[]> m_UsrConnections;
    std::unique_ptr<NetConnection[]> m_NetConnections;
    std::unique_ptr<UsrChannel[]> m_UsrChannels;
    std::unique_ptr<RelayNetworkHost> m_RelayHost;
    BroadcastCredentials m_Credentials;
    /// Prepared multicast buffers; non-zero while a multicast is in progress.
    uint8_t m_MulticastCount = 0;
    uint8_t m_MulticastChannel = 0;
    QnetMemoryBuffer* m_MulticastBuffers[32] = {};
    /// Set when the current combined event was found used up.
    bool m_CombinedUsedUp = false;
    std::unique_ptr<EventBus> m_SentEventBus;
    std::unique_ptr<EventBus> m_ReceivedEventBus;
};
}
