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

/// Hands the URL to the platform's URL opener; the text is never given to a
/// shell or a command line. Without an opener the URL is only remembered.
void OpenURL(const std::string& url);
typedef void (*URLOpener)(const std::string& url);
/// Installs the platform's opener (null: none).
void SetURLOpener(URLOpener opener);
/// The last URL handed to OpenURL ("" when none).
const std::string& GetLastOpenedURL();
