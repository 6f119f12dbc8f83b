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
    : AssetBundleLoadFromAsyncOperation(name)
    , m_ThreadedConversion(false)
    , m_DownloadedBytes(0)
    , m_ExpectedSize(0)
    , m_HeaderChecked(false)
    , m_Finalized(false)
    , m_LockFile(nullptr)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    CloseLockFile();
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

void AssetBundleLoadFromStreamAsyncOperation::Fail(const std::string& message, AssetBundleLoadResult result)
{
    SetResult(result, message.c_str());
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
    if (GetResult() != kResultOk)
    {
        AbortCleanup();
        return false;
    }
    // A finalised stream takes nothing more and keeps what it has.
    if (m_Finalized.load())
        return false;
    if (count == 0 || bytes == nullptr)
        return true;
    // Bytes past the size the header states, or a stated size past the cap, are refused before they are kept.
    const uint64_t expected = m_ExpectedSize.load();
    const uint64_t limit = expected != 0 ? expected : kMaxStreamedArchiveSize;
    if (count > limit || m_Data.size() > limit - count)
    {
        Fail("The AssetBundle '" + GetName() + "' can't be loaded because it brings more data than its archive holds.");
        m_Data.clear();
        m_DownloadedBytes.store(0);
        return false;
    }
    m_Data.append(static_cast<const char*>(bytes), count);
    m_DownloadedBytes.store(m_Data.size());
    if (!UpdateExpectedSize() || m_ExpectedSize.load() > kMaxStreamedArchiveSize ||
        (m_ExpectedSize.load() != 0 && m_Data.size() > m_ExpectedSize.load()))
    {
        Fail("The AssetBundle '" + GetName() + "' can't be loaded because it is not a valid archive.");
        m_Data.clear();
        m_DownloadedBytes.store(0);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinalizeStream()
{
    Mutex::AutoLock lock(m_Mutex);
    if (GetResult() != kResultOk)
    {
        AbortCleanup();
        return false;
    }
    if (m_Finalized.exchange(true))
        return false;
    if (!m_HeaderChecked && (m_Data.empty() || !UpdateExpectedSize() || !m_HeaderChecked))
    {
        Fail("The AssetBundle '" + GetName() + "' can't be loaded because it is not a valid archive.");
        return false;
    }
    const uint64_t expected = m_ExpectedSize.load();
    if (expected != 0 && m_Data.size() < expected)
    {
        Fail("The AssetBundle '" + GetName() + "' download ended before the whole archive arrived.");
        return false;
    }
    // The cache holds the archive as it arrived; without room it is read from memory, uncached.
    if (!TryInitializeDiskCache())
    {
        m_CachePath.clear();
        void* bytes = malloc_internal(m_Data.size(), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                      __LINE__);
        if (bytes == nullptr)
        {
            Fail(GetResultStr(kAssetBundleLoadReadFailed), kAssetBundleLoadReadFailed);
            return false;
        }
        memcpy(bytes, m_Data.data(), m_Data.size());
        const FileSystemEntry entry =
            MemoryFile::CreateFileSystemEntry(kMemFile, kReadPermission, bytes, m_Data.size(), true);
        if (!OpenFinalizedArchive(entry, nullptr))
            return false;
        // The reader owns its copy now.
        std::string().swap(m_Data);
        return true;
    }
    if (!WriteCachedArchive() || !MoveFilesToCachePath())
    {
        AbortCleanup();
        return false;
    }
    const std::string dataPath = AppendPathName(m_OutputFolder, kCachedArchiveFileName);
    if (!OpenFinalizedArchive(FileSystemEntry(dataPath.c_str()), &dataPath))
    {
        // The new entry is unusable: it leaves the cache again.
        AbortCleanup();
        return false;
    }
    m_CachedFolder = m_OutputFolder;
    m_OutputFolder.clear();
    // The bytes live in the cache now.
    std::string().swap(m_Data);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OpenFinalizedArchive(const FileSystemEntry& entry,
                                                                   const std::string* cachedDataPath)
{
    const int ready = cachedDataPath != nullptr ? InitializeAssetBundleStorage(*cachedDataPath, false)
                                                : InitializeAssetBundleStorage(entry);
    if (ready == 1)
        Fail("The AssetBundle '" + GetName() +
             "' can't be loaded: archives that must be converted first are not read yet.");
    else if (ready != 0 && GetResult() == kResultOk)
        Fail("The AssetBundle '" + GetName() + "' can't be loaded because it is not a valid archive.");
    return ready == 0;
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
                    dataPath.c_str(), GetName().c_str()),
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
        Fail(Format("Couldn't write cache header file when caching AssetBundle '%s'.", GetName().c_str()),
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
                    GetName().c_str()),
             kResultCacheFailed);
        return false;
    }
    const std::string destination = cache.GetFolder(m_CachePath, false);
    if (destination.empty() || !manager.MoveTempFolder(m_OutputFolder, destination))
    {
        Fail(Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                    m_OutputFolder.c_str(), destination.c_str(), GetName().c_str()),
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
    Mutex::AutoLock lock(m_Mutex);
    if (!IsFileCreated(dataPath) || InitializeAssetBundleStorage(dataPath, false) != 0)
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    m_CachedFolder = folder;
    m_Data.clear();
    m_DownloadedBytes.store(0);
    m_ExpectedSize.store(0);
    m_HeaderChecked = true;
    m_Finalized.store(true);
    return true;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    const uint64_t expected = m_ExpectedSize.load();
    if (expected == 0 || m_Finalized.load())
        return 0.0f;
    const uint64_t downloaded = m_DownloadedBytes.load();
    return downloaded >= expected ? 1.0f : (float)((double)downloaded / (double)expected);
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    // The archive is kept as it arrives: there is no conversion thread to pass the priority on to.
    AssetBundleLoadFromAsyncOperation::SetPriority(priority);
}

void AssetBundleLoadFromStreamAsyncOperation::DidInitializeAssetBundle(AssetBundle& bundle)
{
    if (m_CachedFolder.empty())
        return;
    // A loaded bundle's entry is never evicted under it.
    bundle.m_CachedEntryFolder = m_CachedFolder;
    GetCachingManager().DidLoadAssetBundle(m_CachedFolder);
}
