/*
 * Holds the hook table, constant-initialised before any static installer can write to it.
 */
#include "Runtime/Settings/SettingsHooks.h"

SettingsHooks gSettingsHooks = {};
