/*
 * Sends the one-byte NAT type request reliably to the tester, returning false when no peer is
 * attached.
 */
#include "Platform/RakNet/PluginInterface.h"

#include "Platform/RakNet/RakPeerInterface.h"

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    RakPeerInterface* peer = GetPeer();
    const char request = (char)ID_NAT_TYPE_DETECTION_REQUEST;
    return peer != nullptr && peer->Send(&request, 1, HIGH_PRIORITY, RELIABLE, 0, tester, false);
}
