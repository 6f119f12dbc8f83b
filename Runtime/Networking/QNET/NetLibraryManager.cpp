/*
 * Maps host ids to host objects, passes those hosts to the reactor and back, and forwards user
 * calls to them. A host is handed over by an order and comes back as an order result; its integer
 * state tells which order is in flight. DispatchHosts collects results and retries refused orders,
 * and it runs inside AddHost, RemoveHost and both pop calls, so hosts progress only as those are
 * called. Most forwarding calls resolve the id through CheckedHost, while the single WebSocket
 * host has its own id and takes a separate path.
 */
#include "Runtime/Networking/QNET/NetLibraryManager.h"

#include "Runtime/Networking/QNET/LocalBroadcastDiscovery.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETLog.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/QNET/VirtualUserHost.h"
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <algorithm>
#include <cstring>

namespace QNET
{
namespace
{
// Construct reads this override once, so it has to be set before a manager is created; a later
// change does not reach an existing one.
bool gManagerTestBroadcastSet = false;
in_addr gManagerTestBroadcast[kMaxBroadcastAddresses];
int gManagerTestBroadcastCount = 0;

const char* const kManagerSimulationRefused =
    "network simulation allowed only for editor or developer build or in debug mode only";
}

// A null pointer ends the override, and surplus addresses beyond kMaxBroadcastAddresses are
// dropped. A non-null pointer with count 0 keeps the override in force with an empty list, which
// makes StartBroadcastDiscovery fail with WrongOperation.
void SetBroadcastAddressesForTests(const in_addr* addresses, int count)
{
    gManagerTestBroadcastSet = addresses != nullptr;
    gManagerTestBroadcastCount = 0;
    for (int i = 0; addresses != nullptr && i < count && i < kMaxBroadcastAddresses; ++i)
        gManagerTestBroadcast[gManagerTestBroadcastCount++] = addresses[i];
}

NetLibraryManager::NetLibraryManager() : m_GlobalConfig(QNETGlobalProfile()) { Construct(); }

NetLibraryManager::NetLibraryManager(const QNETGlobalProfile& profile) : m_GlobalConfig(profile) { Construct(); }

void NetLibraryManager::Construct()
{
    // The buses are made before any host, since each host is constructed with them.
    m_Buses.reset(new CommunicationBuses(m_GlobalConfig));
    m_Reactor.reset(new Reactor(this));
    // With kPollReactor no thread is started, and cycles run on the thread that calls Update or
    // removes the WebSocket host.
    if (m_Reactor->GetModel() != kPollReactor)
        m_Reactor->StartThread();
    // Either branch leaves a count of zero or more; a negative result from the system query is
    // stored as 0, meaning no addresses.
    if (gManagerTestBroadcastSet)
    {
        m_BroadcastAddressCount = gManagerTestBroadcastCount;
        std::copy(gManagerTestBroadcast, gManagerTestBroadcast + gManagerTestBroadcastCount, m_BroadcastAddresses);
    }
    else
        m_BroadcastAddressCount = std::max(0, GetHostBroadcastAddresses(m_BroadcastAddresses, kMaxBroadcastAddresses));
}

NetLibraryManager::~NetLibraryManager()
{
    // The reactor goes first: nothing runs the hosts while they are destroyed.
    m_Reactor.reset();
    // These lists hold the same pointers as m_Hosts, so they are only cleared; the loop below
    // deletes each host once.
    m_WaitingToAdd.clear();
    m_WaitingToRemove.clear();
    m_Active.clear();
    for (size_t id = 0; id < m_Hosts.size(); ++id)
    {
        delete m_Hosts[id];
        m_Hosts[id] = nullptr;
    }
    // The reactor was given a raw pointer to this sender, so it can be freed only now that the
    // reactor is gone.
    m_Broadcast.reset();
    delete m_WsHost;
    m_WsHost = nullptr;
    // Released after the hosts, which were constructed with these buses.
    m_Buses.reset();
}

void NetLibraryManager::NetworkInitialize()
{
    m_Initialized = true;
    ResetStatistic();
}

void NetLibraryManager::ResetStatistic()
{
    m_IncomingMessageTotal.store(0, std::memory_order_relaxed);
    m_OutgoingMessageTotal.store(0, std::memory_order_relaxed);
}

void NetLibraryManager::ClearCurrentPacketCount()
{
    // Clears the per-index values written by SetPacketStat; the message totals are separate and
    // are zeroed by ResetStatistic.
    std::fill(m_Incoming, m_Incoming + kStatCount, 0u);
    std::fill(m_Outgoing, m_Outgoing + kStatCount, 0u);
}

void NetLibraryManager::Update()
{
    if (m_Reactor->GetModel() != kPollReactor)
        LogError("This function should be called with kPollReactor model only");
    m_Reactor->Run();
}

// ---- hosts ----

bool NetLibraryManager::CheckHost(int32_t hostId) const
{
    // This id stands for m_WsHost and not for a slot in m_Hosts, so it is handled before the range
    // test.
    if (hostId == kWsHostId)
    {
        if (m_WsHost != nullptr)
            return true;
        LogError("web socket host doesn't exist");
        return false;
    }
    if (hostId < 0 || (size_t)hostId >= m_Hosts.size())
    {
        LogError("host id out of bound id {%d} max id should be greater 0 and less than {%d}", (int)hostId,
                 (int)m_Hosts.size());
        return false;
    }
    // A host whose removal was requested counts as deleted for callers, although the object lives
    // on until the reactor has given it back.
    const VirtualUserHost* host = m_Hosts[hostId];
    if (host == nullptr || host->m_RemoveRequested)
    {
        LogError("host id {%d} has been already deleted", (int)hostId);
        return false;
    }
    return true;
}

// Unlike CheckHost this logs nothing, and it still returns a host whose removal has been
// requested. An id out of range or an empty slot gives null.
VirtualUserHost* NetLibraryManager::GetHost(int32_t hostId) const
{
    return hostId >= 0 && (size_t)hostId < m_Hosts.size() ? m_Hosts[hostId] : nullptr;
}

// On success error is left as it was, which is why callers set it to Ok first. A null result comes
// with WrongHost for a bad id, or WrongOperation for an existing WebSocket host.
VirtualUserHost* NetLibraryManager::CheckedHost(int32_t hostId, NetworkError& error) const
{
    if (!CheckHost(hostId))
    {
        error = NetworkError::WrongHost;
        return nullptr;
    }
    // The WebSocket host has none of these operations.
    if (hostId == kWsHostId)
    {
        error = NetworkError::WrongOperation;
        return nullptr;
    }
    return m_Hosts[hostId];
}

// Removing a host that is not in the list changes nothing, so callers need not look for it first.
void NetLibraryManager::Unlink(std::vector<VirtualUserHost*>& list, VirtualUserHost* host)
{
    list.erase(std::remove(list.begin(), list.end(), host), list.end());
}

void NetLibraryManager::DestroyHost(VirtualUserHost* host)
{
    const int32_t id = host->GetId();
    // The slot is emptied, not erased, because ids are indexes into m_Hosts and erasing would
    // renumber the later hosts. The comparison keeps a slot that holds a different host untouched.
    if (id >= 0 && (size_t)id < m_Hosts.size() && m_Hosts[id] == host)
        m_Hosts[id] = nullptr;
    delete host;
}

int32_t NetLibraryManager::AddHost(const QNETHostTopology* topology, const char* address, uint16_t port,
                                   int32_t minTimeout, int32_t maxTimeout)
{
    // Run first because a finished removal empties a slot, which the search below can then reuse.
    DispatchHosts();
    if (topology == nullptr)
    {
        LogError("topology is not defined");
        return -1;
    }
    // Finds the lowest empty slot while counting the occupied ones. With {A, null, C, null} used
    // becomes 2 and slot 1; without a gap slot stays at the size, which means append.
    size_t slot = m_Hosts.size();
    size_t used = 0;
    for (size_t id = 0; id < m_Hosts.size(); ++id)
    {
        if (m_Hosts[id] != nullptr)
            ++used;
        else if (slot == m_Hosts.size())
            slot = id;
    }
    // Hosts still waiting for their removal occupy a slot and count toward the limit.
    if (used >= (size_t)kMaxHosts)
    {
        LogError("maximum hosts cannot exceed {%d}", (int)kMaxHosts);
        return -1;
    }
    VirtualUserHost* host = new VirtualUserHost(this, *topology, m_Buses.get());
    // Up to the end of these checks the host is in no list and unknown to the reactor, so a plain
    // delete is enough on failure.
    if (!host->Init(address, port))
    {
        delete host;
        return -1;
    }
    // Any non-zero simulated delay is refused; only 0 and 0 pass.
    if (minTimeout != 0 || maxTimeout != 0)
    {
        delete host;
        LogError("%s", kManagerSimulationRefused);
        return -1;
    }
    // The state must name the pending order, because DispatchHosts decides from it what a returned
    // host means.
    host->SetIntState(kHostAddOrdered);
    if (slot == m_Hosts.size())
        m_Hosts.push_back(host);
    else
        m_Hosts[slot] = host;
    // Both ids are set before AddOrder, since from then on the reactor's thread may work with the
    // host.
    host->SetId((int32_t)slot);
    host->GetHost()->m_HostId = (uint32_t)slot;

    // Sampled before the order is given. DispatchHosts suspends the reactor when the last host
    // leaves, so the first one to arrive has to wake it again.
    const bool noneActive = m_Active.empty();
    if (!m_Reactor->AddOrder(host))
    {
        // The order was refused, so the reactor does not hold the host. It waits here for
        // DispatchHosts to try again, and RemoveHost can meanwhile destroy it at once.
        host->SetIntState(kHostUnknownToReactor);
        m_WaitingToAdd.push_back(host);
    }
    else if (noneActive)
        m_Reactor->Resume();
    DispatchHosts();
    // The id is valid from here on, even if the host is not yet active and PopData does not poll
    // it yet.
    return (int32_t)slot;
}

int32_t NetLibraryManager::AddWsHost(const QNETHostTopology* topology, const char* address, uint16_t port)
{
    if (topology == nullptr)
    {
        LogError("topology is not defined");
        return -1;
    }
    // There is room for one WebSocket host; it must be removed before another can be added.
    if (m_WsHost != nullptr)
    {
        LogError("web socket server has been already existed");
        return -1;
    }
    const HostTopology copy(*topology);
    VirtualWsUserHost* host = new VirtualWsUserHost(copy, *m_Buses, m_GlobalConfig.m_MaxPacketSize);
    if (!host->Init(address, port))
    {
        delete host;
        LogError("Cannot initialize web socket server");
        return -1;
    }
    host->SetHostId((uint32_t)kWsHostId);
    // Must be read before the host is registered. This host bypasses the order queue and the
    // active list, so the other hosts' lists are what tell whether the reactor may be idle.
    const bool noneActive = m_Active.empty() && m_WaitingToAdd.empty() && m_WaitingToRemove.empty();
    // The reactor's sequentially consistent store publishes the host, made
    // whole above, to its thread.
    m_WsHost = host;
    m_Reactor->AddWsHost(host);
    if (noneActive)
        m_Reactor->Resume();
    return kWsHostId;
}

// True means the host is gone or its removal has been accepted; an ordinary host may be destroyed
// only in a later DispatchHosts. False means a bad id or a removal that was already requested.
bool NetLibraryManager::RemoveHost(int32_t hostId)
{
    DispatchHosts();
    if (hostId == kWsHostId)
    {
        if (!CheckHost(hostId))
            return false;
        // Without a reactor thread nobody would confirm the removal: this thread runs its cycle.
        m_WsHost->RequestRemoval();
        if (m_Reactor->GetModel() == kPollReactor)
            m_Reactor->Run();
        // The reactor may still be using the host, so it is deleted only after this wait returns.
        m_WsHost->WaitForRemoving();
        delete m_WsHost;
        m_WsHost = nullptr;
        DispatchHosts();
        return true;
    }
    bool result = false;
    if (m_Hosts.size() == 0)
        LogError("host id out of bound id {%d} no host exists", (int)hostId);
    else if (hostId < 0 || (size_t)hostId >= m_Hosts.size())
        LogError("host id out of bound id {%d} max id {%d}", (int)hostId, (int)m_Hosts.size() - 1);
    else if (m_Hosts[hostId] == nullptr)
        LogError("host id {%d} has been already deleted", (int)hostId);
    else
    {
        VirtualUserHost* host = m_Hosts[hostId];
        // The state tells whether the reactor holds the host, and with that whether it can be
        // destroyed now, must wait, or needs a removal order.
        switch (host->GetIntState())
        {
            // The add order was never accepted, so no other thread knows the host and it can be
            // destroyed right here.
            case kHostUnknownToReactor:
                Unlink(m_WaitingToAdd, host);
                Unlink(m_WaitingToRemove, host);
                DestroyHost(host);
                result = true;
                break;
            case kHostAddOrdered:
                // The add order is still in flight, so a removal cannot be ordered yet. The host
                // is flagged and queued, and DispatchHosts orders the removal once the add has
                // come back. A second request finds the flag set and returns false.
                if (!host->m_RemoveRequested)
                {
                    host->m_RemoveRequested = true;
                    m_WaitingToRemove.push_back(host);
                    result = true;
                }
                else
                    LogWarning("host id {%d} has been already in removed queue, wait for notification please",
                               (int)hostId);
                break;
            // The reactor already has the removal order; repeating it would queue the same host
            // twice.
            case kHostRemoveOrdered:
                host->m_RemoveRequested = true;
                LogWarning("host id {%d} has been already in removed queue, wait for notification please",
                           (int)hostId);
                break;
            case kHostActive:
            default:
            {
                // Taken before Unlink, which shifts the later hosts down.
                const size_t position =
                    (size_t)(std::find(m_Active.begin(), m_Active.end(), host) - m_Active.begin());
                host->SetIntState(kHostRemoveOrdered);
                Unlink(m_Active, host);
                // Keeps the rotation on the same host. With {A, B, C} and position 2, removing A
                // leaves {B, C} and position 1, still C.
                if (position < m_PollingPosition)
                    --m_PollingPosition;
                // Removing B from {A, B} at position 1 leaves one host, so the position wraps to
                // 0.
                if (m_PollingPosition >= m_Active.size())
                    m_PollingPosition = 0;
                host->m_RemoveRequested = true;
                // If the order is refused, the state goes back to kHostActive and DispatchHosts
                // retries from the waiting list. The host is already out of m_Active, so PopData
                // no longer polls it.
                if (!m_Reactor->AddOrder(host))
                {
                    host->SetIntState(kHostActive);
                    m_WaitingToRemove.push_back(host);
                }
                result = true;
                break;
            }
        }
    }
    DispatchHosts();
    return result;
}

// Takes at most one finished order, then retries the refused adds and the pending removals. It
// returns false only in the call that sees the last host leave and suspends the reactor; callers
// then have nothing to poll.
bool NetLibraryManager::DispatchHosts()
{
    VirtualUserHost* finished = m_Reactor->GetOrderResult();
    // Nothing finished and nothing waiting: the common case of every call that pops or sends.
    if (finished == nullptr && m_WaitingToAdd.empty() && m_WaitingToRemove.empty())
    {
        if (m_PollingPosition >= m_Active.size())
            m_PollingPosition = 0;
        return true;
    }
    if (finished != nullptr)
    {
        const uint32_t state = finished->GetIntState();
        // A returned removal order means the reactor has let go of the host, so this is the place
        // where it can be freed.
        if (state == kHostRemoveOrdered)
            DestroyHost(finished);
        else if (state == kHostAddOrdered)
        {
            // From here on PopData polls the host.
            finished->SetIntState(kHostActive);
            m_Active.push_back(finished);
        }
        // The WebSocket host also needs the reactor's cycle, so its presence keeps the reactor
        // running even without other hosts.
        if (m_Active.empty() && m_WaitingToAdd.empty() && m_WaitingToRemove.empty() && m_WsHost == nullptr)
        {
            m_Reactor->Suspend();
            return false;
        }
    }
    // The index advances only on refusal; after an erase the next host has moved into the current
    // place.
    for (size_t i = 0; i < m_WaitingToAdd.size();)
    {
        VirtualUserHost* host = m_WaitingToAdd[i];
        // Set before the order is given and taken back if it is refused, so that RemoveHost sees
        // who holds the host.
        host->SetIntState(kHostAddOrdered);
        if (m_Reactor->AddOrder(host))
            m_WaitingToAdd.erase(m_WaitingToAdd.begin() + (std::ptrdiff_t)i);
        else
        {
            host->SetIntState(kHostUnknownToReactor);
            ++i;
        }
    }
    for (size_t i = 0; i < m_WaitingToRemove.size();)
    {
        VirtualUserHost* host = m_WaitingToRemove[i];
        // The reactor has not returned the add order yet, so the host stays queued for a later
        // call.
        if (host->GetIntState() == kHostAddOrdered)
        {
            ++i;
            continue;
        }
        // A host whose removal was requested during its add may have been put into m_Active a few
        // lines above. Unlinking it in the same call means that PopData never polls it.
        if (host->GetIntState() == kHostActive)
            Unlink(m_Active, host);
        host->SetIntState(kHostRemoveOrdered);
        if (m_Reactor->AddOrder(host))
            m_WaitingToRemove.erase(m_WaitingToRemove.begin() + (std::ptrdiff_t)i);
        else
        {
            host->SetIntState(kHostActive);
            ++i;
        }
    }
    // The lists may have shrunk, and PopData uses this position as its starting index.
    if (m_PollingPosition >= m_Active.size())
        m_PollingPosition = 0;
    return true;
}

// ---- connections and messages ----

uint16_t NetLibraryManager::Connect(int32_t hostId, const char* address, uint16_t port,
                                    uint16_t exceptionConnectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    if (hostId == kWsHostId)
    {
        // Called for its log line only: connecting out from the WebSocket host yields WrongHost
        // whether or not it exists.
        CheckHost(hostId);
        error = NetworkError::WrongHost;
        return 0;
    }
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr ? host->Connect(address, port, exceptionConnectionId, error) : 0;
}

uint16_t NetLibraryManager::ConnectSockAddr(int32_t hostId, const sockaddr* address, uint32_t length,
                                            uint16_t exceptionConnectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    // Same rule as in Connect: the WebSocket host cannot open connections.
    if (hostId == kWsHostId)
    {
        CheckHost(hostId);
        error = NetworkError::WrongHost;
        return 0;
    }
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr ? host->ConnectSockAddr(address, length, exceptionConnectionId, error) : 0;
}

uint16_t NetLibraryManager::ConnectWithSimulator(int32_t, const char*, uint16_t, uint16_t, NetworkError&)
{
    LogError("%s", kManagerSimulationRefused);
    return 0;
}

bool NetLibraryManager::Disconnect(int32_t hostId, uint16_t connectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    // The comma expression sets the error and yields false when the WebSocket host does not exist.
    if (hostId == kWsHostId)
        return CheckHost(hostId) ? m_WsHost->Disconnect(connectionId, error) : (error = NetworkError::WrongHost, false);
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr && host->Disconnect(connectionId, error);
}

// Returns true when the size is not acceptable, with error set. It tests the full 32-bit value
// before the callers narrow it to 16 bits; the cast alone would turn 65537 into 1.
bool NetLibraryManager::SizeRefused(uint32_t size, NetworkError& error) const
{
    if (size > kMaxMessageSize)
    {
        LogError("Max message size cannot be greater than %d", (int)kMaxMessageSize);
        error = NetworkError::MessageTooLong;
        return true;
    }
    if (size == 0)
    {
        LogError("Cannot send message of 0 bytes length");
        error = NetworkError::BadMessage;
        return true;
    }
    return false;
}

bool NetLibraryManager::Send(int32_t hostId, uint16_t connectionId, uint8_t channelId, const uint8_t* buffer,
                             uint32_t size, NetworkError& error)
{
    error = NetworkError::Ok;
    // The size is judged before the host, so a bad size on a bad host reports the size error.
    if (SizeRefused(size, error))
        return false;
    if (hostId == kWsHostId)
        return CheckHost(hostId) ? m_WsHost->Send(connectionId, channelId, buffer, (uint16_t)size, error)
                                 : (error = NetworkError::WrongHost, false);
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr && host->Send(connectionId, channelId, buffer, (uint16_t)size, error);
}

bool NetLibraryManager::StartSendMulticast(int32_t hostId, uint8_t channelId, const uint8_t* buffer, uint32_t size,
                                           NetworkError& error)
{
    // First of three steps: this one gives the channel and the message, SendMulticast then names
    // one connection per call, and FinishSendMulticast ends the sequence. The WebSocket host gets
    // WrongOperation from CheckedHost in each of them.
    error = NetworkError::Ok;
    if (SizeRefused(size, error))
        return false;
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr && host->StartSendMulticast(channelId, buffer, (uint16_t)size, error);
}

bool NetLibraryManager::SendMulticast(int32_t hostId, uint16_t connectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr && host->SendMulticast(connectionId, error);
}

bool NetLibraryManager::FinishSendMulticast(int32_t hostId, NetworkError& error)
{
    error = NetworkError::Ok;
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr && host->FinishSendMulticast(error);
}

NetworkEventType NetLibraryManager::PopData(int32_t& hostId, uint16_t& connectionId, uint8_t& channelId,
                                            uint8_t* buffer, uint16_t bufferSize, uint16_t& receivedSize,
                                            NetworkError& error)
{
    error = NetworkError::Ok;
    if (!DispatchHosts())
        return NetworkEventType::Nothing;
    // The WebSocket host is polled first.
    if (m_WsHost != nullptr)
    {
        const NetworkEventType type = m_WsHost->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, error);
        if (type != NetworkEventType::Nothing)
        {
            hostId = kWsHostId;
            return type;
        }
    }
    const size_t count = m_Active.size();
    // Resumes after the host that delivered last, so that a busy host cannot starve the others.
    // With {A, B, C} and position 1, B is asked first; if C has the event, the index wraps to 0
    // and the next call starts at A.
    size_t index = m_PollingPosition < count ? m_PollingPosition : 0;
    // Each active host is asked at most once per call.
    for (size_t step = 0; step < count; ++step)
    {
        VirtualUserHost* host = m_Active[index];
        const NetworkEventType type = host->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, error);
        index = index + 1 < count ? index + 1 : 0;
        if (type != NetworkEventType::Nothing)
        {
            hostId = host->GetId();
            // The index has already moved past the delivering host. When no host has an event, the
            // position stays unchanged.
            m_PollingPosition = index;
            return type;
        }
    }
    return NetworkEventType::Nothing;
}

