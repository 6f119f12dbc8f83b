/*
 * Takes an archive from an opened reader to a registered AssetBundle, or to one recorded failure.
 * Initialization opens the reader and sorts the archive into ready, needing conversion or
 * unusable. Integration later mounts the reader, opens its serialized files under the persistent
 * manager's lock and hands reader and folder to the bundle object. Until that hand-over the
 * operation owns both, and its destructor cleans up whatever it still holds. The atomic result
 * ties the steps together: it leaves zero once at most, and integration gives up at its start when
 * it is set.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromAsyncOperation.h"

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const int kBundleLoadAssetBundleClassID = 142;
const size_t kBundleLoadCrcBufferSize = 32768;
}

// The passed label is ignored in favour of the File label, because the plain operator delete
// receives no label and has to free under the same one. Being noexcept, a null return makes the
// new expression yield null without running the constructor.
void* AssetBundleLoadFromAsyncOperation::operator new(size_t size, MemLabelIdentifier, int align, const char* file,
                                                      int line) noexcept
{
    return malloc_internal(size, (size_t)align, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, file, line);
}

void AssetBundleLoadFromAsyncOperation::operator delete(void* pointer)
{
    free_alloc_internal(pointer, kMemFile);
}

// The language calls this form only when a constructor throws inside the matching new expression.
void AssetBundleLoadFromAsyncOperation::operator delete(void* pointer, MemLabelIdentifier, int, const char*, int)
{
    free_alloc_internal(pointer, kMemFile);
}

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& name)
    : m_HoldsMemoryFileSystemMount(false)
    , m_ArchiveStorage(nullptr)
    , m_AssetBundleInstanceID(0)
    , m_ExpectedCrc(0)
    , m_Result(kAssetBundleLoadSuccess)
    , m_AssetBundleName(name)
    , m_CheckCompatibility(true)
{
    // The work in flight holds the second reference.
    Retain();
}

// The reader is released before the folder is deleted, so the operation holds no reader on files
// that are going away. After a successful hand-over the pointer is null and the path empty, and
// both steps do nothing.
AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    SetArchiveStorage(nullptr);
    if (!m_DeleteOnUnloadPath.empty())
        DeleteFileOrDirectory(m_DeleteOnUnloadPath);
    // After the folder is gone: it may live in the memory file system.
    if (m_HoldsMemoryFileSystemMount)
        gFileSystem->UnmountMemoryFileSystem();
}

void AssetBundleLoadFromAsyncOperation::SetArchiveStorage(ArchiveStorageReader* reader)
{
    // Passing the reader already held must not release it, or the member would be left pointing at
    // a dropped object.
    if (m_ArchiveStorage != nullptr && m_ArchiveStorage != reader)
        m_ArchiveStorage->Release();
    m_ArchiveStorage = reader;
}

std::string AssetBundleLoadFromAsyncOperation::GetResultStr(AssetBundleLoadResult result) const
{
    const char* text = nullptr;
    switch (result)
    {
        case kAssetBundleLoadSuccess:
            return std::string();
        case kAssetBundleLoadCancelled:
            text = "Cancelled loading AssetBundle '%s'.";
            break;
        case kAssetBundleLoadInvalidCrc:
            text = "AssetBundle '%s' has invalid crc!";
            break;
        case kAssetBundleLoadCacheFailed:
            text = "Failed to initialize cache for the AssetBundle '%s'.";
            break;
        case kAssetBundleLoadNotAnAssetBundle:
            text = "The '%s' file is not a valid AssetBundle.";
            break;
        case kAssetBundleLoadNoSerializedData:
            text = "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
            break;
        case kAssetBundleLoadIncompatible:
            text = "The AssetBundle '%s' can't be loaded because it was not built with the right version or build "
                   "target.";
            break;
        case kAssetBundleLoadAlreadyLoaded:
            text = "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already "
                   "loaded.";
            break;
        case kAssetBundleLoadReadFailed:
            text = "Failed to read data for the AssetBundle '%s'.";
            break;
        case kAssetBundleLoadDecompressFailed:
            text = "Failed to decompress data for the AssetBundle '%s'.";
            break;
        // Numbers outside the enumerators land here too: a result of 42 gives the internal error
        // text.
        default:
            text = "The AssetBundle '%s' can't be loaded because of internal error.";
            break;
    }
    // The chosen text is itself the format string, so each message above needs exactly one %s.
    return Format(text, m_AssetBundleName.c_str());
}

// The returned pointer outlives the lock. That works because the message is assigned once at most,
// by the one SetResult call that wins the exchange, so it stays valid as long as the operation
// does.
const char* AssetBundleLoadFromAsyncOperation::GetResultStr() const
{
    Mutex::AutoLock lock(m_ResultMutex);
    return m_ResultMessage.empty() ? nullptr : m_ResultMessage.c_str();
}

void AssetBundleLoadFromAsyncOperation::SetResult(AssetBundleLoadResult result, const char* message)
{
    if (result == kAssetBundleLoadSuccess)
        return;
    // The exchange succeeds only while the stored result is still 0. After a cancellation (1), a
    // later CRC failure (2) finds 1 instead of 0 and returns, leaving code and message alone.
    int expected = kAssetBundleLoadSuccess;
    if (!m_Result.compare_exchange_strong(expected, (int)result, std::memory_order_seq_cst))
        return;
    std::string text;
    {
        Mutex::AutoLock lock(m_ResultMutex);
        // The GetResultStr overload that takes a code does not lock, so it can be called with the
        // mutex held.
        m_ResultMessage = message != nullptr ? std::string(message) : GetResultStr(result);
        // The copy lets the logging below run without the mutex.
        text = m_ResultMessage;
    }
    if (result != kAssetBundleLoadCancelled)
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

void AssetBundleLoadFromAsyncOperation::Cancel()
{
    // Nothing is interrupted here. Integration looks at the result once, at its start, so a
    // cancellation arriving after that does not stop the bundle from being made.
    SetResult(kAssetBundleLoadCancelled);
}

int AssetBundleLoadFromAsyncOperation::InitializeAssetBundleStorage(const std::string& path, bool deleteFolderOnUnload)
{
    const int ready = InitializeAssetBundleStorage(FileSystemEntry(path.c_str()));
    // The folder is remembered only for an archive that is ready. With 1 or -1 the path stays
    // unset and the destructor deletes nothing.
    if (ready == 0 && deleteFolderOnUnload)
        m_DeleteOnUnloadPath = DeleteLastPathNameComponent(path);
    return ready;
}

int AssetBundleLoadFromAsyncOperation::InitializeAssetBundleStorage(const FileSystemEntry& entry)
{
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    // The operation takes the reader before it is initialized, so the failure branches of
    // FinishStorageInitialize can release it.
    SetArchiveStorage(reader);
    return FinishStorageInitialize(reader->Initialize(entry));
}

// A bad status returns -1 without recording a result, so the caller has to record one; a CRC
// mismatch has already recorded its own.
int AssetBundleLoadFromAsyncOperation::FinishStorageInitialize(int32_t status)
{
    if (status != ArchiveStorageHeader::kArchiveReadOk)
    {
        SetArchiveStorage(nullptr);
        return -1;
    }
    // Older forms keep their directory in their one stream (converted first
    // even where it could be read); streamed compressed blocks cannot be read
    // at random: both are converted first.
    const std::string& signature = m_ArchiveStorage->header.signature;
    const bool olderForm =
        signature == ArchiveStorageHeader::kSignatureWeb || signature == ArchiveStorageHeader::kSignatureRaw;
    if (!m_ArchiveStorage->IsDirectoryRead() || m_ArchiveStorage->HasStreamBlocks() || olderForm)
    {
        // The signature reference points into the reader, so it must not be used from here on.
        // This exit comes before the CRC check: an archive that needs conversion has not been
        // checked yet.
        SetArchiveStorage(nullptr);
        return 1;
    }
    if (!IsCrc32Valid())
    {
        SetArchiveStorage(nullptr);
        return -1;
    }
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::IsCrc32Valid()
{
    if (m_ArchiveStorage == nullptr)
        return false;
    // Zero means that no CRC was given, so an archive whose real CRC is 0 cannot be asked for.
    if (m_ExpectedCrc == 0)
        return true;
    uint64_t total = 0;
    for (const ArchiveStorageHeader::StorageBlock& block : m_ArchiveStorage->blocksInfo.blocks)
        total += block.uncompressedSize;
    dynamic_array<uint8_t> buffer(kBundleLoadCrcBufferSize, kMemTempAlloc);
    uint32_t crc = CRCBegin();
    for (uint64_t position = 0; position < total;)
    {
        // With 70000 bytes in total the requests are 32768, 32768 and then 4464. Short reads are
        // fine, since the position advances by what was really read.
        const uint64_t want = total - position < kBundleLoadCrcBufferSize ? total - position : kBundleLoadCrcBufferSize;
        uint64_t read = 0;
        // A read of zero bytes has to end the loop, which would otherwise never advance. The CRC
        // of the bytes read so far is then compared as usual.
        if (!m_ArchiveStorage->Read(position, want, buffer.data(), &read) || read == 0)
            break;
        crc = CRCFeed(crc, buffer.data(), (size_t)read);
        position += read;
    }
    crc = CRCDone(crc);
    if (crc == m_ExpectedCrc)
        return true;
    const std::string text = Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                    m_ExpectedCrc, crc, m_AssetBundleName.c_str());
    SetResult(kAssetBundleLoadInvalidCrc, text.c_str());
    return false;
}

bool AssetBundleLoadFromAsyncOperation::IsDirectoryInfoValid(const ArchiveStorageHeader::DirectoryInfo& directory)
{
    for (const ArchiveStorageHeader::Node& node : directory.nodes)
    {
        if ((node.flags & ArchiveStorageHeader::kSerializedFileNode) != 0)
            return true;
    }
    return false;
}

bool AssetBundleLoadFromAsyncOperation::TryToLoadAndInitializeAssetBundle()
{
    if (m_Result.load() != kAssetBundleLoadSuccess)
    {
        SetArchiveStorage(nullptr);
        return false;
    }
    ArchiveStorageReader* reader = m_ArchiveStorage;
    // An operation without a reader makes nothing and records nothing; the cache load relies on
    // this for a miss.
    if (reader == nullptr)
        return false;
    const std::vector<ArchiveStorageHeader::Node>& nodes = reader->directoryInfo.nodes;
    if (nodes.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }
    // The prefix has to be set before AddArchive, which serves the nodes under it. Prefix and root
    // both come from the first node, even when that node is not a serialized file.
    reader->mountPrefix = GetAssetBundlePrefix(nodes[0].path);
    const std::string root = GetAbsoluteAssetBundlePrefix(nodes[0].path);
    std::vector<std::string> paths;
    for (const ArchiveStorageHeader::Node& node : nodes)
    {
        if ((node.flags & ArchiveStorageHeader::kSerializedFileNode) != 0)
            paths.push_back(AppendPathName(root, node.path));
    }
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (paths.empty() || persistent == nullptr)
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }

    // The lock is held from the duplicate check until the files are open and tested, so no other
    // thread can load the same paths in between.
    persistent->Lock();
    for (const std::string& path : paths)
    {
        if (persistent->IsStreamLoaded(path))
        {
            // Nothing is mounted yet at this point, so there is no archive to remove.
            persistent->Unlock();
            SetResult(kAssetBundleLoadAlreadyLoaded);
            return false;
        }
    }
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    bundles->AddArchive(reader);
    std::string error;
    bool opened = true;
    for (const std::string& path : paths)
    {
        if (!persistent->LoadFileStream(path, path, kSerializedFileSource, 0, 0xFFFFFFFF))
        {
            opened = false;
            break;
        }
    }
    // The tests start only when every file has opened, and stop at the first one that fails.
    for (size_t i = 0; opened && i < paths.size(); ++i)
    {
        if (m_CheckCompatibility)
            opened = TestAssetBundleCompatibility(paths[i], m_AssetBundleName, error);
    }
    persistent->Unlock();
    if (!opened)
    {
        // The error is empty when a file failed to open, and the null message then selects the
        // standard text.
        SetResult(kAssetBundleLoadIncompatible, error.empty() ? nullptr : error.c_str());
        // The streams read through the mounted archive, so they go before it is removed. The list
        // may include paths the opening loop never reached.
        UnloadAssetBundleFileStreams(paths);
        bundles->RemoveArchive(reader);
        return false;
    }
    // This is the first serialized file, not the first node: for a resource node followed by
    // serialized files A and B it is A.
    return InitializeAssetBundle(paths[0]);
}

bool AssetBundleLoadFromAsyncOperation::InitializeAssetBundle(const std::string& firstPath)
{
    PersistentManager& persistent = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    for (int64_t localID : { 1, 2 })
    {
        // Local ID 1 is tried first, then 2. The first one of the bundle class ends the search,
        // even if its object cannot be read; a new bundle is then produced below.
        if (persistent.GetClassIDFromPathAndFileID(firstPath, localID) != kBundleLoadAssetBundleClassID)
            continue;
        const int instanceID = persistent.GetInstanceIDFromPathAndFileID(firstPath, localID);
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(instanceID);
        if (object != nullptr && object->IsDerivedFrom(kBundleLoadAssetBundleClassID))
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    if (bundle == nullptr)
    {
        // A bundle file without its object counts as built for an older runtime.
        bundle = static_cast<AssetBundle*>(
            Object::Produce(kBundleLoadAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->Reset();
        bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        bundle->m_RuntimeCompatibility = 0;
    }
    // From here the bundle owns the reader, and the member is cleared so that the destructor does
    // not release it as well. Doing this before the compatibility test means a rejected bundle is
    // unloaded together with its reader.
    bundle->m_ArchiveStorage = m_ArchiveStorage;
    m_ArchiveStorage = nullptr;
    bundle->m_DeleteOnUnloadPath = m_DeleteOnUnloadPath;
    // A folder in the memory file system keeps it mounted until the bundle is unloaded.
    if (m_HoldsMemoryFileSystemMount && IsInMemoryFileSystem(m_DeleteOnUnloadPath))
        m_HoldsMemoryFileSystemMount = false;
    // Cleared only after the memory file system check above has used it. An empty path keeps the
    // destructor from deleting the folder the bundle now relies on.
    m_DeleteOnUnloadPath.clear();
    std::string error;
    if (m_CheckCompatibility && !TestAssetBundleCompatibility(*bundle, m_AssetBundleName, error))
    {
        SetResult(kAssetBundleLoadIncompatible, error.c_str());
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager()->RegisterAssetBundle(bundle);
    DidInitializeAssetBundle(*bundle);
    // The ID is stored last, so a thread that polls for a non-zero ID finds the bundle already
    // registered and the hook finished.
    m_AssetBundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}

void AssetBundleLoadFromAsyncOperation::IntegrateWithPreloadManager()
{
    GetPreloadManager().AddToQueue(this);
    // This may be the last reference, so no member may be touched afterwards.
    Release();
}

// Success is not returned; it shows in the result and the instance ID. A caller that reads them,
// or sets the status afterwards, needs a reference of its own.
void AssetBundleLoadFromAsyncOperation::IntegrateImmediately()
{
    TryToLoadAndInitializeAssetBundle();
    Release();
}
