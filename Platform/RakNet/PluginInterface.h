#pragma once
// Plug-ins a peer carries. The NAT and database plug-ins are attached and
// detached by the engine; the NAT plug-ins' messages are not produced by this
// layer. The database client is LightweightDatabaseClient.h.

class RakPeerInterface;

class PluginInterface
{
public:
    virtual ~PluginInterface() {}
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach(RakPeerInterface*) { m_Peer = nullptr; }
    RakPeerInterface* GetPeer() const { return m_Peer; }

private:
    RakPeerInterface* m_Peer = nullptr;
};

class NatPunchthroughClient : public PluginInterface {};
class NatTypeDetectionClient : public PluginInterface {};
