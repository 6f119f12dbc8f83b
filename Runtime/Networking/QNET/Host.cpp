#include "Runtime/Networking/QNET/Host.h"

namespace QNET
{
Host::Host(const QNETHostTopology& topology, NetLibraryManager* manager, int socket, int family)
    : m_Topology(topology), m_Manager(manager),
      m_Timer(m_Topology.m_MinUpdateTimeout, m_Topology.m_MaxTimeout)
{
    if (socket != -1)
    {
        m_Socket.reset(new UdpSocket(socket));
        m_Socket->SetFamily(family);
    }
}

Host::~Host() = default;

void Host::UpdateReceive(uint32_t& budget)
{
    // The receive path fills the received bus; until then datagrams are read and dropped.
    if (m_Socket == nullptr)
        return;
    uint8_t datagram[2048];
    while (budget > 0)
    {
        sockaddr_storage source;
        socklen_t sourceLength = sizeof(source);
        if (m_Socket->Recv(datagram, sizeof(datagram), reinterpret_cast<sockaddr*>(&source), &sourceLength) <= 0)
            break;
        --budget;
    }
}
}
