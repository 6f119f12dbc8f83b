/*
 * Carries an engine's messages, connections and remote calls over one ENet host, which is driven
 * by a service thread or by the thread that polls for packets. Senders append to an outgoing
 * queue. A service round, run under m_Mutex, drains that queue into ENet, turns ENet events into
 * connection state changes and posts packets to an incoming queue that the receiving calls empty.
 * m_Mutex guards the host and the connections, while each queue has a smaller mutex of its own.
 * Where two are held, m_Mutex is taken first. Methods ending in Locked expect the caller to hold
 * it.
 */
#include "Platform/RakNet/RakPeer.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "Platform/RakNet/PluginInterface.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/StringCompressor.h"

namespace
{
// The connect word of ENet's own handshake: refuses peers of other protocols.
const enet_uint32 kRakPeerConnectWord = 0x4F52564Cu;
// First byte of every ENet packet between our peers.
enum RakPeerFrame : unsigned char
{
    kFrameHello = 1,   // client -> server: password, GUID
    kFrameWelcome = 2, // server -> client: outcome, server GUID, the client's address as seen
    kFrameData = 3,    // an engine message
};
// Unconnected ping and pong: raw datagrams on the host's socket with this prefix.
const unsigned char kRakPeerPingPrefix[] = { 0xFF, 0xFF, 'o', 'r', 'v', 'e', 'l', 'P', 'I', 'N', 'G' };
const unsigned char kRakPeerPongPrefix[] = { 0xFF, 0xFF, 'o', 'r', 'v', 'e', 'l', 'P', 'O', 'N', 'G' };
// Taken from the ping prefix but used for the pong as well, so both prefixes must keep the same
// length, here 11 bytes.
const size_t kRakPeerPrefixLength = sizeof(kRakPeerPingPrefix);
// The outcome byte in a welcome is itself a message ID, which the client posts unchanged as the
// result of its attempt. Every value other than this one ends the connection.
const unsigned char kAcceptedCode = ID_CONNECTION_REQUEST_ACCEPTED;

// The peer whose host is being serviced on this thread (ENet's hook has no user data).
thread_local RakPeer* t_ServicedPeer = nullptr;

// ENet calls this for each datagram before parsing it. Returning 1 marks the datagram as consumed,
// and 0 lets ENet go on with it as its own traffic.
int ENET_CALLBACK RakPeerIntercept(ENetHost* host, ENetEvent*)
{
    return t_ServicedPeer != nullptr ? t_ServicedPeer->InterceptDatagram(host) : 0;
}

void InitializeENetOnce()
{
    // A function-local static is initialised once per process, even when several peers start at
    // the same time on different threads.
    static const int result = enet_initialize();
    (void)result;
}

SystemAddress ToSystemAddress(const ENetAddress& a)
{
    // ENet keeps the host part in network byte order and the port in host order. Both are copied
    // unconverted, so binaryAddress can go straight back into an ENetAddress, as Connect and Ping
    // do.
    return SystemAddress(a.host, a.port);
}
}

// One remote peer, guarded by m_Mutex. An outgoing connection goes from kConnecting through
// kHandshaking to kConnected, and an incoming one starts at kHandshaking. Nothing leaves kClosing
// except by removal. The ENet peer's data field points back here, so the object must stay at one
// address while it is listed.
struct RakPeer::Connection
{
    enum State
    {
        kConnecting,  // ENet connect under way (outgoing)
        kHandshaking, // waiting for our hello or welcome
        kConnected,
        kClosing,     // closed here or refused: its end is not reported
    };
    ENetPeer* peer = nullptr;
    SystemAddress address;
    RakNetGUID guid;
    State state = kConnecting;
    bool incoming = false;
    // Counts only while the state is kConnecting or kHandshaking. An established connection is
    // ended by ENet's own time-out instead.
    RakNetTime deadline = 0;
    // What our hello will present; set on outgoing connections only.
    std::string password;
    // Our own address as the server saw it. It is filled from the welcome, so only outgoing
    // connections ever get it.
    SystemAddress external;
    // Counts engine messages only, without the leading frame byte, the handshake or ENet's own
    // overhead.
    RakNetStatistics stats;
};

RakPeer::RakPeer()
{
    std::random_device device;
    do
    {
        // Joins two 32-bit draws into one 64-bit value, drawing again if the result happens to be
        // the reserved unassigned GUID.
        m_Guid.g = ((uint64_t)device() << 32) ^ (uint64_t)device();
    } while (m_Guid == UNASSIGNED_RAKNET_GUID);
}

RakPeer::~RakPeer()
{
    // Has to come first: it joins the service thread, which may still be polling m_WakeFd and
    // posting to m_Incoming.
    Shutdown(0);
    if (m_WakeFd >= 0)
        close(m_WakeFd);
    for (Packet* p : m_Incoming)
    {
        delete[] p->data;
        delete p;
    }
}

bool RakPeer::Startup(unsigned short maxConnections, int, SocketDescriptor* socketDescriptors,
                      unsigned int socketDescriptorCount, int)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Starting a running peer succeeds without changing anything, so a different maxConnections or
    // port is ignored until after a Shutdown.
    if (m_Host != nullptr)
        return true;
    if (maxConnections == 0)
        return false;
    InitializeENetOnce();
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    // Port 0 lets the system pick a free port. Only the first socket descriptor is looked at, and
    // its empty hostAddress leaves the host bound to every interface.
    address.port = 0;
    if (socketDescriptors != nullptr && socketDescriptorCount > 0)
    {
        address.port = socketDescriptors[0].port;
        if (socketDescriptors[0].hostAddress[0] != 0 && enet_address_set_host_ip(&address, socketDescriptors[0].hostAddress) != 0)
            return false;
    }
    // Room for a few more than allowed, so that a full server can still answer "no free connections".
    m_Host = enet_host_create(&address, (size_t)maxConnections + 4, 1, 0, 0);
    // Creation fails when the address cannot be bound, for instance because the port is taken.
    // Nothing has been changed up to here, so Startup can simply be called again.
    if (m_Host == nullptr)
        return false;
    // An atomic mirror of "m_Host is set", which lets IsActive answer without waiting for a
    // service round to release m_Mutex.
    m_HostOpen.store(true, std::memory_order_release);
    m_Host->intercept = RakPeerIntercept;
    m_BoundAddress = ToSystemAddress(m_Host->address);
    m_MaxPeers = maxConnections;
    // Must be set before the thread starts, or ServiceLoop could find it false and end at once.
    m_Running = true;
    // Created once and kept over later restarts. If this fails the descriptor stays negative, and
    // the loop then relies on the socket and its one-millisecond poll limit.
    if (m_WakeFd < 0)
        m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The thread polls this descriptor without holding m_Mutex. It stays valid because Shutdown
    // joins the thread before the host, and the socket with it, is destroyed.
    const int socket = (int)m_Host->socket;
    m_Thread = std::thread([this, socket] { ServiceLoop(socket); });
    return true;
}

