// The host's handshakes, timers and send pass: connecting and accepting,
// pings that keep connections alive and drop them on silence, the paced
// round-robin send pass and the keep-alive of the host's relay registration.

#include "Runtime/Networking/QNET/Host.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QNET
{
namespace
{
/// The version bytes a connect request carries.
const uint8_t kHostConnectVersion[4] = {0, 1, 0, 1};

// An unset address of length zero gives an empty string, so the log lines can be written before a
// peer address is known.
std::string PeerAddressText(const uint8_t* address, uint32_t length)
{
    if (length == 0)
        return std::string();
    return ConvertAddressToString(reinterpret_cast<const sockaddr*>(address), (socklen_t)length);
}

// A connection counts as scheduled when either of its two links is in a list. SendUpdate relies on
// this to start a connect only once and then leave the retries to the timer.
bool IsInTimerList(const NetConnection& connection)
{
    return connection.m_PingLink.IsLinked() || connection.m_ConnectingLink.IsLinked();
}

/// Whether two socket addresses name the same host, whatever their ports.
bool SameHost(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength)
{
    const sockaddr* first = reinterpret_cast<const sockaddr*>(a);
    const sockaddr* second = reinterpret_cast<const sockaddr*>(b);
    // Both lengths must cover the family field before it is read, and addresses of different
    // families never match.
    if (aLength < sizeof(sa_family_t) || bLength < sizeof(sa_family_t) || first->sa_family != second->sa_family)
        return false;
    if (first->sa_family == AF_INET && aLength >= sizeof(sockaddr_in) && bLength >= sizeof(sockaddr_in))
        return std::memcmp(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr,
                           &reinterpret_cast<const sockaddr_in*>(b)->sin_addr, sizeof(in_addr)) == 0;
    if (first->sa_family == AF_INET6 && aLength >= sizeof(sockaddr_in6) && bLength >= sizeof(sockaddr_in6))
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
    // An unknown family or an address too short for its family counts as a different host.
    return false;
}
}

// For example, a PingTimeout of 500 and a ReducedPingTimeout of 200 give max(500, 800) = 800. With
// a DisconnectTimeout of 600 the result is cut to 600.
uint32_t Host::HalfOpenTimeout(const ConnectionConfig& config)
{
    // Long enough for a peer to answer the first pings (one regular ping interval, and at least four
    // of the reduced ones), never longer than the silence that ends an established connection.
    const uint32_t answer = std::max<uint32_t>(config.PingTimeout, 4u * config.ReducedPingTimeout);
    return std::min<uint32_t>(config.DisconnectTimeout, answer);
}

bool Host::HoldsConnectionFor(const QnetMemoryBuffer* buffer, uint16_t senderConnectionId, uint16_t sessionId) const
{
    // Slot 0 is skipped because id 0 means "no connection" throughout this code.
    for (size_t id = 1; id < m_Connections.size(); ++id)
    {
        const NetConnection* connection = m_Connections[id];
        if (connection == nullptr)
            continue;
        const uint32_t state = connection->GetState();
        // Free and Claimed slots may still carry the ids of an earlier peer, so they must not
        // match. A Connecting slot is this host's own outgoing attempt and does not answer a
        // request either.
        if (state != ConnectionState::Accepted && state != ConnectionState::ConnectPending &&
            state != ConnectionState::Connected && state != ConnectionState::DisconnectRequested)
            continue;
        // All three parts must agree. A peer that comes back with the same connection id but a new
        // session id is not a repeat and gets a slot of its own.
        if (connection->m_PeerConnectionId == senderConnectionId && connection->m_PeerSessionId == sessionId &&
            SameHost(connection->m_PeerAddress, connection->m_PeerAddressLength, buffer->m_PeerAddress,
                     buffer->m_PeerAddressLength))
            return true;
    }
    return false;
}

void Host::UpdateSend()
{
    // One timestamp serves all three steps, so timers, relay and sending judge their deadlines
    // against the same moment.
    const uint32_t now = GetCurrentTimeStamp();
    HandleTimers(now);
    RelayHostUpdate(now);
    SendUpdate(now);
}

uint16_t Host::ClaimFreeDefaultConnection()
{
    // Connections of the special configurations come first, then the default ones.
    for (size_t id = (size_t)m_Topology.m_SpecialConfigCount + 1; id < m_Connections.size(); ++id)
    {
        NetConnection* connection = m_Connections[id];
        if (connection == nullptr || connection->m_State == nullptr)
            continue;
        // A failed exchange overwrites this variable with the state it found, so it has to be set
        // again for each slot.
        uint32_t expected = ConnectionState::Free;
        // Testing for Free and taking the slot are one atomic step, so two claimers cannot both
        // get it. The caller then owns the slot and must move it on to another state or back to
        // Free, or it stays taken.
        if (connection->m_State->compare_exchange_strong(expected, ConnectionState::Claimed, std::memory_order_seq_cst))
            return (uint16_t)id;
    }
    // Zero tells the caller that no default slot is free.
    return 0;
}

bool Host::SendToRelay(const uint8_t* data, size_t length)
{
    // With no socket, no relay or no relay address nothing is sent. The callers here ignore the
    // result and rely on their timeouts to try again.
    if (m_Socket == nullptr || m_RelayHost == nullptr || m_RelayHost->m_AddressLength == 0)
        return false;
    return m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(m_RelayHost->m_Address),
                          (socklen_t)m_RelayHost->m_AddressLength);
}

