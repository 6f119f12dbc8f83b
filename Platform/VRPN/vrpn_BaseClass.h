#pragma once

// What every device remote shares: the device name, the shared connection to
// its server, and the pump.

#include <memory>
#include <string>

#include "Platform/VRPN/vrpn_Connection.h"

class vrpn_BaseRemote : public vrpn_ReportSink
{
public:
    /// name is "device@server"; no connection object is given, the remote
    /// opens or shares the one of its server text.
    explicit vrpn_BaseRemote(const char* name);
    ~vrpn_BaseRemote() override;
    vrpn_BaseRemote(const vrpn_BaseRemote&) = delete;
    vrpn_BaseRemote& operator=(const vrpn_BaseRemote&) = delete;

    /// Receives what is waiting and runs the change handlers on this thread.
    void mainloop();
    vrpn_Connection* connectionPtr() { return m_Connection.get(); }
    const std::string& deviceName() const { return m_Device; }

private:
    std::string m_Device;
    std::shared_ptr<vrpn_Connection> m_Connection;
};
