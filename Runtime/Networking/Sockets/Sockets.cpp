/*
 * Wraps a BSD socket descriptor in an owning class, adds a datagram socket on top, and supplies
 * free helpers for binding, address conversion, broadcast discovery and monotonic time. Results
 * travel through errno as much as through return values: the send and receive calls zero it on
 * success and leave it set on failure, and WouldBlockError, InterruptedError, GetError and
 * CheckError then read it. Those checks therefore belong directly after the call they judge, on
 * the same thread, before anything else can overwrite errno. Timed waits go through one select
 * helper that measures its deadline with GetAbsoluteTime.
 */
#include "Runtime/Networking/Sockets/Sockets.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

namespace
{
void LogSocketError(const char* text, int identifier = 0)
{
    // The file and line recorded are those of this helper, whoever called it, so the text has to
    // be distinctive enough to identify the failing operation.
    DebugStringToFile(text, 0, __FILE__, __LINE__, 1, 0, identifier);
}

// Returns true once the descriptor is readable or writable, false on timeout or a select error. A
// timeout of 0 polls once without sleeping.
bool WaitForDescriptor(int descriptor, uint32_t timeoutMs, bool forWrite)
{
    // An fd_set holds only descriptors below FD_SETSIZE; FD_SET on a larger or negative one would
    // write outside the set.
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    const uint64_t start = GetAbsoluteTime();
    int64_t left = timeoutMs;
    for (;;)
    {
        // Rebuilt on each pass because select overwrites the set, and on Linux the timeout as
        // well. With 2500 ms left, the timeout becomes 2 s and 500000 us.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(descriptor, &set);
        timeval timeout;
        timeout.tv_sec = (time_t)(left / 1000);
        timeout.tv_usec = (suseconds_t)((left % 1000) * 1000);
        const int result = forWrite ? select(descriptor + 1, nullptr, &set, nullptr, &timeout)
                                    : select(descriptor + 1, &set, nullptr, nullptr, &timeout);
        if (result < 0 && errno == EINTR)
        {
            // A signal must not restart the full wait. Time spent is measured from the first pass:
            // with a 1000 ms timeout interrupted after 300 ms, 700 ms remain. The clamp to 0 turns
            // an overrun into one last poll instead of a negative timeout.
            const int64_t spent = (int64_t)(TimeToNanoseconds(GetAbsoluteTime() - start) / 1000000u);
            left = std::max<int64_t>(0, (int64_t)timeoutMs - spent);
            continue;
        }
        return result == 1;
    }
}
}

Socket::Socket(int domain, int type, int protocol) : m_SocketHandle(socket(domain, type, protocol)), m_BaseFlags(0)
{
    if (m_SocketHandle < 0)
        LogSocketError("unable to create socket");
    else
        SetIgnoreSIGPIPE(true);
}

// Takes ownership of an existing descriptor, which the destructor will close, so the caller must
// not close it too. A negative descriptor is accepted silently and gives an object with nothing to
// close.
Socket::Socket(int descriptor) : m_SocketHandle(descriptor), m_BaseFlags(0)
{
    if (m_SocketHandle >= 0)
        SetIgnoreSIGPIPE(true);
}

Socket::~Socket()
{
    if (m_SocketHandle >= 0)
        Close(m_SocketHandle);
}

// Reads the current flags first so that changing O_NONBLOCK keeps the descriptor's other status
// flags.
bool Socket::SetBlocking(int descriptor, bool block)
{
    const int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = block ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(descriptor, F_SETFL, wanted) == 0;
}

bool Socket::SetBlocking(bool block)
{
    if (SetBlocking(m_SocketHandle, block))
        return true;
    LogSocketError("failed to set blocking mode");
    return false;
}

// Suppresses the signal per call, not process-wide: the flag sits in m_BaseFlags, which the send
// calls here OR into their own flags. Writing to a closed peer then fails with EPIPE instead of
// raising SIGPIPE.
bool Socket::SetIgnoreSIGPIPE(bool ignore)
{
    if (ignore)
        m_BaseFlags |= MSG_NOSIGNAL;
    else
        m_BaseFlags &= ~(uint32_t)MSG_NOSIGNAL;
    return true;
}

bool Socket::SetSocketOption(int level, int name, const void* value, size_t size)
{
    return setsockopt(m_SocketHandle, level, name, value, (socklen_t)size) == 0;
}

bool Socket::SetSocketOption(int level, int name, bool value)
{
    // Boolean socket options are read by the kernel as an int, so a one-byte bool cannot be passed
    // directly.
    const int word = value ? 1 : 0;
    return SetSocketOption(level, name, &word, sizeof(word));
}

