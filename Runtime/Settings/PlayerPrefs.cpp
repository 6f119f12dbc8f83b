/*
 * Stores and reads integers, floats and strings in the standard user defaults. Setters, getters,
 * HasKey and DeleteKey pass the name through GetPreferencesKey first, so they agree on the key. A
 * getter checks the type of the stored entry and returns the caller's default when the key is
 * absent or holds another type.
 */
#include "Runtime/Settings/PlayerPrefs.h"

#include "Platform/Foundation/NSUserDefaults.h"

#include <cstring>
#include <vector>

// Names that differ only in '@' against '_' share one entry: "a@b" and "a_b" both end up as "a_b".
std::string PlayerPrefs::GetPreferencesKey(const std::string& name)
{
    std::string key = name;
    for (size_t at = key.find('@'); at != std::string::npos; at = key.find('@', at + 1))
        key[at] = '_';
    return key;
}

bool PlayerPrefs::SetInt(const std::string& name, int value)
{
    NSUserDefaults::standardUserDefaults().setInteger(value, GetPreferencesKey(name));
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& name, float value)
{
    NSUserDefaults::standardUserDefaults().setFloat(value, GetPreferencesKey(name));
    return true;
}

bool PlayerPrefs::SetString(const std::string& name, const std::string& value)
{
    // Text that is not valid UTF-8 gives no string: the key is removed.
    NSUserDefaults::standardUserDefaults().setObject(NSString::stringWithUTF8String(value.c_str()),
                                                     GetPreferencesKey(name));
    return true;
}

int PlayerPrefs::GetInt(const std::string& name, int defaultValue)
{
    const NSObjectRef value = NSUserDefaults::standardUserDefaults().valueForKey(GetPreferencesKey(name));
    const NSNumber* number = dynamic_cast<const NSNumber*>(value.get());
    // strchr also finds the terminating zero, so an empty type code would pass the search; the
    // separate test for '\0' turns it away. A float entry, code "f", gives the default.
    if (number == nullptr || std::strchr("cCiIsSlLqQ", number->objCType()[0]) == nullptr ||
        number->objCType()[0] == '\0')
        return defaultValue;
    return number->intValue();
}

float PlayerPrefs::GetFloat(const std::string& name, float defaultValue)
{
    const NSObjectRef value = NSUserDefaults::standardUserDefaults().valueForKey(GetPreferencesKey(name));
    const NSNumber* number = dynamic_cast<const NSNumber*>(value.get());
    // An entry with an integer type code is not converted; it gives the default.
    if (number == nullptr || (std::strcmp(number->objCType(), "f") != 0 && std::strcmp(number->objCType(), "d") != 0))
        return defaultValue;
    return number->floatValue();
}

std::string PlayerPrefs::GetString(const std::string& name, const std::string& defaultValue)
{
    const NSObjectRef value = NSUserDefaults::standardUserDefaults().valueForKey(GetPreferencesKey(name));
    const NSString* text = dynamic_cast<const NSString*>(value.get());
    return text != nullptr ? std::string(text->UTF8String()) : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& name)
{
    return NSUserDefaults::standardUserDefaults().valueForKey(GetPreferencesKey(name)) != nullptr;
}

void PlayerPrefs::DeleteKey(const std::string& name)
{
    NSUserDefaults::standardUserDefaults().removeObjectForKey(GetPreferencesKey(name));
}

void PlayerPrefs::DeleteAll()
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The keys are copied out first, so the removals do not disturb the dictionary while it is
    // being walked.
    std::vector<std::string> keys;
    for (const auto& entry : defaults.dictionaryRepresentation())
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        defaults.removeObjectForKey(key);
}

void PlayerPrefs::Sync()
{
    NSUserDefaults::standardUserDefaults().synchronize();
}
