/*
 * Plays the server side of the device protocol over one non-blocking loopback UDP socket. Poll
 * drains the queued datagrams, files each sender's address under the device name it asked for and
 * replies with hellos. The typed senders encode a single record and hand it to SendRaw, which
 * sends a copy to each stored peer. A peer is known only once Poll has read its subscription, so a
 * report sent before that goes nowhere.
 */
#include "Platform/VRPN/Tests/FakeDeviceServer.h"

#include <cstring>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/VRPN/VRPNWire.h"

FakeDeviceServer::~FakeDeviceServer()
{
    if (m_Socket >= 0)
        close(m_Socket);
}

bool FakeDeviceServer::Start(uint16_t port)
{
    m_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_Socket < 0)
        return false;
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the descriptor stays in m_Socket and the destructor closes it.
    if (bind(m_Socket, (const sockaddr*)&address, sizeof(address)) != 0)
        return false;
    // Port 0 lets the system pick, so the real number has to be read back for Port() and
    // Address().
    socklen_t length = sizeof(address);
    getsockname(m_Socket, (sockaddr*)&address, &length);
    m_Port = ntohs(address.sin_port);
    return true;
}

std::string FakeDeviceServer::Address() const
{
    return "127.0.0.1:" + std::to_string(m_Port);
}

void FakeDeviceServer::Poll()
{
    if (m_Socket < 0)
        return;
    uint8_t buffer[65536];
    for (;;)
    {
        sockaddr_in from;
        socklen_t fromLength = sizeof(from);
        const ssize_t received = recvfrom(m_Socket, buffer, sizeof(buffer), 0, (sockaddr*)&from, &fromLength);
        // With a non-blocking socket an empty queue gives -1 and ends the loop; a datagram of zero
        // bytes gives 0 and the loop goes on.
        if (received < 0)
            return;
        std::vector<uint8_t> answer;
        vrpn_wire::ReadDatagram(buffer, (size_t)received, [&](const vrpn_wire::Record& record) {
            if (record.kind != vrpn_wire::kSubscribe)
                return;
            // Address and port stay in network byte order, so SendRaw can copy them back
            // unchanged. The set absorbs a repeated subscription, while the counter below grows
            // each time.
            m_Subscribers[record.device].insert(Peer(from.sin_addr.s_addr, from.sin_port));
            m_Subscriptions[record.device]++;
            vrpn_wire::AppendHello(answer, record.device);
        });
        // All hellos owed for one datagram go back together in one datagram.
        if (!answer.empty())
            sendto(m_Socket, answer.data(), answer.size(), 0, (const sockaddr*)&from, fromLength);
    }
}

void FakeDeviceServer::PollFor(int timeoutMs)
{
    // poll skips a negative descriptor, so without a socket this just waits out the timeout.
    pollfd waiting = {m_Socket, POLLIN, 0};
    poll(&waiting, 1, timeoutMs);
    Poll();
}

int FakeDeviceServer::SubscriberCount(const std::string& device) const
{
    auto it = m_Subscribers.find(device);
    return it == m_Subscribers.end() ? 0 : (int)it->second.size();
}

int FakeDeviceServer::SubscriptionsReceived(const std::string& device) const
{
    auto it = m_Subscriptions.find(device);
    return it == m_Subscriptions.end() ? 0 : it->second;
}

void FakeDeviceServer::SendRaw(const std::string& device, const std::vector<uint8_t>& datagram)
{
    auto it = m_Subscribers.find(device);
    if (it == m_Subscribers.end())
        return;
    for (const Peer& peer : it->second)
    {
        sockaddr_in to;
        memset(&to, 0, sizeof(to));
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = peer.first;
        to.sin_port = peer.second;
        sendto(m_Socket, datagram.data(), datagram.size(), 0, (const sockaddr*)&to, sizeof(to));
    }
}

void FakeDeviceServer::SendAnalog(const std::string& device, const std::vector<double>& channels)
{
    std::vector<uint8_t> datagram;
    vrpn_wire::AppendAnalog(datagram, device, channels.data(), (uint32_t)channels.size());
    SendRaw(device, datagram);
}

void FakeDeviceServer::SendButton(const std::string& device, int32_t button, int32_t state)
{
    std::vector<uint8_t> datagram;
    vrpn_wire::AppendButton(datagram, device, button, state);
    SendRaw(device, datagram);
}

void FakeDeviceServer::SendTracker(const std::string& device, int32_t sensor, const double position[3],
                                   const double rotation[4])
{
    std::vector<uint8_t> datagram;
    vrpn_wire::AppendTracker(datagram, device, sensor, position, rotation);
    SendRaw(device, datagram);
}
