#include "Runtime/Networking/QNET/QNETUtility.h"

#include "Platform/Linux/GetTimeSinceStartup.h"

#include <cstring>
#include <ctime>

namespace QNET
{
namespace
{
double (*gTimeSource)() = nullptr;
uint32_t (*gSeedSource)() = nullptr;

struct RandState
{
    bool seeded = false;
    uint32_t x = 0, y = 0, z = 0, w = 0;
};
RandState gRand;

double Seconds() { return gTimeSource != nullptr ? gTimeSource() : GetTimeSinceStartup(); }

void Seed()
{
    const uint32_t t = gSeedSource != nullptr ? gSeedSource() : (uint32_t)std::time(nullptr);
    gRand.x = t;
    gRand.y = gRand.x * 1812433253u + 1;
    gRand.z = gRand.y * 1812433253u + 1;
    gRand.w = gRand.z * 1812433253u + 1;
    gRand.seeded = true;
}
}

uint32_t GetCurrentTimeStamp() { return (uint32_t)(uint64_t)(Seconds() * 1000.0); }
double GetCurrentTimeStampDouble() { return Seconds() * 1000.0; }

void SetTimeSourceForTests(double (*seconds)()) { gTimeSource = seconds; }

void SetRandSeedSourceForTests(uint32_t (*wallClockSecond)())
{
    gSeedSource = wallClockSecond;
    gRand.seeded = false;
}

uint32_t GetRand()
{
    if (!gRand.seeded)
        Seed();
    const uint32_t s = gRand.x ^ (gRand.x << 11);
    gRand.x = gRand.y;
    gRand.y = gRand.z;
    gRand.z = gRand.w;
    gRand.w = gRand.w ^ (gRand.w >> 19) ^ s ^ (s >> 8);
    return gRand.w;
}

uint32_t GetRandNotZero() { return GetRand() | 1u; }

void InitInetAddress(sockaddr_in& address, uint32_t ipv4, uint16_t port)
{
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = port;
    address.sin_addr.s_addr = ipv4;
}
}
