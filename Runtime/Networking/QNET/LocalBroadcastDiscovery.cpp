/*
 * Builds one discovery datagram in advance and resends it to a list of broadcast addresses at a
 * fixed interval. Start refills the fields and the packet and then sets the state; Update, called
 * with the current time, sends or finishes a stop. The atomic state word is what the starting side
 * and the updating side share to hand the packet over.
 */
#include "Runtime/Networking/QNET/LocalBroadcastDiscovery.h"

#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

namespace QNET
{
LocalBroadcastDiscoveryHost::LocalBroadcastDiscoveryHost(int socket, uint16_t hostPort,
                                                         uint16_t broadcastPortNetworkOrder, uint32_t interval,
                                                         uint32_t key, const LocalDiscoveryCredential& credential,
                                                         const uint8_t* message, size_t messageLength)
    : m_Interval(interval), m_BroadcastPort(broadcastPortNetworkOrder), m_Socket(new UdpSocket(socket))
{
    m_Socket->SetFamily(AF_INET);
    m_BroadcastAllowed = m_Socket->SetBroadcast();
    BuildPacket(hostPort, key, credential, message, messageLength);
}

void LocalBroadcastDiscoveryHost::BuildPacket(uint16_t hostPort, uint32_t key,
                                              const LocalDiscoveryCredential& credential, const uint8_t* message,
                                              size_t messageLength)
{
    BroadcastDiscovery discovery;
    discovery.port = hostPort;
    discovery.key = key;
    discovery.version = credential.m_Version;
    discovery.subversion = credential.m_Subversion;
    discovery.message = message;
    discovery.messageLength = messageLength;
    // The buffer is sized to the header plus the message, so an empty message still gives a
    // header-only packet.
    m_Packet.resize(kBroadcastHeaderSize + messageLength);
    m_PacketLength = (uint16_t)WriteBroadcastDiscovery(m_Packet.data(), m_Packet.size(), discovery);
}

void LocalBroadcastDiscoveryHost::Start(uint16_t hostPort, uint16_t broadcastPortNetworkOrder, uint32_t interval,
                                        uint32_t now, uint32_t key, const LocalDiscoveryCredential& credential,
                                        const uint8_t* message, size_t messageLength)
{
    m_BroadcastPort = broadcastPortNetworkOrder;
    m_LastSendTime = now;
    m_Interval = interval;
    BuildPacket(hostPort, key, credential, message, messageLength);
    // Stored last: a thread that reads kRunning from this store also sees the packet and times
    // written above.
    SetState(kRunning);
}

void LocalBroadcastDiscoveryHost::Update(uint32_t now, const in_addr* addresses, int count)
{
    // When the exchange fails, expected receives the actual state, which the next test uses.
    uint32_t expected = kStopRequested;
    if (m_State.compare_exchange_strong(expected, kStopped))
        return;
    // Unsigned subtraction survives clock wrap: now 5 and last 0xFFFFFFFB give 10 elapsed.
    if (expected != kRunning || (uint32_t)(now - m_LastSendTime) < m_Interval)
        return;
    for (int i = 0; i < count; ++i)
    {
        sockaddr_in destination;
        InitInetAddress(destination, addresses[i].s_addr, m_BroadcastPort);
        m_Socket->Send(m_Packet.data(), m_PacketLength, reinterpret_cast<const sockaddr*>(&destination),
                       sizeof(destination));
    }
    m_LastSendTime = now;
}
}
