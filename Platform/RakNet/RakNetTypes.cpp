/*
 * Implements text conversion for addresses and GUIDs, plus the clock and sleep helpers, on POSIX
 * calls. The parsers write their result only after the text has been accepted.
 */
#include "Platform/RakNet/RakNetTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>

const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;
const NetworkID UNASSIGNED_NETWORK_ID;

std::string SystemAddress::ToString(bool writePort) const
{
    if (*this == UNASSIGNED_SYSTEM_ADDRESS)
        return "UNASSIGNED_SYSTEM_ADDRESS";
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&binaryAddress);
    char text[32];
    if (writePort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], (unsigned)port);
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return false;
    in_addr parsed;
    // Dotted text is tried first, so a numeric address needs no lookup. The port is left alone on
    // either path.
    if (inet_pton(AF_INET, text, &parsed) == 1)
    {
        binaryAddress = parsed.s_addr;
        return true;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // Restricting results to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    binaryAddress = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

std::string RakNetGUID::ToString() const
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", (unsigned long long)g);
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    // strtoull would accept leading spaces and a sign, turning "-1" into the all-ones unassigned
    // value, so a digit is required first.
    if (text == nullptr || text[0] < '0' || text[0] > '9')
        return false;
    // strtoull reports overflow only through errno, so an old error must be cleared before the
    // call.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == nullptr || *end != 0)
        return false;
    g = value;
    return true;
}

SocketDescriptor::SocketDescriptor(unsigned short p, const char* host) : port(p)
{
    // A longer host text is cut to 31 characters and stays terminated.
    if (host != nullptr)
        std::snprintf(hostAddress, sizeof(hostAddress), "%s", host);
}

RakNetTime RakNet::GetTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 2 s and 345678901 ns give 2345.
    return (RakNetTime)now.tv_sec * 1000ull + (RakNetTime)(now.tv_nsec / 1000000);
}

void RakSleep(unsigned int ms)
{
    if (ms == 0)
    {
        sched_yield();
        return;
    }
    timespec span = { (time_t)(ms / 1000), (long)(ms % 1000) * 1000000L };
    // When a signal interrupts the sleep, nanosleep stores the remaining time in span, so the loop
    // doesn't restart the full wait.
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {}
}