NetworkEventType NetLibraryManager::PopDataFromHost(int32_t hostId, uint16_t& connectionId, uint8_t& channelId,
                                                    uint8_t* buffer, uint16_t bufferSize, uint16_t& receivedSize,
                                                    NetworkError& error)
{
    error = NetworkError::Ok;
    // Even a poll of one host moves pending adds and removals of the others forward.
    if (!DispatchHosts())
        return NetworkEventType::Nothing;
    if (hostId == kWsHostId)
    {
        if (!CheckHost(hostId))
        {
            error = NetworkError::WrongHost;
            return NetworkEventType::Nothing;
        }
        return m_WsHost->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, error);
    }
    VirtualUserHost* host = CheckedHost(hostId, error);
    if (host == nullptr)
        return NetworkEventType::Nothing;
    // The rotation used by PopData is not advanced here.
    return host->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, error);
}

// ---- broadcast discovery ----

bool NetLibraryManager::StartBroadcastDiscovery(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version,
                                                int32_t subversion, const uint8_t* buffer, uint32_t size,
                                                uint32_t interval, NetworkError& error)
{
    error = NetworkError::Ok;
    // Ports 1 to 65534 pass, and zero is accepted for key, version and subversion. Refusing
    // negative values keeps the later casts to unsigned from changing the number.
    if (broadcastPort < 1 || broadcastPort > 65534 || key < 0 || version < 0 || subversion < 0)
    {
        LogError("check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, version, "
                 "subversion < 0xFFFFFFFF");
        error = NetworkError::WrongOperation;
        return false;
    }
    VirtualUserHost* host = CheckedHost(hostId, error);
    if (host == nullptr)
        return false;
    // The addresses were collected when the manager was constructed and are not looked up again
    // here.
    if (m_BroadcastAddressCount <= 0)
    {
        LogError("By some reason host doesn't have broadcast addreses");
        error = NetworkError::WrongOperation;
        return false;
    }
    // Done before the length check, so a null buffer with any size announces an empty message.
    if (buffer == nullptr)
        size = 0;
    // The difference is taken as signed and floored at 0. Otherwise a packet size smaller than the
    // header, say by 4, would become a limit of 4294967292.
    if (size > (uint32_t)std::max(0, (int)m_GlobalConfig.m_MaxPacketSize - (int)kBroadcastHeaderSize))
    {
        LogError("Broadcast message is too long to be sent");
        error = NetworkError::MessageTooLong;
        return false;
    }
    // The announced port is the one the host's own socket is bound to, or 0 when it has no
    // descriptor.
    const int hostSocket = host->GetHost()->GetSocketDescriptor();
    const uint16_t hostPort = hostSocket >= 0 ? GetSocketPort(hostSocket) : 0;
    LocalDiscoveryCredential credential;
    credential.m_Version = (uint32_t)version;
    credential.m_Subversion = (uint32_t)subversion;
    // The sender is created by the first successful start and then kept; later starts reuse its
    // socket and its binding.
    if (m_Broadcast == nullptr)
    {
        // The sender binds where its host does, so a loopback host announces itself on loopback only.
        char bound[64] = {};
        const char* bindAddress = nullptr;
        sockaddr_storage local;
        socklen_t localLength = sizeof(local);
        if (hostSocket >= 0 && getsockname(hostSocket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            local.ss_family == AF_INET)
        {
            int unusedPort = 0;
            ExtractAddress(reinterpret_cast<const sockaddr*>(&local), localLength, bound, sizeof(bound), &unusedPort);
            if (std::strcmp(bound, "0.0.0.0") != 0)
                bindAddress = bound;
        }
        int family = AF_INET;
        const int descriptor = CreateUdpSocket(bindAddress, 0, &family);
        if (descriptor < 0)
        {
            LogError("Cannot open broadcasting socket");
            error = NetworkError::NoResources;
            return false;
        }
        m_Broadcast.reset(new LocalBroadcastDiscoveryHost(descriptor, hostPort, htons((uint16_t)broadcastPort),
                                                          interval, (uint32_t)key, credential, buffer, size));
        if (!m_Broadcast->IsSocketReady())
        {
            LogError("Cannot set broadcast option for socket");
            // Dropping the sender before the reactor hears of it leaves m_Broadcast null, so the
            // next start tries again with a new socket.
            m_Broadcast.reset();
            error = NetworkError::NoResources;
            return false;
        }
        // The reactor gets a raw pointer to the sender and to this object's address array, so both
        // must stay in place as long as the reactor exists. Stopping therefore changes only the
        // state.
        m_Reactor->SetBroadcastDiscovery(m_Broadcast.get(), m_BroadcastAddresses, m_BroadcastAddressCount);
    }
    else if (m_Broadcast->GetState() != LocalBroadcastDiscoveryHost::kStopped)
    {
        // kStopRequested counts as running too: until Update has moved the state to kStopped, the
        // reactor may still be reading the packet that Start would rebuild.
        LogError("Broadcast discovery has been already running. Stop discovery first before repeat this call");
        error = NetworkError::WrongOperation;
        return false;
    }
    m_Broadcast->Start(hostPort, htons((uint16_t)broadcastPort), interval, GetCurrentTimeStamp(), (uint32_t)key,
                       credential, buffer, size);
    return true;
}

void NetLibraryManager::StopBroadcastDiscovery()
{
    if (m_Broadcast == nullptr)
    {
        LogError("Broadcasting socket doesn't exist");
        return;
    }
    // Only kRunning becomes kStopRequested. A plain store could turn a sender that is already
    // kStopped back into one waiting to stop. The stop is complete when the sender's next Update
    // sees the request.
    uint32_t expected = LocalBroadcastDiscoveryHost::kRunning;
    m_Broadcast->CompareAndSetState(expected, LocalBroadcastDiscoveryHost::kStopRequested);
}

bool NetLibraryManager::IsBroadcastDiscoveryRunning() const
{
    // Stays true after StopBroadcastDiscovery until the reactor has confirmed the stop, so a
    // caller can wait for false before starting again.
    return m_Broadcast != nullptr && m_Broadcast->GetState() != LocalBroadcastDiscoveryHost::kStopped;
}

void NetLibraryManager::SetBroadcastCredentials(int32_t hostId, uint32_t key, uint32_t version, uint32_t subversion,
                                                NetworkError& error)
{
    error = NetworkError::Ok;
    // With a null host the error set by CheckedHost stands and nothing is forwarded.
    if (VirtualUserHost* host = CheckedHost(hostId, error))
        host->SetBroadcastCredentials(key, version, subversion);
}

void NetLibraryManager::GetBroadcastConnectionInfo(int32_t hostId, char* address, uint32_t capacity, int& port,
                                                   NetworkError& error)
{
    error = NetworkError::Ok;
    if (VirtualUserHost* host = CheckedHost(hostId, error))
        host->GetBroadcastConnectionInfo(address, capacity, port, error);
}

void NetLibraryManager::GetBroadcastConnectionMessage(int32_t hostId, uint8_t* buffer, uint32_t size,
                                                      int& receivedSize, NetworkError& error)
{
    error = NetworkError::Ok;
    if (VirtualUserHost* host = CheckedHost(hostId, error))
        host->GetBroadcastConnectionMessage(buffer, size, receivedSize, error);
}

// ---- relay ----

void NetLibraryManager::ConnectAsNetworkHost(int32_t hostId, const char* relayAddress, uint16_t relayPort,
                                             uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                             NetworkError& error)
{
    error = NetworkError::Ok;
    // There is no return value, so error alone tells the caller whether the request was accepted.
    VirtualUserHost* host = CheckedHost(hostId, error);
    if (host == nullptr)
    {
        LogError("Host doesn't exist");
        return;
    }
    host->ConnectAsNetworkHost(relayAddress, relayPort, networkId, sourceId, nodeId, error);
}

uint16_t NetLibraryManager::ConnectToNetworkPeer(int32_t hostId, const char* relayAddress, uint16_t relayPort,
                                                 uint16_t exceptionConnectionId, uint16_t relaySlotId,
                                                 uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                                 uint32_t bytesPerSecond, float bucketSizeFactor, NetworkError& error)
{
    error = NetworkError::Ok;
    VirtualUserHost* host = CheckedHost(hostId, error);
    // Returns 0 when the host is refused, as the other connect calls do.
    return host != nullptr ? host->ConnectToNetworkPeer(relayAddress, relayPort, exceptionConnectionId, relaySlotId,
                                                        networkId, sourceId, nodeId, bytesPerSecond,
                                                        bucketSizeFactor, error)
                           : 0;
}

void NetLibraryManager::DisconnectNetworkHost(int32_t hostId, NetworkError& error)
{
    error = NetworkError::Ok;
    if (VirtualUserHost* host = CheckedHost(hostId, error))
        host->DisconnectNetworkHost(error);
}

NetworkEventType NetLibraryManager::PopRelayHostData(int32_t hostId, NetworkError& error)
{
    error = NetworkError::Ok;
    // Relay events are read directly from the host without DispatchHosts, so calling only this
    // does not complete pending adds or removals.
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr ? host->PopRelayHostData(error) : NetworkEventType::Nothing;
}

// ---- statistics and time ----

#define ORVEL_QNET_FORWARD_STAT(Name)                                                                      \
    uint32_t NetLibraryManager::Name(int32_t hostId, uint16_t connectionId, NetworkError& error)             \
    {                                                                                                      \
        error = NetworkError::Ok;                                                                          \
        VirtualUserHost* host = CheckedHost(hostId, error);                                                \
        return host != nullptr ? host->Name(connectionId, error) : 0;                                      \
    }
// Each line defines a getter that forwards to the VirtualUserHost method of the same name. A
// result of 0 can be a real value or a refused host, so callers tell them apart by error. A new
// statistic needs the declaration, the host's method and a line here.
ORVEL_QNET_FORWARD_STAT(GetNetworkLostPacketNum)
ORVEL_QNET_FORWARD_STAT(GetCurrentRtt)
ORVEL_QNET_FORWARD_STAT(GetPacketSentRate)
ORVEL_QNET_FORWARD_STAT(GetPacketReceivedRate)
ORVEL_QNET_FORWARD_STAT(GetRemotePacketReceivedRate)
#undef ORVEL_QNET_FORWARD_STAT

uint32_t NetLibraryManager::GetRemoteDelayTimeMS(int32_t hostId, uint16_t connectionId, uint32_t remoteTime,
                                                 NetworkError& error)
{
    error = NetworkError::Ok;
    VirtualUserHost* host = CheckedHost(hostId, error);
    return host != nullptr ? host->GetRemoteDelayTimeMS(connectionId, remoteTime, error) : 0;
}

void NetLibraryManager::GetConnectionInfo(int32_t hostId, uint16_t connectionId, char* address, uint32_t capacity,
                                          int& port, uint64_t& networkId, uint16_t& nodeId, NetworkError& error)
{
    error = NetworkError::Ok;
    // Tested before CheckedHost, so the answer is WrongOperation without a log line, whether or
    // not the WebSocket host exists.
    if (hostId == kWsHostId)
    {
        error = NetworkError::WrongOperation;
        return;
    }
    if (VirtualUserHost* host = CheckedHost(hostId, error))
        host->GetConnectionInfo(connectionId, address, capacity, port, networkId, nodeId, error);
}

void NetLibraryManager::SetPacketStat(uint16_t direction, uint16_t index, uint32_t value, uint32_t)
{
    // An index outside the arrays is ignored, as is a direction other than 0 (incoming) or 1
    // (outgoing). The value replaces the stored one and is not added to it.
    if (index >= kStatCount)
        return;
    if (direction == 0)
        m_Incoming[index] = value;
    else if (direction == 1)
        m_Outgoing[index] = value;
}

uint32_t NetLibraryManager::GetNetIOTimeuS() const
{
    // The cast drops the fraction: an average of 0.25 gives 250, while 0.0005 gives 0.
    return (uint32_t)(m_Reactor->GetAveragedDuration() * 1000.0);
}

uint32_t NetLibraryManager::GetNetworkTimestamp() const { return GetCurrentTimeStamp(); }
}
