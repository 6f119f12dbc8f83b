#include "Runtime/LegacyNetworking/Tests/FakeFacilitator.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeerInterface.h"

FakeFacilitator::~FakeFacilitator()
{
    Stop();
}

bool FakeFacilitator::Start(uint16_t port)
{
    Stop();
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor descriptor(port, "127.0.0.1");
    if (!m_Peer->Startup(8, 1, &descriptor, 1, 0))
    {
        Stop();
        return false;
    }
    m_Peer->SetMaximumIncomingConnections(8);
    return true;
}

void FakeFacilitator::Stop()
{
    if (m_Peer == nullptr)
        return;
    m_Peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = nullptr;
    m_Peers.clear();
}

uint16_t FakeFacilitator::Port() const
{
    return m_Peer != nullptr ? m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port : 0;
}

void FakeFacilitator::DropConnections()
{
    for (const auto& entry : m_Peers)
        m_Peer->CloseConnection(entry.second, true, 0, LOW_PRIORITY);
    m_Peers.clear();
}

bool FakeFacilitator::SendTo(const SystemAddress& to, const unsigned char* data, unsigned int length)
{
    return m_Peer->Send(reinterpret_cast<const char*>(data), (int)length, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

void FakeFacilitator::Answer(const Packet& request)
{
    ++requests;
    BitStream in(request.data, request.length, false);
    in.IgnoreBytes(1);
    RakNetGUID target;
    if (!in.Read(target.g))
        return;
    auto found = m_Peers.find(target.g);
    BitStream client, server;
    if (found == m_Peers.end() || outcome == kTargetLost)
    {
        client.Write((unsigned char)(found == m_Peers.end() ? ID_NAT_TARGET_NOT_CONNECTED : ID_NAT_CONNECTION_TO_TARGET_LOST));
        client.Write(target.g);
    }
    else if (outcome == kPunchFails)
    {
        client.Write((unsigned char)ID_NAT_PUNCHTHROUGH_FAILED);
        client.Write(true);
        server.Write((unsigned char)ID_NAT_PUNCHTHROUGH_FAILED);
        server.Write(false);
    }
    else
    {
        client.Write((unsigned char)ID_NAT_PUNCHTHROUGH_SUCCEEDED);
        client.Write((unsigned char)1);
        RPCFraming::WriteAddress(client, found->second);
        server.Write((unsigned char)ID_NAT_PUNCHTHROUGH_SUCCEEDED);
        server.Write((unsigned char)0);
        RPCFraming::WriteAddress(server, request.systemAddress);
    }
    SendTo(request.systemAddress, client.GetData(), client.GetNumberOfBytesUsed());
    if (server.GetNumberOfBytesUsed() > 0)
        SendTo(found->second, server.GetData(), server.GetNumberOfBytesUsed());
}

void FakeFacilitator::Poll()
{
    if (m_Peer == nullptr)
        return;
    while (Packet* packet = m_Peer->Receive())
    {
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        if (id == ID_NEW_INCOMING_CONNECTION)
            m_Peers[packet->guid.g] = packet->systemAddress;
        else if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
            m_Peers.erase(packet->guid.g);
        else if (id == ID_NAT_PUNCHTHROUGH_REQUEST)
            Answer(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}
