/*
 * Plays the remote side of both connection tests: it counts each request that arrives and then
 * answers it as the public fields say, so a test sets those fields before it polls.
 */
#include "Runtime/LegacyNetworking/Tests/FakeConnectionTester.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"

void FakeConnectionTester::HandlePacket(const Packet& packet)
{
    const unsigned char id = packet.data[0];
    if (id == ID_NAT_TYPE_DETECTION_REQUEST)
    {
        ++natRequests;
        const unsigned char answer[2] = { ID_NAT_TYPE_DETECTION_RESULT, (unsigned char)natType };
        // The request was counted above even if it stays unanswered, so a test can wait for its
        // arrival and then let it time out.
        if (answerNat)
            SendTo(packet.systemAddress, answer, 2, RELIABLE);
    }
    else if (id == ID_CONNECTION_TEST_REQUEST)
    {
        ++testRequests;
        BitStream request(packet.data, packet.length, true);
        request.IgnoreBytes(1);
        uint16_t port = 0;
        // A request too short to hold a port gives -1. With that or with port 0, kConnectBack does
        // nothing, so the game hears no answer.
        requestedPort = request.Read(port) ? port : -1;
        if (publicAnswer == kConnectBack && requestedPort > 0)
            m_Peer->Connect("127.0.0.1", (unsigned short)requestedPort, nullptr, 0, 0, 12, 250, 0);
        else if (publicAnswer == kPortBlocked)
        {
            const unsigned char blocked = ID_CONNECTION_TEST_PORT_BLOCKED;
            SendTo(packet.systemAddress, &blocked, 1, RELIABLE);
        }
    }
}
