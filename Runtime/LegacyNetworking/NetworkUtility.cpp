/*
 * Finds the machine's own IPv4 addresses and tells public from private ones, resolves host names,
 * and times ICMP echoes on a background thread. The local address comes from the routing table
 * through a connected UDP socket, with the interface list as fallback. A ping passes from
 * PingQueue::Add to a thread that writes its result into the Ping under a mutex, where callers
 * poll for it. One ping runs at a time, and Update has to be called repeatedly to start those that
 * wait. The queue and its thread object have no lock, so Add, Update and Join belong on one
 * thread.
 */
#include "Runtime/LegacyNetworking/NetworkUtility.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Platform/RakNet/SocketLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// An address of the documentation range: the route towards it is the default
// route, and connecting a UDP socket to it sends nothing.
const char kBuiltInProbeAddress[] = "192.0.2.1";
std::string g_LocalIPProbeAddress = kBuiltInProbeAddress;

// Null selects OpenICMPSocket. The ping thread reads it without a lock, so it should be set while
// no ping is running.
PingSocketOpener g_PingSocketOpener = nullptr;

void LogNetworkUtilityError(const char* text)
{
    // errno is saved first, because building the message may change it. Call this directly after
    // the failing call.
    const int error = errno;
    ErrorString(std::string(text) + ": " + std::strerror(error));
}

int OpenICMPSocket(sockaddr_in*)
{
    int descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    // Unprivileged ICMP datagram sockets may be disallowed by the group range;
    // a raw socket serves as well since the reply is not inspected.
    if (descriptor < 0 && (errno == EACCES || errno == EPERM))
        descriptor = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // When both attempts fail, errno still belongs to the last one, and MeasurePing logs it.
    return descriptor;
}

// Takes octets from 0 to 255, so 10, 0, 0, 1 gives 0x0A000001. The casts come before the shifts
// because 192 << 24 does not fit an int.
uint32_t HostOrderAddress(int a, int b, int c, int d)
{
    return ((uint32_t)a << 24) | ((uint32_t)b << 16) | ((uint32_t)c << 8) | (uint32_t)d;
}
} // namespace

bool NetworkInitialize()
{
    return true;
}

void NetworkCleanup()
{
}

void SetLocalIPProbeAddress(const char* address)
{
    // Null and the empty string both bring back the built-in probe.
    g_LocalIPProbeAddress = address != nullptr && address[0] != 0 ? address : kBuiltInProbeAddress;
}

const char* GetLocalIPProbeAddress()
{
    // The pointer is good until the next SetLocalIPProbeAddress, which may move the string.
    return g_LocalIPProbeAddress.c_str();
}

// Connecting a UDP socket makes the kernel pick a route and with it a local address, which
// getsockname then reads back. If a step after opening the socket fails, the result stays empty
// and the first interface address is used instead.
std::string GetLocalIP()
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    // Descriptor 0 is refused like an error, but it is an open socket and therefore has to be
    // closed.
    if (descriptor <= 0)
    {
        LogNetworkUtilityError("GetLocalIP: Error setting socket");
        if (descriptor == 0)
            close(descriptor);
        return "0.0.0.0";
    }

    std::string result;
    sockaddr_in probe;
    std::memset(&probe, 0, sizeof(probe));
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    if (inet_pton(AF_INET, g_LocalIPProbeAddress.c_str(), &probe.sin_addr) != 1 ||
        connect(descriptor, reinterpret_cast<sockaddr*>(&probe), sizeof(probe)) != 0)
    {
        LogNetworkUtilityError("GetLocalIP: Error during connect");
    }
    else
    {
        sockaddr_in own;
        socklen_t length = sizeof(own);
        if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&own), &length) != 0)
            LogNetworkUtilityError("GetLocalIP: Error using getsockname");
        else
            result = InAddrToIP(&own);
    }
    close(descriptor);
    if (!result.empty())
        return result;

    char ips[kMaxLocalIPs][kLocalIPLength];
    if (GetIPs(ips) > 0)
        return ips[0];
    return "0.0.0.0";
}

int GetIPsFrom(const ifaddrs* interfaces, char ips[kMaxLocalIPs][kLocalIPLength])
{
    // Unused slots read as empty strings.
    std::memset(ips, 0, kMaxLocalIPs * kLocalIPLength);
    int count = 0;
    for (const ifaddrs* entry = interfaces; entry != nullptr && count < kMaxLocalIPs; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, ips[count], kLocalIPLength) == nullptr)
        {
            printf_console("%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            continue;
        }
        // The loopback is written but not counted: the next address overwrites it.
        if (std::strcmp(ips[count], "127.0.0.1") != 0)
            ++count;
    }
    return count;
}

int GetIPs(char ips[kMaxLocalIPs][kLocalIPLength])
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        LogNetworkUtilityError("Error getting interface addresses");
        std::memset(ips, 0, kMaxLocalIPs * kLocalIPLength);
        return 0;
    }
    const int count = GetIPsFrom(interfaces, ips);
    // The list belongs to this function, and the addresses have been copied out as text by now.
    freeifaddrs(interfaces);
    return count;
}

