/*
 * Downloads a URL on a thread of its own and gathers the body in one growing memory buffer. The
 * first bytes decide whether the body is an archive; if so, a web stream is created and fed each
 * chunk as it arrives, so that unpacking runs alongside the transfer. Code that needs the result
 * either blocks until the thread has ended or leaves a delayed call polling the download. Hooks
 * installed during static initialization let coroutines and asset bundles use downloads through
 * these same paths.
 */
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <curl/curl.h>

#include "Runtime/WebRequest/CurlLibrary.h"

#include "Platform/Linux/GetProxyForURL.h"
#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/Files/AssetBundles/AssetBundleDownloadHooks.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/Mono/CoroutineDownloadHooks.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/WebError.h"
#include "Runtime/WebRequest/WWWCached.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"

namespace
{
const char kWWWProductAddress[] = "https://orvel.example/player";

void LogWWWError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}
}

// ---------------------------------------------------------------------------
// WWW

WWW::WWW(bool cached, const Hash128& hash, uint32_t crc)
    : m_OrvelWebStream(nullptr)
    , m_StreamTested(false)
    , m_BytesFed(0)
    , m_AudioClip(nullptr)
    , m_Cached(cached)
    , m_Hash(hash)
    , m_CRC(crc)
    , m_ThreadPriority(kNormalPriority)
    , m_RefCount(1)
{
}

WWW::~WWW() {}

// The count starts at 1 for the creator, and CallWhenDone adds one for each pending wait. The last
// release can block, because the destructor of WWWCurl joins the transfer thread.
void WWW::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemWebRequest);
}

WWW* WWW::Create(const char* url, const char* postData, int postLength, const HeaderMap& headers,
                 bool crossDomainChecked, bool cached, const Hash128& hash, uint32_t crc)
{
    (void)crossDomainChecked;
    HeaderMap copy = headers;
    if (url != nullptr && strlen(url) >= 4 && strncmp(url, "http", 4) == 0)
        copy["X-Orvel-Version"] = kOrvelWebVersionString;
    WWWCurl* www = ORVEL_NEW(WWWCurl, kMemWebRequest)(cached, hash, crc);
    www->DoInit(url != nullptr ? url : "", postData, postLength, copy);
    return www;
}

WWW* WWW::CreateWithoutRedirects(const char* url, const char* postData, int postLength, const HeaderMap& headers)
{
    HeaderMap copy = headers;
    if (url != nullptr && strlen(url) >= 4 && strncmp(url, "http", 4) == 0)
        copy["X-Orvel-Version"] = kOrvelWebVersionString;
    WWWCurl* www = ORVEL_NEW(WWWCurl, kMemWebRequest)(false, Hash128(), 0);
    // Has to come before DoInit, which starts the thread that reads this flag.
    www->SetFollowRedirects(false);
    www->DoInit(url != nullptr ? url : "", postData, postLength, copy);
    return www;
}

bool WWW::IsDone() const
{
    // A download that feeds a web stream is done with the stream. One whose
    // transfer failed never gives the stream its last data: it is done when
    // its thread has ended, or a wait on it would never end.
    if (OrvelWebStream* stream = m_OrvelWebStream.load())
        return stream->IsFinished() || (IsDownloadingDone() && !stream->HasReceivedAllData());
    return IsDownloadingDone();
}

const char* WWW::GetError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    OrvelWebStream* stream = m_OrvelWebStream.load();
    // A stream's failure is copied into m_Error the first time somebody asks and stays there. An
    // error that was set earlier wins over it. The returned pointer refers to m_Error's own text,
    // so a later change of the error makes it stale.
    if (m_Error.empty() && stream != nullptr && stream->IsFailed())
        m_Error = stream->GetError() + " URL: " + GetUrl();
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

