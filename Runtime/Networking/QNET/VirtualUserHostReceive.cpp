// Receiving on the main thread: connection events, combined events unpacked
// over several calls, reassembly of fragmented messages and the retry of a
// message that did not fit the caller's buffer.

#include "Runtime/Networking/QNET/QNETLog.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/VirtualUserHost.h"

#include <cstring>

namespace QNET
{
// Gives back the buffer first and then the event that points to it. The buffer may be null, as for
// notifications and for fragments whose buffer moved into a slot. m_CurrentEvent is not touched,
// so a caller that releases the current event must clear or replace it.
void VirtualUserHost::ReleaseReceivedEvent(UserMessageEvent* event)
{
    if (event == nullptr)
        return;
    if (event->m_Buffer != nullptr)
        m_Buses->m_ReceivedMessagesBus.ConsumerRelease(event->m_Buffer);
    event->m_Buffer = nullptr;
    m_ReceivedEventBus->ConsumerRelease(event);
}

// Returns at most one event per call. It first goes on with m_CurrentEvent, which an earlier call
// may have left for a retry or with combined messages still inside, and then pops queued events
// until one yields a result. Stale events and incomplete fragments are consumed on the way without
// being reported.
NetworkEventType VirtualUserHost::PopData(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                          uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error)
{
    // The delivery methods write error just when something fails, so an old value left in it would
    // look like a failure of this call.
    if (error != NetworkError::Ok)
    {
        LogWarning("Before call Receive function, error should be set to OK");
        error = NetworkError::Ok;
    }
    receivedSize = 0;
    if (m_MulticastCount != 0)
    {
        LogError("Previous multicast sending has not finished yet");
        error = NetworkError::WrongOperation;
        return NetworkEventType::Nothing;
    }
    // With a size of 0, a message that has bytes reports its length and MessageTooLong and stays
    // current, while an empty message is still delivered without touching the null pointer.
    if (buffer == nullptr)
        bufferSize = 0;

    bool next = true;
    if (UserMessageEvent* current = m_CurrentEvent)
    {
        // A broadcast event stays current after it was returned, so it is given back here, on the
        // next call. An event with another host stamp is dropped before its connection id is used
        // as an index.
        if (current->m_HostStamp != m_HostStamp || current->m_ConnectionId == 0)
        {
            ReleaseReceivedEvent(current);
            m_CurrentEvent = nullptr;
        }
        else
        {
            UsrChannel& channel = m_UsrConnections[current->m_ConnectionId].m_Channels[current->m_ChannelId];
            if (channel.m_Entry->flags & kQosStateUpdate)
            {
                // While a state update waited for its retry, a newer one may have arrived; it
                // replaces the old one. The size delivered now can therefore differ from the size
                // the failed call reported.
                UserMessageEvent* newer = QnetAtomicExchangePointer(channel.m_NetChannel->m_ReceivedStateUpdate,
                                                                    (UserMessageEvent*)nullptr);
                if (newer != nullptr)
                {
                    ReleaseReceivedEvent(current);
                    m_CurrentEvent = newer;
                }
            }
            const NetworkEventType result =
                DeliverCurrent(connectionId, channelId, buffer, bufferSize, receivedSize, error, next);
            // DeliverCurrent sets next when the event was used up with nothing to report, such as
            // a fragment of an unfinished message; the loop below then looks for another event.
            if (!next)
                return result;
        }
    }

    for (;;)
    {
        UserMessageEvent* event = m_ReceivedEventBus->Pop();
        if (event == nullptr)
        {
            m_CurrentEvent = nullptr;
            return NetworkEventType::Nothing;
        }
        m_CurrentEvent = event;
        if (event->m_HostStamp != m_HostStamp)
        {
            ReleaseReceivedEvent(event);
            m_CurrentEvent = nullptr;
            continue;
        }
        if (event->m_ConnectionId == 0)
            return NetworkEventType::BroadcastEvent;
        // Id 0 was handled above, so this upper bound completes the range check before the array
        // is indexed.
        if (event->m_ConnectionId >= m_ConnectionCount)
        {
            ReleaseReceivedEvent(event);
            m_CurrentEvent = nullptr;
            continue;
        }
        UsrConnection& connection = m_UsrConnections[event->m_ConnectionId];
        // Tested before the channel range check, because this value marks a connection event and
        // is not used as a channel index. The event itself says just that something changed; what
        // changed is read from the connection's state.
        if (event->m_ChannelId == kConnectionEventChannel)
        {
            // The id is copied because the event goes back to its bus before the id is used.
            const uint16_t id = event->m_ConnectionId;
            const uint32_t state = connection.GetState();
            ReleaseReceivedEvent(event);
            m_CurrentEvent = nullptr;
            if (state == ConnectionState::DisconnectPending)
            {
                CleanupConnection(connection, m_NetConnections[id]);
                const bool announced = connection.m_Announced;
                connection.m_Announced = false;
                // The exchange also clears the stored reason, so a later use of this connection
                // slot does not report it again. The slot becomes Free after the cleanup and after
                // the reason was taken.
                const NetworkError reason = (NetworkError)connection.m_Error.exchange(0);
                connection.SetState(ConnectionState::Free);
                // A connection that closed before the game was told of it ends unseen.
                if (!announced)
                    continue;
                connectionId = id;
                channelId = 0;
                receivedSize = 0;
                error = reason;
                return NetworkEventType::DisconnectEvent;
            }
            if (state == ConnectionState::ConnectPending)
            {
                connectionId = id;
                channelId = 0;
                receivedSize = 0;
                // Remembers that the connect was reported, so that a later disconnect is reported
                // too. Once the state is Connected, SendInt accepts messages for this connection.
                connection.m_Announced = true;
                connection.SetState(ConnectionState::Connected);
                return NetworkEventType::ConnectEvent;
            }
            continue;
        }
        if (event->m_ChannelId >= connection.m_Config->m_ChannelCount)
        {
            ReleaseReceivedEvent(event);
            m_CurrentEvent = nullptr;
            continue;
        }
        if (event->m_Buffer == nullptr)
        {
            // A state-update notification: the message itself waits in the channel's slot.
            UsrChannel& channel = connection.m_Channels[event->m_ChannelId];
            // The slot can be empty, for instance when a retry above already took the newer
            // message that this notification stood for. Then there is nothing to deliver and the
            // loop goes on.
            UserMessageEvent* taken = QnetAtomicExchangePointer(channel.m_NetChannel->m_ReceivedStateUpdate,
                                                                (UserMessageEvent*)nullptr);
            ReleaseReceivedEvent(event);
            m_CurrentEvent = taken;
            if (taken == nullptr)
                continue;
        }
        const NetworkEventType result =
            DeliverCurrent(connectionId, channelId, buffer, bufferSize, receivedSize, error, next);
        if (!next)
            return result;
    }
}

// Chooses how to read m_CurrentEvent: as a combined array, as a single message or as a fragment.
// It expects the connection and channel ids to be in range. With next set, the caller must ignore
// the result and move on to another event.
NetworkEventType VirtualUserHost::DeliverCurrent(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                                 uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error,
                                                 bool& next)
{
    next = false;
    UserMessageEvent* event = m_CurrentEvent;
    UsrChannel& channel = m_UsrConnections[event->m_ConnectionId].m_Channels[event->m_ChannelId];
    if (event->m_IsCombined)
    {
        const NetworkEventType result =
            GetArrayEncodedMessage(connectionId, channelId, buffer, bufferSize, receivedSize, error);
        // A combined event used up before this call hands over to the next event.
        next = result == NetworkEventType::Nothing && m_CurrentEvent == nullptr && receivedSize == 0 &&
               m_CombinedUsedUp;
        // The flag holds for one call; left set, it could make a later result look like a used-up
        // event.
        m_CombinedUsedUp = false;
        return result;
    }
    if (!(channel.m_Entry->flags & kQosFragmented) || channel.m_Fragments == nullptr)
    {
        GetLongMessage(connectionId, channelId, buffer, bufferSize, receivedSize, error);
        return NetworkEventType::DataEvent;
    }
    const FragmentedMessageContext& context = *channel.m_Fragments;
    // A buffer that already moved into its slot belongs to a complete message kept for a retry.
    const bool complete = event->m_Buffer == nullptr
                              ? context.m_Count != 0 && context.m_Received == context.m_Count &&
                                    context.m_IncomingId == event->m_FragmentedMessageId
                              : ChannelAddReceivedFragment(channel);
    // The fragment's buffer has moved into its slot or was given back, and m_Buffer is null in
    // both cases, so this release returns just the event.
    if (!complete)
    {
        ReleaseReceivedEvent(event);
        m_CurrentEvent = nullptr;
        next = true;
        return NetworkEventType::Nothing;
    }
    GetFragmentedMessage(channel, connectionId, channelId, buffer, bufferSize, receivedSize, error);
    return NetworkEventType::DataEvent;
}

// Delivers one message from an event that packs several, each behind its length. The event's
// payload pointer and remaining length serve as the read position between calls. With one-byte
// prefixes, the bytes 3 a b c 2 d e give a 3-byte message first and leave 3 bytes, then a 2-byte
// message that empties the event.
NetworkEventType VirtualUserHost::GetArrayEncodedMessage(uint16_t& connectionId, uint8_t& channelId,
                                                         uint8_t* buffer, uint16_t bufferSize,
                                                         uint16_t& receivedSize, NetworkError& error)
{
    UserMessageEvent* event = m_CurrentEvent;
    const UsrConnection& connection = m_UsrConnections[event->m_ConnectionId];
    // A limit of 256 or more does not fit one byte, so lengths then take two, high byte first: 1
    // and 44 mean 256 + 44 = 300. Sender and receiver must agree on this limit to read the same
    // boundaries.
    const bool wide = connection.m_Config->MaxCombinedReliableMessageSize >= 256;
    const uint16_t prefix = wide ? 2 : 1;
    if (event->m_Length == 0)
    {
        ReleaseReceivedEvent(event);
        m_CurrentEvent = nullptr;
        m_CombinedUsedUp = true;
        return NetworkEventType::Nothing;
    }
    auto messageLength = [&]() -> uint32_t {
        return wide ? ((uint32_t)event->m_Payload[0] << 8 | event->m_Payload[1]) : event->m_Payload[0];
    };
    auto malformed = [&]() {
        // The first test keeps messageLength from reading a prefix that is not there. The second
        // catches a message running past the event: prefix 1 plus length 5 is 6, too much for 5
        // remaining bytes.
        return event->m_Length < prefix || prefix + messageLength() > event->m_Length;
    };
    if (malformed())
    {
        ReleaseReceivedEvent(event);
        m_CurrentEvent = nullptr;
        return NetworkEventType::Nothing;
    }
    const UsrChannel& channel = connection.m_Channels[event->m_ChannelId];
    if (channel.m_Entry->flags & kQosStateUpdate)
    {
        // Only the newest message of the array matters.
        while (prefix + messageLength() < event->m_Length)
        {
            // Steps over one older message. In the 7-byte example above the first step is 4, which
            // leaves 3 bytes, exactly the last message, and the loop ends. The check is repeated
            // after each step because the next prefix has not been verified yet.
            const uint32_t step = prefix + messageLength();
            event->m_Payload += step;
            event->m_Length = (uint16_t)(event->m_Length - step);
            if (malformed())
            {
                ReleaseReceivedEvent(event);
                m_CurrentEvent = nullptr;
                return NetworkEventType::Nothing;
            }
        }
    }
    const uint32_t length = messageLength();
    receivedSize = (uint16_t)length;
    // The read position has not moved, so a call with a larger buffer gets the same message.
    // receivedSize already tells how much room it needs, and the two ids stay unwritten.
    if (length > bufferSize)
    {
        error = NetworkError::MessageTooLong;
        return NetworkEventType::DataEvent;
    }
    connectionId = event->m_ConnectionId;
    channelId = event->m_ChannelId;
    if (length != 0)
        std::memcpy(buffer, event->m_Payload + prefix, length);
    event->m_Payload += prefix + length;
    event->m_Length = (uint16_t)(event->m_Length - (prefix + length));
    // The last message gives the event back at once, so the next call starts with the queue.
    if (event->m_Length == 0)
    {
        ReleaseReceivedEvent(event);
        m_CurrentEvent = nullptr;
    }
    return NetworkEventType::DataEvent;
}

// Delivers an event that holds one whole message and then releases it. If the buffer is too small,
// the event stays current for a retry and receivedSize holds the size needed.
void VirtualUserHost::GetLongMessage(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                     uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error)
{
    UserMessageEvent* event = m_CurrentEvent;
    receivedSize = event->m_Length;
    if (event->m_Length > bufferSize)
    {
        error = NetworkError::MessageTooLong;
        return;
    }
    connectionId = event->m_ConnectionId;
    channelId = event->m_ChannelId;
    if (event->m_Length != 0)
        std::memcpy(buffer, event->m_Payload, event->m_Length);
    ReleaseReceivedEvent(event);
    m_CurrentEvent = nullptr;
}

// Moves the current event's buffer into its slot and returns true when that completes the message.
// One message is collected per channel at a time, and a newer id displaces an unfinished one. The
// event itself is left for the caller to release.
bool VirtualUserHost::ChannelAddReceivedFragment(UsrChannel& channel)
{
    FragmentedMessageContext& context = *channel.m_Fragments;
    UserMessageEvent& event = *m_CurrentEvent;
    auto drop = [&]() {
        if (event.m_Buffer != nullptr)
            m_Buses->m_ReceivedMessagesBus.ConsumerRelease(event.m_Buffer);
        event.m_Buffer = nullptr;
        return false;
    };
    // Goes through every slot whatever the count says, and resets each one, since a null buffer is
    // what marks a slot as free.
    auto releaseAll = [&]() {
        for (FragmentedMessageContext::Fragment& slot : context.m_Fragments)
        {
            if (slot.m_Buffer != nullptr)
                m_Buses->m_ReceivedMessagesBus.ConsumerRelease(slot.m_Buffer);
            slot = FragmentedMessageContext::Fragment();
        }
    };
    // The slot takes over the buffer, because its payload pointer points into it. Clearing the
    // event's pointer keeps the buffer from being released twice.
    auto store = [&]() {
        FragmentedMessageContext::Fragment& slot = context.m_Fragments[event.m_FragmentIndex];
        slot.m_Buffer = event.m_Buffer;
        slot.m_Payload = event.m_Payload;
        slot.m_Length = event.m_Length;
        event.m_Buffer = nullptr;
        ++context.m_Received;
        if (context.m_Received != context.m_Count)
            return false;
        // A message is at most 65535 bytes long (its length travels in 16 bits): fragments that add
        // up to more come from no sender of ours, and the whole message is dropped.
        uint32_t total = 0;
        for (uint8_t i = 0; i < context.m_Count; ++i)
            total += context.m_Fragments[i].m_Length;
        if (total <= 0xFFFF)
            return true;
        // The buffer just stored is in its slot as well, so this releases it together with the
        // others.
        releaseAll();
        context.m_IncomingId = 0;
        context.m_Received = 0;
        context.m_Count = 0;
        return false;
    };
    const uint8_t id = event.m_FragmentedMessageId;
    const uint8_t current = context.m_IncomingId;
    // Number of fragment slots in the context; a higher count in an event is refused before it can
    // index past the array.
    const size_t slots = sizeof(context.m_Fragments) / sizeof(context.m_Fragments[0]);
    // A count beyond the slots could never complete: its fragments are not kept.
    if (id == 0 || event.m_FragmentCount == 0 || event.m_FragmentCount > slots ||
        event.m_FragmentIndex >= event.m_FragmentCount)
        return drop();
    // The ids are 8-bit: compare them in 8-bit serial order so that id 1 follows id 255.
    if (current == 0 || QnetGtrThen8(id, current))
    {
        // A newer message ends the wait for an older one: with 2 of 3 fragments of id 5 stored, a
        // fragment of id 6 releases both and starts afresh.
        releaseAll();
        context.m_IncomingId = id;
        context.m_Count = event.m_FragmentCount;
        context.m_Received = 0;
        return store();
    }
    // Drops fragments of older messages, fragments whose count disagrees with the first one, and
    // duplicates. Storing a duplicate would lose the buffer already in the slot and count it
    // twice.
    if (id != current || event.m_FragmentCount != context.m_Count ||
        context.m_Fragments[event.m_FragmentIndex].m_Buffer != nullptr)
        return drop();
    return store();
}

// Joins the stored fragments in index order and frees the context. It may run just when each slot
// up to m_Count is filled, which DeliverCurrent makes sure of. The cast of the total loses
// nothing, since store drops messages above 65535 bytes.
void VirtualUserHost::GetFragmentedMessage(UsrChannel& channel, uint16_t& connectionId, uint8_t& channelId,
                                           uint8_t* buffer, uint16_t bufferSize, uint16_t& receivedSize,
                                           NetworkError& error)
{
    FragmentedMessageContext& context = *channel.m_Fragments;
    uint32_t total = 0;
    for (uint8_t i = 0; i < context.m_Count; ++i)
        total += context.m_Fragments[i].m_Length;
    receivedSize = (uint16_t)total;
    // Slots and event stay as they are. On the next call DeliverCurrent knows the message as
    // complete by the event's null buffer and the matching id and counts.
    if (total > bufferSize)
    {
        error = NetworkError::MessageTooLong;
        return;
    }
    UserMessageEvent* event = m_CurrentEvent;
    connectionId = event->m_ConnectionId;
    channelId = event->m_ChannelId;
    uint32_t offset = 0;
    for (uint8_t i = 0; i < context.m_Count; ++i)
    {
        FragmentedMessageContext::Fragment& slot = context.m_Fragments[i];
        if (slot.m_Length != 0)
            std::memcpy(buffer + offset, slot.m_Payload, slot.m_Length);
        // Lengths of 500, 500 and 200 are written at offsets 0, 500 and 1000.
        offset += slot.m_Length;
        m_Buses->m_ReceivedMessagesBus.ConsumerRelease(slot.m_Buffer);
        slot = FragmentedMessageContext::Fragment();
    }
    // Id 0 marks the context as idle, so the next valid fragment starts a new message whatever its
    // id.
    context.m_IncomingId = 0;
    context.m_Received = 0;
    context.m_Count = 0;
    ReleaseReceivedEvent(event);
    m_CurrentEvent = nullptr;
}
}