// Both options must succeed for true. If the second fails, the first stays applied.
bool Socket::SetReuseAddress(bool reuse)
{
    if (!SetSocketOption(SOL_SOCKET, SO_REUSEADDR, reuse))
    {
        LogSocketError("set reusable addr failed");
        return false;
    }
    if (!SetSocketOption(SOL_SOCKET, SO_REUSEPORT, reuse))
    {
        LogSocketError("set reusable port failed");
        return false;
    }
    return true;
}

// Without a target the data goes to the connected peer. Returns the byte count, which may be less
// than length on a stream socket, or -1 with errno kept for the caller.
int Socket::Send(const void* data, size_t length, const SendTarget* target)
{
    const ssize_t result = target != nullptr
                               ? sendto(m_SocketHandle, data, length, target->flags | (int)m_BaseFlags,
                                        target->address, target->addressLength)
                               : send(m_SocketHandle, data, length, (int)m_BaseFlags);
    if (result >= 0)
        errno = 0;
    return (int)result;
}

// On a stream socket, 0 for a nonzero length means the peer has finished sending; errno is then 0,
// so it cannot be mistaken for a would-block result, which is -1.
int Socket::Recv(void* buffer, size_t length, RecvSource* source)
{
    const ssize_t result = source != nullptr
                               ? recvfrom(m_SocketHandle, buffer, length, source->flags | (int)m_BaseFlags,
                                          source->address, source->addressLength)
                               : recvfrom(m_SocketHandle, buffer, length, (int)m_BaseFlags, nullptr, nullptr);
    if (result >= 0)
        errno = 0;
    return (int)result;
}

bool Socket::WaitForAvailableSendBuffer(uint32_t timeoutMs)
{
    return WaitForDescriptor(m_SocketHandle, timeoutMs, true);
}

bool Socket::WaitForAvailableRecvData(uint32_t timeoutMs)
{
    return WaitForDescriptor(m_SocketHandle, timeoutMs, false);
}

// Returns true only for a failure the caller has to handle. A toleratedErrno of 0 tolerates
// nothing, and a null message reports the failure without logging it.
bool Socket::CheckError(long result, const char* message, int toleratedErrno, int identifier)
{
    if (result >= 0)
    {
        errno = 0;
        return false;
    }
    // Saved at once, since the formatting and logging below may change errno.
    const int error = errno;
    if (toleratedErrno != 0 && error == toleratedErrno)
        return false;
    if (message != nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Socket: %s, error: %s(%d)", message, std::strerror(error), error);
        LogSocketError(text, identifier);
    }
    return true;
}