void WWW::SetError(const std::string& error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    // Setting the same text again leaves the string untouched, so pointers handed out by GetError
    // stay good. This matters because HeaderCallback sets the same status error again for each
    // header line that follows a failed status line.
    if (m_Error != error)
        m_Error = error;
}

bool WWW::IsCached() const
{
    OrvelWebStream* stream = m_OrvelWebStream.load();
    return stream != nullptr ? stream->IsCached() : m_Cached;
}

void WWW::SetThreadPriority(ThreadPriority priority)
{
    // The priority is stored before the stream is looked up, while FeedOrvelWebStream publishes
    // the stream before it reads the priority. Whichever side runs first, the stream gets the new
    // value.
    m_ThreadPriority = priority;
    if (OrvelWebStream* stream = m_OrvelWebStream.load())
        stream->SetDecompressionPriority(priority);
}

size_t WWW::GetEstimatedDownloadSize() const
{
    OrvelWebStream* stream = m_OrvelWebStream.load();
    return stream != nullptr ? stream->GetEstimatedDownloadSize() : 0;
}

bool WWW::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        LogWWWError(std::string("You are trying to load data from a www stream which had the following error when "
                                "downloading.\n") +
                    error);
        return false;
    }
    if (IsDone())
        return true;
    const char* url = GetUrl();
    if (StrNICmp(url, "file://", 7) == 0)
        return true;
    LogWWWError("You are trying to load data from a www stream which has not completed the download yet.\nYou need "
                "to yield the download or wait until isDone returns true.");
    return false;
}

// Takes the status from the first header line. For "HTTP/1.1 404 Not Found" the text after the
// first blank starts with a digit, strtol reads 404, and the text from 404 on becomes the error.
// Codes below 400 and lines without a number set nothing.
bool WWW::SetErrorFromResponseHeaders()
{
    if (m_ResponseHeaders.compare(0, 4, "HTTP") != 0)
        return false;
    size_t lineEnd = m_ResponseHeaders.find('\n');
    std::string line = m_ResponseHeaders.substr(0, lineEnd);
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return false;
    std::string rest = line.substr(blank + 1);
    if (rest.empty() || rest[0] < '0' || rest[0] > '9')
        return false;
    long code = strtol(rest.c_str(), nullptr, 10);
    if (code < 400)
        return false;
    SetError(rest);
    return true;
}

namespace
{
bool MatchesRecord(void* callUserData, void* cancelUserData)
{
    // Comparing the record pointers picks out exactly one wait, even when several waits share the
    // same object and callback.
    return callUserData == cancelUserData;
}
}

// Gives back the reference taken by CallWhenDone and lets the caller's cleanup run on its own user
// data. The record goes last, because both steps read from it.
void WWWDelayCall::Cleanup(void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    record->www->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    ORVEL_DELETE(record, kMemWebRequest);
}

void WWWDelayCall::Callback(Object* object, void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    // Returning without cancelling leaves the delayed call in place, so that the next run checks
    // again.
    if (!record->www->IsDone())
        return;
    if (record->callback != nullptr)
        record->callback(object, record->userData);
    // Comes last, since cancelling can run Cleanup, which deletes the record.
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(object), &WWWDelayCall::Callback, &MatchesRecord, record);
}

void WWW::CallWhenDone(CompletionCallback* callback, Object* object, void* userData, CleanupCallback* cleanup)
{
    WWWDelayCall* record = ORVEL_NEW(WWWDelayCall, kMemWebRequest)();
    record->www = this;
    record->callback = callback;
    record->object = object;
    record->userData = userData;
    record->cleanup = cleanup;
    // Keeps the download alive while the call is pending, even if the creator releases it in the
    // meantime. WWWDelayCall::Cleanup holds the matching release.
    Retain();
    CallDelayed(&WWWDelayCall::Callback, PPtr<Object>(object), 0.0f, record, -1.0f, &WWWDelayCall::Cleanup,
                (DelayedCallManager::DelayedCallMode)10);
}

