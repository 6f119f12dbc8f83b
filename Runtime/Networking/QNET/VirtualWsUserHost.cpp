/*
 * Runs a WebSocket server on libwebsockets and passes its traffic between a main thread and a
 * reactor thread through two event buses. Send and Disconnect push events that Update pops on the
 * reactor thread, queues per connection and writes when the library reports the socket writable.
 * The other way, Update reads the sockets itself, gathers each message in a pooled buffer and
 * pushes an event that PopData hands to the caller. Both threads share each connection's atomic
 * state: the reactor thread sets ConnectPending and DisconnectPending, and PopData turns them into
 * Connected and Free. Init has to succeed first, since it makes the connection records and opens
 * the library.
 */
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETLog.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/WebSocketsLibrary.h"

#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace QNET
{
const char* const VirtualWsUserHost::kProtocolName = "orvelgame";
// The zero belongs to the payload: sizeof(kPing) bytes go out, so a ping carries 5 bytes.
const uint8_t VirtualWsUserHost::kPing[5] = {'p', 'i', 'n', 'g', 0};

namespace
{
int OrvelGameCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length)
{
    return VirtualWsUserHost::callback_orvel_game(wsi, (int)reason, user, in, length);
}


/// The library's own error lines go into the engine's log (as errors, its
/// level being errors only), not to standard error.
void EmitLibraryLog(int, const char* line)
{
    std::string text = line != nullptr ? line : "";
    // Strips the trailing line breaks first, so that a line holding nothing else ends up empty and
    // is not logged.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        LogError("libwebsockets: %s", text.c_str());
}

/// The library, once a host's Init opened it: every call below comes after one.
const WebSocketsLibrary& Lws()
{
    return *GetWebSocketsLibrary();
}

// The reads of one connection in one update at most, so that a client that
// keeps sending does not hold the others up.
const int kReadsPerUpdate = 4;
// With kReadsPerUpdate at 4, one connection can take in at most 4 * 65536 = 262144 bytes per
// update.
const size_t kReadBufferSize = 65536;
// The status of the close frame that answers a client's close without one.
const uint16_t kNormalClosure = 1000;

/// Where a connection's frames go: data to the host's receive step, pings
/// answered on the next writable turn, pongs to the ping timer, a close to
/// the close frame that answers it.
class ConnectionFrames : public WsFrameReader::Sink
{
public:
    // Holds only references, so it must not outlive the host or the connection; ReadFrames makes
    // one on its stack for each call.
    ConnectionFrames(VirtualWsUserHost& host, WsConnection& connection) : m_Host(host), m_Connection(connection) {}
    void Data(const uint8_t* data, size_t length, bool final, uint64_t remaining) override
    {
        m_Host.OnReceivePiece(&m_Connection, data, length, final, (size_t)remaining);
    }
    // Only notes the answer; OnWritable sends it. A second ping that comes before that overwrites
    // the first, so only the latest is answered, which the WebSocket protocol allows. The payload
    // is cut to the size of m_Pong, so the copy stays inside it.
    void Ping(const uint8_t* payload, size_t length) override
    {
        m_Connection.m_PongDue = true;
        m_Connection.m_PongLength = (uint8_t)std::min(length, sizeof(m_Connection.m_Pong));
        if (m_Connection.m_PongLength != 0)
            std::memcpy(m_Connection.m_Pong, payload, m_Connection.m_PongLength);
    }
    void Pong() override { m_Host.OnPong(&m_Connection); }
    // The status is the first two payload bytes, high byte first: 0x03 0xE9 gives 1001. A payload
    // shorter than two bytes carries none and gives 1000.
    void Close(const uint8_t* payload, size_t length) override
    {
        // Answered with the client's own status, as the close handshake has it.
        m_Status = length >= 2 ? (uint16_t)((payload[0] << 8) | payload[1]) : kNormalClosure;
    }
    // Read by ReadFrames once the reader says it is closed, then passed to FailConnection.
    uint16_t m_Status = 0;

private:
    VirtualWsUserHost& m_Host;
    WsConnection& m_Connection;
};
} // namespace

// ---- free ids ----

WsConnectionIdHolder::WsConnectionIdHolder(uint16_t connections) : m_Ring(std::max<uint16_t>(connections, 1))
{
    // Id 0 is left out because GetId returns 0 for an empty ring. With 4 connections the ids 1, 2
    // and 3 go into a ring of 4 places; with 0 or 1 connections there is no id to give.
    for (uint16_t id = 1; id < connections; ++id)
        ReturnId(id);
}

// Takes ids on the reactor thread while ReturnId adds them on the main thread: one reader and one
// writer, which is why no lock is used. Head and tail are running counts, and only the place in
// the ring is wrapped. The acquire on the tail pairs with the release in ReturnId, so the id
// written before it is visible here.
uint16_t WsConnectionIdHolder::GetId()
{
    const uint32_t head = m_Head.load(std::memory_order_relaxed);
    if (head == m_Tail.load(std::memory_order_acquire))
        return 0;
    const uint16_t id = m_Ring[head % m_Ring.size()];
    // Released only after the id has been read, because ReturnId may reuse the place as soon as it
    // sees the new head.
    m_Head.store(head + 1, std::memory_order_release);
    return id;
}

void WsConnectionIdHolder::ReturnId(uint16_t id)
{
    const uint32_t tail = m_Tail.load(std::memory_order_relaxed);
    // Never more ids than the ring holds: each id is given back once.
    if (tail - m_Head.load(std::memory_order_acquire) >= m_Ring.size())
        return;
    m_Ring[tail % m_Ring.size()] = id;
    // Published after the id is stored; the other order would let GetId read a place that is not
    // filled yet.
    m_Tail.store(tail + 1, std::memory_order_release);
}

