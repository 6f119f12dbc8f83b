/*
 * Runs the main thread's half of a network host: it builds the connection and channel tables, then
 * drives connections and the relay host by moving atomic states that the reactor-side host also
 * reads. Init has to succeed before the other operations, since they index the tables and use the
 * relay host it creates. A connect request claims a slot, fills in the matching NetConnection and
 * publishes Connecting last, so the reactor never sees a half-written request. UsrConnection and
 * NetConnection entries are paired by index, and id 0 doubles as the "no connection" result. The
 * statistics calls only read connections in state Connected.
 */
#include "Runtime/Networking/QNET/VirtualUserHost.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETLog.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <cstring>
#include <new>

namespace QNET
{
VirtualUserHost::VirtualUserHost(NetLibraryManager* manager, const QNETHostTopology& topology,
                                 CommunicationBuses* buses)
    : m_Manager(manager), m_Buses(buses), m_Topology(new HostTopology(topology)), m_HostStamp(GetRand())
{
    // The extra one is id 0, which is never handed out as a connection. With 10 default and 2
    // special configurations the count is 13: ids 1 and 2 are the special ones, 3 to 12 the
    // default ones.
    m_ConnectionCount = (uint16_t)(m_Topology->m_MaxDefaultConnections + m_Topology->m_SpecialConfigCount + 1);
    m_MaxPayload = (uint16_t)(m_Topology->m_MaxPacketSize - Host::MaxHeaderSize());
    m_ReceivedEventBus.reset(
        new EventBus("ReceivedEventBus", m_Topology->m_ReceivedPoolSize, sizeof(UserMessageEvent), 0));
    m_SentEventBus.reset(new EventBus("SentEventBus", m_Topology->m_SentMessagePoolSize, sizeof(UserMessageEvent), 0));
}

VirtualUserHost::~VirtualUserHost()
{
    // A multicast that was started but not finished still holds its prepared buffers, whether or
    // not this object owns a reactor host, so they go back before the early return below.
    if (m_MulticastCount != 0)
        ReleaseMulticastBuffers();
    // Without an owned host there are no initialised tables to walk: either the object wraps a
    // host given from outside, or Init did not get past allocation.
    if (m_OwnedHost == nullptr)
        return;
    // The reactor host first, then what the main thread holds, then the tables and buses.
    for (uint16_t id = 0; id < m_ConnectionCount; ++id)
    {
        // Both halves of a connection are emptied while the tables and event buses still exist,
        // because the held events and buffers are released into those buses.
        m_OwnedHost->CleanupConnection(m_NetConnections[id]);
        CleanupConnection(m_UsrConnections[id], m_NetConnections[id]);
    }
    if (m_CurrentEvent != nullptr)
    {
        // The buffer is reachable only through the event here, so it is released before the event
        // itself goes back to its bus.
        if (m_CurrentEvent->m_Buffer != nullptr && m_Buses != nullptr)
            m_Buses->m_ReceivedMessagesBus.ConsumerRelease(m_CurrentEvent->m_Buffer);
        m_ReceivedEventBus->ConsumerRelease(m_CurrentEvent);
        m_CurrentEvent = nullptr;
    }
    // The host was given raw pointers to the connection table, the relay host and both event
    // buses, so it must be destroyed before any of them. The user connections go after the net
    // connections, which point at their state and error fields.
    m_OwnedHost.reset();
    m_Host = nullptr;
    m_UsrChannels.reset();
    m_NetConnections.reset();
    m_UsrConnections.reset();
    m_RelayHost.reset();
}

bool VirtualUserHost::AllocateInternalStructures()
{
    // The nothrow form turns a failed allocation into a null pointer, so the three tables can be
    // checked together at the end instead of by exceptions.
    m_UsrConnections.reset(new (std::nothrow) UsrConnection[m_ConnectionCount]);
    m_NetConnections.reset(new (std::nothrow) NetConnection[m_ConnectionCount]);
    uint32_t channels = 0;
    for (uint16_t id = 0; id < m_ConnectionCount; ++id)
    {
        // Special configurations belong to ids 1 to m_SpecialConfigCount, hence the index id - 1.
        // Id 0 and all higher ids use the default one. InitInternalStructures must choose in the
        // same way, or its channel offsets would run past the total counted here.
        const ConnectionConfig& config =
            id >= 1 && id <= m_Topology->m_SpecialConfigCount ? m_Topology->m_SpecialConfigs[id - 1]
                                                               : m_Topology->m_DefaultConfig;
        channels += config.m_ChannelCount;
    }
    m_UsrChannels.reset(new (std::nothrow) UsrChannel[channels != 0 ? channels : 1]);
    return m_UsrConnections != nullptr && m_NetConnections != nullptr && m_UsrChannels != nullptr;
}

void VirtualUserHost::InitInternalStructures(const char* address, uint16_t port)
{
    // Index of the first unused entry in the shared channel array. Each connection takes a
    // consecutive run: if ids 0 and 1 have 2 and 3 channels, id 1 starts at entry 2 and id 2 at
    // entry 5.
    uint32_t nextChannel = 0;
    for (uint16_t id = 0; id < m_ConnectionCount; ++id)
    {
        const ConnectionConfig& config =
            id >= 1 && id <= m_Topology->m_SpecialConfigCount ? m_Topology->m_SpecialConfigs[id - 1]
                                                               : m_Topology->m_DefaultConfig;
        UsrConnection& usr = m_UsrConnections[id];
        NetConnection& net = m_NetConnections[id];
        usr.m_ConnectionId = id;
        net.m_ConnectionId = id;
        // State and error exist once, in the user connection, and the net connection only points
        // at them. A state change made on either side is therefore seen by the other without a
        // message.
        net.m_State = &usr.m_State;
        net.m_Error = &usr.m_Error;
        // This points into m_Topology and is not a copy, so the topology must stay in place for as
        // long as the connections are used.
        usr.m_Config = &config;
        net.Reset(config);
        usr.m_Channels = &m_UsrChannels[nextChannel];
        for (uint8_t c = 0; c < config.m_ChannelCount; ++c)
        {
            UsrChannel& channel = usr.m_Channels[c];
            channel.m_ChannelId = c;
            channel.m_Entry = &convert_qos(config.m_Channels[c]);
            channel.m_NetChannel = &net.m_Channels[c];
            // Only fragmenting channels get a reassembly context. On the others m_Fragments stays
            // null, which CleanupConnection checks for.
            if (channel.m_Entry->flags & kQosFragmented)
            {
                channel.m_Fragments.reset(new FragmentedMessageContext());
                // The number must not be 0, since an incoming id of 0 means that no message is
                // being assembled.
                channel.m_Fragments->m_OutgoingId = (uint8_t)GetRandNotZero();
            }
        }
        nextChannel += config.m_ChannelCount;
        usr.m_SentQueue = &net.m_SentQueue;
        usr.m_SentEventBus = m_SentEventBus.get();
    }
    // The relay host has to exist before the Host below, which receives a raw pointer to it.
    m_RelayHost.reset(new RelayNetworkHost());
    m_RelayHost->m_Buses = m_Buses;
    m_OwnedHost.reset(new Host(this, m_Manager, m_RelayHost.get(), address, port, *m_Topology,
                               m_ReceivedEventBus.get(), m_SentEventBus.get()));
    m_Host = m_OwnedHost.get();
    m_Host->m_Credentials = &m_Credentials;
    m_Host->AssignConnections(m_NetConnections.get(), m_ConnectionCount);
}

bool VirtualUserHost::Init(const char* address, uint16_t port)
{
    // On this path m_Host stays null. If only the socket fails to open, the structures exist all
    // the same and the destructor cleans them up.
    if (!AllocateInternalStructures())
        return false;
    InitInternalStructures(address, port);
    return m_Host->IsOpen();
}

int VirtualUserHost::HostFamily() const
{
    // Falls back to IPv4 while there is no host or socket. The result decides how addresses are
    // resolved and which IP header size is counted.
    return m_Host != nullptr && m_Host->GetSocket() != nullptr ? m_Host->GetSocket()->GetFamily() : AF_INET;
}

// ---- connection slots ----

uint16_t VirtualUserHost::FindFreeSlot(uint16_t exceptionConnectionId)
{
    // Default connections are picked and claimed by the reactor-side host. Either way a non-zero
    // result is a slot the caller now owns and must move on to Connecting or give back as Free.
    if (exceptionConnectionId == 0)
        return m_Host != nullptr ? m_Host->ClaimFreeDefaultConnection() : 0;
    if (exceptionConnectionId > m_Topology->m_SpecialConfigCount || exceptionConnectionId >= m_ConnectionCount)
    {
        LogError("connection Id {%d} greater then registered amount of connection exceptions",
                           (int)exceptionConnectionId);
        return 0;
    }
    // The exchange succeeds only from Free, so when two callers want the same slot one of them
    // gets it. A slot in any other state is left as it was.
    uint32_t expected = ConnectionState::Free;
    if (m_UsrConnections[exceptionConnectionId].m_State.compare_exchange_strong(expected, ConnectionState::Claimed,
                                                                                std::memory_order_seq_cst))
        return exceptionConnectionId;
    LogError(" Connection {%d} has been already in use", (int)exceptionConnectionId);
    return 0;
}

uint16_t VirtualUserHost::Connect(const char* address, uint16_t port, uint16_t exceptionConnectionId,
                                  NetworkError& error)
{
    error = NetworkError::Ok;
    if (address == nullptr || address[0] == '\0')
    {
        LogError("Wrong ip address {} or port {%d}", (int)port);
        error = NetworkError::WrongOperation;
        return 0;
    }
    // The cheap address check comes first, so an empty address never takes a slot. Resolving needs
    // the slot, because the result is written straight into its peer address field.
    const uint16_t id = FindFreeSlot(exceptionConnectionId);
    if (id == 0)
    {
        LogWarning("No free connection");
        error = NetworkError::NoResources;
        return 0;
    }
    NetConnection& net = m_NetConnections[id];
    const uint32_t length = PrepareUDPAddress(address, port, net.m_PeerAddress, sizeof(net.m_PeerAddress), HostFamily());
    if (length == (uint32_t)-1)
    {
        // The slot was already claimed, so it must return to Free here. Left in Claimed, it could
        // not be claimed by a later connect.
        net.m_PeerAddressLength = 0;
        m_UsrConnections[id].SetState(ConnectionState::Free);
        LogError("Wrong ip address {%s} or port {%d}", address, (int)port);
        error = NetworkError::WrongOperation;
        return 0;
    }
    net.m_PeerAddressLength = length;
    // Packet overhead also counts the IP header: 20 bytes for an IPv4 socket, 40 for an IPv6 one.
    net.m_Overhead = (uint16_t)(net.m_Overhead + IpHeaderSize());
    m_UsrConnections[id].m_Announced = true;
    // Set last on purpose: the exchange is a full barrier, so a thread that reads Connecting also
    // sees the address, length and overhead written above.
    m_UsrConnections[id].SetState(ConnectionState::Connecting);
    return id;
}

uint16_t VirtualUserHost::ConnectSockAddr(const sockaddr* address, uint32_t length, uint16_t exceptionConnectionId,
                                          NetworkError& error)
{
    error = NetworkError::Ok;
    // The peer address field holds 128 bytes: a longer address is refused like a malformed one.
    if (address == nullptr || length == 0 || length > sizeof(NetConnection::m_PeerAddress) ||
        (address->sa_family != AF_INET && address->sa_family != AF_INET6))
    {
        LogWarning("Invalid sockaddr object");
        error = NetworkError::WrongOperation;
        return 0;
    }
    // The address has been fully checked by now, so nothing after the claim can fail and no path
    // has to give the slot back.
    const uint16_t id = FindFreeSlot(exceptionConnectionId);
    if (id == 0)
    {
        LogWarning("No free connection");
        error = NetworkError::NoResources;
        return 0;
    }
    NetConnection& net = m_NetConnections[id];
    std::memcpy(net.m_PeerAddress, address, length);
    net.m_PeerAddressLength = length;
    m_UsrConnections[id].m_Announced = true;
    m_UsrConnections[id].SetState(ConnectionState::Connecting);
    return id;
}

bool VirtualUserHost::Disconnect(uint16_t connectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    // Id 0 and a connection that is still connecting are refused like an unknown id.
    if (connectionId == 0 || connectionId >= m_ConnectionCount ||
        m_UsrConnections[connectionId].GetState() != ConnectionState::Connected)
    {
        error = NetworkError::WrongConnection;
        return false;
    }
    // This only records the request. The slot is not freed and nothing is released here, so the id
    // must not be treated as reusable when the call returns.
    m_UsrConnections[connectionId].SetState(ConnectionState::DisconnectRequested);
    return true;
}

uint16_t VirtualUserHost::ConnectToNetworkPeer(const char* relayAddress, uint16_t relayPort,
                                               uint16_t exceptionConnectionId, uint16_t peerSlotId,
                                               uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                               uint32_t bytesPerSecond, float bucketSizeFactor, NetworkError& error)
{
    error = NetworkError::Ok;
    const uint16_t id = FindFreeSlot(exceptionConnectionId);
    if (id == 0)
    {
        LogWarning("No free connection");
        error = NetworkError::NoResources;
        return 0;
    }
    NetConnection& net = m_NetConnections[id];
    // A missing relay address is mapped to the value PrepareUDPAddress returns on failure, so a
    // single branch below undoes the claim for both cases.
    const uint32_t length = relayAddress != nullptr
                                ? PrepareUDPAddress(relayAddress, relayPort, net.m_PeerAddress,
                                                    sizeof(net.m_PeerAddress), HostFamily())
                                : (uint32_t)-1;
    if (length == (uint32_t)-1)
    {
        net.m_PeerAddressLength = 0;
        m_UsrConnections[id].SetState(ConnectionState::Free);
        LogError("Wrong ip address {%s} or port {%d}", relayAddress != nullptr ? relayAddress : "",
                           (int)relayPort);
        error = NetworkError::WrongOperation;
        return 0;
    }
    net.m_PeerAddressLength = length;
    net.m_Overhead = (uint16_t)(net.m_Overhead + IpHeaderSize());
    net.m_Regulator.Set(GetCurrentTimeStamp(), bytesPerSecond, bucketSizeFactor);
    net.m_Relay.m_NetworkId = networkId;
    net.m_Relay.m_SourceId = sourceId;
    net.m_Relay.m_NodeId = nodeId;
    // The peer's relay slot travels as the request's connection id.
    net.m_PeerConnectionId = peerSlotId;
    // The relay state is set before the connection state, so whoever sees the connection as
    // Connecting already finds its relay part filled in and marked as connecting too.
    net.m_Relay.SetState(RelayState::Connecting);
    m_UsrConnections[id].m_Announced = true;
    m_UsrConnections[id].SetState(ConnectionState::Connecting);
    return id;
}

// ---- the relay host ----

void VirtualUserHost::ConnectAsNetworkHost(const char* relayAddress, uint16_t relayPort, uint64_t networkId,
                                           uint64_t sourceId, uint16_t nodeId, NetworkError& error)
{
    error = NetworkError::Ok;
    RelayNetworkHost& relay = *m_RelayHost;
    const uint32_t state = relay.GetState();
    // A host keeps one relay registration at a time. Any state but Idle refuses the call and
    // leaves the existing registration untouched.
    if (state != RelayState::Idle)
    {
        LogWarning("Network host has been already existed state={%d}", (int)state);
        error = NetworkError::NoResources;
        return;
    }
    const uint32_t length = relayAddress != nullptr
                                ? PrepareUDPAddress(relayAddress, relayPort, relay.m_Address, sizeof(relay.m_Address),
                                                    HostFamily())
                                : (uint32_t)-1;
    if (length == (uint32_t)-1)
    {
        // The state is still Idle at this point, so the caller may simply try again with another
        // address.
        relay.m_AddressLength = 0;
        error = NetworkError::WrongOperation;
        return;
    }
    relay.m_AddressLength = length;
    relay.m_NetworkId = networkId;
    relay.m_SourceId = sourceId;
    relay.m_NodeId = nodeId;
    const ConnectionConfig& config = m_Topology->m_DefaultConfig;
    // Dated back by one more than the timeout, so the wait already counts as over and the first
    // attempt is due at once. At time 10000 with a timeout of 200 this stores 9799, which makes
    // 201 elapsed.
    relay.m_LastPacketTime = GetCurrentTimeStamp() - config.RelayConnectTimeout - 1;
    relay.m_Attempts = config.MaxConnectionAttempt;
    // Published after all the fields above, which must be complete once another thread sees
    // Connecting.
    relay.SetState(RelayState::Connecting);
}

void VirtualUserHost::DisconnectNetworkHost(NetworkError& error)
{
    error = NetworkError::Ok;
    const uint32_t state = m_RelayHost->GetState();
    // Routed is reached only when PopRelayHostData has reported the connect event. A relay host
    // that is merely Registered cannot be disconnected yet.
    if (state != RelayState::Routed)
    {
        LogWarning("Host in the wrong state {%d}", (int)state);
        error = NetworkError::WrongOperation;
        return;
    }
    m_RelayHost->SetState(RelayState::DisconnectRequested);
}

NetworkEventType VirtualUserHost::PopRelayHostData(NetworkError& error)
{
    error = NetworkError::Ok;
    const uint32_t state = m_RelayHost->GetState();
    // Reading the event consumes it: Registered moves on to Routed, so the connect event is
    // reported once. The disconnect below is used up in the same way by resetting the relay
    // record.
    if (state == RelayState::Registered)
    {
        m_RelayHost->SetState(RelayState::Routed);
        return NetworkEventType::ConnectEvent;
    }
    if (state == RelayState::Disconnected)
    {
        m_RelayHost->Reset(m_Topology->m_DefaultConfig.MaxConnectionAttempt);
        return NetworkEventType::DisconnectEvent;
    }
    return NetworkEventType::Nothing;
}

// ---- broadcast ----

void VirtualUserHost::SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion)
{
    // The whole field is cleared first because the key fills only its first four bytes, and
    // leftovers of an earlier credential must not remain behind it.
    std::memset(m_Credentials.m_Credential, 0, sizeof(m_Credentials.m_Credential));
    WriteBE32(m_Credentials.m_Credential, key);
    // Compared with the bytes as they travel.
    m_Credentials.m_Version = version;
    m_Credentials.m_Subversion = subversion;
}