// Run before a slot serves a new connection, so that messages queued during an earlier use are
// handed back and not sent to the new peer.
void Host::DiscardSentQueue(NetConnection& connection)
{
    while (UserMessageEvent* event = connection.m_SentQueue.Pop())
        ReturnSentEvent(event);
}

// ---- connecting ----

void Host::DoConnect(NetConnection& connection)
{
    // The relay has to answer before the peer can be reached through it. In any other relay state,
    // Routed included, the request is meant for the peer itself.
    if (connection.m_Relay.GetState() == RelayState::Connecting)
        SendConnectToRelay(connection);
    else
        SendConnectToPeer(connection);
}

void Host::SendConnectToPeer(NetConnection& connection)
{
    // The count is read before it is lowered, and the attempt that reads 1 gives up without
    // sending. Starting from 3, the calls read 3 and 2 and send, then the third reads 1 and
    // closes, so two requests go out.
    const uint32_t attempts = connection.m_ConnectAttempts;
    // The counter is unsigned, so lowering it at zero would wrap to a huge number of attempts.
    if (attempts != 0)
        --connection.m_ConnectAttempts;
    if (attempts <= 1)
    {
        printf_console("Log: cannot connect after %d attempt address {%s}\n",
                       connection.m_Config != nullptr ? (int)connection.m_Config->MaxConnectionAttempt : 0,
                       PeerAddressText(connection.m_PeerAddress, connection.m_PeerAddressLength).c_str());
        // Returning without adding a timer is what ends the retries.
        CloseWithError(connection, NetworkError::Timeout);
        return;
    }
    // A routed connection uses the longer request with node and network ids. The buffer below has
    // the size of that form and serves both.
    const bool relayed = connection.m_Relay.GetState() == RelayState::Routed;
    ConnectRequest request;
    request.header.packetId = ++connection.m_PacketId;
    request.header.sessionId = connection.m_SessionId;
    request.header.senderConnectionId = connection.m_ConnectionId;
    // The peer's connection id is not known yet. HandlePingList fills it in from the first ping
    // that answers this request.
    request.header.receiverConnectionId = 0;
    // The accepting host compares this with the checksum of its own configuration and refuses the
    // connection with reason 10 if they differ.
    request.checksum = connection.m_Config != nullptr ? connection.m_Config->m_CRC32 : 0;
    request.relayNodeId1 = connection.m_Relay.m_NodeId1;
    request.relayNodeId2 = connection.m_Relay.m_NodeId2;
    request.networkId = connection.m_Relay.m_NetworkId;
    uint8_t bytes[kConnectRequestRelaySize];
    const size_t length = WriteConnectRequest(bytes, sizeof(bytes), request, relayed);
    SendToPeer(connection, bytes, length);
    // This timer drives the next attempt and also makes IsInTimerList true, which keeps SendUpdate
    // from sending another request on every pass.
    m_Timer.AddConnectingTimer(&connection, connection.m_Config != nullptr ? connection.m_Config->ConnectTimeout : 1000);
}

