#pragma once

// What the QNET benchmark pairs share: a poll-model profile that never waits,
// and two hosts of one manager on 127.0.0.1, the first connecting to the second.

#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/Sockets/Sockets.h"

inline QNETGlobalProfile QNETBenchPollProfile()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = QNET::kPollReactor;
    profile.ThreadAwakeTimeout = 0;
    return profile;
}

/// Adds hosts a and b of the topology and asks a to connect to b; the connection id on a.
inline uint16_t QNETBenchConnectHosts(QNET::NetLibraryManager& manager, const QNETHostTopology& topology, int32_t& a,
                                      int32_t& b)
{
    a = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    b = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    QNET::NetworkError error;
    return manager.Connect(a, "127.0.0.1", GetSocketPort(manager.GetHost(b)->GetHost()->GetSocketDescriptor()), 0,
                           error);
}
