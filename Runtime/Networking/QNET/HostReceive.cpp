// The host's receive pass: datagrams from the socket are sorted into system
// packets (handled after the pass) and user packets (delivered at once), and
// connections that fail are closed.

#include "Runtime/Networking/QNET/Host.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace QNET
{
// The request carries the three ids of the relay record plus the connection's own id, which comes
// back in the relay's answer as the connection it belongs to. The writer's result is passed on
// unchanged.
size_t prepare_relay_connection_packet(uint16_t connectionId, const RelayNetworkUser& relay, uint8_t* buffer,
                                       size_t capacity)
{
    RelayConnectRequest request;
    request.networkId = relay.m_NetworkId;
    request.sourceId = relay.m_SourceId;
    request.nodeId = relay.m_NodeId;
    request.connectionId = connectionId;
    return WriteRelayConnectRequest(buffer, capacity, request);
}

// A host made without a main-thread host has no stamp to hand out, so its events carry 0.
uint32_t Host::HostStamp() const
{
    return m_UserHost != nullptr ? m_UserHost->GetHostStamp() : 0;
}

uint64_t Host::ReceiveLogClock()
{
    // The cast comes before the multiplication so that the product is formed in 64 bits. In 32
    // bits it would wrap from a timestamp of 4295 on, since 4295 * 1000000 exceeds 4294967295.
    return (uint64_t)GetCurrentTimeStamp() * 1000000u;
}

void Host::ConsoleLine(const char* line)
{
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    printf_console("%s", line);
}

void Host::Warn(const uint8_t* address, uint32_t addressLength, const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 255 characters and a terminator. The text is formatted before it is
    // reported, so lines that differ only in an argument, such as a connection id, reach the log
    // as different lines.
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    m_ReceiveLog.Report(line, reinterpret_cast<const sockaddr*>(address), (socklen_t)addressLength);
}

void Host::AssignConnections(NetConnection* table, uint16_t count)
{
    // Only pointers into the caller's table are kept, so the table must stay where it is while the
    // host uses it. Entry 0 gets a pointer too, although ReceiveDatagram takes id 0 as the mark of
    // a system packet and never delivers user data to it.
    m_Connections.assign(count, nullptr);
    for (uint16_t i = 0; i < count; ++i)
    {
        table[i].m_PingLink = TimerLink();
        table[i].m_ConnectingLink = TimerLink();
        m_Connections[i] = &table[i];
    }
}

// Moves datagrams from the socket through pool buffers into ReceiveDatagram, then works off what
// was presorted. The budget is the caller's variable and is lowered by each datagram taken, also
// by those dropped, so the next host in the cycle gets only what is left.
void Host::UpdateReceive(uint32_t& budget)
{
    if (m_Socket == nullptr || m_Manager == nullptr)
        return;
    const bool nothingWaiting = m_NothingWaiting;
    // The flag is cleared before it is acted on, so it silences one pass only. Left set, it would
    // keep the host from ever reading its socket again. A silenced pass also skips
    // HandlePresortLists.
    m_NothingWaiting = false;
    if (nothingWaiting)
        return;
    MemoryBufferBus& pool = m_Manager->GetCommunicationBuses().m_ReceivedMessagesBus;
    // Datagrams are taken in batches, one call each: a batch that comes back short found the
    // socket empty, so the pass ends without another call. A batch starts at two buffers (a
    // datagram and the proof that none follows) and doubles while batches come back full.
    const uint32_t kLargestBatch = 32;
    // With a budget of 100 and a socket that never runs dry, the batches are 2, 4, 8, 16, 32, 32
    // and 6, the last one cut down by the budget.
    uint32_t batch = 2;
    QnetMemoryBuffer* buffers[kLargestBatch];
    sockaddr_storage sources[kLargestBatch];
    UdpDatagram datagrams[kLargestBatch];
    while (budget > 0)
    {
        // Capping the batch at the budget keeps the unsigned subtraction at the end of the loop
        // from wrapping below zero.
        const uint32_t wanted = std::min(batch, budget);
        uint32_t taken = 0;
        // The pool may run out before the batch is filled. The batch then goes ahead with the
        // buffers it got, and only a batch with none at all falls back to the spare buffer.
        while (taken < wanted && !pool.IsFull())
        {
            QnetMemoryBuffer* buffer = pool.Allocate();
            if (buffer == nullptr)
                break;
            buffers[taken] = buffer;
            datagrams[taken].data = buffer->Data();
            // The smaller of the two limits applies: the buffer must not be overrun, and a
            // datagram above the largest packet size has to show up as truncated.
            datagrams[taken].capacity = std::min<uint32_t>(buffer->m_Capacity, m_MaxPacketSize);
            datagrams[taken].address = &sources[taken];
            ++taken;
        }
        if (taken == 0)
        {
            // No buffer left: the datagram is read into the spare one and dropped.
            if (m_SpareBuffer == nullptr)
                break;
            sockaddr_storage source;
            socklen_t sourceLength = sizeof(source);
            bool took = false;
            m_Socket->Recv(m_SpareBuffer->Data(), std::min<uint32_t>(m_SpareBuffer->m_Capacity, m_MaxPacketSize),
                           reinterpret_cast<sockaddr*>(&source), &sourceLength, &took);
            // Nothing was read, so the socket is empty and the pass can end.
            if (!took)
                break;
            Warn(reinterpret_cast<const uint8_t*>(&source), sourceLength,
                 "Error: insufficient buffers number for received messages\n");
            // A dropped datagram costs budget as well. Without this, a full pool and a steady
            // stream of datagrams would keep the loop running without end.
            --budget;
            // The pool is tried again before each further datagram, so normal receiving resumes as
            // soon as a buffer has been given back.
            continue;
        }
        // A negative result counts as no datagrams. Cast to unsigned as it is, it would become a
        // huge count and run past the arrays. With 0, all buffers go back to the pool and the loop
        // ends.
        const uint32_t received = (uint32_t)std::max(m_Socket->RecvBatch(datagrams, (int)taken), 0);
        for (uint32_t i = 0; i < received; ++i)
        {
            QnetMemoryBuffer* buffer = buffers[i];
            // An empty datagram (which the socket reports) counts against the budget and is skipped;
            // one longer than the largest packet was read only in part, and none of it is taken.
            if (datagrams[i].truncated)
                Warn(reinterpret_cast<const uint8_t*>(&sources[i]), datagrams[i].addressLength,
                     "Warning: Received packet is longer than the largest packet, possible hack attack\n");
            else if (datagrams[i].length > 0)
            {
                // The narrowing loses nothing, because the capacity given to the socket was at
                // most m_MaxPacketSize, itself a 16-bit value.
                buffer->m_Length = (uint16_t)datagrams[i].length;
                buffer->m_PeerAddressLength = std::min<uint32_t>(datagrams[i].addressLength, sizeof(buffer->m_PeerAddress));
                // The address moves into the buffer because the buffer can outlive this batch:
                // presorted packets are handled after the loop, when the sources array may hold
                // the addresses of later datagrams.
                std::memcpy(buffer->m_PeerAddress, &sources[i], buffer->m_PeerAddressLength);
                ReceiveDatagram(buffer);
            }
            // This gives up only the reference of the receive pass. Presort lists and events that
            // still need the bytes have added their own by now, so the buffer returns to the pool
            // when the last of them lets go.
            pool.Release(buffer);
        }
        // Buffers beyond the received count were allocated but never filled, and nothing else
        // refers to them.
        for (uint32_t i = received; i < taken; ++i)
            pool.Release(buffers[i]);
        budget -= received;
        if (received < taken)
            break;
        // The batch grows only when it was as large as asked for. A batch cut short by the pool
        // keeps its size, since asking for more buffers would not help.
        if (taken == wanted)
            batch = std::min(batch * 2, kLargestBatch);
    }

    HandlePresortLists();
}

void Host::ReceiveDatagram(QnetMemoryBuffer* buffer)
{
    const uint8_t* data = buffer->Data();
    // Six bytes are what the code reads before any further length check: the connection id in
    // bytes 0-1, the packet id in 2-3 and the session id in 4-5. A system packet has its type in
    // byte 2.
    if (buffer->m_Length < 6)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: Received packet has size less than Packet header, possible hack attack\n");
        return;
    }
    const uint16_t connectionId = ReadBE16(data);
    if (connectionId == 0)
        PresortSystemPacket(buffer);
    else if (connectionId < m_Connections.size() && m_Connections[connectionId] != nullptr)
    {
        // The counter is a member because messages are counted deeper in the delivery path. It
        // starts at 0 for each packet, so that the manager is told of this packet's messages only.
        m_DeliveredInPacket = 0;
        DeliverUserPacket(*m_Connections[connectionId], buffer);
        if (m_Manager != nullptr)
            m_Manager->AddIncomingMessages(m_DeliveredInPacket);
        m_DeliveredInPacket = 0;
    }
    else
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: wrong connectionId in received user packet\n");
}

