#pragma once

// The windowed player's application delegate: it brings the player up once
// launching has finished, drives the frames with a repeating timer at the
// target frame rate, follows activation, decides on termination, and sees
// events first (through PlayerApplication and the window's view) to feed
// mouse and keyboard input to the engine.

#include <functional>
#include <memory>

#include "Platform/AppKit/NSApplication.h"
#include "Runtime/osx/Application/PlayerWindow.h"

class PlayerAppDelegate : public NSApplicationDelegate, public PlayerEventHandler
{
public:
    PlayerAppDelegate();
    ~PlayerAppDelegate() override;

    void applicationDidFinishLaunching() override;
    NSApplicationTerminateReply applicationShouldTerminate() override;
    void applicationDidBecomeActive() override;
    void applicationDidResignActive() override;

    /// (Re)creates the frame timer for the target frame rate.
    void UpdateTimer();
    /// The timer's target: one frame.
    void UpdatePlayer();
    /// The menu action: full screen on or off when the player settings allow it.
    void ToggleFullscreen();
    /// Whether PlayerApplication offers the event to DidSendEvent first.
    bool ShouldCaptureEvent(const NSEvent& event) const;
    bool DidSendEvent(const NSEvent& event) override;
    void ProfilerBackgroundTick() {}
    void UpdateProfilerTimer() {}

    bool DidStart() const { return m_DidStart; }
    int GetTargetFrameRate() const { return m_TargetFrameRate; }
    const std::shared_ptr<NSTimer>& GetUpdateTimer() const { return m_UpdateTimer; }

    /// The steps the delegate runs on the player; tests replace them.
    struct Steps
    {
        std::function<void()> setupPlayer;      ///< SetupOrvelPlayer, windowed
        std::function<void()> playerLoop;       ///< PlayerLoop, rendering on
        std::function<bool(bool)> doQuit;       ///< DoQuit
        std::function<void()> exitToShell;      ///< ends the process at once
    };
    Steps& GetSteps() { return m_Steps; }

    // Main-menu outlets.
    NSMenuItem m_AboutBox;
    NSMenuItem m_AboutMenuItem;
    NSMenuItem m_HideMenuItem;
    NSMenuItem m_QuitMenuItem;
    NSMenuItem m_FullscreenMenuItem;

private:
    std::unique_ptr<UnicodeInputView> m_UnicodeInputView;
    bool m_DidStart;
    std::shared_ptr<NSTimer> m_UpdateTimer;
    std::shared_ptr<NSTimer> m_ProfilerTickTimer;
    int m_TargetFrameRate;
    Steps m_Steps;
};

/// The player's application class: offers events to the delegate before the
/// framework delivers them.
class PlayerApplication : public NSApplication
{
public:
    void sendEvent(const NSEvent& event) override;
};

/// Makes NSApplicationMain run the player: its application class, delegate,
/// window classes and the standalone screen manager outside batch mode.
void InstallPlayerApplication();
