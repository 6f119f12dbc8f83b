/*
 * Carries the start message, the frame states and the acknowledgements between a master and its
 * slaves over QNET. Both sides open one host through OpenSocket and take events one at a time
 * through Poll. The master collects connection ids in WaitForSubscription and sends to that list
 * in PublishStart and Publish. WaitForAck shortens the list when a slave drops or stays silent. A
 * slave connects in Subscribe, waits in ListenToStart, then answers each state taken by Listen
 * with SendAck. The two sides agree only through the shared message bytes and channel numbers, so
 * these must be the same in master and slave.
 */
#include "Runtime/Cluster/ClusterSocket.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
const uint8_t kClusterStartMessage = 0x53;
const uint8_t kClusterAckMessage = 0x01;
// Channel numbers follow the order of the AddChannel calls in OpenSocket; a new channel needs
// another call there.
const uint8_t kClusterStartChannel = 0;
const uint8_t kClusterAckChannel = 1;
const uint8_t kClusterFrameChannel = 2;
const size_t kClusterMaxIPLength = 15;
const size_t kClusterMaxPortLength = 5;

// Tests characters only, not structure: "1.2" and an empty part both pass. The '*' is let through
// for the any-address and any-port forms.
bool ClusterAddressPartValid(const std::string& part)
{
    return part.find_first_not_of("1234567890*.") == std::string::npos;
}

QNETGlobalProfile ClusterLibraryProfile()
{
    QNETGlobalProfile profile;
    profile.ThreadAwakeTimeout = 1;
    return profile;
}
} // namespace

bool SplitIPAndPort(const std::string& text, std::string& ip, uint16_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        ErrorString("Invalid IP format");
        return false;
    }
    // The search runs backwards from the colon, so a slash after it is not taken as the start of
    // the address; it stays in the port text and is refused there.
    const size_t slash = text.rfind('/', colon);
    const size_t ipStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string ipPart = text.substr(ipStart, colon - ipStart);
    const std::string portPart = text.substr(colon + 1);
    if (!ClusterAddressPartValid(ipPart) || !ClusterAddressPartValid(portPart) || ipPart.size() > kClusterMaxIPLength ||
        portPart.size() > kClusterMaxPortLength)
    {
        ErrorString("Invalid IP or Port");
        return false;
    }
    // Stays 0 for an empty port text or one that begins with '*'.
    unsigned long value = 0;
    if (!portPart.empty() && portPart[0] != '*')
    {
        for (char c : portPart)
        {
            // '*' and '.' passed the character test, so the number ends at the first of them.
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (unsigned long)(c - '0');
        }
    }
    // Five digits can still exceed 16 bits: "70000" is refused here rather than being cut to 4464
    // by the cast below.
    if (value > 0xFFFF)
    {
        ErrorString("Invalid IP or Port");
        return false;
    }
    ip = ipPart;
    port = (uint16_t)value;
    return true;
}

void LogClusterQNETError(const char* operation, QNET::NetworkError error)
{
    // The cast is needed because an enum class does not convert by itself to the int that %d
    // expects.
    ErrorString(Format("%s QNET Error code: %d", operation, (int)error));
}

// The library manager exists before a derived constructor body runs, which MasterSocket and
// SlaveSocket rely on when they call OpenSocket there.
ClusterSocket::ClusterSocket()
    : m_Library(ORVEL_NEW(QNET::NetLibraryManager, kMemClusterRenderer)(ClusterLibraryProfile()))
{
}

ClusterSocket::~ClusterSocket()
{
    // The socket owns the manager and frees it under the label it was allocated with.
    ORVEL_DELETE(m_Library, kMemClusterRenderer);
}

// Both cluster ends come through here, so their channel count and timeouts are the same. An
// address that does not parse gives -1 before the library is touched, and the constructors then
// log their own line after the parser's.
int32_t ClusterSocket::OpenSocket(const std::string& address, int maxConnections)
{
    std::string ip;
    uint16_t port = 0;
    if (!SplitIPAndPort(address, ip, port))
        return -1;
    QNETConnectionConfig config;
    config.DisconnectTimeout = 100000;
    config.MinUpdateTimeout = 1;
    for (int channel = 0; channel < 3; ++channel)
        config.AddChannel(1);
    QNETHostTopology topology(&config, (uint16_t)maxConnections);
    // A leading '*' is turned into a null bind address. The pointer otherwise refers to the local
    // ip string, which outlives the AddHost call.
    const char* bindAddress = (!ip.empty() && ip[0] == '*') ? nullptr : ip.c_str();
    return m_Library->AddHost(&topology, bindAddress, port, 0, 0);
}

uint16_t ClusterSocket::Connect(int32_t hostId, const char* ip, uint16_t port, QNET::NetworkError& error)
{
    return m_Library->Connect(hostId, ip, port, 0, error);
}

