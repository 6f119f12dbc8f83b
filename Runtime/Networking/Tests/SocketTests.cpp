/*
 * Checks address preparation, UDP sockets, error reporting and broadcast lookup, using real
 * loopback sockets and a hand-built interface list. The datagram tests share one path:
 * CreateUdpSocket binds to port 0 and returns a raw descriptor, a UdpSocket wraps it,
 * GetSocketPort tells which port the system chose, and PrepareUDPAddress turns that port into a
 * send target. ConsoleCapture has to exist before the call whose log lines, or silence, a test
 * wants to see. The error tests also work on process-wide state, errno and the registered console
 * callbacks, so they set errno right before a check and unregister the callbacks afterwards.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace
{
using testhelpers::ConsoleCapture;

TEST(Sockets, PrepareUDPAddressTakesLiteralsOnly)
{
    uint8_t buffer[128];
    // The non-zero fill shows that PrepareUDPAddress clears the buffer behind the address: bytes
    // 28 to 127 must read 0 afterwards.
    std::memset(buffer, 0xCC, sizeof(buffer));
    // The returned length is that of the socket address structure: 28 bytes for sockaddr_in6 and
    // 16 for sockaddr_in. An IPv4 literal asked for as AF_INET6 comes out as a v4-mapped address.
    ASSERT_EQ(28u, PrepareUDPAddress("127.0.0.1", 9000, buffer, sizeof(buffer), AF_INET6));
    const sockaddr_in6* v6 = reinterpret_cast<const sockaddr_in6*>(buffer);
    EXPECT_EQ(AF_INET6, v6->sin6_family);
    EXPECT_EQ(9000, ntohs(v6->sin6_port));
    EXPECT_TRUE(IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr));
    EXPECT_EQ(0x7F000001u, ntohl(reinterpret_cast<const uint32_t*>(&v6->sin6_addr)[3]));
    for (size_t i = 28; i < sizeof(buffer); ++i)
        ASSERT_EQ(0, buffer[i]) << i;

    EXPECT_EQ(16u, PrepareUDPAddress("127.0.0.1", 9000, buffer, sizeof(buffer), AF_INET));
    EXPECT_EQ(9000, ntohs(reinterpret_cast<const sockaddr_in*>(buffer)->sin_port));

    ConsoleCapture capture;
    // A host name is refused even when it would resolve. Failure is 0xFFFFFFFF, not 0, so callers
    // must compare with that value before using the result as a length.
    EXPECT_EQ(0xFFFFFFFFu, PrepareUDPAddress("localhost", 9000, buffer, sizeof(buffer), AF_INET));
    EXPECT_NE(std::string::npos, capture.Text().find("getaddrinfo: "));
    EXPECT_EQ(0xFFFFFFFFu, PrepareUDPAddress("127.0.0.1", 9000, buffer, sizeof(buffer), 7));
    EXPECT_NE(std::string::npos, capture.Text().find("invalid address {127.0.0.1} or port {9000}\n"));
    EXPECT_EQ(0xFFFFFFFFu, PrepareUDPAddress(nullptr, 9000, buffer, sizeof(buffer), AF_INET));
}

TEST(Sockets, DualStackSocketReceivesFromIPv4)
{
    // Opened only to learn whether the machine has IPv6, so that its absence skips the test and
    // does not fail it.
    const int probe = socket(AF_INET6, SOCK_DGRAM, 0);
    if (probe < 0)
        GTEST_SKIP() << "no IPv6 on this machine";
    close(probe);
    int family = 0;
    // The mapped form of the loopback address makes this an IPv6 socket that IPv4 senders can
    // reach. The family comes back through the pointer and is passed on to the wrapper.
    const int receiverHandle = CreateUdpSocket("::ffff:127.0.0.1", 0, &family);
    ASSERT_GE(receiverHandle, 0);
    EXPECT_EQ(AF_INET6, family);
    UdpSocket receiver(receiverHandle);
    receiver.SetFamily(family);
    ASSERT_TRUE(receiver.IsOpen());
    // 65535 is what GetSocketPort returns for an invalid descriptor, so it is ruled out as well as
    // 0.
    const uint16_t port = GetSocketPort(receiverHandle);
    ASSERT_NE(0, port);
    ASSERT_NE(65535, port);

    int senderFamily = 0;
    const int senderHandle = CreateUdpSocket("127.0.0.1", 0, &senderFamily);
    ASSERT_GE(senderHandle, 0);
    EXPECT_EQ(AF_INET, senderFamily);
    UdpSocket sender(senderHandle);
    uint8_t target[128];
    const uint32_t targetLength = PrepareUDPAddress("127.0.0.1", port, target, sizeof(target), AF_INET);
    ASSERT_EQ(16u, targetLength);
    const char message[] = "ping";
    // Only the four letters are sent, without the terminator; the zeroed receive buffer supplies
    // it for the string comparison.
    ASSERT_TRUE(sender.Send(message, 4, reinterpret_cast<const sockaddr*>(target), targetLength));

    ASSERT_TRUE(receiver.WaitForAvailableRecvData(5000));
    char buffer[16] = {};
    sockaddr_storage source;
    // Goes in as the room available and comes out as the length of the sender's address, which the
    // conversions below rely on.
    socklen_t sourceLength = sizeof(source);
    ASSERT_EQ(4, receiver.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&source), &sourceLength));
    EXPECT_STREQ("ping", buffer);
    EXPECT_EQ("::ffff:127.0.0.1:" + std::to_string(GetSocketPort(senderHandle)),
              ConvertAddressToString(reinterpret_cast<const sockaddr*>(&source), sourceLength));
    char host[64];
    int sourcePort = 0;
    ExtractAddress(reinterpret_cast<const sockaddr*>(&source), sourceLength, host, sizeof(host), &sourcePort);
    EXPECT_STREQ("::ffff:127.0.0.1", host);
    EXPECT_EQ(GetSocketPort(senderHandle), sourcePort);
}

TEST(Sockets, SecondBindOnTheSamePortFails)
{
    int family = 0;
    const int first = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(first, 0);
    UdpSocket owner(first);
    ConsoleCapture capture;
    // The first socket still holds the port at this point. The log text is matched word for word
    // and is not what strerror gives for an address in use on Linux.
    EXPECT_EQ(-1, CreateUdpSocket("127.0.0.1", GetSocketPort(first), &family));
    EXPECT_NE(std::string::npos,
              capture.Text().find("Socket: bind failed, error: Only one usage of each socket address (protocol/network "
                                  "address/port) is normally permitted.\n"));
}

TEST(Sockets, RecvOnEmptySocketIsQuietAndZeroLengthDatagramIsLogged)
{
    int family = 0;
    const int handle = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(handle, 0);
    UdpSocket socket(handle);
    ConsoleCapture capture;
    char buffer[16];
    sockaddr_storage source;
    socklen_t sourceLength = sizeof(source);
    // Recv returns 0 both for an empty socket and for an empty datagram; only the log line tells
    // the two apart.
    EXPECT_EQ(0, socket.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&source), &sourceLength));
    EXPECT_TRUE(capture.lines.empty());

    const int senderHandle = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(senderHandle, 0);
    UdpSocket sender(senderHandle);
    uint8_t target[128];
    const uint32_t targetLength = PrepareUDPAddress("127.0.0.1", GetSocketPort(handle), target, sizeof(target), AF_INET);
    // A raw zero-length datagram: UdpSocket::Send itself refuses to send nothing.
    ASSERT_EQ(0, sendto(senderHandle, buffer, 0, 0, reinterpret_cast<const sockaddr*>(target), targetLength));
    ASSERT_TRUE(socket.WaitForAvailableRecvData(5000));
    // The earlier Recv was given this variable to write to, so the full size is set again.
    sourceLength = sizeof(source);
    EXPECT_EQ(0, socket.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&source), &sourceLength));
    EXPECT_NE(std::string::npos, capture.Text().find("Socket: Cannot receive, error: "));
}

TEST(Sockets, ErrorChecks)
{
    errno = EAGAIN;
    EXPECT_TRUE(Socket::WouldBlockError());
    errno = EINPROGRESS;
    EXPECT_TRUE(Socket::WouldBlockError());
    errno = EINTR;
    EXPECT_TRUE(Socket::WouldBlockError());
    EXPECT_TRUE(Socket::InterruptedError());
    errno = 35;
    EXPECT_FALSE(Socket::WouldBlockError());

    const int identifier = 880001;
    // Callbacks passed as function pointers can reach only static variables. These keep their
    // values when the test is repeated in one process, hence the reset below.
    static int s_LoggedIdentifier = 0;
    static int s_Removed = 0;
    s_LoggedIdentifier = 0;
    s_Removed = 0;
    // Kept in a variable because unregistering needs the same function pointer again.
    const LogToConsoleFunc recorder = [](const std::string&, int, const char*, int, int, int, int id, CppLogCallback) {
        s_LoggedIdentifier = id;
    };
    RegisterLogToConsole(recorder);
    // Counts a removal only if its identifier equals the last one logged, so a count of 1 proves
    // that both callbacks got the same identifier.
    RegisterRemoveImportErrorFromConsole([](int id) {
        if (id == s_LoggedIdentifier)
            ++s_Removed;
    });
    ConsoleCapture capture;
    errno = EBADF;
    EXPECT_TRUE(Socket::CheckError(-1, "Cannot send", 0, identifier));
    EXPECT_NE(std::string::npos, capture.Text().find("Socket: Cannot send, error: Bad file descriptor(9)"));
    EXPECT_EQ(identifier, s_LoggedIdentifier);
    RemoveErrorWithIdentifierFromConsole(identifier);
    EXPECT_EQ(1, s_Removed);
    UnregisterLogToConsole(recorder);
    RegisterRemoveImportErrorFromConsole(nullptr);

    capture.lines.clear();
    // errno is set anew before each CheckError call, since the call may change it. Without a
    // message the error is still reported as true, but nothing is logged.
    errno = EBADF;
    EXPECT_TRUE(Socket::CheckError(-1, nullptr, 0, identifier));
    EXPECT_TRUE(capture.lines.empty());
    errno = EBADF;
    // The third argument names an error to tolerate: EBADF is expected here, so the result is
    // false.
    EXPECT_FALSE(Socket::CheckError(-1, "Cannot send", EBADF, identifier));
    errno = EBADF;
    // A result other than -1 is no error even with a stale errno, and the call resets errno to 0.
    EXPECT_FALSE(Socket::CheckError(3, "Cannot send", 0, identifier));
    EXPECT_EQ(0, errno);
    EXPECT_TRUE(capture.lines.empty());
}

TEST(Sockets, DescriptorOptionsAndWaits)
{
    int family = 0;
    const int handle = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(handle, 0);
    UdpSocket socket(handle);
    EXPECT_TRUE(socket.SetBroadcast());
    EXPECT_TRUE(socket.SetReuseAddress(true));
    EXPECT_TRUE(socket.WaitForAvailableSendBuffer(1000));
    // A timeout of 0 returns at once, and nothing has been sent to this socket.
    EXPECT_FALSE(socket.WaitForAvailableRecvData(0));
    EXPECT_EQ(65535, GetSocketPort(-1));

    ConsoleCapture capture;
    UdpSocket closed(-1);
    EXPECT_FALSE(closed.IsOpen());
    // Unlike -1, this number looks valid: it belonged to a descriptor until the close. Nothing may
    // open another descriptor before the wrapper is built, or the number could become valid again.
    const int bad = dup(handle);
    close(bad);
    UdpSocket stale(bad);
    EXPECT_FALSE(stale.IsOpen());
    EXPECT_NE(std::string::npos, capture.Text().find("Error: cannot set socket in non block mode\n"));
    EXPECT_NE(std::string::npos, capture.Text().find("failed to set blocking mode"));
}

TEST(Sockets, AddressConversionFailures)
{
    ConsoleCapture capture;
    sockaddr bogus;
    std::memset(&bogus, 0, sizeof(bogus));
    // A family that getnameinfo does not know. The conversion then yields the fixed text
    // "xxxx:xx", and ExtractAddress overwrites the port with -1.
    bogus.sa_family = AF_UNIX + 100;
    EXPECT_EQ("xxxx:xx", ConvertAddressToString(&bogus, sizeof(bogus)));
    int port = 0;
    char text[64];
    ExtractAddress(&bogus, sizeof(bogus), text, sizeof(text), &port);
    EXPECT_EQ(-1, port);
    EXPECT_NE(std::string::npos, capture.Text().find("getnameinfo: "));
}

// The entry points at the address and netmask inside the same object, so it must not be copied or
// moved once MakeInterface has filled it.
struct FakeInterface
{
    ifaddrs entry;
    sockaddr_in address;
    sockaddr_in netmask;
};

void MakeInterface(FakeInterface& fake, const char* address, const char* netmask, unsigned flags, FakeInterface* next)
{
    std::memset(&fake, 0, sizeof(fake));
    fake.address.sin_family = AF_INET;
    inet_pton(AF_INET, address, &fake.address.sin_addr);
    fake.netmask.sin_family = AF_INET;
    inet_pton(AF_INET, netmask, &fake.netmask.sin_addr);
    fake.entry.ifa_flags = flags;
    fake.entry.ifa_addr = reinterpret_cast<sockaddr*>(&fake.address);
    fake.entry.ifa_netmask = reinterpret_cast<sockaddr*>(&fake.netmask);
    fake.entry.ifa_next = next != nullptr ? &next->entry : nullptr;
}

TEST(Sockets, BroadcastAddressesOfAnInterfaceList)
{
    // Linked in index order, from list[0] to list[5].
    FakeInterface list[6];
    MakeInterface(list[5], "127.9.0.1", "255.255.255.0", 0, nullptr);                        // down
    MakeInterface(list[4], "127.8.0.1", "255.255.255.0", IFF_UP | IFF_POINTOPOINT, &list[5]); // point-to-point
    MakeInterface(list[3], "127.0.0.1", "255.0.0.0", IFF_UP | IFF_LOOPBACK, &list[4]);        // loopback
    MakeInterface(list[2], "127.3.0.1", "255.255.255.0", IFF_UP, &list[3]);
    MakeInterface(list[1], "127.1.9.9", "255.255.0.0", IFF_UP, &list[2]);
    MakeInterface(list[0], "127.1.2.3", "255.255.0.0", IFF_UP, &list[1]);

    in_addr found[8];
    ASSERT_EQ(2, GetHostBroadcastAddressesFrom(&list[0].entry, found, 8));
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ("127.3.0.255", inet_ntop(AF_INET, &found[0], text, sizeof(text)));
    EXPECT_STREQ("127.1.255.255", inet_ntop(AF_INET, &found[1], text, sizeof(text)));
    // The limit cuts the same sequence short, so the one result kept is again 127.3.0.255.
    EXPECT_EQ(1, GetHostBroadcastAddressesFrom(&list[0].entry, found, 1));
    EXPECT_STREQ("127.3.0.255", inet_ntop(AF_INET, &found[0], text, sizeof(text)));
}

TEST(Sockets, TimeToNanosecondsCountsTheMonotonicClock)
{
    const uint64_t start = GetAbsoluteTime();
    // The value passes through unchanged: absolute times are already in nanoseconds.
    EXPECT_EQ(1234u, TimeToNanoseconds(1234));
    // Two readings in a row may be equal, so the clock is only required not to go back.
    EXPECT_GE(GetAbsoluteTime(), start);
}
}