// The lists are cleared last because the handlers still read from the buffers whose references the
// clearing gives up.
void Host::HandlePresortLists()
{
    HandleConnectionRequests();
    HandleDisconnectList();
    HandlePingList();
    ClearPresortLists();
}

void Host::ClearPresortLists()
{
    if (m_Manager == nullptr)
        return;
    MemoryBufferBus& pool = m_Manager->GetCommunicationBuses().m_ReceivedMessagesBus;
    // Each entry holds exactly one reference, added by AddPresortEntry, and it is released here
    // once. The entries are not wiped; setting the counts to 0 is what makes them invalid.
    for (int i = 0; i < m_ConnectionRequests.m_Count; ++i)
        pool.Release(m_ConnectionRequests.m_Entries[i].m_Buffer);
    for (int i = 0; i < m_Disconnects.m_Count; ++i)
        pool.Release(m_Disconnects.m_Entries[i].m_Buffer);
    for (int i = 0; i < m_Pings.m_Count; ++i)
        pool.Release(m_Pings.m_Entries[i].m_Buffer);
    m_ConnectionRequests.m_Count = 0;
    m_Disconnects.m_Count = 0;
    m_Pings.m_Count = 0;
}

namespace
{
template <int N>
void AddPresortEntry(PresortList<N>& list, NetConnection* connection, QnetMemoryBuffer* buffer, uint8_t type)
{
    // A reference is added only for an entry the list accepted. A full list drops the packet, and
    // since ClearPresortLists will not see it, a reference taken for it would keep the buffer out
    // of the pool for good.
    if (list.Add(connection, buffer, type))
        MemoryBufferAllocatingBehaviour::AddReference(buffer);
}
}