// ---- ping wheel ----

WsTimer::WsTimer(uint32_t pingTimeout, uint32_t disconnectTimeout)
    : m_Tick(std::max<uint32_t>(pingTimeout / 2, 1)), m_NextTick(GetCurrentTimeStamp())
{
    // One slot per tick, and one more so that a timeout equal to the disconnect timeout still
    // fits. A ping timeout of 500 and a disconnect timeout of 2000 give a tick of 250 and 2000 /
    // 250 + 1 = 9 slots, so the largest offset is 8.
    m_Slots.assign(disconnectTimeout / m_Tick + 1, nullptr);
}

WsTimer::~WsTimer() { Clear(); }

// Takes the connection out of its neighbours' links but does not touch the slot's head pointer.
// Remove moves the head before calling this; HandleTimers may call it directly because Expired has
// already detached the list from its slot.
void WsTimer::Unlink(WsConnection* connection)
{
    if (connection->m_TimerSlot < 0)
        return;
    if (connection->m_TimerPrev != nullptr)
        connection->m_TimerPrev->m_TimerNext = connection->m_TimerNext;
    if (connection->m_TimerNext != nullptr)
        connection->m_TimerNext->m_TimerPrev = connection->m_TimerPrev;
    connection->m_TimerNext = nullptr;
    connection->m_TimerPrev = nullptr;
    connection->m_TimerSlot = -1;
}

// Puts the connection in the slot that comes up after the timeout, moving it if it is already in
// the wheel, so a repeated call restarts the wait. With a tick of 250, a timeout of 500 gives
// offset 2 and, on a wheel that is up to date, expires about 500 to 750 later.
bool WsTimer::Add(WsConnection* connection, uint32_t timeout)
{
    const uint32_t offset = std::max<uint32_t>(timeout / m_Tick, 1);
    // An offset of the full slot count would wrap round to the current slot and expire on the next
    // tick, so it is refused. The connection then leaves the wheel altogether, even if it had a
    // place before.
    if (offset >= m_Slots.size())
    {
        printf_console("Requested timeout for ping is to big: {%d}\n", (int)timeout);
        Remove(connection);
        return false;
    }
    // A slot is a list with a head pointer; the head's previous link is null.
    Remove(connection);
    const uint32_t slot = (m_Current + offset) % (uint32_t)m_Slots.size();
    WsConnection*& head = m_Slots[slot];
    connection->m_TimerNext = head;
    connection->m_TimerPrev = nullptr;
    if (head != nullptr)
        head->m_TimerPrev = connection;
    head = connection;
    connection->m_TimerSlot = (int)slot;
    return true;
}

// A slot of -1 marks a connection that is in no list, so removing it twice does nothing.
void WsTimer::Remove(WsConnection* connection)
{
    if (connection->m_TimerSlot < 0)
        return;
    WsConnection*& head = m_Slots[(size_t)connection->m_TimerSlot];
    if (head == connection)
        head = connection->m_TimerNext;
    Unlink(connection);
}

// Hands over the whole list of one slot and moves the wheel on by one tick. The caller owns the
// list and has to unlink each entry, since they still carry their links and slot number. Null
// means that no tick is due or that the due slot was empty.
WsConnection* WsTimer::Expired(uint32_t now)
{
    if (!QnetGtrThen32(now, m_NextTick))
        return nullptr;
    WsConnection* list = m_Slots[m_Current];
    m_Slots[m_Current] = nullptr;
    m_Current = (m_Current + 1) % (uint32_t)m_Slots.size();
    // Advances by one tick and not to the current time, so after a late update the following calls
    // work through the missed slots one at a time.
    m_NextTick += m_Tick;
    return list;
}

void WsTimer::Clear()
{
    for (WsConnection*& head : m_Slots)
    {
        while (head != nullptr)
        {
            // The next link is saved first because Unlink clears it.
            WsConnection* next = head->m_TimerNext;
            Unlink(head);
            head = next;
        }
    }
}

// ---- the host ----

VirtualWsUserHost::VirtualWsUserHost(const HostTopology& topology, CommunicationBuses& buses, uint16_t maxPacketSize)
    : m_Buses(buses), m_MaxPacketSize(maxPacketSize), m_ConnectionCount(topology.m_MaxDefaultConnections),
      m_PingTimeout(topology.m_DefaultConfig.PingTimeout), m_DisconnectTimeout(topology.m_DefaultConfig.DisconnectTimeout),
      m_SentPoolSize(topology.m_SentMessagePoolSize), m_FreeIds(topology.m_MaxDefaultConnections),
      m_Timer(topology.m_DefaultConfig.PingTimeout, topology.m_DefaultConfig.DisconnectTimeout),
      m_ReceivedEventBus("ReceivedEventBus", topology.m_ReceivedPoolSize, sizeof(UserMessageEvent), 0),
      m_SentEventBus("SentEventBus", topology.m_SentMessagePoolSize, sizeof(UserMessageEvent), 0)
{
    m_Removed.Create();
    m_SpareIds.reserve(m_ConnectionCount);
    // Serves frames that have no header room of their own: pongs, pings and the longest messages.
    // It is sized for the largest of them plus the LWS_PRE bytes the library needs in front.
    m_WriteBuffer.resize(LWS_PRE + std::max<size_t>(m_MaxPacketSize, sizeof(WsConnection::m_Pong)));
    m_ReadBuffer.resize(kReadBufferSize);
}

