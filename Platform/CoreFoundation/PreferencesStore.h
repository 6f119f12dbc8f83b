#pragma once

// The typed preference domains behind CFPreferences and the Foundation user
// defaults: one JSON object per application identifier in
// HOME/Library/Preferences/<identifier>.json. Changes wait in memory until
// the domain is synchronised; one mutex guards them.

#include <cstdint>
#include <map>
#include <string>

struct PreferenceValue
{
    /// 's' string, 'c' boolean, 'q' 64-bit integer, 'f' float, 'd' double.
    char type = 's';
    std::string text;
    int64_t integer = 0;
    double real = 0.0;

    static PreferenceValue String(const std::string& text);
    static PreferenceValue Integer(int64_t value);
    static PreferenceValue Float(float value);
    static PreferenceValue Double(double value);
    static PreferenceValue Bool(bool value);
};

typedef std::map<std::string, PreferenceValue> PreferenceDomain;

/// HOME/Library/Preferences; empty when HOME is not set.
std::string PreferencesFolder();
/// The values of a JSON preference file; missing, unreadable or malformed files
/// (and values that are neither strings, numbers nor booleans) read as nothing.
/// Reals read back as 'd', whole numbers as 'q'.
PreferenceDomain ReadPreferenceFile(const std::string& path);
/// The value of key in a JSON preference file, read as ReadPreferenceFile does.
bool ReadPreferenceFileValue(const std::string& path, const std::string& key, PreferenceValue& value);
/// The application's stored domain with its pending changes applied.
PreferenceDomain CopyPreferenceDomain(const std::string& applicationID);
/// One key of that domain (its pending change, else the stored value); false
/// when the key has no value.
bool CopyPreferenceValue(const std::string& applicationID, const std::string& key, PreferenceValue& value);
/// Sets key in the application's domain, or removes it for null; kept until synchronised.
void SetPreferenceValue(const std::string& applicationID, const std::string& key, const PreferenceValue* value);
/// Writes the pending changes of the application into its file (a temporary
/// file renamed over it); false when HOME is not set or the file cannot be written.
bool SynchronizePreferences(const std::string& applicationID);
