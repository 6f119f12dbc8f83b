/*
 * Sends NAT requests through the attached peer and rewrites the facilitator's punch-through
 * results in place, so that they appear to come from the other side.
 */
#include "Platform/RakNet/PluginInterface.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeerInterface.h"

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    RakPeerInterface* peer = GetPeer();
    const char request = (char)ID_NAT_TYPE_DETECTION_REQUEST;
    return peer != nullptr && peer->Send(&request, 1, HIGH_PRIORITY, RELIABLE, 0, tester, false);
}

bool NatPunchthroughClient::OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator)
{
    RakPeerInterface* peer = GetPeer();
    if (peer == nullptr)
        return false;
    BitStream request;
    request.Write((unsigned char)ID_NAT_PUNCHTHROUGH_REQUEST);
    request.Write(target.g);
    return peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

void NatPunchthroughClient::OnReceive(Packet* packet)
{
    // Eight bytes are the id, the side byte and a six-byte address. Other packets, including ones
    // not from the facilitator, pass through unchanged.
    if (packet == nullptr || packet->length != 8 || packet->data[0] != ID_NAT_PUNCHTHROUGH_SUCCEEDED ||
        packet->systemAddress != m_Facilitator)
        return;
    BitStream stream(packet->data + 2, 6, false);
    SystemAddress other;
    if (!RPCFraming::ReadAddress(stream, other))
        return;
    // The id and side byte stay in data; only the sender and lengths change.
    packet->systemAddress = other;
    packet->length = 2;
    packet->bitSize = 16;
}
