#pragma once

#include <string>

// What the core reads of the game's own settings and of the player's choice of
// data folder. Both belong to levels above the core, which install a query
// when they start; without one the core behaves as before the settings are
// loaded (no names, the log on standard output, no data folder). Main thread.

/// The game's settings as the core uses them.
struct ApplicationSettings
{
    /// The folder names of the game's own data (persistent data, caches).
    std::string companyName;
    std::string productName;
    /// Whether the log goes to the player log file rather than standard output.
    bool usePlayerLog = true;
};

/// Fills settings from the loaded settings; false while none are loaded.
typedef bool (*ApplicationSettingsQuery)(ApplicationSettings& settings);
/// Installs the query (null removes it). The settings library installs it.
void SetApplicationSettingsQuery(ApplicationSettingsQuery query);
ApplicationSettingsQuery GetApplicationSettingsQuery();
/// The installed query's answer; false without a query.
bool QueryApplicationSettings(ApplicationSettings& settings);

/// The player's data folder, "" when none is valid.
typedef std::string (*DataFolderQuery)();
/// Installs the query (null removes it). The player installs it.
void SetDataFolderQuery(DataFolderQuery query);
DataFolderQuery GetDataFolderQuery();
/// The installed query's answer; "" without a query.
std::string QueryDataFolder();
