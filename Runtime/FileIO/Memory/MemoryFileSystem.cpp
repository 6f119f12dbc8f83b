/*
 * Keeps files and folders in memory as a flat, ordered map from normalized path to Node. A node
 * with null data is a folder, one with data is a file, and the empty key is the root. Open puts a
 * MemoryFile in the entry's handlerData, and reads, writes and seeks work on it until Close
 * deletes it. m_Mutex guards the map and the open states; m_LockedMutex guards the list of blocks
 * that LockFileData gives out and UnlockFileData takes back. Contents are reference counted, so
 * they outlive a node removed while a file is open on them.
 */
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/FileIO/Memory/MultiBlocksMemoryFileData.h"
#include "Runtime/FileIO/Memory/SingleBlockMemoryFileData.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>

namespace
{
// The cast relies on Open having stored a MemoryFile in handlerData. Close sets it to null, which
// callers take as not open.
inline MemoryFile* OpenMemoryFileOf(const FileEntryData& entry)
{
    return static_cast<MemoryFile*>(entry.handlerData);
}

inline bool StartsWithPrefix(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
}

MemoryFileSystem::MemoryFileSystem(const char* mountPoint) : m_MountPoint(mountPoint != nullptr ? mountPoint : "")
{
    // Enumerate puts its own slash between mount point and key, so "mem/" is kept as "mem" and
    // gives "mem/a.txt".
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.pop_back();
    CreateNode(std::string(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    // Contents still locked are no longer reachable through this file system.
    for (LockedData& locked : m_LockedData)
        locked.data->Release();
    Mutex::AutoLock lock(m_Mutex);
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end();)
        it = RemoveNode(it);
}

// Makes the map key for a path. Once the mount point is skipped, "Data/Level.BIN/" becomes
// "data/level.bin". Lookups and insertions must both use keys made here, or two spellings of one
// path would name two nodes. Only A to Z are lowered, so other letters stay case sensitive.
void MemoryFileSystem::GetRelativeCaseInsensitivePath(const char* path, std::string& out) const
{
    out = SkipPathPrefix(path != nullptr ? path : "", m_MountPoint.c_str(), m_MountPoint.size(), false);
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
}

MemoryFileSystem::Node* MemoryFileSystem::FindNodeByKey(const std::string& key) const
{
    NodeMap::const_iterator it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

// The key must be free: an existing pointer under it would be overwritten without being released.
// Parent folders are neither checked nor made. CreateFileFromData and AtomicMove ask for a
// directory to get a node without contents, then fill in data themselves.
MemoryFileSystem::Node* MemoryFileSystem::CreateNode(const std::string& key, bool isDirectory)
{
    Node* node = ORVEL_NEW(Node, kMemFile)();
    node->data = nullptr;
    node->openState = kNodeNotOpen;
    if (!isDirectory)
        node->data = ORVEL_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
    m_Nodes[key] = node;
    return node;
}

// Drops only the node's own reference on the contents. Returns the node that follows, so a loop
// can remove nodes as it walks.
MemoryFileSystem::NodeMap::iterator MemoryFileSystem::RemoveNode(NodeMap::iterator it)
{
    Node* node = it->second;
    if (node->data != nullptr)
        node->data->Release();
    ORVEL_DELETE(node, kMemFile);
    return m_Nodes.erase(it);
}

// The lock ends on return, so a caller that goes on to use the node must already hold m_Mutex.
// That nests the lock on one thread, so m_Mutex has to be recursive.
MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeByKey(key);
}

const MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path) const
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeByKey(key);
}

// isDirectory matters only for a new node; an existing one is returned whatever its kind, so
// callers that need a file must check data.
MemoryFileSystem::Node* MemoryFileSystem::FindNodeOrCreate(const char* path, bool isDirectory)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    Mutex::AutoLock lock(m_Mutex);
    if (Node* node = FindNodeByKey(key))
        return node;
    return CreateNode(key, isDirectory);
}

bool MemoryFileSystem::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    // The root is always in the map, so a single node means nothing was added.
    return m_Nodes.size() <= 1;
}

