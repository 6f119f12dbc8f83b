#pragma once

#include <vector>

#include "Platform/VRPN/vrpn_BaseClass.h"

/// One tracker report: the sensor, its position and its rotation (x, y, z, w).
struct vrpn_TRACKERCB
{
    struct timeval msg_time;
    int sensor;
    double pos[3];
    double quat[4];
};

typedef void (*vrpn_TRACKERCHANGEHANDLER)(void* userdata, const vrpn_TRACKERCB info);

/// The sensor number that registers a handler for every sensor.
const int vrpn_ALL_SENSORS = -1;

class vrpn_Tracker_Remote : public vrpn_BaseRemote
{
public:
    explicit vrpn_Tracker_Remote(const char* name) : vrpn_BaseRemote(name) {}
    /// Runs handler with userdata for the reports of sensor (vrpn_ALL_SENSORS:
    /// every sensor); 0 when registered, -1 for a sensor below -1.
    int register_change_handler(void* userdata, vrpn_TRACKERCHANGEHANDLER handler, int sensor = vrpn_ALL_SENSORS);
    void HandleReport(const vrpn_wire::Record& record) override;

private:
    struct Handler
    {
        void* userdata;
        vrpn_TRACKERCHANGEHANDLER handler;
        int sensor;
    };
    std::vector<Handler> m_Handlers;
};
