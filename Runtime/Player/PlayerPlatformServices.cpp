/*
 * Answers scripts' platform requests with a constant reachability and with URL opening, which
 * records the URL before passing it to the installed opener or to a spawned xdg-open. The opener
 * and the last URL are globals without a lock.
 */
#include "Runtime/Player/PlayerPlatformServices.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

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
    else
        OpenURLWithDesktopOpener(url);
}

void OpenURLWithDesktopOpener(const std::string& url)
{
    // posix_spawnp takes non-const argument strings, so the URL is copied into a writable one.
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