void Host::SendConnectToRelay(NetConnection& connection)
{
    // The relay stage has its own counter, used just as in SendConnectToPeer, so attempts spent on
    // the relay do not reduce those left for the peer.
    const uint32_t attempts = connection.m_Relay.m_Attempts;
    if (attempts != 0)
        --connection.m_Relay.m_Attempts;
    if (attempts <= 1)
    {
        printf_console("Log: cannot connect to relay server after %d attempt to address {%s}\n",
                       connection.m_Config != nullptr ? (int)connection.m_Config->MaxConnectionAttempt : 0,
                       m_RelayHost != nullptr
                           ? PeerAddressText(m_RelayHost->m_Address, m_RelayHost->m_AddressLength).c_str()
                           : "");
        CloseWithError(connection, NetworkError::Timeout);
        return;
    }
    uint8_t bytes[kRelayConnectRequestSize];
    const size_t length = prepare_relay_connection_packet(connection.m_ConnectionId, connection.m_Relay, bytes,
                                                          sizeof(bytes));
    SendToRelay(bytes, length);
    // The wait comes from the default configuration, even for a connection with a special one.
    m_Timer.AddConnectingTimer(&connection, m_Topology.m_DefaultConfig.RelayConnectTimeout);
}

// ---- accepting and pings ----

void Host::HandleConnectionRequests()
{
    const uint32_t now = GetCurrentTimeStamp();
    for (int i = 0; i < m_ConnectionRequests.m_Count; ++i)
    {
        const QnetMemoryBuffer* buffer = m_ConnectionRequests.m_Entries[i].m_Buffer;
        ConnectRequest request;
        if (!ReadConnectRequest(buffer->Data(), buffer->m_Length, request))
            continue;
        const bool throughRelay = request.header.type == kConnectRequestRelay;
        // A request repeating one this host already accepted (a retry after a lost ping, or a copy
        // sent from another port) takes no further slot: the held connection pings its peer anyway.
        if (HoldsConnectionFor(buffer, request.header.senderConnectionId, request.header.sessionId))
            continue;
        // A slot is claimed only after parsing and the repeat check, so the early exits above have
        // nothing to give back.
        const uint16_t slot = ClaimFreeDefaultConnection();
        if (slot == 0)
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
                 "Warning: no free slot for incoming connection\n");
            continue;
        }
        NetConnection& connection = *m_Connections[slot];
        uint8_t reason = 0;
        if (std::memcmp(buffer->Data() + 11, kHostConnectVersion, 4) != 0)
            reason = 9;
        // This test comes second and overwrites the reason, so a request with both a wrong version
        // and a wrong checksum is refused with 10, not 9.
        if (connection.m_Config == nullptr || request.checksum != connection.m_Config->m_CRC32)
            reason = 10;
        if (reason != 0)
        {
            // The slot was claimed above, so a refusal has to free it or it would be lost to later
            // requests.
            connection.SetState(ConnectionState::Free);
            Disconnect refusal;
            refusal.header.packetId = 0;
            refusal.header.sessionId = connection.m_SessionId;
            refusal.header.senderConnectionId = slot;
            refusal.header.receiverConnectionId = request.header.senderConnectionId;
            refusal.reason = reason;
            // Four bytes are kept in front of the message for the two relay node ids.
            uint8_t bytes[4 + kDisconnectSize];
            size_t offset = 0;
            if (throughRelay)
            {
                // The node ids are swapped because the reply travels the other way: a request with
                // nodes 5 and 7 is answered with 7 and 5.
                WriteBE16(bytes, request.relayNodeId2);
                WriteBE16(bytes + 2, request.relayNodeId1);
                offset = 4;
            }
            const size_t length = WriteDisconnect(bytes + offset, sizeof(bytes) - offset, refusal);
            // The refusal goes straight to the address the request came from, since the peer's
            // address has not been stored in the connection at this point.
            if (m_Socket != nullptr && length != 0)
                m_Socket->Send(bytes, offset + length, reinterpret_cast<const sockaddr*>(buffer->m_PeerAddress),
                               (socklen_t)buffer->m_PeerAddressLength);
            continue;
        }
        DiscardSentQueue(connection);
        // Both clocks start now. The receive time measures silence, while the accept time limits
        // how long the handshake may stay half done and is not moved by later traffic.
        connection.m_LastReceiveTime = now;
        connection.m_AcceptedAt = now;
        std::memcpy(connection.m_PeerAddress, buffer->m_PeerAddress, buffer->m_PeerAddressLength);
        connection.m_PeerAddressLength = buffer->m_PeerAddressLength;
        if (throughRelay)
        {
            // Stored swapped, so that the first node is this side and the second the peer, and
            // later packets can write them in order.
            connection.m_Relay.m_NodeId1 = request.relayNodeId2;
            connection.m_Relay.m_NodeId2 = request.relayNodeId1;
            connection.m_Relay.m_NetworkId = request.networkId;
            connection.m_Relay.SetState(RelayState::Routed);
        }
        // The peer's ids must be in place before SendPing, which copies both into the ping. The
        // peer drops a ping that does not repeat its session id.
        connection.m_PeerConnectionId = request.header.senderConnectionId;
        connection.m_PeerSessionId = request.header.sessionId;
        // This ping is the answer that accepts the request; there is no separate accept message.
        SendPing(connection, now);
        if (!IsInTimerList(connection))
            m_Timer.AddPingTimer(&connection, connection.m_Config->MinUpdateTimeout);
        // The state changes last, once the address, ids and ping timer are set. The connection
        // stays Accepted until the peer's ping proves that it received this host's session id.
        connection.SetState(ConnectionState::Accepted);
    }
}

