#include "Runtime/LegacyNetworking/Tests/FakeConnectionTester.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"

FakeConnectionTester::~FakeConnectionTester()
{
    Stop();
}

bool FakeConnectionTester::Start(uint16_t port, unsigned short connections)
{
    Stop();
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor descriptor(port, "127.0.0.1");
    if (!m_Peer->Startup(8, 1, &descriptor, 1, 0))
    {
        Stop();
        return false;
    }
    m_Peer->SetMaximumIncomingConnections(connections);
    return true;
}

void FakeConnectionTester::Stop()
{
    if (m_Peer == nullptr)
        return;
    m_Peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = nullptr;
}

uint16_t FakeConnectionTester::Port() const
{
    return m_Peer != nullptr ? m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port : 0;
}

void FakeConnectionTester::Poll()
{
    if (m_Peer == nullptr)
        return;
    while (Packet* packet = m_Peer->Receive())
    {
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        if (id == ID_NAT_TYPE_DETECTION_REQUEST)
        {
            ++natRequests;
            const char answer[2] = { (char)ID_NAT_TYPE_DETECTION_RESULT, (char)natType };
            if (answerNat)
                m_Peer->Send(answer, 2, HIGH_PRIORITY, RELIABLE, 0, packet->systemAddress, false);
        }
        else if (id == ID_CONNECTION_TEST_REQUEST)
        {
            ++testRequests;
            BitStream request(packet->data, packet->length, true);
            request.IgnoreBytes(1);
            uint16_t port = 0;
            requestedPort = request.Read(port) ? port : -1;
            if (publicAnswer == kConnectBack && requestedPort > 0)
                m_Peer->Connect("127.0.0.1", (unsigned short)requestedPort, nullptr, 0, 0, 12, 250, 0);
            else if (publicAnswer == kPortBlocked)
            {
                const char blocked = (char)ID_CONNECTION_TEST_PORT_BLOCKED;
                m_Peer->Send(&blocked, 1, HIGH_PRIORITY, RELIABLE, 0, packet->systemAddress, false);
            }
        }
        m_Peer->DeallocatePacket(packet);
    }
}
