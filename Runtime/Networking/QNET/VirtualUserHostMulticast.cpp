// One message for many connections: its buffers are prepared once, each
// target connection's events take a reference to them, and finishing drops the
// host's own references.

#include "Runtime/Networking/QNET/QNETLog.h"
#include "Runtime/Networking/QNET/VirtualUserHost.h"

#include <cstring>

namespace QNET
{
namespace
{
// Largest number of buffers one multicast message may be cut into. It also sizes the local event
// array in SendMulticast, so StartSendMulticast must refuse a higher count before storing
// anything.
const uint32_t kMaxMulticastBuffers = 32;
}

// Drops the host's own reference to each prepared buffer and sets the count back to zero, which is
// how the other methods see that no multicast is open. Events still queued hold references of
// their own, so their buffers outlive this call.
void VirtualUserHost::ReleaseMulticastBuffers()
{
    for (uint8_t i = 0; i < m_MulticastCount; ++i)
    {
        m_Buses->m_SentMessagesBus.Release(m_MulticastBuffers[i]);
        m_MulticastBuffers[i] = nullptr;
    }
    m_MulticastCount = 0;
}

// Opens a multicast: checks the message against the default configuration and copies it once into
// pooled buffers with header space in front. A nonzero m_MulticastCount then marks it as open, and
// Send and PopData refuse to work until FinishSendMulticast. On failure nothing stays allocated
// and the count is zero, unless another multicast was already open.
bool VirtualUserHost::StartSendMulticast(uint8_t channelId, const uint8_t* data, uint16_t length,
                                         NetworkError& error)
{
    error = NetworkError::Ok;
    if (m_MulticastCount != 0)
    {
        LogError("Previous multicast sending has not finished yet");
        error = NetworkError::WrongOperation;
        return false;
    }
    const ConnectionConfig& config = m_Topology->m_DefaultConfig;
    if (channelId >= config.m_ChannelCount)
    {
        LogError("Channel not exist");
        error = NetworkError::WrongChannel;
        return false;
    }
    if (data == nullptr)
    {
        LogError("Data buffer is not initialized");
        error = NetworkError::WrongOperation;
        return false;
    }
    const QosEntry& entry = convert_qos(config.m_Channels[channelId]);
    const bool fragmenting = (entry.flags & kQosFragmented) != 0;
    const uint16_t headerSize = (uint16_t)entry.headerSize;
    const int maxLength = (int)config.PacketSize - (int)Host::MaxHeaderSize();
    // As for a single connection: a fragment size of 0 cuts nothing, and a fragment that with
    // its header would not fit a packet never leaves the queue.
    const bool fragmentFits = config.FragmentSize != 0 && (int)config.FragmentSize + (int)headerSize <= maxLength;
    if (length >= 32768 || (int)length > maxLength || (fragmenting && !fragmentFits))
    {
        LogError("Multicast message is too long, maximum message length should be less then {%d}", maxLength);
        error = NetworkError::MessageTooLong;
        return false;
    }
    MemoryBufferBus& pool = m_Buses->m_SentMessagesBus;
    // Without fragmenting, the fragment size is the message length itself, so the count comes out
    // as 1. The 1 for an empty message avoids a division by zero.
    const uint32_t fragmentSize = fragmenting ? config.FragmentSize : (length != 0 ? length : 1u);
    // Rounds up: 1000 bytes in fragments of 500 give (1000 + 499) / 500 = 2, and 1001 bytes give
    // 3. An empty message still takes one buffer, holding just the header space.
    const uint32_t count = length == 0 ? 1 : ((uint32_t)length + fragmentSize - 1) / fragmentSize;
    if (count > kMaxMulticastBuffers)
    {
        LogWarning("no free events for long message");
        error = NetworkError::NoResources;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        QnetMemoryBuffer* buffer = pool.Allocate();
        if (buffer == nullptr)
        {
            // Buffers 0 to i - 1 are stored at this point, so a count of i makes the release cover
            // exactly those; with i = 0 it releases nothing.
            m_MulticastCount = (uint8_t)i;
            ReleaseMulticastBuffers();
            if (fragmenting)
                LogWarning("no free memory for long message");
            else
                LogWarning("No memory to allocate message with len {%d} ", (int)length);
            error = NetworkError::NoResources;
            return false;
        }
        const uint32_t begin = i * fragmentSize;
        const uint32_t end = begin + fragmentSize < length ? begin + fragmentSize : length;
        buffer->m_Capacity = headerSize + (end - begin);
        buffer->m_Length = (uint16_t)(headerSize + (end - begin));
        if (end > begin)
            std::memcpy(buffer->Data() + headerSize, data + begin, end - begin);
        m_MulticastBuffers[i] = buffer;
    }
    m_MulticastCount = (uint8_t)count;
    m_MulticastChannel = channelId;
    return true;
}

// Queues the prepared message for one connection without copying its bytes. It may be called for
// several connections between start and finish, and a refusal for one leaves the buffers ready for
// the next.
bool VirtualUserHost::SendMulticast(uint16_t connectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    // The message was checked and cut by the default configuration, so connections with a special
    // one are refused, and id 0 with them. With two special configurations, ids 0 to 2 are refused
    // and 3 is the first accepted.
    if (connectionId <= m_Topology->m_SpecialConfigCount)
    {
        LogWarning("Only default connection can be used for multicast or broadcast sending");
        error = NetworkError::WrongConnection;
        return false;
    }
    if (connectionId >= m_ConnectionCount)
    {
        LogWarning("Connection Id is too large");
        error = NetworkError::WrongConnection;
        return false;
    }
    if (m_MulticastCount == 0)
    {
        LogError("No multicast/brodacst messages were initialized");
        error = NetworkError::WrongOperation;
        return false;
    }
    UsrConnection& connection = m_UsrConnections[connectionId];
    if (connection.GetState() != ConnectionState::Connected)
    {
        LogWarning("Attempt to send to not connected connection");
        error = NetworkError::WrongConnection;
        return false;
    }
    UsrChannel& channel = connection.m_Channels[m_MulticastChannel];
    const uint16_t headerSize = (uint16_t)channel.m_Entry->headerSize;
    if (channel.m_Entry->flags & kQosFragmented)
    {
        const ConnectionConfig& config = *connection.m_Config;
        const int queued = connection.m_SentQueue->Count();
        const uint32_t queueRoom = queued >= (int)config.MaxSentMessageQueueSize
                                       ? 0
                                       : (uint32_t)((int)config.MaxSentMessageQueueSize - queued);
        // The fragments go out together or not at all, since a partly queued message could not be
        // put together by the receiver.
        if (m_MulticastCount > queueRoom || m_MulticastCount > FreeSentEvents())
        {
            LogPlain("no free events for long message");
            error = NetworkError::NoResources;
            return false;
        }
        UserMessageEvent* events[kMaxMulticastBuffers];
        if (!TakeSentEvents(events, m_MulticastCount))
        {
            LogPlain("no free events for long message");
            error = NetworkError::NoResources;
            return false;
        }
        // Each event gives back one reference when it is released. With three target connections a
        // buffer therefore carries three references besides the host's own. They are taken after
        // the events, so a failure above has nothing to undo.
        for (uint8_t i = 0; i < m_MulticastCount; ++i)
            MemoryBufferAllocatingBehaviour::AddReference(m_MulticastBuffers[i]);
        QueueFragments(connection, channel, m_MulticastBuffers, events, m_MulticastCount);
        return true;
    }
    UserMessageEvent* event = m_SentEventBus->Allocate();
    if (event == nullptr)
    {
        LogPlain("no free events for message");
        error = NetworkError::NoResources;
        return false;
    }
    // From here on the event owns this reference; if QueueStateUpdate fails, it releases the event
    // and the reference with it.
    MemoryBufferAllocatingBehaviour::AddReference(m_MulticastBuffers[0]);
    FillSentEvent(*event, m_MulticastBuffers[0], connection, channel.m_ChannelId, headerSize);
    if (channel.m_Entry->flags & kQosStateUpdate)
        return QueueStateUpdate(connection, channel, event, headerSize, error);
    connection.m_SentQueue->Push(event);
    return true;
}

// Closes the multicast. It is needed after every successful start, even when no connection
// accepted the message, because Send, PopData and the next start fail while the count is nonzero.
bool VirtualUserHost::FinishSendMulticast(NetworkError& error)
{
    error = NetworkError::Ok;
    if (m_MulticastCount == 0)
    {
        LogError("No Multicast operation was invoked");
        error = NetworkError::WrongOperation;
        return false;
    }
    ReleaseMulticastBuffers();
    return true;
}
}
