#pragma once

// The reactor-side host and its main-thread face, as far as the reactor and
// the reliability steps need them: the host owns its UDP socket, a copy of
// the topology, the shared buses and its timer; receiving and sending are
// virtual so that the receive path and send pass can fill them in.

#include "Runtime/Networking/QNET/CommunicationBus.h"
#include "Runtime/Networking/QNET/NetConnection.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETStates.h"
#include "Runtime/Networking/QNET/RelayRecords.h"
#include "Runtime/Networking/QNET/Timer.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QNET
{
class VirtualUserHost;
/// The reactor's WebSocket host, serviced once per cycle (VirtualWsUserHost.h).
class VirtualWsUserHost;
class NetLibraryManager;

/// What a broadcast must carry to be reported: the 36-byte credential block, the version and the subversion.
struct BroadcastCredentials
{
    uint8_t m_Credential[36] = {};
    uint32_t m_Version = 0;
    uint32_t m_Subversion = 0;
};

/// A system packet sorted out of the receive pass, handled after it.
struct PresortEntry
{
    NetConnection* m_Connection;
    QnetMemoryBuffer* m_Buffer;
    uint8_t m_Type;
};

/// A fixed list of presorted packets; an entry that finds it full is dropped.
template <int N>
struct PresortList
{
    PresortEntry m_Entries[N];
    int m_Count = 0;

    bool Add(NetConnection* connection, QnetMemoryBuffer* buffer, uint8_t type)
    {
        if (m_Count >= N)
            return false;
        m_Entries[m_Count++] = PresortEntry{connection, buffer, type};
        return true;
    }
};

/// Writes the 27-byte relay connect request of a connection; returns the bytes written.
size_t prepare_relay_connection_packet(uint16_t connectionId, const RelayNetworkUser& relay, uint8_t* buffer,
                                       size_t capacity);

class Host
{
public:
    /// Adopts the socket descriptor (may be -1 for hosts without one) and makes its own event buses.
    Host(const QNETHostTopology& topology, NetLibraryManager* manager, int socket, int family);
    /// The host of a main-thread host, whose event buses it uses: opens its socket on the address
    /// (any address when null) and port; a socket that cannot be opened is logged and leaves none.
    Host(VirtualUserHost* userHost, NetLibraryManager* manager, RelayNetworkHost* relayHost, const char* address,
         uint16_t port, const HostTopology& topology, EventBus* receivedEventBus, EventBus* sentEventBus);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// The largest user packet header (relay prefix and 64-bit mask included): the smallest packet size.
    static uint16_t MaxHeaderSize() { return 28; }
    /// A ping with the receiver's time appended.
    static uint16_t MaxSystemPacketSize() { return 31; }

    /// Receives datagrams while the budget (shared by all hosts in a cycle) lasts, presorts the
    /// system packets and delivers user packets; then handles the presorted lists.
    virtual void UpdateReceive(uint32_t& budget);
    /// The reactor looked at the socket just before the next receive pass and found nothing waiting:
    /// that pass reads nothing (it makes no call). Holds for one pass.
    void SetNothingWaiting(bool nothing) { m_NothingWaiting = nothing; }
    /// One received datagram (its bytes, length and sender address in the buffer): presorted when it is a
    /// system packet, else delivered to its connection. The caller keeps its reference.
    void ReceiveDatagram(QnetMemoryBuffer* buffer);
    /// Handles and empties the presort lists, releasing their buffer references.
    void HandlePresortLists();
    bool IsOpen() const { return m_Socket != nullptr && m_Socket->IsOpen(); }
    /// The connection table shared with the main-thread host; clears every connection's timer links.
    void AssignConnections(NetConnection* table, uint16_t count);
    /// Releases everything the connection holds, resets it, marks it DisconnectPending and tells the
    /// main thread (which reads the reason from the error byte set before). An accepted connection
    /// that never became established goes back to Free instead, untold.
    void CloseConnection(NetConnection& connection);
    /// How long an accepted connection waits for its peer's first answer before its slot is freed.
    static uint32_t HalfOpenTimeout(const ConnectionConfig& config);
    /// The same without state change or event.
    void CleanupConnection(NetConnection& connection);
    /// Sends a reason-0 disconnect; only in DisconnectRequested.
    void SendDisconnect(NetConnection& connection);
    /// Becoming connected with the establishing packet id: ConnectPending and a connect event.
    void NotifyIncommingConnection(NetConnection& connection, uint16_t packetId);
    /// Timers, the relay host's registration, then the send pass.
    virtual void UpdateSend();
    /// Both steps in one call for a host run without the reactor: receives (with the library's
    /// budget) only when the socket has data within the wake-up period, then sends.
    void Update();
    /// One connect attempt: through the relay while the relay state is connecting, else directly.
    void DoConnect(NetConnection& connection);
    /// Claims a free connection of the default configuration (Free to Claimed); 0 when none is free.
    uint16_t ClaimFreeDefaultConnection();

    int GetSocketDescriptor() const { return m_Socket != nullptr ? m_Socket->GetDescriptor() : -1; }
    UdpSocket* GetSocket() { return m_Socket.get(); }
    void CloseSocket() { m_Socket.reset(); }

    const HostTopology& GetTopology() const { return m_Topology; }
    Timer& GetTimer() { return m_Timer; }
    NetLibraryManager* GetManager() { return m_Manager; }

    // ---- per-message steps of the receive path and the send pass ----

    /// One received message: the reliable window, then delivery by QoS. The
    /// event's payload is behind the header; an event not delivered is released.
    void ReceiveMessage(NetConnection& connection, NetChannel& channel, UserMessageEvent* event,
                        const MessageHeader& header);
    /// Keeps only the newest state of a channel for the main thread.
    void DeliverStateUpdateEvent(UserMessageEvent* event, NetConnection& connection, NetChannel& channel);
    /// Hands an event to the main thread; a full received-event bus drops it and counts its bytes.
    bool Deliver(NetConnection& connection, UserMessageEvent* event);
    /// Releases a received event and its buffer reference (network thread).
    void ReleaseReceivedEvent(UserMessageEvent* event);
    /// Gives a sent event and its buffer reference back to the main thread.
    void ReturnSentEvent(UserMessageEvent* event);
    /// Applies a received acknowledgement to the connection's send window (its warning to warnings).
    void UpdateAcknowledgements(NetConnection& connection, uint16_t ackId, uint64_t mask,
                                WarningLog* warnings = nullptr);

    /// Puts one event into the connection's packet under construction; false
    /// when the packet is full or the budget spent (the event is kept).
    bool AddEventPayloadToPacket(UserMessageEvent* event, NetConnection& connection, NetChannel& channel,
                                 uint32_t now);
    /// Combines queued short reliable messages of the channel into event; returns the event that stopped it.
    UserMessageEvent* AddCombinedMessageEvent(uint32_t room, UserMessageEvent* event, NetConnection& connection,
                                              NetChannel& channel);
    /// The resend timeout of a reliable event on the connection.
    uint32_t GetRTO(const NetConnection& connection, const NetChannel& channel) const;
    /// Resends an event whose timer expired.
    void ResendEvent(UserMessageEvent* event, uint32_t now);
    /// A fresh packet for the connection from the packet bus, header space reserved; null when exhausted.
    QnetMemoryBuffer* TakePacket(NetConnection& connection);

    /// The connection with that id, or null.
    NetConnection* GetConnection(uint16_t id) { return id < m_Connections.size() ? m_Connections[id] : nullptr; }

    /// Connections by id (index 0 unused); owned by the caller until the host tables arrive.
    std::vector<NetConnection*> m_Connections;
    uint32_t m_HostId = 0;
    /// Messages delivered while reading the current packet.
    uint32_t m_DeliveredInPacket = 0;
    /// Events that the network thread hands to the main thread.
    EventBus* m_ReceivedEventBus = nullptr;
    /// Events that the main thread fills with messages to send.
    EventBus* m_SentEventBus = nullptr;
    /// The host's relay record (owned by the main-thread host), or null.
    RelayNetworkHost* m_RelayHost = nullptr;
    /// The credentials broadcasts must carry (owned by the main-thread host); null drops every broadcast.
    const BroadcastCredentials* m_Credentials = nullptr;

protected:
    void PresortSystemPacket(QnetMemoryBuffer* buffer);
    void PresortBroadcast(QnetMemoryBuffer* buffer);
    void PresortRelayPacket(QnetMemoryBuffer* buffer, uint8_t type);
    void CheckPing(NetConnection& connection, QnetMemoryBuffer* buffer);
    void DeliverUserPacket(NetConnection& connection, QnetMemoryBuffer* buffer);
    void CloseWithError(NetConnection& connection, NetworkError error);
    void HandleDisconnectList();
    /// Sends bytes to the connection's peer; false when nothing went out.
    bool SendToPeer(NetConnection& connection, const uint8_t* data, size_t length);
    void HandleConnectionRequests();
    /// Whether a connection of this host (accepted or established) already belongs to the peer
    /// connection and session a connect request names, from the host the request came from.
    bool HoldsConnectionFor(const QnetMemoryBuffer* buffer, uint16_t senderConnectionId, uint16_t sessionId) const;
    void HandlePingList();
    void HandleTimers(uint32_t now);
    void HandlePingTimer(NetConnection& connection, uint32_t now);
    void RelayHostUpdate(uint32_t now);
    void SendUpdate(uint32_t now);
    void UpdateSendConnection(NetConnection& connection, uint32_t now);
    void SendConnectToPeer(NetConnection& connection);
    void SendConnectToRelay(NetConnection& connection);
    void SendPing(NetConnection& connection, uint32_t now);
    /// Sends the packet under construction and gives its buffer back.
    void SendUserPacket(NetConnection& connection);
    /// Returns the events the main thread queued for a connection that starts anew.
    void DiscardSentQueue(NetConnection& connection);
    /// Sends bytes to the relay server; false when nothing went out.
    bool SendToRelay(const uint8_t* data, size_t length);
    /// Releases the list entries' buffer references and empties the lists.
    void ClearPresortLists();
    /// A console line about a datagram that came from address: the same line from the same host is
    /// written once per second with a count, so that a flood of junk datagrams cannot flood the log.
    void Warn(const uint8_t* address, uint32_t addressLength, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static uint64_t ReceiveLogClock();
    static void ConsoleLine(const char* line);
    /// The delivery machinery's warnings about a packet, into the same log by kind: a flood of packets
    /// outside a connection's windows gives one line of each kind a second from the host it came from.
    class PacketWarnings : public WarningLog
    {
    public:
        PacketWarnings(Host& host, const uint8_t* address, uint32_t addressLength)
            : m_Host(host), m_Address(address), m_AddressLength(addressLength)
        {
        }
        void Line(const char* format, const char* line) override
        {
            m_Host.m_ReceiveLog.ReportOfKind(format, line, reinterpret_cast<const sockaddr*>(m_Address),
                                             (socklen_t)m_AddressLength);
        }

    private:
        Host& m_Host;
        const uint8_t* m_Address;
        uint32_t m_AddressLength;
    };

    void InitLists();
    /// The stamp every delivered event carries: its main-thread host's.
    uint32_t HostStamp() const;

    HostTopology m_Topology;
    NetLibraryManager* m_Manager;
    VirtualUserHost* m_UserHost = nullptr;
    std::unique_ptr<EventBus> m_OwnedReceivedEventBus;
    std::unique_ptr<EventBus> m_OwnedSentEventBus;
    std::unique_ptr<UdpSocket> m_Socket;
    Timer m_Timer;
    /// Datagrams are received up to this size.
    uint16_t m_MaxPacketSize = 0;
    /// Drains the socket when the received-packet pool is exhausted.
    QnetMemoryBuffer* m_SpareBuffer = nullptr;
    PresortList<50> m_ConnectionRequests;
    PresortList<50> m_Disconnects;
    PresortList<200> m_Pings;
    /// The send pass's round-robin position.
    uint16_t m_SendPosition = 0;
    bool m_NothingWaiting = false;
    /// The warnings caused by received datagrams, by the host they came from.
    RepeatedErrorLog m_ReceiveLog{&Host::ReceiveLogClock, &Host::ConsoleLine};
};
}

// Users of the reactor-side host reach its main-thread face through this header.
#include "Runtime/Networking/QNET/VirtualUserHost.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
