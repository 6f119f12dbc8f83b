#pragma once

// Plain alerts to the user. Here an alert is printed to standard output and
// dismissed by a line on standard input; without a terminal on standard
// input it is dismissed at once.

#include "Platform/CoreFoundation/CFString.h"

typedef const struct __CFURL* CFURLRef;
typedef unsigned long CFOptionFlags;

/// Shows an alert and waits until it is dismissed (timeout 0: no limit).
/// Returns 0; responseFlags, when given, receives 0 (the default button).
int CFUserNotificationDisplayAlert(double timeout, CFOptionFlags flags, CFURLRef iconURL, CFURLRef soundURL,
                                   CFURLRef localizationURL, CFStringRef alertHeader, CFStringRef alertMessage,
                                   CFStringRef defaultButtonTitle, CFStringRef alternateButtonTitle,
                                   CFStringRef otherButtonTitle, CFOptionFlags* responseFlags);

/// Test seam: a function that receives each alert's header instead of the
/// terminal (null restores the terminal).
typedef void (*CFUserNotificationAlertHook)(const char* header);
void CFUserNotificationSetAlertHook(CFUserNotificationAlertHook hook);
