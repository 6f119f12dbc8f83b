#pragma once

// Loading and checking the game managers of the manager context at start-up,
// through the persistent manager. The loaders return an empty string on
// success and the failure text otherwise; the caller prints it.

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;

/// The object with local file ID index + 1 of path, taken from the instance-ID
/// map or loaded now; null when there is none or it cannot be loaded.
Object* LoadManager(const std::string& path, int index);
/// The early load: slots 0, 1, 10, 6, 11 and 19 from path, stopping at the
/// first slot that cannot be filled with a manager of its class.
std::string PlayerLoadSettingsAndInput(const std::string& path);
/// Loads the global slots selected by slotMask from managersPath, then the
/// preload data and the rest of assetsPath, and closes the range of manager
/// instance IDs.
std::string PlayerLoadGlobalManagers(const char* managersPath, const char* assetsPath, unsigned int slotMask);
/// A new manager of the class: produced, reset, awoken and named after its class; null when the class cannot be made.
Object* CreateGameManager(int classID);
/// Produces, resets, awakes and names a manager for every empty global slot.
void CreateMissingGlobalGameManagers();
/// Logs, as one error, every global slot with no manager or several managers of its class.
void ValidateGlobalGameManagers();
/// Puts a global game manager into the slot of its exact class, reporting one that was there.
void AssignGlobalGameManager(Object* manager);
/// Appends the instance IDs of the level game managers in the context, in slot
/// order; with onlyForBuild only those written into builds.
void CollectLevelGameManagers(dynamic_array<int>& out, bool onlyForBuild);
