#pragma once

#include <vector>

#include "Platform/VRPN/vrpn_BaseClass.h"

/// One button report: which button and its new state.
struct vrpn_BUTTONCB
{
    struct timeval msg_time;
    int button;
    int state;
};

typedef void (*vrpn_BUTTONCHANGEHANDLER)(void* userdata, const vrpn_BUTTONCB info);

class vrpn_Button_Remote : public vrpn_BaseRemote
{
public:
    explicit vrpn_Button_Remote(const char* name) : vrpn_BaseRemote(name) {}
    /// Runs handler with userdata for every button report; 0 when registered.
    int register_change_handler(void* userdata, vrpn_BUTTONCHANGEHANDLER handler);
    void HandleReport(const vrpn_wire::Record& record) override;

private:
    struct Handler
    {
        void* userdata;
        vrpn_BUTTONCHANGEHANDLER handler;
    };
    std::vector<Handler> m_Handlers;
};
