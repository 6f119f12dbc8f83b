#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
/// An interface list built in memory, as getifaddrs would give it.
class FakeInterfaces
{
public:
    void Add(const char* address, bool up = true)
    {
        Entry entry;
        std::memset(&entry.address, 0, sizeof(entry.address));
        entry.address.sin_family = AF_INET;
        inet_pton(AF_INET, address, &entry.address.sin_addr);
        entry.up = up;
        m_Entries.push_back(entry);
    }
    const ifaddrs* List()
    {
        m_List.assign(m_Entries.size(), ifaddrs());
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            m_List[i].ifa_name = const_cast<char*>("eth");
            m_List[i].ifa_flags = m_Entries[i].up ? IFF_UP : 0;
            m_List[i].ifa_addr = reinterpret_cast<sockaddr*>(&m_Entries[i].address);
            m_List[i].ifa_next = i + 1 < m_List.size() ? &m_List[i + 1] : nullptr;
        }
        return m_List.empty() ? nullptr : &m_List[0];
    }

private:
    struct Entry
    {
        sockaddr_in address;
        bool up;
    };
    std::vector<Entry> m_Entries;
    std::vector<ifaddrs> m_List;
};

unsigned long NetworkOrder(const char* text)
{
    in_addr address;
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

bool WaitUntilDone(Ping& ping, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 10)
    {
        if (ping.GetIsDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ping.GetIsDone();
}

// A UDP port on the loopback that never answers, for pings that must time out.
int g_SilentPort = 0;
int OpenSilentSocket(sockaddr_in* target)
{
    target->sin_port = htons((uint16_t)g_SilentPort);
    return socket(AF_INET, SOCK_DGRAM, 0);
}

int OpenNoSocket(sockaddr_in*)
{
    return -1;
}

struct PingSeamReset
{
    ~PingSeamReset() { SetPingSocketOpener(nullptr); }
};

/// A bound UDP socket on the loopback that reads nothing; while it lives,
/// pings measure against it and wait for their time-out.
class SilentPort
{
public:
    SilentPort() : m_Descriptor(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in bound;
        std::memset(&bound, 0, sizeof(bound));
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(bound);
        m_Bound = m_Descriptor >= 0 && bind(m_Descriptor, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) == 0 &&
                  getsockname(m_Descriptor, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
        g_SilentPort = ntohs(bound.sin_port);
        SetPingSocketOpener(&OpenSilentSocket);
    }
    ~SilentPort()
    {
        SetPingSocketOpener(nullptr);
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    bool Bound() const { return m_Bound; }

private:
    int m_Descriptor;
    bool m_Bound;
};
} // namespace

TEST(NetworkUtilityTest, PrivateRangesAndTheirEdges)
{
    const struct
    {
        const char* address;
        bool isPublic;
    } cases[] = {
        { "10.1.2.3", false }, { "172.20.0.1", false }, { "192.168.1.1", false }, { "169.254.3.4", false },
        { "127.0.0.1", false }, { "203.0.113.5", true }, { "127.0.0.2", true }, { "172.32.0.1", true },
        { "10.0.0.0", true }, { "10.255.255.255", true }, { "192.168.255.254", false }, { "172.15.255.255", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.isPublic, CompareToPrivateRange(NetworkOrder(c.address))) << c.address;
}

TEST(NetworkUtilityTest, AddressListSkipsTheLoopbackAndDownInterfacesAndHoldsAtMostTen)
{
    char ips[kMaxLocalIPs][kLocalIPLength];
    {
        FakeInterfaces interfaces;
        interfaces.Add("127.0.0.1");
        EXPECT_EQ(0, GetIPsFrom(interfaces.List(), ips));
    }
    {
        FakeInterfaces interfaces;
        interfaces.Add("127.0.0.1");
        interfaces.Add("10.9.9.9", false);
        interfaces.Add("10.1.2.3");
        ASSERT_EQ(1, GetIPsFrom(interfaces.List(), ips));
        EXPECT_STREQ("10.1.2.3", ips[0]);
        EXPECT_EQ(0, ips[1][0]);
    }
    {
        FakeInterfaces interfaces;
        for (int i = 0; i < 12; ++i)
            interfaces.Add(("10.0.0." + std::to_string(i + 1)).c_str());
        ASSERT_EQ(10, GetIPsFrom(interfaces.List(), ips));
        EXPECT_STREQ("10.0.0.10", ips[9]);
    }
    EXPECT_EQ(0, GetIPsFrom(nullptr, ips));
}

TEST(NetworkUtilityTest, PublicAddressIsTheAnswerForTheLastAddress)
{
    const char lastPrivate[2][kLocalIPLength] = { "203.0.113.5", "192.168.1.1" };
    const char lastPublic[2][kLocalIPLength] = { "192.168.1.1", "203.0.113.5" };
    EXPECT_FALSE(CheckForPublicAddressOf(lastPrivate, 2));
    EXPECT_TRUE(CheckForPublicAddressOf(lastPublic, 2));
    EXPECT_FALSE(CheckForPublicAddressOf(lastPublic, 0));
}

TEST(NetworkUtilityTest, EchoRequestLayoutAndChecksum)
{
    unsigned char request[kEchoRequestSize];
    BuildEchoRequest(request);
    const unsigned char head[] = { 0x08, 0x00, 0x4E, 0xAE, 0, 0, 0, 0 };
    EXPECT_EQ(0, std::memcmp(head, request, sizeof(head)));
    for (int i = 8; i < 63; ++i)
        EXPECT_EQ(0x58, request[i]) << i;
    EXPECT_EQ(0, request[63]);

    unsigned short words[kEchoRequestSize / 2];
    std::memcpy(words, request, sizeof(words));
    EXPECT_EQ(0, makeChecksum(words, kEchoRequestSize)) << "a packet carrying its checksum sums to zero";
    words[1] = 0;
    EXPECT_EQ(0xAE4E, makeChecksum(words, kEchoRequestSize));

    // An odd trailing byte is added as it is.
    unsigned short odd[2] = { 0, 0 };
    std::memcpy(odd, "\x01\x02\x03", 3);
    unsigned short even[2] = { 0, 0 };
    std::memcpy(even, "\x01\x02\x03\x00", 4);
    EXPECT_EQ(makeChecksum(even, 4), makeChecksum(odd, 3));
}

TEST(NetworkUtilityTest, LocalAddressThroughTheProbeAndItsFallback)
{
    EXPECT_TRUE(NetworkInitialize());
    SetLocalIPProbeAddress("127.0.0.1");
    EXPECT_EQ("127.0.0.1", GetLocalIP());
    {
        LogCapture log;
        SetLocalIPProbeAddress("not an address");
        const std::string fallback = GetLocalIP();
        EXPECT_EQ(1, log.Count("GetLocalIP: Error during connect"));
        char ips[kMaxLocalIPs][kLocalIPLength];
        EXPECT_EQ(GetIPs(ips) > 0 ? std::string(ips[0]) : std::string("0.0.0.0"), fallback);
    }
    SetLocalIPProbeAddress(nullptr);
    EXPECT_STRNE("127.0.0.1", GetLocalIPProbeAddress());
    EXPECT_FALSE(GetHostName().empty());
    NetworkCleanup();
}

TEST(NetworkUtilityTest, ResolveLeavesASetAddressAloneAndReportsAFailedLookup)
{
    SystemAddress set(NetworkOrder("10.1.2.3"), 50005);
    ResolveAddress(set, "127.0.0.1", "never logged");
    EXPECT_EQ(NetworkOrder("10.1.2.3"), set.binaryAddress);

    SystemAddress unset(0, 50005);
    ResolveAddress(unset, "127.0.0.1", "never logged");
    EXPECT_EQ(NetworkOrder("127.0.0.1"), unset.binaryAddress);
    EXPECT_EQ(50005, unset.port);

    LogCapture log;
    SystemAddress unresolved(0, 10737);
    ResolveAddress(unresolved, "", "Cannot resolve it");
    EXPECT_EQ(0u, unresolved.binaryAddress);
    EXPECT_EQ(1, log.Count("Cannot resolve it"));
    EXPECT_EQ(nullptr, DNSLookup(nullptr));
    ASSERT_NE(nullptr, DNSLookup("127.0.0.1"));
    EXPECT_STREQ("127.0.0.1", DNSLookup("127.0.0.1"));
}

TEST(PingTest, ThePingOfTheLoopbackBecomesDone)
{
    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();
    LogCapture log;
    std::thread thread(PingImpl, ping);
    thread.join();
    if (log.Count("Ping: Error creating socket") == 1)
    {
        ping->Release();
        GTEST_SKIP() << "no ICMP socket opens on this machine";
    }
    EXPECT_TRUE(ping->GetIsDone());
    EXPECT_GE(ping->GetTime(), 0);
    EXPECT_EQ("127.0.0.1", ping->GetIP());
    ping->Release();
}

TEST(PingTest, APingWithoutAnswerEndsDoneWithMinusOneAfterTheTimeout)
{
    PingSeamReset reset;
    SilentPort silent;
    ASSERT_TRUE(silent.Bound());

    LogCapture log;
    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();
    std::thread thread(PingImpl, ping);
    EXPECT_FALSE(WaitUntilDone(*ping, 500)) << "the receive waits its second";
    EXPECT_TRUE(WaitUntilDone(*ping, 5000));
    thread.join();
    EXPECT_EQ(-1, ping->GetTime());
    EXPECT_EQ(1, log.Count("Ping: Error receiving ICMP packet response. Possibly a timeout."));
    ping->Release();
}

TEST(PingTest, PingsThatCannotMeasureNeverBecomeDone)
{
    PingSeamReset reset;
    const struct
    {
        const char* ip;
        PingSocketOpener opener;
        const char* error;
    } cases[] = {
        { "", nullptr, "No IP present in PingTime structure." },
        { "127.0.0.1", &OpenNoSocket, "Ping: Error creating socket" },
    };
    for (const auto& c : cases)
    {
        SetPingSocketOpener(c.opener);
        LogCapture log;
        Ping* ping = new Ping(c.ip);
        ping->Retain();
        PingImpl(ping);
        EXPECT_FALSE(ping->GetIsDone()) << c.error;
        EXPECT_EQ(-1, ping->GetTime());
        EXPECT_EQ(1, log.Count(c.error));
        ping->Release();
    }
}

TEST(PingTest, AReleasedPingLivesUntilTheThreadReleasesIt)
{
    PingSeamReset reset;
    SilentPort silent;
    ASSERT_TRUE(silent.Bound());

    LogCapture log;
    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();
    std::thread thread(PingImpl, ping);
    // The script drops its reference while the measurement waits; the thread
    // still writes its result into the ping (sanitizer builds see a use after free).
    ping->Release();
    thread.join();
    EXPECT_EQ(1, log.Count("Possibly a timeout"));
}

TEST(PingTest, TheQueueRunsOnePingAtATimeInOrder)
{
    PingSeamReset reset;
    SilentPort silent;
    ASSERT_TRUE(silent.Bound());

    LogCapture log;
    Ping* first = new Ping("127.0.0.1");
    Ping* second = new Ping("127.0.0.1");
    {
        PingQueue queue;
        queue.Add(first);
        queue.Add(second);
        EXPECT_TRUE(queue.IsRunning());
        EXPECT_EQ(1u, queue.QueuedCount());
        queue.Update();
        EXPECT_EQ(1u, queue.QueuedCount()) << "the second waits while the first runs";
        EXPECT_TRUE(WaitUntilDone(*first, 5000));
        for (int waited = 0; queue.IsRunning() && waited < 5000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(second->GetIsDone());
        queue.Update();
        EXPECT_EQ(0u, queue.QueuedCount());
        EXPECT_TRUE(WaitUntilDone(*second, 5000));
        // The script's references outlive the queue's.
        first->Release();
    }
    EXPECT_EQ(-1, second->GetTime());
    second->Release();
}
