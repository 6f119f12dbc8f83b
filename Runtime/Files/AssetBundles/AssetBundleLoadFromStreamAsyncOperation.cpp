#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/Files/IO/File.h"
#include "Runtime/Files/IO/Archive/ArchiveStorageHeader.h"
#include "Runtime/Files/IO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Files/IO/FileHelpers.h"
#include "Runtime/Files/IO/FileSystem/FileAccessor.h"
#include "Runtime/Files/IO/FileSystem/FileSystemEntry.h"
#include "Runtime/Files/IO/FileUtilities.h"
#include "Runtime/Files/IO/Memory/MemoryFile.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
enum
{
    kResultOk = 0
};

const char kCachedArchiveFileName[] = "__data";
const char kCacheLockFileName[] = "__lock";

void LogCacheWarning(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning);
}

/// Bytes enough for any archive header: signature, version, two version texts and sizes.
const size_t kHeaderProbeLimit = 1024;

/// True while the bytes could still become one of the archive signatures (with its zero).
bool IsSignaturePrefix(const std::string& bytes)
{
    const char* const signatures[] = { ArchiveStorageHeader::kSignature, ArchiveStorageHeader::kSignatureWeb,
                                       ArchiveStorageHeader::kSignatureRaw, ArchiveStorageHeader::kSignatureArchive };
    for (const char* signature : signatures)
    {
        const size_t length = strlen(signature) + 1;
        if (bytes.size() < length && memcmp(bytes.data(), signature, bytes.size()) == 0)
            return true;
    }
    return false;
}
}

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& name)
    : m_Name(name)
    , m_RefCount(2)
    , m_ExpectedCRC(0)
    , m_ThreadedConversion(false)
    , m_Priority(kNormalPriority)
    , m_DownloadedBytes(0)
    , m_ExpectedSize(0)
    , m_HeaderChecked(false)
    , m_Finalized(false)
    , m_Result(kResultOk)
    , m_AssetBundleInstanceID(0)
    , m_Integrated(false)
    , m_LockFile(nullptr)
    , m_CachedReader(nullptr)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    CloseLockFile();
    if (m_CachedReader != nullptr)
        m_CachedReader->Release();
}

void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    if (m_LockFile == nullptr)
        return;
    m_LockFile->Lock(kFileLockUnlock, false);
    m_LockFile->Close();
    ORVEL_DELETE(m_LockFile, kMemFile);
    m_LockFile = nullptr;
}

void AssetBundleLoadFromStreamAsyncOperation::AbortCleanup()
{
    CloseLockFile();
    if (!m_OutputFolder.empty())
    {
        DeleteFileOrDirectory(m_OutputFolder);
        m_OutputFolder.clear();
    }
}

void AssetBundleLoadFromStreamAsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemFile);
}

void AssetBundleLoadFromStreamAsyncOperation::Fail(const std::string& message, int result)
{
    if (m_Result != kResultOk)
        return;
    m_Result = result;
    m_ResultText = message;
}

const char* AssetBundleLoadFromStreamAsyncOperation::GetResultStr() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Result == kResultOk ? nullptr : m_ResultText.c_str();
}