namespace
{
void CoroutineCallWhenDone(void* download, DelayedCallManager::DelayedCall* callback, Object* object, void* userData,
                           DelayedCallManager::CleanupUserData* cleanup)
{
    static_cast<WWW*>(download)->CallWhenDone(callback, object, userData, cleanup);
}

/// Lets coroutines wait on downloads wherever this module is linked.
struct CoroutineDownloadHooksInstaller
{
    CoroutineDownloadHooksInstaller()
    {
        gCoroutineDownloadHooks.callWhenDone = &CoroutineCallWhenDone;
        gCoroutineDownloadHooks.waitCall = &WWWDelayCall::Callback;
        gCoroutineDownloadHooks.waitUserData = &WaitedUserData;
    }
    // The delayed call carries the wrapping record as its user data, so the coroutine side needs
    // this step to get back the pointer it passed in.
    static void* WaitedUserData(void* callUserData) { return static_cast<WWWDelayCall*>(callUserData)->userData; }
} gCoroutineDownloadHooksInstaller;
}

// ---------------------------------------------------------------------------
// WWWCurl

namespace
{
/// The downloads whose objects exist. A program can end with some still
/// referenced (the scripting runtime finalizes nothing at quit): their threads
/// are stopped and joined as the process exits.
Mutex gLiveDownloadsMutex;
// Allocated on first use and never freed, so no static destructor can remove the list while the
// exit handler or a late destructor still needs it.
std::vector<WWWCurl*>* gLiveDownloads = nullptr;

void JoinLiveDownloadThreadsAtExit()
{
    WWWCurl::JoinLiveDownloadThreads();
}

void AddLiveDownload(WWWCurl* www)
{
    Mutex::AutoLock lock(gLiveDownloadsMutex);
    if (gLiveDownloads == nullptr)
    {
        gLiveDownloads = new std::vector<WWWCurl*>();
        std::atexit(&JoinLiveDownloadThreadsAtExit);
    }
    gLiveDownloads->push_back(www);
}

void RemoveLiveDownload(WWWCurl* www)
{
    Mutex::AutoLock lock(gLiveDownloadsMutex);
    if (gLiveDownloads == nullptr)
        return;
    std::vector<WWWCurl*>::iterator found = std::find(gLiveDownloads->begin(), gLiveDownloads->end(), www);
    if (found != gLiveDownloads->end())
        gLiveDownloads->erase(found);
}
} // namespace

// The lock is held across the joins, so a download being destroyed on another thread waits in
// RemoveLiveDownload and its thread object stays valid here. A transfer thread must therefore
// never take this mutex, or the join would not end.
void WWWCurl::JoinLiveDownloadThreads()
{
    Mutex::AutoLock lock(gLiveDownloadsMutex);
    if (gLiveDownloads == nullptr)
        return;
    for (WWWCurl* www : *gLiveDownloads)
    {
        www->m_Abort = true;
        www->m_Thread.WaitForExit(false);
    }
}

WWWCurl::WWWCurl(bool cached, const Hash128& hash, uint32_t crc)
    : WWW(cached, hash, crc)
    , m_Capacity(0)
    , m_Buffer(nullptr)
    , m_Size(0)
    , m_HeaderList(nullptr)
    , m_Abort(false)
    , m_Progress(0.0f)
    , m_UploadProgress(0.0f)
    , m_TotalSize(0)
    , m_ETA(std::numeric_limits<double>::infinity())
    , m_StartTime(0.0)
    , m_PostData(nullptr)
    , m_PostLength(-1)
    , m_PostBytesSent(0)
    , m_Result(0)
    , m_ReallocationCount(0)
{
    m_ErrorBuffer[0] = 0;
    AddLiveDownload(this);
}

