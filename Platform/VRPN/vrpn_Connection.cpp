#include "Platform/VRPN/vrpn_Connection.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/VRPN/VRPNWire.h"

namespace
{
/// How often an unanswered subscription is sent, and how far apart.
const int kVrpnMaxSubscriptionAttempts = 50;
const double kVrpnSubscriptionInterval = 0.1;
/// Datagrams read by one mainloop() at most, so that a flood cannot hold the caller.
const int kVrpnMaxDatagramsPerLoop = 256;

double VrpnNowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// A UDP socket connected to the server text's address, or -1 when the text
/// does not name one.
int VrpnOpenSocket(const std::string& server)
{
    if (server.empty())
        return -1;
    std::string host = server;
    std::string port = std::to_string(vrpn_DEFAULT_LISTEN_PORT_NO);
    const size_t colon = server.rfind(':');
    if (colon != std::string::npos)
    {
        host = server.substr(0, colon);
        port = server.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
            atoi(port.c_str()) > 65535)
            return -1;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return -1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0)
    {
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

std::mutex& VrpnRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<vrpn_Connection>>& VrpnRegistry()
{
    static std::map<std::string, std::weak_ptr<vrpn_Connection>> registry;
    return registry;
}
} // namespace

std::shared_ptr<vrpn_Connection> vrpn_Connection::ForServer(const std::string& server)
{
    std::lock_guard<std::mutex> lock(VrpnRegistryMutex());
    std::weak_ptr<vrpn_Connection>& slot = VrpnRegistry()[server];
    std::shared_ptr<vrpn_Connection> connection = slot.lock();
    if (!connection)
    {
        connection = std::make_shared<vrpn_Connection>(server);
        slot = connection;
    }
    return connection;
}

vrpn_Connection::vrpn_Connection(const std::string& server) : m_Server(server), m_Socket(VrpnOpenSocket(server))
{
}

vrpn_Connection::~vrpn_Connection()
{
    if (m_Socket >= 0)
        close(m_Socket);
    std::lock_guard<std::mutex> lock(VrpnRegistryMutex());
    auto it = VrpnRegistry().find(m_Server);
    if (it != VrpnRegistry().end() && it->second.expired())
        VrpnRegistry().erase(it);
}

void vrpn_Connection::AddSink(const std::string& device, vrpn_ReportSink* sink)
{
    m_Subscriptions.push_back(Subscription{device, sink, false, 0, 0.0});
    SendSubscription(m_Subscriptions.back(), VrpnNowSeconds());
}

void vrpn_Connection::RemoveSink(vrpn_ReportSink* sink)
{
    for (size_t i = 0; i < m_Subscriptions.size(); ++i)
    {
        if (m_Subscriptions[i].sink == sink)
        {
            m_Subscriptions.erase(m_Subscriptions.begin() + i);
            return;
        }
    }
}

void vrpn_Connection::SendSubscription(Subscription& subscription, double now)
{
    subscription.attempts++;
    subscription.lastAttempt = now;
    if (m_Socket < 0)
        return;
    std::vector<uint8_t> datagram;
    vrpn_wire::AppendSubscribe(datagram, subscription.device);
    // A refused or full socket is tried again at the next attempt.
    (void)send(m_Socket, datagram.data(), datagram.size(), MSG_NOSIGNAL);
}

void vrpn_Connection::mainloop()
{
    if (m_Socket >= 0)
    {
        uint8_t buffer[65536];
        for (int i = 0; i < kVrpnMaxDatagramsPerLoop; ++i)
        {
            const ssize_t received = recv(m_Socket, buffer, sizeof(buffer), 0);
            if (received < 0)
            {
                // Would-block ends the loop; so does an error such as a refused
                // port (no server yet), which the next subscription retries.
                break;
            }
            HandleDatagram(buffer, (size_t)received);
        }
    }
    const double now = VrpnNowSeconds();
    for (Subscription& subscription : m_Subscriptions)
    {
        if (!subscription.answered && subscription.attempts < kVrpnMaxSubscriptionAttempts &&
            now - subscription.lastAttempt >= kVrpnSubscriptionInterval)
            SendSubscription(subscription, now);
    }
}

void vrpn_Connection::HandleDatagram(const uint8_t* data, size_t size)
{
    vrpn_wire::ReadDatagram(data, size, [this](const vrpn_wire::Record& record) {
        if (record.kind == vrpn_wire::kHello)
        {
            for (Subscription& subscription : m_Subscriptions)
            {
                if (subscription.device == record.device)
                {
                    subscription.answered = true;
                    m_Connected = true;
                }
            }
            return;
        }
        if (record.kind == vrpn_wire::kSubscribe)
            return;
        // A handler may add or remove remotes: walk a copy of the sinks.
        std::vector<vrpn_ReportSink*> sinks;
        for (const Subscription& subscription : m_Subscriptions)
            if (subscription.device == record.device)
                sinks.push_back(subscription.sink);
        for (vrpn_ReportSink* sink : sinks)
            sink->HandleReport(record);
    });
}

void vrpn_SplitDeviceName(const char* name, std::string& device, std::string& server)
{
    const std::string text = name != nullptr ? name : "";
    const size_t at = text.find('@');
    if (at == std::string::npos)
    {
        device = text;
        server.clear();
        return;
    }
    device = text.substr(0, at);
    server = text.substr(at + 1);
}
