#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

class AudioClip;
class Object;
class OrvelWebStream;
class WWW;
typedef void CURL;
struct curl_slist;

/// A completion call registered with WWW::CallWhenDone: the download (one
/// reference held), the callback with its object and data, and the clean-up.
struct WWWDelayCall
{
    WWW* www;
    void (*callback)(Object* object, void* userData);
    Object* object;
    void* userData;
    void (*cleanup)(void* userData);

    /// The delayed call: once a frame, and when the download is done calls the
    /// callback and cancels itself.
    static void Callback(Object* object, void* userData);
    /// Releases the download, runs the clean-up and frees the record.
    static void Cleanup(void* userData);
};

/// The older download object: one GET or POST of a URL on a thread of its
/// own, whose bytes, headers, progress, time left and error can be read at
/// any time. Reference counted; created through WWW::Create.
class WWW
{
public:
    /// Request headers by name, compared byte by byte.
    typedef std::map<std::string, std::string> HeaderMap;
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void CleanupCallback(void* userData);

    enum SecurityPolicy
    {
        kSecurityPolicyAllowAccess = 1
    };

    /// A new download with one reference, its thread started (or its error set).
    /// postData null with postLength -1: a GET. crossDomainChecked is not used here.
    static WWW* Create(const char* url, const char* postData, int postLength, const HeaderMap& headers,
                       bool crossDomainChecked, bool cached, const Hash128& hash, uint32_t crc);
    /// As Create (not cached), for a caller that must not be taken to another
    /// host: a redirect response is the download's answer, not followed.
    static WWW* CreateWithoutRedirects(const char* url, const char* postData, int postLength, const HeaderMap& headers);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() const = 0;
    virtual double GetETA() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() const;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    /// The error text, or null when there is none.
    virtual const char* GetError();
    /// Replaces the error text (the download thread and the main thread both set it).
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() const = 0;
    virtual std::string GetResponseHeaders() = 0;
    virtual bool HasDownloadedOrMayBlock();
    virtual void BlockUntilDone() = 0;
    virtual int GetSecurityPolicy() const { return kSecurityPolicyAllowAccess; }
    virtual int GetType() const = 0;
    virtual OrvelWebStream* GetOrvelWebStream() const { return m_OrvelWebStream.load(); }
    virtual bool IsCached() const;
    virtual ThreadPriority GetThreadPriority() const { return m_ThreadPriority.load(); }
    virtual void SetThreadPriority(ThreadPriority priority);
    virtual AudioClip* GetAudioClip() const { return m_AudioClip; }
    virtual void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    virtual bool IsDownloadingDone() const = 0;
    virtual ~WWW();

    void Retain() { m_RefCount.fetch_add(1); }
    /// The release that reaches 0 destroys the download.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    /// Calls callback(object, userData) once a frame after the download is
    /// done (through the delayed calls), then cleanup(userData) once.
    void CallWhenDone(CompletionCallback* callback, Object* object, void* userData, CleanupCallback* cleanup);
    virtual size_t GetEstimatedDownloadSize() const;
    /// Sets the error from the first status line when its code is 400 or above.
    bool SetErrorFromResponseHeaders();
    const char* GetCachedErrorString() { return WWW::GetError(); }
    std::string GetResponseHeadersText() const { return m_ResponseHeaders; }

protected:
    WWW(bool cached, const Hash128& hash, uint32_t crc);

    /// Made by the download thread when the first bytes are an archive.
    std::atomic<OrvelWebStream*> m_OrvelWebStream;
    bool m_StreamTested;
    uint32_t m_BytesFed;
    AudioClip* m_AudioClip;
    std::string m_Error;
    Mutex m_ErrorMutex;
    bool m_Cached;
    Hash128 m_Hash;
    uint32_t m_CRC;
    /// Set on the main thread, read by the download thread when it makes the web stream.
    std::atomic<ThreadPriority> m_ThreadPriority;
    std::string m_ResponseHeaders;
    std::atomic<int> m_RefCount;
};

/// The libcurl kind of download.
class WWWCurl : public WWW
{
public:
    WWWCurl(bool cached, const Hash128& hash, uint32_t crc);
    ~WWWCurl() override;

    /// Whether redirects are followed (they are unless switched off before DoInit).
    void SetFollowRedirects(bool follow) { m_FollowRedirects = follow; }
    /// Starts the download (or sets the creation error).
    void DoInit(const char* url, const char* postData, int postLength, const HeaderMap& headers);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Buffer; }
    size_t GetSize() override;
    size_t GetPartialSize() const override { return (size_t)m_Size; }
    double GetETA() const override;
    void LockPartialData() override { m_Mutex.Lock(); }
    void UnlockPartialData() override { m_Mutex.Unlock(); }
    void Cancel() override;
    float GetProgress() const override { return m_Progress.load(); }
    float GetUploadProgress() const override { return m_UploadProgress.load(); }
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override;
    void BlockUntilDone() override;
    int GetType() const override { return 0; }
    void SetThreadPriority(ThreadPriority priority) override;
    bool IsDownloadingDone() const override { return !m_Thread.IsRunning(); }
    size_t GetEstimatedDownloadSize() const override;

    /// The libcurl result of the transfer (-1: refused at creation).
    int GetResult() const { return m_Result; }
    /// How often the body buffer was grown (for measurements).
    uint32_t GetReallocationCount() const { return m_ReallocationCount; }
    uint64_t GetCapacity() const { return m_Capacity; }

    size_t PostBytes(char* buffer, size_t size);
    void StartThread();
    /// Stops the transfer of every download that exists and joins its thread;
    /// what each received stays readable. Runs as the process exits, for the
    /// downloads nobody released.
    static void JoinLiveDownloadThreads();

    static size_t WriteCallback(char* data, size_t size, size_t count, void* www);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* www);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* www);
    static int ProgressCallback(void* www, long long downloadTotal, long long downloaded, long long uploadTotal,
                                long long uploaded);

private:
    static void* DownloadThread(void* www);
    int GetURL();
    bool AppendBytes(const char* data, size_t length);
    bool GrowBuffer(uint64_t capacity);
    void FeedOrvelWebStream(bool done);

    uint64_t m_Capacity;
    uint8_t* m_Buffer;
    uint64_t m_Size;
    curl_slist* m_HeaderList;
    Mutex m_Mutex;
    std::atomic<bool> m_Abort;
    std::atomic<float> m_Progress;
    std::atomic<float> m_UploadProgress;
    std::atomic<uint32_t> m_TotalSize;
    std::atomic<double> m_ETA;
    double m_StartTime;
    char* m_PostData;
    int m_PostLength;
    uint32_t m_PostBytesSent;
    HeaderMap m_Headers;
    Thread m_Thread;
    std::string m_Url;
    char m_ErrorBuffer[256];
    int m_Result;
    uint32_t m_ReallocationCount;
    bool m_FollowRedirects = true;
};

/// Setting up the proxy of a download: "ORVEL_PROXYSERVER" first, then the
/// system's proxy settings for the URL.
void SetupCurlProxyServerBasedOnEnvironmentVariable(CURL* curl, const char* url);
/// Seconds left at the current rate (infinite before any byte).
double CalculateEta(int done, int total, double startTime);
/// Replaces %XX escapes with their bytes.
std::string DecodeEscapedURL(const std::string& url);