// Brings the peer back to its unstarted state. It needs m_Mutex held and the service thread
// already joined. Packets nobody has received yet are freed here and lost.
void RakPeer::StopLocked()
{
    {
        std::lock_guard<std::mutex> lock(m_IncomingMutex);
        for (Packet* p : m_Incoming)
        {
            delete[] p->data;
            delete p;
        }
        m_Incoming.clear();
        m_IncomingCount.store(0, std::memory_order_release);
    }
    // Until the host is destroyed its peers still point at the freed connections. No event may be
    // serviced between these two steps.
    m_Connections.clear();
    if (m_Host != nullptr)
        enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_HostOpen.store(false, std::memory_order_release);
    // With no host the target list becomes empty, so QueueFrame refuses new messages. This comes
    // before the queue is cleared: in the other order, a frame queued in between would survive
    // into the next Startup.
    RefreshTargetsLocked();
    {
        std::lock_guard<std::mutex> lock(m_OutgoingMutex);
        m_Outgoing.clear();
        m_OutgoingBytes.clear();
    }
    m_BoundAddress = UNASSIGNED_SYSTEM_ADDRESS;
    // Startup does not set this limit, so after a restart incoming connections are refused until
    // SetMaximumIncomingConnections is called again.
    m_MaxIncoming = 0;
}

void RakPeer::Shutdown(unsigned int blockDuration, unsigned char, PacketPriority)
{
    // The thread is joined before m_Mutex is taken, because its rounds need that mutex and joining
    // while holding it would deadlock. Wake cuts short a poll in progress.
    if (m_Thread.joinable())
    {
        m_Running = false;
        Wake();
        m_Thread.join();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return;
    // Has to run while the states are still kConnected, since SendFrame skips every other state.
    DrainOutgoingLocked();
    bool anyConnected = false;
    for (auto& c : m_Connections)
    {
        if (c->state != Connection::kConnected)
            continue;
        anyConnected = true;
        c->state = Connection::kClosing;
        // Messages sent just before the shut-down still go out first (a plain
        // disconnect drops what is queued).
        if (blockDuration > 0)
            enet_peer_disconnect_later(c->peer, ID_DISCONNECTION_NOTIFICATION);
        else
            enet_peer_disconnect_now(c->peer, ID_DISCONNECTION_NOTIFICATION);
    }
    if (anyConnected && blockDuration > 0)
    {
        // Let the notices be acknowledged, at most blockDuration ms. (ENet stops
        // counting a peer as connected as soon as its disconnect is queued, so
        // the peers' own states tell when the notices went through.)
        const RakNetTime end = RakNet::GetTime() + blockDuration;
        ENetEvent event;
        auto closing = [this] {
            for (const auto& c : m_Connections)
                if (c->state == Connection::kClosing && c->peer->state != ENET_PEER_STATE_DISCONNECTED)
                    return true;
            return false;
        };
        while (RakNet::GetTime() < end && closing())
        {
            // Lets the intercept hook find this peer, so pings are still answered while the
            // notices are awaited.
            t_ServicedPeer = this;
            const int got = enet_host_service(m_Host, &event, 5);
            t_ServicedPeer = nullptr;
            // Events are not passed to HandleEvent here, so the connection list stays as it is for
            // closing(). Received packets still belong to us and must be freed.
            if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    enet_host_flush(m_Host);
    StopLocked();
}

bool RakPeer::IsActive() const
{
    return m_HostOpen.load(std::memory_order_acquire);
}

void RakPeer::SetMaximumIncomingConnections(unsigned short numberAllowed)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MaxIncoming = numberAllowed;
}

unsigned short RakPeer::GetMaximumIncomingConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaxIncoming;
}

unsigned short RakPeer::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaxPeers;
}

unsigned short RakPeer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    unsigned short count = 0;
    for (const auto& c : m_Connections)
        count += c->state == Connection::kConnected ? 1 : 0;
    return count;
}

bool RakPeer::IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting)
{
    // Scans the list itself, because FindConnection skips closing entries. One address can have a
    // closing entry and a newer one at once, so a mismatch in state goes on to the next entry
    // instead of ending the search.
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& c : m_Connections)
    {
        if (c->address != address)
            continue;
        if (c->state == Connection::kConnected)
            return true;
        if (includeInProgress && (c->state == Connection::kConnecting || c->state == Connection::kHandshaking))
            return true;
        if (includeDisconnecting && c->state == Connection::kClosing)
            return true;
    }
    return false;
}

// Closing entries are passed over, which lets a new connection to the same address begin while the
// old one is still winding down. The returned pointer is valid only while m_Mutex stays held and
// the connection is not dropped.
RakPeer::Connection* RakPeer::FindConnection(const SystemAddress& address) const
{
    for (const auto& c : m_Connections)
        if (c->address == address && c->state != Connection::kClosing)
            return c.get();
    return nullptr;
}

