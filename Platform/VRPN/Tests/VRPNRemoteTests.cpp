/*
 * Tests the analog, button and tracker remotes against a server on real loopback sockets, and the
 * record reader on byte buffers alone. Everything runs on the test's thread: PumpUntil alternates
 * between the server and a remote until a condition holds, and the handlers store what they
 * receive for the checks. A remote test therefore pumps until the subscription has arrived before
 * it sends a report, then pumps again until the handler has run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/VRPN/Tests/FakeDeviceServer.h"
#include "Platform/VRPN/VRPNWire.h"
#include "Platform/VRPN/vrpn_Analog.h"
#include "Platform/VRPN/vrpn_Button.h"
#include "Platform/VRPN/vrpn_Tracker.h"

namespace
{
/// Pumps the server and the remote until done() holds or two seconds pass.
bool PumpUntil(FakeDeviceServer& server, vrpn_BaseRemote& remote, const std::function<bool()>& done)
{
    // The deadline turns a lost datagram into a failed assertion instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The server goes first, so a hello it sends here can be read by the mainloop call right
        // after it. The 1 ms wait also keeps the loop from spinning.
        server.PollFor(1);
        remote.mainloop();
        if (done())
            return true;
    }
    return false;
}

// Passed to the handler as userdata. Only the newest report is kept, so read last only once
// reports is above 0.
struct AnalogSeen
{
    int reports = 0;
    vrpn_ANALOGCB last;
};

void RecordAnalog(void* userdata, const vrpn_ANALOGCB info)
{
    AnalogSeen* seen = static_cast<AnalogSeen*>(userdata);
    seen->reports++;
    seen->last = info;
}

// Global because these handlers are registered with a null userdata; a test must clear the lists
// before using them.
std::vector<vrpn_BUTTONCB> gButtonsSeen;
void RecordButton(void*, const vrpn_BUTTONCB info)
{
    gButtonsSeen.push_back(info);
}

std::vector<vrpn_TRACKERCB> gTrackersSeen;
void RecordTracker(void*, const vrpn_TRACKERCB info)
{
    gTrackersSeen.push_back(info);
}

TEST(VRPNRemote, ConnectsAfterTheHelloAndDeliversAnalogReports)
{
    FakeDeviceServer server;
    ASSERT_TRUE(server.Start());
    const std::string name = "Joystick@" + server.Address();
    vrpn_Analog_Remote remote(name.c_str());
    AnalogSeen seen;
    EXPECT_EQ(0, remote.register_change_handler(&seen, &RecordAnalog));
    // The server has not been polled yet, so no hello can have been sent.
    EXPECT_FALSE(remote.connectionPtr()->connected());

    ASSERT_TRUE(PumpUntil(server, remote, [&] { return remote.connectionPtr()->connected(); }));
    EXPECT_EQ(1, server.SubscriberCount("Joystick"));

    server.SendAnalog("Joystick", {0.25, -1.5, 3.0});
    ASSERT_TRUE(PumpUntil(server, remote, [&] { return seen.reports == 1; }));
    EXPECT_EQ(3, seen.last.num_channel);
    EXPECT_DOUBLE_EQ(0.25, seen.last.channel[0]);
    EXPECT_DOUBLE_EQ(-1.5, seen.last.channel[1]);
    EXPECT_DOUBLE_EQ(3.0, seen.last.channel[2]);

    // Reports of another device on the same server do not reach this remote.
    server.SendAnalog("Other", {9.0});
    // This report gives the wait something to end on: had the 9.0 arrived too, it would have been
    // counted as report 2 and channel 0 would not be 1.0.
    server.SendAnalog("Joystick", {1.0});
    ASSERT_TRUE(PumpUntil(server, remote, [&] { return seen.reports == 2; }));
    EXPECT_DOUBLE_EQ(1.0, seen.last.channel[0]);
}

TEST(VRPNRemote, ButtonAndTrackerReportsReachTheirHandlers)
{
    FakeDeviceServer server;
    ASSERT_TRUE(server.Start());
    const std::string name = "Wand@" + server.Address();
    vrpn_Button_Remote buttons(name.c_str());
    vrpn_Tracker_Remote trackers(name.c_str());
    gButtonsSeen.clear();
    gTrackersSeen.clear();
    buttons.register_change_handler(nullptr, &RecordButton);
    EXPECT_EQ(0, trackers.register_change_handler(nullptr, &RecordTracker));
    // Sensor -2 is refused. The single tracker report expected below also shows that the refused
    // call added no second handler.
    EXPECT_EQ(-1, trackers.register_change_handler(nullptr, &RecordTracker, -2));
    // Counts subscription records rather than peers: both remotes send from one socket, so
    // SubscriberCount would stay at 1.
    ASSERT_TRUE(PumpUntil(server, buttons, [&] { return server.SubscriptionsReceived("Wand") >= 2; }));

    const double position[3] = {1.0, 2.0, 3.0};
    const double rotation[4] = {0.0, 0.5, 0.0, 0.5};
    server.SendButton("Wand", 4, 1);
    server.SendTracker("Wand", 3, position, rotation);
    // Pumping the tracker remote alone also delivers the button report, because both remotes share
    // one connection.
    ASSERT_TRUE(PumpUntil(server, trackers, [&] { return gButtonsSeen.size() == 1 && gTrackersSeen.size() == 1; }));
    EXPECT_EQ(4, gButtonsSeen[0].button);
    EXPECT_EQ(1, gButtonsSeen[0].state);
    EXPECT_EQ(3, gTrackersSeen[0].sensor);
    EXPECT_DOUBLE_EQ(3.0, gTrackersSeen[0].pos[2]);
    EXPECT_DOUBLE_EQ(0.5, gTrackersSeen[0].quat[3]);
}

TEST(VRPNRemote, RemotesOfOneServerTextShareOneConnection)
{
    FakeDeviceServer server;
    ASSERT_TRUE(server.Start());
    const std::string name = "Joystick@" + server.Address();
    vrpn_Analog_Remote first(name.c_str());
    vrpn_Button_Remote second(name.c_str());
    EXPECT_EQ(first.connectionPtr(), second.connectionPtr());
    // Same endpoint under a different spelling: connections are shared by server text, not by the
    // address it resolves to.
    const std::string other = "Joystick@localhost:" + std::to_string(server.Port());
    vrpn_Analog_Remote third(other.c_str());
    EXPECT_NE(first.connectionPtr(), third.connectionPtr());

    ASSERT_TRUE(PumpUntil(server, first, [&] { return first.connectionPtr()->connected(); }));
    // The two remotes of one connection speak from one socket: one peer.
    third.mainloop();
    server.PollFor(50);
    // One peer for the socket shared by first and second, plus one for third.
    EXPECT_EQ(2, server.SubscriberCount("Joystick"));
}

TEST(VRPNRemote, UnansweredSubscriptionsAreRepeatedAtIntervals)
{
    // A socket that takes subscriptions without answering them.
    const int silent = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(silent, (const sockaddr*)&address, sizeof(address)));
    socklen_t length = sizeof(address);
    getsockname(silent, (sockaddr*)&address, &length);
    const std::string name = "Joystick@127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    {
        // The inner scope destroys the remote before the count, so no further subscription can
        // arrive while the queue is drained.
        vrpn_Analog_Remote remote(name.c_str());
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(450);
        while (std::chrono::steady_clock::now() < end)
        {
            remote.mainloop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(remote.connectionPtr()->connected());
    }
    int received = 0;
    uint8_t buffer[512];
    // The datagrams have waited in the socket's queue; once it is empty the non-blocking recv
    // returns -1 and the loop ends.
    while (recv(silent, buffer, sizeof(buffer), 0) > 0)
        received++;
    // One at construction, then one every 100 ms.
    EXPECT_GE(received, 3);
    // Four 100 ms steps fit in 450 ms, so about 1 + 4 = 5 are expected; the bounds leave room for
    // uneven scheduling.
    EXPECT_LE(received, 6);
    close(silent);
}

TEST(VRPNRemote, ServerTextsThatNameNoAddressNeverConnect)
{
    // In turn: no @, nothing after it, a port with a trailing letter, and a port above 65535.
    for (const char* name : {"Joystick", "Joystick@", "Joystick@127.0.0.1:80x", "Joystick@127.0.0.1:99999"})
    {
        SCOPED_TRACE(name);
        vrpn_Analog_Remote remote(name);
        remote.mainloop();
        // Even an unusable text yields a connection object, which the next check dereferences.
        ASSERT_NE(nullptr, remote.connectionPtr());
        EXPECT_FALSE(remote.connectionPtr()->connected());
    }
}

TEST(VRPNWire, MalformedRecordsAreDropped)
{
    // Builds a record whose count field disagrees with its payload: (5, 4) claims 40 bytes of
    // doubles where 32 follow.
    auto analogWithCount = [](uint32_t count, size_t doubles) {
        std::vector<double> values(doubles, 1.0);
        std::vector<uint8_t> bytes;
        vrpn_wire::AppendAnalog(bytes, "d", values.data(), (uint32_t)doubles);
        // Rewrite the count field (after length 4, kind 1, name length 2, name 1).
        for (int i = 0; i < 4; ++i)
            bytes[8 + i] = (uint8_t)(count >> (8 * i));
        return bytes;
    };
    // Cuts bytes off the end and rewrites the length to match, so the record still fits its
    // datagram and must be refused for its contents. A 16-byte button record cut by 4 becomes 12
    // bytes with length 8.
    auto truncated = [](std::vector<uint8_t> bytes, size_t cut) {
        bytes.resize(bytes.size() - cut);
        const uint32_t length = (uint32_t)(bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[i] = (uint8_t)(length >> (8 * i));
        return bytes;
    };
    std::vector<uint8_t> button, tracker, unknown;
    vrpn_wire::AppendButton(button, "d", 1, 1);
    const double p[3] = {}, q[4] = {};
    vrpn_wire::AppendTracker(tracker, "d", 0, p, q);
    vrpn_wire::AppendHello(unknown, "d");
    // Byte 4 is the kind, right after the 4-byte length.
    unknown[4] = 99;
    std::vector<uint8_t> lengthBeyond;
    vrpn_wire::AppendButton(lengthBeyond, "d", 1, 1);
    // Only the lowest length byte changes, so the record claims 200 bytes, far more than the
    // buffer holds.
    lengthBeyond[0] = 200;

    // Cutting 9 of the button's 16 bytes leaves 7: length, kind and a name length of 1 with no
    // name behind it.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"channel count beyond the doubles", analogWithCount(5, 4)},
        {"huge channel count", analogWithCount(0xFFFFFFFFu, 2)},
        {"button without its state", truncated(button, 4)},
        {"tracker without its last double", truncated(tracker, 8)},
        {"unknown kind", unknown},
        {"length beyond the datagram", lengthBeyond},
        {"name beyond the record", truncated(button, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int visited = 0;
        vrpn_wire::ReadDatagram(c.bytes.data(), c.bytes.size(), [&](const vrpn_wire::Record&) { visited++; });
        // The visitor must not run at all, not even with a partly filled record.
        EXPECT_EQ(0, visited);
    }
}

TEST(VRPNWire, RecordsOfOneDatagramAreReadInOrderAndLongAnalogReportsAreCut)
{
    std::vector<double> channels(200);
    // Each channel holds its own index, so the last value kept tells where the report was cut.
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = (double)i;
    std::vector<uint8_t> bytes;
    vrpn_wire::AppendAnalog(bytes, "a", channels.data(), (uint32_t)channels.size());
    vrpn_wire::AppendButton(bytes, "b", 40, 1);
    std::vector<std::string> devices;
    int analogChannels = 0;
    double lastChannel = -1.0;
    vrpn_wire::ReadDatagram(bytes.data(), bytes.size(), [&](const vrpn_wire::Record& record) {
        devices.push_back(record.device);
        if (record.kind == vrpn_wire::kAnalogReport)
        {
            analogChannels = record.channelCount;
            lastChannel = record.channels[record.channelCount - 1];
        }
    });
    // The button record must still be found after the shortened analog one, so cutting channels
    // may not shift where the next record starts.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), devices);
    EXPECT_EQ(vrpn_wire::kMaxAnalogChannels, analogChannels);
    // Of the channels 0 to 199 the first 128 survive, so the last one holds 127.
    EXPECT_DOUBLE_EQ(127.0, lastChannel);
}
} // namespace
