#pragma once

// The sending side of broadcast discovery: a host's credential and the sender
// the reactor drives once per cycle.

#include "Runtime/Networking/Sockets/Sockets.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QNET
{
struct LocalDiscoveryCredential
{
    LocalDiscoveryCredential()
    {
        m_Credential[0] = m_Credential[1] = m_Credential[2] = m_Credential[3] = 0;
        m_Version = 0;
        m_Subversion = 0;
    }

    uint8_t m_Credential[36];
    uint32_t m_Version;
    uint32_t m_Subversion;
};

class LocalBroadcastDiscoveryHost
{
public:
    enum State : uint32_t
    {
        kStopped = 0,
        kRunning = 1,
        kStopRequested = 2,
    };

    /// Owns the socket. hostPort is the port receivers should connect to; broadcastPort
    /// (network order) the one the datagrams go to. The credential's key is its first 4 bytes.
    LocalBroadcastDiscoveryHost(int socket, uint16_t hostPort, uint16_t broadcastPortNetworkOrder, uint32_t interval,
                                uint32_t key, const LocalDiscoveryCredential& credential, const uint8_t* message,
                                size_t messageLength);

    /// Sets port, last send time, interval and packet anew, then (behind a full barrier) runs.
    void Start(uint16_t hostPort, uint16_t broadcastPortNetworkOrder, uint32_t interval, uint32_t now, uint32_t key,
               const LocalDiscoveryCredential& credential, const uint8_t* message, size_t messageLength);
    /// False when the socket refused the broadcast option.
    bool IsSocketReady() const { return m_BroadcastAllowed; }
    bool CompareAndSetState(uint32_t& expected, uint32_t state)
    {
        return m_State.compare_exchange_strong(expected, state, std::memory_order_seq_cst);
    }

    /// Sends to every address when running and the interval has passed; a stop request stops.
    void Update(uint32_t now, const in_addr* addresses, int count);

    uint32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    void SetState(uint32_t state) { m_State.store(state, std::memory_order_seq_cst); }

    uint32_t m_LastSendTime = 0;
    uint32_t m_Interval;
    uint16_t m_BroadcastPort;
    uint16_t m_PacketLength = 0;

private:
    std::unique_ptr<UdpSocket> m_Socket;
    std::atomic<uint32_t> m_State{kRunning};
    std::vector<uint8_t> m_Packet;
    bool m_BroadcastAllowed = false;

    void BuildPacket(uint16_t hostPort, uint32_t key, const LocalDiscoveryCredential& credential,
                     const uint8_t* message, size_t messageLength);
};
}
