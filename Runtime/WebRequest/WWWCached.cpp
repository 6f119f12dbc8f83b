#include "Runtime/WebRequest/WWWCached.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromCacheAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/WebRequest/OrvelWebStream.h"

namespace
{
const int kCachedAssetBundleClassID = 142;

void LogCachedDownloadError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

AssetBundle* CachedDownloadBundle(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object != nullptr && object->IsDerivedFrom(kCachedAssetBundleClassID) ? static_cast<AssetBundle*>(object)
                                                                                  : nullptr;
}

const char kRawDataRefusal[] = "WWWCached data can only be accessed using the assetBundle property!";
}

std::string MaskURLCredentials(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + "***" + url.substr(at);
}

WWWCached::WWWCached(const char* url, const Hash128& hash, uint32_t crc)
    : WWW(false, hash, crc)
    , m_Url(url != nullptr ? url : "")
    , m_CacheAfterDownload(false)
    , m_Done(false)
    , m_Download(nullptr)
    , m_CacheLoad(nullptr)
    , m_HandedOut(false)
    , m_DownloadCaches(false)
{
    DebugAssertMainThread();
    m_ThreadPriority = kNormalPriority;
    if (GetCachingManager().GetEnabled())
        StartCacheLoad();
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseDownload();
    ReleaseCacheLoad();
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
    {
        m_Download->Release();
        m_Download = nullptr;
    }
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
    {
        m_CacheLoad->Release();
        m_CacheLoad = nullptr;
    }
}

void WWWCached::StartCacheLoad()
{
    ReleaseCacheLoad();
    m_CacheLoad = ORVEL_NEW(AssetBundleLoadFromCacheAsyncOperation, kMemFile)(m_Url);
    m_CacheLoad->SetHash(m_Hash);
    m_CacheLoad->SetExpectedCRC(m_CRC);
    m_CacheLoad->Execute();
}

void WWWCached::StartDownload(bool cacheResult)
{
    ReleaseDownload();
    printf_console("starting www download: %s\n", MaskURLCredentials(m_Url).c_str());
    m_Download = WWW::Create(m_Url.c_str(), nullptr, -1, HeaderMap(), true, cacheResult, m_Hash, m_CRC);
    m_DownloadCaches = cacheResult;
    m_Download->SetThreadPriority(m_ThreadPriority);
}

bool WWWCached::CacheLoadHoldsBundle() const
{
    return m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetResult() == 0 &&
           m_CacheLoad->GetAssetBundleInstanceID() != 0;
}

bool WWWCached::IsDoneImpl()
{
    if (m_Done)
        return true;
    if (m_Download != nullptr)
    {
        if (!m_Download->IsDone())
            return false;
        const char* error = m_Download->GetError();
        OrvelWebStream* stream = m_Download->GetOrvelWebStream();
        // A stream that failed while caching falls back to a plain download;
        // a stream only counts as stored once it was finalised into the cache.
        if (error != nullptr && m_DownloadCaches && stream != nullptr && stream->IsFailed() &&
            !stream->GetError().empty())
        {
            StartDownload(false);
            return false;
        }
        const bool stored = stream != nullptr ? stream->IsCached() : false;
        if (stored && error == nullptr)
        {
            m_CacheAfterDownload = true;
            printf_console("loading from cache: %s\n", MaskURLCredentials(m_Url).c_str());
            ReleaseDownload();
            StartCacheLoad();
            return false;
        }
        if (error != nullptr)
        {
            SetError(error);
            m_Done = true;
            ReleaseDownload();
            return false;
        }
        return true;
    }
    if (m_CacheLoad != nullptr)
    {
        m_CacheLoad->Update();
        if (!m_CacheLoad->IsDone())
            return false;
        if (m_CacheLoad->GetResult() != 0 || m_CacheLoad->GetAssetBundleInstanceID() == 0)
        {
            const int result = m_CacheLoad->GetResult();
            if (result == AssetBundleLoadFromStreamAsyncOperation::kResultIncompatible ||
                result == AssetBundleLoadFromStreamAsyncOperation::kResultAlreadyLoaded)
            {
                const char* text = m_CacheLoad->GetResultStr();
                SetError(text != nullptr ? text : "");
                m_Done = true;
                return false;
            }
            ReleaseCacheLoad();
            if (m_CacheAfterDownload)
                StartDownload(false);
            else
                StartDownload(GetCachingManager().GetIsReady());
            return false;
        }
        AssetBundle* bundle = CachedDownloadBundle(m_CacheLoad->GetAssetBundleInstanceID());
        if (bundle == nullptr)
            return true;
        std::string error;
        if (TestAssetBundleCompatibility(*bundle, m_Url, error))
            return true;
        SetError(error);
        m_Done = true;
        return false;
    }
    return false;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    DebugAssertMainThread();
    BlockUntilDone();
    if (m_Download != nullptr)
        return ExtractAssetBundle(*m_Download);
    if (m_CacheLoad != nullptr)
    {
        m_HandedOut = true;
        return CachedDownloadBundle(m_CacheLoad->GetAssetBundleInstanceID());
    }
    return nullptr;
}

const uint8_t* WWWCached::GetData()
{
    LogCachedDownloadError(kRawDataRefusal);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData() const
{
    LogCachedDownloadError(kRawDataRefusal);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    LogCachedDownloadError(kRawDataRefusal);
    return 0;
}

size_t WWWCached::GetPartialSize() const
{
    LogCachedDownloadError(kRawDataRefusal);
    return 0;
}

double WWWCached::GetETA() const
{
    if (m_CacheAfterDownload || CacheLoadHoldsBundle())
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

float WWWCached::GetProgress() const
{
    if (m_CacheAfterDownload || CacheLoadHoldsBundle())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

const char* WWWCached::GetError()
{
    if (const char* own = WWW::GetError())
        return own;
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

std::string WWWCached::GetResponseHeaders()
{
    return m_Download != nullptr ? m_Download->GetResponseHeaders() : std::string();
}

void WWWCached::Cancel()
{
    DebugAssertMainThread();
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheLoad != nullptr && !m_HandedOut)
    {
        while (!m_CacheLoad->IsDone())
        {
            m_CacheLoad->Update();
            if (!m_CacheLoad->IsDone())
                Thread::Sleep(0.05);
        }
        if (AssetBundle* bundle = CachedDownloadBundle(m_CacheLoad->GetAssetBundleInstanceID()))
            UnloadAssetBundle(bundle, true);
    }
    m_Done = true;
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        LogCachedDownloadError(
            std::string("You are trying to load data from a www stream which had the following error when downloading.\n") +
            error);
        return false;
    }
    return m_Download != nullptr ? m_Download->HasDownloadedOrMayBlock() : true;
}

void WWWCached::BlockUntilDone()
{
    DebugAssertMainThread();
    while (!IsDone())
    {
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        if (m_CacheLoad != nullptr)
            m_CacheLoad->Update();
        if (!IsDone())
            Thread::Sleep(0.05);
    }
}

void WWWCached::SetThreadPriority(ThreadPriority priority)
{
    m_ThreadPriority = priority;
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}
