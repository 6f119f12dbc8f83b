#pragma once

// A thin layer over POSIX sockets: a descriptor-owning Socket, the UdpSocket
// QNET hosts send through, and helpers that create a bound dual-stack UDP
// socket, convert address literals and list broadcast addresses. Failures are
// reported by results and logged; would-block conditions are never logged.

#include <cstddef>
#include <cstdint>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

#include "Runtime/Networking/Sockets/RepeatedErrorLog.h"

struct ifaddrs;

class Socket
{
public:
    struct SendTarget
    {
        int flags;
        const sockaddr* address;
        socklen_t addressLength;
    };
    struct RecvSource
    {
        int flags;
        sockaddr* address;
        socklen_t* addressLength;
    };

    Socket(int domain, int type, int protocol);
    explicit Socket(int descriptor);
    virtual ~Socket();

    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int GetDescriptor() const { return m_SocketHandle; }

    static bool SetBlocking(int descriptor, bool block);
    bool SetBlocking(bool block);
    /// Linux has no per-socket SIGPIPE switch: every send carries MSG_NOSIGNAL instead.
    bool SetIgnoreSIGPIPE(bool ignore);
    bool SetSocketOption(int level, int name, const void* value, size_t size);
    bool SetSocketOption(int level, int name, bool value);
    bool SetReuseAddress(bool reuse);

    int Send(const void* data, size_t length, const SendTarget* target = nullptr);
    int Recv(void* buffer, size_t length, RecvSource* source = nullptr);

    bool WaitForAvailableSendBuffer(uint32_t timeoutMs);
    bool WaitForAvailableRecvData(uint32_t timeoutMs);

    /// True when result is an error; logs "Socket: %s, error: %s(%d)" under identifier when message is given.
    static bool CheckError(long result, const char* message = nullptr, int toleratedErrno = 0, int identifier = 0);
    static bool WouldBlockError();
    static bool InterruptedError();
    static int GetError();
    static void SetError(int error);
    static bool Close(int descriptor);

    /// A non-blocking IPv4 stream socket connected to address (text) and port
    /// within timeoutMs (-1: returned at once, the connection in progress); -1 on failure.
    static int Connect(const char* address, uint16_t port, int timeoutMs = 4000, bool quiet = false,
                       bool logFailures = true);
    static int Connect(const sockaddr* address, socklen_t addressLength, int timeoutMs = 4000, bool quiet = false,
                       bool logFailures = true);
    /// The log identifier of a connect's lines: CRC-32 of address bytes 4-11, then bytes 2-3.
    static int ComputeIdentifier(const sockaddr* address);
    /// Waits up to timeoutMs for a connect in progress; true when connected.
    static bool PollAsyncConnection(int descriptor, int timeoutMs);

protected:
    int m_SocketHandle;
    uint32_t m_BaseFlags;
};

class UdpSocket : public Socket
{
public:
    UdpSocket();
    explicit UdpSocket(int descriptor);

    bool IsOpen() const { return m_Open; }
    int GetFamily() const { return m_Family; }
    void SetFamily(int family) { m_Family = family; }

    /// False when nothing was sent. Failures are logged once per second for each
    /// destination host and error (RepeatedErrorLog), with their count.
    bool Send(const void* data, size_t length, const sockaddr* address, socklen_t addressLength);
    /// Bytes received, 0 when nothing was there or the receive failed; addressLength is updated in every case.
    /// Failures and empty datagrams are logged once per second for each source host and error, with their count.
    /// tookDatagram (when given) tells an empty datagram, which was taken from the socket, from nothing there.
    int Recv(void* buffer, size_t length, sockaddr* address, socklen_t* addressLength, bool* tookDatagram = nullptr);
    bool WaitForAvailableRecvData(uint32_t timeoutMs) { return Socket::WaitForAvailableRecvData(timeoutMs); }
    bool SetBroadcast();
    /// Binds this socket (non-blocking) to an IPv4 address text (all interfaces when null) and port.
    bool Open(const char* address, uint16_t port);

private:
    bool m_Open;
    int m_SendFlags;
    const sockaddr* m_LastDestination;
    socklen_t m_LastDestinationLength;
    int m_RecvFlags;
    int m_Family;
    RepeatedErrorLog m_ErrorLog;
};

/// A UDP socket bound to address (all interfaces when null) and port; -1 on failure.
int CreateUdpSocket(const char* address, uint16_t port, int* family);
/// Fills buffer with the address of a literal (no name look-up); its length or (uint32_t)-1.
uint32_t PrepareUDPAddress(const char* address, uint16_t port, void* buffer, size_t bufferSize, int family);
/// "host:port", or "xxxx:xx" when the address cannot be converted.
std::string ConvertAddressToString(const sockaddr* address, socklen_t length);
void ExtractAddress(const sockaddr* address, socklen_t length, char* text, size_t textSize, int* port);
/// The broadcast addresses of the machine's IPv4 interfaces; -1 when they cannot be listed.
int GetHostBroadcastAddresses(in_addr* addresses, int capacity);
/// The same over a given interface list (no socket is opened).
int GetHostBroadcastAddressesFrom(const ifaddrs* interfaces, in_addr* addresses, int capacity);
/// The bound port in host order, 65535 on failure.
uint16_t GetSocketPort(int descriptor);
/// The monotonic clock in its own units, which TimeToNanoseconds converts.
uint64_t GetAbsoluteTime();
uint64_t TimeToNanoseconds(uint64_t time);