std::string GetHostName()
{
    char name[128];
    // gethostname need not terminate a name that it cuts short, so the last byte is kept back for
    // the terminator written below.
    if (gethostname(name, sizeof(name) - 1) != 0)
    {
        printf_console("Failed to get host name - returning IP\n");
        return GetLocalIP();
    }
    name[sizeof(name) - 1] = 0;
    return name;
}

std::string InAddrToIP(sockaddr_in* address)
{
    char text[INET_ADDRSTRLEN] = { 0 };
    // The empty string stands for failure, and GetLocalIP relies on it to choose its fallback.
    if (address == nullptr || inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) == nullptr)
        return std::string();
    return text;
}

// True means public: the address lies in none of the ranges and is not 127.0.0.1. The argument is
// in network byte order, as in s_addr.
bool CompareToPrivateRange(unsigned long address)
{
    const uint32_t h = ntohl((uint32_t)address);
    struct Range
    {
        uint32_t first, last;
    };
    const Range privateRanges[] = {
        { HostOrderAddress(10, 0, 0, 1), HostOrderAddress(10, 255, 255, 254) },
        { HostOrderAddress(172, 16, 0, 1), HostOrderAddress(172, 31, 255, 254) },
        { HostOrderAddress(169, 254, 0, 1), HostOrderAddress(169, 254, 255, 254) },
        { HostOrderAddress(192, 168, 0, 1), HostOrderAddress(192, 168, 255, 254) },
    };
    for (const Range& range : privateRanges)
    {
        if (h >= range.first && h <= range.last)
            return false;
    }
    return h != HostOrderAddress(127, 0, 0, 1);
}

bool CheckForPublicAddressOf(const char ips[][kLocalIPLength], int count)
{
    bool isPublic = false;
    for (int i = 0; i < count; ++i)
    {
        in_addr address;
        char text[kLocalIPLength + 1];
        // An entry that fills its slot has no terminator, so it is copied into a buffer one byte
        // longer.
        std::memcpy(text, ips[i], kLocalIPLength);
        text[kLocalIPLength] = 0;
        // The parse result is tested first, since a failed inet_pton leaves the address unset.
        isPublic = inet_pton(AF_INET, text, &address) == 1 && CompareToPrivateRange(address.s_addr);
    }
    return isPublic;
}

bool CheckForPublicAddress()
{
    char ips[kMaxLocalIPs][kLocalIPLength];
    const int count = GetIPs(ips);
    return CheckForPublicAddressOf(ips, count);
}

const char* DNSLookup(const char* host)
{
    // The returned pointer refers to this per-thread buffer, so the next lookup on the same thread
    // overwrites it.
    static thread_local char ip[65];
    SocketLayer::DomainNameToIP(host, ip);
    return ip[0] != 0 ? ip : nullptr;
}

void ResolveAddress(SystemAddress& address, const char* host, const char* errorMessage)
{
    // A non-zero host counts as resolved, which keeps an address set by hand and avoids repeated
    // lookups.
    if (address.binaryAddress != 0)
        return;
    const char* ip = host != nullptr && host[0] != 0 ? DNSLookup(host) : nullptr;
    if (ip == nullptr || !address.SetBinaryAddress(ip))
    {
        // Host 0 keeps the address unresolved, so a later call tries again. The port is left
        // alone.
        address.binaryAddress = 0;
        ErrorString(errorMessage);
    }
}

// The Internet checksum: the complement of the ones' complement sum of 16-bit words. Words are
// read and the result stored in memory order, so no byte swap is needed.
unsigned short makeChecksum(unsigned short* data, int length)
{
    uint32_t sum = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    while (length > 1)
    {
        unsigned short word;
        std::memcpy(&word, bytes, sizeof(word));
        sum += word;
        bytes += 2;
        length -= 2;
    }
    if (length == 1)
        sum += *bytes;
    // Folds the carries back in. A sum of 0x2FFFF becomes 0x10001, which has a new carry, so the
    // next line adds it to give 0x10002; the low half 0x0002 is complemented to 0xFFFD.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return (unsigned short)~sum;
}

// kEchoRequestSize must be even and at least 63: the words array is half its size, and the filler
// ends at byte 62.
void BuildEchoRequest(unsigned char request[kEchoRequestSize])
{
    std::memset(request, 0, kEchoRequestSize);
    // Type 8 is an ICMP echo request; code, identifier and sequence stay 0. The checksum field
    // must also be 0 while the sum is taken, so it is filled in last.
    request[0] = 8;
    std::memset(request + 8, 'X', 55);
    unsigned short words[kEchoRequestSize / 2];
    std::memcpy(words, request, kEchoRequestSize);
    const unsigned short checksum = makeChecksum(words, kEchoRequestSize);
    std::memcpy(request + 2, &checksum, sizeof(checksum));
}

