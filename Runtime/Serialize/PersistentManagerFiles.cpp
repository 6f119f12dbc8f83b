// The persistent manager's files, streams and identifiers.

#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/PersistentManagerInternal.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
PersistentManager::InOrderDeleteCallback* gInOrderDeleteCallback = nullptr;

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return StrICmp(a.c_str(), b.c_str()) < 0;
}

bool IsBuiltinResourcePath(const std::string& path)
{
    return StrICmp(path.c_str(), "library/orvel default resources") == 0 ||
           StrICmp(path.c_str(), "library/orvel editor resources") == 0;
}

typedef std::vector<std::pair<int, int> > IndexTable;

/// The value of key in a sorted table, or -1.
int FindInTable(const IndexTable& table, int key)
{
    IndexTable::const_iterator found = std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT32_MIN));
    return found != table.end() && found->first == key ? found->second : -1;
}

void SetInTable(IndexTable& table, int key, int value)
{
    IndexTable::iterator found = std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT32_MIN));
    if (found != table.end() && found->first == key)
        found->second = value;
    else
        table.insert(found, std::make_pair(key, value));
}
}

// ---------------------------------------------------------------------------
// Life

int& MainMutexDepthOnThisThread()
{
    static thread_local int depth = 0;
    return depth;
}

PersistentManager::PersistentManager(int cacheCount)
    : m_CacheCount(cacheCount),
      m_Remapper(ORVEL_NEW(PersistentManagerRemapper, kMemSerialization)()),
      m_ThreadedObjects(ORVEL_NEW(ThreadedObjectMap, kMemSerialization)()),
      m_ThreadedObjectCount(0)
{
    m_ActiveNameSpace[kReadingNameSpace] = -1;
    m_ActiveNameSpace[kWritingNameSpace] = -1;
}

PersistentManager::~PersistentManager()
{
    ScopedMainLock lock(m_Mutex);
    for (StreamNameSpace& entry : m_Streams)
    {
        delete entry.destroyedObjects;
        entry.destroyedObjects = nullptr;
        ReleaseStream(entry);
    }
    ORVEL_DELETE(m_Remapper, kMemSerialization);
    m_Remapper = nullptr;
    ORVEL_DELETE(m_ThreadedObjects, kMemSerialization);
    m_ThreadedObjects = nullptr;
}

void PersistentManager::Lock()
{
    m_Mutex.Lock();
    ++MainMutexDepthOnThisThread();
}

void PersistentManager::Unlock()
{
    --MainMutexDepthOnThisThread();
    m_Mutex.Unlock();
}

void PersistentManager::RegisterInOrderDeleteCallback(InOrderDeleteCallback* callback)
{
    gInOrderDeleteCallback = callback;
}

void PersistentManager::AddStreamEntry()
{
    m_Streams.push_back(StreamNameSpace());
    m_LocalToGlobal.push_back(IndexTable());
    m_GlobalToLocal.push_back(IndexTable());
}

// ---------------------------------------------------------------------------
// Streams

void PersistentManager::ReleaseStream(StreamNameSpace& entry)
{
    if (entry.stream != nullptr)
        entry.stream->Release();
    entry.stream = nullptr;
    entry.cachedStream = false;
    entry.damagedReference = false;
}

void PersistentManager::ClearNameSpaceTables(int fileIndex)
{
    m_LocalToGlobal[(size_t)fileIndex].clear();
    m_GlobalToLocal[(size_t)fileIndex].clear();
}

const PersistentManager::StreamNameSpace* PersistentManager::GetStreamEntry(int fileIndex) const
{
    if (fileIndex < 0 || (size_t)fileIndex >= m_Streams.size())
        return nullptr;
    return &m_Streams[(size_t)fileIndex];
}