bool AssetBundleLoadFromStreamAsyncOperation::UpdateExpectedSize()
{
    if (m_HeaderChecked)
        return true;
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemFile, kReadPermission, &m_Data[0], m_Data.size(), false);
    FileAccessor file;
    if (!file.Open(entry, kReadPermission, 0))
        return true;
    ArchiveStorageHeader::Header header;
    int32_t status = ArchiveStorageHeader::ReadHeaderSignature(file, header);
    if (status == ArchiveStorageHeader::kArchiveReadOk)
    {
        if (header.signature == ArchiveStorageHeader::kSignature)
            status = ArchiveStorageHeader::ReadHeader(file, header);
        else if (ArchiveStorageHeader::CanReadHeaderAndBlocksInfo(header))
        {
            ArchiveStorageHeader::BlocksInfo blocks;
            status = ArchiveStorageHeader::ReadHeaderAndBlocksInfo_OrvelWebAndOrvelRaw(file, header, blocks);
        }
        else
            header.size = 0; // the container form does not state its size up front
    }
    file.Close();
    if (status == ArchiveStorageHeader::kArchiveReadOk)
    {
        m_HeaderChecked = true;
        m_ExpectedSize.store(header.size);
        return true;
    }
    // A header cut short waits for more bytes, unless there are more than any header needs.
    if (m_Data.size() >= kHeaderProbeLimit)
        return false;
    if (status == ArchiveStorageHeader::kArchiveReadShort)
        return true;
    return IsSignaturePrefix(m_Data);
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedStream(const void* bytes, size_t count)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Result != kResultOk)
        return false;
    if (m_Finalized)
    {
        Fail("The AssetBundle '" + m_Name + "' was given data after its download ended.");
        return false;
    }
    if (count == 0)
        return true;
    // Bytes past the size the header states, or a stated size past the cap, are refused before they are kept.
    const uint64_t expected = m_ExpectedSize.load();
    const uint64_t limit = expected != 0 ? expected : kMaxStreamedArchiveSize;
    if (count > limit || m_Data.size() > limit - count)
    {
        Fail("The AssetBundle '" + m_Name + "' can't be loaded because it brings more data than its archive holds.");
        m_Data.clear();
        m_DownloadedBytes.store(0);
        return false;
    }
    m_Data.append(static_cast<const char*>(bytes), count);
    m_DownloadedBytes.store(m_Data.size());
    if (!UpdateExpectedSize() || m_ExpectedSize.load() > kMaxStreamedArchiveSize ||
        (m_ExpectedSize.load() != 0 && m_Data.size() > m_ExpectedSize.load()))
    {
        Fail("The AssetBundle '" + m_Name + "' can't be loaded because it is not a valid archive.");
        m_Data.clear();
        m_DownloadedBytes.store(0);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinalizeStream()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Result != kResultOk)
        return false;
    m_Finalized = true;
    if (!m_HeaderChecked && (m_Data.empty() || !UpdateExpectedSize() || !m_HeaderChecked))
    {
        Fail("The AssetBundle '" + m_Name + "' can't be loaded because it is not a valid archive.");
        return false;
    }
    const uint64_t expected = m_ExpectedSize.load();
    if (expected != 0 && m_Data.size() < expected)
    {
        Fail("The AssetBundle '" + m_Name + "' download ended before the whole archive arrived.");
        return false;
    }
    // The cache holds the archive as it arrived; without room it is read from memory, uncached.
    if (!TryInitializeDiskCache())
    {
        m_CachePath.clear();
        return true;
    }
    if (!WriteCachedArchive() || !MoveFilesToCachePath())
    {
        AbortCleanup();
        return false;
    }
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    const std::string dataPath = AppendPathName(m_OutputFolder, kCachedArchiveFileName);
    if (reader->Initialize(FileSystemEntry(dataPath.c_str())) != ArchiveStorageHeader::kArchiveReadOk)
    {
        reader->Release();
        Fail("The AssetBundle '" + m_Name + "' can't be loaded because it is not a valid archive.");
        AbortCleanup();
        return false;
    }
    m_CachedReader = reader;
    m_CachedFolder = m_OutputFolder;
    m_OutputFolder.clear();
    // The bytes live in the cache now.
    std::string().swap(m_Data);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::TryInitializeDiskCache()
{
    if (m_CachePath.empty())
        return false;
    CachingManager& manager = GetCachingManager();
    Cache& cache = manager.GetCurrentCache();
    const std::string folder = cache.GetFolder(m_CachePath, false);
    if (folder.empty())
        return false;
    if (IsDirectoryCreated(folder) && !DeleteFileOrDirectory(folder))
    {
        LogCacheWarning(Format("Couldn't remove existing cached file '%s'.", folder.c_str()));
        return false;
    }
    const int64_t size = static_cast<int64_t>(m_Data.size());
    if (size > manager.GetCachingDiskSpaceFree() && !cache.FreeSpace(size))
    {
        LogCacheWarning("Not enough space in cache to write file.");
        return false;
    }
    std::string temp = manager.GetTempFolder();
    if (!temp.empty() && temp.back() == '/')
        temp.pop_back();
    if (temp.empty() || !CreateDirectory(temp))
    {
        LogCacheWarning(Format("Couldn't create temporary cache directory '%s'!", temp.c_str()));
        return false;
    }
    m_OutputFolder = temp;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::WriteCachedArchive()
{
    SetFileFlags(m_OutputFolder, 3, 3);
    m_LockFile = ORVEL_NEW(File, kMemFile)();
    m_LockFile->Open(AppendPathName(m_OutputFolder, kCacheLockFileName), kWritePermission);
    m_LockFile->Lock(kFileLockExclusive, false);
    const std::string dataPath = AppendPathName(m_OutputFolder, kCachedArchiveFileName);
    if (!WriteBytesToFile(m_Data.data(), m_Data.size(), dataPath))
    {
        Fail(Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.", m_OutputFolder.c_str(),
                    dataPath.c_str(), m_Name.c_str()),
             kResultCacheFailed);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::MoveFilesToCachePath()
{
    if (m_CachePath.empty())
        return true;
    CachingManager& manager = GetCachingManager();
    Cache& cache = manager.GetCurrentCache();
    const std::vector<std::string> files(1, kCachedArchiveFileName);
    const size_t infoSize = CachingManager::WriteInfoFile(m_OutputFolder, files, CachingManager::GenerateTimeStamp());
    if (infoSize == 0)
    {
        Fail(Format("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.c_str()),
             kResultCacheFailed);
        return false;
    }
    const int64_t dataSize =
        static_cast<int64_t>(GetFileLength(AppendPathName(m_OutputFolder, kCachedArchiveFileName)));
    CloseLockFile();
    DeleteFileOrDirectory(AppendPathName(m_OutputFolder, kCacheLockFileName));
    if (cache.GetFolder("", true).empty() && !CreateDirectoryRecursive(GetCachingManagerPath(cache.GetName(), false)))
    {
        Fail(Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_OutputFolder.c_str(),
                    m_Name.c_str()),
             kResultCacheFailed);
        return false;
    }
    const std::string destination = cache.GetFolder(m_CachePath, false);
    if (destination.empty() || !manager.MoveTempFolder(m_OutputFolder, destination))
    {
        Fail(Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                    m_OutputFolder.c_str(), destination.c_str(), m_Name.c_str()),
             kResultCacheFailed);
        return false;
    }
    m_OutputFolder = destination;
    cache.AddToCache(destination, dataSize + static_cast<int64_t>(infoSize));
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::LoadCachedArchive()
{
    if (m_CachePath.empty())
        return false;
    CachingManager& manager = GetCachingManager();
    Cache& cache = manager.GetCurrentCache();
    const std::string folder = cache.GetFolder(m_CachePath, false);
    if (folder.empty())
        return false;
    std::vector<std::string> files;
    if (!CachingManager::ReadInfoFile(folder, nullptr, &files))
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const int64_t now = CachingManager::GenerateTimeStamp();
    CachingManager::WriteInfoFile(folder, files, now);
    cache.UpdateTimestamp(folder, now);

    const std::string dataPath = AppendPathName(folder, kCachedArchiveFileName);
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    if (!IsFileCreated(dataPath) ||
        reader->Initialize(FileSystemEntry(dataPath.c_str())) != ArchiveStorageHeader::kArchiveReadOk ||
        !reader->IsDirectoryRead() || reader->HasStreamBlocks() || !IsCrc32Valid(*reader))
    {
        reader->Release();
        DeleteFileOrDirectory(folder);
        return false;
    }
    Mutex::AutoLock lock(m_Mutex);
    if (m_CachedReader != nullptr)
        m_CachedReader->Release();
    m_CachedReader = reader;
    m_CachedFolder = folder;
    m_Data.clear();
    m_DownloadedBytes.store(0);
    m_ExpectedSize.store(0);
    m_HeaderChecked = true;
    m_Finalized = true;
    return true;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    const uint64_t expected = m_ExpectedSize.load();
    if (expected == 0)
        return 0.0f;
    const uint64_t downloaded = m_DownloadedBytes.load();
    return downloaded >= expected ? 1.0f : (float)((double)downloaded / (double)expected);
}

void AssetBundleLoadFromStreamAsyncOperation::IntegrateImmediately()
{
    bool load = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Integrated)
        {
            m_Integrated = true;
            load = m_Result == kResultOk;
        }
    }
    if (load)
        TryToLoadAndInitializeAssetBundle();
    Release();
}