// Frees the connection, so callers must not touch the pointer afterwards, and a loop over
// m_Connections must not advance its index past the removed slot.
void RakPeer::DropConnection(Connection* connection)
{
    for (size_t i = 0; i < m_Connections.size(); ++i)
    {
        if (m_Connections[i].get() == connection)
        {
            // ENet reuses its peer slots, and HandleEvent takes a set data field on a connect
            // event to mean an outgoing connection. A stale pointer would make the next incoming
            // peer look like one of ours.
            if (connection->peer != nullptr)
                connection->peer->data = nullptr;
            m_Connections.erase(m_Connections.begin() + (std::ptrdiff_t)i);
            RefreshTargetsLocked();
            return;
        }
    }
}

// Only starts the attempt. True means that an outcome will be posted later as a packet: the
// server's code from its welcome, or ID_CONNECTION_ATTEMPT_FAILED.
bool RakPeer::Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                      unsigned int, unsigned int sendConnectionAttemptCount,
                      unsigned int timeBetweenSendConnectionAttemptsMS, RakNetTime)
{
    if (host == nullptr || host[0] == 0 || remotePort == 0 || passwordDataLength < 0 ||
        (passwordDataLength > 0 && passwordData == nullptr))
        return false;
    SystemAddress target;
    if (!target.SetBinaryAddress(host))
        return false;
    target.port = remotePort;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return false;
    if (Connection* existing = FindConnection(target))
    {
        // An attempt to this address is already pending and will report for itself, so a second
        // one is refused.
        if (existing->state != Connection::kConnected)
            return false;
        // Already connected: the outcome is reported like any other.
        const unsigned char id = ID_ALREADY_CONNECTED;
        Post(&id, 1, target, existing->guid);
        return true;
    }
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    // The connect word reaches the other side as the data of its connect event, where HandleEvent
    // checks it. A null result means that ENet has no free peer slot left.
    ENetPeer* peer = enet_host_connect(m_Host, &address, 1, kRakPeerConnectWord);
    if (peer == nullptr)
        return false;
    std::unique_ptr<Connection> connection(new Connection);
    connection->peer = peer;
    connection->address = target;
    connection->state = Connection::kConnecting;
    connection->incoming = false;
    const unsigned int attempts = sendConnectionAttemptCount == 0 ? 1 : sendConnectionAttemptCount;
    // ENet does its own resending, so the two arguments only set how long the whole attempt may
    // take, handshake included. For example, 12 attempts 500 ms apart give a deadline 6000 ms from
    // now. The cast comes first so that the product is formed in RakNetTime.
    connection->deadline = RakNet::GetTime() + (RakNetTime)attempts * timeBetweenSendConnectionAttemptsMS;
    connection->password.assign(passwordData != nullptr ? passwordData : "", (size_t)passwordDataLength);
    // With equal minimum and maximum the number of resends no longer decides: ENet gives the peer
    // up once a reliable packet has gone unacknowledged for m_TimeoutMS.
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, (enet_uint32)m_TimeoutMS, (enet_uint32)m_TimeoutMS);
    // Set while m_Mutex is held, so no round can deliver the connect event before the peer is
    // marked as outgoing. Moving the unique_ptr into the list does not change the object's
    // address.
    peer->data = connection.get();
    m_Connections.push_back(std::move(connection));
    return true;
}

void RakPeer::CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification, unsigned char, PacketPriority)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // What was sent before goes to the library first, as it went at once before a close.
    DrainOutgoingLocked();
    Connection* connection = FindConnection(target);
    if (connection == nullptr)
        return;
    // The entry stays listed as kClosing until ENet reports the disconnect, and HandleEvent then
    // removes it without posting a packet. Refreshing the targets makes further sends to it fail
    // at once.
    if (sendDisconnectionNotification && connection->state == Connection::kConnected)
    {
        connection->state = Connection::kClosing;
        RefreshTargetsLocked();
        enet_peer_disconnect(connection->peer, ID_DISCONNECTION_NOTIFICATION);
        return;
    }
    // A reset tells the other side nothing, which then notices only by its own time-out. It also
    // raises no event here, so the entry has to be removed by hand.
    enet_peer_reset(connection->peer);
    DropConnection(connection);
}

void RakPeer::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // After clearing, only hellos with an empty password match.
    if (passwordData == nullptr || passwordDataLength <= 0)
        m_Password.clear();
    else
        m_Password.assign(passwordData, (size_t)passwordDataLength);
}

// The length is read as the room in the buffer and written back as the full password size. With a
// 10-byte password and room for 4, 4 bytes are copied and the length becomes 10. No terminating
// zero is added, and a null buffer just asks for the size.
void RakPeer::GetIncomingPassword(char* passwordData, int* passwordDataLength)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (passwordDataLength == nullptr)
        return;
    if (passwordData != nullptr)
    {
        const size_t room = *passwordDataLength > 0 ? (size_t)*passwordDataLength : 0;
        const size_t n = m_Password.size() < room ? m_Password.size() : room;
        if (n != 0)
            std::memcpy(passwordData, m_Password.data(), n);
    }
    *passwordDataLength = (int)m_Password.size();
}

bool RakPeer::InitializeSecurity(const char*, const char*, const char*, const char*)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Security = true;
    return true;
}

void RakPeer::DisableSecurity()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Security = false;
}

void RakPeer::SetOccasionalPing(bool doPing)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OccasionalPing = doPing;
}

int RakPeer::GetLastPing(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* connection = FindConnection(address);
    // -1 stands for "not connected", including attempts still in progress.
    if (connection == nullptr || connection->state != Connection::kConnected)
        return -1;
    return (int)connection->peer->roundTripTime;
}

int RakPeer::GetAveragePing(const SystemAddress& address)
{
    // ENet's roundTripTime is already a running mean, so the last and the average ping are the
    // same value.
    return GetLastPing(address);
}

