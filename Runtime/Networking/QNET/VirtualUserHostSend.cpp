// Sending on the main thread: checks, pooled message buffers, fragments of long
// messages and the newest-only slot of state-update channels.

#include "Runtime/Networking/QNET/QNETLog.h"
#include "Runtime/Networking/QNET/VirtualUserHost.h"

#include <cstring>

namespace QNET
{
// Number of sent events that can still be allocated. The comparison keeps the unsigned subtraction
// from wrapping to a huge number. The result is a snapshot, so callers must still handle a failed
// Allocate.
uint32_t VirtualUserHost::FreeSentEvents() const
{
    const uint32_t capacity = m_SentEventBus->Capacity();
    const uint32_t inUse = m_SentEventBus->InUse();
    return inUse >= capacity ? 0 : capacity - inUse;
}

// Gives back an event together with its hold on the buffer. A multicast buffer is shared, so this
// drops one reference and leaves the others. Null is accepted, as is an event without a buffer,
// such as a state-update notification.
void VirtualUserHost::ReleaseSentEvent(UserMessageEvent* event)
{
    if (event == nullptr)
        return;
    if (event->m_Buffer != nullptr)
        m_Buses->m_SentMessagesBus.Release(event->m_Buffer);
    m_SentEventBus->Release(event);
}

// Sets up an event taken from the bus. Events are reused, so the fragment and combined fields are
// cleared as well; QueueFragments sets its own values afterwards. A null buffer makes a
// notification that carries no message.
void VirtualUserHost::FillSentEvent(UserMessageEvent& event, QnetMemoryBuffer* buffer,
                                    const UsrConnection& connection, uint8_t channelId,
                                    uint16_t channelHeaderSize) const
{
    event.m_Buffer = buffer;
    event.m_Payload = buffer != nullptr ? buffer->Data() : nullptr;
    // The reactor's events count the payload only; the header space lies before it in the buffer.
    event.m_Length = buffer != nullptr ? (uint16_t)(buffer->m_Length - channelHeaderSize) : 0;
    event.m_FragmentedMessageId = 0;
    event.m_FragmentCount = 0;
    event.m_FragmentIndex = 0;
    event.m_IsCombined = 0;
    event.m_HostStamp = m_HostStamp;
    event.m_HostId = (uint32_t)m_Id;
    event.m_ConnectionId = connection.m_ConnectionId;
    event.m_ChannelId = channelId;
}

// Public entry for one message to one connection. It checks the arguments, leaves the rest to
// SendInt and tells the manager, if there is one, after the message was accepted. The connection
// id is checked first because the channel limit comes from that connection's configuration.
bool VirtualUserHost::Send(uint16_t connectionId, uint8_t channelId, const uint8_t* data, uint16_t length,
                           NetworkError& error)
{
    error = NetworkError::Ok;
    if (data == nullptr)
    {
        LogError("Data buffer is not initialized");
        error = NetworkError::WrongOperation;
        return false;
    }
    if (connectionId == 0 || connectionId >= m_ConnectionCount)
    {
        error = NetworkError::WrongConnection;
        return false;
    }
    UsrConnection& connection = m_UsrConnections[connectionId];
    if (channelId >= connection.m_Config->m_ChannelCount)
    {
        LogError("Wrong channelId {%d} for connectionId {%d}", (int)channelId, (int)connectionId);
        error = NetworkError::WrongChannel;
        return false;
    }
    // Single messages have to wait until FinishSendMulticast has closed an open multicast.
    if (m_MulticastCount != 0)
    {
        LogError("Broadcast or group sending have not finished yet");
        error = NetworkError::WrongOperation;
        return false;
    }
    if (!SendInt(connection, connection.m_Channels[channelId], data, length, error))
        return false;
    if (m_Manager != nullptr)
        m_Manager->AddOutgoingMessage();
    return true;
}

// Checks state, queue room and size before it takes anything from the pools, then queues the
// message whole, as fragments or through the state-update slot. The data is copied, so the caller
// may reuse its memory once this returns.
bool VirtualUserHost::SendInt(UsrConnection& connection, UsrChannel& channel, const uint8_t* data, uint16_t length,
                              NetworkError& error)
{
    const ConnectionConfig& config = *connection.m_Config;
    if (connection.GetState() != ConnectionState::Connected)
    {
        LogWarning("Attempt to send to not connected connection {%d}", (int)connection.m_ConnectionId);
        error = NetworkError::WrongConnection;
        return false;
    }
    if (connection.m_SentQueue->Count() >= (int)config.MaxSentMessageQueueSize)
    {
        m_RefusalLog.Warning("no free events for message");
        error = NetworkError::NoResources;
        return false;
    }
    const bool fragmenting = (channel.m_Entry->flags & kQosFragmented) != 0;
    const int maxLength = (int)config.PacketSize - (int)Host::MaxHeaderSize();
    const uint16_t headerSize = (uint16_t)channel.m_Entry->headerSize;
    // A fragment that with its headers would not fit a packet never leaves the queue, and a
    // fragment size of 0 cuts nothing: both are refused like a too-long message.
    const bool fragmentFits =
        config.FragmentSize != 0 && (int)config.FragmentSize + (int)headerSize <= maxLength;
    // With a maximum of 1400, a 5000-byte message is refused on a plain channel but passes on a
    // fragmenting one whose fragments fit a packet.
    if ((length >= 32768 || (int)length > maxLength) && (!fragmenting || !fragmentFits))
    {
        LogWarning("Channel {%d} for connection {%d} does not support fragmented messages; MTU: {%d}, message "
                   "length: {%d}, max length {%d} ",
                   (int)channel.m_ChannelId, (int)connection.m_ConnectionId, (int)config.PacketSize, (int)length,
                   maxLength);
        error = NetworkError::MessageTooLong;
        return false;
    }
    if (fragmenting)
    {
        // Reached by messages short enough to pass the check above. They are refused too, because
        // on a fragmenting channel even a short message is sent as a fragment.
        if (!fragmentFits)
        {
            LogWarning("Channel {%d} for connection {%d} does not support fragmented messages; MTU: {%d}, message "
                       "length: {%d}, max length {%d} ",
                       (int)channel.m_ChannelId, (int)connection.m_ConnectionId, (int)config.PacketSize,
                       (int)length, maxLength);
            error = NetworkError::MessageTooLong;
            return false;
        }
        return SendFragmented(connection, channel, data, length, error);
    }

    MemoryBufferBus& pool = m_Buses->m_SentMessagesBus;
    QnetMemoryBuffer* buffer = pool.Allocate();
    if (buffer == nullptr)
    {
        m_RefusalLog.Error("No memory to allocate message with len {%d} ", (int)length);
        error = NetworkError::NoResources;
        return false;
    }
    buffer->m_Capacity = (uint32_t)headerSize + length;
    // The message goes behind the space kept for the channel header, which is not written here.
    if (length != 0)
        std::memcpy(buffer->Data() + headerSize, data, length);
    buffer->m_Length = (uint16_t)(headerSize + length);

    UserMessageEvent* event = m_SentEventBus->Allocate();
    if (event == nullptr)
    {
        m_RefusalLog.Plain("No free outgoing events for connectionId {%d}, channelId {%d}", (int)connection.m_ConnectionId,
                 (int)channel.m_ChannelId);
        // No event owns the buffer yet, so it has to be given back by hand. After FillSentEvent,
        // releasing the event releases the buffer too.
        pool.Release(buffer);
        error = NetworkError::NoResources;
        return false;
    }
    FillSentEvent(*event, buffer, connection, channel.m_ChannelId, headerSize);

    if (channel.m_Entry->flags & kQosStateUpdate)
        return QueueStateUpdate(connection, channel, event, headerSize, error);
    connection.m_SentQueue->Push(event);
    return true;
}

// Keeps just the newest message in the channel's slot. The queue carries a separate notification
// without a buffer, so many quick updates take up one queue entry. The method takes over the event
// in every case, on failure too, and the caller must not release it.
bool VirtualUserHost::QueueStateUpdate(UsrConnection& connection, UsrChannel& channel, UserMessageEvent* event,
                                       uint16_t headerSize, NetworkError& error)
{
    UserMessageEvent* older = channel.m_NetChannel->m_SentStateUpdate.exchange(event, std::memory_order_seq_cst);
    if (older != nullptr)
    {
        // The reactor already holds a notification for this slot.
        ReleaseSentEvent(older);
        return true;
    }
    // The message is in the slot before its notification is queued; the other way round, the
    // reactor could find the slot empty. An update into an empty slot thus takes two events, one
    // for the message and one for the notification.
    UserMessageEvent* notification = m_SentEventBus->Allocate();
    if (notification == nullptr)
    {
        // Nothing would ever tell the reactor: take the message back.
        UserMessageEvent* mine = channel.m_NetChannel->m_SentStateUpdate.exchange(nullptr);
        // The slot may have been emptied in the meantime, in which case mine is null and nothing
        // is released here.
        ReleaseSentEvent(mine);
        m_RefusalLog.Plain("No free outgoing events for connectionId {%d}, channelId {%d}",
                 (int)connection.m_ConnectionId, (int)channel.m_ChannelId);
        error = NetworkError::NoResources;
        return false;
    }
    FillSentEvent(*notification, nullptr, connection, channel.m_ChannelId, headerSize);
    connection.m_SentQueue->Push(notification);
    return true;
}

// Cuts a message into fragments and queues all of them or none. Buffers and events are gathered
// first, and nothing is queued until every step that can fail has passed. SendInt has already
// refused a fragment size of 0, which would divide by zero here.
bool VirtualUserHost::SendFragmented(UsrConnection& connection, UsrChannel& channel, const uint8_t* data,
                                     uint16_t length, NetworkError& error)
{
    const ConnectionConfig& config = *connection.m_Config;
    const uint32_t fragmentSize = config.FragmentSize;
    // Rounds up: 1200 bytes in fragments of 500 give (1200 + 499) / 500 = 3. An empty message is
    // sent as one fragment without data.
    const uint32_t count = length == 0 ? 1 : ((uint32_t)length + fragmentSize - 1) / fragmentSize;
    const int queued = connection.m_SentQueue->Count();
    const uint32_t queueRoom =
        queued >= (int)config.MaxSentMessageQueueSize ? 0 : (uint32_t)((int)config.MaxSentMessageQueueSize - queued);
    // The limit of 128 matches the two local arrays and lets count and index fit their 8-bit event
    // fields. Checking queue and events first avoids taking buffers that would have to be
    // returned.
    if (count == 0 || count > 128 || count > queueRoom || count > FreeSentEvents())
    {
        m_RefusalLog.Warning("no free events for long message");
        error = NetworkError::NoResources;
        return false;
    }
    const uint16_t headerSize = (uint16_t)channel.m_Entry->headerSize;
    MemoryBufferBus& pool = m_Buses->m_SentMessagesBus;
    QnetMemoryBuffer* buffers[128];
    for (uint32_t i = 0; i < count; ++i)
    {
        buffers[i] = pool.Allocate();
        if (buffers[i] == nullptr)
        {
            // Slot i holds null, so just the buffers before it are returned.
            for (uint32_t j = 0; j < i; ++j)
                pool.Release(buffers[j]);
            m_RefusalLog.Warning("no free memory for long message");
            error = NetworkError::MessageTooLong;
            return false;
        }
        const uint32_t begin = i * fragmentSize;
        // The last fragment is cut at the end of the message: with 1200 bytes and a size of 500,
        // fragment 2 runs from 1000 to 1200 and holds 200 bytes.
        const uint32_t end = begin + fragmentSize < length ? begin + fragmentSize : length;
        buffers[i]->m_Capacity = headerSize + (end - begin);
        buffers[i]->m_Length = (uint16_t)(headerSize + (end - begin));
    }
    UserMessageEvent* events[128];
    if (!TakeSentEvents(events, count))
    {
        // TakeSentEvents has already returned the events it got, which leaves the buffers to give
        // back.
        for (uint32_t j = 0; j < count; ++j)
            pool.Release(buffers[j]);
        m_RefusalLog.Warning("no free events for long message");
        error = NetworkError::NoResources;
        return false;
    }
    // Copying comes last, so a message that is refused costs no copy. Each length is read back
    // from its buffer, without the header.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(buffers[i]->Data() + headerSize, data + i * fragmentSize, buffers[i]->m_Length - headerSize);
    QueueFragments(connection, channel, buffers, events, count);
    return true;
}
}

