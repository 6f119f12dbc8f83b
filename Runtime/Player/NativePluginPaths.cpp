#include "Runtime/Player/NativePluginPaths.h"

#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/CFStringUTF8.h"
#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstdlib>

namespace
{
bool s_AlreadyAskedUserToAttach = false;
}

std::string GetApplicationNativeLibsPath()
{
    return AppendPathName(MainBundle::BundlePath(), "Contents/Frameworks/MonoEmbedRuntime/osx");
}

void GiveDebuggerChanceToAttachIfRequired()
{
    if (s_AlreadyAskedUserToAttach || std::getenv("ORVEL_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr)
        return;
    CFStringRef header = CFStringCreateWithUTF8("You can attach a debugger now if you want");
    CFOptionFlags response = 0;
    CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, header, nullptr, nullptr, nullptr, nullptr,
                                   &response);
    CFRelease(header);
    s_AlreadyAskedUserToAttach = true;
}