bool RakPeer::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned int)
{
    SystemAddress target;
    if (host == nullptr || !target.SetBinaryAddress(host) || remotePort == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return false;
    // The layout is 11 bytes of prefix, 8 of time and 1 of flag, 20 in all. The time is copied in
    // native byte order, which is enough because the other side echoes it back unread.
    unsigned char datagram[kRakPeerPrefixLength + 9];
    std::memcpy(datagram, kRakPeerPingPrefix, kRakPeerPrefixLength);
    const RakNetTime now = RakNet::GetTime();
    std::memcpy(datagram + kRakPeerPrefixLength, &now, 8);
    datagram[kRakPeerPrefixLength + 8] = onlyReplyOnAcceptingConnections ? 1 : 0;
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = remotePort;
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    // Sent through the host's own socket, so the pong returns there and meets the intercept hook.
    // True says only that the socket reported no error, not that anyone will answer.
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) >= 0;
}

bool RakPeer::ParseUnconnectedDatagram(const unsigned char* data, size_t length, bool& isPong, RakNetTime& time, bool& onlyIfAccepting)
{
    // Only datagrams of exactly 20 bytes with a known prefix are ours; all others are left to
    // ENet. The time and flag outputs are written only on success.
    if (data == nullptr || length != kRakPeerPrefixLength + 9)
        return false;
    if (std::memcmp(data, kRakPeerPingPrefix, kRakPeerPrefixLength) == 0)
        isPong = false;
    else if (std::memcmp(data, kRakPeerPongPrefix, kRakPeerPrefixLength) == 0)
        isPong = true;
    else
        return false;
    std::memcpy(&time, data + kRakPeerPrefixLength, 8);
    onlyIfAccepting = data[kRakPeerPrefixLength + 8] != 0;
    return true;
}

// Runs inside enet_host_service, whose caller already holds m_Mutex, so it must not lock it again.
// Post is allowed because it takes only the incoming queue's mutex.
int RakPeer::InterceptDatagram(ENetHost* host)
{
    bool isPong = false, onlyIfAccepting = false;
    RakNetTime time = 0;
    if (!ParseUnconnectedDatagram(host->receivedData, host->receivedDataLength, isPong, time, onlyIfAccepting))
        return 0;
    const SystemAddress from = ToSystemAddress(host->receivedAddress);
    if (isPong)
    {
        // The posted message is the ID followed by the 8 echoed bytes of our own clock, from which
        // the receiver can work out the round trip. A pong carries no GUID.
        unsigned char message[9];
        message[0] = ID_PONG;
        std::memcpy(message + 1, &time, 8);
        Post(message, sizeof(message), from, UNASSIGNED_RAKNET_GUID);
        return 1;
    }
    unsigned short connected = 0;
    for (const auto& c : m_Connections)
        connected += (c->incoming && c->state == Connection::kConnected) ? 1 : 0;
    // The ping is consumed even though it gets no answer. With a limit of 0 the test is 0 >= 0, so
    // flagged pings are then never answered.
    if (onlyIfAccepting && connected >= m_MaxIncoming)
        return 1;
    unsigned char reply[kRakPeerPrefixLength + 9];
    std::memcpy(reply, kRakPeerPongPrefix, kRakPeerPrefixLength);
    std::memcpy(reply + kRakPeerPrefixLength, &time, 8);
    // The pong has no use for this byte, but the parser accepts nothing shorter than the full 20.
    reply[kRakPeerPrefixLength + 8] = 0;
    ENetBuffer buffer;
    buffer.data = reply;
    buffer.dataLength = sizeof(reply);
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
}

void RakPeer::SetTimeoutTime(RakNetTime timeMS, const SystemAddress&)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // ENet reads a zero time-out as a request for its default, so zero becomes the shortest real
    // value. The address is ignored: the time applies to all current connections and to later
    // ones.
    m_TimeoutMS = timeMS == 0 ? 1 : timeMS;
    for (auto& c : m_Connections)
        enet_peer_timeout(c->peer, ENET_PEER_TIMEOUT_LIMIT, (enet_uint32)m_TimeoutMS, (enet_uint32)m_TimeoutMS);
}

SystemAddress RakPeer::GetInternalID(const SystemAddress&) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress own = m_BoundAddress;
    if (own.binaryAddress == ENET_HOST_ANY)
        own.binaryAddress = htonl(0x7F000001u); // bound to every interface: the loopback names it
    return own;
}

// An unassigned target means any server: the first established connection that has reported an
// address answers.
SystemAddress RakPeer::GetExternalID(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& c : m_Connections)
        if (c->state == Connection::kConnected && c->external != UNASSIGNED_SYSTEM_ADDRESS &&
            (target == UNASSIGNED_SYSTEM_ADDRESS || c->address == target))
            return c->external;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress& input) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The unassigned address stands for this peer itself.
    if (input == UNASSIGNED_SYSTEM_ADDRESS)
        return m_Guid;
    Connection* connection = FindConnection(input);
    return connection != nullptr ? connection->guid : UNASSIGNED_RAKNET_GUID;
}

RakNetStatistics* RakPeer::GetStatistics(const SystemAddress& systemAddress)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* connection = FindConnection(systemAddress);
    if (connection == nullptr || connection->state != Connection::kConnected)
        return nullptr;
    // The caller gets a copy because the live counters change under m_Mutex during rounds. There
    // is a single copy per peer, so the next successful call overwrites it, whichever address it
    // asks for.
    m_StatisticsCopy = connection->stats;
    m_StatisticsCopy.roundTripTime = connection->peer->roundTripTime;
    m_StatisticsCopy.packetLoss = connection->peer->packetLoss;
    return &m_StatisticsCopy;
}

