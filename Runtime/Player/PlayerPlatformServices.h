#pragma once

#include <string>

// Services of the platform that scripts reach through the application class
// and that this player answers itself: the runtime platform and language, the
// network reachability, the advertising identifier, the screenshot request
// and the opening of URLs.

#include "Platform/Linux/SystemInfo.h"

/// 2: reachable through a local-area network.
int GetInternetReachability();

// The advertising identifier service.
#include "Runtime/Player/AdsIdHandler.h"

// The screenshot request.
#include "Runtime/Player/Screenshot.h"

/// Hands the URL to the URL opener: the one installed, else the desktop's
/// (xdg-open, found on PATH, started with the URL as its one argument; no
/// shell sees the text).
void OpenURL(const std::string& url);
typedef void (*URLOpener)(const std::string& url);
/// Installs an opener in place of the desktop's (null: the desktop's again).
void SetURLOpener(URLOpener opener);
/// The desktop's opener: starts xdg-open with the URL and does not wait for it.
void OpenURLWithDesktopOpener(const std::string& url);
/// The last URL handed to OpenURL ("" when none).
const std::string& GetLastOpenedURL();