PersistentManager::StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(int fileIndex)
{
    if (fileIndex < 0 || (size_t)fileIndex >= m_Streams.size())
        return nullptr;
    StreamNameSpace* entry = &m_Streams[(size_t)fileIndex];
    if (entry->stream != nullptr)
        return entry;
    const std::string path = PathIDToPathNameInternal(fileIndex);
    if (path.empty())
        return entry;
    const std::string absolutePath = RemapToAbsolutePath(path);
    if (!IsFileCreated(absolutePath))
        return entry;

    const TransferInstructionFlags flags = IsBuiltinResourcePath(path) ? kBuiltinResourceFile : kNoTransferInstructionFlags;
    ResourceImageGroup images;
    const std::string resG = absolutePath + ".resG";
    const std::string res = absolutePath + ".res";
    if (IsFileCreated(resG))
        images.resourceImages[kResourceImage0] = ORVEL_NEW(ResourceImage, kMemFile)(resG);
    if (IsFileCreated(res))
        images.resourceImages[kResourceImage1] = ORVEL_NEW(ResourceImage, kMemFile)(res);

    SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
    const int result = file->InitializeRead(absolutePath, images, 7168, (size_t)m_CacheCount, flags, 0, 0xFFFFFFFF);
    images.Cleanup();
    entry->loadError = result;
    if (result != 0)
    {
        file->Release();
        return entry;
    }
    entry->stream = file;
    PostLoadStreamNameSpace(*entry, fileIndex);
    // Registering the externals may have grown the entries.
    return &m_Streams[(size_t)fileIndex];
}

void PersistentManager::PostLoadStreamNameSpace(StreamNameSpace& entry, int fileIndex)
{
    SerializedFile* file = entry.stream;
    entry.highestID = std::max(entry.highestID, file->GetHighestID());
    // Copied: registering paths grows the tables.
    const std::vector<FileIdentifier> externals = file->GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int global = InsertFileIdentifierInternal(externals[i], true);
        if (global < 0)
            continue;
        SetInTable(m_GlobalToLocal[(size_t)fileIndex], global, (int)i + 1);
        SetInTable(m_LocalToGlobal[(size_t)fileIndex], (int)i + 1, global);
    }
    SetInTable(m_GlobalToLocal[(size_t)fileIndex], fileIndex, 0);
    SetInTable(m_LocalToGlobal[(size_t)fileIndex], 0, fileIndex);
}

SerializedFile* PersistentManager::GetSerializedFileInternal(int fileIndex)
{
    ScopedMainLock lock(m_Mutex);
    StreamNameSpace* entry = GetStreamNameSpaceInternal(fileIndex);
    return entry != nullptr ? entry->stream : nullptr;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    return GetSerializedFileInternal(InsertPathNameInternal(path, true));
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    return index >= 0 && m_Streams[(size_t)index].stream != nullptr;
}

bool PersistentManager::LoadFileStream(const std::string& streamName, const std::string& filePath,
                                               TransferInstructionFlags flags, size_t readOffset, size_t readEndOffset)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(streamName, true);
    if (index < 0)
        return false;
    if (m_Streams[(size_t)index].stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(filePath))
        return false;
    SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup images;
    const int result = file->InitializeRead(filePath, images, 7168, (size_t)m_CacheCount, flags, readOffset, readEndOffset);
    m_Streams[(size_t)index].loadError = result;
    if (result != 0)
    {
        file->Release();
        return false;
    }
    m_Streams[(size_t)index].stream = file;
    m_Streams[(size_t)index].cachedStream = true;
    PostLoadStreamNameSpace(m_Streams[(size_t)index], index);
    Mutex::AutoLock streamsLock(m_MemoryStreamMutex);
    m_MemoryStreams.insert(streamName);
    return true;
}

bool PersistentManager::HasMemoryOrCachedSerializedFile(const std::string& path)
{
    Mutex::AutoLock lock(m_MemoryStreamMutex);
    return m_MemoryStreams.count(path) != 0;
}

void PersistentManager::UnloadStream(const std::string& path, bool forgetDestroyedObjects)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    if (index < 0 || m_Streams[(size_t)index].stream == nullptr)
        return;
    StreamNameSpace& entry = m_Streams[(size_t)index];
    if (forgetDestroyedObjects)
    {
        delete entry.destroyedObjects;
        entry.destroyedObjects = nullptr;
    }
    ReleaseStream(entry);
    ClearNameSpaceTables(index);
    Mutex::AutoLock streamsLock(m_MemoryStreamMutex);
    m_MemoryStreams.erase(path);
}

