#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The dispatcher's settings, as scripts give them to StartEventDispatcher.
struct CloudServiceConfig
{
    /// Most events in one upload; 0: no limit.
    uint32_t m_MaxEventsPerBlock = 1;
    /// Seconds after which an archived session is dropped unsent (30 days); 0: never.
    uint32_t m_ArchivedSessionExpiry = 2592000;
    /// Uploads in a row before a pause; 0: no limit.
    uint32_t m_MaxContinuousRequests = 20;
    /// Seconds of that pause; 0: no pause.
    uint32_t m_ContinuousRequestWait = 60;
    std::string m_SessionHeaderKey = "header";
    /// Empty selects raw uploads: one event per request, its data the whole body.
    std::string m_EventsKey = "events";
    std::string m_EventsEndPoint;
    /// Seconds to wait before each re-send of a failed upload.
    std::vector<int32_t> m_NetworkRetryTimeouts;
};