QNET::NetworkError ClusterSocket::Disconnect(int32_t hostId, uint16_t connectionId)
{
    QNET::NetworkError error = QNET::NetworkError::Ok;
    m_Library->Disconnect(hostId, connectionId, error);
    return error;
}

QNET::NetworkError ClusterSocket::SendMessage(int32_t hostId, uint16_t connectionId, uint8_t channel,
                                              const uint8_t* data, uint32_t size)
{
    QNET::NetworkError error = QNET::NetworkError::Ok;
    m_Library->Send(hostId, connectionId, channel, data, size, error);
    return error;
}

// The library fills the connection, channel, size and error fields by reference, so one result
// describes one event. Callers have to look at both event and error.
ClusterSocket::ClusterPollResult ClusterSocket::Poll(int32_t hostId, uint8_t* buffer, uint16_t size)
{
    ClusterPollResult result;
    result.event = m_Library->PopDataFromHost(hostId, result.connectionId, result.channel, buffer, size,
                                              result.received, result.error);
    return result;
}

// ---- master ----

MasterSocket::MasterSocket(const std::string& address, int slaveCount)
    : m_Subscribers(kMemClusterRenderer)
{
    m_HostId = OpenSocket(address, slaveCount);
    if (m_HostId == -1)
        ErrorString("Master : Failed to open socket.");
}

void MasterSocket::WaitForSubscription(int count)
{
    uint8_t buffer[3];
    // The list grows by one for each connect event, so its order is the order of connection. With
    // count 0 or less nothing is polled.
    while ((int)m_Subscribers.size() < count)
    {
        const ClusterPollResult polled = Poll(m_HostId, buffer, sizeof(buffer));
        if (polled.event == QNET::NetworkEventType::ConnectEvent)
            m_Subscribers.push_back(polled.connectionId);
        else if (polled.event == QNET::NetworkEventType::DisconnectEvent)
            return;
        else if (polled.error != QNET::NetworkError::Ok)
            LogClusterQNETError("Failed to wait for subscriber.", polled.error);
    }
}

void MasterSocket::PublishStart()
{
    for (int32_t subscriber : m_Subscribers)
    {
        QNET::NetworkError error = QNET::NetworkError::Ok;
        // Ids are stored as 32-bit values but came from the 16-bit connectionId, so the cast loses
        // nothing.
        m_Library->Send(m_HostId, (uint16_t)subscriber, kClusterStartChannel, &kClusterStartMessage, 1, error);
        if (error != QNET::NetworkError::Ok)
            LogClusterQNETError("Failed to send start message.", error);
    }
}

// A failed send is logged and the loop goes on, so one bad connection does not keep the state from
// the remaining slaves.
void MasterSocket::Publish(const dynamic_array<uint8_t>& buffer)
{
    for (int32_t subscriber : m_Subscribers)
    {
        QNET::NetworkError error = QNET::NetworkError::Ok;
        m_Library->Send(m_HostId, (uint16_t)subscriber, kClusterFrameChannel, buffer.data(), (uint32_t)buffer.size(),
                        error);
        if (error != QNET::NetworkError::Ok)
            LogClusterQNETError("Failed to publish.", error);
    }
}

// Compares the number of acknowledgements with the number of subscribers, so the loop ends when
// acknowledgements arrive, when a drop shortens the list, or when the time runs out. Without
// subscribers it returns at once.
void MasterSocket::WaitForAck(int timeoutMs)
{
    dynamic_array<int32_t> acknowledged(kMemClusterRenderer);
    const uint32_t start = m_Library->GetNetworkTimestamp();
    uint8_t buffer[1];
    while (acknowledged.size() < m_Subscribers.size())
    {
        const ClusterPollResult polled = Poll(m_HostId, buffer, sizeof(buffer));
        if (polled.event == QNET::NetworkEventType::DisconnectEvent)
        {
            // Taking the dropped slave out lowers the count being waited for; otherwise the master
            // would sit out the full timeout for it.
            for (size_t i = 0; i < m_Subscribers.size(); ++i)
            {
                if (m_Subscribers[i] == (int32_t)polled.connectionId)
                {
                    m_Subscribers.erase(m_Subscribers.begin() + i);
                    break;
                }
            }
        }
        else if (polled.error != QNET::NetworkError::Ok)
            LogClusterQNETError("Failed to read ack.", polled.error);
        // Channel, length and content must all match, so other traffic on the host is not counted
        // as an acknowledgement.
        if (polled.event == QNET::NetworkEventType::DataEvent && polled.channel == kClusterAckChannel &&
            polled.received == 1 &&
            buffer[0] == kClusterAckMessage)
            acknowledged.push_back(polled.connectionId);
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32.
        // Comparing in 64 bits keeps a negative timeout negative, so it expires after the first
        // poll.
        if ((int64_t)(uint32_t)(m_Library->GetNetworkTimestamp() - start) > (int64_t)timeoutMs)
            m_Subscribers = acknowledged;
    }
}