void VirtualUserHost::GetBroadcastConnectionInfo(char* address, uint32_t bufferSize, int& port,
                                                 NetworkError& error) const
{
    error = NetworkError::Ok;
    // A broadcast is recognised by connection id 0 on the current event. Address and port come
    // from its receive buffer, so they can be read only until that event is replaced or released.
    // On failure the outputs are not written.
    if (m_CurrentEvent == nullptr || m_CurrentEvent->m_ConnectionId != 0 || m_CurrentEvent->m_Buffer == nullptr)
    {
        LogError("No diecovery message received");
        error = NetworkError::WrongOperation;
        return;
    }
    const QnetMemoryBuffer* buffer = m_CurrentEvent->m_Buffer;
    ExtractAddress(reinterpret_cast<const sockaddr*>(buffer->m_PeerAddress), (socklen_t)buffer->m_PeerAddressLength,
                   address, bufferSize, &port);
}

void VirtualUserHost::GetBroadcastConnectionMessage(uint8_t* buffer, uint32_t bufferSize, int& receivedSize,
                                                    NetworkError& error) const
{
    error = NetworkError::Ok;
    if (m_CurrentEvent == nullptr || m_CurrentEvent->m_ConnectionId != 0)
    {
        LogError("No diecovery message received");
        error = NetworkError::WrongOperation;
        return;
    }
    // The size is reported before it is checked against the buffer. A 300 byte message with a 256
    // byte buffer gives receivedSize 300 and MessageTooLong with nothing copied, and since the
    // event stays current the caller can retry with a larger buffer.
    receivedSize = m_CurrentEvent->m_Length;
    if (m_CurrentEvent->m_Length > bufferSize)
    {
        error = NetworkError::MessageTooLong;
        return;
    }
    // An empty message skips the copy, so neither pointer has to be valid for it.
    if (m_CurrentEvent->m_Length != 0)
        std::memcpy(buffer, m_CurrentEvent->m_Payload, m_CurrentEvent->m_Length);
}

