#pragma once
// A NAT facilitator for tests on 127.0.0.1 over our peer layer. Servers stay
// connected to it; a client's punch-through request (70 with the target's
// GUID) is answered with 69 when no connected peer has that GUID, and
// otherwise by telling both sides the other's address (74, the side's flag
// and the address), or with the scripted failure (71 to the client, or 73
// to both sides, the bit set on the client's). Everything happens in Poll.

#include <cstdint>
#include <map>

#include "Platform/RakNet/RakNetTypes.h"

class RakPeerInterface;

class FakeFacilitator
{
public:
    enum Outcome { kPunchThrough, kTargetLost, kPunchFails };

    FakeFacilitator() {}
    ~FakeFacilitator();
    FakeFacilitator(const FakeFacilitator&) = delete;
    FakeFacilitator& operator=(const FakeFacilitator&) = delete;

    bool Start(uint16_t port);
    void Stop();
    uint16_t Port() const;
    void Poll();
    /// Drops every connection without notice (its peers see them lost).
    void DropConnections();

    Outcome outcome = kPunchThrough;
    int requests = 0;
    int Connected() const { return (int)m_Peers.size(); }

private:
    void Answer(const Packet& request);
    bool SendTo(const SystemAddress& to, const unsigned char* data, unsigned int length);

    RakPeerInterface* m_Peer = nullptr;
    std::map<uint64_t, SystemAddress> m_Peers; // by GUID
};