void Host::PresortSystemPacket(QnetMemoryBuffer* buffer)
{
    const uint8_t* data = buffer->Data();
    const size_t length = buffer->m_Length;
    const uint8_t type = data[2];
    // Broadcasts branch off first because they have their own layout and minimum length, and name
    // no receiving connection.
    if (type == kBroadcastDiscovery)
    {
        PresortBroadcast(buffer);
        return;
    }
    if (length < 10)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: received system packet has size less than system message header, possible hack attack\n");
        return;
    }
    if (type == kRelayDisconnect || type == kRelayConnect)
    {
        PresortRelayPacket(buffer, type);
        return;
    }
    if (type < kConnectRequest || type > kPing)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: received unknown type of system request\n");
        return;
    }
    const uint16_t receiver = ReadBE16(data + 9);
    if (receiver >= m_Connections.size())
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: received system packet has wrong connection id\n");
        return;
    }
    NetConnection* connection = nullptr;
    // Receiver 0 names no connection, so the pointer stays null. A connection request goes on that
    // way, while a ping or disconnect with receiver 0 is dropped without a warning further down.
    if (receiver != 0)
    {
        connection = m_Connections[receiver];
        // A connection whose state has either of the two low bits set takes no system packets.
        // HandleDisconnectList repeats this test, because the state can change between presorting
        // and handling.
        if (connection == nullptr || (connection->GetState() & 3u) != 0)
            return;
        // A peer session id of 0 means that none is known yet, so there is nothing to compare and
        // the packet passes.
        if (connection->m_PeerSessionId != 0 && connection->m_PeerSessionId != ReadBE16(data + 5))
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
                 "Warning: received system packet belongs to wrong session\n");
            return;
        }
    }
    // Pings are checked on arrival and not after the pass, because the replay window, the loss
    // counters and the receive time have to reflect when the ping came in.
    if (type == kPing)
    {
        if (connection != nullptr)
            CheckPing(*connection, buffer);
    }
    else if (type == kDisconnect)
    {
        if (connection != nullptr)
            AddPresortEntry(m_Disconnects, connection, buffer, type);
    }
    else
        AddPresortEntry(m_ConnectionRequests, connection, buffer, type);
}

