/*
 * Keeps the machines of a render cluster in step, one frame state at a time. The command line
 * decides the role: "server" builds a master node, "client" a slave node, and without either there
 * is no node. A player-loop hook calls Sync once per run: the master serialises its state,
 * publishes it and waits for acknowledgements, while a slave listens, acknowledges and applies
 * what it got. The module owns the node, and the node owns its socket and transfer.
 */
#include "Runtime/Cluster/ClusterRenderer.h"

#include <cstdlib>

#include "Runtime/Cluster/ClusterSocket.h"
#include "Runtime/Cluster/ClusterTransfer.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

// Null until something fills it in; InitCluster tests the hook before calling it.
ClusterRendererHooks gClusterRendererHooks = {nullptr};

namespace
{
const int32_t kClusterDefaultTimeoutMs = 1000;

// The fourth value of either argument is an optional timeout in milliseconds: "500" there gives
// 500, and a list of only three values gives 1000. Text that is not a number becomes 0 through
// atoi.
int32_t ClusterTimeoutFrom(const std::vector<std::string>& values)
{
    return values.size() >= 4 ? (int32_t)atoi(values[3].c_str()) : kClusterDefaultTimeoutMs;
}
} // namespace

// ---- nodes ----

MasterNode::MasterNode(MasterSocket* socket, ClusterTransfer* transfer, int32_t slaveCount, int32_t ackTimeoutMs)
    : ClusterNode(true, -1, socket, transfer), m_Started(false), m_SlaveCount(slaveCount),
      m_InitialSlaveCount(slaveCount), m_AckTimeoutMs(ackTimeoutMs)
{
}

// The node takes ownership of both objects handed to its constructor.
MasterNode::~MasterNode()
{
    ORVEL_DELETE(m_Socket, kMemClusterRenderer);
    ORVEL_DELETE(m_Transfer, kMemClusterRenderer);
}

// The cast holds because the constructor accepts nothing but a MasterSocket.
MasterSocket& MasterNode::GetSocket()
{
    return *static_cast<MasterSocket*>(m_Socket);
}

// The start signal goes out only after the wait for subscriptions, because a slave subscribes
// first and then listens for it.
void MasterNode::WaitForSlavesToConnect()
{
    GetSocket().WaitForSubscription(m_SlaveCount);
    GetSocket().PublishStart();
    m_Started = true;
}

void MasterNode::WaitForSlavesToAck()
{
    GetSocket().WaitForAck(m_AckTimeoutMs);
}

// The first call also gathers the slaves, so the first frame can take much longer than the rest.
// The wait for acknowledgements comes last and keeps the master from running ahead of its slaves,
// within the given timeout.
void MasterNode::Sync()
{
    if (!m_Started)
        WaitForSlavesToConnect();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    m_Transfer->TransferToBuffer(buffer);
    GetSocket().Publish(buffer);
    WaitForSlavesToAck();
}

// The index is kept twice: SetNodeIndex can change m_NodeIndex, while m_CommandLineNodeIndex keeps
// the value from the arguments.
SlaveNode::SlaveNode(SlaveSocket* socket, ClusterTransfer* transfer, int32_t nodeIndex, int32_t frameTimeoutMs)
    : ClusterNode(false, nodeIndex, socket, transfer), m_CommandLineNodeIndex(nodeIndex),
      m_FrameTimeoutMs(frameTimeoutMs), m_Disconnected(false), m_Subscribed(false)
{
}

SlaveNode::~SlaveNode()
{
    // Must come before the deletes, as it still uses the socket.
    GetSocket().Unsubscribe();
    ORVEL_DELETE(m_Socket, kMemClusterRenderer);
    ORVEL_DELETE(m_Transfer, kMemClusterRenderer);
}

SlaveSocket& SlaveNode::GetSocket()
{
    return *static_cast<SlaveSocket*>(m_Socket);
}

// Tried again on every Sync until a start signal has been heard; after that it returns at once.
void SlaveNode::CheckSubscription()
{
    if (m_Subscribed)
        return;
    GetSocket().Subscribe();
    if (GetSocket().ListenToStart())
        m_Subscribed = true;
}

// One failed Listen sets m_Disconnected, and each later Sync then returns at once, so a slave that
// misses a frame does not rejoin.
void SlaveNode::Sync()
{
    if (m_Disconnected)
        return;
    CheckSubscription();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (GetSocket().Listen(buffer, m_FrameTimeoutMs))
    {
        // Sent before the state is applied: it confirms receipt, so the master can go on while
        // this slave is still reading the buffer.
        GetSocket().SendAck();
        m_Transfer->TransferFromBuffer(buffer);
    }
    else
        m_Disconnected = true;
}

// ---- module ----

