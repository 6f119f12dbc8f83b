#pragma once

// Application preferences, stored per application identifier as a JSON object
// in HOME/Library/Preferences/<application identifier>.json. Values are strings.

#include "Platform/CoreFoundation/CFString.h"

extern "C" {

typedef CFTypeRef CFPropertyListRef;

/// The stored (or set and not yet synchronised) value of key, or null. Release it.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
/// The value of key as an integer: integers and booleans as they are, reals
/// truncated, strings holding a whole decimal number; 0 otherwise.
/// keyExistsAndHasValidFormat (may be null) tells whether such a value was found.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);
/// The value of key as a boolean: non-zero numbers and true are true; strings
/// "true" and "YES" (any case) or a non-zero whole number are true, "false",
/// "NO" and "0" false. A missing key or any other value reads false, with
/// keyExistsAndHasValidFormat (may be null) false.
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);
/// Sets key to a value (a string), or removes it for null; stored by CFPreferencesAppSynchronize.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
/// Writes the changes made since the last call into the file (a temporary file
/// renamed over it); false when HOME is not set or the file cannot be written.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

}
