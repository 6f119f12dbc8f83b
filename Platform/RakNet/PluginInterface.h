#pragma once
// Plug-ins a peer carries. The NAT and database plug-ins are attached and
// detached by the engine; their messages are not produced by this layer.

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
class LightweightDatabaseClient : public PluginInterface {};