VirtualWsUserHost::~VirtualWsUserHost()
{
    // The library closes what is open as it goes: its callbacks touch nothing then.
    m_Destroying = true;
    // The lists are taken apart while the connection records they link still exist.
    m_Timer.Clear();
    if (m_Context != nullptr)
        Lws().context_destroy(m_Context);
    m_Context = nullptr;
    for (std::unique_ptr<WsConnection>& connection : m_Connections)
    {
        if (connection)
        {
            // What the connections and the buses still hold goes back to the pools before the
            // records are cleared; the message buffers belong to m_Buses, which is only referenced
            // here.
            DropOutgoing(*connection);
            ReleaseGather(*connection);
        }
    }
    if (m_CurrentEvent != nullptr)
        ReleaseReceived(m_CurrentEvent);
    m_CurrentEvent = nullptr;
    while (UserMessageEvent* event = m_ReceivedEventBus.Pop())
        ReleaseReceived(event);
    while (UserMessageEvent* event = m_SentEventBus.Pop())
        ReleaseSent(event);
    m_Connections.clear();
    m_Removed.Destroy();
}

bool VirtualWsUserHost::Init(const char* address, uint16_t port)
{
    m_Connections.resize(m_ConnectionCount);
    // A record is made for id 0 as well, so that an id can index the table directly, although 0 is
    // not given to a client.
    for (uint16_t id = 0; id < m_ConnectionCount; ++id)
    {
        m_Connections[id].reset(new WsConnection());
        m_Connections[id]->m_ConnectionId = id;
    }
    const char* libraryError = nullptr;
    if (GetWebSocketsLibrary(&libraryError) == nullptr)
    {
        LogError("%s: the WebSocket host does not start", libraryError);
        return false;
    }
    Lws().set_log_level(LLL_ERR, &EmitLibraryLog);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = port;
    info.iface = address != nullptr && address[0] != '\0' ? address : nullptr;
    // One protocol, served by the host's callback with a pointer to the connection record as
    // per-connection data, then the terminating entry. A frame leaves in one send as far as the
    // socket takes it (the library's default cuts every send to its 4 KiB receive buffer, and
    // sends the rest one piece per writable turn).
    m_Protocols.reset(new lws_protocols[2]);
    // The third value makes the library reserve room for one pointer per connection;
    // callback_orvel_game receives its address as user and keeps the WsConnection pointer there.
    m_Protocols[0] = {kProtocolName, &OrvelGameCallback, sizeof(WsConnection*), 0, 0, nullptr,
                      (size_t)m_MaxPacketSize + LWS_PRE};
    m_Protocols[1] = {nullptr, nullptr, 0, 0, 0, nullptr, 0};
    info.protocols = m_Protocols.get();
    info.gid = -1;
    info.uid = -1;
    // callback_orvel_game gets the host back from the context through this pointer.
    info.user = this;
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    m_Context = Lws().create_context(&info);
    // Port 0 asks the system for a free port: the host listens there and
    // says where (the library's default server is its only one).
    lws_vhost* server = m_Context != nullptr ? Lws().get_vhost_by_name(m_Context, "default") : nullptr;
    const int listening = server != nullptr ? Lws().get_vhost_listen_port(server) : 0;
    if (m_Context == nullptr || listening <= 0 || listening > 65535)
    {
        if (m_Context != nullptr)
            Lws().context_destroy(m_Context);
        m_Context = nullptr;
        LogError("libwebsocket init failed");
        return false;
    }
    m_ListenPort = (uint16_t)listening;
    if (port == 0)
        LogPlain("web socket server listens on port %d", (int)m_ListenPort);
    return true;
}

// Can be called with any id: one outside the table, or any id before Init has made the records,
// reads as Free.
uint32_t VirtualWsUserHost::GetConnectionState(uint16_t connectionId) const
{
    return connectionId < m_Connections.size() && m_Connections[connectionId]
               ? m_Connections[connectionId]->m_State.load(std::memory_order_seq_cst)
               : ConnectionState::Free;
}

// ---- main thread ----

bool VirtualWsUserHost::Send(uint16_t connectionId, uint8_t channelId, const uint8_t* data, uint16_t length,
                             NetworkError& error)
{
    // Only the id and the length are checked here, not the state. Update drops the message if the
    // connection is not Connected when the event is popped, so true means queued, not sent.
    error = NetworkError::Ok;
    if (connectionId == 0 || connectionId >= m_Connections.size())
    {
        error = NetworkError::WrongConnection;
        return false;
    }
    // A frame holds the channel byte and the message, as a received one
    // does: every message a receive can deliver (up to MaxPacketSize - 1
    // bytes) can be sent back. The library's pre-padding is added at the write.
    if ((uint32_t)length + 1 > m_MaxPacketSize)
    {
        error = NetworkError::MessageTooLong;
        return false;
    }
    UserMessageEvent* event = m_SentEventBus.Allocate();
    if (event == nullptr)
    {
        error = NetworkError::NoResources;
        return false;
    }
    QnetMemoryBuffer* buffer = m_Buses.m_SentMessagesBus.Allocate();
    if (buffer == nullptr)
    {
        // Given back with Release and not ConsumerRelease, because the event was never pushed and
        // is still on the producing side.
        m_SentEventBus.Release(event);
        error = NetworkError::NoResources;
        return false;
    }
    // The frame is written from the buffer itself when the library's header room fits before it;
    // the few longest messages leave no such room and are copied at the write.
    const uint32_t room = (uint32_t)length + 1 + LWS_PRE <= m_Buses.m_SentMessagesBus.DataCapacity() ? LWS_PRE : 0;
    uint8_t* frame = buffer->Data() + room;
    frame[0] = channelId;
    if (length != 0)
        std::memcpy(frame + 1, data, length);
    buffer->m_Length = (uint16_t)(room + 1 + length);
    event->m_Buffer = buffer;
    event->m_Payload = frame;
    event->m_Length = (uint16_t)(length + 1);
    event->m_HostId = m_HostId;
    event->m_ConnectionId = connectionId;
    event->m_ChannelId = channelId;
    m_SentEventBus.Push(event);
    return true;
}