ClusterRendererModule::~ClusterRendererModule()
{
    // Does nothing if the quit callback has already shut the cluster down, since the node pointer
    // is then null.
    ShutdownCluster();
}

// Needs at least the slave count and the socket's address value. With fewer, no node is created
// and the machine runs as if alone.
void ClusterRendererModule::ProcessServerArgs(const std::vector<std::string>& values)
{
    if (values.size() < 2)
        return;
    const int32_t slaveCount = (int32_t)atoi(values[0].c_str());
    ClusterTransfer* transfer = ORVEL_NEW(ClusterTransfer, kMemClusterRenderer)();
    MasterSocket* socket = ORVEL_NEW(MasterSocket, kMemClusterRenderer)(values[1], slaveCount);
    m_Node = ORVEL_NEW(MasterNode, kMemClusterRenderer)(socket, transfer, slaveCount, ClusterTimeoutFrom(values));
}

// Needs the node index and two socket values; with fewer, no node is created.
void ClusterRendererModule::ProcessClientArgs(const std::vector<std::string>& values)
{
    if (values.size() < 3)
        return;
    ClusterTransfer* transfer = ORVEL_NEW(ClusterTransfer, kMemClusterRenderer)();
    SlaveSocket* socket = ORVEL_NEW(SlaveSocket, kMemClusterRenderer)(values[1], values[2]);
    m_Node = ORVEL_NEW(SlaveNode, kMemClusterRenderer)(socket, transfer, (int32_t)atoi(values[0].c_str()),
                                                       ClusterTimeoutFrom(values));
}

void ClusterRendererModule::InitCluster()
{
    // If both arguments are given, "server" wins.
    if (HasARGV("server"))
        ProcessServerArgs(GetValuesForARGV("server"));
    else if (HasARGV("client"))
        ProcessClientArgs(GetValuesForARGV("client"));
    printf_console("Cluster Renderer Log : ARG list\n");
    PrintARGV();
    if (gClusterRendererHooks.setPlayerRunInBackground != nullptr)
        gClusterRendererHooks.setPlayerRunInBackground(true);
}

void ClusterRendererModule::SynchronizeCluster()
{
    if (m_Node != nullptr)
        m_Node->Sync();
}

// A machine without a node counts as master, so it still reads its own input devices in
// ClusterInputModule::Update.
bool ClusterRendererModule::IsMasterOfCluster()
{
    return m_Node == nullptr || m_Node->m_IsMaster;
}

// Without a node this is true, although IsMasterOfCluster is true as well.
bool ClusterRendererModule::IsDisconnected()
{
    return m_Node == nullptr || m_Node->IsDisconnected();
}

void ClusterRendererModule::ShutdownCluster()
{
    if (m_Node != nullptr)
        ORVEL_DELETE(m_Node, kMemClusterRenderer);
    m_Node = nullptr;
}

// -1 stands for no node, and is also the index a master starts with.
int ClusterRendererModule::GetNodeIndex()
{
    return m_Node != nullptr ? m_Node->m_NodeIndex : -1;
}

void ClusterRendererModule::SetNodeIndex(int index)
{
    if (m_Node != nullptr)
        m_Node->m_NodeIndex = index;
}

// ---- registration ----

void SynchronizeState()
{
    // The hook is set before the renderer is, and the renderer can be cleared again, so null has
    // to be expected here.
    if (IClusterRenderer* cluster = GetIClusterRenderer())
        cluster->SynchronizeCluster();
}

void InitClusterRenderer()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr || !settings->hasClusterRendering)
        return;
    gPlayerLoopCallbacks.SynchronizeState = &SynchronizeState;
    ClusterRendererModule* module = ORVEL_NEW(ClusterRendererModule, kMemClusterRenderer)();
    SetIClusterRenderer(module);
    module->InitCluster();
}

// Only the node goes at quit; the module object stays until CleanupModule_ClusterRenderer deletes
// it.
void CleanupClusterRenderer()
{
    if (IClusterRenderer* cluster = GetIClusterRenderer())
        cluster->ShutdownCluster();
}

void InitializeModule_ClusterRenderer()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&InitClusterRenderer);
    GlobalCallbacks::Get().playerQuit.Register(&CleanupClusterRenderer);
}

void CleanupModule_ClusterRenderer()
{
    if (IClusterRenderer* cluster = GetIClusterRenderer())
        ORVEL_DELETE(cluster, kMemClusterRenderer);
    // Cleared right after the delete so that later GetIClusterRenderer callers see null and not a
    // dangling pointer.
    SetIClusterRenderer(nullptr);
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&InitClusterRenderer);
    GlobalCallbacks::Get().playerQuit.Unregister(&CleanupClusterRenderer);
    gPlayerLoopCallbacks.SynchronizeState = nullptr;
}
