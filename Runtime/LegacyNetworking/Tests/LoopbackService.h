#pragma once
// The common part of the test services on 127.0.0.1 (master server,
// connection tester, facilitator, relay proxy): one peer of our layer bound
// to the loopback, polled on the caller's thread, each packet handed to the
// service.

#include <cstdint>

#include "Platform/RakNet/RakNetTypes.h"

class RakPeerInterface;

class LoopbackService
{
public:
    LoopbackService() {}
    virtual ~LoopbackService();
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    /// Listens on 127.0.0.1 (port 0: one the system chooses) taking at most
    /// `connections` incoming connections; false when it cannot.
    bool Start(uint16_t port, unsigned short connections = 8);
    void Stop();
    uint16_t Port() const;
    /// Hands every waiting packet to HandlePacket.
    void Poll();

protected:
    virtual void HandlePacket(const Packet& packet) = 0;
    /// Forgets what the service kept about its connections.
    virtual void Forget() {}
    bool SendTo(const SystemAddress& to, const unsigned char* data, unsigned int length, PacketReliability reliability = RELIABLE_ORDERED);

    RakPeerInterface* m_Peer = nullptr;
};