void Host::HandlePingList()
{
    const uint32_t now = GetCurrentTimeStamp();
    for (int i = 0; i < m_Pings.m_Count; ++i)
    {
        NetConnection& connection = *m_Pings.m_Entries[i].m_Connection;
        const QnetMemoryBuffer* buffer = m_Pings.m_Entries[i].m_Buffer;
        Ping ping;
        // The ping must repeat this connection's session id. That shows the peer has received a
        // packet from this session, and it drops pings left over from an earlier use of the slot.
        if (!ReadPing(buffer->Data(), buffer->m_Length, ping) || ping.receiverSessionId != connection.m_SessionId)
            continue;
        const uint32_t state = connection.GetState();
        if ((state & 3u) != 0 || connection.m_Config == nullptr)
            continue; // closed by an earlier entry of this pass
        const ConnectionConfig& config = *connection.m_Config;
        if (state == ConnectionState::Connecting || state == ConnectionState::Accepted)
        {
            // Either timer may be pending: the connect retry on the connecting side, the ping
            // timer on the accepting side. Both are removed before a new ping timer is added, so
            // no connect request is repeated after the answer.
            connection.m_PingLink.Unlink();
            connection.m_ConnectingLink.Unlink();
            // The connecting side learns the peer's ids here. The accepting side already took them
            // from the request.
            if (connection.m_PeerConnectionId == 0)
            {
                connection.m_PeerConnectionId = ping.header.senderConnectionId;
                connection.m_PeerSessionId = ping.header.sessionId;
            }
            // Answering at once gives the other side the session id it waits for, without a delay
            // of one ping interval.
            SendPing(connection, now);
            m_Timer.AddPingTimer(&connection, config.ReducedPingTimeout);
            NotifyIncommingConnection(connection, ping.header.packetId);
        }
        connection.m_Stats.OnPing(ping.receiveTime, ping.echoTime, ping.delay, ping.sendTime, ping.overflowDropRate,
                                  ping.networkDropRate);
        // A false result means the link can no longer be kept within the configured limits, and
        // the connection is closed as if it had timed out.
        if (!connection.m_Stats.UpdateSendInterval(config.OverflowDropThreshold, config.NetworkDropThreshold,
                                                   config.MinUpdateTimeout, config.DisconnectTimeout))
            CloseWithError(connection, NetworkError::Timeout);
    }
}

