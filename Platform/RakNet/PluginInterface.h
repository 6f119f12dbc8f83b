#pragma once
// Plug-ins a peer carries. The NAT and database plug-ins are attached and
// detached by the engine. The database client is LightweightDatabaseClient.h.

#include "Platform/RakNet/RakNetTypes.h"

class RakPeerInterface;

class PluginInterface
{
public:
    virtual ~PluginInterface() {}
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach(RakPeerInterface*) { m_Peer = nullptr; }
    /// Sees every packet the peer hands out, before the caller does.
    virtual void OnReceive(Packet*) {}
    RakPeerInterface* GetPeer() const { return m_Peer; }

private:
    RakPeerInterface* m_Peer = nullptr;
};

/// Asks a facilitator to open a way to a server known by its GUID. Our own
/// messages between our own peers: the request is ID_NAT_PUNCHTHROUGH_REQUEST
/// and the target's 64-bit GUID; the facilitator tells both sides of a
/// punch-through the other's address with ID_NAT_PUNCHTHROUGH_SUCCEEDED, a
/// byte (1 on the initiating side) and the address, which this plug-in hands
/// out as a two-byte ID_NAT_PUNCHTHROUGH_SUCCEEDED from that address.
class NatPunchthroughClient : public PluginInterface
{
public:
    /// False without an attached peer or when the request cannot be sent.
    bool OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator);
    /// The facilitator whose punch-through results name the other side.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    void OnReceive(Packet* packet) override;

private:
    SystemAddress m_Facilitator;
};

/// Asks a connection tester which kind of NAT this machine is behind. The
/// request is our own message between our own peers: one byte,
/// ID_NAT_TYPE_DETECTION_REQUEST; the tester answers ID_NAT_TYPE_DETECTION_RESULT
/// with the NAT type (0 to 4) in its second byte.
class NatTypeDetectionClient : public PluginInterface
{
public:
    /// False without an attached peer or when the request cannot be sent.
    bool DetectNATType(const SystemAddress& tester);
};
