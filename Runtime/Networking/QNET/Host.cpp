/*
 * Moves messages between connections and event buses. ReceiveMessage drops repeated and outdated
 * messages, puts ordered ones back in sequence and hands the rest to Deliver.
 * AddEventPayloadToPacket numbers an outgoing event and copies it into the connection's current
 * packet. A reliable event then waits in the send window with a timer, so that ResendEvent can
 * copy the same bytes again until UpdateAcknowledgements gives it back. The host is the owning
 * side of the received buses and the consuming side of the sent ones, so received events are
 * released to their pool and sent ones through the return queue.
 */
#include "Runtime/Networking/QNET/Host.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <algorithm>
#include <cstring>

namespace QNET
{
// This host makes and owns both event buses. Their elements are bare event records without data
// bytes, hence the data capacity of 0. A socket of -1 means none, and m_Socket then stays empty.
Host::Host(const QNETHostTopology& topology, NetLibraryManager* manager, int socket, int family)
    : m_Topology(topology), m_Manager(manager),
      m_Timer(m_Topology.m_MinUpdateTimeout, m_Topology.m_MaxTimeout)
{
    m_OwnedReceivedEventBus.reset(new EventBus("ReceivedEventBus", m_Topology.m_ReceivedPoolSize,
                                               sizeof(UserMessageEvent), 0));
    m_OwnedSentEventBus.reset(
        new EventBus("SentEventBus", m_Topology.m_SentMessagePoolSize, sizeof(UserMessageEvent), 0));
    m_ReceivedEventBus = m_OwnedReceivedEventBus.get();
    m_SentEventBus = m_OwnedSentEventBus.get();
    InitLists();
    if (socket != -1)
    {
        m_Socket.reset(new UdpSocket(socket));
        m_Socket->SetFamily(family);
    }
}

// The event buses belong to the caller and must last as long as the host uses them; the owning
// pointers stay empty here.
Host::Host(VirtualUserHost* userHost, NetLibraryManager* manager, RelayNetworkHost* relayHost, const char* address,
           uint16_t port, const HostTopology& topology, EventBus* receivedEventBus, EventBus* sentEventBus)
    : m_ReceivedEventBus(receivedEventBus), m_SentEventBus(sentEventBus), m_RelayHost(relayHost),
      m_Topology(topology), m_Manager(manager), m_UserHost(userHost),
      m_Timer(m_Topology.m_MinUpdateTimeout, m_Topology.m_MaxTimeout)
{
    InitLists();
    int family = AF_INET;
    const int socket = CreateUdpSocket(address, port, &family);
    if (socket == -1)
    {
        printf_console("Cannot open socket on ip {%s} and port {%d}; check please your network, most probably port "
                       "has been already occupied\n",
                       address != nullptr ? address : "*", (int)port);
        // The host is still constructed when the socket cannot be opened; an empty m_Socket is the
        // sign of it.
        return;
    }
    m_Socket.reset(new UdpSocket(socket));
    m_Socket->SetFamily(family);
}

// Takes one received buffer in advance. m_SpareBuffer can stay null, either without a manager or
// when the bus has none left.
void Host::InitLists()
{
    m_MaxPacketSize = m_Topology.m_MaxPacketSize;
    if (m_Manager != nullptr)
        m_SpareBuffer = m_Manager->GetCommunicationBuses().m_ReceivedMessagesBus.Allocate();
}

Host::~Host()
{
    ClearPresortLists();
    // The buffer goes back to the manager's bus, so the manager must outlive its hosts.
    if (m_SpareBuffer != nullptr && m_Manager != nullptr)
        m_Manager->GetCommunicationBuses().m_ReceivedMessagesBus.Release(m_SpareBuffer);
}
}

