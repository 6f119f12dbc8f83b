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
#include "Runtime/LegacyNetworking/Tests/LoopbackService.h"

class FakeFacilitator : public LoopbackService
{
public:
    enum Outcome { kPunchThrough, kTargetLost, kPunchFails };
    /// Drops every connection without notice (its peers see them lost).
    void DropConnections();

    Outcome outcome = kPunchThrough;
    int requests = 0;
    int Connected() const { return (int)m_Peers.size(); }

private:
    void HandlePacket(const Packet& packet) override;
    void Forget() override { m_Peers.clear(); }
    void Answer(const Packet& request);

    std::map<uint64_t, SystemAddress> m_Peers; // by GUID
};
