#pragma once

// Frame-locked rendering over several players: the master publishes its frame
// state every frame and waits for each slave's acknowledgement; a slave waits
// for the state, acknowledges it and applies it. The node is chosen from the
// command line ("-server" or "-client"); a player with neither has the module
// without a node.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Settings/ModuleInterfaces.h"

class ClusterSocket;
class MasterSocket;
class SlaveSocket;
class ClusterTransfer;

class ClusterNode
{
public:
    ClusterNode(bool master, int32_t nodeIndex, ClusterSocket* socket, ClusterTransfer* transfer)
        : m_IsMaster(master), m_NodeIndex(nodeIndex), m_Socket(socket), m_Transfer(transfer)
    {
    }
    virtual ~ClusterNode() {}
    ClusterNode(const ClusterNode&) = delete;
    ClusterNode& operator=(const ClusterNode&) = delete;

    virtual void Sync() = 0;
    virtual bool IsDisconnected() = 0;

    bool m_IsMaster;
    int32_t m_NodeIndex;
    ClusterSocket* m_Socket;
    ClusterTransfer* m_Transfer;
};

class MasterNode : public ClusterNode
{
public:
    MasterNode(MasterSocket* socket, ClusterTransfer* transfer, int32_t slaveCount, int32_t ackTimeoutMs);
    ~MasterNode() override;

    void Sync() override;
    bool IsDisconnected() override { return false; }
    /// The first frame's wait for the slaves and the start message.
    void WaitForSlavesToConnect();
    void WaitForSlavesToAck();

    MasterSocket& GetSocket();

    bool m_Started;
    int32_t m_SlaveCount;
    int32_t m_InitialSlaveCount;
    int32_t m_AckTimeoutMs;
};

class SlaveNode : public ClusterNode
{
public:
    SlaveNode(SlaveSocket* socket, ClusterTransfer* transfer, int32_t nodeIndex, int32_t frameTimeoutMs);
    ~SlaveNode() override;

    void Sync() override;
    bool IsDisconnected() override { return m_Disconnected; }
    /// The first frame's subscription and wait for the start message.
    void CheckSubscription();

    SlaveSocket& GetSocket();

    int32_t m_CommandLineNodeIndex;
    int32_t m_FrameTimeoutMs;
    bool m_Disconnected;
    bool m_Subscribed;
};

class ClusterRendererModule : public IClusterRenderer
{
public:
    ClusterRendererModule() : m_Node(nullptr) {}
    ~ClusterRendererModule() override;

    void InitCluster() override;
    void SynchronizeCluster() override;
    bool IsMasterOfCluster() override;
    bool IsDisconnected() override;
    void ShutdownCluster() override;
    int GetNodeIndex() override;
    void SetNodeIndex(int index) override;

    /// Creates the master node from the values of "-server"; none with fewer than two.
    void ProcessServerArgs(const std::vector<std::string>& values);
    /// Creates a slave node from the values of "-client"; none with fewer than three.
    void ProcessClientArgs(const std::vector<std::string>& values);

    ClusterNode* GetNode() { return m_Node; }

private:
    ClusterNode* m_Node;
};

/// What the cluster renderer asks of the player above it.
struct ClusterRendererHooks
{
    /// Sets the player's run-in-background flag; empty: not set.
    void (*setPlayerRunInBackground)(bool run);
};
extern ClusterRendererHooks gClusterRendererHooks;

/// At the end of graphics initialisation: the module, its node and hook 17,
/// only with cluster rendering enabled.
void InitClusterRenderer();
/// At player clean-up: the node goes.
void CleanupClusterRenderer();
/// Player-loop hook 17.
void SynchronizeState();