void Host::PresortBroadcast(QnetMemoryBuffer* buffer)
{
    const uint8_t* data = buffer->Data();
    const size_t length = buffer->m_Length;
    if (length < kBroadcastHeaderSize)
        return;
    // The credential fills bytes 5-40, the version 41-44 and the subversion 45-48, and all three
    // must match. A host without credentials drops each broadcast here with the same warning.
    if (m_Credentials == nullptr || std::memcmp(data + 5, m_Credentials->m_Credential, kCredentialSize) != 0 ||
        ReadBE32(data + 41) != m_Credentials->m_Version || ReadBE32(data + 45) != m_Credentials->m_Subversion)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength, "incoming broadcast packet has wrong credentials\n");
        return;
    }
    // The sender's host port travels in bytes 3-4 (network order, as the address keeps it).
    sockaddr* peer = reinterpret_cast<sockaddr*>(buffer->m_PeerAddress);
    // The port is overwritten in the buffer's own copy of the address, which travels with the
    // event. The two bytes are copied raw, since both sides are in network order. The length test
    // keeps the write inside an address that was really stored.
    if (peer->sa_family == AF_INET && buffer->m_PeerAddressLength >= sizeof(sockaddr_in))
        std::memcpy(&reinterpret_cast<sockaddr_in*>(peer)->sin_port, data + 3, 2);
    else if (peer->sa_family == AF_INET6 && buffer->m_PeerAddressLength >= sizeof(sockaddr_in6))
        std::memcpy(&reinterpret_cast<sockaddr_in6*>(peer)->sin6_port, data + 3, 2);

    UserMessageEvent* event = m_ReceivedEventBus->Allocate();
    if (event == nullptr)
        return;
    // The event needs a reference of its own, because the caller releases the buffer on return
    // while the payload pointer still points into it. It is taken after the allocation check, so
    // the early return has nothing to undo.
    MemoryBufferAllocatingBehaviour::AddReference(buffer);
    event->m_Buffer = buffer;
    event->m_Payload = buffer->Data() + kBroadcastHeaderSize;
    event->m_Length = (uint16_t)(length - kBroadcastHeaderSize);
    event->m_HostId = m_HostId;
    event->m_HostStamp = HostStamp();
    event->m_ConnectionId = 0;
    event->m_ChannelId = kConnectionEventChannel;
    // A full bus refuses the event. ReleaseReceivedEvent then gives back both the event and the
    // buffer reference taken above.
    if (!m_ReceivedEventBus->Push(event))
        ReleaseReceivedEvent(event);
}