// Works only on a connection in state Connected, so one whose ConnectEvent has not been popped yet
// gives WrongOperation. Messages still waiting to be written are thrown away: Update releases
// those left on the bus and drops those already queued on the connection.
bool VirtualWsUserHost::Disconnect(uint16_t connectionId, NetworkError& error)
{
    error = NetworkError::Ok;
    if (connectionId == 0 || connectionId >= m_Connections.size())
    {
        error = NetworkError::WrongConnection;
        return false;
    }
    WsConnection& connection = *m_Connections[connectionId];
    if (connection.m_State.load(std::memory_order_seq_cst) != ConnectionState::Connected)
    {
        error = NetworkError::WrongOperation;
        return false;
    }
    // Allocated before the state changes, so that running out of events leaves the connection
    // Connected and the call can be repeated.
    UserMessageEvent* event = m_SentEventBus.Allocate();
    if (event == nullptr)
    {
        error = NetworkError::NoResources;
        return false;
    }
    event->m_HostId = m_HostId;
    event->m_ConnectionId = connectionId;
    event->m_ChannelId = 0;
    // Set before the push, because Update acts on the event only if it finds DisconnectRequested.
    connection.m_State.exchange(ConnectionState::DisconnectRequested, std::memory_order_seq_cst);
    m_SentEventBus.Push(event);
    return true;
}

void VirtualWsUserHost::ReleaseReceived(UserMessageEvent* event)
{
    // The buffer goes back first, since the event holds the pointer to it.
    if (event->m_Buffer != nullptr)
        m_Buses.m_ReceivedMessagesBus.ConsumerRelease(event->m_Buffer);
    m_ReceivedEventBus.ConsumerRelease(event);
}

// Returns one event per call, and the caller's buffer decides whether a message is consumed. One
// that does not fit stays in m_CurrentEvent, with its size in receivedSize, and the next call
// offers it again before popping anything newer.
NetworkEventType VirtualWsUserHost::PopData(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer,
                                            uint16_t bufferSize, uint16_t& receivedSize, NetworkError& error)
{
    error = NetworkError::Ok;
    receivedSize = 0;
    if (buffer == nullptr)
        bufferSize = 0;
    UserMessageEvent* event = m_CurrentEvent;
    if (event == nullptr)
    {
        event = m_ReceivedEventBus.Pop();
        if (event == nullptr)
            return NetworkEventType::Nothing;
        // An event without a buffer reports a change of connection, and the connection's state
        // tells which one. If a client comes and goes before either event is popped, the first
        // gives DisconnectEvent and the second finds Free and gives Nothing.
        if (event->m_Buffer == nullptr)
        {
            connectionId = event->m_ConnectionId;
            channelId = 0;
            NetworkEventType result = NetworkEventType::Nothing;
            WsConnection& connection = *m_Connections[event->m_ConnectionId];
            const uint32_t state = connection.m_State.load(std::memory_order_seq_cst);
            if (state == ConnectionState::DisconnectPending)
            {
                // The state becomes Free before the id is returned, because the reactor thread may
                // take the id and set ConnectPending at once; a later store of Free would
                // overwrite that.
                connection.m_State.exchange(ConnectionState::Free, std::memory_order_seq_cst);
                m_FreeIds.ReturnId(connection.m_ConnectionId);
                result = NetworkEventType::DisconnectEvent;
            }
            else if (state == ConnectionState::ConnectPending)
            {
                connection.m_State.exchange(ConnectionState::Connected, std::memory_order_seq_cst);
                result = NetworkEventType::ConnectEvent;
            }
            ReleaseReceived(event);
            return result;
        }
    }
    receivedSize = event->m_Length;
    if (event->m_Length > bufferSize)
    {
        // Kept for a call with a larger buffer.
        m_CurrentEvent = event;
        error = NetworkError::MessageTooLong;
        return NetworkEventType::DataEvent;
    }
    m_CurrentEvent = nullptr;
    if (event->m_Length != 0)
        std::memcpy(buffer, event->m_Payload, event->m_Length);
    connectionId = event->m_ConnectionId;
    channelId = event->m_ChannelId;
    ReleaseReceived(event);
    return NetworkEventType::DataEvent;
}

void VirtualWsUserHost::WaitForRemoving()
{
    RequestRemoval();
    m_Removed.WaitForSignal();
}

// ---- reactor thread ----

void VirtualWsUserHost::ReleaseSent(UserMessageEvent* event)
{
    if (event->m_Buffer != nullptr)
        m_Buses.m_SentMessagesBus.ConsumerRelease(event->m_Buffer);
    m_SentEventBus.ConsumerRelease(event);
}

// Also clears the owed ping and pong, so OnEstablished finds an empty queue and no due ping when
// the record is used again.
void VirtualWsUserHost::DropOutgoing(WsConnection& connection)
{
    UserMessageEvent* event = connection.m_OutFirst;
    while (event != nullptr)
    {
        // Queued events are chained through m_TimerLink. The cast from link to event holds only
        // while m_TimerLink is at the start of UserMessageEvent.
        UserMessageEvent* next = reinterpret_cast<UserMessageEvent*>(event->m_TimerLink.m_Next);
        event->m_TimerLink.m_Next = nullptr;
        ReleaseSent(event);
        event = next;
    }
    connection.m_OutFirst = nullptr;
    connection.m_OutLast = nullptr;
    connection.m_PingDue = false;
    connection.m_PongDue = false;
}

