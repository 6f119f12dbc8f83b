#pragma once

#include <string>

#include "Runtime/Math/ColorSpace.h"

/// The player settings manager, reduced to what the core reads so far.
class PlayerSettings
{
public:
    PlayerSettings() : usePlayerLog(true), m_ActiveColorSpace(kGammaColorSpace) {}

    /// The project's colour space. Stand-in: the graphics capabilities (gamma without
    /// sRGB read and write support) are not consulted yet; the setting is returned as is.
    ColorSpace GetValidatedColorSpace() const { return m_ActiveColorSpace; }

    /// Write the console to the player log file.
    bool usePlayerLog;
    /// The game's company and product names, which name its data folders.
    std::string companyName;
    std::string productName;
    /// The project's colour-space setting.
    ColorSpace m_ActiveColorSpace;
};

/// The player settings, or null while the global settings are not loaded.
PlayerSettings* GetPlayerSettingsPtr();
/// The player settings; only valid once GetPlayerSettingsPtr returned non-null.
PlayerSettings& GetPlayerSettings();

/// Makes settings the loaded player settings (null: not loaded). Stands in for
/// the manager context until the global settings are loaded from data.
void SetPlayerSettingsPtr(PlayerSettings* settings);
