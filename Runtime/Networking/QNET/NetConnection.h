#pragma once

// The reactor-side state of one connection: ids, the replay and reliable
// windows, the send window, statistics, the bandwidth regulator and the
// pointer to the connection's state word shared with the main thread. The
// handshake and send pass that drive it belong to the host.

#include "Runtime/Networking/QNET/MessageQueue.h"
#include "Runtime/Networking/QNET/NetChannel.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETEvents.h"
#include "Runtime/Networking/QNET/QNETStates.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/RelayRecords.h"
#include "Runtime/Networking/QNET/Reliability.h"

#include <atomic>
#include <cstring>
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
        m_ConnectAttempts = config.MaxConnectionAttempt;
        m_Relay.Reset((uint8_t)config.MaxConnectionAttempt);
        m_Stats.Reset(config.MinUpdateTimeout);
        m_HeaderSize = (uint16_t)(config.AckWindowType == 1 ? 12 : config.AckWindowType == 2 ? 16 : 6);
        m_HeaderOffset = 0;
        m_Overhead = (uint16_t)(m_HeaderSize + 8);
        m_SendWindow.Reset(config.AckWindowType == 2 ? 64 : 32);
        if (m_Packet != nullptr)
            m_Packet->m_Length = 0;
        const uint32_t now = GetCurrentTimeStamp();
        m_LastReceiveTime = now - 1500;
        m_LastTime = now - 1500;
        m_PeerConnectionId = 0;
        m_PeerSessionId = 0;
        m_PeerAddressLength = 0;
        std::memset(m_PeerAddress, 0, sizeof(m_PeerAddress));
        m_Replay.Reset();
        m_PacketId = (uint16_t)GetRand();
        m_Receive.Reset();
        m_LastReliableSent = 0;
        m_SessionId = (uint16_t)GetRandNotZero();
        m_Receive.m_LastAckTime = now;
        m_Receive.m_AckCounter = 0;
        m_Regulator.Reset();
        m_PendingEvent = nullptr;
    }

    uint32_t GetState() const { return m_State != nullptr ? m_State->load(std::memory_order_seq_cst) : ConnectionState::Free; }
    /// Every state change is a full barrier: a sequentially consistent exchange.
    void SetState(uint32_t state)
    {
        if (m_State != nullptr)
            m_State->exchange(state, std::memory_order_seq_cst);
    }
    void SetError(NetworkError error)
    {
        if (m_Error != nullptr)
            m_Error->store((uint8_t)error, std::memory_order_seq_cst);
    }
    uint32_t AckWindowType() const { return m_Config != nullptr ? m_Config->AckWindowType : 0; }

    void ResetSendAckCounter() { m_Receive.ResetSendAckCounter(); }
    bool ShouldSendAckAndReduceAckCounter(uint32_t now)
    {
        return m_Receive.ShouldSendAckAndReduceAckCounter(now, m_Config != nullptr ? m_Config->AckDelay : 33);
    }

    TimerLink m_PingLink;
    TimerLink m_ConnectingLink;
    uint16_t m_ConnectionId = 0;
    std::atomic<uint32_t>* m_State = nullptr;
    /// The reason of the last failure, read by the main thread.
    std::atomic<uint8_t>* m_Error = nullptr;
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

    uint16_t m_PeerConnectionId = 0;
    uint16_t m_PeerSessionId = 0;
    uint8_t m_PeerAddress[128] = {};
    uint32_t m_PeerAddressLength = 0;
    /// The network simulator's delays and loss for this connection; null: not simulated.
    ConnectionSimulatorParams* m_SimulatorParams = nullptr;
    uint32_t m_LastReceiveTime = 0;
    uint32_t m_LastTime = 0;
    /// When an incoming request was accepted: a connection its peer never answers is given up
    /// soon after (the host's half-open limit).
    uint32_t m_AcceptedAt = 0;
    uint32_t m_ConnectAttempts = 0;
    /// User packet header size, where it starts (4 when relayed) and the bytes each packet costs.
    uint16_t m_HeaderSize = 6;
    uint16_t m_HeaderOffset = 0;
    uint16_t m_Overhead = 14;
    RelayNetworkUser m_Relay;
};
}