// The caller's buffer is taken to hold 8000 bytes, as its size is not passed. Packet loss is
// printed on ENet's scale, where 65536 is total loss, so 655 is about one percent.
void StatisticsToString(const RakNetStatistics* s, char* buffer, int verbosity)
{
    if (buffer == nullptr)
        return;
    if (s == nullptr)
    {
        buffer[0] = 0;
        return;
    }
    if (verbosity <= 0)
        std::snprintf(buffer, 8000, "Messages sent: %llu\nMessages received: %llu\n", s->messagesSent, s->messagesReceived);
    else
        std::snprintf(buffer, 8000,
                      "Messages sent: %llu\nMessages received: %llu\nBytes sent: %llu\nBytes received: %llu\n"
                      "Round trip time (ms): %u\nPacket loss (of 65536): %u\n",
                      s->messagesSent, s->messagesReceived, s->bytesSent, s->bytesReceived, s->roundTripTime, s->packetLoss);
}

void RakPeer::ApplyNetworkSimulator(double maxSendBPS, unsigned short minExtraPing, unsigned short extraPingVariance)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SimMaxSendBPS = maxSendBPS;
    m_SimMinExtraPing = minExtraPing;
    m_SimExtraPingVariance = extraPingVariance;
}

bool RakPeer::SendFrame(const unsigned char* data, size_t length, PacketReliability reliability,
                        const SystemAddress& address, bool broadcast)
{
    if (m_Host == nullptr || data == nullptr || length == 0)
        return false;
    // UNRELIABLE may arrive in any order. UNRELIABLE_SEQUENCED keeps flags at 0, for which ENet
    // discards late arrivals. Every other reliability becomes reliable, and so ordered on the
    // single channel.
    enet_uint32 flags = 0;
    if (reliability == UNRELIABLE)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability != UNRELIABLE_SEQUENCED)
        flags = ENET_PACKET_FLAG_RELIABLE;
    bool sent = false;
    for (auto& c : m_Connections)
    {
        if (c->state != Connection::kConnected)
            continue;
        // For a broadcast the address names the one peer to leave out, and an unassigned address
        // leaves nobody out. Otherwise it names the only recipient.
        if (broadcast ? c->address == address : c->address != address)
            continue;
        // Each recipient gets its own packet, one byte longer than the message for the frame kind.
        // Passing null makes ENet allocate the space without copying.
        ENetPacket* packet = enet_packet_create(nullptr, length + 1, flags);
        if (packet == nullptr)
            continue;
        packet->data[0] = kFrameData;
        std::memcpy(packet->data + 1, data, length);
        // ENet owns the packet only after a successful send; on failure it must be freed here.
        if (enet_peer_send(c->peer, 0, packet) != 0)
        {
            enet_packet_destroy(packet);
            continue;
        }
        c->stats.messagesSent++;
        c->stats.bytesSent += length;
        sent = true;
    }
    return sent;
}

bool RakPeer::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
                   const SystemAddress& systemAddress, bool broadcast)
{
    if (bitStream == nullptr)
        return false;
    return Send(reinterpret_cast<const char*>(bitStream->GetData()), (int)bitStream->GetNumberOfBytesUsed(), priority,
                reliability, orderingChannel, systemAddress, broadcast);
}

// Priority and ordering channel have no effect, since everything travels on one channel. True
// means that the message was queued and a matching peer was connected at that moment, not that it
// was delivered.
bool RakPeer::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char,
                   const SystemAddress& systemAddress, bool broadcast)
{
    if (data == nullptr || length <= 0)
        return false;
    return QueueFrame(reinterpret_cast<const unsigned char*>(data), (size_t)length, reliability, systemAddress,
                      broadcast);
}

// Takes only the outgoing mutex, so a sender never waits for a whole service round. m_Targets, the
// list of connected addresses, stands in for m_Connections, which could not be read without
// m_Mutex.
bool RakPeer::QueueFrame(const unsigned char* data, size_t length, PacketReliability reliability,
                         const SystemAddress& address, bool broadcast)
{
    {
        std::lock_guard<std::mutex> lock(m_OutgoingMutex);
        bool target = false;
        for (const SystemAddress& connected : m_Targets)
            target = target || (broadcast ? connected != address : connected == address);
        if (!target)
            return false;
        OutgoingFrame frame;
        // An offset is kept instead of a pointer because the byte buffer may move as it grows.
        // After a first message of 100 bytes, a second one of 20 gets offset 100 and the buffer
        // ends at 120.
        frame.offset = m_OutgoingBytes.size();
        frame.length = length;
        frame.reliability = reliability;
        frame.address = address;
        frame.broadcast = broadcast;
        m_OutgoingBytes.insert(m_OutgoingBytes.end(), data, data + length);
        m_Outgoing.push_back(frame);
    }
    Wake();
    return true;
}

size_t RakPeer::DrainOutgoingLocked()
{
    {
        std::lock_guard<std::mutex> lock(m_OutgoingMutex);
        // Swapping keeps the lock short: senders can queue again while the taken frames go out in
        // order. The Taken buffers are protected by m_Mutex, and clearing them keeps their memory
        // for the next swap.
        m_Outgoing.swap(m_OutgoingTaken);
        m_OutgoingBytes.swap(m_OutgoingBytesTaken);
    }
    for (const OutgoingFrame& frame : m_OutgoingTaken)
        SendFrame(m_OutgoingBytesTaken.data() + frame.offset, frame.length, frame.reliability, frame.address,
                  frame.broadcast);
    const size_t drained = m_OutgoingTaken.size();
    m_OutgoingTaken.clear();
    m_OutgoingBytesTaken.clear();
    return drained;
}

// Has to follow every change into or out of kConnected, or QueueFrame would refuse a live peer or
// accept messages for a closed one.
void RakPeer::RefreshTargetsLocked()
{
    std::lock_guard<std::mutex> lock(m_OutgoingMutex);
    m_Targets.clear();
    if (m_Host == nullptr)
        return;
    for (const auto& c : m_Connections)
        if (c->state == Connection::kConnected)
            m_Targets.push_back(c->address);
}

