#include <cstring>

#include "Platform/VRPN/VRPNWire.h"
#include "Platform/VRPN/vrpn_Analog.h"
#include "Platform/VRPN/vrpn_BaseClass.h"
#include "Platform/VRPN/vrpn_Button.h"
#include "Platform/VRPN/vrpn_Tracker.h"

namespace
{
timeval VrpnReportTime()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return now;
}
} // namespace

vrpn_BaseRemote::vrpn_BaseRemote(const char* name)
{
    std::string server;
    vrpn_SplitDeviceName(name, m_Device, server);
    m_Connection = vrpn_Connection::ForServer(server);
    m_Connection->AddSink(m_Device, this);
}

vrpn_BaseRemote::~vrpn_BaseRemote()
{
    m_Connection->RemoveSink(this);
}

void vrpn_BaseRemote::mainloop()
{
    m_Connection->mainloop();
}

int vrpn_Analog_Remote::register_change_handler(void* userdata, vrpn_ANALOGCHANGEHANDLER handler)
{
    if (handler == nullptr)
        return -1;
    m_Handlers.push_back(Handler{userdata, handler});
    return 0;
}

void vrpn_Analog_Remote::HandleReport(const vrpn_wire::Record& record)
{
    if (record.kind != vrpn_wire::kAnalogReport)
        return;
    vrpn_ANALOGCB info;
    memset(&info, 0, sizeof(info));
    info.msg_time = VrpnReportTime();
    info.num_channel = record.channelCount;
    for (int i = 0; i < record.channelCount; ++i)
        info.channel[i] = record.channels[i];
    const std::vector<Handler> handlers = m_Handlers;
    for (const Handler& handler : handlers)
        handler.handler(handler.userdata, info);
}

int vrpn_Button_Remote::register_change_handler(void* userdata, vrpn_BUTTONCHANGEHANDLER handler)
{
    if (handler == nullptr)
        return -1;
    m_Handlers.push_back(Handler{userdata, handler});
    return 0;
}

void vrpn_Button_Remote::HandleReport(const vrpn_wire::Record& record)
{
    if (record.kind != vrpn_wire::kButtonReport)
        return;
    vrpn_BUTTONCB info;
    info.msg_time = VrpnReportTime();
    info.button = record.button;
    info.state = record.state;
    const std::vector<Handler> handlers = m_Handlers;
    for (const Handler& handler : handlers)
        handler.handler(handler.userdata, info);
}

int vrpn_Tracker_Remote::register_change_handler(void* userdata, vrpn_TRACKERCHANGEHANDLER handler, int sensor)
{
    if (handler == nullptr || sensor < vrpn_ALL_SENSORS)
        return -1;
    m_Handlers.push_back(Handler{userdata, handler, sensor});
    return 0;
}

void vrpn_Tracker_Remote::HandleReport(const vrpn_wire::Record& record)
{
    if (record.kind != vrpn_wire::kTrackerReport)
        return;
    vrpn_TRACKERCB info;
    info.msg_time = VrpnReportTime();
    info.sensor = record.sensor;
    memcpy(info.pos, record.position, sizeof(info.pos));
    memcpy(info.quat, record.rotation, sizeof(info.quat));
    const std::vector<Handler> handlers = m_Handlers;
    for (const Handler& handler : handlers)
        if (handler.sensor == vrpn_ALL_SENSORS || handler.sensor == record.sensor)
            handler.handler(handler.userdata, info);
}