// Relay packets are acted on at once and enter no presort list. Both kinds must have exactly their
// fixed length, so trailing bytes make them malformed.
void Host::PresortRelayPacket(QnetMemoryBuffer* buffer, uint8_t type)
{
    const uint8_t* data = buffer->Data();
    const size_t length = buffer->m_Length;
    if (type == kRelayDisconnect)
    {
        bool fromRelay = false;
        uint16_t nodeId = 0;
        uint64_t networkId = 0;
        if (length != kRelayDisconnectRelaySize || !ReadRelayDisconnect(data, length, fromRelay, nodeId, networkId))
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
                 "Log: malformed disconnection packet from relay come in\n");
            return;
        }
        if (m_RelayHost == nullptr || (m_RelayHost->GetState() & RelayState::Registered) == 0)
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength, "Log: host has been already disconnected\n");
            return;
        }
        // A disconnect that names another network must not end this host's registration.
        if (networkId != m_RelayHost->m_NetworkId)
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
                 "Log: disconnection packet for network {%llX} doesn't match host network {%llX}\n",
                 (unsigned long long)networkId, (unsigned long long)m_RelayHost->m_NetworkId);
            return;
        }
        m_RelayHost->SetState(RelayState::Disconnected);
        return;
    }

    RelayConnectResponse response;
    if (length != kRelayConnectResponseSize || !ReadRelayConnectResponse(data, length, response))
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Log: malformed connection packet from relay come in\n");
        return;
    }
    // Connection id 0 cannot belong to a connection, so it marks the answer to the host's own
    // registration. That answer counts only while the registration is in progress; a late or
    // repeated one is ignored.
    if (response.connectionId == 0)
    {
        // The answer to the host's registration.
        if (m_RelayHost == nullptr || m_RelayHost->GetState() != RelayState::Connecting)
            return;
        if (response.error != 0)
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
                 "Error: host connection request failed with error code {%d}\n", (int)response.error);
            m_RelayHost->SetState(RelayState::Disconnected);
        }
        else if (response.nodeId1 != response.nodeId2)
        {
            Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
                 "Error: host connection request failed host nodeid assignment\n");
            m_RelayHost->SetState(RelayState::Disconnected);
        }
        else
        {
            // A registration is accepted only when both node ids agree: 7 and 7 registers the host
            // as node 7, while 7 and 9 fails. An answer for a connection, further down, may carry
            // two different ids and stores both.
            m_RelayHost->m_NodeId = response.nodeId1;
            m_RelayHost->SetState(RelayState::Registered);
        }
        return;
    }
    if (response.connectionId >= m_Connections.size() || m_Connections[response.connectionId] == nullptr)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Log: malformed connection packet from relay come in, connection id is not in the allowed range\n");
        return;
    }
    NetConnection& connection = *m_Connections[response.connectionId];
    if (response.error != 0)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Error: relay connection request for connection {%d} failed with error code {%d}\n",
             (int)response.connectionId, (int)response.error);
        CloseConnection(connection);
        return;
    }
    const uint32_t relayState = connection.m_Relay.GetState();
    // A repeated answer for a connection that already has its route changes nothing.
    if (relayState == RelayState::Routed)
        return;
    if (relayState == RelayState::Connecting)
    {
        // The ids are stored before the state becomes Routed, so that code which goes by the state
        // finds them filled in.
        connection.m_Relay.m_NodeId1 = response.nodeId1;
        connection.m_Relay.m_NodeId2 = response.nodeId2;
        connection.m_Relay.SetState(RelayState::Routed);
        return;
    }
    Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
         "Error: receive relay packet for connection {%d} which in the wrong state {%d}\n",
         (int)response.connectionId, (int)relayState);
}

void Host::CheckPing(NetConnection& connection, QnetMemoryBuffer* buffer)
{
    uint32_t lost = 0;
    // Pings and user packets share one replay window and one run of packet ids, so a gap seen here
    // also counts user packets that went missing.
    if (connection.m_Replay.IsPacketReplayed(ReadBE16(buffer->Data() + 3), lost))
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: Packet has been already received, connection {%d}\n", (int)connection.m_ConnectionId);
        return;
    }
    const uint32_t now = GetCurrentTimeStamp();
    // If two ids were skipped before this packet, lost is 2: three packets were expected and two
    // of them were lost.
    connection.m_Stats.m_PacketsExpected += lost + 1;
    connection.m_Stats.m_PacketsLost += lost;
    connection.m_Stats.m_TotalPacketsLost += lost;
    connection.m_LastReceiveTime = now;
    if (buffer->m_Length != kPingSize)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength, "Warning: malformed ping received\n");
        return;
    }
    // The arrival time is written behind the ping in the same buffer and the length grows to
    // match. Stamped now, it does not include the time the ping waits in the list.
    buffer->m_Length =
        (uint16_t)AppendPingReceiveTime(buffer->Data(), buffer->m_Length, buffer->m_Capacity, now);
    AddPresortEntry(m_Pings, &connection, buffer, kPing);
}

