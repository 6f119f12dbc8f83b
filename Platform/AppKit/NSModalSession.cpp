/*
 * Passes modal calls to one current runner, which is never null, while a session handle only
 * remembers the window for later calls.
 */
#include "Platform/AppKit/NSModalSession.h"

struct NSModalSessionRecord
{
    NSWindow* window;
};

namespace
{
NSModalRunner gDefaultModalRunner;
NSModalRunner* gModalRunner = &gDefaultModalRunner;
}

NSModalRunner* NSApplicationSetModalRunner(NSModalRunner* runner)
{
    // The default is reported as null, so handing the result back to this function restores the
    // earlier state.
    NSModalRunner* previous = gModalRunner == &gDefaultModalRunner ? nullptr : gModalRunner;
    gModalRunner = runner != nullptr ? runner : &gDefaultModalRunner;
    return previous;
}

int NSApplicationRunModalForWindow(NSWindow& window)
{
    gModalRunner->RunModalForWindow(window);
    return NSModalResponseStop;
}

void NSApplicationStopModal()
{
    gModalRunner->StopModal();
}

NSModalSession NSApplicationBeginModalSessionForWindow(NSWindow* window)
{
    gModalRunner->BeginModalSession(window);
    return new NSModalSessionRecord{window};
}

// A null session reads as stopped, so a loop that polls it ends.
int NSApplicationRunModalSession(NSModalSession session)
{
    return session != nullptr ? gModalRunner->RunModalSession(session->window) : NSModalResponseStop;
}

void NSApplicationEndModalSession(NSModalSession session)
{
    if (session == nullptr)
        return;
    gModalRunner->EndModalSession(session->window);
    delete session;
}