// ---- statistics ----

const NetConnection* VirtualUserHost::ConnectedNetConnection(uint16_t connectionId, NetworkError& error) const
{
    // Sets the error for the statistics calls built on it, which therefore do not reset it
    // themselves. State is checked only at this moment; the reactor may close the connection right
    // afterwards.
    error = NetworkError::Ok;
    if (connectionId == 0 || connectionId >= m_ConnectionCount ||
        m_UsrConnections[connectionId].GetState() != ConnectionState::Connected)
    {
        error = NetworkError::WrongConnection;
        return nullptr;
    }
    return &m_NetConnections[connectionId];
}

uint32_t VirtualUserHost::GetCurrentRtt(uint16_t connectionId, NetworkError& error) const
{
    const NetConnection* net = ConnectedNetConnection(connectionId, error);
    // A result of 0 is ambiguous on its own: the error tells a connection that is not connected
    // from a real value of 0.
    return net != nullptr ? (uint32_t)net->m_Stats.m_SRTT : 0u;
}

uint32_t VirtualUserHost::GetNetworkLostPacketNum(uint16_t connectionId, NetworkError& error) const
{
    const NetConnection* net = ConnectedNetConnection(connectionId, error);
    return net != nullptr ? (uint32_t)net->m_Stats.m_TotalPacketsLost : 0u;
}