void Host::NotifyIncommingConnection(NetConnection& connection, uint16_t packetId)
{
    // A routed connection carries a 4-byte relay prefix on its packets, so a header size of 20
    // becomes 24. Each call adds 4 again, so this must run once per establishment;
    // DeliverUserPacket calls it only in Accepted, a state this method leaves.
    if (connection.m_Relay.GetState() == RelayState::Routed)
    {
        connection.m_HeaderSize = (uint16_t)(connection.m_HeaderSize + 4);
        connection.m_HeaderOffset = (uint16_t)(connection.m_HeaderOffset + 4);
        connection.m_Overhead = (uint16_t)(connection.m_Overhead + 4);
    }
    connection.m_Replay.InitPacketId(packetId);
    // The state changes before the event is pushed, so the main thread finds ConnectPending when
    // it takes the event. If no event is free, the state changes all the same but no event goes
    // out.
    connection.SetState(ConnectionState::ConnectPending);
    if (UserMessageEvent* event = m_ReceivedEventBus->Allocate())
    {
        event->m_HostId = m_HostId;
        event->m_HostStamp = HostStamp();
        event->m_ConnectionId = connection.m_ConnectionId;
        event->m_ChannelId = kConnectionEventChannel;
        // This event has no buffer attached, so releasing the event alone is enough.
        if (!m_ReceivedEventBus->Push(event))
            m_ReceivedEventBus->Release(event);
    }
}

void Host::CloseWithError(NetConnection& connection, NetworkError error)
{
    // The error must be in place before the close is announced, because the main thread reads the
    // reason from the connection when it gets the event.
    connection.SetError(error);
    CloseConnection(connection);
}

void Host::DeliverUserPacket(NetConnection& connection, QnetMemoryBuffer* buffer)
{
    const uint32_t state = connection.GetState();
    if (state != ConnectionState::ConnectPending && state != ConnectionState::Connected &&
        state != ConnectionState::Accepted)
        return;
    const uint8_t* data = buffer->Data();
    const size_t length = buffer->m_Length;
    const uint16_t packetId = ReadBE16(data + 2);
    // This is remembered from the state read above, because NotifyIncommingConnection moves the
    // connection on to ConnectPending and the replay check below still has to know.
    const bool establishing = state == ConnectionState::Accepted;
    if (establishing)
        NotifyIncommingConnection(connection, packetId);
    if (ReadBE16(data + 4) != connection.m_PeerSessionId)
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: received user packet belongs to wrong session\n");
        return;
    }
    // The packet that establishes the connection starts the replay window; it is not a replay of itself.
    uint32_t lost = 0;
    if (!establishing && connection.m_Replay.IsPacketReplayed(packetId, lost))
    {
        Warn(buffer->m_PeerAddress, buffer->m_PeerAddressLength,
             "Warning: Packet has been already received, connection {%d}\n", (int)connection.m_ConnectionId);
        return;
    }
    connection.m_Stats.m_PacketsExpected += lost + 1;
    connection.m_Stats.m_PacketsLost += lost;
    connection.m_Stats.m_TotalPacketsLost += lost;
    connection.m_LastReceiveTime = GetCurrentTimeStamp();
    ++connection.m_Stats.m_PacketsReceived;

    // The subtraction cannot wrap, because ReceiveDatagram has already turned away packets shorter
    // than 6 bytes.
    if (length - 6 > m_MaxPacketSize)
    {
        printf_console("Warning: received not well-formed packet, connection {%d} will be closed\n",
                       (int)connection.m_ConnectionId);
        CloseWithError(connection, NetworkError::BadMessage);
        return;
    }
    // The window type decides how long the header is, and with it where the first message starts.
    // Both ends must therefore use the same type, or the messages would be read from the wrong
    // offset.
    const uint32_t ackWindowType = connection.AckWindowType();
    UserPacketHeader header;
    if (!ReadUserPacketHeader(data, length, ackWindowType, header))
    {
        printf_console("Warning: received packet too short to hold regular acks, connection {%d} will be closed\n",
                       (int)connection.m_ConnectionId);
        CloseWithError(connection, NetworkError::BadMessage);
        return;
    }
    if (ackWindowType == 1 || ackWindowType == 2)
    {
        PacketWarnings warnings(*this, buffer->m_PeerAddress, buffer->m_PeerAddressLength);
        UpdateAcknowledgements(connection, header.newestReliableId, header.ackMask, &warnings);
    }

    const ConnectionConfig* config = connection.m_Config;
    if (config == nullptr)
        return;
    // The smaller of the two counts is used, so a channel number the reader accepts is a valid
    // index into both the configuration and the connection's channels.
    MessageReader reader(data, length, UserPacketHeaderSize(ackWindowType), config->m_Channels,
                         std::min<size_t>(config->m_ChannelCount, connection.m_Channels.size()));
    // Messages are delivered as they are read. If a later one turns out malformed, those before it
    // have already been handed on when the connection is closed.
    for (;;)
    {
        MessageHeader message;
        const uint8_t* payload = nullptr;
        size_t payloadLength = 0;
        const MessageReader::Result result = reader.Next(message, payload, payloadLength);
        if (result == MessageReader::kEnd)
            return;
        if (result == MessageReader::kMessage)
        {
            NetChannel& channel = connection.m_Channels[message.channel];
            UserMessageEvent* event = m_ReceivedEventBus->Allocate();
            if (event == nullptr)
            {
                // Only this message is lost. The reader has already moved past it, so the rest of
                // the packet is still read.
                connection.m_Stats.m_DroppedBytes += (uint32_t)payloadLength;
                continue;
            }
            // Each message event holds its own reference: a packet with three messages gets three
            // on top of the caller's, and its buffer stays in use until the last event is
            // released.
            MemoryBufferAllocatingBehaviour::AddReference(buffer);
            event->m_Buffer = buffer;
            // The payload is not copied. Its offset in the packet is applied to the buffer again,
            // which gives a writable pointer to the same bytes.
            event->m_Payload = buffer->Data() + (payload - data);
            event->m_Length = (uint16_t)payloadLength;
            event->m_HostId = m_HostId;
            event->m_HostStamp = HostStamp();
            event->m_ConnectionId = connection.m_ConnectionId;
            event->m_ChannelId = message.channel;
            event->m_IsCombined = message.combined ? 1 : 0;
            // From here on the event belongs to ReceiveMessage, which delivers, keeps or releases
            // it.
            ReceiveMessage(connection, channel, event, message);
            continue;
        }
        if (result == MessageReader::kUnknownChannel)
            printf_console("Warning: Received packet contains message for non-existing channel. Possible hack attack, "
                           "connection will be closed. Connection {%d}, channel {%d}\n",
                           (int)connection.m_ConnectionId, (int)message.channel);
        else if (result == MessageReader::kLeftOver)
            printf_console("Warning: not well formed packet received; connection. Possible hack attack, connection "
                           "will be closed. Connection {%d}\n",
                           (int)connection.m_ConnectionId);
        else
            printf_console("Warning: this packet is not well formed. Possible hack attack, connection will be closed. "
                           "Connection {%d}\n",
                           (int)connection.m_ConnectionId);
        CloseWithError(connection, NetworkError::BadMessage);
        return;
    }
}