void PersistentManager::UnloadStreams()
{
    ScopedMainLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream == nullptr)
            continue;
        ReleaseStream(m_Streams[i]);
        ClearNameSpaceTables((int)i);
    }
}

void PersistentManager::UnloadNonDirtyStreams()
{
    ScopedMainLock lock(m_Mutex);
    int released = 0;
    int stillLoaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& entry = m_Streams[i];
        if (entry.stream == nullptr)
            continue;
        if (entry.cachedStream || (entry.destroyedObjects != nullptr && !entry.destroyedObjects->empty()))
        {
            ++stillLoaded;
            continue;
        }
        delete entry.destroyedObjects;
        entry.destroyedObjects = nullptr;
        ReleaseStream(entry);
        ClearNameSpaceTables((int)i);
        ++released;
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", released, stillLoaded);
}

void PersistentManager::UnloadMemoryStreams()
{
    ScopedMainLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream == nullptr || !m_Streams[i].cachedStream)
            continue;
        ReleaseStream(m_Streams[i]);
        ClearNameSpaceTables((int)i);
    }
    Mutex::AutoLock streamsLock(m_MemoryStreamMutex);
    m_MemoryStreams.clear();
}

void PersistentManager::ResetHighestFileIDAtPath(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    if (index >= 0)
        m_Streams[(size_t)index].highestID = 0;
}

