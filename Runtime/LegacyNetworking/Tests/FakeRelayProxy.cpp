/*
 * Stands between one game server and its clients, which talk only to the proxy. The server has to
 * announce itself first, which stores its address and tells it the relay port. A client is taken
 * in when it names that port, and from then on its packets are wrapped with its address for the
 * server, while the server's packets are unwrapped and sent on to the client they name. The
 * counters let a test check that traffic really took this way.
 */
#include "Runtime/LegacyNetworking/Tests/FakeRelayProxy.h"

#include <algorithm>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeerInterface.h"

namespace
{
// The proxy's message ids (the network manager's own numbering).
enum : unsigned char
{
    kRelayInitRequest = 131,
    kRelayClientInit = 132,
    kRelayFromClient = 133,
    kRelayFromServer = 134,
    kRelayToServer = 135,
    kRelayServerInit = 136,
};
} // namespace

void FakeRelayProxy::Forget()
{
    m_Server = SystemAddress();
    m_Clients.clear();
}

// Puts the id and the client's address in front of the inner message, so the server can tell apart
// clients that share one connection. It sends to the last server that announced itself.
void FakeRelayProxy::ToServer(const SystemAddress& client, const unsigned char* inner, unsigned int length)
{
    BitStream out;
    out.Write((unsigned char)kRelayToServer);
    RPCFraming::WriteAddress(out, client);
    out.Write(reinterpret_cast<const char*>(inner), length);
    m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Server, false);
    ++forwardedToServer;
}

void FakeRelayProxy::HandlePacket(const Packet& incoming)
{
    const Packet* packet = &incoming;
    // An empty packet gets id 0, which matches no branch below, so its data is never read.
    const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
    const SystemAddress from = packet->systemAddress;
    const bool client = std::find(m_Clients.begin(), m_Clients.end(), from) != m_Clients.end();
    if (id == kRelayServerInit && packet->length >= 5)
    {
        m_Server = from;
        BitStream reply;
        reply.Write((unsigned char)kRelayServerInit);
        reply.Write(version);
        reply.Write(relayPort);
        m_Peer->Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, from, false);
    }
    else if (id == kRelayClientInit)
    {
        BitStream request(packet->data, packet->length, false);
        // Skips the id and the four bytes after it, which the proxy does not check, to reach the
        // address.
        request.IgnoreBytes(5);
        SystemAddress target;
        // A relay port of 0 refuses every client, even one that asks for port 0.
        if (RPCFraming::ReadAddress(request, target) && target.port == relayPort && relayPort != 0)
        {
            m_Clients.push_back(from);
            BitStream inner;
            inner.Write((unsigned char)kRelayInitRequest);
            inner.Write(version);
            inner.Write((int32_t)1);
            ToServer(from, inner.GetData(), inner.GetNumberOfBytesUsed());
        }
    }
    else if (id == kRelayFromClient && client && packet->length > 1)
    {
        // Only the id is cut off. A sender that was not taken in above is ignored here.
        ToServer(from, packet->data + 1, packet->length - 1);
    }
    else if (id == kRelayFromServer && from == m_Server && packet->length > 7)
    {
        BitStream frame(packet->data, packet->length, false);
        frame.IgnoreBytes(1);
        SystemAddress target;
        if (RPCFraming::ReadAddress(frame, target))
        {
            m_Peer->Send(reinterpret_cast<const char*>(packet->data + 7), (int)packet->length - 7, HIGH_PRIORITY,
                         RELIABLE_ORDERED, 0, target, false);
            ++forwardedToClients;
        }
    }
    else if ((id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST) && client)
    {
        // The remove also takes out a client that sent its initialisation twice and so is listed
        // twice. The server is told once.
        m_Clients.erase(std::remove(m_Clients.begin(), m_Clients.end(), from), m_Clients.end());
        const unsigned char left = ID_DISCONNECTION_NOTIFICATION;
        ToServer(from, &left, 1);
    }
}