void Host::HandleDisconnectList()
{
    for (int i = 0; i < m_Disconnects.m_Count; ++i)
    {
        NetConnection& connection = *m_Disconnects.m_Entries[i].m_Connection;
        // An earlier entry of this pass may have closed it already.
        if ((connection.GetState() & 3u) != 0)
            continue;
        Disconnect packet;
        const QnetMemoryBuffer* buffer = m_Disconnects.m_Entries[i].m_Buffer;
        // The reason is looked at only when the packet could be read. An unreadable packet and an
        // unlisted reason such as 5 end in the same last branch and close the connection with
        // BadMessage.
        const bool read = ReadDisconnect(buffer->Data(), buffer->m_Length, packet);
        NetworkError error = NetworkError::Ok;
        if (read && packet.reason == 0)
            error = NetworkError::Ok;
        else if (read && packet.reason == 4)
        {
            printf_console("Log: Connected peer has not got free resources\n");
            error = NetworkError::NoResources;
        }
        else if (read && packet.reason == 9)
        {
            printf_console("Log: Library version mismatch\n");
            error = NetworkError::VersionMismatch;
        }
        else if (read && packet.reason == 10)
        {
            printf_console("Log: Channel configuration mismatch\n");
            error = NetworkError::CrcMismatch;
        }
        else
        {
            printf_console("Error: Hack attack in disconnect packet\n");
            error = NetworkError::BadMessage;
        }
        CloseWithError(connection, error);
    }
}

