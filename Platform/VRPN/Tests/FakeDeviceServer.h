#pragma once

// A device server for tests: binds a UDP port on 127.0.0.1, answers every
// subscription with a hello, remembers who subscribed to which device, and
// sends the reports a test scripts to a device's subscribers. Nothing runs on
// its own: the test calls Poll() to take subscriptions.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <netinet/in.h>

class FakeDeviceServer
{
public:
    FakeDeviceServer() = default;
    ~FakeDeviceServer();
    FakeDeviceServer(const FakeDeviceServer&) = delete;
    FakeDeviceServer& operator=(const FakeDeviceServer&) = delete;

    /// Binds 127.0.0.1:port (0: a port the system chooses); false when it cannot.
    bool Start(uint16_t port = 0);
    uint16_t Port() const { return m_Port; }
    /// "127.0.0.1:<port>".
    std::string Address() const;

    /// Takes the waiting subscriptions and answers each with a hello.
    void Poll();
    /// Waits up to timeoutMs for a datagram, then polls.
    void PollFor(int timeoutMs);

    /// Distinct peers that subscribed to device.
    int SubscriberCount(const std::string& device) const;
    /// Subscription records received for device, repeats included.
    int SubscriptionsReceived(const std::string& device) const;

    void SendAnalog(const std::string& device, const std::vector<double>& channels);
    void SendButton(const std::string& device, int32_t button, int32_t state);
    void SendTracker(const std::string& device, int32_t sensor, const double position[3], const double rotation[4]);
    /// Sends bytes as one datagram to device's subscribers.
    void SendRaw(const std::string& device, const std::vector<uint8_t>& datagram);

private:
    typedef std::pair<uint32_t, uint16_t> Peer;

    int m_Socket = -1;
    uint16_t m_Port = 0;
    std::map<std::string, std::set<Peer>> m_Subscribers;
    std::map<std::string, int> m_Subscriptions;
};