namespace QNET
{
void Host::ReleaseReceivedEvent(UserMessageEvent* event)
{
    if (event == nullptr)
        return;
    // The buffer comes first, because its pointer is read from the event, which must not be
    // touched once it is back in the pool. Buffers are reference counted, so this one returns to
    // its pool only when no other holder is left.
    if (event->m_Buffer != nullptr && m_Manager != nullptr)
        m_Manager->GetCommunicationBuses().m_ReceivedMessagesBus.Release(event->m_Buffer);
    m_ReceivedEventBus->Release(event);
}

void Host::ReturnSentEvent(UserMessageEvent* event)
{
    if (event == nullptr)
        return;
    if (event->m_Buffer != nullptr && m_Manager != nullptr)
        m_Manager->GetCommunicationBuses().m_SentMessagesBus.ConsumerRelease(event->m_Buffer);
    // Cleared before the event is handed over, since from the next call on the other thread may
    // reuse it.
    event->m_Buffer = nullptr;
    m_SentEventBus->ConsumerRelease(event);
}

// Takes the event over in either case: it is queued, or counted as dropped and released when the
// queue is full. The caller must not use it after the call, even on false.
bool Host::Deliver(NetConnection& connection, UserMessageEvent* event)
{
    if ((uint32_t)m_ReceivedEventBus->Queued() >= m_ReceivedEventBus->Capacity())
    {
        connection.m_Stats.m_DroppedBytes += event->m_Length;
        ReleaseReceivedEvent(event);
        return false;
    }
    m_ReceivedEventBus->Push(event);
    ++m_DeliveredInPacket;
    return true;
}

// The channel's slot holds just the latest state, and the bus carries a notice that there is one.
// If the exchange returns an older event, that state had not been picked up yet, so it is released
// and no second notice is queued.
void Host::DeliverStateUpdateEvent(UserMessageEvent* event, NetConnection& connection, NetChannel& channel)
{
    UserMessageEvent* older = QnetAtomicExchangePointer(channel.m_ReceivedStateUpdate, event);
    if (older != nullptr)
    {
        ReleaseReceivedEvent(older);
        return;
    }
    UserMessageEvent* notice = m_ReceivedEventBus->Allocate();
    if (notice == nullptr)
        return;
    // The notice carries only the ids; its buffer pointer stays null because the bus clears every
    // event it hands out.
    notice->m_ChannelId = channel.m_ChannelId;
    notice->m_ConnectionId = connection.m_ConnectionId;
    notice->m_HostId = m_HostId;
    Deliver(connection, notice);
}

// Takes the event over and either passes it on, stores it or releases it. The reliable check runs
// first, so a repeated message cannot disturb the sequence state below. Bytes are counted before
// any check and so include messages that are then dropped.
void Host::ReceiveMessage(NetConnection& connection, NetChannel& channel, UserMessageEvent* event,
                          const MessageHeader& header)
{
    connection.m_Stats.m_ReceivedBytes += event->m_Length;
    const uint64_t flags = channel.Flags();
    if (flags & kQosReliable)
    {
        // Counted as coming from where the packet came from (the connection's peer without one).
        const QnetMemoryBuffer* packet = event->m_Buffer;
        PacketWarnings warnings(*this, packet != nullptr ? packet->m_PeerAddress : connection.m_PeerAddress,
                                packet != nullptr ? packet->m_PeerAddressLength : connection.m_PeerAddressLength);
        const ReliableReceiveResult result = connection.m_Receive.Receive(
            header.reliableId, connection.m_Config != nullptr ? connection.m_Config->AckWindowType : 1, &warnings);
        if (result != kReliableDeliver)
        {
            ReleaseReceivedEvent(event);
            return;
        }
    }
    if (flags & kQosStateUpdate)
    {
        if (!QnetGtrThen8(header.sequence, channel.m_LastReceivedSequence))
        {
            ReleaseReceivedEvent(event);
            return;
        }
        channel.m_LastReceivedSequence = header.sequence;
        DeliverStateUpdateEvent(event, connection, channel);
        return;
    }
    // Without reliability a gap may never be filled, so nothing is held back: a newer message goes
    // out at once, and one that arrives after it is released.
    if ((flags & kQosSequenced) && !(flags & kQosReliable))
    {
        if (!QnetGtrThen8(header.sequence, channel.m_LastReceivedSequence))
        {
            ReleaseReceivedEvent(event);
            return;
        }
        channel.m_LastReceivedSequence = header.sequence;
        Deliver(connection, event);
        return;
    }
    if ((flags & kQosSequenced) && channel.m_Ring)
    {
        NetChannel::OrderingRing& ring = *channel.m_Ring;
        // Nothing has been received yet, so the first message sets the number from which the order
        // is counted.
        if (ring.m_Expected == 0)
        {
            ring.m_Expected = header.sequence;
            ring.m_Slots[ring.m_Head] = event;
        }
        else
        {
            // The offset wraps as a byte, so one test rejects both late and far-off numbers. With
            // a capacity of 8, head 2 and 5 expected, number 7 has offset 2 and waits in slot 4,
            // while number 4 has offset 255 and is dropped.
            const uint8_t offset = (uint8_t)(header.sequence - ring.m_Expected);
            const uint32_t slot = (ring.m_Head + offset) % ring.m_Capacity;
            if (offset >= ring.m_Capacity || ring.m_Slots[slot] != nullptr)
            {
                ReleaseReceivedEvent(event);
                return;
            }
            ring.m_Slots[slot] = event;
        }
        // Delivers the unbroken run at the head and stops at the first gap. In the example above 5
        // goes out alone; when 6 arrives, 6 and 7 follow, leaving 8 expected and the head at 5.
        while (UserMessageEvent* next = ring.m_Slots[ring.m_Head])
        {
            ring.m_Slots[ring.m_Head] = nullptr;
            ++ring.m_Expected;
            ring.m_Head = (uint8_t)((ring.m_Head + 1) % ring.m_Capacity);
            Deliver(connection, next);
        }
        return;
    }
    if (flags & kQosFragmented)
    {
        // Fragments are not joined here: each goes on as an event of its own, with its place in
        // the message.
        event->m_FragmentedMessageId = header.fragmentedId;
        event->m_FragmentIndex = header.fragmentIndex;
        event->m_FragmentCount = header.fragmentCount;
    }
    Deliver(connection, event);
}

void Host::UpdateAcknowledgements(NetConnection& connection, uint16_t ackId, uint64_t mask, WarningLog* warnings)
{
    ApplyAcknowledgement(
        connection.m_SendWindow, connection.m_LastReliableSent, ackId, mask, connection.m_ConnectionId,
        [&](UserMessageEvent* event) {
            // Without this the timer could still fire for an acknowledged event and send it again.
            event->m_TimerLink.Unlink();
            if (event->m_Buffer != nullptr && m_Manager != nullptr)
                m_Manager->GetCommunicationBuses().m_SentMessagesBus.ConsumerRelease(event->m_Buffer);
            // Keeps ReturnSentEvent from dropping the same buffer reference a second time.
            event->m_Buffer = nullptr;
        },
        [&](UserMessageEvent* event) { ReturnSentEvent(event); }, warnings);
}

// The connection must have a configuration; ResendEvent checks that before it asks.
uint32_t Host::GetRTO(const NetConnection& connection, const NetChannel& channel) const
{
    const ConnectionConfig& config = *connection.m_Config;
    return CalculateRTO(channel.m_Qos, connection.m_Stats.m_SendInterval, config.AckDelay, connection.m_Stats.m_SRTT,
                        config.ResendTimeout, config.AllCostTimeout);
}

// Makes a new packet the connection's current one and returns it, or null when the bus has none to
// give. The old pointer is overwritten, so call it only when m_Packet is null, as ResendEvent
// does.
QnetMemoryBuffer* Host::TakePacket(NetConnection& connection)
{
    if (m_Manager == nullptr)
        return nullptr;
    QnetMemoryBuffer* packet = m_Manager->GetCommunicationBuses().m_SentPacketBus.Allocate();
    if (packet == nullptr)
        return nullptr;
    // Can only lower the limit: a buffer of 2000 bytes with a PacketSize of 1440 is filled to
    // 1440.
    packet->m_Capacity = std::min<uint32_t>(packet->m_Capacity, connection.m_Config->PacketSize);
    // Leaves room at the front for the packet header; messages are appended behind it.
    packet->m_Length = connection.m_HeaderSize;
    connection.m_Packet = packet;
    return packet;
}

namespace
{
/// Writes the message header into the event's header space.
void WriteEventHeader(UserMessageEvent* event, const NetChannel& channel, uint16_t reliableId, uint8_t sequence)
{
    uint8_t* at = event->m_Payload;
    const uint64_t flags = channel.Flags();
    const uint32_t total = (uint32_t)channel.HeaderSize() + event->m_Length;
    at[0] = channel.m_ChannelId;
    // The length covers header and message, and the top bit marks a combined message, so the total
    // must stay below 0x8000. A 5-byte header with 20 message bytes gives 0x0019, or 0x8019 when
    // combined.
    WriteBE16(at + 1, (uint16_t)(total | (event->m_IsCombined ? 0x8000u : 0u)));
    size_t pos = 3;
    if (flags & kQosReliable)
    {
        WriteBE16(at + pos, reliableId);
        pos += 2;
    }
    if (flags & kQosFragmented)
    {
        at[pos++] = event->m_FragmentedMessageId;
        at[pos++] = event->m_FragmentIndex;
        at[pos++] = event->m_FragmentCount;
    }
    // The optional fields must add up to channel.HeaderSize(), because the message bytes already
    // lie at that distance from the start of the payload.
    if (flags & (kQosSequenced | kQosStateUpdate))
        at[pos++] = sequence;
}
}

// Joins following messages of the same channel to this one, each behind its own length. Returns
// the message that was popped but not joined, or null when the queue ran empty; the caller must
// keep it, as it has left the queue.
UserMessageEvent* Host::AddCombinedMessageEvent(uint32_t room, UserMessageEvent* event, NetConnection& connection,
                                                NetChannel& channel)
{
    UserMessageEvent* next = connection.m_SentQueue.Pop();
    if (next == nullptr)
        return nullptr;
    const ConnectionConfig& config = *connection.m_Config;
    const uint32_t prefix = (uint32_t)CombinedPrefixSize(config.MaxCombinedReliableMessageSize);
    if (next->m_ChannelId != channel.m_ChannelId || room < event->m_Length + 2 * prefix + next->m_Length)
        return next;

    // The message grows in its own buffer, as far as the buffer's data bytes go (the capacity a
    // send gives a buffer is only what its message took). A buffer other events share (a multicast
    // message) is left as it is.
    QnetMemoryBuffer* buffer = event->m_Buffer;
    if (buffer == nullptr || m_Manager == nullptr || buffer->m_RefCount.load(std::memory_order_acquire) != 1)
        return next;
    const uint32_t headerSize = (uint32_t)channel.HeaderSize();
    const uint32_t capacity = m_Manager->GetCommunicationBuses().m_SentMessagesBus.DataCapacity();
    uint8_t* payload = event->m_Payload + headerSize;
    // Source and target overlap, hence memmove. With a prefix of 1, messages of 10 and 20 bytes
    // become 10, its bytes, 20, its bytes, and the length grows from 10 to 11 and then to 32.
    std::memmove(payload + prefix, payload, event->m_Length);
    if (prefix == 1)
        payload[0] = (uint8_t)event->m_Length;
    else
        WriteBE16(payload, event->m_Length);
    event->m_Length = (uint16_t)(event->m_Length + prefix);

    uint32_t appended = 0;
    // The event's bytes may start some way into the buffer, so that distance counts against the
    // capacity too.
    const uint32_t used = (uint32_t)(event->m_Payload - buffer->Data());
    while (next != nullptr && next->m_ChannelId == channel.m_ChannelId &&
           appended < config.MaxCombinedReliableMessageCount &&
           headerSize + event->m_Length + prefix + next->m_Length <= room &&
           used + headerSize + event->m_Length + prefix + next->m_Length <= capacity)
    {
        uint8_t* end = event->m_Payload + headerSize + event->m_Length;
        if (prefix == 1)
            end[0] = (uint8_t)next->m_Length;
        else
            WriteBE16(end, next->m_Length);
        // Skips the joined message's own header space, which has the same size because the channel
        // is the same.
        std::memcpy(end + prefix, next->m_Payload + headerSize, next->m_Length);
        event->m_Length = (uint16_t)(event->m_Length + prefix + next->m_Length);
        ++appended;
        // Only after the copy, since this gives up the buffer the bytes came from.
        ReturnSentEvent(next);
        next = connection.m_SentQueue.Pop();
    }
    event->m_IsCombined = 1;
    return next;
}

// True means that the event is dealt with and no longer the caller's; false means that it did not
// go out and has to be tried again later.
bool Host::AddEventPayloadToPacket(UserMessageEvent* event, NetConnection& connection, NetChannel& channel,
                                   uint32_t now)
{
    const ConnectionConfig& config = *connection.m_Config;
    const uint64_t flags = channel.Flags();
    bool swapped = false;
    if (flags & kQosStateUpdate)
    {
        // Taking the newest state out of the slot lets a queued notice send the latest value
        // instead of the one current when it was queued.
        UserMessageEvent* newest = QnetAtomicExchangePointer(channel.m_SentStateUpdate, (UserMessageEvent*)nullptr);
        if (newest != nullptr)
        {
            if (newest != event)
                ReturnSentEvent(event);
            event = newest;
            swapped = true;
        }
        else if (event->m_Buffer == nullptr)
        {
            // A notice without a buffer whose slot is empty: its state has already been taken, so
            // there is nothing left to send.
            ReturnSentEvent(event);
            return true;
        }
    }
    // The caller gave up the event it passed when it was swapped for the newest state: keep that one.
    auto keep = [&]() {
        if (swapped)
            connection.m_PendingEvent = event;
        return false;
    };
    if (!connection.m_Regulator.CanSend(now, event->m_Length))
        return keep();
    QnetMemoryBuffer* packet = connection.m_Packet;
    if (packet == nullptr)
        return keep();
    if (flags & kQosReliable)
    {
        if (connection.m_SendWindow.IsFull())
            return keep();
        if (channel.m_Qos == 3 && event->m_Length <= config.MaxCombinedReliableMessageSize)
        {
            const uint32_t room = packet->m_Capacity - packet->m_Length;
            connection.m_PendingEvent = AddCombinedMessageEvent(room, event, connection, channel);
        }
    }
    const uint32_t headerSize = (uint32_t)channel.HeaderSize();
    // Measured after the combining above, which may have made the event longer.
    if (packet->m_Capacity - packet->m_Length < headerSize + event->m_Length)
        return keep();

    // Numbers are given out only once nothing can refuse the event any more. A number used up by a
    // refused one would leave a gap, and the receiver's ordering ring would wait at it.
    uint16_t reliableId = 0;
    if (flags & kQosReliable)
        reliableId = ++connection.m_LastReliableSent;
    uint8_t sequence = 0;
    if (flags & (kQosSequenced | kQosStateUpdate))
        sequence = ++channel.m_OutgoingSequence;
    WriteEventHeader(event, channel, reliableId, sequence);
    std::memcpy(packet->Data() + packet->m_Length, event->m_Payload, headerSize + event->m_Length);
    packet->m_Length = (uint16_t)(packet->m_Length + headerSize + event->m_Length);

    if (flags & kQosReliable)
    {
        connection.m_Receive.m_LastAckTime = now;
        // The event is kept, not returned, because a resend copies its header and message from the
        // same bytes.
        connection.m_SendWindow.Push(event);
        m_Timer.AddRTOTimer(event, GetRTO(connection, channel));
        if (connection.m_PendingEvent == event)
            connection.m_PendingEvent = nullptr;
    }
    else
    {
        ReturnSentEvent(event);
        // Only the pointer is compared here; the event has been given back and must not be read.
        if (connection.m_PendingEvent == event)
            connection.m_PendingEvent = nullptr;
    }
    return true;
}

void Host::ResendEvent(UserMessageEvent* event, uint32_t now)
{
    (void)now;
    NetConnection* connection = GetConnection(event->m_ConnectionId);
    if (connection == nullptr || connection->m_Config == nullptr)
        return;
    // Without a state word the value is 12, whose two low bits are clear, so the resend goes
    // ahead.
    const uint32_t state = connection->m_State != nullptr ? connection->m_State->load(std::memory_order_seq_cst) : 12;
    if (state & 3u)
        return; // free or closing
    const uint32_t minUpdate = connection->m_Config->MinUpdateTimeout;
    if (connection->m_Packet == nullptr && TakePacket(*connection) == nullptr)
    {
        printf_console("Error: no free messages for send packet\n");
        // Nothing was sent, so the event is timed again with the short update timeout instead of a
        // full resend timeout.
        m_Timer.AddRTOTimer(event, minUpdate);
        return;
    }
    if (event->m_ChannelId >= connection->m_Channels.size())
        return;
    NetChannel& channel = connection->m_Channels[event->m_ChannelId];
    QnetMemoryBuffer* packet = connection->m_Packet;
    const uint32_t size = (uint32_t)channel.HeaderSize() + event->m_Length;
    if (packet->m_Capacity - packet->m_Length < size)
    {
        // The current packet has too little room left; the event stays unsent and is tried again
        // shortly.
        m_Timer.AddRTOTimer(event, minUpdate);
        return;
    }
    // The header of the first transmission, reliable id included, is still in the event's bytes.
    std::memcpy(packet->Data() + packet->m_Length, event->m_Payload, size);
    packet->m_Length = (uint16_t)(packet->m_Length + size);
    // Timed again after each copy, so resending goes on until an acknowledgement unlinks the
    // timer.
    m_Timer.AddRTOTimer(event, GetRTO(*connection, channel));
}
}
