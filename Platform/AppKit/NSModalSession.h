#pragma once

// Modal runs of the application: runModalForWindow: until stopModal, and
// modal sessions run one pass at a time. Event handling for them comes from a
// modal runner; the default one has no events to hand out, so a modal run
// returns at once and a session pass does nothing. Tests install a runner that
// plays the user's part.

class NSWindow;

typedef struct NSModalSessionRecord* NSModalSession;
enum { NSModalResponseStop = -1000, NSModalResponseContinue = -1002 };

class NSModalRunner
{
public:
    virtual ~NSModalRunner() = default;
    /// Runs the window modally until stopModal (called from inside the run).
    virtual void RunModalForWindow(NSWindow&) {}
    virtual void StopModal() {}
    /// Sessions may run without a window (its nib did not load).
    virtual void BeginModalSession(NSWindow*) {}
    /// One pass of the session's events.
    virtual int RunModalSession(NSWindow*) { return NSModalResponseContinue; }
    virtual void EndModalSession(NSWindow*) {}
};

/// Installs the runner (null: the default); returns the previous.
NSModalRunner* NSApplicationSetModalRunner(NSModalRunner* runner);

int NSApplicationRunModalForWindow(NSWindow& window);
void NSApplicationStopModal();
NSModalSession NSApplicationBeginModalSessionForWindow(NSWindow* window);
int NSApplicationRunModalSession(NSModalSession session);
void NSApplicationEndModalSession(NSModalSession session);