WWWCurl::~WWWCurl()
{
    // Leaving the list comes first, so the exit handler cannot pick up an object that is being
    // torn down. The join then has to precede the frees below, because the transfer thread uses
    // the buffer, the post data and the header list until it ends.
    RemoveLiveDownload(this);
    m_Abort = true;
    m_Thread.WaitForExit(false);
    // Plain free matches the realloc in GrowBuffer; the post data comes from the engine's
    // allocator and goes back there.
    if (m_Buffer != nullptr)
        free(m_Buffer);
    if (m_PostData != nullptr)
        ORVEL_FREE(kMemWebRequest, m_PostData);
    if (m_HeaderList != nullptr)
        GetCurlLibraryIfLoaded()->slist_free_all(m_HeaderList); // a list exists only once libcurl was loaded
    // Drops the reference that FeedOrvelWebStream took when it created the stream.
    if (OrvelWebStream* stream = m_OrvelWebStream.exchange(nullptr))
        stream->Release();
}

void WWWCurl::DoInit(const char* url, const char* postData, int postLength, const HeaderMap& headers)
{
    m_Size = 0;
    m_Capacity = 0;
    m_PostBytesSent = 0;
    m_Buffer = nullptr;
    m_PostLength = -1;
    m_Abort = false;
    m_Progress = 0.0f;
    m_UploadProgress = 0.0f;
    m_TotalSize = 0;
    m_StartTime = GetTimeSinceStartup();
    m_ETA = std::numeric_limits<double>::infinity();
    m_Url = url;

    // A post buffer and its length have to agree. A buffer of length 0, or a length without a
    // buffer, sets an error and returns before a thread is started. No buffer and no length gives
    // a request without a body.
    if (postData != nullptr && postLength == 0)
    {
        SetError("Error when creating request. POST request with a zero-sized post buffer is not supported.");
        m_Result = -1;
        m_Progress = 1.0f;
        return;
    }
    if (postData == nullptr && postLength > 0)
    {
        SetError("Internal error when creating request. Post data is NULL but length is larger than 0");
        m_Result = -1;
        m_Progress = 1.0f;
        return;
    }
    m_Headers = headers;
    // m_PostLength stays -1 unless a body is copied, and GetURL makes a POST only for 0 or more.
    // The copy lets the caller free its buffer while the thread is still sending.
    if (postData != nullptr && postLength >= 0)
    {
        m_PostData = (char*)ORVEL_MALLOC(kMemWebRequest, (size_t)postLength);
        memcpy(m_PostData, postData, (size_t)postLength);
        m_PostLength = postLength;
    }
    // Must stay last: from here on the new thread reads the fields set above.
    StartThread();
}

void WWWCurl::StartThread()
{
    m_Thread.SetName("WWWCurl");
    m_Thread.Run(&WWWCurl::DownloadThread, this);
    m_Thread.SetPriority(m_ThreadPriority);
}

void* WWWCurl::DownloadThread(void* data)
{
    WWWCurl* www = static_cast<WWWCurl*>(data);
    www->m_Result = www->GetURL();
    // The feed with done set tells the stream that all data is in. It is skipped after an abort or
    // an error, and IsDone and BlockUntilDone allow for a stream that never got it.
    if (!www->m_Abort && www->GetError() == nullptr)
        www->FeedOrvelWebStream(true);
    return nullptr;
}

