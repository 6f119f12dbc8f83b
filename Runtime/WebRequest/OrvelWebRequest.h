#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/ResponseHelper.h"
#include "Runtime/WebRequest/TransportCurl.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/WebError.h"

class OrvelWebRequestManager;

enum OrvelWebRequestMethod
{
    kHttpVerbGET = 0,
    kHttpVerbPOST = 1,
    kHttpVerbPUT = 2,
    kHttpVerbHEAD = 3,
    kHttpVerbCUSTOM = 4,
};

enum OrvelWebRequestState
{
    kWebRequestStateNew = 1,
    kWebRequestStateSending = 2,
    kWebRequestStateDone = 3,
    kWebRequestStateFailed = 4,
};

/// A 32-bit atomic reference count that starts at 1.
class AtomicRefCounter
{
public:
    AtomicRefCounter() : m_Count(1) {}
    void Retain() { m_Count.fetch_add(1); }
    /// True when this release brought the count to 0.
    bool Release() { return m_Count.fetch_sub(1) == 1; }
    int Count() const { return m_Count.load(); }

private:
    std::atomic<int> m_Count;
};

/// Schedules one job of the engine job queue and waits for it.
class JobFenceHelper
{
public:
    JobFenceHelper() : m_Fence(), m_HasFence(false) {}
    /// Runs the function at once when there is no engine job queue.
    void ScheduleJob(JobFunc function, void* data);
    void SyncFence();

private:
    JobGroupID m_Fence;
    bool m_HasFence;
};

/// The request's whole lifecycle against its component types.
template<class Transport, class MutexType, class RefCounter, class Redirect, class Response, class DownloadHandlerT,
         class UploadHandlerT, class Headers, class AsyncOperationT, class FenceHelper, class Manager>
class OrvelWebRequestProto
{
public:
    virtual ~OrvelWebRequestProto();

    void Retain() { m_RefCounter->Retain(); }
    /// Drops one reference; the last one aborts the transport and destroys the request.
    void Release();
    int GetRefCount() const { return m_RefCounter->Count(); }

    WebError SetRequestHeader(const std::string& name, const std::string& value);
    const std::string* GetRequestHeader(const std::string& name) const { return m_RequestHeaders->Get(name); }
    /// The last response's header, or null.
    const std::string* GetResponseHeader(const std::string& name) const;
    /// The last response's status code, or -1 before any response.
    long long GetResponseCode() const;
    size_t GetResponseCount() const { return m_Responses.size(); }

    const std::string& GetUrl() const { return m_Url; }
    void SetUrl(const std::string& url) { m_Url = url; }
    int GetMethod() const { return m_Method; }
    void SetMethod(int method) { m_Method = method; }
    const std::string& GetCustomMethod() const { return m_CustomMethod; }
    void SetCustomMethod(const std::string& method) { m_CustomMethod = method; }
    uint64_t GetTimeoutMs() const { return m_TimeoutMs; }
    void SetTimeoutMs(uint64_t timeout) { m_TimeoutMs = timeout; }
    bool GetChunkedTransfer() const { return m_ChunkedTransfer; }
    void SetChunkedTransfer(bool chunked) { m_ChunkedTransfer = chunked; }
    bool GetUseHttpContinue() const { return m_UseHttpContinue; }
    void SetUseHttpContinue(bool use) { m_UseHttpContinue = use; }
    WebError SetRedirectLimit(uint32_t limit) { return m_Redirect->SetRedirectLimit(limit); }
    uint32_t GetRedirectsRemaining() const { return m_Redirect->GetRedirectsRemaining(); }
    uint32_t GetRedirectLimit() const { return m_Redirect->GetRedirectLimit(); }
    /// The last exchange's response headers; null when no exchange was made.
    const Headers* GetLastResponseHeaders() const { return m_Responses.empty() ? nullptr : &m_Responses.back().headers; }

    /// Takes a reference on the handler (releasing any previous one).
    void SetDownloadHandler(DownloadHandlerT* handler);
    void SetUploadHandler(UploadHandlerT* handler);
    DownloadHandlerT* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandlerT* GetUploadHandler() const { return m_UploadHandler; }