// Copies the data into a packet of its own, which the receiver must hand back to DeallocatePacket.
// An empty message still gets a one-byte allocation, so data is never null.
void RakPeer::Post(const unsigned char* data, size_t length, const SystemAddress& from, const RakNetGUID& guid)
{
    Packet* packet = new Packet;
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = (unsigned int)length;
    packet->bitSize = (unsigned int)length * 8;
    packet->data = new unsigned char[length == 0 ? 1 : length];
    if (length != 0)
        std::memcpy(packet->data, data, length);
    std::lock_guard<std::mutex> lock(m_IncomingMutex);
    m_Incoming.push_back(packet);
    m_IncomingCount.store(m_Incoming.size(), std::memory_order_release);
}

void RakPeer::PostId(unsigned char id, const SystemAddress& from, const RakNetGUID& guid)
{
    // A connection's outcome is posted after its state changed: whoever reads it can already send.
    RefreshTargetsLocked();
    Post(&id, 1, from, guid);
}

static bool IsRPCMessage(const Packet* p)
{
    if (p->length >= 1 && p->data[0] == ID_RPC)
        return true;
    // A timestamped call has ID_TIMESTAMP in byte 0, the time in bytes 1 to 8 and ID_RPC in byte
    // 9, hence at least 10 bytes.
    return p->length >= 10 && p->data[0] == ID_TIMESTAMP && p->data[9] == ID_RPC;
}

// Returns RPC packets unexecuted, like any other. Each packet is shown to every plug-in first, in
// the order they were attached.
Packet* RakPeer::ReceiveIgnoreRPC()
{
    Packet* p = TakeIncoming();
    // Nothing waiting: the caller runs a round itself when the service thread is not in one (what
    // has arrived is then taken without waiting for that thread to wake).
    if (p == nullptr && !m_Suspended && m_Running && m_Mutex.try_lock())
    {
        // Takes over the lock won by try_lock, so it is released at the end of this block, before
        // any plug-in runs.
        std::lock_guard<std::mutex> lock(m_Mutex, std::adopt_lock);
        ServiceLocked();
        // ServiceLoop reads this time and leaves the host alone while the caller keeps polling.
        m_CallerRound = RakNet::GetTime();
    }
    if (p == nullptr)
        p = TakeIncoming();
    if (p == nullptr)
        return nullptr;
    // Plug-ins are attached and detached on the thread that receives.
    for (PluginInterface* plugin : m_Plugins)
        plugin->OnReceive(p);
    return p;
}

Packet* RakPeer::Receive()
{
    for (;;)
    {
        // RPC packets are executed here on the receiving thread, and the loop goes on until
        // another kind of packet turns up or the queue is empty. One call may therefore run many
        // functions. A packet that fails to parse or names no registered function is dropped.
        Packet* p = ReceiveIgnoreRPC();
        if (p == nullptr || !IsRPCMessage(p))
            return p;
        HandleRPCPacket(reinterpret_cast<const char*>(p->data), (int)p->length, p->systemAddress);
        DeallocatePacket(p);
    }
}

void RakPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

void RakPeer::RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer)
{
    if (uniqueID == nullptr || functionPointer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Registering a name again replaces the earlier function.
    m_RPCs[uniqueID] = functionPointer;
}

bool RakPeer::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const SystemAddress& systemAddress, bool broadcast, RakNetTime* includedTimestamp,
                  NetworkID networkID, BitStream* replyFromTarget)
{
    return RPC(uniqueID, parameters, priority, reliability, orderingChannel, systemAddress, broadcast, includedTimestamp,
               networkID, replyFromTarget, 0, UNASSIGNED_SYSTEM_ADDRESS);
}

bool RakPeer::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority, PacketReliability reliability,
                  char, const SystemAddress& systemAddress, bool broadcast, RakNetTime* includedTimestamp,
                  NetworkID, BitStream*, unsigned char relayType, const SystemAddress& relayTarget)
{
    if (uniqueID == nullptr || uniqueID[0] == 0)
        return false;
    BitStream message;
    // The call is framed into a local stream, and QueueFrame copies the bytes, so the stream may
    // go away on return. The network ID, the reply stream and the priority are not used.
    RPCFraming::Write(message, uniqueID, parameters, includedTimestamp, relayType, relayTarget);
    return QueueFrame(message.GetData(), message.GetNumberOfBytesUsed(), reliability, systemAddress, broadcast);
}

// Returns null on success. Otherwise the text belongs to m_LastRPCError and lasts only until the
// next failed call.
const char* RakPeer::HandleRPCPacket(const char* data, int length, const SystemAddress& sender)
{
    RPCFraming::Parsed parsed;
    const char* error = RPCFraming::Parse(reinterpret_cast<const unsigned char*>(data), length > 0 ? (unsigned int)length : 0, parsed);
    if (error != nullptr)
    {
        m_LastRPCError = error;
        return m_LastRPCError.c_str();
    }
    RPCFunction function = nullptr;
    {
        // The lock covers only the look-up. The function runs without it, because it may call back
        // into this peer, and m_Mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_RPCs.find(parsed.name);
        if (it != m_RPCs.end())
            function = it->second;
    }
    if (function == nullptr)
    {
        m_LastRPCError = "Unregistered RPC function " + parsed.name;
        return m_LastRPCError.c_str();
    }
    RPCParameters parameters = RPCFraming::MakeParameters(parsed, sender, this);
    function(&parameters);
    return nullptr;
}