int WWWCurl::GetURL()
{
    OrvelWebRequestManager::CurlRetain();
    const CurlLibrary* api = OrvelWebRequestManager::GetCurl();
    if (api == nullptr)
        SetError(kCurlLibraryMissingError);
    CURL* curl = api != nullptr ? api->easy_init() : nullptr;
    // Stays nonzero when there is no libcurl or no handle, so that case does not pass for success.
    int result = 1;
    if (curl != nullptr)
    {
        api->easy_setopt(curl, CURLOPT_URL, m_Url.c_str());
        api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WWWCurl::WriteCallback);
        api->easy_setopt(curl, CURLOPT_WRITEDATA, this);
        api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
        HeaderMap headers = m_Headers;
        if (m_PostLength >= 0)
        {
            // No post fields are set, so libcurl pulls the body through ReadCallback, and the size
            // tells it where the body ends.
            api->easy_setopt(curl, CURLOPT_POST, 1L);
            api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)m_PostLength);
            api->easy_setopt(curl, CURLOPT_READFUNCTION, &WWWCurl::ReadCallback);
            api->easy_setopt(curl, CURLOPT_READDATA, this);
            m_PostBytesSent = 0;
            headers["Content-Length"] = std::to_string(m_PostLength);
            // An empty value keeps libcurl from adding its own Expect header, so the body goes out
            // without waiting for a 100 Continue answer.
            headers["Expect"] = "";
        }
        for (const auto& entry : headers)
            m_HeaderList = api->slist_append(m_HeaderList, (entry.first + ": " + entry.second).c_str());
        // libcurl does not copy the list. As a member it outlives the transfer, and the destructor
        // frees it.
        if (m_HeaderList != nullptr)
            api->easy_setopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);
        api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WWWCurl::ProgressCallback);
        api->easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, m_FollowRedirects ? 1L : 0L);
        // libcurl would follow a redirect loop without end; the same limit as web requests.
        api->easy_setopt(curl, CURLOPT_MAXREDIRS, 32L);
        api->easy_setopt(curl, CURLOPT_ERRORBUFFER, m_ErrorBuffer);
        std::string userAgent =
            std::string("OrvelPlayer/") + kOrvelWebVersionString + " (" + kWWWProductAddress + ")";
        api->easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
        // Limits only the connecting phase to 30 seconds. The transfer itself has no time limit
        // and can be ended through m_Abort.
        api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WWWCurl::HeaderCallback);
        api->easy_setopt(curl, CURLOPT_HEADERDATA, this);
        SetupCurlProxyServerBasedOnEnvironmentVariable(curl, m_Url.c_str());
        result = api->easy_perform(curl);
        api->easy_cleanup(curl);
    }
    m_Progress = 1.0f;
    m_UploadProgress = 1.0f;
    m_ETA = 0.0;
    OrvelWebRequestManager::CurlRelease();
    return result;
}

// Both callers hold m_Mutex, because realloc may move the block. On failure the old block, its
// contents and m_Capacity stay as they were, so the bytes received so far are kept.
bool WWWCurl::GrowBuffer(uint64_t capacity)
{
    if (capacity > (uint64_t)SIZE_MAX / 2)
        return false;
    void* grown = realloc(m_Buffer, (size_t)capacity);
    if (grown == nullptr)
        return false;
    m_Buffer = (uint8_t*)grown;
    m_Capacity = capacity;
    ++m_ReallocationCount;
    return true;
}

bool WWWCurl::AppendBytes(const char* data, size_t length)
{
    // A known total within the cap is reserved in one step. Without one the buffer grows by half
    // its capacity plus the new bytes, which keeps reallocations rare: chunks of 16384 bytes take
    // it from 0 to 16384, then to 16384 + 8192 + 16384 = 40960.
    if (m_Size + length > m_Capacity)
    {
        Mutex::AutoLock lock(m_Mutex);
        uint64_t estimate = m_TotalSize.load();
        if (estimate == 0)
            estimate = WWW::GetEstimatedDownloadSize();
        if (estimate > kMaxAnnouncedReserve)
            estimate = kMaxAnnouncedReserve; // a server-named size is trusted only this far
        uint64_t capacity;
        if (m_Capacity + length > estimate)
            capacity = m_Capacity + m_Capacity / 2 + length;
        else
            capacity = estimate;
        if (capacity < m_Size + length)
            capacity = m_Size + length;
        if (!GrowBuffer(capacity))
        {
            LogWWWError("WWW: out of memory");
            return false;
        }
    }
    memcpy(m_Buffer + m_Size, data, length);
    m_Size += length;
    return true;
}