// Groups the errors that mean "try again later": an interrupted call, no data or room at present,
// and a nonblocking connect still under way.
bool Socket::WouldBlockError()
{
    const int error = errno;
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

bool Socket::InterruptedError() { return errno == EINTR; }
int Socket::GetError() { return errno; }
void Socket::SetError(int error) { errno = error; }
bool Socket::Close(int descriptor) { return close(descriptor) == 0; }

UdpSocket::UdpSocket()
    : Socket(AF_INET, SOCK_DGRAM, 0), m_Open(false), m_SendFlags(0), m_LastDestination(nullptr),
      m_LastDestinationLength(0), m_RecvFlags(0), m_Family(AF_INET)
{
}

// Adopts a descriptor and forces it nonblocking. If that fails, the socket is marked not open, but
// the descriptor is still held and closed by the base destructor.
UdpSocket::UdpSocket(int descriptor)
    : Socket(descriptor), m_Open(descriptor != -1), m_SendFlags(0), m_LastDestination(nullptr),
      m_LastDestinationLength(0), m_RecvFlags(0), m_Family(0)
{
    if (m_Open && !Socket::SetBlocking(false))
    {
        printf_console("Error: cannot set socket in non block mode\n");
        m_Open = false;
    }
}

bool UdpSocket::Send(const void* data, size_t length, const sockaddr* address, socklen_t addressLength)
{
    // Only the pointer is stored, not the address it refers to, so it is valid no longer than the
    // caller's own storage.
    m_LastDestination = address;
    m_LastDestinationLength = addressLength;
    const ssize_t sent =
        sendto(m_SocketHandle, data, length, m_SendFlags | (int)m_BaseFlags, address, addressLength);
    if (sent > 0)
    {
        errno = 0;
        return true;
    }
    // A full send buffer is ordinary for a nonblocking socket, so it returns false without a
    // report; errno still tells it apart from a real failure.
    if (sent < 0 && WouldBlockError())
        return false;
    if (sent == 0)
        errno = 0;
    // A zero-byte send is a failure too: log it whatever errno holds.
    char text[512];
    std::snprintf(text, sizeof(text), "Socket: %s, error: %s(%d)", "Cannot send", std::strerror(errno), errno);
    m_ErrorLog.Report(text, address, addressLength);
    return false;
}

// Returns 0 for an empty datagram, for nothing waiting and for an error alike. A caller draining
// the queue needs tookDatagram, which is true whenever a datagram was consumed, even an empty one.
int UdpSocket::Recv(void* buffer, size_t length, sockaddr* address, socklen_t* addressLength, bool* tookDatagram)
{
    // The length goes in as the capacity of address and comes back as the size of the sender's
    // address, so it must be reset before each receive.
    socklen_t inOut = addressLength != nullptr ? *addressLength : 0;
    const ssize_t received = recvfrom(m_SocketHandle, buffer, length, m_RecvFlags | (int)m_BaseFlags, address,
                                      addressLength != nullptr ? &inOut : nullptr);
    if (addressLength != nullptr)
        *addressLength = inOut;
    if (tookDatagram != nullptr)
        *tookDatagram = received >= 0;
    if (received > 0)
    {
        errno = 0;
        return (int)received;
    }
    if (received < 0 && WouldBlockError())
        return 0;
    if (received == 0)
        errno = 0;
    char text[512];
    std::snprintf(text, sizeof(text), "Socket: %s, error: %s(%d)", "Cannot receive", std::strerror(errno), errno);
    // An empty datagram names its sender; a failed receive names none.
    const bool fromSender = received == 0 && address != nullptr && addressLength != nullptr;
    m_ErrorLog.Report(text, fromSender ? address : nullptr, fromSender ? *addressLength : 0);
    return 0;
}

bool UdpSocket::SetBroadcast()
{
    return SetSocketOption(SOL_SOCKET, SO_BROADCAST, true);
}

// Returns a bound descriptor that the caller owns, or -1. The address family is written to family
// only on success.
int CreateUdpSocket(const char* address, uint16_t port, int* family)
{
    // Large enough for any port: "65535" needs six bytes with its terminator.
    char service[8];
    std::snprintf(service, sizeof(service), "%hu", port);
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // With a null address, AI_PASSIVE yields the wildcard address, so the socket receives on every
    // interface.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* results = nullptr;
    const int status = getaddrinfo(address, service, &hints, &results);
    if (status != 0)
    {
        printf_console("getaddrinfo: %s\n", gai_strerror(status));
        return -1;
    }
    int descriptor = -1;
    const addrinfo* chosen = nullptr;
    // Takes the first entry for which a socket can be created and set up. Binding happens after
    // the loop, so a failed bind does not move on to the next entry.
    for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next)
    {
        descriptor = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (descriptor < 0)
            continue;
        if (entry->ai_family == AF_INET6)
        {
            // Turning IPV6_V6ONLY off lets one IPv6 socket also carry IPv4 traffic, whose peers
            // appear as ::ffff: mapped addresses.
            const int off = 0;
            if (setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0)
            {
                printf_console("Cannot switch socket in dual mode\n");
                close(descriptor);
                descriptor = -1;
                continue;
            }
        }
        chosen = entry;
        break;
    }
    if (chosen == nullptr)
    {
        freeaddrinfo(results);
        printf_console("Error: cannot bind socket\n");
        return -1;
    }
    if (bind(descriptor, chosen->ai_addr, chosen->ai_addrlen) != 0)
    {
        freeaddrinfo(results);
        printf_console("Socket: bind failed, error: Only one usage of each socket address (protocol/network "
                       "address/port) is normally permitted.\n");
        close(descriptor);
        return -1;
    }
    // chosen points into the results list, so the family has to be read before the list is freed.
    if (family != nullptr)
        *family = chosen->ai_family;
    freeaddrinfo(results);
    return descriptor;
}