void VirtualWsUserHost::ReleaseGather(WsConnection& connection)
{
    // Uses Release because a buffer still being gathered was allocated on this thread and never
    // pushed. Once OnReceivePiece has moved it into an event, m_Gather is null and this leaves it
    // alone.
    if (connection.m_Gather != nullptr)
        m_Buses.m_ReceivedMessagesBus.Release(connection.m_Gather);
    connection.m_Gather = nullptr;
    connection.m_GatherLength = 0;
    connection.m_GatherTooLong = false;
}

// Does not close inside the call: the library does it from its own service loop and then reports
// LWS_CALLBACK_CLOSED, which leads to OnClosed. Callers can therefore go on using the connection
// record until they return.
void VirtualWsUserHost::CloseNow(WsConnection& connection)
{
    if (connection.m_Wsi != nullptr)
        Lws().set_timeout(connection.m_Wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
}

// Ids given back on this thread are used first. They wait in m_SpareIds and not in m_FreeIds
// because that ring allows one writer, which is the main thread in PopData.
uint16_t VirtualWsUserHost::TakeId()
{
    if (!m_SpareIds.empty())
    {
        const uint16_t id = m_SpareIds.front();
        m_SpareIds.erase(m_SpareIds.begin());
        return id;
    }
    return m_FreeIds.GetId();
}

void VirtualWsUserHost::FreeId(uint16_t id) { m_SpareIds.push_back(id); }

// Carries only the id; PopData works out from the state whether it means a connect or a
// disconnect. On false nothing was pushed, and the caller has to take back the id itself.
bool VirtualWsUserHost::PushConnectionEvent(WsConnection& connection)
{
    UserMessageEvent* event = m_ReceivedEventBus.Allocate();
    if (event == nullptr)
        return false;
    event->m_HostId = m_HostId;
    event->m_ConnectionId = connection.m_ConnectionId;
    event->m_ChannelId = 0;
    m_ReceivedEventBus.Push(event);
    return true;
}

// One turn of the reactor thread. The service call runs the library's callbacks, then sockets are
// read, then the main thread's requests are taken over, and timers come last, so that data read in
// this turn counts before a connection is judged silent.
void VirtualWsUserHost::Update()
{
    if (m_Context != nullptr)
    {
        // The library's service call would wait for network work whatever its
        // timeout: cancelling first makes it return after what is pending.
        Lws().cancel_service(m_Context);
        Lws().service(m_Context, 0);
    }
    ReadConnections();
    // Bounds the loop, so that a main thread that keeps sending cannot hold this one here. A pool
    // of 128 allows 127 events per update; a pool of 0 allows none, where a plain subtraction
    // would wrap to a huge count.
    const uint32_t limit = m_SentPoolSize > 0 ? m_SentPoolSize - 1u : 0u;
    for (uint32_t taken = 0; taken < limit; ++taken)
    {
        UserMessageEvent* event = m_SentEventBus.Pop();
        if (event == nullptr)
            break;
        WsConnection* connection = GetConnection(event->m_ConnectionId);
        const uint32_t state =
            connection != nullptr ? connection->m_State.load(std::memory_order_seq_cst) : ConnectionState::Free;
        if (connection != nullptr && state == ConnectionState::DisconnectRequested && event->m_Buffer == nullptr)
        {
            DropOutgoing(*connection);
            CloseNow(*connection);
            ReleaseSent(event);
        }
        else if (connection != nullptr && state == ConnectionState::Connected && event->m_Buffer != nullptr)
        {
            event->m_TimerLink.m_Next = nullptr;
            if (connection->m_OutLast != nullptr)
                connection->m_OutLast->m_TimerLink.m_Next = &event->m_TimerLink;
            else
                connection->m_OutFirst = event;
            connection->m_OutLast = event;
            if (connection->m_Wsi != nullptr)
                Lws().callback_on_writable(connection->m_Wsi);
        }
        else
            ReleaseSent(event);
    }
    HandleTimers();
}

void VirtualWsUserHost::HandleTimers()
{
    const uint32_t now = GetCurrentTimeStamp();
    while (WsConnection* list = m_Timer.Expired(now))
    {
        while (list != nullptr)
        {
            WsConnection* connection = list;
            // Read before Unlink, which clears it, and before AddPingTimer, which links the
            // connection into another slot.
            list = connection->m_TimerNext;
            WsTimer::Unlink(connection);
            // With a disconnect timeout of 2000, a connection last heard from at 10000 is given up
            // by the first check after 12000. Checks happen only when its slot comes up, so it may
            // live somewhat longer.
            if (QnetGtrThen32(now, connection->m_LastReceived + m_DisconnectTimeout))
            {
                connection->m_State.exchange(ConnectionState::DisconnectRequested, std::memory_order_seq_cst);
                DropOutgoing(*connection);
                CloseNow(*connection);
                // Left out of the wheel on purpose: its closing is already under way, and another
                // turn would queue a ping for it.
                continue;
            }
            connection->m_PingDue = true;
            if (connection->m_Wsi != nullptr)
                Lws().callback_on_writable(connection->m_Wsi);
            AddPingTimer(connection, m_PingTimeout);
        }
    }
}

void VirtualWsUserHost::AddPingTimer(WsConnection* connection, uint32_t timeout) { m_Timer.Add(connection, timeout); }

// Takes an id and fills its record for a new client. Null means that no id or no event was free;
// callback_orvel_game then returns -1 and the library closes the socket.
WsConnection* VirtualWsUserHost::OnEstablished(lws* wsi)
{
    const uint16_t id = TakeId();
    if (id == 0)
        return nullptr;
    WsConnection& connection = *m_Connections[id];
    connection.m_Wsi = wsi;
    // Stays -1 until callback_orvel_game has stopped the library's own reading, and
    // ReadConnections skips the connection as long as it does.
    connection.m_Descriptor = -1;
    connection.m_Reader.Reset();
    connection.m_PongDue = false;
    connection.m_CloseStatus = 0;
    connection.m_LastReceived = GetCurrentTimeStamp();
    // Set before the event is pushed, because PopData can run at once on the other thread and
    // reads the meaning of the event from the state.
    connection.m_State.exchange(ConnectionState::ConnectPending, std::memory_order_seq_cst);
    if (!PushConnectionEvent(connection))
    {
        connection.m_Wsi = nullptr;
        connection.m_State.exchange(ConnectionState::Free, std::memory_order_seq_cst);
        FreeId(id);
        return nullptr;
    }
    AddPingTimer(&connection, m_PingTimeout);
    return &connection;
}

// Reached from the library's closed callback and from OnWritable, where the -1 makes the library
// close the socket. A connection that is already Free or DisconnectPending is left as it is, so
// its resources and its event are not handled twice.
int VirtualWsUserHost::OnClosed(WsConnection* connection)
{
    if (connection == nullptr)
        return -1;
    const uint32_t state = connection->m_State.load(std::memory_order_seq_cst);
    if (state == ConnectionState::Free || state == ConnectionState::DisconnectPending)
        return 0;
    m_Timer.Remove(connection);
    DropOutgoing(*connection);
    ReleaseGather(*connection);
    connection->m_Wsi = nullptr;
    connection->m_Descriptor = -1;
    if (!PushConnectionEvent(*connection))
    {
        printf_console("No free events for disconnection events\n");
        connection->m_State.exchange(ConnectionState::Free, std::memory_order_seq_cst);
        // Without an event PopData would not hear of the closing and could not return the id, so
        // it is taken back here for the next client.
        FreeId(connection->m_ConnectionId);
        return -1;
    }
    connection->m_State.exchange(ConnectionState::DisconnectPending, std::memory_order_seq_cst);
    return -1;
}

// Gathers the pieces of one message, across reads and frames, until the final one, and then pushes
// it as an event. The first byte of a message is its channel. A message that is too long is still
// followed to its end, so that the next one starts with clean counters.
void VirtualWsUserHost::OnReceivePiece(WsConnection* connection, const uint8_t* data, size_t length, bool final,
                                       size_t remaining)
{
    const uint32_t state = connection->m_State.load(std::memory_order_seq_cst);
    if (state != ConnectionState::ConnectPending && state != ConnectionState::Connected)
    {
        ReleaseGather(*connection);
        return;
    }
    connection->m_LastReceived = GetCurrentTimeStamp();
    AddPingTimer(connection, m_PingTimeout);
    // The frame's header announced what is still to come of it: a frame
    // that cannot fit a buffer is known too long before any of it is kept.
    if (!connection->m_GatherTooLong &&
        (uint64_t)connection->m_GatherLength + length + remaining > (uint64_t)m_MaxPacketSize)
    {
        const uint32_t kept = connection->m_GatherLength;
        ReleaseGather(*connection);
        connection->m_GatherLength = kept;  // counted on for the line that drops it
        connection->m_GatherTooLong = true;
    }
    if (length != 0 && !connection->m_GatherTooLong)
    {
        if (connection->m_Gather == nullptr)
            connection->m_Gather = m_Buses.m_ReceivedMessagesBus.Allocate();
        QnetMemoryBuffer* gather = connection->m_Gather;
        // An empty pool is treated like a message that does not fit: the rest is counted but not
        // stored, and the message is dropped at its end.
        if (gather == nullptr || connection->m_GatherLength + length > gather->m_Capacity)
            connection->m_GatherTooLong = true;
        else
        {
            std::memcpy(gather->Data() + connection->m_GatherLength, data, length);
            connection->m_GatherLength += (uint32_t)length;
        }
    }
    // Counts the pieces that are not stored, including one refused just above, for the log line.
    // The sum stops at 0xFFFFFFFF instead of wrapping.
    if (length != 0 && connection->m_GatherTooLong)
        connection->m_GatherLength += (uint32_t)std::min<size_t>(length, 0xFFFFFFFFu - connection->m_GatherLength);
    if (!final)
        return;
    const uint32_t total = connection->m_GatherLength;
    if (connection->m_GatherTooLong)
    {
        printf_console("WebSocket frame of connection {%d} dropped: {%u} bytes do not fit a buffer of {%u}\n",
                       (int)connection->m_ConnectionId, total, (unsigned)m_MaxPacketSize);
        ReleaseGather(*connection);
        return;
    }
    // A message without any byte has no channel, and total - 1 below would wrap to 65535. One byte
    // is enough: it arrives as a DataEvent of size 0.
    if (total == 0)
    {
        ReleaseGather(*connection);
        return;
    }
    UserMessageEvent* event = m_ReceivedEventBus.Allocate();
    if (event == nullptr)
    {
        printf_console("No free events for incoming message\n");
        ReleaseGather(*connection);
        return;
    }
    QnetMemoryBuffer* buffer = connection->m_Gather;
    // The buffer now belongs to the event, and PopData releases it through ReleaseReceived. The
    // connection has to let go of it here, or the next message would be written into the same
    // memory.
    connection->m_Gather = nullptr;
    connection->m_GatherLength = 0;
    // Fits 16 bits, because total was held to m_MaxPacketSize, itself a uint16_t.
    buffer->m_Length = (uint16_t)total;
    event->m_Buffer = buffer;
    // A frame of 5 bytes starting with 2 becomes channel 2 with a message of 4 bytes.
    event->m_Payload = buffer->Data() + 1;
    event->m_Length = (uint16_t)(total - 1);
    event->m_HostId = m_HostId;
    event->m_ConnectionId = connection->m_ConnectionId;
    event->m_ChannelId = buffer->Data()[0];
    m_ReceivedEventBus.Push(event);
}

void VirtualWsUserHost::OnPong(WsConnection* connection)
{
    connection->m_LastReceived = GetCurrentTimeStamp();
    AddPingTimer(connection, m_PingTimeout);
}

// Returns 0 to go on and -1 to have the library close the connection. roomBefore promises LWS_PRE
// writable bytes in front of the payload; without it the payload is copied into m_WriteBuffer,
// which kPing needs in any case, being constant.
int VirtualWsUserHost::WriteFrame(WsConnection& connection, uint8_t* payload, size_t length, int protocol,
                                  bool roomBefore)
{
    if (connection.m_Wsi == nullptr)
        return 0;
    // The library writes its frame header into the bytes before the payload.
    uint8_t* frame = payload;
    if (!roomBefore)
    {
        if (length > m_WriteBuffer.size() - LWS_PRE)
            return -1;
        frame = m_WriteBuffer.data() + LWS_PRE;
        std::memcpy(frame, payload, length);
    }
    const int written = Lws().write(connection.m_Wsi, frame, length, (lws_write_protocol)protocol);
    return written < (int)length ? -1 : 0;
}

// The return value goes straight back to the library, where anything but 0 closes the connection.
// A requested disconnect and a waiting close status are dealt with first, so nothing queued is
// written after either.
int VirtualWsUserHost::OnWritable(WsConnection* connection)
{
    if (connection == nullptr)
        return -1;
    const uint32_t state = connection->m_State.load(std::memory_order_seq_cst);
    if (state == ConnectionState::Free || state == ConnectionState::DisconnectPending)
        return 0;
    if (state == ConnectionState::DisconnectRequested)
        return OnClosed(connection);
    if (connection->m_CloseStatus != 0)
    {
        // The library sends the close frame with this status as it closes.
        if (connection->m_Wsi != nullptr)
            Lws().close_reason(connection->m_Wsi, (lws_close_status)connection->m_CloseStatus, nullptr, 0);
        return OnClosed(connection);
    }
    // The owed pong and the due ping first, then queued frames while the socket takes them whole: a write the socket
    // took only in part leaves its rest with the library, and the next one waits for the next
    // writable callback (writing on would pile frames up in the library's buffer).
    // Several frames in one go are corked: the socket (which the library sets to send every write
    // at once) then sends them in full segments, and the last write's uncork sends the rest.
    int result = 0;
    const int descriptor = connection->m_Wsi != nullptr ? Lws().get_socket_fd(connection->m_Wsi) : -1;
    // Counts only as far as needed: 0, 1, or 2 for two and more, without walking the list.
    const int queued = connection->m_OutFirst == nullptr ? 0 : connection->m_OutFirst == connection->m_OutLast ? 1 : 2;
    const bool several = (connection->m_PongDue ? 1 : 0) + (connection->m_PingDue ? 1 : 0) + queued > 1;
    const int on = 1;
    const bool corked = several && descriptor >= 0 &&
                        setsockopt(descriptor, IPPROTO_TCP, TCP_CORK, &on, sizeof(on)) == 0;
    if (connection->m_PongDue)
    {
        connection->m_PongDue = false;
        result = WriteFrame(*connection, connection->m_Pong, connection->m_PongLength, LWS_WRITE_PONG, false);
    }
    if (result == 0 && connection->m_PingDue)
    {
        connection->m_PingDue = false;
        result = WriteFrame(*connection, const_cast<uint8_t*>(kPing), sizeof(kPing), LWS_WRITE_PING, false);
    }
    while (result == 0 && connection->m_Wsi != nullptr && !Lws().partial_buffered(connection->m_Wsi))
    {
        UserMessageEvent* event = connection->m_OutFirst;
        if (event == nullptr)
            break;
        connection->m_OutFirst = reinterpret_cast<UserMessageEvent*>(event->m_TimerLink.m_Next);
        if (connection->m_OutFirst == nullptr)
            connection->m_OutLast = nullptr;
        event->m_TimerLink.m_Next = nullptr;
        const bool roomBefore = event->m_Buffer != nullptr && event->m_Payload - event->m_Buffer->Data() >= LWS_PRE;
        result = WriteFrame(*connection, event->m_Payload, event->m_Length, LWS_WRITE_BINARY, roomBefore);
        // Released whether or not the write succeeded: the library keeps its own copy of what the
        // socket did not take, and after a failure the connection is closed.
        ReleaseSent(event);
    }
    // Every path from the corking leads here without returning, even after a failed write; a
    // socket left corked would hold back its last partial segment.
    if (corked)
    {
        const int off = 0;
        setsockopt(descriptor, IPPROTO_TCP, TCP_CORK, &off, sizeof(off));
    }
    // A writable callback is given once per request, so frames left in the queue need a new one.
    if (result == 0 && (connection->m_PingDue || connection->m_OutFirst != nullptr) && connection->m_Wsi != nullptr)
        Lws().callback_on_writable(connection->m_Wsi);
    return result;
}

void VirtualWsUserHost::ReadConnections()
{
    // One look at every socket read, without waiting; then only those with
    // something (or their end) waiting are read.
    m_ReadLook.clear();
    // Runs parallel to m_ReadLook: the same index names the same connection in both, so they are
    // cleared and filled together.
    m_ReadLookConnections.clear();
    for (const std::unique_ptr<WsConnection>& connection : m_Connections)
    {
        if (!connection || connection->m_Descriptor < 0 || connection->m_CloseStatus != 0)
            continue;
        const uint32_t state = connection->m_State.load(std::memory_order_seq_cst);
        if (state != ConnectionState::ConnectPending && state != ConnectionState::Connected)
            continue;
        m_ReadLook.push_back(pollfd{connection->m_Descriptor, POLLIN, 0});
        m_ReadLookConnections.push_back(connection.get());
    }
    // A failed poll, for example one interrupted by a signal, is treated like a quiet one; the
    // next update looks again.
    if (m_ReadLook.empty() || poll(m_ReadLook.data(), (nfds_t)m_ReadLook.size(), 0) <= 0)
        return;
    for (size_t i = 0; i < m_ReadLook.size(); ++i)
    {
        // Any flag counts, not only POLLIN: after a hang-up or an error it is the recv in
        // ReadFrames that finds out and starts the closing.
        if (m_ReadLook[i].revents != 0)
            ReadFrames(*m_ReadLookConnections[i]);
    }
}

void VirtualWsUserHost::ReadFrames(WsConnection& connection)
{
    ConnectionFrames frames(*this, connection);
    for (int reads = 0; reads < kReadsPerUpdate && connection.m_Descriptor >= 0; ++reads)
    {
        const ssize_t got = recv(connection.m_Descriptor, m_ReadBuffer.data(), m_ReadBuffer.size(), MSG_DONTWAIT);
        // Nothing to read for now, or a signal came in between: the connection is fine and is
        // looked at again in the next update.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        if (got <= 0)
        {
            // The client went away (or its socket failed): the library closes the connection.
            connection.m_Descriptor = -1;
            DropOutgoing(connection);
            CloseNow(connection);
            return;
        }
        if (!connection.m_Reader.Feed(m_ReadBuffer.data(), (size_t)got, frames))
        {
            FailConnection(connection, WsFrameReader::kProtocolError);
            return;
        }
        if (connection.m_Reader.Closed())
        {
            FailConnection(connection, frames.m_Status);
            return;
        }
        // A read that did not fill the buffer has emptied the socket for now, so another recv
        // would most likely bring nothing.
        if ((size_t)got < m_ReadBuffer.size())
            break;
    }
    // Ping only noted the pong; this asks for the writable turn that sends it. The early returns
    // above need no such step, since DropOutgoing has cleared the flag.
    if (connection.m_PongDue && connection.m_Wsi != nullptr)
        Lws().callback_on_writable(connection.m_Wsi);
}

// Ends a connection with a close frame, both for a protocol error and to answer a client's close.
// It only records the status and stops the reading; the writable callback it asks for makes
// OnWritable set the close reason and call OnClosed.
void VirtualWsUserHost::FailConnection(WsConnection& connection, uint16_t status)
{
    connection.m_CloseStatus = status;
    connection.m_Descriptor = -1;
    DropOutgoing(connection);
    ReleaseGather(connection);
    if (connection.m_Wsi != nullptr)
        Lws().callback_on_writable(connection.m_Wsi);
}

int VirtualWsUserHost::callback_orvel_game(lws* wsi, int reason, void* user, void* /*in*/, size_t /*length*/)
{
    lws_context* context = wsi != nullptr ? Lws().get_context(wsi) : nullptr;
    // The library also calls back for events that belong to no connection, possibly without a wsi.
    // The host is then null and the call is answered below without touching anything.
    VirtualWsUserHost* host = context != nullptr ? static_cast<VirtualWsUserHost*>(Lws().context_user(context)) : nullptr;
    WsConnection** record = static_cast<WsConnection**>(user);
    if (host == nullptr || host->m_Destroying)
        return reason == LWS_CALLBACK_CLOSED ? 0 : (reason == LWS_CALLBACK_ESTABLISHED ? -1 : 0);
    switch (reason)
    {
        case LWS_CALLBACK_ESTABLISHED:
        {
            WsConnection* connection = host->OnEstablished(wsi);
            // Stored even when null, so that the callbacks that follow find no connection and not
            // an old pointer.
            if (record != nullptr)
                *record = connection;
            if (connection == nullptr)
                return -1;
            // From here on the host reads the connection itself.
            Lws().rx_flow_control(wsi, 0);
            connection->m_Descriptor = Lws().get_socket_fd(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLOSED:
        {
            WsConnection* connection = record != nullptr ? *record : nullptr;
            // Cleared before OnClosed, since the record may soon serve another client and this
            // socket must not reach it any more.
            if (record != nullptr)
                *record = nullptr;
            return host->OnClosed(connection);
        }
        case LWS_CALLBACK_SERVER_WRITEABLE:
            return host->OnWritable(record != nullptr ? *record : nullptr);
        case LWS_CALLBACK_RECEIVE:
            // A frame the library read itself came with the upgrade, before its
            // answer (for which a client must wait): whether it was masked is not
            // known, and it is refused.
            if (record != nullptr && *record != nullptr)
                host->FailConnection(**record, WsFrameReader::kProtocolError);
            return 0;
        case LWS_CALLBACK_RECEIVE_PONG:
            if (record != nullptr && *record != nullptr)
                host->OnPong(*record);
            return 0;
        default:
            return 0;
    }
}
}
