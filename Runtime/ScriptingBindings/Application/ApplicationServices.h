#pragma once

// What the application class's internal calls ask of the player: the frame
// loop's target frame rate and run-in-background flag, the engine version,
// the platform services (reachability, advertising identifier, screenshots,
// URL opening) and the user-authorization requests. The player fills the
// table at start-up (InstallPlayerApplicationServices); tests that check the
// player's answers install it too. An empty slot takes the default its line
// states, which is what a script sees while no player is linked.

#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"

class AsyncOperation;

struct ApplicationServices
{
    /// The run-in-background flag; empty: false.
    bool (*getRunInBackground)();
    /// Empty: the flag is not stored.
    void (*setRunInBackground)(bool run);
    /// The target frame rate as scripts set it; empty: -1 (the platform's default).
    int (*getTargetFrameRate)();
    /// Empty: the rate is not stored.
    void (*setTargetFrameRate)(int rate);
    /// The network reachability (0 none, 1 carrier, 2 local-area network); empty: 0.
    int (*getInternetReachability)();
    /// The engine's version text; empty: "".
    const char* (*getOrvelVersion)();
    /// Queues the script delegate for the advertising identifier; empty: false, never answered.
    bool (*requestAdvertisingIdentifierAsync)(MonoObject* scriptDelegate);
    /// Records a screenshot request for the end of the frame; empty: nothing.
    void (*captureScreenshot)(const std::string& path, int superSize);
    /// Hands a URL to the URL opener; empty: nothing is opened.
    void (*openURL)(const std::string& url);
    /// Asks the user for the permissions of mode; the caller owns one
    /// reference of the operation. Empty: an operation that is already done.
    AsyncOperation* (*requestUserAuthorization)(int mode);
    /// Whether every permission of mode is granted; empty: false.
    bool (*hasUserAuthorization)(int mode);
    /// Answers the pending request; empty: nothing.
    void (*replyToUserAuthorizationRequest)(bool granted, bool remember);
    /// The permissions of the pending request; empty: 0.
    int (*getUserAuthorizationRequestMode)();
    /// The status the process ends with when the quit goes through; empty: not stored (0).
    void (*setExitStatus)(int status);
};

/// The one table; every slot is empty until the player installs it.
extern ApplicationServices gApplicationServices;