bool AssetBundleLoadFromStreamAsyncOperation::IsCrc32Valid(ArchiveStorageReader& reader)
{
    if (m_ExpectedCRC == 0)
        return true;
    uint64_t total = 0;
    for (const ArchiveStorageHeader::StorageBlock& block : reader.blocksInfo.blocks)
        total += block.uncompressedSize;
    const size_t kBufferSize = 32768;
    dynamic_array<uint8_t> buffer(kBufferSize, kMemTempAlloc);
    uint32_t crc = CRCBegin();
    for (uint64_t position = 0; position < total;)
    {
        const uint64_t want = total - position < kBufferSize ? total - position : kBufferSize;
        uint64_t read = 0;
        if (!reader.Read(position, want, buffer.data(), &read) || read == 0)
            break;
        crc = CRCFeed(crc, buffer.data(), (size_t)read);
        position += read;
    }
    crc = CRCDone(crc);
    if (crc == m_ExpectedCRC)
        return true;
    Mutex::AutoLock lock(m_Mutex);
    Fail(Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", m_ExpectedCRC, crc,
                m_Name.c_str()),
         kResultCRCMismatch);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::TryToLoadAndInitializeAssetBundle()
{
    const std::string notSerialized =
        Format("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", m_Name.c_str());
    const std::string incompatible = Format(
        "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.",
        m_Name.c_str());

    // The reader gets a copy of the bytes of its own, freed with its file,
    // unless the archive is read from its cache entry.
    ArchiveStorageReader* reader = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        reader = m_CachedReader;
        m_CachedReader = nullptr;
    }
    if (reader == nullptr)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Finalized || !m_HeaderChecked || m_Data.empty())
        {
            Fail("The AssetBundle '" + m_Name + "' can't be loaded because it is not a valid archive.");
            return false;
        }
        void* bytes = malloc_internal(m_Data.size(), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                      __LINE__);
        if (bytes == nullptr)
        {
            Fail("Failed to read data for the AssetBundle '" + m_Name + "'.");
            return false;
        }
        memcpy(bytes, m_Data.data(), m_Data.size());
        reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        const FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemFile, kReadPermission, bytes, m_Data.size(), true);
        if (reader->Initialize(entry) != ArchiveStorageHeader::kArchiveReadOk)
        {
            reader->Release();
            Fail("The AssetBundle '" + m_Name + "' can't be loaded because it is not a valid archive.");
            return false;
        }
    }
    if (!reader->IsDirectoryRead() || reader->HasStreamBlocks())
    {
        reader->Release();
        Fail("The AssetBundle '" + m_Name + "' can't be loaded: archives that must be converted first are not read yet.");
        return false;
    }
    if (!IsCrc32Valid(*reader))
    {
        reader->Release();
        return false;
    }
    const std::vector<ArchiveStorageHeader::Node>& nodes = reader->directoryInfo.nodes;
    if (nodes.empty())
    {
        reader->Release();
        Fail(notSerialized, kResultNoSerializedData);
        return false;
    }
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
        reader->Release();
        Fail(notSerialized, kResultNoSerializedData);
        return false;
    }

    persistent->Lock();
    for (const std::string& path : paths)
    {
        if (persistent->IsStreamLoaded(path))
        {
            persistent->Unlock();
            reader->Release();
            Fail(Format("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
                        "already loaded.",
                        m_Name.c_str()),
                 kResultAlreadyLoaded);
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
            error = incompatible;
            opened = false;
            break;
        }
    }
    for (size_t i = 0; opened && i < paths.size(); ++i)
        opened = TestAssetBundleCompatibility(paths[i], m_Name, error);
    persistent->Unlock();
    if (!opened)
    {
        UnloadAssetBundleFileStreams(paths);
        bundles->RemoveArchive(reader);
        reader->Release();
        Fail(error, kResultIncompatible);
        return false;
    }
    return InitializeAssetBundle(paths[0], reader);
}

