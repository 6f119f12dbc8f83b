#pragma once
// A relay proxy for tests on 127.0.0.1 over our peer layer. A server that
// sends its initialisation (136) gets the proxy's version and relay port
// back; a client's relayed initialisation request (132) naming the relay
// port becomes 135 with the client's address and 131 at the server; what a
// client sends framed with 133 reaches the server as 135 with the client's
// address, and what the server sends framed with 134 and a client's address
// reaches that client without the frame. A client leaving reaches the server
// as a relayed 19. Everything happens in Poll.

#include <cstdint>
#include <vector>

#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/LegacyNetworking/Tests/LoopbackService.h"

class FakeRelayProxy : public LoopbackService
{
public:

    uint16_t relayPort = 24000; // the port answered to a server; 0: none to give
    int32_t version = 2;
    int forwardedToServer = 0;  // 133s and 132s turned into 135
    int forwardedToClients = 0; // 134s unframed

private:
    void HandlePacket(const Packet& packet) override;
    void Forget() override;
    void ToServer(const SystemAddress& client, const unsigned char* inner, unsigned int length);

    SystemAddress m_Server;
    std::vector<SystemAddress> m_Clients;
};
