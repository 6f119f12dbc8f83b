#include "Runtime/Player/PlayerPlatformServices.h"

#include "Runtime/Files/FileUtilities.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
enum
{
    kReachableViaLocalAreaNetwork = 2,
    kMaxScreenshotSuperSize = 16
};

struct ScreenshotRequest
{
    bool pending = false;
    std::string path;
    int superSize = 0;
};

ScreenshotRequest gScreenshot;
URLOpener gURLOpener = nullptr;
std::string gLastOpenedURL;
}

int GetInternetReachability()
{
    return kReachableViaLocalAreaNetwork;
}

void QueueScreenshot(const std::string& path, int superSize)
{
    gScreenshot.pending = true;
    gScreenshot.path = PathToAbsolutePath(path);
    gScreenshot.superSize = superSize < 0 ? 0 : (superSize > kMaxScreenshotSuperSize ? kMaxScreenshotSuperSize : superSize);
}

bool GetQueuedScreenshot(std::string& path, int& superSize)
{
    if (!gScreenshot.pending)
        return false;
    path = gScreenshot.path;
    superSize = gScreenshot.superSize;
    return true;
}

void ClearQueuedScreenshot()
{
    gScreenshot = ScreenshotRequest();
}

void OpenURL(const std::string& url)
{
    gLastOpenedURL = url;
    if (gURLOpener != nullptr)
        gURLOpener(url);
    else
        OpenURLWithDesktopOpener(url);
}

void OpenURLWithDesktopOpener(const std::string& url)
{
    std::string argument = url;
    char program[] = "xdg-open";
    char* arguments[] = {program, &argument[0], nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, arguments, environ) != 0)
        return;
    // The opener may run as long as it likes; a detached waiter reaps it.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
}

void SetURLOpener(URLOpener opener)
{
    gURLOpener = opener;
}

const std::string& GetLastOpenedURL()
{
    return gLastOpenedURL;
}
