#pragma once

#include <libwebsockets.h>

namespace QNET
{
/// The functions of libwebsockets that the WebSocket host calls, one row each (the name after "lws_").
#define ORVEL_LWS_FUNCTIONS(X) \
    X(set_log_level)           \
    X(create_context)          \
    X(context_destroy)         \
    X(context_user)            \
    X(get_context)             \
    X(get_vhost_by_name)       \
    X(get_vhost_listen_port)   \
    X(service)                 \
    X(cancel_service)          \
    X(callback_on_writable)    \
    X(write)                   \
    X(set_timeout)             \
    X(get_socket_fd)           \
    X(partial_buffered)        \
    X(rx_flow_control)         \
    X(close_reason)

/// libwebsockets, opened from "libwebsockets.so.17" by the first WebSocket host instead of being mapped at
/// start. The members are the functions of the same name with "lws_" dropped.
struct WebSocketsLibrary
{
#define ORVEL_LWS_MEMBER(name) decltype(&::lws_##name) name;
    ORVEL_LWS_FUNCTIONS(ORVEL_LWS_MEMBER)
#undef ORVEL_LWS_MEMBER
};

/// Opens libwebsockets and resolves its functions on the first call (thread-safe); null when that failed, with
/// error set to why (naming the library).
const WebSocketsLibrary* GetWebSocketsLibrary(const char** error = nullptr);
} // namespace QNET
