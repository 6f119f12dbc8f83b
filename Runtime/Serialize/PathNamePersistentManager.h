#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"

/// The persistent manager the player creates: file indices name paths, folded
/// to lower case (ASCII letters only) for lookups and kept as first spelled.
/// Indices are never reused.
class PathNamePersistentManager : public PersistentManager
{
public:
    /// Builds the conversion table of the safe reader.
    explicit PathNamePersistentManager(int cacheCount = 2);
    /// Clears the conversion table.
    ~PathNamePersistentManager() override;

    int InsertFileIdentifierInternal(const FileIdentifier& file, bool create) override;
    int InsertPathNameInternal(const std::string& path, bool create) override;
    std::string PathIDToPathNameInternal(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_Paths;
};

/// Creates the process-wide manager (label Manager, cache count 2) and installs it.
void InitPathNamePersistentManager();
/// Destroys the process-wide manager, uninstalls it, then destroys the asynchronous read manager.
void CleanupPersistentManager();
/// The manager InitPathNamePersistentManager created, or null.
PathNamePersistentManager* GetPathNamePersistentManagerPtr();