std::string PersistentManager::GetLoadErrorMessageFromPath(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    StreamNameSpace* entry = GetStreamNameSpaceInternal(index);
    if (entry == nullptr)
        return std::string();
    if (entry->loadError == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of "
                      "Orvel supports.",
                      path.c_str());
    if (entry->loadError == -1)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    return std::string();
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& absolutePath)
{
    ScopedMainLock lock(m_Mutex);
    std::vector<std::pair<std::string, std::string> >::iterator found = std::lower_bound(
        m_PathRemaps.begin(), m_PathRemaps.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    const bool exists = found != m_PathRemaps.end() && StrICmp(found->first.c_str(), path.c_str()) == 0;
    if (absolutePath.empty())
    {
        if (exists)
            m_PathRemaps.erase(found);
        return;
    }
    if (!exists)
        m_PathRemaps.insert(found, std::make_pair(path, absolutePath));
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    std::vector<std::pair<std::string, std::string> >::const_iterator found = std::lower_bound(
        m_PathRemaps.begin(), m_PathRemaps.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    if (found != m_PathRemaps.end() && StrICmp(found->first.c_str(), path.c_str()) == 0)
        return found->second;
    return PathToAbsolutePath(path);
}

// ---------------------------------------------------------------------------
// Identifiers

int PersistentManager::AllocateInstanceID(const SerializedObjectIdentifier& identifier)
{
    PersistentManagerRemapper& remapper = *m_Remapper;
    std::map<SerializedObjectIdentifier, int>::const_iterator found = remapper.fileToObject.find(identifier);
    if (found != remapper.fileToObject.end())
        return found->second;
    remapper.highestInstanceID += 2;
    const int instanceID = remapper.highestInstanceID;
    remapper.fileToObject[identifier] = instanceID;
    remapper.objectToFile[instanceID] = identifier;
    return instanceID;
}

bool PersistentManager::LookupInstanceID(int instanceID, SerializedObjectIdentifier& identifier) const
{
    const PersistentManagerRemapper& remapper = *m_Remapper;
    if (remapper.rangeFile != -1 && instanceID >= remapper.rangeFirst && instanceID <= remapper.rangeLast)
    {
        identifier.serializedFileIndex = remapper.rangeFile;
        identifier.localIdentifierInFile = (instanceID - remapper.rangeFirst) / 2;
        return true;
    }
    std::map<int, SerializedObjectIdentifier>::const_iterator found = remapper.objectToFile.find(instanceID);
    if (found == remapper.objectToFile.end())
    {
        identifier = SerializedObjectIdentifier();
        return false;
    }
    identifier = found->second;
    return true;
}

void PersistentManager::RemoveMapping(int instanceID)
{
    PersistentManagerRemapper& remapper = *m_Remapper;
    std::map<int, SerializedObjectIdentifier>::iterator found = remapper.objectToFile.find(instanceID);
    if (found == remapper.objectToFile.end())
        return;
    remapper.fileToObject.erase(found->second);
    remapper.objectToFile.erase(found);
}

int PersistentManager::LocalToInstanceID(int fileIndex, const LocalSerializedObjectIdentifier& identifier)
{
    if (identifier.localIdentifierInFile == 0)
        return 0;
    int global = fileIndex;
    if (identifier.localSerializedFileIndex != 0)
    {
        if (fileIndex < 0 || (size_t)fileIndex >= m_LocalToGlobal.size())
            return 0;
        global = FindInTable(m_LocalToGlobal[(size_t)fileIndex], identifier.localSerializedFileIndex);
        if (global < 0)
            ReportReferencePastExternals(fileIndex, identifier.localSerializedFileIndex);
    }
    if (global < 0)
        return 0;
    const PersistentManagerRemapper& remapper = *m_Remapper;
    if (remapper.rangeFile != -1 && remapper.rangeFile == global)
        return remapper.rangeFirst + 2 * (int)identifier.localIdentifierInFile;
    return AllocateInstanceID(SerializedObjectIdentifier(global, identifier.localIdentifierInFile));
}

void PersistentManager::ReportReferencePastExternals(int fileIndex, int localFileIndex)
{
    // A writer gives a reference the file itself (0) or one of the file's
    // external references (1 to their count): any other file index is damage
    // (a negative one, or one far past the count, is what flipped bytes
    // leave). The reference reads as null; unnamed, the object would play
    // on without what it points at, a component without its game object, in
    // silence. The file is named once, and the loads that read it see it as
    // damaged.
    if ((size_t)fileIndex >= m_Streams.size())
        return;
    StreamNameSpace& entry = m_Streams[(size_t)fileIndex];
    if (entry.stream == nullptr)
        return;
    const size_t externals = entry.stream->GetExternalRefs().size();
    if (localFileIndex >= 0 && (size_t)localFileIndex <= externals)
        return;
    if (entry.damagedReference)
        return;
    entry.damagedReference = true;
    DebugStringToFile(Format("The file '%s' is corrupted! Remove it and launch orvel again!\n[Reference past the "
                             "file's external references!]",
                             entry.stream->GetPathName().c_str())
                          .c_str(),
                      0, __FILE__, __LINE__, kLogModeError);
}

bool PersistentManager::HasDamagedReferences(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    return index >= 0 && (size_t)index < m_Streams.size() && m_Streams[(size_t)index].damagedReference;
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(
    const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    instanceID = LocalToInstanceID(m_ActiveNameSpace[kReadingNameSpace], identifier);
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(
    int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    identifier.localSerializedFileIndex = 0;
    identifier.localIdentifierInFile = 0;
    SerializedObjectIdentifier global;
    if (instanceID == 0 || !LookupInstanceID(instanceID, global))
        return;
    const int writing = m_ActiveNameSpace[kWritingNameSpace];
    if (writing < 0 || (size_t)writing >= m_GlobalToLocal.size())
        return;
    const int local = FindInTable(m_GlobalToLocal[(size_t)writing], global.serializedFileIndex);
    if (local >= 0)
    {
        identifier.localSerializedFileIndex = local;
        identifier.localIdentifierInFile = global.localIdentifierInFile;
        return;
    }
    SerializedFile* file = m_Streams[(size_t)writing].stream;
    if (file == nullptr)
        return;
    file->AddExternalRef(PathIDToFileIdentifierInternal(global.serializedFileIndex));
    const int count = (int)file->GetExternalRefs().size();
    SetInTable(m_GlobalToLocal[(size_t)writing], global.serializedFileIndex, count);
    SetInTable(m_LocalToGlobal[(size_t)writing], count, global.serializedFileIndex);
    identifier.localSerializedFileIndex = count;
    identifier.localIdentifierInFile = global.localIdentifierInFile;
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int instanceID,
                                                                       SerializedObjectIdentifier& identifier)
{
    ScopedMainLock lock(m_Mutex);
    return LookupInstanceID(instanceID, identifier);
}

int PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    ScopedMainLock lock(m_Mutex);
    return AllocateInstanceID(identifier);
}

int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, long long localFileID)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    if (index < 0)
        return 0;
    return AllocateInstanceID(SerializedObjectIdentifier(index, localFileID));
}

int64_t PersistentManager::GetLocalFileID(int instanceID)
{
    SerializedObjectIdentifier identifier;
    return InstanceIDToSerializedObjectIdentifier(instanceID, identifier) ? identifier.localIdentifierInFile : 0;
}

std::string PersistentManager::GetPathName(int instanceID)
{
    ScopedMainLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!LookupInstanceID(instanceID, identifier))
        return std::string();
    return PathIDToPathNameInternal(identifier.serializedFileIndex);
}

