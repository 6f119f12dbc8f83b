#pragma once

// The WebSocket host over libwebsockets: the reactor thread services the
// server, turns connections, closures and received frames into events for the
// main thread, writes the main thread's messages out as binary frames (one per
// writable callback) and pings idle clients; the main thread sends,
// disconnects and pops events as it does with the UDP hosts. A frame is the
// channel id in its first byte, then the message. Once the library has
// answered a client's upgrade, the host reads that connection's frames itself
// (WsFrameReader): the library would take frames a client did not mask.

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Networking/QNET/CommunicationBus.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETStates.h"
#include "Runtime/Networking/QNET/WsFrameReader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <poll.h>

struct lws;
struct lws_context;
struct lws_protocols;

namespace QNET
{
/// One connection of the WebSocket host; record 0 is never used.
struct WsConnection
{
    // The ping wheel's list links and slot (-1: in no slot).
    WsConnection* m_TimerNext = nullptr;
    WsConnection* m_TimerPrev = nullptr;
    int m_TimerSlot = -1;

    lws* m_Wsi = nullptr;
    uint32_t m_LastReceived = 0;
    uint16_t m_ConnectionId = 0;
    std::atomic<uint32_t> m_State{ConnectionState::Free};

    // Reactor side: frames waiting for a writable callback (linked through
    // their events' timer links, oldest first), a ping due, and the frame
    // being gathered from its pieces.
    UserMessageEvent* m_OutFirst = nullptr;
    UserMessageEvent* m_OutLast = nullptr;
    bool m_PingDue = false;
    QnetMemoryBuffer* m_Gather = nullptr;
    uint32_t m_GatherLength = 0;
    bool m_GatherTooLong = false;

    // The read side, the host's own from the library's answer to the upgrade
    // on: the socket (-1 once it is not read any more), its frames, and what
    // they leave to write: a pong owed with its payload, and the status of the
    // close frame that ends the connection (0: none owed).
    int m_Descriptor = -1;
    WsFrameReader m_Reader;
    bool m_PongDue = false;
    uint8_t m_PongLength = 0;
    uint8_t m_Pong[125] = {};
    uint16_t m_CloseStatus = 0;
};

/// The free connection ids, oldest first: 1 to n - 1 at the start. Taken by
/// the reactor, given back by the main thread (one producer, one consumer).
class WsConnectionIdHolder
{
public:
    explicit WsConnectionIdHolder(uint16_t connections);
    /// The oldest free id, 0 when there is none.
    uint16_t GetId();
    void ReturnId(uint16_t id);

private:
    std::vector<uint16_t> m_Ring;
    std::atomic<uint32_t> m_Head{0};
    std::atomic<uint32_t> m_Tail{0};
};

/// The ping wheel: slots of connections, a tick of half the ping timeout.
class WsTimer
{
public:
    WsTimer(uint32_t pingTimeout, uint32_t disconnectTimeout);
    ~WsTimer();

    /// Arms a connection's ping timer timeout ms from the current slot; false
    /// (and the error line) when that is beyond the wheel.
    bool Add(WsConnection* connection, uint32_t timeout);
    /// Takes a connection out of its slot.
    void Remove(WsConnection* connection);
    /// Cuts a connection's links (an entry of a list Expired returned).
    static void Unlink(WsConnection* connection);
    /// The list of the current slot once its time has come (its links cut
    /// from the wheel), else null; the caller unlinks each entry.
    WsConnection* Expired(uint32_t now);
    void Clear();

    uint32_t Tick() const { return m_Tick; }
    uint32_t SlotCount() const { return (uint32_t)m_Slots.size(); }

private:
    std::vector<WsConnection*> m_Slots;
    uint32_t m_Tick;
    uint32_t m_Current = 0;
    uint32_t m_NextTick;
};

class VirtualWsUserHost
{
public:
    VirtualWsUserHost(const HostTopology& topology, CommunicationBuses& buses, uint16_t maxPacketSize);
    ~VirtualWsUserHost();
    VirtualWsUserHost(const VirtualWsUserHost&) = delete;
    VirtualWsUserHost& operator=(const VirtualWsUserHost&) = delete;

    // Main thread.
    /// Listens on the address (all interfaces when null or empty) and port
    /// (0: a free port the system chooses, logged and kept in GetListenPort).
    bool Init(const char* address, uint16_t port);
    /// The port the host listens on once Init succeeded.
    uint16_t GetListenPort() const { return m_ListenPort; }
    bool Send(uint16_t connectionId, uint8_t channelId, const uint8_t* data, uint16_t length, NetworkError& error);
    bool Disconnect(uint16_t connectionId, NetworkError& error);
    NetworkEventType PopData(uint16_t& connectionId, uint8_t& channelId, uint8_t* buffer, uint16_t bufferSize,
                             uint16_t& receivedSize, NetworkError& error);
    /// Asks the reactor to drop the host (the flag alone; WaitForRemoving also waits).
    void RequestRemoval() { m_RemoveRequested.store(true, std::memory_order_seq_cst); }
    /// Sets the removal flag and waits until the reactor has dropped the host.
    void WaitForRemoving();
    void SetHostId(uint32_t hostId) { m_HostId = hostId; }
    uint16_t GetConnectionCount() const { return (uint16_t)m_Connections.size(); }
    uint32_t GetConnectionState(uint16_t connectionId) const;

