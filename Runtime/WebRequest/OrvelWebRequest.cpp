/*
 * Runs a web request from creation to completion, mostly in one class template that works through
 * exchangeable transport, handler, header and redirect types. Send marks a new request as sending
 * and queues a job. That job prepares the components, repeats exchange and follow-up until a
 * response is complete or a result ends the loop, and then finalises. The creator, the job and the
 * async operation each hold a reference, and the last one released destroys the request. A
 * coroutine still attached at the end is resumed through the engine's job queue.
 */
#include "Runtime/WebRequest/OrvelWebRequest.h"

#include <chrono>
#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"

// Without a queue the function has already run on the calling thread when this returns, and no
// fence is recorded, so a following SyncFence has nothing to wait for.
void JobFenceHelper::ScheduleJob(JobFunc function, void* data)
{
    if (!JobQueueCreated())
    {
        function(data);
        return;
    }
    JobQueue& queue = ::GetJobQueue();
    m_Fence = queue.ScheduleJob(function, data, JobGroupID(), 4);
    m_HasFence = true;
}

void JobFenceHelper::SyncFence()
{
    if (!m_HasFence)
        return;
    ::GetJobQueue().WaitForJobGroup(m_Fence, false);
    // Clearing the flag makes a repeated call return at once instead of waiting on a finished
    // group.
    m_HasFence = false;
}

#define WEB_REQUEST_TEMPLATE                                                                                  \
    template<class Transport, class MutexType, class RefCounter, class Redirect, class Response,               \
             class DownloadHandlerT, class UploadHandlerT, class Headers, class AsyncOperationT, class FenceHelper, \
             class Manager>
#define WEB_REQUEST_PROTO                                                                                      \
    OrvelWebRequestProto<Transport, MutexType, RefCounter, Redirect, Response, DownloadHandlerT, UploadHandlerT, \
                         Headers, AsyncOperationT, FenceHelper, Manager>

// The component pointers start as null because their targets are members of a derived class, which
// are constructed after this base. The derived constructor must set them before any method uses
// them.
WEB_REQUEST_TEMPLATE
WEB_REQUEST_PROTO::OrvelWebRequestProto()
    : m_RefCounter(nullptr)
    , m_Transport(nullptr)
    , m_Redirect(nullptr)
    , m_RequestHeaders(nullptr)
    , m_DownloadHandler(nullptr)
    , m_UploadHandler(nullptr)
    , m_Method(kHttpVerbGET)
    , m_Result(kWebErrorOK)
    , m_State(kWebRequestStateNew)
    , m_AsyncOperation(nullptr)
    , m_TimeoutMs(0)
    , m_ChunkedTransfer(true)
    , m_UseHttpContinue(true)
{
}