void Host::SendPing(NetConnection& connection, uint32_t now)
{
    ConnectionStats& stats = connection.m_Stats;
    // The rates have to be updated before they are copied into the ping and before the packet
    // counters restart below.
    stats.CalculateDropRate();
    Ping ping;
    ping.header.packetId = ++connection.m_PacketId;
    ping.header.sessionId = connection.m_SessionId;
    ping.header.senderConnectionId = connection.m_ConnectionId;
    ping.header.receiverConnectionId = connection.m_PeerConnectionId;
    ping.sendTime = now;
    // The peer gets its own send time back with the time it was held here, so it can work out the
    // round trip on its own clock. If its ping left at 1000 and was held for 30, and this one
    // arrives at 1090, the trip took 1090 - 1000 - 30 = 60.
    ping.echoTime = stats.m_PeerPingSendTime;
    // A send time of zero means no ping has come from the peer yet, so there is no holding time to
    // report.
    ping.delay = stats.m_PeerPingSendTime != 0 ? now - stats.m_PeerPingReceiveTime : 0;
    ping.overflowDropRate = stats.m_OverflowDropRate;
    ping.networkDropRate = stats.m_NetworkDropRate;
    ping.receiverSessionId = connection.m_PeerSessionId;
    // The counts move to the AtPing fields and restart at zero, so each set covers just the
    // interval between two pings.
    stats.m_PacketsReceivedAtPing = stats.m_PacketsReceived;
    stats.m_PacketsReceived = 0;
    stats.m_PacketsSentAtPing = stats.m_PacketsSent;
    stats.m_PacketsSent = 0;
    uint8_t bytes[4 + kPingSize];
    size_t offset = 0;
    // Through a relay, the packet starts with the two node ids and the ping follows at offset 4.
    // Direct pings start at offset 0.
    if (connection.m_Relay.GetState() == RelayState::Routed)
    {
        WriteBE16(bytes, connection.m_Relay.m_NodeId1);
        WriteBE16(bytes + 2, connection.m_Relay.m_NodeId2);
        offset = 4;
    }
    const size_t length = WritePing(bytes + offset, sizeof(bytes) - offset, ping);
    if (length != 0)
        SendToPeer(connection, bytes, offset + length);
}

// ---- timers ----

void Host::HandleTimers(uint32_t now)
{
    // Each Take removes its entry before the handler runs, so a handler can schedule the same
    // connection again. A handler that does not do so ends that timer.
    m_Timer.Walk(now, [&](Slot& slot) {
        while (NetConnection* connection = slot.TakeConnecting())
            DoConnect(*connection);
        while (NetConnection* connection = slot.TakePing())
            HandlePingTimer(*connection, now);
        while (UserMessageEvent* event = slot.TakeResend())
            ResendEvent(event, now);
    });
}

void Host::HandlePingTimer(NetConnection& connection, uint32_t now)
{
    const uint32_t state = connection.GetState();
    // In any other state the timer is not renewed, so the pings of a closed or closing connection
    // stop by themselves.
    if ((state != ConnectionState::Connecting && state != ConnectionState::ConnectPending &&
         state != ConnectionState::Connected && state != ConnectionState::Accepted) ||
        connection.m_Config == nullptr)
        return;
    const ConnectionConfig& config = *connection.m_Config;
    // A peer that never answers the accept (a forged or replayed request) holds its slot only briefly.
    if (state == ConnectionState::Accepted && QnetGtrThen32(now, connection.m_AcceptedAt + HalfOpenTimeout(config)))
    {
        CloseConnection(connection);
        return;
    }
    // Two things end a connection here: nothing received for DisconnectTimeout, or a smoothed
    // round trip longer than that, even if packets still arrive.
    if (QnetGtrThen32(now, connection.m_LastReceiveTime + config.DisconnectTimeout) ||
        connection.m_Stats.m_SRTT > config.DisconnectTimeout)
    {
        printf_console("Log: connection {%d} has been disconnected by timeout; address {%s}\n",
                       (int)connection.m_ConnectionId,
                       PeerAddressText(connection.m_PeerAddress, connection.m_PeerAddressLength).c_str());
        CloseWithError(connection, NetworkError::Timeout);
        return;
    }
    SendPing(connection, now);
    // Pings stay frequent until the handshake is done, so that one lost packet does not use up the
    // short half-open time.
    const bool reduced = state == ConnectionState::Accepted || connection.m_Stats.IsPingTimeoutReduced();
    m_Timer.AddPingTimer(&connection, reduced ? config.ReducedPingTimeout : config.PingTimeout);
}

// ---- relay registration ----

