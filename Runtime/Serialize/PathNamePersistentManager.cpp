/*
 * Gives each distinct path a small integer index and maps it back, and manages the life of the
 * process-wide manager that does so. m_PathToIndex finds an index by folded path, while m_Paths
 * holds the first spelling at that index. Both change under m_Mutex, together with the base
 * class's stream entry, so the three stay in step.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Serialize/PersistentManagerInternal.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StdConverters.h"

namespace
{
/// Folds only the ASCII letters A to Z.
std::string ToLowerASCII(const std::string& text)
{
    // Other bytes pass unchanged, so spellings that differ in the case of a non-ASCII letter get
    // separate indices.
    std::string lower = text;
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}
}

PathNamePersistentManager::PathNamePersistentManager(int cacheCount) : PersistentManager(cacheCount)
{
    InitializeStdConverters();
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    CleanupStdConverters();
}

static PathNamePersistentManager* gPathNameManager = nullptr;

void InitPathNamePersistentManager()
{
    gPathNameManager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
    SetPersistentManager(gPathNameManager);
}

void CleanupPersistentManager()
{
    // Uninstalled before deletion so that the global pointer never dangles; a different manager
    // installed since then is left in place.
    if (GetPersistentManagerPtr() == gPathNameManager)
        SetPersistentManager(nullptr);
    ORVEL_DELETE(gPathNameManager, kMemManager);
    gPathNameManager = nullptr;
    CleanupAsyncReadManager();
}

PathNamePersistentManager* GetPathNamePersistentManagerPtr()
{
    return gPathNameManager;
}

// ---------------------------------------------------------------------------
// The path table

int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    if (path.empty())
        return -1;
    ScopedMainLock lock(m_Mutex);
    // Held from the lookup to the insertion, so two threads adding the same path cannot both miss
    // it and create two indices.
    const std::string key = ToLowerASCII(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The next index is the current count: after "Data/A" takes 0, "data/a" finds 0 again and
    // "Data/B" gets 1.
    const int index = (int)m_Paths.size();
    m_PathToIndex[key] = index;
    m_Paths.push_back(path);
    AddStreamEntry();
    return index;
}

int PathNamePersistentManager::InsertFileIdentifierInternal(const FileIdentifier& file, bool create)
{
    // Only the path identifies a file here; nothing else in the identifier affects the index.
    return InsertPathNameInternal(file.pathName, create);
}

std::string PathNamePersistentManager::PathIDToPathNameInternal(int fileIndex)
{
    ScopedMainLock lock(m_Mutex);
    // The -1 of a failed lookup is accepted here and yields an empty path.
    if (fileIndex < 0 || (size_t)fileIndex >= m_Paths.size())
        return std::string();
    return m_Paths[(size_t)fileIndex];
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifierInternal(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathNameInternal(fileIndex);
    return identifier;
}