bool PersistentManager::IsDestroyed(const StreamNameSpace& entry, int64_t localID) const
{
    return entry.destroyedObjects != nullptr &&
           std::find(entry.destroyedObjects->begin(), entry.destroyedObjects->end(), localID) != entry.destroyedObjects->end();
}

SerializedFile* PersistentManager::FindFileForInstanceID(int instanceID, SerializedObjectIdentifier& identifier)
{
    if (!LookupInstanceID(instanceID, identifier))
        return nullptr;
    StreamNameSpace* entry = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    if (entry == nullptr || entry->stream == nullptr || !entry->stream->IsAvailable(identifier.localIdentifierInFile) ||
        IsDestroyed(*entry, identifier.localIdentifierInFile))
        return nullptr;
    return entry->stream;
}

int PersistentManager::GetSerializedClassID(int instanceID)
{
    ScopedMainLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindFileForInstanceID(instanceID, identifier);
    return file != nullptr ? file->GetClassID(identifier.localIdentifierInFile) : -1;
}

int PersistentManager::GetClassIDFromPathAndFileID(const std::string& path, int64_t localID)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    StreamNameSpace* entry = GetStreamNameSpaceInternal(index);
    if (entry == nullptr || entry->stream == nullptr || !entry->stream->IsAvailable(localID) || IsDestroyed(*entry, localID))
        return -1;
    return entry->stream->GetClassID(localID);
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    ScopedMainLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindFileForInstanceID(instanceID, identifier);
    if (file == nullptr)
        return false;
    const Object::RTTI* rtti = Object::ClassIDToRTTI(file->GetClassID(identifier.localIdentifierInFile));
    return rtti != nullptr && !rtti->isAbstract;
}

bool PersistentManager::IsObjectAvailableDontCheckActualFile(int instanceID)
{
    ScopedMainLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    return LookupInstanceID(instanceID, identifier);
}

void PersistentManager::GetAllFileIDs(const std::string& path, dynamic_array<int64_t>& out)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    StreamNameSpace* entry = GetStreamNameSpaceInternal(index);
    if (entry == nullptr || entry->stream == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    entry->stream->GetAllFileIDs(all);
    for (int64_t id : all)
    {
        if (!IsDestroyed(*entry, id))
            out.push_back(id);
    }
}

void PersistentManager::GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t>& outIDs,
                                                                 dynamic_array<int>& outClassIDs)
{
    ScopedMainLock lock(m_Mutex);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    GetAllFileIDs(path, ids);
    SerializedFile* file = GetSerializedFileInternal(path);
    for (int64_t id : ids)
    {
        outIDs.push_back(id);
        outClassIDs.push_back(file != nullptr ? file->GetClassID(id) : -1);
    }
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& out)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    if (index < 0)
        return;
    std::map<SerializedObjectIdentifier, int>::const_iterator it =
        m_Remapper->fileToObject.lower_bound(SerializedObjectIdentifier(index, INT64_MIN));
    LockObjectCreation();
    for (; it != m_Remapper->fileToObject.end() && it->first.serializedFileIndex == index; ++it)
    {
        if (Object::IDToPointer(it->second) != nullptr)
            out.insert(it->second);
    }
    UnlockObjectCreation();
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, std::set<int>& out)
{
    ScopedMainLock lock(m_Mutex);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    GetAllFileIDs(path, ids);
    const int index = InsertPathNameInternal(path, true);
    for (int64_t id : ids)
        out.insert(AllocateInstanceID(SerializedObjectIdentifier(index, id)));
    GetLoadedInstanceIDsAtPath(path, out);
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, std::vector<int>& out)
{
    std::set<int> ids;
    GetInstanceIDsAtPath(path, ids);
    out.assign(ids.begin(), ids.end());
}

