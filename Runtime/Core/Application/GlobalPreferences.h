#pragma once

#include <string>

// A few yes/no and text values that the engine keeps for the whole machine,
// shared by every game of the user (outside any one game's preferences).
// Keys and values are ASCII.

/// The engine's own preferences application identifier.
extern const char* const kGlobalPreferencesApplicationID;

/// The stored text, or an empty string when there is none (or it cannot be read).
std::string GetGlobalPreference(const char* key);
/// True for the stored text "yes", false for "no" (compared exactly), else defaultValue.
bool GetGlobalBoolPreference(const char* key, bool defaultValue);
/// Stores the text and writes the preferences out; false when they cannot be written.
bool SetGlobalPreference(const char* key, const std::string& value);
/// Stores "yes" or "no" and writes the preferences out; false when they cannot be written.
bool SetGlobalBoolPreference(const char* key, bool value);