size_t WWWCurl::WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* www = static_cast<WWWCurl*>(userData);
    const size_t n = size * count;
    // libcurl stops when the result differs from the offered count. Zero does that for real data,
    // but an empty chunk needs 1, since 0 would count as success.
    if (www->m_Abort)
        return n == 0 ? 1 : 0;
    if (!www->AppendBytes(data, n))
        return 0;
    // Feeding after each chunk lets an archive be unpacked while the rest is still on its way.
    www->FeedOrvelWebStream(false);
    return n;
}

size_t WWWCurl::HeaderCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* www = static_cast<WWWCurl*>(userData);
    const size_t n = size * count;
    if (www->m_Abort)
        return n == 0 ? 1 : 0;
    static const char kLabel[] = "Content-Length:";
    const size_t labelLength = sizeof(kLabel) - 1;
    // Reserves the body's memory before the first byte arrives. From "Content-Length: 1000"
    // strtoull skips the blank and reads 1000; if no digit follows, end stays at the start and the
    // line is ignored. A failed reservation is no error yet, because AppendBytes tries again.
    if (n > labelLength && memcmp(data, kLabel, labelLength) == 0)
    {
        std::string number(data + labelLength, n - labelLength);
        char* end = nullptr;
        unsigned long long length = strtoull(number.c_str(), &end, 10);
        if (end != number.c_str() && length > www->m_Capacity)
        {
            Mutex::AutoLock lock(www->m_Mutex);
            www->m_TotalSize = (uint32_t)length;
            // A server-named length is reserved only up to the cap; past it the
            // buffer grows as the bytes arrive.
            if (length <= kMaxAnnouncedReserve)
                www->GrowBuffer(length);
        }
    }
    {
        Mutex::AutoLock lock(www->m_Mutex);
        www->m_ResponseHeaders.append(data, n);
        www->m_ResponseHeaders.append("\r\n");
    }
    www->SetErrorFromResponseHeaders();
    return n;
}

// Copies the next part of the body and moves the read position. For 10 bytes and a buffer of 4 the
// calls return 4, 4, 2 and then 0, which libcurl takes as the end of the body.
size_t WWWCurl::PostBytes(char* buffer, size_t size)
{
    size_t left = (size_t)m_PostLength - m_PostBytesSent;
    size_t n = left < size ? left : size;
    if (n != 0)
        memcpy(buffer, m_PostData + m_PostBytesSent, n);
    m_PostBytesSent += (uint32_t)n;
    return n;
}

size_t WWWCurl::ReadCallback(char* buffer, size_t size, size_t count, void* userData)
{
    WWWCurl* www = static_cast<WWWCurl*>(userData);
    if (www->m_Abort)
        return CURL_READFUNC_ABORT;
    return www->PostBytes(buffer, size * count);
}

int WWWCurl::ProgressCallback(void* userData, long long downloadTotal, long long downloaded, long long uploadTotal,
                              long long uploaded)
{
    WWWCurl* www = static_cast<WWWCurl*>(userData);
    if (www->m_Abort)
        return 1;
    // libcurl passes 0 while the download length is unknown, and the progress then keeps its last
    // value. Once a download total is known the upload counts as complete. With 250 of 1000 bytes
    // the progress is 0.25.
    if (downloadTotal > 0)
    {
        www->m_TotalSize = (uint32_t)downloadTotal;
        www->m_Progress = (float)((double)downloaded / (double)downloadTotal);
        www->m_ETA = CalculateEta((int)downloaded, (int)downloadTotal, www->m_StartTime);
        www->m_UploadProgress = 1.0f;
    }
    else if (uploadTotal > 0)
    {
        www->m_UploadProgress = (float)((double)uploaded / (double)uploadTotal);
    }
    return 0;
}

