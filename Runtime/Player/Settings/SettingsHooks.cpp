/*
 * Defines the one global SettingsHooks instance, initialised from empty braces.
 */
#include "Runtime/Player/Settings/SettingsHooks.h"

SettingsHooks gSettingsHooks = {};
