#pragma once

// The reactor-side state of one connection: ids, the replay and reliable
// windows, the send window, statistics, the bandwidth regulator and the
// pointer to the connection's state word shared with the main thread. The
// handshake and send pass that drive it belong to the host.

#include "Runtime/Networking/QNET/MessageQueue.h"
#include "Runtime/Networking/QNET/NetChannel.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETEvents.h"
#include "Runtime/Networking/QNET/Reliability.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace QNET
{
class NetConnection
{
public:
    NetConnection() = default;
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    /// Back to the state of a fresh connection; the send window takes the ack window type's size.
    void Reset(const ConnectionConfig& config)
    {
        m_Config = &config;
        if (m_Channels.size() != config.m_ChannelCount)
            m_Channels = std::vector<NetChannel>(config.m_ChannelCount);
        for (uint8_t i = 0; i < config.m_ChannelCount; ++i)
        {
            m_Channels[i].Init(i, config.m_Channels[i]);
            const uint64_t flags = m_Channels[i].Flags();
            if ((flags & kQosReliable) && (flags & kQosSequenced))
                m_Channels[i].InitSequencedAbility();
            m_Channels[i].Init();
        }
        m_Replay.Reset();
        m_Receive.Reset();
        m_SendWindow.Reset(config.AckWindowType == 2 ? 64 : 32);
        m_Stats.Reset(config.MinUpdateTimeout);
        m_Regulator.Reset();
        m_LastReliableSent = 0;
        m_PendingEvent = nullptr;
    }

    void ResetSendAckCounter() { m_Receive.ResetSendAckCounter(); }
    bool ShouldSendAckAndReduceAckCounter(uint32_t now)
    {
        return m_Receive.ShouldSendAckAndReduceAckCounter(now, m_Config != nullptr ? m_Config->AckDelay : 33);
    }

    TimerLink m_PingLink;
    TimerLink m_ConnectingLink;
    uint16_t m_ConnectionId = 0;
    std::atomic<uint32_t>* m_State = nullptr;
    const ConnectionConfig* m_Config = nullptr;

    ReplayProtector m_Replay;
    ReliableReceiveState m_Receive;
    AckWindowArray<UserMessageEvent, 64> m_SendWindow;
    ConnectionStats m_Stats;
    BandwidthRegulator m_Regulator;

    uint16_t m_PacketId = 0;
    uint16_t m_LastReliableSent = 0;
    uint16_t m_SessionId = 0;
    UserMessageEvent* m_PendingEvent = nullptr;
    /// The packet under construction, or null.
    QnetMemoryBuffer* m_Packet = nullptr;
    /// Messages the main thread queued for sending.
    MessageQueue<UserMessageEvent> m_SentQueue;
    std::vector<NetChannel> m_Channels;
};
}
