/*
 * Keeps a table of connected peers by GUID and uses it to introduce a client to its target.
 * Connections and disconnections keep the table up to date, and a punch-through request is looked
 * up in it and answered to one side or both. Clients enter the table as well as servers, so
 * Connected() counts both.
 */
#include "Runtime/LegacyNetworking/Tests/FakeFacilitator.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeerInterface.h"

void FakeFacilitator::DropConnections()
{
    for (const auto& entry : m_Peers)
        m_Peer->CloseConnection(entry.second, true, 0, LOW_PRIORITY);
    m_Peers.clear();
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
        // An unknown GUID wins over the scripted outcome: with kTargetLost set, a target that is
        // not in the table still gives ID_NAT_TARGET_NOT_CONNECTED.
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
    // The server stream is filled only in the branches where the target was found. This check
    // therefore also keeps found->second from being read when found is the end of the map.
    if (server.GetNumberOfBytesUsed() > 0)
        SendTo(found->second, server.GetData(), server.GetNumberOfBytesUsed());
}

void FakeFacilitator::HandlePacket(const Packet& packet)
{
    const unsigned char id = packet.data[0];
    if (id == ID_NEW_INCOMING_CONNECTION)
        m_Peers[packet.guid.g] = packet.systemAddress;
    else if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
        m_Peers.erase(packet.guid.g);
    else if (id == ID_NAT_PUNCHTHROUGH_REQUEST)
        Answer(packet);
}
