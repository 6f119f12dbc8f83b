#pragma once

#include <vector>

#include "Platform/VRPN/VRPNWire.h"
#include "Platform/VRPN/vrpn_BaseClass.h"

const int vrpn_CHANNEL_MAX = vrpn_wire::kMaxAnalogChannels;

/// One analog report: the channel count and the channel values.
struct vrpn_ANALOGCB
{
    struct timeval msg_time;
    int num_channel;
    double channel[vrpn_CHANNEL_MAX];
};

typedef void (*vrpn_ANALOGCHANGEHANDLER)(void* userdata, const vrpn_ANALOGCB info);

class vrpn_Analog_Remote : public vrpn_BaseRemote
{
public:
    explicit vrpn_Analog_Remote(const char* name) : vrpn_BaseRemote(name) {}
    /// Runs handler with userdata for every analog report; 0 when registered.
    int register_change_handler(void* userdata, vrpn_ANALOGCHANGEHANDLER handler);
    void HandleReport(const vrpn_wire::Record& record) override;

private:
    struct Handler
    {
        void* userdata;
        vrpn_ANALOGCHANGEHANDLER handler;
    };
    std::vector<Handler> m_Handlers;
};
