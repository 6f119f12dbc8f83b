#pragma once

// The values shared by both threads of a host: the error byte every operation
// reports, the receive event types and the connection state word.

#include <cstdint>

namespace QNET
{
/// The error byte of every operation (set to Ok first).
enum class NetworkError : uint8_t
{
    Ok = 0,
    WrongHost = 1,
    WrongConnection = 2,
    WrongChannel = 3,
    NoResources = 4,
    BadMessage = 5,
    Timeout = 6,
    MessageTooLong = 7,
    WrongOperation = 8,
    VersionMismatch = 9,
    CrcMismatch = 10,
};

enum class NetworkEventType : uint8_t
{
    DataEvent = 0,
    ConnectEvent = 1,
    DisconnectEvent = 2,
    Nothing = 3,
    BroadcastEvent = 4,
};

/// The connection state word. Bit 1 or 2 set: free or on the way out.
namespace ConnectionState
{
enum : uint32_t
{
    Claimed = 0,
    Free = 1,
    DisconnectRequested = 2,
    DisconnectPending = 3,
    Connecting = 4,
    ConnectPending = 8,
    Connected = 12,
    Accepted = 20,
};
}

/// Relay states of a connection or a host.
namespace RelayState
{
enum : uint32_t
{
    Idle = 1,
    DisconnectRequested = 2,
    Disconnected = 3,
    Connecting = 4,
    Registered = 8,
    Routed = 12,
};
}

/// The channel id of connection, disconnect and broadcast events.
enum : uint8_t
{
    kConnectionEventChannel = 255
};
}
