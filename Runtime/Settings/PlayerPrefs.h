#pragma once

#include <string>

/// The player's persistent key-value store for integers, floats and strings,
/// over the standard user defaults. Keeps no state of its own.
class PlayerPrefs
{
public:
    static bool SetInt(const std::string& name, int value);
    static bool SetFloat(const std::string& name, float value);
    /// A value that is not valid UTF-8 removes the key; still true.
    static bool SetString(const std::string& name, const std::string& value);

    static int GetInt(const std::string& name, int defaultValue = 0);
    static float GetFloat(const std::string& name, float defaultValue = 0.0f);
    static std::string GetString(const std::string& name, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& name);
    static void DeleteKey(const std::string& name);
    static void DeleteAll();
    static void Sync();

    /// The name with every '@' replaced by '_'.
    static std::string GetPreferencesKey(const std::string& name);
};