    // Reactor thread.
    bool IsRemoveRequested() const { return m_RemoveRequested.load(std::memory_order_seq_cst); }
    void NotifyRemoved() { m_Removed.Signal(); }
    void Update();
    void HandleTimers();
    void AddPingTimer(WsConnection* connection, uint32_t timeout);

    /// The library's callback for this host's protocol.
    static int callback_orvel_game(lws* wsi, int reason, void* user, void* in, size_t length);

    // The callback's steps, reactor thread (reached without a socket by the tests and the fuzz target).
    /// A connection was established: its record, or null when it must be closed.
    WsConnection* OnEstablished(lws* wsi);
    /// The connection closed, or must be closed: 0 to go on, -1 to close.
    int OnClosed(WsConnection* connection);
    /// A piece of a received frame; final when it is the frame's last;
    /// remaining the bytes of its frame still to come, as the frame's header gave them.
    void OnReceivePiece(WsConnection* connection, const uint8_t* data, size_t length, bool final, size_t remaining = 0);
    void OnPong(WsConnection* connection);
    /// The connection can be written: the owed close frame, pong or ping, or the next frame; 0 or -1 (close).
    int OnWritable(WsConnection* connection);
    /// Reads what the client sent, at most a few reads' worth: its frames, a close, or its going away.
    void ReadFrames(WsConnection& connection);
    /// Ends the connection with a close frame of the status: nothing more is read or written before it.
    void FailConnection(WsConnection& connection, uint16_t status);
    WsConnection* GetConnection(uint16_t connectionId)
    {
        return connectionId > 0 && connectionId < m_Connections.size() ? m_Connections[connectionId].get() : nullptr;
    }

    EventBus& GetReceivedEventBus() { return m_ReceivedEventBus; }
    EventBus& GetSentEventBus() { return m_SentEventBus; }

    static const char* const kProtocolName;
    static const uint8_t kPing[5];

private:
    uint32_t DisconnectTimeout() const { return m_DisconnectTimeout; }
    /// Pushes a connection event (no buffer) of the connection; false when no event is left.
    bool PushConnectionEvent(WsConnection& connection);
    void ReleaseSent(UserMessageEvent* event);
    void DropOutgoing(WsConnection& connection);
    void ReleaseGather(WsConnection& connection);
    /// Closes the connection through the library at once.
    void CloseNow(WsConnection& connection);
    void FreeId(uint16_t id);
    uint16_t TakeId();
    /// Writes one frame of the bytes (a ping when asked) through the write buffer.
    /// One frame; roomBefore tells that the library's header room lies before the payload (else it
    /// is copied into the write buffer first).
    int WriteFrame(WsConnection& connection, uint8_t* payload, size_t length, int protocol, bool roomBefore);
    /// Reads every connection whose socket has something (or its end) waiting.
    void ReadConnections();
    void ReleaseReceived(UserMessageEvent* event);

    CommunicationBuses& m_Buses;
    uint16_t m_MaxPacketSize;
    uint16_t m_ConnectionCount;
    uint32_t m_PingTimeout;
    uint32_t m_DisconnectTimeout;
    uint16_t m_SentPoolSize;
    std::vector<std::unique_ptr<WsConnection>> m_Connections;
    WsConnectionIdHolder m_FreeIds;
    // Ids the reactor gave back or freed itself, taken before the queue's.
    std::vector<uint16_t> m_SpareIds;
    WsTimer m_Timer;
    EventBus m_ReceivedEventBus;
    EventBus m_SentEventBus;
    UserMessageEvent* m_CurrentEvent = nullptr;
    // The library's pre-padding, then room for the largest frame (the
    // channel byte and a message of up to MaxPacketSize - 1 bytes).
    std::vector<uint8_t> m_WriteBuffer;
    // Where the connections' bytes are read to, and the look at which sockets have some.
    std::vector<uint8_t> m_ReadBuffer;
    std::vector<pollfd> m_ReadLook;
    std::vector<WsConnection*> m_ReadLookConnections;
    /// The protocol table (its entry and the terminating one) the library's context keeps a pointer to.
    std::unique_ptr<lws_protocols[]> m_Protocols;
    lws_context* m_Context = nullptr;
    uint16_t m_ListenPort = 0;
    uint32_t m_HostId = 0;
    PlatformSemaphore m_Removed;
    std::atomic<bool> m_RemoveRequested{false};
    bool m_Destroying = false;
};
}
