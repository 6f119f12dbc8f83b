#include "Runtime/Player/PlayerPlatformServices.h"

namespace
{
enum
{
    kReachableViaLocalAreaNetwork = 2
};

URLOpener gURLOpener = nullptr;
std::string gLastOpenedURL;
}

int GetInternetReachability()
{
    return kReachableViaLocalAreaNetwork;
}

void OpenURL(const std::string& url)
{
    gLastOpenedURL = url;
    if (gURLOpener != nullptr)
        gURLOpener(url);
}

void SetURLOpener(URLOpener opener)
{
    gURLOpener = opener;
}

const std::string& GetLastOpenedURL()
{
    return gLastOpenedURL;
}
