#pragma once

// The network thread: takes hosts on and off through an order queue, and each
// cycle receives on every host within a shared budget, runs the send passes at
// the wake-up period and sends broadcast discovery. Model 0 waits on the
// hosts' sockets, model 1 sleeps between cycles, model 2 (kPollReactor) has no
// thread: the main thread runs the cycles.

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/MessageQueue.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include <netinet/in.h>

namespace QNET
{
class LocalBroadcastDiscoveryHost;

enum ReactorModel : uint8_t
{
    kSelectReactor = 0,
    kFixedRateReactor = 1,
    kPollReactor = 2,
};

/// Lifecycle words of an order.
enum HostOrder : uint32_t
{
    kHostOrderAdd = 1,
    kHostOrderRemove = 2,
};

class Reactor
{
public:
    explicit Reactor(NetLibraryManager* manager);
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    /// Starts the thread (not in the poll model).
    void StartThread();
    void Stop();
    void Resume();
    void Suspend();

    bool AddOrder(VirtualUserHost* host) { return m_Orders.Push(host); }
    VirtualUserHost* GetOrderResult() { return m_Results.Pop(); }
    void AddWsHost(VirtualWsUserHost* host) { m_WsHost.store(host, std::memory_order_seq_cst); }
    void SetBroadcastDiscovery(LocalBroadcastDiscoveryHost* sender, const in_addr* addresses, int count);

    /// One cycle.
    void Run();
    /// Replaces the sleep of a select-model cycle that has only a WebSocket host (null: the real one).
    static void SetIdleSleepForTests(void (*sleep)(uint32_t milliseconds));

    ReactorModel GetModel() const { return m_Model; }
    double GetAveragedDuration() const { return m_AveragedDuration; }
    uint32_t GetTimeLeft() const { return m_TimeLeft; }
    size_t GetActiveHostCount() const { return m_ActiveHosts.size(); }
    /// Cycles run so far (any thread).
    uint64_t GetCycleCount() const { return m_Cycles.load(std::memory_order_acquire); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

private:
    static void* ThreadFunc(void* self);
    void ThreadRun();

    void ProcessOrders();
    void ReceiveAll(uint32_t budget);
    /// Adds a host's socket to the set looked at before receiving, and takes it out.
    void Watch(Host* host);
    void Unwatch(Host* host);
    void SendAll();
    void SelectDispatch(double cycleStart);
    void UpdateAveragedDuration(double cycleStart);

    NetLibraryManager* m_Manager;
    ReactorModel m_Model;
    std::vector<Host*> m_ActiveHosts;
    /// The active hosts' sockets, looked at once per cycle before they receive (reactor thread);
    /// -1 when the set could not be made (every host then reads).
    int m_ReadySet = -1;
    std::atomic<VirtualWsUserHost*> m_WsHost{nullptr};
    MessageQueue<VirtualUserHost> m_Orders;
    MessageQueue<VirtualUserHost> m_Results;

    /// Published after its address list: the network thread reads the list only once it sees the sender.
    std::atomic<LocalBroadcastDiscoveryHost*> m_Broadcast{nullptr};
    std::vector<in_addr> m_BroadcastAddresses;

    std::atomic<uint8_t> m_Resumed{0};
    std::atomic<uint8_t> m_Stopping{0};
    Thread m_Thread;
    PlatformSemaphore m_Semaphore;

    uint32_t m_TimeLeft = 10000;
    uint32_t m_TickTime = 0;
    double m_AveragedDuration = 0.0;
    bool m_SentOnce = false;
    uint32_t m_LastSendPass = 0;
    std::atomic<uint64_t> m_Cycles{0};
};
}