uint32_t VirtualUserHost::GetPacketSentRate(uint16_t connectionId, NetworkError& error) const
{
    const NetConnection* net = ConnectedNetConnection(connectionId, error);
    // The ping timeout is the divisor below, so a zero value gives a rate of 0. In that case,
    // unlike for a wrong connection, the error stays Ok.
    if (net == nullptr || net->m_Config == nullptr || net->m_Config->PingTimeout == 0)
        return 0;
    // Scales the packet counter from one ping interval to a second: 50 packets with a PingTimeout
    // of 500 ms give 100. The double keeps the multiplication by 1000 from overflowing 32 bits.
    return (uint32_t)((double)net->m_Stats.m_PacketsSent * 1000.0 / (double)net->m_Config->PingTimeout);
}

uint32_t VirtualUserHost::GetPacketReceivedRate(uint16_t connectionId, NetworkError& error) const
{
    const NetConnection* net = ConnectedNetConnection(connectionId, error);
    if (net == nullptr || net->m_Config == nullptr || net->m_Config->PingTimeout == 0)
        return 0;
    return (uint32_t)((double)net->m_Stats.m_PacketsReceived * 1000.0 / (double)net->m_Config->PingTimeout);
}

uint32_t VirtualUserHost::GetRemotePacketReceivedRate(uint16_t connectionId, NetworkError& error) const
{
    return GetPacketSentRate(connectionId, error);
}

