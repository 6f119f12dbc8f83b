#include "Runtime/Geometry/FSAALevel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
/// The budget in KB: the least of the video memory less 16 MB, 256 MB and half
/// the video memory. A video memory that is not a number or not positive gives
/// a budget at or below 0, which nothing fits.
int64_t BudgetKB(float videoMemoryMB)
{
    const double kb = (double)videoMemoryMB * 1024.0;
    // The integer part, kept within 32 bits as the device reports it.
    const int64_t m = std::isnan(kb) ? 0 : (int64_t)std::clamp(kb, (double)INT_MIN, (double)INT_MAX);
    return std::min({m - 16384, (int64_t)262144, (int64_t)(m * 0.5)});
}

/// The buffers' memory in KB for samples, rounded toward zero. Worked in
/// floating point so that no window size or request overflows it: below 2^53
/// bytes (far above any budget) it is the integer sum itself.
double NeedKB(int samples, int width, int height, int colorBytes, int resolveBytes, int depthBytes)
{
    const double perPixel = (double)std::max(samples, 1) * ((double)colorBytes + (double)depthBytes) + resolveBytes;
    return std::trunc(perPixel * ((double)width * (double)height) / 1024.0);
}
}

int ChooseSuitableFSAALevel(const FSAADeviceInfo& device, int width, int height, int colorBytesPerPixel,
                            int resolveBytesPerPixel, int depthBytesPerPixel, int requestedSamples)
{
    if (!device.hasMultiSample || device.vrDisablesBackBufferMSAA)
        return 0;
    const double budget = (double)BudgetKB(device.videoMemoryMB);
    int samples = requestedSamples;
    while (!(NeedKB(samples, width, height, colorBytesPerPixel, resolveBytesPerPixel, depthBytesPerPixel) < budget))
    {
        // Halving from 4 or more tries again; below 4 one more halving ends it
        // (2 and 3 become 1, which means none).
        const bool again = samples >= 4;
        samples /= 2;
        if (!again)
            break;
    }
    // One sample is no multisampling; a negative request asks for none either.
    return samples <= 1 ? 0 : samples;
}
