#pragma once

#include <string>

#include "Runtime/WebRequest/WWW.h"

class AssetBundle;
class AssetBundleLoadFromCacheAsyncOperation;

/// The download of an asset bundle through the bundle cache: the cached copy
/// when there is one, else a download that stores the bundle in the cache and
/// then loads the new entry, else (caching failed) a plain download. Its only
/// product is the bundle: raw data cannot be read. Main thread only.
class WWWCached : public WWW
{
public:
    WWWCached(const char* url, const Hash128& hash, uint32_t crc);
    ~WWWCached() override;

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override;
    size_t GetSize() override;
    size_t GetPartialSize() const override;
    double GetETA() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override;
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    int GetType() const override { return 2; }
    void SetThreadPriority(ThreadPriority priority) override;
    bool IsDownloadingDone() const override { return const_cast<WWWCached*>(this)->IsDoneImpl(); }

    /// Starts a download of the URL; with cacheResult it stores the bundle in the current cache.
    void StartDownload(bool cacheResult);
    bool IsDoneImpl();
    /// Waits until done; the bundle of the download or of the cache entry, or null.
    AssetBundle* GetAssetBundle();

private:
    /// A cache-load operation held with the bundle.
    bool CacheLoadHoldsBundle() const;
    void StartCacheLoad();
    void ReleaseDownload();
    void ReleaseCacheLoad();

    std::string m_Url;
    bool m_CacheAfterDownload;
    bool m_Done;
    WWW* m_Download;
    AssetBundleLoadFromCacheAsyncOperation* m_CacheLoad;
    bool m_HandedOut;
    /// The current download stores its bundle in the cache.
    bool m_DownloadCaches;
};

/// The URL with its "user:password@" part shown as "***@" (for logs).
std::string MaskURLCredentials(const std::string& url);
