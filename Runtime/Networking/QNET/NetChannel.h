#pragma once

// One channel of a connection: its id and QoS, the state-update slots shared
// with the main thread, the sequence numbers and, on reliable sequenced
// channels, the 64-slot ordering ring.

#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETEvents.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QNET
{
class NetChannel
{
public:
    struct OrderingRing
    {
        uint8_t m_Head = 0;
        uint8_t m_Expected = 0; // 0: no message yet
        uint8_t m_Capacity = 64;
        UserMessageEvent* m_Slots[64] = {};
    };

    void Init(uint8_t channelId, uint8_t qos)
    {
        m_ChannelId = channelId;
        m_Qos = qos;
        m_Entry = &convert_qos(qos);
        Init();
    }
    /// Clears the sequence numbers and, when present, the ring.
    void Init()
    {
        m_OutgoingSequence = 0;
        m_LastReceivedSequence = 0;
        if (m_Ring)
            *m_Ring = OrderingRing();
    }
    void InitSequencedAbility()
    {
        if (!m_Ring)
            m_Ring.reset(new OrderingRing());
    }

    uint64_t Flags() const { return m_Entry != nullptr ? m_Entry->flags : 0; }
    uint64_t HeaderSize() const { return m_Entry != nullptr ? m_Entry->headerSize : 3; }

    uint8_t m_ChannelId = 0;
    uint8_t m_Qos = 0;
    const QosEntry* m_Entry = nullptr;
    std::atomic<UserMessageEvent*> m_ReceivedStateUpdate{nullptr};
    std::atomic<UserMessageEvent*> m_SentStateUpdate{nullptr};
    std::unique_ptr<OrderingRing> m_Ring;
    uint8_t m_OutgoingSequence = 0;
    uint8_t m_LastReceivedSequence = 0;
};
}
