// Input: one datagram as it would arrive from a device server, handed to a
// connection whose analog, button and tracker remotes of device "d" have
// their change handlers registered; the handlers read every value they get.

#include <cstdint>
#include <vector>

#include "Platform/VRPN/VRPNWire.h"
#include "Platform/VRPN/vrpn_Analog.h"
#include "Platform/VRPN/vrpn_Button.h"
#include "Platform/VRPN/vrpn_Tracker.h"
#include "Tests/Support/Fuzz/FuzzInput.h"

namespace
{
volatile double gVrpnFuzzSum = 0.0;

void FuzzAnalog(void*, const vrpn_ANALOGCB info)
{
    for (int i = 0; i < info.num_channel; ++i)
        gVrpnFuzzSum = gVrpnFuzzSum + info.channel[i];
}

void FuzzButton(void*, const vrpn_BUTTONCB info)
{
    gVrpnFuzzSum = gVrpnFuzzSum + info.button + info.state;
}

void FuzzTracker(void*, const vrpn_TRACKERCB info)
{
    gVrpnFuzzSum = gVrpnFuzzSum + info.sensor + info.pos[0] + info.pos[1] + info.pos[2] + info.quat[0] + info.quat[1] +
                   info.quat[2] + info.quat[3];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No server text: the remotes open no socket, the datagram is the only input.
    vrpn_Analog_Remote analog("d");
    vrpn_Button_Remote button("d");
    vrpn_Tracker_Remote tracker("d");
    analog.register_change_handler(nullptr, &FuzzAnalog);
    button.register_change_handler(nullptr, &FuzzButton);
    tracker.register_change_handler(nullptr, &FuzzTracker);
    analog.connectionPtr()->HandleDatagram(data, size);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const double position[3] = {1.0, 2.0, 3.0};
    const double rotation[4] = {0.0, 0.0, 0.0, 1.0};
    const double channels[40] = {0.25, 0.5};
    std::vector<uint8_t> all;
    std::vector<uint8_t> one;
    vrpn_wire::AppendAnalog(one, "d", channels, 40);
    FuzzEntrySupport::WriteSeed(folder, "analog", one.data(), one.size());
    all.insert(all.end(), one.begin(), one.end());
    one.clear();
    vrpn_wire::AppendButton(one, "d", 40, 1);
    FuzzEntrySupport::WriteSeed(folder, "button", one.data(), one.size());
    all.insert(all.end(), one.begin(), one.end());
    one.clear();
    vrpn_wire::AppendTracker(one, "d", 3, position, rotation);
    FuzzEntrySupport::WriteSeed(folder, "tracker", one.data(), one.size());
    all.insert(all.end(), one.begin(), one.end());
    one.clear();
    vrpn_wire::AppendHello(one, "d");
    all.insert(all.end(), one.begin(), one.end());
    FuzzEntrySupport::WriteSeed(folder, "all-kinds", all.data(), all.size());
}