    /// 1 new, 2 sending, 3 done, 4 failed. The job moves it to 3 or 4 only once
    /// the download handler has been completed or aborted (acquire: its
    /// results are visible to whoever reads 3 or 4).
    int GetState() const { return m_State.load(std::memory_order_acquire); }
    WebError GetResult() const { return m_Result.load(); }
    bool IsDone() const { int s = GetState(); return s == kWebRequestStateDone || s == kWebRequestStateFailed; }
    /// Stops the exchange; it ends with 17 or with the write failure the abort causes.
    void InternalAbort() { m_Transport->Abort(); }

    /// Main thread, state 1 only: schedules the job and returns its async
    /// operation (one reference for the caller), or null when the request
    /// cannot be sent (result 35 when not new, 3 without a job queue).
    AsyncOperationT* Send(WebError* error = nullptr);
    /// The operation is set and cleared on the main thread (its destructor
    /// clears it) while the request's worker looks whether one is attached:
    /// under one lock, which the coroutine's resumption holds too.
    AsyncOperationT* GetAsyncOperation() const
    {
        typename MutexType::AutoLock lock(m_AsyncOperationMutex);
        return m_AsyncOperation;
    }
    void SetAsyncOperation(AsyncOperationT* operation)
    {
        typename MutexType::AutoLock lock(m_AsyncOperationMutex);
        m_AsyncOperation = operation;
    }

    static void Job_ExecuteOrvelWebRequest(void* request);
    static void Job_InvokeCoroutine(void* operation);
    /// Job_InvokeCoroutine for the operation the request given as data holds
    /// when the job runs (none: nothing), under the operation lock: the
    /// worker that schedules it never hands over an operation the main thread
    /// may free before the job has run.
    static void Job_InvokeAttachedCoroutine(void* request);

    WebError Prepare();
    WebError DoRequest();
    WebError PostRequest();
    void Finalize();

protected:
    OrvelWebRequestProto();

    RefCounter* m_RefCounter;
    Transport* m_Transport;
    Redirect* m_Redirect;
    Headers* m_RequestHeaders;

    std::vector<Response> m_Responses;
    DownloadHandlerT* m_DownloadHandler;
    UploadHandlerT* m_UploadHandler;
    std::string m_Url;
    int m_Method;
    std::string m_CustomMethod;
    std::atomic<WebError> m_Result;
    std::atomic<int> m_State;
    AsyncOperationT* m_AsyncOperation;
    mutable MutexType m_AsyncOperationMutex;
    uint64_t m_TimeoutMs;
    bool m_ChunkedTransfer;
    bool m_UseHttpContinue;
};

class OrvelWebRequestAsyncOperation;

typedef OrvelWebRequestProto<TransportCurl, Mutex, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler,
                             UploadHandler, HeaderHelper, OrvelWebRequestAsyncOperation, JobFenceHelper,
                             OrvelWebRequestManager>
    OrvelWebRequestProtoCurl;

/// The concrete components of a request over libcurl.
class OrvelWebRequestCurl : public OrvelWebRequestProtoCurl
{
protected:
    OrvelWebRequestCurl();
    ~OrvelWebRequestCurl() override;

    TransportCurl m_TransportCurl;
    AtomicRefCounter m_AtomicRefCounter;
    RedirectHelper m_RedirectHelper;
    HeaderHelper m_HeaderHelper;
};

/// A web request: made by OrvelWebRequestManager::CreateOrvelWebRequest,
/// registered with the manager for its lifetime.
class OrvelWebRequest : public OrvelWebRequestCurl
{
public:
    OrvelWebRequest();
    ~OrvelWebRequest() override;
};

/// What coroutines wait on for a sent request.
class OrvelWebRequestAsyncOperation : public AsyncOperation
{
public:
    explicit OrvelWebRequestAsyncOperation(OrvelWebRequest* request);
    ~OrvelWebRequestAsyncOperation() override;
    bool IsDone() override;
    float GetProgress() override;
    OrvelWebRequest* GetRequest() const { return m_Request; }

private:
    OrvelWebRequest* m_Request;
};