// ---- slave ----

SlaveSocket::SlaveSocket(const std::string& masterAddress, const std::string& ownAddress)
    : m_BufferSize(64), m_ConnectionId(0)
{
    m_HostId = OpenSocket(ownAddress, 1);
    if (m_HostId == -1)
        ErrorString("Slave : Failed to open socket.");
    // Set first so that a refused address leaves an empty string. Subscribe then fails to parse it
    // and makes no connection.
    m_MasterAddress[0] = '\0';
    if (masterAddress.size() > kMaxAddressLength)
        ErrorString("Invalid IP or Port");
    else
        memcpy(m_MasterAddress, masterAddress.c_str(), masterAddress.size() + 1);
}

// Keeps the id returned by Connect for SendAck and Unsubscribe. When the address does not parse
// the id stays 0, which Unsubscribe takes as nothing to end.
void SlaveSocket::Subscribe()
{
    std::string ip;
    uint16_t port = 0;
    if (!SplitIPAndPort(m_MasterAddress, ip, port))
        return;
    QNET::NetworkError error = QNET::NetworkError::Ok;
    m_ConnectionId = m_Library->Connect(m_HostId, ip.c_str(), port, 0, error);
    if (error != QNET::NetworkError::Ok)
        LogClusterQNETError("Failed to subscribe.", error);
}

void SlaveSocket::Unsubscribe()
{
    // A slave that never subscribed (no frame ran, or the master's address was refused) holds no
    // connection to end.
    if (m_ConnectionId == 0)
        return;
    QNET::NetworkError error = QNET::NetworkError::Ok;
    m_Library->Disconnect(m_HostId, (uint16_t)m_ConnectionId, error);
    if (error != QNET::NetworkError::Ok)
        LogClusterQNETError("Failed to unsubscibe.", error);
}

// The start message is the only way out of the loop; other events are consumed and polling goes
// on.
bool SlaveSocket::ListenToStart()
{
    uint8_t buffer[1];
    for (;;)
    {
        const ClusterPollResult polled = Poll(m_HostId, buffer, sizeof(buffer));
        if (polled.error != QNET::NetworkError::Ok && polled.event != QNET::NetworkEventType::DisconnectEvent)
            LogClusterQNETError("Failed to listen to start.", polled.error);
        if (polled.event == QNET::NetworkEventType::DataEvent && polled.channel == kClusterStartChannel &&
            polled.received == 1 &&
            buffer[0] == kClusterStartMessage)
            return true;
    }
}

// On success the buffer is cut to exactly the bytes received, which the reader of the state uses
// as its limit. On a timeout its content is not a frame state. The queue is polled before the
// clock is checked, so a waiting message is taken even with a timeout of 0.
bool SlaveSocket::Listen(dynamic_array<uint8_t>& buffer, int timeoutMs)
{
    buffer.resize_uninitialized((size_t)m_BufferSize);
    const uint32_t start = m_Library->GetNetworkTimestamp();
    for (;;)
    {
        // Poll takes a 16-bit size, and growth can pass it: 65000 bytes grow to about 71500,
        // offered as 65535.
        const uint16_t capacity = (uint16_t)(buffer.size() > 0xFFFF ? 0xFFFF : buffer.size());
        const ClusterPollResult polled = Poll(m_HostId, buffer.data(), capacity);
        if (polled.error == QNET::NetworkError::MessageTooLong)
        {
            // The message stays queued: take it at once with room for it.
            const int32_t grown = (int32_t)((float)polled.received * 1.1f);
            // A 200-byte state met with the initial 64 bytes sets the size to 220. The size is
            // kept for later frames, so a slowly growing state does not need a second poll each
            // time. The comparison covers tiny sizes, where the tenth is lost in rounding down.
            m_BufferSize = grown > (int32_t)polled.received ? grown : (int32_t)polled.received;
            buffer.resize_uninitialized((size_t)m_BufferSize);
            continue;
        }
        if (polled.error != QNET::NetworkError::Ok && polled.event != QNET::NetworkEventType::DisconnectEvent)
            LogClusterQNETError("Failed to get sync data.", polled.error);
        if (polled.event == QNET::NetworkEventType::DataEvent && polled.channel == kClusterFrameChannel)
        {
            buffer.resize_uninitialized(polled.received);
            return true;
        }
        if ((int64_t)(uint32_t)(m_Library->GetNetworkTimestamp() - start) > (int64_t)timeoutMs)
            return false;
    }
}

// The single byte and its channel are what WaitForAck on the master tests for.
void SlaveSocket::SendAck()
{
    QNET::NetworkError error = QNET::NetworkError::Ok;
    m_Library->Send(m_HostId, (uint16_t)m_ConnectionId, kClusterAckChannel, &kClusterAckMessage, 1, error);
    if (error != QNET::NetworkError::Ok)
        LogClusterQNETError("Failed to send ack.", error);
}
