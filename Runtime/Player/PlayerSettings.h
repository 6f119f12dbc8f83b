#pragma once

#include <string>

/// The player settings manager, reduced to what the core reads so far.
class PlayerSettings
{
public:
    PlayerSettings() : usePlayerLog(true) {}

    /// Write the console to the player log file.
    bool usePlayerLog;
    /// The game's company and product names, which name its data folders.
    std::string companyName;
    std::string productName;
};

/// The player settings, or null while the global settings are not loaded.
PlayerSettings* GetPlayerSettingsPtr();
/// The player settings; only valid once GetPlayerSettingsPtr returned non-null.
PlayerSettings& GetPlayerSettings();

/// Makes settings the loaded player settings (null: not loaded). Stands in for
/// the manager context until the global settings are loaded from data.
void SetPlayerSettingsPtr(PlayerSettings* settings);