bool MemoryFileSystem::CreateFileFromData(const char* path, void* data, size_t size, bool owns)
{
    Mutex::AutoLock lock(m_Mutex);
    // Asking for a directory spares making multi-block contents that would be replaced at once.
    // Files already open on the old contents keep them through their own reference.
    Node* node = FindNodeOrCreate(path, true);
    if (node->data != nullptr)
        node->data->Release();
    node->data = ORVEL_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, data, size, owns);
    return true;
}

// Success must be matched by UnlockFileData with the same path and block, since the reference
// taken here moves into m_LockedData and is released there. Fails for a missing path, a folder, or
// contents that cannot be given out as one block.
bool MemoryFileSystem::LockFileData(const char* path, void** out, uint64_t* size)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    MemoryFileData* data;
    {
        Mutex::AutoLock lock(m_Mutex);
        Node* node = FindNodeByKey(key);
        if (node == nullptr || node->data == nullptr)
            return false;
        data = node->data;
        // Without this reference another thread could remove the node and free the contents as
        // soon as m_Mutex is let go.
        data->AddRef();
    }
    // The contents' lock is taken without the file system's.
    if (size != nullptr)
        *size = data->Size();
    void* block = nullptr;
    if (!data->Lock(&block))
    {
        data->Release();
        return false;
    }
    if (out != nullptr)
        *out = block;
    Mutex::AutoLock lock(m_LockedMutex);
    m_LockedData.push_back(LockedData{key, block, data});
    return true;
}

// Finds the lock by key and block address in m_LockedData, not through the node map, so it works
// even after the file was deleted, moved or given new contents.
bool MemoryFileSystem::UnlockFileData(const char* path, void** block)
{
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);
    const void* given = block != nullptr ? *block : nullptr;
    MemoryFileData* data = nullptr;
    void* locked = nullptr;
    {
        Mutex::AutoLock lock(m_LockedMutex);
        // Walking from the back picks the newest match when one block was locked more than once.
        for (size_t i = m_LockedData.size(); i-- > 0;)
        {
            if (m_LockedData[i].key == key && m_LockedData[i].block == given)
            {
                data = m_LockedData[i].data;
                locked = m_LockedData[i].block;
                m_LockedData.erase(m_LockedData.begin() + (ptrdiff_t)i);
                break;
            }
        }
    }
    if (data == nullptr)
        return false;
    // Unlock has to come first, as Release may drop the last reference.
    data->Unlock(locked);
    data->Release();
    return true;
}

// A node open for write refuses further opens, while readers may share one. Write, read-write and
// append make a missing file; read does not. The state check and change happen under one hold of
// m_Mutex, so two threads cannot both become the writer.
bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (permission == kWritePermission || permission == kReadWritePermission || permission == kAppendPermission)
        {
            Node* node = FindNodeOrCreate(entry.path, false);
            if (node->data == nullptr || node->openState == kNodeOpenForWrite)
                return false;
            const uint32_t previousState = node->openState;
            node->openState = kNodeOpenForWrite;
            file = ORVEL_NEW(MemoryFile, kMemFile)(kMemFile, node->data, permission);
            bool ready = true;
            // Append starts at the end and write empties the file; read-write keeps the contents
            // and starts at position 0.
            if (permission == kAppendPermission)
                ready = file->Seek(0, kFileOriginEnd);
            else if (permission == kWritePermission)
                ready = file->SetLength(0);
            if (!ready)
            {
                // Closing the file makes the IsOpen test further down fail, and that branch then
                // deletes it.
                file->Close();
                node->openState = previousState; // the node is not left locked by a file that never opened
            }
        }
        else if (permission == kReadPermission)
        {
            Node* node = FindNode(entry.path);
            if (node == nullptr || node->openState == kNodeOpenForWrite)
                return false;
            node->openState = kNodeOpenForRead;
            file = ORVEL_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kReadPermission);
        }
        else
            return false;
    }

    if (!file->IsOpen())
    {
        ORVEL_DELETE(file, kMemFile);
        entry.lastError = kFileSystemErrorUnknown;
        return false;
    }
    entry.handler = this;
    entry.fileHandler = this;
    entry.handlerData = file;
    return true;
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    if (file == nullptr)
        return false;
    // Deleting the file releases its reference on the contents, which must happen before the count
    // is tested below.
    ORVEL_DELETE(file, kMemFile);
    entry.lastError = kFileSystemErrorNone;
    entry.handlerData = nullptr;

    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    // A count of 1 means only the node still refers to the contents. With two readers it is 3: the
    // first Close leaves 2 and the node stays open for read, the second leaves 1 and resets it.
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->openState = kNodeNotOpen;
    return true;
}

