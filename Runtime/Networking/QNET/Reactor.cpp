/*
 * Drives the sockets of the active hosts in cycles, on its own thread or, under the poll model,
 * from whoever calls Run. A cycle takes host orders from one queue and answers in another, serves
 * the WebSocket host, receives and sends according to the model, then updates broadcast discovery.
 * The list of active hosts belongs to the cycle, so hosts enter and leave through orders only. The
 * thread sleeps on a semaphore when suspended or when it has no host, and Resume or Stop wakes it.
 */
#include "Runtime/Networking/QNET/Reactor.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/LocalBroadcastDiscovery.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"

#include <algorithm>
#include <sys/epoll.h>
#include <sys/select.h>
#include <unistd.h>

namespace QNET
{
namespace
{
// Also the number of unread results at which ProcessOrders stops.
const int kQueueNodesInAdvance = 16;
}

Reactor::Reactor(NetLibraryManager* manager) : m_Manager(manager)
{
    const uint8_t model = manager->GetGlobalConfig().m_ReactorModel;
    // A model number above the last known one selects the select reactor.
    m_Model = model <= kPollReactor ? (ReactorModel)model : kSelectReactor;
    m_Orders.Reserve(kQueueNodesInAdvance);
    m_Results.Reserve(kQueueNodesInAdvance);
    m_Semaphore.Create();
    m_Thread.SetName("QNET");
    // A failure leaves -1, which the other methods accept: nothing is watched and each host reads
    // its socket.
    m_ReadySet = epoll_create1(EPOLL_CLOEXEC);
}

Reactor::~Reactor()
{
    // The thread has to end first, because the host list below is used without a lock.
    Stop();
    for (Host* host : m_ActiveHosts)
        Unwatch(host);
    m_ActiveHosts.clear();
    if (m_ReadySet >= 0)
        close(m_ReadySet);
    m_Semaphore.Destroy();
}

void Reactor::StartThread()
{
    // The poll model gets no thread; its cycles happen only when Run is called from outside.
    if (m_Model == kPollReactor || m_Thread.IsRunning())
        return;
    m_Thread.Run(&Reactor::ThreadFunc, this);
}

// The flags need no fence of their own: a sleeping reactor thread reads them only
// after its semaphore wait returns, and the post (a release) that wakes it comes
// after the stores; an awake thread reads them once per cycle and acts on the
// change in the next one. Suspending never has to wake anybody.
void Reactor::Resume()
{
    m_Resumed.store(1, std::memory_order_seq_cst);
    m_Semaphore.Signal();
}

void Reactor::Suspend()
{
    m_Resumed.store(0, std::memory_order_seq_cst);
}

void Reactor::Stop()
{
    m_Resumed.store(1, std::memory_order_seq_cst);
    // Set before the signal so that the woken thread sees it. Without it, a thread with no hosts
    // would run one cycle, wait on the semaphore again and leave WaitForExit blocked.
    m_Stopping.store(1, std::memory_order_seq_cst);
    m_Semaphore.Signal();
    if (m_Thread.IsRunning())
        m_Thread.WaitForExit(true);
}

void Reactor::SetBroadcastDiscovery(LocalBroadcastDiscoveryHost* sender, const in_addr* addresses, int count)
{
    // Set once, before the sender is published; the sender stays until the reactor is gone.
    m_BroadcastAddresses.assign(addresses, addresses + std::max(count, 0));
    m_Broadcast.store(sender, std::memory_order_seq_cst);
}

void* Reactor::ThreadFunc(void* self)
{
    Reactor* reactor = static_cast<Reactor*>(self);
    while (!reactor->m_Thread.IsQuitSignaled())
        reactor->ThreadRun();
    return nullptr;
}

// One step of the thread loop. With a host present it returns without waiting, so cycles follow
// each other; without one it runs a single cycle per signal, and an order queued during the wait
// is handled after the next signal.
void Reactor::ThreadRun()
{
    if (m_Resumed.load(std::memory_order_seq_cst))
    {
        Run();
        if (!m_ActiveHosts.empty() || m_WsHost.load(std::memory_order_seq_cst) != nullptr)
            return;
    }
    if (!m_Stopping.load(std::memory_order_seq_cst))
        m_Semaphore.WaitForSignal();
}

void Reactor::ProcessOrders()
{
    // Checked before the pop, so an order is taken only when there is room for its answer. With 14
    // results unread and 5 orders queued, two are handled and three stay for a later cycle, unless
    // the reader takes results meanwhile.
    while (m_Results.Count() < kQueueNodesInAdvance)
    {
        VirtualUserHost* order = m_Orders.Pop();
        if (order == nullptr)
            return;
        Host* host = order->GetHost();
        const uint32_t state = order->GetIntState();
        if (state == kHostOrderRemove)
        {
            m_ActiveHosts.erase(std::remove(m_ActiveHosts.begin(), m_ActiveHosts.end(), host), m_ActiveHosts.end());
            if (host != nullptr)
            {
                // Has to come before CloseSocket, since removing the watch needs the descriptor.
                Unwatch(host);
                host->CloseSocket();
            }
            // Pushed last, when the host is out of the list and its socket closed: whoever takes
            // the result finds the reactor finished with it.
            m_Results.Push(order);
        }
        else if (state == kHostOrderAdd)
        {
            m_ActiveHosts.push_back(host);
            Watch(host);
            m_Results.Push(order);
        }
        else
            printf_console("Host is in the wrong state %d\n", (int)state);
    }
}

void Reactor::Watch(Host* host)
{
    const int descriptor = host != nullptr ? host->GetSocketDescriptor() : -1;
    // A null host has descriptor -1 and leaves here before IsWatched is called on it.
    if (m_ReadySet < 0 || descriptor < 0 || host->IsWatched())
        return;
    epoll_event event = {};
    // Level-triggered: a socket with datagrams left over from one cycle is reported again in the
    // next.
    event.events = EPOLLIN;
    event.data.ptr = host;
    // If the registration fails the host stays unwatched, and ReceiveAll lets it read in each
    // cycle that has budget.
    host->SetWatched(epoll_ctl(m_ReadySet, EPOLL_CTL_ADD, descriptor, &event) == 0);
}

void Reactor::Unwatch(Host* host)
{
    if (host == nullptr || !host->IsWatched())
        return;
    epoll_event event = {};
    epoll_ctl(m_ReadySet, EPOLL_CTL_DEL, host->GetSocketDescriptor(), &event);
    host->SetWatched(false);
}

void Reactor::ReceiveAll(uint32_t budget)
{
    // One look at all the sockets first: a host whose socket has nothing waiting is told so, and
    // its receive pass makes no call (one that reads an empty socket costs more than the look).
    // When the look fails, or reports as many sockets as it has room for, every host reads.
    const int kRoom = 64;
    epoll_event ready[kRoom];
    // The timeout of 0 makes this a look without waiting. -1 stands for no look at all.
    const int count = m_ReadySet >= 0 && !m_ActiveHosts.empty() ? epoll_wait(m_ReadySet, ready, kRoom, 0) : -1;
    const bool known = count >= 0 && count < kRoom;
    // First assumes that nothing waits at the watched hosts, then takes it back for the reported
    // ones. Of three watched hosts with one ready, two keep the mark; an unwatched host never gets
    // it.
    for (Host* host : m_ActiveHosts)
        host->SetNothingWaiting(known && host->IsWatched());
    if (known)
        for (int i = 0; i < count; ++i)
            static_cast<Host*>(ready[i].data.ptr)->SetNothingWaiting(false);
    for (Host* host : m_ActiveHosts)
    {
        // Once the budget is 0, the hosts further down the list get no receive pass in this cycle.
        if (budget != 0)
            host->UpdateReceive(budget);
        else
            host->SetNothingWaiting(false); // what it was told holds for this cycle only
    }
}

void Reactor::SendAll()
{
    for (Host* host : m_ActiveHosts)
        host->UpdateSend();
}

void Reactor::UpdateAveragedDuration(double cycleStart)
{
    // Moving average in milliseconds that gives the newest cycle a weight of 5%: an average of 4
    // and a cycle of 24 give 3.8 + 1.2 = 5.
    m_AveragedDuration = 0.95 * m_AveragedDuration + 0.05 * (GetCurrentTimeStampDouble() - cycleStart);
}

namespace
{
void ReactorIdleSleep(uint32_t milliseconds) { usleep(milliseconds * 1000u); }
// Atomic because the function can be exchanged while the reactor thread is calling it.
std::atomic<void (*)(uint32_t)> gReactorIdleSleep{&ReactorIdleSleep};
} // namespace

void Reactor::SetIdleSleepForTests(void (*sleep)(uint32_t milliseconds))
{
    gReactorIdleSleep.store(sleep != nullptr ? sleep : &ReactorIdleSleep);
}

// Waits for input at most until the next send pass is due. m_TimeLeft holds what remains of that
// interval and m_TickTime the moment from which it counts, so arriving packets cannot keep
// postponing the sends.
void Reactor::SelectDispatch(double cycleStart)
{
    const GlobalConfig& config = m_Manager->GetGlobalConfig();
    if (m_ActiveHosts.empty())
    {
        // A WebSocket host alone gives the cycle no socket to wait on: it sleeps instead of spinning.
        if (m_WsHost.load(std::memory_order_seq_cst) != nullptr)
            gReactorIdleSleep.load()(config.m_ThreadAwakeTimeout);
        return;
    }
    const uint32_t awake = config.m_ThreadAwakeTimeout;
    fd_set readSet;
    FD_ZERO(&readSet);
    int highest = -1;
    for (Host* host : m_ActiveHosts)
    {
        const int descriptor = host->GetSocketDescriptor();
        // FD_SET is defined only for 0 to FD_SETSIZE - 1. A host outside that range is left out of
        // the set but still takes part in SendAll.
        if (descriptor >= 0 && descriptor < FD_SETSIZE)
        {
            FD_SET(descriptor, &readSet);
            highest = std::max(highest, descriptor);
        }
    }
    // Keeps the wait within one interval, also when the remaining time was larger than the
    // configured one.
    if (m_TimeLeft > awake)
    {
        m_TimeLeft = awake;
        m_TickTime = GetCurrentTimeStamp();
    }
    timeval timeout;
    timeout.tv_sec = m_TimeLeft / 1000;
    // A remaining 1500 ms becomes 1 s and 500000 microseconds.
    timeout.tv_usec = (m_TimeLeft % 1000) * 1000;
    const int ready = select(highest + 1, &readSet, nullptr, nullptr, &timeout);
    if (ready > 0)
    {
        uint32_t budget = config.m_ReactorMaximumReceivedMessages;
        int remaining = ready;
        for (Host* host : m_ActiveHosts)
        {
            // select returned the number of ready sockets, so the search ends when all of them
            // have been served.
            if (budget == 0 || remaining == 0)
                break;
            const int descriptor = host->GetSocketDescriptor();
            if (descriptor >= 0 && descriptor < FD_SETSIZE && FD_ISSET(descriptor, &readSet))
            {
                --remaining;
                host->UpdateReceive(budget);
            }
        }
        // The unsigned difference stays right when the time stamp wraps, and the signed type lets
        // the result go negative. With 10 ms left, 4 ms spent give 6 and no send yet; 13 ms spent
        // give -3 and the send pass runs.
        const int64_t left = (int64_t)m_TimeLeft - (int64_t)(uint32_t)(GetCurrentTimeStamp() - m_TickTime);
        if (left >= 0)
        {
            m_TimeLeft = (uint32_t)left;
            // Restarted together with m_TimeLeft, otherwise the time just subtracted would be
            // subtracted again.
            m_TickTime = GetCurrentTimeStamp();
            UpdateAveragedDuration(cycleStart);
            return;
        }
        SendAll();
        m_TimeLeft = awake;
    }
    else
    {
        // Reached on a timeout and also when select fails, so sending goes on in both cases.
        SendAll();
        m_TimeLeft = awake;
    }
    m_TickTime = GetCurrentTimeStamp();
    UpdateAveragedDuration(cycleStart);
}

void Reactor::Run()
{
    const double cycleStart = GetCurrentTimeStampDouble();
    // Comes first so that an added host takes part in this very cycle and a removed one no longer
    // does.
    ProcessOrders();

    if (VirtualWsUserHost* ws = m_WsHost.load(std::memory_order_seq_cst))
    {
        if (ws->IsRemoveRequested())
        {
            // The pointer is dropped before the notification, so the reactor no longer holds the
            // host when its owner learns of the removal.
            m_WsHost.store(nullptr, std::memory_order_seq_cst);
            ws->NotifyRemoved();
        }
        else
            ws->Update();
    }

    const GlobalConfig& config = m_Manager->GetGlobalConfig();
    switch (m_Model)
    {
        case kSelectReactor:
            SelectDispatch(cycleStart);
            break;
        case kFixedRateReactor:
        {
            ReceiveAll(config.m_ReactorMaximumReceivedMessages);
            SendAll();
            UpdateAveragedDuration(cycleStart);
            // Sleeps for the rest of the interval: 10 ms configured and 4 ms on average leave 6
            // ms, while an average of 12 leaves none. The average is updated before the sleep and
            // so covers work only.
            const double sleepMs = std::max(0.0, (double)config.m_ThreadAwakeTimeout - m_AveragedDuration);
            Thread::Sleep(sleepMs / 1000.0);
            break;
        }
        case kPollReactor:
        {
            ReceiveAll(config.m_ReactorMaximumReceivedMessages);
            const uint32_t now = GetCurrentTimeStamp();
            if (!m_SentOnce)
            {
                // The first call counts from its own start.
                m_SentOnce = true;
                m_LastSendPass = (uint32_t)(uint64_t)cycleStart;
            }
            // Receives on each call but sends only after more than the interval: with 10 ms
            // configured, 10 ms since the last pass is too early and 11 is enough. The unsigned
            // difference survives the wrap of the time stamp.
            if ((uint32_t)(now - m_LastSendPass) > config.m_ThreadAwakeTimeout)
            {
                SendAll();
                m_LastSendPass = now;
            }
            UpdateAveragedDuration(cycleStart);
            break;
        }
    }

    LocalBroadcastDiscoveryHost* broadcast = m_Broadcast.load(std::memory_order_seq_cst);
    if (broadcast != nullptr && !m_BroadcastAddresses.empty())
        broadcast->Update(GetCurrentTimeStamp(), m_BroadcastAddresses.data(), (int)m_BroadcastAddresses.size());
    // Counted at the end with release order: a thread that reads the new count with acquire order
    // also sees what this cycle wrote.
    m_Cycles.fetch_add(1, std::memory_order_release);
}
}