// Fills buffer with a socket address and returns its length, or 4294967295 (-1 as unsigned) on
// failure. The family should be that of the sending socket, as reported by CreateUdpSocket.
uint32_t PrepareUDPAddress(const char* address, uint16_t port, void* buffer, size_t bufferSize, int family)
{
    if (address == nullptr)
        return (uint32_t)-1;
    char service[8];
    std::snprintf(service, sizeof(service), "%hu", port);
    if (family != AF_INET && family != AF_INET6)
    {
        printf_console("invalid address {%s} or port {%d}\n", address, (int)port);
        return (uint32_t)-1;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    // Accepts only numeric addresses, so the call never waits on a name lookup; a host name fails.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* results = nullptr;
    int status = getaddrinfo(address, service, &hints, &results);
    if (status != 0 && family == AF_INET6)
    {
        std::string mapped = std::string("::FFFF:") + address;
        status = getaddrinfo(mapped.c_str(), service, &hints, &results);
    }
    if (status != 0)
    {
        printf_console("getaddrinfo: %s\n", gai_strerror(status));
        return (uint32_t)-1;
    }
    if (results == nullptr || results->ai_addrlen > bufferSize)
    {
        if (results != nullptr)
            freeaddrinfo(results);
        return (uint32_t)-1;
    }
    // Clearing the whole buffer leaves no stale bytes after a shorter address.
    std::memset(buffer, 0, bufferSize);
    std::memcpy(buffer, results->ai_addr, results->ai_addrlen);
    const uint32_t length = (uint32_t)results->ai_addrlen;
    freeaddrinfo(results);
    return length;
}

std::string ConvertAddressToString(const sockaddr* address, socklen_t length)
{
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    const int status = address != nullptr
                           ? getnameinfo(address, length, host, sizeof(host), service, sizeof(service),
                                         NI_NUMERICHOST | NI_NUMERICSERV)
                           : EAI_FAMILY;
    if (status != 0)
    {
        printf_console("getnameinfo: %s\n", gai_strerror(status));
        return "xxxx:xx";
    }
    return std::string(host) + ":" + service;
}

// Splits an address into host text and port number. On failure port becomes -1 and text should not
// be relied on.
void ExtractAddress(const sockaddr* address, socklen_t length, char* text, size_t textSize, int* port)
{
    char service[NI_MAXSERV];
    const int status = address != nullptr && text != nullptr
                           ? getnameinfo(address, length, text, (socklen_t)textSize, service, sizeof(service),
                                         NI_NUMERICHOST | NI_NUMERICSERV)
                           : EAI_FAMILY;
    if (status != 0)
    {
        printf_console("getnameinfo: %s\n", gai_strerror(status));
        if (port != nullptr)
            *port = -1;
        return;
    }
    if (port != nullptr)
        *port = std::atoi(service);
}

// Works on a list the caller supplies and still owns. Returns how many addresses were written, at
// most capacity.
int GetHostBroadcastAddressesFrom(const ifaddrs* interfaces, in_addr* addresses, int capacity)
{
    std::vector<uint32_t> found;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // Loopback and point-to-point links have no broadcast address, and an interface that is
        // down cannot send.
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & (IFF_LOOPBACK | IFF_POINTOPOINT)) != 0)
            continue;
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        const uint32_t mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        const uint32_t broadcast = address | ~mask;
        if (std::find(found.begin(), found.end(), broadcast) == found.end())
            found.push_back(broadcast);
    }
    // Makes the output independent of interface order. The comparison uses the raw network-order
    // words, so on a little-endian machine the order is not that of the dotted addresses.
    std::sort(found.begin(), found.end());
    int written = 0;
    for (uint32_t broadcast : found)
    {
        if (written >= capacity)
            break;
        addresses[written++].s_addr = broadcast;
    }
    return written;
}

// Returns -1 when the interfaces cannot be listed, as distinct from 0 when none can broadcast.
int GetHostBroadcastAddresses(in_addr* addresses, int capacity)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return -1;
    const int count = GetHostBroadcastAddressesFrom(interfaces, addresses, capacity);
    freeifaddrs(interfaces);
    return count;
}

// Reads back the local port, which is how to learn the one the system picked after binding to port
// 0. Returns 65535 on failure or for a family other than IPv4 and IPv6.
uint16_t GetSocketPort(int descriptor)
{
    sockaddr_storage address;
    socklen_t length = sizeof(address);
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 65535;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 65535;
}

// Nanoseconds on a clock that wall-clock changes do not move, so only differences between readings
// mean anything. A reading of 2 s and 5 ns gives 2000000005.
uint64_t GetAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

uint64_t TimeToNanoseconds(uint64_t time)
{
    // The monotonic clock counts nanoseconds: its timebase is 1/1, read once
    // (a function-local static is published to every thread after both words).
    struct Timebase
    {
        uint64_t numerator = 1;
        uint64_t denominator = 1;
    };
    static const Timebase timebase;
    // Multiplying before dividing avoids losing the remainder; at 1/1 the value passes through
    // unchanged.
    return time * timebase.numerator / timebase.denominator;
}
