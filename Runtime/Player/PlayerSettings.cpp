/*
 * Holds the one global settings pointer without owning it: setting replaces the pointer and frees
 * nothing.
 */
#include "Runtime/Player/PlayerSettings.h"

namespace
{
PlayerSettings* gPlayerSettings = nullptr;
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return gPlayerSettings;
}

PlayerSettings& GetPlayerSettings()
{
    return *gPlayerSettings;
}

void SetPlayerSettingsPtr(PlayerSettings* settings)
{
    gPlayerSettings = settings;
}
