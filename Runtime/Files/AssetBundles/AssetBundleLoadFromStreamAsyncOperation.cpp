#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Files/Archive/ArchiveStorageHeader.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem/FileAccessor.h"
#include "Runtime/Files/FileSystem/FileSystemEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/Memory/MemoryFile.h"
#include "Runtime/Files/PathNameUtility.h"

namespace
{
enum
{
    kResultOk = 0,
    kResultFailed = 1
};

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
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation() {}

void AssetBundleLoadFromStreamAsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemFile);
}

void AssetBundleLoadFromStreamAsyncOperation::Fail(const std::string& message)
{
    m_Result = kResultFailed;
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
    m_Data.append(static_cast<const char*>(bytes), count);
    m_DownloadedBytes.store(m_Data.size());
    if (!UpdateExpectedSize())
    {
        Fail("The AssetBundle '" + m_Name + "' can't be loaded because it is not a valid archive.");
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
    if (!m_CachePath.empty())
    {
        const std::string folder = DeleteLastPathNameComponent(m_CachePath);
        if ((!folder.empty() && !CreateDirectoryRecursive(folder)) ||
            !WriteBytesToFile(m_Data.data(), m_Data.size(), m_CachePath))
        {
            Fail("The AssetBundle '" + m_Name + "' could not be stored in the cache at '" + m_CachePath + "'.");
            return false;
        }
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::LoadCachedArchive()
{
    if (m_CachePath.empty() || !IsFileCreated(m_CachePath))
        return false;
    dynamic_array<uint8_t> bytes(kMemFile);
    if (!ReadBufferFromFile(&bytes, m_CachePath))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    m_Data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    m_DownloadedBytes.store(m_Data.size());
    m_HeaderChecked = false;
    if (m_Data.empty() || !UpdateExpectedSize() || !m_HeaderChecked)
    {
        m_Data.clear();
        m_DownloadedBytes.store(0);
        return false;
    }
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
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Integrated)
        {
            m_Integrated = true;
            if (m_Result == kResultOk)
                Fail("The AssetBundle '" + m_Name + "' can't be loaded: this player does not load asset bundles yet.");
        }
    }
    Release();
}
