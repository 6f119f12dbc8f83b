/*
 * Supplies the transport with millisecond time stamps, random numbers and IPv4 addresses. Time and
 * seed come from replaceable sources, with the real clocks used while the pointers are null. The
 * generator is seeded lazily under a mutex by the first GetRand.
 */
#include "Runtime/Networking/QNET/QNETUtility.h"

#include "Runtime/Core/Jobs/Rand.h"

#include "Platform/Linux/GetTimeSinceStartup.h"

#include <cstring>
#include <ctime>
#include <mutex>

namespace QNET
{
namespace
{
double (*gTimeSource)() = nullptr;
uint32_t (*gSeedSource)() = nullptr;

// Drawn on the main thread (host stamps, fragment ids) and on the network
// thread (connection resets): the generator's state is guarded.
std::mutex gRandMutex;
Rand gRand;
bool gRandSeeded = false;

double Seconds() { return gTimeSource != nullptr ? gTimeSource() : GetTimeSinceStartup(); }

// Call with gRandMutex held, as GetRand does; it does not lock by itself.
void Seed()
{
    const uint32_t t = gSeedSource != nullptr ? gSeedSource() : (uint32_t)std::time(nullptr);
    gRand.SetSeed(t);
    gRandSeeded = true;
}
}

// The step through 64 bits makes the value wrap after 2^32 ms, about 49.7 days; a double too large
// for uint32_t has no defined direct conversion.
uint32_t GetCurrentTimeStamp() { return (uint32_t)(uint64_t)(Seconds() * 1000.0); }
double GetCurrentTimeStampDouble() { return Seconds() * 1000.0; }

void SetTimeSourceForTests(double (*seconds)()) { gTimeSource = seconds; }

void SetRandSeedSourceForTests(uint32_t (*wallClockSecond)())
{
    std::lock_guard<std::mutex> lock(gRandMutex);
    gSeedSource = wallClockSecond;
    gRandSeeded = false;
}

uint32_t GetRand()
{
    std::lock_guard<std::mutex> lock(gRandMutex);
    if (!gRandSeeded)
        Seed();
    return gRand.Get();
}

// Yields odd numbers only: a drawn 6 becomes 7.
uint32_t GetRandNotZero() { return GetRand() | 1u; }

void InitInetAddress(sockaddr_in& address, uint32_t ipv4, uint16_t port)
{
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = port;
    address.sin_addr.s_addr = ipv4;
}
}
