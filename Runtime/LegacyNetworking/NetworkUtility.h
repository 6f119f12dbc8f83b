#pragma once
// Questions about the local machine's addresses, name resolution through the
// peer layer, and one ICMP echo measurement per Ping (run on the network
// manager's ping thread).

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/RakNet/RakNetTypes.h"

struct ifaddrs;
struct sockaddr_in;

enum
{
    kMaxLocalIPs = 10,
    kLocalIPLength = 16,
    kEchoRequestSize = 64,
};

bool NetworkInitialize();
void NetworkCleanup();

/// The address GetLocalIP connects a UDP socket to (port 80) so that the
/// kernel picks the interface routing towards it; nothing is sent. Null or
/// empty restores the built-in address.
void SetLocalIPProbeAddress(const char* address);
const char* GetLocalIPProbeAddress();

/// The address of the interface that routes to the public internet, dotted text.
std::string GetLocalIP();
/// Fills ips with the dotted text of every up IPv4 interface (loopback written
/// but not counted) and returns their number.
int GetIPs(char ips[kMaxLocalIPs][kLocalIPLength]);
/// The same over a given interface list.
int GetIPsFrom(const ifaddrs* interfaces, char ips[kMaxLocalIPs][kLocalIPLength]);
std::string GetHostName();
std::string InAddrToIP(sockaddr_in* address);
/// True when the address (network byte order) is public.
bool CompareToPrivateRange(unsigned long address);
/// Whether this machine has a public IPv4 address: the answer for the last
/// listed address (false with none).
bool CheckForPublicAddress();
bool CheckForPublicAddressOf(const char ips[][kLocalIPLength], int count);
/// Dotted text of a host name, or null when it cannot be resolved.
const char* DNSLookup(const char* host);
/// Resolves host into address when its binary address is 0; logs errorMessage on failure.
void ResolveAddress(SystemAddress& address, const char* host, const char* errorMessage);
/// The Internet checksum (RFC 1071) of length bytes.
unsigned short makeChecksum(unsigned short* data, int length);
/// The 64-byte ICMP echo request a ping sends, checksum included.
void BuildEchoRequest(unsigned char request[kEchoRequestSize]);

/// One round-trip measurement, shared by the script that asked for it and the
/// thread performing it.
class Ping
{
public:
    explicit Ping(const std::string& ip);

    void Retain();
    /// Drops one reference; the last one destroys the ping.
    void Release();

    int GetTime();
    void SetTime(int time);
    bool GetIsDone();
    void SetIsDone(bool done);
    std::string GetIP();

private:
    ~Ping() = default;

    int m_Time;
    bool m_IsDone;
    std::string m_IP;
    std::atomic<int> m_RefCount;
    std::mutex m_Mutex;
};

/// Thread function: measures one ping and releases the thread's reference.
void* PingImpl(void* ping);

/// Test seam: opens the socket a ping measures with, for the given target; the
/// opener may move target (such as to a silent UDP port). Null restores the
/// ICMP socket. Returns the descriptor, or -1.
typedef int (*PingSocketOpener)(sockaddr_in* target);
void SetPingSocketOpener(PingSocketOpener opener);

/// The network manager's ping thread: one measurement at a time, the others
/// waiting in order, each held by the reference the queue took.
class PingQueue
{
public:
    PingQueue();
    ~PingQueue();

    /// Retains ping; runs it at once when no measurement runs, else queues it.
    void Add(Ping* ping);
    /// Starts the first queued ping when the thread is idle (once per frame).
    void Update();
    /// Waits for the running measurement.
    void Join();
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    size_t QueuedCount() const { return m_Queue.size(); }

private:
    void Start(Ping* ping);

    std::thread m_Thread;
    std::atomic<bool> m_Running;
    std::deque<Ping*> m_Queue;
};