int PersistentManager::CountInstanceIDsAtPath(const std::string& path)
{
    std::set<int> ids;
    GetInstanceIDsAtPath(path, ids);
    return (int)ids.size();
}

bool PersistentManager::RemoveObjectsFromPath(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    if (index < 0)
        return false;
    PersistentManagerRemapper& remapper = *m_Remapper;
    std::map<SerializedObjectIdentifier, int>::iterator it =
        remapper.fileToObject.lower_bound(SerializedObjectIdentifier(index, INT64_MIN));
    while (it != remapper.fileToObject.end() && it->first.serializedFileIndex == index)
    {
        remapper.objectToFile.erase(it->second);
        it = remapper.fileToObject.erase(it);
    }
    return true;
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    Object* live = Object::IDToPointer(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    ScopedMainLock lock(m_Mutex);
    if (mode == kDestroyFromFile)
    {
        SerializedObjectIdentifier identifier;
        if (LookupInstanceID(instanceID, identifier))
        {
            StreamNameSpace* entry = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
            if (entry != nullptr && entry->stream != nullptr)
            {
                if (entry->destroyedObjects == nullptr)
                    entry->destroyedObjects = new std::vector<int64_t>();
                entry->destroyedObjects->push_back(identifier.localIdentifierInFile);
            }
        }
    }
    RemoveMapping(instanceID);
    if (live != nullptr)
        live->SetIsPersistent(false);
}

int PersistentManager::GetHighestInstanceID()
{
    ScopedMainLock lock(m_Mutex);
    return m_Remapper->highestInstanceID;
}

void PersistentManager::DoneLoadingManagers()
{
    {
        ScopedMainLock lock(m_Mutex);
        if (m_Remapper->highestInstanceID <= 9999)
            m_Remapper->highestInstanceID = 10000;
    }
    Object::DoneLoadingManagers();
}

void PersistentManager::SetPreallocatedRange(int fileIndex, int64_t largestLocalID)
{
    ScopedMainLock lock(m_Mutex);
    PersistentManagerRemapper& remapper = *m_Remapper;
    remapper.rangeFirst = remapper.highestInstanceID + 2;
    remapper.highestInstanceID = remapper.highestInstanceID + 2 * (int)largestLocalID + 2;
    remapper.rangeLast = remapper.highestInstanceID;
    remapper.rangeFile = fileIndex;
}

void PersistentManager::ClearPreallocatedRange()
{
    ScopedMainLock lock(m_Mutex);
    m_Remapper->rangeFirst = 0;
    m_Remapper->rangeLast = 0;
    m_Remapper->rangeFile = -1;
}

int GetClassIDWithoutLoadingObject(int instanceID)
{
    if (instanceID == 0)
        return -1;
    LockObjectCreation();
    Object* live = Object::IDToPointer(instanceID);
    const int liveClassID = live != nullptr ? live->GetClassID() : -1;
    UnlockObjectCreation();
    if (live != nullptr)
        return liveClassID;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return -1;
    const int classID = manager->GetSerializedClassID(instanceID);
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->factory != nullptr ? classID : -1;
}

std::string GetPathNameOfObject(int instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && instanceID != 0 ? manager->GetPathName(instanceID) : std::string();
}

std::string FileNote(const std::string& path)
{
    return path.empty() ? std::string() : Format(" (file \"%s\")", path.c_str());
}

std::string FileNoteOfObject(int instanceID)
{
    return FileNote(GetPathNameOfObject(instanceID));
}
