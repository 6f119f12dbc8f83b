#pragma once

// Waiting, with a deadline, for one X event of a test client's connection.

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

/// Reads events of display until one matches (true, in event) or timeout has
/// passed (false); the events before it are dropped.
template <typename Match>
bool WaitForXEvent(::Display* display, XEvent& event, Match match, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        while (XPending(display) > 0)
        {
            XNextEvent(display, &event);
            if (match(event))
                return true;
        }
        pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return false;
}
