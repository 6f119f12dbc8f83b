// The device choice at start: the -vrmode text of the command line with the
// stored stereo preference and the two player settings. The first byte holds
// the flags (bit 0 option given, bit 1 VR supported, bit 2 stereoscopic
// window, bit 3 preference stored, bit 4 the stored preference), the rest is
// the option's text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/VR/VRDevice.h"

namespace
{
struct FuzzedVRStartup
{
    unsigned flags = 0;
    std::string option;
};
FuzzedVRStartup g_FuzzedVRStartup;

const VRStartupEnvironment kFuzzedVREnvironment = {
    []() { return false; },
    [](const std::string&) { return (g_FuzzedVRStartup.flags & 1u) != 0; },
    [](const std::string&) { return g_FuzzedVRStartup.option; },
    [](const std::string&, int fallback) {
        return (g_FuzzedVRStartup.flags & 8u) != 0 ? static_cast<int>((g_FuzzedVRStartup.flags >> 4) & 1u) : fallback;
    },
    []() { return (g_FuzzedVRStartup.flags & 2u) != 0; },
    []() { return (g_FuzzedVRStartup.flags & 4u) != 0; }};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    g_FuzzedVRStartup.flags = data[0];
    g_FuzzedVRStartup.option.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    SetVRStartupEnvironment(&kFuzzedVREnvironment);
    const VRDeviceType type = VRDevice::DetermineWhichVRDeviceIsRequested();
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(kVRDeviceTypeCount))
        std::abort();
    // Every chosen type has a name, and the name selects the type again.
    const std::string name = VRDevice::GetDeviceName(type);
    if (type != kVRDeviceNone && (g_FuzzedVRStartup.flags & 4u) == 0)
    {
        g_FuzzedVRStartup.flags = 1u;
        g_FuzzedVRStartup.option = name;
        if (VRDevice::DetermineWhichVRDeviceIsRequested() != type)
            std::abort();
    }
    SetVRStartupEnvironment(nullptr);
    return 0;
}
