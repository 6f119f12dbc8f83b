// Cluster rendering's frame exchange against plain alternatives: a master
// node's frame (1 KiB of frame state published to one slave on loopback and
// acknowledged) against a hand-written publish-and-ack loop over two library
// managers polled the same way; and the frame state's write and read against
// a memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Cluster/ClusterRenderer.h"
#include "Runtime/Cluster/ClusterSocket.h"
#include "Runtime/Cluster/ClusterTransfer.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
/// A cluster input manager alone in the context, whose 31 project entries
/// make the frame state 1031 bytes (random word, 31 x 33 bytes, the count).
class ClusterBenchState
{
public:
    ClusterBenchState()
    {
        EnsureObjectModelForBenchmarks();
        // The benchmark program installs no module table, which would register the class.
        if (Object::ClassIDToRTTI(ClusterInputManager::GetClassIDStatic()) == nullptr)
            ClusterInputManager::RegisterClass();
        // The managers found in the context are kept and put back by the destructor, so code that
        // runs later in the process gets its own managers again.
        m_Saved[0] = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_Saved[1] = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Saved[2] = GetManagerPtrFromContext(ManagerContext::kClusterInputManager);
        // With the input and time managers out of the context, the cluster input manager is the
        // only one of the three left to add to the frame state, which keeps its size fixed.
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        m_Manager = static_cast<ClusterInputManager*>(Object::Produce(ClusterInputManager::GetClassIDStatic(), 0,
                                                                        kMemBaseObject, kCreateObjectDefault));
        // 31 entries of 33 bytes make 1023 bytes, and the random word and the count bring that to
        // 1031. The same 1031 is written out in the benchmarks below, so a change to this loop
        // must be carried over to them.
        for (int i = 0; i < 31; ++i)
            m_Manager->GetProjectInputs().push_back(
                ClusterInput("Entry" + std::to_string(i), "", "", 0, kClusterInputCustom));
        SetManagerPtrInContext(ManagerContext::kClusterInputManager, m_Manager);
    }
    ~ClusterBenchState()
    {
        // The context gets its old pointers back before the manager is deleted, so it never points
        // to a deleted object.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Saved[0]);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Saved[1]);
        SetManagerPtrInContext(ManagerContext::kClusterInputManager, m_Saved[2]);
        LockObjectCreation();
        delete_object_internal(m_Manager);
        UnlockObjectCreation();
    }

private:
    // Index 0 is the input manager, 1 the time manager and 2 the cluster input manager; the
    // constructor and the destructor must agree on this order.
    Object* m_Saved[3];
    ClusterInputManager* m_Manager;
};

// The slave runs on its own thread and answers each buffer it receives with an acknowledgement,
// while the timed loop calls Sync on the master node.
void BM_ClusterMasterSyncOneSlave(benchmark::State& state)
{
    // Declared before the node, so it is destroyed after it and the frame state's manager exists
    // for as long as the node does.
    ClusterBenchState frameState;
    const std::string master = "127.0.0.1:" + std::to_string(FreeLoopbackUdpPort());
    MasterNode node(ORVEL_NEW(MasterSocket, kMemClusterRenderer)(master, 1),
                    ORVEL_NEW(ClusterTransfer, kMemClusterRenderer)(), 1, 1000);
    std::atomic<bool> done{false};
    std::thread slave([&] {
        SlaveSocket socket(master, "127.0.0.1:0");
        socket.Subscribe();
        socket.ListenToStart();
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        // The flag is looked at only between two Listen calls. After the last Sync the thread
        // therefore ends once the pending Listen returns, and a Listen that returns false ends it
        // as well.
        while (!done && socket.Listen(buffer, 2000))
            socket.SendAck();
    });
    for (auto _ : state)
        node.Sync();
    // Must be set before the join, which would otherwise wait for a slave that is still listening.
    done = true;
    slave.join();
    state.SetBytesProcessed((int64_t)state.iterations() * 1031);
}
BENCHMARK(BM_ClusterMasterSyncOneSlave)->Unit(benchmark::kMicrosecond);