void WWWCurl::FeedOrvelWebStream(bool done)
{
    // The test runs once, on the first call, and its answer holds for the rest of the download. If
    // no bytes have arrived by then, the body does not count as an archive.
    if (!m_StreamTested)
    {
        bool isArchive = false;
        {
            Mutex::AutoLock lock(m_Mutex);
            if (m_Buffer != nullptr && m_Size != 0)
            {
                FileSystemEntry entry =
                    MemoryFile::CreateFileSystemEntry(kMemWebRequest, kReadPermission, m_Buffer, (size_t)m_Size, false);
                FileAccessor file;
                if (file.Open(entry, kReadPermission, 0))
                {
                    isArchive = ArchiveStorageHeader::IsArchiveFile(file);
                    file.Close();
                }
            }
        }
        if (isArchive)
        {
            OrvelWebStream* stream = ORVEL_NEW(OrvelWebStream, kMemFile)(m_Url, m_Hash, m_CRC, m_Cached);
            // This reference belongs to the download and is released in the destructor.
            stream->Retain();
            m_OrvelWebStream.store(stream);
            // After the stream is published: a priority set meanwhile on the
            // main thread reaches the stream either there or here.
            stream->SetDecompressionPriority(m_ThreadPriority.load());
        }
        m_StreamTested = true;
    }
    if (OrvelWebStream* stream = m_OrvelWebStream.load())
    {
        Mutex::AutoLock lock(m_Mutex);
        // Passes on only what is new: with 16384 bytes fed and 40000 received, the 23616 bytes
        // from offset 16384. An offset is kept rather than a pointer, because growing may move the
        // buffer. The last call may add no bytes and still matters for its done flag.
        stream->FeedDownloadData(m_Buffer + m_BytesFed, (int32_t)(m_Size - m_BytesFed), done);
        m_BytesFed = (uint32_t)m_Size;
    }
}

// Waits for the transfer thread, after which the buffer no longer moves. The download still owns
// the memory, so the pointer must not be used after the last release, and it is null when nothing
// was ever stored.
const uint8_t* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Buffer;
}

size_t WWWCurl::GetSize()
{
    BlockUntilDone();
    return (size_t)m_Size;
}

double WWWCurl::GetETA() const
{
    if (IsDone())
        return 0.0;
    return m_ETA.load();
}

void WWWCurl::Cancel()
{
    // With the error set before the abort flag, DownloadThread can see the cancellation by either
    // of them and skip the last feed. Cancel does not wait for the thread, which stops at a later
    // callback.
    SetError("WWW request was cancelled");
    if (m_Thread.IsRunning())
        m_Abort = true;
}

const char* WWWCurl::GetError()
{
    // The base text covers the error text and a failed web stream.
    if (const char* error = WWW::GetError())
        return error;
    // libcurl writes this buffer from the transfer thread, so it is read only once the download
    // has ended.
    if (m_ErrorBuffer[0] != 0 && IsDownloadingDone())
        return m_ErrorBuffer;
    return nullptr;
}

std::string WWWCurl::GetResponseHeaders()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ResponseHeaders;
}

void WWWCurl::BlockUntilDone()
{
    // After the join no more data can be fed, so the stream's answer below is final.
    m_Thread.WaitForExit(false);
    // A transfer that failed never gave the stream its last data: nothing to wait for.
    OrvelWebStream* stream = m_OrvelWebStream.load();
    if (stream != nullptr && stream->HasReceivedAllData())
        stream->WaitForThreadDecompression();
}

void WWWCurl::SetThreadPriority(ThreadPriority priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Thread.IsRunning())
        m_Thread.SetPriority(priority);
}

size_t WWWCurl::GetEstimatedDownloadSize() const
{
    // Zero means that no length is known yet; the web stream's own estimate is used then, if there
    // is a stream.
    uint32_t total = m_TotalSize.load();
    if (total != 0)
        return total;
    return WWW::GetEstimatedDownloadSize();
}