void Host::CleanupConnection(NetConnection& connection)
{
    CommunicationBuses* buses = m_Manager != nullptr ? &m_Manager->GetCommunicationBuses() : nullptr;
    if (connection.m_Packet != nullptr && buses != nullptr)
        buses->m_SentPacketBus.Release(connection.m_Packet);
    connection.m_Packet = nullptr;
    if (connection.m_PendingEvent != nullptr)
    {
        // The event leaves its timer list before it is given back. Otherwise the timer would still
        // reach an event that the main thread may already be filling with another message.
        connection.m_PendingEvent->m_TimerLink.Unlink();
        ReturnSentEvent(connection.m_PendingEvent);
        connection.m_PendingEvent = nullptr;
    }
    connection.m_PingLink.Unlink();
    connection.m_ConnectingLink.Unlink();
    // Reliable messages still waiting for an acknowledgement are given up here, each taken off its
    // resend timer first.
    connection.m_SendWindow.Drain([&](UserMessageEvent* event) {
        event->m_TimerLink.Unlink();
        ReturnSentEvent(event);
    });
    for (NetChannel& channel : connection.m_Channels)
    {
        if (channel.m_Ring)
            for (UserMessageEvent*& slot : channel.m_Ring->m_Slots)
            {
                ReleaseReceivedEvent(slot);
                slot = nullptr;
            }
        // The exchange takes the event and empties the slot in one atomic step, so no other thread
        // can take the same event and return it a second time.
        ReturnSentEvent(QnetAtomicExchangePointer(channel.m_SentStateUpdate, (UserMessageEvent*)nullptr));
    }
    while (UserMessageEvent* event = connection.m_SentQueue.Pop())
        ReturnSentEvent(event);
    // The reset comes last, when packet, events and timers have been given back. Done earlier, it
    // could wipe the pointers that are needed to return them.
    if (connection.m_Config != nullptr)
        connection.Reset(*connection.m_Config);
}

void Host::CloseConnection(NetConnection& connection)
{
    // An accepted connection that never became established was never told to the main thread:
    // its slot is free again at once, and no disconnect event names it.
    const bool halfOpen = connection.GetState() == ConnectionState::Accepted;
    // The state was read before this call because the cleanup resets the connection, after which
    // Accepted could no longer be told apart.
    CleanupConnection(connection);
    if (halfOpen)
    {
        // The error is cleared so that the next user of the slot does not find the reason this
        // attempt failed.
        connection.SetError(NetworkError::Ok);
        connection.SetState(ConnectionState::Free);
        return;
    }
    // As with connecting, the state is set before the event goes out. If the bus has no room, the
    // connection still ends in DisconnectPending, only without an event.
    connection.SetState(ConnectionState::DisconnectPending);
    if (UserMessageEvent* event = m_ReceivedEventBus->Allocate())
    {
        event->m_HostId = m_HostId;
        event->m_HostStamp = HostStamp();
        event->m_ConnectionId = connection.m_ConnectionId;
        event->m_ChannelId = kConnectionEventChannel;
        if (!m_ReceivedEventBus->Push(event))
            m_ReceivedEventBus->Release(event);
    }
}

bool Host::SendToPeer(NetConnection& connection, const uint8_t* data, size_t length)
{
    // An address length of 0 means that no peer address has been stored yet, so there is nowhere
    // to send to.
    if (m_Socket == nullptr || connection.m_PeerAddressLength == 0)
        return false;
    return m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(connection.m_PeerAddress),
                          (socklen_t)connection.m_PeerAddressLength);
}

void Host::SendDisconnect(NetConnection& connection)
{
    const uint32_t state = connection.GetState();
    if (state != ConnectionState::DisconnectRequested)
    {
        printf_console("Log: call disconnect for connection which not in proper state; connection {%d}, state {%d}\n",
                       (int)connection.m_ConnectionId, (int)state);
        return;
    }
    Disconnect packet;
    // The id is raised first and then used: after packet 41 the disconnect goes out as 42, so that
    // the peer does not take it for a replay.
    packet.header.packetId = ++connection.m_PacketId;
    packet.header.sessionId = connection.m_SessionId;
    packet.header.senderConnectionId = connection.m_ConnectionId;
    packet.header.receiverConnectionId = connection.m_PeerConnectionId;
    packet.reason = 0;
    uint8_t bytes[kDisconnectSize];
    const size_t length = WriteDisconnect(bytes, sizeof(bytes), packet);
    // A length of 0 means that nothing was written. The result of the send is not looked at and
    // the state stays DisconnectRequested, so moving the connection on is left to the caller.
    if (length != 0)
        SendToPeer(connection, bytes, length);
}
}