// Members of the derived class are already destroyed when this body runs, so the transport,
// counter, redirect and header pointers must not be followed here. Release aborts the transport
// earlier, while it still exists.
WEB_REQUEST_TEMPLATE
WEB_REQUEST_PROTO::~OrvelWebRequestProto()
{
    if (m_AsyncOperation != nullptr)
    {
        m_AsyncOperation->CleanupCoroutine();
        m_AsyncOperation = nullptr;
    }
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::Release()
{
    // The atomic count lets exactly one caller see it reach 0, and only that caller aborts and
    // deletes. A caller that holds no other reference must not touch the request afterwards.
    if (!m_RefCounter->Release())
        return;
    m_Transport->Abort();
    ORVEL_DELETE(this, kMemWebRequest);
}

WEB_REQUEST_TEMPLATE
WebError WEB_REQUEST_PROTO::SetRequestHeader(const std::string& name, const std::string& value)
{
    // The worker uses the header store without a lock, so callers may change it only while the
    // state is still new.
    if (GetState() != kWebRequestStateNew)
        return kWebErrorCannotModifyRequest;
    return m_RequestHeaders->Set(name, value);
}

WEB_REQUEST_TEMPLATE
const std::string* WEB_REQUEST_PROTO::GetResponseHeader(const std::string& name) const
{
    // Each exchange appends a response, so after redirects this looks at the last one only.
    if (m_Responses.empty())
        return nullptr;
    return m_Responses.back().headers.Get(name);
}

WEB_REQUEST_TEMPLATE
long long WEB_REQUEST_PROTO::GetResponseCode() const
{
    if (m_Responses.empty())
        return -1;
    return m_Responses.back().status.GetStatusCode();
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::SetDownloadHandler(DownloadHandlerT* handler)
{
    // Retaining the new handler before releasing the old one keeps it alive when the same handler
    // is set twice and the request holds its only reference.
    if (handler != nullptr)
        handler->Retain();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_DownloadHandler = handler;
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::SetUploadHandler(UploadHandlerT* handler)
{
    if (handler != nullptr)
        handler->Retain();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_UploadHandler = handler;
}

WEB_REQUEST_TEMPLATE
AsyncOperationT* WEB_REQUEST_PROTO::Send(WebError* error)
{
    if (error != nullptr)
        *error = kWebErrorOK;
    if (GetState() != kWebRequestStateNew)
    {
        if (error != nullptr)
            *error = kWebErrorAlreadySent;
        return nullptr;
    }
    if (Manager::GetJobQueue() == nullptr)
    {
        // Never run the job on a missing queue: the request fails at once.
        m_Result = kWebErrorSDKError;
        // No job will run to end the handler, so it is aborted here, and before the state changes,
        // in the same order as in Finalize.
        if (m_DownloadHandler != nullptr)
            m_DownloadHandler->OnAbort();
        m_State = kWebRequestStateFailed;
        if (error != nullptr)
            *error = kWebErrorSDKError;
        return nullptr;
    }
    // The state must change before the job is scheduled; set afterwards, it could overwrite the
    // done or failed state of a job that finished quickly.
    m_State = kWebRequestStateSending;
    // With only the creator's reference, the count goes from 1 to 2 here and to 3 when the
    // operation is constructed. Taken after scheduling, this reference could come too late, as the
    // job drops it when it ends.
    Retain(); // the job's reference
    // The constructor attaches the operation to the request, so this has to precede scheduling for
    // Finalize to find it however fast the job runs.
    AsyncOperationT* operation =
        new AsyncOperationT(static_cast<OrvelWebRequest*>(this)); // AsyncOperation frees itself with delete
    Manager::ScheduleJob(&WEB_REQUEST_PROTO::Job_ExecuteOrvelWebRequest, this);
    return operation;
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::Job_ExecuteOrvelWebRequest(void* data)
{
    WEB_REQUEST_PROTO* request = static_cast<WEB_REQUEST_PROTO*>(data);
    WebError result = request->Prepare();
    // Each pass is one exchange. A DoRequest result up to kWebErrorNoTransfer still goes on to
    // PostRequest, while a higher one skips it. If PostRequest returns kWebErrorNoTransfer the
    // loop ends too, and Finalize counts that as success.
    while (result == kWebErrorOK)
    {
        if (!request->m_Responses.empty() && request->m_Responses.back().status.IsComplete())
            break;
        result = request->DoRequest();
        if (result > kWebErrorNoTransfer)
            break;
        result = request->PostRequest();
    }
    request->m_Result = result;
    request->Finalize();
    // This comes last because Finalize and the coroutine job it waits for both use the request
    // through a raw pointer.
    request->Release();
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::Job_InvokeCoroutine(void* operation)
{
    static_cast<AsyncOperation*>(operation)->InvokeCoroutine();
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::Job_InvokeAttachedCoroutine(void* request)
{
    WEB_REQUEST_PROTO* self = static_cast<WEB_REQUEST_PROTO*>(request);
    typename MutexType::AutoLock lock(self->m_AsyncOperationMutex);
    if (self->m_AsyncOperation != nullptr)
        Job_InvokeCoroutine(self->m_AsyncOperation);
}

WEB_REQUEST_TEMPLATE
WebError WEB_REQUEST_PROTO::Prepare()
{
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Reset();
        // A Content-Type set by the caller wins over the handler's own, and an empty handler type
        // falls back to the generic binary one.
        if (m_RequestHeaders->Get("Content-Type") == nullptr)
        {
            const std::string& type = m_UploadHandler->GetContentType();
            m_RequestHeaders->Set("Content-Type", type.empty() ? std::string("application/octet-stream") : type);
        }
    }
    // Set would refuse this name, as it is in kInvalidHeaderNames, so the request stores it by the
    // unvalidated path.
    m_RequestHeaders->SetUnvalidated("X-Orvel-Version", kOrvelWebVersionString);
    if (m_DownloadHandler != nullptr)
    {
        WebError r = m_DownloadHandler->Prepare();
        if (r != kWebErrorOK)
            return r;
    }
    return m_Transport->Prepare();
}

WEB_REQUEST_TEMPLATE
WebError WEB_REQUEST_PROTO::DoRequest()
{
    // Prepare runs once but this runs for every exchange, so the upload handler is reset again
    // before each one.
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Reset();
    // The transport gets a pointer to this new element, which stays good only until the next
    // emplace_back may move the vector's storage.
    m_Responses.emplace_back();
    return m_Transport->DoRequest(m_Url, m_TimeoutMs, m_Method, m_CustomMethod, m_ChunkedTransfer,
                                  m_UseHttpContinue, *m_RequestHeaders, m_UploadHandler, m_DownloadHandler,
                                  &m_Responses.back());
}

WEB_REQUEST_TEMPLATE
WebError WEB_REQUEST_PROTO::PostRequest()
{
    Response& response = m_Responses.back();
    long long code = m_Transport->GetStatus();
    // The status has to be stored first, since IsRedirect below reads it from the response.
    response.status.SetStatusCode(code);
    if (response.status.IsRedirect())
    {
        // The redirect helper is asked before Location is looked up, so its error takes precedence
        // over a missing header.
        WebError r = m_Redirect->OnRedirect(code);
        if (r > kWebErrorNoTransfer)
            return r;
        const std::string* location = response.headers.Get("Location");
        if (location == nullptr)
            return kWebErrorInvalidRedirect;
        // The next pass of the job's loop requests this address, and GetUrl returns it from now on
        // in place of the one the caller set.
        m_Url = *location;
    }
    return m_Transport->PostRequest();
}

WEB_REQUEST_TEMPLATE
void WEB_REQUEST_PROTO::Finalize()
{
    const WebError result = m_Result.load();
    const bool success = result == kWebErrorOK || result == kWebErrorNoTransfer;
    if (success)
        m_Transport->Finalize();
    m_Transport->Cleanup();
    // The handler ends before the state does. The main thread takes state 3 or
    // 4 as "done" (isDone, and a coroutine that yields on an operation already
    // done resumes a frame later without waiting for the job), and then reads
    // what the handler made of the body: its done flag, a decoded texture, a
    // finalised bundle stream. Set first, the state let a script see the
    // request done while the texture was still decoding or the bundle's
    // stream still being finalised.
    if (m_DownloadHandler != nullptr)
    {
        // This blocks the worker, polling every 10 ms, so that the handler is not completed or
        // aborted while it still reports pending data.
        while (m_DownloadHandler->HasPendingData())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (success)
            m_DownloadHandler->OnCompleteContent();
        else
            m_DownloadHandler->OnAbort();
    }
    // Release: whoever reads the state as done also sees the handler's writes.
    m_State.store(success ? kWebRequestStateDone : kWebRequestStateFailed, std::memory_order_release);
    // The coroutine is resumed by a job of the engine queue (the main thread's),
    // which this worker waits for without holding the operation lock: the
    // main thread may be releasing the operation meanwhile, and the job reads
    // the operation again when it runs.
    if (GetAsyncOperation() != nullptr)
    {
        FenceHelper fence;
        fence.ScheduleJob(&WEB_REQUEST_PROTO::Job_InvokeAttachedCoroutine, this);
        fence.SyncFence();
    }
}

// The member definitions are in this source file, so another combination of component types needs
// its own instantiation here to link.
template class OrvelWebRequestProto<TransportCurl, Mutex, AtomicRefCounter, RedirectHelper, ResponseHelper,
                                    DownloadHandler, UploadHandler, HeaderHelper, OrvelWebRequestAsyncOperation,
                                    JobFenceHelper, OrvelWebRequestManager>;

OrvelWebRequestCurl::OrvelWebRequestCurl()
{
    // The members exist by now, so the base can be pointed at them. The redirect limit is set
    // through m_Redirect and therefore has to follow its assignment.
    m_Transport = &m_TransportCurl;
    m_RefCounter = &m_AtomicRefCounter;
    m_Redirect = &m_RedirectHelper;
    m_RequestHeaders = &m_HeaderHelper;
    m_Redirect->SetRedirectLimit(32);
}

OrvelWebRequestCurl::~OrvelWebRequestCurl() {}

OrvelWebRequest::OrvelWebRequest()
{
    OrvelWebRequestManager::Register(this);
}

OrvelWebRequest::~OrvelWebRequest()
{
    // This runs before the base destructors, so the manager drops the request while its components
    // are still alive.
    OrvelWebRequestManager::Unregister(this);
}

OrvelWebRequestAsyncOperation::OrvelWebRequestAsyncOperation(OrvelWebRequest* request) : m_Request(request)
{
    // This reference keeps m_Request valid for the operation's whole life, even if the creator and
    // the job have let go.
    m_Request->Retain();
    m_Request->SetAsyncOperation(this);
}

OrvelWebRequestAsyncOperation::~OrvelWebRequestAsyncOperation()
{
    // Detaching comes first because the Release may destroy the request. SetAsyncOperation takes
    // the operation lock, so it also waits for a coroutine call in progress on another thread.
    m_Request->SetAsyncOperation(nullptr);
    m_Request->Release();
}

bool OrvelWebRequestAsyncOperation::IsDone()
{
    return m_Request->IsDone();
}

float OrvelWebRequestAsyncOperation::GetProgress()
{
    // Without a download handler there is no partial figure, so progress jumps from 0 to 1 when
    // the request ends, whether it succeeded or failed.
    if (m_Request->GetDownloadHandler() != nullptr)
        return m_Request->GetDownloadHandler()->GetProgress();
    return m_Request->IsDone() ? 1.0f : 0.0f;
}