/// The same exchange written by hand: 1 KiB on channel 2, one byte back on channel 1.
void BM_HandWrittenPublishAndAck(benchmark::State& state)
{
    QNETGlobalProfile profile;
    profile.ThreadAwakeTimeout = 1;
    QNETConnectionConfig config;
    config.DisconnectTimeout = 100000;
    config.MinUpdateTimeout = 1;
    // Three equal channels are added so that numbers 1 and 2 exist: frames go out on 2 and
    // acknowledgements come back on 1. Channel 0 carries nothing here.
    for (int channel = 0; channel < 3; ++channel)
        config.AddChannel(1);
    QNETHostTopology topology(&config, 1);
    QNET::NetLibraryManager masterLibrary(profile);
    // Picked before the thread starts, because the slave needs the number to connect.
    const uint16_t port = FreeLoopbackUdpPort();
    const int32_t masterHost = masterLibrary.AddHost(&topology, "127.0.0.1", port, 0, 0);
    std::atomic<bool> done{false};
    std::atomic<bool> connected{false};
    // The lambda holds references to locals of this function, so the thread has to be joined
    // before they go out of scope.
    std::thread slave([&] {
        QNET::NetLibraryManager library(profile);
        const int32_t host = library.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        QNET::NetworkError error = QNET::NetworkError::Ok;
        const uint16_t connection = library.Connect(host, "127.0.0.1", port, 0, error);
        uint8_t buffer[2048];
        const uint8_t ack = 1;
        while (!done)
        {
            uint16_t from = 0, received = 0;
            uint8_t channel = 0;
            const QNET::NetworkEventType event =
                library.PopDataFromHost(host, from, channel, buffer, sizeof(buffer), received, error);
            if (event == QNET::NetworkEventType::ConnectEvent)
                connected = true;
            // Only data on the frame channel is answered, with a single byte; the content of the
            // frame is not looked at.
            if (event == QNET::NetworkEventType::DataEvent && channel == 2)
                library.Send(host, connection, 1, &ack, 1, error);
        }
    });
    // Zero stands for "no slave yet" in the loop below.
    uint16_t slaveConnection = 0;
    uint8_t reply[1];
    // Both ends must have seen the connection before timing starts: the master learns the slave's
    // connection number from its own event, and the slave reports through the flag. The master
    // keeps polling until both are there.
    while (!connected || slaveConnection == 0)
    {
        uint16_t from = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        if (masterLibrary.PopDataFromHost(masterHost, from, channel, reply, 1, received, error) ==
            QNET::NetworkEventType::ConnectEvent)
            slaveConnection = from;
    }
    // The same size as the real frame state, so the two exchanges move equal amounts of data.
    uint8_t frame[1031];
    memset(frame, 7, sizeof(frame));
    for (auto _ : state)
    {
        QNET::NetworkError error = QNET::NetworkError::Ok;
        masterLibrary.Send(masterHost, slaveConnection, 2, frame, sizeof(frame), error);
        // Polls without sleeping until the acknowledgement arrives and ignores whatever else it
        // pops. Only one frame is on its way at a time, so a pass measures a full round trip.
        for (;;)
        {
            uint16_t from = 0, received = 0;
            uint8_t channel = 0;
            if (masterLibrary.PopDataFromHost(masterHost, from, channel, reply, 1, received, error) ==
                    QNET::NetworkEventType::DataEvent &&
                channel == 1)
                break;
        }
    }
    done = true;
    slave.join();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(frame));
}
BENCHMARK(BM_HandWrittenPublishAndAck)->Unit(benchmark::kMicrosecond);

// A pass writes the frame state into a new buffer and reads it straight back, with no socket
// involved.
void BM_ClusterTransferWriteAndRead(benchmark::State& state)
{
    ClusterBenchState frameState;
    ClusterTransfer transfer;
    for (auto _ : state)
    {
        // Created inside the loop, so its allocation is timed here just as it is in
        // BM_MemcpyFrameState.
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        transfer.TransferToBuffer(buffer);
        benchmark::DoNotOptimize(transfer.TransferFromBuffer(buffer));
    }
}
BENCHMARK(BM_ClusterTransferWriteAndRead);

void BM_MemcpyFrameState(benchmark::State& state)
{
    uint8_t source[1031];
    memset(source, 3, sizeof(source));
    for (auto _ : state)
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        // Sized without filling, since memcpy overwrites every byte; a filling resize would add a
        // second write to the baseline.
        buffer.resize_uninitialized(sizeof(source));
        memcpy(buffer.data(), source, sizeof(source));
        benchmark::DoNotOptimize(buffer.data());
        // Makes the compiler assume that the copied bytes are read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrameState);
} // namespace