// The count starts at 1 for the creator, who must give it back with Release.
Ping::Ping(const std::string& ip) : m_Time(-1), m_IsDone(false), m_IP(ip), m_RefCount(1)
{
}

void Ping::Retain()
{
    // Relaxed is enough, as the caller already holds a reference and the object cannot vanish
    // meanwhile.
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void Ping::Release()
{
    // fetch_sub returns the old value, so 1 means this was the last reference. The acquire-release
    // order makes the other threads' writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int Ping::GetTime()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

void Ping::SetTime(int time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = time;
}

bool Ping::GetIsDone()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IsDone;
}

void Ping::SetIsDone(bool done)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IsDone = done;
}

std::string Ping::GetIP()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IP;
}

void SetPingSocketOpener(PingSocketOpener opener)
{
    g_PingSocketOpener = opener;
}

namespace
{
// Runs on the ping thread. Failures up to the send, and an empty receive, leave the ping not done
// with time -1. A failed receive, such as a timeout, marks it done, also with -1, so callers have
// to check the time as well.
void MeasurePing(Ping& ping)
{
    ping.SetTime(-1);
    ping.SetIsDone(false);
    const std::string ip = ping.GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        return;
    }

    sockaddr_in target;
    std::memset(&target, 0, sizeof(target));
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, ip.c_str(), &target.sin_addr) != 1)
    {
        SystemAddress resolved;
        if (!resolved.SetBinaryAddress(ip.c_str()))
        {
            ErrorString("Ping: Error during connect: unknown address " + ip);
            return;
        }
        target.sin_addr.s_addr = resolved.binaryAddress;
    }

    const PingSocketOpener opener = g_PingSocketOpener != nullptr ? g_PingSocketOpener : &OpenICMPSocket;
    const int descriptor = opener(&target);
    if (descriptor < 0)
    {
        LogNetworkUtilityError("Ping: Error creating socket");
        return;
    }
    timeval timeout;
    // The one-second receive limit also bounds how long Join can wait for an unanswered echo.
    timeout.tv_sec = 1;
    timeout.tv_usec = 0;
    if (setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        LogNetworkUtilityError("Ping: Error setting socket options");
        close(descriptor);
        return;
    }
    // Connecting fixes the peer, so send needs no address and the socket receives from that host.
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
    {
        LogNetworkUtilityError("Ping: Error during connect");
        close(descriptor);
        return;
    }

    unsigned char request[kEchoRequestSize];
    BuildEchoRequest(request);
    const RakNetTime start = RakNet::GetTime();
    if (send(descriptor, request, sizeof(request), 0) != (ssize_t)sizeof(request))
    {
        LogNetworkUtilityError("Ping: Error sending ICMP packet");
        close(descriptor);
        return;
    }

    unsigned char reply[kEchoRequestSize];
    const ssize_t received = recv(descriptor, reply, sizeof(reply), 0);
    int time = -1;
    if (received < 0)
    {
        LogNetworkUtilityError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    }
    else if (received == 0)
    {
        printf_console("Ping: Nothing to receive\n");
        close(descriptor);
        return;
    }
    else
    {
        time = (int)(RakNet::GetTime() - start);
    }

    if (close(descriptor) != 0)
        LogNetworkUtilityError("Ping: Error closing socket");
    // The time is stored before the done flag, so a caller that sees the ping done reads its final
    // time.
    ping.SetTime(time);
    ping.SetIsDone(true);
}
} // namespace

void* PingImpl(void* ping)
{
    Ping* measured = static_cast<Ping*>(ping);
    if (measured == nullptr)
        return nullptr;
    MeasurePing(*measured);
    // Gives back the reference that PingQueue::Add took; the ping may be deleted here.
    measured->Release();
    return nullptr;
}

PingQueue::PingQueue() : m_Running(false)
{
}

PingQueue::~PingQueue()
{
    // The thread writes to m_Running, so it must end before the members go away. Pings that were
    // not started still hold the reference from Add, released below.
    Join();
    for (Ping* ping : m_Queue)
        ping->Release();
    m_Queue.clear();
}

void PingQueue::Add(Ping* ping)
{
    if (ping == nullptr)
        return;
    // Taken before the thread can start, so the ping outlives a caller that releases it at once.
    ping->Retain();
    if (IsRunning())
        m_Queue.push_back(ping);
    else
        Start(ping);
}

void PingQueue::Update()
{
    // Starts at most one ping per call; three waiting pings need at least three calls.
    if (m_Queue.empty() || IsRunning())
        return;
    Ping* ping = m_Queue.front();
    m_Queue.pop_front();
    Start(ping);
}

void PingQueue::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void PingQueue::Start(Ping* ping)
{
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    Join();
    // Set before the thread exists. Set afterwards, it could overwrite the false of a quick ping
    // and leave the queue waiting for good.
    m_Running.store(true, std::memory_order_release);
    m_Thread = std::thread([this, ping]() {
        PingImpl(ping);
        m_Running.store(false, std::memory_order_release);
    });
}