namespace QNET
{
// Takes count events or none, so callers have no partial set to clean up. The array must have room
// for count entries.
bool VirtualUserHost::TakeSentEvents(UserMessageEvent** events, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        events[i] = m_SentEventBus->Allocate();
        if (events[i] == nullptr)
        {
            // Released straight to the bus and not through ReleaseSentEvent: these events have not
            // been filled, so their buffer pointers cannot be relied on.
            for (uint32_t j = 0; j < i; ++j)
                m_SentEventBus->Release(events[j]);
            return false;
        }
    }
    return true;
}

// Turns prepared buffers and events into one fragmented message; SendFragmented and SendMulticast
// share it. It reports no failure, so the caller must have checked the queue room, and each event
// takes over one buffer reference. The channel must have a fragment context.
void VirtualUserHost::QueueFragments(UsrConnection& connection, UsrChannel& channel, QnetMemoryBuffer** buffers,
                                     UserMessageEvent** events, uint32_t count)
{
    FragmentedMessageContext& context = *channel.m_Fragments;
    ++context.m_OutgoingId;
    // The receiver drops fragments with id 0 and uses 0 for an idle context, so after 255 the next
    // id is 1.
    if (context.m_OutgoingId == 0)
        context.m_OutgoingId = 1;
    const uint16_t headerSize = (uint16_t)channel.m_Entry->headerSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Must come before the fragment fields are set, because it clears them. The push follows
        // last, when the event is complete, since the queue hands it over to the reactor.
        FillSentEvent(*events[i], buffers[i], connection, channel.m_ChannelId, headerSize);
        events[i]->m_FragmentedMessageId = context.m_OutgoingId;
        events[i]->m_FragmentCount = (uint8_t)count;
        events[i]->m_FragmentIndex = (uint8_t)i;
        connection.m_SentQueue->Push(events[i]);
    }
}
}