// ---------------------------------------------------------------------------
// Helpers

void SetupCurlProxyServerBasedOnEnvironmentVariable(CURL* curl, const char* url)
{
    const CurlLibrary* api = GetCurlLibrary();
    if (api == nullptr || curl == nullptr)
        return;
    // The environment variable takes precedence over the proxy found for the address. The log gets
    // the value through MaskURLCredentials, since a proxy address can hold a user name and
    // password.
    if (const char* proxy = getenv("ORVEL_PROXYSERVER"))
    {
        printf_console("Setting up proxyserver from ORVEL_PROXYSERVER environment variable. Setting to: %s\n",
                       MaskURLCredentials(proxy).c_str());
        api->easy_setopt(curl, CURLOPT_PROXY, proxy);
        return;
    }
    std::string proxy, auth;
    if (GetProxyForURL(url != nullptr ? url : "", proxy, auth) && !proxy.empty())
    {
        // libcurl copies string options, so proxy and auth may go out of scope before the transfer
        // starts.
        api->easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        if (!auth.empty())
            api->easy_setopt(curl, CURLOPT_PROXYUSERPWD, auth.c_str());
    }
}

double CalculateEta(int done, int total, double startTime)
{
    double elapsed = GetTimeSinceStartup() - startTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    double remaining = (double)total - (double)done;
    if (remaining < 0.0)
        remaining = 0.0;
    double rate = (double)done / elapsed;
    // Before the first byte there is no rate to divide by, so the estimate is infinite.
    if (rate <= 0.0)
        return std::numeric_limits<double>::infinity();
    return remaining / rate;
}

std::string DecodeEscapedURL(const std::string& url)
{
    std::string result;
    result.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i)
    {
        char c = url[i];
        if (c != '%')
        {
            result += c;
            continue;
        }
        // i is below the size here, so the subtraction cannot wrap. A trailing "50%" comes out as
        // "50".
        if (url.size() - i - 1 < 2)
            continue; // fewer than two characters follow: the '%' is dropped
        int value = 0;
        for (size_t k = 1; k <= 2; ++k)
        {
            char h = url[i + k];
            int digit;
            if (h >= '0' && h <= '9')
                digit = h - '0';
            else if (h >= 'a' && h <= 'f')
                digit = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                digit = h - 'A' + 10;
            else
                break;
            // For "%20" the value goes from 0 to 2 and then to 2 * 16 + 0 = 32, a blank. A plus
            // sign is not an escape here and is copied as it stands.
            value = value * 16 + digit;
        }
        result += (char)value;
        i += 2;
    }
    return result;
}


namespace
{
/// The asset bundles' question: the bundle a finished download's web stream loaded.
int DownloadedAssetBundleInstanceID(WWW& download)
{
    // Zero stands for no bundle throughout. An unfinished or failed download has already been
    // logged by this check.
    if (!download.HasDownloadedOrMayBlock())
        return 0;
    download.BlockUntilDone();
    // Cached downloads (type 2) hand out the bundle of their cache entry or download.
    if (download.GetType() == 2)
    {
        WWWCached* cached = dynamic_cast<WWWCached*>(&download);
        AssetBundle* bundle = cached != nullptr ? cached->GetAssetBundle() : nullptr;
        return bundle != nullptr ? bundle->GetInstanceID() : 0;
    }
    // There is a stream only if the received bytes were recognized as an archive.
    OrvelWebStream* stream = download.GetOrvelWebStream();
    if (stream == nullptr)
        return 0;
    return stream->GetAssetBundleInstanceId();
}

// The comma expression installs the hook during static initialization and yields true; the
// constant exists only to make that assignment run.
[[maybe_unused]] const bool gAssetBundleDownloadHookInstalled =
    (gAssetBundleDownloadHooks.downloadedAssetBundleInstanceID = &DownloadedAssetBundleInstanceID, true);
}