uint32_t VirtualUserHost::GetRemoteDelayTimeMS(uint16_t connectionId, uint32_t remoteTime, NetworkError& error) const
{
    const NetConnection* net = ConnectedNetConnection(connectionId, error);
    if (net == nullptr)
        return 0;
    const uint32_t offset = net->m_Stats.m_ClockOffset;
    // All bits set marks a clock offset that is not available, so no delay can be computed and the
    // caller gets WrongOperation.
    if (offset == 0xFFFFFFFFu)
    {
        error = NetworkError::WrongOperation;
        return 0;
    }
    const uint32_t now = GetCurrentTimeStamp();
    // Adding the offset converts the remote stamp to the local clock. Remote time 5000 with offset
    // 200 is 5200 locally, so at 5230 the delay is 30. A stamp that is not in the past yields 0
    // instead of a huge unsigned difference.
    if (QnetGtrThen32(now, remoteTime + offset))
        return now - remoteTime - offset;
    return 0;
}

void VirtualUserHost::GetConnectionInfo(uint16_t connectionId, char* address, uint32_t bufferSize, int& port,
                                        uint64_t& networkId, uint16_t& nodeId, NetworkError& error) const
{
    const NetConnection* net = ConnectedNetConnection(connectionId, error);
    // When the connection is not connected, none of the output arguments is written, so callers
    // must look at the error first.
    if (net == nullptr)
        return;
    ExtractAddress(reinterpret_cast<const sockaddr*>(net->m_PeerAddress), (socklen_t)net->m_PeerAddressLength,
                   address, bufferSize, &port);
    networkId = net->m_Relay.m_NetworkId;
    nodeId = net->m_Relay.m_NodeId;
}