bool AssetBundleLoadFromStreamAsyncOperation::InitializeAssetBundle(const std::string& firstPath,
                                                                    ArchiveStorageReader* reader)
{
    const int kAssetBundleClassID = 142;
    PersistentManager& persistent = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    for (int64_t localID : { 1, 2 })
    {
        if (persistent.GetClassIDFromPathAndFileID(firstPath, localID) != kAssetBundleClassID)
            continue;
        const int instanceID = persistent.GetInstanceIDFromPathAndFileID(firstPath, localID);
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(instanceID);
        if (object != nullptr && object->IsDerivedFrom(kAssetBundleClassID))
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    if (bundle == nullptr)
    {
        // A bundle file without its object counts as built for an older runtime.
        bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->Reset();
        bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        bundle->m_RuntimeCompatibility = 0;
    }
    bundle->m_ArchiveStorage = reader;
    std::string error;
    if (!TestAssetBundleCompatibility(*bundle, m_Name, error))
    {
        Fail(error, kResultIncompatible);
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager()->RegisterAssetBundle(bundle);
    if (!m_CachedFolder.empty())
    {
        // A loaded bundle's entry is never evicted under it.
        bundle->m_CachedEntryFolder = m_CachedFolder;
        GetCachingManager().DidLoadAssetBundle(m_CachedFolder);
    }
    m_AssetBundleInstanceID.store(bundle->GetInstanceID());
    return true;
}
