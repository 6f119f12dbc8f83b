/*
 * Keeps two function pointers, null until installed, and forwards each question to the installed
 * function on every call, so no answer is cached here.
 */
#include "Runtime/Core/Application/ApplicationSettingsQuery.h"

namespace
{
ApplicationSettingsQuery gApplicationSettingsQuery = nullptr;
DataFolderQuery gDataFolderQuery = nullptr;
}

void SetApplicationSettingsQuery(ApplicationSettingsQuery query)
{
    gApplicationSettingsQuery = query;
}

ApplicationSettingsQuery GetApplicationSettingsQuery()
{
    return gApplicationSettingsQuery;
}

bool QueryApplicationSettings(ApplicationSettings& settings)
{
    // Without a query, settings is left untouched, so a fresh struct keeps usePlayerLog true.
    return gApplicationSettingsQuery != nullptr && gApplicationSettingsQuery(settings);
}

void SetDataFolderQuery(DataFolderQuery query)
{
    gDataFolderQuery = query;
}

DataFolderQuery GetDataFolderQuery()
{
    return gDataFolderQuery;
}

std::string QueryDataFolder()
{
    return gDataFolderQuery != nullptr ? gDataFolderQuery() : std::string();
}
