#pragma once

// The connection of device remotes to one device server, over one UDP socket.
// Remotes that name the same server text share one connection; it lives as long
// as one of them does. Nothing here runs a thread: a remote's mainloop() reads
// what is waiting on the socket and runs the handlers on the calling thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/time.h>

namespace vrpn_wire
{
struct Record;
}

/// The port of a server text without one.
const uint16_t vrpn_DEFAULT_LISTEN_PORT_NO = 3883;

/// What a connection hands reports to: one per remote.
class vrpn_ReportSink
{
public:
    virtual ~vrpn_ReportSink() {}
    virtual void HandleReport(const vrpn_wire::Record& record) = 0;
};

class vrpn_Connection
{
public:
    /// The connection for a server text "host[:port]", shared with every remote naming the same text.
    static std::shared_ptr<vrpn_Connection> ForServer(const std::string& server);

    explicit vrpn_Connection(const std::string& server);
    ~vrpn_Connection();
    vrpn_Connection(const vrpn_Connection&) = delete;
    vrpn_Connection& operator=(const vrpn_Connection&) = delete;

    /// True once the server has answered a subscription.
    bool connected() const { return m_Connected; }
    /// The server text this connection was made for.
    const std::string& server() const { return m_Server; }

    /// Subscribes a remote to its device and sends the first subscription.
    void AddSink(const std::string& device, vrpn_ReportSink* sink);
    void RemoveSink(vrpn_ReportSink* sink);
    /// Reads every waiting datagram (a bounded number per call), runs the sinks,
    /// and repeats the subscriptions still unanswered.
    void mainloop();
    /// Hands one datagram's records to the sinks, as if it had arrived.
    void HandleDatagram(const uint8_t* data, size_t size);

private:
    struct Subscription
    {
        std::string device;
        vrpn_ReportSink* sink;
        bool answered;
        int attempts;
        double lastAttempt;
    };

    void SendSubscription(Subscription& subscription, double now);

    std::string m_Server;
    int m_Socket = -1;
    bool m_Connected = false;
    std::vector<Subscription> m_Subscriptions;
};

/// Splits "device@server"; a name without "@" names no server.
void vrpn_SplitDeviceName(const char* name, std::string& device, std::string& server);
