#pragma once

// Small helpers every part of the transport uses: time stamps, the random
// generator, serial-number comparison and atomic pointer exchange.

#include <atomic>
#include <cstdint>

#include <netinet/in.h>

namespace QNET
{
/// Milliseconds since start-up, truncated to 32 bits.
uint32_t GetCurrentTimeStamp();
double GetCurrentTimeStampDouble();

/// The xorshift128 generator, seeded on first use from the wall-clock second.
uint32_t GetRand();
/// Never 0 (the low bit is set).
uint32_t GetRandNotZero();

/// Test seams: the seconds since start-up behind the time stamps, and the
/// wall-clock second that seeds the generator (null restores the real clocks).
/// Setting the seed source makes the next GetRand reseed.
void SetTimeSourceForTests(double (*seconds)());
void SetRandSeedSourceForTests(uint32_t (*wallClockSecond)());

/// a is later than b in serial-number order of that width.
inline bool QnetGtrThen32(uint32_t a, uint32_t b)
{
    return (a > b && a - b < 0x80000000u) || (b > a && b - a >= 0x80000000u);
}
inline bool QnetGtrThen16(uint16_t a, uint16_t b)
{
    return (a > b && a - b < 0x8000) || (b > a && b - a >= 0x8000);
}
inline bool QnetGtrThen8(uint8_t a, uint8_t b)
{
    return (a > b && a - b < 0x80) || (b > a && b - a >= 0x80);
}

/// Clears the address and stores family IPv4, port and address as given (already in network order).
void InitInetAddress(sockaddr_in& address, uint32_t ipv4, uint16_t port);

template <typename T>
T* QnetAtomicExchangePointer(std::atomic<T*>& location, T* value)
{
    T* old = location.load(std::memory_order_seq_cst);
    while (!location.compare_exchange_weak(old, value, std::memory_order_seq_cst))
    {
    }
    return old;
}
}
