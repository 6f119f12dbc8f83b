/*
 * Shows an alert by handing its header to an installed hook or, without one, by printing header
 * and message and waiting for a line if standard input is a terminal.
 */
#include "Platform/CoreFoundation/CFUserNotification.h"

#include "Platform/CoreFoundation/CFStringUTF8.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
CFUserNotificationAlertHook s_AlertHook = nullptr;
}

void CFUserNotificationSetAlertHook(CFUserNotificationAlertHook hook)
{
    s_AlertHook = hook;
}

int CFUserNotificationDisplayAlert(double /*timeout*/, CFOptionFlags /*flags*/, CFURLRef, CFURLRef, CFURLRef,
                                   CFStringRef alertHeader, CFStringRef alertMessage, CFStringRef, CFStringRef,
                                   CFStringRef, CFOptionFlags* responseFlags)
{
    if (responseFlags != nullptr)
        *responseFlags = 0;
    const std::string header = CFStringCopyUTF8(alertHeader);
    if (s_AlertHook != nullptr)
    {
        // The hook replaces the whole terminal path: the message is not passed on and nothing
        // waits for input.
        s_AlertHook(header.c_str());
        return 0;
    }
    std::printf("%s\n", header.c_str());
    const std::string message = CFStringCopyUTF8(alertMessage);
    if (!message.empty())
        std::printf("%s\n", message.c_str());
    // Buffered text could otherwise stay unseen while getchar blocks.
    std::fflush(stdout);
    if (isatty(STDIN_FILENO))
    {
        // An int keeps EOF distinct from every character; end of input dismisses the alert as a
        // newline does.
        int c;
        while ((c = std::getchar()) != EOF && c != '\n')
        {
        }
    }
    return 0;
}