void Host::RelayHostUpdate(uint32_t now)
{
    if (m_RelayHost == nullptr)
        return;
    RelayNetworkHost& relay = *m_RelayHost;
    const ConnectionConfig& config = m_Topology.m_DefaultConfig;
    switch (relay.GetState())
    {
        case RelayState::Connecting:
            // Unsigned subtraction gives the right age even after the clock wraps: a last time of
            // 4294967290 and a now of 5 make 11.
            if ((uint32_t)(now - relay.m_LastPacketTime) > config.RelayConnectTimeout)
            {
                // Counted as for connections: the pass that reads 1 sends nothing and gives up the
                // registration.
                const uint32_t attempts = relay.m_Attempts;
                if (attempts != 0)
                    --relay.m_Attempts;
                if (attempts <= 1)
                {
                    relay.SetState(RelayState::Disconnected);
                    break;
                }
                uint8_t bytes[kRelayConnectRequestSize];
                // Connection id 0 marks this as the host's own registration, where
                // SendConnectToRelay passes the id of a connection.
                const size_t length = prepare_relay_connection_packet(0, relay, bytes, sizeof(bytes));
                SendToRelay(bytes, length);
                relay.m_LastPacketTime = now;
            }
            break;
        case RelayState::Registered:
            // While the sent packet bus is full the keep-alive is held back. The last packet time
            // stays as it is, so the next update tries again.
            if ((uint32_t)(now - relay.m_LastPacketTime) > config.RelayKeepAliveTimeout && m_Manager != nullptr &&
                !m_Manager->GetCommunicationBuses().m_SentPacketBus.IsFull())
            {
                uint8_t bytes[kRelayKeepAliveSize];
                SendToRelay(bytes, WriteRelayKeepAlive(bytes, sizeof(bytes), relay.m_NodeId));
                relay.m_LastPacketTime = now;
            }
            break;
        case RelayState::DisconnectRequested:
            // Without a node id the relay has nothing to remove, so only the state changes.
            if (relay.m_NodeId != 0)
            {
                uint8_t bytes[kRelayDisconnectHostSize];
                SendToRelay(bytes, WriteRelayDisconnectFromHost(bytes, sizeof(bytes), relay.m_NodeId));
            }
            // Set whether or not the message could be sent, so the request is made once and not
            // repeated on each update.
            relay.SetState(RelayState::Disconnected);
            break;
        default:
            break;
    }
}

// ---- the send pass ----

void Host::SendUpdate(uint32_t now)
{
    const size_t count = m_Connections.size();
    if (count == 0)
        return;
    // The start moves on by one each pass, so no connection is served first every time. With four
    // slots and a position of 3 the next pass runs 0, 1, 2, 3, and the one after it 1, 2, 3, 0.
    m_SendPosition = (uint16_t)((m_SendPosition + 1) % count);
    const size_t start = m_SendPosition;
    for (size_t k = 0; k < count; ++k)
    {
        NetConnection* connection = m_Connections[(start + k) % count];
        if (connection == nullptr || connection->m_Config == nullptr)
            continue;
        const uint32_t state = connection->GetState();
        if (state == ConnectionState::Connected)
            UpdateSendConnection(*connection, now);
        else if (state == ConnectionState::Connecting && !IsInTimerList(*connection))
        {
            DiscardSentQueue(*connection);
            DoConnect(*connection);
        }
        else if (state == ConnectionState::DisconnectRequested)
        {
            // The peer is told before the connection is closed, and Ok marks this as a requested
            // end, not a failure.
            SendDisconnect(*connection);
            CloseWithError(*connection, NetworkError::Ok);
        }
    }
}

