/*
 * Turns archive bytes that arrive in pieces into an archive that can be opened in place, in the
 * disk cache or in memory. FeedStream creates the converter and pushes bytes into it; once the
 * block list is known, the converter calls back to choose the output folder and start the target
 * file. FinalizeStream then completes that file, compares the CRC, moves a cached entry into place
 * and opens it. LoadCachedArchive skips all this for an entry already stored. m_Mutex serialises
 * feeding and finalising, while m_ConverterMutex covers only the converter pointer, and an emptied
 * m_CachePath marks an uncached load.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
void LogStreamCacheWarning(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning);
}

/// The longest signature with its terminating zero.
const size_t kStreamSignatureProbeSize = 13;

/// False once the leading bytes can no longer become one of the archive signatures.
bool CouldBeArchiveSignature(const std::string& bytes)
{
    const char* const signatures[] = { ArchiveStorageHeader::kSignature, ArchiveStorageHeader::kSignatureWeb,
                                       ArchiveStorageHeader::kSignatureRaw, ArchiveStorageHeader::kSignatureArchive };
    for (const char* signature : signatures)
    {
        // The terminating zero is compared too, so a longer word that merely begins with a
        // signature is refused. Fewer bytes than that are compared as a prefix: a 7-letter
        // signature needs 8 bytes, but with 3 bytes fed only those 3 must match.
        const size_t length = strlen(signature) + 1;
        const size_t compared = std::min(length, bytes.size());
        if (memcmp(bytes.data(), signature, compared) == 0)
            return true;
    }
    return false;
}
}

const char* const AssetBundleLoadFromStreamAsyncOperation::kCachedArchiveFilename = "__data";
const char* const AssetBundleLoadFromStreamAsyncOperation::kLockFilename = "__lock";
const char* const AssetBundleLoadFromStreamAsyncOperation::kTempFolderBaseName = "OrvelAssetBundle";

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& name)
    : AssetBundleLoadFromAsyncOperation(name)
    , m_Finalized(false)
    , m_Converter(nullptr)
    , m_LockFile(nullptr)
    , m_ConvertOnThread(false)
    , m_FedBytes(0)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter goes first: its thread may still be in a listener call that sets m_LockFile.
    DeleteConverter();
    CloseLockFile();
}

void AssetBundleLoadFromStreamAsyncOperation::DeleteConverter()
{
    ArchiveStorageConverter* converter;
    {
        // Only the pointer is detached under the lock. Joining the thread while holding it would
        // make GetProgress and the size getters wait for the conversion to stop.
        Mutex::AutoLock lock(m_ConverterMutex);
        converter = m_Converter;
        m_Converter = nullptr;
    }
    // Joins the conversion thread.
    if (converter != nullptr)
        ORVEL_DELETE(converter, kMemFile);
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

void AssetBundleLoadFromStreamAsyncOperation::OnConversionError()
{
    // The order matters: the conversion thread must have ended before its folder is removed, and
    // the lock file must be closed because some platforms refuse to delete an open file.
    DeleteConverter();
    CloseLockFile();
    if (!m_OutputFolder.empty())
    {
        // After a successful move this is the cache entry itself, so an entry that then fails to
        // open is removed as well. Clearing the name makes a repeated call harmless.
        DeleteFileOrDirectory(m_OutputFolder);
        m_OutputFolder.clear();
    }
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedStream(const void* bytes, size_t count)
{
    // Held for the whole call, including the join in OnConversionError. The listener methods must
    // therefore not take m_Mutex, or the conversion thread and this one would wait for each other.
    Mutex::AutoLock lock(m_Mutex);
    // The result can change between two feeds, for example when a listener call on the conversion
    // thread rejects the archive.
    if (GetResult() != kAssetBundleLoadSuccess)
    {
        OnConversionError();
        return false;
    }
    // A finalised stream takes nothing more and keeps what it has.
    if (m_Finalized || HasArchiveStorage())
        return false;
    if (m_Converter == nullptr)
    {
        // Made on the first call even if that brings no bytes. It gets its priority before it is
        // published under the lock, so progress readers see either null or a converter that is set
        // up.
        ArchiveStorageConverter* converter = ORVEL_NEW(ArchiveStorageConverter, kMemFile)(this, m_ConvertOnThread);
        converter->SetPriority((ThreadPriority)GetPriority());
        Mutex::AutoLock converterLock(m_ConverterMutex);
        m_Converter = converter;
    }
    if (bytes == nullptr || count == 0)
        return true;
    // Bytes past the size the header states, or past the cap, are refused before they are kept.
    const uint64_t stated = m_Converter->GetOriginalArchiveSize();
    // The stated size is 0 until the header has been read, and the cap alone applies until then.
    const uint64_t limit = stated != 0 && stated < kMaxStreamedArchiveSize ? stated : kMaxStreamedArchiveSize;
    // Testing count first keeps the unsigned subtraction from wrapping. With a limit of 1000 and
    // 900 bytes fed, 100 more pass (900 is not above 900), while 200 more are refused (900 is
    // above 800).
    if (count > limit || m_FedBytes > limit - count)
    {
        SetResult(kResultDecompressionFailed, ("The AssetBundle '" + GetName() +
                                               "' can't be loaded because it brings more data than its archive holds.")
                                                  .c_str());
        OnConversionError();
        return false;
    }
    // The signature is checked as the bytes come, so that a body that is no archive is refused at once,
    // also while a conversion thread has not looked at it yet.
    if (m_SignatureProbe.size() < kStreamSignatureProbeSize)
    {
        // Collects at most 13 bytes over several feeds: pieces of 5, 5 and 5 bytes add 5, 5 and 3.
        // Each addition is checked again, and once the probe is full later feeds skip the test.
        m_SignatureProbe.append(static_cast<const char*>(bytes),
                                std::min(count, kStreamSignatureProbeSize - m_SignatureProbe.size()));
        if (!CouldBeArchiveSignature(m_SignatureProbe))
        {
            SetResult(kResultDecompressionFailed,
                      ("The AssetBundle '" + GetName() + "' can't be loaded because it is not a valid archive.").c_str());
            OnConversionError();
            return false;
        }
    }
    m_FedBytes += count;
    const int32_t status = m_Converter->ProcessData(bytes, count);
    // The size is tested again because this very call may have read the header, after the limit
    // above was worked out.
    if (status < 0 || m_Converter->GetOriginalArchiveSize() > kMaxStreamedArchiveSize)
    {
        // Bytes that never made a header are no archive at all.
        if (!m_Converter->IsHeaderProcessed() || m_Converter->GetOriginalArchiveSize() > kMaxStreamedArchiveSize)
            SetResult(kResultDecompressionFailed,
                      ("The AssetBundle '" + GetName() + "' can't be loaded because it is not a valid archive.").c_str());
        else
            SetResult(kResultDecompressionFailed);
        OnConversionError();
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinalizeStream()
{
    Mutex::AutoLock lock(m_Mutex);
    if (GetResult() != kAssetBundleLoadSuccess)
    {
        OnConversionError();
        return false;
    }
    // A second call returns false but leaves the archive and the result of the first one alone.
    if (m_Finalized || HasArchiveStorage())
        return false;
    // Set before the work starts, so a failed finalisation cannot be tried again or fed further.
    m_Finalized = true;
    if (FinalizeArchiveCreator())
        return true;
    SetResult(kResultDecompressionFailed);
    OnConversionError();
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinalizeArchiveCreator()
{
    // No converter means that FeedStream was never called, so there is nothing to finish.
    if (m_Converter == nullptr)
        return false;
    uint32_t crc = 0;
    const bool converted = m_Converter->FinalizeTargetArchive(&crc);
    // A result already set, such as one from a listener call, is more precise and is kept.
    if (!converted && GetResult() == kAssetBundleLoadSuccess)
    {
        // Bytes that never made a whole header are no archive; a known archive may have been cut short.
        const uint64_t stated = m_Converter->GetOriginalArchiveSize();
        if (!m_Converter->IsHeaderProcessed())
            SetResult(kResultDecompressionFailed,
                      ("The AssetBundle '" + GetName() + "' can't be loaded because it is not a valid archive.").c_str());
        else if (m_FedBytes < stated)
            SetResult(kResultDecompressionFailed,
                      ("The AssetBundle '" + GetName() + "' download ended before the whole archive arrived.").c_str());
    }
    // The converter has to be gone before its target file is moved and opened. Its header state
    // and stated size are read above because they go with it.
    DeleteConverter();
    if (!converted)
        return false;
    // A zero on either side skips the comparison. If only the computed value is zero, the expected
    // CRC stays set when the archive is opened below.
    if (GetExpectedCRC() != 0 && crc != 0)
    {
        if (GetExpectedCRC() != crc)
        {
            SetResult(kResultCRCMismatch,
                      Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             GetExpectedCRC(), crc, GetName().c_str())
                          .c_str());
            return false;
        }
        // The data was checked while it was stored: the archive is not checked again when it is opened.
        SetExpectedCRC(0);
    }
    // Has to come before the open: it changes m_OutputFolder to the final entry, and the archive
    // is opened under that path.
    if (!MoveFilesToCachePath())
        return false;
    if (!m_CachePath.empty())
        m_CachedFolder = m_OutputFolder;
    // TryInitializeMemoryCache empties the cache path, so this also holds for a load that was
    // meant for the disk cache but fell back to memory.
    const bool temporary = m_CachePath.empty();
    // A 1 (needs conversion) counts as failure here too, since the archive has just been converted
    // to be read in place.
    if (InitializeAssetBundleStorage(AppendPathName(m_OutputFolder, kCachedArchiveFilename), temporary) != 0)
    {
        m_CachedFolder.clear();
        return false;
    }
    // A temporary folder now belongs to the bundle-to-be (deleted when it is unloaded).
    if (temporary)
        m_OutputFolder.clear();
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter,
                                                                                  ArchiveStorageReader*)
{
    // The disk cache is tried first and declines at once without a cache path; memory is the
    // fallback. Only when both fail does the load fail.
    if (!TryInitializeDiskCache(*converter) && !TryInitializeMemoryCache(*converter))
    {
        SetResult(kResultCacheFailed);
        return false;
    }
    SetFileFlags(m_OutputFolder, 3, 3);
    m_LockFile = ORVEL_NEW(File, kMemFile)();
    m_LockFile->Open(AppendPathName(m_OutputFolder, kLockFilename), kWritePermission);
    m_LockFile->Lock(kFileLockExclusive, false);
    // The cache's compression setting also decides the format of an archive that goes to memory.
    const CompressionType type =
        GetCachingManager().GetCompressionEnabled() ? kCompressionLz4 : kCompressionNone;
    if (!converter->InitializeTargetArchive(AppendPathName(m_OutputFolder, kCachedArchiveFilename), type,
                                            kTargetChunkSize))
    {
        SetResult(kResultDecompressionFailed);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter* converter,
                                                                                     ArchiveStorageReader*)
{
    const ArchiveStorageHeader::DirectoryInfo* directory = converter->GetDirectoryInfo();
    // Returning false here tells the converter to reject an archive that is readable but whose
    // directory is not that of a bundle.
    if (directory == nullptr || !IsDirectoryInfoValid(*directory))
    {
        SetResult(kResultNotBundle);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::TryInitializeMemoryCache(const ArchiveStorageConverter& converter)
{
    // From here on the load counts as uncached: MoveFilesToCachePath does nothing and the archive
    // is opened as temporary.
    m_CachePath.clear();
    // The flag keeps one operation from mounting the memory file system twice.
    if (!m_HoldsMemoryFileSystemMount)
    {
        gFileSystem->MountMemoryFileSystem();
        m_HoldsMemoryFileSystemMount = true;
    }
    m_OutputFolder = CreateTempOutputDirectory(converter, kAssetBundleMemoryRoot);
    return !m_OutputFolder.empty();
}

std::string AssetBundleLoadFromStreamAsyncOperation::CreateTempOutputDirectory(const ArchiveStorageConverter& converter,
                                                                               const std::string& root)
{
    std::string name = kTempFolderBaseName;
    const ArchiveStorageHeader::DirectoryInfo* directory = converter.GetDirectoryInfo();
    // The folder is named after the archive's first node; the default name serves while the
    // directory is unknown or empty, or when that node has no path.
    if (directory != nullptr && !directory->nodes.empty() && !directory->nodes[0].path.empty())
        name = directory->nodes[0].path;
    return CreateUniqueTempDirectory(AppendPathName(root, name), kTempFolderAttempts);
}

bool AssetBundleLoadFromStreamAsyncOperation::TryInitializeDiskCache(const ArchiveStorageConverter& converter)
{
    // Each false from this method leads to the memory fallback, so a problem with the cache costs
    // the caching and not the load.
    if (m_CachePath.empty())
        return false;
    CachingManager& manager = GetCachingManager();
    Cache& cache = manager.GetCurrentCache();
    const std::string folder = cache.GetFolder(m_CachePath, false);
    if (folder.empty())
        return false;
    // The old entry goes before the new one is written, so the name has no entry until
    // MoveFilesToCachePath succeeds.
    if (IsDirectoryCreated(folder) && !DeleteFileOrDirectory(folder))
    {
        LogStreamCacheWarning(Format("Couldn't remove existing cached file '%s'.", folder.c_str()));
        return false;
    }
    const int64_t size = static_cast<int64_t>(converter.GetUncompressedArchiveSize());
    // Room is needed for the uncompressed size, whatever format is written later. Eviction is
    // tried only when the free space falls short: 50 MB with 80 MB free evicts nothing, 100 MB
    // asks the cache to make room.
    if (size > manager.GetCachingDiskSpaceFree() && !cache.FreeSpace(size))
    {
        LogStreamCacheWarning("Not enough space in cache to write file.");
        return false;
    }
    std::string temp = manager.GetTempFolder();
    if (!temp.empty() && temp.back() == '/')
        temp.pop_back();
    if (temp.empty() || !CreateDirectory(temp))
    {
        LogStreamCacheWarning(Format("Couldn't create temporary cache directory '%s'!", temp.c_str()));
        return false;
    }
    // Assigned only after every check has passed, so a refusal leaves m_OutputFolder for the
    // memory fallback to fill.
    m_OutputFolder = temp;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::MoveFilesToCachePath()
{
    if (m_CachePath.empty())
        return true;
    CachingManager& manager = GetCachingManager();
    Cache& cache = manager.GetCurrentCache();
    const std::vector<std::string> files(1, kCachedArchiveFilename);
    // Written while the folder is still temporary, so that the entry already has its info file
    // when it appears under its final name.
    const size_t infoSize = CachingManager::WriteInfoFile(m_OutputFolder, files, CachingManager::GenerateTimeStamp());
    if (infoSize == 0)
    {
        SetResult(kResultCacheFailed, Format("Couldn't write cache header file when caching AssetBundle '%s'.", GetName().c_str()).c_str());
        return false;
    }
    const int64_t dataSize =
        static_cast<int64_t>(GetFileLength(AppendPathName(m_OutputFolder, kCachedArchiveFilename)));
    // The lock file is closed before it is deleted and the folder moved, since an open file can
    // block both on some platforms. It is no part of the finished entry.
    CloseLockFile();
    DeleteFileOrDirectory(AppendPathName(m_OutputFolder, kLockFilename));
    if (cache.GetFolder("", true).empty() && !CreateDirectoryRecursive(GetCachingManagerPath(cache.GetName(), false)))
    {
        SetResult(kResultCacheFailed, Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_OutputFolder.c_str(),
                    GetName().c_str()).c_str());
        return false;
    }
    const std::string destination = cache.GetFolder(m_CachePath, false);
    if (destination.empty() || !manager.MoveTempFolder(m_OutputFolder, destination))
    {
        SetResult(kResultCacheFailed, Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                    m_OutputFolder.c_str(), destination.c_str(), GetName().c_str()).c_str());
        return false;
    }
    // The later open and any error clean-up must now act on the moved folder. A failure before
    // this point leaves the temporary name, which OnConversionError then deletes.
    m_OutputFolder = destination;
    // The entry is counted with its info file: 1000000 bytes of data and 40 of info make 1000040.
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
    // An entry without a readable info file is removed, so that the bundle can be stored afresh.
    if (!CachingManager::ReadInfoFile(folder, nullptr, &files))
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    // One time stamp goes to both the info file and the cache's own record, so the two agree on
    // the last use.
    const int64_t now = CachingManager::GenerateTimeStamp();
    CachingManager::WriteInfoFile(folder, files, now);
    cache.UpdateTimestamp(folder, now);

    const std::string dataPath = AppendPathName(folder, kCachedArchiveFilename);
    Mutex::AutoLock lock(m_Mutex);
    // Any value but 0 condemns the entry, including a 1, because cached archives are expected to
    // open without conversion.
    if (!IsFileCreated(dataPath) || InitializeAssetBundleStorage(dataPath, false) != 0)
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    m_CachedFolder = folder;
    // Later feeds and finalisation are refused, so they cannot disturb the opened entry.
    m_Finalized = true;
    return true;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetDownloadedBytes() const
{
    // Takes only the converter's mutex, so a poll does not wait for a feed that holds m_Mutex.
    Mutex::AutoLock lock(m_ConverterMutex);
    return m_Converter != nullptr ? m_Converter->GetOriginalArchiveSize() : 0;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetExpectedStreamSize() const
{
    return GetDownloadedBytes();
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    Mutex::AutoLock lock(m_ConverterMutex);
    return m_Converter != nullptr ? m_Converter->GetProgress() : 0.0f;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    // Stored in the base first, so that a converter created later picks it up from GetPriority in
    // FeedStream.
    AssetBundleLoadFromAsyncOperation::SetPriority(priority);
    Mutex::AutoLock lock(m_ConverterMutex);
    if (m_Converter != nullptr)
        m_Converter->SetPriority((ThreadPriority)priority);
}

void AssetBundleLoadFromStreamAsyncOperation::DidInitializeAssetBundle(AssetBundle& bundle)
{
    // Empty for bundles read from memory or from a file outside the cache, which have no entry to
    // protect.
    if (m_CachedFolder.empty())
        return;
    // A loaded bundle's entry is never evicted under it.
    bundle.m_CachedEntryFolder = m_CachedFolder;
    GetCachingManager().DidLoadAssetBundle(m_CachedFolder);
}
