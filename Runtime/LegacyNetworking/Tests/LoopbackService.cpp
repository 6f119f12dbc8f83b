/*
 * Runs one network peer on the loopback for a test service and passes its packets on. Start opens
 * the peer, Poll drains it on the caller's thread and frees each packet once the service has
 * handled it, and Stop closes it. A null m_Peer means stopped, and the other calls then do nothing
 * or return zero or false.
 */
#include "Runtime/LegacyNetworking/Tests/LoopbackService.h"

#include "Platform/RakNet/RakPeerInterface.h"

LoopbackService::~LoopbackService()
{
    // During destruction this reaches the base class's empty Forget, not a derived override.
    Stop();
}

bool LoopbackService::Start(uint16_t port, unsigned short connections)
{
    Stop();
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor descriptor(port, "127.0.0.1");
    if (!m_Peer->Startup(32, 1, &descriptor, 1, 0))
    {
        Stop();
        return false;
    }
    m_Peer->SetMaximumIncomingConnections(connections);
    return true;
}

void LoopbackService::Stop()
{
    if (m_Peer == nullptr)
        return;
    m_Peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = nullptr;
    Forget();
}

uint16_t LoopbackService::Port() const
{
    return m_Peer != nullptr ? m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port : 0;
}

void LoopbackService::Poll()
{
    if (m_Peer == nullptr)
        return;
    while (Packet* packet = m_Peer->Receive())
    {
        if (packet->length > 0)
            HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

bool LoopbackService::SendTo(const SystemAddress& to, const unsigned char* data, unsigned int length, PacketReliability reliability)
{
    return m_Peer != nullptr && length > 0 &&
        m_Peer->Send(reinterpret_cast<const char*>(data), (int)length, HIGH_PRIORITY, reliability, 0, to, false);
}