void Host::UpdateSendConnection(NetConnection& connection, uint32_t now)
{
    ConnectionStats& stats = connection.m_Stats;
    if (QnetGtrThen32(stats.m_NextSendTime, now))
        return;
    // The interval is added to the old due time and not to now, so a late pass is made up for. Due
    // at 1000 with an interval of 10 and run at 1025, the connection is also due at 1010 and 1020
    // on the next two passes.
    stats.m_NextSendTime += stats.m_SendInterval;
    if (connection.m_Packet == nullptr && TakePacket(connection) == nullptr)
    {
        printf_console("Error: Cannot allocate new packet for sending\n");
        return;
    }
    // An event held back earlier goes before the queue, which keeps the order of messages. The
    // field is cleared while the event is in hand, and each way out of the loop that still holds
    // it must put it back.
    UserMessageEvent* event = connection.m_PendingEvent;
    connection.m_PendingEvent = nullptr;
    if (event == nullptr)
        event = connection.m_SentQueue.Pop();
    while (event != nullptr)
    {
        // An event for a channel the connection does not have is handed back and the loop goes on
        // with the next one.
        if (event->m_ChannelId >= connection.m_Channels.size())
        {
            ReturnSentEvent(event);
            event = connection.m_SentQueue.Pop();
            continue;
        }
        NetChannel& channel = connection.m_Channels[event->m_ChannelId];
        // A reliable message needs a free place in the send window. Until there is one it waits as
        // pending, and the events behind it wait too, but what is already in the packet can still
        // go out.
        if ((channel.Flags() & kQosReliable) && connection.m_SendWindow.IsFull())
        {
            connection.m_PendingEvent = event;
            break;
        }
        QnetMemoryBuffer* packet = connection.m_Packet;
        const uint32_t room = packet->m_Capacity - packet->m_Length;
        // With a capacity of 1400 and 1390 bytes used the room is 10, so a 20-byte message with a
        // 3-byte channel header has to wait.
        if (room < channel.HeaderSize() + event->m_Length)
        {
            // A length above the header size means the packet already holds payload, so sending it
            // makes room. Otherwise a fresh packet would be no larger.
            if (packet->m_Length > connection.m_HeaderSize)
            {
                // Sent at once; the event waits for the next packet.
                connection.m_PendingEvent = event;
                SendUserPacket(connection);
                return;
            }
            // Never fits an empty packet: it would block the queue for good.
            ReturnSentEvent(event);
            event = connection.m_SentQueue.Pop();
            continue;
        }
        if (!AddEventPayloadToPacket(event, connection, channel, now))
        {
            // The call may have left an event pending itself, and overwriting that one would lose
            // it.
            if (connection.m_PendingEvent == nullptr)
                connection.m_PendingEvent = event;
            break;
        }
        // Combining may have taken the next event out of the queue already.
        event = connection.m_PendingEvent;
        connection.m_PendingEvent = nullptr;
        if (event == nullptr)
            event = connection.m_SentQueue.Pop();
    }
    // A packet with nothing but its header goes out only when an acknowledgement is due. Otherwise
    // it stays in m_Packet and the next pass goes on filling it.
    if (connection.m_Packet != nullptr &&
        (connection.m_Packet->m_Length > connection.m_HeaderSize || connection.ShouldSendAckAndReduceAckCounter(now)))
        SendUserPacket(connection);
}

void Host::SendUserPacket(NetConnection& connection)
{
    QnetMemoryBuffer* packet = connection.m_Packet;
    if (packet == nullptr)
        return;
    // Detached first, so that the connection takes a new packet next time and never writes into
    // one that has been released.
    connection.m_Packet = nullptr;
    connection.m_Regulator.AddPacketOverhead(connection.m_HeaderSize);
    const uint32_t ackWindowType = connection.AckWindowType();
    // The header is filled in only now, into the space kept at the front of the packet, so it
    // carries the newest acknowledgements at the moment of sending.
    UserPacketHeader header;
    header.connectionId = connection.m_PeerConnectionId;
    header.packetId = ++connection.m_PacketId;
    header.sessionId = connection.m_SessionId;
    header.newestReliableId = connection.m_Receive.m_NewestReliableId;
    header.ackMask = connection.m_Receive.Mask(ackWindowType);
    const uint16_t nodes[2] = {connection.m_Relay.m_NodeId1, connection.m_Relay.m_NodeId2};
    const bool relayed = connection.m_Relay.GetState() == RelayState::Routed;
    WriteUserPacketHeader(packet->Data(), packet->m_Capacity, ackWindowType, header, relayed ? nodes : nullptr);
    // Counted before the send, so a packet whose send fails is still part of the count.
    ++connection.m_Stats.m_PacketsSent;
    if (packet->m_Length >= 7 && !SendToPeer(connection, packet->Data(), packet->m_Length))
        printf_console("Error: sent failed\n");
    // The buffer goes back to the bus whether or not the send worked; the packet itself is not
    // kept for another try.
    if (m_Manager != nullptr)
        m_Manager->GetCommunicationBuses().m_SentPacketBus.Release(packet);
}

void Host::Update()
{
    const GlobalConfig* config = m_Manager != nullptr ? &m_Manager->GetGlobalConfig() : nullptr;
    // Without a manager the defaults are a wait of 10 and a budget of 1024 messages.
    const uint32_t awake = config != nullptr ? config->m_ThreadAwakeTimeout : 10;
    // The wait for incoming data also sets the pace of the loop, as it ends early when something
    // arrives.
    if (m_Socket != nullptr && m_Socket->IsOpen() && m_Socket->WaitForAvailableRecvData(awake))
    {
        uint32_t budget = config != nullptr ? config->m_ReactorMaximumReceivedMessages : 1024;
        UpdateReceive(budget);
    }
    // Runs even when nothing was received, because pings, retries and timeouts must go on while
    // the peers are silent.
    UpdateSend();
}
}
