/*
 * Reads each clock through a replaceable function pointer, falling back to the real clock while
 * the pointer is null.
 */
#include "Runtime/Cloud/Service/CloudClock.h"

#include <atomic>
#include <ctime>

#include "Platform/Linux/GetTimeSinceStartup.h"

namespace
{
std::atomic<CloudClock::SecondsFunction> sCloudSinceStartup{ nullptr };
std::atomic<CloudClock::SecondsFunction> sCloudSinceEpoch{ nullptr };
} // namespace

namespace CloudClock
{
double GetTimeSinceStartup()
{
    // Loaded once, so a change by SetClocks between the test and the call cannot lead to calling
    // null.
    SecondsFunction clock = sCloudSinceStartup.load();
    // Without the leading :: this function would call itself.
    return clock != nullptr ? clock() : ::GetTimeSinceStartup();
}

uint64_t GetSecondsSince1970()
{
    SecondsFunction clock = sCloudSinceEpoch.load();
    if (clock != nullptr)
    {
        const double seconds = clock();
        // Cuts the fraction, 12.9 to 12, and turns a negative time into 0 before the unsigned
        // conversion.
        return seconds > 0.0 ? (uint64_t)seconds : 0;
    }
    const time_t now = time(nullptr);
    return now > 0 ? (uint64_t)now : 0;
}

void SetClocks(SecondsFunction sinceStartup, SecondsFunction sinceEpoch)
{
    sCloudSinceStartup.store(sinceStartup);
    sCloudSinceEpoch.store(sinceEpoch);
}
} // namespace CloudClock