void RakPeer::AttachPlugin(PluginInterface* plugin)
{
    if (plugin == nullptr)
        return;
    // A plug-in is listed at most once, so it sees each packet once. Neither attaching nor
    // detaching may happen inside OnReceive, as changing the list would invalidate the loop in
    // ReceiveIgnoreRPC.
    for (PluginInterface* p : m_Plugins)
        if (p == plugin)
            return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void RakPeer::DetachPlugin(PluginInterface* plugin)
{
    for (size_t i = 0; i < m_Plugins.size(); ++i)
    {
        if (m_Plugins[i] == plugin)
        {
            m_Plugins.erase(m_Plugins.begin() + (std::ptrdiff_t)i);
            plugin->OnDetach(this);
            return;
        }
    }
}

bool RakPeer::ParseHello(const unsigned char* data, size_t length, std::string& password, RakNetGUID& guid)
{
    if (data == nullptr || length < 1 || data[0] != kFrameHello)
        return false;
    BitStream stream(data + 1, (unsigned int)(length - 1), false);
    uint16_t size = 0;
    // Checked before the password is sized or read, because the length comes from the other side.
    // For a 5-byte password the hello is 1 + 2 + 5 + 8 = 16 bytes, and after the length field 13
    // must remain for password and GUID.
    if (!stream.Read(size) || stream.GetNumberOfUnreadBits() / 8 < (unsigned int)size + 8u)
        return false;
    password.resize(size);
    if (size != 0)
        stream.Read(&password[0], size);
    return stream.Read(guid.g);
}

bool RakPeer::ParseWelcome(const unsigned char* data, size_t length, unsigned char& code, RakNetGUID& guid, SystemAddress& seen)
{
    // The exact size is one byte each for frame kind and outcome, 8 for the GUID and 6 for the
    // address.
    if (data == nullptr || length != 1 + 1 + 8 + 6 || data[0] != kFrameWelcome)
        return false;
    BitStream stream(data + 1, (unsigned int)(length - 1), false);
    return stream.Read(code) && stream.Read(guid.g) && RPCFraming::ReadAddress(stream, seen);
}

// Runs under m_Mutex within a service round. The connection is null for a peer that has just come
// in and for one whose entry was already dropped.
void RakPeer::HandleEvent(ENetEvent& event)
{
    Connection* connection = event.peer != nullptr ? static_cast<Connection*>(event.peer->data) : nullptr;
    switch (event.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
        {
            // Connect stored the pointer beforehand, so a set one means that this side opened the
            // connection.
            if (connection != nullptr)
            {
                // Our outgoing connection reached the other side's ENet: introduce ourselves.
                connection->state = Connection::kHandshaking;
                BitStream hello;
                hello.Write((unsigned char)kFrameHello);
                hello.Write((uint16_t)connection->password.size());
                hello.Write(connection->password.data(), (unsigned int)connection->password.size());
                hello.Write(m_Guid.g);
                ENetPacket* packet = enet_packet_create(hello.GetData(), hello.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
                if (packet != nullptr && enet_peer_send(event.peer, 0, packet) != 0)
                    enet_packet_destroy(packet);
                return;
            }
            // The peer is turned away before any connection object exists, so nothing needs to be
            // removed and nothing is reported.
            if (event.data != kRakPeerConnectWord)
            {
                enet_peer_disconnect_now(event.peer, 0);
                return;
            }
            std::unique_ptr<Connection> incoming(new Connection);
            incoming->peer = event.peer;
            incoming->address = ToSystemAddress(event.peer->address);
            incoming->incoming = true;
            incoming->state = Connection::kHandshaking;
            // The hello must arrive within this time; otherwise ServiceLocked drops the peer
            // without a report.
            incoming->deadline = RakNet::GetTime() + m_TimeoutMS;
            enet_peer_timeout(event.peer, ENET_PEER_TIMEOUT_LIMIT, (enet_uint32)m_TimeoutMS, (enet_uint32)m_TimeoutMS);
            event.peer->data = incoming.get();
            m_Connections.push_back(std::move(incoming));
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            const unsigned char* data = event.packet->data;
            const size_t length = event.packet->dataLength;
            if (connection != nullptr && length >= 1)
            {
                // Frames that do not fit the state or direction, such as data before the handshake
                // is done, match no branch and are simply freed below.
                if (data[0] == kFrameData && connection->state == Connection::kConnected)
                {
                    connection->stats.messagesReceived++;
                    connection->stats.bytesReceived += length - 1;
                    // An empty message is counted but not posted, since it would have no ID byte
                    // to read.
                    if (length > 1)
                        Post(data + 1, length - 1, connection->address, connection->guid);
                }
                else if (data[0] == kFrameHello && connection->incoming && connection->state == Connection::kHandshaking)
                {
                    std::string password;
                    RakNetGUID guid;
                    if (!ParseHello(data, length, password, guid))
                    {
                        connection->state = Connection::kClosing;
                        enet_peer_disconnect_later(event.peer, 0);
                    }
                    else
                    {
                        unsigned short connected = 0;
                        bool duplicate = false;
                        // Only accepted incoming peers are counted, as the limit does not cover
                        // connections we opened. The asking peer is still in kHandshaking and so
                        // does not count itself.
                        for (const auto& c : m_Connections)
                        {
                            if (c->incoming && c->state == Connection::kConnected)
                            {
                                ++connected;
                                duplicate = duplicate || c->guid == guid;
                            }
                        }
                        unsigned char code = kAcceptedCode;
                        // The order decides what a peer is told: a wrong password is reported even
                        // when the server is full. With a limit of 8 and 8 peers connected, the
                        // ninth gets ID_NO_FREE_INCOMING_CONNECTIONS.
                        if (password != m_Password)
                            code = ID_INVALID_PASSWORD;
                        else if (duplicate)
                            code = ID_ALREADY_CONNECTED;
                        else if (connected >= m_MaxIncoming)
                            code = ID_NO_FREE_INCOMING_CONNECTIONS;
                        BitStream welcome;
                        welcome.Write((unsigned char)kFrameWelcome);
                        welcome.Write(code);
                        welcome.Write(m_Guid.g);
                        // This is the client's address as seen from here, which its GetExternalID
                        // will return.
                        RPCFraming::WriteAddress(welcome, connection->address);
                        ENetPacket* packet = enet_packet_create(welcome.GetData(), welcome.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
                        if (packet != nullptr && enet_peer_send(event.peer, 0, packet) != 0)
                            enet_packet_destroy(packet);
                        if (code == kAcceptedCode)
                        {
                            // The welcome is already queued at this point, so reliable messages
                            // sent from now on follow it on the same channel and find the client
                            // connected.
                            connection->guid = guid;
                            connection->state = Connection::kConnected;
                            PostId(ID_NEW_INCOMING_CONNECTION, connection->address, guid);
                        }
                        else
                        {
                            connection->state = Connection::kClosing;
                            // Waits until the queued welcome has gone out; a plain disconnect
                            // would drop it, and the client would never learn the reason.
                            enet_peer_disconnect_later(event.peer, 0);
                        }
                    }
                }
                else if (data[0] == kFrameWelcome && !connection->incoming && connection->state == Connection::kHandshaking)
                {
                    unsigned char code = 0;
                    RakNetGUID guid;
                    SystemAddress seen;
                    if (!ParseWelcome(data, length, code, guid, seen))
                        code = ID_CONNECTION_ATTEMPT_FAILED;
                    if (code == kAcceptedCode)
                    {
                        connection->guid = guid;
                        connection->external = seen;
                        connection->state = Connection::kConnected;
                    }
                    else
                    {
                        // Set before the outcome is posted below, so the later disconnect event
                        // does not report the same attempt a second time.
                        connection->state = Connection::kClosing;
                        enet_peer_disconnect(event.peer, 0);
                    }
                    PostId(code, connection->address, guid);
                }
            }
            // A received packet belongs to us. Post has copied what it needed, so it can be freed
            // on every path.
            enet_packet_destroy(event.packet);
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            if (connection == nullptr)
                return;
            // The event's data is the value the other side gave when it disconnected. A time-out
            // does not carry our notification value and so counts as a lost connection.
            if (connection->state == Connection::kConnected)
                PostId(event.data == ID_DISCONNECTION_NOTIFICATION ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST,
                       connection->address, connection->guid);
            else if (!connection->incoming && connection->state != Connection::kClosing)
                PostId(ID_CONNECTION_ATTEMPT_FAILED, connection->address, connection->guid);
            DropConnection(connection);
            return;
        }
        default:
            return;
    }
}

Packet* RakPeer::TakeIncoming()
{
    // A packet posted while this reads zero is taken by the next poll.
    if (m_IncomingCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_IncomingMutex);
    // Checked again under the lock, since another thread may have taken the last packet after the
    // count was read.
    if (m_Incoming.empty())
        return nullptr;
    Packet* p = m_Incoming.front();
    m_Incoming.pop_front();
    m_IncomingCount.store(m_Incoming.size(), std::memory_order_release);
    return p;
}

// Split from ServiceLocked because ReceiveIgnoreRPC already holds m_Mutex when it runs a round.
void RakPeer::ServiceOnce()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ServiceLocked();
}

void RakPeer::ServiceLocked()
{
    if (m_Host == nullptr)
        return;
    // Comes before the servicing, so messages queued until now leave in this same round.
    DrainOutgoingLocked();
    ENetEvent event;
    RakPeer* const serviced = t_ServicedPeer;
    t_ServicedPeer = this;
    // A zero wait takes only what is already there. The limit of 4096 events keeps a steady stream
    // of traffic from holding m_Mutex without end and from starving the deadline check below.
    for (int guard = 0; guard < 4096 && enet_host_service(m_Host, &event, 0) > 0; ++guard)
        HandleEvent(event);
    t_ServicedPeer = serviced;
    // Attempts that did not finish in their time fail; handshakes that never came are dropped.
    const RakNetTime now = RakNet::GetTime();
    for (size_t i = 0; i < m_Connections.size();)
    {
        Connection* c = m_Connections[i].get();
        const bool pending = c->state == Connection::kConnecting || c->state == Connection::kHandshaking;
        if (pending && now >= c->deadline)
        {
            // The reset below raises no disconnect event, so the failure must be reported here,
            // while the connection still exists.
            if (!c->incoming)
                PostId(ID_CONNECTION_ATTEMPT_FAILED, c->address, c->guid);
            enet_peer_reset(c->peer);
            DropConnection(c);
            // Dropping moved the next entry into this slot, so the index stays where it is.
            continue;
        }
        ++i;
    }
    // Sends at once what the events above queued, such as hellos and welcomes, instead of leaving
    // it for the next round.
    enet_host_flush(m_Host);
}

void RakPeer::Wake()
{
    // One wake-up per service round is enough: the round sends whatever was queued by then.
    if (m_WakeFd >= 0 && !m_WakePending.exchange(true))
    {
        const uint64_t one = 1;
        const ssize_t written = write(m_WakeFd, &one, sizeof(one));
        (void)written;
    }
}

void RakPeer::ServiceLoop(int socket)
{
    while (m_Running)
    {
        // While the caller runs rounds itself (it polls for packets), this thread stands aside: two
        // threads taking turns at the host would each wait for the other.
        if (m_Suspended || RakNet::GetTime() - m_CallerRound.load() < 2)
        {
            RakSleep(1);
            continue;
        }
        ServiceOnce();
        // Until a datagram comes, a send asks for the next round, or a millisecond has passed (ENet's
        // resends, pings and time-outs, and the handshake deadlines, run in the rounds).
        pollfd waits[2] = {{socket, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        const int ready = poll(waits, m_WakeFd >= 0 ? 2 : 1, 1);
        if (ready > 0 && m_WakeFd >= 0 && (waits[1].revents & POLLIN) != 0)
        {
            uint64_t count = 0;
            // Reading sets the eventfd counter back to zero; left unread, it would make every
            // later poll return immediately.
            const ssize_t got = read(m_WakeFd, &count, sizeof(count));
            (void)got;
        }
        // Cleared before the next round drains the queue. A sender that still found the flag set
        // had already queued its frame, so that round picks it up, and a later sender writes a new
        // wake-up.
        m_WakePending = false;
    }
}

RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    return new RakPeer;
}

void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    // Deleting ends in Shutdown(0), which does not wait for anything. To let queued messages and
    // notices get through, call Shutdown with a blockDuration first.
    delete peer;
}
