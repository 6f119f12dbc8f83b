#pragma once

// What a connection and a host know of the relay server they go through.

#include "Runtime/Networking/QNET/QNETStates.h"

#include <atomic>
#include <cstdint>

namespace QNET
{
class CommunicationBuses;

struct RelayNetworkUser
{
    RelayNetworkUser() { Reset(0); }

    void Reset(uint8_t attempts)
    {
        m_NetworkId = ~0ull;
        m_SourceId = ~0ull;
        m_NodeId = 0;
        m_Attempts = attempts;
        m_NodeId1 = 0;
        m_NodeId2 = 0;
        m_State.store(RelayState::Idle, std::memory_order_seq_cst);
    }
    uint32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    void SetState(uint32_t state) { m_State.store(state, std::memory_order_seq_cst); }

    uint64_t m_NetworkId;
    uint64_t m_SourceId;
    uint16_t m_NodeId;
    /// Written by both threads: the main thread asks (connecting, disconnect), the reactor answers.
    std::atomic<uint32_t> m_State{RelayState::Idle};
    uint8_t m_Attempts;
    uint16_t m_NodeId1;
    uint16_t m_NodeId2;
};

struct RelayNetworkHost : RelayNetworkUser
{
    CommunicationBuses* m_Buses = nullptr;
    uint32_t m_LastPacketTime = 0;
    uint8_t m_Address[128] = {};
    uint32_t m_AddressLength = 0;
};
}