void VirtualUserHost::CleanupConnection(UsrConnection& usrConnection, NetConnection& netConnection)
{
    (void)netConnection;
    // A connection that was never set up has no configuration or channels and holds nothing to
    // release.
    if (usrConnection.m_Config == nullptr || usrConnection.m_Channels == nullptr)
        return;
    for (uint8_t c = 0; c < usrConnection.m_Config->m_ChannelCount; ++c)
    {
        UsrChannel& channel = usrConnection.m_Channels[c];
        // The pending state update is taken out of its slot with an atomic exchange, so no one
        // else can pick up the same event and release it a second time.
        if (channel.m_NetChannel != nullptr)
            if (UserMessageEvent* held =
                    QnetAtomicExchangePointer(channel.m_NetChannel->m_ReceivedStateUpdate, (UserMessageEvent*)nullptr))
            {
                if (held->m_Buffer != nullptr && m_Buses != nullptr)
                    m_Buses->m_ReceivedMessagesBus.ConsumerRelease(held->m_Buffer);
                m_ReceivedEventBus->ConsumerRelease(held);
            }
        if (FragmentedMessageContext* fragments = channel.m_Fragments.get())
        {
            // Goes through the whole array and not just the first m_Received entries, so a held
            // fragment is found even if there are gaps before it.
            for (FragmentedMessageContext::Fragment& fragment : fragments->m_Fragments)
            {
                if (fragment.m_Buffer != nullptr && m_Buses != nullptr)
                    m_Buses->m_ReceivedMessagesBus.ConsumerRelease(fragment.m_Buffer);
                // Clearing the entry makes a repeated cleanup harmless, as the buffer is no longer
                // found and cannot be released twice.
                fragment = FragmentedMessageContext::Fragment();
            }
            fragments->m_Received = 0;
            fragments->m_Count = 0;
            fragments->m_IncomingId = 0;
            // The next user of the slot starts numbering from a fresh random value, again never 0.
            fragments->m_OutgoingId = (uint8_t)GetRandNotZero();
        }
    }
}
}
