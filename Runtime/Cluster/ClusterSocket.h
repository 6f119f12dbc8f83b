#pragma once

// The sockets of a rendering cluster: each node opens its own QNET library
// manager with one host. The master's host takes one connection per slave; a
// slave's host connects to the master. Three channels carry the start message
// (0, master to slave), the acknowledgements (1, slave to master) and the frame
// states (2, master to slave). Every wait here is a busy poll on the main thread.

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Networking/QNET/QNETStates.h"

namespace QNET
{
class NetLibraryManager;
}

/// Splits "[anything/]ip:port"; the IP part may be "*" (any address), a port
/// text beginning with "*" means port 0. Logs "Invalid IP format" (no colon) or
/// "Invalid IP or Port" (another character, or a part too long) and fails.
bool SplitIPAndPort(const std::string& text, std::string& ip, uint16_t& port);

class ClusterSocket
{
public:
    ClusterSocket();
    virtual ~ClusterSocket();
    ClusterSocket(const ClusterSocket&) = delete;
    ClusterSocket& operator=(const ClusterSocket&) = delete;

    /// Opens a host on address with maxConnections connections of three
    /// channels; the host id, or -1.
    int32_t OpenSocket(const std::string& address, int maxConnections);

    uint16_t Connect(int32_t hostId, const char* ip, uint16_t port, QNET::NetworkError& error);
    QNET::NetworkError Disconnect(int32_t hostId, uint16_t connectionId);
    QNET::NetworkError SendMessage(int32_t hostId, uint16_t connectionId, uint8_t channel, const uint8_t* data,
                                   uint32_t size);

    QNET::NetLibraryManager& GetLibrary() { return *m_Library; }

protected:
    /// One event of the host, taken into buffer; returns at once (Nothing when none waits).
    struct ClusterPollResult
    {
        QNET::NetworkEventType event = QNET::NetworkEventType::Nothing;
        uint16_t connectionId = 0;
        uint8_t channel = 0;
        uint16_t received = 0;
        QNET::NetworkError error = QNET::NetworkError::Ok;
    };
    ClusterPollResult Poll(int32_t hostId, uint8_t* buffer, uint16_t size);

    QNET::NetLibraryManager* m_Library;
};

/// Logs "%s QNET Error code: %d" for a failed operation.
void LogClusterQNETError(const char* operation, QNET::NetworkError error);

class MasterSocket : public ClusterSocket
{
public:
    MasterSocket(const std::string& address, int slaveCount);

    /// Polls until count slaves have connected or one connection dropped. No time-out.
    void WaitForSubscription(int count);
    /// Sends the start message to every subscriber.
    void PublishStart();
    /// Sends the frame state to every subscriber, in the order they connected.
    void Publish(const dynamic_array<uint8_t>& buffer);
    /// Polls until every subscriber acknowledged; after timeoutMs the ones that
    /// did not are dropped for good.
    void WaitForAck(int timeoutMs);

    int32_t GetHostId() const { return m_HostId; }
    const dynamic_array<int32_t>& GetSubscribers() const { return m_Subscribers; }

private:
    int32_t m_HostId;
    dynamic_array<int32_t> m_Subscribers;
};

class SlaveSocket : public ClusterSocket
{
public:
    SlaveSocket(const std::string& masterAddress, const std::string& ownAddress);

    void Subscribe();
    void Unsubscribe();
    /// Polls until the start message arrives. No time-out.
    bool ListenToStart();
    /// Polls for the frame state into buffer; false after timeoutMs without one.
    bool Listen(dynamic_array<uint8_t>& buffer, int timeoutMs);
    void SendAck();

    int32_t GetHostId() const { return m_HostId; }
    int32_t GetBufferSize() const { return m_BufferSize; }

private:
    static const size_t kMaxAddressLength = 127;

    char m_MasterAddress[kMaxAddressLength + 1];
    int32_t m_BufferSize;
    int32_t m_ConnectionId;
    int32_t m_HostId;
};
