#pragma once

// The records that cross between the main thread and the network thread:
// packet buffers and message events.

#include <atomic>
#include <cstdint>

namespace QNET
{
/// A link of an intrusive timer list; not in a list while next is null.
struct TimerLink
{
    TimerLink* m_Next = nullptr;
    TimerLink* m_Prev = nullptr;

    bool IsLinked() const { return m_Next != nullptr; }
    void Unlink()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Next = nullptr;
        m_Prev = nullptr;
    }
};

/// A packet buffer: received datagrams, messages to send and packets under
/// construction. The data bytes follow the record (the bus element holds
/// MaxPacketSize of them).
struct QnetMemoryBuffer
{
    QnetMemoryBuffer* m_Next;
    QnetMemoryBuffer* m_Prev;
    uint8_t m_PeerAddress[128];
    uint32_t m_PeerAddressLength;
    std::atomic<uint32_t> m_RefCount;
    uint32_t m_Capacity;
    uint16_t m_Length;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

/// One message between the threads. On the send side its bytes are the whole
/// wire message, header space included; on the receive side the payload
/// pointer is behind the message header. Notification events carry no buffer.
struct UserMessageEvent
{
    // The link of the resend timer lists.
    TimerLink m_TimerLink;

    QnetMemoryBuffer* m_Buffer;
    uint8_t* m_Payload;
    uint32_t m_HostStamp;
    uint16_t m_Length;
    uint8_t m_FragmentedMessageId;
    uint8_t m_FragmentCount;
    uint8_t m_FragmentIndex;
    uint8_t m_IsCombined;
    uint32_t m_HostId;
    uint16_t m_ConnectionId;
    uint8_t m_ChannelId; // 255: a connection event
};
}