// Like the other calls on an open entry, this takes no m_Mutex, because it works on the entry's
// own MemoryFile and not on the map. Without an open file it fails.
bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr && file->Read(position, count, buffer, actual);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr && file->Read(count, buffer, actual);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer,
                             uint64_t* actual)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr && file->Write(position, count, buffer, actual);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr && file->Write(count, buffer, actual);
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(const FileEntryData& entry)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = OpenMemoryFileOf(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(const FileEntryData& entry)
{
    if (MemoryFile* file = OpenMemoryFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const Node* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr ? node->data->Size() : 0;
}

bool MemoryFileSystem::CanHandle(const char* path)
{
    return path != nullptr && std::strstr(path, m_MountPoint.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_MountPoint, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsoluteFilePath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}

void MemoryFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void MemoryFileSystem::DestroyFileEntry(FileEntryData&)
{
}

bool MemoryFileSystem::Parent(const FileEntryData& entry, std::string& parentPath)
{
    parentPath = DeleteLastPathNameComponent(entry.path);
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(parentPath.c_str()) != nullptr;
}

// The result points into entry.path, so it lasts only as long as that path. Backslashes count only
// when there is no forward slash: "a/b\c" gives "b\c".
const char* MemoryFileSystem::Filename(const FileEntryData& entry)
{
    if (const char* slash = std::strrchr(entry.path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(entry.path, '\\'))
        return backslash + 1;
    return entry.path;
}

bool MemoryFileSystem::IsDir(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const Node* node = FindNode(entry.path);
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::IsHidden(const FileEntryData&)
{
    return false;
}

bool MemoryFileSystem::IsSymLink(const FileEntryData&)
{
    return false;
}

DateTime MemoryFileSystem::LastModified(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const Node* node = FindNode(entry.path);
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const Node* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr && node->openState == kNodeOpenForWrite;
}

bool MemoryFileSystem::HasFastHash(const FileEntryData&, Hash128&)
{
    return false;
}

bool MemoryFileSystem::SetFlags(FileEntryData&, uint32_t, uint32_t)
{
    return false;
}

bool MemoryFileSystem::MoveToTrash(FileEntryData&)
{
    return false;
}

bool MemoryFileSystem::Target(const FileEntryData&, FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::Copy(FileEntryData&, FileEntryData&)
{
    return false;
}

bool MemoryFileSystem::MakeLocal(FileEntryData&, bool)
{
    return false;
}

OrvelGUID MemoryFileSystem::GetAssetGUID(const FileEntryData&)
{
    return OrvelGUID();
}

bool MemoryFileSystem::Lock(FileEntryData&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    std::string key;
    GetRelativeCaseInsensitivePath(entry.path, key);
    // One lock spans the check and the insertion, so two threads cannot both create the same key.
    Mutex::AutoLock lock(m_Mutex);
    if (FindNodeByKey(key) != nullptr)
        return false;
    CreateNode(key, false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(FileEntryData& entry)
{
    std::string key;
    GetRelativeCaseInsensitivePath(StandardizePathName(entry.path).c_str(), key);
    Mutex::AutoLock lock(m_Mutex);
    if (FindNodeByKey(key) != nullptr)
        return false;
    CreateNode(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    std::string key;
    GetRelativeCaseInsensitivePath(entry.path, key);
    // The empty key is the root, which has to stay.
    if (key.empty())
        return false;

    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;

    if (it->second->data == nullptr)
    {
        const std::string prefix = key + "/";
        // Descendants of "a" are the keys starting with "a/". The map's order keeps them side by
        // side from lower_bound on, at every depth, and the slash keeps a sibling such as "ab"
        // out.
        NodeMap::iterator child = m_Nodes.lower_bound(prefix);
        const bool hasChildren = child != m_Nodes.end() && StartsWithPrefix(child->first, prefix);
        if (hasChildren && !recursive)
            return false;
        while (child != m_Nodes.end() && StartsWithPrefix(child->first, prefix))
            child = RemoveNode(child);
        // Looked up afresh, so the removals above cannot leave a stale iterator for the last step.
        it = m_Nodes.find(key);
    }
    RemoveNode(it);
    return true;
}

// Moves a file by handing its contents to the destination node, so no bytes are copied and the
// reference count is unchanged. Folders are refused. The whole move runs under one lock, so other
// threads that take m_Mutex never see it half done.
bool MemoryFileSystem::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    std::string sourceKey;
    GetRelativeCaseInsensitivePath(from.path, sourceKey);
    if (sourceKey.empty())
        return false;
    std::string destinationKey;
    GetRelativeCaseInsensitivePath(to.path, destinationKey);

    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator source = m_Nodes.find(sourceKey);
    if (source == m_Nodes.end() || source->second->data == nullptr)
        return false;

    Node* destination = FindNodeByKey(destinationKey);
    if (destination != nullptr)
    {
        // Moving a file onto itself must stop here, because the release below would drop the very
        // contents to be moved. An empty destination key finds the root and is refused as a
        // folder.
        if (destination->data == nullptr || destination->openState == kNodeOpenForWrite ||
            destination == source->second)
            return false;
        destination->data->Release();
        destination->data = nullptr;
    }
    else
        destination = CreateNode(destinationKey, true);

    destination->data = source->second->data;
    // Nulled before RemoveNode, which would otherwise release the reference the destination now
    // owns.
    source->second->data = nullptr;
    RemoveNode(source);
    return true;
}

// Appends to out without clearing it. Row paths are built from the lower-case keys, not from the
// spelling used at creation.
bool MemoryFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void**,
                                 FileEnumerationFlag flags)
{
    if (path == nullptr || out == nullptr)
        return false;
    const bool absolute = IsAbsoluteFilePath(path);
    std::string key;
    GetRelativeCaseInsensitivePath(path, key);

    Mutex::AutoLock lock(m_Mutex);
    if (!key.empty() && m_Nodes.find(key) == m_Nodes.end())
        return false;

    // The root's empty prefix matches every key. For "a" the prefix is "a/", so the walk starts at
    // the first child and ends at the first key outside the folder.
    const std::string prefix = key.empty() ? std::string() : key + "/";
    NodeMap::iterator it = key.empty() ? m_Nodes.begin() : m_Nodes.lower_bound(prefix);
    std::string rowPath;
    for (; it != m_Nodes.end() && StartsWithPrefix(it->first, prefix); ++it)
    {
        const std::string& name = it->first;
        if (name.empty())
            continue; // the root is never listed
        // A slash after the prefix means a deeper level: listing "a" keeps "a/b" and skips
        // "a/b/c".
        if (!recursive && name.find('/', prefix.size()) != std::string::npos)
            continue;

        const Node* node = it->second;
        const bool isDirectory = node->data == nullptr;
        const char* lastComponent = GetLastPathNameComponent(name.c_str(), name.size());
        if (IsFilteredFromEnumeration(lastComponent, isDirectory, false, flags))
            continue;

        // Rows follow the form of the request: an absolute path gives absolute rows, any other
        // gives rows relative to the mount point, not to the listed folder.
        rowPath = absolute ? m_MountPoint + "/" + name : name;
        // A path a row cannot hold is left out: cut, it would name another item.
        if (rowPath.size() > FileEntryData::kMaxPathLength)
            continue;
        FileEntryInfo& row = out->push_back_construct();
        std::memcpy(row.path, rowPath.c_str(), rowPath.size() + 1);
        row.lastModified = node->lastModified;
        row.isDirectory = isDirectory;
        row.isSymLink = false;
        row.isHidden = false;
    }
    return true;
}

bool MemoryFileSystem::Exists(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}
